// The Peng-Robinson equation of state with van der Waals mixing and all
// binary interaction parameters 0: compressibility factor, fugacity
// coefficients, enthalpy departure, with their temperature derivatives.
#pragma once

#include <span>
#include <vector>

#include "engine/thermo/component.h"

namespace ducol::engine::thermo {

struct PrPhase {
    double z = 0, dz_dt = 0;           // compressibility factor
    double v_over_b = 0;               // molar volume over the mixture's co-volume, Z / B
    std::vector<double> lnphi;         // ln of the fugacity coefficients
    std::vector<double> dlnphi_dt;
    double h_dep = 0, dh_dep_dt = 0;   // H - H(ideal gas), J/kmol
    bool pseudo = false;               // z is an extremum or inflection point, not a root
    bool liquid = false;               // z is the liquid's root (or pseudo-root)
};

// Each component's sqrt(a) = sqrt(ac) (1 + kappa (1 - sqrt(T / Tc))) at T
// with its first and second temperature derivatives: what a phase takes from
// its components before their fractions. A caller asking for many phases of
// one component list at one temperature forms them once and hands them to the
// calls below that take them.
struct PrTemperature {
    double t = 0;
    std::vector<double> s, ds, d2s;
};
void pr_temperature(std::span<const Component* const> comps, double t, PrTemperature& out);

// The phase of composition x (normalised, one entry per component) at T and P.
// A liquid takes the smallest root of the cubic above B, a vapour the largest.
// Where the cubic has one real root and it is of the other kind, the phase
// asked for takes the extremum of the cubic at which its own roots merged
// (a pseudo-root; its derivatives follow the extremum); where the cubic has
// no extrema both phases take the one root. `fugacity` and `enthalpy`
// choose the results to compute, `derivatives` their temperature derivatives.
void pr_phase(std::span<const Component* const> comps, double t, double p, const double* x,
              bool liquid, bool fugacity, bool enthalpy, bool derivatives, PrPhase& out);
// The same from the terms at T of the same components.
void pr_phase(std::span<const Component* const> comps, const PrTemperature& at, double p, const double* x,
              bool liquid, bool fugacity, bool enthalpy, bool derivatives, PrPhase& out);

// The phase of composition x at its root of least Gibbs energy, with its
// fugacity coefficients; true when it is a liquid. With three roots it is a
// liquid when the smallest root has the least Gibbs energy. One root is
// liquid left of the cubic's turning points (or, without turning points, of
// its inflection point) and vapour right of them; where neither decides (no
// turning points, as above the critical point) the fluid is a liquid when
// its molar volume is below 1.75 times the co-volume b (the equation's
// critical volume is about 3.95 b, a saturated liquid's below about 1.5 b).
// pr_phase asked for that kind gives the same root.
bool pr_stable_phase(std::span<const Component* const> comps, double t, double p, const double* x, PrPhase& out);
bool pr_stable_phase(std::span<const Component* const> comps, const PrTemperature& at, double p, const double* x,
                     PrPhase& out);

// The vapour pressure of a pure component by the equation of state (equal
// fugacities of the two roots), or 0 when T is not below Tc.
double pr_vapour_pressure(const Component& c, double t);

}  // namespace ducol::engine::thermo
