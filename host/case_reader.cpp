#include "host/case_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/thermo/databank.h"
#include "host/case_nodes.h"
#include "host/hydraulics_input.h"
#include "host/varied.h"

namespace ducol::host {

CaseError::CaseError(std::string path, const std::string& what)
    : std::runtime_error(path.empty() ? what : path + ": " + what), path_(std::move(path)) {}

namespace {

class Reader {
public:
    Case read(const Node& root) {
        const Object top(root, {"title", "units", "components", "method", "sections", "condenser",
                                "reboiler", "feeds", "side_draws", "heaters", "pumparounds",
                                "side_strippers", "attached_streams", "furnace", "free_water",
                                "specifications", "design_specifications", "estimates",
                                "solver", "internals"});
        if (auto n = top.get("title")) c_.title = n->text();
        read_units(top.get("units"));
        read_components(top.need("components"));
        if (auto n = top.get("method"))
            c_.method = n->choice({"peng-robinson", "ideal"}) == 0 ? Method::peng_robinson
                                                                   : Method::ideal;
        read_sections(top.need("sections"));
        if (auto n = top.get("condenser")) {
            static constexpr CondenserKind kinds[] = {CondenserKind::total, CondenserKind::partial,
                                                      CondenserKind::none};
            c_.condenser = kinds[n->choice({"total", "partial", "none"})];
        }
        if (auto n = top.get("reboiler")) c_.reboiler = n->boolean();
        for_each(top.get("feeds"), [&](const Node& n) { c_.feeds.push_back(feed(n)); });
        for_each(top.get("side_draws"), [&](const Node& n) { c_.side_draws.push_back(side_draw(n)); });
        for_each(top.get("heaters"), [&](const Node& n) { c_.heaters.push_back(heater(n)); });
        for_each(top.get("pumparounds"), [&](const Node& n) { c_.pumparounds.push_back(pumparound(n)); });
        for_each(top.get("side_strippers"),
                 [&](const Node& n) { c_.side_strippers.push_back(side_stripper(n)); });
        for_each(top.get("attached_streams"),
                 [&](const Node& n) { c_.attached_streams.push_back(attached(n)); });
        if (auto n = top.get("furnace")) c_.furnace = furnace(*n);
        if (auto n = top.get("free_water")) c_.free_water = free_water(*n);
        for_each(top.get("specifications"),
                 [&](const Node& n) {
                     c_.specifications.push_back(column_spec(
                         Object(n, kSpecKeys)));
                     for (std::size_t k = 0; k + 1 < c_.specifications.size(); ++k)
                         if (c_.specifications[k].name == c_.specifications.back().name)
                             n.fail("a spec called \"" + c_.specifications[k].name +
                                    "\" is listed already: give each a \"name\"");
                 });
        for_each(top.get("design_specifications"),
                 [&](const Node& n) { c_.design_specifications.push_back(design_spec(n)); });
        if (auto n = top.get("estimates")) read_estimates(*n);
        if (auto n = top.get("solver")) read_solver(*n);
        check_column(top);
        if (auto n = top.get("internals")) c_.internals = read_internals(*n, c_);
        return c_;
    }

private:
    template <class F>
    void for_each(const std::optional<Node>& list, F&& f) {
        if (!list) return;
        for (const Node& n : list->list()) f(n);
    }

    // --- units and quantities --------------------------------------------
    void read_units(const std::optional<Node>& node) {
        c_.units = *named_unit_set("SI");
        if (!node) return;
        const auto by_name = [](const Node& n) {
            auto set = named_unit_set(n.text());
            if (!set) n.fail("unknown unit set \"" + n.text() + "\" (known: " + joined(unit_set_names()) + ")");
            return *set;
        };
        if (node->value().is_string()) {
            c_.units = by_name(*node);
            return;
        }
        const Object o(*node, {"set", "temperature", "pressure", "molar_flow", "mass_flow", "duty",
                               "enthalpy", "length"});
        if (auto n = o.get("set")) c_.units = by_name(*n);
        const auto unit = [&](std::string_view key, Quantity q) -> std::optional<Unit> {
            auto n = o.get(key);
            if (!n) return std::nullopt;
            auto u = find_unit(q, n->text());
            if (!u) n->fail(unknown_unit(n->text(), q));
            return u;
        };
        if (auto u = unit("temperature", Quantity::temperature)) c_.units.set_temperature(*u);
        if (auto u = unit("pressure", Quantity::pressure)) c_.units.pressure = *u;
        if (auto u = unit("molar_flow", Quantity::molar_flow)) c_.units.molar_flow = *u;
        if (auto u = unit("mass_flow", Quantity::mass_flow)) c_.units.mass_flow = *u;
        if (auto u = unit("duty", Quantity::duty)) c_.units.duty = *u;
        if (auto u = unit("enthalpy", Quantity::enthalpy)) c_.units.enthalpy = *u;
        if (auto u = unit("length", Quantity::length)) c_.units.length = *u;
    }

    static std::string unknown_unit(const std::string& name, Quantity q) {
        return "unknown " + std::string(quantity_name(q)) + " unit \"" + name + "\" (known: " +
               joined(unit_names(q)) + ")";
    }

