/*
 * Assigns notes to a span of Stack voices in Poly or Solo mode and keeps per-voice bookkeeping
 * beside them: a note serial for age, a pedal-held flag, a has-played flag and a glide record.
 * Poly takes a free voice, or a victim ranked by release state, loudness and age once
 * kMaxSoundingVoices sound or the same key is pedal-held. Solo keeps a held-key stack and
 * retargets or restarts one solo voice. Bend, pedal and glide are written into each Stack and
 * folded in through apply_pitch_mult; block_bookkeeping, called per block, advances glides and
 * retires idle voices.
 */
#include "ostrel/engine/poly_alloc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/cook_op.h"

namespace ostrel::engine {
namespace {

// Serial of a slot with no current note; clear and block_bookkeeping set it.
constexpr std::uint64_t kNoSerial = std::numeric_limits<std::uint64_t>::max();

bool is_free(const Stack& s) noexcept {
    return s.state == kVoiceIdle;
}
bool held_or_released(const Stack& s) noexcept {
    return s.state == kVoiceHeld || s.state == kVoiceReleased;
}

// Sum over the algorithm's carriers of lane 0's current envelope output.
float loudness(const Stack& s) noexcept {
    // Bit i of carrier_mask marks operator i as a carrier. Only carriers are summed, and lane 0's
    // envelope level stands for the whole voice.
    const unsigned carriers = algorithm_record(s.algorithm).carrier_mask;
    float sum = 0.0f;
    for (int i = 0; i < kOperators; ++i)
        if ((carriers >> i) & 1u) sum += s.eg[i][0].level;
    return sum;
}

// Pitch in note units including a glide still under way; note 60 with a glide offset of -2.5 is
// 57.5.
float last_pitch(const Stack& s) noexcept {
    return static_cast<float>(s.note) + s.glide_offset;
}

}  // namespace

PolyAlloc::PolyAlloc() noexcept {
    serial_.fill(kNoSerial);
}

// The factor is clamped to 1..kMaxFactor and becomes every voice's ticks_per_sample. Each voice is
// reset to a default Stack, with its kernel set copied out first and restored. bend_ and mode_ are
// not changed here.
void PolyAlloc::clear(Voices voices, int oversampling) noexcept {
    const int factor = std::clamp(oversampling, 1, kMaxFactor);
    for (Stack& s : voices) {
        const KernelSet kernels = s.kernels;  // chosen per instance, kept across resets
        s = Stack{};
        s.set_kernel_set(kernels);
        s.ticks_per_sample = static_cast<std::uint8_t>(factor);
    }
    serial_.fill(kNoSerial);
    sustained_.fill(0);
    used_.fill(0);
    glide_.fill(GlideRecord{});
    counter_ = 0;
    sustain_down_ = false;
    last_note_ = 0.0f;
    held_count_ = 0;
    solo_voice_ = -1;
    solo_gate_ = false;
    has_last_note_ = false;
}

// Works in two passes. The first pass looks at idle voices that have already played and takes the
// one whose last pitch is nearest the note, lowest index on a tie; last pitches 60 and 67 for note
// 64 pick the voice at 67. Otherwise it takes the lowest-index idle voice, and returns none if no
// voice is idle.
std::optional<int> PolyAlloc::find_free_voice(Voices voices, int note) const noexcept {
    int best = -1;
    float best_dist = 0.0f;
    for (int i = 0; i < kVoices; ++i) {
        const Stack& s = voices[static_cast<std::size_t>(i)];
        if (!is_free(s) || used_[static_cast<std::size_t>(i)] == 0) continue;
        const float dist = std::fabs(last_pitch(s) - static_cast<float>(note));
        if (best < 0 || dist < best_dist) {
            best = i;
            best_dist = dist;
        }
    }
    if (best >= 0) return best;
    for (int i = 0; i < kVoices; ++i)
        if (is_free(voices[static_cast<std::size_t>(i)])) return i;
    return std::nullopt;
}

// Only held or released voices compete. Class 0 (released, or held only by the pedal) beats class
// 1 (key down), then lower carrier loudness wins, then the smaller, older serial. Idle and
// declicking voices never qualify, so the result is empty when none is held or released.
std::optional<int> PolyAlloc::pick_victim(Voices voices) const noexcept {
    int best = -1;
    int best_class = 2;
    float best_loud = 0.0f;
    for (int i = 0; i < kVoices; ++i) {
        const Stack& s = voices[static_cast<std::size_t>(i)];
        if (!held_or_released(s)) continue;
        const int cls =
            (s.state == kVoiceReleased || sustained_[static_cast<std::size_t>(i)] != 0) ? 0 : 1;
        const float loud = loudness(s);
        const bool better = best < 0 || cls < best_class ||
                            (cls == best_class &&
                             (loud < best_loud ||
                              (loud == best_loud && serial_[static_cast<std::size_t>(i)] <
                                                        serial_[static_cast<std::size_t>(best)])));
        if (better) {
            best = i;
            best_class = cls;
            best_loud = loud;
        }
    }
    return best < 0 ? std::nullopt : std::optional<int>(best);
}

// Zeroes the glide record and offset without recomputing the pitch multiplier.
void PolyAlloc::clear_glide(Stack& voice, int index) noexcept {
    glide_[static_cast<std::size_t>(index)] = GlideRecord{};
    voice.glide_offset = 0.0f;
}

// A glide needs a non-zero offset and a positive time. The time is stored in seconds as both
// remaining and total, and block_bookkeeping shrinks the offset linearly to 0; going from 55 to 60
// over 100 ms starts at -5 and is -2.5 after 50 ms. The multiplier is refreshed in every case.
void PolyAlloc::start_glide(Stack& voice, int index, float offset, float glide_ms) noexcept {
    if (offset != 0.0f && glide_ms > 0.0f) {
        const float t = glide_ms / 1000.0f;
        glide_[static_cast<std::size_t>(index)] = GlideRecord{true, offset, t, t};
        voice.glide_offset = offset;
    } else {
        clear_glide(voice, index);
    }
    apply_pitch_mult(voice);
}

void PolyAlloc::note_on(Voices voices, const ModeSettings& mode, const StackParams& sp,
                        const NoteStartParams& params, int note, int velocity,
                        double stack_rate) noexcept {
    // A note-on always carries a velocity of at least 1.
    note = std::clamp(note, 0, 127);
    velocity = std::clamp(velocity, 1, 127);
    if (mode_ == AssignMode::Solo)
        solo_note_on(voices, mode, sp, params, note, velocity, stack_rate);
    else
        poly_note_on(voices, mode, sp, params, note, velocity, stack_rate);
}

void PolyAlloc::poly_note_on(Voices voices, const ModeSettings& mode, const StackParams& sp,
                             const NoteStartParams& params, int note, int velocity,
                             double stack_rate) noexcept {
    // A victim: the same key held only by the pedal, else a steal once kMaxSoundingVoices sound.
    std::optional<int> victim;
    // A voice already sounding this key but kept alive only by the pedal is replaced first, so
    // repeats under the pedal take its place instead of adding voices.
    for (int i = 0; i < kVoices && !victim; ++i) {
        const Stack& s = voices[static_cast<std::size_t>(i)];
        if (s.state != kVoiceIdle && s.state != kVoiceDeclicking && s.note == note &&
            sustained_[static_cast<std::size_t>(i)])
            victim = i;
    }
    if (!victim) {
        // Only held and released voices count toward the cap; declicking ones do not.
        int sounding = 0;
        for (const Stack& s : voices) sounding += held_or_released(s) ? 1 : 0;
        if (sounding >= kMaxSoundingVoices) victim = pick_victim(voices);
    }

    // The voice that plays the note: a free one when there is one (the victim then fades out
    // with a declick), else the victim itself.
    const std::optional<int> free = find_free_voice(voices, note);
    int target;
    if (victim) {
        if (free) {
            voices[static_cast<std::size_t>(*victim)].start_declick();
            sustained_[static_cast<std::size_t>(*victim)] = 0;
            target = *free;
        } else {
            target = *victim;
        }
    } else {
        // With no victim and no free voice (every voice busy while fewer than kMaxSoundingVoices
        // sound), the best victim is taken anyway, or voice 0 when none qualifies.
        target = free ? *free : pick_victim(voices).value_or(0);
    }
    const std::size_t t = static_cast<std::size_t>(target);
    Stack& s = voices[t];

    // Glide from the voice's last pitch.
    const float offset =
        (mode.glide_ms > 0.0f && used_[t]) ? last_pitch(s) - static_cast<float>(note) : 0.0f;

    // A new generation: the voice forgets the pedal and any glide of its previous note.
    const bool was_sustained = sustained_[t] != 0;
    // Read before they are reset, to decide below whether envelopes restart.
    const std::uint8_t was_state = s.state;
    serial_[t] = ++counter_;
    sustained_[t] = 0;
    // Must come after the offset above is computed, since that read includes the glide under way,
    // which this zeroes.
    clear_glide(s, target);

    // Start an idle voice; a busy one moves in place and restarts its envelopes.
    if (was_state == kVoiceIdle) {
        s.note_on(sp, params, note, velocity, serial_[t], stack_rate);
    } else {
        s.retarget_pitch(sp, params, note, velocity, stack_rate);
        // Only a voice taken while its key is still down, and not pedal-held, keeps its envelopes
        // running. Released, pedal-held and declicking voices restart theirs.
        if (was_state != kVoiceHeld || was_sustained)
            for (auto& op : s.eg)
                for (EgState& e : op) e.start();
    }

    // The current bend, then the glide.
    s.bend_offset = bend_;
    apply_pitch_mult(s);
    used_[t] = 1;
    if (offset != 0.0f) start_glide(s, target, offset, mode.glide_ms);
    last_note_ = static_cast<float>(note);
}

void PolyAlloc::note_off(Voices voices, const ModeSettings& mode, const StackParams& sp,
                         const NoteStartParams& params, int note, double stack_rate) noexcept {
    note = std::clamp(note, 0, 127);
    if (mode_ == AssignMode::Solo) {
        solo_note_off(voices, mode, sp, params, note, stack_rate);
        return;
    }
    // Every non-idle voice with this key down is affected. With the pedal down a voice is only
    // marked, and it is released later by set_sustain(false).
    for (int i = 0; i < kVoices; ++i) {
        Stack& s = voices[static_cast<std::size_t>(i)];
        if (s.key_held == 0 || s.note != note || s.state == kVoiceIdle) continue;
        if (sustain_down_)
            sustained_[static_cast<std::size_t>(i)] = 1;
        else
            s.note_off();
    }
}

// Zero when glide is off (NaN included) or no solo note has played yet. Otherwise the glide starts
// from the sounding solo voice's current pitch, or from last_note_ when that voice is silent;
// going from 60 to 67 gives -7.
float PolyAlloc::solo_glide_offset(Voices voices, const ModeSettings& mode,
                                   int note) const noexcept {
    if (!(mode.glide_ms > 0.0f) || !has_last_note_) return 0.0f;
    float from = last_note_;
    if (solo_voice_ >= 0) {
        const Stack& s = voices[static_cast<std::size_t>(solo_voice_)];
        if (s.sounding()) from = last_pitch(s);
    }
    return from - static_cast<float>(note);
}

// Callers advance counter_ first, and the voice takes that value as its serial. A previous solo
// voice on another index is declicked, so only one voice carries the line.
void PolyAlloc::solo_start_fresh(Voices voices, const ModeSettings& mode, const StackParams& sp,
                                 const NoteStartParams& params, int note, int velocity,
                                 float offset, double stack_rate) noexcept {
    const std::optional<int> free = find_free_voice(voices, note);
    const int target = free ? *free : pick_victim(voices).value_or(0);
    const std::size_t t = static_cast<std::size_t>(target);
    Stack& s = voices[t];
    clear_glide(s, target);
    sustained_[t] = 0;
    serial_[t] = counter_;
    s.note_on(sp, params, note, velocity, serial_[t], stack_rate);
    s.bend_offset = bend_;
    apply_pitch_mult(s);
    used_[t] = 1;
    if (offset != 0.0f) start_glide(s, target, offset, mode.glide_ms);
    last_note_ = static_cast<float>(note);
    if (solo_voice_ >= 0 && solo_voice_ != target)
        voices[static_cast<std::size_t>(solo_voice_)].start_declick();
    solo_voice_ = target;
    solo_gate_ = true;
    has_last_note_ = true;
}

void PolyAlloc::solo_note_on(Voices voices, const ModeSettings& mode, const StackParams& sp,
                             const NoteStartParams& params, int note, int velocity,
                             double stack_rate) noexcept {
    // Held-key stack, newest on top.
    int found = -1;
    // found ends at the last occurrence of the note, so a repeated key moves to the top instead of
    // being stored twice. When kMaxHeldKeys are held, a new key still plays but is not remembered.
    for (int k = 0; k < held_count_; ++k)
        if (held_[static_cast<std::size_t>(k)] == note) found = k;
    if (found >= 0) {
        for (int k = found; k + 1 < held_count_; ++k)
            held_[static_cast<std::size_t>(k)] = held_[static_cast<std::size_t>(k + 1)];
        held_[static_cast<std::size_t>(held_count_ - 1)] = static_cast<std::uint8_t>(note);
    } else if (held_count_ < kMaxHeldKeys) {
        held_[static_cast<std::size_t>(held_count_++)] = static_cast<std::uint8_t>(note);
    }
    // A new note serial, and the glide from the pitch the solo line last had.
    ++counter_;
    const float offset = solo_glide_offset(voices, mode, note);
    // Legato: move the held solo voice.
    if (mode.legato && solo_voice_ >= 0 &&
        voices[static_cast<std::size_t>(solo_voice_)].state == kVoiceHeld) {
        // Legato keeps the envelopes running; only the pitch moves, gliding from the previous
        // pitch.
        Stack& s = voices[static_cast<std::size_t>(solo_voice_)];
        s.retarget_pitch(sp, params, note, velocity, stack_rate);
        apply_solo_glide(voices, solo_voice_, note, offset, mode.glide_ms);
        return;
    }
    // Otherwise a fresh voice.
    solo_start_fresh(voices, mode, sp, params, note, velocity, offset, stack_rate);
}

void PolyAlloc::solo_note_off(Voices voices, const ModeSettings& mode, const StackParams& sp,
                              const NoteStartParams& params, int note, double stack_rate) noexcept {
    // Removes the first stored occurrence of the released key, if it is stored.
    for (int k = 0; k < held_count_; ++k) {
        if (held_[static_cast<std::size_t>(k)] != note) continue;
        for (int m = k; m + 1 < held_count_; ++m)
            held_[static_cast<std::size_t>(m)] = held_[static_cast<std::size_t>(m + 1)];
        --held_count_;
        break;
    }
    if (!solo_gate_ || solo_voice_ < 0) return;
    Stack& s = voices[static_cast<std::size_t>(solo_voice_)];
    // Releasing a key other than the sounding one only removes it from the stack.
    if (s.note != note) return;
    if (held_count_ == 0) {
        s.note_off();
        solo_gate_ = false;
        return;
    }
    // Falls back to the newest key still held and reuses the voice's velocity, at least 1. Hold
    // 60, press 64, release 64, and the line returns to 60.
    const int back = held_[static_cast<std::size_t>(held_count_ - 1)];
    const int velocity = std::max<int>(s.velocity, 1);
    ++counter_;
    const float offset = solo_glide_offset(voices, mode, back);
    if (!mode.legato || s.state != kVoiceHeld) {
        solo_start_fresh(voices, mode, sp, params, back, velocity, offset, stack_rate);
    } else {
        s.retarget_pitch(sp, params, back, velocity, stack_rate);
        apply_solo_glide(voices, solo_voice_, back, offset, mode.glide_ms);
    }
}

void PolyAlloc::apply_solo_glide(Voices voices, int voice, int note, float offset,
                                 float glide_ms) noexcept {
    // The index is clamped into the voice range before use.
    const int v = std::clamp(voice, 0, kVoices - 1);
    start_glide(voices[static_cast<std::size_t>(v)], v, offset, glide_ms);
    last_note_ = static_cast<float>(note);
    has_last_note_ = true;
}

void PolyAlloc::set_bend(Voices voices, float semitones) noexcept {
    // Non-finite bends become 0, and every voice, idle or not, takes the new offset at once.
    bend_ = std::isfinite(semitones) ? semitones : 0.0f;
    for (Stack& s : voices) {
        s.bend_offset = bend_;
        apply_pitch_mult(s);
    }
}

// Pressing the pedal only records it. Releasing it sends note_off to each pedal-held voice that is
// not idle and clears the marks.
void PolyAlloc::set_sustain(Voices voices, bool down) noexcept {
    sustain_down_ = down;
    if (down) return;
    for (int i = 0; i < kVoices; ++i) {
        if (sustained_[static_cast<std::size_t>(i)] == 0) continue;
        sustained_[static_cast<std::size_t>(i)] = 0;
        Stack& s = voices[static_cast<std::size_t>(i)];
        if (s.state != kVoiceIdle) s.note_off();
    }
}

// Sends note_off to voices whose key is down and forgets pedal and solo state: the held-key stack
// empties and the solo gate closes.
void PolyAlloc::release_keys_down(Voices voices) noexcept {
    for (Stack& s : voices)
        if (s.key_held != 0 && s.state != kVoiceIdle) s.note_off();
    sustained_.fill(0);
    sustain_down_ = false;
    held_count_ = 0;
    solo_voice_ = -1;
    solo_gate_ = false;
}

void PolyAlloc::all_notes_off(Voices voices) noexcept {
    release_keys_down(voices);
}

// Only a switch from Poly to Solo releases keys, so Solo starts with an empty held-key stack; a
// switch from Solo to Poly leaves voices as they are.
void PolyAlloc::set_mode(Voices voices, AssignMode mode) noexcept {
    if (mode_ == AssignMode::Poly && mode == AssignMode::Solo) release_keys_down(voices);
    mode_ = mode;
}

// dt is in seconds, the unit start_glide stores. Idle voices lose their serial, any leftover glide
// and their solo link.
void PolyAlloc::block_bookkeeping(Voices voices, float dt) noexcept {
    for (int i = 0; i < kVoices; ++i) {
        Stack& s = voices[static_cast<std::size_t>(i)];
        GlideRecord& g = glide_[static_cast<std::size_t>(i)];
        if (g.active) {
            g.remaining -= dt;
            if (g.remaining <= 0.0f) {
                g.active = false;
                s.glide_offset = 0.0f;
            } else {
                // Linear in time: the offset is the fraction remaining/total of the start offset.
                s.glide_offset = g.remaining / g.total * g.start_offset;
            }
            apply_pitch_mult(s);
        }
        if (s.state == kVoiceIdle) {
            serial_[static_cast<std::size_t>(i)] = kNoSerial;
            if (glide_[static_cast<std::size_t>(i)].active || s.glide_offset != 0.0f)
                clear_glide(s, i);
            if (solo_voice_ == i) solo_voice_ = -1;
        }
    }
}

}  // namespace ostrel::engine
