/*
 * Looks up the host's log extension on every call and forwards one message. A missing host,
 * lookup, extension or log function drops the message silently.
 */
#include "quillet-clap/host_log.h"

namespace quillet::clap {

void host_log(const clap_host_t* host, clap_log_severity severity, const char* message) noexcept {
    if (host == nullptr || host->get_extension == nullptr) return;
    const auto* log = static_cast<const clap_host_log_t*>(host->get_extension(host, CLAP_EXT_LOG));
    if (log == nullptr || log->log == nullptr) return;
    log->log(host, severity, message);
}

}  // namespace quillet::clap
