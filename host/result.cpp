#include "host/result.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "host/units.h"
#include "host/varied.h"

namespace ducol::host {
namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

ordered composition_json(const Case& c, const std::vector<double>& z) {
    ordered o = ordered::object();
    for (std::size_t i = 0; i < c.components.size() && i < z.size(); ++i) o[c.components[i].id] = z[i];
    return o;
}

ordered stage_json(const Case& c, int global) {
    const StageRef s = stage_ref(c, global);
    return ordered{{"section", c.sections[static_cast<std::size_t>(s.section - 1)].name},
                   {"stage", s.stage}};
}

const char* phase_word(Phase p) { return p == Phase::liquid ? "liquid" : "vapour"; }

// The sections of trays and packing, and each rated stage's hydraulics in its
// stage object: fraction of flood, pressure drop, downcomer backup, height
// over the weir, the froth densities on the tray and in the downcomer and the
// approach to the system limit (trays), or pressure drop per height (packing).
void internals_json(const Case& c, const ColumnResult& r, ordered& out) {
    if (r.internals.empty()) return;
    const UnitSet& u = c.units;
    const auto P = [&](double v) { return from_internal(u.pressure, v); };
    const auto L = [&](double v) { return from_internal(u.length, v); };
    out["units"]["length"] = u.length.name;
    ordered list = ordered::array();
    for (const InternalsResult& s : r.internals) {
        ordered o{{"name", s.name}, {"kind", s.packed ? "packing" : "trays"},
                  {"first_stage", stage_json(c, s.first_stage)}, {"last_stage", stage_json(c, s.last_stage)},
                  {"diameter", L(s.diameter)}, {"sized", s.sized}};
        if (s.sized) o["design_flood_fraction"] = s.design_flood_fraction;
        o[s.packed ? "packed_height" : "tray_height"] = L(s.height);
        double drop = 0.0, flood = 0.0;
        for (const StageRatingResult& st : s.stages) {
            drop += st.pressure_drop;
            flood = std::max(flood, st.flood_fraction);
            ordered h{{"internals", s.name}, {"flood_fraction", st.flood_fraction},
                      {"pressure_drop", P(st.pressure_drop)}};
            if (s.packed) h["pressure_drop_per_height"] = P(st.drop_per_height) / from_internal(u.length, 1.0);
            else {
                h["downcomer_backup"] = st.downcomer_backup;
                h["height_over_weir"] = L(st.weir_crest);
                h["tray_froth_density"] = st.tray_froth_density;
                h["downcomer_froth_density"] = st.downcomer_froth_density;
                h["system_limit_approach"] = st.system_limit_approach;
            }
            out["stages"][static_cast<std::size_t>(st.stage - 1)]["hydraulics"] = h;
        }
        o["max_flood_fraction"] = flood;
        o["pressure_drop"] = P(drop);
        o["status"] = s.status == 0 ? "rated" : s.status > 0 ? "flooded" : "not rated";
        list.push_back(o);
    }
    out["internals"] = list;
}

// What to try after a failed solve, by column status.
const char* what_to_try(int status) {
    switch (status) {
        case -1: return "check the feeds' conditions and compositions, or give stage temperature estimates";
        case -3: return "raise solver.max_outside_iterations, give estimates of stage temperatures and flows, "
                        "or check that the specifications can be met together";
        case -4: return "check that the specifications are feasible (no product larger than the feed), "
                        "or give estimates";
        case -5: return "check the duties and specifications for a stage left without liquid or vapour";
        case -6: return "give estimates of stage temperatures and flows, or try solver.inside_method \"newton\"";
        case -7: return "give the side section's bottom product rate";
        case -8: return "lower the distillate and side-draw rates: nothing would be left for the bottoms";
        case -9: return "check the top product's vapour-fraction specification";
        case -11: return "check the quantity each design specification varies: it does not move its target";
        case -12: return "raise solver.max_inside_iterations";
        case -14: return "check that each specification's product or stage exists and carries flow";
        default: return "see the diagnostic file";
    }
}

// A value in the case's unit of `q` (a ratio or fraction as it is).
double shown(const UnitSet& u, const std::optional<Quantity>& q, double v) {
    return q ? from_internal(u.of(*q), v) : v;
}

ordered optional_json(const std::optional<double>& v) { return v ? ordered(*v) : ordered(nullptr); }

// The summary's fields of the results file: specifications, ratios, end
// duties, feeds and the overall balance.
void summary_json(const Case& c, const ColumnSummary& s, ordered& out) {
    const UnitSet& u = c.units;
    ordered specs = ordered::array();
    for (const SpecificationResult& e : s.specifications) {
        ordered o{{"name", e.name}, {"kind", e.kind}, {"unit", e.quantity ? u.of(*e.quantity).name : ""},
                  {"target", shown(u, e.quantity, e.target)}};
        o["achieved"] = e.achieved ? ordered(shown(u, e.quantity, *e.achieved)) : ordered(nullptr);
        if (!e.varied.empty()) {
            o["varied"] = e.varied;
            o["varied_unit"] = e.varied_quantity ? u.of(*e.varied_quantity).name : "";
            o["found"] = e.found ? ordered(shown(u, e.varied_quantity, *e.found)) : ordered(nullptr);
        }
        specs.push_back(o);
    }
    out["specifications"] = specs;
    out["reflux_ratio"] = optional_json(s.reflux_ratio);
    out["boilup_ratio"] = optional_json(s.boilup_ratio);
    const auto duty = [&](const std::optional<double>& q) {
        return q ? ordered(from_internal(u.duty, *q)) : ordered(nullptr);
    };
    out["condenser_duty"] = duty(s.condenser_duty);
    out["reboiler_duty"] = duty(s.reboiler_duty);
    ordered feeds = ordered::array();
    for (const StreamSummary& f : s.feeds)
        feeds.push_back({{"name", f.name}, {"stage", stage_json(c, f.stage)},
                         {"vapour_fraction", f.vapour_fraction}, {"temperature", from_internal(u.temperature, f.t)},
                         {"pressure", from_internal(u.pressure, f.p)}, {"flow", from_internal(u.molar_flow, f.flow)},
                         {"mass_flow", from_internal(u.mass_flow, f.mass_flow)},
                         {"composition", composition_json(c, f.composition)}});
    out["feeds"] = feeds;
    const BalanceClosure& b = s.balance;
    ordered in = ordered::object(), leaving = ordered::object();
    for (std::size_t i = 0; i < c.components.size() && i < b.component_in.size(); ++i) {
        in[c.components[i].id] = from_internal(u.molar_flow, b.component_in[i]);
        leaving[c.components[i].id] = from_internal(u.molar_flow, b.component_out[i]);
    }
    ordered bal{{"component_in", in}, {"component_out", leaving}, {"component_closure", b.component},
                {"mass_in", from_internal(u.mass_flow, b.mass_in)}, {"mass_out", from_internal(u.mass_flow, b.mass_out)},
                {"mass_closure", b.mass}};
    bal["energy_in"] = duty(b.energy_in);
    bal["energy_out"] = duty(b.energy_out);
    bal["energy_closure"] = optional_json(b.energy);
    out["balance"] = bal;
}

}  // namespace

