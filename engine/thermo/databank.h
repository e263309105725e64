// The stand-in's pure-component databank: constants and temperature
// correlations of the components that column examples use, in SI units
// (K, Pa, kmol, J/kmol, kg/kmol, m3/kmol, Pa.s, N/m).
//
// The numbers are those of the ChemSep pure-component databank (version
// 8.32, Artistic License 2.0); databank.cpp cites the source and licence.
#pragma once

#include <span>
#include <string_view>

namespace ducol::engine::thermo {

// The equation forms of the databank's correlations; T in K, Y the property.
enum class Form {
    none,
    poly4,       // Y = A + B T + C T^2 + D T^3
    poly5,       // Y = A + B T + C T^2 + D T^3 + E T^4 (also the DIPPR polynomial 100)
    antoine,     // Y = exp(A - B / (T + C))
    exp_poly,    // Y = A + exp(B / T + C + D T + E T^2)
    dippr101,    // Y = exp(A + B / T + C ln T + D T^E)
    dippr102,    // Y = A T^B / (1 + C / T + D / T^2)
    rackett105,  // Y = A / B^(1 + (1 - T / C)^D)
    dippr106,    // Y = A (1 - Tr)^(B + C Tr + D Tr^2 + E Tr^3), Tr = T / Tc
};

// One correlation: its form, coefficients A to E and the range the databank
// gives for it.
struct Correlation {
    Form form = Form::none;
    double a = 0, b = 0, c = 0, d = 0, e = 0;
    double tmin = 0, tmax = 0;
};

// One databank component. A constant the databank does not give is NaN.
struct DatabankEntry {
    const char* name;        // lower-case name, e.g. "n-hexane"
    const char* id;          // default component ID (at most 8 characters)
    const char* cas;
    const char* formula;     // Hill formula
    double molar_mass;       // kg/kmol
    double tc;               // K
    double pc;               // Pa
    double vc;               // m3/kmol
    double zc;
    double omega;            // acentric factor
    double tb;               // normal boiling point, K (NaN for carbon dioxide)
    double specific_gravity; // 60 F / 60 F
    double rackett_zra;
    double dipole_moment;    // C.m
    double rs_solubility_parameter;  // regular-solution parameter set: (J/m3)^0.5
    double rs_liquid_volume;         // and its liquid molar volume, m3/kmol
    Correlation vapour_pressure;         // Pa (form dippr101)
    Correlation vapour_pressure_antoine; // Pa (form antoine), a narrower second fit
    Correlation ideal_gas_cp;            // J/(kmol K) (form exp_poly)
    Correlation ideal_gas_cp_poly;       // J/(kmol K), a polynomial second fit
    Correlation heat_of_vaporisation;    // J/kmol (form dippr106)
    Correlation liquid_density;          // kmol/m3 (rackett105; dippr106 for water)
    Correlation liquid_viscosity;        // Pa.s (dippr101)
    Correlation vapour_viscosity;        // Pa.s, low-pressure gas (dippr102)
    Correlation surface_tension;         // N/m (exp_poly)
};

// Every databank component, in a fixed order.
std::span<const DatabankEntry> databank();

// The entry whose name or default ID is `key` (case-insensitive), or null.
const DatabankEntry* find_in_databank(std::string_view key);

}  // namespace ducol::engine::thermo
