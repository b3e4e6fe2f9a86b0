/*
 * Checks how CLAP input events are turned into engine-side values. note_event turns note and MIDI
 * headers into NoteEvent kinds. param_value maps a param-value header through ParamIds to a table
 * index and a value fitted to the spec. EventBatcher splits a block into batches at event times.
 * Each test builds raw CLAP structs by hand, passes only their headers, and compares the results
 * case by case.
 */
#include "quillet-clap/events.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/event_lists.h"

namespace quillet::clap {
namespace {

using bridge::NoteKind;

// Builds a note event at time 0 in the core event space with note_id -1; the header's size is the
// full struct's size.
clap_event_note_t note(uint16_t type, int16_t port, int16_t channel, int16_t key, double vel) {
    clap_event_note_t e{};
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    e.note_id = -1;
    e.port_index = port;
    e.channel = channel;
    e.key = key;
    e.velocity = vel;
    return e;
}

TEST(NoteEventFromClap, AcceptsOnlyAddressedNotes) {
    struct Case {
        clap_event_note_t event;
        NoteKind kind;
        float velocity;
    };
    // Accepted notes use port 0 or -1, channel 0–15 and key 0–127. Velocity is clamped into 0..1,
    // so 1.5 becomes 1.0 and -0.2 becomes 0.0. A choke becomes NoteOff with velocity 0, while note
    // end, expression and any other type give None.
    const Case cases[] = {
        {note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.5), NoteKind::NoteOn, 0.5f},
        {note(CLAP_EVENT_NOTE_ON, -1, 15, 127, 1.5), NoteKind::NoteOn, 1.0f},  // clamped
        {note(CLAP_EVENT_NOTE_ON, 0, 0, 0, -0.2), NoteKind::NoteOn, 0.0f},
        {note(CLAP_EVENT_NOTE_OFF, 0, 3, 64, 0.25), NoteKind::NoteOff, 0.25f},
        {note(CLAP_EVENT_NOTE_CHOKE, 0, 3, 64, 0.9), NoteKind::NoteOff, 0.0f},
        {note(CLAP_EVENT_NOTE_ON, 0, -1, 60, 0.5), NoteKind::None, 0.0f},  // wildcard channel
        {note(CLAP_EVENT_NOTE_ON, 0, 0, -1, 0.5), NoteKind::None, 0.0f},   // wildcard key
        {note(CLAP_EVENT_NOTE_ON, 1, 0, 60, 0.5), NoteKind::None, 0.0f},   // second port
        {note(CLAP_EVENT_NOTE_ON, 0, 16, 60, 0.5), NoteKind::None, 0.0f},
        {note(CLAP_EVENT_NOTE_ON, 0, 0, 128, 0.5), NoteKind::None, 0.0f},
        {note(CLAP_EVENT_NOTE_END, 0, 0, 60, 0.5), NoteKind::None, 0.0f},
        {note(CLAP_EVENT_NOTE_EXPRESSION, 0, 0, 60, 0.5), NoteKind::None, 0.0f},
        {note(CLAP_EVENT_PARAM_GESTURE_BEGIN, 0, 0, 60, 0.5), NoteKind::None, 0.0f},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Only the header is passed in; key and channel are compared only for cases that were
        // accepted.
        const auto e = note_event(cases[i].event.header);
        EXPECT_EQ(e.kind, cases[i].kind) << "case " << i;
        if (e.kind != NoteKind::None) {
            EXPECT_EQ(e.velocity, cases[i].velocity) << "case " << i;
            EXPECT_EQ(e.key, cases[i].event.key);
            EXPECT_EQ(e.channel, cases[i].event.channel);
        }
    }
    // A space id other than the core one is rejected, even for an otherwise valid note on.
    auto other_space = note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.5);
    other_space.header.space_id = 7;
    EXPECT_EQ(note_event(other_space.header).kind, NoteKind::None);
}

