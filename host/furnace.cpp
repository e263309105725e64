#include "host/furnace.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "blocks/driver.h"
#include "blocks/init.h"
#include "engine/engine.h"
#include "host/block_model.h"
#include "host/engine_setup.h"
#include "host/properties.h"

namespace ducol::host {
namespace {

const Feed& furnace_feed(const Case& c, std::size_t& index) {
    for (std::size_t k = 0; k < c.feeds.size(); ++k)
        if (c.feeds[k].name == c.furnace->feed) {
            index = k;
            return c.feeds[k];
        }
    throw BlockModelError("furnace: the feed \"" + c.furnace->feed + "\" is not one of the case's feeds");
}

double feed_pressure(const Case& c, const Feed& f) {
    return f.pressure.value_or(stage_pressures(c)[static_cast<std::size_t>(global_stage(c, f.stage) - 1)]);
}

// The flash zone: the stage the furnace's outlet enters.
StageRef flash_zone(const Case& c, const Feed& f) { return c.furnace->flash_zone.value_or(f.stage); }

// Names of the linked furnace's section, pass-ons and heater.
constexpr const char* kFurnaceName = "furnace";
constexpr const char* kFurnaceLiquid = "furnace liquid";
constexpr const char* kFurnaceVapour = "furnace vapour";

}  // namespace

double overflash_vapour_fraction(const Case& c, const Furnace& f, double furnace_moles) {
    std::size_t k = 0;
    const int zone = global_stage(c, flash_zone(c, furnace_feed(c, k)));
    double above = 0;
    const auto take = [&](const Flow& rate, const std::string& what) {
        if (rate.basis != FlowBasis::mole)
            throw BlockModelError("furnace: an overflash needs the products above the feed stage on "
                                  "molar rates; " + what + " is a mass rate");
        above += rate.value;
    };
    bool distillate = false;
    for (const ColumnSpec& s : c.specifications)
        if (s.kind == SpecKind::distillate_rate || s.kind == SpecKind::vapour_distillate_rate) {
            take({s.value, s.basis}, "the distillate");
            distillate = true;
        }
    if (!distillate)
        throw BlockModelError("furnace: an overflash needs the distillate rate among the specifications");
    for (const SideDraw& d : c.side_draws)
        if (global_stage(c, d.stage) < zone) take(d.rate, "side draw \"" + d.name + "\"");
    for (const SideStripper& s : c.side_strippers)
        if (global_stage(c, s.draw) < zone) take(s.product_rate, "side stripper \"" + s.name + "\"");
    // The other feeds that enter at or below the flash zone (the stripping
    // steam) rise through it and leave with the products above, but for the
    // water decanted as free water.
    const std::vector<double> mw = component_molar_masses(c);
    const int water = c.free_water && c.free_water->decant ? component_index(c, c.free_water->component) : 0;
    for (std::size_t u = 0; u < c.feeds.size(); ++u) {
        const Feed& g = c.feeds[u];
        if (u == k || g.stage.section != 1 || global_stage(c, g.stage) < zone) continue;
        const double decanted = water > 0 ? g.composition[static_cast<std::size_t>(water - 1)] : 0.0;
        above -= feed_moles(g, mw) * (1.0 - decanted);
    }
    return std::clamp(above / furnace_moles + *f.overflash, 0.0, 1.0);
}

std::optional<FurnaceHeat> heat_furnace_feed(const Case& c, const std::vector<FeedState>& feeds) {
    if (!c.furnace) return std::nullopt;
    const Furnace& fu = *c.furnace;
    FurnaceHeat h;
    const Feed& f = furnace_feed(c, h.feed);
    h.stage = global_stage(c, flash_zone(c, f));
    h.inlet = feeds.at(h.feed);
    Feed heated = f;
    heated.temperature.reset();
    heated.vapour_fraction.reset();
    if (fu.temperature) {
        heated.temperature = *fu.temperature;
        h.outlet = flash_feed(c, heated, fu.pressure);
    } else if (fu.duty) {
        h.outlet = flash_feed_at_enthalpy(c, f, fu.pressure, h.inlet.enthalpy() + *fu.duty / h.inlet.flow);
    } else {
        heated.vapour_fraction = overflash_vapour_fraction(c, fu, h.inlet.flow);
        h.outlet = flash_feed(c, heated, fu.pressure);
    }
    if (!h.outlet.ok) throw BlockModelError("furnace: the flash of the furnace outlet failed");
    h.duty = fu.duty ? *fu.duty : h.inlet.flow * (h.outlet.enthalpy() - h.inlet.enthalpy());
    return h;
}

bool furnace_to_link(const Case& c) { return c.furnace && !c.furnace->flash_zone; }

Case link_furnace(const Case& c) {
    Case lc = c;
    std::size_t k = 0;
    const Feed& f = furnace_feed(c, k);
    const double pressure = feed_pressure(c, f);
    std::vector<FeedState> feeds(c.feeds.size());
    feeds[k] = flash_feed(c, f, pressure);
    if (!feeds[k].ok) throw BlockModelError(feed_flash_failure(c, k, pressure));
    const FurnaceHeat h = *heat_furnace_feed(c, feeds);

    Section s;
    s.name = kFurnaceName;
    for (int n = 2; std::any_of(c.sections.begin(), c.sections.end(),
                                [&](const Section& x) { return x.name == s.name; });
         ++n)
        s.name = std::string(kFurnaceName) + " " + std::to_string(n);
    s.stages = 1;
    s.top_pressure = c.furnace->pressure;
    s.has_pressure = true;
    lc.sections.push_back(s);
    const StageRef stage{static_cast<int>(lc.sections.size()), 1};
    lc.furnace->flash_zone = f.stage;
    Feed& g = lc.feeds[k];
    g.stage = stage;
    g.pressure = pressure;   // the feed keeps the state it had before the furnace
    for (const auto& [name, kind] : {std::pair{kFurnaceLiquid, AttachedKind::liquid_pass},
                                     std::pair{kFurnaceVapour, AttachedKind::vapour_pass}}) {
        AttachedStream a;
        a.name = name;
        a.kind = kind;
        a.from = stage;
        a.to = f.stage;
        a.return_spec = ReturnSpec::duty;
        a.return_value = 0.0;
        lc.attached_streams.push_back(a);
    }
    lc.heaters.push_back({kFurnaceName, stage, h.duty});
    return lc;
}

void linked_furnace_estimates(const Case& linked, const FurnaceHeat& f, std::vector<double>& t,
                              std::vector<double>& l, std::vector<double>& v) {
    if (!linked.furnace || !linked.furnace->flash_zone) return;
    const auto j = static_cast<std::size_t>(global_stage(linked, linked.feeds[f.feed].stage) - 1);
    const double floor = 1.0e-3 * f.outlet.flow;
    t[j] = f.outlet.t;
    l[j] = std::max(f.outlet.flow * (1.0 - f.outlet.vapour_fraction), floor);
    v[j] = std::max(f.outlet.flow * f.outlet.vapour_fraction, floor);
}

void fold_linked_furnace(const Case& c, ColumnResult& r) {
    const auto nst = static_cast<std::size_t>(total_stages(c));
    if (r.stages.size() <= nst) return;
    r.furnace = r.stages[nst];
    r.stages.resize(nst);
    const auto beyond = [&](int j) { return j < 1 || static_cast<std::size_t>(j) > nst; };
    const auto linked = [](const std::string& name) { return name == kFurnaceLiquid || name == kFurnaceVapour; };
    std::erase_if(r.duties, [&](const DutyResult& d) { return beyond(d.stage) || linked(d.name); });
    std::erase_if(r.attached, [&](const AttachedResult& a) { return beyond(a.from) || linked(a.name); });
    std::erase_if(r.products, [&](const ProductResult& p) { return beyond(p.stage); });
}

FeedState furnace_outlet_of_duty(const Case& c, double duty) {
    std::size_t k = 0;
    const Feed& f = furnace_feed(c, k);
    const FeedState inlet = flash_feed(c, f, feed_pressure(c, f));
    if (!inlet.ok) return inlet;
    return flash_feed_at_enthalpy(c, f, c.furnace->pressure, inlet.enthalpy() + duty / inlet.flow);
}

void furnace_flow_estimates(const Case& c, const FurnaceHeat& f, const std::vector<FeedState>& feeds,
                            std::vector<double>& l, std::vector<double>& v) {
    if (!c.estimates.liquid_flows.empty() || !c.estimates.vapour_flows.empty()) return;
    const int jf = f.stage, last = c.sections.front().stages;
    if (jf <= 1 || jf > last) return;  // the furnace feeds a side section or the top stage
    const auto u = [](int j) { return static_cast<std::size_t>(j - 1); };
    // The vapour that rises into each stage below the flash zone from the
    // feeds below it.
    std::vector<double> rising(u(last) + 2, 0.0);
    for (std::size_t k = 0; k < feeds.size(); ++k) {
        const int j = global_stage(c, c.feeds[k].stage);
        if (k == f.feed || c.feeds[k].stage.section != 1 || j <= jf) continue;
        for (int i = jf + 1; i <= j; ++i) rising[u(i)] += feeds[k].flow * feeds[k].vapour_fraction;
    }
    const double floor = 1.0e-3 * f.outlet.flow;
    for (int j = jf + 1; j <= last; ++j) v[u(j)] = std::max(rising[u(j)], floor);
    const double up = f.outlet.flow * f.outlet.vapour_fraction + rising[u(jf + 1)];
    const double shift = up - v[u(jf)];
    for (int j = 2; j <= jf; ++j) {
        v[u(j)] = std::max(v[u(j)] + shift, floor);
        l[u(j - 1)] = std::max(l[u(j - 1)] + shift, floor);
    }
    const double down = l[u(jf - 1)] + f.outlet.flow * (1.0 - f.outlet.vapour_fraction);
    for (int j = jf; j < last; ++j) l[u(j)] = down;
}

void furnace_reflux_estimate(const Case& c, const FurnaceHeat& f, const std::vector<double>& t,
                             const std::vector<double>& p, std::vector<double>& l,
                             std::vector<double>& v) {
    if (!c.estimates.liquid_flows.empty() || !c.estimates.vapour_flows.empty()) return;
    // The balance holds where the top is the only way out of the section
    // above the flash zone: pumparounds, coolers and side draws take heat or
    // liquid out on the way, and the estimates are then left as they are.
    // The linked furnace's own section, heater and pass-ons are not such.
    const auto furnace_item = [](const std::string& name) {
        return name == kFurnaceName || name == kFurnaceLiquid || name == kFurnaceVapour;
    };
    const auto others = [&](const auto& items) {
        return std::any_of(items.begin(), items.end(), [&](const auto& i) { return !furnace_item(i.name); });
    };
    if (c.condenser == CondenserKind::none || !c.pumparounds.empty() || !c.side_strippers.empty() ||
        !c.side_draws.empty() || others(c.heaters) || others(c.attached_streams) ||
        std::count_if(c.sections.begin(), c.sections.end(),
                      [&](const Section& sec) { return !furnace_item(sec.name); }) != 1)
        return;
    const int jf = f.stage;
    if (jf <= 2 || jf > c.sections.front().stages) return;
    const auto u = [](int j) { return static_cast<std::size_t>(j - 1); };
    const double top = t.front(), zone = f.outlet.t;
    if (top == engine::kRmiss || !(zone > top) || f.outlet.y.empty()) return;
    const Properties props(c);
    double hv_zone = 0, hv_top = 0, hl_top = 0;
    if (!props.enthalpy(Phase::vapour, zone, p[u(jf)], f.outlet.y, hv_zone) ||
        !props.enthalpy(Phase::vapour, top, p.front(), f.outlet.y, hv_top) ||
        !props.enthalpy(Phase::liquid, top, p.front(), f.outlet.y, hl_top))
        return;
    const double latent = hv_top - hl_top;
    if (!(latent > 0.0) || !(hv_zone > hv_top)) return;
    // The liquid that takes up the heat the rising vapour gives up.
    const double reflux = v[u(jf)] * (hv_zone - hv_top) / latent;
    for (int j = 1; j <= jf - 2; ++j) {
        const double add = reflux - l[u(j)];
        if (!(add > 0.0)) continue;
        l[u(j)] += add;
        v[u(j + 1)] += add;
    }
}

bool leave_bottom_to_petroleum_initialiser(const Case& c, std::vector<double>& t) {
    if (!c.furnace || !c.estimates.temperatures.empty()) return false;
    t.at(static_cast<std::size_t>(c.sections.front().stages - 1)) = engine::kRmiss;
    return true;
}

void set_petroleum_words(const Case& c, const std::optional<FurnaceHeat>& furnace) {
    constexpr double kR = engine::kRmiss;
    DU_MFPETR.configuration = furnace ? 2 : 1;
    // The initialiser's furnace flash: at the furnace stage's temperature (it
    // writes the duty of that flash into the stage's duty, the duty the
    // section holds), or at the furnace duty. An overflash is laid out by the
    // duty found for it: the initialiser's own vapour-fraction mode flashes
    // at a fixed fraction and would write that flash's duty instead.
    DU_PETROY.temperature_mode = kR;
    DU_PETROY.furnace_duty = kR;
    DU_PETROY.vapour_fraction_mode = kR;
    if (furnace) {
        const Furnace& f = *c.furnace;
        if (f.temperature) DU_PETROY.temperature_mode = *f.temperature;
        else DU_PETROY.furnace_duty = furnace->duty;
    }
    // No rating sections: with the petroleum configuration their counts
    // would switch rating inside the loop on.
    DU_PETSTR.first_kind_sections = 0;
    DU_PETSTR.second_kind_sections = 0;
    DU_PETSTR.third_kind_sections = 0;
    DU_MFTPSR.first_kind_sections = 0;
    DU_MFTPSR.second_kind_sections = 0;
    DU_MFTPSR.third_kind_sections = 0;
}

}  // namespace ducol::host
