// The outside loop's per-stage change test: how far one stage's models moved
// in the last refit, as its own balances see them. The outside error is the
// mean square change over every stage, so on a column of many stages one
// stage's models can still move by several times the tolerance while the
// mean meets it; at a loose tolerance that stage's energy balance was left
// open.
#pragma once

#include <cstdint>

namespace ducol::driver {

/// A stage's enthalpy models: each phase's constant and slope, and the
/// reference temperature they are taken from. A model's value at a
/// temperature T is constant + slope (T - reference).
struct StageEnthalpyModels {
    double hla = 0.0, hlb = 0.0, hva = 0.0, hvb = 0.0, tref = 0.0;
};

/// One stage's change in a refit: `stage` its root-mean-square relative
/// change, `liquid` and `vapour` the relative changes of its two enthalpy
/// models.
struct StageChange {
    double stage = 0.0, liquid = 0.0, vapour = 0.0;
    /// Every part within `allowance` (a part that is not a number is not).
    bool within(double allowance) const;
};

/// The change of a stage with `components` components whose refit at its
/// temperature `t` gave the root-mean-square change `rmserr` (over the NC + 3
/// terms of the refit: the volatilities, the base K-value constant and the
/// two enthalpy constants, each enthalpy constant's change on the scale of
/// the old liquid constant, max(1e5, |HLA|), and counted only where its old
/// value is set) and took the enthalpy models from `before` to `after`.
///
/// The energy balance sees each enthalpy model at the stage's temperature,
/// not its constant at the reference temperature: the constant is the
/// departure at the stage's temperature less the slope times the distance to
/// the reference, so on a stage 40 K from its reference a slope refitted
/// 0.1 % differently moves the constant by 1e-3 while the model at the
/// stage's temperature moves by 1e-5. Each model's change is therefore taken
/// at `t`, on the scale max(1e5, |old liquid model at t|), and the stage's
/// change is `rmserr` with its two enthalpy-constant terms replaced by these.
StageChange stage_change(double rmserr, std::int64_t components, double t,
                         const StageEnthalpyModels& before, const StageEnthalpyModels& after);

}  // namespace ducol::driver
