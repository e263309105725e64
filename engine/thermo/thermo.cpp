// Set-up of the stand-in's property and flash services.
#include "engine/thermo/thermo.h"

#include <cmath>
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

TestHooks& test_hooks() { return thermo_state().hooks; }

namespace {

// The engine number of a component of the list.
std::int64_t engine_number(const Component& c) {
    return &c - thermo_state().components.data() + 1;
}

}  // namespace

bool k_model_covers(const Component& c) {
    const std::int64_t k = engine_number(c);
    return k >= 1 && k <= static_cast<std::int64_t>(test_hooks().k_model.size());
}

bool hooked_k(const Component& c, double t, HookedK& out) {
    const TestHooks& h = test_hooks();
    const std::int64_t k = engine_number(c);
    if (k == h.zero_k_component) {
        out = {0.0, 0.0};
        return true;
    }
    if (!k_model_covers(c)) return false;
    const auto [a, b] = h.k_model[static_cast<std::size_t>(k - 1)];
    out.k = std::exp(a + b / t);
    out.dk = -b / (t * t) * out.k;
    return true;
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
    static std::uint64_t tables_set = 0;
    thermo::thermo_state().components = std::move(comps);
    thermo::thermo_state().table_version = ++tables_set;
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

void set_k_value_model(std::vector<std::pair<double, double>> ab) {
    if (!ab.empty() && ab.size() != thermo::thermo_state().components.size())
        throw std::invalid_argument("the K-value model needs one (a, b) pair per component");
    thermo::test_hooks().k_model = std::move(ab);
}

namespace {

// Outside the thermodynamic state, which reset() clears.
double flat_k_pressure = 0.0;

}  // namespace

namespace thermo {

bool flat_k_at(double p) {
    return flat_k_pressure > 0.0 && std::fabs(p - flat_k_pressure) <= 1e-12 * flat_k_pressure;
}

}  // namespace thermo

void set_flat_k_pressure(double p) { flat_k_pressure = p; }

void set_zero_k_component(std::int64_t k) {
    if (k < 0 || k > static_cast<std::int64_t>(thermo::thermo_state().components.size()))
        throw std::invalid_argument("no component " + std::to_string(k) + " for a zero K-value");
    thermo::test_hooks().zero_k_component = k;
}

void set_enthalpy_cells(EnthalpyCells cells) { thermo::test_hooks().cells = cells; }

std::int64_t property_call_count(std::string_view entry) {
    for (std::size_t e = 0; e < thermo::kEntryNames.size(); ++e)
        if (thermo::kEntryNames[e] == entry) return thermo::test_hooks().calls[e];
    throw std::invalid_argument("not a property or flash entry: " + std::string(entry));
}

void reset_property_call_counts() { thermo::test_hooks().calls = {}; }

void reset_thermo() {
    thermo::thermo_state() = thermo::ThermoState{};
    thermo::reset_property_blocks();
}

}  // namespace ducol::engine
