#include "host/solve.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "host/block_model.h"
#include "host/checker.h"
#include "host/engine_setup.h"
#include "host/feed_state.h"
#include "host/hydraulics.h"
#include "blocks/driver.h"
#include "host/targets.h"
#include "host/varied.h"
#include "host/validation.h"
#include "services/dms.h"
#include "services/uu.h"

namespace ducol::host {
namespace {

// The share of the feed below which a converged column's end product counts
// as vanished.
constexpr double kVanishedShare = 1e-3;

const ColumnSpec* spec_named(const Case& c, const std::string& name) {
    for (const ColumnSpec& s : c.specifications)
        if (s.name == name) return &s;
    for (const DesignSpecification& d : c.design_specifications)
        if (d.target.name == name) return &d.target;
    return nullptr;
}

std::string flow_in_units(const Case& c, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3g ", from_internal(c.units.molar_flow, v));
    return buf + std::string(c.units.molar_flow.name);
}

std::string stages_text(const Case& c, int section, int first, int last) {
    std::string t = first == last ? "stage " + std::to_string(first)
                                  : "stages " + std::to_string(first) + "-" + std::to_string(last);
    return c.sections.size() == 1 ? t : t + " of \"" + c.sections[static_cast<std::size_t>(section)].name + "\"";
}

// What draws liquid from a stage: side strippers, liquid side draws,
// liquid pumparounds and attached liquid draws, each as the case names it.
std::vector<std::string> liquid_draws_at(const Case& c, const StageRef& at) {
    std::vector<std::string> out;
    const auto same = [&](const StageRef& s) { return s.section == at.section && s.stage == at.stage; };
    for (const SideStripper& s : c.side_strippers)
        if (same(s.draw)) {
            std::string t = "the side stripper \"" + s.name + "\" (its product rate " +
                            flow_in_units(c, s.product_rate.value);
            if (s.reboiler_duty) t += " and the vapour its " + in_units(*s.reboiler_duty, c.units.duty) + " reboiler boils";
            out.push_back(t + ")");
        }
    for (const SideDraw& d : c.side_draws)
        if (same(d.stage) && d.phase == Phase::liquid) out.push_back("the side draw \"" + d.name + "\"");
    for (const Pumparound& p : c.pumparounds)
        if (same(p.draw) && p.phase == Phase::liquid) out.push_back("the pumparound \"" + p.name + "\"");
    for (const AttachedStream& a : c.attached_streams)
        if (same(a.from) && a.kind == AttachedKind::liquid_draw) out.push_back("the draw \"" + a.name + "\"");
    return out;
}

// Runs of stages that the last profile left almost without liquid passed
// down or vapour passed up (below a thousandth of the section's largest
// flow and of the feed, with the stages beside them below a hundredth),
// each with the draws that take the liquid there: the evidence of
// specifications that cannot hold together. Sets `advice` to what to try.
std::vector<std::string> dry_stages(const Case& c, const ColumnResult& r, std::string& advice) {
    std::vector<std::string> out;
    // A stage runs dry where the specifications hold the flows, so that the
    // inside step stops at a bound or the iterations run out. After a
    // diverged loop, or on a profile whose flows ran far past the feed, a
    // small flow says nothing of the specifications.
    if (r.status != -3 && r.status != -4) return out;
    const std::vector<double> mm = component_molar_masses(c);
    double fed = 0, largest = 0;
    for (const Feed& f : c.feeds) fed += feed_moles(f, mm);
    for (const StageResult& st : r.stages) largest = std::max({largest, st.l, st.v});
    if (!(largest <= 100.0 * fed)) return out;
    int first_global = 0;
    for (std::size_t k = 0; k < c.sections.size(); ++k) {
        const int n = c.sections[k].stages;
        const auto stage = [&](int j) -> const StageResult& {
            return r.stages[static_cast<std::size_t>(first_global + j - 1)];
        };
        double lmax = 0, vmax = 0;
        for (int j = 1; j <= n; ++j) {
            lmax = std::max(lmax, stage(j).l);
            vmax = std::max(vmax, stage(j).v);
        }
        // Stage 1 of a column with a condenser sends up only the vapour
        // distillate.
        const bool condenser = k == 0 && c.condenser != CondenserKind::none;
        for (const bool liquid : {true, false}) {
            const double limit = 1e-3 * std::min(fed, liquid ? lmax : vmax);
            // A run is found by its stages under the limit and takes in the
            // stages beside it under ten times the limit: how far a failed
            // solve's last inside step walked the flows at a run's edge
            // should not move where the run is said to start.
            const auto below = [&](int i, double f) {
                if (!liquid && i == 1 && condenser) return false;
                return (liquid ? stage(i).l : stage(i).v) < f * limit;
            };
            const auto dry = [&](int i) { return below(i, 1.0); };
            const auto nearly_dry = [&](int i) { return below(i, 10.0); };
            int run_end = 0;
            for (int j = 1; j <= n;) {
                if (!dry(j)) {
                    ++j;
                    continue;
                }
                while (j - 1 > run_end && nearly_dry(j - 1)) --j;
                int last = j;
                double most = 0;
                std::vector<std::string> draws;
                for (; last <= n && nearly_dry(last); ++last) {
                    most = std::max(most, liquid ? stage(last).l : stage(last).v);
                    if (liquid) {
                        const auto d = liquid_draws_at(c, StageRef{static_cast<int>(k) + 1, last});
                        draws.insert(draws.end(), d.begin(), d.end());
                    }
                }
                --last;
                const std::string where = stages_text(c, static_cast<int>(k), j, last);
                const std::string it = j == last ? "it" : "them";
                std::string note = where + (j == last ? " passes" : " pass") + " almost no " +
                                   (liquid ? "liquid down" : "vapour up") + " (at most " + flow_in_units(c, most) +
                                   ", against up to " + flow_in_units(c, liquid ? lmax : vmax) + " in the section)";
                if (liquid && !draws.empty()) {
                    std::string list;
                    for (const std::string& d : draws) list += (list.empty() ? "" : ", ") + d;
                    note += ": the liquid reaching " + it + " likely cannot supply what is drawn there, " + list;
                    if (advice.empty())
                        advice = "lower what is drawn from " + where + ", or raise the reflux that feeds " + it;
                } else if (liquid && j == 1 && condenser) {
                    note += ": the specifications likely leave almost no reflux";
                    if (advice.empty()) advice = "raise the reflux, or lower the distillate rate";
                } else if (liquid && last == n && k == 0 && c.reboiler) {
                    // The liquid leaving the reboiler is the bottoms product.
                    note += ": the specifications likely leave almost no bottoms";
                    if (advice.empty()) {
                        const auto t = std::find_if(c.specifications.begin(), c.specifications.end(),
                                                    [](const ColumnSpec& s) { return s.kind == SpecKind::bottom_temperature; });
                        advice = t != c.specifications.end()
                                     ? "lower the target of \"" + t->name + "\", or raise the reflux, so that a bottoms is left"
                                     : "lower the distillate rate or the boil-up, so that a bottoms is left";
                    }
                } else if (liquid) {
                    note += ": the reflux the specifications leave likely does not reach " + it;
                    if (advice.empty()) advice = "raise the reflux, or lower the distillate rate, so that liquid reaches " + where;
                } else {
                    note += ": the specifications likely leave no vapour to rise through " + it;
                    // Without a condenser there is no reflux: the vapour
                    // comes from the boil-up, and what the bottoms do not
                    // take leaves as the overhead vapour.
                    if (advice.empty())
                        advice = c.condenser == CondenserKind::none && c.reboiler
                                     ? "raise the boil-up, or lower the bottoms rate, so that vapour rises through " + where
                                     : "raise the reflux or the distillate rate (or the boil-up), so that vapour rises "
                                       "through " + where;
                }
                out.push_back(note);
                run_end = last;
                j = last + 1;
            }
        }
        first_global += n;
    }
    return out;
}

std::string number_text(double v, const std::string& unit) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return unit.empty() ? std::string(buf) : buf + (" " + unit);
}

// The most vapour, as a part of the vapour to the condenser, that the stages
// below the feeds may pass up and still count as boiling up almost nothing:
// a failed solve's last inside step leaves the flows it bounds off their
// bound (a top target 0.45 K below the least its reflux allows ended with
// 1.8 % boiled up).
constexpr double kNoBoilup = 5e-2;
// How far above its target the top stage must have stayed to count as
// short of it: above a temperature target's rounding and the last step's
// scatter.
constexpr double kTopAbove = 0.05;  // K

// A top temperature target below the least the reflux allows. The reflux
// limits how far the stages above the feeds enrich the vapour in its
// lightest components, so at a given reflux the top stage grows no colder
// than some least temperature: as the distillate falls the top cools until
// it flattens where the stages pinch, or until the vapour to the condenser,
// the reflux and distillate, is no more than the feeds bring, which with
// equal molar overflow (that vapour is the boil-up plus the feeds' vapour)
// leaves nothing to boil up. A solve after a colder target lowers the
// distillate to that bound. A failed solve of a plain column (one section,
// a condenser and a reboiler, nothing drawn, heated or attached besides)
// whose last profile passes almost no vapour up below its feeds, with its
// top stage still above the target, has run into it: the target likely lies
// at least that far below the least (the last profile, short of converged,
// runs its top no warmer than a column at the bound). Only after a stalled
// inside step or the iteration limit, as for dry_stages. Sets `advice`.
std::string top_below_least(const Case& c, const ColumnResult& r, std::string& advice) {
    // After a diverged inside loop the flows say nothing of the
    // specifications (as for dry_stages).
    if ((r.status != -3 && r.status != -4) || !plain_column(c) || c.condenser == CondenserKind::none ||
        c.feeds.empty())
        return "";
    const int n = c.sections.front().stages;
    if (n < 3 || static_cast<int>(r.stages.size()) != n) return "";
    const auto varied = [&](const std::string& name) {
        return std::any_of(c.design_specifications.begin(), c.design_specifications.end(),
                           [&](const DesignSpecification& d) { return d.vary == name; });
    };
    const ColumnSpec *top = nullptr, *reflux = nullptr;
    for (const ColumnSpec& s : c.specifications) {
        if (varied(s.name)) continue;
        if (s.kind == SpecKind::top_temperature && top == nullptr) top = &s;
        if ((s.kind == SpecKind::reflux_ratio || s.kind == SpecKind::reflux_rate) && reflux == nullptr) reflux = &s;
    }
    if (top == nullptr || reflux == nullptr) return "";
    int lowest = 0;
    for (const Feed& f : c.feeds) lowest = std::max(lowest, f.stage.stage);
    if (lowest < 2 || lowest >= n) return "";
    // The vapour from stage 2 is what reaches the condenser.
    const double to_condenser = r.stages[1].v;
    double below = 0;
    for (int j = lowest + 1; j <= n; ++j) below = std::max(below, r.stages[static_cast<std::size_t>(j - 1)].v);
    const std::vector<double> mm = component_molar_masses(c);
    double fed = 0;
    for (const Feed& f : c.feeds) fed += feed_moles(f, mm);
    const double t1 = r.stages[0].t;
    if (!(to_condenser > 0.0) || !(to_condenser <= 100.0 * fed) || !(below <= kNoBoilup * to_condenser) ||
        !(t1 > top->value + kTopAbove))
        return "";
    const Unit& u = c.units.temperature;
    const std::string unit(u.name);
    const double above = from_internal(u, t1) - from_internal(u, top->value);
    const ProductResult* distillate = nullptr;
    for (const ProductResult& p : r.products)
        if (p.name == "distillate") distillate = &p;
    const std::string feeds = c.feeds.size() > 1 ? "the lowest feed" : "the feed";
    if (advice.empty())
        advice = "raise the target of \"" + top->name + "\", or raise \"" + reflux->name +
                 "\": more reflux leaves a smaller, lighter distillate a boil-up";
    return "\"" + top->name + "\" " + spec_in_units(c, *top, top->value) +
           " likely lies below the least top temperature that \"" + reflux->name + "\" " +
           spec_in_units(c, *reflux, reflux->value) + " allows: the last profile" +
           (distillate != nullptr ? "'s distillate of " + flow_in_units(c, distillate->flow) : std::string()) +
           " sent " + flow_in_units(c, to_condenser) + " of vapour to the condenser and the stages below " + feeds +
           " at most " + flow_in_units(c, below) +
           " up, so a smaller distillate leaves almost nothing to boil up (with equal molar overflow the vapour to the "
           "condenser is the boil-up plus the feeds' vapour), yet its top stage stayed at " +
           number_text(from_internal(u, t1), unit) + ", " + number_text(above, unit) +
           " above the target, and at this reflux a larger distillate makes the top no colder: the column likely "
           "has no such state";
}

// A target whose miss is this many times what it moved over the whole
// solves' span of its varied quantity barely moves with that quantity.
constexpr double kBarelyMoves = 100.0;

// Design targets not met with their varied quantity on one of its bounds:
// the target likely lies beyond what the quantity reaches within them. A
// target that the whole solves barely moved is told so in place of the
// bound, wherever they left the quantity: their steps then followed slopes
// too small (or within the trials' own scatter) to point to the target, and
// the bound they ended on says nothing of where it lies. It may lie nowhere (a tiny distillate's
// purity, which the reflux ratio alone sets, moved by a millionth over its
// rate's bounds) or past a step outside the span (a purity that rose a
// thousandfold as the distillate passed the light components fed, beyond
// the span the trials had walked).
std::vector<std::string> varied_on_bounds(const Case& c, const ColumnResult& r, std::string& advice) {
    std::vector<std::string> out;
    if (r.design.size() != c.design_specifications.size()) return out;
    for (std::size_t k = 0; k < r.design.size(); ++k) {
        const DesignSpecification& d = c.design_specifications[k];
        const DesignInUnits u = design_in_units(c, d, r.design[k]);
        const double moved = u.achieved_high - u.achieved_low, miss = std::abs(u.achieved - u.target);
        if (u.tried_high > u.tried_low && kBarelyMoves * moved < miss) {
            out.push_back("\"" + d.target.name + "\" barely moved with \"" + d.vary + "\": over the whole solves, with \"" +
                          d.vary + "\" from " + number_text(u.tried_low, u.found_unit) + " to " +
                          number_text(u.tried_high, u.found_unit) + ", it changed by only " +
                          number_text(moved, u.target_unit) + ", while it misses its target " +
                          number_text(u.target, u.target_unit) + " by " + number_text(miss, u.target_unit) +
                          ": they could not tell where the target lies, if it lies anywhere within the bounds");
            if (advice.empty())
                advice = "give \"" + d.vary + "\" a value near the answer if one is known, or change the target of \"" +
                         d.target.name + "\"";
            continue;
        }
        const auto near = [&](double bound) { return std::abs(u.found - bound) <= 1e-6 * std::max(std::abs(bound), 1e-12); };
        const char* which = d.lower && (near(*d.lower) || u.found < *d.lower)   ? "lower"
                            : d.upper && (near(*d.upper) || u.found > *d.upper) ? "upper"
                                                                                : nullptr;
        if (which == nullptr) continue;
        const double bound = std::string(which) == "lower" ? *d.lower : *d.upper;
        out.push_back("\"" + d.target.name + "\" ends at " + number_text(u.achieved, u.target_unit) +
                      " against its target " + number_text(u.target, u.target_unit) + " with \"" + d.vary +
                      "\" on its " + which + " bound, " + number_text(bound, u.found_unit) +
                      ": the target likely lies beyond what \"" + d.vary + "\" reaches within its bounds");
        if (advice.empty())
            advice = "widen the bounds of \"" + d.vary + "\", or change the target of \"" + d.target.name + "\"";
    }
    return out;
}

// A stage by its number over the whole column, as the case numbers it.
std::string stage_text(const Case& c, int global) {
    if (global < 1 || global > total_stages(c)) return "";
    const StageRef s = stage_ref(c, global);
    return stages_text(c, s.section - 1, s.stage, s.stage);
}

// The coldest and hottest stages of a diverged inside loop's last point:
// whether its temperatures left the column's range, and where.
std::string temperature_span(const Case& c, const ColumnResult& r) {
    if (r.status != -6 || static_cast<int>(r.stages.size()) != total_stages(c)) return "";
    const auto [cold, hot] = std::minmax_element(r.stages.begin(), r.stages.end(),
                                                 [](const StageResult& a, const StageResult& b) { return a.t < b.t; });
    const auto at = [&](auto s) {
        return number_text(from_internal(c.units.temperature, s->t), std::string(c.units.temperature.name)) + " on " +
               stage_text(c, static_cast<int>(s - r.stages.begin()) + 1);
    };
    return "the stage temperatures ran from " + at(cold) + " to " + at(hot);
}

// The stage the solver named off its bubble point, as the case numbers it.
std::string off_bubble_point(const Case& c, const ColumnResult& r) {
    const std::string stage = stage_text(c, r.off_bubble_stage);
    if (stage.empty()) return "";
    return stage + " is off its bubble point: its K-values times its liquid fractions sum to " +
           number_text(r.off_bubble_sum, "") + " where they sum to 1 at the bubble point";
}

// The stage a message of the solver (routine UDL09M) numbered `number`
// names ("STAGE j") and the number its text gives after `marker`, read
// into `stage` and `value` from the last such message among those from
// `from` on; both left as they are when there is none.
void read_stage_message(std::size_t from, std::int64_t number, std::string_view marker, int& stage,
                        double& value) {
    const auto& messages = engine::messages();
    for (std::size_t i = from; i < messages.size(); ++i) {
        const engine::Message& m = messages[i];
        if (m.routine.rfind("UDL09M", 0) != 0 || m.number != number) continue;
        std::string text;
        for (const std::string& line : m.lines) text += line + " ";
        const std::size_t at = text.find("STAGE "), after = text.find(marker);
        if (at == std::string::npos || after == std::string::npos) continue;
        stage = std::atoi(text.c_str() + at + 6);
        value = std::strtod(text.c_str() + after + marker.size(), nullptr);
    }
}

// What the solver's message says of a stage off its bubble point (routine
// UDL09M, warning 4: "STAGE j IS OFF ITS BUBBLE POINT ... SUM TO s; ...") in
// the messages from `from` on: the stage (0: none) and its sum.
void read_off_bubble_point(std::size_t from, ColumnResult& r) {
    read_stage_message(from, 4, "SUM TO", r.off_bubble_stage, r.off_bubble_sum);
}

// What the solver's message says of a stage whose energy balance was open
// where its errors met the tolerance (routine UDL09M, warning 6: "STAGE j
// HAS ITS ENERGY BALANCE OPEN BY s ...") in the messages from
// `from` on: the last such stage (0: none) and its open share.
void read_open_energy(std::size_t from, ColumnResult& r) {
    read_stage_message(from, 6, "OPEN BY", r.open_energy_stage, r.open_energy_share);
    read_stage_message(from, 6, "FLOW IS", r.open_energy_stage, r.open_energy_flow_share);
}

// The stage the solver found with its energy balance open, as the case
// numbers it, and why its errors met the tolerance there.
std::string open_energy(const Case& c, const ColumnResult& r) {
    const std::string stage = stage_text(c, r.open_energy_stage);
    if (stage.empty()) return "";
    std::string why;
    if (std::isfinite(r.open_energy_flow_share)) {
        char share[32];
        std::snprintf(share, sizeof share, "%.2g %%", 100.0 * r.open_energy_flow_share);
        why = "; its flow was " + std::string(share) +
              " of the feed's, and the solver weighs each stage's balances by that share, so its errors met "
              "the tolerance with that balance open";
    }
    return "where the solver's errors last met the tolerance, " + stage + " had its energy balance open by " +
           number_text(r.open_energy_share, "") +
           " of the heat its flows carry (a thousandth of the feed's where its flows carry less)" + why +
           ": that state is no answer of the column, so it was not taken";
}

// What the solver's message says of a stage whose liquid and vapour ended
// as one fluid (routine UDL09M, warning 5: "STAGE j HOLDS ONE FLUID AT t K:
// ...") in the messages from `from` on: the stage (0: none) and its
// temperature.
void read_one_fluid(std::size_t from, ColumnResult& r) {
    read_stage_message(from, 5, "ONE FLUID AT", r.one_fluid_stage, r.one_fluid_t);
}

// The stage the solver named one fluid, as the case numbers it.
std::string one_fluid(const Case& c, const ColumnResult& r, std::string& advice) {
    const std::string stage = stage_text(c, r.one_fluid_stage);
    if (stage.empty()) return "";
    if (advice.empty())
        advice = "give estimates of stage temperatures near the answer: the stage equations hold for one fluid "
                 "too, and the solve found that state in place of the column's";
    return stage + " holds one fluid at " +
           number_text(from_internal(c.units.temperature, r.one_fluid_t), std::string(c.units.temperature.name)) +
           ": its liquid and vapour have one composition, every K-value 1 and one enthalpy, as above the "
           "mixture's critical point, so no two phases meet there";
}

// The status's meaning, or what ended a solve that met its tolerances on a
// stage of one fluid.
std::string result_meaning(const ColumnResult& r) {
    if (r.status == -4 && r.one_fluid_stage != 0)
        return "a stage's liquid and vapour ended as one fluid: the state meets the stage equations but is no "
               "column's answer";
    // A solve that passed over a state its errors took for converged, a
    // stage's energy balance open there, and then failed, failed because it
    // was drawn there: that comes first, the way it ended after.
    if (r.status != 0 && r.open_energy_stage != 0)
        return "the errors met the tolerance only with a stage's energy balance open, which is no answer, and "
               "the solve did not converge from there (" + status_meaning(r.status) + ")";
    return status_meaning(r.status);
}

// What the outside errors tell of a failed solve: models that had settled
// (the error within the tolerance) while the inside loop had not, or an
// error that had stopped falling when the iteration limit came, where more
// outside iterations would not help.
std::vector<std::string> error_notes(const ColumnResult& r, std::string& advice) {
    std::vector<std::string> out;
    const std::vector<double>& e = r.outside_error_ratios;
    if (e.empty()) return out;
    if (e.back() < 1.0) {
        if (r.inside_error_ratio >= 1.0)
            out.push_back("the outside error was within the tolerance on the last outside iteration (" +
                          number_text(e.back(), "") + " of it), but the last inside loop ended at " +
                          number_text(r.inside_error_ratio, "") + " times the tolerance: the column is not converged");
        return out;
    }
    // Over this many last iterations, an error never within ten tolerances and
    // not below a tenth of its least before them has stopped falling.
    constexpr std::ptrdiff_t kWindow = 10;
    if (r.status != -3 || static_cast<std::ptrdiff_t>(e.size()) < 2 * kWindow) return out;
    const auto window = e.end() - kWindow;
    const double before = *std::min_element(e.begin(), window);
    const auto [least, most] = std::minmax_element(window, e.end());
    if (*least < 10.0 || *least < 0.1 * before) return out;
    out.push_back("the outside error had stopped falling: over the last " + std::to_string(kWindow) +
                  " outside iterations it stayed between " + number_text(*least, "") + " and " +
                  number_text(*most, "") + " times the tolerance, and was " + number_text(before, "") +
                  " times it at its least before them");
    if (advice.empty())
        advice = "give estimates of stage temperatures and flows near the answer, or check that the "
                 "specifications can be met together: more outside iterations are unlikely to converge it";
    return out;
}

// What an equation insensitive to every inside variable (status -11) was,
// and what to try where no design specification varies a quantity.
std::vector<std::string> insensitive_notes(const Case& c, const ColumnResult& r, std::string& advice) {
    if (r.status != -11) return {};
    if (advice.empty() && c.design_specifications.empty())
        advice = "give estimates of stage temperatures and flows near the answer, or hold the column by "
                 "other specifications";
    if (r.insensitive_spec_row > 0)
        return {"one of the specifications' equations, not a stage's, stopped moving with every variable of "
                "the inside loop"};
    return {"one of the stages' equations stopped moving with every variable of the inside loop"};
}

}  // namespace

