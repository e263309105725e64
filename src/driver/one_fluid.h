// The end-of-solve test for a stage whose liquid and vapour are one fluid.
// Above a mixture's critical point the equation of state has one root, and
// both phases take it: one composition, every K-value 1 and one enthalpy.
// Such a state satisfies every stage equation (y = K x, the balances), so a
// column can converge to it, an ammonia-water reboiler at 570-705 C for
// one, though it holds no two phases and is no column's answer. A stage
// pinched at an azeotrope also has x = y with every K-value 1, but its two
// phases still part by the heat of vaporisation, which spares it.
#pragma once

#include <cstdint>
#include <span>

namespace ducol::driver {

/// What the test reads of a solved column. Per-stage arrays hold NST values;
/// the compositions and volatilities are NST by NC, stage index fastest
/// (entry (j, i) at (j - 1) + (i - 1) NST). The enthalpy-departure models
/// are per unit mass (their stage slots), `molar_masses` the stage liquids'.
struct OneFluidColumn {
    std::int64_t stages = 0, components = 0;
    std::span<const double> t, l, v, x, y, alpha, kb, hla, hlb, hva, hvb, tref, molar_masses;
    double gas_constant = 0.0;  // in the enthalpies' units per kmol and K
};

/// The first stage with liquid and vapour flowing whose phases are one
/// fluid, and its temperature; stage 0 when there is none.
struct OneFluidStage {
    std::int64_t stage = 0;
    double t = 0.0;
};
OneFluidStage first_one_fluid_stage(const OneFluidColumn& c);

/// Names the stage on the message chain: the column ended with its liquid
/// and vapour one fluid.
void report_one_fluid(const OneFluidStage& s);

}  // namespace ducol::driver
