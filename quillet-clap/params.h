#pragma once
// The plug-in side of "clap.params": count, info, current value, text conversion and flush.
// Values crossing the boundary are table values, not normalised ones.

#include "quillet-clap/clap_abi.h"

namespace quillet::clap {

extern const clap_plugin_params_t kParams;

}  // namespace quillet::clap
