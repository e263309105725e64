#include "fuzz/column_case.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace ducol::fuzz {

namespace {

using nlohmann::json;

// Databank IDs, light to heavy within each family.
const char* const kDatabank[] = {"C1", "C2", "C3", "IC4", "NC4", "IC5", "NC5", "NC6", "NC7", "NC8",
                                 "NC9", "NC10", "NC12", "NC16", "H2O", "N2", "CO2", "H2S", "C2=", "C3=",
                                 "BENZENE", "TOLUENE", "EBENZENE", "OXYLENE", "MXYLENE", "PXYLENE",
                                 "STYRENE", "CYC6", "METHANOL", "ETHANOL", "1PROPANL", "2PROPANL",
                                 "ACETONE", "ACETACID", "NH3", "H2", "O2", "CO"};

// Values out of the ordinary, in the case's SI units (kmol/h, W, Pa, K):
// zero, tiny and huge. Each caller adds the ones its field allows.
const double kOddFlows[] = {0.0, 1.0e-12, 1.0e-6, 1.0e6, 1.0e12, 1.0e34};
const double kOddDuties[] = {0.0, 1.0e-9, 1.0e12, -1.0e12, 1.0e30, -1.0e30};
const double kOddPressures[] = {1.0, 1.0e3, 5.0e7, 1.0e9, 1.0e30};
const double kOddTemperatures[] = {1.0, 20.0, 1500.0, 5000.0, 1.0e6};
const double kOddRatios[] = {0.0, 1.0e-9, 1.0e3, 1.0e9, 1.0e30};
const double kOddFractions[] = {0.0, 1.0, 1.0e-12, 1.0 - 1.0e-12};
// Values the reader must refuse: negative where a flow cannot be, and the
// magnitudes the library reads as "missing".
const double kBadFlows[] = {-5.0, -1.0e-12, 1.0e300};

struct Names {
    std::vector<std::string> specs, heaters, draws, pumparounds, feeds, strippers;
};

class Generator {
public:
    explicit Generator(Choices& in) : in_(in) {}

    GeneratedCase build() {
        c_["units"] = "SI";
        c_["method"] = in_.flag() ? "ideal" : "peng-robinson";
        if (in_.one_in(8)) c_["title"] = "generated";
        components();
        sections();
        ends();
        feeds();
        side_draws();
        heaters();
        side_sections();
        pumparounds();
        attached_streams();
        furnace();
        free_water();
        specifications();
        design_specifications();
        estimates();
        c_["solver"] = {{"max_outside_iterations", in_.in(1, 50)},
                        {"max_inside_iterations", in_.in(1, 20)},
                        {"tolerance", pick_tolerance()},
                        {"inside_method", in_.flag() ? "newton" : "broyden"},
                        {"diagnostic_level", 0},
                        {"terminal_level", 0}};
        return {c_.dump(), valid_};
    }

private:
    // --- values -----------------------------------------------------------
    // Mostly a value near the typical one; now and then an odd one; rarely
    // one the reader refuses (`positive`: zero is refused too).
    double flow(double typical, bool positive) {
        switch (in_.below(16)) {
            case 14: case 15: {
                const double v = in_.pick(kOddFlows);
                if (positive && v == 0.0) valid_ = false;
                return v;
            }
            case 13:
                valid_ = false;
                return in_.pick(kBadFlows);
            default: return typical * (0.05 + 0.05 * in_.below(40));
        }
    }
    json flow_value(double typical, bool positive) {
        const double v = flow(typical, positive);
        // Now and then a mass flow (about 60 kg/kmol) or another molar unit.
        // The reader refuses a number of 1e35 or more as written.
        const auto written = [&](double w, const char* unit) {
            if (!(std::abs(w) < 1.0e35)) valid_ = false;
            return json{{"value", w}, {"unit", unit}};
        };
        switch (in_.below(12)) {
            case 10: return written(v * 60.0, "kg/h");
            case 11: return written(v / 3600.0, "kmol/s");
            default: return v;
        }
    }
    double duty(double typical) {
        if (in_.one_in(8)) return in_.pick(kOddDuties);
        return typical * (in_.flag() ? 1 : -1) * (0.1 + 0.1 * in_.below(30));
    }
    double temperature(double typical) {
        if (in_.one_in(10)) return in_.pick(kOddTemperatures);
        return std::max(30.0, typical + 10.0 * (in_.below(41) - 20));
    }
    double pressure(double typical) {
        if (in_.one_in(10)) return in_.pick(kOddPressures);
        return typical * (0.1 + 0.1 * in_.below(50));
    }
    double ratio() {
        if (in_.one_in(8)) return in_.pick(kOddRatios);
        return 0.1 * in_.in(1, 60);
    }
    double fraction() {
        if (in_.one_in(6)) return in_.pick(kOddFractions);
        return in_.below(101) / 100.0;
    }
    double pick_tolerance() {
        const double tolerances[] = {1.0e-4, 1.0e-6, 1.0e-10, 1.0e-2};
        return in_.pick(tolerances);
    }

