/*
 * Checks a converged column profile against its case by rebuilding every stage's component and
 * enthalpy balance from the reported stage flows, feeds, side draws and attached streams. It then
 * tests equilibrium, mole-fraction sums, the water solubility and the overall mole balance, and
 * evaluates each specification and the furnace target. check_converged_state fills a CheckReport:
 * each Worst field keeps the largest residual of its kind with its stage and component, and
 * failures and summary turn that report into text. Layout maps sections to consecutive global
 * stage numbers and to where each section's end streams go. StageBalance accumulates the terms of
 * one stage, and a pseudo-stage collects everything that leaves the column.
 */
#include "host/checker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <sstream>
#include <utility>

#include "engine/engine.h"
#include "host/attachments.h"
#include "host/engine_setup.h"
#include "host/feed_state.h"
#include "host/furnace.h"
#include "host/hydraulics.h"
#include "host/properties.h"
#include "services/dms.h"
#include "services/petro.h"
#include "services/pp.h"

namespace ducol::host {

// Keeps the residual of largest magnitude with where it occurred; a tie keeps the first. Example:
// holding 1e-3, take(-2e-3) replaces it, then take(5e-4) changes nothing.
void Worst::take(double v, int j, int i) {
    if (std::isnan(value)) return;  // a NaN stays, so that it shows
    // Written as a negated comparison so that a NaN v also replaces the held value, after which
    // the check above keeps it for good.
    if (!(std::abs(v) <= std::abs(value))) {
        value = v;
        stage = j;
        component = i;
    }
}

namespace {

using Vector = std::vector<double>;

// A stage whose every K-value, composition difference and enthalpy
// difference (over RT) is within this of 1, 0 and 0 holds one fluid: the
// trivial root, not two phases near a critical point, which still part by
// far more.
constexpr double kOneFluid = 1.0e-6;
// Scales the enthalpy test of a one-fluid stage: at T = 400 K the liquid and vapour enthalpies
// must agree within 1e-6 × 8314.46 × 400 ≈ 3.3 J/kmol.
constexpr double kGas = 8314.462618;  // J/(kmol K)


// The balance terms of one stage: component inflow and outflow, enthalpy flows.
struct StageBalance {
    // Per-component molar inflow and outflow, indexed like the case's components.
    Vector in, out;
    // h_scale sums the absolute size of every enthalpy term, so the energy residual is relative to
    // the flows through the stage, not to a net that can be near zero.
    double h_in = 0, h_out = 0, h_scale = 0;

