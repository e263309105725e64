#include "host/block_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "blocks/models.h"
#include "common/data_area.h"
#include "driver/inside_vector.h"
#include "driver/solver_driver.h"
#include "engine/engine.h"
#include "host/attachments.h"
#include "host/checker.h"
#include "host/engine_setup.h"
#include "host/feed_state.h"
#include "host/furnace.h"
#include "host/properties.h"
#include "host/rising_crossing.h"
#include "host/targets.h"
#include "host/free_water.h"
#include "host/hydraulics.h"
#include "services/dms.h"
#include "services/tpsr.h"
#include "services/uu.h"


namespace ducol::host {
namespace {

using I = std::int64_t;
using V = std::vector<double>;
using IV = std::vector<I>;

constexpr double kR = engine::kRmiss;
constexpr I kMoleBasis = 2, kMassBasis = 1, kNoRow = -1;

std::size_t at(I i) { return static_cast<std::size_t>(i); }
std::size_t n1(I n) { return static_cast<std::size_t>(std::max<I>(n, 1)); }
I basis_code(FlowBasis b) { return b == FlowBasis::mole ? kMoleBasis : kMassBasis; }

// The vapour fraction of the top product: all liquid from a total
// condenser, all vapour from a partial condenser (or the given fraction)
// and from a column without condenser.
double top_vapour_fraction(const Case& c, const HeadAndBottom& h) {
    if (h.vapour_fraction != nullptr) {
        if (c.condenser != CondenserKind::partial)
            throw BlockModelError("specifications: a distillate vapour fraction needs a partial condenser");
        return h.vapour_fraction->value;
    }
    const double vf = c.condenser == CondenserKind::total ? 0.0 : 1.0;
    if (h.vapour_distillate && vf != 1.0)
        throw BlockModelError("specifications: a vapour distillate rate needs a top product that "
                              "is all vapour (a partial condenser without a liquid distillate)");
    return vf;
}

double distillate_estimate(const Case& c, const HeadAndBottom& h, const std::vector<FeedState>& feeds);

// A reflux rate in kmol/s; a mass rate over the mean molar mass of the
// feeds, which starts the solve near enough.
double reflux_moles(const Case& c, const ColumnSpec& s, const std::vector<FeedState>& feeds) {
    if (s.basis == FlowBasis::mole) return s.value;
    const V mm = component_molar_masses(c);
    double moles = 0, mass = 0;
    for (std::size_t k = 0; k < feeds.size(); ++k)
        for (std::size_t i = 0; i < mm.size(); ++i) {
            moles += feeds[k].flow * c.feeds[k].composition[i];
            mass += feeds[k].flow * c.feeds[k].composition[i] * mm[i];
        }
    return mass > 0 ? s.value * moles / mass : s.value;
}

// A reboiled column without condenser whose reboiler duty is given and whose
// product rates no target holds: its heat balance decides its top product.
bool free_rates_given_duty(const Case& c, const HeadAndBottom& h) {
    return c.condenser == CondenserKind::none && c.reboiler && h.reboiler_duty != nullptr &&
           h.distillate == nullptr && h.bottoms == nullptr && h.target == nullptr;
}

// The volatility y/x of each component in the largest feed.
V feed_volatilities(const Case& c, const std::vector<FeedState>& feeds) {
    std::size_t big = 0;
    for (std::size_t k = 1; k < feeds.size(); ++k)
        if (feeds[k].flow > feeds[big].flow) big = k;
    const FeedState& fb = feeds[big];
    V kv(c.components.size());
    for (std::size_t i = 0; i < kv.size(); ++i)
        kv[i] = fb.x[i] > 0 ? fb.y[i] / fb.x[i] : (fb.y[i] > 0 ? 1.0e30 : 0.0);
    return kv;
}

// The products the estimates start from: a sharp split of the combined feed
// (component flows, kmol/s), the most volatile components filling the top
// product up to its estimated rate.
struct SharpSplit {
    V top, bottom;
};

// The position (from 0) of the water component that the condenser decants
// as a product of its own, when free water forms there alone; empty
// otherwise (free water on every stage may leave with the bottoms too).
std::optional<std::size_t> decanted_component(const Case& c) {
    if (!c.free_water || !c.free_water->decant || c.free_water->every_stage || c.condenser == CondenserKind::none)
        return std::nullopt;
    const int w = component_index(c, c.free_water->component);
    if (w <= 0) return std::nullopt;
    return at(w - 1);
}

// The water the condenser decants, kmol/s: all that the feeds bring (what
// the products dissolve is a trace).
double decanted_water(const Case& c, const std::vector<FeedState>& feeds) {
    const std::optional<std::size_t> w = decanted_component(c);
    double water = 0;
    if (w)
        for (std::size_t k = 0; k < feeds.size(); ++k) water += feeds[k].flow * c.feeds[k].composition[*w];
    return water;
}

// The sharp split of the feeds at any top product rate. Water that the
// condenser decants leaves as a product of its own, in neither of the two: a
// distillate rate counts the organic liquid alone. The combined feed and the
// order in which the components fill the top product depend on the feeds
// alone: a search over the rate builds them once.
class SharpSplitter {
public:
    SharpSplitter(const Case& c, const std::vector<FeedState>& feeds)
        : feed_(c.components.size(), 0.0), order_(c.components.size()) {
        const std::size_t nc = feed_.size();
        for (std::size_t k = 0; k < feeds.size(); ++k)
            for (std::size_t i = 0; i < nc; ++i) feed_[i] += feeds[k].flow * c.feeds[k].composition[i];
        if (const std::optional<std::size_t> w = decanted_component(c)) feed_[*w] = 0.0;
        const V kv = feed_volatilities(c, feeds);
        for (std::size_t i = 0; i < nc; ++i) order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return kv[a] > kv[b]; });
    }
    // The split with a top product of d kmol/s.
    SharpSplit at(double d) const {
        SharpSplit s{V(feed_.size(), 0.0), feed_};
        double left = d;
        for (std::size_t i : order_) {
            const double up = std::min(left, s.bottom[i]);
            s.top[i] = up;
            s.bottom[i] -= up;
            left -= up;
        }
        return s;
    }

private:
    V feed_;                          // kmol/s of each component, the decanted water left out
    std::vector<std::size_t> order_;  // most volatile first
};

SharpSplit sharp_split(const Case& c, const HeadAndBottom& h, const std::vector<FeedState>& feeds) {
    return SharpSplitter(c, feeds).at(distillate_estimate(c, h, feeds));
}

double total(const V& z) {
    double sum = 0;
    for (double v : z) sum += v;
    return sum;
}

// A mole-fraction target on the distillate or the bottoms as the share of
// its components in that product of a split, and a recovery target in one
// of them as the share of its components' flow in the two products that
// the product takes; empty for any other target.
std::optional<std::function<double(const SharpSplit&)>> target_share(const ColumnSpec& t) {
    if ((t.kind != SpecKind::mole_fraction && t.kind != SpecKind::recovery) || t.basis != FlowBasis::mole ||
        t.components.empty() || (t.product != "distillate" && t.product != "bottoms"))
        return std::nullopt;
    const bool top = t.product == "distillate", recovery = t.kind == SpecKind::recovery;
    std::vector<std::size_t> comps;
    for (int i : t.components) comps.push_back(at(i - 1));
    return [top, recovery, comps](const SharpSplit& s) {
        const V& z = top ? s.top : s.bottom;
        double part = 0, both = 0;
        for (std::size_t i : comps) {
            part += z[i];
            both += s.top[i] + s.bottom[i];
        }
        const double all = recovery ? both : total(z);
        return all > 0 ? part / all : 0.0;
    };
}

// The estimated top product's rate is as good as known: a molar flow target
// holds a product rate, the heat balance of a given reboiler duty decides
// it, or a top or bottom temperature or a product's mole fraction does, as
// the split whose product boils there or holds that fraction
// (start_free_slots). (The feed vapour leaves out what the liquid sends up.)
bool top_rate_known(const Case& c, const HeadAndBottom& h) {
    // A start value that stands in for another target's product rate is no known rate.
    const auto mole = [&](const ColumnSpec* s) {
        return s != nullptr && s != h.product_start && s->basis == FlowBasis::mole;
    };
    const bool target_split =
        h.product_start != nullptr && h.target != nullptr &&
        (h.target->kind == SpecKind::bottom_temperature || h.target->kind == SpecKind::top_temperature);
    return mole(h.distillate) || mole(h.bottoms) || free_rates_given_duty(c, h) || target_split;
}

// The flash states of the estimates, kept while one block model is laid
// out (StateMemo::Scope). The estimates ask for the same state more than
// once (the boilup of a reboiled column without condenser is balanced for
// each product rate a target tries), and a flash of one composition at one
// pressure and vapour fraction or temperature gives the same state each
// time, so a state asked for again is taken from here, bit for bit what the
// flash gave. So is a bubble or dew point of the short search asked for
// again from the same start (`from`: the start's temperature and incipient phase).
class StateMemo {
public:
    class Scope;
    // The memo of the layout under way, or null outside one.
    static StateMemo* active() { return active_; }

    // The key of the state of composition x (normalised) at p, with vf or
    // t: the inputs, each to the bit; a missing vf or t is NaN, which no
    // given one is. A search's key is longer than a flash's by its start.
    // Built once for the look-up and, on a miss, the keeping.
    static V key(const V& x, double p, std::optional<double> vf, std::optional<double> t, const V& from = {}) {
        constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
        V k;
        k.reserve(3 + x.size() + from.size());
        k.push_back(p);
        k.push_back(vf.value_or(kNone));
        k.push_back(t.value_or(kNone));
        k.insert(k.end(), x.begin(), x.end());
        k.insert(k.end(), from.begin(), from.end());
        return k;
    }
    // The state kept under key k; null when not kept.
    const FeedState* find(const V& k) const {
        const auto it = states_.find(k);
        return it == states_.end() ? nullptr : &it->second;
    }
    void keep(V k, const FeedState& s) { states_.emplace(std::move(k), s); }

private:
    // Keys compared bit for bit; a comparator type of this file's own keeps
    // the map's look-ups compiled (and inlined) here.
    struct KeyLess : BitwiseLess {};
    std::map<V, FeedState, KeyLess> states_;
    static thread_local StateMemo* active_;
};
thread_local StateMemo* StateMemo::active_ = nullptr;