    // --- structure --------------------------------------------------------
    std::string id(int k) const { return ids_[static_cast<std::size_t>(k)]; }
    std::string any_component() { return id(in_.below(static_cast<int>(ids_.size()))); }

    void components() {
        // Sizes in classes, so that small and large cases are both common.
        static const std::pair<int, int> classes[] = {{1, 3}, {2, 8}, {2, 8}, {9, 20}, {21, 50}};
        const auto [lo, hi] = in_.pick(classes);
        const int nc = in_.in(lo, hi);
        const bool wet = in_.one_in(3);
        const int pseudo = nc > 8 && in_.flag() ? in_.in(1, nc / 2) : (in_.one_in(8) ? 1 : 0);
        json list = json::array();
        if (wet) {
            list.push_back("H2O");
            ids_.push_back("H2O");
            has_water_ = true;
        }
        int k = in_.below(static_cast<int>(std::size(kDatabank)));
        const int step = 1 + in_.below(3);
        const int from_bank = std::min(nc - pseudo, static_cast<int>(std::size(kDatabank)));
        for (int tries = 0; static_cast<int>(ids_.size()) < from_bank && tries < 200; ++tries, k += step) {
            const std::string name = kDatabank[k % static_cast<int>(std::size(kDatabank))];
            if (std::find(ids_.begin(), ids_.end(), name) != ids_.end()) continue;
            // Now and then under an ID of the case's own (never water, which
            // free water names by its databank ID).
            if (name != "H2O" && in_.one_in(16)) {
                ids_.push_back("D" + std::to_string(ids_.size() + 1));
                list.push_back({{"id", ids_.back()}, {"databank", name}});
            } else {
                ids_.push_back(name);
                list.push_back(name);
            }
            if (name == "H2O") has_water_ = true;
        }
        // Petroleum pseudo-components fill the rest.
        for (int p = 0; static_cast<int>(ids_.size()) < nc; ++p) {
            const std::string pid = "PC" + std::to_string(p + 1);
            json comp{{"id", pid}, {"normal_boiling_point", 300.0 + 12.0 * in_.below(50)},
                      {"specific_gravity", 0.62 + 0.01 * in_.below(40)}};
            if (in_.one_in(4)) comp["molar_mass"] = 80.0 + 10.0 * in_.below(60);
            list.push_back(comp);
            ids_.push_back(pid);
        }
        c_["components"] = list;
    }

