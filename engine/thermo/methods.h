// The two property methods over a list of components: fugacity coefficients,
// enthalpy departures and molar volumes of a liquid or vapour phase, the
// ideal-gas mixture terms, and the free-water model.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/thermo/component.h"
#include "engine/thermo/thermo.h"

namespace ducol::engine::thermo {

using ComponentList = std::span<const Component* const>;

// What to compute for a phase.
struct PhaseRequest {
    bool fugacity = false;
    bool enthalpy = false;
    bool volume = false;
    bool derivatives = false;  // temperature derivatives of what is requested
};

struct PhaseResult {
    std::vector<double> lnphi, dlnphi_dt;  // ln of the fugacity coefficients
    double h_dep = 0, dh_dep_dt = 0;       // H - H(ideal gas mixture at T), J/kmol
    double volume = 0, dvolume_dt = 0;     // m3/kmol
};

// The phase of normalised composition x at T and P.
//   ideal, vapour: ideal gas (ln phi = 0, no departure, V = RT/P);
//   ideal, liquid: ln phi_i = ln(Psat_i / P), departure -sum x_i dHvap_i,
//     V = sum x_i V_i of the saturated-liquid correlations;
//   Peng-Robinson: the equation of state; the liquid volume, which the cubic
//     gives 10-20 % off, from the same correlations as the ideal method.
void phase_properties(Method m, bool liquid, ComponentList comps, double t, double p,
                      const double* x, const PhaseRequest& request, PhaseResult& out);

// The ideal-gas mixture of composition x at T: sum x_i H_i and sum x_i Cp_i,
// and, with `entropy`, sum x_i S_i(T, P) - R sum x_i ln x_i with d/dT (0
// without).
struct IdealGasMixture {
    double h = 0, dh_dt = 0;
    double s = 0, ds_dt = 0;
};
// The components' ideal-gas enthalpies and heat capacities at one
// temperature, each formed at its first use and kept for later mixtures of
// the same components at the same temperature (to the bit): a stage model's
// fit asks for its vapour's and then its liquid's mixture at the stage's
// temperature. The key holds the component table's version too, since a new
// table may take the old one's addresses. One for each thread.
class KeptIdealGas {
public:
    // Starts on comps at t, keeping what was formed if neither changed.
    void use(ComponentList comps, double t, std::uint64_t table_version);
    struct Terms {
        double h = 0, cp = 0;
    };
    // Component i's terms at the temperature in use.
    const Terms& of(std::size_t i);

private:
    std::vector<const Component*> comps_;
    double t_ = 0.0;
    std::uint64_t version_ = 0;
    std::vector<Terms> terms_;
    std::vector<char> formed_;
};
// With `kept` (in use on comps at t) and no entropy, the components' terms
// come from there.
IdealGasMixture ideal_gas_mixture(ComponentList comps, double t, double p, const double* x,
                                  bool entropy = true, KeptIdealGas* kept = nullptr);

// Free water. Water dissolves in the hydrocarbon liquid up to the solubility
// that regular-solution theory gives with the regular-solution parameters of
// the components: ln s = -V_w (delta_w - delta)^2 / (R T), delta the
// volume-fraction mean of the liquid's other components. The water liquid is
// pure water, whose K-value is Psat_w(T) / P (the vapour taken as ideal for
// the water), and water dissolved at saturation has the K-value K / s.
// `comps` and x describe the hydrocarbon liquid; water entries are skipped.
inline constexpr double kMaxWaterSolubility = 0.5;
ValueSlope water_solubility(ComponentList comps, const double* x, double t, const Component& water);
ValueSlope water_k_over_water(const Component& water, double t, double p);

}  // namespace ducol::engine::thermo
