/*
 * Reads, writes and imports preset library texts. parse_library cuts the text into lines and reads
 * key lines until the first section header. It then gathers each section's raw lines, and finish()
 * turns them into one text when the next header or the end of the text is reached; "[folder/]"
 * headers only record a folder. export_library writes the header, the format line and every
 * readable user preset as a section, in store tree order. import_library mirrors the store's
 * folders with lower-cased preset names, resolves each section's folder through folder_index and
 * writes each valid preset under a free name, keeping one error per skipped entry, which summary
 * condenses into one line.
 */
#include "quillet/preset_library.h"

#include <algorithm>

#include "quillet-model/preset.h"
#include "quillet-model/preset_names.h"
#include "quillet-model/unicode_text.h"

namespace quillet {

namespace {

// The text's lines: cut at LF, a CR before the LF dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
    // Example: "a\r\nb\n" gives "a", "b" and a final "", and "" gives one empty line. A CR is
    // dropped only when an LF follows it, so a last line without an LF keeps its CR.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The loop also runs when start equals the size, so a text ending in LF yields a last empty
    // line; the break at the missing LF ends it.
    while (start <= text.size()) {
        const std::size_t lf = text.find('\n', start);
        std::string_view line =
            text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

// The text without trailing white space.
std::string_view trim_end(std::string_view text) {
    // The end is found from where trim's result sits inside text, its offset plus its size, so any
    // leading white space is kept. An all-blank text returns before that arithmetic is done.
    const std::string_view t = trim(text);
    if (t.empty()) return {};
    return text.substr(0, static_cast<std::size_t>(t.data() - text.data()) + t.size());
}

// The text between the brackets of a section header line, if the line is one.
std::optional<std::string_view> section_header(std::string_view line) {
    // Only the end is trimmed, so " [a]" is not a header, while "[a]  " is; "[]" passes with an
    // empty inner text.
    const std::string_view t = trim_end(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
    return t.substr(1, t.size() - 2);
}

// "+1", "01" and "1" read as 1; anything but an optional "+" and digits does not read.
std::optional<unsigned long long> read_whole(std::string_view v) {
    // Only one leading "+" is accepted, so "-1" and "++1" do not read.
    if (v.starts_with('+')) v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    unsigned long long n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        // Capped at 2^40 so that a long digit run cannot overflow; "99999999999999999999" reads as
        // 2^40, which never equals the library format.
        n = std::min<unsigned long long>(n * 10 + static_cast<unsigned>(c - '0'), 1ull << 40);
    }
    return n;
}

// The lines are views into the text given to parse_library; section_text copies them before that
// text can go away.
struct Section {
    PresetPath path;
    std::vector<std::string_view> lines;
};

// The section's lines joined, without the line breaks at the very start and end, plus one LF.
std::string section_text(const Section& s) {
    // Only lines that are exactly empty are dropped at the edges; a line holding blanks is kept.
    // Example: "", "a=1", "" gives "a=1\n".
    std::size_t first = 0, last = s.lines.size();
    while (first < last && s.lines[first].empty()) ++first;
    while (last > first && s.lines[last - 1].empty()) --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i) {
        out.append(s.lines[i]);
        out.push_back('\n');
    }
    // A section with no content still yields "\n", so every stored text ends with one LF.
    if (out.empty()) out.push_back('\n');
    return out;
}

// The match is exact, so the caller passes a lower-cased name to compare with the lower-cased
// list.
bool contains(const std::vector<std::string>& names, const std::string& lower) {
    return std::find(names.begin(), names.end(), lower) != names.end();
}

}  // namespace

bool is_library(std::string_view text) {
    // Blank lines before the header are skipped; an empty text or one with only blanks is not a
    // library.
    for (std::string_view line : split_lines(text)) {
        const std::string_view t = trim(line);
        if (t.empty()) continue;
        return t == kLibraryHeader;
    }
    return false;
}

std::expected<Library, std::string> parse_library(std::string_view text) {
    if (!is_library(text))
        return std::unexpected("not a preset library (its first line isn't \"" +
                               std::string(kLibraryHeader) + "\")");
    // When a key appears twice, the later product or version value replaces the earlier one; every
    // library line is checked on its own.
    Library lib;
    std::optional<Section> current;
    bool have_version = false;
    // Called at each header and once after the last line, so the last section is not lost.
    const auto finish = [&] {
        if (current) lib.presets.emplace_back(current->path, section_text(*current));
        current.reset();
    };

    const std::vector<std::string_view> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // Line numbers in messages count from one.
        const std::string number = std::to_string(i + 1);
        if (const auto inner = section_header(line)) {
            // The open section ends at any header, including "[]" and "[folder/]".
            finish();
            const std::size_t slash = inner->find('/');
            // Lines after "[]" are read as key lines again, so an unknown key there fails the
            // whole parse.
            if (inner->empty()) continue;  // "[]": back outside sections
            // Without a slash the preset goes to the top level (no folder).
            if (slash == std::string_view::npos) {
                current = Section{{std::string(*inner), std::nullopt}, {}};
            } else if (slash + 1 == inner->size()) {
                lib.folders.emplace_back(inner->substr(0, slash));
            } else {
                current = Section{
                    {std::string(inner->substr(slash + 1)), std::string(inner->substr(0, slash))},
                    {}};
            }
            continue;
        }
        if (current) {
            // Inside a section every line is kept as written, "#" and blank lines included.
            current->lines.push_back(line);
            continue;
        }
        // Outside sections "#" starts a comment; this is how the header line itself is skipped
        // here.
        const std::string_view t = trim(line.substr(0, line.find('#')));
        if (t.empty()) continue;
        const std::size_t eq = t.find('=');
        const std::string_view key = eq == std::string_view::npos ? t : trim(t.substr(0, eq));
        // Only library, product and version are known keys; any other key, or a line without "=",
        // fails the whole parse.
        if (eq == std::string_view::npos ||
            (key != "library" && key != "product" && key != "version"))
            return std::unexpected(
                "line " + number + ": expected `library = " + std::to_string(kLibraryFormat) +
                "` or a `[folder/name]` section, found \"" + std::string(t) + "\"");
        const std::string_view value = trim(t.substr(eq + 1));
        if (key == "product") {
            lib.product = std::string(value);
        } else if (key == "version") {
            lib.version = std::string(value);
        } else {
            // A value that does not read gives no number, which never equals the format, so "one"
            // fails just as "2" does; "+01" is accepted.
            if (read_whole(value) != kLibraryFormat)
                return std::unexpected("line " + number + ": preset library version \"" +
                                       std::string(value) +
                                       "\" is not supported (this build reads version " +
                                       std::to_string(kLibraryFormat) + ")");
            have_version = true;
        }
    }
    finish();
    // The library line may come anywhere before the first section, but it must be there.
    if (!have_version) return std::unexpected("no `library = ..` line");
    return lib;
}