std::string closing_line(const ColumnResult& r) {
    char time[48];
    std::snprintf(time, sizeof time, "%.3g ms", r.solve_time * 1000.0);
    // After whole solves the iteration counts are the last solve's, the time
    // that of them all.
    std::string last, all = time;
    if (r.trial_solves > 0) {
        std::string varied;
        for (const DesignResult& d : r.design) varied += (varied.empty() ? "\"" : ", \"") + d.vary + "\"";
        last = " in the last of " + std::to_string(r.trial_solves) + " whole solves with " + varied + " fixed";
        all += " in all";
    }
    if (r.status == 0)
        return "converged in " + std::to_string(r.outside_iterations) + " outside and " +
               std::to_string(r.inside_iterations) + " inside iterations" + last + ", " + all;
    return "failed after " + std::to_string(r.outside_iterations) + " outside iterations" + last + " (" + all +
           "): " + r.message + "; try: " + (r.advice.empty() ? std::string(what_to_try(r.status)) : r.advice);
}

std::string results_json(const Case& c, const ColumnResult& r) {
    const UnitSet& u = c.units;
    const auto T = [&](double v) { return from_internal(u.temperature, v); };
    const auto P = [&](double v) { return from_internal(u.pressure, v); };
    const auto N = [&](double v) { return from_internal(u.molar_flow, v); };
    const auto Q = [&](double v) { return from_internal(u.duty, v); };

    ordered out;
    out["title"] = c.title;
    out["units"] = {{"temperature", u.temperature.name}, {"pressure", u.pressure.name},
                    {"molar_flow", u.molar_flow.name}, {"mass_flow", u.mass_flow.name}, {"duty", u.duty.name}};
    out["status"] = {{"code", r.status}, {"message", r.message}};
    out["outside_iterations"] = r.outside_iterations;
    out["inside_iterations"] = r.inside_iterations;
    out["inside_iterations_per_outside"] = r.inside_per_outside;
    out["solve_time_s"] = r.solve_time;
    if (r.summary) summary_json(c, *r.summary, out);
    ordered comps = ordered::array();
    for (const CaseComponent& comp : c.components) comps.push_back(comp.id);
    out["components"] = comps;

    ordered stages = ordered::array();
    for (std::size_t j = 0; j < r.stages.size(); ++j) {
        const StageResult& s = r.stages[j];
        ordered o = stage_json(c, static_cast<int>(j) + 1);
        o["temperature"] = T(s.t);
        o["pressure"] = P(s.p);
        o["liquid"] = N(s.l);
        o["vapour"] = N(s.v);
        o["liquid_draw"] = N(s.wl);
        o["vapour_draw"] = N(s.wv);
        o["duty"] = Q(s.q);
        if (s.free_water != 0.0) o["free_water"] = N(s.free_water);
        if (s.liquid_free_water != 0.0) o["liquid_free_water"] = N(s.liquid_free_water);
        o["x"] = composition_json(c, s.x);
        o["y"] = composition_json(c, s.y);
        stages.push_back(o);
    }
    out["stages"] = stages;

    ordered products = ordered::array();
    for (std::size_t k = 0; k < r.products.size(); ++k) {
        const ProductResult& p = r.products[k];
        ordered o{{"name", p.name}, {"stage", stage_json(c, p.stage)}, {"phase", phase_word(p.phase)},
                  {"flow", N(p.flow)}};
        if (r.summary && k < r.summary->products.size()) {
            o["mass_flow"] = from_internal(u.mass_flow, r.summary->products[k].mass_flow);
            o["vapour_fraction"] = r.summary->products[k].vapour_fraction;
        }
        o["temperature"] = T(p.t);
        o["pressure"] = P(p.p);
        o["composition"] = composition_json(c, p.composition);
        products.push_back(o);
    }
    out["products"] = products;

    ordered duties = ordered::array();
    for (const DutyResult& d : r.duties)
        duties.push_back({{"name", d.name}, {"stage", stage_json(c, d.stage)}, {"value", Q(d.value)}});
    out["duties"] = duties;

    ordered attached = ordered::array();
    for (const AttachedResult& a : r.attached) {
        ordered o{{"name", a.name}, {"from", stage_json(c, a.from)}};
        o["to"] = a.to ? stage_json(c, *a.to) : ordered(nullptr);
        o["phase"] = phase_word(a.phase);
        o["rate"] = N(a.rate);
        o["duty"] = Q(a.duty);
        attached.push_back(o);
    }
    out["attached_streams"] = attached;
    internals_json(c, r, out);
    if (!r.notes.empty()) out["notes"] = r.notes;
    if (r.trial_solves > 0) out["trial_solves"] = r.trial_solves;
    return out.dump(2) + "\n";
}

