#pragma once
// Helpers for the whole-engine tests: a driver around OstrelEngine that speaks only the
// bridge's Engine interface, patch presets in engine units, and signal measures (frequency by
// zero crossings, click measure, peak; spectra and levels: tests/support/probe.h).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "ostrel/engine/ostrel_engine.h"
#include "ostrel/engine/param_desc.h"
#include "ostrel/engine/param_index.h"
#include "quillet-bridge/engine.h"
#include "tests/support/probe.h"
#include "tolvane-dsp/denormal_guard.h"

namespace ostrel::engine::test {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// Drives one engine through quillet::bridge::Engine as the shell would.
class Driver {
  public:
    explicit Driver(float sample_rate, std::size_t host_block = 256)
        : sample_rate_(sample_rate),
          host_block_(host_block),
          owned_(std::make_unique<OstrelEngine>(sample_rate)),
          engine_(owned_.get()) {
        engine_->reset();
    }

    quillet::bridge::Engine& engine() noexcept { return *engine_; }
    const OstrelEngine& ostrel() const noexcept { return *owned_; }
    void set_kernel_set(KernelSet set) noexcept { owned_->set_kernel_set(set); }
    float sample_rate() const noexcept { return sample_rate_; }

    // Table value by table index.
    void set(std::size_t index, float table_value) {
        engine_->set_param(static_cast<std::uint32_t>(index), table_value);
    }
    // Engine-unit value by textual id (converted to the table value the host would send).
    void set_id(std::string_view id, float engine_value) {
        const std::size_t i = param_index_of(id);
        const ParamDesc* d = param_desc(i);
        if (d == nullptr) throw std::invalid_argument(std::string(id));
        const float table = d->kind == DescKind::Integer ? engine_value - d->min : engine_value;
        set(i, table);
    }
    void set_op(int op, OpField f, float engine_value) {
        const std::size_t i = op_param(static_cast<std::size_t>(op), f);
        const ParamDesc* d = param_desc(i);
        set(i, d->kind == DescKind::Integer ? engine_value - d->min : engine_value);
    }

    void note_on(int key, float velocity = 1.0f) {
        engine_->note(
            quillet::bridge::NoteEvent::note_on(0, static_cast<std::uint8_t>(key), velocity));
    }
    void note_off(int key) {
        engine_->note(
            quillet::bridge::NoteEvent::note_off(0, static_cast<std::uint8_t>(key), 0.0f));
    }
    void midi(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
        engine_->note(quillet::bridge::NoteEvent::from_midi(status, d1, d2));
    }

    // Renders n samples in host sub-blocks of host_block samples and appends to `out`.
    void render_into(Stereo& out, std::size_t n) {
        tolvane::dsp::DenormalGuard denormals;  // as the plug-in's process
        std::vector<float> l(host_block_), r(host_block_);
        for (std::size_t done = 0; done < n;) {
            const std::size_t m = std::min(host_block_, n - done);
            std::span<float> chans[2] = {std::span<float>(l.data(), m),
                                         std::span<float>(r.data(), m)};
            engine_->process(std::span<const std::span<float>>(chans, 2));
            out.left.insert(out.left.end(), l.begin(), l.begin() + static_cast<std::ptrdiff_t>(m));
            out.right.insert(out.right.end(), r.begin(),
                             r.begin() + static_cast<std::ptrdiff_t>(m));
            done += m;
        }
    }
    Stereo render(std::size_t n) {
        Stereo s;
        render_into(s, n);
        return s;
    }
    Stereo render_seconds(double seconds) {
        return render(static_cast<std::size_t>(seconds * sample_rate_));
    }

  private:
    float sample_rate_;
    std::size_t host_block_;
    std::unique_ptr<OstrelEngine> owned_;
    quillet::bridge::Engine* engine_;
};

// Every matrix slot off.
inline void matrix_off(Driver& d) {
    for (std::size_t s = 0; s < idx::kMatrixSlots; ++s)
        d.set(idx::kMatrixFirst + idx::kMatrixSlotFields * s +
                  static_cast<std::size_t>(MatrixField::On),
              0.0f);
}

// Operator op as a plain organ-like sine: ratio 1/1, no detune, instant attack, full sustain,
// fast release, no velocity or key scaling; level as given.
inline void plain_operator(Driver& d, int op, int level) {
    d.set_op(op, OpField::RatioMode, 0);
    d.set_op(op, OpField::Num, 1);
    d.set_op(op, OpField::Denom, 1);
    d.set_op(op, OpField::Fine, 0);
    d.set_op(op, OpField::Detune, 0);
    d.set_op(op, OpField::Level, static_cast<float>(level));
    d.set_op(op, OpField::VelSens, 0);
    d.set_op(op, OpField::EgR1, 99);
    d.set_op(op, OpField::EgR2, 99);
    d.set_op(op, OpField::EgR3, 99);
    d.set_op(op, OpField::EgR4, 70);
    d.set_op(op, OpField::EgL1, 99);
    d.set_op(op, OpField::EgL2, 99);
    d.set_op(op, OpField::EgL3, 99);
    d.set_op(op, OpField::EgL4, 0);
    d.set_op(op, OpField::KsLDepth, 0);
    d.set_op(op, OpField::KsRDepth, 0);
    d.set_op(op, OpField::KsRate, 0);
    d.set_op(op, OpField::Pan, 0);
    d.set_op(op, OpField::Phase, 0);
}

// One sine carrier (operator 1 at ratio 1/1) and nothing else: algorithm 32 (all carriers),
// operators 2..6 silent, no feedback, no matrix, one lane, master volume 0 dB, no pitch EG.
inline void single_carrier(Driver& d) {
    matrix_off(d);
    d.set_id("algo", 32);
    d.set_id("feedback", 0);
    d.set_id("stack-density", 1);
    d.set_id("master-volume", 0);
    d.set_id("master-tune", 0);
    for (std::size_t i = 0; i < 4; ++i) d.set(idx::kPegL1 + i, 99);  // table 99 = level 0
    plain_operator(d, 0, 99);
    for (int op = 1; op < 6; ++op) plain_operator(d, op, 0);
}

// Frequency (Hz) from the upward zero crossings in x[from, to), each located by linear
// interpolation, with the period taken as the least-squares slope of crossing time against
// crossing number.
inline double zero_crossing_frequency(std::span<const float> x, double fs) {
    std::vector<double> t;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            t.push_back(static_cast<double>(i - 1) +
                        x[i - 1] / (static_cast<double>(x[i - 1]) - x[i]));
    if (t.size() < 3) return 0.0;
    const double n = static_cast<double>(t.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
        const double kx = static_cast<double>(k);
        sx += kx;
        sy += t[k];
        sxx += kx * kx;
        sxy += kx * t[k];
    }
    const double period = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return fs / period;
}

inline double cents(double f, double ref) {
    return 1200.0 * std::log2(f / ref);
}

// Largest sample-to-sample step |x[i] - x[i-1]| over [from, to).
inline float max_step(std::span<const float> x, std::size_t from, std::size_t to) {
    float m = 0.0f;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, x.size()); ++i)
        m = std::max(m, std::fabs(x[i] - x[i - 1]));
    return m;
}

inline float peak(std::span<const float> x, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float m = 0.0f;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i) m = std::max(m, std::fabs(x[i]));
    return m;
}

}  // namespace ostrel::engine::test