std::pair<std::string, std::size_t> export_library(PresetStore& store,
                                                   const std::optional<AppVersion>& app) {
    // Each preset section is preceded by a blank line and ends with exactly one LF, because
    // trim_end removes the stored text's trailing white space first.
    std::string out(kLibraryHeader);
    out += "\nlibrary = " + std::to_string(kLibraryFormat) + "\n";
    if (app) out += "product = " + app->product + "\nversion = " + app->version + "\n";
    std::size_t count = 0;
    for (const Folder& folder : store.tree()) {
        std::size_t written = 0;
        for (const std::string& name : folder.presets) {
            const PresetPath path{name, folder.name};
            const std::optional<std::string> text = store.read(path);
            // An unreadable preset is neither written nor counted.
            if (!text) continue;
            out += "\n[" + path.display() + "]\n";
            out.append(trim_end(*text));
            out += "\n";
            ++written;
        }
        // A folder whose presets could not be read is declared too, so it is not lost.
        if (folder.name && written == 0) out += "\n[" + *folder.name + "/]\n";
        count += written;
    }
    return {std::move(out), count};
}

std::expected<std::size_t, std::string> folder_index(PresetStore& store,
                                                     std::vector<ImportFolder>& working,
                                                     const std::optional<std::string>& folder) {
    // The top level is the first unnamed entry; when none exists, one is inserted at the front and
    // index 0 is returned.
    if (!folder) {
        for (std::size_t i = 0; i < working.size(); ++i)
            if (!working[i].name) return i;
        working.insert(working.begin(), ImportFolder{});
        return 0;
    }
    // Matching uses the name valid_folder_name returns, lower-cased, so "pads" finds "Pads" and
    // the existing spelling is used.
    const auto name = valid_folder_name(*folder);
    if (!name) return std::unexpected(name.error());
    const std::string lower = lower_case(*name);
    for (std::size_t i = 0; i < working.size(); ++i)
        if (working[i].name && lower_case(*working[i].name) == lower) return i;
    // A new folder enters the working list only when the store has added it.
    if (const StoreResult added = store.add_folder(*name); !added)
        return std::unexpected(added.error());
    working.push_back(ImportFolder{*name, {}});
    return working.size() - 1;
}