    // A plain number in the file's unit, or {"value": v, "unit": u}: the
    // number and the unit it is in.
    std::pair<double, Unit> raw_quantity(const Node& n, Quantity q, bool flow) const {
        if (n.value().is_number()) return {n.number(), c_.units.of(q)};
        const Object o(n, {"value", "unit"});
        const double v = o.need("value").number();
        const Node un = o.need("unit");
        const std::string name = un.text();
        std::optional<Unit> u = flow ? find_flow_unit(name) : find_unit(q, name);
        if (!u) {
            if (flow) {
                auto names = unit_names(Quantity::molar_flow);
                for (auto m : unit_names(Quantity::mass_flow)) names.push_back(m);
                un.fail("unknown flow unit \"" + name + "\" (known: " + joined(names) + ")");
            }
            un.fail(unknown_unit(name, q));
        }
        return {v, *u};
    }

    // The library reads a value of magnitude engine::kRmiss or more as "not
    // given": such a value in the case would silently turn a flow, a duty or
    // a pressure into a missing one.
    static double within_range(const Node& n, double internal) {
        if (!(std::fabs(internal) < engine::kRmiss)) n.fail("the value is too large (at most 1e35 in SI units)");
        return internal;
    }
    double quantity(const Node& n, Quantity q) const {
        auto [v, u] = raw_quantity(n, q, false);
        return within_range(n, to_internal(u, v));
    }
    double temperature(const Node& n) const {
        const double t = quantity(n, Quantity::temperature);
        if (t <= 0.0) n.fail("the temperature is at or below absolute zero");
        return t;
    }
    double positive_pressure(const Node& n) const {
        const double p = quantity(n, Quantity::pressure);
        if (p <= 0.0) n.fail("the pressure must be above zero");
        return p;
    }
    double fraction(const Node& n) const {
        const double v = n.number();
        if (v < 0.0 || v > 1.0) n.fail("expected a fraction from 0 to 1");
        return v;
    }
    Flow flow(const Node& n, bool allow_zero = true) const {
        auto [v, u] = raw_quantity(n, Quantity::molar_flow, true);
        if (v < 0.0 || (!allow_zero && v == 0.0))
            n.fail(allow_zero ? "a flow cannot be negative" : "the flow must be above zero");
        return Flow{within_range(n, to_internal(u, v)),
                    u.quantity == Quantity::mass_flow ? FlowBasis::mass : FlowBasis::mole};
    }

    // --- components and sections ----------------------------------------
    void read_components(const Node& node) {
        const auto list = node.list();
        if (list.empty()) node.fail("a case needs at least one component");
        for (const Node& n : list) {
            CaseComponent comp;
            if (n.value().is_string()) {
                comp.databank = n.text();
            } else {
                const Object o(n, {"id", "databank", "normal_boiling_point", "specific_gravity",
                                   "molar_mass"});
                if (auto d = o.get("databank")) {
                    comp.databank = d->text();
                    if (auto id = o.get("id")) comp.id = id->text();
                    for (auto key : {"normal_boiling_point", "specific_gravity", "molar_mass"})
                        if (o.has(key))
                            o.need(key).fail("a databank component takes its constants from the databank");
                } else {
                    comp.is_pseudo = true;
                    comp.id = o.need("id").text();
                    const Node tb = o.need("normal_boiling_point");
                    comp.normal_boiling_point = temperature(tb);
                    const Node sg = o.need("specific_gravity");
                    comp.specific_gravity = sg.number();
                    if (comp.specific_gravity <= 0.0) sg.fail("the gravity must be above zero");
                    if (auto m = o.get("molar_mass")) {
                        comp.molar_mass = m->number();
                        if (comp.molar_mass <= 0.0) m->fail("the molar mass must be above zero");
                    }
                }
            }
            if (!comp.is_pseudo) {
                const auto* entry = engine::thermo::find_in_databank(comp.databank);
                if (!entry) n.fail("unknown component \"" + comp.databank + "\": not in the databank");
                if (comp.id.empty()) comp.id = entry->id;
            }
            if (comp.id.empty() || comp.id.size() > 8)
                n.fail("a component ID has 1 to 8 characters");
            if (component_with_id(c_, comp.id) != 0) n.fail("component \"" + comp.id + "\" is listed twice");
            c_.components.push_back(comp);
        }
    }

    void read_sections(const Node& node) {
        const auto list = node.list();
        if (list.empty()) node.fail("a column needs at least one section");
        for (const Node& n : list) {
            const Object o(n, {"name", "stages", "top_pressure", "pressure_drop",
                               "condenser_pressure_drop"});
            Section s;
            s.name = o.has("name") ? o.need("name").text() : "section " + std::to_string(c_.sections.size() + 1);
            const Node st = o.need("stages");
            s.stages = st.integer();
            if (s.stages < 1) st.fail("a section has at least one stage");
            if (auto p = o.get("top_pressure")) {
                s.top_pressure = positive_pressure(*p);
                s.has_pressure = true;
            } else if (c_.sections.empty()) {
                o.need("top_pressure");
            }
            if (auto d = o.get("pressure_drop")) s.drop_per_stage = quantity(*d, Quantity::pressure);
            if (auto d = o.get("condenser_pressure_drop")) {
                if (!c_.sections.empty()) d->fail("only the main section has a condenser");
                s.condenser_drop = quantity(*d, Quantity::pressure);
            }
            for (const Section& other : c_.sections)
                if (other.name == s.name) n.fail("section \"" + s.name + "\" is listed twice");
            c_.sections.push_back(s);
        }
    }

