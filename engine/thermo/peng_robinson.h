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
    std::vector<double> lnphi;         // ln of the fugacity coefficients
    std::vector<double> dlnphi_dt;
    double h_dep = 0, dh_dep_dt = 0;   // H - H(ideal gas), J/kmol
};

// The phase of composition x (normalised, one entry per component) at T and P.
// A liquid takes the smallest root of the cubic above B, a vapour the largest.
// Where the cubic has one real root and it is of the other kind, the phase
// asked for takes the extremum of the cubic at which its own roots merged
// (a pseudo-root; its derivatives follow the extremum); where the cubic has
// no extrema both phases take the one root. `fugacity` and `enthalpy`
// choose the results to compute, `derivatives` their temperature derivatives.
void pr_phase(std::span<const Component* const> comps, double t, double p, const double* x,
              bool liquid, bool fugacity, bool enthalpy, bool derivatives, PrPhase& out);

// The vapour pressure of a pure component by the equation of state (equal
// fugacities of the two roots), or 0 when T is not below Tc.
double pr_vapour_pressure(const Component& c, double t);

}  // namespace ducol::engine::thermo
