// Factory sounds: Texture and Utility.

#include "ostrel/src/factory/recipes.h"

namespace ostrel::factory {

// Appends the five Texture recipes, each built in its own block from a fresh Patch and copied into
// its Recipe.
void add_texture(std::vector<Recipe>& out) {
    {
        Patch p;
        // Feedback 7 applies under algorithm 3, the same setting the recipe text places on
        // operator 6.
        p.algo(3).feedback(7);
        // Each envelope holds at level 95 while the key is down (level 3) and falls to 0 on
        // release (level 4).
        p.op(1).ratio(1).level(99).eg(35, 30, 30, 40, 99, 95, 95, 0);
        // ratio(3, 1, 31) gives 3.31 and ratio(7, 1, 17) below gives 7.17. Neither is a
        // whole-number harmonic.
        p.op(2).ratio(3, 1, 31).level(82).eg(35, 30, 30, 40, 99, 95, 95, 0);
        p.op(3).ratio(7, 1, 17).level(80).eg(35, 30, 30, 40, 99, 95, 95, 0);
        // ratio(1, 2) gives 0.5, one octave below the note.
        p.op(4).ratio(1, 2).level(95).eg(35, 30, 30, 40, 99, 95, 95, 0);
        // ratio(2, 1, 9) gives 2.09 and ratio(5, 1, 50) below gives 5.5.
        p.op(5).ratio(2, 1, 9).level(92).eg(35, 30, 30, 40, 99, 95, 95, 0);
        p.op(6).ratio(5, 1, 50).level(99).eg(35, 30, 30, 40, 99, 95, 95, 0);
        // Four lanes, 25 cents of detune, spread 1.0, phase 1.0 and distribution 2.
        p.stack(4, 25, 1.0f, 1.0f, 2);
        p.filter(kLP, 4, 900, 0.4f, 2);
        p.lfo1(kSampleHold, 3.0f);
        p.mtx(7, kLfo1, dest::kCutoff, 0.4f);
        // LFO 2 has no delay and no fade-in. dest::op_level(4) in the next line is 2 + 3 × 3 = 11.
        p.lfo2(kSampleHold, 7.0f, 0, 0);
        p.mtx(8, kLfo2, dest::op_level(4), 0.6f);
        p.reverb(0.9f, 7.0f, 0.7f, 0.45f);
        p.volume(-9.5f);
        out.push_back({"Texture", "Ash Cloud",
                       "A dark, churning cloud of grit that never settles. Algorithm 3 runs "
                       "two chains of inharmonic operators at full index: 3 at 7.17 into 2 at "
                       "3.31 into carrier 1, and operator 6 at 5.5 with feedback 7 into 5 at "
                       "2.09 into carrier 4 an octave down, so the spectrum is close to noise. "
                       "Four unison lanes with random spread and 25 cents of detune churn it. "
                       "Two sample-and-hold LFOs keep it moving through the matrix: LFO 1 "
                       "jumps the cutoff of a 4-pole low-pass filter at 900 Hz three times a "
                       "second, and LFO 2 flickers the level of carrier 4 in each lane. A "
                       "long dark reverb.",
                       p});
    }
    {
        Patch p;
        // Algorithm 32 with feedback 0, so all six sines stay pure.
        p.algo(32).feedback(0);
        p.op(1).ratio(2).level(92).eg(40, 30, 30, 35, 99, 96, 96, 0);
        p.op(2).ratio(3).level(85).eg(40, 30, 30, 35, 99, 96, 96, 0);
        p.op(3).ratio(5).level(80).eg(40, 30, 30, 35, 99, 96, 96, 0);
        p.op(4).ratio(7).level(76).eg(40, 30, 30, 35, 99, 96, 96, 0);
        p.op(5).ratio(1).level(90).eg(40, 30, 30, 35, 99, 96, 96, 0);
        p.op(6).ratio(9).level(70).eg(40, 30, 30, 35, 99, 96, 96, 0);
        p.lfo2(kSampleHold, 4.0f, 0, 0);
        // All four level routes share one LFO. Slot 8's negative depth moves operator 3 against
        // operator 2, and slots 9 and 10 reshape the same steps with the kAbs and kUnipolar
        // curves. The destinations are op_level 2, 3, 4 and 6, which are indices 5, 8, 11 and 17.
        p.mtx(7, kLfo2, dest::op_level(2), 0.9f);
        p.mtx(8, kLfo2, dest::op_level(3), -0.9f);
        p.mtx(9, kLfo2, dest::op_level(4), 0.9f, kAbs);
        p.mtx(10, kLfo2, dest::op_level(6), 0.9f, kUnipolar);
        // dest::op_pan(3) is 9 and dest::op_pan(4) is 12. The opposite depths throw the two
        // harmonics to opposite sides on each step.
        p.mtx(11, kLfo2, dest::op_pan(3), 1.0f);
        p.mtx(12, kLfo2, dest::op_pan(4), -1.0f);
        p.stack(2, 6, 1.0f);
        p.delay(330, 0.55f, 0.3f, true);
        p.reverb(0.9f, 6.0f, 0.3f, 0.4f);
        p.volume(-11.3f);
        out.push_back({"Texture", "Foxfire",
                       "The cold glow of fungus on rotting wood at night: harmonics that flicker "
                       "on and off by themselves. Algorithm 32 turns all six operators into "
                       "pure sine carriers at harmonics 1, 2, 3, 5, 7 and 9. LFO 2, a sample-"
                       "and-hold at 4 Hz, gives every unison lane its own random steps, and "
                       "the matrix sends it with different curves to the levels of four of "
                       "the harmonics and to the pans of two, so a new random chord of "
                       "partials glints each moment, different in each of the two unison lanes. "
                       "A 330 ms ping-pong delay "
                       "and a long reverb smear the sparks into a glow.",
                       p});
    }
    {
        Patch p;
        p.algo(1).feedback(4);
        p.op(1).ratio(1).level(99).eg(30, 30, 30, 40, 99, 97, 97, 0);
        p.op(2).ratio(1).level(80).eg(30, 30, 30, 40, 99, 95, 95, 0);
        // ratio(1, 2) puts carrier 3 an octave below the note.
        p.op(3).ratio(1, 2).level(95).eg(30, 30, 30, 40, 99, 97, 97, 0);
        p.op(4).ratio(2).level(82).eg(30, 30, 30, 40, 99, 95, 95, 0);
        p.op(5).ratio(3).level(70).eg(30, 30, 30, 40, 99, 95, 95, 0);
        p.op(6).ratio(1).level(75).eg(30, 30, 30, 40, 99, 95, 95, 0);
        p.stack(3, 12, 0.9f);
        p.filter(kLP, 4, 600, 0.55f, 2);
        // LFO 1 is a 0.11 Hz sine, roughly a nine-second cycle, routed to the cutoff at depth
        // 0.55.
        p.lfo1(kSine, 0.11f);
        p.mtx(7, kLfo1, dest::kCutoff, 0.55f);
        p.lfo2(kTri, 0.23f, 0, 0);
        p.mtx(8, kLfo2, dest::op_level(2), 0.6f);
        // Phaser at 0.08 Hz with depth 0.9, feedback 0.7 and mix 0.5. Stereo spread stays at the
        // default 180 degrees.
        p.phaser(0.08f, 0.9f, 0.7f, 0.5f);
        p.reverb(0.85f, 6.0f, 0.75f, 0.38f);
        p.volume(-1.5f);
        out.push_back({"Texture", "Groundwater",
                       "Deep water moving slowly through stone, heard from underneath. "
                       "Algorithm 1: operator 2 on carrier 1 and the chain 6, 5, 4 with "
                       "feedback 4 on carrier 3 an octave down. A resonant 4-pole low-pass "
                       "filter at 600 Hz is swept by LFO 1, a 0.11 Hz sine, through the matrix, "
                       "while LFO 2, a slow triangle different in every one of the three "
                       "unison lanes, swells operator 2. A very slow, deep phaser and a dark 6 "
                       "s reverb add the cavern.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(2);
        p.op(1).ratio(1).level(99).eg(90, 30, 30, 50, 99, 96, 96, 0);
        p.op(2).ratio(2).level(72).eg(90, 30, 30, 50, 99, 92, 92, 0);
        // ratio(3, 2) gives 1.5, a fifth above the note.
        p.op(3).ratio(3, 2).level(90).eg(90, 30, 30, 50, 99, 96, 96, 0);
        p.op(4).ratio(1).level(66).eg(90, 30, 30, 50, 99, 92, 92, 0);
        p.op(5).ratio(2).level(85).eg(90, 30, 30, 50, 99, 96, 96, 0);
        p.op(6).ratio(3).level(62).eg(90, 30, 30, 50, 99, 92, 92, 0);
        p.lfo1(kPulse, 4.0f);
        // The same 4 Hz pulse drives carrier 1 at depth +1.0 and carrier 3 at -1.0, so one rises
        // while the other falls.
        p.mtx(7, kLfo1, dest::op_level(1), 1.0f);
        p.mtx(8, kLfo1, dest::op_level(3), -1.0f);
        p.lfo2(kPulse, 1.0f, 0, 0);
        // dest::op_level(5) is 2 + 3 × 4 = 14. The slower 1 Hz pulse gates carrier 5.
        p.mtx(9, kLfo2, dest::op_level(5), 1.0f);
        p.delay(375, 0.45f, 0.3f, true);
        p.reverb(0.6f, 2.5f, 0.4f, 0.22f);
        // The output volume is -21.3 dB.
        p.volume(-21.3f);
        out.push_back({"Texture", "Semaphore",
                       "Signal lamps blinking a message in rhythm across a harbour. Algorithm 5 "
                       "with three carriers (the note, a fifth above and an octave above), each "
                       "with a modulator. LFO 1, a 4 Hz pulse, flips the levels of carriers 1 "
                       "and 3 against each other through the matrix, so the sound alternates "
                       "between the root and the fifth on its own; LFO 2, a 1 Hz pulse in each "
                       "voice, switches carrier 5 on and off. A 375 ms ping-pong delay bounces "
                       "the signals from side to side, with a medium reverb.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).eg(45, 30, 30, 40, 99, 97, 97, 0);
        p.op(2).ratio(1).level(72).eg(45, 30, 30, 40, 99, 95, 95, 0);
        // ratio(3, 2) gives 1.5, and detune -12 flattens it by 12 cents. Modulator 4 gets the same
        // tuning so it tracks its carrier.
        p.op(3).ratio(3, 2).detune(-12).level(94).eg(45, 30, 30, 40, 99, 97, 97, 0);
        p.op(4).ratio(3, 2).detune(-12).level(70).eg(45, 30, 30, 40, 99, 95, 95, 0);
        p.op(5).ratio(2).detune(5).level(80).eg(45, 30, 30, 40, 99, 95, 95, 0);
        p.op(6).ratio(2).level(60).eg(45, 30, 30, 40, 99, 95, 95, 0);
        p.lfo1(kSine, 0.05f);
        // dest::op_pitch(3) is 7, dest::op_pan(3) is 9 and dest::op_pan(1) is 3. The pan depths of
        // +0.7 and -0.7 move the two carriers in opposite directions.
        p.mtx(7, kLfo1, dest::op_pitch(3), 0.3f);
        p.mtx(8, kLfo1, dest::op_pan(3), 0.7f);
        p.mtx(9, kLfo1, dest::op_pan(1), -0.7f);
        p.reverb(0.8f, 5.0f, 0.5f, 0.35f);
        p.volume(-15.3f);
        out.push_back({"Texture", "Wolf Interval",
                       "The howl of the wolf fifth, the out-of-tune interval of old keyboard "
                       "temperaments, left to beat by itself. Algorithm 5: carrier 1 at the "
                       "note, carrier 3 a fifth above tuned 12 cents flat, and carrier 5 an "
                       "octave above tuned 5 cents sharp, each softly modulated, so the "
                       "partials beat audibly against one another. LFO 1, a 0.05 Hz sine, "
                       "slowly bends the pitch of carrier 3 through the matrix so the beating "
                       "speeds up and slows down, and pans carriers 1 and 3 apart and back. A "
                       "long reverb.",
                       p});
    }
}

// Appends the single Utility recipe. Only operator 6 is set here, so the other five stay silent as
// in the initial patch.
void add_utility(std::vector<Recipe>& out) {
    Patch p;
    p.algo(32).feedback(5);
    // vel(0) removes velocity sensitivity from the operator's level, so velocity acts only through
    // the matrix.
    p.op(6).ratio(1).level(99).vel(0).eg(99, 30, 30, 60, 99, 99, 99, 0);
    // Velocity reaches the feedback through the kExp curve. The recipe text counts depth 0.3 as up
    // to 2.1 on top of the base 5.
    p.mtx(7, kVelocity, dest::kFeedback, 0.3f, kExp);
    p.mtx(8, kModWheel, dest::kFeedback, 0.3f);
    // dest::op_level(6) is 2 + 3 × 5 = 17. The mod wheel raises the operator's level at depth 0.8
    // while slot 8 raises its feedback.
    p.mtx(9, kModWheel, dest::op_level(6), 0.8f);
    p.volume(-8.3f);
    out.push_back({"Utility", "Chaos",
                   "A test sound for the feedback loop. Algorithm 32 with only operator 6 "
                   "sounding: a single carrier at ratio 1 and full level that feeds back on "
                   "itself. The base feedback is 5, a bright but stable buzz. Through the "
                   "matrix, velocity (exponential curve) adds up to 2.1 more, so only the "
                   "hardest notes reach the maximum of 7, and the mod wheel adds up to 2.1 "
                   "while raising the operator's level by up to 80 percent. Either pushes the "
                   "loop past the point where it stops being a periodic waveform and turns "
                   "chaotic, a harsh noise. No effects.",
                   p});
}

}  // namespace ostrel::factory
