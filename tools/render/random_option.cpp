/*
 * Turns a seed text into the randomiser's patch. Every parameter starts from its table default,
 * the seed's generator drives random_sound, and the values are paired with parameter ids in table
 * order.
 */
#include "tools/render/random_option.h"

#include "ostrel/src/param_table.h"
#include "ostrel/src/random/random_sound.h"
#include "quillet-model/rng.h"
#include "tools/render/text_format.h"

namespace ostrel::render {

std::expected<RandomValues, std::string> random_values(std::string_view seed_text) {
    const auto seed = quillet::Seed::from_text(seed_text);
    // A text that Seed::from_text cannot read is refused with the accepted alphabet and an example
    // seed.
    if (!seed)
        return std::unexpected(
            format_text("--random \"{}\": expected a seed of five characters from "
                        "0123456789ABCDEFGHJKMNPQRSTVWXYZ, such as 0SJFX",
                        seed_text));
    std::vector<float> defaults(kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) defaults[i] = PARAMS[i].default_value;
    quillet::Rng rng = seed->rng();
    const quillet::RandomSound sound = randomiser::random_sound(rng, defaults, defaults);
    RandomValues out{seed->text(), sound.name, sound.comment + ", seed " + seed->text(), {}};
    // Values are matched to PARAMS by position; any values beyond kParamCount are dropped.
    for (std::size_t i = 0; i < sound.values.size() && i < kParamCount; ++i)
        out.values.emplace_back(PARAMS[i].clap_id, sound.values[i]);
    return out;
}

}  // namespace ostrel::render
