#pragma once
// Integrated loudness after ITU-R BS.1770 (LUFS): each channel K-weighted (the head's
// high-shelf, then the revised low-frequency high-pass), mean squares over 400 ms blocks that
// overlap by 75 %, blocks below -70 LUFS dropped (absolute gate), then blocks more than 10 LU
// below the loudness of the rest dropped (relative gate). Left and right weigh 1 each; only
// whole blocks count.

#include <span>
#include <vector>

namespace clap_test {

// Loudness of the channels (each the same length, at `sample_rate` Hz) in LUFS, or -infinity
// when the signal is shorter than one block or no block passes the gates.
double integrated_loudness(const std::vector<std::span<const float>>& channels, double sample_rate);

// Stereo shorthand.
double integrated_loudness(std::span<const float> left, std::span<const float> right,
                           double sample_rate);

// Largest absolute sample of the channels, dBFS (-200 for silence).
double peak_dbfs(const std::vector<std::span<const float>>& channels);

}  // namespace clap_test
