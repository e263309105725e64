#include "driver/stage_change.h"

#include <algorithm>
#include <cmath>

#include "models/column_fit.h"

namespace ducol::driver {

bool StageChange::within(double allowance) const {
    return stage <= allowance && std::fabs(liquid) <= allowance && std::fabs(vapour) <= allowance;
}

StageChange stage_change(double rmserr, std::int64_t components, double t,
                         const StageEnthalpyModels& before, const StageEnthalpyModels& after) {
    const double terms = static_cast<double>(std::max<std::int64_t>(components, 0) + 3);
    // The refit's two enthalpy terms, which rmserr holds.
    const double old_scale = enthalpy_scale(before.hla);
    const double liquid_constant = before.hla != 0.0 ? (after.hla - before.hla) / old_scale : 0.0;
    const double vapour_constant = before.hva != 0.0 ? (after.hva - before.hva) / old_scale : 0.0;
    // The same models at the stage's temperature.
    const double liquid_before = before.hla + before.hlb * (t - before.tref);
    const double vapour_before = before.hva + before.hvb * (t - before.tref);
    const double scale = enthalpy_scale(liquid_before);
    StageChange c;
    if (before.hla != 0.0) c.liquid = (after.hla + after.hlb * (t - after.tref) - liquid_before) / scale;
    if (before.hva != 0.0) c.vapour = (after.hva + after.hvb * (t - after.tref) - vapour_before) / scale;
    const double others =
        rmserr * rmserr * terms - liquid_constant * liquid_constant - vapour_constant * vapour_constant;
    c.stage = std::sqrt(std::max(0.0, others + c.liquid * c.liquid + c.vapour * c.vapour) / terms);
    // A change that is not a number stays one.
    if (std::isnan(rmserr)) c.stage = rmserr;
    return c;
}

}  // namespace ducol::driver
