// Factory sounds: Bell.

#include "ostrel/src/factory/recipes.h"

namespace ostrel::factory {

// Appends five bell recipes to out without clearing or reading it, so several add functions can
// fill one vector in turn. Each recipe sits in its own braced block, so every p is a newly
// constructed Patch and no setting from one sound carries into the next.
void add_bell(std::vector<Recipe>& out) {
    {
        Patch p;
        // The description string at the end of each block restates the algorithm, ratios and
        // effect figures set here, and nothing compares the two, so an edited number must also be
        // edited in the text by hand.
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(2).eg(99, 30, 25, 30, 99, 75, 0, 0);
        // The text gives ratio(3, 1, 50) as 3.5, ratio(1, 1, 41) as 1.41 and ratio(5, 1, 40) as
        // 5.4, reading the third argument as hundredths added to the first; ratio(1, 2) on the
        // next line is given as 1/2.
        p.op(2).ratio(3, 1, 50).level(78).vel(4).eg(99, 38, 25, 30, 99, 50, 0, 0);
        p.op(3).ratio(1, 2).level(92).vel(1).eg(99, 27, 25, 30, 99, 80, 0, 0);
        p.op(4).ratio(1, 1, 41).level(70).vel(3).eg(99, 35, 25, 30, 99, 55, 0, 0);
        p.op(5).ratio(2, 1, 76).level(80).vel(3).eg(99, 36, 25, 30, 99, 60, 0, 0);
        p.op(6).ratio(5, 1, 40).level(66).vel(5).eg(99, 50, 25, 30, 99, 20, 0, 0);
        // The text reads the first two reverb values as size 0.85 and a 5.5 s tail; across these
        // files the texts call a low third value, such as Ice Field's 0.15, little damping and
        // bright, and Foundry's 0.7 dark.
        p.reverb(0.85f, 5.5f, 0.45f, 0.3f);
        // Volume is chosen per recipe and spans -3.2 to -16.0 across these files, so a block
        // copied to start a new sound brings along a value picked for the old one.
        p.volume(-14.8f);
        // The generator stable-sorts recipes by category and then name, so push order here
        // survives only between recipes whose category and name both match. It writes category and
        // name unescaped inside a C++ string literal, so neither may hold a double quote or
        // backslash, and it stops with an error if any preset text, description included, contains
        // ")ostrel_preset".
        out.push_back({"Bell", "Angelus",
                       "A large church bell tolling in a stone nave. Algorithm 5 builds three "
                       "bell partials, each a carrier with its own inharmonic modulator: carrier "
                       "1 at the strike tone with operator 2 at ratio 3.5, carrier 3 at ratio "
                       "1/2 as the low hum note with operator 4 at 1.41, and carrier 5 at 2.76 "
                       "with operator 6 at 5.4 for the metallic shimmer that dies first. All "
                       "envelopes decay over several seconds with no sustain, and a big, dark "
                       "reverb (size 0.85, 5.5 s) carries the tail.",
                       p});
    }
    {
        Patch p;
        // Campanile and Tin Roof are the only bells here that set nonzero feedback and a delay;
        // the text credits the feedback to operator 6.
        p.algo(7).feedback(2);
        p.op(1).ratio(1).level(99).vel(2).eg(99, 28, 25, 30, 99, 80, 0, 0);
        p.op(2).ratio(2, 1, 40).level(74).vel(4).eg(99, 36, 25, 30, 99, 50, 0, 0);
        p.op(3).ratio(1, 2).level(95).vel(2).eg(99, 26, 25, 30, 99, 85, 0, 0);
        p.op(4).ratio(3).level(62).vel(3).eg(99, 40, 25, 30, 99, 45, 0, 0);
        p.op(5).ratio(4, 1, 52).level(70).vel(4).eg(99, 45, 25, 30, 99, 30, 0, 0);
        p.op(6).ratio(1, 1, 27).level(60).vel(2).eg(99, 40, 25, 30, 99, 40, 0, 0);
        // The trailing true appears only where the text speaks of ping-pong, here and in Cold
        // Storage; Tin Roof's 190 ms delay leaves it off and its text describes a plain doubling.
        p.delay(430, 0.35f, 0.22f, true);
        p.reverb(0.9f, 4.0f, 0.55f, 0.25f);
        p.volume(-15.1f);
        out.push_back({"Bell", "Campanile",
                       "A carillon bell heard from the square below the tower, its strikes "
                       "echoing between the buildings. Algorithm 7 gives two carriers: "
                       "operator 2 at ratio 2.4 rings carrier 1, and carrier 3 at ratio 1/2 is "
                       "struck by operator 4 at ratio 3 and by operator 5 at 4.52, itself "
                       "modulated by operator 6 at 1.27 with light feedback 2. The clash of "
                       "these non-integer ratios gives the minor-third colour of tuned bells. "
                       "A 430 ms ping-pong delay throws the strikes from side to side and a "
                       "long reverb blends them.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(2).level(99).vel(3).eg(99, 33, 25, 30, 99, 70, 0, 0).ks(72, 0, 20, 3);
        p.op(2).ratio(7, 1, 7).level(72).vel(5).eg(99, 45, 25, 30, 99, 40, 0, 0);
        p.op(3).ratio(4).level(90).vel(3).eg(99, 38, 25, 30, 99, 60, 0, 0);
        p.op(4).ratio(11, 1, 30).level(62).vel(5).eg(99, 55, 25, 30, 99, 20, 0, 0);
        p.op(5).ratio(1).level(85).vel(2).eg(99, 30, 25, 30, 99, 80, 0, 0);
        p.op(6).ratio(3, 1, 14).level(65).vel(4).eg(99, 40, 25, 30, 99, 40, 0, 0);
        // The text reads stack(2, 9, 0.8f) as two unison lanes 9 cents apart and spread wide; the
        // other stack calls match their texts the same way, lane count first and cents second.
        p.stack(2, 9, 0.8f);
        p.reverb(0.75f, 6.0f, 0.15f, 0.35f);
        p.volume(-16.0f);
        out.push_back({"Bell", "Ice Field",
                       "Small glassy bells ringing over a frozen plain, bright and cold. "
                       "Algorithm 5 with three carriers at ratios 2, 4 and 1, each struck by an "
                       "inharmonic modulator (7.07, 11.3 and 3.14) whose index falls away faster "
                       "than the carrier, so the attack glitters and the tail is almost pure. "
                       "Two unison lanes detuned 9 cents and spread wide add a slow beating "
                       "shimmer, and a bright reverb with little damping (6 s) stretches the "
                       "decay.",
                       p});
    }
    {
        Patch p;
        p.algo(5).feedback(0);
        p.op(1).ratio(1).level(99).vel(3).eg(99, 30, 26, 30, 99, 78, 0, 0).ks(60, 0, 15, 3);
        p.op(2).ratio(3, 1, 93).level(74).vel(5).eg(99, 49, 26, 30, 99, 48, 0, 0);
        p.op(3).ratio(4).level(80).vel(3).eg(99, 39, 26, 30, 99, 58, 0, 0);
        p.op(4).ratio(1).level(55).vel(4).eg(99, 54, 26, 30, 99, 38, 0, 0);
        p.op(5).ratio(9, 1, 90).level(62).vel(5).eg(99, 54, 26, 30, 99, 18, 0, 0);
        p.op(6).ratio(1).level(50).vel(4).eg(99, 59, 26, 30, 99, 18, 0, 0);
        p.lfo2(kSine, 5.2f, 250, 400);
        // Across these files slot 1 only ever routes LFO 2 to global pitch, the other routes use
        // slots 7 and 8, and no patch sets the same slot twice.
        p.mtx(7, kLfo2, dest::op_level(1), 0.3f);
        // The same positive 0.3 on carriers 1 and 3 moves both levels together, where Reed Room
        // gives its two pan rows opposite signs to move them apart.
        p.mtx(8, kLfo2, dest::op_level(3), 0.3f);
        p.reverb(0.5f, 2.2f, 0.5f, 0.2f);
        p.volume(-10.2f);
        out.push_back({"Bell", "Rosewood",
                       "A warm mallet bell between a vibraphone and a tuned bar of rosewood. "
                       "Algorithm 5: carrier 1 holds the fundamental and is struck by operator "
                       "2 at the inharmonic ratio 3.93; carrier 3 sounds the fourth partial; "
                       "carrier 5 at 9.9 gives a brief wooden knock. The decays are medium "
                       "long with no sustain. LFO 2, a 5.2 Hz sine that fades in after a short "
                       "pause, moves the levels of carriers 1 and 3 through the matrix like a "
                       "vibraphone's rotating fans, and a small reverb places it in a room.",
                       p});
    }
    {
        Patch p;
        p.algo(8).feedback(5);
        p.op(1).ratio(1).level(95).vel(3).eg(99, 32, 26, 30, 99, 73, 0, 0);
        p.op(2).ratio(1, 1, 73).level(80).vel(4).eg(99, 39, 26, 30, 99, 58, 0, 0);
        p.op(3).ratio(3, 1, 11).level(92).vel(3).eg(99, 30, 26, 30, 99, 78, 0, 0);
        p.op(4).ratio(5, 1, 19).level(74).vel(5).eg(99, 44, 26, 30, 99, 48, 0, 0);
        // This op takes fixed(2150) instead of a ratio call, the only fixed value among the bells;
        // the text gives it as 2150 Hz and the same on every key.
        p.op(5).fixed(2150).level(60).vel(5).eg(99, 54, 26, 30, 99, 18, 0, 0);
        p.op(6).ratio(7, 1, 43).level(60).eg(99, 49, 26, 30, 99, 28, 0, 0);
        // The text calls this a slow phaser, and Bakelite's phaser(0.6f, ...) is described as 0.6
        // Hz, so the first value reads as the sweep rate.
        p.phaser(0.3f, 0.7f, 0.5f, 0.45f);
        p.delay(190, 0.3f, 0.18f);
        p.reverb(0.4f, 1.8f, 0.4f, 0.15f);
        p.volume(-8.6f);
        out.push_back({"Bell", "Tin Roof",
                       "A clangy, tinny bell like a struck sheet of corrugated metal. "
                       "Algorithm 8: operator 2 at ratio 1.73 rings carrier 1, and carrier 3 at "
                       "3.11 is hit by operator 4 at 5.19, which feeds back on itself "
                       "(feedback 5) for a rattling edge, and by operator 5 at a fixed 2150 Hz, "
                       "itself modulated by operator 6 at 7.43, a clank that sounds the same on "
                       "every key. A slow phaser sweeps the metal, a short 190 ms delay doubles "
                       "the hits and a small reverb closes it.",
                       p});
    }
}

}  // namespace ostrel::factory
