#include "ostrel/engine/matrix/matrix_sources.h"

#include <algorithm>
#include <cmath>

namespace ostrel::engine {

void fill_matrix_sources(const MatrixSourceInputs& in, MatrixSources& out) noexcept {
    using S = MatrixSourceIndex;
    const float peg = std::fabs(in.peg_depth) > 1e-6f ? in.pitch_eg_semitones / in.peg_depth : 0.0f;
    const int density = std::clamp(in.density, 1, MatrixConfig::lanes);
    const float spread = in.stack_spread * (1.0f + in.spread_mod);
    out.set_all(S::lfo1, in.lfo1);
    out.lane[S::lfo2] = in.lfo2;
    out.set_all(S::pitch_eg, peg);
    out.set_all(S::mod_env, in.mod_env);
    out.set_all(S::mod_wheel, in.mod_wheel);
    out.set_all(S::aftertouch, in.aftertouch);
    out.set_all(S::velocity, static_cast<float>(std::clamp(in.velocity, 0, 127)) / 127.0f);
    out.set_all(S::key, static_cast<float>(std::clamp(in.note, 0, 127)) / 127.0f);
    for (int j = 0; j < MatrixConfig::lanes; ++j) {
        out.lane[S::voice_idx][j] = j < density ? static_cast<float>(j) / 7.0f : 0.0f;
        out.lane[S::voice_spread][j] = in.lane_offset[j] * spread;
    }
    out.lane[S::voice_rand] = in.lane_random;
}

}  // namespace ostrel::engine