std::vector<std::string> failure_notes(const Case& c, const ColumnResult& r) {
    std::string advice;
    return failure_notes(c, r, advice);
}

std::vector<std::string> failure_notes(const Case& c, const ColumnResult& r, std::string& advice) {
    std::vector<std::string> out;
    std::vector<SpecCheck> specs;
    if (static_cast<int>(r.stages.size()) == total_stages(c)) {
        try {
            for (const SpecCheck& s : check_converged_state(c, r).specifications)
                if (s.evaluated && std::isfinite(s.actual) && std::isfinite(s.relative_error)) specs.push_back(s);
        } catch (const std::exception&) {
            specs.clear();  // a profile the properties cannot evaluate: no values to show
        }
    }
    std::stable_sort(specs.begin(), specs.end(),
                     [](const SpecCheck& a, const SpecCheck& b) { return a.relative_error > b.relative_error; });
    if (specs.size() > 3) specs.resize(3);
    for (const SpecCheck& s : specs) {
        const ColumnSpec* cs = spec_named(c, s.name);
        if (cs == nullptr) continue;
        const AgainstTarget at = spec_against_target(c, *cs, s.actual, s.target);
        out.push_back("\"" + s.name + "\" (" + to_string(cs->kind) + "): " + at.value + " when the solve stopped, " +
                      at.miss);
    }
    if (!out.empty()) out.insert(out.begin(), "the specifications furthest from their targets:");
    // What the checks warned of before the solve names the specifications
    // that likely cannot hold together: it comes first, with its advice.
    // Specifications past a bound but within a check's allowance were not
    // warned, since the column may still meet them; the failed solve is the
    // rest of the evidence, so they come next, in the warning's place.
    CaseFindings found;
    try {
        found = check_case_in_full(c);
    } catch (const CaseRefused&) {
        found = {};
    }
    const std::vector<std::string>& warned = found.warnings;
    // A state passed over with a stage's energy balance open is where the
    // solve was drawn: its start lay nearer that state than the answer.
    const std::string open = open_energy(c, r);
    if (!open.empty() && advice.empty())
        advice = "give estimates of stage flows near the answer: from its start the solve was drawn to a state that "
                 "meets the specifications only with a stage's energy balance open";
    std::vector<std::string> evidence = varied_on_bounds(c, r, advice);
    // Named before the dry stages that are its evidence, so that its advice
    // (the target, or the reflux) comes first.
    if (const std::string least = top_below_least(c, r, advice); !least.empty()) evidence.push_back(least);
    if (static_cast<int>(r.stages.size()) == total_stages(c)) {
        const std::vector<std::string> dry = dry_stages(c, r, advice);
        evidence.insert(evidence.end(), dry.begin(), dry.end());
    }
    if (const std::string off = off_bubble_point(c, r); !off.empty()) evidence.push_back(off);
    if (const std::string one = one_fluid(c, r, advice); !one.empty()) evidence.push_back(one);
    if (const std::string span = temperature_span(c, r); !span.empty()) evidence.push_back(span);
    const std::vector<std::string> insensitive = insensitive_notes(c, r, advice);
    evidence.insert(evidence.end(), insensitive.begin(), insensitive.end());
    const std::vector<std::string> errors = error_notes(r, advice);
    // A solve begun with the nonlinear solver whose inside loops stalled
    // went on with the bounded step, which may diverge: trying the nonlinear
    // solver, as the status's own advice says, is what it already did.
    if (advice.empty() && r.status == -6 && c.solver.inside_method == InsideMethod::newton)
        advice = "give estimates of stage temperatures and flows";
    if (!warned.empty()) advice = "change the specifications the warning names so that they can hold together";
    else if (!found.within_allowance.empty())
        advice = "change the specifications named within the check's allowance so that they keep clear of its bound";
    // The open state, what the solve was drawn to, is told first.
    if (!open.empty()) out.insert(out.begin(), open);
    for (auto w = found.within_allowance.rbegin(); w != found.within_allowance.rend(); ++w)
        out.insert(out.begin(), "within the check's allowance before the solve: " + *w);
    for (auto w = warned.rbegin(); w != warned.rend(); ++w) out.insert(out.begin(), "warned before the solve: " + *w);
    if (!evidence.empty()) {
        out.push_back("on the last iteration:");
        out.insert(out.end(), evidence.begin(), evidence.end());
    }
    out.insert(out.end(), errors.begin(), errors.end());
    return out;
}

