// Set-up and inspection API of the stand-in's property and flash services.
//
// A test, a benchmark or the host sets the stand-in up with a list of
// components: databank components by name (or by their default ID) and
// petroleum pseudo-components by normal boiling point and specific gravity.
// Engine component k is entry k (from 1) of that list; the property and flash
// entries (src/services/pp.h, flsh.h) take lists of these numbers.
//
// Methods. Word 1 of the six-word option set that every property and flash
// call passes selects the method:
//   0  the default method (Peng-Robinson unless set_default_method says otherwise)
//   1  ideal: Raoult's law with the vapour-pressure correlations, ideal gas,
//      liquid enthalpy = ideal-gas enthalpy - heat of vaporisation
//   2  Peng-Robinson: fugacity coefficients and enthalpy departures of both
//      phases from the equation of state (all binary parameters 0)
// Word 5 selects, with the same codes, the method of a free-water liquid (pure
// water) in a flash with free water; the column routines pass it as word 1 of
// the option set of their pure-water property calls. The property entries read
// word 1 only, the flashes words 1 and 5. Words 2, 3, 4 and 6 and the two
// option words of UU_MFRAC6 are read by no method here. Any other code makes a
// property entry answer status 2 and a flash fail.
//
// Units: K, Pa, kmol, J/kmol, J/(kmol K), kg/kmol, m3/kmol, Pa.s, N/m, m2/s.
// Enthalpies and entropies are zero for each component as an ideal gas at
// 298.15 K (and 101325 Pa for entropy).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ducol::engine {

enum class Method : std::int64_t { ideal = 1, peng_robinson = 2 };

inline constexpr std::int64_t kMethodDefault = 0;
inline constexpr std::int64_t kMethodIdeal = 1;
inline constexpr std::int64_t kMethodPengRobinson = 2;

// One entry of the component list.
struct ThermoComponent {
    // A databank component by its name ("n-hexane") or default ID ("NC6").
    ThermoComponent(const char* databank_name) : name(databank_name) {}
    ThermoComponent(std::string databank_name) : name(std::move(databank_name)) {}

    // A pseudo-component from its normal boiling point (K) and specific gravity
    // (60 F / 60 F); a molar mass <= 0 is estimated.
    static ThermoComponent pseudo(std::string id, double normal_boiling_point,
                                  double specific_gravity, double molar_mass = 0.0);

    // The same component under another ID (at most 8 characters).
    ThermoComponent with_id(std::string component_id) const;

    std::string name;        // databank name or ID; empty for a pseudo-component
    std::string id;          // empty: the databank's default ID
    bool is_pseudo = false;
    double tb = 0.0, specific_gravity = 0.0, molar_mass = 0.0;
};

// Sets up the components: clears the data area's component tables and lays
// them out again through set_components (molar mass, standard liquid volume at
// 60 F, API gravity, specific gravity, the critical temperature as the limit
// temperature, and the IDs). Throws std::invalid_argument for an unknown name,
// an ID longer than 8 characters, or a pseudo-component without a positive
// boiling point and gravity.
void set_thermo_components(std::span<const ThermoComponent> components);
void set_thermo_components(std::initializer_list<ThermoComponent> components);

// The method that option-set code 0 selects (Peng-Robinson after a reset).
void set_default_method(Method method);

// Test hook: the next flash (FLSH_XFLASH or FLSH_FLASH) ends with this outcome.
// 1 makes it fail without results; a code above 1 makes it a warning after a
// normal calculation. 0 clears the hook.
void force_next_flash_outcome(std::int64_t outcome);

// Outcome (0 success, 1 failure, above 1 warning) and message text of the last flash.
std::int64_t last_flash_outcome();
const std::string& last_flash_message();

// Test hooks of the property entries. Each holds until reset_thermo, which
// switches them all off and zeroes the call counts.
//
// A closed-form K-value model: with one pair (a, b) per engine component, in
// the order of set_thermo_components, the liquid fugacity coefficient of
// component k becomes exp(a + b / T) and the vapour one 1, both with their
// temperature derivatives, so that K = exp(a + b / T) exactly. It acts on the
// fugacity coefficients of PPMON_LMTHMY, PPMON_VMTHRM and PPMON_FUGLY and on
// the K-values of PPMON_KVL; enthalpies, entropies, Gibbs energies, volumes,
// the water monitor and the flashes keep the method's values. An empty list
// switches it off. Throws std::invalid_argument unless there is one pair per
// component.
void set_k_value_model(std::vector<std::pair<double, double>> ab);

// Engine component k gets a liquid fugacity coefficient, and so a K-value, of
// exactly 0 with derivative 0 in the same entries, with or without the
// K-value model. 0 switches it off; throws std::invalid_argument for a k
// that is not a component.
void set_zero_k_component(std::int64_t k);

// The K-values at pressure p (to a part in 1e12) stop moving with
// temperature: there PPMON_LMTHMY and PPMON_VMTHRM give their fugacity
// coefficients a temperature derivative of 0, and PPMON_KVL its K-values, the
// values themselves unchanged. A stage at that pressure so has a base K-value
// slope of 0 in every stage fit, as a stage whose K-values hardly move with
// temperature, and the inside loop keeps its temperature. Unlike the hooks
// above it is kept across reset(), as a host's solve resets the engine; 0
// switches it off.
void set_flat_k_pressure(double p);

// Which result cells the enthalpy evaluations (PPMON_ENTHL, PPMON_ENTHV and
// the enthalpy requests of PPMON_LMTHMY and PPMON_VMTHRM) fill. A cell
// switched off is left as it was, as by a method that does not supply it.
struct EnthalpyCells {
    bool departure = true;  // PPBASE_SPLIQ and PPBASE_SPVAP
    bool mixture = true;    // PPBASE_MPLIQ and PPBASE_MPVAP
    bool ideal_gas = true;  // PPMON_IGMX
};
void set_enthalpy_cells(EnthalpyCells cells);

// Number of calls of a property or flash entry, by its name ("PPMON_ENTHL",
// "PPBASE_IDLGAS", "FLSH_XFLASH", ...), since the last reset or
// reset_property_call_counts. Every call counts, a failing one too. Throws
// std::invalid_argument for a name that is not an entry of the stand-in.
std::int64_t property_call_count(std::string_view entry);
void reset_property_call_counts();

// Clears the components, the default method, the flash hook, the flash
// messages and the test hooks. engine::reset() calls it.
void reset_thermo();

}  // namespace ducol::engine