// Installs a memo for as long as it lives; scopes nest (a furnace's linked
// case is laid out within its own).
class StateMemo::Scope {
public:
    Scope() : outer_(active_) { active_ = &memo_; }
    ~Scope() { active_ = outer_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    StateMemo memo_;
    StateMemo* outer_;
};

// A feed of component flows z on a mole basis, at vapour fraction vf or
// temperature t.
Feed stream_feed(const V& z, std::optional<double> vf, std::optional<double> t = std::nullopt) {
    Feed f;
    f.flow = {total(z), FlowBasis::mole};
    f.composition = z;
    for (double& x : f.composition) x /= f.flow.value;
    f.vapour_fraction = vf;
    f.temperature = t;
    return f;
}

// A stream of component flows z at its bubble point (vf 0) or dew point
// (vf 1), or at temperature t: its flash state at pressure p.
FeedState stream_state(const Case& c, const V& z, double p, std::optional<double> vf,
                       std::optional<double> t = std::nullopt) {
    const Feed f = stream_feed(z, vf, t);
    StateMemo* memo = StateMemo::active();
    V key;
    if (memo != nullptr) {
        key = StateMemo::key(f.composition, p, vf, t);
        if (const FeedState* kept = memo->find(key)) {
            FeedState s = *kept;
            s.flow = f.flow.value;
            return s;
        }
    }
    FeedState s = flash_feed(c, f, p);
    if (memo != nullptr) memo->keep(std::move(key), s);
    return s;
}

// A stream of component flows z at temperature t and pressure p from `run`,
// the run of flashes of its composition at p (FeedFlashes), kept as
// stream_state keeps its flashes; the states of a run whose flashes stop
// short of the flash's tolerance (reboiled_top's mix) are kept apart, under
// that tolerance, for runs of the same tolerance only.
FeedState stream_state_in_run(const V& z, double p, double t, FeedFlashes& run) {
    const Feed f = stream_feed(z, std::nullopt, t);
    StateMemo* memo = StateMemo::active();
    const V apart = run.tolerance() > 0.0 ? V{run.tolerance()} : V{};
    V key;
    if (memo != nullptr) {
        key = StateMemo::key(f.composition, p, std::nullopt, t, apart);
        if (const FeedState* kept = memo->find(key)) {
            FeedState s = *kept;
            s.flow = f.flow.value;
            return s;
        }
    }
    FeedState s = run.at(t);
    if (memo != nullptr) memo->keep(std::move(key), s);
    return s;
}

// A stream of component flows z at its bubble point (bubble) or dew point
// at p, found from `near`, a state of nearby composition on that border at
// p, by the engine's short search (bubble_point_near, dew_point_near);
// flashed (stream_state) where that search does not apply.
FeedState border_state_near(const Case& c, const V& z, double p, const FeedState& near, bool bubble) {
    const double vf = bubble ? 0.0 : 1.0;
    const Feed f = stream_feed(z, vf);
    StateMemo* memo = StateMemo::active();
    V from{near.t};
    const V& start = bubble ? near.y : near.x;
    from.insert(from.end(), start.begin(), start.end());
    V key;
    if (memo != nullptr) {
        key = StateMemo::key(f.composition, p, vf, std::nullopt, from);
        if (const FeedState* kept = memo->find(key)) {
            FeedState s = *kept;
            s.flow = f.flow.value;
            return s;
        }
    }
    std::optional<FeedState> s = bubble ? bubble_point_near(c, f, p, near) : dew_point_near(c, f, p, near);
    if (!s) s = stream_state(c, z, p, vf);
    if (memo != nullptr) memo->keep(std::move(key), *s);
    return *s;
}

FeedState bubble_state_near(const Case& c, const V& z, double p, const FeedState& near) {
    return border_state_near(c, z, p, near, true);
}

// A stream of component flows z at its bubble point (bubble) or dew point at
// p, searched for from the state of the largest feed (border_state_near: its
// temperature, and its vapour or its liquid as the incipient phase): a few
// Newton steps on the border's sum in place of a temperature search over
// stability-tested flashes, ending on the flash's border point to within its
// tolerance; flashed where the short search does not apply or fails.
FeedState border_state_from_feeds(const Case& c, const V& z, double p, const std::vector<FeedState>& feeds,
                                  bool bubble) {
    const FeedState* near = nullptr;
    for (const FeedState& f : feeds)
        if (f.ok && (near == nullptr || f.flow > near->flow)) near = &f;
    return near != nullptr ? border_state_near(c, z, p, *near, bubble) : stream_state(c, z, p, bubble ? 0.0 : 1.0);
}

FeedState bubble_state_from_feeds(const Case& c, const V& z, double p, const std::vector<FeedState>& feeds) {
    return border_state_from_feeds(c, z, p, feeds, true);
}

FeedState dew_state_from_feeds(const Case& c, const V& z, double p, const std::vector<FeedState>& feeds) {
    return border_state_from_feeds(c, z, p, feeds, false);
}

// A short-cut model of a column with a condenser and a reboiler, for the
// start of the product rate that a mole-fraction or recovery target holds: the
// distribution of the feeds between the top product and the bottoms at
// total reflux (Fenske), each component's ratio of top to bottom flow
// exp(ln_theta) K^n. K is each component's volatility at the combined
// feed's bubble point at the column's mean pressure; n counts the
// equilibrium stages between the top product and the bottoms (the reboiler
// and a partial condenser are stages, a total condenser is not), halved: a
// column run at 1.2 to 1.5 times its least reflux has about twice its
// least stages (Gilliland), and at its least stages the Fenske
// distribution is the column's own. Unlike a sharp split it puts a share
// of every component between the keys in each product.
struct ShortcutColumn {
    V feed;  // component flows, kmol/s; decanted water left out
    V lnk;   // ln K of each component fed
    double n = 0;
};

// The share of its equilibrium stages that the short-cut column takes as
// its least stages.
constexpr double kLeastStageShare = 0.5;

// The short-cut column of a column of one section with a condenser, a
// reboiler and no side draws; empty for another column or when the feed's
// flash fails. A column with side draws keeps the sharp split: the
// short-cut would need the draws' compositions, and with each taken as its
// end product's moved its stages along the column, two side-draw columns
// started nearer their answers but with less distillate and reflux, and
// their stages below the draw dried in the first inside loops.
std::optional<ShortcutColumn> shortcut_column(const Case& c, const std::vector<FeedState>& feeds) {
    if (c.condenser == CondenserKind::none || !c.reboiler || c.sections.size() != 1 || !c.side_draws.empty())
        return std::nullopt;
    const std::size_t nc = c.components.size();
    ShortcutColumn sc;
    sc.feed.assign(nc, 0.0);
    for (std::size_t k = 0; k < feeds.size(); ++k)
        for (std::size_t i = 0; i < nc; ++i) sc.feed[i] += feeds[k].flow * c.feeds[k].composition[i];
    if (const std::optional<std::size_t> w = decanted_component(c)) sc.feed[*w] = 0.0;
    const V p = stage_pressures(c);
    const I last = c.sections.front().stages;
    // The combined feed at its bubble point, or part vaporised where light
    // gases leave it none.
    std::optional<FeedState> st;
    for (double vf : {0.0, 0.5, 1.0}) {
        const FeedState s = stream_state(c, sc.feed, 0.5 * (p.front() + p[at(last - 1)]), vf);
        if (s.ok) {
            st = s;
            break;
        }
    }
    if (!st) return std::nullopt;
    sc.lnk.assign(nc, 0.0);
    for (std::size_t i = 0; i < nc; ++i) {
        if (!(sc.feed[i] > 0)) continue;
        if (!(st->x[i] > 0) || !(st->y[i] > 0)) return std::nullopt;
        sc.lnk[i] = std::log(st->y[i] / st->x[i]);
    }
    const bool total_condenser = c.condenser == CondenserKind::total;
    sc.n = kLeastStageShare * static_cast<double>(last - (total_condenser ? 1 : 0));
    return sc;
}

// The products of the short-cut column at ln_theta (component flows, kmol/s).
SharpSplit shortcut_split(const ShortcutColumn& sc, double ln_theta) {
    const std::size_t nc = sc.feed.size();
    SharpSplit s{V(nc, 0.0), V(nc, 0.0)};
    for (std::size_t i = 0; i < nc; ++i) {
        // The top share 1 / (1 + e^-r) and the bottom share 1 / (1 + e^r),
        // each kept exact where it is small.
        const double r = ln_theta + sc.n * sc.lnk[i];
        const double e = std::exp(-std::fabs(r));
        s.top[i] = sc.feed[i] * (r >= 0 ? 1.0 : e) / (1.0 + e);
        s.bottom[i] = sc.feed[i] * (r >= 0 ? e : 1.0) / (1.0 + e);
    }
    return s;
}

// The short-cut column's products that hold a mole-fraction target on the
// distillate or the bottoms. The share of the target's components in a
// product may rise and fall again as the cut moves through the components,
// so that two cuts hold it. An impurity (a share of at most one half) is
// held by the least such product, found scanning from that product's own
// end: the impurity is the key split between the products. A purity (the
// product's main components) is held by the largest, found scanning from
// the other end: the target's components are then the key that the product
// keeps, and the purity is set by the split against the components beyond
// them, as in the column; at the least product it would be set by the
// components on the product's own side, which all go into it. A recovery
// moves one way with the cut: one cut holds it. Empty for another target or
// column, or where no cut holds the target.
std::optional<SharpSplit> shortcut_products(const Case& c, const ColumnSpec& t, const std::vector<FeedState>& feeds) {
    const auto share = target_share(t);
    if (!share) return std::nullopt;
    const std::optional<ShortcutColumn> sc = shortcut_column(c, feeds);
    if (!sc) return std::nullopt;
    double lo = 0, hi = 0;
    bool any = false;
    for (std::size_t i = 0; i < sc->feed.size(); ++i)
        if (sc->feed[i] > 0) {
            lo = any ? std::min(lo, sc->lnk[i]) : sc->lnk[i];
            hi = any ? std::max(hi, sc->lnk[i]) : sc->lnk[i];
            any = true;
        }
    if (!any) return std::nullopt;
    // Beyond these ends of ln_theta every component's top share lies within
    // e^-40 of 0 or of 1.
    const double tlo = -sc->n * hi - 40.0, thi = -sc->n * lo + 40.0;
    const auto f = [&](double lt) { return (*share)(shortcut_split(*sc, lt)) - t.value; };
    const bool purity = t.value > 0.5;
    const bool from_top = (t.product == "distillate") != purity;
    constexpr int kSteps = 200;
    const auto at_step = [&](int k) { return from_top ? tlo + (thi - tlo) * k / kSteps : thi - (thi - tlo) * k / kSteps; };
    double a = at_step(0);
    const bool above = f(a) > 0;
    for (int k = 1; k <= kSteps; ++k) {
        double b = at_step(k);
        if ((f(b) > 0) == above) {
            a = b;
            continue;
        }
        for (int it = 0; it < 60; ++it) {
            const double mid = 0.5 * (a + b);
            ((f(mid) > 0) == above ? a : b) = mid;
        }
        return shortcut_split(*sc, 0.5 * (a + b));
    }
    return std::nullopt;
}

// The short-cut column's products where they start the product rate that
// a mole-fraction or recovery target holds in place of the distillate or the bottoms
// (start_free_slots); empty otherwise.
std::optional<SharpSplit> shortcut_start(const Case& c, const HeadAndBottom& h, const std::vector<FeedState>& feeds) {
    if (h.product_start == nullptr || h.target == nullptr) return std::nullopt;
    return shortcut_products(c, *h.target, feeds);
}

// The heat that the feeds and heaters bring into the column, W.
double heat_brought(const Case& c, const std::vector<FeedState>& feeds) {
    double heat = 0;
    for (const FeedState& f : feeds) heat += f.flow * f.enthalpy();
    for (const Heater& ht : c.heaters) heat += ht.duty;
    return heat;
}

// The coldest feed entering the highest feed stage of the main column, K;
// empty without a feed there. The top of a reboiled column without
// condenser is no colder: that stage takes its feeds and the vapour rising
// from a hotter stage below, and what it sends up is a vapour at the stage's
// temperature, not at its own dew point (which for a top product of light
// ends lies far below any feed).
std::optional<double> top_feed_temperature(const Case& c, const std::vector<FeedState>& feeds) {
    int top_stage = 0;
    for (const Feed& f : c.feeds)
        if (f.stage.section == 1 && (top_stage == 0 || global_stage(c, f.stage) < top_stage))
            top_stage = global_stage(c, f.stage);
    std::optional<double> t;
    for (std::size_t k = 0; k < feeds.size(); ++k)
        if (c.feeds[k].stage.section == 1 && global_stage(c, c.feeds[k].stage) == top_stage)
            t = std::min(t.value_or(feeds[k].t), feeds[k].t);
    return t;
}

// A top product z (kmol/s) of a reboiled column without condenser as it
// leaves at pressure p: a vapour at its dew point (searched for from the
// feeds' states, dew_state_from_feeds), or at the top feed's
// temperature tfeed when that is hotter; a top product of light ends alone,
// which has no dew point, leaves at tfeed. Its temperature and molar
// enthalpy; empty when neither is found.
struct TopVapour {
    double t = 0, h = 0;
};
std::optional<TopVapour> top_vapour(const Case& c, const V& z, double p, std::optional<double> tfeed,
                                    const std::vector<FeedState>& feeds) {
    const FeedState dew = dew_state_from_feeds(c, z, p, feeds);
    std::optional<double> t;
    if (dew.ok) t = dew.t;
    if (tfeed && (!t || *t < *tfeed)) t = tfeed;
    TopVapour top;
    if (!t || !Properties(c).enthalpy(Phase::vapour, *t, p, z, top.h)) return std::nullopt;
    top.t = *t;
    return top;
}

// The top product of a reboiled column without condenser whose reboiler
// duty is given and whose product rates are free: the rate at which the
// column's heat balance closes, with the top product a vapour at its dew
// point, or at the temperature of the top feed when that is hotter
// (top_feed_temperature), and the bottoms a liquid at its bubble point, each
// from the sharp split of the feed at the rate tried (the more goes up, the
// more heat it takes). Found by regula falsi between 1 and 99 % of the feed
// (from the least rate whose bottoms have a bubble point); empty when a flash
// fails.
std::optional<double> heat_balanced_distillate(const Case& c, const std::vector<FeedState>& feeds,
                                               double duty) {
    double ftotal = 0;
    for (const FeedState& f : feeds) ftotal += f.flow;
    const V p = stage_pressures(c);
    const double pt = p.front(), pb = p[at(c.sections.front().stages - 1)];
    const double heat_in = heat_brought(c, feeds) + duty;
    const std::optional<double> tfeed = top_feed_temperature(c, feeds);
    const SharpSplitter split(c, feeds);
    // The heat the products take away less the heat brought in, at top rate d
    // (the bottoms' bubble point by the short search from the feeds' states).
    const auto excess = [&](double d) -> std::optional<double> {
        const SharpSplit s = split.at(d);
        const std::optional<TopVapour> top = top_vapour(c, s.top, pt, tfeed, feeds);
        const FeedState bottoms = bubble_state_from_feeds(c, s.bottom, pb, feeds);
        if (!top || !bottoms.ok) return std::nullopt;
        return d * top->h + bottoms.flow * bottoms.hl - heat_in;
    };
    double lo = 0.01 * ftotal, hi = 0.99 * ftotal;
    auto glo = excess(lo), ghi = excess(hi);
    // Bottoms that keep some of the light ends have no bubble point: the
    // lower end moves up until they have one.
    while (!glo && 2.0 * lo < hi) glo = excess(lo *= 2.0);
    if (!glo || !ghi) return std::nullopt;
    if (*glo >= 0) return lo;
    if (*ghi <= 0) return hi;
    double flo = *glo, fhi = *ghi, d = lo;
    int side = 0;
    for (int it = 0; it < 40 && hi - lo > 1e-4 * ftotal; ++it) {
        d = (lo * fhi - hi * flo) / (fhi - flo);
        const auto g = excess(d);
        if (!g) return std::nullopt;
        // Illinois: the end that stays twice running has its excess halved.
        if (*g > 0) {
            hi = d;
            fhi = *g;
            if (side == -1) flo *= 0.5;
            side = -1;
        } else {
            lo = d;
            flo = *g;
            if (side == 1) fhi *= 0.5;
            side = 1;
        }
        if (*g == 0) break;
    }
    return d;
}

// The change in ln K at which the flashes of reboiled_top's adiabatic mix
// stop (the flash's own: 1e-12): the bisection reads only the signs of their
// enthalpy differences, which K-values this close can flip only at a
// temperature far closer to the root than the bisection's 0.01 K. One to
// three substitutions fewer a flash.
constexpr double kMixTolerance = 1e-9;

// The top of a reboiled column without condenser, from heat balances: the
// boilup (kmol/s) and the temperature of the top stage.
struct ReboiledTop {
    double boilup = 0, t = 0;
};

// The boilup leaves the reboiler at the bottoms' bubble point, in
// equilibrium with them, and the reboiler duty (the given duty, or the one
// that closes the column's heat balance with the top product a vapour at
// the top temperature) both boils it off and heats the liquid from the stage
// above to that point. The vapour leaving the top stage is the
// top product: when its rate is known (top_rate_known), the top stage is at
// that product's dew point, or at the top feed's temperature when that is
// hotter (top_feed_temperature), and then moved halfway to the temperature
// at which the top stage's feeds alone would send up the top product.
// Otherwise the estimated top product is too
// light for that, and the top stage mixes the feeds entering it with the
// rising boilup adiabatically; its temperature is that of the mix, which
// the top product's heat in turn depends on, so the two are found together
// (three passes from the top product's dew point). Mixing in the boilup's
// heavy composition would put the top of a column whose rate is known far
// above its dew point (an absorber fed with cold liquid: 386 K for a top at
// 333 K). Empty when a flash fails or the column is not of this kind.
std::optional<ReboiledTop> reboiled_top(const Case& c, const HeadAndBottom& h, const V& p,
                                        const std::vector<FeedState>& feeds) {
    if (c.condenser != CondenserKind::none || !c.reboiler) return std::nullopt;
    const I last = c.sections.front().stages;
    const SharpSplit s = sharp_split(c, h, feeds);
    const double d = total(s.top), b = total(s.bottom);
    if (!(d > 0) || !(b > 0)) return std::nullopt;
    const double pb = p[at(last - 1)], pt = p.front();
    const FeedState bottoms = bubble_state_from_feeds(c, s.bottom, pb, feeds);
    const std::optional<TopVapour> dew = top_vapour(c, s.top, pt, top_feed_temperature(c, feeds), feeds);
    if (!bottoms.ok || !dew) return std::nullopt;
    const Properties props(c);
    double hv_boilup = 0;
    if (!props.enthalpy(Phase::vapour, bottoms.t, pb, bottoms.x, hv_boilup)) return std::nullopt;
    const double latent = hv_boilup - bottoms.hl;
    if (!(latent > 0)) return std::nullopt;

    // The feeds of the highest feed stage, and the heat all feeds and heaters bring.
    I top_stage = last;
    for (const Feed& f : c.feeds) top_stage = std::min<I>(top_stage, global_stage(c, f.stage));
    const double heat_in = heat_brought(c, feeds);
    double top_heat = 0, tmin = bottoms.t, tmax = bottoms.t;
    V top_feed(c.components.size(), 0.0);
    for (std::size_t k = 0; k < feeds.size(); ++k) {
        if (global_stage(c, c.feeds[k].stage) != top_stage) continue;
        top_heat += feeds[k].flow * feeds[k].enthalpy();
        tmin = std::min(tmin, feeds[k].t);
        tmax = std::max(tmax, feeds[k].t);
        for (std::size_t i = 0; i < top_feed.size(); ++i)
            top_feed[i] += feeds[k].flow * c.feeds[k].composition[i];
    }

    // The boil-up from the reboiler's own balances: the vapour in
    // equilibrium with the bottoms at their bubble point leaves with them,
    // and the liquid of the stage above, V y + B x_B, enters at its own
    // bubble point. The duty heats that liquid to the bottoms' temperature
    // as well as boiling the vapour off; at high pressure, where the heat of
    // vaporisation is small and the liquid above much colder, the duty over
    // the heat of vaporisation alone overstates the boil-up by half. Each
    // liquid's bubble point is found from the one before, the first from
    // the bottoms'.
    const auto boilup_of = [&](double duty) -> std::optional<double> {
        double v = std::max(duty / (bottoms.hv - bottoms.hl), 0.0);
        FeedState near = bottoms;
        for (int it = 0; it < 4; ++it) {
            V above = s.bottom;
            for (std::size_t i = 0; i < above.size(); ++i) above[i] += v * bottoms.y[i];
            FeedState in = bubble_state_near(c, above, pb, near);
            if (!in.ok || !(bottoms.hv > in.hl)) return std::nullopt;
            v = std::max((duty - b * (bottoms.hl - in.hl)) / (bottoms.hv - in.hl), 0.0);
            near = std::move(in);
        }
        return v;
    };

    ReboiledTop r;
    r.t = dew->t;
    const bool at_dew_point = top_rate_known(c, h);
    if (at_dew_point && total(top_feed) > d) {
        // The sharp split's top product is lighter than the column's, whose
        // vapour also carries what the feed's heavier components send up, so
        // its dew point (or the cold feed) is a floor of the top stage's
        // temperature; the flash of the top stage's feeds alone to the top
        // product, without the vapour rising from below that heats them and
        // sends up part of that product itself, lies above it. The stage
        // starts midway: the floor alone started a class of reboiled
        // strippers 13-32 K cold, the flash alone 15-64 K hot.
        const FeedState alone = stream_state(c, top_feed, pt, d / total(top_feed));
        if (alone.ok && alone.t > r.t) r.t = 0.5 * (r.t + alone.t);
    }
    std::optional<double> last_mix;   // the mix temperature of the pass before
    std::unique_ptr<FeedFlashes> last_flashes;   // the flashes of the pass before's mix
    for (int pass = 0; pass < 3; ++pass) {
        double duty = 0;
        if (h.reboiler_duty != nullptr) {
            duty = h.reboiler_duty->value;
        } else {
            double hd = 0;
            if (!props.enthalpy(Phase::vapour, r.t, pt, s.top, hd)) return std::nullopt;
            duty = d * hd + b * bottoms.hl - heat_in;
        }
        const std::optional<double> boilup = boilup_of(duty);
        if (!boilup) return std::nullopt;
        r.boilup = *boilup;
        if (at_dew_point) break;
        // The adiabatic mix, by bisection on its enthalpy between the coldest
        // and the hottest of what it mixes (rising_crossing: the bisection's
        // answer with half its flashes; fewer from the last pass's mix). The
        // flashes of the mix form one run: each after a two-phase one starts
        // from its split, the first from the last split of the pass before
        // (whose mix differs only by the boilup, and whose last flashes lie
        // next to this pass's first). The answer rests on the signs of the
        // enthalpy differences alone, which the flash's tolerance does not move.
        V mix = top_feed;
        for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += r.boilup * s.bottom[i] / b;
        const double target = (top_heat + r.boilup * hv_boilup) / total(mix);
        auto flashes = std::make_unique<FeedFlashes>(c, stream_feed(mix, std::nullopt), pt, kMixTolerance);
        if (last_flashes) flashes->follow(*last_flashes);
        FeedFlashes& mix_flashes = *flashes;
        const auto t = rising_crossing(
            [&](double tt) -> std::optional<double> {
                const FeedState m = stream_state_in_run(mix, pt, tt, mix_flashes);
                return m.ok ? std::optional<double>(m.enthalpy() - target) : std::nullopt;
            },
            tmin, tmax, 0.01, 30, last_mix);
        if (!t) return std::nullopt;
        r.t = *t;
        last_mix = r.t;
        last_flashes = std::move(flashes);
    }
    return r;
}

// reboiled_top at the layout's own rates, worked out on first use and kept:
// the temperature and the flow estimates both start from it.
class LaidOutTop {
public:
    LaidOutTop(const Case& c, const HeadAndBottom& h, const V& p, const std::vector<FeedState>& feeds)
        : c_(c), h_(h), p_(p), feeds_(feeds) {}
    const std::optional<ReboiledTop>& get() {
        if (!done_) {
            top_ = reboiled_top(c_, h_, p_, feeds_);
            done_ = true;
        }
        return top_;
    }

private:
    const Case& c_;
    const HeadAndBottom& h_;
    const V& p_;
    const std::vector<FeedState>& feeds_;
    bool done_ = false;
    std::optional<ReboiledTop> top_;
};

// The bottoms of the sharp split once the main column's side products (the
// side strippers' products and the side draws, on a molar basis) have left:
// they are cuts between the top product and the bottoms, so they take the
// most volatile components of what the top product leaves. Counted in the
// bottoms, a side stripper's product started its column's reboiler 12-43 K
// cold. Where the estimated top product and the side products would leave
// less than a hundredth of the feed, the split's own bottoms stand.
V bottoms_below_side_products(const Case& c, const HeadAndBottom& h, const std::vector<FeedState>& feeds) {
    double side = 0;
    for (const SideStripper& st : c.side_strippers)
        if (st.product_rate.basis == FlowBasis::mole) side += st.product_rate.value;
    for (const SideDraw& sd : c.side_draws)
        if (sd.stage.section == 1 && sd.rate.basis == FlowBasis::mole) side += sd.rate.value;
    double ftotal = -decanted_water(c, feeds);
    for (const FeedState& f : feeds) ftotal += f.flow;
    const double d = distillate_estimate(c, h, feeds);
    return SharpSplitter(c, feeds).at(d + side <= 0.99 * ftotal ? d + side : d).bottom;
}

// The temperature of a partial condenser over decanted free water whose
// top product leaves all vapour: that vapour is saturated with water (its
// water fraction is water's K-value over free water), so the top product
// holds less of the organic components than its rate, and they condense at
// their partial pressure. The organic part is the sharp split at the rest
// of the rate, at its dew point at the pressure less water's share; the
// two are found together by a damped substitution from the dry dew point.
// A crude column's top started 31-43 K hot at the dry dew point of a top
// product without its water. Empty for any other column or when a flash or
// the water monitor fails.
std::optional<double> wet_vapour_top(const Case& c, const HeadAndBottom& h,
                                     const std::vector<FeedState>& feeds, double p) {
    if (c.condenser != CondenserKind::partial || !decanted_component(c) ||
        top_vapour_fraction(c, h) < 1.0)
        return std::nullopt;
    const double d = distillate_estimate(c, h, feeds);
    const Properties props(c);
    const SharpSplitter split(c, feeds);
    const auto dew = [&](double water_share) -> std::optional<double> {
        const FeedState st = stream_state(c, split.at(d * (1.0 - water_share)).top,
                                          p * (1.0 - water_share), 1.0);
        return st.ok ? std::optional<double>(st.t) : std::nullopt;
    };
    std::optional<double> t = dew(0.0);
    constexpr double kLargestWaterShare = 0.9;
    for (int it = 0; t && it < 20; ++it) {
        double kw = 0;
        if (!props.free_water_k(*t, p, kw)) return std::nullopt;
        const std::optional<double> next = dew(std::clamp(kw, 0.0, kLargestWaterShare));
        if (!next) return std::nullopt;
        if (std::fabs(*next - *t) < 0.05) return next;
        t = 0.5 * (*t + *next);
    }
    return t;
}

// Whether the main section's bottom stage passes its liquid on to another
// section with no reboiler of its own (a column built in two shells): its
// bottom is then no end of the column.
bool main_bottom_passes_on(const Case& c) {
    const int last = c.sections.front().stages;
    return !c.reboiler && std::any_of(c.attached_streams.begin(), c.attached_streams.end(), [&](const AttachedStream& a) {
        return a.kind == AttachedKind::liquid_pass && a.to && a.from.section == 1 && global_stage(c, a.from) == last;
    });
}

// Stage 2 of a column under a total condenser: the dew point of the
// estimated top product at stage 2's pressure. The condenser takes stage 2's
// vapour whole and splits it into the reflux and the top product, so that
// vapour is of the top product's composition. Without this estimate the
// initialiser puts stage 2 at the bubble point of the combined feed and the
// whole rectifying section near the feed's temperature. Taken where
// - the reflux ratio is given and the column draws liquid from its
//   rectifying section: the draw started on a stage some 20 K too hot, and
//   the first inside loop carried its share of the stage's liquid to the
//   whole of it (the stages below dry) and stopped there. Where the reflux
//   is free (a target in place of its ratio) the same estimate, with the
//   line from it down to the bottom, started the stages above the feed too
//   cold, and two such columns that converged before failed;
// - the main section's bottom passes its liquid on to another section
//   (main_bottom_passes_on): the splitters built in two shells. There the
//   estimate is the answer's stage 2 within a few hundredths of a kelvin,
//   and with the section's bottom left open the initialiser holds it down
//   the whole section, a few kelvin from a close-boiling split's answer;
// - the reflux is not given (a boil-up, a duty or a temperature holds the
//   top in its place) and the top product boils over a wide range: its dew
//   point lies at least kWideTopShare of the way from its bubble point
//   (stage 1) to the bottom's estimate. That is a top product holding almost
//   the whole feed over a bottoms of a few per cent: stage 2 then sits tens
//   of kelvin above stage 1 and the stages below near the bottom, and the
//   line from stage 1 started them so cold that the first inside loop
//   stopped at a bound. Where the reflux is given the estimate is taken
//   only over a tiny bottoms (`tiny_bottoms`), whose stripping section is
//   started at the bottom's temperature as well (temperature_estimates):
//   with the line from stage 2 alone, the first inside loop of a column
//   with its reflux ratio and a bottoms of 0.7 % of its feed given drove
//   the bottoms to zero. With free water, stage 2's
//   vapour also carries the water the condenser takes off, which the
//   estimated top product leaves out.
// Kept no colder than stage 1, no hotter than 100 K above it or 10 K below
// `bottom` (the section's bottom temperature where one is estimated, else
// kR); empty where the case gives stage 2 a temperature or the dew point
// cannot be found. `wide_top` tells which rule took the estimate.
constexpr double kWideTopShare = 0.2;
struct SecondStage {
    double t = 0;
    bool wide_top = false;  // taken for a wide-boiling top product
};
std::optional<SecondStage> second_stage_below_total_condenser(const Case& c, const HeadAndBottom& h, const V& top,
                                                              const V& p, const V& t, double bottom,
                                                              bool tiny_bottoms) {
    const I last = c.sections.front().stages;
    int feed_stage = 0;
    for (const Feed& f : c.feeds)
        if (f.stage.section == 1 && (feed_stage == 0 || global_stage(c, f.stage) < feed_stage))
            feed_stage = global_stage(c, f.stage);
    const bool rectifying_draw = std::any_of(c.side_draws.begin(), c.side_draws.end(), [&](const SideDraw& sd) {
        return sd.stage.section == 1 && sd.phase == Phase::liquid && global_stage(c, sd.stage) < feed_stage;
    });
    const bool ratio_given = h.reflux_ratio != nullptr && h.reflux_start == nullptr && !h.reflux_ratio_free;
    const bool reflux_given = (h.reflux_ratio != nullptr && h.reflux_start == nullptr) || h.reflux_rate != nullptr;
    const bool other_rule = (rectifying_draw && ratio_given) || main_bottom_passes_on(c);
    const bool wide_top_candidate = (!reflux_given || tiny_bottoms) && !c.free_water && bottom != kR;
    if (c.condenser != CondenserKind::total || !(other_rule || wide_top_candidate) || last < 3 || t[0] == kR ||
        t[1] != kR || !(total(top) > 0))
        return std::nullopt;
    const FeedState dew = stream_state(c, top, p[1], 1.0);
    if (!dew.ok) return std::nullopt;
    if (!other_rule && dew.t - t[0] < kWideTopShare * (bottom - t[0])) return std::nullopt;
    double upper = t[0] + 100.0;
    if (bottom != kR) upper = std::min(upper, bottom - 10.0);
    return SecondStage{std::max(t[0], std::min(dew.t, upper)), !other_rule};
}

// The share of the feed, at most, that a bottoms may hold for the column's
// stripping section to be started at the bottom's temperature: there the
// liquid going down the stripping section (the reflux and the feed's
// liquid) is many times the bottoms, the section runs near total reflux,
// and its liquid is of about the bottoms' composition from the feed down
// (in the answers of eight such columns, the stage below the lowest feed
// lay 3-11 K under the bottom's temperature in seven, and 33 K under in one
// whose stripping section is 40 stages long). A bottoms of some two-fifths
// of the feed has a stripping section of its own profile, which the line
// from stage 2 fits better.
constexpr double kTinyBottomsShare = 0.1;
bool tiny_bottoms(const SharpSplit& s) {
    const double bottoms = total(s.bottom), feed = total(s.top) + bottoms;
    return feed > 0 && bottoms <= kTinyBottomsShare * feed;
}

// Temperature estimates: the case's, and one at each end of the main column
// that the case leaves without one (a case that gives the top alone would
// otherwise leave the initialiser a reboiled column without its hot end: the
// stabiliser of the examples, started from its top, diverged or crawled
// for 50 outside iterations). The products are estimated by a sharp split of
// the combined feed, the most volatile components filling the top product
// (where a mole-fraction target starts the product rate, by the short-cut
// column's products, shortcut_start, given as shortcut):
// with a condenser the top takes the bubble point (total) or dew point
// (partial) of that product; a reboiled column without one the temperature
// of its top stage's heat balance (reboiled_top), else the temperature of
// the feed that enters highest; with a reboiler the bottom takes the bubble
// point of the bottoms, without one the temperature of the feed that enters
// lowest; under a total condenser with a liquid draw above the feed and a
// given reflux ratio, or on a main section whose bottom passes its liquid on
// to another section, stage 2 takes the dew point of the top product
// (second_stage_below_total_condenser), and the bottom of such a section is
// left to the initialiser: it is no end of the column, and the lowest feed's
// temperature, at the feed's own pressure, started the upper shell of a
// splitter 15 K hot at its bottom. A bubble or dew point that cannot be
// found is an error when the case gives no temperatures, and leaves its end
// without an estimate when it gives some.
V temperature_estimates(const Case& c, const HeadAndBottom& h, const V& p,
                        const std::vector<FeedState>& feeds, const std::optional<SharpSplit>& shortcut,
                        LaidOutTop& laid_out_top) {
    const I nst = total_stages(c);
    V t(at(nst), kR);
    for (const StageEstimate& e : c.estimates.temperatures) t[at(global_stage(c, e.stage) - 1)] = e.value;
    const I last = c.sections.front().stages;
    // Beside the case's own estimates an open end is filled only where a
    // condenser or reboiler makes it a saturation point of the estimated
    // products (or the top of a reboiled column): a feed's temperature may
    // lie on the far side of the case's estimates.
    const bool own = !c.estimates.temperatures.empty();
    const bool fill_top = t.front() == kR && (!own || c.condenser != CondenserKind::none || c.reboiler);
    const bool fill_bottom = t[at(last - 1)] == kR && (!own || c.reboiler);
    if (!fill_top && !fill_bottom) return t;
    // The main column's feeds decide its ends; a side section's feed (a
    // stripper's steam) enters neither.
    std::size_t highest = 0, lowest = 0;
    bool main_feed = false;
    for (std::size_t k = 0; k < feeds.size(); ++k) {
        if (c.feeds[k].stage.section != 1) continue;
        const int j = global_stage(c, c.feeds[k].stage);
        if (!main_feed || j < global_stage(c, c.feeds[highest].stage)) highest = k;
        if (!main_feed || j > global_stage(c, c.feeds[lowest].stage)) lowest = k;
        main_feed = true;
    }
    // The products: those of the short-cut column where it starts the
    // product rate (start_free_slots), else the sharp split.
    const SharpSplit s = shortcut ? *shortcut : sharp_split(c, h, feeds);
    const auto saturated = [&](const V& z, double vf, double pressure) {
        const FeedState st = vf == 0.0 ? bubble_state_from_feeds(c, z, pressure, feeds)
                                       : stream_state(c, z, pressure, vf);
        if (st.ok) return st.t;
        if (own) return kR;
        throw BlockModelError("estimates: no temperatures are given and the estimated products' "
                              "bubble or dew point cannot be found");
    };
    if (fill_top) {
        if (const auto wet = wet_vapour_top(c, h, feeds, p.front()))
            t.front() = *wet;
        else if (c.condenser != CondenserKind::none)
            t.front() = saturated(s.top, c.condenser == CondenserKind::total ? 0.0 : 1.0, p.front());
        else if (const auto& top = laid_out_top.get())
            t.front() = top->t;
        else
            t.front() = feeds[highest].t;
    }
    double bottom = t[at(last - 1)];
    if (fill_bottom)
        bottom = c.reboiler ? saturated(shortcut ? shortcut->bottom : bottoms_below_side_products(c, h, feeds), 0.0,
                                        p[at(last - 1)])
                            : feeds[lowest].t;
    // The bottom of a section that passes its liquid on is no end of the
    // column: where stage 2 is estimated it is left open (the estimate is
    // not kept below it either).
    const bool open_bottom = fill_bottom && main_bottom_passes_on(c);
    if (fill_top) {
        const bool tiny = tiny_bottoms(s);
        if (const auto t2 = second_stage_below_total_condenser(c, h, s.top, p, t, open_bottom ? kR : bottom, tiny)) {
            t[1] = t2->t;
            if (open_bottom) return t;
            // Over a tiny bottoms the stripping section stands at the
            // bottom's temperature from the stage below the lowest feed:
            // the line from stage 2 to the bottom started that stage
            // 12-36 K cold in the eight columns above.
            if (t2->wide_top && tiny && main_feed) {
                const int below = global_stage(c, c.feeds[lowest].stage) + 1;
                if (below < last && t[at(below - 1)] == kR) t[at(below - 1)] = bottom;
            }
        }
    }
    t[at(last - 1)] = bottom;
    return t;
}

// The molar top product the estimates start from: the given distillate or
// the feed less the given bottoms; without either, a reboiled column
// without condenser whose reboiler duty is given the rate that closes its
// heat balance (heat_balanced_distillate), another column without condenser
// its feed vapour, any other half its feed.
double distillate_estimate(const Case& c, const HeadAndBottom& h, const std::vector<FeedState>& feeds) {
    double ftotal = 0, vapour = 0;
    for (const FeedState& f : feeds) {
        ftotal += f.flow;
        vapour += f.flow * f.vapour_fraction;
    }
    const auto mole = [](const ColumnSpec* s) {
        return s != nullptr && s->basis == FlowBasis::mole ? std::optional<double>(s->value) : std::nullopt;
    };
    double d = c.condenser == CondenserKind::none && vapour > 0 ? vapour : 0.5 * ftotal;
    if (h.target != nullptr && !h.target->components.empty()) {
        // A sharp split at the target's components, by their volatility in
        // the largest feed: what boils more easily than the least volatile
        // of them goes up when the target limits them in the bottoms, what
        // boils more easily than the most volatile of them when it limits
        // them in the distillate.
        const V kv = feed_volatilities(c, feeds);
        const auto volatility = [&](std::size_t i) { return kv[i]; };
        double kmin = 1.0e300, kmax = 0;
        for (int i : h.target->components) {
            kmin = std::min(kmin, volatility(at(i - 1)));
            kmax = std::max(kmax, volatility(at(i - 1)));
        }
        const bool up_to_min = !h.target_on_distillate();
        double split = 0;
        for (std::size_t k = 0; k < feeds.size(); ++k)
            for (std::size_t i = 0; i < c.components.size(); ++i) {
                const double ki = volatility(i);
                if (up_to_min ? ki >= kmin : ki > kmax) split += feeds[k].flow * c.feeds[k].composition[i];
            }
        if (split > 0) d = split;
    }
    if (auto dm = mole(h.distillate)) d = *dm;
    else if (auto bm = mole(h.bottoms)) d = ftotal - decanted_water(c, feeds) - *bm;
    else if (free_rates_given_duty(c, h))
        if (const auto db = heat_balanced_distillate(c, feeds, h.reboiler_duty->value)) d = *db;
    return std::clamp(d, 0.01 * ftotal, 0.99 * ftotal);
}

// Flow estimates of the main column by constant molar overflow from its
// flow specifications, where the case gives no flow estimates. A column
// without condenser has no reflux; when it is reboiled, the liquid its top
// stage condenses stands in for one, so much that the vapour rising from the
// reboiler is the boilup of its heat balance (reboiled_top, kept from the
// temperature estimates).
void flow_estimates(const Case& c, const HeadAndBottom& h, const std::vector<FeedState>& feeds,
                    double vftop, LaidOutTop& laid_out_top, V& l, V& v) {
    const I nst = total_stages(c);
    l.assign(at(nst), kR);
    v.assign(at(nst), kR);
    for (const StageEstimate& e : c.estimates.liquid_flows) l[at(global_stage(c, e.stage) - 1)] = e.value;
    for (const StageEstimate& e : c.estimates.vapour_flows) v[at(global_stage(c, e.stage) - 1)] = e.value;
    if (!c.estimates.liquid_flows.empty() || !c.estimates.vapour_flows.empty()) return;

    double ftotal = 0;
    for (const FeedState& f : feeds) ftotal += f.flow;
    const double d = distillate_estimate(c, h, feeds);
    double reflux = d;
    if (h.reflux_ratio != nullptr) reflux = h.reflux_ratio->value * d;
    else if (h.reflux_rate != nullptr && h.reflux_rate->basis == FlowBasis::mole) reflux = h.reflux_rate->value;
    const double floor = 1.0e-3 * ftotal;
    const I last = c.sections.front().stages;
    // By stage: feed liquid, whole feed, liquid and vapour side draws (those
    // of side sections are collected and left to their own estimates).
    V fl(at(nst) + 1, 0.0), ff(at(nst) + 1, 0.0), dl(at(nst) + 1, 0.0), dv(at(nst) + 1, 0.0);
    for (std::size_t k = 0; k < feeds.size(); ++k) {
        const auto j = at(global_stage(c, c.feeds[k].stage));
        fl[j] += feeds[k].flow * (1.0 - feeds[k].vapour_fraction);
        ff[j] += feeds[k].flow;
    }
    double drawn = 0.0;
    for (const SideDraw& sd : c.side_draws) {
        if (sd.rate.basis != FlowBasis::mole) continue;  // a mass rate is left to the solver
        (sd.phase == Phase::liquid ? dl : dv)[at(global_stage(c, sd.stage))] += sd.rate.value;
        drawn += sd.rate.value;
    }
    if (c.condenser == CondenserKind::none) {
        reflux = 0.0;
        if (const auto& top = laid_out_top.get()) {
            double above = d;  // the vapour leaving the reboiler when nothing condenses
            for (I j = 1; j < last; ++j) above += dv[at(j)] - (ff[at(j)] - fl[at(j)]);
            reflux = std::max(top->boilup - above, 0.0);
        }
    }
    // Constant molar overflow: the liquid going down from stage j is the
    // reflux and the feed liquid above less the liquid drawn above; the
    // vapour rising into stage j closes the balance of everything above.
    const double liquid_product = c.condenser == CondenserKind::none ? 0.0 : (1.0 - vftop) * d;
    v.front() = d - liquid_product;
    const double water = decanted_water(c, feeds);
    double down = reflux, net = d + water;
    for (I j = 1; j <= last; ++j) {
        const auto u = at(j);
        down += fl[u] - dl[u];
        net += dl[u] + dv[u] - ff[u];  // leaves above the boundary below stage j, less what enters
        l[u - 1] = std::max(down, floor) + (j == 1 ? liquid_product : dl[u]);
        if (j < last) v[u] = std::max(down + net, floor) + dv[u + 1];
    }
    l[at(last - 1)] = std::max(ftotal - d - water - drawn, floor);
}

// The bottoms rate the case's own flow estimates give: the liquid estimated
// to leave the reboiler of a column of one section (the reboiler's liquid is
// the bottoms there). Empty where they give none.
std::optional<double> estimated_bottoms(const Case& c) {
    if (!c.reboiler || c.sections.size() != 1) return std::nullopt;
    const int last = c.sections.front().stages;
    for (const StageEstimate& e : c.estimates.liquid_flows)
        if (global_stage(c, e.stage) == last) return e.value;
    return std::nullopt;
}

// Start values of the slots that a target without a row of its own holds
// (targets.h): the product rate and the reflux ratio. The product rate is
// the split at which the target holds on the estimates' own model: a
// product rate target is the split; where the case's flow estimates give
// the bottoms, the split they give (a column started near an answer is held
// there, not at another cut, in its first outside iteration); a mole
// fraction or a recovery of the distillate or the bottoms the split of the
// short-cut column that holds it (shortcut_products), or where it has none
// the least sharp split that does; a top or bottom temperature is the
// bubble or dew point of the sharp-split product; a boilup is, with a
// reflux ratio given, that of constant molar overflow (the vapour rising to
// the condenser is (R + 1) D, the boilup that less the feed vapour, the
// bottoms the feed less D and the side draws) and, in a reboiled column
// without condenser, that of the reboiler's heat balance (reboiled_top),
// since a cold top feed condenses much of the rising vapour.
void start_free_slots(const Case& c, HeadAndBottom& h, const std::vector<FeedState>& feeds,
                      const std::optional<SharpSplit>& shortcut) {
    if (h.product_start == nullptr && h.reflux_start == nullptr) return;
    double ftotal = 0, fvapour = 0, drawn = 0;
    for (const FeedState& f : feeds) {
        ftotal += f.flow;
        fvapour += f.flow * f.vapour_fraction;
    }
    for (const SideDraw& sd : c.side_draws)
        if (sd.rate.basis == FlowBasis::mole) drawn += sd.rate.value;
    const auto mole = [](const ColumnSpec* s) {
        return s != nullptr && s->basis == FlowBasis::mole ? std::optional<double>(s->value) : std::nullopt;
    };
    // The boilup a target asks for, given the bottoms.
    const auto boilup = [&](const ColumnSpec* t, double bottoms) -> std::optional<double> {
        if (t == nullptr) return std::nullopt;
        if (t->kind == SpecKind::boilup_ratio) return t->value * bottoms;
        if (t->kind == SpecKind::boilup_rate) return mole(t);
        return std::nullopt;
    };
    if (h.product_start != nullptr) {
        const bool on_distillate = h.distillate == h.product_start;
        (on_distillate ? h.distillate : h.bottoms) = nullptr;
        const ColumnSpec& t = *h.target;
        double d = distillate_estimate(c, h, feeds);
        // The split d (kmol/s) between lo and hi where f(d) changes sign, by
        // bisection; f sees the split as a given distillate.
        ColumnSpec probe;
        probe.kind = SpecKind::distillate_rate;
        h.distillate = &probe;
        const auto split_where = [&](const std::function<std::optional<double>(double)>& f,
                                     double lo, double hi) {
            probe.value = lo;
            std::optional<double> flo = f(lo);
            // Bottoms that keep some of the light ends have no bubble point:
            // the lower end moves up until they have one.
            while (!flo && 2.0 * lo < hi) {
                probe.value = lo *= 2.0;
                flo = f(lo);
            }
            probe.value = hi;
            const std::optional<double> fhi = f(hi);
            if (!flo || !fhi || (*flo > 0) == (*fhi > 0)) return;
            for (int it = 0; it < 30 && hi - lo > 1.0e-4 * ftotal; ++it) {
                const double mid = probe.value = 0.5 * (lo + hi);
                const std::optional<double> fm = f(mid);
                if (!fm) return;
                ((*fm > 0) == (*flo > 0) ? lo : hi) = mid;
            }
            d = 0.5 * (lo + hi);
        };
        const V p = stage_pressures(c);
        const I last = c.sections.front().stages;
        const int at_stage = t.kind == SpecKind::top_temperature      ? 1
                             : t.kind == SpecKind::bottom_temperature ? static_cast<int>(last)
                             : t.kind == SpecKind::stage_temperature  ? global_stage(c, *t.stage)
                                                                      : 0;
        const std::optional<double> r = h.reflux_start == nullptr ? mole(h.reflux_ratio) : std::nullopt;
        if (t.kind == SpecKind::product_rate && t.product == "distillate" && mole(&t)) {
            d = t.value;
        } else if (((t.kind == SpecKind::product_rate && t.product == "bottoms") || t.kind == SpecKind::bottoms_rate) &&
                   mole(&t)) {
            d = ftotal - decanted_water(c, feeds) - drawn - t.value;
        } else if (const auto b = estimated_bottoms(c)) {
            d = ftotal - decanted_water(c, feeds) - drawn - *b;
        } else if (shortcut) {
            d = total(shortcut->top);
        } else if (const auto share = target_share(t)) {
            // The least product that holds the target, scanned from that
            // product's own end: the share of the target's components in a
            // product rises and then falls as the split moves through the
            // components, and the larger product of two would hold the
            // target by a sharp cut through the components beside the
            // target's (the bottoms of a stripper by stripping the lighter
            // ones alone), which leaves the column almost dry.
            constexpr int kSteps = 50;
            const SharpSplitter split(c, feeds);
            const auto f = [&](double dd) { return (*share)(split.at(dd)) - t.value; };
            const bool from_top = t.product == "distillate";
            const auto at_step = [&](int k) {
                return 0.01 * ftotal + 0.98 * ftotal * (from_top ? k : kSteps - k) / kSteps;
            };
            double fa = f(at_step(0));
            for (int k = 1; k <= kSteps; ++k) {
                const double a = at_step(k - 1), b = at_step(k);
                const double fb = f(b);
                if ((fa > 0) != (fb > 0)) {
                    split_where(f, std::min(a, b), std::max(a, b));
                    break;
                }
                fa = fb;
            }
        } else if (at_stage == 1) {
            const double vf = c.condenser == CondenserKind::total ? 0.0 : 1.0;
            const SharpSplitter split(c, feeds);
            split_where([&](double) -> std::optional<double> {
                const FeedState st = stream_state(c, split.at(distillate_estimate(c, h, feeds)).top, p.front(), vf);
                return st.ok ? std::optional<double>(st.t - t.value) : std::nullopt;
            }, 0.01 * ftotal, 0.99 * ftotal);
        } else if (at_stage == last) {
            const SharpSplitter split(c, feeds);
            split_where([&](double) -> std::optional<double> {
                const FeedState st = stream_state(c, split.at(distillate_estimate(c, h, feeds)).bottom,
                                                  p[at(last - 1)], 0.0);
                return st.ok ? std::optional<double>(st.t - t.value) : std::nullopt;
            }, 0.01 * ftotal, 0.99 * ftotal);
        } else if (r && boilup(&t, 1.0)) {
            if (t.kind == SpecKind::boilup_ratio)
                d = (t.value * (ftotal - drawn) + fvapour) / (*r + 1.0 + t.value);
            else
                d = (*mole(&t) + fvapour) / (*r + 1.0);
        } else if (c.condenser == CondenserKind::none && c.reboiler && boilup(&t, 1.0)) {
            split_where([&](double dd) -> std::optional<double> {
                const auto top = reboiled_top(c, h, p, feeds);
                if (!top) return std::nullopt;
                return top->boilup - *boilup(&t, std::max(ftotal - dd - drawn, 0.0));
            }, 0.01 * ftotal, 0.99 * ftotal);
        }
        d = std::clamp(d, 0.01 * ftotal, 0.99 * ftotal);
        h.product_start->value = on_distillate ? d : ftotal - d;
        h.distillate = nullptr;
        (on_distillate ? h.distillate : h.bottoms) = h.product_start;
    }
    if (h.reflux_start != nullptr) {
        const double d = distillate_estimate(c, h, feeds);
        double ratio = 2.0;
        if (const auto vb = boilup(h.head_target, std::max(ftotal - d - drawn, 0.01 * ftotal)))
            ratio = (*vb + fvapour - d) / d;
        if (h.head_target->kind == SpecKind::reflux_rate && d > 0)
            ratio = reflux_moles(c, *h.head_target, feeds) / d;
        h.reflux_start->value = std::clamp(ratio, 0.2, 50.0);
    }
}

// The largest set of outside variables that the outside Broyden step
// updates together (those with the largest errors; the others take their
// Wegstein step). Its matrix holds the square of the set: the whole outside
// vector of a small column, at most kOutsideBroydenSet variables of a large
// one, whose full matrix would not fit the data area (a 100-component,
// 100-stage column has 10300 outside variables).
constexpr I kOutsideBroydenSet = 1000;
I outside_broyden_set(I nol) { return std::min(nol, kOutsideBroydenSet); }

// The engine's work regions for the plan; a column too large for the
// engine's data area is refused.
void take_work_regions(const partition::Plan& plan) {
    try {
        engine::set_work_regions(plan.rw_size + 8, plan.iw_size + 8);
    } catch (const std::length_error&) {
        throw BlockModelError("sections: the column's work arrays (" + std::to_string(plan.rw_size) +
                              " real and " + std::to_string(plan.iw_size) +
                              " integer words) do not fit the engine's data area");
    }
}

}  // namespace

