#include "host/outputs.h"

#include <algorithm>
#include <tuple>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <utility>
#include <cctype>
#include <cstring>
#include <string>

#include "common/output.h"
#include "engine/engine.h"
#include "engine/report.h"
#include "host/engine_setup.h"
#include "host/checker.h"
#include "host/feed_state.h"
#include "host/hydraulics_pages.h"
#include "host/sizing_records.h"
#include "host/properties.h"
#include "report/page.h"
#include "host/varied.h"
#include "report/profile_report_call.h"
#include "services/dms.h"
#include "summary/plot_profile.h"
#include "services/zrep.h"
#include "summary/column_results.h"

namespace ducol::host {

namespace {

using I = std::int64_t;
using Vector = std::vector<double>;
using engine::kRmiss;

std::size_t at(I i) { return static_cast<std::size_t>(i); }

// The report's unit slots: the quantity type whose label each slot shows
// (0: blank).
constexpr I kUnitSlotTypes[25] = {
    kTemperature, kPressure, kMolarEnthalpy, kMolarEnthalpy, kDuty, kMoleFlow, 0, kMoleFlow, 0, kMoleFlow, 0,
    kMassFlow,    kMoleFlow, kMolarEnthalpy, 0,              0,              0, 0, 0,         kMassFlow, kMassFlow,
    kMassFlow,    0,         0,              0};

// Report option words (from 1): the composition profiles, the stage
// tables, the K-values with the compositions, the enthalpy columns.
constexpr I kReportOptionWords[] = {5, 7, 8, 10};

// "section stage" of a global stage, for the report's lists.
std::string stage_text(const Case& c, int j) {
    const StageRef r = stage_ref(c, j);
    return c.sections[at(r.section - 1)].name + " " + std::to_string(r.stage);
}

std::string upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// A value in fixed notation with `decimals` decimals when that fits `width`
// and shows it to three significant digits, else in E notation; a value
// below `zero_below` in magnitude (round-off) as 0, a missing one as "-".
std::string number(double v, int width, int decimals, double zero_below = 0.0) {
    char b[64];
    if (!std::isfinite(v) || std::abs(v) >= std::abs(kRmiss)) return std::string(static_cast<std::size_t>(width - 1), ' ') + "-";
    if (std::abs(v) < zero_below || v == 0.0) {
        std::snprintf(b, sizeof b, "%*s", width, "0");
        return b;
    }
    std::snprintf(b, sizeof b, "%*.*f", width, decimals, v);
    if (static_cast<int>(std::strlen(b)) <= width && std::abs(v) >= 100.0 * std::pow(10.0, -decimals)) return b;
    std::snprintf(b, sizeof b, "%*.*E", width, std::max(width - 8, 1), v);
    return b;
}

// The round-off level of flows: a billionth of the column's total feed.
double flow_round_off(const ColumnSummary& s) {
    double fed = 0;
    for (const StreamSummary& f : s.feeds) fed += f.flow;
    return 1.0e-9 * fed;
}

// The products, duties and attached streams of the column by name, in the
// case's units, after the profile pages.
void write_named_streams(const Case& c, const ColumnResult& r) {
    char line[200];
    const auto put = [](const char* text) { write_line(engine::kReportUnit, text); };
    const std::string n = engine::unit_label(kMoleFlow), q = engine::unit_label(kDuty);
    const double round_off = r.summary ? engine::report_value(kMoleFlow, flow_round_off(*r.summary)) : 0.0;
    put(" ");
    put(" PRODUCTS");
    std::snprintf(line, sizeof line, " %-24s %-24s %-7s %14s", "NAME", "STAGE", "PHASE", n.c_str());
    put(line);
    for (const ProductResult& p : r.products) {
        std::snprintf(line, sizeof line, " %-24.24s %-24.24s %-7s %s", p.name.c_str(),
                      stage_text(c, p.stage).c_str(), p.phase == Phase::liquid ? "LIQUID" : "VAPOUR",
                      number(engine::report_value(kMoleFlow, p.flow), 14, 4, round_off).c_str());
        put(line);
    }
    put(" ");
    put(" DUTIES");
    std::snprintf(line, sizeof line, " %-24s %-24s %14s", "NAME", "STAGE", q.c_str());
    put(line);
    for (const DutyResult& d : r.duties) {
        std::snprintf(line, sizeof line, " %-24.24s %-24.24s %s", d.name.c_str(), stage_text(c, d.stage).c_str(),
                      number(engine::report_value(kDuty, d.value), 14, 3).c_str());
        put(line);
    }
    if (!r.notes.empty()) {
        put(" ");
        put(" NOTES");
        for (const std::string& n : r.notes) put((" " + n).c_str());
    }
    if (r.attached.empty()) return;
    put(" ");
    put(" ATTACHED STREAMS");
    std::snprintf(line, sizeof line, " %-24s %-24s %-24s %14s %14s", "NAME", "FROM", "TO", n.c_str(), q.c_str());
    put(line);
    for (const AttachedResult& a : r.attached) {
        std::snprintf(line, sizeof line, " %-24.24s %-24.24s %-24.24s %s %s", a.name.c_str(),
                      stage_text(c, a.from).c_str(), a.to ? stage_text(c, *a.to).c_str() : "(leaves)",
                      number(engine::report_value(kMoleFlow, a.rate), 14, 4, round_off).c_str(),
                      number(engine::report_value(kDuty, a.duty), 14, 3).c_str());
        put(line);
    }
}

const char* method_name(Method m) { return m == Method::ideal ? "IDEAL (RAOULT'S LAW)" : "PENG-ROBINSON"; }

// The stream table of the first page: per stream its stage, phase, T, P,
// mole and mass flows, then the mole fractions by component.
void stream_table(const Case& c, const char* heading, const std::vector<StreamSummary>& streams, double round_off) {
    const auto put = [](const std::string& text) { write_line(engine::kReportUnit, text); };
    put(" ");
    put(std::string(" ") + heading);
    const std::string t = engine::unit_label(kTemperature), p = engine::unit_label(kPressure);
    const std::string n = engine::unit_label(kMoleFlow), m = engine::unit_label(kMassFlow);
    char line[256];
    std::snprintf(line, sizeof line, " %-16s %-16s %9s %10s %10s %12s %12s", "NAME", "STAGE", "VAP FRAC",
                  ("T (" + t + ")").c_str(), ("P (" + p + ")").c_str(), n.c_str(), m.c_str());
    put(line);
    for (const StreamSummary& st : streams) {
        std::snprintf(line, sizeof line, " %-16.16s %-16.16s %s %s %s %s %s", st.name.c_str(),
                      stage_text(c, st.stage).c_str(), number(st.vapour_fraction, 9, 4, 5e-5).c_str(),
                      number(engine::report_value(kTemperature, st.t), 10, 2).c_str(),
                      number(engine::report_value(kPressure, st.p), 10, 4).c_str(),
                      number(engine::report_value(kMoleFlow, st.flow), 12, 4,
                             engine::report_value(kMoleFlow, round_off)).c_str(),
                      number(engine::report_value(kMassFlow, st.mass_flow), 12, 3).c_str());
        put(line);
    }
    // The compositions: a column per stream, at most six a band.
    for (std::size_t b = 0; b < streams.size(); b += 6) {
        const std::size_t e = std::min(streams.size(), b + 6);
        std::string head = " MOLE FRACTIONS   ";
        for (std::size_t k = b; k < e; ++k) {
            std::snprintf(line, sizeof line, " %12.12s", streams[k].name.c_str());
            head += line;
        }
        put(head);
        for (std::size_t i = 0; i < c.components.size(); ++i) {
            std::snprintf(line, sizeof line, " %-16.16s ", c.components[i].id.c_str());
            std::string row = line;
            for (std::size_t k = b; k < e; ++k)
                row += " " + number(i < streams[k].composition.size() ? streams[k].composition[i] : 0.0, 12, 6, 5e-13);
            put(row);
        }
    }
}

// The first page: title, case file, method and components, feeds and
// products, the specifications with their achieved values, the ratios and
// end duties, and the overall balance.
void write_first_page(const Case& c, const ColumnResult& r, const std::string& case_file) {
    const auto put = [](const std::string& text) { write_line(engine::kReportUnit, text); };
    for (const std::string& line : engine::page_heading(1)) put(line);
    engine::set_report_page(engine::kDefaultPageLength, engine::kPageHeadingLines);
    put(" COLUMN: " + (c.title.empty() ? std::string("(untitled)") : c.title));
    if (!case_file.empty()) put(" CASE FILE: " + case_file);
    put(" METHOD: " + std::string(method_name(c.method)));
    put(" STATUS: " + upper(r.message) + ", " + std::to_string(r.outside_iterations) + " OUTSIDE AND " +
        std::to_string(r.inside_iterations) + " INSIDE ITERATIONS");
    std::string comps = " COMPONENTS:";
    for (const CaseComponent& comp : c.components)
        comps += " " + comp.id + (comp.databank.empty() || comp.databank == comp.id ? "" : " (" + comp.databank + ")");
    put(comps);
    if (!r.summary) return;
    const ColumnSummary& s = *r.summary;
    const double round_off = flow_round_off(s);
    stream_table(c, "FEEDS", s.feeds, round_off);
    stream_table(c, "PRODUCTS", s.products, round_off);

    char line[256];
    put(" ");
    put(" SPECIFICATIONS");
    std::snprintf(line, sizeof line, " %-28s %-24s %-10s %12s %12s", "NAME", "KIND", "UNIT", "TARGET", "ACHIEVED");
    put(line);
    const auto unit_of = [](const std::optional<Quantity>& q) -> std::pair<I, std::string> {
        if (!q) return {0, ""};
        I type = 0;
        if (*q == Quantity::temperature) type = kTemperature;
        if (*q == Quantity::molar_flow) type = kMoleFlow;
        if (*q == Quantity::mass_flow) type = kMassFlow;
        if (*q == Quantity::duty) type = kDuty;
        if (*q == Quantity::temperature_difference) type = kTemperatureDifference;
        if (*q == Quantity::pressure) type = kPressure;
        return {type, type == 0 ? std::string() : engine::unit_label(type)};
    };
    const auto value = [](I type, double v) { return type == 0 ? v : engine::report_value(type, v); };
    for (const SpecificationResult& e : s.specifications) {
        const auto [type, unit] = unit_of(e.quantity);
        std::snprintf(line, sizeof line, " %-28.28s %-24.24s %-10.10s %s %s", e.name.c_str(), upper(e.kind).c_str(),
                      unit.c_str(), number(value(type, e.target), 12, 6).c_str(),
                      e.achieved ? number(value(type, *e.achieved), 12, 6).c_str() : "      VARIED");
        put(line);
        if (!e.varied.empty()) {
            const auto [vtype, vunit] = unit_of(e.varied_quantity);
            std::snprintf(line, sizeof line, "   VARYING %-28.28s FOUND %s %s", e.varied.c_str(),
                          e.found ? number(value(vtype, *e.found), 12, 6).c_str() : "           -", vunit.c_str());
            put(line);
        }
    }
    put(" ");
    const std::string q = engine::unit_label(kDuty);
    const auto ratio = [&](const char* what, const std::optional<double>& v) {
        if (v) put(std::string(" ") + what + number(*v, 12, 6));
    };
    ratio("REFLUX RATIO              ", s.reflux_ratio);
    ratio("BOILUP RATIO              ", s.boilup_ratio);
    if (s.condenser_duty)
        put(" CONDENSER DUTY            " + number(engine::report_value(kDuty, *s.condenser_duty), 12, 3) + " " + q);
    if (s.reboiler_duty)
        put(" REBOILER DUTY             " + number(engine::report_value(kDuty, *s.reboiler_duty), 12, 3) + " " + q);

    const BalanceClosure& b = s.balance;
    put(" ");
    put(" OVERALL BALANCE                            IN          OUT   RELATIVE IMBALANCE");
    double in = 0, out = 0;
    for (std::size_t i = 0; i < b.component_in.size(); ++i) in += b.component_in[i], out += b.component_out[i];
    const auto row = [&](const std::string& what, I type, double i, double o, double rel) {
        char l[160];
        std::snprintf(l, sizeof l, " %-32.32s %12s %12s %12.3E", what.c_str(), number(engine::report_value(type, i), 12, 3).c_str(),
                      number(engine::report_value(type, o), 12, 3).c_str(), rel);
        put(l);
    };
    row("MOLES " + engine::unit_label(kMoleFlow) + " (WORST COMPONENT)", kMoleFlow, in, out, b.component);
    row("MASS " + engine::unit_label(kMassFlow), kMassFlow, b.mass_in, b.mass_out, b.mass);
    if (b.energy) row("ENERGY " + q, kDuty, *b.energy_in, *b.energy_out, *b.energy);
    else put(" ENERGY: NOT FORMED (A PROPERTY CALL FAILED)");
}

}  // namespace

StageProfiles stage_profiles(const Case& c, const ColumnResult& r) {
    const std::size_t n = r.stages.size(), nc = c.components.size();
    StageProfiles s;
    s.k.assign(n, Vector(nc, kRmiss));
    s.hl.assign(n, kRmiss);
    s.hv.assign(n, kRmiss);
    s.feed_liquid.assign(n, 0.0);
    s.feed_vapour.assign(n, 0.0);
    s.product_liquid.assign(n, 0.0);
    s.product_vapour.assign(n, 0.0);
    const Properties props(c);
    const int water = c.free_water ? component_index(c, c.free_water->component) : 0;
    for (std::size_t j = 0; j < n; ++j) {
        const StageResult& st = r.stages[j];
        Vector k;
        if (props.k_values(st.t, st.p, st.x, st.y, k)) {
            // Water in a free-water column takes the water monitor's K-value.
            if (water > 0 && !props.dissolved_water_k(st.t, st.p, st.x, k[at(water - 1)])) k[at(water - 1)] = kRmiss;
            s.k[j] = k;
        }
        double h = 0;
        if (props.enthalpy(Phase::liquid, st.t, st.p, st.x, h)) s.hl[j] = h;
        if (props.enthalpy(Phase::vapour, st.t, st.p, st.y, h)) s.hv[j] = h;
        s.product_liquid[j] = st.wl + st.free_water;
        s.product_vapour[j] = st.wv;
    }
    // A section's bottom liquid leaves the column; the main section's top
    // vapour is its vapour product.
    int first = 1;
    for (std::size_t sec = 0; sec < c.sections.size(); ++sec) {
        const int last = first + c.sections[sec].stages - 1;
        if (last >= 1 && static_cast<std::size_t>(last) <= n) s.product_liquid[at(last - 1)] += r.stages[at(last - 1)].l;
        if (sec == 0 && n > 0) s.product_vapour[0] += r.stages[0].v;
        first = last + 1;
    }
    const std::vector<double> mw = component_molar_masses(c);
    for (const Feed& f : c.feeds) {
        const int j = global_stage(c, f.stage);
        if (j < 1 || static_cast<std::size_t>(j) > n) continue;
        const FeedState fs = flash_feed(c, f, f.pressure.value_or(r.stages[at(j - 1)].p));
        const double flow = feed_moles(f, mw);
        const double vf = fs.ok ? fs.vapour_fraction : 0.0;
        s.feed_liquid[at(j - 1)] += flow * (1.0 - vf);
        s.feed_vapour[at(j - 1)] += flow * vf;
    }
    return s;
}

namespace {

// The value the solve found for the quantity a design specification varies:
// an operating specification of the column (an end duty among them), a
// heater's duty, a side draw's or pumparound's rate.
void find_varied(const Case& c, const ColumnResult& r, const ColumnSummary& sum, SpecificationResult& out) {
    const StageResult& top = r.stages.front();
    for (const ColumnSpec& s : c.specifications) {
        if (s.name != out.varied) continue;
        for (const SpecificationResult& e : sum.specifications)
            if (e.name == s.name && e.kind == to_string(s.kind)) out.varied_quantity = e.quantity;
        const auto bottoms = [&] { return r.products.size() > 1 ? r.products[1].flow : 0.0; };
        switch (s.kind) {
            case SpecKind::reflux_ratio: out.found = sum.reflux_ratio; break;
            case SpecKind::boilup_ratio: out.found = sum.boilup_ratio; break;
            case SpecKind::reflux_rate: out.found = top.organic_liquid(); break;
            case SpecKind::distillate_rate: out.found = top.v + top.wl; break;
            case SpecKind::vapour_distillate_rate: out.found = top.v; break;
            case SpecKind::bottoms_rate: out.found = bottoms(); break;
            case SpecKind::condenser_duty: out.found = sum.condenser_duty; break;
            case SpecKind::reboiler_duty: out.found = sum.reboiler_duty; break;
            default: break;
        }
        // A varied rate on mass basis is given as a molar flow.
        if (out.varied_quantity == Quantity::mass_flow) out.varied_quantity = Quantity::molar_flow;
    }
    for (const DutyResult& d : r.duties)
        if (d.name == out.varied) out.found = d.value, out.varied_quantity = Quantity::duty;
    for (const SideDraw& d : c.side_draws)
        for (const ProductResult& p : r.products)
            if (d.name == out.varied && p.name == d.name) out.found = p.flow, out.varied_quantity = Quantity::molar_flow;
    for (const AttachedResult& a : r.attached)
        if (a.name == out.varied) out.found = a.rate, out.varied_quantity = Quantity::molar_flow;
}

double mass_of(const std::vector<double>& z, const std::vector<double>& mw) {
    double m = 0;
    for (std::size_t i = 0; i < z.size() && i < mw.size(); ++i) m += z[i] * mw[i];
    return m;
}

}  // namespace

ColumnSummary summarise(const Case& c, const ColumnResult& r) {
    ColumnSummary sum;
    const std::size_t nc = c.components.size();
    if (r.stages.empty()) return sum;
    const std::vector<double> mw = component_molar_masses(c);
    const Properties props(c);
    const StageResult& top = r.stages.front();
    const StageResult& bottom = r.stages[at(c.sections.front().stages - 1)];
    const double distillate = top.v + top.wl;
    if (c.condenser != CondenserKind::none) {
        if (distillate > 0) sum.reflux_ratio = top.organic_liquid() / distillate;
        sum.condenser_duty = top.q;
    }
    if (c.reboiler) {
        if (bottom.l > 0) sum.boilup_ratio = bottom.v / bottom.l;
        sum.reboiler_duty = bottom.q;
    }

    // Targets and achieved values in one table: the operating
    // specifications as the converged-state check evaluates them, then the
    // design specifications with the achieved value and found varied
    // quantity of the solve that met them (the column solver's evaluation).
    const CheckReport check = check_converged_state(c, r);
    std::size_t k = 0;
    const auto take = [&](const ColumnSpec& s) {
        SpecificationResult e;
        e.name = s.name;
        e.kind = to_string(s.kind);
        e.quantity = spec_quantity(s);
        e.target = s.value;
        if (k < check.specifications.size() && check.specifications[k].evaluated)
            e.achieved = check.specifications[k].actual;
        ++k;
        return e;
    };
    for (const ColumnSpec& s : c.specifications) sum.specifications.push_back(take(s));
    for (std::size_t d = 0; d < c.design_specifications.size(); ++d) {
        const DesignSpecification& spec = c.design_specifications[d];
        SpecificationResult e = take(spec.target);
        e.varied = spec.vary;
        if (d < r.design.size()) e.achieved = r.design[d].achieved;
        sum.specifications.push_back(e);
    }
    for (std::size_t d = 0; d < sum.specifications.size(); ++d) {
        SpecificationResult& e = sum.specifications[d];
        if (e.varied.empty()) continue;
        find_varied(c, r, sum, e);
        // Whole solves held the varied quantity at the value they found, in
        // the unit of its slot (a feed's flow among them).
        const std::size_t m = d - c.specifications.size();
        Case scratch = c;
        if (r.trial_solves > 0 && m < r.design.size())
            if (const std::optional<VariedSlot> slot = varied_slot(scratch, e.varied)) {
                e.found = r.design[m].found;
                e.varied_quantity = slot->unit != nullptr ? std::optional<Quantity>(slot->unit->quantity) : std::nullopt;
            }
    }

    // Feeds at their own conditions, at the pressure of their stage unless
    // given.
    BalanceClosure& b = sum.balance;
    b.component_in.assign(nc, 0.0);
    b.component_out.assign(nc, 0.0);
    double energy_in = 0, energy_out = 0, duties = 0;
    bool energy = true;
    for (const Feed& f : c.feeds) {
        const int j = global_stage(c, f.stage);
        StreamSummary s;
        s.name = f.name;
        s.stage = j;
        s.p = f.pressure.value_or(r.stages[at(j - 1)].p);
        const FeedState fs = flash_feed(c, f, s.p);
        s.flow = feed_moles(f, mw);
        s.composition = f.composition;
        s.mass_flow = s.flow * mass_of(f.composition, mw);
        s.t = fs.t;
        s.vapour_fraction = fs.vapour_fraction;
        if (fs.ok) s.enthalpy = fs.enthalpy();
        energy = energy && fs.ok;
        if (s.enthalpy) energy_in += s.flow * *s.enthalpy;
        for (std::size_t i = 0; i < nc; ++i) b.component_in[i] += s.flow * f.composition[i];
        b.mass_in += s.mass_flow;
        sum.feeds.push_back(std::move(s));
    }
    // Products at the state of their stage; attached streams that leave the
    // column are products too.
    const auto leave = [&](const std::string& name, int stage, Phase phase, double flow,
                           const std::vector<double>& z) {
        const StageResult& st = r.stages[at(stage - 1)];
        StreamSummary s;
        s.name = name;
        s.stage = stage;
        s.vapour_fraction = phase == Phase::vapour ? 1.0 : 0.0;
        s.t = st.t;
        s.p = st.p;
        s.flow = flow;
        s.composition = z;
        s.mass_flow = flow * mass_of(z, mw);
        double h = 0;
        if (props.enthalpy(phase, st.t, st.p, z, h)) s.enthalpy = h;
        else energy = false;
        if (s.enthalpy) energy_out += flow * h;
        for (std::size_t i = 0; i < nc && i < z.size(); ++i) b.component_out[i] += flow * z[i];
        b.mass_out += s.mass_flow;
        return s;
    };
    for (const ProductResult& p : r.products) {
        // A distillate with vapour and liquid leaves as both phases of the top stage.
        if (p.name == "distillate" && top.v > 0 && top.wl > 0) {
            const StreamSummary v = leave(p.name, p.stage, Phase::vapour, top.v, top.y);
            StreamSummary s = leave(p.name, p.stage, Phase::liquid, top.wl, top.x);
            s.vapour_fraction = top.v / p.flow;
            s.flow = p.flow;
            s.composition = p.composition;
            s.mass_flow += v.mass_flow;
            if (s.enthalpy && v.enthalpy) s.enthalpy = (top.wl * *s.enthalpy + top.v * *v.enthalpy) / p.flow;
            sum.products.push_back(std::move(s));
            continue;
        }
        sum.products.push_back(leave(p.name, p.stage, p.phase, p.flow, p.composition));
    }
    for (const AttachedResult& a : r.attached) {
        if (a.to) {
            duties += std::abs(a.duty);
            energy_in += a.duty;
            continue;
        }
        const StageResult& st = r.stages[at(a.from - 1)];
        sum.products.push_back(leave(a.name, a.from, a.phase, a.rate, a.phase == Phase::liquid ? st.x : st.y));
        // Heat added to a stream that leaves stays with it.
        energy_in += a.duty;
        energy_out += a.duty;
    }
    for (const StageResult& st : r.stages) {
        energy_in += st.q;
        duties += std::abs(st.q);
    }
    for (const DutyResult& d : r.duties)
        if (d.name == "furnace") {
            energy_in += d.value;
            duties += std::abs(d.value);
        }
    double fed = 0;
    for (std::size_t i = 0; i < nc; ++i) fed += b.component_in[i];
    for (std::size_t i = 0; i < nc; ++i)
        b.component = std::max(b.component, std::abs(b.component_in[i] - b.component_out[i]) / std::max(fed, 1e-30));
    b.mass = std::abs(b.mass_in - b.mass_out) / std::max(b.mass_in, 1e-30);
    if (energy) {
        b.energy_in = energy_in;
        b.energy_out = energy_out;
        b.energy = std::abs(energy_in - energy_out) / std::max({std::abs(energy_in), duties, 1e-30});
    }
    return sum;
}

namespace {

// The type of a design target in the summary's single-column
// specification table; 0 for a kind the table has no keyword for.
I summary_spec_type(const Case& c, const ColumnSpec& s) {
    const auto by_basis = [&](I mole, I mass, I vol) {
        return s.basis == FlowBasis::mass ? mass : s.basis == FlowBasis::std_volume ? vol : mole;
    };
    switch (s.kind) {
        case SpecKind::mole_fraction: return by_basis(19, 18, 26);
        case SpecKind::recovery: return by_basis(21, 20, 27);
        case SpecKind::product_rate:
        case SpecKind::component_flow: return by_basis(23, 22, 28);
        case SpecKind::flow_ratio: return by_basis(25, 24, 29);
        case SpecKind::top_temperature:
        case SpecKind::bottom_temperature:
        case SpecKind::stage_temperature: return 5;
        case SpecKind::property: return 6;
        case SpecKind::property_difference: return 7;
        case SpecKind::property_ratio: return 8;
        case SpecKind::boilup_ratio: return 14;
        case SpecKind::boilup_rate: return by_basis(12, 39, 12);
        case SpecKind::duty:
            if (s.stage && global_stage(c, *s.stage) == 1) return 15;
            if (s.stage && global_stage(c, *s.stage) == c.sections.front().stages) return 16;
            return 0;
        default: return 0;
    }
}

// The type of a varied quantity in the single-column table and its
// qualifier (a stage, or a pumparound's number); 0 for one the table has
// no description for (a feed's flow, a side stripper's rate).
std::pair<I, I> summary_varied_type(const Case& c, const std::string& name, bool mass) {
    for (const ColumnSpec& s : c.specifications) {
        if (s.name != name) continue;
        switch (s.kind) {
            case SpecKind::reflux_ratio: return {6, 0};
            case SpecKind::boilup_ratio: return {7, 0};
            case SpecKind::reflux_rate: return {mass ? 30 : 8, 0};
            case SpecKind::distillate_rate:
            case SpecKind::vapour_distillate_rate: return {mass ? 32 : 10, 0};
            case SpecKind::bottoms_rate: return {mass ? 33 : 11, 0};
            case SpecKind::condenser_duty: return {12, 0};
            case SpecKind::reboiler_duty: return {13, 0};
            default: return {0, 0};
        }
    }
    for (const Heater& h : c.heaters)
        if (h.name == name) return {3, global_stage(c, h.stage)};
    for (const SideDraw& d : c.side_draws)
        if (d.name == name) {
            const bool liquid = d.phase == Phase::liquid;
            return {mass ? (liquid ? 43 : 44) : (liquid ? 1 : 2), global_stage(c, d.stage)};
        }
    for (std::size_t k = 0; k < c.pumparounds.size(); ++k)
        if (c.pumparounds[k].name == name) return {mass ? 57 : 56, static_cast<I>(k + 1)};
    return {0, 0};
}

// The design specifications with their varied quantities, in SI units.
std::vector<summary::DesignSpecResult> summary_design(const Case& c, const ColumnResult& r) {
    std::vector<summary::DesignSpecResult> out;
    if (!r.summary) return out;
    const std::size_t first = c.specifications.size();
    for (std::size_t k = 0; k < c.design_specifications.size(); ++k) {
        const DesignSpecification& d = c.design_specifications[k];
        const ColumnSpec& s = d.target;
        const SpecificationResult* e =
            first + k < r.summary->specifications.size() ? &r.summary->specifications[first + k] : nullptr;
        summary::DesignSpecResult x;
        x.spec_type = summary_spec_type(c, s);
        x.target = s.value;
        x.achieved = e != nullptr && e->achieved ? *e->achieved : kRmiss;
        if (s.stage) {
            x.stage = global_stage(c, *s.stage);
            x.phase = s.phase == Phase::vapour ? 1 : 0;
        } else {
            for (const ProductResult& p : r.products)
                if (p.name == s.product) x.stage = p.stage, x.phase = p.phase == Phase::vapour ? 1 : 0;
        }
        if (s.base.stage) {
            x.base_stage = global_stage(c, *s.base.stage);
            x.base_phase = s.base.phase == Phase::vapour ? 1 : 0;
        }
        x.components.assign(s.components.begin(), s.components.end());
        x.base_components.assign(s.base.components.begin(), s.base.components.end());
        const bool mass = e != nullptr && e->varied_quantity == Quantity::mass_flow;
        std::tie(x.varied_type, x.varied_qualifier) = summary_varied_type(c, d.vary, mass);
        x.found = e != nullptr && e->found ? *e->found : kRmiss;
        Case scratch = c;
        if (const std::optional<VariedSlot> slot = varied_slot(scratch, d.vary)) {
            // The bounds are in the case file's units.
            const auto internal = [&](double v) { return slot->unit != nullptr ? to_internal(*slot->unit, v) : v; };
            if (d.lower) x.lower = internal(*d.lower);
            if (d.upper) x.upper = internal(*d.upper);
        }
        out.push_back(x);
    }
    return out;
}

}  // namespace

bool write_summary(const Case& c, const ColumnResult& r, const StageProfiles& s, const std::string& path) {
    const std::size_t n = r.stages.size(), nc = c.components.size();
    summary::ColumnResults cr;
    cr.stages = static_cast<I>(n);
    for (std::size_t i = 1; i <= nc; ++i) cr.components.push_back(static_cast<I>(i));
    for (std::size_t j = 0; j < n; ++j) {
        const StageResult& st = r.stages[j];
        cr.temperature.push_back(st.t);
        cr.pressure.push_back(st.p);
        cr.duty.push_back(st.q);
        cr.liquid_flow.push_back(st.l);
        cr.vapour_flow.push_back(st.v);
        for (std::size_t i = 0; i < nc; ++i) {
            cr.liquid_fraction.push_back(st.x[i]);
            cr.vapour_fraction.push_back(st.y[i]);
            cr.k_value.push_back(s.k[j][i]);
        }
    }
    cr.design = summary_design(c, r);
    DMS_RPTGLB.flow_factor = 1.0;
    if (!summary::write_column_results(cr)) return false;
    write_internals_summary(r, cr.handle);
    write_sizing_rating_summary(c, r, cr.handle);
    return engine::write_summary_file(path);
}

namespace {

// The stage pages of one section: its stages numbered from 1 at its top,
// `first` its first global stage (from 0).
void write_section_pages(const Case& c, const ColumnResult& r, const StageProfiles& s, I first, I n) {
    const I nc = static_cast<I>(c.components.size());
    report::ProfileReportCall call;
    call.nstg = call.nrow = n;
    call.nc = nc;
    call.model = 1113;
    call.iform = 2;
    call.ioff = 1;
    call.size_arrays();
    for (I j = 1; j <= n; ++j) call.istg[at(j - 1)] = j;
    for (I i = 1; i <= nc; ++i) call.idx[at(i - 1)] = i;
    for (const I w : kReportOptionWords) call.iopt[at(w - 1)] = 1;
    for (std::size_t slot = 0; slot < 25; ++slot) {
        std::string label = kUnitSlotTypes[slot] == 0 ? std::string() : engine::unit_label(kUnitSlotTypes[slot]);
        label.resize(16, ' ');
        for (std::size_t w = 0; w < 4; ++w)
            call.unitlb[slot * 4 + w] = TextWord::of(std::string_view(label).substr(w * 4, 4));
    }
    for (I j = 0; j < n; ++j) {
        const StageResult& st = r.stages[at(first + j)];
        const std::size_t u = at(first + j), v = at(j);
        // The pages print what they are given under the labels above: the
        // values go in the report's units.
        const auto in = [](I type, double v) { return engine::report_value(type, v); };
        call.tl[v] = in(kTemperature, st.t);
        call.p[v] = in(kPressure, st.p);
        call.fl[v] = in(kMoleFlow, st.l);
        call.fv[v] = in(kMoleFlow, st.v);
        call.hl[v] = in(kMolarEnthalpy, s.hl[u]);
        call.hv[v] = in(kMolarEnthalpy, s.hv[u]);
        call.q[v] = in(kDuty, st.q);
        call.feedl[v] = in(kMoleFlow, s.feed_liquid[u]);
        call.feedv[v] = in(kMoleFlow, s.feed_vapour[u]);
        call.prodl[v] = in(kMoleFlow, s.product_liquid[u]);
        call.prodv[v] = in(kMoleFlow, s.product_vapour[u]);
        for (I i = 0; i < nc; ++i) {
            const std::size_t e = at(i + j * nc);
            call.x[e] = st.x[at(i)];
            call.y[e] = st.y[at(i)];
            call.k[e] = s.k[u][at(i)];
        }
    }
    DMS_RPTGLB.flow_factor = 1.0;
    call.write();
}

}  // namespace

void write_report(const Case& c, const ColumnResult& r, const StageProfiles& s, const std::string& path,
                  const std::string& case_file) {
    const I n = static_cast<I>(r.stages.size());
    engine::route_unit_to_file(engine::kReportUnit, path);
    engine::set_report_heading(c.title.empty() ? case_file : c.title);
    write_first_page(c, r, case_file);
    // Each section's stage tables on pages of their own, under its name.
    I first = 0;
    for (const Section& sec : c.sections) {
        const I count = std::min<I>(sec.stages, n - first);
        if (count <= 0) break;
        report::reserve_lines(1, kNewPage);
        write_line(engine::kReportUnit, " SECTION " + upper(sec.name) + ": STAGES 1 TO " + std::to_string(count) +
                                            ", NUMBERED FROM ITS TOP");
        write_section_pages(c, r, s, first, count);
        first += count;
    }
    write_named_streams(c, r);
    // The free water of the stages, after the profile pages: decanted (a
    // product) or going on with the stage's liquid.
    bool heading = false;
    for (I j = 0; j < n; ++j) {
        const StageResult& st = r.stages[at(j)];
        if (!(st.free_water > 0.0) && !(st.liquid_free_water > 0.0)) continue;
        if (!heading) {
            const std::string unit = engine::unit_label(kMoleFlow);
            write_line(engine::kReportUnit, "");
            write_line(engine::kReportUnit, " FREE WATER (" + unit + ")");
            write_line(engine::kReportUnit, " STAGE                DECANTED    IN LIQUID");
            heading = true;
        }
        write_line(engine::kReportUnit, " " + stage_text(c, static_cast<int>(j + 1)) + " " +
                                            number(engine::report_value(kMoleFlow, st.free_water), 12, 4) + " " +
                                            number(engine::report_value(kMoleFlow, st.liquid_free_water), 12, 4));
    }
    write_internals_pages(c, r);
    engine::route_unit_to_file(engine::kReportUnit, "");   // closes the file: the pages are complete
}

engine::PlotEntry stage_plot(std::int64_t type, const std::string& title, const std::string& description,
                            std::size_t stages) {
    engine::PlotEntry e;
    e.type = type;
    e.title = title;
    e.xtitle = "Stage";
    e.description = description;
    for (std::size_t j = 1; j <= stages; ++j) e.x.push_back(static_cast<double>(j));
    return e;
}

namespace {

// The plot option array of the profile plot driver for one column section,
// laid out for the tray-column model code: the word at a slot holds the start
// of its per-request values, which follow in the array.
class PlotOptions {
public:
    // Option slots of the tray-column model code.
    enum Slot : I {
        kFileOption = 393, kProperties = 394, kLiquidIds = 395, kVapourIds = 398, kKValueIds = 399,
        kBasis = 405, kDescription = 406, kReport = 407, kFile = 408, kYScale = 409, kStageOrder = 413, kCount = 414,
    };
    static constexpr I kModel = 2;

