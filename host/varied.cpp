#include "host/varied.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "driver/varied_search.h"
#include "host/targets.h"
#include "host/units.h"

namespace ducol::host {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kMaxTrials = 40;
constexpr double kFinest = 1.0e-12;    // the tightest test on the relative target errors
constexpr int kStall = 6;              // trials without a smaller error that end the iteration
// Each trial converges its column to this share of the tolerance the
// targets are met within. A purity near its mass-balance limit, read from
// columns converged to the tolerance itself, scattered by eight times the
// tolerance between trials a few per cent of reflux apart: differences and
// brackets took that scatter for the target's own slope, and a trial met the
// target by chance.
constexpr double kTrialTolerance = 1.0e-2;
constexpr double kTrialFloor = 1.0e-9;
// A trial's outside loop has this many times the case's outside iterations:
// the two decades it converges beyond the case's tolerance take them where
// the loop converges slowly. An ethanol-water column whose liquids lie in
// their own two-liquid split wandered for 10 to 60 outside iterations
// before its error fell, then fell about twofold an iteration: at the case's
// own reflux ratio it met 1e-4 in 30 and 1e-6 in 53, and the first trial,
// ending at 2.3 times its tolerance, left the whole solves nothing to step
// from.
constexpr int kTrialIterationFactor = 2;
constexpr int kMostOutsideIterations = 10000;

struct Unknown {
    double lo = -kInf, hi = kInf;
    bool positive = true;
    double scale = 1;  // of a perturbation and a step
    // The bounds the case gives (a positive quantity's floor at zero is no
    // bound of the case's).
    bool lo_given = false, hi_given = false;
};

// Relative error of a target in a solved column (c the case the column was
// solved for), by the column solver's own evaluation of the target, so that
// the converged-state check stays an independent judge; nullopt when it
// cannot be evaluated.
std::optional<double> target_error(const Case& c, const ColumnResult& r, const ColumnSpec& t, double& achieved) {
    const std::optional<double> v = solver_target_values(c, r, {&t}).front();
    if (!v) return std::nullopt;
    achieved = *v;
    const double floor = t.kind == SpecKind::mole_fraction || t.kind == SpecKind::recovery ? 1.0e-8 : 1.0e-12;
    return (*v - t.value) / std::max(std::abs(t.value), floor);
}

// Solves n x n A d = b by Gaussian elimination with partial pivoting;
// false for a singular A.
bool solve_linear(std::vector<double> a, std::vector<double> b, std::vector<double>& d) {
    const std::size_t n = b.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::abs(a[i * n + k]) > std::abs(a[p * n + k])) p = i;
        if (!(std::abs(a[p * n + k]) > 0.0)) return false;
        for (std::size_t j = 0; j < n; ++j) std::swap(a[k * n + j], a[p * n + j]);
        std::swap(b[k], b[p]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = a[i * n + k] / a[k * n + k];
            for (std::size_t j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
            b[i] -= f * b[k];
        }
    }
    d.assign(n, 0.0);
    for (std::size_t k = n; k-- > 0;) {
        double s = b[k];
        for (std::size_t j = k + 1; j < n; ++j) s -= a[k * n + j] * d[j];
        d[k] = s / a[k * n + k];
    }
    return std::all_of(d.begin(), d.end(), [](double v) { return std::isfinite(v); });
}

// One target's error between two values of its varied quantity of opposite
// signs, narrowed by the Anderson-Bjorck form of the false position
// (driver::FalsePosition). A trial that ended further from the target than
// the one it stepped from has left the part where the error is nearly
// straight: the next trial halves the bracket.
struct Bracket {
    bool on = false, halve = false;
    driver::FalsePosition fp;  // fp.b the latest trial

    // The trial at x with error f, after the trial at `from` (error ff).
    void take(double x, double f, double from, double ff) {
        halve = std::abs(f) > std::abs(ff);
        if (!on) {
            if (f * ff < 0.0) {
                on = true;
                fp = driver::FalsePosition{from, ff, x, f};
            }
            return;
        }
        fp.take(x, f);
    }

    double next() const { return halve ? 0.5 * (fp.a + fp.b) : fp.next(); }
};

}  // namespace

