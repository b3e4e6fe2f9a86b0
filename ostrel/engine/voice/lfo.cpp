/*
 * Computes LFO values from 32-bit phase accumulators. A rate in Hz becomes a per-block increment;
 * lfo_advance adds it and redraws the sample-and-hold value on each wrap; lfo_shape_value maps the
 * phase to -1..1. Lfo1 does this once per block for the global LFO. Lfo2State does it per lane
 * with one shared increment and fades its output in after a delay measured from start.
 */
#include "ostrel/engine/voice/lfo.h"

#include <algorithm>
#include <cmath>

#include "ostrel/engine/util/saturate.h"
#include "ostrel/engine/util/xorshift.h"
#include "tolvane-dsp/tempo_divisions.h"

namespace ostrel::engine {

float lfo_shape_value(std::uint32_t phase, std::uint8_t shape, float held) noexcept {
    const float p = static_cast<float>(phase) * 0x1p-32f;
    switch (shape) {
        case 0: {
            float x = p - 0.5f;
            // Two parabolas: p 0 and 0.5 give 0, p 0.25 gives 1 and p 0.75 gives -1. The 0.225
            // term bends each half closer to a sine while keeping those points.
            float y = 16.0f * x * (std::fabs(x) - 0.5f);
            return y + 0.225f * y * (std::fabs(y) - 1.0f);
        }
        case 1:
            return 1.0f - 4.0f * std::fabs(p - 0.5f);
        case 2:
            return 2.0f * p - 1.0f;
        case 3:
            return 1.0f - 2.0f * p;
        case 4:
            return phase < 0x80000000u ? 1.0f : -1.0f;
        // Shape 5 and any higher value return the held sample.
        default:
            return held;
    }
}

std::uint32_t lfo_start_phase(std::uint8_t shape) noexcept {
    switch (shape) {
        case 1:
            return 0x40000000u;  // quarter cycle: "Tri" is 0 there
        case 2:
        case 3:
            return 0x80000000u;  // half cycle: the saws cross 0 there
        default:
            return 0;
    }
}

double lfo_synced_rate(float tempo_bpm, unsigned sync_index) noexcept {
    double tempo = std::isfinite(tempo_bpm) ? std::max<double>(tempo_bpm, 0.0) : 0.0;
    return tempo / 60.0 / tolvane::dsp::division_beats(std::min(sync_index, 17u));
}

double lfo_rate(const LfoParams& params, float tempo_bpm, float rate_multiplier) noexcept {
    double rate;
    if (params.sync) {
        rate = std::clamp(lfo_synced_rate(tempo_bpm, params.sync_index), 0.001, 400.0);
    } else {
        // The free rate is used unclamped unless a multiplier other than 1 applies.
        rate = params.rate;
    }
    if (rate_multiplier != 1.0f) {
        double m = static_cast<double>(rate_multiplier);
        rate = rate * m;
        // A NaN product, such as an infinite rate times 0, falls to the 0.001 Hz minimum.
        rate = std::isnan(rate) ? 0.001 : std::clamp(rate, 0.001, 400.0);
    }
    return rate;
}

std::uint32_t lfo_phase_increment(double dt, double rate_hz) noexcept {
    // Example: 1 Hz over a 1 ms block gives 4294967, about a thousandth of a cycle.
    return static_cast<std::uint32_t>(saturate_u64(dt * rate_hz * 4294967296.0));
}

void lfo_advance(std::uint32_t& phase, float& held, std::uint64_t& rng,
                 std::uint32_t inc) noexcept {
    std::uint32_t next = phase + inc;
    // An unsigned sum below the old phase means the cycle wrapped. A block that spans several
    // wraps still redraws only once.
    if (next < phase) {
        rng = xorshift_step(rng);
        held = 2.0f * xorshift_unit(rng) - 1.0f;
    }
    phase = next;
}

float Lfo1::tick(const LfoParams& params, float dt, float tempo_bpm,
                 float rate_multiplier) noexcept {
    lfo_advance(phase, held, rng,
                lfo_phase_increment(dt, lfo_rate(params, tempo_bpm, rate_multiplier)));
    value = lfo_shape_value(phase, params.shape, held);
    return value;
}

void Lfo2State::start(std::uint8_t shape) noexcept {
    elapsed = 0.0f;
    rate_multiplier = 1.0f;
    const std::uint32_t p = lfo_start_phase(shape);
    for (int j = 0; j < kLanes; ++j) {
        phase[j] = p;
        held[j] = 0.0f;
    }
}

float Lfo2State::fade_gain(float delay_ms, float fade_ms) const noexcept {
    const float t = elapsed * 1000.0f;
    // Example: delay 100 ms and fade 200 ms give 0 until 100 ms, 0.5 at 200 ms and 1 from 300 ms.
    // A zero fade jumps to 1 once the delay has passed.
    if (t < delay_ms) return 0.0f;
    if (fade_ms > 0.0f && t < delay_ms + fade_ms)
        return std::clamp((t - delay_ms) / fade_ms, 0.0f, 1.0f);
    return 1.0f;
}

void Lfo2State::tick(const LfoParams& params, float dt, float tempo_bpm,
                     float (&out)[kLanes]) noexcept {
    advance(params, dt, lfo_phase_increment(dt, lfo_rate(params, tempo_bpm, rate_multiplier)),
            kLanes, out);
}

void Lfo2State::advance(const LfoParams& params, float dt, std::uint32_t inc, int lanes,
                        float* out) noexcept {
    const int n = std::clamp(lanes, 1, kLanes);
    // elapsed moves once per call whatever the lane count, so the fade timing is the same for
    // every lane.
    elapsed += dt;
    for (int j = 0; j < n; ++j) lfo_advance(phase[j], held[j], rng[j], inc);
    if (out == nullptr) return;
    const float gain = fade_gain(params.delay_ms, params.fade_ms);
    for (int j = 0; j < n; ++j) out[j] = lfo_shape_value(phase[j], params.shape, held[j]) * gain;
}

}  // namespace ostrel::engine
