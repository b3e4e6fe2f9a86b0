/*
 * Tests the name rules for presets and folders. Both kinds of name are trimmed of surrounding
 * blanks and are refused for separators, control characters, a leading dot or invalid UTF-8, with
 * matching message shapes; folders also refuse the root's name in any letter case. valid_path
 * applies these checks to a folder and name pair, and PresetPath::display joins the two parts.
 * sort_names and is_import_file are checked from fixed tables of inputs and expected results.
 */
#include "quillet-model/preset_names.h"

#include <gtest/gtest.h>

#include "quillet-model/preset_store.h"

namespace quillet {
namespace {

// Builds the exact refusal text for an already trimmed name, where what is "preset" or "folder",
// so both checks can share one table of cases.
std::string refused(std::string_view name, std::string_view what) {
    std::string m = "\"";
    m.append(name).append("\" can't be a ").append(what).append(" name (no / \\ : or leading dot)");
    return m;
}

TEST(PresetNames, PresetAndFolderRules) {
    struct Case {
        std::string text;
        std::optional<std::string>
            trimmed;  // nullopt: refused with the "can't be" message for the trimmed text
    };
    const std::vector<Case> cases = {
        {"Bass", "Bass"},
        {"  Warm Pad \t", "Warm Pad"},
        {"Zwölf Töne", "Zwölf Töne"},
        {"a.b", "a.b"},
        {"trailing.", "trailing."},
        {"a/b", std::nullopt},
        {"a\\b", std::nullopt},
        {"a:b", std::nullopt},
        {"tab\tinside", std::nullopt},
        {std::string("nul\0inside", 10), std::nullopt},
        {"del\x7f", std::nullopt},
        {"c1\xC2\x85x", std::nullopt},  // U+0085 is a control character too
        {"c1\xC2\x9F", std::nullopt},
        {".hidden", std::nullopt},
        {"  .hidden", std::nullopt},
        {"..", std::nullopt},
        {"bad \xFF utf8", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto preset = valid_name(c.text);
        const auto folder = valid_folder_name(c.text);
        if (c.trimmed) {
            EXPECT_EQ(preset, *c.trimmed);
            EXPECT_EQ(folder, *c.trimmed);
        } else {
            // Only leading spaces and tabs are removed here, because no refused case ends in
            // blanks; "  .hidden" is still refused after trimming, and it is quoted as ".hidden".
            std::string_view t = c.text;
            while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
            ASSERT_FALSE(preset);
            EXPECT_EQ(preset.error(), refused(t, "preset"));
            ASSERT_FALSE(folder);
            EXPECT_EQ(folder.error(), refused(t, "folder"));
        }
    }
    // Each of these inputs is empty once trimmed, so it gets the "needs a name" message instead of
    // the "can't be" message.
    for (const char* empty : {"", "   ", "\n\t", "\xE3\x80\x80"}) {
        EXPECT_EQ(valid_name(empty).error(), "a preset needs a name");
        EXPECT_EQ(valid_folder_name(empty).error(), "a folder needs a name");
    }
}

TEST(PresetNames, RootNameIsReservedForFolders) {
    // The root name is matched after trimming and ignoring letter case, and each spelling stays
    // valid as a preset name.
    for (const char* name :
         {"Uncategorised", "uncategorised", " UNCATEGORISED ", "UnCaTeGoRiSeD"}) {
        EXPECT_TRUE(valid_name(name)) << name;
        const auto folder = valid_folder_name(name);
        ASSERT_FALSE(folder) << name;
        std::string expected = "\"";
        // The quoted name in the folder error is the trimmed form, so " UNCATEGORISED " is quoted
        // as "UNCATEGORISED"; valid_name supplies that form.
        expected.append(valid_name(name).value()).append("\" is the root's name; choose another");
        EXPECT_EQ(folder.error(), expected);
    }
    // Only the exact root word is reserved, so a suffix or a different spelling is accepted.
    EXPECT_TRUE(valid_folder_name("Uncategorised 2"));
    EXPECT_TRUE(valid_folder_name("Uncategorized"));
}

TEST(PresetNames, ValidPathChecksFolderThenName) {
    // PresetPath holds the name first and the optional folder second, and valid_path trims both
    // parts.
    EXPECT_EQ(valid_path({" a ", " Bass "}), (PresetPath{"a", "Bass"}));
    EXPECT_EQ(valid_path({"a", std::nullopt}), (PresetPath{"a", std::nullopt}));
    // When both parts are bad, the folder's error is the one reported, so the folder is checked
    // before the name.
    EXPECT_EQ(valid_path({"a/b", "x:y"}).error(),
              "\"x:y\" can't be a folder name (no / \\ : or leading dot)");
    EXPECT_EQ(valid_path({"a/b", "ok"}).error(),
              "\"a/b\" can't be a preset name (no / \\ : or leading dot)");
    EXPECT_EQ(valid_path({"a", "uncategorised"}).error(),
              "\"uncategorised\" is the root's name; choose another");
    // A blank name with no folder fails with the preset-name message.
    EXPECT_EQ(valid_path({" ", std::nullopt}).error(), "a preset needs a name");
    // display puts the folder first, followed by a slash, and shows only the name when there is no
    // folder.
    EXPECT_EQ((PresetPath{"n", "f"}).display(), "f/n");
    EXPECT_EQ((PresetPath{"n", std::nullopt}).display(), "n");
}

TEST(PresetNames, SortNames) {
    std::vector<std::string> names = {"beta",  "Alpha", "alpha", "ALPHA",    "Émile",
                                      "emile", "Zulu",  "zebra", "10",       "9",
                                      "",      "Ωmega", "ωmega", "ångström", "Ängel"};
    // sort_names sorts the vector in place.
    sort_names(names);
    // Lower-cased byte order ("10" < "9", Latin letters before Greek), ties by the bytes,
    // so names that differ only in case sit together, upper case first.
    const std::vector<std::string> expected = {"",      "10",       "9",     "ALPHA", "Alpha",
                                               "alpha", "beta",     "emile", "zebra", "Zulu",
                                               "Ängel", "ångström", "Émile", "Ωmega", "ωmega"};
    EXPECT_EQ(names, expected);
}

TEST(PresetNames, IsImportFile) {
    // The extension is matched without regard to case and needs at least one character before it,
    // so ".preset" is refused and "..preset" is accepted; extra suffixes such as ".txt" are
    // refused.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a.preset", true},
        {"Lead.PRESET", true},
        {"bank.presetbank", true},
        {"x.PresetBank", true},
        {".preset", false},
        {".presetbank", false},
        {"preset", false},
        {"a.presets", false},
        {"a.preset.txt", false},
        {"a.wav", false},
        {"", false},
        {"..preset", true},
        {"ü.preset", true},
        {"a.presetban\xE2\x84\xAA", true},  // KELVIN SIGN lower-cases to k
    };
    for (const auto& [name, ok] : cases) EXPECT_EQ(is_import_file(name), ok) << name;
}

}  // namespace
}  // namespace quillet
