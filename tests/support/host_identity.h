#pragma once
// Who a host says it is: the name, vendor and version it gives a plug-in in clap_host_t and a
// preset provider in its indexer record.

#include <string>

namespace clap_test {

struct HostIdentity {
    std::string name;
    std::string vendor;
    std::string version;
};

}  // namespace clap_test
