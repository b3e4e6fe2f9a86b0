#include "quillet-text/lettering.h"

#include "quillet-core/check.h"
#include "quillet-text/jost_medium.h"

namespace quillet::text {

std::unique_ptr<Lettering> Lettering::make(std::span<const uint8_t> font, uint32_t face_id) {
    auto face = Face::create(font, face_id);
    if (!face) programming_error(face.error());
    auto l = std::make_unique<Lettering>();
    l->face = std::move(*face);
    return l;
}

Lettering& Lettering::shared() {
    // Made on the first call of each thread, not at library load.
    thread_local std::unique_ptr<Lettering> instance = make(JOST_MEDIUM, 0);
    return *instance;
}

}  // namespace quillet::text
