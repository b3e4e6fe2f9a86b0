/*
 * Checks sync_index_for, which turns a parameter's free-running value into a tempo-division index,
 * and sync_partner_clap_id, which maps a parameter ID to a partner ID or to nothing. Fixed cases,
 * a monotonic sweep and a lookup in kTempoDivisions's labels pin the expected results.
 */
#include "ostrel/engine/tempo_sync.h"

#include <gtest/gtest.h>

#include <limits>

#include "ostrel/engine/param_index.h"
#include "tolvane-dsp/tempo_divisions.h"

namespace ostrel::engine {
namespace {

TEST(TempoSync, IndexFollowsTheKnobTravel) {
    struct Case {
        std::size_t index;
        float v;
        int division;
    };
    // Each case is a parameter index, a value and the expected division. Values past either end
    // clamp to 0 or 17, NaN gives 0 and +infinity gives 17. Indices outside the synced set give 0
    // whatever the value: the raw 209 and 5000 here, and kModEnvDelay.
    for (const Case& c :
         std::initializer_list<Case>{{idx::kLfo1Rate, 0.01f, 0},
                                     {idx::kLfo1Rate, 2.0f, 9},
                                     {idx::kLfo1Rate, 50.0f, 17},
                                     {idx::kLfo1Rate, 500.0f, 17},
                                     {idx::kLfo1Rate, -1.0f, 0},
                                     {idx::kLfo2Rate, 2.0f, 9},
                                     {idx::kLfo2Rate, std::numeric_limits<float>::infinity(), 17},
                                     {idx::kLfo2Rate, std::numeric_limits<float>::quiet_NaN(), 0},
                                     {idx::kDelayTime, 1.0f, 0},
                                     {idx::kDelayTime, 100.0f, 9},
                                     {idx::kDelayTime, 4000.0f, 17},
                                     {idx::kGlideTime, 2000.0f, 17},
                                     {idx::kAlgo, 32.0f, 17},
                                     {idx::kAlgo, 1.0f, 0},
                                     {209, 3.0f, 0},
                                     {idx::kModEnvDelay, 4000.0f, 0},
                                     {5000, 1.0f, 0}}) {
        EXPECT_EQ(sync_index_for(c.index, c.v), c.division) << c.index << " " << c.v;
    }
    // The expected labels tie the numbers to the table: index 0 is labelled 1/1 and index 17 is
    // labelled 1/32T.
    EXPECT_EQ(tolvane::dsp::kTempoDivisions[sync_index_for(idx::kLfo1Rate, 0.01f)].label, "1/1");
    EXPECT_EQ(tolvane::dsp::kTempoDivisions[sync_index_for(idx::kDelayTime, 4000.0f)].label,
              "1/32T");
    int last = 0;
    for (int step = 0; step <= 1000; ++step) {
        // The sweep takes LFO 1 from 0.01 to 50 Hz in 1001 even steps, so step 500 is 25.005 Hz.
        // The division index must never fall as the rate rises, and must stay at or below 17.
        const float hz = 0.01f + (50.0f - 0.01f) * static_cast<float>(step) / 1000.0f;
        const int d = sync_index_for(idx::kLfo1Rate, hz);
        EXPECT_GE(d, last);
        EXPECT_LE(d, 17);
        last = d;
    }
}

// Only 170, 173 and 135 have partners here. Their partners 171, 174 and 138 map to nothing, so the
// mapping runs one way. Unknown IDs, including 0 and the largest 32-bit value, also give nullopt.
TEST(TempoSync, PartnerSwitches) {
    EXPECT_EQ(sync_partner_clap_id(170), 171u);
    EXPECT_EQ(sync_partner_clap_id(173), 174u);
    EXPECT_EQ(sync_partner_clap_id(135), 138u);
    for (std::uint32_t id : {0u, 138u, 171u, 174u, 196u, 334u, 0xFFFFFFFFu}) {
        EXPECT_EQ(sync_partner_clap_id(id), std::nullopt) << id;
    }
}

}  // namespace
}  // namespace ostrel::engine
