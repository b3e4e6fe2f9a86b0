/*
 * Renders a score through a loaded CLAP plug-in into a WAV writer. render_score sets up a tail
 * gate from the plan, activates the plug-in, and runs all processing on a separate audio thread.
 * For each block that thread collects the scheduled events into a BlockEvents list and calls
 * process. It then drops the plug-in's latency from the front and pushes the rest through the
 * gate, which records levels and writes the file. Meanwhile the calling thread wakes every 100 ms
 * to report progress from an atomic counter. When the audio thread ends, the calling thread joins
 * it and deactivates the plug-in.
 */
#include "tools/render/render_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tools/render/event_schedule.h"
#include "tools/render/tail_gate.h"
#include "tools/render/text_format.h"

namespace ostrel::render {
namespace {

using Clock = std::chrono::steady_clock;

// One storage cell large enough for any event kind sent. Every member begins with the header, so
// the plug-in receives a pointer to the header, and its type field says which member to read.
union EventSlot {
    clap::clap_event_header_t header;
    clap::clap_event_note_t note;
    clap::clap_event_midi_t midi;
    clap::clap_event_param_value_t param;
};

// The input event list of one process call. Built and read on the audio thread.
class BlockEvents {
  public:
    // The list's callbacks are captureless lambdas, usable as C function pointers, that find the
    // object again through ctx. ctx holds this, so the object must stay where it was built.
    BlockEvents() {
        list_.ctx = this;
        list_.size = [](const clap::clap_input_events_t* l) {
            return static_cast<BlockEvents*>(l->ctx)->count_;
        };
        list_.get = [](const clap::clap_input_events_t* l,
                       uint32_t i) -> const clap::clap_event_header_t* {
            auto* self = static_cast<BlockEvents*>(l->ctx);
            // An index past the count gives null rather than reading an unused slot.
            return i < self->count_ ? &self->slots_[i].header : nullptr;
        };
    }
    void clear() { count_ = 0; }
    EventSlot& add() {
        // Capacity grows 0, 16, 48, 112 and so on. Growth can move earlier slots, so a reference
        // from add is used only until the next add, and the plug-in reads the list only after all
        // adds are done.
        if (count_ == slots_.size()) slots_.resize(slots_.size() * 2 + 16);
        EventSlot& s = slots_[count_++];
        // Resets the reused slot so that fields the caller does not set are zero.
        s = EventSlot{};
        return s;
    }
    const clap::clap_input_events_t* list() const { return &list_; }

