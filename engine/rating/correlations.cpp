// Hydraulic rating correlations of the tray-and-packing service.
#include "engine/rating/correlations.h"

#include <algorithm>
#include <cmath>

namespace ducol::engine::rating {

double fair_flood_capacity(double tray_spacing, double flow_parameter) {
    const double ts_mm = 1000.0 * tray_spacing;
    const double flv = std::clamp(flow_parameter, 0.01, 1.0);
    return 0.0105 + 8.127e-4 * std::pow(ts_mm, 0.755) * std::exp(-1.463 * std::pow(flv, 0.842));
}

double surface_tension_factor(double sigma) { return std::pow(sigma / 0.020, 0.2); }

double hole_area_factor(double hole_to_active) {
    return std::clamp(0.5 + 5.0 * hole_to_active, 0.8, 1.0);
}

double weir_crest(double liquid_volume_flow, double weir_length) {
    if (liquid_volume_flow <= 0.0) return 0.0;
    return 0.664 * std::pow(liquid_volume_flow / weir_length, 2.0 / 3.0);
}

double dry_tray_head(double hole_velocity, double discharge_coefficient, double rho_v,
                     double rho_l) {
    const double r = hole_velocity / discharge_coefficient;
    return r * r * rho_v / (2.0 * kGravity * rho_l);
}

double residual_head(double sigma, double rho_l, double hole_diameter) {
    return 6.0 * sigma / (rho_l * kGravity * hole_diameter);
}

double downcomer_apron_head(double liquid_volume_flow, double clearance_area) {
    const double u = liquid_volume_flow / clearance_area;
    return 0.1652 * u * u;
}

double tray_froth_density(double active_velocity, double rho_v, double rho_l) {
    const double ks = active_velocity * std::sqrt(rho_v / (rho_l - rho_v));
    return std::exp(-12.55 * std::pow(ks, 0.91));
}

double system_limit_capacity(double sigma, double rho_l, double rho_v, double liquid_superficial) {
    const double drho = rho_l - rho_v;
    const double f = 1.0 / (1.0 + 1.4 * std::sqrt(drho / rho_v));
    const double base = (1.0 - f) * std::pow(1000.0 * sigma / drho, 0.25);
    return std::min(0.445 * base - 1.4 * liquid_superficial, 0.356 * base);
}

namespace {

// The parts of the packing model that depend on the gas velocity only.
struct GasTerms {
    double dry = 0.0;       // dry pressure drop per metre
    double exponent = 0.0;  // (2 + c) / 3
};

GasTerms gas_terms(const Packing& pk, double u_gas, double rho_g, double mu_g) {
    const double dp = 6.0 * (1.0 - pk.voidage) / pk.specific_area;
    const double re = u_gas * dp * rho_g / mu_g;
    const double f0 = pk.c1 / re + pk.c2 / std::sqrt(re) + pk.c3;
    const double c = (-pk.c1 / re - pk.c2 / (2.0 * std::sqrt(re))) / f0;
    GasTerms g;
    g.dry = 0.75 * f0 * (1.0 - pk.voidage) / std::pow(pk.voidage, 4.65) * rho_g * u_gas * u_gas / dp;
    g.exponent = (2.0 + c) / 3.0;
    return g;
}

double liquid_holdup0(const Packing& pk, double u_liquid) {
    const double fr = u_liquid * u_liquid * pk.specific_area / (kGravity * std::pow(pk.voidage, 4.65));
    return 0.555 * std::cbrt(fr);
}

// The irrigated balance at one gas velocity: phi(dp) = F(dp) - dp, with F the
// right-hand side of the pressure-drop equation at the hold-up that dp gives.
// F rises and is convex in dp (every factor rises with the hold-up, and the
// hold-up with dp), so phi falls to one minimum, where F' = 1, and rises
// after it; the hold-up reaches the voidage at dp_lim.
struct WetBalance {
    double eps, dry, exponent, h0, rho_l;

    double scale() const { return rho_l * kGravity; }
    double limit() const { return scale() * std::sqrt((eps / h0 - 1.0) / 20.0); }
    double holdup(double dp) const {
        const double s = dp / scale();
        return h0 * (1.0 + 20.0 * s * s);
    }
    double f(double dp) const {
        const double h = holdup(dp);
        return dry * std::pow((1.0 - eps + h) / (1.0 - eps), exponent) *
               std::pow(eps / (eps - h), 4.65);
    }
    double slope(double dp) const {
        const double h = holdup(dp);
        return f(dp) * (exponent / (1.0 - eps + h) + 4.65 / (eps - h)) * 40.0 * h0 * dp /
               (scale() * scale());
    }
    // The pressure drop where phi is least (F' = 1), by bisection.
    double least() const {
        double lo = 0.0, hi = limit();
        for (int it = 0; it < 200 && hi - lo > 1e-15 * hi; ++it) {
            const double mid = 0.5 * (lo + hi);
            (slope(mid) < 1.0 ? lo : hi) = mid;
        }
        return lo;
    }
    // The smallest root of phi, or -1 when phi stays positive (flooded).
    // Without liquid there is no hold-up and the drop is the dry drop.
    double root() const {
        if (h0 <= 0.0) return dry;
        double hi = least();
        if (f(hi) - hi > 0.0) return -1.0;
        double lo = 0.0;
        for (int it = 0; it < 200 && hi - lo > 1e-14 * hi; ++it) {
            const double mid = 0.5 * (lo + hi);
            (f(mid) - mid > 0.0 ? lo : hi) = mid;
        }
        return hi;
    }
    // The least value of phi: positive exactly when there is no root.
    double least_excess() const {
        if (h0 <= 0.0) return -dry;
        const double d = least();
        return f(d) - d;
    }
};

WetBalance wet_balance(const Packing& pk, double u_gas, double u_liquid, double rho_g,
                       double rho_l, double mu_g) {
    const GasTerms g = gas_terms(pk, u_gas, rho_g, mu_g);
    return {pk.voidage, g.dry, g.exponent, liquid_holdup0(pk, u_liquid), rho_l};
}

}  // namespace

double packing_dry_pressure_drop(const Packing& pk, double u_gas, double rho_g, double mu_g) {
    if (u_gas <= 0.0) return 0.0;
    return gas_terms(pk, u_gas, rho_g, mu_g).dry;
}

double packing_wet_pressure_drop(const Packing& pk, double u_gas, double u_liquid, double rho_g,
                                 double rho_l, double mu_g) {
    if (u_gas <= 0.0) return 0.0;
    if (liquid_holdup0(pk, u_liquid) >= pk.voidage) return -1.0;
    return wet_balance(pk, u_gas, u_liquid, rho_g, rho_l, mu_g).root();
}

double packing_flood_velocity(const Packing& pk, double u_liquid, double rho_g, double rho_l,
                              double mu_g) {
    if (liquid_holdup0(pk, u_liquid) >= pk.voidage) return 0.0;
    auto has_root = [&](double u) {
        return wet_balance(pk, u, u_liquid, rho_g, rho_l, mu_g).least_excess() <= 0.0;
    };
    double lo = 0.0, hi = 0.1;
    while (has_root(hi) && hi < 1e3) {
        lo = hi;
        hi *= 2.0;
    }
    while (hi - lo > 1e-12 * hi) {
        const double mid = 0.5 * (lo + hi);
        (has_root(mid) ? lo : hi) = mid;
    }
    return lo;
}

}  // namespace ducol::engine::rating
