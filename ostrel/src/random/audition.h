#pragma once
// Plays one patch through the synth engine, in process and offline, and measures what a
// listener would judge a random sound by: is it finite, audible, below full scale, how fast it
// speaks, whether it holds or dies away while the key is down, where its energy sits, and
// whether its voice ends after the key is let go. Used by the random generator's checks and
// its survey. Main thread; builds its own engine per call.

#include <span>
#include <vector>

#include "ostrel/src/random/flavour.h"

namespace ostrel::randomiser {

// How a flavour is played for its checks: key, velocity (0..1) and seconds held.
struct Playing {
    int key;
    float velocity;
    double hold_s;
    bool dry_shape;  // measure the shape once more dry (see `Audition`)
};
Playing playing_for(Flavour f);

struct Audition {
    bool finite = true;
    double peak = 0;            // largest |sample| of the whole render, linear
    double hold_rms_db = -200;  // RMS while the key is down, dBFS
    double top_db = -200;       // loudest 10 ms frame while the key is down, dBFS
    double attack_ms = -1;      // from the note-on to the first frame within 3 dB of top_db
    double end_drop_db = 0;     // top_db minus the mean of the last 300 ms of the hold, dB
    // Without delay, reverb, phaser, unison and LFO sweeps of the cutoff (when the playing asks
    // for it): the loudest frame and the mean of 50..350 ms, each against the mean of the last
    // 300 ms of the hold, dB.
    double dry_decay_db = 0;
    double dry_sag_db = 0;
    double low_share = 0;  // share of the hold window's energy below 300 Hz
    // From the note-off until no voice sounds: measured when it happens within the release
    // window rendered, else predicted from the envelopes still releasing; -1 when some voice
    // holds an envelope that is not releasing (a stuck note).
    double voice_end_s = -1;
};

// Renders `values` (one table value per parameter) at `sample_rate`: one note as `how` says,
// then up to `release_window_s` seconds after the note-off, stopping once no voice sounds.
Audition audition(std::span<const float> values, const Playing& how, float sample_rate,
                  double release_window_s);

// What every random patch must do when played as its flavour is played.
enum class Check : int {
    Finite,     // every sample finite
    Audible,    // the loudest 10 ms while held above kAudibleDb
    FullScale,  // every sample below full scale
    Ends,       // the voice ends within the release time allowed
    Shape,      // the flavour's shape: basses low, pads swell, plucks, bells and mallets
                // decay while held, organs sustain
};
inline constexpr int kCheckCount = 5;
inline constexpr const char* kCheckNames[kCheckCount] = {"finite", "audible", "full scale", "ends",
                                                         "shape"};

inline constexpr double kAudibleDb = -60;       // dBFS, loudest 10 ms while held
inline constexpr double kFullScale = 1.0;       // linear peak
inline constexpr double kBassLowShare = 0.2;    // of the energy below 300 Hz
inline constexpr double kPadAttackMs = 60;      // at least, to within 3 dB of the top
inline constexpr double kDecayDropDb = 2;       // at least, by the end of the hold
inline constexpr double kSustainDropDb = 6;     // at most, by the end of the hold
inline constexpr double kReleaseWindowS = 1.5;  // rendered after the note-off, at most
inline constexpr double kMaxReleaseS = 45;      // the voice ends within this after the note-off

std::vector<Check> failed_checks(Flavour f, const Audition& a);

}  // namespace ostrel::randomiser
