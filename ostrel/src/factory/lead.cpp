// Factory sounds: Lead.

#include "ostrel/src/factory/recipes.h"

namespace ostrel::factory {

// Appends the lead recipes to out in order. Every Patch starts from the constructor's defaults,
// and every setter goes through Patch::set. A value outside a parameter's table range, or a
// non-whole value for a stepped one, prints the parameter name and exits the factory build.
void add_lead(std::vector<Recipe>& out) {
    {
        Patch p;
        // Patch::algo subtracts one, so algo(5) stores algorithm index 4; feedback 0 is stored as
        // given.
        p.algo(5).feedback(0);
        // The eg arguments are four rates followed by four levels, written in that order to
        // consecutive fields starting at EgR1. Here rates 99, 40, 30, 50 go with levels 99, 88,
        // 85, 0.
        p.op(1).ratio(1).level(99).vel(2).eg(99, 40, 30, 50, 99, 88, 85, 0);
        // Op::ratio stores the numerator and denominator one lower and the fine value 100 higher.
        // So ratio(3, 1, 50) stores numerator 2, denominator 0 and fine 150.
        p.op(2).ratio(3, 1, 50).level(70).vel(4).eg(99, 50, 30, 50, 99, 60, 55, 0);
        p.op(3).ratio(2).level(85).vel(2).eg(99, 45, 30, 50, 99, 70, 60, 0);
        p.op(4).ratio(7).level(55).vel(5).eg(99, 60, 30, 50, 99, 30, 20, 0);
        // Operators 5 and 6 have no vel call, so they keep the velocity 0 the constructor gave
        // them.
        p.op(5).ratio(4).level(70).eg(99, 50, 30, 50, 99, 50, 40, 0);
        p.op(6).ratio(1).level(50).eg(99, 50, 30, 50, 99, 50, 40, 0);
        // solo sets assign mode 1, and false stores legato 0. The glide is 30 ms.
        p.solo(false, 30);
        // lfo2 forces sync off before writing the 5 Hz rate, a 300 ms delay and a 400 ms fade.
        p.lfo2(kSine, 5.0f, 300, 400);
        // Slot 1 enables its route and writes source, destination and the default curve and scale
        // arguments. Its depth lands at idx::kMtx1Depth.
        p.mtx(1, kLfo2, dest::kGlobalPitch, 0.18f);
        // delay switches the effect on with sync off, then sets 360 ms, feedback 0.4, mix 0.25 and
        // ping-pong 1.
        p.delay(360, 0.4f, 0.25f, true);
        p.reverb(0.5f, 2.0f, 0.3f, 0.18f);
        p.volume(-7.7f);
        out.push_back({"Lead", "Bell Jar",
                       "A glassy, bell-like lead that sings under a glass dome. Algorithm 5: "
                       "operator 2 at the inharmonic ratio 3.5 gives carrier 1 a bell strike "
                       "that settles into a sustained tone, carrier 3 an octave up gets a "
                       "brief ring from operator 4 at ratio 7, and carrier 5 two octaves up "
                       "adds air. Solo assignment with a 30 ms glide, retriggering each note; "
                       "LFO 2 brings in vibrato through the matrix. A 360 ms ping-pong delay "
                       "and a light reverb trail every phrase.",
                       p});
    }
    {
        Patch p;
        // algo(1) stores index 0.
        p.algo(1).feedback(0);
        // Only operators 1 to 4 are configured in this recipe. Operators 5 and 6 keep the
        // constructor's level 0 and ratio 1.
        p.op(1).ratio(1).level(99).vel(2).eg(70, 40, 30, 60, 99, 93, 92, 0);
        // ks sets break point 60, left depth 0, right depth 35 and rate 3. It also rewrites
        // operator 2's two curve values with ks's default curve arguments, replacing the
        // constructor's 0 and 2.
        p.op(2).ratio(2).level(80).vel(4).eg(65, 40, 30, 60, 99, 88, 85, 0).ks(60, 0, 35, 3);
        p.op(3).ratio(3).level(70).vel(2).eg(70, 40, 30, 60, 99, 85, 80, 0);
        p.op(4).ratio(2).level(60).vel(3).eg(65, 40, 30, 60, 99, 80, 78, 0);
        // solo(true, 50) stores legato 1 with a 50 ms glide.
        p.solo(true, 50);
        p.lfo2(kSine, 4.8f, 500, 600);
        p.mtx(1, kLfo2, dest::kGlobalPitch, 0.15f);
        // Slot 7 is used while slots 2 to 6 are left at their PARAMS defaults. The destination
        // dest::op_level(2) points aftertouch at operator 2 with depth 0.4.
        p.mtx(7, kAftertouch, dest::op_level(2), 0.4f);
        // There is no delay call, so every delay parameter keeps its PARAMS default.
        p.reverb(0.45f, 1.8f, 0.5f, 0.18f);
        p.volume(-10.7f);
        out.push_back({"Lead", "Chalumeau",
                       "A clarinet in its low chalumeau register: hollow, woody, odd harmonics "
                       "first. Algorithm 1: operator 2 at ratio 2 modulates carrier 1, which "
                       "gives the clarinet's odd-harmonic spectrum, and carrier 3 at ratio 3 "
                       "with operator 4 at ratio 2 adds the reedy twelfth. Solo assignment "
                       "with legato and a 50 ms glide for slurs, a late LFO 2 vibrato through "
                       "the matrix, and aftertouch opening operator 2 for more breath. A small "
                       "reverb.",
                       p});
    }
    {
        Patch p;
        p.algo(16).feedback(0);
        p.op(1).ratio(1).level(99).vel(2).eg(99, 40, 30, 60, 99, 95, 95, 0);
        p.op(2).ratio(2).level(70).vel(3).eg(99, 40, 30, 60, 99, 90, 90, 0);
        p.op(3).ratio(3).level(72).vel(3).eg(99, 40, 30, 60, 99, 88, 88, 0);
        // Here the eg levels are 99, 20, 0, 0, where the other operators hold their second and
        // third levels at 88 to 95.
        p.op(4).ratio(4).level(60).vel(5).eg(99, 70, 30, 60, 99, 20, 0, 0);
        p.op(5).ratio(5).level(55).vel(3).eg(99, 40, 30, 60, 99, 88, 88, 0);
        p.op(6).ratio(1).level(45).eg(99, 40, 30, 60, 99, 88, 88, 0);
        // solo(false, 0) gives no glide and stores legato 0.
        p.solo(false, 0);
        // peg takes four rates, four levels, then a depth. Each level is stored plus 99, so 30
        // becomes 129 and 0 becomes 99; depth 12 is stored as given.
        p.peg(99, 80, 99, 99, 30, 0, 0, 0, 12);
        // Because poles is 4, filter stores slope 1. It also enables the filter, and keytrack
        // takes filter's default argument.
        p.filter(kLP, 4, 4200, 0.3f, 1);
        // With only three arguments, ping-pong takes delay's default argument.
        p.delay(250, 0.25f, 0.15f);
        p.volume(-6.9f);
        out.push_back({"Lead", "Draughtsman",
                       "A precise, square-edged lead that draws clean lines. Algorithm 16 "
                       "sends five modulators into the single carrier 1: operator 2 at ratio 2 "
                       "and operator 3 at ratio 3 build a hollow, square-like spectrum, "
                       "operator 4 at ratio 4 adds a short click, and operators 5 and 6 a "
                       "little more edge. Solo assignment without glide, and the pitch "
                       "envelope blips each note from 3.6 semitones above, a crisp attack. A "
                       "4-pole low-pass filter at 4.2 kHz rounds the corners and a short 250 "
                       "ms delay doubles the line.",
                       p});
    }
    {
        Patch p;
        p.algo(1).feedback(7);
        p.op(1).ratio(1).level(99).vel(1).eg(99, 40, 30, 55, 99, 95, 95, 0);
        p.op(2).ratio(1).level(84).vel(2).eg(99, 40, 30, 55, 99, 92, 92, 0).ks(60, 0, 35, 3);
        p.op(3).ratio(1).level(99).vel(1).eg(99, 40, 30, 55, 99, 95, 95, 0);
        p.op(4).ratio(1).level(82).vel(2).eg(99, 40, 30, 55, 99, 92, 92, 0).ks(60, 0, 35, 3);
        p.op(5).ratio(1).level(82).eg(99, 40, 30, 55, 99, 92, 92, 0);
        p.op(6).ratio(1).level(88).eg(99, 40, 30, 55, 99, 92, 92, 0);
        // stack stores density 5 for six lanes because Patch::stack subtracts one. It sets 18
        // cents detune, spread 1.0 and phase 0.9, and distribution takes its default.
        p.stack(6, 18, 1.0f, 0.9f);
        p.solo(true, 70);
        // This slot targets dest::kStackDetune, the same parameter stack just set to 18 cents.
        p.mtx(7, kModWheel, dest::kStackDetune, 1.0f);
        p.delay(420, 0.4f, 0.22f, true);
        p.reverb(0.7f, 2.8f, 0.45f, 0.22f);
        p.volume(-16.2f);
        out.push_back({"Lead", "Floodlight",
                       "A huge, bright unison lead that lights up the whole mix. Algorithm 1: "
                       "operator 2 at ratio 1 modulates carrier 1 and the chain 6, 5, 4 with "
                       "feedback 7 on operator 6 makes carrier 3 a sawtooth. Six unison lanes "
                       "detuned 18 cents and spread full width give the supersaw wall; the mod "
                       "wheel doubles the detune through the matrix. Solo assignment with "
                       "legato and a 70 ms glide, a 420 ms ping-pong delay and a bright reverb.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(1).eg(75, 30, 30, 55, 99, 99, 99, 0);
        p.op(2).ratio(1).level(66).vel(2).eg(75, 30, 30, 55, 99, 95, 95, 0);
        // ratio(3, 2) stores numerator 2 and denominator 1.
        p.op(3).ratio(3, 2).level(90).vel(1).eg(75, 30, 30, 55, 99, 99, 99, 0);
        p.op(4).ratio(3, 2).level(62).vel(2).eg(75, 30, 30, 55, 99, 95, 95, 0);
        p.op(5).ratio(2).level(78).vel(1).eg(75, 30, 30, 55, 99, 95, 95, 0);
        // Operator 6 alone has attack rate 99 and levels falling to 40 and 30, against rate 75 and
        // sustained levels of 95 or more on the other operators.
        p.op(6).ratio(4).level(50).eg(99, 60, 30, 55, 99, 40, 30, 0);
        // No mtx call is made, so all matrix slots keep their PARAMS defaults.
        p.solo(true, 25);
        p.reverb(0.9f, 5.0f, 0.6f, 0.32f);
        p.volume(-12.9f);
        out.push_back({"Lead", "Organum",
                       "A medieval organum line: every note sung in parallel fifths and "
                       "octaves, on a small church organ. Algorithm 5 with three pairs: carrier "
                       "1 at the note, carrier 3 at ratio 3/2 (a fifth above) and carrier 5 an "
                       "octave up, each lightly modulated by its partner at the same ratio or, "
                       "for operator 6 at ratio 4, with a short chiff at the start. Solo "
                       "assignment with legato and a short 25 ms glide, and a long church "
                       "reverb.",
                       p});
    }
    {
        Patch p;
        p.algo(1).feedback(7);
        p.op(1).ratio(1).level(99).vel(2).eg(99, 40, 30, 58, 99, 95, 95, 0);
        p.op(2).ratio(1).level(82).vel(3).eg(99, 40, 30, 58, 99, 90, 90, 0);
        // detune(7) is stored as 107.
        p.op(3).ratio(1).detune(7).level(96).vel(2).eg(99, 40, 30, 58, 99, 95, 95, 0);
        p.op(4).ratio(1).level(80).vel(3).eg(99, 40, 30, 58, 99, 90, 90, 0);
        p.op(5).ratio(1).level(80).eg(99, 40, 30, 58, 99, 90, 90, 0);
        p.op(6).ratio(1).level(86).eg(99, 40, 30, 58, 99, 90, 90, 0);
        p.solo(true, 90);
        p.filter(kLP, 4, 1600, 0.45f, 2);
        // mod_env sets attack 5 ms, decay 350 ms, sustain 0.4 and release 250 ms, with the
        // exponential shape stored as 1. Delay and hold at raw indices 332 and 333 take mod_env's
        // default arguments.
        p.mod_env(5, 350, 0.4f, 250, true);
        p.mtx(7, kModEnv, dest::kCutoff, 0.45f);
        // Slots 7 and 8 both write to dest::kCutoff, one from the mod envelope at 0.45 and one
        // from the mod wheel at 0.4.
        p.mtx(8, kModWheel, dest::kCutoff, 0.4f);
        p.lfo2(kTri, 5.4f, 450, 600);
        // The triangle LFO 2 set above (450 ms delay, 600 ms fade) drives global pitch at depth
        // 0.2.
        p.mtx(1, kLfo2, dest::kGlobalPitch, 0.2f);
        p.delay(380, 0.35f, 0.2f);
        p.volume(-2.6f);
        out.push_back({"Lead", "Solo Lead",
                       "The classic monophonic synthesizer lead. Algorithm 1: operator 2 at "
                       "ratio 1 gives carrier 1 a bright core and the chain 6, 5, 4 with "
                       "feedback 7 on operator 6 turns carrier 3, detuned 7 cents, into a "
                       "sawtooth, so the two beat like two oscillators. Solo assignment with "
                       "legato and a 90 ms glide; a resonant 4-pole low-pass filter at 1.6 kHz "
                       "is opened by the mod envelope and by the mod wheel through the matrix; "
                       "LFO 2 adds a delayed triangle vibrato. A 380 ms delay follows the line.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(2).eg(99, 40, 30, 55, 99, 92, 90, 0);
        p.op(2).ratio(2).level(76).vel(3).eg(99, 40, 30, 55, 99, 85, 82, 0);
        p.op(3).ratio(1).detune(10).level(92).vel(2).eg(99, 40, 30, 55, 99, 92, 90, 0);
        p.op(4).ratio(3).level(70).vel(3).eg(99, 40, 30, 55, 99, 85, 82, 0);
        p.op(5).ratio(2).level(75).eg(99, 40, 30, 55, 99, 85, 82, 0);
        p.op(6).ratio(5).level(60).eg(99, 40, 30, 55, 99, 80, 78, 0);
        p.solo(true, 60);
        // lfo1 sets sync off and a free rate of 0.35 Hz; it has no delay or fade arguments.
        p.lfo1(kSine, 0.35f);
        // Delay 0 with a 300 ms fade.
        p.lfo2(kSine, 6.5f, 0, 300);
        p.mtx(1, kLfo2, dest::op_pitch(3), 0.3f);
        p.mtx(7, kLfo1, dest::op_pan(1), 0.8f);
        // Slots 7 and 8 use the same LFO 1 with depths 0.8 and -0.8 on the pans of operators 1 and
        // 3.
        p.mtx(8, kLfo1, dest::op_pan(3), -0.8f);
        // Slot 9 is the first slot whose depth goes to the raw block, index 305. kLin is passed
        // explicitly, where the other slots take mtx's default curve.
        p.mtx(9, kLfo1, dest::op_pan(5), 0.6f, kLin);
        // phaser sets rate 1.2 Hz, depth 0.8, feedback 0.6 and mix 0.5, and the spread takes its
        // default argument.
        p.phaser(1.2f, 0.8f, 0.6f, 0.5f);
        p.delay(300, 0.45f, 0.25f, true);
        p.volume(-7.8f);
        out.push_back({"Lead", "Vertigo",
                       "A dizzy lead that seems to spin around the listener. Algorithm 5: "
                       "three carriers (1, 3 detuned 10 cents, and 5 an octave up) with "
                       "modulators at ratios 2, 3 and 5. LFO 2 wobbles the pitch of carrier 3 "
                       "quickly through the matrix so it rubs against carrier 1, while LFO 1, "
                       "a slow 0.35 Hz sine, swings the pans of the three carriers in opposite "
                       "directions. Solo assignment with legato and a 60 ms glide, a fast "
                       "phaser and a 300 ms ping-pong delay add to the spin.",
                       p});
    }
}

}  // namespace ostrel::factory
