// The library reader and import against hostile files: cut-off and huge sections, broken
// UTF-8, thousands of presets, duplicate names, names that try to leave the preset folder,
// and many randomly damaged libraries. Every text either fails with a message or reads as a
// library whose import accounts for each section (written or one error) and never replaces or
// loses a preset that was there. Also built with AddressSanitizer and UBSan.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "quillet-host-native/dir_store.h"
#include "quillet-model/memory_store.h"
#include "quillet-model/preset_names.h"
#include "quillet-model/unicode_text.h"
#include "quillet/preset_library.h"
#include "tests/support/probe.h"

// The sanitizer build runs fewer rounds to stay quick.
#ifndef QUILLET_FUZZ_ROUNDS
#define QUILLET_FUZZ_ROUNDS 20000
#endif

namespace quillet {
namespace {

namespace fs = std::filesystem;

// The app identity every import gets; the texts below carry the same product and version.
const AppVersion kApp{"ostrel", "0.1.7"};

// A complete single preset; calls differ only in the name line.
std::string preset(std::string_view name) {
    return "# quillet preset\nformat = 1\nproduct = ostrel\nversion = 0.1.7\nname = " +
           std::string(name) + "\np0 = 0.5\np3 = 2\n";
}

std::string library(std::string_view body) {
    return "# quillet preset library\nlibrary = 1\nproduct = ostrel\nversion = 0.1.7\n" +
           std::string(body);
}

// Every preset of a store keyed "folder/name" (the top level as "/name") with its text.
std::map<std::string, std::string> contents(PresetStore& store) {
    // The top level has no name, so its keys start with "/". A listed preset that can't be read
    // still gets a key, as "<unreadable>".
    std::map<std::string, std::string> out;
    for (const Folder& f : store.tree())
        for (const std::string& p : f.presets)
            out[f.name.value_or("") + "/" + p] = store.read({p, f.name}).value_or("<unreadable>");
    return out;
}

// Newlines plus one, so a last line without a newline still counts: "a\nb" gives 2, and so does
// "a\n".
std::size_t line_count(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// What must hold for any text: a reading error is a message, naming a line of the text when
// it names one; an import into `store` writes or refuses each section once, keeps every preset
// that was there, and leaves no two presets of a folder with names equal ignoring case.
void check_import(std::string_view text, PresetStore& store) {
    // A text that fails to parse ends the check here; only its message is tested.
    const auto lib = parse_library(text);
    if (!lib) {
        ASSERT_FALSE(lib.error().empty());
        if (lib.error().starts_with("line ")) {
            const std::size_t line = std::stoul(lib.error().substr(5));
            EXPECT_GE(line, 1u);
            EXPECT_LE(line, line_count(text)) << lib.error();
        }
        return;
    }
    const auto before = contents(store);
    const LibraryImport report = import_library(store, *lib, kApp);
    // Errors starting "folder " concern the library's folder entries rather than preset sections,
    // so they are counted apart.
    std::size_t folder_errors = 0;
    for (const std::string& e : report.errors) {
        EXPECT_FALSE(e.empty());
        if (e.starts_with("folder ")) ++folder_errors;
    }
    EXPECT_LE(folder_errors, lib->folders.size());
    // Each preset section is either imported or gives exactly one non-folder error. For example, 3
    // imported and 3 errors of which 1 is a folder error account for 3 + 3 - 1 = 5 sections.
    EXPECT_EQ(report.imported + report.errors.size() - folder_errors, lib->presets.size());
    EXPECT_LE(report.renamed, report.imported);

    const auto after = contents(store);
    for (const auto& [key, body] : before) {
        ASSERT_TRUE(after.contains(key)) << "lost " << key;
        EXPECT_EQ(after.at(key), body) << "replaced " << key;
    }
    // With every old key kept at its old text, the store grows by exactly the imported count, so
    // each import made a new preset.
    EXPECT_EQ(after.size(), before.size() + report.imported);
    // Within each folder, every name passes valid_name and no two names are equal after
    // lower_case.
    for (const Folder& f : store.tree()) {
        std::set<std::string> seen;
        for (const std::string& p : f.presets) {
            EXPECT_TRUE(valid_name(p).has_value()) << p;
            EXPECT_TRUE(seen.insert(lower_case(p)).second) << "two of " << p;
        }
    }
    EXPECT_TRUE(summary(report).starts_with("Imported "));
}

struct Hostile {
    const char* what;
    std::string text;
};

std::vector<Hostile> hostile_libraries() {
    std::string thousands;
    for (int i = 0; i < 3000; ++i)
        thousands += "[F" + std::to_string(i % 50) + "/P" + std::to_string(i) + "]\n" +
                     preset("P" + std::to_string(i));
    // 150 sections with one path that, ignoring case, equals "Pads/Pad" in the full store.
    std::string duplicates;
    for (int i = 0; i < 150; ++i) duplicates += "[pads/PAD]\n" + preset("Pad");
    // 200000 comment lines of 31 bytes each make this section about 6.2 MB.
    std::string huge_section = "[Big]\n" + preset("Big");
    for (int i = 0; i < 200000; ++i) huge_section += "comment = " + std::string(20, 'x') + "\n";
    // The NUL cases give explicit lengths so the strings keep their embedded zero bytes. The last
    // two cases put a library version that overflows or carries a sign in the header.
    return {
        {"only the header", "# quillet preset library\n"},
        {"a section cut in its header", library("[Pads/War")},
        {"a section cut in its text", library("[Pads/Warm]\n# quillet preset\nformat = 1\nna")},
        {"a header key cut at its equals sign", "# quillet preset library\nlibrary ="},
        {"no line end at all", "# quillet preset library"},
        {"carriage returns only", "# quillet preset library\rlibrary = 1\r[A]\rname = A\r"},
        {"a huge section", library(huge_section)},
        {"a huge name", library("[" + std::string(100000, 'n') + "]\n" + preset("N"))},
        {"a huge folder name", library("[" + std::string(5000, 'f') + "/]\n")},
        {"a huge header line",
         "# quillet preset library\nlibrary = 1" + std::string(1 << 20, ' ') + "x\n"},
        {"broken UTF-8 in names and folders",
         library("[\xFF\xFE/\xC3(]\n" + preset("A") + "[\xED\xA0\x80]\n" + preset("B") +
                 "[ok/\xE2\x82]\n" + preset("C") + "[\xC0\x80/]\n")},
        {"broken UTF-8 in the header keys",
         "# quillet preset library\nlibrary = 1\nproduct = "
         "\xFF\xFF\nversion = \xC3\n[A]\n" +
             preset("A")},
        {"broken UTF-8 in a preset", library("[A]\n# quillet preset\nname = \xF4\x90\x80\x80\n")},
        {"NUL bytes", library(std::string("[a\0b]\n", 6) + preset("x") +
                              std::string("[Pads/\0]\n", 9) + preset("y"))},
        {"names that leave the folder",
         library("[../evil]\n" + preset("e") + "[Pads/../../evil]\n" + preset("e") +
                 "[../]\n[./x]\n" + preset("x") + "[..]\n" + preset("d") + "[x/y/z]\n" +
                 preset("z") + "[a\\b]\n" + preset("b") + "[a:b]\n" + preset("c") +
                 "[/etc/passwd]\n" + preset("p") + "[\x01\x1B/ctl]\n" + preset("c") +
                 "[Uncategorised/]\n[uncategorised/in]\n" + preset("i") + "[.hidden/]\n")},
        {"thousands of presets in fifty folders", library(thousands)},
        {"one name many times, in any case", library(duplicates)},
        {"version overflow", "# quillet preset library\nlibrary = 99999999999999999999999\n"},
        {"version signs", "# quillet preset library\nlibrary = -1\n"},
    };
}

// Each text is imported into an empty store and into one already holding "Pads/Pad", "F7/P7" and a
// top-level "Big". Those names clash with the duplicates, thousands and huge-section cases.
TEST(PresetLibraryFuzz, HostileLibrariesGiveMessagesIntoAnEmptyAndAFullStore) {
    for (const Hostile& h : hostile_libraries()) {
        SCOPED_TRACE(h.what);
        MemoryStore empty;
        check_import(h.text, empty);
        MemoryStore full;
        ASSERT_TRUE(full.write({"Pad", "Pads"}, preset("Pad")));
        ASSERT_TRUE(full.write({"P7", "F7"}, preset("mine")));
        ASSERT_TRUE(full.write({"Big", std::nullopt}, preset("Big")));
        check_import(h.text, full);
    }
}

// All 150 clashing sections go into the existing "Pads" folder rather than a new "pads". Each is
// numbered from 2 up, "PAD 2" to "PAD 151", keeping the section's spelling of the name, and the
// original "Pad" keeps its text.
TEST(PresetLibraryFuzz, DuplicateNamesAreNumberedIntoTheExistingFolder) {
    MemoryStore store;
    ASSERT_TRUE(store.write({"Pad", "Pads"}, preset("Pad")));
    std::string body;
    for (int i = 0; i < 150; ++i) body += "[pads/PAD]\n" + preset("Pad");
    const auto lib = parse_library(library(body));
    ASSERT_TRUE(lib);
    const LibraryImport report = import_library(store, *lib, kApp);
    EXPECT_EQ(report.imported, 150u);
    EXPECT_EQ(report.renamed, 150u);
    std::vector<std::optional<std::string>> folders;
    for (const Folder& f : store.tree())
        if (f.name) folders.push_back(f.name);
    EXPECT_EQ(folders, std::vector<std::optional<std::string>>{"Pads"});  // no second "pads"
    EXPECT_EQ(contents(store).size(), 151u);
    EXPECT_TRUE(store.exists({"PAD 2", "Pads"}));
    EXPECT_TRUE(store.exists({"PAD 151", "Pads"}));
    EXPECT_EQ(store.read({"Pad", "Pads"}), preset("Pad"));
}

// The seed already has a case-only clash with the store's "Pads/Warm", an empty folder and spaces
// around a name. Each round applies 1 to 6 random edits and must pass check_import.
TEST(PresetLibraryFuzz, DamagedLibrariesNeverCrash) {
    std::mt19937 rng(20261214);
    const std::string seed =
        library("[Pads/Warm]\n" + preset("Warm") + "[Keys/]\n[Lead]\n" + preset("Lead") +
                "[Pads/warm]\n" + preset("warm") + "\n[ Bass ]\n" + preset("Bass"));
    static const std::vector<std::string> pieces = {"[",
                                                    "]",
                                                    "/",
                                                    "[]",
                                                    "[/]",
                                                    "\n[Pads/]\n",
                                                    "\n[x]\n",
                                                    "\n[../x]\n",
                                                    "\n[Pads/Warm]\n",
                                                    std::string("\0", 1),
                                                    "\xFF",
                                                    "\xC0\x80",
                                                    "\xED\xA0\x80",
                                                    "\xE2\x82",
                                                    "\r",
                                                    "\r\n",
                                                    "\n",
                                                    "=",
                                                    "#",
                                                    "library = 2",
                                                    "library = +1",
                                                    "product = other",
                                                    "version = 9.9.9",
                                                    "# quillet preset library\n",
                                                    "# quillet preset\n",
                                                    "name = ",
                                                    "p0 = nan",
                                                    " "};
    for (int round = 0; round < QUILLET_FUZZ_ROUNDS; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // A position from 0 to the size inclusive, so insertions can land at the end; an empty
            // text uses 0.
            const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
            // Each edit either overwrites one byte, inserts a piece, erases up to 23 bytes,
            // repeats up to 63 bytes at the position, or cuts the text there. erase and substr
            // clamp their lengths at the end.
            switch (rng() % 5) {
                case 0:
                    if (!text.empty()) text[rng() % text.size()] = static_cast<char>(rng());
                    break;
                case 1:
                    text.insert(at, pieces[rng() % pieces.size()]);
                    break;
                case 2:
                    text.erase(at, rng() % 24);
                    break;
                case 3:  // a section or line repeated
                    text.insert(at, text.substr(at, rng() % 64));
                    break;
                default:
                    text.resize(at);
                    break;
            }
        }
        MemoryStore store;
        ASSERT_TRUE(store.write({"Warm", "Pads"}, preset("Warm")));
        check_import(text, store);
        // Stops at the first failing round after printing its number and text. The failure flags
        // stay set, so going on would repeat this report every round.
        if (HasFatalFailure() || HasNonfatalFailure()) {
            ADD_FAILURE() << "round " << round << " text:\n" << text;
            return;
        }
    }
}

// On disk: hostile names stay inside the preset folder, and what was there keeps its bytes.
TEST(PresetLibraryFuzz, NothingLeavesThePresetFolderOnDisk) {
    // The store sits in a "presets" subfolder, so anything written outside it shows up beside it
    // in the temporary folder.
    probe::TempDir dir;
    const fs::path root = dir.path() / "presets";
    native::DirStore store(root);
    ASSERT_TRUE(store.write({"Warm", "Pads"}, preset("Warm")));
    const std::string warm_before = *store.read({"Warm", "Pads"});
    for (const Hostile& h : hostile_libraries()) {
        if (std::string_view(h.what) != "names that leave the folder" &&
            std::string_view(h.what) != "broken UTF-8 in names and folders" &&
            std::string_view(h.what) != "NUL bytes" && std::string_view(h.what) != "a huge name")
            continue;
        SCOPED_TRACE(h.what);
        check_import(h.text, store);
    }
    // A lowercase clash with "Pads/Warm" must become "warm 2" in "Pads" and leave Warm's bytes as
    // they were.
    check_import(library("[pads/warm]\n" + preset("warm")), store);
    EXPECT_EQ(store.read({"Warm", "Pads"}), warm_before);
    EXPECT_TRUE(store.exists({"warm 2", "Pads"}));
    // Only the root sits in the temporary folder; inside it, folders one deep and preset files.
    std::vector<fs::path> outside;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path() != root) outside.push_back(e.path());
    // The streamed entry is evaluated only when the check fails, so front() is reached only when
    // outside has an entry.
    EXPECT_TRUE(outside.empty()) << outside.front();
    // Each folder must be one level below the root, and each file at most two levels down with a
    // ".preset" extension.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const fs::path rel = fs::relative(e.path(), root);
        if (e.is_directory()) {
            EXPECT_EQ(std::distance(rel.begin(), rel.end()), 1) << rel;
        } else {
            EXPECT_LE(std::distance(rel.begin(), rel.end()), 2) << rel;
            EXPECT_EQ(e.path().extension(), ".preset") << rel;
        }
    }
}

}  // namespace
}  // namespace quillet
