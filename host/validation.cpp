#include "host/validation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "host/engine_setup.h"
#include "host/block_model.h"
#include "host/boiling_limits.h"
#include "host/feed_state.h"
#include "host/targets.h"
#include "host/varied.h"

namespace ducol::host {

std::string in_units(double internal, const Unit& unit) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", from_internal(unit, internal));
    return std::string(buf) + " " + std::string(unit.name);
}

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string number(double v, int digits = 4) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// A value and the limit it passes, each with the fewest significant digits
// (at least `digits`) at which the two read apart: a value within parts per
// million of its limit must not read "0.1999 ... can be at most 0.1999".
std::pair<std::string, std::string> apart(double value, double limit, int digits = 4) {
    for (;; ++digits) {
        std::string a = number(value, digits), b = number(limit, digits);
        if (a != b || digits >= 17) return {std::move(a), std::move(b)};
    }
}

// How far a target may pass a component's boiling point before it is
// judged beyond it: well above the flash's own error, below a target's
// rounding.
constexpr double kBoilingMargin = 1.0e-3;  // K

// How far below zero, as a part of the condenser's duty, a reboiler's duty
// estimated from the heat balance must lie before the specifications are
// judged to ask for a reboiler that takes heat out: well beyond the error of
// the estimate's sharp split.
constexpr double kHeatMargin = 0.05;
// How far past a bound, as a part of it, the flows by equal molar overflow
// must lie before the specifications are judged to cross it: heat effects
// move the flows from equal molar overflow by about that much.
constexpr double kFlowAllowance = 0.01;
// How many times as volatile as the next a component must be for a split
// between them to be taken as sharp.
constexpr double kSharpSplit = 10.0;
// The most of a gas, as a mole fraction, that a liquid of water dissolves
// where the gas is taken as sparingly soluble: carbon dioxide and hydrogen
// sulphide (about 0.3 % and 1 % at 10-20 bar and their split's
// temperature), not ammonia (16-27 %) nor methanol (10 %).
constexpr double kSparinglySoluble = 0.05;

// How far a value lies past its bound, as a percentage of the bound.
std::string percent_past(double value, double bound) {
    return number(100.0 * std::abs(value - bound) / std::abs(bound), 2) + " %";
}

// How a check's judgement ends: where the specifications lie beyond its
// allowance, "so the column likely has no such state"; where they lie past
// the bound but within the allowance the check keeps for the error of its
// estimate (`allowance`, what it allows for), the failed solve is the rest
// of the evidence.
std::string judged(bool beyond, const std::string& allowance) {
    if (beyond) return "so the column likely has no such state: ";
    return "and the check before the solve allows " + allowance + ", but the solve did not converge, so the "
           "column likely has no such state: ";
}

[[noreturn]] void refuse(const std::string& path, const std::string& what) {
    throw CaseRefused(path + ": " + what);
}

bool rate_kind(SpecKind k) {
    return k == SpecKind::distillate_rate || k == SpecKind::vapour_distillate_rate ||
           k == SpecKind::bottoms_rate || k == SpecKind::product_rate;
}

// What the feeds bring, in total and per component.
struct Fed {
    double moles = 0, mass = 0;           // kmol/s, kg/s
    std::vector<double> component;        // kmol/s
};

Fed fed(const Case& c) {
    Fed f;
    f.component.assign(c.components.size(), 0.0);
    const std::vector<double> mm = component_molar_masses(c);
    for (const Feed& feed : c.feeds) {
        const double n = feed_moles(feed, mm);
        f.moles += n;
        for (std::size_t i = 0; i < mm.size(); ++i) {
            f.component[i] += n * feed.composition[i];
            f.mass += n * feed.composition[i] * mm[i];
        }
    }
    return f;
}

// A product whose rate the case fixes: by an operating spec that no design
// spec varies, a design target, a side draw's or side stripper's rate, or the
// rate of an attached draw that leaves the column.
struct FixedRate {
    std::string path;   // of the field that fixes it
    Flow rate;
};

class CaseCheck {
public:
    explicit CaseCheck(const Case& c) : c_(c), fed_(fed(c)) {}

    // What the checks found likely not to hold, each naming its field.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // What the checks found past a bound but within their allowance, each
    // naming its field: not warned, but told after a solve that fails.
    const std::vector<std::string>& within_allowance() const { return within_allowance_; }

    void run() {
        pressures();
        names();
        collect_fixed_rates();
        for (std::size_t k = 0; k < c_.specifications.size(); ++k)
            target(c_.specifications[k], "specifications[" + std::to_string(k) + "]", varied(c_.specifications[k].name));
        for (std::size_t k = 0; k < c_.design_specifications.size(); ++k)
            target(c_.design_specifications[k].target, "design_specifications[" + std::to_string(k) + "]", false);
        for (std::size_t k = 0; k < c_.design_specifications.size(); ++k) target_not_fixed(k);
        // A varied feed's flow only starts the solve: the rates are not
        // held against it.
        if (!feed_varied()) {
            products_against_feed();
            vapour_to_the_condenser();
            products_beside_azeotrope();
            bottoms_short_of_split();
            stripping_keeps_too_little();
            stripper_draws_keep_liquid();
            top_above_least_distillate();
        }
        end_temperatures_within_boiling_points();
        liquid_above_the_feeds();
    }

private:
    // A column of one section without a condenser, nothing returned, heated
    // or cooled on its stages: no liquid enters above its highest feed. The
    // vapour rising from that feed's stage leaves it at its dew point and
    // goes up to stages no higher in pressure, with no heat taken out, so
    // none of it condenses: the stages above hold no liquid, and a column
    // of stages of two phases has no such state (the solve drives their
    // liquid to nothing and stops). Feeding the column on its top stage, or
    // giving it a condenser, gives those stages their liquid.
    void liquid_above_the_feeds() {
        if (c_.sections.size() != 1 || c_.condenser != CondenserKind::none || c_.free_water || c_.furnace ||
            !c_.heaters.empty() || !c_.pumparounds.empty() || !c_.attached_streams.empty() ||
            !c_.side_strippers.empty() || c_.feeds.empty())
            return;
        std::size_t highest = 0;
        for (std::size_t k = 1; k < c_.feeds.size(); ++k)
            if (c_.feeds[k].stage.stage < c_.feeds[highest].stage.stage) highest = k;
        const int stage = c_.feeds[highest].stage.stage;
        if (stage <= 1) return;
        warnings_.push_back("feeds[" + std::to_string(highest) + "].stage: " + quoted(c_.feeds[highest].name) +
                            ", the highest feed, enters stage " + std::to_string(stage) +
                            " of a column without a condenser: no liquid enters above it, and the vapour rising "
                            "from it condenses on no stage above (none is cooled), so " +
                            (stage == 2 ? std::string("stage 1 holds") : "stages 1 to " + std::to_string(stage - 1) +
                                                                          " hold") +
                            " no liquid and the column likely has no such state: feed the column on stage 1, or "
                            "give it a condenser");
    }

    // A pressure that rises down the column turns its temperature profile
    // upside down: the bottom colder than the top.
    void pressures() const {
        for (std::size_t k = 0; k < c_.sections.size(); ++k) {
            const Section& s = c_.sections[k];
            const std::string path = "sections[" + std::to_string(k) + "]";
            if (s.drop_per_stage < 0.0)
                refuse(path + ".pressure_drop", "a pressure drop cannot be negative (" +
                                                    in_units(s.drop_per_stage, c_.units.pressure) +
                                                    " per stage): the pressure falls down a column, never rises");
            if (s.condenser_drop < 0.0)
                refuse(path + ".condenser_pressure_drop",
                       "a pressure drop cannot be negative (" + in_units(s.condenser_drop, c_.units.pressure) + ")");
        }
    }

    // Feeds, draws and streams are named in specifications, design
    // specifications and the results: one name, one item.
    void names() const {
        struct Named {
            std::string name, path;
        };
        std::vector<Named> seen;
        const auto add = [&](const std::string& name, const std::string& list, std::size_t k) {
            const std::string path = list + "[" + std::to_string(k) + "].name";
            for (const Named& n : seen)
                if (n.name == name)
                    refuse(path, "the name " + quoted(name) + " is given to " +
                                     n.path.substr(0, n.path.size() - 5) + " already; give each a name of its own");
            seen.push_back({name, path});
        };
        for (std::size_t k = 0; k < c_.feeds.size(); ++k) add(c_.feeds[k].name, "feeds", k);
        for (std::size_t k = 0; k < c_.side_draws.size(); ++k) add(c_.side_draws[k].name, "side_draws", k);
        for (std::size_t k = 0; k < c_.heaters.size(); ++k) add(c_.heaters[k].name, "heaters", k);
        for (std::size_t k = 0; k < c_.pumparounds.size(); ++k) add(c_.pumparounds[k].name, "pumparounds", k);
        for (std::size_t k = 0; k < c_.side_strippers.size(); ++k)
            add(c_.side_strippers[k].name, "side_strippers", k);
        for (std::size_t k = 0; k < c_.attached_streams.size(); ++k)
            add(c_.attached_streams[k].name, "attached_streams", k);
        // A product named as the column's own ends would make a target's
        // product ambiguous.
        for (const Named& n : seen)
            if (n.name == "distillate" || n.name == "bottoms")
                refuse(n.path, quoted(n.name) + " names the column's own product; give another name");
    }

    bool feed_varied() const {
        for (const Feed& f : c_.feeds)
            if (varied(f.name)) return true;
        return false;
    }

    bool varied(const std::string& name) const {
        for (const DesignSpecification& d : c_.design_specifications)
            if (d.vary == name) return true;
        return false;
    }

