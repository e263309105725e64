// Bisection on the sign of a rising function, with its evaluations saved.
#pragma once

#include <functional>
#include <optional>

namespace ducol::host {

// The midpoint of the bracket that plain bisection of [lo, hi] on the sign
// of the rising function f leaves (at most `steps` halvings, down to
// `width`; a midpoint where f is above zero becomes the upper end), bit for
// bit, with fewer evaluations of f: a midpoint at or below a point already
// found not above zero, or at or above one found above zero, is decided by
// that point, since f rises. Once the halvings have found a point on each
// side, a regula falsi closes them about the crossing to a tenth of
// `width` (a step past its estimate by half that when it creeps up on the
// crossing from one side), after which the halvings are decided without f
// (where each evaluation is a flash, about 7 in place of 14 from 100 K to
// 0.01 K).
// Empty when an evaluation that decides a halving fails; one of the
// regula falsi's that fails only ends it.
// With a hint (the crossing of a function near f, as the last of a series
// of them), the points on each side are sought about the hint first: f at
// the hint, a step of 100 widths towards the crossing, then secant steps
// past it by a tenth of `width` (at most 4 points in all, one that fails
// ends them), and the regula falsi closes them; the answer is the same.
std::optional<double> rising_crossing(const std::function<std::optional<double>(double)>& f, double lo,
                                      double hi, double width, int steps,
                                      std::optional<double> hint = std::nullopt);

}  // namespace ducol::host
