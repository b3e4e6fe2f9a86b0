#pragma once
// Voice allocation: which of the engine's 20 voices plays a note, stealing, the sustain pedal,
// the monophonic "Solo" mode with its held-key stack, legato and glide, and pitch bend. Audio
// thread only; the engine owns the voices and passes them to every call.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "ostrel/engine/engine_limits.h"
#include "ostrel/engine/engine_params.h"
#include "ostrel/engine/voice/stack.h"

namespace ostrel::engine {

// Held or released voices beyond this count make a new note steal one; the remaining voices
// give room to voices that are fading out.
inline constexpr int kMaxSoundingVoices = 16;
inline constexpr int kMaxHeldKeys = 20;

enum class AssignMode : std::uint8_t { Poly = 0, Solo = 1 };

// The Glide, Assign and Legato values of the snapshot.
struct ModeSettings {
    float glide_ms = 0.0f;
    AssignMode assign = AssignMode::Poly;
    bool legato = false;
};

// Mode settings from the snapshot.
inline ModeSettings mode_settings(const EngineParams& snapshot) noexcept {
    return {snapshot.glide_time, snapshot.solo ? AssignMode::Solo : AssignMode::Poly,
            snapshot.legato};
}

// A voice's glide: its pitch offset (semitones) falls linearly from start_offset to 0.
struct GlideRecord {
    bool active = false;
    float start_offset = 0.0f;
    float remaining = 0.0f;  // seconds
    float total = 0.0f;      // seconds
};

class PolyAlloc {
  public:
    using Voices = std::span<Stack, kVoices>;

    PolyAlloc() noexcept;

    // Resets every voice to an idle default Stack running at the oversampling factor, and all
    // allocation state.
    void clear(Voices voices, int oversampling) noexcept;

    // stack_rate: host rate times the oversampling factor (Hz). Velocity is clamped to 1..127.
    void note_on(Voices voices, const ModeSettings& mode, const StackParams& stack_params,
                 const NoteStartParams& params, int note, int velocity, double stack_rate) noexcept;
    void note_off(Voices voices, const ModeSettings& mode, const StackParams& stack_params,
                  const NoteStartParams& params, int note, double stack_rate) noexcept;

    // Pitch bend in semitones for every voice, present and future.
    void set_bend(Voices voices, float semitones) noexcept;
    // Pedal down holds released keys; pedal up releases the voices it held.
    void set_sustain(Voices voices, bool down) noexcept;
    void all_notes_off(Voices voices) noexcept;
    void set_mode(Voices voices, AssignMode mode) noexcept;

    // Starts (offset != 0) or clears the glide of a solo voice and remembers note as the last.
    void apply_solo_glide(Voices voices, int voice, int note, float offset,
                          float glide_ms) noexcept;
    // The voice to steal: released or pedal-sustained voices first, then held ones; quietest
    // first, older on ties. None when every busy voice is declicking.
    std::optional<int> pick_victim(Voices voices) const noexcept;

    // Once per block, before the envelopes: advances glides by dt seconds and retires idle
    // voices (serial to the largest value, glide cleared, solo slot freed).
    void block_bookkeeping(Voices voices, float dt) noexcept;

    std::uint64_t serial(int voice) const noexcept {
        return serial_[static_cast<std::size_t>(voice)];
    }
    const GlideRecord& glide(int voice) const noexcept {
        return glide_[static_cast<std::size_t>(voice)];
    }
    bool sustained(int voice) const noexcept {
        return sustained_[static_cast<std::size_t>(voice)] != 0;
    }
    std::optional<int> solo_voice() const noexcept {
        return solo_voice_ < 0 ? std::nullopt : std::optional<int>(solo_voice_);
    }
    int held_key_count() const noexcept { return held_count_; }
    AssignMode mode() const noexcept { return mode_; }
    float bend() const noexcept { return bend_; }

  private:
    std::optional<int> find_free_voice(Voices voices, int note) const noexcept;
    void start_glide(Stack& voice, int index, float offset, float glide_ms) noexcept;
    void clear_glide(Stack& voice, int index) noexcept;
    void release_keys_down(Voices voices) noexcept;
    void poly_note_on(Voices voices, const ModeSettings& mode, const StackParams& sp,
                      const NoteStartParams& params, int note, int velocity,
                      double stack_rate) noexcept;
    void solo_note_on(Voices voices, const ModeSettings& mode, const StackParams& sp,
                      const NoteStartParams& params, int note, int velocity,
                      double stack_rate) noexcept;
    void solo_note_off(Voices voices, const ModeSettings& mode, const StackParams& sp,
                       const NoteStartParams& params, int note, double stack_rate) noexcept;
    float solo_glide_offset(Voices voices, const ModeSettings& mode, int note) const noexcept;
    void solo_start_fresh(Voices voices, const ModeSettings& mode, const StackParams& sp,
                          const NoteStartParams& params, int note, int velocity, float offset,
                          double stack_rate) noexcept;

    std::array<std::uint64_t, kVoices> serial_{};
    std::array<std::uint8_t, kVoices> sustained_{};
    std::array<std::uint8_t, kVoices> used_{};
    std::array<GlideRecord, kVoices> glide_{};
    std::uint64_t counter_ = 0;
    bool sustain_down_ = false;
    float bend_ = 0.0f;  // semitones
    float last_note_ = 0.0f;
    std::array<std::uint8_t, kMaxHeldKeys> held_{};  // newest last
    int held_count_ = 0;
    int solo_voice_ = -1;
    bool solo_gate_ = false;
    bool has_last_note_ = false;
    AssignMode mode_ = AssignMode::Poly;
};

}  // namespace ostrel::engine
