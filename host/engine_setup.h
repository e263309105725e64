// Setting the engine stand-in up for a case.
#pragma once

#include <cstdint>
#include <vector>

#include "host/case.h"

namespace ducol::host {

// Resets the engine and lays out the case's components and method: databank
// components and pseudo-components in case order (engine component k is case
// component k) and the case's method as the default method, so that option
// sets with method word 0 use it. Throws std::invalid_argument when the
// engine refuses a component.
void set_up_engine(const Case& c);

// The method word of the property option sets for the case's method.
std::int64_t method_code(const Case& c);

// The six-word property option set of the case's method.
std::vector<std::int64_t> option_set(const Case& c);

// The molar masses (kg/kmol) of the engine's components, in case order, as
// the engine laid them out.
std::vector<double> component_molar_masses(const Case& c);
// Their standard liquid molar volumes (m3/kmol), specific gravities and API
// gravities, likewise.
std::vector<double> component_std_volumes(const Case& c);
std::vector<double> component_gravities(const Case& c);
std::vector<double> component_api_gravities(const Case& c);
// Their critical temperatures (K), the engine's limit temperatures.
std::vector<double> component_critical_temperatures(const Case& c);

}  // namespace ducol::host
