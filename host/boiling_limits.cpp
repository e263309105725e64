#include "host/boiling_limits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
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

// The bubble point of the liquid x of `first` and `second`, and its
// vapour's fraction of `first`; none where it is not found.
struct BinaryBubble {
    double t = 0, y = 0;
};
std::optional<BinaryBubble> binary_bubble(const Case& c, std::size_t first, std::size_t second, double x, double p) {
    Feed liquid;
    liquid.flow = Flow{1.0, FlowBasis::mole};
    liquid.composition.assign(c.components.size(), 0.0);
    liquid.composition[first] = x;
    liquid.composition[second] = 1.0 - x;
    liquid.vapour_fraction = 0.0;
    const FeedState s = flash_feed(c, liquid, p);
    if (!s.ok || s.y.size() != c.components.size()) return std::nullopt;
    return BinaryBubble{s.t, s.y[first]};
}

// The vapour's fraction of `first` at the bubble point of the liquid x of
// `first` and `second`; none where the bubble point is not found.
std::optional<double> bubble_vapour(const Case& c, std::size_t first, std::size_t second, double x, double p) {
    const std::optional<BinaryBubble> b = binary_bubble(c, first, second, x, p);
    return b ? std::optional<double>(b->y) : std::nullopt;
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

// From a liquid `inside` a split that boils at t towards `end`, the split's
// edge: the last liquid that boils at t, where the liquids of one phase
// begin. Every liquid between the split's two liquids boils at t, to the
// one vapour; a liquid of one phase beyond the edge boils elsewhere, on the
// side of t where the component at `end` boils alone (the bubble points
// run from t at the edge to that component's own, and cross t again only
// at an azeotrope): colder towards carbon dioxide from its split with
// water, hotter towards water, and hotter on both sides of a heterogeneous
// azeotrope. Found by bisection on the temperature, not the vapour (a
// liquid just inside the edge boils at t to a vapour a few 1e-5 off the
// split's). A bubble point the flash does not find, or finds on the other
// side of t (within the split the flash now and then puts the three-phase
// line 0.02 to 3 K too hot: carbon dioxide and water at 8 bar, about one
// liquid in thirty-five between 0.3 and 0.99), tells nothing of the edge:
// another liquid of the bracket is taken in its place, and only where none
// tells is the bisection stopped, at its inner end (nearer the split: the
// checks then judge on a narrower split and warn less). Where the component
// at `end` has no bubble point at p, a bubble point off t on either side
// counts as beyond the edge.
double edge_of_split(const Case& c, std::size_t first, std::size_t second, double inside, double end, double t,
                     double p) {
    const std::optional<double> alone = pure_bubble_point(c, end > inside ? first : second, p);
    // +1 where a liquid beyond the edge boils hotter than t, -1 colder, 0 either.
    const double beyond = !alone ? 0.0 : *alone > t ? 1.0 : -1.0;
    enum class Boils { at_split, beyond_edge, unknown };
    const auto boils = [&](double x) {
        const std::optional<BinaryBubble> b = binary_bubble(c, first, second, x, p);
        if (!b) return Boils::unknown;
        if (std::abs(b->t - t) < 1e-3) return Boils::at_split;
        return beyond == 0.0 || (b->t - t) * beyond > 0.0 ? Boils::beyond_edge : Boils::unknown;
    };
    double in = inside, out = end;
    for (int k = 0; k < 40 && std::abs(out - in) > 1e-7; ++k) {
        Boils seen = Boils::unknown;
        double x = in;
        for (const double share : {0.5, 0.25, 0.75}) {
            x = in + share * (out - in);
            seen = boils(x);
            if (seen != Boils::unknown) break;
        }
        if (seen == Boils::unknown) break;
        (seen == Boils::at_split ? in : out) = x;
    }
    return in;
}

// The two fed components, in case order; none unless exactly two are fed.
std::optional<std::pair<std::size_t, std::size_t>> fed_pair(const Case& c) {
    std::vector<std::size_t> fed_ones;
    for (std::size_t i = 0; i < c.components.size(); ++i)
        if (fed(c, i)) fed_ones.push_back(i);
    if (fed_ones.size() != 2) return std::nullopt;
    return std::make_pair(fed_ones[0], fed_ones[1]);
}

// Liquids of two components, fractions of the first: finer near the ends,
// where an azeotrope of a wide-boiling pair sits.
constexpr double kGrid[] = {0.002, 0.01, 0.03, 0.06, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4,
                            0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9, 0.94,
                            0.97, 0.99, 0.998};

}  // namespace

std::optional<BinaryAzeotrope> binary_azeotrope(const Case& c, double p) {
    const std::optional<std::pair<std::size_t, std::size_t>> pair = fed_pair(c);
    if (!pair) return std::nullopt;
    const auto [a, b] = *pair;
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

std::optional<BinarySplit> binary_split(const Case& c, double p) {
    const std::optional<std::pair<std::size_t, std::size_t>> pair = fed_pair(c);
    if (!pair) return std::nullopt;
    const auto [a, b] = *pair;
    // Liquids of one phase boil higher or lower with every change of the
    // liquid, and to another vapour: two neighbours that boil at one
    // temperature to one vapour lie in a split.
    std::optional<BinaryBubble> before;
    double xbefore = 0.0;
    for (const double x : kGrid) {
        const std::optional<BinaryBubble> here = binary_bubble(c, a, b, x, p);
        if (!here) return std::nullopt;
        if (before && std::abs(here->y - before->y) < 1e-5 && std::abs(here->t - before->t) < 1e-3) {
            const double inside = 0.5 * (xbefore + x);
            BinarySplit s{a, b, edge_of_split(c, a, b, inside, 1e-6, here->t, p),
                          edge_of_split(c, a, b, inside, 1.0 - 1e-6, here->t, p), here->y, here->t};
            if (s.vapour > s.to) return s;
            if (s.vapour >= s.from) return std::nullopt;  // an azeotrope
            return BinarySplit{b, a, 1.0 - s.to, 1.0 - s.from, 1.0 - s.vapour, s.t};
        }
        before = here;
        xbefore = x;
    }
    return std::nullopt;
}

std::optional<double> least_volatility_below_split(const Case& c, const BinarySplit& s, double p) {
    double least = std::numeric_limits<double>::infinity();
    for (const double share : {1e-6, 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.999}) {
        const double x = share * s.from;
        const std::optional<BinaryBubble> b = binary_bubble(c, s.first, s.second, x, p);
        if (!b) return std::nullopt;
        least = std::min(least, b->y / x);
    }
    return least;
}

}  // namespace ducol::host
