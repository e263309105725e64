#include "host/boiling_limits.h"

#include <algorithm>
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

}  // namespace ducol::host