    static std::string product_of(const ColumnSpec& s) {
        if (s.kind == SpecKind::distillate_rate || s.kind == SpecKind::vapour_distillate_rate) return "distillate";
        if (s.kind == SpecKind::bottoms_rate) return "bottoms";
        return s.product;
    }

    void collect_fixed_rates() {
        const auto fix = [&](const std::string& product, const std::string& path, Flow rate) {
            fixed_.try_emplace(product, FixedRate{path, rate});
        };
        for (std::size_t k = 0; k < c_.specifications.size(); ++k) {
            const ColumnSpec& s = c_.specifications[k];
            // A vapour distillate rate is the vapour part of the distillate only.
            if (rate_kind(s.kind) && s.kind != SpecKind::vapour_distillate_rate && !varied(s.name))
                fix(product_of(s), "specifications[" + std::to_string(k) + "].value", Flow{s.value, s.basis});
        }
        for (std::size_t k = 0; k < c_.design_specifications.size(); ++k) {
            const ColumnSpec& s = c_.design_specifications[k].target;
            if (rate_kind(s.kind))
                fix(product_of(s), "design_specifications[" + std::to_string(k) + "].value", Flow{s.value, s.basis});
        }
        for (std::size_t k = 0; k < c_.side_draws.size(); ++k)
            if (!varied(c_.side_draws[k].name))
                fix(c_.side_draws[k].name, "side_draws[" + std::to_string(k) + "].rate", c_.side_draws[k].rate);
        for (std::size_t k = 0; k < c_.side_strippers.size(); ++k)
            fix(c_.side_strippers[k].name, "side_strippers[" + std::to_string(k) + "].product_rate",
                c_.side_strippers[k].product_rate);
        for (std::size_t k = 0; k < c_.attached_streams.size(); ++k) {
            const AttachedStream& a = c_.attached_streams[k];
            const bool draw = a.kind == AttachedKind::liquid_draw || a.kind == AttachedKind::vapour_draw;
            if (draw && !a.to) fix(a.name, "attached_streams[" + std::to_string(k) + "].rate", a.rate);
        }
    }

    // What else holds the quantity a design target aims at: the field that
    // holds it, its value (internal units of the target's kind) and the name
    // a design spec could vary in its place (empty: none).
    struct Holder {
        std::string path;
        double value = 0;
        std::string name;
    };

    // A design target on a quantity that another specification already
    // holds: its varied quantity cannot move it, so the target is met only
    // where the two values agree, and even there the design loop has no
    // direction to step in. Where they agree it is only redundant.
    void target_not_fixed(std::size_t k) {
        const DesignSpecification& d = c_.design_specifications[k];
        const std::optional<Holder> h = holder_of(d.target, k);
        if (!h) return;
        const ColumnSpec& t = d.target;
        const std::string at = "design_specifications[" + std::to_string(k) + "]";
        const std::string head = quoted(t.name) + ": a target of " + spec_in_units(c_, t, t.value) + " on " +
                                 quantity_text(t) + ", which " + h->path + " already holds at " +
                                 spec_in_units(c_, t, h->value);
        if (std::abs(t.value - h->value) <= 1e-9 * std::max(std::abs(t.value), std::abs(h->value))) {
            warnings_.push_back(at + ": " + head + ": the target is met already and varying " + quoted(d.vary) +
                                " cannot move it; drop the target");
            return;
        }
        refuse(at, head + ": varying " + quoted(d.vary) + " cannot move it; drop the target" +
                       (h->name.empty() ? std::string() : ", or vary " + quoted(h->name) + " to meet it"));
    }

    std::string quantity_text(const ColumnSpec& t) const {
        if (rate_kind(t.kind))
            return std::string(t.kind == SpecKind::vapour_distillate_rate ? "the vapour rate of " : "the rate of ") +
                   quoted(product_of(t));
        if (t.kind == SpecKind::duty)
            return t.stage ? "the duty of stage " + std::to_string(t.stage->stage) +
                                 (c_.sections.size() == 1 ? std::string()
                                                          : " of " + quoted(c_.sections[static_cast<std::size_t>(t.stage->section - 1)].name))
                           : "the duty of " + quoted(t.stream);
        return "the " + std::string(to_string(t.kind));
    }

    // The field, other than design target `self`, that holds the quantity
    // of target `t`: an operating specification of the same kind that no
    // design spec varies, a draw's or side stripper's given rate, another
    // design target on the same quantity, the overall balance of a column
    // whose other products are all given, or a pumparound held by its duty.
    std::optional<Holder> holder_of(const ColumnSpec& t, std::size_t self) const {
        const auto same = [&](const ColumnSpec& s) {
            if (s.kind != t.kind) return false;
            if (rate_kind(t.kind)) return s.basis == t.basis && product_of(s) == product_of(t);
            if (t.kind == SpecKind::duty) return !t.stream.empty() && s.stream == t.stream && !s.stage && !t.stage;
            return operating_kind(t.kind);
        };
        for (std::size_t k = 0; k < c_.specifications.size(); ++k)
            if (same(c_.specifications[k]) && !varied(c_.specifications[k].name))
                return Holder{"specifications[" + std::to_string(k) + "].value", c_.specifications[k].value,
                              c_.specifications[k].name};
        for (std::size_t k = 0; k < c_.design_specifications.size(); ++k)
            if (k != self && same(c_.design_specifications[k].target))
                return Holder{"design_specifications[" + std::to_string(k) + "]",
                              c_.design_specifications[k].target.value, {}};
        if (t.kind == SpecKind::product_rate || t.kind == SpecKind::distillate_rate ||
            t.kind == SpecKind::bottoms_rate) {
            const std::string p = product_of(t);
            for (std::size_t k = 0; k < c_.side_draws.size(); ++k) {
                const SideDraw& d = c_.side_draws[k];
                if (d.name == p && !varied(p) && d.rate.basis == t.basis)
                    return Holder{"side_draws[" + std::to_string(k) + "].rate", d.rate.value, p};
            }
            for (std::size_t k = 0; k < c_.side_strippers.size(); ++k) {
                const SideStripper& s = c_.side_strippers[k];
                if (s.name == p && !varied(p) && s.product_rate.basis == t.basis)
                    return Holder{"side_strippers[" + std::to_string(k) + "].product_rate", s.product_rate.value, p};
            }
            for (std::size_t k = 0; k < c_.attached_streams.size(); ++k) {
                const AttachedStream& a = c_.attached_streams[k];
                const bool draw = a.kind == AttachedKind::liquid_draw || a.kind == AttachedKind::vapour_draw;
                if (draw && !a.to && a.name == p && a.rate.basis == t.basis)
                    return Holder{"attached_streams[" + std::to_string(k) + "].rate", a.rate.value, {}};
            }
            if ((p == "distillate" || p == "bottoms") && t.basis == FlowBasis::mole && !feed_varied())
                if (const auto rest = by_balance(p))
                    return Holder{"the overall balance (the feeds less the other products' given rates)", *rest, {}};
        }
        if (t.kind == SpecKind::duty && !t.stage)
            for (std::size_t k = 0; k < c_.pumparounds.size(); ++k) {
                const Pumparound& pa = c_.pumparounds[k];
                if (pa.name == t.stream && pa.return_spec == ReturnSpec::duty)
                    return Holder{"pumparounds[" + std::to_string(k) + "].duty", pa.return_value, {}};
            }
        if (t.kind == SpecKind::duty && t.stage) return stage_duty_holder(*t.stage);
        return std::nullopt;
    }

    // What holds the heat added to a stage: the condenser's or reboiler's
    // duty specification at the main section's ends, a side stripper's
    // reboiler duty at its bottom, or the heaters on a stage that nothing
    // else heats, cools or draws from.
    std::optional<Holder> stage_duty_holder(const StageRef& at) const {
        const auto same = [&](const StageRef& s) { return s.section == at.section && s.stage == at.stage; };
        const auto by_spec = [&](SpecKind kind) -> std::optional<Holder> {
            for (std::size_t k = 0; k < c_.specifications.size(); ++k)
                if (c_.specifications[k].kind == kind && !varied(c_.specifications[k].name))
                    return Holder{"specifications[" + std::to_string(k) + "].value", c_.specifications[k].value,
                                  c_.specifications[k].name};
            return std::nullopt;
        };
        if (c_.furnace || at.section < 1 || at.section > static_cast<int>(c_.sections.size())) return std::nullopt;
        if (at.section == 1 && at.stage == 1 && c_.condenser != CondenserKind::none)
            return by_spec(SpecKind::condenser_duty);
        if (at.section == 1 && at.stage == c_.sections[0].stages && c_.reboiler) return by_spec(SpecKind::reboiler_duty);
        for (std::size_t k = 0; k < c_.side_strippers.size(); ++k) {
            const SideStripper& s = c_.side_strippers[k];
            if (same(s.draw) || same(s.vapour_return)) return std::nullopt;
            if (s.section == at.section)
                return at.stage == c_.sections[static_cast<std::size_t>(s.section - 1)].stages && s.reboiler_duty
                           ? std::optional<Holder>(Holder{"side_strippers[" + std::to_string(k) + "].reboiler_duty",
                                                          *s.reboiler_duty, {}})
                           : std::nullopt;
        }
        for (const Pumparound& p : c_.pumparounds)
            if (same(p.draw) || same(p.return_stage)) return std::nullopt;
        for (const AttachedStream& a : c_.attached_streams)
            if (same(a.from) || (a.to && same(*a.to))) return std::nullopt;
        std::optional<Holder> h;
        for (std::size_t k = 0; k < c_.heaters.size(); ++k) {
            const Heater& x = c_.heaters[k];
            if (!same(x.stage)) continue;
            if (varied(x.name) || h) return std::nullopt;
            h = Holder{"heaters[" + std::to_string(k) + "].duty", x.duty, x.name};
        }
        return h;
    }

