/*
 * Checks the built-in factory preset table against a fixed expectation. It covers the order and
 * names, the exact text layout of each preset, that every stored value parses and applies bit for
 * bit within its parameter's range, that names and comments are unique, and that each preset's
 * prose comment agrees with its stored values. Texts go through quillet::parse. The parsed values
 * are then compared line by line with the text, written back through to_text, passed to
 * values_for, or spread by id into a full-length vector that the comment checks read through the
 * engine's parameter indices.
 */
#include "ostrel/src/factory_presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ostrel/engine/param_index.h"
#include "ostrel/src/param_table.h"

namespace ostrel {
namespace {

namespace idx = engine::idx;

// Parameter ids 0 to 333 each get one line after the six header lines, so a preset text has 340
// lines. Delay Colour has no line, which is why the applied-value test expects its default.
constexpr std::size_t kListed = 334;  // p0..p333; Delay Colour (334) is not listed

// The factory table as it must appear: category, then name.
const std::vector<std::pair<std::string, std::string>> kExpected = {
    {"Bass", "Rubber Band"},    {"Bass", "Tar Pit"},           {"Bass", "Thumbprint"},
    {"Bass", "Undertow"},       {"Bass", "Wire Fence"},        {"Bell", "Angelus"},
    {"Bell", "Campanile"},      {"Bell", "Ice Field"},         {"Bell", "Rosewood"},
    {"Bell", "Tin Roof"},       {"Brass", "Aerosol"},          {"Brass", "Clarion"},
    {"Brass", "Hunting Party"}, {"Brass", "Lacquer"},          {"Brass", "Shout Chorus"},
    {"Brass", "Slide Rule"},    {"Ensemble", "Bellows"},       {"Ensemble", "Close Harmony"},
    {"Ensemble", "Consort"},    {"Ensemble", "Diapason"},      {"Ensemble", "Foundry"},
    {"Ensemble", "Horsehair"},  {"Ensemble", "Sackbut"},       {"Keys", "Bakelite"},
    {"Keys", "Cold Storage"},   {"Keys", "Electric Boogaloo"}, {"Keys", "Glass House"},
    {"Keys", "Ivory Dust"},     {"Keys", "Reed Room"},         {"Lead", "Bell Jar"},
    {"Lead", "Chalumeau"},      {"Lead", "Draughtsman"},       {"Lead", "Floodlight"},
    {"Lead", "Organum"},        {"Lead", "Solo Lead"},         {"Lead", "Vertigo"},
    {"Pad", "Choirloft"},       {"Pad", "Continental Drift"},  {"Pad", "Slow Weather"},
    {"Pad", "Snowblind"},       {"Pad", "Tidal Lock"},         {"Pluck", "Catgut"},
    {"Pluck", "Hammerfall"},    {"Pluck", "Paper Lantern"},    {"Pluck", "Snapback"},
    {"Pluck", "Sympathetic"},   {"Texture", "Ash Cloud"},      {"Texture", "Foxfire"},
    {"Texture", "Groundwater"}, {"Texture", "Semaphore"},      {"Texture", "Wolf Interval"},
    {"Utility", "Chaos"},
};

// Splits on '\n' without keeping the separators. A trailing newline yields no empty last line
// because the loop stops once start reaches the end, so "a\nb\n" gives {"a", "b"}, and an empty
// text gives no lines at all.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The stored values of a factory text, by id.
std::vector<float> stored(const quillet::FactoryPreset& f) {
    auto p = quillet::parse(f.text);
    EXPECT_TRUE(p.has_value()) << f.name;
    // Ids the text does not list stay NaN, Delay Colour among them, so any equality check on them
    // compares false. v.at throws rather than writing past the end if a parsed id reaches
    // kParamCount.
    std::vector<float> v(kParamCount, NAN);
    if (p)
        for (const auto& e : p->values) v.at(e.id) = e.value;
    return v;
}

TEST(FactoryPresets, TableListsTheFiftyTwoSoundsInOrder) {
    const auto table = factory_presets();
    // Both sizes are checked against the same constant, so a table that grew or shrank and a stale
    // expectation list each fail here, before the per-index comparisons.
    ASSERT_EQ(table.size(), kFactoryPresetCount);
    ASSERT_EQ(kExpected.size(), kFactoryPresetCount);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].category, kExpected[i].first) << i;
        EXPECT_EQ(table[i].name, kExpected[i].second) << i;
    }
}

