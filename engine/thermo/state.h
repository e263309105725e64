// Internal state of the stand-in's property and flash services.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/thermo/component.h"
#include "engine/thermo/hooks.h"
#include "engine/thermo/thermo.h"

namespace ducol::engine::thermo {

struct ThermoState {
    std::vector<Component> components;  // engine component k is components[k - 1]
    std::uint64_t table_version = 0;     // a new number for each table set
    Method default_method = Method::peng_robinson;
    std::int64_t forced_flash_outcome = 0;
    std::int64_t last_flash_outcome = 0;
    std::string last_flash_message;
    std::string caller_message;         // text handed over by FLSH_FLSMSG
    TestHooks hooks;
};

ThermoState& thermo_state();

// Clears the property services' result cells and blocks (the gas constant
// stays set).
void reset_property_blocks();

}  // namespace ducol::engine::thermo
