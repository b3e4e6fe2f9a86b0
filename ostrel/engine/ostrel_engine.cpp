/*
 * Adapts the bridge's engine calls onto the core Engine. Table parameters land in store_ and set
 * dirty_, while late parameters go straight to the core. Each note and process call first runs
 * update_snapshot, which copies the store into the core only on change or during a patch change.
 * Buffers are cut into blocks of at most kMaxBlock samples.
 */
#include "ostrel/engine/ostrel_engine.h"

#include <algorithm>
#include <cmath>

#include "ostrel/engine/late_params.h"

namespace ostrel::engine {

namespace {

using quillet::bridge::NoteKind;

// Note-on velocity 0..1 to 1..127: truncated, NaN gives the lowest.
int midi_velocity(float v) noexcept {
    // NaN is caught first: its comparisons are false, so std::clamp would pass it through and the
    // int cast would be undefined. For example, 0.5 gives 63.5, truncated to 63, and 0 is raised
    // to 1.
    if (std::isnan(v)) return 1;
    const float scaled = std::clamp(v * 127.0f, 0.0f, 127.0f);
    return std::clamp(static_cast<int>(scaled), 1, 127);
}

}  // namespace

OstrelEngine::OstrelEngine(float sample_rate)
    : core_(std::make_unique<engine::Engine>(sample_rate, kMaxBlock)),
      scratch_(EngineConfig::mono_scratch, 0.0f) {
    // Gives the core the store's values before any note or block arrives.
    core_->snapshot_params(store_);
}

OstrelEngine::~OstrelEngine() = default;

void OstrelEngine::update_snapshot() noexcept {
    // While a patch change is not Idle, the core is resnapshotted on every call whatever dirty_
    // says; in Apply, the held-back late values are applied before the copy.
    if (core_->patch_change() != PatchChange::Idle) {
        dirty_ = false;
        if (core_->patch_change() == PatchChange::Apply) core_->apply_pending_late();
        core_->snapshot_params(store_);
    } else if (dirty_) {
        dirty_ = false;
        core_->snapshot_params(store_);
    }
}

void OstrelEngine::set_param(std::uint32_t index, float value) noexcept {
    // Late indices never touch the store and indices past the table are dropped. Other writes only
    // mark dirty_, so several writes cost one snapshot.
    if (LateParams::is_late(index)) {
        core_->set_late(index, value);
        return;
    }
    if (index >= kTableParamCount) return;
    store_.set(index, value);
    dirty_ = true;
}

void OstrelEngine::note(const quillet::bridge::NoteEvent& e) noexcept {
    update_snapshot();
    switch (e.kind) {
        case NoteKind::NoteOn:
            core_->note_on(e.key & 0x7F, midi_velocity(e.velocity));
            break;
        case NoteKind::NoteOff:
            core_->note_off(e.key & 0x7F);
            break;
        case NoteKind::PitchBend: {
            // A NaN bend counts as centre; the clamped -1..1 value is doubled, so the core sees
            // -2..2.
            const float b = std::isnan(e.bend) ? 0.0f : std::clamp(e.bend, -1.0f, 1.0f);
            core_->set_bend(2.0f * b);
            break;
        }
        case NoteKind::OtherMidi: {
            // Masking off the low nibble ignores the MIDI channel: 0xB0 is a control change and
            // 0xD0 is channel pressure.
            const unsigned kind = e.status & 0xF0u;
            if (kind == 0xB0u && e.data1 == 1) {
                const float v =
                    e.data2 < 2 ? 0.0f : std::min(static_cast<float>(e.data2) / 127.0f, 1.0f);
                core_->set_mod_wheel(v);
            } else if (kind == 0xB0u && e.data1 == 64) {
                core_->set_sustain(e.data2 >= 64);
            } else if (kind == 0xD0u) {
                core_->set_aftertouch(std::min(static_cast<float>(e.data1) / 127.0f, 1.0f));
            }
            break;
        }
        case NoteKind::None:
            break;
    }
}

void OstrelEngine::process(std::span<const std::span<float>> outputs) noexcept {
    update_snapshot();
    if (outputs.empty()) return;
    constexpr std::size_t kBlock = kMaxBlock;
    const std::span<float> left = outputs[0];
    if (outputs.size() >= 2) {
        const std::span<float> right = outputs[1];
        const std::size_t n = std::min(left.size(), right.size());
        // For example, 100 samples in 32-sample blocks run as blocks of 32, 32, 32 and 4.
        for (std::size_t at = 0; at < n; at += kBlock) {
            const std::size_t m = std::min(kBlock, n - at);
            core_->process_block(left.subspan(at, m), right.subspan(at, m));
        }
        // Samples past the shorter channel and channels past the second stay silent.
        std::fill(left.begin() + static_cast<std::ptrdiff_t>(n), left.end(), 0.0f);
        std::fill(right.begin() + static_cast<std::ptrdiff_t>(n), right.end(), 0.0f);
        for (std::size_t c = 2; c < outputs.size(); ++c)
            std::fill(outputs[c].begin(), outputs[c].end(), 0.0f);
        return;
    }
    // Mono: the scratch buffer takes the right channel, so the output is the left channel.
    const std::size_t n = left.size();
    // Runs of at most scratch_.size() samples keep the scratch subspan in range: 5000 samples run
    // as 4096 then 904, each cut into engine blocks.
    for (std::size_t run = 0; run < n; run += scratch_.size()) {
        const std::size_t r = std::min(scratch_.size(), n - run);
        for (std::size_t at = 0; at < r; at += kBlock) {
            const std::size_t m = std::min(kBlock, r - at);
            core_->process_block(left.subspan(run + at, m),
                                 std::span<float>(scratch_).subspan(at, m));
        }
    }
}

void OstrelEngine::transport(const quillet::bridge::Transport& t) noexcept {
    // A play-to-stop edge releases every note; a stop-to-play edge restarts LFO 1 only when it is
    // synced.
    if (was_playing_ && !t.playing) core_->all_notes_off();
    if (!was_playing_ && t.playing && core_->params().lfo1.sync) core_->reset_lfo1_phase();
    was_playing_ = t.playing;
    core_->set_tempo(static_cast<float>(t.tempo));
}

void OstrelEngine::reset() noexcept {
    dirty_ = false;
    // Late values are applied before the snapshot, as in the Apply path of update_snapshot, and
    // the core is reset last.
    core_->cancel_patch_change();
    core_->apply_pending_late();
    core_->snapshot_params(store_);
    core_->reset();
}

void OstrelEngine::begin_patch_change() noexcept {
    core_->begin_patch_change();
}

void OstrelEngine::values(quillet::bridge::FnRef<void(std::uint32_t, float)> sink) noexcept {
    sink(0, core_->take_gain_reduction_db());
}

}  // namespace ostrel::engine
