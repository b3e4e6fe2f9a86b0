// Factory sounds: Ensemble.

#include "ostrel/src/factory/recipes.h"

namespace ostrel::factory {

// Appends seven ensemble recipes to out, each from a fresh Patch in its own block. All seven call
// stack for their width, and four send an LFO through mtx rows, which are those LFOs' only routes
// in the calls shown.
void add_ensemble(std::vector<Recipe>& out) {
    {
        Patch p;
        p.algo(5).feedback(4);
        p.op(1).ratio(1).level(99).vel(1).eg(75, 30, 30, 65, 99, 95, 95, 0);
        p.op(2).ratio(2).level(78).vel(2).eg(75, 30, 30, 65, 99, 92, 92, 0);
        // Carrier 3 carries detune(14) and carrier 5 detune(-13), against none on carrier 1; the
        // text names these per-op offsets as the beating reed banks, set apart from the stack
        // detune.
        p.op(3).ratio(2).detune(14).level(88).vel(1).eg(75, 30, 30, 65, 99, 95, 95, 0);
        p.op(4).ratio(3).level(70).vel(2).eg(75, 30, 30, 65, 99, 92, 92, 0);
        p.op(5).ratio(1).detune(-13).level(90).vel(1).eg(75, 30, 30, 65, 99, 95, 95, 0);
        p.op(6).ratio(1).level(72).eg(75, 30, 30, 65, 99, 92, 92, 0);
        p.stack(2, 6, 0.7f);
        // lfo1 takes only a shape and rate, while every lfo2 call also passes two integers that
        // the texts describe as a delay and a fade-in; Reed Room is the only other lfo1 user.
        p.lfo1(kSine, 5.5f);
        p.mtx(7, kLfo1, dest::kGlobalPitch, 0.12f);
        // One LFO feeds two rows here: 0.12 on global pitch in slot 7 and 0.2 on carrier 3's level
        // in slot 8.
        p.mtx(8, kLfo1, dest::op_level(3), 0.2f);
        p.volume(-14.5f);
        out.push_back({"Ensemble", "Bellows",
                       "An accordion with its three reed banks tuned apart, the wet musette "
                       "sound of a dance hall. Algorithm 5 with three pairs: carrier 1 at pitch "
                       "with operator 2 at ratio 2 for the reedy edge, carrier 3 an octave up "
                       "and 14 cents sharp with operator 4 at ratio 3, and carrier 5 at pitch "
                       "13 cents flat with operator 6 feeding back (feedback 4). The detuned "
                       "reeds beat against each other; two unison lanes spread them wide. LFO "
                       "1 at 5.5 Hz adds bellows shake through the matrix, on pitch and on the "
                       "level of carrier 3.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(1).eg(45, 30, 30, 50, 99, 95, 95, 0);
        p.op(2).ratio(1).level(68).vel(2).eg(45, 30, 30, 50, 99, 90, 90, 0);
        // Close Harmony's two ks calls are the only ones in these files ending in 0 rather than 3
        // or 4; the text credits them with thinning the upper partials on high notes.
        p.op(3).ratio(3).level(82).vel(1).eg(45, 30, 30, 50, 99, 92, 92, 0).ks(60, 0, 30, 0);
        p.op(4).ratio(1).level(55).eg(45, 30, 30, 50, 99, 90, 90, 0);
        p.op(5).ratio(5).level(68).vel(1).eg(45, 30, 30, 50, 99, 90, 90, 0).ks(60, 0, 40, 0);
        p.op(6).ratio(1).level(45).eg(45, 30, 30, 50, 99, 90, 90, 0);
        // Four lanes at 14 cents is the second-widest detune in these files, after Foundry's 16.
        p.stack(4, 14, 0.9f);
        p.lfo2(kSine, 5.0f, 300, 600);
        p.mtx(1, kLfo2, dest::kGlobalPitch, 0.2f);
        // One of only two band-pass filters in these files, the other being Electric Boogaloo's at
        // 500 Hz; the text reads 900 as the Hz that shapes the vowel.
        p.filter(kBP, 2, 900, 0.25f, 1);
        p.reverb(0.7f, 2.8f, 0.5f, 0.3f);
        p.volume(-10.5f);
        out.push_back({"Ensemble", "Close Harmony",
                       "A small vocal group singing 'aah' in close harmony. Algorithm 5 builds "
                       "the vowel from three carriers at ratios 1, 3 and 5, each lightly "
                       "modulated at ratio 1 so the formant regions stay soft; key scaling "
                       "thins the upper partials on high notes. Four unison lanes detuned 14 "
                       "cents make several voices, each with its own vibrato from LFO 2 via "
                       "the matrix. A 2-pole band-pass filter at 900 Hz shapes the vowel and a "
                       "warm reverb puts the singers in a chapel.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(2).eg(50, 30, 30, 55, 99, 94, 92, 0);
        p.op(2).ratio(2).level(62).vel(3).eg(50, 35, 30, 55, 99, 85, 80, 0);
        p.op(3).ratio(2).detune(4).level(80).vel(2).eg(50, 30, 30, 55, 99, 92, 90, 0);
        p.op(4).ratio(1).level(60).vel(2).eg(50, 35, 30, 55, 99, 85, 80, 0);
        p.op(5).ratio(1).level(80).eg(60, 30, 30, 55, 99, 40, 30, 0);
        // fixed(3100) keeps this op at 3.1 kHz on every key; with its eg starting at 99 and its
        // sixth and seventh values at 20 and 0, the text hears it as a brief breath chiff.
        p.op(6).fixed(3100).level(58).eg(99, 50, 30, 55, 99, 20, 0, 0);
        p.stack(3, 8, 0.75f);
        // kTri makes this the only LFO in these files that is not a sine.
        p.lfo2(kTri, 4.5f, 500, 700);
        p.mtx(1, kLfo2, dest::kGlobalPitch, 0.16f);
        p.reverb(0.6f, 2.2f, 0.6f, 0.25f);
        p.volume(-15.1f);
        out.push_back({"Ensemble", "Consort",
                       "A consort of recorders and viols playing together, soft and woody. "
                       "Algorithm 5: carrier 1 with operator 2 at ratio 2 gives the hollow "
                       "recorder tone, carrier 3 an octave up with operator 4 the reedier viol, "
                       "and carrier 5 with operator 6 at a fixed 3.1 kHz puts a brief breath "
                       "chiff on every note. Three unison lanes detuned 8 cents play as "
                       "separate players; LFO 2, a triangle, adds a slow-starting vibrato "
                       "through the matrix, and a room reverb blends the consort.",
                       p});
    }
    {
        Patch p;
        // Algorithm 32 runs here with feedback 0 and no vel call on any op. The text maps each
        // ratio to an organ stop: 1/2 to 16', 1 to 8', 2 to 4' and 8 to 1'.
        p.algo(32).feedback(0);
        // Ops 1 to 5 share one eg (80, 30, 30, 55, 99, 99, 99, 0); only op 6 differs, which the
        // text treats as the short burst of pipe speech.
        p.op(1).ratio(1).level(99).eg(80, 30, 30, 55, 99, 99, 99, 0);
        p.op(2).ratio(2).level(88).eg(80, 30, 30, 55, 99, 99, 99, 0);
        p.op(3).ratio(3).level(80).eg(80, 30, 30, 55, 99, 99, 99, 0);
        p.op(4).ratio(4).level(82).eg(80, 30, 30, 55, 99, 99, 99, 0);
        p.op(5).ratio(1, 2).level(90).eg(80, 30, 30, 55, 99, 99, 99, 0);
        p.op(6).ratio(8).level(70).eg(99, 60, 30, 55, 99, 50, 45, 0);
        p.stack(2, 4, 0.6f);
        p.reverb(0.95f, 6.5f, 0.55f, 0.35f);
        p.volume(-15.0f);
        out.push_back({"Ensemble", "Diapason",
                       "A pipe organ's diapason chorus filling a cathedral. Algorithm 32 uses "
                       "all six operators as carriers, one per organ stop: the 8' principal "
                       "at ratio 1, a 16' bourdon at 1/2, the octave 4' at 2, the twelfth at 3, "
                       "the fifteenth at 4, and a 1' mixture at 8 with a short burst at the "
                       "start of each note for the pipe speech. Two unison lanes 4 cents apart "
                       "act as a second rank, and a long cathedral reverb (6.5 s) does the rest.",
                       p});
    }
    {
        Patch p;
        p.algo(14).feedback(6);
        p.op(1).ratio(1).level(99).vel(2).eg(60, 35, 30, 55, 99, 90, 88, 0);
        // By the hundredths reading, ratio(2, 1, 71) is 2 + 0.71 = 2.71, and ops 4 and 5 below
        // give 1.4 and 3.17, the inharmonic figures of the text.
        p.op(2).ratio(2, 1, 71).level(70).vel(3).eg(60, 35, 30, 55, 99, 85, 80, 0);
        p.op(3).ratio(1).detune(7).level(92).vel(2).eg(60, 35, 30, 55, 99, 90, 88, 0);
        p.op(4).ratio(1, 1, 40).level(68).vel(2).eg(60, 35, 30, 55, 99, 85, 80, 0);
        p.op(5).ratio(3, 1, 17).level(62).eg(60, 35, 30, 55, 99, 85, 80, 0);
        p.op(6).ratio(1).level(70).eg(60, 35, 30, 55, 99, 85, 80, 0);
        // Six lanes tie with Horsehair for the most in these files, and 16 cents is the widest
        // detune; the text reads 1.0 as full-width spread.
        p.stack(6, 16, 1.0f);
        p.phaser(0.15f, 0.8f, 0.6f, 0.5f);
        // The two extra values 6 and 1 match Reed Room's 8 and 1, and both texts read the first of
        // them as dB of drive.
        p.dyn(-20, 4, 20, 200, 5, 6, 1);
        p.reverb(0.8f, 3.0f, 0.7f, 0.2f);
        p.volume(-6.5f);
        out.push_back({"Ensemble", "Foundry",
                       "An industrial ensemble: a hall full of machines droning in roughly "
                       "the same key. Algorithm 14: operator 2 at the inharmonic ratio 2.71 "
                       "colours carrier 1, and carrier 3 is driven by operator 4 at 1.4, which "
                       "takes operator 5 at 3.17 and operator 6 with feedback 6. Six unison "
                       "lanes detuned 16 cents and spread full width make a wide, grinding "
                       "chorus; a slow deep phaser turns it over, the dynamics stage "
                       "compresses with 6 dB of drive, and a dark reverb adds the hall.",
                       p});
    }
    {
        Patch p;
        // Feedback 7 ties with Aerosol and Lacquer as the highest in these files.
        p.algo(1).feedback(7);
        p.op(1).ratio(1).level(99).vel(1).eg(40, 30, 30, 45, 99, 95, 95, 0);
        p.op(2).ratio(1).level(80).vel(2).eg(40, 30, 30, 45, 99, 92, 90, 0).ks(60, 0, 30, 3);
        p.op(3).ratio(1).detune(3).level(95).vel(1).eg(40, 30, 30, 45, 99, 95, 95, 0);
        p.op(4).ratio(1).level(80).vel(2).eg(40, 30, 30, 45, 99, 92, 90, 0).ks(60, 0, 30, 3);
        p.op(5).ratio(1).level(80).eg(40, 30, 30, 45, 99, 92, 90, 0);
        p.op(6).ratio(1).level(85).eg(40, 30, 30, 45, 99, 92, 90, 0);
        // The only stack call with five values; the text reads the added 0.8f and 1 as giving a
        // geometric spread across the six lanes.
        p.stack(6, 11, 1.0f, 0.8f, 1);
        p.lfo2(kSine, 5.2f, 400, 800);
        p.mtx(1, kLfo2, dest::kGlobalPitch, 0.18f);
        // Same 0.05 as Hunting Party's filter but at 2600, so the text's softened rosin sits well
        // above that patch's 1.4 kHz edge.
        p.filter(kLP, 2, 2600, 0.05f, 1);
        p.reverb(0.8f, 3.0f, 0.5f, 0.28f);
        p.volume(-12.8f);
        out.push_back({"Ensemble", "Horsehair",
                       "A full string section bowing with horsehair: lush, wide and gently "
                       "moving. Algorithm 1: operator 2 at ratio 1 gives carrier 1 its bowed "
                       "edge, and the chain 6, 5, 4 with feedback 7 on operator 6 drives carrier "
                       "3 with a sawtooth-like tone. Six unison lanes detuned 11 cents with a "
                       "geometric spread make the section, each with its own vibrato from LFO "
                       "2 (delayed, fading in) through the matrix. The attack swells in over a "
                       "fraction of a second, a 2-pole low-pass filter at 2.6 kHz softens the "
                       "rosin, and a hall reverb blooms around it.",
                       p});
    }
    {
        Patch p;
        p.algo(1).feedback(5);
        p.op(1).ratio(1).level(99).vel(2).eg(50, 35, 30, 50, 99, 93, 90, 0);
        // ks(55, 0, 40, 3) on op 2 repeats Hunting Party's call exactly; the text says the
        // modulators roll off up the keyboard.
        p.op(2).ratio(1).level(82).vel(4).eg(46, 40, 30, 50, 99, 86, 82, 0).ks(55, 0, 40, 3);
        p.op(3).ratio(1).detune(4).level(92).vel(2).eg(50, 35, 30, 50, 99, 93, 90, 0);
        p.op(4).ratio(1).level(76).vel(3).eg(46, 40, 30, 50, 99, 86, 82, 0);
        p.op(5).ratio(1).level(68).eg(46, 40, 30, 50, 99, 86, 82, 0);
        p.op(6).ratio(1).level(72).eg(46, 40, 30, 50, 99, 86, 82, 0);
        p.stack(3, 12, 0.85f);
        p.filter(kLP, 2, 1600, 0.1f, 1.5f);
        p.reverb(0.85f, 3.8f, 0.6f, 0.3f);
        p.volume(-11.2f);
        out.push_back({"Ensemble", "Sackbut",
                       "A choir of sackbuts, the narrow-belled Renaissance trombones, playing "
                       "in a stone church. Algorithm 1: operator 2 at ratio 1 swells into "
                       "carrier 1 and the chain 6, 5, 4 with feedback 5 on operator 6 drives "
                       "carrier 3, 4 cents sharp; the modulators are velocity sensitive and "
                       "roll off up the keyboard for a round, dark brass. Three unison lanes "
                       "detuned 12 cents form the section, a 2-pole low-pass filter at 1.6 kHz "
                       "keeps it mellow and a long reverb adds the church.",
                       p});
    }
}

}  // namespace ostrel::factory