BlockModel build_block_model(const Case& c) {
    // A furnace is laid out as a linked one-stage section (furnace.h).
    if (furnace_to_link(c)) {
        auto linked = std::make_shared<const Case>(link_furnace(c));
        BlockModel m = build_block_model(*linked);
        m.linked = std::move(linked);
        return m;
    }
    const StateMemo::Scope kept_states;
    HeadAndBottom h = sort_specifications(c);
    BlockModel m;
    m.nsect = static_cast<I>(c.sections.size());
    m.nst = total_stages(c);
    m.nc = static_cast<I>(c.components.size());
    m.nfeed = static_cast<I>(c.feeds.size());
    std::vector<AttachedItem> items = attached_items(c);
    for (AttachedItem& a : items) a.varied = a.stripper == 0 && h.varies_rate(a.name);
    m.natt = static_cast<I>(items.size());
    const I nst = m.nst, nc = m.nc, nsect = m.nsect;
    if (2 * nst > 32767)
        throw BlockModelError("sections: " + std::to_string(nst) +
                              " stages are more than the energy step's 16-bit indices hold");
    // Side sections keep the energy balances of both end stages; a side
    // stripper holds its product by the bottoms row (attachments.h).
    m.section_types.assign(at(nsect), kBothKept);
    m.section_types.front() = main_section_type(c, h);
    for (I k = 2; k <= nsect; ++k) m.section_types[at(k - 1)] = side_section_type(c, static_cast<int>(k));
    const I type = m.section_types.front();
    const double vftop = top_vapour_fraction(c, h);
    const I last = c.sections.front().stages;
    if (c.condenser != CondenserKind::none && h.condenser_duty == nullptr) m.condenser_stage = 1;
    if (c.reboiler && h.reboiler_duty == nullptr) m.reboiler_stage = last;
    const I nspec = static_cast<I>(h.rows.size());

    // Stage data.
    m.p = stage_pressures(c);
    m.nstg.clear();
    for (const Section& sec : c.sections) m.nstg.push_back(sec.stages);
    m.idx.resize(at(nc));
    for (I k = 1; k <= nc; ++k) m.idx[at(k - 1)] = k;
    m.flash_options = option_set(c);
    m.opts.clear();
    for (I j = 1; j <= nst; ++j) m.opts.insert(m.opts.end(), m.flash_options.begin(), m.flash_options.end());

    // Feeds, flashed at their own conditions and entering their stage whole.
    std::vector<FeedState> feeds;
    for (std::size_t k = 0; k < c.feeds.size(); ++k) {
        const Feed& f = c.feeds[k];
        const double p = f.pressure.value_or(m.p[at(global_stage(c, f.stage) - 1)]);
        FeedState fs = flash_feed(c, f, p);
        if (!fs.ok) throw BlockModelError(feed_flash_failure(c, k, p));
        feeds.push_back(std::move(fs));
    }
    m.furnace = heat_furnace_feed(c, feeds);
    m.f.assign(at(nst), 0.0);
    m.uf.assign(at(nst), 0.0);
    m.stage_flags.assign(at(3 * nst), kFalse);
    std::map<I, V> feed_columns;  // stage -> component flows
    double total_feed = 0;
    for (std::size_t k = 0; k < feeds.size(); ++k) {
        const I j = global_stage(c, c.feeds[k].stage);
        const FeedState& fs = feeds[k];
        m.f[at(j - 1)] += fs.flow;
        m.uf[at(j - 1)] += fs.flow * fs.enthalpy();
        V& col = feed_columns.try_emplace(j, V(at(nc), 0.0)).first->second;
        for (I i = 1; i <= nc; ++i) col[at(i - 1)] += fs.flow * c.feeds[k].composition[at(i - 1)];
        total_feed += fs.flow;
    }
    m.nfr = static_cast<I>(feed_columns.size());
    for (I j = 1; j <= nst; ++j) m.stage_flags[at(2 * nst + j - 1)] = Logical::of(!feed_columns.count(j));
    for (const auto& [j, col] : feed_columns) m.fc.insert(m.fc.end(), col.begin(), col.end());
    if (m.fc.empty()) m.fc.assign(at(nc), 0.0);
    if (total_feed <= 0) throw BlockModelError("feeds: the column has no feed");
    // The short-cut column's products, where they start the product rate
    // that a mole-fraction or recovery target holds (shortcut_start).
    const std::optional<SharpSplit> shortcut = shortcut_start(c, h, feeds);
    start_free_slots(c, h, feeds, shortcut);

    // Side draws: rate rows on draw fractions of the stage's liquid or vapour.
    V ldraw(at(nst), kR), vdraw(at(nst), kR);
    IV lbasis(at(nst), kNoRow), vbasis(at(nst), kNoRow);
    if (c.condenser != CondenserKind::none && vftop < 1.0) m.stage_flags[0] = kTrue;  // the liquid distillate
    for (const SideDraw& d : c.side_draws) {
        const I j = global_stage(c, d.stage);
        if (j == 1 || j == last)
            throw BlockModelError("side_draws: \"" + d.name +
                                  "\" is drawn from an end stage of the column, whose products "
                                  "are the distillate and the bottoms");
        const bool liquid = d.phase == Phase::liquid;
        double& slot = (liquid ? ldraw : vdraw)[at(j - 1)];
        if (slot != kR)
            throw BlockModelError("side_draws: \"" + d.name + "\" is a second draw of its phase on its stage");
        slot = d.rate.value;
        // A rate a design target varies keeps its value as the start, without a row.
        (liquid ? lbasis : vbasis)[at(j - 1)] = (h.varies_rate(d.name) ? -1 : 1) * basis_code(d.rate.basis);
        m.stage_flags[at((liquid ? 0 : nst) + j - 1)] = kTrue;
    }
    // Stages that attached items draw a share of their liquid or vapour from.
    for (const AttachedItem& a : items)
        if (a.kind >= 3) m.stage_flags[at((a.kind == 3 ? 0 : nst) + a.from - 1)] = kTrue;

    // Inside variables and the take-the-rest flags.
    m.rl.assign(at(nst), 1.0);
    m.rv.assign(at(nst), 1.0);
    IV ltake(at(nst), 0), vtake(at(nst), 0), istat(n1(m.natt), 0);
    {
        IV istg(n1(m.natt), 0), iph(n1(m.natt), 0), ikind(n1(m.natt), 0);
        for (std::size_t p = 0; p < items.size(); ++p) {
            istg[p] = items[p].from;
            iph[p] = items[p].kind % 2 == 1 ? 0 : 1;
            ikind[p] = items[p].kind;
        }
        V lcopy = ldraw, vcopy = vdraw;
        DU_ILANAX(nsect, m.natt, nst, m.nstg.data(), m.rl.data(), m.rv.data(), istg.data(),
                  iph.data(), ikind.data(), lcopy.data(), vcopy.data(), ltake.data(), vtake.data(),
                  istat.data(), vftop, m.nil);
    }
    // Outside variables: ln ALPHA per stage and component, HLA, HVA and KBA
    // per stage, the return-enthalpy parameter of each attached stream
    // returned at a temperature, and the two free-water model parameters
    // (the stage-1 solubility and water enthalpy) of a column that decants
    // free water from its condenser. (free_water.h sizes the profile
    // formulation of free water on every stage.)
    m.nol = nst * nc + 3 * nst;
    for (const AttachedItem& a : items)
        if (a.code == 2 || a.code == 3) ++m.nol;
    if (c.free_water && !c.free_water->every_stage) m.nol += 2;

    // The layout.
    partition::ColumnSizes z;
    z.nsect = nsect;
    z.nst = nst;
    z.nc = nc;
    z.natt = m.natt;
    z.nfeed = m.nfeed;
    z.nil = m.nil;
    z.nol = m.nol;
    z.energy_order = 2 * nst + adjusted_count(items);
    // A stage's material balance and its energy balance take at most five
    // entries each without attached streams.
    z.nzmax = 6 * z.energy_order + 16 + 8 * m.natt;
    z.broyden_set_limit = outside_broyden_set(m.nol);
    z.side_items = nspec;
    z.design_specs = nspec;
    z.spec_list_entries = nspec > 0 ? design_row_entries(c) : 0;
    z.rating_sections = rating_section_count(c);
    size_free_water(c, m, z);
    m.plan = partition::plan(z);
    take_work_regions(m.plan);
    m.plan.apply();
    m.rw2.assign(n1(m.plan.rw2_size), 0.0);
    m.iw2.assign(n1(m.plan.iw2_size), 0);
    m.index16.assign(n1(m.plan.index16_size), 0);
    m.iw2[22] = z.broyden_set_limit;  // the largest outside Broyden set
    m.iw2[17] = 0;      // rating inside the loop: switched on by lay_out_rating

    // Profiles and models.
    LaidOutTop laid_out_top(c, h, m.p, feeds);
    m.t = temperature_estimates(c, h, m.p, feeds, shortcut, laid_out_top);
    m.tref = m.t;
    flow_estimates(c, h, feeds, vftop, laid_out_top, m.l, m.v);
    side_section_estimates(c, items, m.t, m.l, m.v);
    if (m.furnace) {
        furnace_flow_estimates(c, *m.furnace, feeds, m.l, m.v);
        furnace_reflux_estimate(c, *m.furnace, m.t, m.p, m.l, m.v);
        linked_furnace_estimates(c, *m.furnace, m.t, m.l, m.v);
    }
    m.wl.assign(at(nst), 0.0);
    m.wv.assign(at(nst), 0.0);
    m.q.assign(at(nst), 0.0);
    if (h.condenser_duty != nullptr) m.q.front() = h.condenser_duty->value;
    if (h.reboiler_duty != nullptr) m.q[at(last - 1)] = h.reboiler_duty->value;
    for (const Heater& ht : c.heaters) m.q[at(global_stage(c, ht.stage) - 1)] += ht.duty;
    for (const SideStripper& s : c.side_strippers)
        if (s.reboiler_duty) m.q[at(section_bounds(c).last[at(s.section - 1)] - 1)] += *s.reboiler_duty;
    m.qsec.assign(at(nsect), 0.0);
    m.qsec.front() = type == kBothKept && c.reboiler ? m.q[at(last - 1)] : 0.0;
    m.s.assign(at(nst), 1.0);
    m.smin.assign(at(nst), 0.0);
    m.smax.assign(at(nst), 0.0);
    m.li.assign(at(nst * nc), 0.0);
    m.vi.assign(at(nst * nc), 0.0);
    // No stage is initialised: the profile initialiser flashes some stages
    // and fills every missing entry of the others.
    m.x.assign(at(nst * nc), kR);
    m.y.assign(at(nst * nc), kR);
    m.alpha.assign(at(nst * nc), 1.0);
    m.weights.assign(at(nst * nc), 1.0);
    m.kb.assign(at(nst), 1.0);
    m.kba.assign(at(nst), 0.0);
    m.kbb.assign(at(nst), 0.0);
    const I slots = nst + m.natt + nsect;
    for (V* w : {&m.hla, &m.hlb, &m.hva, &m.hvb}) w->assign(at(slots), 0.0);

    // The solver's own vectors.
    m.stage_lists.assign(at(5 * nst), 0);
    m.connections.assign(n1(m.natt), 0);
    m.section_jacobian.assign(at(nsect * nsect), 0.0);
    m.bottoms_mole.assign(at(nsect), 0.0);
    m.stage_ratios.assign(at(nst), 0.0);
    m.section_sb.assign(at(nsect), 0.0);
    const I nil_room = m.nil + m.extra_inside;
    for (V* w : {&m.xil, &m.fil, &m.filold, &m.dxil, &m.xlb, &m.xub, &m.xbase}) w->assign(n1(nil_room), 0.0);
    m.igrp.assign(n1(nil_room), 0);
    for (V* w : {&m.xol, &m.xold, &m.fol, &m.fold}) w->assign(n1(m.nol), 0.0);
    m.hinv.assign(n1(nil_room * nil_room), 0.0);
    const I work = nil_room * (2 * nil_room + 11);
    for (V* w : {&m.work76, &m.work77, &m.work78}) w->assign(n1(work), 0.0);
    m.border.assign(n1(nst * m.natt * nc), 0.0);
    m.per_stage.assign(at(nst), 0.0);
    m.xtop.assign(at(nc), 0.0);
    m.flash_record.assign(20, 0);
    m.psave.assign(at(nst), 0.0);
    m.flash_work.assign(at(3 * nc + 2 * (nc + 8) * (nc + 8) + 11 * nc + 36), 0.0);
    m.water_split_stages.assign(at(nst), 0);
    m.fhcold.assign(at(nst), 0.0);
    m.specerr.assign(11, 0);

    // Control blocks.
    const SolverOptions& o = c.solver;
    DU_MFRAC1.inside_vars = m.nil;
    DU_MFRAC1.outside_vars = m.nol;
    DU_MFRAC1.connection_count = 0;
    DU_MFRAC2.outside_limit = std::max(o.max_outside_iterations, 1);
    DU_MFRAC2.inside_limit = std::max(o.max_inside_iterations, 1);
    DU_MFRAC2.model_update_control = 1;
    DU_MFRAC2.sb_passes = 1;
    DU_MFRAC2.flash_option = 0;
    DU_MFRAC2.outside_step_control = 1;
    // A fresh start: the profile initialiser builds the compositions, from
    // both end temperatures of every section or from their mean.
    DU_MFRAC2.initialisation_mode = 2;
    DU_MFRAC2.inside_method = o.inside_method == InsideMethod::newton ? 4 : 1;
    // The base K-value is weighted by the vapour fractions. On a one-liquid
    // stage at its bubble point the model's K-values are ALPHA / sum(ALPHA x)
    // whatever the slope KBB: the slope only sets how far the stage's
    // temperature moves (its enthalpies, temperature targets). The rigorous
    // bubble point moves with the liquid's composition at
    // d ln sum(K x) / d(1/T) = sum(y dlnK/d(1/T)), the vapour-weighted slope,
    // so these weights give the stage temperatures right to first order. The
    // weights y/(K + 1) (word 2) are steeper where heavy components carry
    // them: after the first inside loops from a distant start they leave
    // stages nearer their bubble points (fewer outside iterations on wide-
    // boiling columns), but near the answer their first-order error slows
    // absorbers, and they lost more columns than they gained (weak end-
    // temperature targets, stages that fill with free water).
    DU_MFRAC2.fit_option = 0;
    DU_MFRAC2.extra_init_passes = 0;
    const bool ends_given = m.t.front() != kR && m.t[at(last - 1)] != kR;
    // Both end temperatures start the end-temperature initialiser, which
    // flashes the combined feed at the bottom temperature and the vapour of
    // each flash up the column. A reboiled column without condenser sends
    // most of its feed up: that flash gives its bottom stage the feed's own
    // composition. It starts from one flash of the combined feed at the mean
    // temperature and a balance pass with the fitted models instead.
    const bool reboiled_without_condenser = c.condenser == CondenserKind::none && c.reboiler;
    DU_MFRAC2.init_method = ends_given && !reboiled_without_condenser ? 2 : 1;
    if (m.furnace && leave_bottom_to_petroleum_initialiser(c, m.t)) DU_MFRAC2.init_method = 2;
    DU_MFRAC2.rdv_limit = 1;
    DU_MFRAC2.sb_mode = 1;
    DU_MFRAC2.reperturb_policy = 1;
    DU_MFRAC2.draw_mode = 0;
    DU_MFRAC2.init_only_outside_limit = 0;
    DU_MFRAC3.tolerance = o.tolerance;
    DU_MFRAC3.inside_floor_term = 0.1 * o.tolerance;
    DU_MFRAC3.fresh_inside_tolerance = 1.0e-2;
    DU_MFRAC3.adaptive_inside_factor = 0.1;
    DU_MFRAC3.jacobian_update_level = 1.0e-3;
    DU_MFRAC3.outside_step_normal = 0.0;
    // The upper bound of the outside step's Wegstein factor: 0 takes the
    // refitted model constants whole wherever their misfit keeps its sign.
    // Each constant's refit follows the whole column, not the constant
    // itself, so a per-constant secant slope measures the column's drift: a
    // misfit that grew (the column still moving) was halved, and that
    // constant then lagged the column by an outside iteration or two (a
    // stage's liquid enthalpy constant still 7 tolerances off while its
    // neighbours' had settled). Factors where a misfit changes sign, and the
    // half step while the errors are large, stay. With free water on every
    // stage the outside variables are the stages' temperatures and
    // compositions themselves, whose secants damp what overshoots: there the
    // bound is 0.4. At 0.5 the wet stabilisers' outside error fell by only
    // about two an outside iteration, each step keeping half of the last
    // point where the refit kept moving; at 0.6 to 0.9 columns whose wet
    // stages swing were lost.
    DU_MFRAC3.outside_step_upper = c.free_water && c.free_water->every_stage ? 0.4 : 0.0;
    DU_MFRAC3.flash_parameter = 0.0;
    DU_MFRAC3.profile_reperturb_level = 1.0e-2;
    DU_MFRAC3.min_energy_step_factor = 0.5;
    DU_MFRAC3.broyden_switch_level = 1.0e-2;
    DU_MFRAC3.model_fit_control = 0.0;
    DU_MFRAC3.reperturb_level = 0.1;
    DU_MFRAC3.bound_ratio_limit = 1.0e4;
    DU_MFRAC3.free_water_limit = kR;
    DU_MFRAC3.profile_flag_threshold = 0.0;
    DU_MFRAC3.init_only_tolerance = o.tolerance;
    DU_MFRAC5.fresh_start = kTrue;
    DU_MFRAC7.top_vapour_fraction_spec = vftop;
    DU_MFRAC7.reflux_ratio_spec = h.reflux_ratio != nullptr ? h.reflux_ratio->value : kR;
    DU_MFRAC7.top_temperature_spec = kR;
    DU_MFRAC7.total_feed_flow = total_feed;
    DU_MFRC10.feed_count = m.nfeed;
    DU_MFRC10.section_count = nsect;
    DU_MFRC10.attached_count = m.natt;
    DU_MFRC10.side_item_count = nspec;
    DU_MFRC10.design_spec_count = nspec;
    DU_MFRC18.adjusted_count = 0;
    DU_MFRC20.ratio_count = 0;
    DU_MFRC22.extra_ratio_rows = 0;
    DU_MFRC22.extra_ratio_count = 0;
    DU_MFRC22.liquid_total_from_flows = 0;
    DU_MFRC23.efficiency_switch = kFalse;
    DU_MFRC23.inlet_composition_switch = kFalse;
    DU_MFRC23.initialisation_only = kFalse;
    DU_MFRC29.half_section_products = 0;
    DU_MFQUEN.start_vector_mode = 0;
    DU_MFQUEN.extra_inside_count = 0;
    DU_MFFMNV.feed_flow_variables = 0;
    DU_MFFMNV.feed_ratio_rows = 0;
    DU_MFFMNV.quantity_rows = 0;
    DU_MFRCIL.top_temperature_variable = 0;
    set_petroleum_words(c, m.furnace);
    UU_MFRAC6.diagnostic_level = o.diagnostic_level;
    UU_MFRAC6.property_option1 = 0;
    UU_MFRAC6.property_option2 = 0;
    TPSR_MFRAC4.solver_driver = o.diagnostic_level;
    m.terminal_level = o.terminal_level;

    // Flow specifications (RW and IW vectors located by the partition words).
    const Mfrc17Block& b17 = DU_MFRC17;
    const auto spec_value = [](const ColumnSpec* s) { return s != nullptr ? s->value : kR; };
    const auto spec_basis = [](const ColumnSpec* s) { return s != nullptr ? basis_code(s->basis) : kNoRow; };
    rwork(b17.bottoms_targets)(1) = spec_value(h.bottoms);
    iwork(b17.bottoms_bases)(1) = spec_basis(h.bottoms);
    rwork(b17.top_liquid_targets)(1) = spec_value(h.reflux_rate);
    iwork(b17.top_liquid_bases)(1) = spec_basis(h.reflux_rate);
    rwork(b17.distillate_targets)(1) = spec_value(h.distillate);
    iwork(b17.distillate_bases)(1) = spec_basis(h.distillate);
    rwork(b17.distillate_targets_mole)(1) = kR;
    rwork(b17.top_liquid_targets_mole)(1) = kR;
    DU_MFRC17.top_vapour_fraction_basis = h.vapour_fraction != nullptr ? basis_code(h.vapour_fraction->basis) : kMoleBasis;
    DU_MFRC17.reflux_ratio_basis = h.reflux_ratio != nullptr ? basis_code(h.reflux_ratio->basis) : kMoleBasis;
    const Mfrc11Block& b11 = DU_MFRC11;
    for (I j = 1; j <= nst; ++j) {
        rwork(b17.liquid_product_targets)(j) = ldraw[at(j - 1)];
        rwork(b17.vapour_product_targets)(j) = vdraw[at(j - 1)];
        iwork(b17.liquid_product_bases)(j) = lbasis[at(j - 1)];
        iwork(b17.vapour_product_bases)(j) = vbasis[at(j - 1)];
        for (I w : {b17.liquid_draw_targets, b17.vapour_draw_targets, b11.liquid_draw_targets,
                    b11.vapour_draw_targets, DU_MFRC22.fixed_temperatures})
            rwork(w)(j) = kR;
        iwork(b17.liquid_draw_bases)(j) = kNoRow;
        iwork(b17.vapour_draw_bases)(j) = kNoRow;
        iwork(b11.stage_duty_codes)(j) = (j == m.condenser_stage || j == m.reboiler_stage) ? -1 : 0;
        iwork(DU_MFRC26.liquid_draw_flags)(j) = ltake[at(j - 1)];
        iwork(DU_MFRC26.vapour_draw_flags)(j) = vtake[at(j - 1)];
        for (I k = 1; k <= nc; ++k) rwork(DU_MFRC23.efficiencies)((j - 1) * nc + k) = 1.0;
        m.rw2[at(DU_MFQUEN.non_water_fractions + j - 2)] = 1.0;
    }
    for (I k = 1; k <= nsect; ++k) {
        rwork(DU_MFRC19.section_temperatures)(k) = kR;
        rwork(DU_MFRC19.section_subcooling)(k) = kR;
        rwork(DU_MFRC19.section_corrections)(k) = 0.0;
        iwork(DU_MFRC19.section_flags)(k) = 0;
        iwork(DU_MFRC22.head_balance_switches)(k) = 0;
        m.iw2[at(b11.section_bottom_codes + k - 2)] = m.section_types[at(k - 1)];
    }
    for (I i = 1; i <= 2 * nsect * (nc + 2); ++i) rwork(b11.auxiliary_products)(i) = 0.0;
    write_attachment_blocks(c, items, istat, m);

    // A row a design-spec row holds is switched off by a negative basis; its
    // value (the case's, or the start value of a slot) starts the
    // initialisation's energy step.
    if (h.reflux_ratio_free) DU_MFRC17.reflux_ratio_basis = -DU_MFRC17.reflux_ratio_basis;
    if (h.reflux_rate_free) iwork(b17.top_liquid_bases)(1) = -iwork(b17.top_liquid_bases)(1);
    if (h.distillate_free) iwork(b17.distillate_bases)(1) = -iwork(b17.distillate_bases)(1);
    if (h.bottoms_free) iwork(b17.bottoms_bases)(1) = -iwork(b17.bottoms_bases)(1);
    if (h.product_start != nullptr && h.bottoms == h.product_start) {
        // The start holds F - D for the estimates; the bottoms leave the side draws out.
        double drawn = 0;
        for (const SideDraw& sd : c.side_draws)
            if (sd.rate.basis == FlowBasis::mole) drawn += sd.rate.value;
        rwork(b17.bottoms_targets)(1) = std::max(h.bottoms->value - drawn, 0.01 * total_feed);
    }
    // A distillate whose start the short-cut column gives is held on that
    // start in the first outside iteration, its mole-fraction or recovery target's design
    // row giving way to the distance from it, as a design specification's
    // varied quantity is (varied_bounds.h): on the start profile's models the
    // target's row is far off, and the first inside loop it drove left
    // columns with a dry section or stalled them, that from the start's
    // distillate converge. (A bottoms target is not held: held on its start,
    // the census's ammonia-water column, which converges free, failed.)
    h.product_start_held = !c.free_water && shortcut && h.product_start != nullptr && h.distillate == h.product_start;
    write_design_rows(c, h, vftop, m);
    // A varied heater's, condenser's or reboiler's stage keeps its energy
    // balance in the initialisation (at the start duty) and has its duty
    // computed in the inside loop.
    for (const std::string& name : h.varied_heaters)
        for (const Heater& ht : c.heaters)
            if (ht.name == name) iwork(b11.stage_duty_codes)(global_stage(c, ht.stage)) = 2;
    if (h.condenser_duty_free) iwork(b11.stage_duty_codes)(1) = 2;
    if (h.reboiler_duty_free) iwork(b11.stage_duty_codes)(c.sections.front().stages) = 2;
    DU_MFRC22.duty_stage_rows =
        h.varied_heaters.empty() && !h.condenser_duty_free && !h.reboiler_duty_free ? 0 : 1;

    // The feed description.
    const Mfrc28Block& b28 = DU_MFRC28;
    for (I k = 1; k <= m.nfeed; ++k) {
        const FeedState& fs = feeds[at(k - 1)];
        const I j = global_stage(c, c.feeds[at(k - 1)].stage);
        rwork(b11.feed_flows)(k) = fs.flow;
        iwork(b28.feed_liquid_stages)(k) = j;
        iwork(b28.feed_vapour_stages)(k) = j;
        rwork(b28.feed_vapour_fractions)(k) = fs.vapour_fraction;
        rwork(b28.feed_liquid_enthalpies)(k) = fs.hl;
        rwork(b28.feed_vapour_enthalpies)(k) = fs.hv;
        for (I i = 1; i <= nc; ++i) {
            rwork(b11.feed_compositions)((k - 1) * nc + i) = c.feeds[at(k - 1)].composition[at(i - 1)];
            rwork(b28.feed_liquid_compositions)((k - 1) * nc + i) = fs.x[at(i - 1)];
            rwork(b28.feed_vapour_compositions)((k - 1) * nc + i) = fs.y[at(i - 1)];
        }
        iwork(DU_MFFMNV.feed_variable_flags)(k) = 0;
        rwork(DU_MFFMNV.feed_scales)(k) = 1.0;
        rwork(DU_MFFMNV.feed_ratio_targets)(k) = kR;
    }
    lay_out_free_water(c, m);
    if (!c.internals.sections.empty() && c.furnace)
        throw BlockModelError("internals: trays and packings are not rated in a column with a furnace");
    lay_out_rating(c, m);
    return m;
}