namespace {

// The inside iterations of each outside iteration, and its outside error
// over the tolerance. The solver counts the inside iterations of the running
// outside iteration only; it marks the start of each outside iteration with
// a property-iteration call, after the outside count has advanced and before
// the inside count is cleared, so that the count then standing, and the
// error of the refit that ended it, belong to the outside iteration before.
class InsideCounts {
public:
    void at_iteration_start() {
        const auto outside = DU_MFRAC1.outside_iteration;
        if (outside != seen_ + 1) return;   // not the loop's next outside iteration
        if (seen_ >= 1) take();
        seen_ = outside;
    }
    // The counts, the last outside iteration's included.
    std::vector<int> finish() {
        if (seen_ >= 1 && DU_MFRAC1.outside_iteration == seen_) take();
        return counts_;
    }
    const std::vector<double>& error_ratios() const { return errors_; }

private:
    void take() {
        counts_.push_back(static_cast<int>(DU_MFRAC1.inside_iteration));
        errors_.push_back(DU_MFRERR.outside_error / DU_MFRAC3.tolerance);
    }
    std::int64_t seen_ = 0;
    std::vector<int> counts_;
    std::vector<double> errors_;
};

// One column solve of the case as the block model lays it out; `checked`: the
// case has passed check_case, which is then not repeated.
SolveOutcome solve_column(const Case& c, const SolveFiles& files, const ProgressSink& progress, bool checked) {
    SolveOutcome out;
    set_up_engine(c);
    engine::route_unit_to_file(engine::kDiagnosticUnit, files.diagnostic);
    engine::route_unit_to_file(engine::kReportUnit, files.report);
    // A column whose layout or scratch the engine's data area cannot hold is
    // refused as one the block model cannot lay out.
    const auto too_large = [&](const engine::DataAreaExhausted& e) {
        out.error = "the column does not fit the engine's data area (" + std::to_string(e.asked) +
                    " words asked, " + std::to_string(std::max<std::int64_t>(e.free, 0)) + " free)";
        return out;
    };
    BlockModel m;
    try {
        m = checked ? lay_out_case(c) : validate_case(c);
    } catch (const CaseRefused& e) {
        out.error = e.what();
        out.refused = true;
        return out;
    }
    // The start's top temperature, for a start again (below).
    const double start_top = m.t.empty() ? engine::kRmiss : m.t.front();
    const auto start = std::chrono::steady_clock::now();
    // A run that shows its progress is an interactive one: the solver then
    // writes its iteration lines to the terminal from print level 4 on.
    if (progress) DMS_GLOBAL.terminal_mode = 1;
    engine::set_terminal_sink(progress);
    InsideCounts counts;
    engine::set_property_iteration_hook([&counts] { counts.at_iteration_start(); });
    const std::size_t messages_before = engine::messages().size();
    const auto unhook = [] {
        engine::set_terminal_sink({});
        engine::set_property_iteration_hook({});
    };
    try {
        call_column_solver(m);
    } catch (const engine::DataAreaExhausted& e) {
        unhook();
        return too_large(e);
    } catch (...) {
        unhook();
        throw;
    }
    unhook();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    out.result = read_back(c, m, took.count());
    out.result.varied_at_column = varied_at_last_column(c);
    out.result.inside_per_outside = counts.finish();
    out.result.outside_error_ratios = counts.error_ratios();
    out.result.inside_error_ratio = DU_MFRERR.inside_error / DU_MFRAC3.tolerance;
    if (out.result.status == -11) out.result.insensitive_spec_row = static_cast<int>(UU_MFRAC6.step_status);
    out.result.inside_iterations = 0;
    for (const int n : out.result.inside_per_outside) out.result.inside_iterations += n;
    read_off_bubble_point(messages_before, out.result);
    read_one_fluid(messages_before, out.result);
    read_open_energy(messages_before, out.result);
    out.result.message = result_meaning(out.result);
    rate_and_size(c, m, out.result);
    // A start from which the first inside loop meets an equation that no
    // inside variable moves (-11 at the first outside iteration) has split
    // the column completely: the line between the sharp split's bubble
    // points gives the stripping section stripping factors so large that no
    // inside step brings the light component back into the bottoms. A
    // wide-boiling pair (ammonia and water) with a distillate rate near the
    // light component fed starts so; its answer holds the light component
    // down the stripping section, near the top's temperature, and only the
    // reboiler hot. Such a column, started on the estimates of its own, is
    // started again once with the top's estimate on both ends.
    if (out.result.status == -11 && out.result.outside_iterations == 1 && c.estimates.temperatures.empty() &&
        start_top != engine::kRmiss) {
        Case again = c;
        again.estimates.temperatures = {StageEstimate{StageRef{1, 1}, start_top},
                                        StageEstimate{StageRef{1, c.sections.front().stages}, start_top}};
        return solve_column(again, files, progress, true);
    }
    if (out.result.status != 0) out.result.notes = failure_notes(c, out.result, out.result.advice);
    out.ran = true;
    return out;
}

// Each design target's target, achieved value (as the column solver
// evaluates it) and found varied value.
void record_design(const Case& c, ColumnResult& r) {
    r.design.clear();
    std::vector<const ColumnSpec*> targets;
    for (const DesignSpecification& d : c.design_specifications) targets.push_back(&d.target);
    const std::vector<std::optional<double>> achieved = solver_target_values(c, r, targets);
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const DesignSpecification& d = c.design_specifications[k];
        DesignResult dr{d.target.name, d.vary, d.target.value, achieved[k].value_or(0.0), 0};
        if (const auto v = varied_value(c, r, d.vary)) dr.found = *v;
        r.design.push_back(dr);
    }
}

