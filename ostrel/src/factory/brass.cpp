// Factory sounds: Brass.

#include "ostrel/src/factory/recipes.h"

namespace ostrel::factory {

// Appends six brass recipes to out, each from a fresh Patch in its own block. Every op in all six
// uses ratio 1 or 2, so the sounds differ through algorithm, detune, feedback, eg timing, vel, and
// the filter and effect calls.
void add_brass(std::vector<Recipe>& out) {
    {
        Patch p;
        // Feedback 7 is the highest value any recipe in these files uses, shared with Lacquer and
        // Horsehair; the text relies on it for the noisy, saw-like modulator.
        p.algo(22).feedback(7);
        // Every bell op starts its eg with 99, while the brass ops here start with values from 38
        // to 70; the texts describe these patches as swelling or blooming in.
        p.op(1).ratio(1).level(99).vel(2).eg(48, 30, 30, 50, 99, 92, 90, 0);
        p.op(2).ratio(1).level(80).vel(3).eg(44, 30, 30, 50, 99, 88, 86, 0);
        // detune(6) here and detune(-5) on the next op pull the carriers apart in opposite
        // directions; the texts give detune in cents, as in Bellows' 14 sharp and 13 flat.
        p.op(3).ratio(1).detune(6).level(90).vel(2).eg(48, 30, 30, 50, 99, 92, 90, 0);
        p.op(4).ratio(2).detune(-5).level(82).vel(2).eg(48, 30, 30, 50, 99, 90, 88, 0);
        p.op(5).ratio(1).detune(3).level(60).eg(60, 40, 30, 55, 99, 70, 65, 0);
        p.op(6).ratio(1).level(52).vel(3).eg(45, 35, 30, 50, 99, 85, 80, 0);
        p.stack(3, 10, 0.7f);
        // Only this call and Lacquer's pass a sixth filter value, 0.3 in both; the text reads 2 as
        // the pole count and 1200 as 1.2 kHz, and claims key tracking.
        p.filter(kLP, 2, 1200, 0.15f, 2, 0.3f);
        // In this patch the mod envelope is routed only by the mtx row below; the text takes 350
        // as its attack in ms.
        p.mod_env(350, 900, 0.5f, 300);
        // Lacquer routes the same source to cutoff at 0.6 and adds a velocity row, and its text
        // describes the stronger 'bwah' sweep.
        p.mtx(7, kModEnv, dest::kCutoff, 0.45f);
        p.volume(-4.1f);
        out.push_back({"Brass", "Aerosol",
                       "A breathy synth brass with a hiss of air in the swell. Algorithm 22: "
                       "operator 6 runs at full feedback 7 at a low level, a noisy, "
                       "saw-like modulator that feeds carriers 3, 4 and 5 together, while "
                       "operator 2 gives carrier 1 a clean brassy core. Carrier 5 is a "
                       "quiet breath layer. Three unison lanes detuned 10 cents widen it; a "
                       "2-pole low-pass filter at 1.2 kHz with key tracking is opened by the "
                       "mod envelope (350 ms attack) through the matrix, so each chord "
                       "blooms.",
                       p});
    }
    {
        Patch p;
        p.algo(22).feedback(5);
        p.op(1).ratio(1).level(99).vel(2).eg(62, 40, 30, 58, 99, 94, 92, 0);
        // ks sits on ops 2 and 6 only, the two ops the text calls modulators, and those two also
        // get the highest vel values in the block (4 and 5 against 2).
        p.op(2).ratio(1).level(86).vel(4).eg(55, 45, 30, 55, 99, 85, 82, 0).ks(60, 0, 30, 3);
        p.op(3).ratio(1).detune(3).level(96).vel(2).eg(62, 40, 30, 58, 99, 94, 92, 0);
        p.op(4).ratio(1).detune(-3).level(93).vel(2).eg(62, 40, 30, 58, 99, 94, 92, 0);
        p.op(5).ratio(2).level(80).vel(2).eg(62, 40, 30, 58, 99, 90, 88, 0);
        p.op(6).ratio(1).level(80).vel(5).eg(52, 45, 30, 55, 99, 80, 78, 0).ks(60, 0, 30, 3);
        // Only the fifth of the nine peg values is nonzero; the text reads -14 as a start almost a
        // semitone flat. Shout Chorus uses -10 and Slide Rule -18 at the same position.
        p.peg(85, 70, 99, 99, -14, 0, 0, 0, 6);
        p.lfo2(kSine, 5.5f, 450, 500);
        // Hunting Party and Slide Rule repeat this route from LFO 2 to global pitch in slot 1, at
        // 0.17 and 0.2, with LFO rates of 4.8 and 5.0 Hz.
        p.mtx(1, kLfo2, dest::kGlobalPitch, 0.2f);
        p.reverb(0.45f, 1.6f, 0.5f, 0.15f);
        p.volume(-12.8f);
        out.push_back({"Brass", "Clarion",
                       "A bright, heroic trumpet. Algorithm 22: operator 6 with feedback 5 "
                       "drives carriers 3, 4 and 5 (two slightly detuned unisons and an octave), "
                       "and operator 2 drives carrier 1; both modulators swell in a little "
                       "slower than the carriers and are velocity sensitive, so a harder note "
                       "blares. The pitch envelope starts the note almost a semitone flat and "
                       "lips up to pitch in a few tens of milliseconds, and LFO 2 adds a "
                       "vibrato through the matrix that fades in after half a second. A short "
                       "reverb gives it space.",
                       p});
    }
    {
        Patch p;
        p.algo(1).feedback(3);
        p.op(1).ratio(1).level(99).vel(2).eg(42, 30, 30, 50, 99, 95, 92, 0);
        p.op(2).ratio(1).level(78).vel(4).eg(38, 30, 30, 48, 99, 90, 86, 0).ks(55, 0, 40, 3);
        p.op(3).ratio(1).detune(-4).level(90).vel(2).eg(42, 30, 30, 50, 99, 95, 92, 0);
        p.op(4).ratio(1).level(72).vel(3).eg(38, 30, 30, 48, 99, 88, 85, 0);
        p.op(5).ratio(2).level(55).eg(40, 30, 30, 48, 99, 85, 80, 0);
        p.op(6).ratio(1).level(60).eg(40, 30, 30, 48, 99, 85, 80, 0);
        p.filter(kLP, 2, 1400, 0.05f, 1);
        p.lfo2(kSine, 4.8f, 600, 800);
        p.mtx(1, kLfo2, dest::kGlobalPitch, 0.17f);
        // Size 0.8 and 3.2 s make this the largest reverb among the brass, which the text uses to
        // place the section far away.
        p.reverb(0.8f, 3.2f, 0.6f, 0.3f);
        p.volume(-9.0f);
        out.push_back({"Brass", "Hunting Party",
                       "Mellow French horns calling across a valley. Algorithm 1: operator 2 at "
                       "ratio 1 swells into carrier 1, and the chain 6, 5, 4 (with light "
                       "feedback 3 on operator 6) into carrier 3, detuned a few cents, doubles "
                       "the horn. The modulation is moderate and rolls off up the keyboard, a "
                       "2-pole low-pass filter at 1.4 kHz takes off the edge, LFO 2 adds a late, "
                       "gentle vibrato through the matrix, and a large hall reverb puts the "
                       "section far away.",
                       p});
    }
    {
        Patch p;
        p.algo(3).feedback(7);
        p.op(1).ratio(1).level(99).vel(2).eg(58, 35, 30, 55, 99, 92, 90, 0);
        p.op(2).ratio(1).level(85).vel(3).eg(60, 40, 30, 55, 99, 85, 80, 0);
        p.op(3).ratio(1).level(70).eg(60, 40, 30, 55, 99, 85, 80, 0);
        p.op(4).ratio(1).detune(4).level(99).vel(2).eg(58, 35, 30, 55, 99, 92, 90, 0);
        p.op(5).ratio(1).level(85).vel(3).eg(60, 40, 30, 55, 99, 85, 80, 0);
        p.op(6).ratio(1).level(80).eg(60, 40, 30, 55, 99, 85, 80, 0);
        p.stack(4, 12, 0.8f);
        p.filter(kLP, 4, 700, 0.25f, 2, 0.3f);
        // The trailing true appears only here and in Electric Boogaloo, the two patches that also
        // add a velocity row to cutoff; Aerosol's mod_env leaves it off.
        p.mod_env(90, 600, 0.45f, 350, true);
        p.mtx(7, kModEnv, dest::kCutoff, 0.6f);
        // Velocity adds 0.15 on cutoff beside the envelope's 0.6; Electric Boogaloo pairs 0.25
        // with 0.5.
        p.mtx(8, kVelocity, dest::kCutoff, 0.15f);
        p.volume(-6.6f);
        out.push_back({"Brass", "Lacquer",
                       "A polished analogue-style synth brass, smooth and glossy. Algorithm 3 "
                       "runs two three-operator chains, 3 into 2 into carrier 1 and 6 into 5 into "
                       "carrier 4, with operator 6 at feedback 7 so both chains approach a "
                       "sawtooth. Four unison lanes detuned 12 cents give the thick oscillator "
                       "stack, and a 4-pole low-pass filter at 700 Hz is swept open by the mod "
                       "envelope (90 ms attack, 600 ms decay) and velocity through the matrix: "
                       "the classic brass 'bwah'.",
                       p});
    }
    {
        Patch p;
        p.algo(22).feedback(6);
        p.op(1).ratio(1).level(99).vel(3).eg(70, 40, 30, 60, 99, 94, 92, 0);
        p.op(2).ratio(1).level(88).vel(5).eg(62, 45, 30, 58, 99, 86, 84, 0).ks(60, 0, 35, 3);
        p.op(3).ratio(1).detune(5).level(95).vel(3).eg(70, 40, 30, 60, 99, 94, 92, 0);
        p.op(4).ratio(1).detune(-6).level(95).vel(3).eg(70, 40, 30, 60, 99, 94, 92, 0);
        p.op(5).ratio(2).detune(2).level(84).vel(3).eg(70, 40, 30, 60, 99, 90, 88, 0);
        p.op(6).ratio(1).level(82).vel(5).eg(58, 45, 30, 58, 99, 84, 82, 0).ks(60, 0, 35, 3);
        p.stack(3, 9, 0.9f);
        // The peg start of -10 is shallower than Clarion's -14; the text calls it a scoop up from
        // below on each hit.
        p.peg(90, 75, 99, 99, -10, 0, 0, 0, 6);
        // dyn takes five values here, as in Electric Boogaloo; Foundry and Reed Room pass two
        // more, and their texts read the sixth as dB of drive.
        p.dyn(-18, 3, 10, 150, 4);
        p.reverb(0.55f, 1.8f, 0.5f, 0.18f);
        p.volume(-11.8f);
        out.push_back({"Brass", "Shout Chorus",
                       "A big-band brass section hitting a shout chorus: bright, loud and "
                       "spread across the stage. Algorithm 22 with operator 6 at feedback 6 "
                       "driving three carriers (two detuned unisons and an octave) and operator "
                       "2 driving carrier 1, all strongly velocity sensitive. Three unison "
                       "lanes detuned 9 cents and spread nearly full width turn one player into "
                       "a section; the pitch envelope scoops each hit up from below. A "
                       "compressor glues the section together and a short reverb adds the "
                       "room.",
                       p});
    }
    {
        Patch p;
        p.algo(1).feedback(4);
        p.op(1).ratio(1).level(99).vel(2).eg(55, 35, 30, 55, 99, 94, 92, 0);
        p.op(2).ratio(1).level(84).vel(4).eg(50, 40, 30, 52, 99, 86, 84, 0).ks(50, 0, 35, 3);
        p.op(3).ratio(1).detune(3).level(88).vel(2).eg(55, 35, 30, 55, 99, 92, 90, 0);
        p.op(4).ratio(1).level(75).vel(3).eg(50, 40, 30, 52, 99, 85, 82, 0);
        p.op(5).ratio(1).level(65).eg(50, 40, 30, 52, 99, 85, 82, 0);
        p.op(6).ratio(1).level(70).eg(50, 40, 30, 52, 99, 85, 82, 0);
        // solo appears only in this recipe; the text reads true and 180 as legato with a 180 ms
        // glide.
        p.solo(true, 180);
        p.peg(80, 70, 99, 99, -18, 0, 0, 0, 4);
        p.lfo2(kSine, 5.0f, 350, 450);
        p.mtx(1, kLfo2, dest::kGlobalPitch, 0.2f);
        // This is the only mtx row in these files with the mod wheel as source, reaching op 2's
        // level through slot 7 at 0.5.
        p.mtx(7, kModWheel, dest::op_level(2), 0.5f);
        p.reverb(0.5f, 2.0f, 0.55f, 0.2f);
        p.volume(-8.7f);
        out.push_back({"Brass", "Slide Rule",
                       "A solo trombone that slides between notes. Algorithm 1: operator 2 at "
                       "ratio 1 gives carrier 1 its brassy buzz, and the chain 6, 5, 4 with "
                       "feedback 4 on operator 6 feeds carrier 3, tuned 3 cents sharp. Solo "
                       "assignment with legato and a 180 ms glide makes the slide; the pitch "
                       "envelope starts each new note a little flat. LFO 2 brings in a late "
                       "vibrato and the mod wheel brightens the tone through the matrix (more "
                       "level on operator 2). A medium reverb adds the hall.",
                       p});
    }
}

}  // namespace ostrel::factory