    int section_index(const Node& n) const {
        const std::string name = n.text();
        for (std::size_t k = 0; k < c_.sections.size(); ++k)
            if (c_.sections[k].name == name) return static_cast<int>(k) + 1;
        n.fail("unknown section \"" + name + "\"");
    }

    StageRef stage(const Node& n) const {
        StageRef s;
        Node number = n;
        if (n.value().is_object()) {
            const Object o(n, {"section", "stage"});
            s.section = section_index(o.need("section"));
            number = o.need("stage");
        }
        s.stage = number.integer();
        const Section& sec = c_.sections[static_cast<std::size_t>(s.section - 1)];
        if (s.stage < 1 || s.stage > sec.stages)
            number.fail("stage " + std::to_string(s.stage) + " is outside section \"" + sec.name +
                        "\" (stages 1 to " + std::to_string(sec.stages) + ")");
        return s;
    }

    std::vector<double> composition(const Node& n) const {
        const std::size_t nc = c_.components.size();
        std::vector<double> z(nc, 0.0);
        if (n.value().is_array()) {
            const auto list = n.list();
            if (list.size() != nc)
                n.fail("expected " + std::to_string(nc) + " mole fractions, one per component");
            for (std::size_t i = 0; i < nc; ++i) z[i] = fraction(list[i]);
        } else if (n.value().is_object()) {
            for (const auto& item : n.value().items()) {
                const Node f = n.child(item.key());
                const int k = component_index(c_, item.key());
                if (k == 0) f.fail("unknown component \"" + item.key() + "\" (not in the case's components)");
                z[static_cast<std::size_t>(k - 1)] = fraction(f);
            }
        } else {
            n.fail("expected an object of mole fractions or a list, found " + n.type_name());
        }
        double sum = 0.0;
        for (double v : z) sum += v;
        if (std::abs(sum - 1.0) > 1.0e-6) {
            std::ostringstream s;
            s.precision(10);
            s << "the mole fractions sum to " << sum << ", not 1";
            n.fail(s.str());
        }
        for (double& v : z) v /= sum;
        return z;
    }

    std::string name_of(const Object& o, const char* kind, std::size_t count) const {
        return o.has("name") ? o.need("name").text() : std::string(kind) + " " + std::to_string(count + 1);
    }

    // --- streams --------------------------------------------------------
    Feed feed(const Node& n) const {
        const Object o(n, {"name", "stage", "flow", "composition", "temperature", "vapour_fraction",
                           "pressure"});
        Feed f;
        f.name = name_of(o, "feed", c_.feeds.size());
        f.stage = stage(o.need("stage"));
        f.flow = flow(o.need("flow"), false);
        f.composition = composition(o.need("composition"));
        if (o.one_of({"temperature", "vapour_fraction"}) == 0)
            f.temperature = temperature(o.need("temperature"));
        else
            f.vapour_fraction = fraction(o.need("vapour_fraction"));
        if (auto p = o.get("pressure")) f.pressure = positive_pressure(*p);
        return f;
    }

    static Phase phase(const Node& n) {
        return n.choice({"liquid", "vapour"}) == 0 ? Phase::liquid : Phase::vapour;
    }

    SideDraw side_draw(const Node& n) const {
        const Object o(n, {"name", "stage", "phase", "rate"});
        SideDraw d;
        d.name = name_of(o, "side draw", c_.side_draws.size());
        d.stage = stage(o.need("stage"));
        d.phase = phase(o.need("phase"));
        d.rate = flow(o.need("rate"));
        return d;
    }

    Heater heater(const Node& n) const {
        const Object o(n, {"name", "stage", "duty"});
        Heater h;
        h.name = name_of(o, "heater", c_.heaters.size());
        h.stage = stage(o.need("stage"));
        h.duty = quantity(o.need("duty"), Quantity::duty);
        return h;
    }

    void return_condition(const Object& o, ReturnSpec& spec, double& value) const {
        switch (o.one_of({"duty", "return_temperature", "temperature_change"})) {
            case 0:
                spec = ReturnSpec::duty;
                value = quantity(o.need("duty"), Quantity::duty);
                break;
            case 1:
                spec = ReturnSpec::temperature;
                value = temperature(o.need("return_temperature"));
                break;
            default:
                spec = ReturnSpec::temperature_change;
                value = quantity(o.need("temperature_change"), Quantity::temperature_difference);
        }
    }