TEST(FactoryPresets, EveryTextHasTheFactoryLayout) {
    for (const quillet::FactoryPreset& f : factory_presets()) {
        SCOPED_TRACE(std::string(f.name));
        // The final newline is checked on its own because lines_of drops it, so the line count
        // alone would not catch its absence.
        ASSERT_TRUE(f.text.ends_with('\n'));
        const std::vector<std::string> lines = lines_of(f.text);
        // Six header lines (marker, format, name, category, author, comment) come first, followed
        // by one line per listed parameter.
        ASSERT_EQ(lines.size(), 6 + kListed);
        EXPECT_EQ(lines[0], "# quillet preset");
        EXPECT_EQ(lines[1], "format = 1");
        EXPECT_EQ(lines[2], "name = " + std::string(f.name));
        EXPECT_EQ(lines[3], "category = " + std::string(f.category));
        EXPECT_EQ(lines[4], "author = Tolvane Labs");
        ASSERT_TRUE(lines[5].starts_with("comment = "));
        EXPECT_GT(lines[5].size(), 200u) << "the comment should be a paragraph";

        auto p = quillet::parse(f.text);
        ASSERT_TRUE(p.has_value()) << p.error();
        EXPECT_EQ(p->name, f.name);
        EXPECT_EQ(p->category, std::string(f.category));
        EXPECT_FALSE(p->product.has_value());
        EXPECT_FALSE(p->version.has_value());
        // Values must come back one per listed id and in id order, since each index i below serves
        // both as the expected id and as the offset into the text lines.
        ASSERT_EQ(p->values.size(), kListed);
        for (std::size_t i = 0; i < kListed; ++i) {
            EXPECT_EQ(p->values[i].id, i);
            // Each parameter line, comment included, is exactly what the writer makes of it.
            const std::string line = lines[6 + i];
            std::string prefix = "p";
            prefix += std::to_string(i);
            prefix += " = ";
            EXPECT_TRUE(line.starts_with(prefix)) << line;
            const std::string& name = std::string(PARAMS[i].name);
            // Stepped parameters carry their formatted value after the name, as in "  # Name:
            // text", while continuous ones carry the name alone. A comment whose value no longer
            // matches the stored one fails here.
            const std::string want_comment =
                quillet::is_stepped(PARAMS[i])
                    ? "  # " + name + ": " + PARAMS[i].format(p->values[i].value)
                    : "  # " + name;
            EXPECT_TRUE(line.ends_with(want_comment)) << line;
        }
        // Writing the parsed preset back must reproduce the text byte for byte, which pins the
        // number formatting of every value as well as the layout.
        EXPECT_EQ(quillet::to_text(*p, PARAMS), f.text);
    }
}

TEST(FactoryPresets, ValuesApplyWithoutClampingOrRounding) {
    for (const quillet::FactoryPreset& f : factory_presets()) {
        SCOPED_TRACE(std::string(f.name));
        auto p = quillet::parse(f.text);
        ASSERT_TRUE(p.has_value());
        const std::vector<float> applied = quillet::values_for(*p, PARAMS);
        ASSERT_EQ(applied.size(), kParamCount);
        for (const auto& e : p->values) {
            const auto& param_spec = PARAMS[e.id];
            EXPECT_TRUE(std::isfinite(e.value)) << param_spec.name;
            // Each stored value must already lie inside [min, max] and, for stepped parameters, be
            // a whole number, so values_for has nothing to clamp or round.
            EXPECT_GE(e.value, param_spec.min) << param_spec.name;
            EXPECT_LE(e.value, param_spec.max) << param_spec.name;
            if (quillet::is_stepped(param_spec)) {
                EXPECT_EQ(e.value, std::round(e.value)) << param_spec.name;
            }
            // The comparison is bitwise rather than ==, so a sign change on zero or any rounding
            // inside values_for shows up as a difference.
            EXPECT_EQ(std::memcmp(&applied[e.id], &e.value, sizeof(float)), 0) << param_spec.name;
        }
        // Delay Colour is not in the text, so the applied vector must hold its default.
        EXPECT_EQ(applied[idx::kDelayColour], PARAMS[idx::kDelayColour].default_value);
    }
}

