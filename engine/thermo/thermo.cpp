// Set-up of the stand-in's property and flash services.
#include "engine/thermo/thermo.h"

#include <stdexcept>

#include "engine/engine.h"
#include "engine/state.h"
#include "engine/thermo/state.h"

namespace ducol::engine {

namespace thermo {

ThermoState& thermo_state() {
    static ThermoState s;
    return s;
}

}  // namespace thermo

namespace {

// reset() clears the data area, and the component tables with it, so the
// thermodynamic state goes too.
const ResetRegistration registration{&reset_thermo};

}  // namespace

ThermoComponent ThermoComponent::pseudo(std::string id, double normal_boiling_point,
                                        double specific_gravity, double molar_mass) {
    ThermoComponent c(std::string{});
    c.id = std::move(id);
    c.is_pseudo = true;
    c.tb = normal_boiling_point;
    c.specific_gravity = specific_gravity;
    c.molar_mass = molar_mass;
    return c;
}

ThermoComponent ThermoComponent::with_id(std::string component_id) const {
    ThermoComponent c = *this;
    c.id = std::move(component_id);
    return c;
}

void set_thermo_components(std::span<const ThermoComponent> list) {
    std::vector<thermo::Component> comps;
    comps.reserve(list.size());
    for (const ThermoComponent& t : list) {
        if (t.is_pseudo) {
            if (t.id.empty()) throw std::invalid_argument("a pseudo-component needs an ID");
            comps.push_back(thermo::make_pseudo(t.id, t.tb, t.specific_gravity, t.molar_mass));
        } else {
            const thermo::DatabankEntry* e = thermo::find_in_databank(t.name);
            if (e == nullptr) throw std::invalid_argument("component not in the databank: " + t.name);
            comps.push_back(thermo::make_component(*e, t.id));
        }
        if (comps.back().id.size() > 8)
            throw std::invalid_argument("component ID longer than 8 characters: " + comps.back().id);
    }
    std::vector<ComponentData> data;
    for (const thermo::Component& c : comps)
        data.push_back({c.id, c.molar_mass, c.std_liquid_volume, c.api_gravity, c.specific_gravity, c.tc});
    set_components(data);
    thermo::thermo_state().components = std::move(comps);
}

void set_thermo_components(std::initializer_list<ThermoComponent> list) {
    set_thermo_components(std::span<const ThermoComponent>(list.begin(), list.size()));
}

void set_default_method(Method method) { thermo::thermo_state().default_method = method; }

void force_next_flash_outcome(std::int64_t outcome) {
    thermo::thermo_state().forced_flash_outcome = outcome;
}

std::int64_t last_flash_outcome() { return thermo::thermo_state().last_flash_outcome; }
const std::string& last_flash_message() { return thermo::thermo_state().last_flash_message; }

void reset_thermo() {
    thermo::thermo_state() = thermo::ThermoState{};
    thermo::reset_property_blocks();
}

}  // namespace ducol::engine