// One solve of the case; a case whose sections are sized while their drops
// set the pressures is solved again at the diameters found. `checked` as for
// solve_column.
SolveOutcome solve_sized(const Case& c, const SolveFiles& files, const ProgressSink& progress, bool checked) {
    SolveOutcome out = solve_column(c, files, progress, checked);
    // Sections sized while their drops set the pressures: the first solve
    // rates them at a start diameter without moving the pressures and sizes
    // them on its converged profile; the column is solved again at the
    // diameters found, the pressures following all the sections' drops.
    const auto& sections = c.internals.sections;
    const bool sized_inside =
        c.internals.rating == RatingMode::inside_solve &&
        std::any_of(sections.begin(), sections.end(), [](const InternalsSection& s) { return !s.diameter; });
    if (!sized_inside || !out.ran || out.result.status != 0 || out.result.internals.size() != sections.size())
        return out;
    Case sized = c;
    for (std::size_t k = 0; k < sections.size(); ++k)
        if (!sections[k].diameter) sized.internals.sections[k].diameter = out.result.internals[k].diameter;
    SolveOutcome again = solve_column(sized, files, progress, false);
    for (std::size_t k = 0; k < again.result.internals.size(); ++k)
        again.result.internals[k].sized = !sections[k].diameter;
    return again;
}