TEST(FactoryPresets, NamesAndCommentsAreDistinct) {
    std::set<std::string> names, comments;
    for (const quillet::FactoryPreset& f : factory_presets()) {
        // set::insert reports false in .second for a repeat, which flags the second preset that
        // reuses a name. Comments are checked the same way below.
        EXPECT_TRUE(names.insert(std::string(f.name)).second) << f.name;
        auto p = quillet::parse(f.text);
        ASSERT_TRUE(p.has_value() && p->comment.has_value());
        EXPECT_TRUE(comments.insert(*p->comment).second) << f.name;
    }
}

// Maps a spelled count to its number after lowercasing, so "Four" gives 4. Any word outside two to
// eight gives -1, which never equals a density of 2 or more, so such a comment fails the lane
// check.
int number_word(const std::string& w) {
    static const std::map<std::string, int> words = {
        {"two", 2}, {"three", 3}, {"four", 4}, {"five", 5}, {"six", 6}, {"seven", 7}, {"eight", 8}};
    std::string lower;
    for (char c : w) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = words.find(lower);
    return it == words.end() ? -1 : it->second;
}

bool mentions(const std::string& text, const char* pattern) {
    // The search ignores case, so "Delay" and "delay" both count. The pattern is compiled afresh
    // on each call.
    return std::regex_search(text, std::regex(pattern, std::regex::icase));
}

// Whether an active matrix slot reads `source`, or writes `dest` when dest > 0.
bool routes(const std::vector<float>& v, int source, int dest = 0) {
    // Each of the 16 matrix slots takes six consecutive values from kMatrixFirst: offset 0 must be
    // at least 0.5 for the slot to count, offset 1 holds the source and offset 2 the destination.
    // Depths are stored apart, with slots 0 to 7 reading kMtx1Depth + s and slots 8 to 15 reading
    // kUpperDepthFirst + s - 8. Slot 10, for example, uses kMatrixFirst + 60 and kUpperDepthFirst
    // + 2.
    for (int s = 0; s < 16; ++s) {
        const std::size_t base = idx::kMatrixFirst + 6 * s;
        const float depth = s < 8 ? v[idx::kMtx1Depth + s] : v[idx::kUpperDepthFirst + s - 8];
        if (v[base] < 0.5f || depth == 0 || v[base + 2] == 0) continue;
        // A source of 0 accepts any slot source, but a slot whose own source is 0 is still skipped
        // on the next line.
        if (source > 0 && v[base + 1] != source) continue;
        if (v[base + 1] == 0) continue;
        if (dest > 0 && v[base + 2] != dest) continue;
        return true;
    }
    return false;
}