    void sections() {
        static const std::pair<int, int> classes[] = {{1, 5}, {2, 20}, {2, 20}, {21, 60}, {61, 200}};
        const auto [lo, hi] = in_.pick(classes);
        stages_ = in_.in(lo, hi);
        json main{{"name", "main"}, {"stages", stages_}, {"top_pressure", pressure(1.0e5)}};
        if (in_.flag()) main["pressure_drop"] = in_.one_in(8) ? 1.0e6 : 100.0 * in_.below(20);
        if (in_.one_in(3)) main["condenser_pressure_drop"] = 1000.0 * in_.below(50);
        json list = json::array({main});
        // Side sections: each is a side stripper or takes an attached stream.
        const int nside = in_.one_in(4) ? in_.in(1, 3) : 0;
        for (int s = 0; s < nside; ++s) {
            const int n = in_.one_in(6) ? in_.in(11, 30) : in_.in(1, 10);
            side_stages_.push_back(n);
            json side{{"name", "side" + std::to_string(s + 1)}, {"stages", n}};
            if (in_.flag()) side["top_pressure"] = pressure(1.2e5);
            if (in_.flag()) side["pressure_drop"] = 100.0 * in_.below(20);
            list.push_back(side);
        }
        c_["sections"] = list;
    }

    void ends() {
        const char* const condensers[] = {"total", "partial", "none"};
        condenser_ = in_.pick(condensers);
        reboiler_ = !in_.one_in(4);
        c_["condenser"] = condenser_;
        c_["reboiler"] = reboiler_;
        // The reader needs a stage for each end and one more.
        const int ends = (condenser_ != "none" ? 1 : 0) + (reboiler_ ? 1 : 0);
        if (stages_ < ends + 1) valid_ = false;
    }

    // A stage of the main section: mostly an inner one; now and then named
    // with its section.
    json main_stage(bool inner = true) {
        int j = in_.in(1, stages_);
        if (inner && stages_ > 2 && !in_.one_in(4)) j = in_.in(2, stages_ - 1);
        if (in_.one_in(8)) return {{"section", "main"}, {"stage", j}};
        return j;
    }
    json side_stage(std::size_t s, int j) const {
        return {{"section", "side" + std::to_string(s + 1)}, {"stage", j}};
    }
    // Any stage of the column.
    json any_stage() {
        if (!side_stages_.empty() && in_.one_in(4)) {
            const auto s = static_cast<std::size_t>(in_.below(static_cast<int>(side_stages_.size())));
            return side_stage(s, in_.in(1, side_stages_[s]));
        }
        return main_stage();
    }

    std::vector<double> composition() {
        std::vector<double> z(ids_.size());
        double sum = 0;
        for (double& v : z) sum += v = in_.one_in(4) ? 0.0 : in_.in(1, 255);
        if (sum == 0) z[static_cast<std::size_t>(in_.below(static_cast<int>(z.size())))] = sum = 1;
        for (double& v : z) v /= sum;
        return z;
    }

    json feed(const std::string& name, json stage, double typical) {
        json f{{"name", name}, {"stage", std::move(stage)}, {"flow", flow_value(typical, true)}};
        const std::vector<double> z = composition();
        if (in_.one_in(4)) {
            json by_id = json::object();
            for (std::size_t i = 0; i < z.size(); ++i)
                if (z[i] > 0) by_id[ids_[i]] = z[i];
            f["composition"] = by_id;
        } else {
            f["composition"] = z;
        }
        if (in_.flag()) f["temperature"] = temperature(350.0);
        else f["vapour_fraction"] = fraction();
        if (in_.flag()) f["pressure"] = pressure(1.5e5);
        names_.feeds.push_back(name);
        return f;
    }

    void feeds() {
        json list = json::array();
        const int n = in_.one_in(16) ? 0 : in_.in(1, 4);
        if (n == 0) valid_ = false;
        for (int f = 0; f < n; ++f) list.push_back(feed("feed" + std::to_string(f + 1), main_stage(), 100.0));
        c_["feeds"] = list;
    }

    void side_draws() {
        if (!in_.one_in(3)) return;
        json list = json::array();
        for (int d = 0, n = in_.in(1, 4); d < n; ++d) {
            const std::string name = "draw" + std::to_string(d + 1);
            list.push_back({{"name", name}, {"stage", main_stage()},
                            {"phase", in_.flag() ? "vapour" : "liquid"}, {"rate", flow_value(10.0, false)}});
            names_.draws.push_back(name);
        }
        c_["side_draws"] = list;
    }