TEST(NoteEventFromClap, MidiOnlyOnPortZero) {
    clap_event_midi_t m{};
    m.header = {sizeof m, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    // 0x90 is a MIDI note-on on channel 0, and velocity 100 maps to 100/127. Setting the velocity
    // byte to 0 turns the same message into a note off.
    m.data[0] = 0x90;
    m.data[1] = 60;
    m.data[2] = 100;
    auto e = note_event(m.header);
    EXPECT_EQ(e.kind, NoteKind::NoteOn);
    EXPECT_EQ(e.key, 60);
    EXPECT_FLOAT_EQ(e.velocity, 100.0f / 127.0f);
    m.data[2] = 0;
    EXPECT_EQ(note_event(m.header).kind, NoteKind::NoteOff);
    m.port_index = 1;
    EXPECT_EQ(note_event(m.header).kind, NoteKind::None);
}

constexpr std::string_view kLabels[] = {"a", "b", "c", "d", "e", "f"};

TEST(ParamValueFromClap, LooksUpAndClamps) {
    bridge::ParamSpec list;
    list.kind = bridge::ParamKind::Choices;
    list.labels = kLabels;
    list.name = "List";
    list.min = 0;
    list.max = 5;
    list.clap_id = 9;
    bridge::ParamSpec cont;
    cont.name = "Cont";
    cont.min = -1;
    cont.max = 1;
    cont.clap_id = 2;
    const bridge::ParamSpec table[] = {list, cont};
    const auto ids = ParamIds::build(table);
    ASSERT_TRUE(ids.has_value());

    clap_event_param_value_t e{};
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = 9;
    e.value = 3.6;
    // The result carries the table position, not the CLAP id: id 9 is index 0 and id 2 is index 1.
    auto c = param_value(e.header, *ids, table);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->index, 0u);
    EXPECT_EQ(c->value, 4.0f);

    e.param_id = 2;
    e.value = 7.0;
    c = param_value(e.header, *ids, table);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->index, 1u);
    EXPECT_EQ(c->value, 1.0f);

    for (clap_id bad : {0u, 1u, 3u, CLAP_INVALID_ID}) {
        e.param_id = bad;
        EXPECT_FALSE(param_value(e.header, *ids, table).has_value()) << bad;
    }
    e.param_id = 2;
    e.header.type = CLAP_EVENT_PARAM_MOD;
    EXPECT_FALSE(param_value(e.header, *ids, table).has_value());
}

// Adds one MIDI event per time, in the order given, and collects every batch that next yields
// until it returns false.
std::vector<Batch> batches(const std::vector<uint32_t>& times, uint32_t frames) {
    clap_test::InputEvents in;
    for (uint32_t t : times) in.midi(t, 0, 0xB0, 1, 2);
    EventBatcher batcher(in.list(), frames);
    std::vector<Batch> out;
    Batch b;
    while (batcher.next(b)) out.push_back(b);
    return out;
}

struct BatchCase {
    std::vector<uint32_t> times;
    uint32_t frames;
    // (first event, count, range start, range end)
    std::vector<std::array<uint32_t, 4>> want;
};

TEST(EventBatcher, CutsAtEventTimes) {
    // A batch holds the events at its start time and runs until the next event time. For example,
    // {0,0,100,300} over 256 frames gives events 0–1 on 0..100, event 2 on 100..256, and event 3,
    // past the end, in the empty range 256..256. When the first event is later than 0, the first
    // batch starts at 0 with no events. No events at all gives one batch over the whole block.
    const BatchCase cases[] = {
        {{0, 0, 100, 300}, 256, {{0, 2, 0, 100}, {2, 1, 100, 256}, {3, 1, 256, 256}}},
        {{64}, 128, {{0, 0, 0, 64}, {0, 1, 64, 128}}},
        {{}, 32, {{0, 0, 0, 32}}},
        {{5, 5, 5}, 8, {{0, 0, 0, 5}, {0, 3, 5, 8}}},
        {{0, 7}, 8, {{0, 1, 0, 7}, {1, 1, 7, 8}}},
        // Times going backwards join the latest time: nothing is rendered twice.
        {{10, 4, 20}, 32, {{0, 0, 0, 10}, {0, 2, 10, 20}, {2, 1, 20, 32}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto got = batches(cases[i].times, cases[i].frames);
        ASSERT_EQ(got.size(), cases[i].want.size()) << "case " << i;
        for (std::size_t k = 0; k < got.size(); ++k) {
            const auto [start, end] = batch_range(got[k], cases[i].frames);
            const std::array<uint32_t, 4> have{got[k].first_event, got[k].event_count, start, end};
            EXPECT_EQ(have, cases[i].want[k]) << "case " << i << " batch " << k;
        }
    }
}

}  // namespace
}  // namespace quillet::clap
