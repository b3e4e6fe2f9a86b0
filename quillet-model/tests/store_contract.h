/*
 * A GoogleTest suite, parameterised by value, that any PresetStore implementation runs to check it
 * behaves the same as the others. Each StoreFactory supplies a label, which operator<< uses to
 * name the instantiation, and a make function that builds the store. SetUp calls make for every
 * test, so each test starts from a fresh store and no state passes between tests. The tests use
 * top and in to build paths. They pin down the exact error text, the trimming of names,
 * case-insensitive clashes with the reserved root name, and the order of the tree listing.
 */
#pragma once
// Behaviour every PresetStore shares, as a value-parameterised suite. A test file
// instantiates it with a factory for its store:
//   INSTANTIATE_TEST_SUITE_P(Memory, StoreContract, ::testing::Values(StoreFactory{...}));

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "quillet-model/preset_store.h"

namespace quillet {

// Lives in namespace quillet so GoogleTest finds it by argument-dependent lookup when a Folder
// comparison fails. A folder with no name is the top level and prints as <top>.
inline void PrintTo(const Folder& f, std::ostream* os) {
    *os << (f.name ? "\"" + *f.name + "\"" : std::string("<top>")) << " {";
    for (const auto& p : f.presets) *os << " \"" << p << "\"";
    *os << " }";
}

}  // namespace quillet

namespace quillet::testing {

// A store source for the suite; make is called once per test, and each call must return a new,
// empty store.
struct StoreFactory {
    std::string label;
    std::function<std::unique_ptr<PresetStore>()> make;
};

inline std::ostream& operator<<(std::ostream& os, const StoreFactory& f) {
    return os << f.label;
}

class StoreContract : public ::testing::TestWithParam<StoreFactory> {
  protected:
    // Running this per test is what makes every test begin with the empty top level that
    // StartsWithAnEmptyTopLevel expects.
    void SetUp() override { store = GetParam().make(); }

    std::vector<Folder> tree() { return store->tree(); }
    // Turns a success into the text "<success>", so a call that unexpectedly succeeds still gives
    // a readable mismatch against the expected message instead of reading an error that isn't
    // there.
    std::string error_of(const StoreResult& r) { return r ? std::string("<success>") : r.error(); }

