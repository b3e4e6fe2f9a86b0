// Fixed-work driver for instruction-count profiling (valgrind --tool=callgrind): renders a set
// number of 256-sample host blocks at 48 kHz through OstrelEngine in the plain or rich
// scenario of bm_engine.cpp. Only render_blocks is meant to be counted (one command line):
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*render_blocks*'
//       build/bench/ostrel_engine_profile plain 40
// The count per block is the figure to compare between builds; it does not vary from run to run.
// The kernel set is the process's choice (OSTREL_KERNELS=baseline forces the baseline) and is
// named in the printed line.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "bench/engine_scenarios.h"
#include "tolvane-dsp/denormal_guard.h"

namespace {

using namespace ostrel::engine;
using namespace ostrel::bench;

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
    const tolvane::dsp::DenormalGuard denormals;  // as on the audio thread
    auto e = make_scenario_engine(rich);
    const int notes = rich ? 20 : 16;
    hold_notes(*e, notes);
    std::array<float, kHostBlock> l{}, r{};
    std::span<float> chans[2] = {l, r};
    const std::span<const std::span<float>> out(chans, 2);
    for (int warm = 0; warm < 100; ++warm) e->process(out);
    const float sum = render_blocks(*e, blocks);
    std::printf("%s: %d blocks, %d voices, kernels %s, checksum %.9g\n", rich ? "rich" : "plain",
                blocks, e->core().sounding_voices(),
                std::string(kernel_set_name(e->core().kernel_set())).c_str(),
                static_cast<double>(sum));
    return 0;
}
