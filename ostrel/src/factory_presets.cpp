#include "ostrel/src/factory_presets.h"

namespace ostrel {
namespace {

// kFactoryTable, written at build time by ostrel-factory-gen (ostrel/src/factory).
#include "factory_data.inc"

}  // namespace

std::span<const quillet::FactoryPreset> factory_presets() {
    return kFactoryTable;
}

}  // namespace ostrel