    static bool operating_kind(SpecKind k) {
        switch (k) {
            case SpecKind::reflux_ratio: case SpecKind::reflux_rate: case SpecKind::boilup_ratio:
            case SpecKind::boilup_rate: case SpecKind::condenser_duty: case SpecKind::reboiler_duty:
            case SpecKind::top_temperature: case SpecKind::bottom_temperature:
            case SpecKind::distillate_vapour_fraction: return true;
            default: return false;
        }
    }

    // The molar rate of the distillate or the bottoms that the overall
    // balance gives from the rates no design spec varies (design targets
    // not counted), when every other product's rate is so given.
    std::optional<double> by_balance(const std::string& product) const {
        if (!ends_and_draws_only()) return std::nullopt;
        const std::string other = product == "distillate" ? "bottoms" : "distillate";
        std::map<std::string, double> given;
        bool all_mole = true;
        for (const ColumnSpec& s : c_.specifications)
            if (rate_kind(s.kind) && s.kind != SpecKind::vapour_distillate_rate && !varied(s.name)) {
                given[product_of(s)] = s.value;
                all_mole = all_mole && s.basis == FlowBasis::mole;
            }
        for (const SideDraw& d : c_.side_draws)
            if (!varied(d.name)) {
                given[d.name] = d.rate.value;
                all_mole = all_mole && d.rate.basis == FlowBasis::mole;
            }
        for (const SideStripper& s : c_.side_strippers)
            if (!varied(s.name)) {
                given[s.name] = s.product_rate.value;
                all_mole = all_mole && s.product_rate.basis == FlowBasis::mole;
            }
        for (const AttachedStream& a : c_.attached_streams)
            if (!a.to) {
                given[a.name] = a.rate.value;
                all_mole = all_mole && a.rate.basis == FlowBasis::mole;
            }
        if (!all_mole || !given.count(other) || given.count(product)) return std::nullopt;
        for (const SideDraw& d : c_.side_draws)
            if (!given.count(d.name)) return std::nullopt;
        for (const SideStripper& s : c_.side_strippers)
            if (!given.count(s.name)) return std::nullopt;
        double rest = fed_.moles;
        for (const auto& [name, v] : given) rest -= v;
        return rest;
    }

    std::string flow_text(double v, FlowBasis b) const {
        return in_units(v, b == FlowBasis::mole ? c_.units.molar_flow : c_.units.mass_flow);
    }
    // Two molar flows, each with the fewest digits at which they read apart.
    std::pair<std::string, std::string> flows_apart(double a, double b) const {
        const Unit& u = c_.units.molar_flow;
        const std::string name = " " + std::string(u.name);
        auto [x, y] = apart(from_internal(u, a), from_internal(u, b), 6);
        return {x + name, y + name};
    }
    double feed_on(FlowBasis b) const { return b == FlowBasis::mole ? fed_.moles : fed_.mass; }

    // Whether the column's only products are its two ends, its side draws,
    // its side strippers' products and its attached draws: no free water,
    // no section of its own and no stream passed between sections.
    bool ends_and_draws_only() const {
        if (c_.free_water || c_.sections.size() != 1 + c_.side_strippers.size()) return false;
        for (const AttachedStream& a : c_.attached_streams)
            if (a.kind == AttachedKind::liquid_pass || a.kind == AttachedKind::vapour_pass) return false;
        return true;
    }

    // Whether the products of the column are its distillate, its bottoms and
    // the products whose rates are fixed, nothing else: then the overall
    // balance gives one end's rate from the other's.
    bool closed_products() const {
        if (!ends_and_draws_only()) return false;
        for (const auto& [name, f] : fixed_)
            if (f.rate.basis != FlowBasis::mole) return false;
        for (const SideDraw& d : c_.side_draws)
            if (!fixed_.count(d.name)) return false;
        return true;
    }

    // The molar rate of a product that the case fixes, directly or through
    // the overall balance; nothing when it is free.
    std::optional<double> molar_rate(const std::string& product) const {
        if (const auto f = fixed_.find(product); f != fixed_.end())
            return f->second.rate.basis == FlowBasis::mole ? std::optional<double>(f->second.rate.value)
                                                           : std::nullopt;
        if (product != "distillate" && product != "bottoms") return std::nullopt;
        const std::string other = product == "distillate" ? "bottoms" : "distillate";
        if (!fixed_.count(other) || !closed_products()) return std::nullopt;
        double rest = fed_.moles;
        for (const auto& [name, f] : fixed_) rest -= f.rate.value;
        return rest;
    }

    std::string group_name(const ColumnSpec& s) const {
        std::string g;
        for (int k : s.components)
            g += (g.empty() ? "" : "+") + c_.components[static_cast<std::size_t>(k - 1)].id;
        return g;
    }
    double group_fed(const ColumnSpec& s) const {
        double g = 0;
        for (int k : s.components) g += fed_.component[static_cast<std::size_t>(k - 1)];
        return g;
    }

    void target(const ColumnSpec& s, const std::string& at, bool is_varied) const {
        const std::string path = at + ".value";
        const std::string what = quoted(s.name);
        try {
            check_stage_draws(c_, s);
        } catch (const BlockModelError& e) {
            refuse(at, e.what());
        }
        if (s.kind == SpecKind::mole_fraction) {
            if (s.components.size() == c_.components.size())
                refuse(at + ".components", what + " names every component: their mole fraction is always 1");
            if (s.value <= 0.0 || s.value >= 1.0)
                refuse(path, what + ": a mole fraction of " + number(s.value) +
                                 " is reached only by a column of endless stages; give a value between 0 and 1, "
                                 "such as " + (s.value <= 0.0 ? "1e-6" : "0.999"));
            if (!s.stage && s.basis == FlowBasis::mole && !feed_varied()) purity_balance(s, path);
        }
        if (s.kind == SpecKind::recovery) {
            if (s.value <= 0.0 || s.value >= 1.0)
                refuse(path, what + ": a recovery of " + number(s.value) +
                                 (s.value < 0.0 || s.value > 1.0 ? " lies outside 0 to 1"
                                                                 : " is reached only by a column of endless stages") +
                                 "; give a value between 0 and 1, such as " + (s.value <= 0.0 ? "0.001" : "0.999"));
            if (const auto p = molar_rate(s.product);
                p && s.basis == FlowBasis::mole && !feed_varied() && s.value * group_fed(s) > *p)
            {
                const auto [value, most] = apart(s.value, *p / group_fed(s));
                const auto [held, rate] = flows_apart(s.value * group_fed(s), *p);
                refuse(path, what + ": a recovery of " + value + " puts " + held + " of " + group_name(s) +
                                 " in the " + s.product + ", whose rate is " + rate +
                                 "; at this rate the recovery can be at most " + most);
            }
            recovery_left(s, path);
        }
        const bool flow = rate_kind(s.kind) || s.kind == SpecKind::reflux_rate || s.kind == SpecKind::boilup_rate;
        if (flow && !is_varied && s.value <= 0.0)
            refuse(path, what + ": a rate of " + flow_text(s.value, s.basis) +
                             " leaves no stream to hold; give a rate above zero");
        if (rate_kind(s.kind) && !is_varied && !feed_varied() && s.value >= feed_on(s.basis))
            refuse(path, what + ": a product rate of " + flow_text(s.value, s.basis) +
                             " is not below the feed (" + flow_text(feed_on(s.basis), s.basis) +
                             "): the other products would have none");
    }

    // A recovery in one end of a column whose only products are its two
    // ends: the rest of the group goes to the other end, which cannot hold
    // more than its rate.
    void recovery_left(const ColumnSpec& s, const std::string& path) const {
        if (s.basis != FlowBasis::mole || feed_varied() || (s.product != "distillate" && s.product != "bottoms") ||
            c_.free_water || c_.sections.size() != 1 || !c_.side_draws.empty() || !c_.side_strippers.empty())
            return;
        for (const AttachedStream& a : c_.attached_streams)
            if (!a.to) return;
        const std::string other = s.product == "distillate" ? "bottoms" : "distillate";
        const std::optional<double> p = molar_rate(other);
        const double left = (1.0 - s.value) * group_fed(s);
        if (p && left > *p * (1.0 + 1e-9)) {
            const auto [value, least] = apart(s.value, 1.0 - *p / group_fed(s));
            const auto [left_text, rate] = flows_apart(left, *p);
            refuse(path, quoted(s.name) + ": a recovery of " + value + " in the " + s.product + " leaves " +
                             left_text + " of " + group_name(s) + " for the " + other + ", whose rate is " + rate +
                             "; at this rate the recovery is at least " + least);
        }
    }

    // A purity of a product whose rate is fixed: the product can hold no more
    // of the group than the feeds bring, and no more of the other components.
    void purity_balance(const ColumnSpec& s, const std::string& path) const {
        const std::optional<double> p = molar_rate(s.product);
        if (!p || !(*p > 0.0)) return;
        const double x = s.value, g = group_fed(s), rest = fed_.moles - g;
        const auto head = [&](const std::string& fraction) {
            return quoted(s.name) + ": the " + s.product + " of " + flow_text(*p, FlowBasis::mole) +
                   " at a mole fraction of " + fraction + " of " + group_name(s);
        };
        if (x * *p > g * (1.0 + 1e-9)) {
            const auto [fraction, most] = apart(x, g / *p);
            const auto [held, fed] = flows_apart(x * *p, g);
            refuse(path, head(fraction) + " holds " + held + " of them, but the feeds bring " + fed +
                             "; at this rate the fraction can be at most " + most);
        }
        if ((1.0 - x) * *p > rest * (1.0 + 1e-9)) {
            const auto [fraction, least] = apart(x, 1.0 - rest / *p);
            const auto [held, fed] = flows_apart((1.0 - x) * *p, rest);
            refuse(path, head(fraction) + " holds " + held + " of the other components, but the feeds bring " + fed +
                             "; at this rate the fraction is at least " + least);
        }
    }

