/*
 * Checks LateParams, which owns indices 331 to 334 and maps them onto quality_high, mod_env_delay,
 * mod_env_hold and delay_colour. Each set either applies the value at once, to its own current
 * state and to the passed snapshot, or, when the patch-change flag is true, parks it in a pending
 * slot that apply_pending later moves into current state. copy_into then writes the applied values
 * into a snapshot.
 */
#include "ostrel/engine/late_params.h"

#include <gtest/gtest.h>

#include <limits>

#include "ostrel/engine/engine_params.h"

namespace ostrel::engine {
namespace {

TEST(LateParams, AppliedAtOnceWithoutAPatchChange) {
    struct Case {
        std::size_t index;
        float v;
        bool quality;
        float delay, hold, colour;
    };
    // Traced from the table: 331 turns Quality high at 0.5 and above (0.49 stays low), 332 is
    // capped at 4000, 333 clamps a negative hold to 0, and 334 passes -0.4 but clamps 3 to 1.
    for (const Case& c : std::initializer_list<Case>{{331, 1, true, 0, 0, 0},
                                                     {331, 0.5f, true, 0, 0, 0},
                                                     {331, 0.49f, false, 0, 0, 0},
                                                     {332, 250, false, 250, 0, 0},
                                                     {332, 9000, false, 4000, 0, 0},
                                                     {333, 40, false, 0, 40, 0},
                                                     {333, -5, false, 0, 0, 0},
                                                     {334, -0.4f, false, 0, 0, -0.4f},
                                                     {334, 3, false, 0, 0, 1}}) {
        LateParams late;
        EngineParams snap;
        // With no patch change the value lands in both late.current() and snap at once, and
        // nothing is left pending.
        EXPECT_TRUE(late.set(c.index, c.v, false, snap));
        SCOPED_TRACE(testing::Message() << c.index << " " << c.v);
        EXPECT_EQ(late.current().quality_high, c.quality);
        EXPECT_EQ(late.current().mod_env_delay, c.delay);
        EXPECT_EQ(late.current().mod_env_hold, c.hold);
        EXPECT_EQ(late.current().delay_colour, c.colour);
        EXPECT_EQ(snap.mod_env_delay, c.delay);
        EXPECT_EQ(snap.mod_env_hold, c.hold);
        EXPECT_EQ(snap.delay.colour, c.colour);
        EXPECT_FALSE(late.pending(c.index));
    }
}

TEST(LateParams, HeldDuringAPatchChangeAndAppliedWhenItCompletes) {
    LateParams late;
    EngineParams snap;
    snap.mod_env_delay = 7.0f;
    // While a patch change runs, set still returns true, but neither the current state nor the
    // snapshot moves; snap keeps the 7 it was given.
    EXPECT_TRUE(late.set(331, 1, true, snap));
    EXPECT_TRUE(late.set(332, 100, true, snap));
    EXPECT_TRUE(late.set(332, 300, true, snap));  // the latest pending value wins
    EXPECT_TRUE(late.set(334, 0.5f, true, snap));
    EXPECT_FALSE(late.current().quality_high);
    EXPECT_EQ(late.current().mod_env_delay, 0.0f);
    EXPECT_EQ(snap.mod_env_delay, 7.0f);
    EXPECT_TRUE(late.pending(331));
    EXPECT_TRUE(late.pending(332));
    EXPECT_FALSE(late.pending(333));
    EXPECT_TRUE(late.pending(334));

    // Moves every pending slot into current state and clears the flags; index 333 was never set,
    // so its hold stays 0.
    late.apply_pending();
    EXPECT_TRUE(late.current().quality_high);
    EXPECT_EQ(late.current().mod_env_delay, 300.0f);
    EXPECT_EQ(late.current().mod_env_hold, 0.0f);
    EXPECT_EQ(late.current().delay_colour, 0.5f);
    for (std::size_t i = 331; i <= 334; ++i) EXPECT_FALSE(late.pending(i));
    // apply_pending touches only LateParams, so the snapshot catches up only through this explicit
    // copy.
    late.copy_into(snap);
    EXPECT_EQ(snap.mod_env_delay, 300.0f);
    EXPECT_EQ(snap.delay.colour, 0.5f);

    // A value applied at once after the change is not overwritten by a stale pending slot.
    late.set(331, 0, false, snap);
    late.apply_pending();
    EXPECT_FALSE(late.current().quality_high);
}

TEST(LateParams, OtherIndicesAndNaNAreRefused) {
    LateParams late;
    EngineParams snap;
    // Indices just outside the 331 to 334 band, and far below it, are refused.
    for (std::size_t i : {0u, 208u, 330u, 335u}) EXPECT_FALSE(late.set(i, 1, false, snap)) << i;
    // A NaN is accepted, since set returns true, but it is neither stored nor parked, whatever the
    // patch-change flag.
    EXPECT_TRUE(late.set(333, std::numeric_limits<float>::quiet_NaN(), false, snap));
    EXPECT_TRUE(late.set(333, std::numeric_limits<float>::quiet_NaN(), true, snap));
    EXPECT_FALSE(late.pending(333));
    EXPECT_EQ(late.current().mod_env_hold, 0.0f);
    EXPECT_FALSE(LateParams::is_late(330));
    EXPECT_TRUE(LateParams::is_late(331));
    EXPECT_TRUE(LateParams::is_late(334));
    EXPECT_FALSE(LateParams::is_late(335));
}

}  // namespace
}  // namespace ostrel::engine
