#include <algorithm>
#include <cmath>

#include "ostrel/engine/matrix/coherence.h"
#include "ostrel/src/random/random_sound.h"

namespace ostrel::randomiser {

namespace idx = engine::idx;
using engine::MatrixField;

void safe(Values& v, bool is_fx) {
    auto put = [&](std::size_t i, double x) { v[i] = PARAMS[i].clamp(static_cast<float>(x)); };
    put(idx::kLimiterOn, 1);

    const OpList car = carriers_of(engine::algorithm_record(static_cast<int>(v[idx::kAlgo]) + 1));
    int loudest = 1;
    float level = -1;
    for (int i = 0; i < car.count; ++i) {
        const float l = v[op_index(car[i], OpField::Level)];
        if (l >= level) level = l, loudest = car[i];
    }
    const std::size_t lvl = op_index(loudest, OpField::Level);
    put(lvl, std::max(v[lvl], 80.0f));
    if (std::max(v[op_index(loudest, OpField::EgL1)], v[op_index(loudest, OpField::EgL3)]) < 60)
        put(op_index(loudest, OpField::EgL1), 99);

    if (!is_fx) put(idx::kFeedback, std::min(v[idx::kFeedback], 6.0f));
    // The low-pass floor holds for the cutoff the filter has at middle C: a key-tracked cutoff
    // is stored for MIDI note 12 (a tuned peak at 16.35 Hz times its interval), and raising
    // that value would move every key-tracked cutoff, and every tuned peak to the same place.
    if (v[idx::kFilterMode] == static_cast<float>(kLP)) {
        const double at_middle_c = v[idx::kFilterCutoff] * std::exp2(4.0 * v[idx::kFilterKeytrack]);
        if (at_middle_c < 150)
            put(idx::kFilterCutoff, 150 / std::exp2(4.0 * v[idx::kFilterKeytrack]));
    }
    put(idx::kFilterResonance, std::min(v[idx::kFilterResonance], 0.7f));
    put(idx::kHpCutoff, std::min(v[idx::kHpCutoff], 300.0f));

    const double r = 20 * std::log10(1 + 3.6 * v[idx::kFilterResonance]);
    if (v[idx::kFilterEnable] >= 0.5f && r >= 0.5) {
        put(idx::kDynOn, 1);
        put(idx::kDynThreshold, 0);
        put(idx::kDynRatio, 1);
        put(idx::kDynDrive, 0);
        put(idx::kDynMix, 1);
        put(idx::kDynMakeup, std::round(10 * r) / 10);
    } else {
        put(idx::kDynOn, 0);
    }

    auto in = [](float x, int hi) {
        const int n = static_cast<int>(x);
        return n >= 1 && n <= hi ? n : 0;
    };
    for (int s = 0; s < static_cast<int>(idx::kMatrixSlots); ++s) {
        const int source = in(v[slot_field(s, MatrixField::Source)], kSourceCount);
        const int target = in(v[slot_field(s, MatrixField::Dest)], kDestCount);
        const int scale = in(v[slot_field(s, MatrixField::ScaleBy)], kSourceCount);
        if (engine::coherence(source, target) != 0 || engine::coherence(scale, target) != 0)
            put(slot_field(s, MatrixField::On), 0);
    }
}

}  // namespace ostrel::randomiser