    // The operating specification of kind `k` that no design spec varies, on
    // a molar basis: its index and value.
    std::optional<std::pair<std::size_t, double>> given(SpecKind k) const {
        for (std::size_t i = 0; i < c_.specifications.size(); ++i) {
            const ColumnSpec& s = c_.specifications[i];
            if (s.kind == k && !varied(s.name) && s.basis == FlowBasis::mole) return std::make_pair(i, s.value);
        }
        return std::nullopt;
    }

    // The reflux (kmol/s) given by the reflux rate, or by the reflux ratio
    // over a distillate of `distillate` kmol/s: the index of that
    // specification and the rate.
    std::optional<std::pair<std::size_t, double>> given_reflux(double distillate) const {
        if (const auto rate = given(SpecKind::reflux_rate)) return rate;
        if (const auto ratio = given(SpecKind::reflux_ratio)) return std::make_pair(ratio->first, ratio->second * distillate);
        return std::nullopt;
    }

    bool plain_column() const { return host::plain_column(c_); }

    // The molar product rate a column is given, as its distillate (the
    // feeds less a given bottoms rate; without a condenser the overhead
    // vapour's rate is the whole overhead); none where no such rate is given.
    struct ProductRate {
        std::size_t spec = 0;       // the specification that gives it
        bool of_distillate = true;  // a distillate rate (else a bottoms rate)
        double distillate = 0;      // kmol/s
        bool vapour = false;        // the overhead vapour's rate of a column without a condenser
        // What moves the product the way a warning asks: up, or for a
        // bottoms rate down.
        std::string raise() const {
            return of_distillate ? (vapour ? "raise the vapour distillate rate" : "raise the distillate rate")
                                 : "lower the bottoms rate";
        }
    };
    std::optional<ProductRate> product_rate() const {
        if (const auto d = given(SpecKind::distillate_rate)) return ProductRate{d->first, true, d->second};
        if (const auto b = given(SpecKind::bottoms_rate)) return ProductRate{b->first, false, fed_.moles - b->second};
        if (c_.condenser == CondenserKind::none)
            if (const auto v = given(SpecKind::vapour_distillate_rate))
                return ProductRate{v->first, true, v->second, true};
        return std::nullopt;
    }

    // The product rate of a plain two-product column (plain_column with a
    // condenser, and fed); none for any other column or rate.
    std::optional<ProductRate> plain_column_rate() const {
        if (!plain_column() || c_.condenser == CondenserKind::none || !(fed_.moles > 0.0)) return std::nullopt;
        return product_rate();
    }

    // A plain two-product column (one section, a condenser and a reboiler,
    // nothing drawn or cooled between them): with equal molar overflow the
    // vapour only grows from the bottom up, by the feeds' vapour, so the
    // vapour reaching the condenser is the boil-up plus the feeds' vapour,
    // and it is also the reflux plus the distillate. Specifications that
    // give both ways two values far apart likely cannot hold together. Heat
    // effects move the flows from equal molar overflow, so this only warns.
    // A reboiled stripper (no condenser) sends its overhead product up as
    // the top stage's vapour: the feeds less the bottoms, which is likewise
    // at least the feeds' vapour.
    // The feeds' vapour and heat (kmol/s, W) as they enter their stages;
    // none where a feed's flash fails or where a liquid feed given by its
    // temperature may be subcooled and condense vapour.
    struct FeedsEntering {
        double vapour = 0, heat = 0;
    };
    std::optional<FeedsEntering> feeds_entering() const {
        const std::vector<double> p = stage_pressures(c_);
        const std::vector<double> mm = component_molar_masses(c_);
        FeedsEntering in;
        for (const Feed& f : c_.feeds) {
            // The feed enters its stage at the stage's pressure with its own
            // enthalpy; a feed given at that pressure enters in its own state.
            const double stage_p = p[static_cast<std::size_t>(f.stage.stage - 1)];
            const FeedState own = flash_feed(c_, f, f.pressure.value_or(stage_p));
            const bool let_down = f.pressure && *f.pressure != stage_p;
            const FeedState fs = own.ok && let_down ? flash_feed_at_enthalpy(c_, f, stage_p, own.enthalpy()) : own;
            if (!fs.ok || (f.temperature && fs.vapour_fraction <= 0.0)) return std::nullopt;
            in.vapour += feed_moles(f, mm) * fs.vapour_fraction;
            in.heat += feed_moles(f, mm) * fs.enthalpy();
        }
        return in;
    }

    void vapour_to_the_condenser() {
        if (!plain_column()) return;
        const std::optional<FeedsEntering> in = feeds_entering();
        if (!in) return;
        const double vapour = in->vapour, feed_heat = in->heat;
        const std::optional<ProductRate> rate = product_rate();
        if (!rate) return;
        const double distillate = rate->distillate;
        const std::size_t at = rate->spec;
        const std::string dtext = flow_text(distillate, FlowBasis::mole);
        const std::string ftext = flow_text(vapour, FlowBasis::mole) + " of vapour in the feeds";
        // A top vapour below the feeds' vapour: warned beyond the allowance,
        // kept for a failed solve within it.
        const std::string allowance = number(100.0 * kFlowAllowance) + " % for heat effects";
        const auto short_of_feeds = [&](double top, const std::string& head, const std::string& advice) {
            if (!(top < vapour)) return;
            const bool beyond = top < (1.0 - kFlowAllowance) * vapour;
            (beyond ? warnings_ : within_allowance_)
                .push_back(head + ", " + (beyond ? "" : percent_past(top, vapour) + " ") + "less than the " + ftext +
                           "; with equal molar overflow the vapour only grows from the feeds up, " +
                           judged(beyond, allowance) + advice);
        };
        if (c_.condenser == CondenserKind::none) {
            const ColumnSpec& s = c_.specifications[at];
            short_of_feeds(distillate,
                           "specifications[" + std::to_string(at) + "].value: " + quoted(s.name) + " " +
                               spec_in_units(c_, s, s.value) +
                               (rate->vapour ? std::string(" of overhead vapour")
                                             : " leaves an overhead vapour of " + dtext),
                           rate->raise());
            return;
        }
        const std::optional<std::pair<std::size_t, double>> reflux = given_reflux(distillate);
        const bool warned_reflux = reflux && reflux->second + distillate < (1.0 - kFlowAllowance) * vapour;
        if (reflux) {
            const ColumnSpec& r = c_.specifications[reflux->first];
            short_of_feeds(reflux->second + distillate,
                           "specifications[" + std::to_string(reflux->first) + "].value: " + quoted(r.name) + " " +
                               spec_in_units(c_, r, r.value) + " and a distillate of " + dtext + " carry " +
                               flow_text(reflux->second + distillate, FlowBasis::mole) + " of vapour to the condenser",
                           "raise the reflux or the distillate rate");
        }
        if (reflux && !warned_reflux && c_.condenser == CondenserKind::total)
            heat_to_the_reboiler(reflux->first, reflux->second, distillate, at, feed_heat);
        std::optional<double> boilup;
        std::size_t bat = 0;
        if (const auto vb = given(SpecKind::boilup_rate)) boilup = vb->second, bat = vb->first;
        else if (const auto br = given(SpecKind::boilup_ratio)) boilup = br->second * (fed_.moles - distillate), bat = br->first;
        if (boilup && distillate > *boilup + vapour) {
            const ColumnSpec& v = c_.specifications[bat];
            const bool beyond = distillate > (1.0 + kFlowAllowance) * (*boilup + vapour);
            (beyond ? warnings_ : within_allowance_)
                .push_back("specifications[" + std::to_string(at) + "].value: a distillate of " + dtext + " is " +
                           (beyond ? "" : percent_past(distillate, *boilup + vapour) + " ") +
                           "more than the vapour likely to reach the condenser, " +
                           flow_text(*boilup + vapour, FlowBasis::mole) + ": the boil-up of " +
                           flow_text(*boilup, FlowBasis::mole) + " that " + quoted(v.name) + " " +
                           spec_in_units(c_, v, v.value) + " gives, plus the " + ftext +
                           " (with equal molar overflow), leaves no reflux" +
                           (beyond ? "" : "; the check before the solve allows " + allowance +
                                              ", but the solve did not converge") +
                           ": lower the distillate rate or raise the boil-up");
        }
    }

    // The state a composition takes at the pressure p, flashed to the vapour
    // fraction vf (0: its bubble point, 1: its dew point).
    FeedState flashed(const std::vector<double>& z, double p, double vf) const {
        Feed f;
        f.flow.value = 1.0;
        f.composition = z;
        f.vapour_fraction = vf;
        return flash_feed(c_, f, p);
    }

    // The fed components' K-values in the feeds' liquid at its bubble point
    // at the pressure p (at vf 1: in their vapour at its dew point), and the
    // fed components by them, most volatile first: the order a sharp split
    // takes them in. None where that flash fails.
    struct Volatilities {
        std::vector<double> k;
        std::vector<std::size_t> order;
    };
    std::optional<Volatilities> by_volatility(double p, double vf = 0.0) const {
        const std::size_t nc = c_.components.size();
        if (fed_.component.size() != nc || !(fed_.moles > 0.0)) return std::nullopt;
        std::vector<double> z(nc);
        for (std::size_t i = 0; i < nc; ++i) z[i] = fed_.component[i] / fed_.moles;
        const FeedState feeds = flashed(z, p, vf);
        if (!feeds.ok) return std::nullopt;
        Volatilities v;
        v.k.assign(nc, 0.0);
        for (std::size_t i = 0; i < nc; ++i)
            if (z[i] > 0.0 && (vf == 0.0 || feeds.x[i] > 0.0))
                v.k[i] = vf == 0.0 ? feeds.y[i] / z[i] : z[i] / feeds.x[i], v.order.push_back(i);
        std::stable_sort(v.order.begin(), v.order.end(), [&](std::size_t a, std::size_t b) { return v.k[a] > v.k[b]; });
        return v;
    }