// A note for each target whose value the solver's evaluation could not form
// at the solved column: its row was left out of the solve.
void note_unevaluated(const Case& c, ColumnResult& r) {
    if (static_cast<int>(r.stages.size()) != total_stages(c)) return;
    for (const std::string& name : unevaluated_specifications(c, r)) {
        const ColumnSpec* s = spec_named(c, name);
        r.notes.push_back("\"" + name + "\"" + (s ? " (" + std::string(to_string(s->kind)) + ")" : std::string()) +
                          ": its value could not be evaluated on the column's profile; the solve left it out");
    }
}

// The column's own solve. One without design targets (those go on to whole
// solves) that the bounded Broyden inside step ends at the iteration limit,
// in stagnation or with a diverged inside loop is solved once more from the
// start with the Newton inside loop, whose Jacobian is measured afresh at
// every step: near a product target that the column meets at two product
// rates (a heavy trace in the distillate held with the reflux ratio falls,
// then rises again, as the distillate falls) the Broyden loops carried the
// rate towards a distillate of zero, the stripping section dry, and stayed
// there. A converged second solve is the answer, its first note naming how
// the first solve ended; a failed one leaves the first solve's answer and
// notes, with a note of its own last.
SolveOutcome solve_own(const Case& c, const SolveFiles& files, const ProgressSink& progress) {
    SolveOutcome out = solve_sized(c, files, progress, true);
    const int status = out.result.status;
    if (!out.ran || !c.design_specifications.empty() || c.solver.inside_method != InsideMethod::broyden ||
        (status != -3 && status != -4 && status != -6))
        return out;
    Case newton = c;
    newton.solver.inside_method = InsideMethod::newton;
    SolveOutcome again = solve_sized(newton, files, progress, true);
    if (!again.ran) return out;
    if (again.result.status != 0) {
        // The first solve's answer and notes stand; the second is named last.
        out.result.solve_time += again.result.solve_time;
        out.result.notes.push_back("solved again from the start with the Newton inside loop, it ended " +
                                   std::to_string(again.result.status) + " too (its iterations are those of the " +
                                   "diagnostics file)");
        return out;
    }
    again.result.solve_time += out.result.solve_time;
    again.result.notes.insert(again.result.notes.begin(),
                              "solved again from the start with the Newton inside loop: the bounded Broyden step's "
                              "solve ended " +
                                  std::to_string(status) + " (" + status_meaning(status) + ") after " +
                                  std::to_string(out.result.outside_iterations) + " outside iterations");
    return again;
}

}  // namespace

