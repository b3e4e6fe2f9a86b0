// Factory sounds: Pad.

#include "ostrel/src/factory/recipes.h"

namespace ostrel::factory {

// Appends the pad recipes to out in order, each built on a fresh Patch. Most pads here use slow
// first eg rates between 22 and 32, against 65 to 99 in the leads.
void add_pad(std::vector<Recipe>& out) {
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(1).eg(30, 30, 30, 40, 99, 97, 97, 0);
        p.op(2).ratio(1).level(65).vel(1).eg(28, 30, 30, 40, 99, 95, 95, 0);
        // ks(60, 0, 30, 0) sets right depth 30 above break point 60 and resets operator 3's curves
        // to ks's default arguments.
        p.op(3).ratio(2).level(80).vel(1).eg(30, 30, 30, 40, 99, 95, 95, 0).ks(60, 0, 30, 0);
        p.op(4).ratio(1).level(58).eg(28, 30, 30, 40, 99, 92, 92, 0);
        p.op(5).ratio(4).level(66).vel(1).eg(32, 30, 30, 40, 99, 92, 92, 0).ks(60, 0, 40, 0);
        p.op(6).ratio(1).level(48).eg(28, 30, 30, 40, 99, 90, 90, 0);
        // Five lanes are stored as density 4, with 15 cents detune, spread 1.0 and phase 0.9.
        p.stack(5, 15, 1.0f, 0.9f);
        // lfo2 waits 600 ms, then fades in over 1200 ms.
        p.lfo2(kSine, 4.6f, 600, 1200);
        p.mtx(1, kLfo2, dest::kGlobalPitch, 0.18f);
        // poles 2 is not 4, so filter stores slope 0.
        p.filter(kLP, 2, 3000, 0.1f, 1);
        p.reverb(0.9f, 5.0f, 0.55f, 0.4f);
        p.volume(-13.3f);
        out.push_back({"Pad", "Choirloft",
                       "A choir singing 'ooh' from the loft at the back of a church. Algorithm "
                       "5 makes the vowel from three softly modulated carriers at ratios 1, 2 "
                       "and 4, with key scaling keeping the high formants in check. Five "
                       "unison lanes detuned 15 cents become many singers, each with a gentle "
                       "vibrato of its own from LFO 2 through the matrix. All envelopes breathe "
                       "in over about a second and sustain; a 2-pole low-pass filter at 3 kHz "
                       "softens the breath and a 5 s reverb fills the church.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(1).eg(25, 30, 30, 38, 99, 97, 97, 0);
        p.op(2).ratio(1).level(72).eg(22, 30, 30, 38, 99, 95, 95, 0);
        p.op(3).ratio(1).detune(8).level(92).vel(1).eg(25, 30, 30, 38, 99, 97, 97, 0);
        p.op(4).ratio(2).level(64).eg(22, 30, 30, 38, 99, 95, 95, 0);
        // ratio(1, 2) stores numerator 0 and denominator 1. detune(-6) stores 94.
        p.op(5).ratio(1, 2).detune(-6).level(88).vel(1).eg(25, 30, 30, 38, 99, 97, 97, 0);
        p.op(6).ratio(3).level(56).eg(22, 30, 30, 38, 99, 95, 95, 0);
        // With three arguments, stack's phase and distribution take their defaults. Density is
        // stored as 2.
        p.stack(3, 10, 0.9f);
        p.lfo1(kSine, 0.07f);
        // Slots 7, 8 and 9 all read LFO 1, so pitch, cutoff and stack detune move together at one
        // 0.07 Hz rate.
        p.mtx(7, kLfo1, dest::op_pitch(3), 0.22f);
        p.mtx(8, kLfo1, dest::kCutoff, 0.5f);
        p.mtx(9, kLfo1, dest::kStackDetune, 0.8f);
        p.filter(kLP, 4, 1800, 0.2f, 1);
        p.reverb(0.85f, 6.0f, 0.5f, 0.38f);
        p.volume(-13.3f);
        out.push_back({"Pad", "Continental Drift",
                       "A slow, warm pad whose tuning and colour drift over tens of seconds, "
                       "like landmasses moving. Algorithm 5: three carriers at the note, "
                       "8 cents sharp and an octave below, each with a soft modulator at ratio "
                       "1, 2 or 3. LFO 1, a 0.07 Hz sine, moves three matrix routes at once: the "
                       "pitch of carrier 3 a few cents either way, the cutoff of the 4-pole "
                       "low-pass filter at 1.8 kHz by two octaves, and the detune of the three "
                       "unison lanes. A slow attack and a long 6 s reverb.",
                       p});
    }
    {
        Patch p;
        // Feedback 6 is stored as given, and range checked by Patch::set.
        p.algo(1).feedback(6);
        p.op(1).ratio(1).level(99).vel(1).eg(28, 30, 30, 40, 99, 96, 96, 0);
        p.op(2).ratio(1).level(74).vel(1).eg(24, 30, 30, 40, 99, 94, 94, 0);
        p.op(3).ratio(1).detune(5).level(95).vel(1).eg(28, 30, 30, 40, 99, 96, 96, 0);
        p.op(4).ratio(1).level(78).eg(24, 30, 30, 40, 99, 94, 94, 0);
        p.op(5).ratio(1).level(75).eg(24, 30, 30, 40, 99, 94, 94, 0);
        p.op(6).ratio(1).level(80).eg(24, 30, 30, 40, 99, 94, 94, 0);
        p.stack(4, 9, 0.8f);
        // The filter drive is 1.5 here; the other pad filters use 1.
        p.filter(kLP, 4, 500, 0.3f, 1.5f);
        // Only attack, decay, sustain and release are given. Shape, delay and hold take mod_env's
        // default arguments.
        p.mod_env(2500, 3000, 0.6f, 1500);
        p.mtx(7, kModEnv, dest::kCutoff, 0.6f);
        p.phaser(0.12f, 0.7f, 0.5f, 0.45f);
        p.reverb(0.8f, 4.5f, 0.6f, 0.3f);
        p.volume(-7.6f);
        out.push_back({"Pad", "Slow Weather",
                       "A warm analogue-style pad that changes like weather moving in: dark at "
                       "first, then slowly brightening. Algorithm 1: operator 2 on carrier 1 "
                       "and the chain 6, 5, 4 with feedback 6 on carrier 3 give two saw-like "
                       "voices 5 cents apart; four unison lanes detuned 9 cents thicken them. A "
                       "4-pole low-pass filter at 500 Hz is opened by the slow mod envelope "
                       "(2.5 s attack) through the matrix, a slow phaser rolls through it, and "
                       "a dark reverb holds the tail.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        // Break point 72 instead of 60. Operator 1 has ratio 4, so no carrier sits at ratio 1.
        p.op(1).ratio(4).level(95).vel(1).eg(30, 30, 30, 38, 99, 96, 96, 0).ks(72, 0, 30, 0);
        p.op(2).ratio(3).level(74).eg(28, 30, 30, 38, 99, 92, 92, 0);
        p.op(3).ratio(2).level(99).vel(1).eg(30, 30, 30, 38, 99, 97, 97, 0);
        p.op(4).ratio(4).level(70).eg(28, 30, 30, 38, 99, 92, 92, 0);
        p.op(5).ratio(8).level(80).vel(1).eg(32, 30, 30, 38, 99, 94, 94, 0).ks(72, 0, 40, 0);
        // ratio(7, 1, 3) stores numerator 6, denominator 0 and fine 103.
        p.op(6).ratio(7, 1, 3).level(62).eg(28, 30, 30, 38, 99, 90, 90, 0);
        // All eight lanes are stored as density 7, with detune 20, spread 1.0, phase 1.0 and
        // distribution 2.
        p.stack(8, 20, 1.0f, 1.0f, 2);
        p.delay(480, 0.5f, 0.25f, true);
        p.reverb(0.95f, 8.0f, 0.1f, 0.42f);
        // hp writes only the high-pass cutoff, 120 Hz.
        p.hp(120);
        p.volume(-21.2f);
        out.push_back({"Pad", "Snowblind",
                       "A bright, glittering pad like sunlight on fresh snow. Algorithm 5 "
                       "with three carriers at ratios 2, 4 and 8, an octave and more above the "
                       "keys, and airy modulators at 4, 3 "
                       "and 7.03, all breathing in slowly. All eight unison lanes, detuned 20 "
                       "cents with a random spread, fill the stereo field with a shimmering "
                       "chorus. A 480 ms ping-pong delay and a huge, undamped 8 s reverb turn "
                       "it into a white haze, and the high-pass at 120 Hz keeps it light.",
                       p});
    }
    {
        Patch p;
        // Feedback 3 is stored as given.
        p.algo(5).feedback(3);
        p.op(1).ratio(1).level(99).vel(1).eg(30, 30, 30, 40, 99, 96, 96, 0);
        p.op(2).ratio(1).level(70).eg(26, 30, 30, 40, 99, 94, 94, 0);
        p.op(3).ratio(2).level(85).vel(1).eg(30, 30, 30, 40, 99, 96, 96, 0);
        p.op(4).ratio(1).level(62).eg(26, 30, 30, 40, 99, 94, 94, 0);
        // ratio(1, 2) stores numerator 0 and denominator 1.
        p.op(5).ratio(1, 2).level(85).vel(1).eg(30, 30, 30, 40, 99, 96, 96, 0);
        p.op(6).ratio(1).level(60).eg(26, 30, 30, 40, 99, 94, 94, 0);
        p.stack(3, 8, 0.9f);
        p.lfo1(kTri, 0.5f);
        // Slots 7 to 9 share LFO 1. Operators 1 and 3 get opposite depths, 0.6 and -0.6, and
        // operator 2 gets 0.5.
        p.mtx(7, kLfo1, dest::op_level(1), 0.6f);
        p.mtx(8, kLfo1, dest::op_level(3), -0.6f);
        p.mtx(9, kLfo1, dest::op_level(2), 0.5f);
        p.phaser(0.25f, 0.8f, 0.55f, 0.5f);
        p.reverb(0.8f, 5.0f, 0.5f, 0.33f);
        p.volume(-12.8f);
        out.push_back({"Pad", "Tidal Lock",
                       "A pad that rises and falls like a slow tide, locked to its own rhythm. "
                       "Algorithm 5: carrier 1 at the note, carrier 3 an octave up and carrier "
                       "5 an octave down, each with a gentle modulator, operator 6 with "
                       "feedback 3. LFO 1, a 0.5 Hz triangle, moves the levels of carriers 1 "
                       "and 3 in opposite directions and the level of operator 2 through the "
                       "matrix, so the weight of the chord swings between the octaves. Three "
                       "unison lanes, a slow phaser and a 5 s reverb.",
                       p});
    }
}

}  // namespace ostrel::factory