    void heaters() {
        if (!in_.one_in(3)) return;
        json list = json::array();
        for (int h = 0, n = in_.in(1, 3); h < n; ++h) {
            const std::string name = "heater" + std::to_string(h + 1);
            list.push_back({{"name", name}, {"stage", any_stage()}, {"duty", duty(1.0e5)}});
            names_.heaters.push_back(name);
        }
        c_["heaters"] = list;
    }

    // Each side section is a side stripper (steam or a reboiler strips it)
    // or is fed by an attached stream from the main column.
    void side_sections() {
        json strippers = json::array();
        for (std::size_t s = 0; s < side_stages_.size(); ++s) {
            if (in_.one_in(4)) {
                fed_sides_.push_back(s);
                continue;
            }
            const std::string name = "stripper" + std::to_string(s + 1);
            json st{{"name", name}, {"section", "side" + std::to_string(s + 1)},
                    {"draw_stage", main_stage()}, {"return_stage", main_stage()},
                    {"product_rate", flow_value(20.0, true)}};
            if (in_.flag()) {
                const std::string steam = "steam" + std::to_string(s + 1);
                c_["feeds"].push_back(feed(steam, side_stage(s, side_stages_[s]), 5.0));
                st["steam_feed"] = steam;
            } else {
                st["reboiler_duty"] = std::abs(duty(5.0e5));
            }
            strippers.push_back(st);
            names_.strippers.push_back(name);
        }
        if (!strippers.empty()) c_["side_strippers"] = strippers;
    }

    void return_condition(json& o) {
        switch (in_.below(3)) {
            case 0: o["duty"] = duty(-1.0e6); break;
            case 1: o["return_temperature"] = temperature(320.0); break;
            default: o["temperature_change"] = -10.0 * in_.below(10) + (in_.one_in(8) ? 50.0 : 0.0);
        }
    }

    void pumparounds() {
        if (!in_.one_in(4)) return;
        json list = json::array();
        for (int p = 0, n = in_.in(1, 3); p < n; ++p) {
            const std::string name = "pumparound" + std::to_string(p + 1);
            json pa{{"name", name}, {"draw_stage", main_stage()}, {"return_stage", main_stage()},
                    {"rate", flow_value(50.0, true)}};
            if (in_.flag()) pa["phase"] = in_.one_in(4) ? "vapour" : "liquid";
            return_condition(pa);
            list.push_back(pa);
            names_.pumparounds.push_back(name);
        }
        c_["pumparounds"] = list;
    }

    void attached_streams() {
        json list = json::array();
        const char* const kinds[] = {"liquid_pass", "vapour_pass", "liquid_draw", "vapour_draw"};
        const auto one = [&](json to) {
            const std::string kind = in_.pick(kinds);
            json a{{"name", "attached" + std::to_string(list.size() + 1)}, {"kind", kind},
                   {"from", main_stage()}, {"rate", flow_value(20.0, false)}};
            // A pass-on carries the whole bottom liquid or top vapour of a
            // section to a stage and takes no rate; the reader refuses it
            // without a stage to go to.
            if (kind == "liquid_pass" || kind == "vapour_pass") {
                a.erase("rate");
                a["from"] = kind == "liquid_pass" ? stages_ : 1;
                if (to.is_null()) valid_ = false;
            }
            if (!to.is_null()) a["to"] = std::move(to);
            return_condition(a);
            list.push_back(a);
        };
        for (std::size_t s : fed_sides_) one(side_stage(s, 1));
        if (in_.one_in(6))
            for (int k = 0, n = in_.in(1, 2); k < n; ++k) one(in_.flag() ? any_stage() : json());
        if (!list.empty()) c_["attached_streams"] = list;
    }