    Pumparound pumparound(const Node& n) const {
        const Object o(n, {"name", "draw_stage", "return_stage", "phase", "rate", "duty",
                           "return_temperature", "temperature_change"});
        Pumparound p;
        p.name = name_of(o, "pumparound", c_.pumparounds.size());
        p.draw = stage(o.need("draw_stage"));
        p.return_stage = stage(o.need("return_stage"));
        if (auto ph = o.get("phase")) p.phase = phase(*ph);
        p.rate = flow(o.need("rate"), false);
        return_condition(o, p.return_spec, p.return_value);
        return p;
    }

    SideStripper side_stripper(const Node& n) const {
        const Object o(n, {"name", "section", "draw_stage", "return_stage", "product_rate",
                           "steam_feed", "reboiler_duty"});
        SideStripper s;
        s.name = name_of(o, "side stripper", c_.side_strippers.size());
        const Node sec = o.need("section");
        s.section = section_index(sec);
        if (s.section == 1) sec.fail("a side stripper needs a section of its own, not the main column");
        for (const SideStripper& other : c_.side_strippers)
            if (other.section == s.section) sec.fail("the section already holds another side stripper");
        const Node draw = o.need("draw_stage"), ret = o.need("return_stage");
        s.draw = stage(draw);
        s.vapour_return = stage(ret);
        if (s.draw.section == s.section) draw.fail("a side stripper draws from another section than its own");
        if (s.vapour_return.section == s.section) ret.fail("a side stripper returns to another section than its own");
        s.product_rate = flow(o.need("product_rate"), false);
        if (o.one_of({"steam_feed", "reboiler_duty"}) == 0) {
            const Node f = o.need("steam_feed");
            s.steam_feed = f.text();
            if (!find_feed(*s.steam_feed)) f.fail("unknown feed \"" + *s.steam_feed + "\"");
        } else {
            s.reboiler_duty = quantity(o.need("reboiler_duty"), Quantity::duty);
        }
        return s;
    }

    AttachedStream attached(const Node& n) const {
        const Object o(n, {"name", "kind", "from", "to", "rate", "duty", "return_temperature",
                           "temperature_change"});
        AttachedStream a;
        a.name = name_of(o, "attached stream", c_.attached_streams.size());
        static constexpr AttachedKind kinds[] = {AttachedKind::liquid_pass, AttachedKind::vapour_pass,
                                                 AttachedKind::liquid_draw, AttachedKind::vapour_draw};
        a.kind = kinds[o.need("kind").choice({"liquid_pass", "vapour_pass", "liquid_draw", "vapour_draw"})];
        a.from = stage(o.need("from"));
        if (a.kind == AttachedKind::liquid_pass || a.kind == AttachedKind::vapour_pass) {
            // A pass-on carries the whole liquid or vapour its stage passes
            // on, to a stage; it has no rate of its own and is returned
            // without heat unless a return condition is given.
            if (o.has("rate"))
                o.need("rate").fail("a pass-on carries the whole liquid or vapour of its stage and takes no rate");
            a.to = stage(o.need("to"));
            if (o.has("duty") || o.has("return_temperature") || o.has("temperature_change"))
                return_condition(o, a.return_spec, a.return_value);
            return a;
        }
        if (auto t = o.get("to")) a.to = stage(*t);
        a.rate = flow(o.need("rate"));
        return_condition(o, a.return_spec, a.return_value);
        return a;
    }

    const Feed* find_feed(const std::string& name) const {
        for (const Feed& f : c_.feeds)
            if (f.name == name) return &f;
        return nullptr;
    }

    Furnace furnace(const Node& n) const {
        const Object o(n, {"feed", "pressure", "temperature", "duty", "overflash"});
        Furnace f;
        const Node fn = o.need("feed");
        f.feed = fn.text();
        if (!find_feed(f.feed)) fn.fail("unknown feed \"" + f.feed + "\"");
        f.pressure = positive_pressure(o.need("pressure"));
        switch (o.one_of({"temperature", "duty", "overflash"})) {
            case 0: f.temperature = temperature(o.need("temperature")); break;
            case 1: f.duty = quantity(o.need("duty"), Quantity::duty); break;
            default: f.overflash = fraction(o.need("overflash"));
        }
        return f;
    }

    FreeWater free_water(const Node& n) const {
        const Object o(n, {"component", "stages", "decant", "return_ratio"});
        FreeWater w;
        const Node cn = o.need("component");
        w.component = cn.text();
        const int k = component_index(c_, w.component);
        if (k == 0) cn.fail("unknown component \"" + w.component + "\" (not in the case's components)");
        const auto& comp = c_.components[static_cast<std::size_t>(k - 1)];
        const auto* entry = comp.is_pseudo ? nullptr : engine::thermo::find_in_databank(comp.databank);
        if (!entry || std::string_view(entry->name) != "water")
            cn.fail("the free-water component must be water");
        if (auto s = o.get("stages")) w.every_stage = s->choice({"condenser", "all"}) == 1;
        if (auto d = o.get("decant")) w.decant = d->boolean();
        if (auto r = o.get("return_ratio")) {
            w.return_ratio = r->number();
            if (!(w.return_ratio >= 0.0)) r->fail("the free water returned per unit decanted cannot be negative");
            if (w.every_stage && w.return_ratio > 0.0)
                r->fail("free water is returned with the reflux from the condenser decanter only (\"stages\": \"condenser\")");
        }
        return w;
    }