void write_results_file(const Case& c, const ColumnResult& r, const std::string& file) {
    std::ofstream f(file, std::ios::binary);
    f << results_json(c, r);
    if (!f) throw std::runtime_error("cannot write the results file \"" + file + "\"");
}

std::string profile_csv(const Case& c, const ColumnResult& r, const std::vector<std::vector<double>>& k) {
    const UnitSet& u = c.units;
    std::string out = "stage,section,T (" + std::string(u.temperature.name) + "),P (" + std::string(u.pressure.name) +
                      "),L (" + std::string(u.molar_flow.name) + "),V (" + std::string(u.molar_flow.name) + ")";
    for (const char* head : {"x ", "y ", "K "})
        for (const CaseComponent& comp : c.components) out += "," + std::string(head) + comp.id;
    out += "\n";
    const auto put = [&out](double v) {
        char b[32];
        std::snprintf(b, sizeof b, ",%.10g", v);
        out += b;
    };
    constexpr double kMissing = 1.0e35;   // the engine's missing value and beyond
    for (std::size_t j = 0; j < r.stages.size(); ++j) {
        const StageResult& s = r.stages[j];
        const StageRef ref = stage_ref(c, static_cast<int>(j) + 1);
        out += std::to_string(ref.stage) + "," + c.sections[static_cast<std::size_t>(ref.section - 1)].name;
        put(from_internal(u.temperature, s.t));
        put(from_internal(u.pressure, s.p));
        put(from_internal(u.molar_flow, s.l));
        put(from_internal(u.molar_flow, s.v));
        for (const double v : s.x) put(v);
        for (const double v : s.y) put(v);
        for (std::size_t i = 0; i < c.components.size(); ++i) {
            if (j < k.size() && i < k[j].size() && std::abs(k[j][i]) < kMissing) put(k[j][i]);
            else out += ",";
        }
        out += "\n";
    }
    return out;
}

void write_profile_csv(const Case& c, const ColumnResult& r, const std::vector<std::vector<double>>& k,
                       const std::string& file) {
    std::ofstream f(file, std::ios::binary);
    f << profile_csv(c, r, k);
    if (!f) throw std::runtime_error("cannot write the profile file \"" + file + "\"");
}

