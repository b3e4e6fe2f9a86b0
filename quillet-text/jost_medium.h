#pragma once
// The one embedded typeface: Jost Medium 3.710 (SIL Open Font License 1.1, fonts/OFL.txt),
// TrueType, with a legacy 'kern' table added from its GPOS pair kerning
// (tools/add_kern_table.py). The build turns fonts/jost_medium.ttf into this constant.

#include <cstdint>
#include <span>

namespace quillet::text {

// The font file's bytes; static storage, constant-initialised (loading the library does no
// work).
extern const std::span<const uint8_t> JOST_MEDIUM;

}  // namespace quillet::text