    // Every slot starts pointing at a run of zeros, so that an option not set
    // reads 0 for each request (and a list option no entries).
    PlotOptions() : w_(kFirstFree - 1 + kZeros, 0) {
        for (I k = 0; k < kFirstFree - 1; ++k) w_[at(k)] = kFirstFree;
    }
    // Per-request values of a one-word option.
    void set(I slot, const std::vector<I>& values) {
        w_[at(slot - 1)] = next();
        for (const I v : values) w_.push_back(v);
    }
    // Per-request (count, start) pairs of a list option whose items take
    // `words` words each.
    void set_lists(I slot, const std::vector<std::vector<Word>>& lists, std::size_t words) {
        std::vector<std::pair<I, I>> pairs;
        for (const std::vector<Word>& list : lists) {
            pairs.push_back({static_cast<I>(list.size() / words), next()});
            for (const Word& word : list) w_.push_back(word.i);
        }
        w_[at(slot - 1)] = next();
        for (const auto& [n, start] : pairs) {
            w_.push_back(n);
            w_.push_back(start);
        }
    }
    void set_word(I slot, I value) { w_[at(slot - 1)] = value; }
    const I* data() const { return w_.data(); }

private:
    static constexpr I kFirstFree = 500, kZeros = 16;
    I next() const { return static_cast<I>(w_.size()) + 1; }
    std::vector<I> w_;
};

// The profile plot requests of a section: the profiles (temperature,
// pressure, liquid and vapour flows) and the phase compositions on a linear
// axis; the K-values on a log axis, which their plot-file option word (3,
// the y-scale option's code for a log axis) tells the pictures.
constexpr I kProfileCodes[] = {2, 3, 4, 5};
constexpr I kLogAxis = 3;

// Draws the profile plots of every section of the column into the plot file
// through the profile plot driver: one call per section, its stages numbered
// from its top and its name in each plot's description.
void draw_profile_plots(const Case& c, const ColumnResult& r) {
    const I nc = static_cast<I>(c.components.size());
    if (DMS_PPCTBL.table_record == 0) engine::set_column_component_table();
    // The engine's component IDs, word for word as the driver compares them.
    std::vector<Word> ids;
    for (I k = 1; k <= 2 * nc; ++k) ids.push_back(DMS_PLEX[DMS_IPOFF4.component_ids + k - 1]);
    std::vector<I> idx(at(nc));
    for (I k = 1; k <= nc; ++k) idx[at(k - 1)] = k;
    TextWord unitlb[6];
    const std::string t = engine::unit_label(kTemperature), p = engine::unit_label(kPressure) + "        ";
    unitlb[0] = TextWord::of(t.substr(0, std::min<std::size_t>(t.size(), 4)));
    unitlb[4] = TextWord::of(std::string_view(p).substr(0, 4));
    unitlb[5] = TextWord::of(std::string_view(p).substr(4, 4));

    I first = 0;
    for (std::size_t sec = 0; sec < c.sections.size(); ++sec) {
        const I n = std::min<I>(c.sections[sec].stages, static_cast<I>(r.stages.size()) - first);
        if (n <= 0) break;
        Vector tp, pp, fl, fv, zero(at(n), 0.0), x, y;
        for (I j = first; j < first + n; ++j) {
            const StageResult& st = r.stages[at(j)];
            tp.push_back(engine::report_value(kTemperature, st.t));
            pp.push_back(engine::report_value(kPressure, st.p));
            fl.push_back(st.l);
            fv.push_back(st.v);
            for (I i = 0; i < nc; ++i) {
                x.push_back(st.x[at(i)]);
                y.push_back(st.y[at(i)]);
            }
        }
        // The section's name as the description of its plots (13 words).
        std::vector<Word> desc(13, Word{.t = TextWord::of("")});
        const std::string name = upper(c.sections[sec].name).substr(0, 52);
        for (std::size_t w = 0; w * 4 < name.size(); ++w) desc[w].t = TextWord::of(std::string_view(name).substr(w * 4, 4));
        const I record = engine::add_record(desc);

        PlotOptions o;
        o.set_word(PlotOptions::kCount, 2);
        o.set(PlotOptions::kFileOption, {0, kLogAxis});
        o.set(PlotOptions::kYScale, {0, kLogAxis});
        o.set(PlotOptions::kReport, {0, 0});
        o.set(PlotOptions::kFile, {1, 1});
        o.set(PlotOptions::kBasis, {1, 1});
        o.set(PlotOptions::kStageOrder, {0, 0});
        o.set(PlotOptions::kDescription, {record, record});
        std::vector<Word> codes;
        for (const I code : kProfileCodes) codes.push_back(Word{.i = code});
        o.set_lists(PlotOptions::kProperties, {codes, {}}, 1);
        o.set_lists(PlotOptions::kLiquidIds, {ids, {}}, 2);
        o.set_lists(PlotOptions::kVapourIds, {ids, {}}, 2);
        o.set_lists(PlotOptions::kKValueIds, {{}, ids}, 2);
        const Word unused{};
        const I handle = 0, icol = static_cast<I>(sec) + 1, nphase = 2;
        DU_RDPLOT(n, nc, nphase, tp.data(), pp.data(), fl.data(), zero.data(), zero.data(), fv.data(), x.data(),
                  x.data(), x.data(), y.data(), unused, unused, unused, o.data(), unused, idx.data(), unitlb,
                  PlotOptions::kModel, handle, icol);
        first += n;
    }
}

}  // namespace

namespace {

// The engine's report service shows values in the unit set the case is
// written in for as long as the outputs are written, then in SI again. A
// case whose units start from no named set is shown in SI.
class CaseReportUnits {
public:
    explicit CaseReportUnits(const UnitSet& units) {
        if (units.name == "metric") engine::set_report_units(engine::UnitSet::metric);
        else if (units.name == "field") engine::set_report_units(engine::UnitSet::english);
        else engine::set_report_units(engine::UnitSet::si);
    }
    ~CaseReportUnits() { engine::set_report_units(engine::UnitSet::si); }
    CaseReportUnits(const CaseReportUnits&) = delete;
    CaseReportUnits& operator=(const CaseReportUnits&) = delete;
};

}  // namespace

SolvedOutputs write_solved_outputs(const Case& c, const ColumnResult& r, const std::string& dir,
                                   const std::string& stem, std::ostream& note, const std::string& case_file) {
    const CaseReportUnits units(c.units);
    const std::filesystem::path d(dir);
    SolvedOutputs o;
    o.report = (d / (stem + ".rep")).string();
    o.summary = (d / (stem + ".summary")).string();
    o.plots = (d / (stem + ".plots")).string();
    const StageProfiles profiles = stage_profiles(c, r);
    write_report(c, r, profiles, o.report, case_file);
    o.summary_written = write_summary(c, r, profiles, o.summary);
    if (!o.summary_written) note << "ducol: cannot write the results summary " << o.summary << "\n";
    draw_profile_plots(c, r);
    for (engine::PlotEntry& p : internals_plots(c, r))
        if (!engine::add_plot_file_entry(std::move(p))) note << "ducol: a tray or packing plot does not fit the plot file\n";
    o.pictures = write_plots(o.plots, dir, note).files;
    return o;
}

bool remove_solve_outputs(const std::string& dir, const std::string& stem, std::ostream& note) {
    namespace fs = std::filesystem;
    std::vector<fs::path> doomed;
    for (const char* suffix : {".diag", ".rep", ".results.json", ".profile.csv", ".summary", ".plots"})
        doomed.push_back(fs::path(dir) / (stem + suffix));
    // The pictures: <stem>_<n>.svg, n a number.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string(), head = stem + "_", tail = ".svg";
        if (name.size() <= head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail)) continue;
        const std::string n = name.substr(head.size(), name.size() - head.size() - tail.size());
        if (std::all_of(n.begin(), n.end(), [](unsigned char ch) { return std::isdigit(ch) != 0; }))
            doomed.push_back(it->path());
    }
    bool removed = true;
    for (const fs::path& f : doomed) {
        fs::remove(f, ec);
        if (ec) {
            note << "ducol: cannot remove the earlier output " << f.string() << ": " << ec.message() << "\n";
            removed = false;
        }
    }
    return removed;
}

void write_unconverged_report(const Case& c, const std::string& path, const std::string& case_file,
                              const std::string& status, const std::vector<std::string>& why) {
    // Closes what the solve routed to the report first, so that nothing of
    // it is flushed into the new file.
    engine::route_unit_to_file(engine::kReportUnit, "");
    engine::route_unit_to_file(engine::kReportUnit, path);
    const auto put = [](const std::string& text) { write_line(engine::kReportUnit, text); };
    put(" COLUMN: " + (c.title.empty() ? std::string("(untitled)") : c.title));
    if (!case_file.empty()) put(" CASE FILE: " + case_file);
    put(" STATUS: " + status);
    put(" NO PROFILE PAGES, RESULTS SUMMARY OR PLOTS ARE WRITTEN FOR A COLUMN NOT SOLVED");
    if (!why.empty()) {
        put(" ");
        put(" NOTES");
        for (const std::string& line : why) put(" " + line);
    }
    engine::route_unit_to_file(engine::kReportUnit, "");
}

}  // namespace ducol::host
