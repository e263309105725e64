#include "driver/end_temperature_hold.h"

#include <cmath>
#include <optional>

#include "blocks/driver.h"
#include "driver/varied_bounds.h"
#include "services/data_words.h"

namespace ducol::driver {
namespace {

// The stage temperature design spec type.
constexpr std::int64_t kStageTemperature = 18;
// A failed inside loop that ends with the rate below this share of its
// start, or above its inverse, carried the rate away.
constexpr double kRunAway = 0.5;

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
        if (a.iw2_at(b11.design_spec_types)[i - 1] != kStageTemperature) continue;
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
    // The first inside loop starts from the start's estimate, which the
    // flows here do not hold yet.
    loop_rate_ = DU_MFRAC1.outside_iteration > 1 ? product_rate(a, i) : start_value(a, i).value_or(0.0);
    const bool held = hold_next_ && hold_at_start(a, i);
    hold_next_ = false;
    held_once_ = held_once_ || held;
    return held;
}

void EndTemperatureHold::end_inside_loop(const ColumnArguments& a, bool converged) {
    if (converged || held_once_ || !(loop_rate_ > 0.0)) return;
    const double rate = product_rate(a, end_temperature_target(a));
    hold_next_ = !(rate >= kRunAway * loop_rate_ && rate <= loop_rate_ / kRunAway);
}

}  // namespace ducol::driver