    // Both vectors start at zero with one entry per component.
    explicit StageBalance(std::size_t nc) : in(nc, 0.0), out(nc, 0.0) {}
    // Adds flow × z to the inflows and flow × h to the enthalpy in; h is a molar enthalpy, so a
    // zero h adds moles only.
    void add_in(double flow, const Vector& z, double h) {
        for (std::size_t i = 0; i < in.size(); ++i) in[i] += flow * z[i];
        h_in += flow * h;
        h_scale += std::abs(flow * h);
    }
    void add_out(double flow, const Vector& z, double h) {
        for (std::size_t i = 0; i < out.size(); ++i) out[i] += flow * z[i];
        h_out += flow * h;
        h_scale += std::abs(flow * h);
    }
    // A duty counts as enthalpy in, so a negative q removes heat.
    void add_heat(double q) {
        h_in += q;
        h_scale += std::abs(q);
    }
};

struct Layout {
    // Stages are numbered from 1 across sections in order; sections of 10 and 4 stages give first
    // {1, 11} and last {10, 14}.
    std::vector<int> first, last;        // global first and last stage of each section
    std::vector<int> top_vapour_to;      // per section: 0 = leaves the column
    std::vector<int> bottom_liquid_to;   // per section: 0 = leaves the column
};

// Starts each section's end streams as leaving the column, then lets side strippers and pass-ons
// redirect them; when several match, the last one wins.
Layout layout(const Case& c) {
    Layout l;
    int j = 0;
    for (std::size_t k = 0; k < c.sections.size(); ++k) {
        l.first.push_back(j + 1);
        j += c.sections[k].stages;
        l.last.push_back(j);
        int to = 0;
        for (const SideStripper& s : c.side_strippers)
            if (s.section == static_cast<int>(k) + 1) to = global_stage(c, s.vapour_return);
        l.top_vapour_to.push_back(to);
        l.bottom_liquid_to.push_back(0);
    }
    // A pass-on carries a section's top vapour or bottom liquid to its stage.
    for (const AttachedStream& a : c.attached_streams) {
        // Only pass-ons with a destination change the routing; other attached streams are balanced
        // on their own later.
        if (!a.to || (a.kind != AttachedKind::liquid_pass && a.kind != AttachedKind::vapour_pass)) continue;
        const auto k = static_cast<std::size_t>(a.from.section - 1);
        // A section number outside the case is skipped instead of indexing past the vectors.
        if (k >= c.sections.size()) continue;
        (a.kind == AttachedKind::liquid_pass ? l.bottom_liquid_to : l.top_vapour_to)[k] = global_stage(c, *a.to);
    }
    return l;
}

// Flow and composition of a named product.
struct ProductState {
    // found tells whether any source matched the name, even when the summed flow is zero.
    double flow = 0;
    Vector z;
    bool found = false;
};

// Adds up every source bearing the name: the distillate, the main bottoms, side draws and
// side-stripper bottoms, so one name can combine several streams. It then divides the component
// flows by the total flow.
ProductState product_state(const Case& c, const ColumnResult& r, const Layout& l, const std::string& name) {
    const std::size_t nc = c.components.size();
    ProductState p;
    p.z.assign(nc, 0.0);
    const auto add = [&](double flow, const Vector& z) {
        for (std::size_t i = 0; i < nc; ++i) p.z[i] += flow * z[i];
        p.flow += flow;
        p.found = true;
    };
    const auto& st = r.stages;
    if (name == "distillate") {
        // The distillate is the top stage's vapour with y plus its liquid draw wl with x.
        add(st.front().v, st.front().y);
        add(st.front().wl, st.front().x);
    } else if (name == "bottoms") {
        // The main bottoms is the liquid leaving the last stage of the first section.
        const StageResult& b = st[static_cast<std::size_t>(l.last.front() - 1)];
        add(b.l, b.x);
    }
    for (const SideDraw& d : c.side_draws) {
        if (d.name != name) continue;
        const StageResult& s = st[static_cast<std::size_t>(global_stage(c, d.stage) - 1)];
        if (d.phase == Phase::liquid) add(s.wl, s.x);
        else add(s.wv, s.y);
    }
    for (const SideStripper& s : c.side_strippers) {
        if (s.name != name) continue;
        // A side stripper's product is the liquid leaving the last stage of its section.
        const StageResult& b = st[static_cast<std::size_t>(l.last[static_cast<std::size_t>(s.section - 1)] - 1)];
        add(b.l, b.x);
    }
    // With zero total flow the composition stays the unnormalised sum, all zeros when every source
    // was empty.
    if (p.flow > 0)
        for (double& v : p.z) v /= p.flow;
    return p;
}

// comps holds 1-based component numbers; an empty list sums to 0.
double component_sum(const Vector& z, const std::vector<int>& comps) {
    double s = 0;
    for (int k : comps) s += z[static_cast<std::size_t>(k - 1)];
    return s;
}

// The furnace's target against the outlet that the reported duty makes.
SpecCheck check_furnace(const Case& c, double duty, std::vector<std::string>& errors) {
    const Furnace& f = *c.furnace;
    SpecCheck out;
    out.name = "furnace";
    const FeedState outlet = furnace_outlet_of_duty(c, duty);
    if (!outlet.ok) {
        errors.push_back("furnace: the flash of the heated feed failed");
        out.evaluated = false;
        return out;
    }
    if (f.temperature) {
        out.target = *f.temperature;
        out.actual = outlet.t;
    } else if (f.duty) {
        out.target = *f.duty;
        out.actual = duty;
    } else {
        out.target = overflash_vapour_fraction(c, f, outlet.flow);
        out.actual = outlet.vapour_fraction;
    }
    // The denominator floor makes a zero target give a huge relative error: target 0 and actual
    // 1e-9 give 1e-3.
    out.relative_error = std::abs(out.actual - out.target) / std::max(std::abs(out.target), 1.0e-12);
    return out;
}

// Per-component factors of a basis: molar masses, standard liquid molar
// volumes, or ones.
Vector basis_factors(const Case& c, FlowBasis b) {
    // Factors that turn a mole-fraction-weighted sum into a mass or standard-volume amount per
    // mole.
    if (b == FlowBasis::mass) return component_molar_masses(c);
    if (b == FlowBasis::std_volume) return component_std_volumes(c);
    return Vector(c.components.size(), 1.0);
}

// Sums f × z over the listed 1-based components, or over all components when the list is empty.
// Example: z = {0.2, 0.8}, f = {16, 44}; {} gives 3.2 + 35.2 = 38.4 and {2} gives 35.2.
double weighted(const Vector& z, const Vector& f, const std::vector<int>& comps) {
    double s = 0;
    if (comps.empty())
        for (std::size_t i = 0; i < z.size(); ++i) s += f[i] * z[i];
    for (int k : comps) s += f[static_cast<std::size_t>(k - 1)] * z[static_cast<std::size_t>(k - 1)];
    return s;
}

// A stream of the column: its molar flow, composition and state.
struct Stream {
    double flow = 0;
    Vector z;
    // vapour_fraction is 0 or 1 for one phase and a flow-weighted mean once parts are mixed.
    double t = 0, p = 0, vapour_fraction = 0;
    // The 1-based global stage the stream comes from; 0 when nothing matched.
    int stage = 0;
};

// The parts of a named product, each of one phase: a distillate of two
// phases has two.
std::vector<Stream> product_parts(const Case& c, const ColumnResult& r, const Layout& l, const std::string& name) {
    const StageResult& top = r.stages.front();
    if (name == "distillate") {
        std::vector<Stream> out;
        // A total condenser always yields the liquid part and a condenser of kind none always
        // yields the vapour part, even at zero flow.
        if (top.wl > 0 || c.condenser == CondenserKind::total) out.push_back({top.wl, top.x, top.t, top.p, 0.0, 1});
        if (top.v > 0 || c.condenser == CondenserKind::none) out.push_back({top.v, top.y, top.t, top.p, 1.0, 1});
        return out;
    }
    int stage = 0;
    bool vapour = false;
    if (name == "bottoms") stage = l.last.front();
    for (const SideDraw& d : c.side_draws)
        if (d.name == name) stage = global_stage(c, d.stage), vapour = d.phase == Phase::vapour;
    for (const SideStripper& s : c.side_strippers)
        if (s.name == name) stage = l.last[static_cast<std::size_t>(s.section - 1)];
    if (stage == 0) return {};
    const StageResult& st = r.stages[static_cast<std::size_t>(stage - 1)];
    // The flow and composition come from all sources of the name, while t and p are those of the
    // last matched stage.
    const ProductState ps = product_state(c, r, l, name);
    return {{ps.flow, ps.z, st.t, st.p, vapour ? 1.0 : 0.0, stage}};
}

// What a stage draws of a phase: its side product and the attached
// streams drawn from it (pass-ons take what the stage passes on, not a draw).
double stage_draw(const Case& c, const ColumnResult& r, int j, Phase ph) {
    const StageResult& st = r.stages[static_cast<std::size_t>(j - 1)];
    double d = ph == Phase::liquid ? st.wl : st.wv;
    for (const AttachedResult& a : r.attached) {
        bool pass = false;
        for (const AttachedStream& s : c.attached_streams)
            pass = pass || (s.name == a.name && is_pass_on(s));
        if (!pass && a.from == j && a.phase == ph) d += a.rate;
    }
    return d;
}

// The one stream a target names: a product (its parts mixed), or a stage's
// phase with the stage's whole flow of it.
Stream target_stream(const Case& c, const ColumnResult& r, const Layout& l, const std::optional<StageRef>& at,
                     Phase ph, const std::string& product) {
    if (at) {
        const int j = global_stage(c, *at);
        const StageResult& st = r.stages[static_cast<std::size_t>(j - 1)];
        const bool liquid = ph == Phase::liquid;
        // The stage's whole output of the phase: what it passes on (l or v) plus everything it
        // draws of that phase.
        return {(liquid ? st.l : st.v) + stage_draw(c, r, j, ph), liquid ? st.x : st.y, st.t, st.p,
                liquid ? 0.0 : 1.0, j};
    }
    const std::vector<Stream> parts = product_parts(c, r, l, product);
    // A single part is returned unchanged; several are mixed by flow. Example: a liquid distillate
    // of 30 and a vapour of 10 give flow 40 and vapour_fraction 0.25.
    if (parts.size() == 1) return parts.front();
    Stream m;
    m.z.assign(c.components.size(), 0.0);
    for (const Stream& s : parts) {
        for (std::size_t i = 0; i < m.z.size(); ++i) m.z[i] += s.flow * s.z[i];
        m.flow += s.flow;
        // t, p and stage come from the last part, which for a distillate is the same top stage.
        m.t = s.t, m.p = s.p, m.stage = s.stage;
        m.vapour_fraction += s.flow * s.vapour_fraction;
    }
    // With no parts or zero flow the mix keeps flow 0, a zero composition and t = p = 0.
    if (m.flow > 0) {
        for (double& v : m.z) v /= m.flow;
        m.vapour_fraction /= m.flow;
    }
    return m;
}

// Engine component indices 1..nc in case order; three components give {1, 2, 3}.
std::vector<std::int64_t> engine_indices(const Case& c) {
    std::vector<std::int64_t> idx(c.components.size());
    std::iota(idx.begin(), idx.end(), std::int64_t{1});
    return idx;
}

// A property set's value for one stream, from the engine's property service.
double property_value(const Case& c, PropertySet set, const Stream& s, const Vector& x, const Vector& y) {
    const std::int64_t ncomp = static_cast<std::int64_t>(DMS_NCOMP.ncc), n = static_cast<std::int64_t>(c.components.size());
    std::vector<double> flows(static_cast<std::size_t>(ncomp + 9), 0.0);
    flows[static_cast<std::size_t>(ncomp)] = s.flow;
    const std::vector<std::int64_t> idx = engine_indices(c), opts = option_set(c);
    std::vector<double> w(static_cast<std::size_t>(std::max<std::int64_t>(ncomp, n)), 0.0);
    std::int64_t uu[4] = {0, 0, 0, 0}, cell = 0;
    double result = 0, second = 0;
    UPP_UPACKI(3, 1, static_cast<std::int64_t>(set), 0, 0, 1, 1, 0, -1, 1, s.t, s.p, s.vapour_fraction,
               1.0 - s.vapour_fraction, 1.0, 0.0, flows.data(), 0, 1, 1, 1, opts.data(), 2, 2, 0, 30, 1e-4, uu,
               opts[0], n, idx.data(), s.z.data(), x.data(), w.data(), w.data(), y.data(), w.data(), 1.0, 1,
               result, second, 0, &cell);
    return result;
}

// The temperature of a distillation curve of a composition at a percent
// distilled, from the engine's petroleum service.
double curve_temperature(const Case& c, const Vector& z, Curve curve, double percent) {
    const std::vector<std::int64_t> idx = engine_indices(c);
    std::vector<double> work(z.size() + 1);
    std::vector<std::int64_t> iw(16);
    std::vector<double> rw(16);
    std::int64_t uu[4] = {0, 0, 0, 0};
    double t = 0;
    PPSTUB_DSTCNV(static_cast<std::int64_t>(z.size()), z.data(), idx.data(), uu, 1, &percent, 0, work.data(), 1,
                  static_cast<std::int64_t>(curve), iw.data(), rw.data(), &t);
    return t;
}

// A composition without its free water, for a base stream taken dry.
Vector dry(const Case& c, Vector z) {
    if (!c.free_water) return z;
    const int w = component_index(c, c.free_water->component);
    // Unchanged when the case has no free water or its water component is not found (index 0).
    if (w == 0) return z;
    const double rest = 1.0 - z[static_cast<std::size_t>(w - 1)];
    // Also unchanged when the stream is all water, since there is nothing left to renormalise.
    if (!(rest > 0)) return z;
    z[static_cast<std::size_t>(w - 1)] = 0;
    for (double& v : z) v /= rest;
    return z;
}

// The mixture's specific gravity by additive volumes: its molar mass over
// the sum of z M / SG of its components.
double mixture_gravity(const Case& c, const Vector& z, const Vector& gravity) {
    const Vector mw = component_molar_masses(c);
    double m = 0, volume = 0;
    for (std::size_t i = 0; i < z.size(); ++i) {
        // Absent components are skipped, so their gravity is never divided into.
        if (z[i] == 0) continue;
        m += z[i] * mw[i];
        volume += z[i] * mw[i] / gravity[i];
    }
    return m / volume;
}

// Values of the kinds a design-spec row alone holds: flows and ratios of
// streams and duties, property sets, curve points and petroleum properties.
double evaluate_other(const Case& c, const ColumnResult& r, const Layout& l, const ColumnSpec& s) {
    const Vector f = basis_factors(c, s.basis);
    // 0 stands for no stage reference.
    const auto stage_of = [&](const std::optional<StageRef>& at) { return at ? global_stage(c, *at) : 0; };
    // The flow a stage sends on of a phase: its liquid to the stage below,
    // its vapour to the stage above.
    const auto sent_on = [&](const std::optional<StageRef>& at, Phase ph) {
        const int j = global_stage(c, *at);
        const StageResult& st = r.stages[static_cast<std::size_t>(j - 1)];
        const bool liquid = ph == Phase::liquid;
        return Stream{liquid ? st.l : st.v, liquid ? st.x : st.y, st.t, st.p, liquid ? 0.0 : 1.0, j};
    };
    // A stage's reported duty, else the duty of the attached stream with that name, else 0.
    const auto duty_at = [&](const std::optional<StageRef>& at, const std::string& stream) {
        if (at) return r.stages[static_cast<std::size_t>(stage_of(at) - 1)].q;
        for (const AttachedResult& a : r.attached)
            if (a.name == stream) return a.duty;
        return 0.0;
    };
    // Sums each listed feed's moles times its composition weighted on the spec's basis, over all
    // components when whole is set.
    const auto feeds_on = [&](const std::vector<int>& feeds, const std::vector<int>& comps, bool whole) {
        const Vector mm = component_molar_masses(c);
        double sum = 0;
        for (int k : feeds) {
            const Feed& fd = c.feeds[static_cast<std::size_t>(k - 1)];
            sum += feed_moles(fd, mm) * weighted(fd.composition, f, whole ? std::vector<int>{} : comps);
        }
        return sum;
    };
    const Stream one = target_stream(c, r, l, s.stage, s.phase, s.product);
    switch (s.kind) {
        case SpecKind::component_flow: {
            // At a stage the flow counted is the one passed on, not the draws; without a stage it
            // is the product's total.
            const Stream d = s.stage ? sent_on(s.stage, s.phase) : one;
            return d.flow * weighted(d.z, f, s.components);
        }
        case SpecKind::flow_ratio: {
            // The numerator is always a stage's sent-on flow. The denominator is another stage's,
            // the summed parts of the base products, or the base feeds. Example: 20 over products
            // of 80 gives 0.25.
            const Stream d = sent_on(s.stage, s.phase);
            const double num = d.flow * weighted(d.z, f, s.components);
            const SpecBase& b = s.base;
            double den = 0;
            if (b.kind == SpecBase::Kind::stage) {
                const Stream bd = sent_on(b.stage, b.phase);
                den = bd.flow * weighted(bd.z, f, b.components);
            } else if (b.kind == SpecBase::Kind::products) {
                for (const std::string& p : b.products)
                    for (const Stream& part : product_parts(c, r, l, p)) den += part.flow * weighted(part.z, f, b.components);
            } else {
                den = feeds_on(b.feeds, b.components, b.components.empty());
            }
            // A zero denominator gives an infinite or NaN value, which evaluate then marks as not
            // evaluated.
            return num / den;
        }
        case SpecKind::duty: return duty_at(s.stage, s.stream);
        // Both duties are looked up the same way, the base from s.base.
        case SpecKind::duty_ratio: return duty_at(s.stage, s.stream) / duty_at(s.base.stage, s.base.stream);
        case SpecKind::product_feed_ratio: {
            // An attached stream as the product: its rate, with the liquid
            // of the stage it is drawn from.
            if (!s.stream.empty()) {
                // The attached stream's rate is weighted with the source stage's liquid x whatever
                // the stream's phase; a name with no result gives 0.
                for (const AttachedResult& a : r.attached)
                    if (a.name == s.stream)
                        return a.rate * weighted(r.stages[static_cast<std::size_t>(a.from - 1)].x, f, {}) /
                               feeds_on(s.base.feeds, {}, true);
                return 0.0;
            }
            const Stream d = sent_on(s.stage, Phase::liquid);
            // Without an attached stream, the product is the liquid that the spec's stage sends
            // on, over the whole moles of the base feeds.
            return d.flow * weighted(d.z, f, {}) / feeds_on(s.base.feeds, {}, true);
        }
        case SpecKind::property:
        case SpecKind::property_difference:
        case SpecKind::property_ratio: {
            // A property of a stage's phase (or both phases) or of a product,
            // summed over a product's parts.
            const auto of = [&](PropertySet set, const std::optional<StageRef>& at, Phase ph, bool mixed,
                                const std::string& product) {
                if (at) {
                    const int j = global_stage(c, *at);
                    const StageResult& st = r.stages[static_cast<std::size_t>(j - 1)];
                    Stream m = target_stream(c, r, l, at, ph, "");
                    if (mixed) {
                        const Stream lq = target_stream(c, r, l, at, Phase::liquid, "");
                        const Stream vp = target_stream(c, r, l, at, Phase::vapour, "");
                        m.flow = lq.flow + vp.flow;
                        // The mixed composition is the flow-weighted mean of the two phases; zero
                        // flow in both would divide by zero.
                        for (std::size_t i = 0; i < m.z.size(); ++i) m.z[i] = (lq.flow * lq.z[i] + vp.flow * vp.z[i]) / m.flow;
                        m.vapour_fraction = vp.flow / m.flow;
                    }
                    return property_value(c, set, m, st.x, st.y);
                }
                double sum = 0;
                for (const Stream& part : product_parts(c, r, l, product)) {
                    const StageResult& st = r.stages[static_cast<std::size_t>(part.stage - 1)];
                    sum += property_value(c, set, part, st.x, st.y);
                }
                return sum;
            };
            const double a = of(s.property, s.stage, s.phase, s.mixed, s.product);
            if (s.kind == SpecKind::property) return a;
            const SpecBase& b = s.base;
            // The base uses only its first product, or none when the list is empty.
            const double bv = of(b.property, b.stage, b.phase, b.mixed, b.products.empty() ? "" : b.products.front());
            return s.kind == SpecKind::property_difference ? a - bv : a / bv;
        }
        // The curve temperature at the spec's percent of the stream one.
        case SpecKind::curve_point: return curve_temperature(c, one.z, s.curve, s.percent);
        case SpecKind::curve_gap: {
            const Stream base = target_stream(c, r, l, s.base.stage, s.base.phase,
                                              s.base.products.empty() ? "" : s.base.products.front());
            // The 5% point of the stream minus the 95% point of its base taken dry; a positive
            // value means the two curves do not overlap at those points.
            return curve_temperature(c, one.z, s.curve, 5.0) - curve_temperature(c, dry(c, base.z), s.curve, 95.0);
        }
        default: break;
    }
    // Petroleum properties of the stream's composition.
    const std::vector<std::int64_t> idx = engine_indices(c), opts = option_set(c);
    const std::int64_t n = static_cast<std::int64_t>(one.z.size());
    std::vector<std::int64_t> iw(16);
    std::vector<double> rw(16);
    std::int64_t uu[4] = {0, 0, 0, 0};
    double v = 0;
    switch (s.kind) {
        case SpecKind::flash_point: PPPETP_FLAPT(n, idx.data(), uu, one.z.data(), iw.data(), rw.data(), v); return v;
        case SpecKind::pour_point:
            PPPETP_POURPT(one.z.data(), n, idx.data(), opts.data(), uu, iw.data(), rw.data(), v);
            return v;
        case SpecKind::pseudo_critical_temperature:
            PPPETP_PPPCRI(n, one.z.data(), idx.data(), uu, iw.data(), rw.data(), v);
            return v;
        case SpecKind::reid_vapour_pressure:
            // At 100 F, as the test method holds the sample.
            PPPETP_REIDVP(n, one.z.data(), idx.data(), opts.data(), opts[0], uu, 100.0, 1e-9, v);
            return v;
        case SpecKind::watson_factor:
            // The cube root of the mean average boiling point in degrees
            // Rankine over the specific gravity.
            PPSTUB_MEANBP(n, idx.data(), uu, one.z.data(), iw.data(), rw.data(), v);
            // v is multiplied by 1.8 to reach degrees Rankine. Example: v = 500 gives 900, whose
            // cube root is 9.655; with SG 0.8 the factor is about 12.07.
            return std::cbrt(1.8 * v) / mixture_gravity(c, one.z, component_gravities(c));
        case SpecKind::specific_gravity: return mixture_gravity(c, one.z, component_gravities(c));
        case SpecKind::api_gravity: {
            // Each component's API gravity becomes SG = 141.5 / (API + 131.5) before mixing and is
            // converted back after. A pure API 30 component gives SG 0.876 and then 30 again.
            Vector sg = component_api_gravities(c);
            for (double& a : sg) a = 141.5 / (a + 131.5);
            return 141.5 / mixture_gravity(c, one.z, sg) - 131.5;
        }
        // Standard liquid volumes add by mole fraction, so the molar density is the inverse of Σ z
        // v.
        case SpecKind::std_molar_density: return 1.0 / weighted(one.z, component_std_volumes(c), {});
        default: return 0;
    }
}

// Evaluates one spec on the converged profile and records target, actual and relative error. Kinds
// that read the top stage, the reboiler or a product directly are computed here, with a mass-basis
// conversion afterwards. Every other kind goes to evaluate_other.
SpecCheck evaluate(const Case& c, const ColumnResult& r, const Layout& l, const Vector& feed_total,
                   const ColumnSpec& s) {
    SpecCheck out;
    out.name = s.name;
    out.target = s.value;
    const StageResult& top = r.stages.front();
    // bottom is the last stage of the first section, where boilup and the reboiler duty are read.
    const StageResult& bottom = r.stages[static_cast<std::size_t>(l.last.front() - 1)];
    // The column's bottoms: another section's when the main bottom liquid passes on.
    const std::int64_t b = bottoms_stage(c);
    const StageResult& bottoms = b > 0 ? r.stages[static_cast<std::size_t>(b - 1)] : bottom;
    // Vapour plus liquid drawn from the top stage.
    const double distillate = top.v + top.wl;
    // Compositions and flows of components weighted on the spec's basis.
    const Vector molar_mass = component_molar_masses(c);
    const Vector factor = basis_factors(c, s.basis);
    const auto on_basis = [&](const Vector& z) {
        Vector w = z;
        for (std::size_t i = 0; i < w.size(); ++i) w[i] *= factor[i];
        return w;
    };
    // On the mole basis the listed mole fractions are summed directly. Otherwise each is weighted
    // and divided by the weighted total; z = {0.5, 0.5} and M = {16, 44} give w = {8, 22}, so
    // component 1 is 8/30 ≈ 0.267 by mass.
    const auto fraction = [&](const Vector& z) {
        const Vector w = on_basis(z);
        const double all = std::accumulate(w.begin(), w.end(), 0.0);
        return s.basis != FlowBasis::mole ? (all > 0 ? component_sum(w, s.components) / all : 0.0)
                                          : component_sum(z, s.components);
    };
    double a = 0;
    switch (s.kind) {
        // Each ratio is 0 when its denominator is not positive, instead of dividing by it.
        case SpecKind::reflux_ratio: a = distillate > 0 ? top.organic_liquid() / distillate : 0; break;
        case SpecKind::reflux_rate: a = top.organic_liquid(); break;
        case SpecKind::distillate_rate: a = distillate; break;
        case SpecKind::vapour_distillate_rate: a = top.v; break;
        case SpecKind::bottoms_rate: a = bottoms.l; break;
        case SpecKind::boilup_ratio: a = bottom.l > 0 ? bottom.v / bottom.l : 0; break;
        case SpecKind::boilup_rate: a = bottom.v; break;
        case SpecKind::condenser_duty: a = top.q; break;
        case SpecKind::reboiler_duty: a = bottom.q; break;
        case SpecKind::top_temperature: a = top.t; break;
        case SpecKind::bottom_temperature: a = bottom.t; break;
        case SpecKind::distillate_vapour_fraction: a = distillate > 0 ? top.v / distillate : 0; break;
        case SpecKind::stage_temperature:
            a = r.stages[static_cast<std::size_t>(global_stage(c, *s.stage) - 1)].t;
            break;
        case SpecKind::mole_fraction:
            if (s.stage) {
                const StageResult& st = r.stages[static_cast<std::size_t>(global_stage(c, *s.stage) - 1)];
                a = fraction(s.phase == Phase::liquid ? st.x : st.y);
            } else {
                a = fraction(product_state(c, r, l, s.product).z);
            }
            break;
        case SpecKind::recovery: {
            // The product's component flows over the feed's, both on the spec's basis. Example: 95
            // of 100 kmol of a component fed leave in the product, giving 0.95.
            const ProductState p = product_state(c, r, l, s.product);
            Vector flows(p.z.size());
            for (std::size_t i = 0; i < p.z.size(); ++i) flows[i] = p.flow * p.z[i];
            const double fed = component_sum(on_basis(feed_total), s.components);
            a = fed > 0 ? component_sum(on_basis(flows), s.components) / fed : 0;
            break;
        }
        case SpecKind::product_rate: a = product_state(c, r, l, s.product).flow; break;
        default:
            // These kinds are scaled to their basis in evaluate_other, so the mass conversion
            // below is skipped. A non-finite value or one of magnitude 1e30 or more is marked not
            // evaluated.
            a = evaluate_other(c, r, l, s);
            out.actual = a;
            out.relative_error = std::abs(a - s.value) / std::max(std::abs(s.value), 1.0e-12);
            if (!std::isfinite(a) || !(std::abs(a) < 1e30)) out.evaluated = false;
            return out;
    }
    // Fractions and recoveries are already on their basis; every other kind here on mass basis is
    // a molar value times the molar mass of its stream.
    if (s.basis == FlowBasis::mass && s.kind != SpecKind::mole_fraction && s.kind != SpecKind::recovery) {
        // A flow on mass basis: the molar flow times the stream's molar mass.
        Vector z;
        switch (s.kind) {
            case SpecKind::reflux_rate: z = top.x; break;
            case SpecKind::distillate_rate: z = product_state(c, r, l, "distillate").z; break;
            case SpecKind::vapour_distillate_rate: z = top.y; break;
            case SpecKind::bottoms_rate: z = bottoms.x; break;
            case SpecKind::boilup_rate: z = bottom.y; break;
            case SpecKind::product_rate: z = product_state(c, r, l, s.product).z; break;
            default: break;
        }
        // A kind with no stream composition, such as a ratio, duty or temperature, is left
        // unevaluated on mass basis.
        if (z.empty()) {
            out.evaluated = false;
            return out;
        }
        double mass = 0;
        for (std::size_t i = 0; i < z.size(); ++i) mass += z[i] * molar_mass[i];
        // Example: 10 kmol of distillate with a mean molar mass of 58 gives 580 in mass.
        a *= mass;
    }
    out.actual = a;
    out.relative_error = std::abs(a - s.value) / std::max(std::abs(s.value), 1.0e-12);
    return out;
}

}  // namespace

// Works on a copy of the case so that feeds varied by design specs enter at their solved flows. A
// wrong stage count or a composition of the wrong length stops the check at once with only those
// errors. After that, failed property evaluations are recorded and the remaining checks go on.
CheckReport check_converged_state(const Case& case_given, const ColumnResult& r, double trace) {
    // A feed whose flow a design spec varies enters at the flow the solve found.
    Case c = case_given;
    for (const DesignResult& d : r.design)
        for (Feed& f : c.feeds)
            if (f.name == d.vary) f.flow.value = d.found;
    CheckReport rep;
    const std::size_t nc = c.components.size();
    const int nst = total_stages(c);
    if (static_cast<int>(r.stages.size()) != nst) {
        rep.property_errors.push_back("the profile has " + std::to_string(r.stages.size()) +
                                      " stages, the case " + std::to_string(nst));
        return rep;
    }
    // A stage whose compositions do not list every component (an empty one
    // among them) cannot be evaluated: said, not read past its end.
    for (std::size_t j = 0; j < r.stages.size(); ++j) {
        const StageResult& s = r.stages[j];
        for (const auto& [phase, z] : {std::pair{"liquid", &s.x}, std::pair{"vapour", &s.y}})
            if (z->size() != nc)
                rep.property_errors.push_back("stage " + std::to_string(j + 1) + ": the " + phase +
                                              " composition has " + std::to_string(z->size()) +
                                              " components, the case " + std::to_string(nc));
    }
    if (!rep.property_errors.empty()) return rep;
    const Properties props(c);
    const Layout l = layout(c);
    const Vector molar_mass = component_molar_masses(c);
    const auto stage_at = [&](int j) -> const StageResult& { return r.stages[static_cast<std::size_t>(j - 1)]; };

    // Rigorous phase enthalpies of every stage.
    Vector hl(static_cast<std::size_t>(nst)), hv(static_cast<std::size_t>(nst));
    for (int j = 1; j <= nst; ++j) {
        const StageResult& s = stage_at(j);
        const auto u = static_cast<std::size_t>(j - 1);
        if (!props.enthalpy(Phase::liquid, s.t, s.p, s.x, hl[u]) ||
            !props.enthalpy(Phase::vapour, s.t, s.p, s.y, hv[u]))
            rep.property_errors.push_back("stage " + std::to_string(j) + ": enthalpy evaluation failed");
    }

    // One balance per stage, addressed by its 1-based global stage number through at.
    std::vector<StageBalance> bal(static_cast<std::size_t>(nst), StageBalance(nc));
    const auto at = [&](int j) -> StageBalance& { return bal[static_cast<std::size_t>(j - 1)]; };
    const auto h_of = [&](int j, Phase ph) { return (ph == Phase::liquid ? hl : hv)[static_cast<std::size_t>(j - 1)]; };
    // Its inflows take enthalpy 0 throughout, so it serves only the overall mole balance.
    StageBalance leaving(nc);  // everything that leaves the column, as a pseudo-stage
    Vector feed_total(nc, 0.0);

    // Feeds, flashed at their own conditions and entering whole.
    const std::vector<double> pressures = stage_pressures(c);
    // Every duty result named furnace is summed and later added as heat to the stage where the
    // furnace feed enters.
    double furnace_duty = 0;
    for (const DutyResult& d : r.duties)
        if (d.name == "furnace") furnace_duty += d.value;
    for (const Feed& f : c.feeds) {
        const int j = global_stage(c, f.stage);
        const double p = f.pressure.value_or(pressures[static_cast<std::size_t>(j - 1)]);
        // Each feed is flashed at its own pressure, or at its stage's pressure when none is given.
        const FeedState fs = flash_feed(c, f, p);
        const double h = fs.enthalpy();
        // A feed whose flash fails is left out of both the stage balance and feed_total.
        if (!fs.ok) {
            rep.property_errors.push_back("feed \"" + f.name + "\": the flash failed");
            continue;
        }
        const double flow = feed_moles(f, molar_mass);
        at(j).add_in(flow, f.composition, h);
        if (c.furnace && c.furnace->feed == f.name) at(j).add_heat(furnace_duty);
        for (std::size_t i = 0; i < nc; ++i) feed_total[i] += flow * f.composition[i];
    }

    // Stage streams.
    const int water = c.free_water ? component_index(c, c.free_water->component) : 0;
    Vector pure_water(nc, 0.0);
    if (water > 0) pure_water[static_cast<std::size_t>(water - 1)] = 1.0;
    // A stage's free water goes with every part of its liquid: its share in
    // the liquid that goes on is also its share in the side draw and in each
    // liquid stream drawn from the stage. A decanting stage separates it: the
    // free water it returns goes on with the liquid alone.
    Vector free_share(static_cast<std::size_t>(nst), 0.0), h_water(static_cast<std::size_t>(nst), 0.0);
    for (std::size_t k = 0; k < c.sections.size(); ++k) {
        for (int j = l.first[k]; j <= l.last[k]; ++j) {
            const StageResult& s = stage_at(j);
            StageBalance& b = at(j);
            // Free water, decanted or going on with the liquid, is a phase of
            // its own: pure liquid water at the stage's conditions.
            double& hw = h_water[static_cast<std::size_t>(j - 1)];
            const double lfw = s.liquid_free_water;
            if (s.free_water != 0.0 || lfw != 0.0) {
                // Any free water needs a water component and its enthalpy; otherwise the stage is
                // reported.
                if (water == 0 || !props.enthalpy(Phase::liquid, s.t, s.p, pure_water, hw))
                    rep.property_errors.push_back("stage " + std::to_string(j) +
                                                  ": free water without a water component");
            }
            if (s.free_water != 0.0) {
                // Decanted water leaves the stage and the column.
                b.add_out(s.free_water, pure_water, hw);
                leaving.add_in(s.free_water, pure_water, 0);
            }
            // The share applies only to carried free water on a non-decanting stage with liquid.
            // Example: l = 50 with 5 of free water gives 0.1, so a side draw of 10 takes 9 of x
            // and 1 of water.
            const double share = lfw != 0.0 && s.l > 0.0 && s.free_water == 0.0 ? lfw / s.l : 0.0;
            free_share[static_cast<std::size_t>(j - 1)] = share;
            const double hlj = h_of(j, Phase::liquid);
            // The liquid passed on less its free water, plus the organic part of the side draw,
            // all at x.
            b.add_out(s.l - lfw + (1.0 - share) * s.wl, s.x, hlj);
            if (lfw != 0.0) b.add_out(lfw + share * s.wl, pure_water, hw);
            // The vapour passed up and the vapour side draw leave at y.
            b.add_out(s.v + s.wv, s.y, h_of(j, Phase::vapour));
            b.add_heat(s.q);
            // Side draws leave the column, entering the pseudo-stage in the same split.
            leaving.add_in((1.0 - share) * s.wl, s.x, 0);
            leaving.add_in(share * s.wl, pure_water, 0);
            leaving.add_in(s.wv, s.y, 0);
            // Liquid goes to the next stage within the section; from the section's last stage it
            // goes to its pass-on destination, or leaves the column when that is 0.
            const int down = j < l.last[k] ? j + 1 : l.bottom_liquid_to[k];
            StageBalance& below = down > 0 ? at(down) : leaving;
            const double h_scale = down > 0 ? 1.0 : 0.0;  // the pseudo-stage counts moles only
            below.add_in(s.l - lfw, s.x, h_scale * hlj);
            if (lfw != 0.0) below.add_in(lfw, pure_water, h_scale * hw);
            // Vapour rises to the stage above within the section; from the section's top it goes
            // to a stripper return or vapour pass-on, or leaves.
            if (j > l.first[k]) at(j - 1).add_in(s.v, s.y, h_of(j, Phase::vapour));
            else if (l.top_vapour_to[k] > 0) at(l.top_vapour_to[k]).add_in(s.v, s.y, h_of(j, Phase::vapour));
            else leaving.add_in(s.v, s.y, 0);
        }
    }
    for (const AttachedResult& a : r.attached) {
        // A pass-on's flow is routed with its section's end; its duty heats
        // the stage it enters.
        const bool pass_on = std::any_of(c.attached_streams.begin(), c.attached_streams.end(), [&](const AttachedStream& s) {
            return s.name == a.name && (s.kind == AttachedKind::liquid_pass || s.kind == AttachedKind::vapour_pass);
        });
        if (pass_on) {
            if (a.to) at(*a.to).add_heat(a.duty);
            continue;
        }
        const StageResult& s = stage_at(a.from);
        const Vector& z = a.phase == Phase::liquid ? s.x : s.y;
        const double h = h_of(a.from, a.phase);
        const auto from = static_cast<std::size_t>(a.from - 1);
        // A liquid draw carries the same free-water share as the stage's other liquid streams.
        const double share = a.phase == Phase::liquid ? free_share[from] : 0.0;
        // A stream without a destination leaves the column, at zero enthalpy for the pseudo-stage.
        StageBalance& to = a.to ? at(*a.to) : leaving;
        const double h_scale = a.to ? 1.0 : 0.0;
        at(a.from).add_out((1.0 - share) * a.rate, z, h);
        to.add_in((1.0 - share) * a.rate, z, h_scale * h);
        if (share != 0.0) {
            at(a.from).add_out(share * a.rate, pure_water, h_water[from]);
            to.add_in(share * a.rate, pure_water, h_scale * h_water[from]);
        }
        // A duty counts only on the stage a stream enters; one that leaves the column adds no heat
        // to any stage.
        if (a.to) at(*a.to).add_heat(a.duty);
    }

    // Stage residuals; a stage of efficiency E holds y = E K x.
    const std::vector<double> efficiency = stage_efficiencies(c);
    for (int j = 1; j <= nst; ++j) {
        const StageBalance& b = at(j);
        // Component residuals are relative to the stage's total molar inflow: 100 in and 99.9 out
        // give 1e-3.
        const double total_in = std::accumulate(b.in.begin(), b.in.end(), 0.0);
        for (std::size_t i = 0; i < nc; ++i)
            rep.component_balance.take((b.in[i] - b.out[i]) / std::max(total_in, 1.0e-30), j,
                                       static_cast<int>(i) + 1);
        rep.energy_balance.take((b.h_in - b.h_out) / std::max(b.h_scale, 1.0e-30), j, 0);

        const StageResult& s = stage_at(j);
        // Both the liquid and the vapour sum are tested, each as its deviation from 1.
        rep.summation.take(std::accumulate(s.x.begin(), s.x.end(), 0.0) - 1.0, j, 0);
        rep.summation.take(std::accumulate(s.y.begin(), s.y.end(), 0.0) - 1.0, j, 0);
        Vector k;
        // Without K-values the stage's equilibrium and water checks are skipped.
        if (!props.k_values(s.t, s.p, s.x, s.y, k)) {
            rep.property_errors.push_back("stage " + std::to_string(j) + ": K-value evaluation failed");
            continue;
        }
        // Water's K is replaced by the dissolved-water value.
        if (water > 0 && !props.dissolved_water_k(s.t, s.p, s.x, k[static_cast<std::size_t>(water - 1)])) {
            rep.property_errors.push_back("stage " + std::to_string(j) + ": the water monitor failed");
            continue;
        }
        // At an azeotrope too x = y and every K is 1, but the two phases part
        // by the heat of vaporisation; one fluid has one enthalpy.
        const auto u = static_cast<std::size_t>(j - 1);
        // The test needs more than one component and flow in both phases; then every log K, every
        // x − y and the enthalpy gap must be near zero.
        bool one_fluid = nc > 1 && s.v > 0.0 && s.l > 0.0 &&
                         std::abs(hv[u] - hl[u]) < kOneFluid * kGas * s.t;
        for (std::size_t i = 0; i < nc && one_fluid; ++i)
            one_fluid = std::abs(std::log(k[i])) < kOneFluid && std::abs(s.x[i] - s.y[i]) < kOneFluid;
        if (one_fluid) rep.one_fluid_stages.push_back(j);
        // Only components above trace in both phases are tested. Example: y = 0.22, E = 1, K = 2,
        // x = 0.1 give log 1.1 ≈ 0.095.
        for (std::size_t i = 0; i < nc; ++i)
            if (s.x[i] > trace && s.y[i] > trace)
                rep.equilibrium.take(std::log(s.y[i] / (efficiency[static_cast<std::size_t>(j - 1)] * k[i] * s.x[i])), j,
                                     static_cast<int>(i) + 1);
        // The liquid of a stage without free water is at or below its water
        // solubility; beside free water it is at it.
        if (water > 0 && c.free_water->every_stage) {
            double solubility = 0;
            if (!props.water_solubility(s.t, s.p, s.x, solubility) || !(solubility > 0)) {
                rep.property_errors.push_back("stage " + std::to_string(j) + ": the water solubility failed");
                continue;
            }
            const double excess = s.x[static_cast<std::size_t>(water - 1)] / solubility - 1.0;
            if (s.free_water > 0 || s.liquid_free_water > 0)
                rep.saturation_beside_free_water.take(excess, j, water);
            else
                rep.supersaturation.take(std::max(excess, 0.0), j, water);
        }
    }

    // Overall balance.
    const double fed = std::accumulate(feed_total.begin(), feed_total.end(), 0.0);
    // Per component, the feed less everything reaching the pseudo-stage, over the total feed
    // moles.
    for (std::size_t i = 0; i < nc; ++i)
        rep.overall.take((feed_total[i] - leaving.in[i]) / std::max(fed, 1.0e-30), 0, static_cast<int>(i) + 1);

    if (c.furnace) rep.furnace = check_furnace(c, furnace_duty, rep.property_errors);
    // A spec a design spec varies only starts the solve: its value is not a
    // target of the converged column.
    for (const ColumnSpec& s : c.specifications) {
        // Design-spec targets are appended after the column specs, and the furnace check is kept
        // apart.
        SpecCheck sc = evaluate(c, r, l, feed_total, s);
        for (const DesignSpecification& d : c.design_specifications)
            if (d.vary == s.name) sc.evaluated = false;
        rep.specifications.push_back(sc);
    }
    for (const DesignSpecification& d : c.design_specifications)
        rep.specifications.push_back(evaluate(c, r, l, feed_total, d.target));
    rep.bound_violations = varied_outside_bounds(c, r);
    return rep;
}

// Evaluates one spec without a full check: feeds count whole at their stated flows, without
// flashing or the substitution of varied flows. A profile of the wrong length returns the spec
// unevaluated.
SpecCheck evaluate_target(const Case& c, const ColumnResult& r, const ColumnSpec& s) {
    if (static_cast<int>(r.stages.size()) != total_stages(c)) {
        SpecCheck out;
        out.name = s.name;
        out.target = s.value;
        out.evaluated = false;
        return out;
    }
    const Vector molar_mass = component_molar_masses(c);
    Vector feed_total(c.components.size(), 0.0);
    for (const Feed& f : c.feeds) {
        const double flow = feed_moles(f, molar_mass);
        for (std::size_t i = 0; i < feed_total.size(); ++i) feed_total[i] += flow * f.composition[i];
    }
    return evaluate(c, r, layout(c), feed_total, s);
}

// Finds the converged value of the quantity a design spec varies, by name among the specs,
// heaters, side draws and pumparounds; a later match overrides an earlier one. Flows count only on
// mole basis. unit receives the quantity's unit, or nullptr for a ratio. nullopt means no match or
// an empty profile.
std::optional<double> varied_value(const Case& c, const ColumnResult& r, const std::string& vary,
                                   const Unit** unit) {
    if (r.stages.empty()) return std::nullopt;
    const StageResult& top = r.stages.front();
    // The reboiler is read at the first section's last stage.
    const StageResult& bottom = r.stages[static_cast<std::size_t>(c.sections.front().stages - 1)];
    std::optional<double> value;
    const Unit* u = nullptr;  // none for a ratio
    for (const ColumnSpec& s : c.specifications) {
        if (s.name != vary) continue;
        // A reflux ratio with no distillate gives no value.
        if (s.kind == SpecKind::reflux_ratio && top.v + top.wl > 0) value = top.organic_liquid() / (top.v + top.wl);
        if (s.kind == SpecKind::condenser_duty) value = top.q, u = &c.units.duty;
        if (s.kind == SpecKind::reboiler_duty) value = bottom.q, u = &c.units.duty;
        // Flow specs on other bases are skipped; the duties and the ratio above are set before
        // this test.
        if (s.basis != FlowBasis::mole) continue;
        if (s.kind == SpecKind::reflux_rate) value = top.organic_liquid(), u = &c.units.molar_flow;
        if (s.kind == SpecKind::distillate_rate) value = top.v + top.wl, u = &c.units.molar_flow;
        if (s.kind == SpecKind::vapour_distillate_rate) value = top.v, u = &c.units.molar_flow;
        if (s.kind == SpecKind::bottoms_rate) value = bottom.l, u = &c.units.molar_flow;
    }
    for (const Heater& ht : c.heaters)
        if (ht.name == vary)
            for (const DutyResult& q : r.duties)
                if (q.name == ht.name) value = q.value, u = &c.units.duty;
    for (const SideDraw& s : c.side_draws)
        if (s.name == vary && s.rate.basis == FlowBasis::mole)
            for (const ProductResult& p : r.products)
                if (p.name == s.name) value = p.flow, u = &c.units.molar_flow;
    for (const Pumparound& p : c.pumparounds)
        if (p.name == vary && p.rate.basis == FlowBasis::mole)
            for (const AttachedResult& a : r.attached)
                if (a.name == p.name) value = a.rate, u = &c.units.molar_flow;
    // unit may be null when the caller only needs the value.
    if (unit != nullptr) *unit = u;
    return value;
}

// Compares each varied quantity, converted to the user's unit, with its design spec's bounds and
// describes any crossing. Specs without bounds or without a found value are skipped.
std::vector<std::string> varied_outside_bounds(const Case& c, const ColumnResult& r) {
    std::vector<std::string> out;
    for (const DesignSpecification& d : c.design_specifications) {
        if (!d.lower && !d.upper) continue;
        const Unit* unit = nullptr;
        const std::optional<double> value = varied_value(c, r, d.vary, &unit);
        if (!value) continue;
        const double shown = unit != nullptr ? from_internal(*unit, *value) : *value;
        // A quantity held on its bound may differ from it by the round-off
        // of the unit conversion.
        const auto beyond = [&](double bound, double sign) {
            // sign −1 tests the lower bound and +1 the upper. Example: bound 100 allows up to 1e-7
            // beyond, so 100.00000005 is inside.
            return sign * (shown - bound) > 1.0e-9 * std::max(std::abs(bound), 1.0e-12);
        };
        if ((d.lower && beyond(*d.lower, -1.0)) || (d.upper && beyond(*d.upper, 1.0))) {
            std::ostringstream o;
            o << "\"" << d.vary << "\", varied by \"" << d.target.name << "\", ends at " << shown
              << (unit != nullptr ? " " + std::string(unit->name) : std::string()) << ", outside its bounds "
              << (d.lower ? std::to_string(*d.lower) : std::string("-")) << " to "
              << (d.upper ? std::to_string(*d.upper) : std::string("-"));
            out.push_back(o.str());
        }
    }
    return out;
}

namespace {

// Three digits after the point in scientific form, then the stage and component when positive:
// "1.234e-03 at stage 5, component 2".
std::string where(const Worst& w) {
    std::ostringstream s;
    s.precision(3);
    s << std::scientific << w.value;
    if (w.stage > 0) s << " at stage " << w.stage;
    if (w.component > 0) s << ", component " << w.component;
    return s.str();
}

}  // namespace

// Collects the messages of everything outside tolerance: property errors, bound violations,
// one-fluid stages, residuals, then specs and the furnace. The water checks use the equilibrium
// tolerance. A NaN residual always fails, and only evaluated specs are tested.
std::vector<std::string> CheckReport::failures(const CheckTolerances& tol) const {
    std::vector<std::string> f = property_errors;
    f.insert(f.end(), bound_violations.begin(), bound_violations.end());
    const auto test = [&](const char* what, const Worst& w, double limit) {
        if (!(std::abs(w.value) <= limit)) f.push_back(std::string(what) + " " + where(w));
    };
    for (const int j : one_fluid_stages)
        f.push_back("stage " + std::to_string(j) + ": liquid and vapour are one fluid (every K-value 1)");
    test("component balance", component_balance, tol.component_balance);
    test("energy balance", energy_balance, tol.energy_balance);
    test("equilibrium", equilibrium, tol.equilibrium);
    test("mole-fraction sum", summation, tol.summation);
    test("overall balance", overall, tol.overall);
    test("water above its solubility without free water", supersaturation, tol.equilibrium);
    test("water off its solubility beside free water", saturation_beside_free_water, tol.equilibrium);
    std::vector<SpecCheck> targets = specifications;
    if (furnace) targets.push_back(*furnace);
    for (const SpecCheck& s : targets)
        if (s.evaluated && !(s.relative_error <= tol.spec)) {
            std::ostringstream o;
            o << "spec " << s.name << ": " << s.actual << " against " << s.target;
            f.push_back(o.str());
        }
    return f;
}

// One line of the five balance and equilibrium residuals for logging, whether or not they pass.
std::string CheckReport::summary() const {
    return "component balance " + where(component_balance) + "; energy balance " + where(energy_balance) +
           "; equilibrium " + where(equilibrium) + "; sums " + where(summation) + "; overall " + where(overall);
}

}  // namespace ducol::host
