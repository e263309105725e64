/*
 * Lays a case's components and method into the engine and reads per-component constants back from
 * it in case order. set_up_engine must run first, because the readers index the engine's component
 * vectors by case position and option_set carries the method word the feed flashes pass.
 */
#include "host/engine_setup.h"

#include "engine/engine.h"
#include "engine/thermo/thermo.h"
#include "services/dms.h"

namespace ducol::host {

void set_up_engine(const Case& c) {
    engine::reset();
    std::vector<engine::ThermoComponent> list;
    list.reserve(c.components.size());
    for (const CaseComponent& comp : c.components) {
        // Pseudo-components are built from boiling point, specific gravity and molar mass; every
        // other component comes from the databank and is tagged with the case id.
        if (comp.is_pseudo)
            list.push_back(engine::ThermoComponent::pseudo(comp.id, comp.normal_boiling_point,
                                                           comp.specific_gravity, comp.molar_mass));
        else
            list.push_back(engine::ThermoComponent(comp.databank).with_id(comp.id));
    }
    engine::set_thermo_components(list);
    // Any method other than ideal selects Peng-Robinson.
    engine::set_default_method(c.method == Method::ideal ? engine::Method::ideal
                                                         : engine::Method::peng_robinson);
}

std::int64_t method_code(const Case& c) {
    return c.method == Method::ideal ? engine::kMethodIdeal : engine::kMethodPengRobinson;
}

std::vector<std::int64_t> option_set(const Case& c) {
    const std::int64_t m = method_code(c);
    // The method word fills the first and fifth words; the other four stay 0.
    return {m, 0, 0, 0, m, 0};
}


namespace {

// Word `offset` of the engine's component vectors for each case component.
std::vector<double> component_column(const Case& c, std::int64_t offset) {
    std::vector<double> m;
    // Component k sits at word offset + k - 1: with an offset of 100 and three components, words
    // 100, 101 and 102 are read.
    for (std::size_t k = 1; k <= c.components.size(); ++k)
        m.push_back(DMS_PLEX[offset + static_cast<std::int64_t>(k) - 1].r);
    return m;
}

}  // namespace

std::vector<double> component_molar_masses(const Case& c) { return component_column(c, DMS_IPOFF1.molar_mass); }
std::vector<double> component_std_volumes(const Case& c) { return component_column(c, DMS_IPOFF1.std_liquid_volume); }
std::vector<double> component_gravities(const Case& c) { return component_column(c, DMS_IPOFF1.specific_gravity); }
std::vector<double> component_api_gravities(const Case& c) { return component_column(c, DMS_IPOFF1.api_gravity); }
std::vector<double> component_critical_temperatures(const Case& c) {
    return component_column(c, DMS_IPOFF1.limit_temperature);
}

}  // namespace ducol::host