    // --- specifications ---------------------------------------------------
    // The keys a specification may have.
    static constexpr std::array<std::string_view, 13> kSpecKeys = {
        "name", "type", "value", "product", "stage", "phase", "components", "basis",
        "stream", "property", "curve", "percent", "base"};

    ColumnSpec column_spec(const Object& o) const {
        struct KindInfo {
            std::string_view word;
            SpecKind kind;
            FlowBasis basis;
        };
        constexpr FlowBasis mole = FlowBasis::mole, mass = FlowBasis::mass, vol = FlowBasis::std_volume;
        static constexpr KindInfo kinds[] = {
            {"reflux_ratio", SpecKind::reflux_ratio, mole},
            {"reflux_rate", SpecKind::reflux_rate, mole},
            {"distillate_rate", SpecKind::distillate_rate, mole},
            {"vapour_distillate_rate", SpecKind::vapour_distillate_rate, mole},
            {"bottoms_rate", SpecKind::bottoms_rate, mole},
            {"boilup_ratio", SpecKind::boilup_ratio, mole},
            {"boilup_rate", SpecKind::boilup_rate, mole},
            {"condenser_duty", SpecKind::condenser_duty, mole},
            {"reboiler_duty", SpecKind::reboiler_duty, mole},
            {"top_temperature", SpecKind::top_temperature, mole},
            {"bottom_temperature", SpecKind::bottom_temperature, mole},
            {"distillate_vapour_fraction", SpecKind::distillate_vapour_fraction, mole},
            {"mole_fraction", SpecKind::mole_fraction, mole},
            {"recovery", SpecKind::recovery, mole},
            {"mass_fraction", SpecKind::mole_fraction, mass},
            {"mass_recovery", SpecKind::recovery, mass},
            {"std_volume_fraction", SpecKind::mole_fraction, vol},
            {"std_volume_recovery", SpecKind::recovery, vol},
            {"stage_temperature", SpecKind::stage_temperature, mole},
            {"product_rate", SpecKind::product_rate, mole},
            {"component_flow", SpecKind::component_flow, mole},
            {"flow_ratio", SpecKind::flow_ratio, mole},
            {"duty", SpecKind::duty, mole},
            {"duty_ratio", SpecKind::duty_ratio, mole},
            {"product_feed_ratio", SpecKind::product_feed_ratio, mole},
            {"property", SpecKind::property, mole},
            {"property_difference", SpecKind::property_difference, mole},
            {"property_ratio", SpecKind::property_ratio, mole},
            {"curve_point", SpecKind::curve_point, mole},
            {"curve_gap", SpecKind::curve_gap, mole},
            {"flash_point", SpecKind::flash_point, mole},
            {"pour_point", SpecKind::pour_point, mole},
            {"watson_factor", SpecKind::watson_factor, mole},
            {"pseudo_critical_temperature", SpecKind::pseudo_critical_temperature, mole},
            {"reid_vapour_pressure", SpecKind::reid_vapour_pressure, mole},
            {"specific_gravity", SpecKind::specific_gravity, mole},
            {"api_gravity", SpecKind::api_gravity, mole},
            {"std_molar_density", SpecKind::std_molar_density, mole},
        };
        const Node tn = o.need("type");
        const std::string word = tn.text();
        const KindInfo* info = nullptr;
        for (const KindInfo& k : kinds)
            if (k.word == word) info = &k;
        if (!info) {
            std::vector<std::string_view> words;
            for (const KindInfo& k : kinds) words.push_back(k.word);
            tn.fail("unknown spec type \"" + word + "\" (known: " + joined(words) + ")");
        }
        ColumnSpec s;
        s.kind = info->kind;
        s.basis = info->basis;
        s.name = o.has("name") ? o.need("name").text() : word;
        const SpecKind k = s.kind;
        const auto is = [k](std::initializer_list<SpecKind> ks) {
            return std::find(ks.begin(), ks.end(), k) != ks.end();
        };
        using K = SpecKind;
        const bool stream_kind =
            is({K::mole_fraction, K::component_flow, K::property, K::property_difference, K::property_ratio,
                K::curve_point, K::curve_gap, K::flash_point, K::pour_point, K::watson_factor,
                K::pseudo_critical_temperature, K::reid_vapour_pressure, K::specific_gravity,
                K::api_gravity, K::std_molar_density, K::flow_ratio, K::product_feed_ratio});
        const bool product_only = is({K::recovery, K::product_rate});
        const bool with_components = is({K::mole_fraction, K::recovery, K::component_flow, K::flow_ratio});
        const bool property_kind = is({K::property, K::property_difference, K::property_ratio});
        const bool curve_kind = is({K::curve_point, K::curve_gap});
        const bool duty_kind = is({K::duty, K::duty_ratio});
        const bool based = is({K::flow_ratio, K::duty_ratio, K::product_feed_ratio, K::property_difference,
                               K::property_ratio, K::curve_gap});
        const bool basis_key = is({K::flow_ratio, K::product_feed_ratio});
        const auto refuse_other = [&](std::string_view key, bool allowed) {
            if (!allowed && o.has(key))
                o.need(key).fail("a " + word + " spec takes no " + std::string(key));
        };
        // A ratio's numerator is what a stage sends on.
        const bool stage_only = is({K::flow_ratio, K::product_feed_ratio});
        refuse_other("product", (stream_kind && !stage_only) || product_only);
        refuse_other("stage", stream_kind || duty_kind || k == K::stage_temperature);
        refuse_other("phase", stream_kind);
        refuse_other("components", with_components);
        refuse_other("basis", basis_key);
        refuse_other("stream", duty_kind || k == K::product_feed_ratio);
        refuse_other("property", property_kind);
        refuse_other("curve", curve_kind);
        refuse_other("percent", k == K::curve_point);
        refuse_other("base", based);

        if (k == K::stage_temperature) s.stage = stage(o.need("stage"));
        if (product_only) s.product = product_name(o.need("product"));
        if (stage_only) {
            // A product-to-feed ratio's product is what a stage sends on or
            // a liquid attached stream.
            if (k == K::product_feed_ratio) duty_place(o, s.stage, s.stream, word);
            else s.stage = stage(o.need("stage"));
            if (auto p = o.get("phase")) {
                if (!s.stage) p->fail("a phase goes with a stage");
                s.phase = phase(*p);
            }
        } else if (stream_kind) {
            stream_of(o, s.product, s.stage, s.phase, s.mixed, property_kind);
        }
        if (with_components) {
            // A group flow or ratio without components takes the whole stream.
            if (o.has("components") || (k != K::component_flow && k != K::flow_ratio)) {
                const Node cn = o.need("components");
                s.components = component_list(cn);
                if (s.components.empty()) cn.fail("name at least one component");
            }
        }
        if (basis_key)
            if (auto b = o.get("basis"))
                s.basis = std::array{mole, mass, vol}[b->choice({"mole", "mass", "std_volume"})];
        if (duty_kind) duty_place(o, s.stage, s.stream, word);
        if (property_kind) s.property = property_set(o.need("property"));
        if (curve_kind) s.curve = curve(o.need("curve"));
        if (k == K::curve_point) {
            const Node pn = o.need("percent");
            s.percent = pn.number();
            if (s.percent < 0.0 || s.percent > 100.0) pn.fail("expected a percent from 0 to 100");
        }
        if (based) s.base = base(o, s, word);

        // The value, in the unit of its quantity.
        const Node v = o.need("value");
        if (k == K::component_flow) {
            const Flow f = flow(v);
            s.value = f.value;
            s.basis = f.basis;
        } else if (const std::optional<Quantity> q = spec_quantity(s)) {
            if (*q == Quantity::molar_flow || *q == Quantity::mass_flow) {
                const Flow f = flow(v);
                s.value = f.value;
                s.basis = f.basis;
            } else if (*q == Quantity::temperature) {
                s.value = temperature(v);
            } else {
                s.value = quantity(v, *q);
            }
        } else if (is({K::mole_fraction, K::recovery, K::distillate_vapour_fraction})) {
            s.value = fraction(v);
        } else {
            s.value = v.number();
            if (is({K::reflux_ratio, K::boilup_ratio, K::flow_ratio, K::product_feed_ratio}) && s.value < 0.0)
                v.fail("a ratio cannot be negative");
        }
        return s;
    }

