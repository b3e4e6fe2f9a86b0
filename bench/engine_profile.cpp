// Fixed-work driver for instruction-count profiling (valgrind --tool=callgrind): renders a set
// number of 256-sample host blocks at 48 kHz through OstrelEngine in the plain or rich
// scenario of bm_engine.cpp. Only render_blocks is meant to be counted (one command line):
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*render_blocks*'
//       build/bench/ostrel_engine_profile plain 40
// The count per block is the figure to compare between builds; it does not vary from run to run.

#include <xmmintrin.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

#include "ostrel/engine/ostrel_engine.h"
#include "ostrel/engine/param_desc.h"
#include "ostrel/engine/param_index.h"

namespace {

using namespace ostrel::engine;

constexpr float kRate = 48000.0f;
constexpr std::size_t kHostBlock = 256;

void set_id(quillet::bridge::Engine& e, std::string_view id, float engine_value) {
    const std::size_t i = param_index_of(id);
    const ParamDesc* d = param_desc(i);
    e.set_param(static_cast<std::uint32_t>(i),
                d->kind == DescKind::Integer ? engine_value - d->min : engine_value);
}

std::unique_ptr<OstrelEngine> make_engine(bool rich) {
    auto e = std::make_unique<OstrelEngine>(kRate);
    for (std::size_t op = 0; op < kOperatorCount; ++op)
        e->set_param(static_cast<std::uint32_t>(op_param(op, OpField::EgL3)), 90.0f);
    if (rich) {
        set_id(*e, "stack-density", 8);
        e->set_param(static_cast<std::uint32_t>(idx::kQuality), 1.0f);
        set_id(*e, "filter-enable", 1);
        set_id(*e, "filter-slope", 1);
        set_id(*e, "filter-cutoff", 3000.0f);
        set_id(*e, "filter-resonance", 0.4f);
        for (const char* id : {"delay-on", "reverb-on", "phaser-on", "dyn-on", "limiter-on"})
            set_id(*e, id, 1);
        set_id(*e, "dyn-drive", 6.0f);
    } else {
        set_id(*e, "stack-density", 1);
    }
    e->reset();
    return e;
}

// The counted work: blocks host blocks of stereo output. Returns a sum so nothing is elided.
[[gnu::noinline]] float render_blocks(OstrelEngine& e, int blocks) {
    std::array<float, kHostBlock> l{}, r{};
    std::span<float> chans[2] = {l, r};
    const std::span<const std::span<float>> out(chans, 2);
    float sum = 0.0f;
    for (int b = 0; b < blocks; ++b) {
        e.process(out);
        sum += l[0] + r[kHostBlock - 1];
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    const bool rich = argc > 1 && std::string_view(argv[1]) == "rich";
    const int blocks = argc > 2 ? std::atoi(argv[2]) : 40;
    _mm_setcsr(_mm_getcsr() |
               0x8040u);  // flush-to-zero and denormals-are-zero, as the audio thread
    auto e = make_engine(rich);
    const int notes = rich ? 20 : 16;
    for (int k = 0; k < notes; ++k)
        e->note(
            quillet::bridge::NoteEvent::note_on(0, static_cast<std::uint8_t>(40 + 2 * k), 0.8f));
    std::array<float, kHostBlock> l{}, r{};
    std::span<float> chans[2] = {l, r};
    const std::span<const std::span<float>> out(chans, 2);
    for (int warm = 0; warm < 100; ++warm) e->process(out);
    const float sum = render_blocks(*e, blocks);
    std::printf("%s: %d blocks, %d voices, checksum %.9g\n", rich ? "rich" : "plain", blocks,
                e->core().sounding_voices(), static_cast<double>(sum));
    return 0;
}
