// Factory sounds: Bass.

#include "ostrel/src/factory/recipes.h"

namespace ostrel::factory {

// Appends five Bass recipes in the order listed; each braced block builds a fresh Patch, so no
// setting carries from one sound into the next, and each pushed record is the category, name,
// description and patch in that order.
void add_bass(std::vector<Recipe>& out) {
    {
        Patch p;
        // algo(5) is the Algorithm 5 the description names; the setters chain, so one statement
        // sets both the algorithm and a feedback of 0.
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(2).eg(99, 40, 30, 62, 99, 88, 80, 0).ks(48, 0, 20, 2);
        p.op(2).ratio(1).level(84).vel(5).eg(99, 58, 40, 60, 99, 70, 60, 0).ks(48, 0, 40, 3);
        // ratio(1, 2) is what the description calls ratio 1/2, the sub an octave below; only
        // operators 1 to 4 are set in this sound, so 5 and 6 keep what a new Patch holds.
        p.op(3).ratio(1, 2).level(92).vel(1).eg(99, 35, 30, 62, 99, 92, 85, 0);
        p.op(4).ratio(1, 2).level(62).vel(3).eg(99, 50, 30, 60, 99, 70, 60, 0);
        // According to the description, this pitch envelope starts about 2.6 semitones sharp and
        // returns within 60 ms.
        p.peg(99, 72, 99, 99, 22, 0, 0, 0, 12);
        // Solo assignment with a 40 ms glide, which the description pairs with legato.
        p.solo(true, 40);
        // The compressor the description says evens out the plucks.
        p.dyn(-22, 4, 5, 120, 6);
        p.volume(-3.1f);
        out.push_back({"Bass", "Rubber Band",
                       "A bouncy, elastic synth bass that lands on each note with a short "
                       "downward bend, like a plucked rubber band. Algorithm 5 runs two stacks: "
                       "operator 2 at ratio 1 twangs operator 1 with a fast-falling index and "
                       "high velocity sensitivity, while operators 3 and 4 at ratio 1/2 add a "
                       "round sub an octave below. The pitch envelope starts about 2.6 semitones "
                       "sharp and drops back within 60 ms. Solo assignment with legato and a 40 ms "
                       "glide keeps bass lines connected, and a compressor evens out the "
                       "plucks.",
                       p});
    }
    {
        // Tar Pit sets all six operators; the description reads the chain 6, 5, 4 into carrier 3,
        // with operator 6 feeding back at feedback 6.
        Patch p;
        p.algo(1).feedback(6);
        p.op(1).ratio(1).level(99).vel(2).eg(90, 30, 30, 55, 99, 92, 90, 0);
        p.op(2).ratio(1).level(80).vel(4).eg(90, 40, 30, 55, 99, 80, 75, 0).ks(48, 0, 30, 2);
        p.op(3).ratio(1, 2).level(95).vel(1).eg(85, 30, 30, 55, 99, 95, 92, 0);
        p.op(4).ratio(1).level(75).vel(2).eg(80, 40, 30, 55, 99, 85, 80, 0);
        p.op(5).ratio(1).level(70).eg(80, 40, 30, 55, 99, 85, 80, 0);
        p.op(6).ratio(1).level(80).eg(80, 40, 30, 55, 99, 85, 80, 0);
        // Three unison lanes detuned by 7 cents, as the description states.
        p.stack(3, 7, 0.3f);
        // The 4-pole low-pass at 260 Hz with some resonance and drive from the description.
        p.filter(kLP, 4, 260, 0.35f, 4, 0.3f);
        p.mod_env(2, 420, 0.15f, 200, true);
        // Matrix slots 7 and 8 both target the cutoff, one from the mod envelope and one from
        // velocity, so each note opens dull and sinks back.
        p.mtx(7, kModEnv, dest::kCutoff, 0.55f);
        p.mtx(8, kVelocity, dest::kCutoff, 0.2f);
        p.volume(-6.4f);
        out.push_back({"Bass", "Tar Pit",
                       "A thick, dark and sticky bass that oozes out of a low-pass ladder. "
                       "Algorithm 1 pairs operator 2 at ratio 1 with carrier operator 1, and "
                       "runs the chain 6, 5, 4 into carrier 3 at ratio 1/2, with operator 6 "
                       "feeding back on itself (feedback 6) for a sawtooth-like body. Three "
                       "unison lanes detuned by 7 cents thicken it. The 4-pole low-pass filter "
                       "sits at 260 Hz with some resonance and drive; the matrix sends the mod "
                       "envelope (fast exponential decay) and velocity to the cutoff, so every "
                       "note opens with a dull thump and sinks back.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(3).eg(99, 45, 33, 65, 99, 85, 70, 0).ks(48, 0, 25, 3);
        p.op(2).ratio(1).level(76).vel(6).eg(99, 60, 40, 60, 99, 65, 50, 0).ks(48, 0, 40, 3);
        p.op(3).ratio(1).level(80).vel(4).eg(99, 72, 45, 70, 99, 40, 0, 0);
        // Operator 4 at ratio 7 is the brief strike on carrier 3 that the description gives as the
        // fret click.
        p.op(4).ratio(7).level(72).vel(6).eg(99, 80, 50, 70, 99, 0, 0, 0);
        p.op(5).ratio(2).level(70).vel(2).eg(99, 50, 35, 65, 99, 70, 50, 0);
        p.op(6).ratio(1).level(60).vel(4).eg(99, 60, 40, 60, 99, 60, 40, 0);
        // A fast compressor, per the description, holds the line level.
        p.dyn(-24, 5, 2, 90, 7);
        p.volume(-1.9f);
        out.push_back({"Bass", "Thumbprint",
                       "A fingered electric bass with a clear thumb attack. Algorithm 5 uses "
                       "three pairs: operator 2 at ratio 1 shapes the fundamental of carrier 1 "
                       "with a velocity-sensitive index that fades to a mellow sustain; operator "
                       "4 at ratio 7 strikes carrier 3 for a few milliseconds to give the "
                       "percussive click of the string hitting the frets; operators 5 and 6 add "
                       "a quieter second harmonic. Key scaling softens the upper notes, and a "
                       "fast compressor holds the line level.",
                       p});
    }
    {
        Patch p;
        p.algo(1).feedback(0);
        p.op(1).ratio(1).level(99).vel(1).eg(80, 30, 30, 50, 99, 96, 94, 0);
        p.op(2).ratio(1).level(70).vel(2).eg(80, 30, 30, 50, 99, 92, 90, 0);
        p.op(3).ratio(1, 2).level(90).vel(1).eg(80, 30, 30, 50, 99, 96, 94, 0);
        // LFO 1 is a triangle at 1.6 Hz, the rate named in the description.
        p.lfo1(kTri, 1.6f);
        // Slot 7 routes LFO 1, unipolar, to operator 2's level: the swell of brightness the
        // description likens to a current.
        p.mtx(7, kLfo1, dest::op_level(2), 0.9f, kUnipolar);
        // A 120 ms glide for sliding between held notes.
        p.solo(true, 120);
        // The gentle 2-pole low-pass at 900 Hz that keeps the sub round.
        p.filter(kLP, 2, 900, 0.1f, 1, 0.5f);
        p.volume(-6.3f);
        out.push_back({"Bass", "Undertow",
                       "A deep sub bass with a slow rolling growl underneath, for long held "
                       "notes. Algorithm 1 puts operator 2 at ratio 1 on carrier 1 and adds "
                       "carrier 3 an octave lower as a pure sine sub. LFO 1, a triangle at 1.6 "
                       "Hz, swells the level of operator 2 through the matrix, so the brightness "
                       "pulls back and forth like a current; the mod wheel speeds the LFO up. "
                       "Solo assignment with legato and a 120 ms glide slides between notes, "
                       "and a gentle 2-pole low-pass filter at 900 Hz keeps it round.",
                       p});
    }
    {
        Patch p;
        // Algorithm 3 with feedback 7, which the description gives to operator 6 feeding operator
        // 5 and carrier 4.
        p.algo(3).feedback(7);
        // Operators 1 and 2 at ratio 1/2 put the second chain an octave below for weight.
        p.op(1).ratio(1, 2).level(95).vel(1).eg(99, 35, 30, 60, 99, 92, 88, 0);
        p.op(2).ratio(1, 2).level(65).vel(3).eg(99, 45, 30, 60, 99, 80, 70, 0);
        p.op(3).ratio(3).level(62).vel(5).eg(99, 60, 40, 60, 99, 60, 40, 0);
        p.op(4).ratio(1).level(99).vel(2).eg(99, 40, 30, 60, 99, 88, 82, 0).ks(48, 0, 30, 2);
        p.op(5).ratio(1).level(82).vel(4).eg(99, 50, 35, 60, 99, 78, 70, 0).ks(48, 0, 40, 2);
        p.op(6).ratio(1).level(88).vel(3).eg(99, 50, 35, 60, 99, 80, 70, 0);
        // Compression followed by the 9 dB of tanh drive the description mentions; this dyn call
        // passes two more arguments than the other sounds use.
        p.dyn(-20, 3, 5, 100, 3, 9, 1);
        p.volume(-8.6f);
        out.push_back({"Bass", "Wire Fence",
                       "A bright, buzzing bass with the twang of a struck wire. Algorithm 3 "
                       "runs two three-operator chains: operator 6 feeds back on itself at "
                       "feedback 7 into operator 5 and carrier 4, giving a raw, saw-like tone, "
                       "while operator 3 at ratio 3 drives operator 2 and carrier 1 an octave "
                       "below for weight. The dynamics stage adds 9 dB of tanh drive after "
                       "gentle compression for a wiry, saturated edge.",
                       p});
    }
}

}  // namespace ostrel::factory
