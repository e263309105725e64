#include "host/boiling_limits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "host/engine_setup.h"
#include "host/feed_state.h"
#include "services/dms.h"

namespace ducol::host {
namespace {

// The bubble point of component i alone at p, by the feed flash.
std::optional<double> pure_bubble_point(const Case& c, std::size_t i, double p) {
    Feed pure;
    pure.flow = Flow{1.0, FlowBasis::mole};
    pure.composition.assign(c.components.size(), 0.0);
    pure.composition[i] = 1.0;
    pure.vapour_fraction = 0.0;
    const FeedState s = flash_feed(c, pure, p);
    if (!s.ok) return std::nullopt;
    return s.t;
}

bool fed(const Case& c, std::size_t i) {
    for (const Feed& f : c.feeds)
        if (f.composition[i] > 0.0) return true;
    return false;
}

}  // namespace

std::optional<PureBoiling> highest_boiling(const Case& c, double p) {
    std::optional<PureBoiling> out;
    double unfound = 0.0;  // the highest critical temperature of a component without a bubble point
    std::vector<double> tc;
    for (std::size_t i = 0; i < c.components.size(); ++i) {
        if (!fed(c, i)) continue;
        const std::optional<double> t = pure_bubble_point(c, i, p);
        if (t) {
            if (!out || *t > out->temperature) out = PureBoiling{i, *t};
            continue;
        }
        if (tc.empty()) tc = component_critical_temperatures(c);
        // A missing critical temperature bounds nothing.
        const bool known = tc[i] > 0.0 && tc[i] < DMS_RGLOB.rmiss;
        unfound = std::max(unfound, known ? tc[i] : std::numeric_limits<double>::infinity());
    }
    // No pure liquid boils above its critical temperature: a component
    // without a bubble point at p is passed over only where that lies below
    // the highest found. A heavy one whose flash failed may boil above them
    // all, and the highest is not known.
    if (out && unfound >= out->temperature) return std::nullopt;
    return out;
}

std::optional<PureBoiling> lowest_boiling(const Case& c, double p) {
    std::optional<PureBoiling> out;
    for (std::size_t i = 0; i < c.components.size(); ++i) {
        if (!fed(c, i)) continue;
        const std::optional<double> t = pure_bubble_point(c, i, p);
        if (!t) return std::nullopt;
        if (!out || *t < out->temperature) out = PureBoiling{i, *t};
    }
    return out;
}

namespace {

// The vapour's fraction of `first` at the bubble point of the liquid x of
// `first` and `second`; none where the bubble point is not found.
std::optional<double> bubble_vapour(const Case& c, std::size_t first, std::size_t second, double x, double p) {
    Feed liquid;
    liquid.flow = Flow{1.0, FlowBasis::mole};
    liquid.composition.assign(c.components.size(), 0.0);
    liquid.composition[first] = x;
    liquid.composition[second] = 1.0 - x;
    liquid.vapour_fraction = 0.0;
    const FeedState s = flash_feed(c, liquid, p);
    if (!s.ok || s.y.size() != c.components.size()) return std::nullopt;
    return s.y[first];
}

// The vapour's excess over the liquid in `first`: y1 - x1.
std::optional<double> vapour_excess(const Case& c, std::size_t first, std::size_t second, double x, double p) {
    const std::optional<double> y = bubble_vapour(c, first, second, x, p);
    return y ? std::optional<double>(*y - x) : std::nullopt;
}

// From the azeotrope az towards `end`, the last liquid whose bubble point
// still gives the azeotrope's vapour, by bisection: the edge of the
// two-liquid split, or az itself where the liquid does not split.
double edge_of_vapour(const Case& c, std::size_t first, std::size_t second, double az, double end, double p) {
    // The azeotrope's vapour: that of a liquid just beside it (at the
    // azeotrope itself the bubble point may not be found).
    const double beside = az + 1e-4 * (end - az);
    const std::optional<double> vapour = bubble_vapour(c, first, second, beside, p);
    if (!vapour) return az;
    double in = az, out = end;
    for (int k = 0; k < 30 && std::abs(out - in) > 1e-6; ++k) {
        const double mid = 0.5 * (in + out);
        const std::optional<double> y = bubble_vapour(c, first, second, mid, p);
        if (!y) break;
        (std::abs(*y - *vapour) < 1e-5 ? in : out) = mid;
    }
    return in;
}

}  // namespace

std::optional<BinaryAzeotrope> binary_azeotrope(const Case& c, double p) {
    std::vector<std::size_t> fed_ones;
    for (std::size_t i = 0; i < c.components.size(); ++i)
        if (fed(c, i)) fed_ones.push_back(i);
    if (fed_ones.size() != 2) return std::nullopt;
    const std::size_t a = fed_ones[0], b = fed_ones[1];
    // Finer near the ends, where an azeotrope of a wide-boiling pair sits.
    static constexpr double kGrid[] = {0.002, 0.01, 0.03, 0.06, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4,
                                       0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9, 0.94,
                                       0.97, 0.99, 0.998};
    double lo = 0.0, dlo = 0.0;
    for (const double x : kGrid) {
        const std::optional<double> d = vapour_excess(c, a, b, x, p);
        if (!d) return std::nullopt;
        if (x != kGrid[0] && (*d > 0.0) != (dlo > 0.0) && *d != 0.0 && dlo != 0.0) {
            double left = lo, right = x;
            const bool rises = dlo > 0.0;
            for (int k = 0; k < 40 && right - left > 1e-9; ++k) {
                const double mid = 0.5 * (left + right);
                // At the azeotrope itself the bubble point may not be
                // found (liquid and vapour one): the bracket then holds it.
                const std::optional<double> dm = vapour_excess(c, a, b, mid, p);
                if (!dm) break;
                ((*dm > 0.0) == rises ? left : right) = mid;
            }
            BinaryAzeotrope az{a, b, 0.5 * (left + right), rises};
            az.from = edge_of_vapour(c, a, b, az.x, 1e-6, p);
            az.to = edge_of_vapour(c, a, b, az.x, 1.0 - 1e-6, p);
            return az;
        }
        lo = x;
        dlo = *d;
    }
    return std::nullopt;
}

}  // namespace ducol::host
