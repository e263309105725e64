#include "driver/varied_bounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "blocks/driver.h"
#include "services/data_words.h"

namespace ducol::driver {
namespace {

struct Varied {
    Index kind = kVariedNone, index = 0, start_hold = kStartFirstIteration;
    std::int64_t* held = nullptr;
    double lower = 0.0, upper = 0.0, start = 0.0;
    bool has_lower = false, has_upper = false, has_start = false;
    double* at_column = nullptr;
};

// The record of design spec i; kind none when the block model laid out no
// varied quantities.
Varied record(const ColumnArguments& a, Index i) {
    Varied r;
    const Mfrc11Block& b = DU_MFRC11;
    if (b.varied_quantities < 1 || b.varied_bounds < 1 || i < 1 || i > DU_MFRC10.design_spec_count)
        return r;
    std::int64_t* w = a.iw_at(b.varied_quantities) + kVariedQuantityWords * (i - 1);
    double* bounds = a.rw_at(b.varied_bounds) + kVariedBoundWords * (i - 1);
    r.kind = w[kVariedKind - 1];
    r.index = w[kVariedIndex - 1];
    r.held = &w[kVariedHeld - 1];
    r.start_hold = w[kVariedStart - 1];
    r.has_lower = given(bounds[0]);
    r.has_upper = given(bounds[1]);
    r.lower = bounds[0];
    r.upper = bounds[1];
    r.has_start = given(bounds[2]);
    r.start = bounds[2];
    r.at_column = &bounds[3];
    return r;
}

// The trial values of quantities held by the one-dimensional search, by
// design spec (index i - 1); the solve's own, as the solver driver's state.
std::vector<double>& trials() {
    static std::vector<double> t;
    return t;
}

// The distance of q from bound b, relative to the bound.
double from_bound(double q, double b) { return b != 0.0 ? (q - b) / std::abs(b) : q - b; }

}  // namespace

std::optional<double> varied_quantity(const ColumnArguments& a, Index i) {
    const Varied r = record(a, i);
    const Index nst = a.stages();
    if (nst < 1) return std::nullopt;
    const Vec<const double> l(a.l, nst), v(a.v, nst), wl(a.wl, nst);
    switch (r.kind) {
        case kVariedRefluxRatio: {
            const double top = v(1) + wl(1);
            if (!(top > 0.0)) return std::nullopt;
            return (l(1) - wl(1)) / top;
        }
        case kVariedRefluxRate: return l(1) - wl(1);
        case kVariedDistillate: return v(1) + wl(1);
        case kVariedVapourDistillate: return v(1);
        case kVariedBottoms:
            if (r.index < 1 || r.index > nst) return std::nullopt;
            return l(r.index) - wl(r.index);
        case kVariedAttachedFlow: {
            const Index natt = DU_MFRC10.attached_count;
            if (r.index < 1 || r.index > natt) return std::nullopt;
            return Vec<const double>(a.rw2_at(DU_MFRC11.attached_flows), natt)(r.index);
        }
        case kVariedStageDuty:
            if (r.index < 1 || r.index > nst) return std::nullopt;
            return Vec<const double>(a.q, nst)(r.index);
        default: return std::nullopt;
    }
}

void release_varied_quantities(const ColumnArguments& a) {
    trials().assign(static_cast<std::size_t>(std::max<Index>(DU_MFRC10.design_spec_count, 0)), 0.0);
    for (Index i = 1; i <= DU_MFRC10.design_spec_count; ++i) {
        const Varied r = record(a, i);
        if (r.held != nullptr) *r.held = kHeldNone;
        if (r.at_column != nullptr) *r.at_column = rmiss();
    }
}

void record_column_values(const ColumnArguments& a) {
    for (Index i = 1; i <= DU_MFRC10.design_spec_count; ++i) {
        const Varied r = record(a, i);
        const std::optional<double> q = varied_quantity(a, i);
        if (r.at_column != nullptr && q && std::isfinite(*q)) *r.at_column = *q;
    }
}

Index varied_kind(const ColumnArguments& a, Index i) { return record(a, i).kind; }

std::optional<double> start_value(const ColumnArguments& a, Index i) {
    const Varied r = record(a, i);
    return r.kind != kVariedNone && r.has_start ? std::optional<double>(r.start) : std::nullopt;
}

void hold_at_start(const ColumnArguments& a) {
    for (Index i = 1; i <= DU_MFRC10.design_spec_count; ++i)
        if (record(a, i).start_hold != kStartAfterRunAway) hold_at_start(a, i);
}

bool hold_at_start(const ColumnArguments& a, Index i) {
    const Varied r = record(a, i);
    if (r.held == nullptr || r.kind == kVariedNone || !r.has_start) return false;
    if (*r.held == kHeldLower || *r.held == kHeldUpper) return false;
    *r.held = kHeldStart;
    return true;
}

bool held(const ColumnArguments& a, Index i) {
    const Varied r = record(a, i);
    return r.held != nullptr && *r.held != kHeldNone;
}

bool release_start_holds(const ColumnArguments& a, bool at_a_column) {
    bool released = false;
    for (Index i = 1; i <= DU_MFRC10.design_spec_count; ++i) {
        const Varied r = record(a, i);
        if (r.held == nullptr || *r.held != kHeldStart) continue;
        if (r.start_hold == kStartUntilAColumn && !at_a_column) continue;
        *r.held = kHeldNone;
        released = true;
    }
    return released;
}

namespace {

// Holds every free quantity found beyond a bound with the given held words.
bool hold_beyond_bounds(const ColumnArguments& a, VariedHeld lower, VariedHeld upper) {
    bool began = false;
    for (Index i = 1; i <= DU_MFRC10.design_spec_count; ++i) {
        const Varied r = record(a, i);
        if (r.held == nullptr || *r.held != kHeldNone) continue;
        const std::optional<double> q = varied_quantity(a, i);
        if (!q || !std::isfinite(*q)) continue;
        // Beyond by more than the round-off of the bound itself.
        const auto beyond = [&](double b, double sign) {
            return sign * (*q - b) > 1e-9 * std::abs(b);
        };
        if (r.has_upper && beyond(r.upper, 1.0)) {
            *r.held = upper;
            began = true;
        } else if (r.has_lower && beyond(r.lower, -1.0)) {
            *r.held = lower;
            began = true;
        }
    }
    return began;
}

}  // namespace

bool hold_varied_quantities(const ColumnArguments& a) {
    return hold_beyond_bounds(a, kHeldLower, kHeldUpper);
}

bool hold_on_bounds_once(const ColumnArguments& a) {
    return hold_beyond_bounds(a, kHeldLowerOnce, kHeldUpperOnce);
}

bool release_bound_holds(const ColumnArguments& a) {
    bool released = false;
    for (Index i = 1; i <= DU_MFRC10.design_spec_count; ++i) {
        const Varied r = record(a, i);
        if (r.held == nullptr || (*r.held != kHeldLowerOnce && *r.held != kHeldUpperOnce)) continue;
        *r.held = kHeldNone;
        released = true;
    }
    return released;
}

std::optional<double> lower_bound(const ColumnArguments& a, Index i) {
    const Varied r = record(a, i);
    return r.kind != kVariedNone && r.has_lower ? std::optional<double>(r.lower) : std::nullopt;
}

std::optional<double> upper_bound(const ColumnArguments& a, Index i) {
    const Varied r = record(a, i);
    return r.kind != kVariedNone && r.has_upper ? std::optional<double>(r.upper) : std::nullopt;
}

bool hold_on_trial(const ColumnArguments& a, Index i, double x) {
    const Varied r = record(a, i);
    if (r.held == nullptr || r.kind == kVariedNone || !std::isfinite(x)) return false;
    if (*r.held != kHeldNone && *r.held != kHeldTrial) return false;
    std::vector<double>& t = trials();
    if (t.size() < static_cast<std::size_t>(i)) t.resize(static_cast<std::size_t>(i), 0.0);
    t[static_cast<std::size_t>(i - 1)] = x;
    *r.held = kHeldTrial;
    return true;
}

bool release_trial(const ColumnArguments& a, Index i) {
    const Varied r = record(a, i);
    if (r.held == nullptr || *r.held != kHeldTrial) return false;
    *r.held = kHeldNone;
    return true;
}

void held_rows(const ColumnArguments& a, double* fil, Index first, Index room) {
    for (Index i = 1; i <= DU_MFRC10.design_spec_count && i <= room; ++i) {
        const Varied r = record(a, i);
        if (r.held == nullptr || *r.held == kHeldNone) continue;
        const std::optional<double> q = varied_quantity(a, i);
        if (!q) continue;
        double b = r.lower;
        if (*r.held == kHeldStart) b = r.start;
        else if (*r.held == kHeldUpper || *r.held == kHeldUpperOnce) b = r.upper;
        else if (*r.held == kHeldTrial) {
            const std::vector<double>& t = trials();
            if (t.size() < static_cast<std::size_t>(i)) continue;
            b = t[static_cast<std::size_t>(i - 1)];
        }
        fil[first + i - 1] = from_bound(*q, b);
    }
}

Index first_held(const ColumnArguments& a, double& bound, bool& upper) {
    for (Index i = 1; i <= DU_MFRC10.design_spec_count; ++i) {
        const Varied r = record(a, i);
        if (r.held == nullptr || (*r.held != kHeldLower && *r.held != kHeldUpper)) continue;
        upper = *r.held == kHeldUpper;
        bound = upper ? r.upper : r.lower;
        return i;
    }
    return 0;
}

}  // namespace ducol::driver
