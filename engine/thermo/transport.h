// Transport properties of mixtures for the hydraulics: viscosities, surface
// tension and diffusivities, from the pure-component correlations and
// standard estimation methods.
#pragma once

#include "engine/thermo/methods.h"

namespace ducol::engine::thermo {

// Liquid viscosity, ln mu = sum x_i ln mu_i (Pa.s).
double liquid_mixture_viscosity(ComponentList comps, double t, const double* x);

// Low-pressure vapour viscosity by Wilke's mixing rule (Pa.s).
double vapour_mixture_viscosity(ComponentList comps, double t, const double* y);

// Surface tension in the Macleod-Sugden form: sigma^(1/4) = sum phi_i
// sigma_i^(1/4) with the liquid volume fractions phi_i (N/m).
double mixture_surface_tension(ComponentList comps, double t, const double* x);

// Diffusivity of each component in a low-pressure gas mixture: binary
// diffusivities by Chapman-Enskog (Lennard-Jones parameters from the critical
// constants, Neufeld's collision integral) combined by Blanc's law; a component
// alone gets its self-diffusivity (m2/s, d[i] for component i).
void vapour_diffusivities(ComponentList comps, double t, double p, const double* y, double* d);

// Diffusivity of each component in a liquid mixture by Wilke-Chang, the rest
// of the mixture being the solvent (its mean association-weighted molar mass,
// the whole liquid's viscosity); a component alone gets its self-diffusivity.
void liquid_diffusivities(ComponentList comps, double t, const double* x, double* d);

}  // namespace ducol::engine::thermo
