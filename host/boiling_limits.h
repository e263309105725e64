// The boiling points of a case's fed components, pure, at a stage's
// pressure: the bounds within which a liquid of those components boils when
// they form no azeotrope.
#pragma once

#include <cstddef>
#include <optional>

#include "host/case.h"

namespace ducol::host {

struct PureBoiling {
    std::size_t component = 0;  // index into the case's components
    double temperature = 0;     // K
};

// The fed component that boils highest at the pressure p (Pa), and where;
// none when no fed component's bubble point is found, or when one without a
// bubble point there has a critical temperature at or above the highest
// found (it may boil higher still). The engine must be set up for the case.
std::optional<PureBoiling> highest_boiling(const Case& c, double p);

// The fed component that boils lowest at p; none when any fed component has
// no bubble point there (a gas above its critical point has none, and the
// lowest then is not known).
std::optional<PureBoiling> lowest_boiling(const Case& c, double p);

}  // namespace ducol::host