SolveOutcome solve_case(const Case& c, const SolveFiles& files, const ProgressSink& progress) {
    // A feed's flow and a side stripper's product rate are varied by whole
    // solves only: the column's own loops keep them fixed.
    const bool whole_solves_only = varied_by_whole_solves_only(c);
    SolveOutcome out;
    // The checks, each layout and each read-back flash the same feeds.
    const FeedFlashMemo feed_flashes;
    // A case the checks refuse before any layout (its design targets among
    // them) is refused, whatever the whole-solve loop could do.
    set_up_engine(c);
    try {
        check_case(c);
    } catch (const CaseRefused& e) {
        out.error = e.what();
        out.refused = true;
        return out;
    }
    if (!whole_solves_only) {
        out = solve_own(c, files, progress);
        // What the block model refuses, check refuses with the same message:
        // the whole solves do not pass it by.
        if (out.refused) return out;
        if (out.ran) record_design(c, out.result);
        if (c.design_specifications.empty() || (out.ran && out.result.status == 0 && out.result.notes.empty())) {
            if (out.ran) {
                note_unevaluated(c, out.result);
                const std::vector<std::string> v = vanished_product_notes(c, out.result);
                out.result.notes.insert(out.result.notes.end(), v.begin(), v.end());
            }
            return out;
        }
    }
    // The column's own loops did not meet the design targets within the
    // bounds: meet them by whole solves with the varied quantities fixed.
    double seconds = out.ran ? out.result.solve_time : 0.0;
    std::string refused;
    const auto trial = [&](const Case& t) {
        SolveOutcome o = solve_sized(t, files, progress, false);
        if (!o.ran) {
            refused = o.error;
            ColumnResult x;
            x.status = -20;
            return x;
        }
        seconds += o.result.solve_time;
        return o.result;
    };
    // Where the column's own loop ended near a column on its way, the trials
    // start again when the case's own values give none.
    ColumnResult r = solve_by_varying(c, trial, out.ran ? out.result.varied_at_column : std::vector<double>{});
    // A column the block model refuses as the trials lay it out: the
    // refusal stands.
    if (!refused.empty() && r.stages.empty()) {
        out.ran = false;
        if (out.error.empty()) out.error = refused;
        return out;
    }
    r.solve_time = seconds;
    if (r.status != -20) r.message = result_meaning(r);
    // A failed solve's notes say where a varied quantity stopped on its bound.
    if (r.status == 0) r.notes = varied_outside_bounds(c, r);
    if (r.status != 0 && !r.stages.empty()) {
        const std::vector<std::string> failed = failure_notes(c, r, r.advice);
        r.notes.insert(r.notes.end(), failed.begin(), failed.end());
    }
    // The column's own solve, its loops varying the quantities, may have
    // passed over a state with a stage's energy balance open: said too, so
    // that the whole solves' end is not read as all there was.
    if (r.status != 0 && r.open_energy_stage == 0 && out.ran)
        if (const std::string open = open_energy(c, out.result); !open.empty())
            r.notes.push_back("in the column's own solve, before the whole solves: " + open);
    note_unevaluated(c, r);
    const std::vector<std::string> vanished = vanished_product_notes(c, r);
    r.notes.insert(r.notes.end(), vanished.begin(), vanished.end());
    out.result = std::move(r);
    out.ran = true;
    out.refused = false;
    out.error.clear();
    return out;
}