    // The plain two-product column of vapour_to_the_condenser with a total
    // condenser, its reflux (kmol/s, the specification at index `at_reflux`)
    // and distillate (at `at_distillate`) given: the heat balance over the
    // column gives the reboiler's duty as what the condenser takes, plus what
    // the products carry out, less what the feeds bring in. The products are
    // estimated by a sharp split (the distillate takes the most volatile
    // components, by their K-values at the feeds' bubble point at the top),
    // the vapour reaching the condenser at its dew point and the products at
    // their bubble points. A duty well below zero asks the reboiler to take
    // heat out: the feeds' heat alone boils up more vapour than the reflux
    // and distillate take away. Equal molar overflow misses this where the
    // feed's vapour condenses a heavy component of a larger heat of
    // vaporisation (water under ammonia), which boils up more than a mole of
    // the light one for each mole condensed.
    void heat_to_the_reboiler(std::size_t at_reflux, double reflux, double distillate, std::size_t at_distillate,
                              double feed_heat) {
        const std::size_t nc = c_.components.size();
        const double bottoms = fed_.moles - distillate;
        if (!(distillate > 0.0) || !(bottoms > 0.0) || fed_.component.size() != nc) return;
        const std::vector<double> p = stage_pressures(c_);
        const std::size_t n = static_cast<std::size_t>(c_.sections.front().stages);
        if (n < 3 || p.size() < n) return;
        const std::optional<Volatilities> v = by_volatility(p[1]);
        if (!v) return;
        const std::vector<std::size_t>& order = v->order;
        std::vector<double> top(nc, 0.0), bottom(nc, 0.0);
        double left = distillate;
        std::size_t cut = order.size();  // the last component the distillate takes
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::size_t i = order[k];
            top[i] = std::min(left, fed_.component[i]) / distillate;
            left -= top[i] * distillate;
            bottom[i] = (fed_.component[i] - top[i] * distillate) / bottoms;
            if (top[i] > 0.0) cut = k;
        }
        // The estimate holds where the split is sharp: the components beside
        // the cut at least ten times apart in volatility. A closer pair
        // splits between the products, which the sharp split misses.
        if (cut >= order.size()) return;
        const auto volatility = [&](std::size_t k) { return v->k[order[k]]; };
        const bool split = bottom[order[cut]] > 0.0;
        if (cut + 1 < order.size() && !(volatility(cut) >= kSharpSplit * volatility(cut + 1))) return;
        if (split && cut > 0 && !(volatility(cut - 1) >= kSharpSplit * volatility(cut))) return;
        const FeedState rising = flashed(top, p[1], 1.0), product = flashed(top, p[0], 0.0),
                        bottom_product = flashed(bottom, p[n - 1], 0.0);
        if (!rising.ok || !product.ok || !bottom_product.ok) return;
        const double condenser = (reflux + distillate) * (rising.hv - product.hl);
        const double reboiler = condenser + distillate * product.hl + bottoms * bottom_product.hl - feed_heat;
        if (!(condenser > 0.0) || !(reboiler < 0.0)) return;
        const bool beyond = reboiler < -kHeatMargin * condenser;
        reboiler_takes_heat_out_ = beyond;
        const ColumnSpec& r = c_.specifications[at_reflux];
        const ColumnSpec& d = c_.specifications[at_distillate];
        (beyond ? warnings_ : within_allowance_)
            .push_back("specifications[" + std::to_string(at_reflux) + "].value: " + quoted(r.name) + " " +
                       spec_in_units(c_, r, r.value) + " with " + quoted(d.name) + " " +
                       spec_in_units(c_, d, d.value) + " leave the reboiler a duty of " +
                       in_units(reboiler, c_.units.duty) +
                       (beyond ? "" : ", below zero by " + number(-100.0 * reboiler / condenser, 2) +
                                          " % of the condenser's,") +
                       " by the heat balance (the condenser taking " + in_units(condenser, c_.units.duty) +
                       ", the products split sharply at their bubble points): the feeds' heat alone boils up more vapour than these specifications take, " +
                       judged(beyond, number(100.0 * kHeatMargin) + " % of the condenser's duty for its sharp split") +
                       "raise the reflux or the distillate rate");
    }

    // A column with reboiled side strippers, a total condenser, and its
    // reflux and distillate rate given: the heat balance over the column
    // from the condenser down to a stripper's draw stage j, with every
    // stripper and pumparound drawn above it. What crosses its lower edge is
    // the vapour V rising into stage j and the liquid L leaving it; what
    // leaves it besides is the distillate D and the strippers' products P,
    // all liquids, so V = D + sum P + L. The condenser and the pumparounds
    // take out heat, the strippers' reboilers put it in, and with the
    // condenser's duty (R + D) (H1 - hD), H1 the top stage's vapour of the
    // distillate's composition, the balance reads
    //   L (HV - hL) = R (H1 - hD) + pumparounds
    //                 - reboilers - D (HV - H1) - sum P (HV - hP).
    // Where stage j passes no liquid down, V carries exactly the distillate
    // and the products (their moles and components), and leaves stage j+1
    // at its dew point: HV is then known from the products alone. A balance
    // short there leaves no liquid for stage j to pass down; more liquid
    // only makes the vapour heavier and hotter. The products are estimated
    // by a sharp split (the distillate the most volatile components, each
    // stripper's product the next, from the highest draw down), each leaving
    // at its bubble point, and a pumparound given by its temperature change
    // cools a liquid of the heaviest estimated product, the most heat per
    // kelvin the envelope's liquids hold. Where the heat taken out is well
    // short of what the products and reboilers need, the draw stage passes
    // no liquid down: the strippers draw more liquid than reaches it.
    void stripper_draws_keep_liquid() {
        if (c_.side_strippers.empty() || c_.condenser != CondenserKind::total || c_.free_water || c_.furnace ||
            !c_.side_draws.empty() || !c_.heaters.empty() || !c_.attached_streams.empty() || !(fed_.moles > 0.0))
            return;
        const auto d = given(SpecKind::distillate_rate);
        if (!d) return;
        const std::optional<std::pair<std::size_t, double>> reflux = given_reflux(d->second);
        if (!reflux) return;
        const std::size_t nc = c_.components.size();
        const std::vector<double> p = stage_pressures(c_);
        if (fed_.component.size() != nc || p.size() < 2) return;
        // The strippers from the highest draw down, each reboiled alone.
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < c_.side_strippers.size(); ++k) {
            const SideStripper& s = c_.side_strippers[k];
            if (s.steam_feed || !s.reboiler_duty || s.product_rate.basis != FlowBasis::mole || s.draw.section != 1 ||
                s.vapour_return.section != 1 || s.vapour_return.stage > s.draw.stage || s.section < 2 ||
                s.section > static_cast<int>(c_.sections.size()) || s.draw.stage < 1 ||
                s.draw.stage > c_.sections.front().stages)
                return;
            order.push_back(k);
        }
        for (const Feed& f : c_.feeds)
            if (f.stage.section != 1) return;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return c_.side_strippers[a].draw.stage < c_.side_strippers[b].draw.stage;
        });
        // The sharp split: the components by their volatility in the feeds'
        // liquid at its bubble point at the top.
        const std::optional<Volatilities> v = by_volatility(p[1]);
        if (!v) return;
        std::vector<double> left = fed_.component;
        const auto cut = [&](double rate) {
            std::vector<double> x(nc, 0.0);
            double need = rate;
            for (const std::size_t i : v->order) {
                const double take = std::min(need, left[i]);
                x[i] = take / rate;
                left[i] -= take;
                need -= take;
            }
            return x;
        };
        const double distillate = d->second;
        const std::vector<double> top = cut(distillate);
        const FeedState top_vapour = flashed(top, p[1], 1.0), top_liquid = flashed(top, p[0], 0.0);
        if (!top_vapour.ok || !top_liquid.ok || !(top_vapour.hv > top_liquid.hl)) return;
        double taken_out = reflux->second * (top_vapour.hv - top_liquid.hl);  // W
        double reboilers = 0;                                                  // W
        // The products leaving the envelope: their moles of each component,
        // and their moles and enthalpy flow as liquids (kmol/s, W).
        std::vector<double> products(nc, 0.0);
        for (std::size_t i = 0; i < nc; ++i) products[i] = distillate * top[i];
        double product_moles = distillate, product_heat = distillate * top_liquid.hl;
        const std::size_t main_stages = static_cast<std::size_t>(c_.sections.front().stages);
        std::vector<double> heaviest;
        std::vector<bool> counted(c_.pumparounds.size(), false);
        for (const std::size_t k : order) {
            const SideStripper& s = c_.side_strippers[k];
            const int draw = s.draw.stage;
            if (!(s.product_rate.value > 0.0)) return;
            double product_left = 0;
            for (std::size_t i = 0; i < nc; ++i) product_left += left[i];
            if (!(s.product_rate.value < product_left)) return;
            heaviest = cut(s.product_rate.value);
            // A feed above the draw would cross the envelope's top part.
            for (const Feed& f : c_.feeds)
                if (f.stage.stage <= draw) return;
            const int stripper_stages = c_.sections[static_cast<std::size_t>(s.section - 1)].stages;
            const std::size_t bottom = static_cast<std::size_t>(global_stage(c_, StageRef{s.section, stripper_stages}) - 1);
            const std::size_t at = static_cast<std::size_t>(draw - 1);
            // The vapour rising into the draw stage comes from the stage
            // below it.
            if (bottom >= p.size() || at + 1 >= main_stages) return;
            const FeedState product = flashed(heaviest, p[bottom], 0.0);
            if (!product.ok) return;
            reboilers += *s.reboiler_duty;
            for (std::size_t i = 0; i < nc; ++i) products[i] += s.product_rate.value * heaviest[i];
            product_moles += s.product_rate.value;
            product_heat += s.product_rate.value * product.hl;
            std::vector<double> rising(nc);
            for (std::size_t i = 0; i < nc; ++i) rising[i] = products[i] / product_moles;
            const FeedState vapour = flashed(rising, p[at + 1], 1.0);
            if (!vapour.ok) return;
            const double needed = reboilers + product_moles * vapour.hv - product_heat -
                                  distillate * (top_vapour.hv - top_liquid.hl);
            // The pumparounds wholly above this draw, once each; one that
            // crosses it moves liquid past the edge.
            for (std::size_t q = 0; q < c_.pumparounds.size(); ++q) {
                const Pumparound& pa = c_.pumparounds[q];
                const bool draw_in = pa.draw.section == 1 && pa.draw.stage <= draw;
                const bool return_in = pa.return_stage.section == 1 && pa.return_stage.stage <= draw;
                if (draw_in != return_in) return;
                if (!draw_in || counted[q]) continue;
                counted[q] = true;
                if (pa.phase != Phase::liquid || pa.rate.basis != FlowBasis::mole) return;
                if (pa.return_spec == ReturnSpec::duty) {
                    taken_out -= pa.return_value;
                } else if (pa.return_spec == ReturnSpec::temperature_change && pa.return_value < 0.0) {
                    const FeedState hot = flashed(heaviest, p[at], 0.0);
                    if (!hot.ok) return;
                    Feed cold;
                    cold.flow.value = 1.0;
                    cold.composition = heaviest;
                    cold.temperature = hot.t + pa.return_value;
                    const FeedState cooled = flash_feed(c_, cold, p[at]);
                    if (!cooled.ok) return;
                    taken_out += pa.rate.value * (hot.hl - cooled.enthalpy());
                } else {
                    return;
                }
            }
            const bool beyond = needed - taken_out > kHeatMargin * needed;
            if (!beyond && !(needed > taken_out && needed > 0.0)) continue;
            const ColumnSpec& r = c_.specifications[reflux->first];
            (beyond ? warnings_ : within_allowance_)
                .push_back("specifications[" + std::to_string(reflux->first) + "].value: " + quoted(r.name) + " " +
                           spec_in_units(c_, r, r.value) + " likely leaves stage " + std::to_string(draw) + " of " +
                           quoted(c_.sections.front().name) + " no liquid to pass down: above it the condenser and " +
                           "pumparounds take out about " + in_units(taken_out, c_.units.duty) +
                           " besides the distillate's own heat of condensation, " +
                           (beyond ? "" : percent_past(taken_out, needed) + " ") + "less than the " +
                           in_units(needed, c_.units.duty) +
                           " that the side strippers' reboilers put in and that the vapour rising into it gives up as "
                           "it leaves as the side products' liquids and the top stage's vapour (by the heat balance, "
                           "the products split sharply)" +
                           (beyond ? "" : "; the check before the solve allows " + number(100.0 * kHeatMargin) +
                                              " % for its sharp split, but the solve did not converge") +
                           ": raise the reflux, or lower what the side stripper " + quoted(s.name) + " draws");
            if (beyond) return;
        }
    }

    // The split without azeotrope of the two fed components at the bottom
    // stage's pressure (binary_split), found once for the checks that judge
    // by it.
    const std::optional<BinarySplit>& bottom_split() {
        if (!bottom_split_) {
            const std::vector<double> p = stage_pressures(c_);
            bottom_split_ = binary_split(c_, p[static_cast<std::size_t>(c_.sections.front().stages - 1)]);
        }
        return *bottom_split_;
    }

    // A plain two-product column of two components whose liquid splits into
    // two liquids that boil to one vapour (a heterogeneous azeotrope, which
    // Peng-Robinson without interaction parameters gives acetone or ethanol
    // with water): its products lie on the feed's side of the azeotrope, the
    // distillate at most at the azeotrope and the bottoms, a liquid of one
    // phase, short of the split. A distillate or bottoms rate that leaves the
    // bottoms within the split asks for liquids a stage of one liquid phase
    // does not hold; such columns fail or end on liquids the flash splits.
    // A homogeneous azeotrope bounds no rate: both products may lie between
    // it and the feed. Judged at the top's and the bottom's pressure, the
    // looser bound; where either shows no such azeotrope nothing is judged.
    // Liquids that split and boil to a vapour beyond both (binary_split)
    // form no heterogeneous azeotrope at that pressure: the bottom's split,
    // which the checks below find anyway, spares the scan of the azeotrope's
    // bubble points (on carbon dioxide's or hydrogen sulphide's with water,
    // each a search for the three-phase line, the largest cost of the checks).
    void products_beside_azeotrope() {
        const std::optional<ProductRate> rate = plain_column_rate();
        if (!rate || bottom_split()) return;
        const double distillate = rate->distillate;
        const std::vector<double> p = stage_pressures(c_);
        const double top = p.front(), bottom = p[static_cast<std::size_t>(c_.sections.front().stages - 1)];
        double least = std::numeric_limits<double>::infinity();
        std::optional<BinaryAzeotrope> shown;
        double shown_at = top;
        for (const double at : {top, bottom}) {
            const std::optional<BinaryAzeotrope> az = binary_azeotrope(c_, at);
            if (!az || !az->heterogeneous() || !az->first_rises_below) return;
            // The distillate at the azeotrope, the bottoms at the split's
            // edge on the feed's side: the least distillate that keeps the
            // bottoms a liquid of one phase.
            const double z = fed_.component[az->first] / fed_.moles;
            double need = 0.0;
            if (z < az->x && z > az->from) need = fed_.moles * (z - az->from) / (az->x - az->from);
            if (z > az->x && z < az->to) need = fed_.moles * (az->to - z) / (az->to - az->x);
            if (need < least) least = need, shown = az, shown_at = at;
            if (bottom == top) break;
        }
        if (!shown || !(distillate < least * (1.0 - 1e-6))) return;
        const std::size_t k = rate->spec;
        const ColumnSpec& s = c_.specifications[k];
        const std::string first = quoted(c_.components[shown->first].id);
        const std::string second = quoted(c_.components[shown->second].id);
        warnings_.push_back("specifications[" + std::to_string(k) + "].value: " + quoted(s.name) + " " +
                            spec_in_units(c_, s, s.value) + " leaves a distillate of " +
                            flow_text(distillate, FlowBasis::mole) + ", less than the " +
                            flow_text(least, FlowBasis::mole) + " that keeps the bottoms a liquid of one phase: " +
                            "liquids of " + first + " and " + second + " from " + number(shown->from) + " to " +
                            number(shown->to) + " of " + first + " split into two liquids at " +
                            in_units(shown_at, c_.units.pressure) + " and boil to one vapour, their azeotrope (" +
                            number(shown->x) + " of " + first + "), which no distillate passes; a stage holds one "
                            "liquid phase: " +
                            (rate->of_distillate ? rate->raise() + " to at least that"
                               : "lower the bottoms rate to at most " +
                                     flow_text(fed_.moles - least, FlowBasis::mole)));
    }

    // A plain two-product column of two components whose liquids split into
    // two liquids that boil to one vapour richer in the lighter than either
    // (binary_split: carbon dioxide or hydrogen sulphide with water): the
    // bottoms, a liquid of one phase, holds at most the split's edge of the
    // lighter at the bottom stage's pressure; a liquid beyond it boils at the
    // split's temperature (for those with water, far below water's freezing
    // point). Even a distillate of the lighter alone then leaves a least
    // distillate; a rate below it sends the solve after a bottoms that runs
    // its stages cold until the vapour leaves them. The bottoms leave the
    // reboiler at their bubble point with or without a condenser, so a
    // reboiled stripper's overhead (the feeds less its bottoms) is judged
    // alike.
    void bottoms_short_of_split() {
        if (!plain_column() || !(fed_.moles > 0.0)) return;
        const std::optional<ProductRate> rate = product_rate();
        if (!rate) return;
        const std::string top = c_.condenser == CondenserKind::none ? "an overhead" : "a distillate";
        const double distillate = rate->distillate;
        const std::vector<double> p = stage_pressures(c_);
        const double bottom = p[static_cast<std::size_t>(c_.sections.front().stages - 1)];
        const std::optional<BinarySplit>& split = bottom_split();
        if (!split) return;
        const double z = fed_.component[split->first] / fed_.moles;
        if (!(z > split->from && z < split->to)) return;
        const double least = fed_.moles * (z - split->from) / (1.0 - split->from);
        if (!(distillate < least * (1.0 - 1e-6))) return;
        const std::size_t k = rate->spec;
        const ColumnSpec& s = c_.specifications[k];
        const std::string first = quoted(c_.components[split->first].id);
        const std::string second = quoted(c_.components[split->second].id);
        const Unit& u = c_.units.temperature;
        warnings_.push_back("specifications[" + std::to_string(k) + "].value: " + quoted(s.name) + " " +
                            spec_in_units(c_, s, s.value) + " leaves " + top + " of " +
                            flow_text(distillate, FlowBasis::mole) + ", less than the " +
                            flow_text(least, FlowBasis::mole) + " that keeps the bottoms a liquid of one phase " +
                            "even with " + top + " of " + first + " alone: liquids of " + first + " and " + second +
                            " from " + number(split->from) + " to " + number(split->to) + " of " + first +
                            " split into two liquids at the bottom stage's " + in_units(bottom, c_.units.pressure) +
                            " and boil at " + number(from_internal(u, split->t)) + " " + std::string(u.name) +
                            " to a vapour of " + number(split->vapour, 6) + " " + first +
                            ", so a bottoms of one liquid holds at most " + number(split->from) + " of " + first +
                            ": " +
                            (rate->of_distillate ? rate->raise() + " to at least that"
                               : "lower the bottoms rate to at most " +
                                     flow_text(fed_.moles - least, FlowBasis::mole)));
    }

    // The same columns with a top product that takes less of the lighter
    // than is fed, the bottoms of one liquid keeping the rest: every stage
    // below the lowest feed, the reboiler too, holds one liquid, at most the
    // split's edge of the lighter, at its bubble point, where the lighter is
    // at least K times as volatile (the least over those liquids). With
    // equal molar overflow the boil-up V is the vapour to the condenser (the
    // reflux and the top product) less the feeds' vapour, and the liquid
    // there L = B + V; n such stages, each stripping by at least S = K V / L,
    // keep at most 1 / (1 + S + ... + S^n) of the lighter the liquid brings
    // down, which is at most the edge times L. A liquid of one phase on the
    // split's far side (at least its edge `to` of the lighter) is held on no
    // stage below the feeds: the lighter it carries down, less the vapour's
    // V at most, is the bottoms', so V (1 - to) would be at least
    // B (to - x_B), which the boil-up does not reach where the split spans
    // nearly all liquids (methanol's with water does not). Judged only where
    // the lighter dissolves in the heavy to a few per cent at most (carbon
    // dioxide or hydrogen sulphide in water): there the heat of solution is small
    // and the flows keep near equal molar overflow. Ammonia dissolves in
    // water by tens of per cent with a large heat: a converged ammonia
    // column at 11.5 bar boils up 21 kmol/h below its feed against the 52
    // of equal molar overflow. A column that converges to
    // such a rate holds its stripping stages near the split's temperature
    // with almost no vapour, in liquids that split into two liquids when
    // flashed alone: no column of one liquid per stage.
    void stripping_keeps_too_little() {
        // Where the heat balance finds the reboiler taking heat out, equal
        // molar overflow misjudges the boil-up, and that warning stands alone.
        if (!plain_column() || !(fed_.moles > 0.0) || c_.sections.front().stages < 2 || reboiler_takes_heat_out_)
            return;
        const std::optional<ProductRate> rate = product_rate();
        if (!rate) return;
        const std::vector<double> p = stage_pressures(c_);
        const int stages = c_.sections.front().stages;
        const double bottom = p[static_cast<std::size_t>(stages - 1)];
        const std::optional<BinarySplit>& split = bottom_split();
        if (!split || !(split->from <= kSparinglySoluble)) return;
        const double distillate = rate->distillate, bottoms = fed_.moles - distillate;
        const double keep = fed_.component[split->first] - distillate;
        // A bottoms beyond the split's edge is bottoms_short_of_split's.
        if (!(keep > 0.0) || !(bottoms > 0.0) || keep > split->from * bottoms) return;
        double reflux = 0.0;
        if (c_.condenser != CondenserKind::none) {
            const std::optional<std::pair<std::size_t, double>> r = given_reflux(distillate);
            if (!r) return;
            reflux = r->second;
        }
        const std::optional<FeedsEntering> in = feeds_entering();
        if (!in) return;
        const double boilup = reflux + distillate - in->vapour;
        int lowest = 0;
        for (const Feed& f : c_.feeds) lowest = std::max(lowest, f.stage.stage);
        const int below = stages - lowest;
        if (!(boilup > 0.0) || below < 1 || !(boilup * (1.0 - split->to) < bottoms * (split->to - split->from)))
            return;
        std::optional<double> k = least_volatility_below_split(c_, *split, bottom);
        const std::optional<double> k_top = least_volatility_below_split(c_, *split, p[static_cast<std::size_t>(lowest)]);
        if (!k || !k_top) return;
        k = std::min(*k, *k_top);
        const double liquid = bottoms + boilup;
        const double stripping = *k * boilup / liquid;
        double sum = 0.0, term = 1.0;
        for (int i = 0; i <= below; ++i, term *= stripping) sum += term;
        const double most = split->from * liquid / sum;
        if (!(most < keep)) return;
        const ColumnSpec& s = c_.specifications[rate->spec];
        const std::string first = quoted(c_.components[split->first].id);
        const std::string top = c_.condenser == CondenserKind::none ? "an overhead" : "a distillate";
        warnings_.push_back(
            "specifications[" + std::to_string(rate->spec) + "].value: " + quoted(s.name) + " " +
            spec_in_units(c_, s, s.value) + " leaves " + top + " of " + flow_text(distillate, FlowBasis::mole) +
            ", less than the " + flow_text(fed_.component[split->first], FlowBasis::mole) + " of " + first +
            " fed, so the bottoms must keep " + flow_text(keep, FlowBasis::mole) + " of it; but the " +
            std::to_string(below) + " stages below the " + (c_.feeds.size() > 1 ? "lowest feed" : "feed") +
            ", each a liquid of one phase holding at most " + number(split->from) + " of " + first + " at its bubble point, where " + first + " is at least " +
            number(*k, 3) + " times as volatile, and a boil-up of " + flow_text(boilup, FlowBasis::mole) +
            (c_.condenser == CondenserKind::none ? " (the overhead" : " (the vapour to the condenser") +
            " less the feeds' vapour, with equal molar overflow) strip it by " +
            number(stripping, 3) + " a stage and keep at most " + flow_text(most, FlowBasis::mole) +
            ", so the column likely has no such state: " +
            rate->raise());
    }

    // An end stage's liquid boils between the boiling points of the fed
    // components at the stage's pressure (neither method forms azeotropes
    // between hydrocarbons): a bottom temperature target above the highest,
    // or a top temperature target below the lowest, is met by no column. A
    // target read from a bottoms of all but pure heaviest component and
    // rounded up lies there, and the solve runs its bottoms rate to nothing
    // chasing it. Free water boils with the hydrocarbons below both, so the
    // top is not judged with it; nor where a fed component has no boiling
    // point at the top's pressure (a gas above its critical point).
    void end_temperatures_within_boiling_points() {
        const std::vector<double> p = stage_pressures(c_);
        const std::size_t bottom = static_cast<std::size_t>(c_.sections.front().stages - 1);
        for (std::size_t k = 0; k < c_.specifications.size(); ++k) {
            const ColumnSpec& s = c_.specifications[k];
            const bool top = s.kind == SpecKind::top_temperature;
            if ((!top && s.kind != SpecKind::bottom_temperature) || varied(s.name) || (top && c_.free_water)) continue;
            const double at = p[top ? 0 : bottom];
            const std::optional<PureBoiling> limit = top ? lowest_boiling(c_, at) : highest_boiling(c_, at);
            if (!limit || (top ? s.value >= limit->temperature - kBoilingMargin
                               : s.value <= limit->temperature + kBoilingMargin))
                continue;
            const Unit& u = c_.units.temperature;
            const auto [target, bound] = apart(from_internal(u, s.value), from_internal(u, limit->temperature));
            const std::string unit = " " + std::string(u.name);
            warnings_.push_back("specifications[" + std::to_string(k) + "].value: " + quoted(s.name) + " " + target +
                                unit + " is " + (top ? "below " : "above ") + bound + unit + ", where " +
                                quoted(c_.components[limit->component].id) + ", the fed component boiling " +
                                (top ? "lowest" : "highest") + ", boils at the " + (top ? "top" : "bottom") +
                                " stage's " + in_units(at, c_.units.pressure) + ": no " +
                                (top ? "top stage is that cold" : "bottoms is that hot") + "; " +
                                (top ? "raise" : "lower") + " the target");
        }
    }

    // A plain two-product column given its reflux and a top temperature,
    // its distillate rate free: the reflux and the distillate carry the
    // vapour to the condenser, which with equal molar overflow is at least
    // the feeds' vapour, so the distillate is at least the feeds' vapour
    // over the reflux ratio plus one (or less the reflux rate). The top
    // stage holds the distillate (its vapour at its dew point behind a
    // partial condenser, its liquid at its bubble point behind a total
    // one), and no distillate of that rate boils colder than the lightest:
    // the most volatile components fed, taken whole in turn. A target below
    // that boiling point is met by no column at this reflux. The bound is
    // loose (the stages send some of every heavier component up, and the
    // reflux pinches the stages above the feeds well short of the lightest
    // distillate), and the least rate is taken with the flows' allowance.
    void top_above_least_distillate() {
        if (!plain_column() || c_.condenser == CondenserKind::none || product_rate() ||
            given(SpecKind::vapour_distillate_rate) || !(fed_.moles > 0.0))
            return;
        const std::optional<std::pair<std::size_t, double>> top = given(SpecKind::top_temperature);
        if (!top) return;
        const auto ratio = given(SpecKind::reflux_ratio);
        const auto rate = ratio ? std::nullopt : given(SpecKind::reflux_rate);
        if (!ratio && !rate) return;
        const std::optional<FeedsEntering> in = feeds_entering();
        if (!in || !(in->vapour > 0.0)) return;
        const double vapour = (1.0 - kFlowAllowance) * in->vapour;
        const double least = ratio ? vapour / (ratio->second + 1.0) : vapour - rate->second;
        if (!(least > 0.0) || !(least < fed_.moles)) return;
        const std::vector<double> p = stage_pressures(c_);
        // Light ends give the feeds' liquid no bubble point at the top; their
        // vapour's dew point then orders the components.
        std::optional<Volatilities> v = by_volatility(p[1]);
        if (!v) v = by_volatility(p[1], 1.0);
        if (!v) return;
        std::vector<double> z(c_.components.size(), 0.0);
        double left = least;
        for (const std::size_t i : v->order) {
            const double take = std::min(left, fed_.component[i]);
            z[i] = take / least;
            left -= take;
        }
        const bool partial = c_.condenser == CondenserKind::partial;
        const FeedState lightest = flashed(z, p[0], partial ? 1.0 : 0.0);
        if (!lightest.ok || !(top->second < lightest.t - kBoilingMargin)) return;
        // Where the lightest fed component alone boils no colder, its bound
        // is the tighter, and end_temperatures_within_boiling_points names it.
        if (const std::optional<PureBoiling> pure = lowest_boiling(c_, p[0]); pure && pure->temperature >= lightest.t)
            return;
        const ColumnSpec& t = c_.specifications[top->first];
        const ColumnSpec& r = c_.specifications[ratio ? ratio->first : rate->first];
        const Unit& u = c_.units.temperature;
        const auto [target, bound] = apart(from_internal(u, t.value), from_internal(u, lightest.t));
        const std::string unit = " " + std::string(u.name);
        warnings_.push_back(
            "specifications[" + std::to_string(top->first) + "].value: " + quoted(t.name) + " " + target + unit +
            " is below " + bound + unit + ", the " + (partial ? "dew" : "bubble") + " point at the top stage's " +
            in_units(p[0], c_.units.pressure) + " of the lightest distillate of " + flow_text(least, FlowBasis::mole) +
            ", the least that " + quoted(r.name) + " " + spec_in_units(c_, r, r.value) + " leaves: with equal molar "
            "overflow the vapour to the condenser is at least the " + flow_text(in->vapour, FlowBasis::mole) +
            " of vapour in the feeds (less " + number(100.0 * kFlowAllowance) + " % for heat effects), and no "
            "distillate of at least that rate boils colder, so the column likely has no such state: raise the "
            "target, or raise the reflux");
    }

    // The fixed products together take less than the feed, on each basis.
    void products_against_feed() const {
        for (const FlowBasis b : {FlowBasis::mole, FlowBasis::mass}) {
            double sum = 0;
            std::string list, path;
            for (const auto& [name, f] : fixed_) {
                if (f.rate.basis != b) continue;
                sum += f.rate.value;
                list += (list.empty() ? "" : ", ") + quoted(name) + " " + flow_text(f.rate.value, b);
                if (path.empty()) path = f.path;
            }
            if (!path.empty() && sum >= feed_on(b))
                refuse(path, "the products whose rates are given (" + list + ") take " + flow_text(sum, b) +
                                 ", not less than the feed (" + flow_text(feed_on(b), b) +
                                 "): the column's other products would have none");
        }
        mixed_bases_against_feed();
    }

    // Rates given on both bases: a mass rate holds at least its mass over
    // the heaviest fed component's molar mass in moles, and a molar rate at
    // least its moles times the lightest's in mass.
    void mixed_bases_against_feed() const {
        const std::vector<double> mm = component_molar_masses(c_);
        double lightest = 0, heaviest = 0;
        for (std::size_t i = 0; i < mm.size(); ++i)
            if (fed_.component[i] > 0.0) {
                lightest = lightest > 0.0 ? std::min(lightest, mm[i]) : mm[i];
                heaviest = std::max(heaviest, mm[i]);
            }
        double moles = 0, mass = 0;
        bool mole_given = false, mass_given = false;
        std::string list, path;
        for (const auto& [name, f] : fixed_) {
            const bool mole = f.rate.basis == FlowBasis::mole;
            (mole ? mole_given : mass_given) = true;
            moles += mole ? f.rate.value : f.rate.value / heaviest;
            mass += mole ? f.rate.value * lightest : f.rate.value;
            list += (list.empty() ? "" : ", ") + quoted(name) + " " + flow_text(f.rate.value, f.rate.basis);
            if (path.empty()) path = f.path;
        }
        if (!mole_given || !mass_given || !(lightest > 0.0)) return;
        const std::string head = "the products whose rates are given (" + list + ") take at least ";
        const std::string tail = "): the column's other products would have none";
        if (moles >= fed_.moles)
            refuse(path, head + flow_text(moles, FlowBasis::mole) + ", each mass rate counted at the heaviest fed "
                             "component's molar mass (" + number(heaviest) + " kg/kmol), not less than the feed (" +
                             flow_text(fed_.moles, FlowBasis::mole) + tail);
        if (mass >= fed_.mass)
            refuse(path, head + flow_text(mass, FlowBasis::mass) + ", each molar rate counted at the lightest fed "
                             "component's molar mass (" + number(lightest) + " kg/kmol), not less than the feed (" +
                             flow_text(fed_.mass, FlowBasis::mass) + tail);
    }

    const Case& c_;
    Fed fed_;
    std::map<std::string, FixedRate> fixed_;
    std::vector<std::string> warnings_;
    std::vector<std::string> within_allowance_;
    // heat_to_the_reboiler warned: equal molar overflow misjudges the boil-up.
    bool reboiler_takes_heat_out_ = false;
    // bottom_split's answer, once found.
    std::optional<std::optional<BinarySplit>> bottom_split_;
};

