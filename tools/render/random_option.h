#pragma once
// --random SEED on the ostrel-render command line: the patch the Random command makes from
// that seed (its five-character text, as the preset comment shows it), built for a new editor
// (default tuning, volume and quality), with its name and comment. Main thread.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::render {

struct RandomValues {
    std::string seed;                                // the seed's text, upper case
    std::string name;                                // the generated name
    std::string comment;                             // "Random {flavour}[ with …], seed {text}"
    std::vector<std::pair<uint32_t, float>> values;  // (parameter id, table value), every parameter
};

// The seed text must be five characters of "0123456789ABCDEFGHJKMNPQRSTVWXYZ" (either case).
std::expected<RandomValues, std::string> random_values(std::string_view seed_text);

}  // namespace ostrel::render
