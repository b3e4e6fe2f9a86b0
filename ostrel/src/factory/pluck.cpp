// Factory sounds: Pluck.

#include "ostrel/src/factory/recipes.h"

namespace ostrel::factory {

// Appends the five Pluck recipes in order. Each block starts a fresh Patch from the initial patch,
// so no setting carries over from one sound to the next. push_back copies the finished Patch into
// the Recipe by value.
void add_pluck(std::vector<Recipe>& out) {
    {
        Patch p;
        p.algo(3).feedback(2);
        // Key scaling with break point at MIDI note 60, no attenuation below it and depth 20 above
        // it. The default right curve 2 ("-Exp") and rate scaling 4 make high notes quieter and
        // shorter.
        p.op(1).ratio(1).level(99).vel(3).eg(99, 48, 30, 55, 99, 60, 0, 0).ks(60, 0, 20, 4);
        p.op(2).ratio(2).level(74).vel(5).eg(99, 60, 30, 55, 99, 40, 0, 0).ks(60, 0, 35, 4);
        // Level 2 is 0 and rate 2 is faster (72) than the carriers' 48, so this modulator dies
        // away well before the carrier it feeds.
        p.op(3).ratio(3).level(60).vel(6).eg(99, 72, 30, 60, 99, 0, 0, 0);
        // The 2-cent detune on carrier 4 against carrier 1, both at ratio 1, gives a slow beat
        // between the two chains.
        p.op(4).ratio(1).detune(2).level(90).vel(3).eg(99, 46, 30, 55, 99, 60, 0, 0);
        p.op(5).ratio(1).level(70).vel(5).eg(99, 58, 30, 55, 99, 40, 0, 0);
        p.op(6).ratio(4).level(55).vel(6).eg(99, 75, 30, 60, 99, 0, 0, 0);
        p.reverb(0.45f, 1.5f, 0.5f, 0.15f);
        p.volume(-11.6f);
        out.push_back({"Pluck", "Catgut",
                       "A gut-strung harp or classical guitar string: warm, round and quickly "
                       "fading. Algorithm 3 runs two plucked chains: operator 3 at ratio 3 into "
                       "operator 2 at ratio 2 into carrier 1, and operator 6 at ratio 4 (with "
                       "light feedback 2) into operator 5 into carrier 4. The upper modulators "
                       "snap off within a few tens of milliseconds, the carriers decay in "
                       "under a second without sustain, and key scaling shortens the treble. "
                       "A small room reverb.",
                       p});
    }
    {
        Patch p;
        // Feedback is set to 0 explicitly, so no feedback brightens the hammer tone.
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(3).eg(99, 42, 30, 50, 99, 65, 0, 0);
        p.op(2).ratio(3).level(76).vel(6).eg(99, 62, 30, 50, 99, 35, 0, 0);
        p.op(3).ratio(2).level(85).vel(3).eg(99, 44, 30, 50, 99, 55, 0, 0);
        // ratio(5, 1, 40) gives (5 + 40 / 100) / 1 = 5.4, just off the harmonic 5.
        p.op(4).ratio(5, 1, 40).level(66).vel(6).eg(99, 70, 30, 55, 99, 10, 0, 0);
        p.op(5).ratio(1).detune(6).level(88).vel(3).eg(99, 42, 30, 50, 99, 65, 0, 0);
        p.op(6).ratio(7).level(62).vel(6).eg(99, 72, 30, 55, 99, 0, 0, 0);
        // Two unison lanes, 6 cents of detune and spread 0.7. Phase stays at the default 0.5 and
        // distribution at 0.
        p.stack(2, 6, 0.7f);
        p.reverb(0.55f, 2.0f, 0.45f, 0.18f);
        p.volume(-10.6f);
        out.push_back({"Pluck", "Hammerfall",
                       "A hammered dulcimer: small hammers falling on paired metal strings. "
                       "Algorithm 5: carrier 1 struck by operator 2 at ratio 3, carrier 3 an "
                       "octave up struck by operator 4 at the slightly inharmonic 5.4, and "
                       "carrier 5, 6 cents sharp, struck by operator 6 at ratio 7 for the "
                       "bright hammer contact. Two unison lanes detuned 6 cents play the "
                       "doubled strings, so every note shimmers as it decays; a small reverb.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(3).eg(99, 52, 34, 55, 99, 45, 0, 0).ks(60, 0, 20, 3);
        p.op(2).ratio(1).level(70).vel(5).eg(99, 62, 30, 55, 99, 30, 0, 0);
        p.op(3).ratio(3).level(72).vel(3).eg(99, 55, 30, 55, 99, 30, 0, 0);
        p.op(4).ratio(1).level(55).vel(5).eg(99, 65, 30, 55, 99, 0, 0, 0);
        // With no vel call, operator 5 keeps the initial patch's velocity setting. Its envelope
        // copies carrier 1's.
        p.op(5).ratio(1).level(70).eg(99, 52, 34, 55, 99, 45, 0, 0);
        p.op(6).ratio(8).level(55).vel(5).eg(99, 75, 30, 60, 99, 0, 0, 0);
        // Levels run from -99 to 99 with depth in semitones at 99. Level 1 of 8 at depth 2 gives 8
        // / 99 × 2 ≈ 0.16 semitone, and levels 2 to 4 at 0 return to no pitch offset at rate 85.
        p.peg(99, 85, 99, 99, 8, 0, 0, 0, 2);
        // A 280 ms delay with feedback 0.25, mix 0.2 and ping-pong on.
        p.delay(280, 0.25f, 0.2f, true);
        p.reverb(0.6f, 2.4f, 0.4f, 0.2f);
        p.volume(-4.5f);
        out.push_back({"Pluck", "Paper Lantern",
                       "A soft koto-like pluck glowing through rice paper. Algorithm 5: "
                       "carrier 1 with operator 2 at ratio 1 for the body, carrier 3 at ratio 3 "
                       "for the nasal brightness of a silk string, and carrier 5 with a tiny "
                       "flick from operator 6 at ratio 8. The pitch envelope bends each "
                       "pluck down from a sixth of a semitone sharp, as when the string is "
                       "pressed. Short decays; a 280 ms ping-pong delay repeats the notes "
                       "between the speakers and a medium reverb softens them.",
                       p});
    }
    {
        Patch p;
        // Feedback 7 is the top of the range that the Utility recipe's text counts toward.
        p.algo(1).feedback(7);
        p.op(1).ratio(1).level(99).vel(2).eg(99, 50, 30, 60, 99, 55, 0, 0);
        p.op(2).ratio(1).level(84).vel(4).eg(99, 55, 30, 60, 99, 50, 0, 0);
        p.op(3).ratio(1).detune(8).level(95).vel(2).eg(99, 50, 30, 60, 99, 55, 0, 0);
        p.op(4).ratio(1).level(82).vel(3).eg(99, 55, 30, 60, 99, 60, 0, 0);
        p.op(5).ratio(1).level(80).eg(99, 55, 30, 60, 99, 60, 0, 0);
        p.op(6).ratio(1).level(86).eg(99, 55, 30, 60, 99, 60, 0, 0);
        p.stack(2, 10, 0.8f);
        // Low-pass with 4 poles at 400 Hz, resonance 0.5 and drive 2. Keytrack stays at 0.
        p.filter(kLP, 4, 400, 0.5f, 2);
        // Mod envelope with attack 0, a 160 ms decay to sustain 0, a 120 ms release and the
        // exponential shape. Delay and hold stay at 0.
        p.mod_env(0, 160, 0, 120, true);
        // Slots 7 and 8 both push the cutoff, with the linear curve and no scaling source. The mod
        // envelope has depth 0.8 and velocity has depth 0.2.
        p.mtx(7, kModEnv, dest::kCutoff, 0.8f);
        p.mtx(8, kVelocity, dest::kCutoff, 0.2f);
        // Level 20 at depth 12 gives 20 / 99 × 12 ≈ 2.4 semitones above the note at the start of
        // the zap.
        p.peg(99, 90, 99, 99, 20, 0, 0, 0, 12);
        p.delay(180, 0.3f, 0.15f);
        p.volume(-1.6f);
        out.push_back({"Pluck", "Snapback",
                       "A snappy synth pluck for arpeggios, with a zap at the front. Algorithm "
                       "1: operator 2 on carrier 1 and the chain 6, 5, 4 with feedback 7 on "
                       "carrier 3 give two detuned saw-like voices, doubled again by two "
                       "unison lanes. A resonant 4-pole low-pass filter at 400 Hz is snapped "
                       "open by a fast exponential mod envelope (160 ms decay) and by velocity "
                       "through the matrix, and the pitch envelope drops from 2.4 semitones "
                       "above for the zap. A short 180 ms delay.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(3).eg(99, 42, 28, 50, 99, 65, 0, 0).ks(60, 0, 20, 3);
        p.op(2).ratio(1).level(82).vel(5).eg(99, 48, 28, 50, 99, 60, 0, 0);
        p.op(3).ratio(2).level(80).vel(3).eg(99, 40, 28, 50, 99, 60, 0, 0);
        p.op(4).ratio(5).level(70).vel(5).eg(99, 45, 28, 50, 99, 50, 0, 0);
        // Attack rate 85 instead of 99 gives carriers 5 and 6 the slower onset of the answering
        // strings.
        p.op(5).ratio(3).level(74).eg(85, 36, 28, 45, 99, 60, 0, 0);
        p.op(6).ratio(1).level(66).eg(85, 36, 28, 45, 99, 55, 0, 0);
        p.stack(3, 7, 0.9f);
        // dest::op_pitch(5) is 1 + 3 × 4 = 13. A per-voice random source at depth 0.12 detunes
        // operator 5 differently in each lane.
        p.mtx(7, kVoiceRand, dest::op_pitch(5), 0.12f);
        // Level 6 at depth 12 gives 6 / 99 × 12 ≈ 0.73 semitone.
        p.peg(99, 80, 99, 99, 6, 0, 0, 0, 12);
        p.delay(230, 0.35f, 0.2f, true);
        p.reverb(0.55f, 2.2f, 0.4f, 0.2f);
        p.volume(-6.6f);
        out.push_back({"Pluck", "Sympathetic",
                       "A sitar-like pluck ringing with sympathetic strings. Algorithm 5: "
                       "carrier 1 is buzzed by operator 2 at ratio 1, carrier 3 an octave up by "
                       "operator 4 at ratio 5 for the jawari buzz, and carrier 5 at ratio 3 "
                       "with a slower attack and decay plays the sympathetic strings answering "
                       "the pluck. Three unison lanes detuned 7 cents, and the matrix gives "
                       "carrier 5 a slightly different random tuning in each lane. The pitch "
                       "envelope slides each note down from 0.7 semitone above; a 230 ms "
                       "ping-pong delay and a reverb let the strings ring.",
                       p});
    }
}

}  // namespace ostrel::factory
