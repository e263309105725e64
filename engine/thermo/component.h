// The components the stand-in computes with: databank components and
// petroleum pseudo-components, their constants and their pure-component
// properties as functions of temperature.
#pragma once

#include <string>

#include "engine/thermo/correlations.h"
#include "engine/thermo/databank.h"

namespace ducol::engine::thermo {

inline constexpr double kGasConstant = 8314.462618;   // J/(kmol K)
inline constexpr double kReferenceTemperature = kCpTableAnchor;  // K, zero of enthalpy and entropy
inline constexpr double kReferencePressure = 101325.0;   // Pa, zero of entropy
inline constexpr double kStandardTemperature = 288.70556;  // 60 F, of the standard liquid volume
inline constexpr double kWaterDensity60F = 999.016;      // kg/m3, water at 60 F

// Constants of a petroleum pseudo-component estimated from its normal boiling
// point and specific gravity (60 F / 60 F).
struct PseudoConstants {
    double watson_k = 0;    // (1.8 Tb)^(1/3) / SG
    double molar_mass = 0;  // kg/kmol
    double tc = 0;          // K
    double pc = 0;          // Pa
    double omega = 0;
    double vc = 0;          // m3/kmol
};

// Tc and Pc from Kesler-Lee (1976), the molar mass from Riazi-Daubert (1987)
// unless `molar_mass` is positive, the acentric factor from Kesler-Lee with
// those Tc and Pc (the Lee-Kesler vapour-pressure branch up to Tb/Tc = 0.8,
// the Watson-factor branch above), Vc from Riazi-Daubert (1980).
PseudoConstants estimate_pseudo(double tb, double specific_gravity, double molar_mass);

// The ideal-gas heat capacity of a petroleum fraction, J/(kmol K), as a
// quadratic in T (K) over the range it is held to outside (Kesler and Lee,
// "Improve prediction of enthalpy of fractions", Hydrocarbon Processing 55(3),
// 1976, 153-158; the SI form in kJ/(kg K) of Riazi, "Characterization and
// properties of petroleum fractions", ASTM MNL50, 2005).
Correlation pseudo_ideal_gas_cp(const PseudoConstants& p);

struct Component {
    std::string id;                    // component ID, at most 8 characters
    std::string name;                  // databank name, or the ID of a pseudo-component
    const DatabankEntry* entry = nullptr;  // null for a pseudo-component
    bool is_water = false;

    double molar_mass = 0;         // kg/kmol
    double tc = 0, pc = 0, vc = 0, omega = 0;
    double tb = 0;                 // normal boiling point, K
    double specific_gravity = 0;   // 60 F / 60 F
    double std_liquid_volume = 0;  // m3/kmol at 60 F
    double api_gravity = 0;

    // Regular-solution parameter and volume (the free-water solubility).
    double solubility_parameter = 0;  // (J/m3)^0.5
    double rs_volume = 0;             // m3/kmol

    // Peng-Robinson constants: a = ac alpha(T), b; kappa of the alpha function;
    // the square roots of ac and Tc, which every evaluation of sqrt(a) takes.
    double pr_ac = 0, pr_b = 0, pr_kappa = 0;
    double pr_sqrt_ac = 0, sqrt_tc = 0;

    // Lennard-Jones parameters (Chapman-Enskog gas diffusivity) and the liquid
    // molar volume at the normal boiling point with the association factor
    // (Wilke-Chang liquid diffusivity).
    double lj_sigma = 0;       // Angstrom
    double lj_epsilon_k = 0;   // K
    double volume_at_tb = 0;   // m3/kmol
    double association = 1.0;

    // Databank components: the correlations in use.
    const Correlation* psat = nullptr;
    JoinedCp cp;                              // ideal-gas Cp

    // Pseudo-components.
    double watson_k = 0;
    double rackett_zra = 0;
    Correlation pseudo_cp;                    // ideal-gas Cp, J/(kmol K): Kesler-Lee quadratic in T
    const DatabankEntry* visc_ref[2] = {nullptr, nullptr};  // Teja-Rice reference fluids

    // The ideal-gas enthalpy of a polynomial Cp in closed form (the Cp in
    // use, set with it; covers nothing for the other forms).
    PolynomialEnthalpy polynomial_enthalpy;
    // The integral table of a Cp of another form, fitted alone over a range
    // that holds the reference temperature; null otherwise. Inside the range
    // it gives the ideal-gas enthalpy as the integral does.
    const CpIntegralTable* cp_table = nullptr;
};

// A databank component with its default ID (or `id` when not empty).
Component make_component(const DatabankEntry& entry, const std::string& id = "");

// A pseudo-component; molar_mass <= 0 asks for the correlation's value.
Component make_pseudo(const std::string& id, double tb, double specific_gravity,
                      double molar_mass = 0.0);

// Pure-component properties and their temperature derivatives. Every function
// is defined for every T > 0: outside a correlation's range the values are
// extended as each function states.
ValueSlope log_vapour_pressure(const Component& c, double t);  // ln(Pa); tangent in 1/T outside the range
ValueSlope vapour_pressure(const Component& c, double t);      // Pa
ValueSlope heat_of_vaporisation(const Component& c, double t); // J/kmol; 0 from Tc up
ValueSlope ideal_gas_cp(const Component& c, double t);         // J/(kmol K)
double ideal_gas_enthalpy(const Component& c, double t);       // J/kmol, 0 at 298.15 K
double ideal_gas_entropy(const Component& c, double t);        // J/(kmol K) at 101325 Pa, 0 at 298.15 K
CpIntegrals ideal_gas_integrals(const Component& c, double t); // both of the above from one pass
ValueSlope liquid_volume(const Component& c, double t);        // m3/kmol, saturated liquid; held from 0.98 Tc up
double liquid_viscosity(const Component& c, double t);         // Pa.s
double vapour_viscosity(const Component& c, double t);         // Pa.s, low-pressure gas
double surface_tension(const Component& c, double t);          // N/m; 0 from Tc up

}  // namespace ducol::engine::thermo
