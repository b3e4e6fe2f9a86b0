#pragma once
// Error reports to the host's "clap.log", when the host offers it. Safe on any thread the
// host's log allows (the standard marks it thread-safe); never used on the audio path.

#include "quillet-clap/clap_abi.h"

namespace quillet::clap {

void host_log(const clap_host_t* host, clap_log_severity severity, const char* message) noexcept;

// A call the host made in the wrong state.
inline void host_misuse(const clap_host_t* host, const char* message) noexcept {
    host_log(host, CLAP_LOG_HOST_MISBEHAVING, message);
}

}  // namespace quillet::clap
