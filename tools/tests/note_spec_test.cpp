/*
 * Checks parse_note_spec, which reads a comma-separated list of key:velocity:start:duration notes
 * into a score of note on and note off events sorted by time. Valid lists give two events per note
 * and end at the latest note end. When a key is struck again at another note's end, its release
 * sorts first. Each invalid list gives an error that names the fault.
 */
#include "tools/render/note_spec.h"

#include <gtest/gtest.h>

namespace ostrel::render {
namespace {

TEST(NoteSpec, ValidListsBecomeSortedNotes) {
    struct Case {
        const char* text;
        std::size_t notes;
        double end;
    };
    // Spaces around fields are accepted and a start may carry a plus sign; end is the latest start
    // plus duration, for example 2.25 + 0.25 = 2.5 and 1 + 3 = 4.
    const Case cases[] = {
        {"60:100:0:1", 1, 1.0},
        {"60:100:0:1,64:90:0.5:1.5", 2, 2.0},
        {" 60 : 100 : 0 : 1 , 67:127:2.25:0.25", 2, 2.5},
        {"0:0:0:0.001,127:127:+1:3", 2, 4.0},
    };
    for (const Case& c : cases) {
        auto score = parse_note_spec(c.text);
        ASSERT_TRUE(score) << c.text << ": " << score.error();
        EXPECT_EQ(score->events.size(), 2 * c.notes) << c.text;
        EXPECT_DOUBLE_EQ(score->end_seconds, c.end) << c.text;
        for (std::size_t i = 1; i < score->events.size(); ++i)
            EXPECT_LE(score->events[i - 1].seconds, score->events[i].seconds) << c.text;
    }

    // The notes are listed out of order and come back sorted by start; velocity 127 scales to
    // exactly 1.0.
    auto score = parse_note_spec("64:90:0.5:1.5,60:127:0:1");
    ASSERT_TRUE(score);
    const auto& ev = score->events;
    EXPECT_EQ(ev[0].kind, ScoreEventKind::note_on);
    EXPECT_EQ(ev[0].key, 60);
    EXPECT_FLOAT_EQ(ev[0].velocity, 1.0f);
    EXPECT_EQ(ev[1].key, 64);
    EXPECT_NEAR(ev[1].velocity, 90 / 127.0f, 1e-6);
    EXPECT_DOUBLE_EQ(ev[1].seconds, 0.5);
    EXPECT_EQ(ev[2].kind, ScoreEventKind::note_off);
    EXPECT_EQ(ev[2].key, 60);
    // Key 64 ends at 0.5 + 1.5 = 2.0 s.
    EXPECT_DOUBLE_EQ(ev[3].seconds, 2.0);
}

TEST(NoteSpec, ARestruckKeyIsReleasedFirst) {
    // The second note ends at 1.0 s just as the first starts; its note off must come before the
    // note on.
    auto score = parse_note_spec("60:100:1:1,60:100:0:1");
    ASSERT_TRUE(score);
    ASSERT_EQ(score->events.size(), 4u);
    EXPECT_EQ(score->events[1].kind, ScoreEventKind::note_off);
    EXPECT_EQ(score->events[2].kind, ScoreEventKind::note_on);
    EXPECT_DOUBLE_EQ(score->events[2].seconds, 1.0);
}

TEST(NoteSpec, InvalidListsNameTheNoteAndTheFault) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Note numbers in messages count from 1, and 3599 + 2 = 3601 s goes past the 3600 s limit.
    const Case cases[] = {
        {"", "empty"},
        {"  ", "empty"},
        {"60:100:0", "expected key:velocity:start:duration"},
        {"60:100:0:1:2", "expected key:velocity:start:duration"},
        {"60:100:0:1,", "note 2"},
        {"60:100:0:1,,64:1:0:1", "note 2"},
        {"128:100:0:1", "key must be"},
        {"-1:100:0:1", "key must be"},
        {"C4:100:0:1", "key must be"},
        {"60.5:100:0:1", "key must be"},
        {"60:128:0:1", "velocity must be"},
        {"60::0:1", "velocity must be"},
        {"60:100:-0.5:1", "start must be"},
        {"60:100:x:1", "start must be"},
        {"60:100:1e3:1", "start must be"},
        {"60:100:0:0", "duration must be"},
        {"60:100:0:-1", "duration must be"},
        {"60:100:0:nan", "duration must be"},
        {"60:100:0:inf", "duration must be"},
        {"60:100:3599:2", "ends after 3600"},
    };
    for (const Case& c : cases) {
        auto score = parse_note_spec(c.text);
        ASSERT_FALSE(score) << c.text;
        EXPECT_NE(score.error().find(c.message), std::string::npos)
            << c.text << ": " << score.error();
    }
}

}  // namespace
}  // namespace ostrel::render
