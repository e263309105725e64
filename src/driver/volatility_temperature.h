// The volatilities' move with the stage temperatures inside an outside
// iteration. The inside loop holds each stage's volatilities fixed, while
// the rigorous ones move with temperature: measured on the table's columns,
// that move made most of the models' misfit after the second outside
// iteration, three to fifteen times the misfit that the compositions' move
// made, and the outside step cannot foresee it (the stage temperatures do
// not move by geometric steps). The outside loop therefore takes the
// volatilities at the inside answer's temperatures, by the temperature
// slopes the last fit measured, and runs the inside loop again on them.
#pragma once

#include <cstdint>
#include <span>

namespace ducol::driver {

/// Sets ALPHA(j, i) (column-major, `nst` rows) to exp(ln_base(j, i) +
/// slope(j, i) (1/t(j) - 1/fit_t(j))), held within [1e-25, 1e25], for every
/// stage with a positive fit and current temperature and every component
/// with a slope other than 0; the others keep their value. `ln_base` and
/// `slope` are stage-major (NC per stage), `fit_t` and `t` per stage.
/// Returns the largest change of a ln ALPHA; 0 when the sizes disagree.
double volatilities_at_temperatures(std::int64_t nst, std::int64_t nc,
                                    std::span<const double> ln_base,
                                    std::span<const double> slope,
                                    std::span<const double> fit_t, std::span<const double> t,
                                    double* alpha);

}  // namespace ducol::driver