    std::string product_name(const Node& pn) const {
        const std::string p = pn.text();
        if (!is_product(p))
            pn.fail("unknown product \"" + p + "\" (the distillate, the bottoms, a side draw or a side stripper)");
        return p;
    }

    std::vector<int> component_list(const Node& cn) const {
        std::vector<int> out;
        for (const Node& e : cn.list()) {
            const int k = component_index(c_, e.text());
            if (k == 0) e.fail("unknown component \"" + e.text() + "\" (not in the case's components)");
            out.push_back(k);
        }
        return out;
    }

    // The stream of a target: a product, or a stage with a phase (liquid
    // unless given; "mixed", both phases together, for property kinds).
    void stream_of(const Object& o, std::string& product, std::optional<StageRef>& at, Phase& ph, bool& mixed,
                   bool allow_mixed) const {
        if (o.has("stage")) {
            if (o.has("product")) o.need("product").fail("give a product or a stage, not both");
            at = stage(o.need("stage"));
            if (auto p = o.get("phase")) {
                const std::size_t w = allow_mixed ? p->choice({"liquid", "vapour", "mixed"})
                                                  : p->choice({"liquid", "vapour"});
                ph = w == 1 ? Phase::vapour : Phase::liquid;
                mixed = w == 2;
            }
            return;
        }
        if (o.has("phase")) o.need("phase").fail("a phase goes with a stage");
        product = product_name(o.need("product"));
    }