std::string stage_text(const Case& c, const StageRef& s) {
    if (c.sections.size() == 1) return "stage " + std::to_string(s.stage);
    return "stage " + std::to_string(s.stage) + " of " + quoted(c.sections[static_cast<std::size_t>(s.section - 1)].name);
}

}  // namespace

std::string spec_in_units(const Case& c, const ColumnSpec& s, double value) {
    const Unit* unit = spec_unit(c.units, s);
    return unit != nullptr ? in_units(value, *unit) : number(value);
}

AgainstTarget spec_against_target(const Case& c, const ColumnSpec& s, double value, double target) {
    const Unit* unit = spec_unit(c.units, s);
    const double v = unit != nullptr ? from_internal(*unit, value) : value;
    const double t = unit != nullptr ? from_internal(*unit, target) : target;
    const std::string name = unit != nullptr ? " " + std::string(unit->name) : "";
    // Within round-off of the target it is met: no digits of noise.
    if (std::abs(value - target) <= 1e-9 * std::max(std::abs(value), std::abs(target)))
        return {number(v, 6) + name, "on its target"};
    const auto [reached, aimed] = apart(v, t);
    return {reached + name, number(std::abs(v - t), 3) + name + (v > t ? " above" : " below") + " its target " +
                                aimed + name};
}

