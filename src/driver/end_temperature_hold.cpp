#include "driver/end_temperature_hold.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "blocks/driver.h"
#include "driver/varied_bounds.h"
#include "services/data_words.h"

namespace ducol::driver {
namespace {

// The design spec types that can stand in for an end product's rate: the
// stage temperature, and the fraction of a component group in a stage's
// phase on a mole, mass or standard-volume basis (a purity).
constexpr std::int64_t kStageTemperature = 18;
constexpr std::int64_t kFirstFraction = 1, kLastFraction = 3;
// A failed inside loop that ends with the rate below this share of its
// start, or above its inverse, carried the rate away.
constexpr double kRunAway = 0.5;
// Holds in one solve: a column whose later loops run away from each held
// rate again is not rescued by more.
constexpr int kMostHolds = 3;
// A purity's run-away is undone only where the loop also took the boil-up
// below this share of its value at the loop's start: the second root, not a
// start estimate far from the answer that the loop left on its way to it.
constexpr double kDryShare = 0.05;

// The vapour leaving the bottom stage of the column's first section.
double boilup(const ColumnArguments& a) {
    const Index nst = a.stages(), bottom = a.sections() >= 1 ? a.nstg[0] : 0;
    return bottom >= 1 && bottom <= nst ? Vec<const double>(a.v, nst)(bottom) : 0.0;
}

// The product rate of design spec i on the current flows; 0 when there is none.
double product_rate(const ColumnArguments& a, Index i) {
    const std::optional<double> q = i != 0 ? varied_quantity(a, i) : std::nullopt;
    return q && std::isfinite(*q) ? *q : 0.0;
}

}  // namespace

Index end_temperature_target(const ColumnArguments& a) {
    const Index nst = a.stages();
    if (nst < 2 || a.sections() < 1) return 0;
    const Index bottom = a.nstg[0];
    if (bottom < 2 || bottom > nst) return 0;
    Index found = 0;
    const Mfrc11Block& b11 = DU_MFRC11;
    for (Index i = 1; i <= DU_MFRC10.design_spec_count; ++i) {
        const std::int64_t type = a.iw2_at(b11.design_spec_types)[i - 1];
        if (type != kStageTemperature && (type < kFirstFraction || type > kLastFraction)) continue;
        const Index j = a.iw_at(b11.spec_stages)[i - 1];
        const Index kind = varied_kind(a, i);
        const bool rate = kind == kVariedDistillate || kind == kVariedVapourDistillate || kind == kVariedBottoms;
        if ((j != 1 && j != bottom) || !rate) continue;
        if (found != 0) return 0;
        found = i;
    }
    return found;
}

void EndTemperatureHold::reset() { *this = EndTemperatureHold{}; }

bool EndTemperatureHold::begin_outside_iteration(const ColumnArguments& a) {
    const Index i = end_temperature_target(a);
    const auto nil = static_cast<std::size_t>(std::max<Index>(DU_MFRAC1.inside_vars, 0));
    const bool held = hold_next_ && hold_at_start(a, i);
    hold_next_ = false;
    // The held loop starts again from the inside variables the undone one
    // started from.
    if (held && held_start_.size() == nil) std::copy(held_start_.begin(), held_start_.end(), a.xil);
    // The first inside loop starts from the start's estimate, which the
    // flows here do not hold yet.
    loop_rate_ = DU_MFRAC1.outside_iteration > 1 ? product_rate(a, i) : start_value(a, i).value_or(0.0);
    loop_boilup_ = boilup(a);
    loop_start_.assign(a.xil, a.xil + nil);
    holding_ = held;
    return held;
}

void EndTemperatureHold::end_inside_loop(const ColumnArguments& a, bool converged) {
    if (converged || holding_ || holds_ >= kMostHolds || !(loop_rate_ > 0.0)) return;
    const Index i = end_temperature_target(a);
    const double rate = product_rate(a, i);
    if (rate >= kRunAway * loop_rate_ && rate <= loop_rate_ / kRunAway) return;
    // A purity is met again near a product of zero, with a dry stripping
    // section; an end temperature stops moving with the rate before that.
    const bool purity = a.iw2_at(DU_MFRC11.design_spec_types)[i - 1] != kStageTemperature;
    if (purity && !(boilup(a) < kDryShare * loop_boilup_)) return;
    hold_next_ = true;
    ++holds_;
    held_start_ = loop_start_;
}

}  // namespace ducol::driver
