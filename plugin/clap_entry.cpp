// The library's only exported symbol: the CLAP entry record.

#include "plugin/ostrel_plugin.h"
#include "quillet-clap/entry.h"

extern "C" {
[[gnu::visibility("default")]] extern const quillet::clap::clap_plugin_entry_t clap_entry;
constinit const quillet::clap::clap_plugin_entry_t clap_entry =
    quillet::clap::ClapEntry<&ostrel::definition>::entry;
}
