/*
 * Turns each host process call into engine calls: editor changes are drained into the host's
 * output events first, then the transport is passed, then the block is rendered in batches cut at
 * event times. apply_event routes each event either to the engine as a note or, as a parameter
 * change, to the engine and back to the link. After rendering, the whole block goes to the link's
 * tap for meters. flush repeats the event half without audio, and seed_engine primes a new engine
 * before its first block.
 */
#include "quillet-clap/processor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "quillet-clap/events.h"
#include "tolvane-dsp/denormal_guard.h"

namespace quillet::clap {

namespace {

// Only the first two channels of output port 0 are rendered by the engine; any further channels
// keep the copied input or silence.
constexpr std::size_t kMaxChannels = 2;

// Output channels of port 0 prepared for rendering; false when the host's buffers are unusable
// (64-bit only, missing channel pointers, an input/output pair of different sizes).
bool prepare_outputs(const clap_process_t& p, std::array<std::span<float>, kMaxChannels>& out,
                     std::size_t& kept) noexcept {
    kept = 0;
    const clap_audio_buffer_t& o = p.audio_outputs[0];
    if (o.channel_count > 0 && o.data32 == nullptr) return false;  // 64-bit only or missing
    const clap_audio_buffer_t* in = p.audio_inputs_count > 0 ? &p.audio_inputs[0] : nullptr;
    if (in != nullptr) {
        // Matching counts let the loops below index in->data32[c] for every output channel.
        if (in->channel_count != o.channel_count) return false;
        if (in->channel_count > 0 && in->data32 == nullptr) return false;
    }
    for (uint32_t c = 0; c < o.channel_count; ++c) {
        if (o.data32[c] == nullptr) return false;
        if (in != nullptr && in->data32[c] == nullptr) return false;
    }
    // All pointers are checked in the loop above before this one writes, so a false return leaves
    // the host's buffers untouched.
    for (uint32_t c = 0; c < o.channel_count; ++c) {
        float* dst = o.data32[c];
        const float* src = in != nullptr ? in->data32[c] : nullptr;
        // Without an input port the output starts silent; with one, the engine processes the input
        // in place. Identical pointers (the host's own in-place buffers) skip the copy, since
        // memcpy on overlapping memory is undefined.
        if (src == nullptr)
            std::memset(dst, 0, sizeof(float) * p.frames_count);
        else if (src != dst)
            std::memcpy(dst, src, sizeof(float) * p.frames_count);
        // For a 4-channel port, kept ends at 2: channels 2 and 3 are passed through but get no
        // span.
        if (c < kMaxChannels) out[kept++] = std::span<float>(dst, p.frames_count);
    }
    return true;
}

}  // namespace

Processor::Processor(std::unique_ptr<bridge::Engine> engine, Link link, const Shared& shared,
                     std::span<const bridge::ParamSpec> table)
    : engine_(std::move(engine)), link_(std::move(link)), shared_(&shared), table_(table) {}

// Link position i is taken as table index i. reset runs after every set_param, so it sees each
// parameter at its seed.
void seed_engine(bridge::Engine& engine, const Link& link) noexcept {
    const auto& end = link.end();
    for (std::size_t i = 0; i < end.size(); ++i)
        engine.set_param(static_cast<uint32_t>(i), end.seed(i));
    engine.reset();
}

bridge::Transport transport_from(const clap_event_transport_t* t) noexcept {
    bridge::Transport r;
    if (t == nullptr) return r;
    // A missing, non-finite or non-positive tempo leaves the default in place.
    if ((t->flags & CLAP_TRANSPORT_HAS_TEMPO) && std::isfinite(t->tempo) && t->tempo > 0.0)
        r.tempo = t->tempo;
    if (t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
        r.song_position =
            static_cast<double>(t->song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
    // A zero numerator or denominator keeps both default fields rather than only one.
    if ((t->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && t->tsig_num != 0 && t->tsig_denom != 0) {
        r.tsig_num = t->tsig_num;
        r.tsig_denom = t->tsig_denom;
    }
    r.playing = (t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    return r;
}

void Processor::apply_event(const clap_event_header_t& event) noexcept {
    const bridge::NoteEvent note = note_event(event);
    // Events that are not notes are tried as parameter values; anything else is ignored.
    if (note.kind != bridge::NoteKind::None) {
        engine_->note(note);
        return;
    }
    if (const auto change = param_value(event, shared_->param_ids, table_)) {
        engine_->set_param(change->index, change->value);
        // The editor side of the link learns of host automation through this call.
        link_.end().publish_host(change->index, change->value);
    }
}

clap_process_status Processor::process(const clap_process_t& p) noexcept {
    // The guard lives for the whole call, covering every engine call below.
    tolvane::dsp::DenormalGuard denormals;

    // Stage 1: editor changes, stamped at the start of the block.
    link_.ui_to_host(table_, p.out_events, engine_.get());
    // The transport is set once, before any batch, so the whole block renders with it.
    engine_->transport(transport_from(p.transport));

    const clap_input_events_t* in = p.in_events;
    const uint32_t event_count = in != nullptr && in->size != nullptr ? in->size(in) : 0;

    // With no output ports the events are still applied, so notes and parameter changes are not
    // lost, but nothing is rendered or tapped.
    if (p.audio_outputs_count == 0 || p.audio_outputs == nullptr) {
        for (uint32_t i = 0; i < event_count; ++i)
            if (const clap_event_header_t* e = in->get(in, i)) apply_event(*e);
        return CLAP_PROCESS_CONTINUE;
    }

    std::array<std::span<float>, kMaxChannels> outputs{};
    std::size_t kept = 0;
    // Refusing the buffers happens after stage 1, so editor changes already went to the host.
    if (!prepare_outputs(p, outputs, kept)) return CLAP_PROCESS_ERROR;

    // Stage 2: render between event times, applying each batch at its sample.
    EventBatcher batcher(in, p.frames_count);
    Batch batch;
    std::array<std::span<float>, kMaxChannels> slices{};
    while (batcher.next(batch)) {
        for (uint32_t i = 0; i < batch.event_count; ++i)
            if (const clap_event_header_t* e = in->get(in, batch.first_event + i)) apply_event(*e);
        const auto [start, end] = batch_range(batch, p.frames_count);
        // An empty range or no rendered channels still applied the batch's events above.
        if (start >= end || kept == 0) continue;
        for (std::size_t c = 0; c < kept; ++c) slices[c] = outputs[c].subspan(start, end - start);
        engine_->process(std::span<const std::span<float>>(slices.data(), kept));
    }

    // Stage 3: meters and scope for the editor.
    std::array<std::span<const float>, kMaxChannels> written{};
    // The tap gets the full block once, after all batches have rendered.
    for (std::size_t c = 0; c < kept; ++c) written[c] = outputs[c];
    link_.end().tap().write_block(std::span<const std::span<const float>>(written.data(), kept),
                                  engine_.get());
    return CLAP_PROCESS_CONTINUE;
}

void Processor::flush(const clap_input_events_t* in, const clap_output_events_t* out) noexcept {
    link_.ui_to_host(table_, out, engine_.get());
    const uint32_t count = in != nullptr && in->size != nullptr ? in->size(in) : 0;
    for (uint32_t i = 0; i < count; ++i)
        if (const clap_event_header_t* e = in->get(in, i)) apply_event(*e);
}

}  // namespace quillet::clap