namespace {

std::string spec_line(const Case& c, const ColumnSpec& s) {
    std::string line = quoted(s.name) + ": " + to_string(s.kind) + " " + spec_in_units(c, s, s.value);
    std::string where;
    if (!s.components.empty()) {
        for (int k : s.components)
            where += (where.empty() ? "" : "+") + c.components[static_cast<std::size_t>(k - 1)].id;
        where += " ";
    }
    if (s.stage) where += "on " + stage_text(c, *s.stage);
    else if (!s.product.empty()) where += "in the " + s.product;
    return where.empty() ? line : line + " (" + where + ")";
}

}  // namespace

std::vector<std::string> check_case(const Case& c) { return check_case_in_full(c).warnings; }

bool plain_column(const Case& c) {
    return c.sections.size() == 1 && c.reboiler && !c.free_water && c.side_draws.empty() && c.heaters.empty() &&
           c.pumparounds.empty() && c.attached_streams.empty() && c.side_strippers.empty() && !c.furnace;
}

CaseFindings check_case_in_full(const Case& c) {
    CaseCheck check(c);
    check.run();
    return {check.warnings(), check.within_allowance()};
}

BlockModel validate_case(const Case& c) {
    check_case(c);
    return lay_out_case(c);
}

BlockModel lay_out_case(const Case& c) {
    try {
        // Targets met by whole solves only: the column is laid out as each of
        // those solves lays it out, with the varied quantities at their starts.
        return build_block_model(varied_by_whole_solves_only(c) ? with_varied(c, {}) : c);
    } catch (const BlockModelError& e) {
        throw CaseRefused(e.what());
    } catch (const engine::DataAreaExhausted& e) {
        throw CaseRefused("sections: the column does not fit the engine's data area (" + std::to_string(e.asked) +
                          " words asked, " + std::to_string(std::max<std::int64_t>(e.free, 0)) + " free)");
    }
}

