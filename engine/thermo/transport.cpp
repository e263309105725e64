#include "engine/thermo/transport.h"

#include <cmath>
#include <vector>

namespace ducol::engine::thermo {

double liquid_mixture_viscosity(ComponentList comps, double t, const double* x) {
    double l = 0.0;
    for (std::size_t i = 0; i < comps.size(); ++i)
        if (x[i] > 0.0) l += x[i] * std::log(liquid_viscosity(*comps[i], t));
    return std::exp(l);
}

double vapour_mixture_viscosity(ComponentList comps, double t, const double* y) {
    const std::size_t n = comps.size();
    thread_local std::vector<double> mu;
    mu.resize(n);
    for (std::size_t i = 0; i < n; ++i) mu[i] = vapour_viscosity(*comps[i], t);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (y[i] <= 0.0) continue;
        double den = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            if (y[j] <= 0.0) continue;
            const double mi = comps[i]->molar_mass, mj = comps[j]->molar_mass;
            const double num = 1.0 + std::sqrt(mu[i] / mu[j]) * std::pow(mj / mi, 0.25);
            den += y[j] * num * num / std::sqrt(8.0 * (1.0 + mi / mj));
        }
        sum += y[i] * mu[i] / den;
    }
    return sum;
}

double mixture_surface_tension(ComponentList comps, double t, const double* x) {
    double vol = 0.0, s = 0.0;
    for (std::size_t i = 0; i < comps.size(); ++i) {
        if (x[i] <= 0.0) continue;
        const double v = x[i] * liquid_volume(*comps[i], t).value;
        vol += v;
        s += v * std::pow(surface_tension(*comps[i], t), 0.25);
    }
    if (vol <= 0.0) return 0.0;
    const double q = s / vol;
    return q * q * q * q;
}

namespace {

// Neufeld's fit of the diffusion collision integral.
double collision_integral(double ts) {
    return 1.06036 / std::pow(ts, 0.15610) + 0.19300 / std::exp(0.47635 * ts) +
           1.03587 / std::exp(1.52996 * ts) + 1.76474 / std::exp(3.89411 * ts);
}

// Binary gas diffusivity by Chapman-Enskog, m2/s.
double binary_gas_diffusivity(const Component& a, const Component& b, double t, double p) {
    const double mab = 2.0 / (1.0 / a.molar_mass + 1.0 / b.molar_mass);
    const double sigma = 0.5 * (a.lj_sigma + b.lj_sigma);
    const double eps = std::sqrt(a.lj_epsilon_k * b.lj_epsilon_k);
    const double cm2_per_s = 0.00266 * std::pow(t, 1.5) /
                             (p / 1e5 * std::sqrt(mab) * sigma * sigma * collision_integral(t / eps));
    return cm2_per_s * 1e-4;
}

}  // namespace

void vapour_diffusivities(ComponentList comps, double t, double p, const double* y, double* d) {
    const std::size_t n = comps.size();
    for (std::size_t i = 0; i < n; ++i) {
        double others = 0.0, resistance = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || y[j] <= 0.0) continue;
            others += y[j];
            resistance += y[j] / binary_gas_diffusivity(*comps[i], *comps[j], t, p);
        }
        d[i] = others > 0.0 ? others / resistance : binary_gas_diffusivity(*comps[i], *comps[i], t, p);
    }
}

void liquid_diffusivities(ComponentList comps, double t, const double* x, double* d) {
    const std::size_t n = comps.size();
    const double mu_cp = liquid_mixture_viscosity(comps, t, x) * 1e3;
    for (std::size_t i = 0; i < n; ++i) {
        double others = 0.0, phi_m = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || x[j] <= 0.0) continue;
            others += x[j];
            phi_m += x[j] * comps[j]->association * comps[j]->molar_mass;
        }
        phi_m = others > 0.0 ? phi_m / others : comps[i]->association * comps[i]->molar_mass;
        const double va = comps[i]->volume_at_tb * 1000.0;  // cm3/mol
        const double cm2_per_s = 7.4e-8 * std::sqrt(phi_m) * t / (mu_cp * std::pow(va, 0.6));
        d[i] = cm2_per_s * 1e-4;
    }
}

}  // namespace ducol::engine::thermo
