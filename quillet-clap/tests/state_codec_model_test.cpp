// The save and load paths end to end on the editor's side: model values go into a blob, and a
// decoded blob goes back into a model as a whole patch.
#include <gtest/gtest.h>

#include <array>

#include "quillet-clap/state_codec.h"
#include "quillet-model/model.h"

namespace quillet::clap {
namespace {

constexpr uint32_t kParams = 335;
constexpr std::string_view kLabels[] = {"A", "B", "C", "D", "E"};

// Every third parameter is a five-way list; ids are the indices shifted by 10, so a reader
// that took positions for ids would load the wrong parameters.
const std::array<bridge::ParamSpec, kParams>& table() {
    static const auto t = [] {
        std::array<bridge::ParamSpec, kParams> specs{};
        for (uint32_t i = 0; i < kParams; ++i) {
            auto& s = specs[i];
            s.clap_id = i + 10;
            if (i % 3 == 0) {
                s.kind = bridge::ParamKind::Choices;
                s.labels = kLabels;
                s.max = 4.0f;
                s.default_value = 1.0f;
            } else {
                s.min = -50.0f;
                s.max = 50.0f;
                s.default_value = static_cast<float>(i % 11);
            }
        }
        return specs;
    }();
    return t;
}

std::optional<uint32_t> ids(uint32_t id) {
    return id >= 10 && id < 10 + kParams ? std::optional<uint32_t>(id - 10) : std::nullopt;
}

Model load(std::span<const uint8_t> blob) {
    auto model = Model::create(table());
    EXPECT_TRUE(model.has_value());
    // Something to lose: a stray edit and an undo entry from before the load.
    Edit e = model->edit(Source::Editor);
    e.begin(5);
    e.set(5, 33.0f);
    e.end(5);
    const auto state = decode(blob, ids);
    EXPECT_TRUE(state.has_value());
    std::vector<std::pair<uint32_t, float>> pairs;
    for (const IndexedValue& v : state->values) pairs.emplace_back(v.index, v.value);
    model->handle_host_patch(pairs);
    EXPECT_TRUE(model->undo_stack().undo_entries().empty());
    return std::move(*model);
}

TEST(StateCodecModel, ASavedModelLoadsIntoAFreshOneWithIdenticalValues) {
    auto saved = Model::create(table());
    ASSERT_TRUE(saved.has_value());
    Edit e = saved->edit(Source::Editor);
    for (uint32_t i = 0; i < kParams; i += 7) {
        e.begin(i);
        e.set(i, static_cast<float>(i) * 0.37f - 20.0f);
        e.end(i);
    }
    const std::vector<TextPair> ui = {{"page.op", "1"}};
    const auto blob = encode(table(), saved->values(), ui, 1.5f);
    EXPECT_EQ(blob.size(), 2700u + 4 + 7 + 1);

    const Model loaded = load(blob);
    for (uint32_t i = 0; i < kParams; ++i) ASSERT_EQ(loaded.get(i), saved->get(i)) << i;
}

TEST(StateCodecModel, AVersionOneBlobSetsItsEntriesAndDefaultsTheRest) {
    // Ids 197 and 10 are entries 187 and 0; the list value is rounded when the model applies it.
    std::vector<uint8_t> blob = {'Q', 'L', 'T', 'S', 1, 0, 0, 0, 2, 0, 0, 0};
    auto put = [&](uint32_t v) {
        for (int s = 0; s < 32; s += 8) blob.push_back(static_cast<uint8_t>(v >> s));
    };
    put(197);
    put(std::bit_cast<uint32_t>(12.5f));
    put(10);
    put(std::bit_cast<uint32_t>(3.6f));
    ASSERT_EQ(blob.size(), 28u);

    const Model loaded = load(blob);
    EXPECT_EQ(loaded.get(187), 12.5f);
    EXPECT_EQ(loaded.get(0), 4.0f);  // a list: rounded
    for (uint32_t i = 1; i < kParams; ++i) {
        if (i != 187) {
            ASSERT_EQ(loaded.get(i), table()[i].default_value) << i;
        }
    }
}

}  // namespace
}  // namespace quillet::clap
