#pragma once
// The audio-thread half of an active instance: the engine and the Link. It exists from
// activate to deactivate and is touched only on the audio thread in between.

#include <memory>

#include "quillet-bridge/engine.h"
#include "quillet-clap/link.h"
#include "quillet-clap/shared.h"

namespace quillet::clap {

struct Processor {
    Processor(std::unique_ptr<bridge::Engine> e, Link l, const Shared& s)
        : engine(std::move(e)), link(std::move(l)), shared(&s) {}

    std::unique_ptr<bridge::Engine> engine;
    Link link;
    const Shared* shared;
};

// Seeds every parameter of a new engine from the link (the editor's values after a pending
// load, else the last values the audio side knew), then resets it.
void seed_engine(bridge::Engine& engine, const Link& link) noexcept;

}  // namespace quillet::clap