namespace {

Unit unit_of(const json& units, const char* key, Quantity q) {
    const std::string name = units.at(key).get<std::string>();
    auto u = find_unit(q, name);
    if (!u) throw std::runtime_error(std::string("results: unknown ") + quantity_name(q) + " unit \"" + name + "\"");
    return *u;
}

int global_of(const Case& c, const json& s) {
    const std::string name = s.at("section").get<std::string>();
    for (std::size_t k = 0; k < c.sections.size(); ++k) {
        if (c.sections[k].name != name) continue;
        const int stage = s.at("stage").get<int>();
        if (stage < 1 || stage > c.sections[k].stages)
            throw std::runtime_error("results: stage " + std::to_string(stage) + " is outside section \"" + name + "\"");
        return global_stage(c, StageRef{static_cast<int>(k) + 1, stage});
    }
    throw std::runtime_error("results: unknown section \"" + name + "\"");
}

std::vector<double> composition_of(const Case& c, const json& o) {
    std::vector<double> z(c.components.size(), 0.0);
    for (const auto& item : o.items()) {
        const int k = component_index(c, item.key());
        if (k == 0) throw std::runtime_error("results: unknown component \"" + item.key() + "\"");
        z[static_cast<std::size_t>(k - 1)] = item.value().get<double>();
    }
    return z;
}

Phase phase_of(const json& p) { return p.get<std::string>() == "vapour" ? Phase::vapour : Phase::liquid; }

}  // namespace

ColumnResult parse_results(const Case& c, const std::string& text) {
    try {
        const json in = json::parse(text);
        const json& units = in.at("units");
        const Unit ut = unit_of(units, "temperature", Quantity::temperature);
        const Unit up = unit_of(units, "pressure", Quantity::pressure);
        const Unit un = unit_of(units, "molar_flow", Quantity::molar_flow);
        const Unit uq = unit_of(units, "duty", Quantity::duty);
        const auto num = [](const json& o, const char* key, const Unit& u) {
            return o.contains(key) ? to_internal(u, o.at(key).get<double>()) : 0.0;
        };

        ColumnResult r;
        r.status = in.at("status").at("code").get<int>();
        r.message = in.at("status").value("message", "");
        r.outside_iterations = in.value("outside_iterations", 0);
        r.inside_iterations = in.value("inside_iterations", 0);
        r.solve_time = in.value("solve_time_s", 0.0);
        r.stages.resize(static_cast<std::size_t>(total_stages(c)));
        std::vector<bool> seen(r.stages.size(), false);
        for (const json& s : in.at("stages")) {
            const int j = global_of(c, s);
            StageResult& st = r.stages[static_cast<std::size_t>(j - 1)];
            seen[static_cast<std::size_t>(j - 1)] = true;
            st.t = num(s, "temperature", ut);
            st.p = num(s, "pressure", up);
            st.l = num(s, "liquid", un);
            st.v = num(s, "vapour", un);
            st.wl = num(s, "liquid_draw", un);
            st.wv = num(s, "vapour_draw", un);
            st.q = num(s, "duty", uq);
            st.free_water = num(s, "free_water", un);
            st.liquid_free_water = num(s, "liquid_free_water", un);
            st.x = composition_of(c, s.at("x"));
            st.y = composition_of(c, s.at("y"));
        }
        for (std::size_t j = 0; j < seen.size(); ++j)
            if (!seen[j]) throw std::runtime_error("results: stage " + std::to_string(j + 1) + " is missing");
        for (const json& p : in.value("products", json::array())) {
            ProductResult pr;
            pr.name = p.at("name").get<std::string>();
            pr.stage = global_of(c, p.at("stage"));
            pr.phase = phase_of(p.at("phase"));
            pr.flow = num(p, "flow", un);
            pr.t = num(p, "temperature", ut);
            pr.p = num(p, "pressure", up);
            pr.composition = composition_of(c, p.at("composition"));
            r.products.push_back(pr);
        }
        for (const json& d : in.value("duties", json::array()))
            r.duties.push_back(DutyResult{d.at("name").get<std::string>(), global_of(c, d.at("stage")),
                                          num(d, "value", uq)});
        for (const json& a : in.value("attached_streams", json::array())) {
            AttachedResult ar;
            ar.name = a.at("name").get<std::string>();
            ar.from = global_of(c, a.at("from"));
            if (a.contains("to") && !a.at("to").is_null()) ar.to = global_of(c, a.at("to"));
            ar.phase = phase_of(a.at("phase"));
            ar.rate = num(a, "rate", un);
            ar.duty = num(a, "duty", uq);
            r.attached.push_back(ar);
        }
        for (const json& n : in.value("notes", json::array())) r.notes.push_back(n.get<std::string>());
        return r;
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("results: ") + e.what());
    }
}

}  // namespace ducol::host