// The comment states facts a reader can check against the stored values.
TEST(FactoryPresets, CommentsDescribeTheStoredValues) {
    for (const quillet::FactoryPreset& f : factory_presets()) {
        SCOPED_TRACE(std::string(f.name));
        auto p = quillet::parse(f.text);
        ASSERT_TRUE(p.has_value());
        const std::string c = *p->comment;
        const std::vector<float> v = stored(f);

        std::smatch m;
        ASSERT_TRUE(std::regex_search(c, m, std::regex("[Aa]lgorithm (\\d+)")));
        // The comment numbers algorithms from 1 while the stored value counts from 0, so a stored
        // 4 must read "Algorithm 5". Only the first match is checked.
        EXPECT_EQ(std::stoi(m[1]), static_cast<int>(v[idx::kAlgo]) + 1);

        // Each effect word must appear exactly when its switch is stored as 1, so naming a
        // disabled effect fails as surely as leaving out an enabled one. The word boundaries keep
        // "delayed" from counting as "delay".
        EXPECT_EQ(mentions(c, "\\bdelay\\b"), v[idx::kDelayOn] == 1);
        EXPECT_EQ(mentions(c, "\\breverb\\b"), v[idx::kReverbOn] == 1);
        EXPECT_EQ(mentions(c, "\\bphaser\\b"), v[idx::kPhaserOn] == 1);
        EXPECT_EQ(mentions(c, "compress|dynamics"), v[idx::kDynOn] == 1);
        EXPECT_EQ(mentions(c, "\\bfilter\\b"), v[idx::kFilterEnable] == 1);
        if (v[idx::kFilterEnable] == 1) {
            // With slope 1 and mode 2 the comment must contain "4-pole band-pass". The mode value
            // is used directly as an index into the four names.
            const char* slope = v[idx::kFilterSlope] == 1 ? "4-pole" : "2-pole";
            const char* mode[] = {"low-pass", "high-pass", "band-pass", "notch"};
            EXPECT_TRUE(
                mentions(c, (std::string(slope) + " " + mode[int(v[idx::kFilterMode])]).c_str()));
        }
        if (v[idx::kDynOn] == 1 && v[idx::kDynDrive] > 0) {
            EXPECT_TRUE(mentions(c, "drive"));
        }

        // Density is stored from 0, so a stored 3 means four lanes and needs "four unison lanes".
        // A density of 1 must not mention lanes at all.
        const int density = static_cast<int>(v[idx::kStackDensity]) + 1;
        EXPECT_EQ(mentions(c, "unison lanes"), density > 1);
        if (density > 1) {
            ASSERT_TRUE(std::regex_search(c, m, std::regex("(\\w+) unison lanes")));
            EXPECT_EQ(number_word(m[1]), density) << m[0];
        }

        const bool solo = v[idx::kAssignMode] == 1;
        EXPECT_EQ(mentions(c, "\\bSolo\\b"), solo);
        // Legato may be mentioned only in Solo mode with legato on; a legato value left set while
        // polyphonic must stay unmentioned.
        EXPECT_EQ(mentions(c, "legato"), solo && v[idx::kLegato] == 1);
        if (solo && v[idx::kGlideTime] > 0) {
            ASSERT_TRUE(std::regex_search(c, m, std::regex("(\\d+) ms glide")));
            // The glide time must be written in whole milliseconds, since only digits are captured
            // and compared exactly with the stored value.
            EXPECT_EQ(std::stof(m[1]), v[idx::kGlideTime]);
        } else {
            EXPECT_FALSE(mentions(c, "ms glide"));
        }

        bool peg_moves = false;
        // A level of 99 is the pitch envelope's zero. The envelope therefore moves only if some
        // level differs from 99, and the comment may mention it only when it also has depth.
        for (int i = 0; i < 4; ++i) peg_moves |= v[idx::kPegL1 + i] != 99;
        EXPECT_EQ(mentions(c, "pitch envelope"), peg_moves && v[idx::kPegDepth] > 0);

        // Source numbers 1, 2 and 4 are read as LFO 1, LFO 2 and the mod envelope. Routing any of
        // them also requires the word "matrix".
        EXPECT_EQ(mentions(c, "LFO 1"), routes(v, 1));
        EXPECT_EQ(mentions(c, "LFO 2"), routes(v, 2));
        EXPECT_EQ(mentions(c, "mod envelope"), routes(v, 4));
        if (routes(v, 1) || routes(v, 2) || routes(v, 4)) {
            EXPECT_TRUE(mentions(c, "matrix"));
        }

        // Every "feedback N" names the stored feedback amount.
        const std::regex fb("feedback (\\d)\\b");
        // Only single-digit amounts match, because \b follows exactly one digit. Each such mention
        // must equal the stored feedback.
        for (auto it = std::sregex_iterator(c.begin(), c.end(), fb); it != std::sregex_iterator();
             ++it)
            EXPECT_EQ(std::stof((*it)[1]), v[idx::kFeedback]) << (*it)[0];
    }
}

}  // namespace
}  // namespace ostrel
