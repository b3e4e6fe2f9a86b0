#pragma once
// Test helper: plays one Stack the way the block processor and cooking drive it, without the
// matrix: per block of up to kMaxBlock host samples it ticks the envelopes, takes the envelope
// levels as eg_level, refreshes increments and pans, then runs tick_stereo once per stack
// sample.

#include <algorithm>
#include <vector>

#include "ostrel/engine/voice/cook_op.h"
#include "ostrel/engine/voice/stack.h"

namespace ostrel::engine::test {

struct VoiceRig {
    Stack stack;
    double host_rate = 48000.0;
    int factor = 1;  // oversampling factor
    bool scalar = false;

    // A patch with operator 1 as a lone sounding carrier: every other operator at level 0.
    static NoteStartParams lone_carrier(int algorithm = 32) {
        NoteStartParams p;
        p.algorithm = algorithm;
        for (auto& op : p.ops) op.level = 0;
        p.ops[0].level = 99;
        return p;
    }

    void note_on(const NoteStartParams& p, int note, int velocity = 127, StackParams sp = {},
                 std::uint64_t serial = 1) {
        stack.note_on(sp, p, note, velocity, serial, host_rate * factor);
    }

    // Renders n host samples (left and right interleaved as two vectors at the stack rate).
    void render(int n, std::vector<float>& left, std::vector<float>& right) {
        while (n > 0) {
            const int block = std::min(n, 32);
            n -= block;
            const float dt = static_cast<float>(block / host_rate);
            stack.tick_envelopes(dt);
            for (int i = 0; i < kOperators; ++i)
                for (int j = 0; j < kLanes; ++j) stack.eg_level[i][j] = stack.eg[i][j].level;
            apply_pitch_mult(stack);
            stack.pan_targets(stack.pan_left, stack.pan_right);
            for (int t = 0; t < block * factor; ++t) {
                const StereoSample s = scalar ? stack.tick_stereo_scalar() : stack.tick_stereo();
                left.push_back(s.left);
                right.push_back(s.right);
            }
        }
    }
};

}  // namespace ostrel::engine::test
