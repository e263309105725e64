// One halving of a bisection on the sign of a rising function that keeps
// the points it has found on each side of the crossing.
#pragma once

#include <optional>

namespace ducol::engine::numeric {

// Whether the midpoint mid lies above the crossing of a rising function f
// (f(mid) > 0): decided without f where mid lies at or below `below`, a
// point found not above zero, or at or above `above`, one found above zero;
// otherwise by above_zero(mid), which evaluates f there (empty when that
// evaluation fails).
template <class AboveZero>
std::optional<bool> midpoint_above(double mid, double below, double above, AboveZero&& above_zero) {
    if (mid <= below) return false;
    if (mid >= above) return true;
    return above_zero(mid);
}

}  // namespace ducol::engine::numeric