ColumnResult read_back(const Case& c, const BlockModel& m, double seconds) {
    if (m.linked && furnace_to_link(c)) {
        ColumnResult r = read_back(*m.linked, m, seconds);
        fold_linked_furnace(c, r);
        if (r.status == 0) r.notes = varied_outside_bounds(c, r);
        return r;
    }
    ColumnResult r;
    r.status = static_cast<int>(UU_MFRAC6.column_status);
    r.outside_iterations = static_cast<int>(DU_MFRAC1.outside_iteration);
    r.inside_iterations = static_cast<int>(DU_MFRAC1.inside_iteration);
    r.solve_time = seconds;
    const I nst = m.nst, nc = m.nc;
    // The attached items' flows and duties as the solve left them; a share
    // of a stage's liquid or vapour is part of that stage's draw.
    const std::vector<AttachedItem> items = attached_items(c);
    V item_flow(items.size(), 0.0), item_duty(items.size(), 0.0), lshare(at(nst), 0.0), vshare(at(nst), 0.0);
    for (std::size_t p = 0; p < items.size(); ++p) {
        item_flow[p] = m.rw2[at(DU_MFRC11.attached_flows) - 1 + p];
        item_duty[p] = m.rw2[at(DU_MFRC11.attached_duties) - 1 + p];
        if (items[p].kind == 3) lshare[at(items[p].from - 1)] += item_flow[p];
        if (items[p].kind == 4) vshare[at(items[p].from - 1)] += item_flow[p];
    }
    for (I j = 1; j <= nst; ++j) {
        const std::size_t u = at(j - 1);
        StageResult s;
        s.t = m.t[u];
        s.p = m.p[u];
        s.l = m.l[u] - m.wl[u];
        s.v = m.v[u] - m.wv[u];
        s.wl = m.wl[u] - lshare[u];
        s.wv = m.wv[u] - vshare[u];
        s.q = m.q[u];
        for (I i = 1; i <= nc; ++i) {
            s.x.push_back(m.x[at((i - 1) * nst + j - 1)]);
            s.y.push_back(m.y[at((i - 1) * nst + j - 1)]);
        }
        r.stages.push_back(std::move(s));
    }
    read_back_free_water(c, m, r);
    const I last = m.nstg.front();
    const StageResult& top = r.stages.front();
    const StageResult& bottom = r.stages[at(last - 1)];
    ProductResult d{"distillate", 1, top.wl > 0 ? Phase::liquid : Phase::vapour, top.v + top.wl,
                    top.t, top.p, {}};
    for (I i = 0; i < nc; ++i)
        d.composition.push_back(d.flow > 0 ? (top.v * top.y[at(i)] + top.wl * top.x[at(i)]) / d.flow : 0.0);
    r.products.push_back(std::move(d));
    r.products.push_back({"bottoms", static_cast<int>(last), Phase::liquid, bottom.l, bottom.t,
                          bottom.p, bottom.x});
    for (const SideDraw& sd : c.side_draws) {
        const int j = global_stage(c, sd.stage);
        const StageResult& s = r.stages[at(j - 1)];
        const bool liquid = sd.phase == Phase::liquid;
        r.products.push_back({sd.name, j, sd.phase, liquid ? s.wl : s.wv, s.t, s.p, liquid ? s.x : s.y});
    }
    const SectionBounds b = section_bounds(c);
    for (const SideStripper& s : c.side_strippers) {
        const int j = static_cast<int>(b.last[at(s.section - 1)]);
        const StageResult& sb = r.stages[at(j - 1)];
        r.products.push_back({s.name, j, Phase::liquid, sb.l, sb.t, sb.p, sb.x});
    }
    add_free_water_products(c, r);
    if (c.condenser != CondenserKind::none) r.duties.push_back({"condenser", 1, top.q});
    if (c.reboiler) r.duties.push_back({"reboiler", static_cast<int>(last), bottom.q});
    for (const Heater& ht : c.heaters) {
        // A heater a design target varies has its stage to itself: the stage's duty is its.
        const bool varied = std::any_of(c.design_specifications.begin(), c.design_specifications.end(),
                                        [&](const DesignSpecification& d) { return d.vary == ht.name; });
        const int j = global_stage(c, ht.stage);
        r.duties.push_back({ht.name, j, varied ? m.q[at(j - 1)] : ht.duty});
    }
    for (const SideStripper& s : c.side_strippers)
        if (s.reboiler_duty) {
            const int j = static_cast<int>(b.last[at(s.section - 1)]);
            r.duties.push_back({s.name + " reboiler", j, r.stages[at(j - 1)].q});
        }
    for (std::size_t p = 0; p < items.size(); ++p) {
        const AttachedItem& a = items[p];
        if (!a.result) continue;
        AttachedResult ar{a.name, static_cast<int>(a.from), std::nullopt,
                          a.kind % 2 == 1 ? Phase::liquid : Phase::vapour, item_flow[p], item_duty[p]};
        if (a.to > 0) ar.to = static_cast<int>(a.to);
        r.attached.push_back(ar);
        if (a.stripper == 0 && a.to > 0) r.duties.push_back({a.name, static_cast<int>(a.to), item_duty[p]});
    }
    if (m.furnace) r.duties.push_back({"furnace", m.furnace->stage, m.furnace->duty});
    pass_on_results(c, items, r);
    if (r.status == 0) r.notes = varied_outside_bounds(c, r);
    return r;
}

