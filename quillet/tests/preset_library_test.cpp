/*
 * Tests the preset library format and its import. A library is a header line, a "library = 1" key
 * and optional product and version keys, followed by sections. A section is either "[folder/name]"
 * followed by a preset's text, or "[folder/]" naming a folder. parse_library yields folders,
 * (path, text) pairs, product and version, or an error message. export_library writes a store out
 * in this form. import_library writes a parsed library into a store and returns counts and errors,
 * which summary() words as one message.
 */
#include "quillet/preset_library.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "quillet-model/memory_store.h"
#include "quillet-model/preset_names.h"

namespace quillet {
namespace {

const AppVersion kApp{"ostrel", "0.1.7"};

// Extra lines go between the name and p0 lines, e.g. "comment = mine\n" to tell an existing preset
// from an imported one of the same name.
std::string preset_text(std::string_view name, std::string_view extra = "") {
    return "# quillet preset\nformat = 1\nproduct = ostrel\nversion = 0.1.7\nname = " +
           std::string(name) + "\n" + std::string(extra) + "p0 = 0.5\n";
}

std::string library(std::string_view body) {
    return "# quillet preset library\nlibrary = 1\nproduct = ostrel\nversion = 0.1.7\n" +
           std::string(body);
}

// Every preset of a store, keyed "folder/name" (the top level as "/name"), with its text;
// empty folders as "folder/" with no text.
std::map<std::string, std::string> contents(PresetStore& store) {
    // Empty named folders appear as "folder/" with empty text, so a lost or added empty folder
    // changes the map.
    std::map<std::string, std::string> out;
    for (const Folder& f : store.tree()) {
        if (f.name && f.presets.empty()) out[*f.name + "/"] = "";
        for (const std::string& p : f.presets)
            out[f.name.value_or("") + "/" + p] = store.read({p, f.name}).value_or("<unreadable>");
    }
    return out;
}

// The header may follow blank lines and carry surrounding whitespace and a carriage return, but it
// must be the first non-blank line. A single preset's header, or empty text, isn't a library.
TEST(PresetLibrary, RecognisesItsHeader) {
    const struct {
        std::string_view text;
        bool library;
    } cases[] = {
        {"# quillet preset library\nlibrary = 1\n", true},
        {"\n  \t\n   # quillet preset library  \r\n", true},
        {"# quillet preset\nname = x\n", false},
        {"[Pads/Warm]\n# quillet preset library\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_library(c.text), c.library) << c.text;
}

TEST(PresetLibrary, ParseMessages) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"# quillet preset\nname = x\n",
         "not a preset library (its first line isn't \"# quillet preset library\")"},
        {"# quillet preset library\n", "no `library = ..` line"},
        {"# quillet preset library\nlibrary = 2\n",
         "line 2: preset library version \"2\" is not supported (this build reads version 1)"},
        {"# quillet preset library\n\nlibrary = one\n",
         "line 3: preset library version \"one\" is not supported (this build reads version 1)"},
        {"# quillet preset library\nlibrary = 1\ncolour = red # a comment\n",
         "line 3: expected `library = 1` or a `[folder/name]` section, found \"colour = red\""},
        {"# quillet preset library\nlibrary = 1\njust words\n",
         "line 3: expected `library = 1` or a `[folder/name]` section, found \"just words\""},
    };
    for (const auto& c : cases) {
        const auto lib = parse_library(c.text);
        ASSERT_FALSE(lib.has_value()) << c.text;
        EXPECT_EQ(lib.error(), c.error);
    }
    // The version is read as a number, so "+1" and "01" count as 1; a last line without a newline
    // is accepted.
    for (std::string_view v : {"1", "+1", "01"})
        EXPECT_TRUE(parse_library("# quillet preset library\nlibrary = " + std::string(v))) << v;
}

// Header keys may come after a folder section or an empty "[]", which yields nothing. A section
// without a slash is top level; otherwise the folder ends at the first slash, so "Keys/Glass/Keys"
// is named "Glass/Keys". Leading blank lines of a text are dropped, while a whitespace-only line
// inside it is kept. CRLF ends become "\n". "[/Lost]" keeps an empty folder string rather than no
// folder.
TEST(PresetLibrary, SectionsFoldersAndTexts) {
    const std::string text =
        "# quillet preset library\r\n"
        "[Pads/]\n"
        "library = 1\n"
        "product = ostrel\n"
        "\n[Deep]\n\n\n# quillet preset\nname = Deep\n  \n\n"
        "[Keys/Glass/Keys]\r\nname = GK\r\n"
        "[]\n"
        "version = 0.1.7\n"
        "[/Lost]\nname = L\n";
    const auto lib = parse_library(text);
    ASSERT_TRUE(lib.has_value()) << lib.error();
    EXPECT_EQ(lib->folders, std::vector<std::string>{"Pads"});
    ASSERT_EQ(lib->presets.size(), 3u);
    EXPECT_EQ(lib->presets[0].first, (PresetPath{"Deep", std::nullopt}));
    EXPECT_EQ(lib->presets[0].second, "# quillet preset\nname = Deep\n  \n");
    EXPECT_EQ(lib->presets[1].first, (PresetPath{"Glass/Keys", "Keys"}));
    EXPECT_EQ(lib->presets[1].second, "name = GK\n");
    EXPECT_EQ(lib->presets[2].first, (PresetPath{"Lost", ""}));
    EXPECT_EQ(lib->product, "ostrel");
    EXPECT_EQ(lib->version, "0.1.7");
}

// Sections follow the store's tree order, each preceded by an empty line. An empty folder is
// written as "[Drafts/]", and the blank tail after Deep's text is dropped. The count covers
// presets only, 2 here; without an app version the header has just its two required lines.
TEST(PresetLibrary, ExportWritesTreeOrderWithEmptyFolders) {
    MemoryStore store;
    ASSERT_TRUE(store.write({"Deep", std::nullopt}, preset_text("Deep") + "\n\n  "));
    ASSERT_TRUE(store.add_folder("Drafts"));
    ASSERT_TRUE(store.write({"Glass Keys", "Keys"}, preset_text("Glass Keys")));
    const auto [text, count] = export_library(store, kApp);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(text, library("\n[Deep]\n" + preset_text("Deep") + "\n[Drafts/]\n" +
                            "\n[Keys/Glass Keys]\n" + preset_text("Glass Keys")));

    MemoryStore empty;
    const auto [none, zero] = export_library(empty, std::nullopt);
    EXPECT_EQ(none, "# quillet preset library\nlibrary = 1\n");
    EXPECT_EQ(zero, 0u);
}

// Four presets across the top level and two folders, plus two empty folders, go out and back into
// an empty store unchanged, with no renames.
TEST(PresetLibrary, ExportThenImportReproducesTheStore) {
    MemoryStore source;
    ASSERT_TRUE(source.write({"Deep", std::nullopt}, preset_text("Deep")));
    ASSERT_TRUE(source.write({"Pad", "Pads"}, preset_text("Pad", "comment = warm\n")));
    ASSERT_TRUE(source.write({"Pad 2", "Pads"}, preset_text("Pad 2")));
    ASSERT_TRUE(source.write({"Glass Keys", "Keys"}, preset_text("Glass Keys")));
    ASSERT_TRUE(source.add_folder("Drafts"));
    ASSERT_TRUE(source.add_folder("Empty Too"));
    const auto [text, count] = export_library(source, kApp);
    ASSERT_EQ(count, 4u);

    const auto lib = parse_library(text);
    ASSERT_TRUE(lib.has_value()) << lib.error();
    MemoryStore target;
    const LibraryImport report = import_library(target, *lib, kApp);
    EXPECT_TRUE(report.errors.empty()) << report.errors.front();
    EXPECT_EQ(report.imported, 4u);
    EXPECT_EQ(report.renamed, 0u);
    EXPECT_EQ(contents(target), contents(source));
    EXPECT_EQ(summary(report), "Imported 4 presets");
}

// "Keys/Glass" clashes with "keys/glass" ignoring case and becomes "Glass 2" in the existing
// "keys" folder. "[ Pad ]" is trimmed, clashes with the top-level "Pad" and becomes "Pad 2"; the
// next "[Pad]" becomes "Pad 3". "New/Pad" makes a new folder with no clash, so 3 of the 4 are
// renamed.
TEST(PresetLibrary, ImportRenamesClashesAndKeepsExistingPresets) {
    MemoryStore store;
    ASSERT_TRUE(store.write({"glass", "keys"}, preset_text("glass", "comment = mine\n")));
    ASSERT_TRUE(store.write({"Pad", std::nullopt}, preset_text("Pad", "comment = mine\n")));
    const auto before = contents(store);

    const auto lib = parse_library(
        library("[Keys/Glass]\n" + preset_text("Glass") + "[ Pad ]\n" + preset_text("Pad") +  //
                "[Pad]\n" + preset_text("Pad") + "[New/Pad]\n" + preset_text("Pad")));
    ASSERT_TRUE(lib.has_value()) << lib.error();
    const LibraryImport report = import_library(store, *lib, kApp);
    EXPECT_TRUE(report.errors.empty());
    EXPECT_EQ(report.imported, 4u);
    EXPECT_EQ(report.renamed, 3u);
    const auto after = contents(store);
    for (const auto& [key, text] : before) EXPECT_EQ(after.at(key), text) << key;
    EXPECT_TRUE(after.contains("keys/Glass 2"));  // the existing folder's spelling is kept
    EXPECT_FALSE(after.contains("Keys/Glass"));
    EXPECT_TRUE(after.contains("/Pad 2"));
    EXPECT_TRUE(after.contains("/Pad 3"));
    EXPECT_TRUE(after.contains("New/Pad"));
    EXPECT_EQ(summary(report), "Imported 4 presets (3 renamed)");
}

TEST(PresetLibrary, ImportSkipsBadSectionsWithReasons) {
    MemoryStore store;
    const auto lib =
        parse_library(library("[Keys/A:B]\n" + preset_text("A") +                        //
                              "[Pads/ ]\n" + preset_text("blank") +                      //
                              "[/Lost]\n" + preset_text("Lost") +                        //
                              "[Broken]\nname = x\nthis is not a line\n" +               //
                              "[Other]\n# quillet preset\nproduct = vexa\nname = O\n" +  //
                              "[Good]\n" + preset_text("Good") +                         //
                              "[Uncategorised/]\n"));
    ASSERT_TRUE(lib.has_value()) << lib.error();
    const LibraryImport report = import_library(store, *lib, kApp);
    EXPECT_EQ(report.imported, 1u);
    ASSERT_EQ(report.errors.size(), 6u);
    EXPECT_EQ(report.errors[0].rfind("folder \u201cUncategorised\u201d: ", 0), 0u)
        << report.errors[0];
    EXPECT_EQ(report.errors[1], "\u201cKeys/A:B\u201d: " + valid_name("A:B").error());
    EXPECT_EQ(report.errors[2], "\u201cPads/ \u201d: a preset needs a name");
    EXPECT_EQ(report.errors[3], "\u201c/Lost\u201d: a folder needs a name");
    EXPECT_EQ(report.errors[4].rfind("\u201cBroken\u201d: line 2", 0), 0u) << report.errors[4];
    EXPECT_EQ(report.errors[5].rfind("\u201cOther\u201d: ", 0), 0u);
    EXPECT_EQ(contents(store),
              (std::map<std::string, std::string>{{"/Good", preset_text("Good")}}));
    EXPECT_EQ(summary(report), "Imported 1 preset (6 skipped: " + report.errors[0] + ")");
}

// A store whose disk fills up: writes fail once `room` presets have been written.
class FillingStore final : public PresetStore {
  public:
    explicit FillingStore(int room) : room_(room) {}
    std::vector<Folder> tree() override { return inner_.tree(); }
    std::optional<std::string> read(const PresetPath& p) override { return inner_.read(p); }
    StoreResult write(const PresetPath& p, std::string_view text) override {
        if (in_batch) ++batch_writes;
        // With room 3 the first three writes succeed and every later one fails.
        if (room_-- <= 0) return std::unexpected("No space left on device");
        return inner_.write(p, text);
    }
    void begin_batch() override { in_batch = true; }
    void end_batch() override {
        in_batch = false;
        ++batches;
    }
    bool in_batch = false;
    int batch_writes = 0;  // writes made inside a batch
    int batches = 0;       // batches ended
    StoreResult remove(const PresetPath& p) override { return inner_.remove(p); }
    StoreResult add_folder(std::string_view n) override { return inner_.add_folder(n); }
    StoreResult rename_folder(std::string_view a, std::string_view b) override {
        return inner_.rename_folder(a, b);
    }
    StoreResult remove_folder(std::string_view n) override { return inner_.remove_folder(n); }