  private:
    std::vector<EventSlot> slots_;
    uint32_t count_ = 0;
    clap::clap_input_events_t list_{};
};

clap::clap_event_header_t header(uint32_t size, uint32_t time, uint16_t type) {
    return clap::clap_event_header_t{size, time, clap::CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

void add_note(BlockEvents& events, const ScoreEvent& e, uint32_t time) {
    auto& n = events.add().note;
    const bool on = e.kind == ScoreEventKind::note_on;
    n.header = header(sizeof(clap::clap_event_note_t), time,
                      on ? clap::CLAP_EVENT_NOTE_ON : clap::CLAP_EVENT_NOTE_OFF);
    // No specific note id is given, and port 0 is used; the channel and key come from the score
    // event.
    n.note_id = -1;
    n.port_index = 0;
    n.channel = e.channel;
    n.key = e.key;
    n.velocity = std::clamp(static_cast<double>(e.velocity), 0.0, 1.0);
}

void add_midi(BlockEvents& events, const uint8_t (&bytes)[3], uint32_t time) {
    auto& m = events.add().midi;
    m.header = header(sizeof(clap::clap_event_midi_t), time, clap::CLAP_EVENT_MIDI);
    m.port_index = 0;
    m.data[0] = bytes[0];
    m.data[1] = bytes[1];
    m.data[2] = bytes[2];
}

// Notes as MIDI bytes, for a note port that speaks only MIDI.
void note_as_midi(const ScoreEvent& e, uint8_t (&bytes)[3]) {
    const bool on = e.kind == ScoreEventKind::note_on;
    // Example: velocity 0.5 gives lround(63.5) = 64. Velocity 0.003 gives 0, which is raised to 1
    // for a note on.
    int velocity = static_cast<int>(std::lround(std::clamp(e.velocity, 0.0f, 1.0f) * 127.0f));
    if (on) velocity = std::max(velocity, 1);  // a MIDI note on with velocity 0 is a release
    // The channel keeps its low four bits in the status byte and the key keeps seven bits, so
    // larger values are masked rather than spilling into other bits.
    bytes[0] = static_cast<uint8_t>((on ? 0x90 : 0x80) | (e.channel & 0x0F));
    bytes[1] = e.key & 0x7F;
    bytes[2] = static_cast<uint8_t>(velocity);
}

clap::clap_event_transport_t transport_at(const Score& score, double seconds) {
    clap::clap_event_transport_t t{};
    t.header = header(sizeof(clap::clap_event_transport_t), 0, clap::CLAP_EVENT_TRANSPORT);
    t.flags = clap::CLAP_TRANSPORT_HAS_TEMPO | clap::CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
              clap::CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | clap::CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
              clap::CLAP_TRANSPORT_IS_PLAYING;
    const double beats = beats_at(score, seconds);
    t.tempo = tempo_at(score, seconds);
    t.song_pos_beats =
        static_cast<clap::clap_beattime>(std::llround(beats * clap::CLAP_BEATTIME_FACTOR));
    t.song_pos_seconds =
        static_cast<clap::clap_sectime>(std::llround(seconds * clap::CLAP_SECTIME_FACTOR));
    t.tsig_num = score.time_sig_num;
    t.tsig_denom = score.time_sig_den;
    // Beats here are quarter notes: 6/8 gives 6 * 4 / 8 = 3 per bar. A zero denominator is read as
    // 1.
    const double beats_per_bar =
        score.time_sig_num * 4.0 / std::max<uint16_t>(score.time_sig_den, 1);
    // The small epsilon keeps a position exactly on a bar line, computed as 5.9999999 beats in
    // 3/4, from landing in the previous bar. Bars count from 0.
    const double bar = std::floor(beats / beats_per_bar + 1e-9);
    // Clamped so the conversion to int32 stays in range for a very long position.
    t.bar_number = static_cast<int32_t>(std::min(bar, 2e9));
    t.bar_start = static_cast<clap::clap_beattime>(
        std::llround(bar * beats_per_bar * clap::CLAP_BEATTIME_FACTOR));
    return t;
}

}  // namespace

std::expected<RenderReport, std::string> render_score(ClapPlugin& plugin, const Score& score,
                                                      const RenderPlan& plan, WavWriter& out,
                                                      const ProgressFn& progress) {
    const Clock::time_point wall_start = Clock::now();
    RenderReport report;

    TailGateConfig gate_config;
    // A fixed length puts the music end and the cap at the same frame, leaving no tail. Otherwise
    // the tail may run up to tail_cap_seconds past the score's end.
    if (plan.seconds) {
        gate_config.music_end = frame_of(*plan.seconds, plan.sample_rate);
        gate_config.cap_end = gate_config.music_end;
    } else {
        gate_config.music_end = frame_of(score.end_seconds, plan.sample_rate);
        gate_config.cap_end =
            gate_config.music_end + frame_of(plan.tail_cap_seconds, plan.sample_rate);
    }
    gate_config.quiet_frames = frame_of(plan.quiet_seconds, plan.sample_rate);
    gate_config.margin_frames = frame_of(plan.margin_seconds, plan.sample_rate);
    // Each block the gate passes on is measured for both channels before it is written; a write
    // error goes back to the push that caused it.
    TailGate gate(gate_config, [&](std::span<const float> l, std::span<const float> r) {
        report.left.add(l);
        report.right.add(r);
        return out.write(l, r);
    });
    // The total handed to progress: the fixed length, or else the score's end plus one quiet
    // stretch, bounded by the cap.
    const uint64_t expected_total =
        plan.seconds
            ? gate_config.cap_end
            : std::min(gate_config.cap_end, gate_config.music_end + gate_config.quiet_frames);

    if (auto a = plugin.activate(plan.sample_rate, plan.block); !a)
        return std::unexpected(a.error());
    // Read after activation. That many leading frames of the plug-in's output are discarded below.
    report.latency = plugin.latency();

    EventSchedule schedule(score, plan.sample_rate);
    std::atomic<uint64_t> rendered{0};
    std::mutex done_mutex;
    std::condition_variable done_cv;
    bool done = false;
    std::expected<void, std::string> result;

    // The audio thread: start processing, run every block, stop processing.
    std::thread audio([&] {
        auto run = [&]() -> std::expected<void, std::string> {
            const uint32_t channels = plugin.output_channels();
            // One zeroed buffer per output channel, one block long, reused for every block.
            std::vector<std::vector<float>> buffers(channels, std::vector<float>(plan.block, 0.0f));
            std::vector<float*> pointers(channels);
            for (uint32_t c = 0; c < channels; ++c) pointers[c] = buffers[c].data();
            clap::clap_audio_buffer_t output{pointers.data(), nullptr, channels, 0, 0};
            BlockEvents events;
            // Output events from the plug-in are accepted and discarded.
            const clap::clap_output_events_t out_events{
                nullptr, [](const clap::clap_output_events_t*, const clap::clap_event_header_t*) {
                    return true;
                }};

            // start_processing, process and stop_processing all run on this thread.
            if (!plugin.start_processing()) {
                const std::string why = plugin.take_log();
                return std::unexpected("plug-in refused to start processing" +
                                       (why.empty() ? "" : " (plug-in says: " + why + ")"));
            }
            const uint64_t latency = report.latency;
            uint64_t frame = 0;  // frames given to the plug-in so far
            while (!gate.done()) {
                // While latency frames are still owed, the block asks for that many extra so that
                // the kept part still covers frames_left. Example: latency 64, block 512, 1000
                // frames left gives n = 512, and the first 64 samples are dropped.
                const uint64_t skip_left = frame < latency ? latency - frame : 0;
                const uint32_t n = static_cast<uint32_t>(
                    std::min<uint64_t>(plan.block, gate.frames_left() + skip_left));

                events.clear();
                // Parameter values from the plan are sent once, at time 0 of the first block. Note
                // id, port, channel and key are all -1, so each value applies to the parameter as
                // a whole.
                if (frame == 0) {
                    for (const ParamValue& p : plan.params) {
                        auto& e = events.add().param;
                        e.header = header(sizeof(clap::clap_event_param_value_t), 0,
                                          clap::CLAP_EVENT_PARAM_VALUE);
                        e.param_id = p.id;
                        e.cookie = nullptr;
                        e.note_id = -1;
                        e.port_index = -1;
                        e.channel = -1;
                        e.key = -1;
                        e.value = p.value;
                    }
                }
                // take_block gives the events that fall in frames [frame, frame + n); each event's
                // time is its offset within the block.
                for (const ScheduledEvent& s : schedule.take_block(frame, n)) {
                    const uint32_t time = static_cast<uint32_t>(s.frame - frame);
                    // Score MIDI is dropped and counted when the plug-in takes no MIDI. Notes go
                    // as CLAP note events, or as MIDI bytes when the note port speaks only MIDI.
                    if (s.event.kind == ScoreEventKind::midi) {
                        if (plugin.takes_midi())
                            add_midi(events, s.event.midi, time);
                        else
                            ++report.midi_dropped;
                    } else if (plugin.notes_as_clap()) {
                        add_note(events, s.event, time);
                    } else {
                        uint8_t bytes[3];
                        note_as_midi(s.event, bytes);
                        add_midi(events, bytes, time);
                    }
                }

                // The transport describes the first frame of the block.
                const clap::clap_event_transport_t transport =
                    transport_at(score, static_cast<double>(frame) / plan.sample_rate);
                // Only the n frames this block uses are cleared.
                for (auto& b : buffers) std::fill(b.begin(), b.begin() + n, 0.0f);
                clap::clap_process_t process{};
                process.steady_time = static_cast<int64_t>(frame);
                process.frames_count = n;
                process.transport = &transport;
                process.audio_inputs = nullptr;
                process.audio_outputs = &output;
                process.audio_inputs_count = 0;
                process.audio_outputs_count = 1;
                process.in_events = events.list();
                process.out_events = &out_events;

                const Clock::time_point t0 = Clock::now();
                const clap::clap_process_status status = plugin.process(process);
                report.process_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
                // Processing is stopped before returning, and the plug-in's log text is added to
                // the message.
                if (status == clap::CLAP_PROCESS_ERROR) {
                    plugin.stop_processing();
                    std::string why = plugin.take_log();
                    return std::unexpected(
                        format_text("plug-in failed to process the block at {} s{}",
                                    static_cast<double>(frame) / plan.sample_rate,
                                    why.empty() ? std::string() : " (plug-in says: " + why + ")"));
                }

                // Once the latency is used up, skip is 0. In an early block it can cover the whole
                // block, which pushes empty spans.
                const uint32_t skip = static_cast<uint32_t>(std::min<uint64_t>(skip_left, n));
                const float* left = buffers[0].data() + skip;
                // A plug-in with one output channel feeds that channel to both left and right.
                const float* right = buffers[channels > 1 ? 1 : 0].data() + skip;
                if (auto w = gate.push(std::span(left, n - skip), std::span(right, n - skip)); !w) {
                    plugin.stop_processing();
                    return w;
                }
                frame += n;
                // Published for the progress loop on the calling thread; relaxed ordering is
                // enough for a value that is only displayed.
                rendered.store(gate.rendered(), std::memory_order_relaxed);
            }
            plugin.stop_processing();
            // finish runs after stop_processing, and its result becomes the thread's result.
            return gate.finish();
        };
        auto r = run();
        // result and done are written under the mutex, so the waiting thread sees both once it is
        // notified.
        std::lock_guard lock(done_mutex);
        result = std::move(r);
        done = true;
        done_cv.notify_one();
    });

    {
        std::unique_lock lock(done_mutex);
        // Each 100 ms timeout without completion reports progress, so the callback runs only on
        // the calling thread.
        while (!done_cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) {
            if (progress) progress(rendered.load(std::memory_order_relaxed), expected_total);
        }
    }
    audio.join();
    // Deactivation waits until the audio thread has ended, and it also happens when rendering
    // failed.
    plugin.deactivate();
    if (!result) return std::unexpected(result.error());

    // The report's frame count is what the gate kept.
    report.frames = gate.kept();
    report.wall_seconds = std::chrono::duration<double>(Clock::now() - wall_start).count();
    return report;
}

}  // namespace ostrel::render