std::optional<Quantity> spec_quantity(const ColumnSpec& s) {
    const auto flow = s.basis == FlowBasis::mass ? Quantity::mass_flow : Quantity::molar_flow;
    // A property set's own quantity; none for one without a unit of the case file.
    const auto of_property = [&](PropertySet p) -> std::optional<Quantity> {
        switch (p) {
            case PropertySet::molar_flow: return Quantity::molar_flow;
            case PropertySet::mass_flow: return Quantity::mass_flow;
            case PropertySet::temperature:
                return s.kind == SpecKind::property_difference ? Quantity::temperature_difference
                                                               : Quantity::temperature;
            case PropertySet::pressure: return Quantity::pressure;
            default: return std::nullopt;
        }
    };
    switch (s.kind) {
        case SpecKind::reflux_rate:
        case SpecKind::distillate_rate:
        case SpecKind::vapour_distillate_rate:
        case SpecKind::bottoms_rate:
        case SpecKind::boilup_rate:
        case SpecKind::product_rate:
        case SpecKind::component_flow: return flow;
        case SpecKind::condenser_duty:
        case SpecKind::reboiler_duty:
        case SpecKind::duty: return Quantity::duty;
        case SpecKind::top_temperature:
        case SpecKind::bottom_temperature:
        case SpecKind::stage_temperature:
        case SpecKind::curve_point:
        case SpecKind::flash_point:
        case SpecKind::pour_point:
        case SpecKind::pseudo_critical_temperature: return Quantity::temperature;
        case SpecKind::curve_gap: return Quantity::temperature_difference;
        case SpecKind::reid_vapour_pressure: return Quantity::pressure;
        case SpecKind::property:
            return of_property(s.property);
        case SpecKind::property_difference:
            // A difference of two different properties has no unit of its own.
            return s.base.property == s.property ? of_property(s.property) : std::nullopt;
        default: return std::nullopt;
    }
}

const Unit* spec_unit(const UnitSet& u, const ColumnSpec& s) {
    const std::optional<Quantity> q = spec_quantity(s);
    return q ? &u.of(*q) : nullptr;
}

std::optional<VariedSlot> varied_slot(Case& c, const std::string& name) {
    for (ColumnSpec& s : c.specifications) {
        if (s.name != name) continue;
        const bool duty = s.kind == SpecKind::condenser_duty || s.kind == SpecKind::reboiler_duty;
        return VariedSlot{&s.value, spec_unit(c.units, s), !duty};
    }
    for (Heater& h : c.heaters)
        if (h.name == name) return VariedSlot{&h.duty, &c.units.duty, false};
    const auto flow = [&](Flow& f) {
        return VariedSlot{&f.value, f.basis == FlowBasis::mass ? &c.units.mass_flow : &c.units.molar_flow, true};
    };
    for (SideDraw& d : c.side_draws)
        if (d.name == name) return flow(d.rate);
    for (Pumparound& p : c.pumparounds)
        if (p.name == name) return flow(p.rate);
    for (SideStripper& s : c.side_strippers)
        if (s.name == name) return flow(s.product_rate);
    for (Feed& f : c.feeds)
        if (f.name == name) return flow(f.flow);
    return std::nullopt;
}

DesignInUnits design_in_units(const Case& c, const DesignSpecification& spec, const DesignResult& d) {
    const auto shown = [](const Unit* unit, double v) { return unit != nullptr ? from_internal(*unit, v) : v; };
    const auto name = [](const Unit* unit) { return unit != nullptr ? std::string(unit->name) : std::string(); };
    Case scratch = c;
    const Unit* tu = spec_unit(c.units, spec.target);
    const std::optional<VariedSlot> slot = varied_slot(scratch, d.vary);
    // The slot's unit points into the scratch case; its name and factor are
    // those of the case's own unit set.
    const Unit* vu = slot && slot->unit != nullptr ? &c.units.of(slot->unit->quantity) : nullptr;
    return {shown(tu, d.target),      shown(tu, d.achieved),      shown(vu, d.found),
            name(tu),                 name(vu),                   shown(vu, d.tried_low),
            shown(vu, d.tried_high),  shown(tu, d.achieved_low),  shown(tu, d.achieved_high)};
}

bool varied_by_whole_solves_only(const Case& c) {
    // The operating specifications whose value the column's own loops vary:
    // the rows of the reflux, the product rates and the end duties.
    const auto varied_inside = [](SpecKind k) {
        switch (k) {
            case SpecKind::reflux_ratio:
            case SpecKind::reflux_rate:
            case SpecKind::distillate_rate:
            case SpecKind::vapour_distillate_rate:
            case SpecKind::bottoms_rate:
            case SpecKind::condenser_duty:
            case SpecKind::reboiler_duty: return true;
            default: return false;
        }
    };
    const auto fixed_inside = [&](const std::string& name) {
        return std::any_of(c.feeds.begin(), c.feeds.end(), [&](const Feed& f) { return f.name == name; }) ||
               std::any_of(c.side_strippers.begin(), c.side_strippers.end(),
                           [&](const SideStripper& s) { return s.name == name; }) ||
               std::any_of(c.specifications.begin(), c.specifications.end(),
                           [&](const ColumnSpec& s) { return s.name == name && !varied_inside(s.kind); });
    };
    // Targets on the reflux or bottoms rate, which have rows of their own in
    // the column's loops, are evaluated on the solved column only.
    const auto evaluated_only = [](SpecKind k) { return k == SpecKind::reflux_rate || k == SpecKind::bottoms_rate; };
    return std::any_of(c.design_specifications.begin(), c.design_specifications.end(),
                       [&](const DesignSpecification& d) {
                           return fixed_inside(d.vary) || evaluated_only(d.target.kind);
                       });
}

