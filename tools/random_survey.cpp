// ostrel-random-survey: plays the first N seeds of the Random command's sequence (as a new
// editor state draws them) through the engine, each as its flavour is played, and prints a
// table per flavour: loudness spread, peak, attack and decay, voice end, and how many patches
// failed which check. Exit status 1 when any patch failed a check.
//
//   ostrel-random-survey [N] [--rate HZ] [--verbose]
//   ostrel-random-survey --seed TEXT [--set INDEX=VALUE]...
//                                         one seed: its measures, comment and preset text,
//                                         with table values overridden (to find a fault's cause)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/src/param_table.h"
#include "ostrel/src/random/audition.h"
#include "ostrel/src/random/random_sound.h"
#include "quillet-model/preset.h"
#include "quillet/random_preset.h"

using namespace ostrel::randomiser;

namespace {

// Nearest-rank quantile: the index q * (n - 1) is rounded. With 20 values and q = 0.95 that gives
// 18.05 + 0.5, so index 18, the 19th smallest. q = 1.0 gives the maximum, and an empty vector
// gives 0. The vector is taken by copy, so sorting leaves the caller's order unchanged.
double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// "median [5 %, 95 %]" of a measure, or "-" where it was not taken.
std::string spread(const std::vector<double>& v, bool taken) {
    // Flavours whose playing does not take the dry shape print "-" instead of the zeros stored for
    // them.
    if (!taken) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f [%.1f, %.1f]", quantile(v, 0.5), quantile(v, 0.05),
                  quantile(v, 0.95));
    return text;
}

// One per flavour. Each vector gets one entry per patch of that flavour, failed counts patches per
// Check index, and count is the number of patches.
struct Column {
    std::vector<double> rms, peak, attack, drop, dry_decay, dry_sag, end, low;
    std::array<int, kCheckCount> failed{};
    int count = 0;
};

}  // namespace

