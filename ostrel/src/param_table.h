#pragma once
// The synth's parameter table: 335 records describing every parameter for the host and the
// editor. A record's position is its table index and its CLAP id.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "ostrel/engine/param_index.h"
#include "ostrel/engine/param_labels.h"
#include "quillet-bridge/param_spec.h"

namespace ostrel {

inline constexpr std::size_t kParamCount = 335;
static_assert(kParamCount == engine::kTableParamCount);

extern const std::array<quillet::bridge::ParamSpec, kParamCount> PARAMS;

// Label lists of the list parameters (value = label index).
using engine::kAssignModeLabels;
using engine::kEgCurveLabels;
using engine::kFilterModeLabels;
using engine::kFilterSlopeLabels;
using engine::kKsCurveLabels;
using engine::kLfoShapeLabels;
using engine::kMatrixCurveLabels;
using engine::kMatrixDestLabels;
using engine::kMatrixSourceLabels;
using engine::kModEnvShapeLabels;
using engine::kQualityLabels;
using engine::kRatioModeLabels;
using engine::kStackDistribLabels;

// Numeric label lists: each label is the decimal text of the engine value.
extern const std::span<const std::string_view> kOneTo32Labels;    // "1" … "32"
extern const std::span<const std::string_view> kOneTo8Labels;     // "1" … "8"
extern const std::span<const std::string_view> kFineLabels;       // "-100" … "100"
extern const std::span<const std::string_view> kDetuneLabels;     // "-100 ct" … "100 ct"
extern const std::span<const std::string_view> kZeroTo99Labels;   // "0" … "99"
extern const std::span<const std::string_view> kZeroTo7Labels;    // "0" … "7"
extern const std::span<const std::string_view> kZeroTo127Labels;  // "0" … "127"
extern const std::span<const std::string_view> kPegLevelLabels;   // "-99" … "99"

}  // namespace ostrel