  private:
    MemoryStore inner_;
    int room_;
};

// The two writes above leave room for one. The first "Pads/Pad" section clashes and is written
// renamed, while the other four "Pads/Pad" sections and "Lead" fail. That gives 1 imported, 1
// renamed and 5 errors.
TEST(PresetLibrary, ImportThatRunsOutOfRoomKeepsWhatWasThere) {
    FillingStore store(3);
    ASSERT_TRUE(store.write({"Pad", "Pads"}, preset_text("Pad", "comment = mine\n")));
    ASSERT_TRUE(store.write({"Lead", std::nullopt}, preset_text("Lead", "comment = mine\n")));
    const auto before = contents(store);
    std::string body;
    for (int i = 0; i < 5; ++i) body += "[Pads/Pad]\n" + preset_text("Pad");
    const auto lib = parse_library(library(body + "[Lead]\n" + preset_text("Lead")));
    ASSERT_TRUE(lib.has_value());
    const LibraryImport report = import_library(store, *lib, kApp);
    EXPECT_EQ(report.imported, 1u);
    ASSERT_EQ(report.errors.size(), 5u);
    EXPECT_EQ(report.errors[0], "\u201cPads/Pad\u201d: No space left on device");
    const auto after = contents(store);
    for (const auto& [key, text] : before) EXPECT_EQ(after.at(key), text) << key;
    EXPECT_EQ(after.size(), before.size() + 1);
    // Every write of the import, the failed ones too, went into one batch that was closed.
    EXPECT_EQ(store.batch_writes, 6);
    EXPECT_EQ(store.batches, 1);
    EXPECT_FALSE(store.in_batch);
    EXPECT_EQ(summary(report),
              "Imported 1 preset (1 renamed, 5 skipped: \u201cPads/Pad\u201d: No space left on "
              "device)");
}

// 3000 sections, all named "P", across 50 folders must parse into 3000 presets. Each round then
// applies 1 to 8 random edits, and a text that parses must import so the store holds exactly the
// reported count.
TEST(PresetLibrary, HostileTextsNeverCrash) {
    std::mt19937 rng(7);
    const std::string seed =
        library("[Pads/Warm]\n" + preset_text("Warm") + "[Keys/]\n[Lead]\n" + preset_text("Lead"));
    std::string many = "# quillet preset library\nlibrary = 1\n";
    for (int i = 0; i < 3000; ++i) many += "[F" + std::to_string(i % 50) + "/P]\nname = P\n";
    const auto big = parse_library(many);
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->presets.size(), 3000u);
    for (int round = 0; round < 2000; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(rng() % 8);
        // Editing stops once the text is empty, since rng() % size needs a non-zero size.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = rng() % text.size();
            switch (rng() % 4) {
                case 0:
                    text[at] = static_cast<char>(rng());
                    break;
                case 1:
                    text.erase(at, rng() % 16);
                    break;
                case 2:
                    // Inserts 1 to 4 copies of one character picked from the seven in the literal.
                    text.insert(at, std::string(1 + rng() % 4, "[]/\n\xff\xc3="[rng() % 7]));
                    break;
                default:
                    text.resize(at);
                    break;
            }
        }
        const auto lib = parse_library(text);
        if (!lib) continue;
        MemoryStore store;
        const LibraryImport report = import_library(store, *lib, kApp);
        std::size_t stored = 0;
        // Keys ending in "/" are empty folders, not presets.
        for (const auto& [key, body] : contents(store)) stored += key.ends_with('/') ? 0 : 1;
        EXPECT_EQ(stored, report.imported) << text;
        EXPECT_LE(report.imported, lib->presets.size());
        EXPECT_FALSE(summary(report).empty());
    }
}

}  // namespace
}  // namespace quillet