Case with_varied(const Case& c, const std::vector<double>& u) {
    Case out = c;
    for (std::size_t k = 0; k < c.design_specifications.size() && k < u.size(); ++k)
        if (const auto slot = varied_slot(out, c.design_specifications[k].vary)) *slot->value = u[k];
    out.design_specifications.clear();
    return out;
}

ColumnResult solve_by_varying(const Case& c, const TrialSolve& solve, const std::vector<double>& column_start) {
    const std::size_t n = c.design_specifications.size();
    Case work = c;
    std::vector<Unknown> un(n);
    std::vector<double> u(n);
    for (std::size_t k = 0; k < n; ++k) {
        const DesignSpecification& d = c.design_specifications[k];
        const std::optional<VariedSlot> slot = varied_slot(work, d.vary);
        Unknown& q = un[k];
        if (!slot) {
            ColumnResult r;
            r.status = -20;
            r.message = "\"" + d.vary + "\" is nothing a design spec can vary";
            return r;
        }
        const auto internal = [&](double v) { return slot->unit != nullptr ? to_internal(*slot->unit, v) : v; };
        q.positive = slot->positive;
        if (d.lower) q.lo = internal(*d.lower);
        if (d.upper) q.hi = internal(*d.upper);
        q.lo_given = d.lower.has_value();
        q.hi_given = d.upper.has_value();
        if (q.positive) q.lo = std::max(q.lo, 0.0);
        u[k] = *slot->value;
        q.scale = std::max(std::abs(u[k]), q.positive ? 1.0e-6 : 1.0);
        u[k] = std::clamp(u[k], q.lo, q.hi);
        if (q.positive && !(u[k] > 0.0)) u[k] = std::isfinite(q.hi) ? 0.5 * (q.lo + q.hi) : q.scale;
    }

    // The targets are met within the case's tolerance, relative to their
    // values; each trial converges its column to a share of it
    // (kTrialTolerance), so that what a trial reads of a target is its
    // column's and not its convergence's scatter. The trials' own tolerance
    // stops short of round-off.
    const double tolerance = std::max(c.solver.tolerance, kFinest);
    const double trial_tolerance = std::min(tolerance, std::max(kTrialTolerance * tolerance, kTrialFloor));
    int trials = 0;
    // One varied quantity's trials that met their tolerance, and their errors.
    std::vector<std::pair<double, double>> measured;
    ColumnResult last;
    std::vector<bool> logarithmic(n);
    for (std::size_t k = 0; k < n; ++k) {
        const ColumnSpec& t = c.design_specifications[k].target;
        logarithmic[k] = (t.kind == SpecKind::mole_fraction || t.kind == SpecKind::recovery) && t.value > 0.0;
    }
    // What the trials that met their tolerance spanned: each varied value's
    // least and greatest, and its target's (DesignResult).
    std::vector<DesignResult> spans(n);
    const auto widen = [](double& low, double& high, double v) {
        low = std::isnan(low) ? v : std::min(low, v);
        high = std::isnan(high) ? v : std::max(high, v);
    };
    // One trial: the column at u and its target errors; false when the
    // solve or a target's evaluation failed.
    const auto trial = [&](const std::vector<double>& at, std::vector<double>& g, ColumnResult& r) {
        ++trials;
        Case tried = with_varied(c, at);
        tried.solver.tolerance = trial_tolerance;
        tried.solver.max_outside_iterations =
            std::min(kTrialIterationFactor * c.solver.max_outside_iterations, kMostOutsideIterations);
        r = solve(tried);
        if (r.status != 0) return false;
        g.assign(n, 0.0);
        for (std::size_t k = 0; k < n; ++k) {
            double a = 0;
            const std::optional<double> e = target_error(tried, r, c.design_specifications[k].target, a);
            if (!e) return false;
            widen(spans[k].tried_low, spans[k].tried_high, at[k]);
            widen(spans[k].achieved_low, spans[k].achieved_high, a);
            // A fraction's or recovery's error is stepped on as the
            // logarithm of the achieved over the target: across a sharp
            // split a purity moves by decades for a per cent of distillate,
            // and its relative error is far from straight in the varied
            // quantity (one such column took 15 trials on it, 7 on the
            // logarithm).
            g[k] = logarithmic[k] ? std::log(std::max(1.0 + *e, kFinest)) : *e;
        }
        if (n == 1) measured.emplace_back(at[0], g[0]);
        return true;
    };
    // The largest relative target error of the stepping errors g.
    const auto miss = [&](const std::vector<double>& g) {
        double m = 0;
        for (std::size_t k = 0; k < n; ++k) m = std::max(m, std::abs(logarithmic[k] ? std::expm1(g[k]) : g[k]));
        return m;
    };
    const auto finish = [&](ColumnResult r, const std::vector<double>& at, bool met) {
        r.trial_solves = trials;
        r.design.clear();
        const Case tried = with_varied(c, at);
        for (std::size_t k = 0; k < n; ++k) {
            const DesignSpecification& d = c.design_specifications[k];
            DesignResult dr = spans[k];
            dr.name = d.target.name;
            dr.vary = d.vary;
            dr.target = d.target.value;
            dr.found = at[k];
            target_error(tried, r, d.target, dr.achieved);
            r.design.push_back(dr);
        }
        if (!met) {
            r.status = -20;
            r.message = "a design spec is not met with its varied quantity within its bounds";
        }
        return r;
    };

    std::vector<double> g;
    Bracket bracket;
    if (!trial(u, g, last)) {
        // No column at the case's own values (a distillate below the rate
        // under which the fixed reflux ratio leaves the reboiler no duty):
        // the trials start again where the column solver's own loop ended
        // near a column on its way, when it did, within the bounds.
        std::vector<double> again = column_start;
        if (again.size() != n) return finish(last, u, false);
        for (std::size_t k = 0; k < n; ++k) again[k] = std::clamp(again[k], un[k].lo, un[k].hi);
        if (again == u) return finish(last, u, false);
        u = again;
        if (!trial(u, g, last)) return finish(last, u, false);
    }
    // A trial that meets the targets ends the iteration, whichever it is:
    // the first (the case's own values) or one of the differences.
    if (miss(g) <= tolerance) return finish(last, u, true);
    // The Jacobian of the errors in the varied quantities, by differences.
    std::vector<double> jac(n * n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<double> up = u, gk;
        // Large enough that the solves' own tolerance does not blur the difference.
        double h = 1.0e-2 * std::max(std::abs(u[k]), un[k].scale);
        if (u[k] + h > un[k].hi) h = -h;
        up[k] += h;
        ColumnResult rk;
        if (!trial(up, gk, rk)) return finish(last, u, false);
        if (miss(gk) <= tolerance) return finish(rk, up, true);
        for (std::size_t i = 0; i < n; ++i) jac[i * n + k] = (gk[i] - g[i]) / h;
        if (n == 1) bracket.take(up[0], gk[0], u[0], g[0]);
    }

    // The best trial so far; a target the quantities do not move (the
    // errors no smaller over several trials) ends the iteration there.
    std::vector<double> best_u = u;
    ColumnResult best = last;
    double best_err = miss(g);
    int since_best = 0;
    bool far_end_tried = false;
    // One trial at the far end of the one varied quantity's range: it meets
    // the target, brackets it with the trial nearest to that end among those
    // that missed it the other way, or misses it as they did (kept if the
    // best); failed when it found no column.
    enum class FarEnd { met, bracketed, missed, failed };
    ColumnResult far_result;
    std::vector<double> far_at;
    const auto try_far_end = [&](double end) {
        far_end_tried = true;
        far_at = {end};
        std::vector<double> gf;
        if (!trial(far_at, gf, far_result)) return FarEnd::failed;
        if (miss(gf) <= tolerance) return FarEnd::met;
        const std::pair<double, double>* near = nullptr;
        const auto nearer = [&](const std::pair<double, double>& t) {
            return !near || std::abs(t.first - end) < std::abs(near->first - end);
        };
        for (const auto& t : measured)
            if (t.second * gf[0] < 0.0 && nearer(t)) near = &t;
        if (near != nullptr) {
            bracket.on = true;
            bracket.halve = false;
            bracket.fp = driver::FalsePosition{near->first, near->second, end, gf[0]};
            u = far_at;
            g = gf;
            last = far_result;
            return FarEnd::bracketed;
        }
        if (miss(gf) < best_err) {
            best_err = miss(gf);
            best_u = far_at;
            best = far_result;
        }
        return FarEnd::missed;
    };
    while (trials < kMaxTrials) {
        if (miss(g) < best_err) {
            best_err = miss(g);
            best_u = u;
            best = last;
            since_best = 0;
        } else if (++since_best >= kStall) {
            break;
        }
        if (best_err <= tolerance) return finish(best, best_u, true);
        std::vector<double> step;
        std::vector<double> minus_g(n);
        for (std::size_t i = 0; i < n; ++i) minus_g[i] = -g[i];
        if (!solve_linear(jac, minus_g, step)) return finish(last, u, false);
        // A flow or ratio moves by at most a factor of two; every quantity
        // stays within its bounds. Within a bracket the step falls inside it.
        bool moved = false;
        if (bracket.on) step[0] = bracket.next() - u[0];
        for (std::size_t k = 0; k < n; ++k) {
            const Unknown& q = un[k];
            double s = step[k];
            if (bracket.on) {
                // inside the bracket already
            } else if (q.positive) s = std::clamp(s, -0.5 * u[k], u[k]);
            else s = std::clamp(s, -std::max(std::abs(u[k]), q.scale), std::max(std::abs(u[k]), q.scale));
            const double to = std::clamp(u[k] + s, q.lo, q.hi);
            step[k] = to - u[k];
            moved = moved || step[k] != 0.0;
        }
        // Held on a bound, one quantity varied and its error of one sign at
        // every trial: the slopes the trials followed point beyond the bound.
        // A target that stays flat over part of the range and then jumps (a
        // distillate's heavy trace that rises a thousandfold once the
        // distillate passes the lighter components fed) has its slope over
        // the flat part pointing away from where it lies, and the trials walk
        // to the wrong bound. The target lies beyond the bounds only if the
        // other end of the range, where the case gives one, misses it the
        // same way: a trial there tells. One that misses it the other way
        // brackets the target with the trial nearest to it.
        if (!moved && n == 1 && !bracket.on && !far_end_tried) {
            const Unknown& q = un[0];
            const bool on_lo = u[0] <= q.lo, on_hi = u[0] >= q.hi;
            if ((on_lo && q.hi_given) || (on_hi && q.lo_given)) {
                const FarEnd e = try_far_end(on_lo ? q.hi : q.lo);
                if (e == FarEnd::met) return finish(far_result, far_at, true);
                if (e == FarEnd::bracketed) continue;
                if (e == FarEnd::failed) return finish(best, best_u, false);
            }
        }
        // Held on its bounds: the targets lie beyond them.
        if (!moved) return finish(best, best_u, false);
        std::vector<double> gn, un_next(n);
        ColumnResult rn;
        bool ok = false;
        for (int cut = 0; cut < 5 && !ok; ++cut) {
            for (std::size_t k = 0; k < n; ++k) un_next[k] = u[k] + step[k];
            ok = trial(un_next, gn, rn);
            if (!ok)
                for (double& s : step) s *= 0.5;
        }
        // No column anywhere along the step, down to a sixteenth of it: the
        // quantity cannot go that way (a distillate rate below which the
        // fixed reflux ratio leaves the reboiler no duty). A target whose
        // error stays flat and then jumps has its slope over the flat part
        // pointing there, away from where it lies: as on a bound, a trial on
        // the other end of the range the case gives tells.
        if (!ok && n == 1 && !bracket.on && !far_end_tried) {
            const Unknown& q = un[0];
            const bool down = step[0] < 0.0;
            if (down ? q.hi_given && q.hi != u[0] : q.lo_given && q.lo != u[0]) {
                const FarEnd e = try_far_end(down ? q.hi : q.lo);
                if (e == FarEnd::met) return finish(far_result, far_at, true);
                if (e == FarEnd::bracketed) continue;
            }
        }
        if (!ok) return finish(best, best_u, false);
        // Broyden's update: J += (dg - J s) s' / (s' s).
        double ss = 0;
        for (double s : step) ss += s * s;
        for (std::size_t i = 0; i < n; ++i) {
            double js = 0;
            for (std::size_t k = 0; k < n; ++k) js += jac[i * n + k] * step[k];
            const double r = (gn[i] - g[i] - js) / ss;
            for (std::size_t k = 0; k < n; ++k) jac[i * n + k] += r * step[k];
        }
        if (n == 1) bracket.take(un_next[0], gn[0], u[0], g[0]);
        u = un_next;
        g = gn;
        last = rn;
    }
    if (miss(g) < best_err) {
        best_err = miss(g);
        best_u = u;
        best = last;
    }
    return finish(best, best_u, best_err <= tolerance);
}

}  // namespace ducol::host