    void furnace() {
        if (names_.feeds.empty() || !in_.one_in(6)) return;
        json f{{"feed", names_.feeds[static_cast<std::size_t>(in_.below(static_cast<int>(names_.feeds.size())))]},
               {"pressure", pressure(2.0e5)}};
        switch (in_.below(3)) {
            case 0: f["temperature"] = temperature(620.0); break;
            case 1: f["duty"] = std::abs(duty(5.0e6)); break;
            default: f["overflash"] = fraction();
        }
        c_["furnace"] = f;
    }

    void free_water() {
        if (!has_water_ || !in_.flag()) return;
        json w{{"component", "H2O"}};
        if (in_.flag()) w["stages"] = in_.flag() ? "all" : "condenser";
        if (in_.flag()) w["decant"] = in_.flag();
        c_["free_water"] = w;
    }

    // --- targets ------------------------------------------------------------
    std::string product() {
        std::vector<std::string> p{"distillate", "bottoms"};
        p.insert(p.end(), names_.draws.begin(), names_.draws.end());
        p.insert(p.end(), names_.strippers.begin(), names_.strippers.end());
        return p[static_cast<std::size_t>(in_.below(static_cast<int>(p.size())))];
    }

    json target_value(const std::string& type) {
        if (type == "reflux_ratio" || type == "boilup_ratio") return ratio();
        if (type == "condenser_duty") return duty(-1.0e6);
        if (type == "reboiler_duty") return duty(1.0e6);
        if (type.find("temperature") != std::string::npos) return temperature(350.0);
        if (type == "distillate_vapour_fraction" || type == "mole_fraction" || type == "recovery")
            return fraction();
        return flow_value(type.find("reflux") != std::string::npos || type.find("boilup") != std::string::npos
                              ? 100.0 : 50.0,
                          false);
    }

    json target(const std::string& name, const std::string& type) {
        json s{{"name", name}, {"type", type}, {"value", target_value(type)}};
        if (type == "stage_temperature") s["stage"] = any_stage();
        if (type == "mole_fraction" && in_.one_in(4)) {
            s["stage"] = any_stage();
            if (in_.flag()) s["phase"] = in_.flag() ? "vapour" : "liquid";
        } else if (type == "mole_fraction" || type == "recovery" || type == "product_rate") {
            s["product"] = product();
        }
        if (type == "mole_fraction" || type == "recovery") {
            json list = json::array({any_component()});
            if (in_.one_in(3) && ids_.size() > 1) {
                const std::string second = any_component();
                if (second != list[0]) list.push_back(second);
            }
            s["components"] = list;
        }
        return s;
    }

    // One target for each free end duty, mostly a pair the block model
    // takes, now and then any kind, one too many or one too few.
    void specifications() {
        const bool head = condenser_ != "none", bottom = reboiler_;
        std::vector<std::string> types;
        if (!in_.one_in(4)) {
            const char* const flows[] = {"distillate_rate", "bottoms_rate", "mole_fraction"};
            const char* const heads[] = {"reflux_ratio", "reflux_ratio", "reflux_rate", "condenser_duty"};
            if (head && bottom) {
                types = {in_.pick(heads), in_.pick(flows)};
                if (types[0] == "condenser_duty" || in_.one_in(6)) types[1] = in_.flag() ? "reboiler_duty" : types[1];
            } else if (head) {
                types = {in_.one_in(3) ? std::string(in_.pick(heads)) : std::string(in_.pick(flows))};
                if (condenser_ == "partial" && in_.one_in(4)) types[0] = "vapour_distillate_rate";
            } else if (bottom) {
                types = {in_.one_in(4) ? "reboiler_duty" : in_.pick(flows)};
            }
        } else {
            const char* const all[] = {"reflux_ratio", "reflux_rate", "distillate_rate",
                                       "vapour_distillate_rate", "bottoms_rate", "boilup_ratio",
                                       "boilup_rate", "condenser_duty", "reboiler_duty",
                                       "top_temperature", "bottom_temperature",
                                       "distillate_vapour_fraction", "mole_fraction", "recovery",
                                       "stage_temperature", "product_rate"};
            for (int k = (head ? 1 : 0) + (bottom ? 1 : 0); k > 0; --k) types.push_back(in_.pick(all));
        }
        if (in_.one_in(12)) {
            valid_ = false;
            if (!types.empty() && in_.flag()) types.pop_back();
            else types.push_back("reflux_ratio");
        }
        json list = json::array();
        for (const std::string& t : types) {
            const std::string name = "target" + std::to_string(list.size() + 1);
            list.push_back(target(name, t));
            names_.specs.push_back(name);
        }
        c_["specifications"] = list;
    }

