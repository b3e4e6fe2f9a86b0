/*
 * Plays one note of a sound offline in a fresh engine and measures it, then judges the measures
 * against checks that depend on the sound's flavour. audition renders the hold and then a release
 * window in 240-sample blocks. It collects finiteness, peak, held RMS, low-band share, 10 ms frame
 * levels, attack time and end drop, plus the time until the voices end, either measured or
 * predicted from envelope states. For flavours whose Playing asks for it, dry_frames renders the
 * held note again with effects, unison and LFO-to-cutoff routes off, to give decay and sag
 * figures. playing_for picks the note setup for a flavour, and failed_checks turns an Audition
 * into the list of checks it fails.
 */
#include "ostrel/src/random/audition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ostrel/engine/ostrel_engine.h"
#include "ostrel/engine/poly_alloc.h"
#include "ostrel/engine/voice/stack.h"
#include "ostrel/src/param_table.h"
#include "ostrel/src/random/sound.h"
#include "tolvane-dsp/denormal_guard.h"

namespace ostrel::randomiser {

namespace {

// The floor of 1e-10 turns silence into -200 dB instead of -infinity, the same value mean_db
// returns for no frames.
double db(double x) {
    return 20.0 * std::log10(std::max(x, 1e-10));
}

// One RBJ low-pass biquad section (Q 0.7071), direct form I.
struct LowPass {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Cookbook coefficients with alpha = sin(w) / (2Q), Q = √2/2, all divided by a0. audition
    // cascades two of these at 300 Hz.
    LowPass(double hz, double rate) {
        const double w = 2 * std::numbers::pi * hz / rate;
        const double alpha = std::sin(w) / (2 * (std::numbers::sqrt2 / 2));
        const double c = std::cos(w), a0 = 1 + alpha;
        b0 = (1 - c) / 2 / a0;
        b1 = (1 - c) / a0;
        b2 = b0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// Seconds until every voice still sounding ends, from the state of its envelopes: each one not
// idle must be releasing at a positive rate, and the slowest sets the time; -1 when one is not.
double predicted_end(const engine::Engine& core, double elapsed_s) {
    // longest holds the largest remaining release time found so far. A single envelope that is
    // held, attacking or not decaying makes the prediction -1, which failed_checks reports as
    // Ends.
    double longest = 0;
    for (int v = 0; v < engine::kVoices; ++v) {
        const engine::Stack& stack = core.voice(v);
        if (!stack.sounding()) continue;
        for (int op = 0; op < engine::kOperators; ++op)
            for (int lane = 0; lane < engine::kLanes; ++lane) {
                const engine::EgState& eg = stack.eg[op][lane];
                if (eg.idle()) continue;
                if (eg.stage != engine::kEgRelease) return -1;
                // A release override or the linear curve uses the linear release rate on the
                // level; otherwise the log rate is applied to the distance from log_pos down to
                // kEgLogFloor.
                const bool linear = eg.curve == engine::EgCurve::Lin || eg.release_override != 0;
                const float rate = linear ? eg.lin_rate[3] : eg.log_rate[3];
                // Written as !(rate > 0) so that a NaN rate also gives -1.
                if (!(rate > 0)) return -1;
                const double left =
                    linear ? eg.level / rate : (eg.log_pos - engine::kEgLogFloor) / rate;
                longest = std::max(longest, left);
            }
    }
    return elapsed_s + longest;
}

// Mean level of frames [from, to) seconds (10 ms frames), dBFS.
double mean_db(const std::vector<double>& frames, double from, double to) {
    if (frames.empty()) return -200;
    // Frame index is seconds × 100. i0 is clamped to the last frame and i1 is at least i0 + 1, so
    // at least one frame is always averaged. For example, with 80 frames, 0.5..0.8 s averages
    // frames 50..79. Levels are averaged as power, then converted back to dB.
    const auto i0 = std::min(frames.size() - 1, static_cast<std::size_t>(from * 100));
    const auto i1 = std::clamp(static_cast<std::size_t>(to * 100), i0 + 1, frames.size());
    double sum = 0;
    for (std::size_t i = i0; i < i1; ++i) sum += std::pow(10.0, frames[i] / 10);
    return 10 * std::log10(std::max(sum / static_cast<double>(i1 - i0), 1e-20));
}

// The 10 ms frame levels (dBFS) of the note while held, without delay, reverb and phaser, with
// one unison voice and with the filter's cutoff held still by its LFOs, so that what only
// comes and goes does not hide the shape of the sound itself: echoes and tails, the beating of
// detuned unison voices (a bell at 523 Hz with two voices 5 cents apart swells and fades once
// every 0.66 s), and a filter sweep (an organ's swept band-pass at 0.3 Hz rises and falls by
// 10 dB over seconds).
std::vector<double> dry_frames(std::span<const float> values, const Playing& how,
                               float sample_rate) {
    // A separate engine is used so the main audition's state is untouched. The sound's own values
    // are set first, and the overrides after them take precedence.
    engine::OstrelEngine eng(sample_rate);
    for (std::size_t i = 0; i < values.size() && i < kParamCount; ++i)
        eng.set_param(static_cast<uint32_t>(i), values[i]);
    // Stack density index 0 is the first label, "1", so only one unison voice plays.
    for (std::size_t i : {engine::idx::kDelayOn, engine::idx::kReverbOn, engine::idx::kPhaserOn,
                          engine::idx::kStackDensity})
        eng.set_param(static_cast<uint32_t>(i), 0);
    for (int s = 0; s < static_cast<int>(engine::idx::kMatrixSlots); ++s) {
        const float source = values[slot_field(s, engine::MatrixField::Source)];
        // Routes from either LFO to cutoff are switched off, so the cutoff stays still. Other
        // routes stay as they are.
        if ((source == static_cast<float>(kLfo1) || source == static_cast<float>(kLfo2)) &&
            values[slot_field(s, engine::MatrixField::Dest)] == dest::kCutoff)
            eng.set_param(static_cast<uint32_t>(slot_field(s, engine::MatrixField::On)), 0);
    }
    eng.reset();
    eng.note(quillet::bridge::NoteEvent::note_on(0, static_cast<uint8_t>(how.key), how.velocity));
    // One process call renders one 10 ms frame (480 samples at 48 kHz). Only the hold is rendered;
    // there is no note-off. For example, a 1.5 s hold gives 150 frames.
    const auto frame = static_cast<std::size_t>(sample_rate / 100);
    const auto frames_held = static_cast<std::size_t>(how.hold_s * 100);
    std::vector<float> l(frame), r(frame);
    std::vector<double> frames;
    for (std::size_t f = 0; f < frames_held; ++f) {
        std::span<float> chans[2] = {std::span<float>(l), std::span<float>(r)};
        eng.process(std::span<const std::span<float>>(chans, 2));
        double sum = 0;
        for (std::size_t i = 0; i < frame; ++i)
            sum += 0.5 * (double(l[i]) * l[i] + double(r[i]) * r[i]);
        frames.push_back(db(std::sqrt(sum / static_cast<double>(frame))));
    }
    return frames;
}

}  // namespace

// The fields are key, velocity, hold seconds and whether the dry shape is measured. Only Bell,
// Mallet, Organ and Pluck measure it.
Playing playing_for(Flavour f) {
    switch (f) {
        case Flavour::Bass:
            return {36, 0.8f, 0.8, false};
        case Flavour::Keys:
            return {60, 0.8f, 1.0, false};
        case Flavour::Bell:
            return {72, 0.8f, 1.5, true};
        case Flavour::Mallet:
            return {72, 0.8f, 1.0, true};
        case Flavour::Organ:
            return {60, 0.8f, 1.0, true};
        case Flavour::Brass:
            return {60, 0.8f, 1.0, false};
        case Flavour::Pluck:
            return {60, 0.8f, 1.0, true};
        case Flavour::Lead:
            return {72, 0.8f, 1.0, false};
        case Flavour::Pad:
            return {60, 0.8f, 2.0, false};
        case Flavour::Ensemble:
            return {60, 0.8f, 1.5, false};
        case Flavour::Texture:
            return {48, 0.8f, 2.0, false};
        case Flavour::FX:
            return {60, 0.8f, 1.5, false};
    }
    // Reached only for a value outside the enumerators.
    return {60, 0.8f, 1.0, false};
}

Audition audition(std::span<const float> values, const Playing& how, float sample_rate,
                  double release_window_s) {
    // Denormal handling stays in force for the whole render, including dry_frames.
    tolvane::dsp::DenormalGuard denormals;
    engine::OstrelEngine eng(sample_rate);
    for (std::size_t i = 0; i < values.size() && i < kParamCount; ++i)
        eng.set_param(static_cast<uint32_t>(i), values[i]);
    eng.reset();

    constexpr std::size_t kBlock = 240;
    const auto frame = static_cast<std::size_t>(sample_rate / 100);  // 10 ms
    // The key goes up at the start of the first block after the hold time.
    const std::size_t hold =
        (static_cast<std::size_t>(how.hold_s * sample_rate) + kBlock - 1) / kBlock * kBlock;
    const auto release = static_cast<std::size_t>(release_window_s * sample_rate);
    std::vector<float> l(kBlock), r(kBlock);
    std::vector<double> frames;
    LowPass lp1(300, sample_rate), lp2(300, sample_rate);
    Audition a;
    double frame_sum = 0, hold_sum = 0, low_sum = 0;
    std::size_t in_frame = 0;

    eng.note(quillet::bridge::NoteEvent::note_on(0, static_cast<uint8_t>(how.key), how.velocity));
    for (std::size_t done = 0; done < hold + release; done += kBlock) {
        if (done == hold) {
            eng.note(quillet::bridge::NoteEvent::note_off(0, static_cast<uint8_t>(how.key), 0));
        }
        // Tested before processing, so voices already silent right after the note-off give an end
        // time of 0. Otherwise the end time is the release time elapsed at the first silent block
        // boundary.
        if (done >= hold && eng.core().sounding_voices() == 0) {
            a.voice_end_s = static_cast<double>(done - hold) / sample_rate;
            break;
        }
        std::span<float> chans[2] = {std::span<float>(l), std::span<float>(r)};
        eng.process(std::span<const std::span<float>>(chans, 2));
        for (std::size_t i = 0; i < kBlock; ++i) {
            const double x = l[i], y = r[i];
            // Non-finite samples are flagged and left out of every sum and the peak, so one NaN
            // does not poison the other measures.
            if (!std::isfinite(x) || !std::isfinite(y)) {
                a.finite = false;
                continue;
            }
            a.peak = std::max({a.peak, std::abs(x), std::abs(y)});
            // The peak covers the release too; the power, low-band and frame sums cover only
            // samples before the note-off.
            if (done + i >= hold) continue;
            const double power = 0.5 * (x * x + y * y);
            hold_sum += power;
            // The mid signal (mean of both channels) goes through both 300 Hz sections in turn.
            const double low = lp2(lp1(0.5 * (x + y)));
            low_sum += low * low;
            frame_sum += power;
            // Frames count samples across block boundaries. A partial frame left at the note-off
            // is dropped.
            if (++in_frame == frame) {
                frames.push_back(db(std::sqrt(frame_sum / static_cast<double>(frame))));
                frame_sum = 0;
                in_frame = 0;
            }
        }
    }
    // Voices still sounding at the end of the window get a predicted end, counted from the
    // window's full length.
    if (a.voice_end_s < 0) a.voice_end_s = predicted_end(eng.core(), release_window_s);
    // Divides by every held sample, including any non-finite ones that were skipped.
    if (hold > 0) a.hold_rms_db = db(std::sqrt(hold_sum / static_cast<double>(hold)));
    // Energy of the mid signal against the mean of both channels' energy: a mono sound gives
    // the plain low-band share.
    a.low_share = hold_sum > 0 ? std::min(1.0, low_sum / hold_sum) : 0;
    if (!frames.empty()) {
        a.top_db = *std::max_element(frames.begin(), frames.end());
        // Attack is the end of the first frame within 3 dB of the loudest one. For example, a top
        // of -12 dB first reached within 3 dB at frame 7 gives 80 ms.
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i] >= a.top_db - 3) {
                a.attack_ms = static_cast<double>(i + 1) * 10.0;
                break;
            }
        const double held = static_cast<double>(frames.size()) / 100;
        // Drop from the loudest frame to the mean of the last 0.3 s of the hold.
        a.end_drop_db = a.top_db - mean_db(frames, held - 0.3, held);
    }
    if (how.dry_shape) {
        const std::vector<double> dry = dry_frames(values, how, sample_rate);
        if (!dry.empty()) {
            const double held = static_cast<double>(dry.size()) / 100;
            // Decay is the dry maximum minus the dry end mean. Sag compares the 0.05..0.35 s mean
            // with the end, so a positive sag means the level fell while held.
            const double end = mean_db(dry, held - 0.3, held);
            a.dry_decay_db = *std::max_element(dry.begin(), dry.end()) - end;
            a.dry_sag_db = mean_db(dry, 0.05, 0.35) - end;
        }
    }
    return a;
}

// Checks are listed in a fixed order: Finite, Audible, FullScale, Ends, then Shape. The negated
// comparisons make NaN measures fail. Shape is judged only for Bass, Pad, Pluck, Bell, Mallet and
// Organ; the other flavours always pass it.
std::vector<Check> failed_checks(Flavour f, const Audition& a) {
    std::vector<Check> failed;
    if (!a.finite) failed.push_back(Check::Finite);
    if (!(a.top_db > kAudibleDb)) failed.push_back(Check::Audible);
    if (!(a.peak < kFullScale)) failed.push_back(Check::FullScale);
    if (a.voice_end_s < 0 || a.voice_end_s > kMaxReleaseS) failed.push_back(Check::Ends);
    bool shape = true;
    switch (f) {
        case Flavour::Bass:
            shape = a.low_share >= kBassLowShare;
            break;
        case Flavour::Pad:
            shape = a.attack_ms >= kPadAttackMs;
            break;
        case Flavour::Pluck:
        case Flavour::Bell:
        case Flavour::Mallet:
            shape = a.dry_decay_db >= kDecayDropDb;
            break;
        case Flavour::Organ:
            shape = a.dry_sag_db <= kSustainDropDb;
            break;
        default:
            break;
    }
    if (!shape) failed.push_back(Check::Shape);
    return failed;
}

}  // namespace ostrel::randomiser
