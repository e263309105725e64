// Hydraulic rating correlations of the tray-and-packing service, in SI units
// (m, s, kg, Pa, N/m). Each function cites the correlation it evaluates.
#pragma once

namespace ducol::engine::rating {

inline constexpr double kGravity = 9.80665;  // m/s2

// ---- Cross-flow sieve and valve trays ----

// Souders-Brown capacity factor at flood, C_SB (m/s), of Fair's sieve-tray
// flooding chart (Fair, Petro/Chem Engineer 33(10), 45, 1961) as fitted by
// Lygeros and Magoulas (Hydrocarbon Processing 65(12), 43, 1986; quoted in
// Perry's Chemical Engineers' Handbook, 7th ed., p. 14-27):
//   C_SB = 0.0105 + 8.127e-4 TS^0.755 exp(-1.463 FLV^0.842), TS in mm.
// The fit stays within 10 % of the chart (tests compare it with a published
// digitization). The chart spans flow parameters 0.01 to 1; FLV is held
// within that range.
double fair_flood_capacity(double tray_spacing, double flow_parameter);

// Corrections of Fair's chart (surface tension 20 mN/m, hole area at least a
// tenth of the active area): (sigma / 20 mN/m)^0.2, and the hole-area factor
// 1.0 at Ah/Aa >= 0.10, 0.9 at 0.08, 0.8 at 0.06 (linear between, 0.8 below),
// as tabulated with the chart by E.E. Ludwig, Applied Process Design, vol. 2,
// 3rd ed. (Gulf, 1997), p. 189.
double surface_tension_factor(double sigma);
double hole_area_factor(double hole_to_active);

// Crest over a straight segmental weir, m of clear liquid: h_ow = 0.664 (q /
// L_w)^(2/3) (q in m3/s, L_w in m), with the weir constriction factor F_w
// taken as 1: the SI form (664 mm) that Perry's Chemical Engineers' Handbook
// (7th ed., section 14, tray hydraulics) gives beside its customary form
// 0.48 (gpm/in)^(2/3) in. Francis' own Q = 3.33 L H^1.5 (ft3/s, ft) gives
// 0.666; the tray correlations of that handbook were written with the
// customary constant, which is kept.
double weir_crest(double liquid_volume_flow, double weir_length);

// Dry-tray head, m of clear liquid: the orifice equation
// h_d = (u_h / C_0)^2 rho_V / (2 g rho_L), u_h the vapour velocity in the holes
// (valve trays: in the open slots) and C_0 the discharge coefficient; the SI
// form of 0.186 (u_h / C_0)^2 rho_V / rho_L in, u_h in ft/s (J.D. Seader and
// E.J. Henley, Separation Process Principles, Wiley, eq. 6-50).
double dry_tray_head(double hole_velocity, double discharge_coefficient, double rho_v,
                     double rho_l);

// Residual head of bubble formation, m of clear liquid: h_sigma = 6 sigma /
// (rho_L g d_h), d_h the hole diameter taken as the largest bubble (Seader and
// Henley, eq. 6-55).
double residual_head(double sigma, double rho_l, double hole_diameter);

// Head lost by the liquid under the downcomer, m of clear liquid:
// h_da = 0.1652 (q / A_da)^2 (q in m3/s, A_da in m2 the smaller of the
// clearance and downcomer areas), the SI form of the customary 0.03 (gpm /
// 100 A_da)^2 in; R.K. Sinnott, Coulson & Richardson's Chemical Engineering,
// vol. 6, gives the same loss rounded, 166 (q / A_da)^2 mm.
double downcomer_apron_head(double liquid_volume_flow, double clearance_area);

// Effective relative froth density of the tray dispersion (clear-liquid
// fraction of the froth): phi_e = exp(-12.55 K_s^0.91), K_s = U_a (rho_V /
// (rho_L - rho_V))^0.5 with U_a the vapour velocity over the active (bubbling)
// area, m/s (Bennett, Agrawal and Cook, AIChE J. 29, 434, 1983; the form
// Seader and Henley, Separation Process Principles, use for the liquid on a
// sieve tray).
double tray_froth_density(double active_velocity, double rho_v, double rho_l);

// Vapour capacity factor of the system limit, the ultimate capacity of a
// tray (or packed) column whatever its internals (W.J. Stupin and H.Z. Kister,
// Trans IChemE 81A, 136, 2003; quoted with these units in Perry's Chemical
// Engineers' Handbook, 8th ed., eqs. 14-167 to 14-170), m/s on the tower's
// whole cross-section:
//   C_SL = min(0.445 (1 - F) (sigma / drho)^0.25 - 1.4 L_S,
//              0.356 (1 - F) (sigma / drho)^0.25),
//   F = 1 / (1 + 1.4 (drho / rho_V)^0.5),
// sigma in mN/m, drho = rho_L - rho_V and rho_V in kg/m3, L_S the liquid's
// superficial velocity, m/s. The first term is Stupin's original correlation;
// the second holds the limit flat at low liquid loads, where the original
// predicts high. Returns C_SL, which falls to 0 or below only at liquid loads
// far beyond any tray's. The argument `sigma` is in N/m, like every other.
double system_limit_capacity(double sigma, double rho_l, double rho_v, double liquid_superficial);

// ---- Packings: Stichlmair, Bravo and Fair, Gas Sep. & Purif. 3, 19 (1989) ----

struct Packing {
    double voidage;        // epsilon
    double specific_area;  // a, m2/m3
    double c1, c2, c3;     // the packing's friction constants
};

// Dry pressure drop per metre (Pa/m): dp/H = 3/4 f0 (1 - eps)/eps^4.65 rho_G
// u_G^2 / d_p, f0 = C1/Re + C2/Re^0.5 + C3, Re = u_G d_p rho_G / mu_G,
// d_p = 6 (1 - eps) / a.
double packing_dry_pressure_drop(const Packing& pk, double u_gas, double rho_g, double mu_g);

// Irrigated pressure drop per metre (Pa/m) at superficial gas and liquid
// velocities: dp/H = dp_dry/H ((1 - eps + h) / (1 - eps))^((2 + c)/3)
// (eps / (eps - h))^4.65, with the hold-up h = h0 (1 + 20 (dp / (H rho_L g))^2),
// h0 = 0.555 Fr_L^(1/3), Fr_L = u_L^2 a / (g eps^4.65), c = (-C1/Re - C2 /
// (2 Re^0.5)) / f0. The right-hand side is convex in dp, so the smallest root
// is bracketed by 0 and the point where its slope is 1; when the right-hand
// side stays above dp there is no root (the packing is flooded) and the
// function returns -1.
double packing_wet_pressure_drop(const Packing& pk, double u_gas, double u_liquid, double rho_g,
                                 double rho_l, double mu_g);

// Superficial gas velocity at flood (m/s) for a liquid velocity: the largest
// gas velocity at which the irrigated pressure drop above has a root (where
// the root is double), found by bisection.
double packing_flood_velocity(const Packing& pk, double u_liquid, double rho_g, double rho_l,
                              double mu_g);

}  // namespace ducol::engine::rating