    // A duty's place: a stage (1 is the condenser's, the main column's last
    // the reboiler's) or a pumparound or attached stream.
    void duty_place(const Object& o, std::optional<StageRef>& at, std::string& stream, const std::string& word) const {
        if (o.has("stage") && o.has("stream"))
            o.need("stream").fail("a " + word + " names a \"stage\" or a \"stream\", not both");
        if (!o.has("stream")) {
            at = stage(o.need("stage"));
            return;
        }
        const Node sn = o.need("stream");
        stream = sn.text();
        bool known = false;
        for (const Pumparound& p : c_.pumparounds) known = known || p.name == stream;
        for (const AttachedStream& a : c_.attached_streams) known = known || a.name == stream;
        if (!known) sn.fail("unknown stream \"" + stream + "\" (a pumparound or attached stream)");
    }

    static PropertySet property_set(const Node& n) {
        return static_cast<PropertySet>(
            1 + n.choice({"molar_flow", "mass_flow", "std_volume_flow", "molar_mass", "temperature", "pressure",
                          "vapour_fraction", "std_liquid_density"}));
    }

    static Curve curve(const Node& n) {
        static constexpr Curve curves[] = {Curve::tbp_volume, Curve::d86, Curve::tbp_mass, Curve::tbp_mole,
                                           Curve::d1160_10mmhg};
        return curves[n.choice({"tbp_volume", "d86", "tbp_mass", "tbp_mole", "d1160_10mmhg"})];
    }

    // The denominator of a ratio, or the second term of a difference.
    SpecBase base(const Object& o, const ColumnSpec& s, const std::string& word) const {
        using K = SpecKind;
        SpecBase b;
        if (s.kind == K::product_feed_ratio && !o.has("base")) {
            b.kind = SpecBase::Kind::feeds;
            for (std::size_t f = 1; f <= c_.feeds.size(); ++f) b.feeds.push_back(static_cast<int>(f));
            return b;
        }
        const Node bn = o.need("base");
        const auto feeds = [&](const Node& fn) {
            b.kind = SpecBase::Kind::feeds;
            for (const Node& e : fn.list()) {
                int index = 0;
                for (std::size_t f = 0; f < c_.feeds.size(); ++f)
                    if (c_.feeds[f].name == e.text()) index = static_cast<int>(f) + 1;
                if (index == 0) e.fail("unknown feed \"" + e.text() + "\"");
                b.feeds.push_back(index);
            }
            if (b.feeds.empty()) fn.fail("name at least one feed");
        };
        switch (s.kind) {
            case K::flow_ratio: {
                const Object bo(bn, {"stage", "phase", "products", "feeds", "components"});
                if (int{bo.has("stage")} + int{bo.has("products")} + int{bo.has("feeds")} != 1)
                    bn.fail("a flow ratio's base is a \"stage\" (with its \"phase\"), \"products\" or \"feeds\"");
                if (bo.has("stage")) {
                    b.kind = SpecBase::Kind::stage;
                    b.stage = stage(bo.need("stage"));
                    if (auto p = bo.get("phase")) b.phase = phase(*p);
                } else if (bo.has("products")) {
                    b.kind = SpecBase::Kind::products;
                    for (const Node& e : bo.need("products").list()) b.products.push_back(product_name(e));
                    if (b.products.empty()) bo.need("products").fail("name at least one product");
                } else {
                    feeds(bo.need("feeds"));
                }
                if (bo.has("components")) {
                    b.components = component_list(bo.need("components"));
                    if (b.components.empty()) bo.need("components").fail("name at least one component");
                }
                break;
            }
            case K::product_feed_ratio: {
                const Object bo(bn, {"feeds"});
                feeds(bo.need("feeds"));
                break;
            }
            case K::duty_ratio: {
                const Object bo(bn, {"stage", "stream"});
                b.kind = SpecBase::Kind::stream;
                duty_place(bo, b.stage, b.stream, word + " base");
                break;
            }
            default: {  // property differences and ratios, curve gaps
                const bool prop = s.kind != K::curve_gap;
                const Object bo = prop ? Object(bn, {"product", "stage", "phase", "property"})
                                       : Object(bn, {"product", "stage", "phase"});
                b.kind = SpecBase::Kind::stream;
                std::string product;
                stream_of(bo, product, b.stage, b.phase, b.mixed, prop);
                if (!product.empty()) b.products = {product};
                b.property = s.property;
                if (prop)
                    if (auto p = bo.get("property")) b.property = property_set(*p);
                break;
            }
        }
        return b;
    }

    bool is_product(const std::string& name) const {
        if (name == "distillate" || name == "bottoms") return true;
        for (const SideDraw& d : c_.side_draws)
            if (d.name == name) return true;
        for (const SideStripper& s : c_.side_strippers)
            if (s.name == name) return true;
        return false;
    }

