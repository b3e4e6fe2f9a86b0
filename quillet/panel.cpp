/*
 * Merges two panel replies into one by the precedence the header gives; when both are Damage, b's
 * rectangles are appended to a's list, which is then returned.
 */
#include "quillet/panel.h"

namespace quillet {

Reply Reply::and_(Reply a, Reply b) {
    if (a.structural()) return a;
    if (b.structural()) return b;
    if (a.is<Nothing>()) return b;
    if (b.is<Nothing>()) return a;
    if (a.is<Damage>() && b.is<Damage>()) {
        auto& rects = std::get<Damage>(a.kind).rects;
        const auto& more = std::get<Damage>(b.kind).rects;
        rects.insert(rects.end(), more.begin(), more.end());
        return a;
    }
    return redraw();
}

}  // namespace quillet
