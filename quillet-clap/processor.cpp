#include "quillet-clap/processor.h"

namespace quillet::clap {

void seed_engine(bridge::Engine& engine, const Link& link) noexcept {
    const auto& end = link.end();
    for (std::size_t i = 0; i < end.size(); ++i)
        engine.set_param(static_cast<uint32_t>(i), end.seed(i));
    engine.reset();
}

}  // namespace quillet::clap