int main(int argc, char** argv) {
    long n = 10000;
    float rate = 24000;
    bool verbose = false;
    // Set by --seed, which switches to the single-patch report.
    std::optional<quillet::Seed> only;
    std::vector<std::pair<long, float>> overrides;
    for (int i = 1; i < argc; ++i) {
        // The "i + 1 < argc" test means a trailing "--seed" with no text falls through to the
        // seed-count branch, which rejects it as "not a seed count".
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            only = quillet::Seed::from_text(argv[++i]);
            if (!only) {
                std::fprintf(stderr, "ostrel-random-survey: not a seed: %s\n", argv[i]);
                return 2;
            }
            continue;
        }
        if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long index = std::strtol(argv[++i], &end, 10);
            // The index must lie in 0..kParamCount-1; the value is not checked here but clamped
            // when applied.
            if (end == argv[i] || *end != '=' || index < 0 ||
                index >= static_cast<long>(ostrel::kParamCount)) {
                std::fprintf(stderr, "ostrel-random-survey: not INDEX=VALUE: %s\n", argv[i]);
                return 2;
            }
            overrides.emplace_back(index, std::strtof(end + 1, nullptr));
            continue;
        }
        if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) {
            // Text that does not parse gives 0, and so does the range check below; the negated
            // comparison also refuses NaN.
            rate = std::strtof(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
        } else {
            char* end = nullptr;
            // The whole argument must be a positive integer: "500" is accepted, while "5k" and "0"
            // are refused.
            n = std::strtol(argv[i], &end, 10);
            if (end == argv[i] || *end != 0 || n <= 0) {
                std::fprintf(stderr, "ostrel-random-survey: not a seed count: %s\n", argv[i]);
                return 2;
            }
        }
    }
    if (!(rate >= 8000 && rate <= 192000)) {
        std::fprintf(stderr, "ostrel-random-survey: sample rate out of range\n");
        return 2;
    }

    std::vector<float> defaults(ostrel::kParamCount);
    for (std::size_t i = 0; i < defaults.size(); ++i) defaults[i] = ostrel::PARAMS[i].default_value;

    if (only) {
        quillet::Rng rng = only->rng();
        quillet::RandomSound sound = random_sound(rng, defaults, defaults);
        // Overrides replace values after the random draw and are clamped to each parameter's
        // range; a later --set for the same index wins.
        for (const auto& [index, value] : overrides)
            sound.values[static_cast<std::size_t>(index)] =
                ostrel::PARAMS[static_cast<std::size_t>(index)].clamp(value);
        const Flavour f = flavour_of(*only);
        const Audition a = audition(sound.values, playing_for(f), rate, kReleaseWindowS);
        std::printf(
            "%s: %s, %s\nrms %.1f dBFS, top %.1f dBFS, peak %.1f dBFS, attack %.0f ms, drop "
            "%.1f dB, dry decay %.1f dB, dry sag %.1f dB, low %.2f, voice end %.2f s\n",
            only->text().c_str(), sound.name.c_str(), sound.comment.c_str(), a.hold_rms_db,
            a.top_db, 20 * std::log10(std::max(a.peak, 1e-10)), a.attack_ms, a.end_drop_db,
            a.dry_decay_db, a.dry_sag_db, a.low_share, a.voice_end_s);
        for (Check k : failed_checks(f, a))
            std::printf("FAILED %s\n", kCheckNames[static_cast<int>(k)]);
        // The preset lists only parameters that differ from their default value.
        quillet::Preset p;
        p.name = sound.name;
        for (std::size_t i = 0; i < sound.values.size(); ++i)
            if (sound.values[i] != ostrel::PARAMS[i].default_value)
                p.values.push_back({static_cast<uint32_t>(i), sound.values[i]});
        std::fputs(quillet::to_text(p, ostrel::PARAMS).c_str(), stdout);
        return 0;
    }

    std::array<Column, kFlavourCount> cols;
    std::array<bool, kFlavourCount> shows_dry{};
    // Read once per flavour, so each table row knows whether its dry columns were measured.
    for (std::size_t f = 0; f < kFlavourCount; ++f)
        shows_dry[f] = playing_for(static_cast<Flavour>(f)).dry_shape;
    // The seed sequence starts from word 0 and each draw returns the next word, so patch i is
    // always the i-th seed of the same sequence.
    uint64_t word = 0;
    int failures = 0;
    for (long i = 0; i < n; ++i) {
        const quillet::SeedDraw draw = quillet::draw_seed(word);
        word = draw.next_word;
        quillet::Rng rng = draw.seed.rng();
        const quillet::RandomSound sound = random_sound(rng, defaults, defaults);
        const Flavour f = flavour_of(draw.seed);
        const Audition a = audition(sound.values, playing_for(f), rate, kReleaseWindowS);
        Column& c = cols[static_cast<std::size_t>(f)];
        ++c.count;
        c.rms.push_back(a.hold_rms_db);
        c.peak.push_back(20 * std::log10(std::max(a.peak, 1e-10)));
        c.attack.push_back(a.attack_ms);
        c.drop.push_back(a.end_drop_db);
        c.dry_decay.push_back(a.dry_decay_db);
        c.dry_sag.push_back(a.dry_sag_db);
        // A negative voice end is stored as 999 so it sorts above every real time in the
        // quantiles; the printed line below still shows the raw value.
        c.end.push_back(a.voice_end_s < 0 ? 999 : a.voice_end_s);
        c.low.push_back(a.low_share);
        const std::vector<Check> failed = failed_checks(f, a);
        for (Check k : failed) ++c.failed[static_cast<std::size_t>(k)];
        // Counts patches with at least one failed check, not the checks themselves.
        if (!failed.empty()) ++failures;
        // Failing patches are always printed; --verbose prints every patch.
        if (verbose || !failed.empty()) {
            std::printf(
                "%s %-9s %-24s rms %6.1f peak %6.1f attack %5.0f ms drop %5.1f dB "
                "dry decay %5.1f dB sag %5.1f dB low %.2f end %5.2f s",
                draw.seed.text().c_str(), sound.flavour.c_str(), sound.name.c_str(), a.hold_rms_db,
                c.peak.back(), a.attack_ms, a.end_drop_db, a.dry_decay_db, a.dry_sag_db,
                a.low_share, a.voice_end_s);
            for (Check k : failed) std::printf("  FAILED %s", kCheckNames[static_cast<int>(k)]);
            std::printf("\n");
        }
    }

    std::printf("\n%ld seeds at %.0f Hz; medians with [5%%, 95%%] ranges\n\n", n, rate);
    std::printf(
        "| flavour | n | RMS dBFS | spread (5-95%%) | peak dBFS max | attack ms | "
        "drop by end of hold dB | dry decay dB | dry sag dB | low share | voice end s | failed "
        "(finite/audible/"
        "full scale/ends/shape) |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t f = 0; f < kFlavourCount; ++f) {
        const Column& c = cols[f];
        if (c.count == 0) continue;
        std::printf(
            "| %s | %d | %.1f [%.1f, %.1f] | %.1f | %.1f | %.0f [%.0f, %.0f] | "
            "%.1f [%.1f, %.1f] | %s | %s | %.2f [%.2f, %.2f] | %.2f [%.2f, %.2f] | "
            "%d/%d/%d/%d/%d |\n",
            std::string(kFlavourNames[f]).c_str(), c.count, quantile(c.rms, 0.5),
            quantile(c.rms, 0.05), quantile(c.rms, 0.95),
            quantile(c.rms, 0.95) - quantile(c.rms, 0.05), quantile(c.peak, 1.0),
            quantile(c.attack, 0.5), quantile(c.attack, 0.05), quantile(c.attack, 0.95),
            quantile(c.drop, 0.5), quantile(c.drop, 0.05), quantile(c.drop, 0.95),
            spread(c.dry_decay, shows_dry[f]).c_str(), spread(c.dry_sag, shows_dry[f]).c_str(),
            quantile(c.low, 0.5), quantile(c.low, 0.05), quantile(c.low, 0.95),
            quantile(c.end, 0.5), quantile(c.end, 0.05), quantile(c.end, 0.95), c.failed[0],
            c.failed[1], c.failed[2], c.failed[3], c.failed[4]);
    }
    std::printf("\n%d of %ld patches failed a check\n", failures, n);
    // The exit status is 1 if any patch failed, which lets a script treat the survey as a test.
    return failures == 0 ? 0 : 1;
}
