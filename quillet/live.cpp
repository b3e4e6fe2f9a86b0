/*
 * Finds the meter record for a control by scanning meters in order, in mutable and const forms,
 * returning null when none matches.
 */
#include "quillet/live.h"

namespace quillet {

MeterRecord* Live::meter(ControlId control) {
    for (MeterRecord& m : meters)
        if (m.control == control) return &m;
    return nullptr;
}

const MeterRecord* Live::meter(ControlId control) const {
    for (const MeterRecord& m : meters)
        if (m.control == control) return &m;
    return nullptr;
}

}  // namespace quillet