    std::unique_ptr<PresetStore> store;
};

// Builds a top-level path; the aggregate order is name first, then folder.
inline PresetPath top(std::string name) {
    return {std::move(name), std::nullopt};
}
// Takes the folder first but builds the aggregate as name then folder, so the arguments read in
// path order.
inline PresetPath in(std::string folder, std::string name) {
    return {std::move(name), std::move(folder)};
}

TEST_P(StoreContract, StartsWithAnEmptyTopLevel) {
    // The top level is listed even when it holds nothing, as a folder with no name and no presets.
    EXPECT_EQ(tree(), (std::vector<Folder>{{std::nullopt, {}}}));
    EXPECT_EQ(store->problem(), std::nullopt);
    EXPECT_FALSE(store->exists(top("x")));
    EXPECT_EQ(store->read(top("x")), std::nullopt);
}

TEST_P(StoreContract, WriteReadReplaceAndList) {
    // The name is trimmed before it is stored, so the reads below succeed with other surrounding
    // white space.
    ASSERT_TRUE(store->write(top("  Lead "), "name = Lead\n"));
    EXPECT_EQ(store->read(top("Lead")), "name = Lead\n");
    EXPECT_EQ(store->read(top(" Lead\t")), "name = Lead\n");
    EXPECT_TRUE(store->exists(top("Lead")));
    ASSERT_TRUE(store->write(in(" Bass ", "Sub"), "one"));
    ASSERT_TRUE(store->write(in("Bass", "Sub"), "two"));
    EXPECT_EQ(store->read(in("Bass", "Sub")), "two");
    EXPECT_EQ(store->read(top("Sub")), std::nullopt);
    ASSERT_TRUE(store->write(in("Bass", "acid"), ""));
    EXPECT_EQ(store->read(in("Bass", "acid")), "");  // an empty text is still a preset
    ASSERT_TRUE(store->write(in("Pads", "Wide"), "w"));
    ASSERT_TRUE(store->write(in("bells", "Tin"), "t"));
    ASSERT_TRUE(store->write(top("alpha"), "a"));
    ASSERT_TRUE(store->write(top("Zed"), "z"));
    // The top level comes first and its presets and the other folders are sorted without regard to
    // letter case: alpha, Lead, Zed and Bass, bells, Pads.
    EXPECT_EQ(tree(), (std::vector<Folder>{{std::nullopt, {"alpha", "Lead", "Zed"}},
                                           {"Bass", {"acid", "Sub"}},
                                           {"bells", {"Tin"}},
                                           {"Pads", {"Wide"}}}));
}

TEST_P(StoreContract, RefusesBadNamesAndChangesNothing) {
    // Each case pairs an invalid path with the exact message that write and remove must both
    // return. The reserved root name is rejected in any letter case, and a name that is only white
    // space counts as empty.
    const std::vector<std::pair<PresetPath, std::string>> cases = {
        {top(""), "a preset needs a name"},
        {top("a/b"), "\"a/b\" can't be a preset name (no / \\ : or leading dot)"},
        {top("a\\b"), "\"a\\b\" can't be a preset name (no / \\ : or leading dot)"},
        {top("a:b"), "\"a:b\" can't be a preset name (no / \\ : or leading dot)"},
        {top("tab\there"), "\"tab\there\" can't be a preset name (no / \\ : or leading dot)"},
        {top(".hidden"), "\".hidden\" can't be a preset name (no / \\ : or leading dot)"},
        {top(".."), "\"..\" can't be a preset name (no / \\ : or leading dot)"},
        {in("..", "x"), "\"..\" can't be a folder name (no / \\ : or leading dot)"},
        {in("a/b", "x"), "\"a/b\" can't be a folder name (no / \\ : or leading dot)"},
        {in("Uncategorised", "x"), "\"Uncategorised\" is the root's name; choose another"},
        {in("uncategorised", "x"), "\"uncategorised\" is the root's name; choose another"},
        {in(" ", "x"), "a folder needs a name"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path.display());
        // Running write and then remove on the same bad path, and then checking read and exists,
        // shows that a refused write leaves nothing behind.
        EXPECT_EQ(error_of(store->write(path, "text")), message);
        EXPECT_EQ(error_of(store->remove(path)), message);
        EXPECT_EQ(store->read(path), std::nullopt);
        EXPECT_FALSE(store->exists(path));
    }
    EXPECT_EQ(error_of(store->add_folder("a:b")),
              "\"a:b\" can't be a folder name (no / \\ : or leading dot)");
    EXPECT_EQ(error_of(store->add_folder("UNCATEGORISED")),
              "\"UNCATEGORISED\" is the root's name; choose another");
    EXPECT_EQ(error_of(store->add_folder("")), "a folder needs a name");
    // After every refusal the tree is still the lone empty top level.
    EXPECT_EQ(tree(), (std::vector<Folder>{{std::nullopt, {}}}));
}

TEST_P(StoreContract, RemovePresets) {
    ASSERT_TRUE(store->write(in("Bass", "x"), "t"));
    EXPECT_EQ(error_of(store->remove(in("Bass", "y"))), "no preset \"Bass/y\"");
    EXPECT_EQ(error_of(store->remove(top("x"))), "no preset \"x\"");
    EXPECT_EQ(error_of(store->remove(in("Nowhere", "x"))), "no preset \"Nowhere/x\"");
    EXPECT_TRUE(store->remove(in(" Bass", "x ")));
    EXPECT_FALSE(store->exists(in("Bass", "x")));
    // Removing the last preset of a folder keeps the folder, now empty.
    EXPECT_EQ(tree(), (std::vector<Folder>{{std::nullopt, {}}, {"Bass", {}}}));
}

TEST_P(StoreContract, Folders) {
    ASSERT_TRUE(store->add_folder(" Keys "));
    // The trimmed name " Keys " was stored as "Keys", so adding it again clashes.
    EXPECT_EQ(error_of(store->add_folder("Keys")), "a folder called \"Keys\" already exists");
    ASSERT_TRUE(store->write(in("Keys", "Rhodes"), "r"));
    ASSERT_TRUE(store->add_folder("Spare"));

    EXPECT_EQ(error_of(store->rename_folder("Nope", "Other")), "no folder \"Nope\"");
    EXPECT_EQ(error_of(store->rename_folder("Keys", "Spare")),
              "a folder called \"Spare\" already exists");
    EXPECT_EQ(error_of(store->rename_folder("Keys", "a/b")),
              "\"a/b\" can't be a folder name (no / \\ : or leading dot)");
    EXPECT_EQ(error_of(store->rename_folder("Keys", "Uncategorised")),
              "\"Uncategorised\" is the root's name; choose another");
    EXPECT_TRUE(store->rename_folder("Keys", " Keys "));  // same name: nothing to do
    EXPECT_EQ(store->read(in("Keys", "Rhodes")), "r");

    ASSERT_TRUE(store->rename_folder("Keys", "Pianos"));
    EXPECT_EQ(store->read(in("Pianos", "Rhodes")), "r");
    EXPECT_FALSE(store->exists(in("Keys", "Rhodes")));
    ASSERT_TRUE(store->rename_folder("Pianos", "pianos"));  // only the letter case changes
    EXPECT_EQ(store->read(in("pianos", "Rhodes")), "r");
    // The case-only rename keeps its new spelling, and folders stay in case-insensitive order.
    EXPECT_EQ(tree(),
              (std::vector<Folder>{{std::nullopt, {}}, {"pianos", {"Rhodes"}}, {"Spare", {}}}));

    EXPECT_EQ(error_of(store->remove_folder("Gone")), "no folder \"Gone\"");
    // Removing a folder also removes the presets in it.
    ASSERT_TRUE(store->remove_folder("pianos"));
    EXPECT_FALSE(store->exists(in("pianos", "Rhodes")));
    ASSERT_TRUE(store->remove_folder("Spare"));
    EXPECT_EQ(tree(), (std::vector<Folder>{{std::nullopt, {}}}));
}

TEST_P(StoreContract, RenamePresets) {
    ASSERT_TRUE(store->write(in("F", "a"), "A"));
    ASSERT_TRUE(store->write(in("F", "b"), "B"));
    EXPECT_TRUE(store->rename(in("F", "a"), "a"));  // same name: nothing happens
    EXPECT_EQ(store->read(in("F", "a")), "A");
    // The clash message names the target with its folder, as "F/b".
    EXPECT_EQ(error_of(store->rename(in("F", "a"), "b")), "a preset called \"F/b\" already exists");
    EXPECT_EQ(error_of(store->rename(in("F", "zz"), "c")), "no preset \"F/zz\"");
    EXPECT_EQ(error_of(store->rename(in("F", "a"), ".c")),
              "\".c\" can't be a preset name (no / \\ : or leading dot)");
    EXPECT_EQ(error_of(store->rename(in("F", "a"), "  ")), "a preset needs a name");
    ASSERT_TRUE(store->rename(in("F", "a"), "  Renamed  "));
    EXPECT_EQ(store->read(in("F", "Renamed")), "A");
    EXPECT_FALSE(store->exists(in("F", "a")));
    ASSERT_TRUE(store->rename(in("F", "Renamed"), "RENAMED"));  // only the letter case changes
    // b sorts before RENAMED because the comparison ignores letter case.
    EXPECT_EQ(tree(), (std::vector<Folder>{{std::nullopt, {}}, {"F", {"b", "RENAMED"}}}));
    EXPECT_EQ(store->read(in("F", "RENAMED")), "A");
}

TEST_P(StoreContract, MovePresets) {
    ASSERT_TRUE(store->write(top("p"), "P"));
    ASSERT_TRUE(store->add_folder("Dest"));
    ASSERT_TRUE(store->move_to(top("p"), "Dest"));
    EXPECT_EQ(store->read(in("Dest", "p")), "P");
    EXPECT_FALSE(store->exists(top("p")));
    EXPECT_TRUE(store->move_to(in("Dest", "p"), " Dest "));  // same place: nothing happens
    ASSERT_TRUE(store->write(top("p"), "other"));
    // A null destination means the top level, where "p" was just rewritten, so the move clashes.
    EXPECT_EQ(error_of(store->move_to(in("Dest", "p"), std::nullopt)),
              "a preset called \"p\" already exists");
    EXPECT_EQ(error_of(store->move_to(in("Dest", "q"), std::nullopt)), "no preset \"Dest/q\"");
    EXPECT_EQ(error_of(store->move_to(in("Dest", "p"), "uncategorised")),
              "\"uncategorised\" is the root's name; choose another");
    ASSERT_TRUE(store->remove(top("p")));
    // Once the clashing top-level preset is gone, the same move succeeds and the text goes with
    // it.
    ASSERT_TRUE(store->move_to(in("Dest", "p"), std::nullopt));
    EXPECT_EQ(store->read(top("p")), "P");
    EXPECT_EQ(tree(), (std::vector<Folder>{{std::nullopt, {"p"}}, {"Dest", {}}}));
}

TEST_P(StoreContract, CreateFolderCountsUp) {
    // The first name has no number. Later calls take the next free number starting at 2.
    EXPECT_EQ(store->create_folder(), "New Folder");
    EXPECT_EQ(store->create_folder(), "New Folder 2");
    EXPECT_EQ(store->create_folder(), "New Folder 3");
    ASSERT_TRUE(store->remove_folder("New Folder"));
    // After the plain name is removed it is free again and is picked before any number.
    EXPECT_EQ(store->create_folder(), "New Folder");
    ASSERT_TRUE(store->remove_folder("New Folder"));
    ASSERT_TRUE(store->add_folder("new folder"));  // taken in another letter case
    ASSERT_TRUE(store->add_folder("NEW FOLDER 4"));
    // "new folder", "New Folder 2", "New Folder 3" and "NEW FOLDER 4" are all taken when letter
    // case is ignored, so 5 is the first free number.
    EXPECT_EQ(store->create_folder(), "New Folder 5");
}

}  // namespace quillet::testing
