// Factory sounds: Keys.

#include "ostrel/src/factory/recipes.h"

namespace ostrel::factory {

// Appends six keys recipes to out, each from a fresh Patch in its own block. In five of the six,
// every op's seventh eg value is 0, matching texts that decay without sustain; Electric Boogaloo
// alone keeps nonzero values there.
void add_keys(std::vector<Recipe>& out) {
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(3).eg(96, 34, 25, 55, 99, 80, 0, 0).ks(60, 0, 20, 3);
        // vel(6) is the highest vel in these files and appears only in keys patches, which the
        // texts call strongly velocity sensitive.
        p.op(2).ratio(1).level(76).vel(6).eg(96, 45, 25, 55, 99, 70, 0, 0).ks(60, 0, 35, 3);
        p.op(3).ratio(1).level(88).vel(3).eg(96, 42, 25, 55, 99, 60, 0, 0);
        // Ratio 14 is the highest in these files; this op's eg has 0 as its sixth value, and the
        // text says its tine ping dies within a moment.
        p.op(4).ratio(14).level(60).vel(6).eg(99, 70, 30, 60, 99, 0, 0, 0).ks(60, 0, 50, 3);
        p.op(5).ratio(1).detune(5).level(82).vel(2).eg(96, 34, 25, 55, 99, 80, 0, 0);
        p.op(6).ratio(1).level(55).vel(4).eg(96, 45, 25, 55, 99, 60, 0, 0);
        // The fifth value 2.5f is the largest among filter calls; the text calls it some drive for
        // lo-fi warmth.
        p.filter(kLP, 2, 3500, 0.1f, 2.5f);
        p.phaser(0.6f, 0.6f, 0.3f, 0.4f);
        p.volume(-5.4f);
        out.push_back({"Keys", "Bakelite",
                       "A worn electric tine piano played through an old amplifier. Algorithm 5 "
                       "with three pairs: operator 2 at ratio 1 gives carrier 1 its bark, "
                       "strongly velocity sensitive; operator 4 at ratio 14 strikes carrier 3 "
                       "for the metallic tine ping that dies within a moment; carrier 5, "
                       "detuned 5 cents, adds a soft second body. All decay without sustain, "
                       "like a struck tine. A 2-pole low-pass filter at 3.5 kHz with some drive "
                       "gives the lo-fi warmth and a phaser at 0.6 Hz swirls it.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(3).eg(99, 32, 25, 50, 99, 78, 0, 0).ks(60, 0, 20, 3);
        p.op(2).ratio(5).level(62).vel(5).eg(99, 55, 25, 50, 99, 40, 0, 0).ks(60, 0, 40, 3);
        p.op(3).ratio(2).level(82).vel(3).eg(99, 38, 25, 50, 99, 60, 0, 0);
        // Op 4 is the only op here whose fourth eg value is 55 rather than 50 and whose sixth is
        // 0, the short bell strike of the text.
        p.op(4).ratio(9).level(55).vel(6).eg(99, 65, 25, 55, 99, 0, 0, 0);
        p.op(5).ratio(1).detune(-6).level(85).vel(2).eg(99, 32, 25, 50, 99, 78, 0, 0);
        p.op(6).ratio(1).level(60).vel(4).eg(99, 45, 25, 50, 99, 50, 0, 0);
        // Two lanes at 5 cents give the chorus-like width the text describes; the 320 ms delay
        // below is ping-pong through its trailing true.
        p.stack(2, 5, 0.7f);
        p.delay(320, 0.35f, 0.2f, true);
        p.reverb(0.6f, 2.5f, 0.3f, 0.2f);
        p.volume(-12.3f);
        out.push_back({"Keys", "Cold Storage",
                       "A crystalline digital electric piano, clean and cool. Algorithm 5: "
                       "operator 2 at ratio 5 puts a glassy overtone on carrier 1, operator 4 "
                       "at ratio 9 adds a short bell strike to carrier 3 an octave up, and "
                       "carrier 5, detuned 6 cents flat with operator 6 at ratio 1, thickens "
                       "the body. Two unison lanes detuned 5 cents give a chorus-like width. A "
                       "320 ms ping-pong delay and a bright reverb make the space cold and "
                       "wide.",
                       p});
    }
    {
        Patch p;
        p.algo(3).feedback(6);
        p.op(1).ratio(1).level(99).vel(3).eg(99, 45, 30, 70, 99, 90, 85, 0).ks(60, 0, 25, 3);
        p.op(2).ratio(3).level(80).vel(6).eg(99, 55, 30, 70, 99, 80, 72, 0).ks(60, 0, 40, 3);
        p.op(3).ratio(1).level(60).vel(3).eg(99, 60, 30, 70, 99, 50, 40, 0);
        p.op(4).ratio(2).level(88).vel(3).eg(99, 50, 30, 70, 99, 90, 85, 0);
        p.op(5).ratio(1).level(75).vel(5).eg(99, 55, 30, 70, 99, 80, 72, 0);
        p.op(6).ratio(1).level(78).eg(99, 60, 30, 70, 99, 60, 50, 0);
        // The fourth value 0.45 is the highest among filter calls, the text's resonance; cutoff
        // starts at 500 Hz and is moved only by the two mtx rows that follow.
        p.filter(kBP, 2, 500, 0.45f, 2);
        // An attack value of 1 is the shortest among mod_env calls (Aerosol 350, Lacquer 90), so
        // the text has the filter kicked open on each stab.
        p.mod_env(1, 180, 0.2f, 120, true);
        p.mtx(7, kModEnv, dest::kCutoff, 0.5f);
        p.mtx(8, kVelocity, dest::kCutoff, 0.25f);
        // The third value 1, against 10 or 20 in every other dyn call, is what the text calls a
        // fast compressor.
        p.dyn(-20, 4, 1, 80, 5);
        p.volume(-3.2f);
        out.push_back({"Keys", "Electric Boogaloo",
                       "A funky clavinet played through an envelope-following wah. Algorithm 3 "
                       "runs two bright chains: operator 3 into operator 2 at ratio 3 into "
                       "carrier 1, and operator 6 with feedback 6 into operator 5 into carrier "
                       "4 at ratio 2, all with short decays and firm velocity response for the "
                       "snap of the plucked strings. A resonant 2-pole band-pass filter at 500 "
                       "Hz is kicked open by the mod envelope and velocity through the matrix, "
                       "so each stab goes 'wow', and a fast compressor keeps the rhythm tight.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        // ks(72, ...) on carrier 1 matches Ice Field's call; the text credits key scaling with
        // taming the top.
        p.op(1).ratio(2).level(99).vel(2).eg(99, 30, 25, 45, 99, 80, 0, 0).ks(72, 0, 25, 3);
        p.op(2).ratio(2, 1, 50).level(60).vel(4).eg(99, 40, 25, 45, 99, 50, 0, 0);
        p.op(3).ratio(1).level(88).vel(2).eg(99, 30, 25, 45, 99, 80, 0, 0);
        p.op(4).ratio(6).level(52).vel(5).eg(99, 55, 25, 45, 99, 20, 0, 0);
        p.op(5).ratio(4).level(75).vel(3).eg(99, 40, 25, 45, 99, 60, 0, 0);
        p.op(6).ratio(1).level(50).vel(5).eg(99, 50, 25, 45, 99, 30, 0, 0);
        p.reverb(0.75f, 3.5f, 0.2f, 0.3f);
        p.volume(-11.3f);
        out.push_back({"Keys", "Glass House",
                       "A celesta of thin glass plates, delicate and sparkling. Algorithm 5 "
                       "with three pairs: carrier 1 an octave up, struck by operator 2 at 2.5 "
                       "for a glassy inharmonic edge; carrier 3 at the fundamental with a brief "
                       "ping from operator 4 at ratio 6; carrier 5 two octaves up, lightly "
                       "modulated. Everything decays freely over a few seconds, key scaling "
                       "tames the top, and a bright, long reverb makes the glass house ring.",
                       p});
    }
    {
        Patch p;
        p.algo(3).feedback(3);
        // The only ks call with six values and a nonzero second value; the text reads it as
        // speeding the decay and dulling the treble.
        p.op(1).ratio(1).level(99).vel(4).eg(99, 36, 28, 58, 99, 75, 0, 0).ks(60, 20, 30, 4, 0, 2);
        p.op(2).ratio(1).level(75).vel(6).eg(99, 50, 28, 58, 99, 55, 0, 0).ks(60, 0, 45, 4);
        // Ops 3 and 6 have the block's lowest sixth eg values, 30 and 20, which the text calls
        // ringing only for the hammer's instant.
        p.op(3).ratio(3).level(60).vel(6).eg(99, 65, 28, 58, 99, 30, 0, 0);
        p.op(4).ratio(1).detune(3).level(95).vel(4).eg(99, 36, 28, 58, 99, 75, 0, 0);
        p.op(5).ratio(2).level(68).vel(6).eg(99, 50, 28, 58, 99, 50, 0, 0).ks(60, 0, 45, 4);
        p.op(6).ratio(5).level(55).vel(6).eg(99, 70, 28, 58, 99, 20, 0, 0);
        // Two lanes only 4 cents apart, with 0.5 the narrowest spread among the stack calls, give
        // the slightly out-of-tune strings of the text.
        p.stack(2, 4, 0.5f);
        p.reverb(0.45f, 1.6f, 0.55f, 0.16f);
        p.volume(-14.6f);
        out.push_back({"Keys", "Ivory Dust",
                       "An old upright piano with a little dust in the action. Algorithm 3 "
                       "runs two hammer-struck chains: operator 3 at ratio 3 into operator 2 "
                       "into carrier 1, and operator 6 at ratio 5 with feedback 3 into operator "
                       "5 at ratio 2 into carrier 4, 3 cents sharp. The high modulators ring "
                       "only for the hammer's instant, velocity opens the tone strongly, and "
                       "key scaling speeds up the decay and dulls the treble as on a real "
                       "string. Two unison lanes 4 cents apart give the slightly out-of-tune "
                       "unisons of the strings, and a small room reverb places it.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(3).eg(99, 35, 25, 60, 99, 82, 0, 0).ks(60, 0, 20, 3);
        p.op(2).ratio(1).level(84).vel(6).eg(99, 45, 25, 60, 99, 70, 0, 0).ks(60, 0, 35, 3);
        p.op(3).ratio(1).level(80).vel(3).eg(99, 40, 25, 60, 99, 70, 0, 0);
        p.op(4).ratio(3).level(62).vel(6).eg(99, 60, 25, 60, 99, 30, 0, 0);
        p.lfo1(kSine, 5.8f);
        // Opposite amounts 0.45 and -0.45 from one LFO at 5.8 Hz push carriers 1 and 3 to opposite
        // sides, the stereo tremolo of the text.
        p.mtx(7, kLfo1, dest::op_pan(1), 0.45f);
        p.mtx(8, kLfo1, dest::op_pan(3), -0.45f);
        // The text reads 8 as dB of tanh drive, the higher of the two dyn calls that pass it
        // (Foundry uses 6).
        p.dyn(-18, 2.5f, 10, 150, 3, 8, 1);
        p.volume(-8.4f);
        out.push_back({"Keys", "Reed Room",
                       "A reed electric piano in a rehearsal room, slightly overdriven. "
                       "Algorithm 5: operator 2 at ratio 1 drives carrier 1 with a strongly "
                       "velocity-dependent index, so soft notes are mellow and hard ones bark, "
                       "and operator 4 at ratio 3 gives carrier 3 the reedy odd-harmonic buzz. "
                       "LFO 1 at 5.8 Hz pans carriers 1 and 3 against each other through the "
                       "matrix, the classic stereo tremolo of the amplifier, and the dynamics "
                       "stage adds 8 dB of tanh drive.",
                       p});
    }
}

}  // namespace ostrel::factory
