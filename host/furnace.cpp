#include "host/furnace.h"

#include <algorithm>
#include <string>

#include "blocks/driver.h"
#include "blocks/init.h"
#include "engine/engine.h"
#include "host/block_model.h"
#include "host/engine_setup.h"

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

}  // namespace

double overflash_vapour_fraction(const Case& c, const Furnace& f, double furnace_moles) {
    std::size_t k = 0;
    const int flash_zone = global_stage(c, furnace_feed(c, k).stage);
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
        if (global_stage(c, d.stage) < flash_zone) take(d.rate, "side draw \"" + d.name + "\"");
    for (const SideStripper& s : c.side_strippers)
        if (global_stage(c, s.draw) < flash_zone) take(s.product_rate, "side stripper \"" + s.name + "\"");
    // The other feeds that enter at or below the flash zone (the stripping
    // steam) rise through it and leave with the products above, but for the
    // water decanted as free water.
    const std::vector<double> mw = component_molar_masses(c);
    const int water = c.free_water && c.free_water->decant ? component_index(c, c.free_water->component) : 0;
    for (std::size_t u = 0; u < c.feeds.size(); ++u) {
        const Feed& g = c.feeds[u];
        if (u == k || g.stage.section != 1 || global_stage(c, g.stage) < flash_zone) continue;
        const double decanted = water > 0 ? g.composition[static_cast<std::size_t>(water - 1)] : 0.0;
        above -= feed_moles(g, mw) * (1.0 - decanted);
    }
    return std::clamp(above / furnace_moles + *f.overflash, 0.0, 1.0);
}

std::optional<FurnaceHeat> heat_furnace_feed(const Case& c, std::vector<FeedState>& feeds) {
    if (!c.furnace) return std::nullopt;
    const Furnace& fu = *c.furnace;
    FurnaceHeat h;
    const Feed& f = furnace_feed(c, h.feed);
    h.stage = global_stage(c, f.stage);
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
    feeds[h.feed] = h.outlet;
    return h;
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

bool leave_bottom_to_petroleum_initialiser(const Case& c, std::vector<double>& t) {
    if (!c.furnace || !c.estimates.temperatures.empty()) return false;
    t.at(static_cast<std::size_t>(c.sections.front().stages - 1)) = engine::kRmiss;
    return true;
}

void set_petroleum_words(const Case& c, const std::optional<FurnaceHeat>& furnace) {
    constexpr double kR = engine::kRmiss;
    DU_MFPETR.configuration = furnace ? 2 : 1;
    // The initialiser's furnace flash: at the furnace stage's temperature, at
    // the furnace duty, or at its own vapour fraction (the overflash).
    DU_PETROY.temperature_mode = kR;
    DU_PETROY.furnace_duty = kR;
    DU_PETROY.vapour_fraction_mode = kR;
    if (furnace) {
        const Furnace& f = *c.furnace;
        if (f.temperature) DU_PETROY.temperature_mode = *f.temperature;
        else if (f.duty) DU_PETROY.furnace_duty = *f.duty;
        else DU_PETROY.vapour_fraction_mode = *f.overflash;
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