std::vector<std::string> vanished_product_notes(const Case& c, const ColumnResult& r) {
    // A purity and a reflux ratio can both be met, to the solve's tolerance,
    // by a column that passes next to nothing overhead as well as by the
    // column they were meant for; a solve that lands there must not read as
    // a plain success. At such flows the stages' balances are held loosely:
    // a tighter tolerance tells the two apart.
    std::vector<std::string> out;
    if (r.status != 0) return out;
    const std::vector<double> mm = component_molar_masses(c);
    double fed = 0;
    for (const Feed& f : c.feeds) fed += feed_moles(f, mm);
    if (!(fed > 0)) return out;
    const auto fixed = [&](bool top) {
        return std::any_of(c.specifications.begin(), c.specifications.end(), [&](const ColumnSpec& s) {
            return top ? s.kind == SpecKind::distillate_rate || s.kind == SpecKind::vapour_distillate_rate
                       : s.kind == SpecKind::bottoms_rate;
        });
    };
    for (const ProductResult& p : r.products) {
        const bool top = p.name == "distillate";
        if ((!top && p.name != "bottoms") || fixed(top) || !(p.flow < kVanishedShare * fed)) continue;
        char share[32];
        std::snprintf(share, sizeof share, "%.2g %%", 100.0 * p.flow / fed);
        out.push_back("the " + p.name + " has all but vanished: " + flow_in_units(c, p.flow) + ", " + share +
                      " of the " + flow_in_units(c, fed) + " fed. The specifications likely also hold at a column " +
                      "with a real " + p.name + ": give estimates near it, or solve at a tighter tolerance");
    }
    return out;
}

std::string status_meaning(int status) {
    switch (status) {
        case 0: return "converged";
        case -1: return "profile initialisation failed (a flash failed)";
        case -3: return "not converged: the iteration limit was reached with the errors above the tolerance";
        case -4: return "stagnation: the inside step kept stopping at a bound, or the inside loop kept failing at the same error";
        case -5: return "the sparse factorisation of the energy-balance step failed";
        case -6: return "the inside loop diverged";
        case -7: return "a side section has neither a bottom product nor a product flow of its last stage given";
        case -8: return "the product split leaves a bottom product of zero or less";
        case -9: return "the vapour-fraction iteration of the top product failed";
        case -11: return "an inside-loop equation is insensitive to all inside variables";
        case -12: return "the loop ended while the component balances were not converged";
        case -14: return "a design spec or side item has no value";
        case -20: return "a design spec is not met with its varied quantity within its bounds";
        case -9998: return "the solve was stopped on request";
        default: return "unknown column status " + std::to_string(status);
    }
}

}  // namespace ducol::host