void call_column_solver(BlockModel& m) {
    TPSR_MFRAC4.terminal = m.terminal_level;
    DU_UDL09M(m.nsect, m.nst, m.nc, m.nfr, m.natt, m.idx.data(), m.flash_options.data(),
              rwork_at(1), iwork_at(1), m.rw2.data(), m.iw2.data(), m.stage_lists.data(),
              m.stage_flags.data(), m.nstg.data(), m.connections.data(), m.rl.data(), m.rv.data(),
              m.wl.data(), m.wv.data(), m.uf.data(), m.section_jacobian.data(), m.fc.data(),
              m.f.data(), m.p.data(), m.q.data(), m.bottoms_mole.data(), m.s.data(),
              m.smin.data(), m.smax.data(), m.stage_ratios.data(), m.section_sb.data(),
              m.l.data(), m.v.data(), m.t.data(), m.li.data(), m.vi.data(), m.x.data(),
              m.y.data(), m.alpha.data(), m.weights.data(), m.kb.data(), m.kba.data(),
              m.kbb.data(), m.hla.data(), m.hlb.data(), m.hva.data(), m.hvb.data(),
              m.tref.data(), m.xil.data(), m.xol.data(), m.xold.data(), m.fil.data(),
              m.filold.data(), m.fol.data(), m.fold.data(), m.dxil.data(), m.hinv.data(),
              m.border.data(), m.index16.data(), m.per_stage.data(), nullptr, m.qsec.data(),
              m.xtop.data(), m.ipass, m.opts.data(), m.igrp.data(), m.flash_record.data(),
              m.psave.data(), m.flash_work.data(), m.water_split_stages.data(), m.stopw, nullptr,
              m.xlb.data(), m.xub.data(), m.xbase.data(), m.work76.data(), m.work77.data(),
              m.work78.data(), m.fhcold.data(), m.specerr.data(), m.ftab);
}

}  // namespace ducol::host