LibraryImport import_library(PresetStore& store, const Library& library,
                             const std::optional<AppVersion>& app) {
    // One batch: a store on disk flushes each folder once at the end rather than after every
    // preset (each preset's own bytes are flushed before it takes its name), also when an
    // error leaves early.
    struct Batch {
        // The destructor runs on every return from import_library, so each begin_batch is matched
        // by end_batch.
        PresetStore& store;
        explicit Batch(PresetStore& s) : store(s) { store.begin_batch(); }
        ~Batch() { store.end_batch(); }
    } batch(store);
    LibraryImport result;
    std::vector<ImportFolder> working;
    // The working list starts as a copy of the store tree, with preset names lower-cased for
    // case-blind clash checks.
    for (const Folder& f : store.tree()) {
        ImportFolder w{f.name, {}};
        for (const std::string& p : f.presets) w.lower_names.push_back(lower_case(p));
        working.push_back(std::move(w));
    }
    // Makes sure index 0 is a top-level entry.
    if (working.empty() || working.front().name) working.insert(working.begin(), ImportFolder{});

    // Folder sections are created first, so empty folders exist even when no preset names them.
    for (const std::string& folder : library.folders) {
        if (const auto index = folder_index(store, working, folder); !index)
            result.errors.push_back("folder \u201c" + folder + "\u201d: " + index.error());
    }

    for (const auto& [path, text] : library.presets) {
        const auto fail = [&](const std::string& message) {
            result.errors.push_back("\u201c" + path.display() + "\u201d: " + message);
        };
        // The checks run in this order: name, preset text, product and version, folder, and then
        // the write; the first that fails is the entry's only error.
        const auto name = valid_name(path.name);
        if (!name) {
            fail(name.error());
            continue;
        }
        // The text is parsed only to check it; the section text is what gets written.
        const auto preset = parse(text);
        if (!preset) {
            fail(preset.error());
            continue;
        }
        if (app) {
            if (const auto ok = app->accepts(preset->product, preset->version); !ok) {
                fail(ok.error());
                continue;
            }
        }
        const auto index = folder_index(store, working, path.folder);
        if (!index) {
            fail(index.error());
            continue;
        }
        // The reference is taken after folder_index, because adding a folder can move the list's
        // elements.
        ImportFolder& target = working[*index];
        // A name taken in the folder, or a file the store already holds under it (one the
        // folder listing could not read), is never replaced: the next free number is used.
        const auto taken = [&](const std::string& candidate) {
            return contains(target.lower_names, lower_case(candidate)) ||
                   store.exists(PresetPath{candidate, target.name});
        };
        std::string final_name = *name;
        // Example: when "Pad" and "Pad 2" are taken, the preset is written as "Pad 3".
        for (unsigned n = 2; taken(final_name); ++n) final_name = *name + " " + std::to_string(n);
        if (const StoreResult written = store.write(PresetPath{final_name, target.name}, text);
            !written) {
            fail(written.error());
            continue;
        }
        ++result.imported;
        // Compared with the checked name rather than the section's text, so only clash numbering
        // counts as a rename.
        if (final_name != *name) ++result.renamed;
        // Recorded so that a later section with the same name in this folder gets the next number.
        target.lower_names.push_back(lower_case(final_name));
    }
    return result;
}

std::string summary(const LibraryImport& import) {
    // Example: 5 imported, 2 renamed and 3 errors give "Imported 5 presets (2 renamed, 3 skipped:
    // <first error>)"; only the first error's text is shown.
    std::string out = "Imported " + std::to_string(import.imported) + " preset" +
                      (import.imported == 1 ? "" : "s");
    std::vector<std::string> parts;
    if (import.renamed != 0) parts.push_back(std::to_string(import.renamed) + " renamed");
    if (!import.errors.empty())
        parts.push_back(std::to_string(import.errors.size()) +
                        " skipped: " + import.errors.front());
    if (!parts.empty()) {
        out += " (";
        for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
        out += ")";
    }
    return out;
}

}  // namespace quillet