    void design_specifications() {
        if (!in_.one_in(5)) return;
        std::vector<std::string> vary;
        for (const auto* v : {&names_.specs, &names_.heaters, &names_.draws, &names_.pumparounds, &names_.feeds})
            vary.insert(vary.end(), v->begin(), v->end());
        if (vary.empty()) return;
        const char* const types[] = {"mole_fraction", "mole_fraction", "recovery", "stage_temperature",
                                     "product_rate", "reflux_ratio", "condenser_duty", "top_temperature"};
        json list = json::array();
        for (int d = 0, n = in_.in(1, 2); d < n; ++d) {
            json s = target("design" + std::to_string(d + 1), in_.pick(types));
            s["vary"] = vary[static_cast<std::size_t>(in_.below(static_cast<int>(vary.size())))];
            if (in_.flag()) {
                const double lo = in_.below(10) * 10.0;
                s["lower"] = lo;
                s["upper"] = lo + in_.in(1, 1000);
            }
            list.push_back(s);
        }
        c_["design_specifications"] = list;
    }

    void estimates() {
        if (!in_.flag()) return;
        json e = json::object();
        json t = json::array();
        for (int k = 0, n = in_.in(1, 4); k < n; ++k)
            t.push_back({{"stage", k == 0 ? json(1) : (k == 1 ? json(stages_) : any_stage())},
                         {"value", temperature(350.0)}});
        e["temperatures"] = t;
        for (const char* key : {"liquid_flows", "vapour_flows"})
            if (in_.one_in(5)) e[key] = json::array({{{"stage", main_stage()}, {"value", flow(100.0, false)}}});
        c_["estimates"] = e;
    }

    Choices& in_;
    json c_;
    bool valid_ = true;
    std::vector<std::string> ids_;
    bool has_water_ = false;
    int stages_ = 1;
    std::vector<int> side_stages_;
    std::vector<std::size_t> fed_sides_;
    std::string condenser_;
    bool reboiler_ = true;
    Names names_;
};

}  // namespace

GeneratedCase generated_case(Choices& in) { return Generator(in).build(); }

void bound_solver(host::Case& c) {
    // An outside iteration's inside Jacobian takes one inside pass for each
    // inside variable (about two per stage), each pass a balance over every
    // stage and component: its work grows with stages squared times
    // components. Under the sanitizers 200 stages of 7 components (the most
    // that fit the data area at that height) take about a second for one.
    const double stages = host::total_stages(c);
    const double work = stages * stages * static_cast<double>(c.components.size());
    const int outside = work <= 2.0e4 ? 8 : work <= 1.0e5 ? 3 : work <= 2.5e5 ? 2 : 1;
    const int inside = work <= 2.0e4 ? 10 : work <= 1.0e5 ? 4 : work <= 2.5e5 ? 3 : 2;
    c.solver.max_outside_iterations = std::clamp(c.solver.max_outside_iterations, 1, outside);
    c.solver.max_inside_iterations = std::clamp(c.solver.max_inside_iterations, 1, inside);
    c.solver.diagnostic_level = 0;
    c.solver.terminal_level = 0;
}

}  // namespace ducol::fuzz