    DesignSpecification design_spec(const Node& n) const {
        std::vector<std::string_view> keys(kSpecKeys.begin(), kSpecKeys.end());
        for (std::string_view w : {"vary", "lower", "upper"}) keys.push_back(w);
        const Object o(n, keys);
        DesignSpecification d;
        d.target = column_spec(o);
        const Node vn = o.need("vary");
        d.vary = vn.text();
        bool known = false;
        for (const ColumnSpec& s : c_.specifications) known = known || s.name == d.vary;
        for (const Heater& h : c_.heaters) known = known || h.name == d.vary;
        for (const SideDraw& s : c_.side_draws) known = known || s.name == d.vary;
        for (const Pumparound& p : c_.pumparounds) known = known || p.name == d.vary;
        for (const SideStripper& s : c_.side_strippers) known = known || s.name == d.vary;
        known = known || find_feed(d.vary);
        if (!known)
            vn.fail("nothing called \"" + d.vary +
                    "\" to vary (a spec, heater, side draw, pumparound, side stripper's product or feed)");
        if (auto l = o.get("lower")) d.lower = l->number();
        if (auto u = o.get("upper")) d.upper = u->number();
        if (d.lower && d.upper && !(*d.lower < *d.upper)) o.need("upper").fail("the upper bound must lie above the lower");
        return d;
    }

    // --- estimates and solver options --------------------------------------
    void read_estimates(const Node& n) {
        const Object o(n, {"temperatures", "liquid_flows", "vapour_flows"});
        const auto list = [&](const char* key, std::vector<StageEstimate>& out, bool is_temperature) {
            for_each(o.get(key), [&](const Node& e) {
                const Object eo(e, {"stage", "value"});
                StageEstimate s;
                s.stage = stage(eo.need("stage"));
                const Node v = eo.need("value");
                if (is_temperature) {
                    s.value = temperature(v);
                } else {
                    const Flow f = flow(v);
                    if (f.basis != FlowBasis::mole) v.fail("a flow estimate is a molar flow");
                    s.value = f.value;
                }
                out.push_back(s);
            });
        };
        list("temperatures", c_.estimates.temperatures, true);
        list("liquid_flows", c_.estimates.liquid_flows, false);
        list("vapour_flows", c_.estimates.vapour_flows, false);
    }

    void read_solver(const Node& n) {
        const Object o(n, {"max_outside_iterations", "max_inside_iterations", "tolerance",
                           "inside_method", "diagnostic_level", "terminal_level"});
        SolverOptions& s = c_.solver;
        const auto count = [&](const char* key, int& out, int lo, int hi) {
            if (auto v = o.get(key)) {
                out = v->integer();
                if (out < lo || out > hi)
                    v->fail("expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
            }
        };
        count("max_outside_iterations", s.max_outside_iterations, 1, 10000);
        count("max_inside_iterations", s.max_inside_iterations, 1, 10000);
        count("diagnostic_level", s.diagnostic_level, 0, 10);
        count("terminal_level", s.terminal_level, 0, 10);
        if (auto v = o.get("tolerance")) {
            s.tolerance = v->number();
            if (s.tolerance <= 0.0 || s.tolerance >= 1.0) v->fail("the tolerance lies between 0 and 1");
        }
        if (auto v = o.get("inside_method"))
            s.inside_method = v->choice({"broyden", "newton"}) == 0 ? InsideMethod::broyden : InsideMethod::newton;
    }

    // --- whole-column checks ------------------------------------------------
    void check_column(const Object& top) const {
        const Section& main = c_.sections.front();
        const int ends = (c_.condenser != CondenserKind::none ? 1 : 0) + (c_.reboiler ? 1 : 0);
        if (main.stages < ends + 1)
            top.need("sections").element(0).child("stages").fail(
                "the main section needs at least " + std::to_string(ends + 1) +
                " stages with its condenser and reboiler");
        if (c_.feeds.empty()) throw CaseError("feeds", "a case needs at least one feed");
        if (c_.sections.size() > 1) {
            for (std::size_t k = 2; k <= c_.sections.size(); ++k) {
                bool used = false;
                for (const SideStripper& s : c_.side_strippers) used = used || s.section == static_cast<int>(k);
                for (const AttachedStream& a : c_.attached_streams)
                    used = used || (a.to && a.to->section == static_cast<int>(k));
                if (!used)
                    top.need("sections").element(k - 1).fail(
                        "section \"" + c_.sections[k - 1].name +
                        "\" is not connected: no side stripper or attached stream feeds it");
            }
        }
        if (c_.specifications.size() != static_cast<std::size_t>(ends)) {
            const std::string what = ends == 0 ? "no free duty" : std::to_string(ends) + " free dut" +
                                                                     (ends == 1 ? "y" : "ies");
            const Node at = top.has("specifications") ? top.need("specifications") : top.node();
            at.fail("the column has " + what + " (condenser and reboiler) and needs as many "
                    "specifications, but " + std::to_string(c_.specifications.size()) +
                    (c_.specifications.size() == 1 ? " is" : " are") + " given");
        }
    }

    Case c_;
};

}  // namespace

Case parse_case(const std::string& text) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        // Syntax errors, and numbers beyond the range of a double (1e400).
        throw CaseError("", std::string("not valid JSON: ") + e.what());
    }
    return Reader().read(Node(root, ""));
}

Case read_case_file(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CaseError("", "cannot read the case file \"" + file + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    return parse_case(text.str());
}

}  // namespace ducol::host