std::vector<std::string> case_echo(const Case& c) {
    std::vector<std::string> out;
    const std::vector<double> p = stage_pressures(c);
    int first = 0;
    for (std::size_t k = 0; k < c.sections.size(); ++k) {
        const Section& s = c.sections[k];
        out.push_back("section " + quoted(s.name) + ": " + std::to_string(s.stages) + " stage" +
                      (s.stages == 1 ? "" : "s") + ", top " + in_units(p[static_cast<std::size_t>(first)], c.units.pressure) +
                      ", bottom " + in_units(p[static_cast<std::size_t>(first + s.stages - 1)], c.units.pressure));
        first += s.stages;
    }
    if (c.condenser != CondenserKind::none || c.reboiler)
        out.push_back(std::string("condenser ") + to_string(c.condenser) + ", " +
                      (c.reboiler ? "reboiler" : "no reboiler"));
    for (const Feed& f : c.feeds) {
        std::string line = "feed " + quoted(f.name) + ": " + stage_text(c, f.stage) + ", " +
                           in_units(f.flow.value, f.flow.basis == FlowBasis::mole ? c.units.molar_flow : c.units.mass_flow);
        if (f.temperature) line += ", " + in_units(*f.temperature, c.units.temperature);
        if (f.vapour_fraction) line += ", vapour fraction " + number(*f.vapour_fraction);
        if (f.pressure) line += " at " + in_units(*f.pressure, c.units.pressure);
        out.push_back(line);
    }
    for (const ColumnSpec& s : c.specifications) out.push_back("specification " + spec_line(c, s));
    for (const DesignSpecification& d : c.design_specifications)
        out.push_back("design specification " + spec_line(c, d.target) + ", varying " + quoted(d.vary));
    return out;
}

}  // namespace ducol::host
