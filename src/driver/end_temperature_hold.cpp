#include "driver/end_temperature_hold.h"

#include <cmath>

#include "blocks/driver.h"
#include "services/data_words.h"

namespace ducol::driver {
namespace {

// The stage temperature design spec type.
constexpr std::int64_t kStageTemperature = 18;
// A failed inside loop that ends with the rate below this share of its
// start, or above its inverse, carried the rate away.
constexpr double kRunAway = 0.5;

}  // namespace

Index end_temperature_in_place_of_rate(const ColumnArguments& a, double& rate) {
    const Index nst = a.stages();
    if (nst < 2 || a.sections() < 1) return 0;
    const Index bottom = a.nstg[0];
    const Mfrc17Block& b17 = DU_MFRC17;
    // A switched-off rate row, a design-spec row in its place: a negative
    // basis with the start's value (no row at all has no value).
    const auto off = [&](std::int64_t bases, std::int64_t targets) {
        return a.iw_at(bases)[0] < 0 && given(a.rw_at(targets)[0]);
    };
    const bool distillate_off = off(b17.distillate_bases, b17.distillate_targets);
    const bool bottoms_off = off(b17.bottoms_bases, b17.bottoms_targets);
    if (distillate_off == bottoms_off || bottom < 2 || bottom > nst) return 0;
    Index found = 0;
    const Mfrc11Block& b11 = DU_MFRC11;
    for (Index i = 1; i <= DU_MFRC10.design_spec_count; ++i) {
        if (a.iw2_at(b11.design_spec_types)[i - 1] != kStageTemperature) continue;
        const Index j = a.iw_at(b11.spec_stages)[i - 1];
        if (j != 1 && j != bottom) continue;
        if (found != 0) return 0;
        found = i;
    }
    if (found == 0) return 0;
    const Vec<const double> l(a.l, nst), v(a.v, nst), wl(a.wl, nst);
    rate = distillate_off ? v(1) + wl(1) : l(bottom) - wl(bottom);
    return found;
}

void EndTemperatureHold::reset() { *this = EndTemperatureHold{}; }

bool EndTemperatureHold::begin_outside_iteration(const ColumnArguments& a) {
    holding_ = hold_next_;
    hold_next_ = false;
    if (holding_) held_once_ = true;
    double rate = 0.0;
    loop_rate_ = end_temperature_in_place_of_rate(a, rate) != 0 ? rate : 0.0;
    return holding_;
}

bool EndTemperatureHold::end_inside_loop(const ColumnArguments& a, bool converged) {
    double rate = 0.0;
    // The first loop starts from the rate of its own first pass.
    const double from = loop_rate_ > 0.0 ? loop_rate_ : start_rate_;
    if (!converged && !held_once_ && started_ && from > 0.0 &&
        end_temperature_in_place_of_rate(a, rate) != 0)
        hold_next_ = !(rate >= kRunAway * from && rate <= from / kRunAway);
    return holding_ && converged;
}

void EndTemperatureHold::rows(const ColumnArguments& a, double* fil, Index first, Index room) {
    double rate = 0.0;
    const Index i = end_temperature_in_place_of_rate(a, rate);
    if (i == 0 || i > room || !std::isfinite(rate)) return;
    if (!started_) {
        if (!(rate > 0.0)) return;
        start_rate_ = rate;
        started_ = true;
    }
    if (holding_) fil[first + i - 1] = (rate - start_rate_) / start_rate_;
}

}  // namespace ducol::driver
