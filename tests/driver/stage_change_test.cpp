// The per-stage change test of the outside loop's stop: each stage's change,
// and each of its enthalpy models, as its balances see them at the stage's
// temperature.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "driver/stage_change.h"

namespace ducol {
namespace {

using driver::StageEnthalpyModels;

constexpr std::int64_t kComponents = 7;  // NC + 3 = 10 change terms
constexpr double kTerms = 10.0;
constexpr double kAllowance = 3.0e-4;  // three tolerances of 1e-4

// A liquid model of a stage 40 K below its reference temperature: the
// departure at the stage is -166400 J/kg.
constexpr double kT = 370.0, kTref = 410.0, kSlope = 17860.0;
constexpr double kDeparture = -166400.0;
constexpr double constant_for(double slope) { return kDeparture - slope * (kT - kTref); }

// The refit's RMSERR of a stage whose volatilities moved by `others` (their
// root-mean-square over the NC + 3 terms) and whose constants moved from
// `before` to `after`, on the old liquid constant's scale.
double rmserr(double others, const StageEnthalpyModels& before, const StageEnthalpyModels& after) {
    const double s = std::max(1.0e5, std::fabs(before.hla));
    double sum = others * others * kTerms;
    if (before.hla != 0.0) sum += std::pow((after.hla - before.hla) / s, 2);
    if (before.hva != 0.0) sum += std::pow((after.hva - before.hva) / s, 2);
    return std::sqrt(sum / kTerms);
}

TEST(StageChange, MeasuresTheEnthalpyModelsAtTheStageTemperature) {
    const StageEnthalpyModels base{constant_for(kSlope), kSlope, 0.0, 0.0, kTref};
    // The slope refitted 0.1 % higher, the model at the stage unchanged: the
    // constant at the reference moves by 1.3e-3 of itself.
    const StageEnthalpyModels slope_swing{constant_for(1.001 * kSlope), 1.001 * kSlope, 0.0, 0.0, kTref};
    // The model at the stage 5e-4 (83 J/kg) lower, the slope kept.
    const StageEnthalpyModels moved{constant_for(kSlope) - 83.2, kSlope, 0.0, 0.0, kTref};
    // A vapour model of 2e5 J/kg whose value at the stage moved by 40 J/kg.
    const StageEnthalpyModels vapour_before{constant_for(kSlope), kSlope, 2.0e5, 900.0, kTref};
    const StageEnthalpyModels vapour_after{constant_for(kSlope), kSlope, 2.0e5 + 40.0, 900.0, kTref};
    // Constants not yet set: no enthalpy terms, as in the refit.
    const StageEnthalpyModels unset{};
    // A small departure: the scale is floored at 1e5 J/kg.
    const StageEnthalpyModels small_before{2000.0, 0.0, 0.0, 0.0, kTref};
    const StageEnthalpyModels small_after{2020.0, 0.0, 0.0, 0.0, kTref};

    struct Row {
        const char* what;
        const StageEnthalpyModels &before, &after;
        double others;  // the volatilities' part of RMSERR
        double liquid, vapour;
        bool within;
    } rows[] = {
        {"slope swings, model still", base, slope_swing, 1.0e-5, 0.0, 0.0, true},
        {"model moves at the stage", base, moved, 1.0e-5, -5.0e-4, 0.0, false},
        {"vapour model moves", vapour_before, vapour_after, 1.0e-5, 0.0, 40.0 / 166400.0, true},
        {"constants unset", unset, base, 2.0e-4, 0.0, 0.0, true},
        {"volatilities moved", base, base, 4.0e-4, 0.0, 0.0, false},
        {"small departure", small_before, small_after, 0.0, 2.0e-4, 0.0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const double e = rmserr(r.others, r.before, r.after);
        const driver::StageChange c = driver::stage_change(e, kComponents, kT, r.before, r.after);
        EXPECT_NEAR(c.liquid, r.liquid, 1.0e-6);
        EXPECT_NEAR(c.vapour, r.vapour, 1.0e-6);
        // The stage's change: the volatilities' part with the two models' changes.
        EXPECT_NEAR(c.stage,
                    std::sqrt((r.others * r.others * kTerms + r.liquid * r.liquid + r.vapour * r.vapour) / kTerms),
                    1.0e-8);
        EXPECT_EQ(c.within(kAllowance), r.within);
    }
    // Against the constants, the swinging slope alone fails the allowance.
    EXPECT_GT(std::fabs(slope_swing.hla - base.hla) / std::fabs(base.hla), kAllowance);
}

TEST(StageChange, ANumberThatIsNotOneIsNeverWithin) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const StageEnthalpyModels base{constant_for(kSlope), kSlope, 0.0, 0.0, kTref};
    const StageEnthalpyModels broken{kNaN, kSlope, 0.0, 0.0, kTref};
    EXPECT_FALSE(driver::stage_change(kNaN, kComponents, kT, base, base).within(kAllowance));
    EXPECT_FALSE(driver::stage_change(1.0e-5, kComponents, kT, base, broken).within(kAllowance));
}

}  // namespace
}  // namespace ducol
