// Flash calculations of the stand-in: a composition at a given pressure and
// temperature, enthalpy or vapour fraction, with or without a free-water
// phase.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/thermo/methods.h"

namespace ducol::engine::thermo {

enum class FlashSpec : std::int64_t { enthalpy = 1, temperature = 2, vapour_fraction = 3 };

struct FlashInput {
    Method method = Method::peng_robinson;        // of the hydrocarbon phases
    Method water_method = Method::peng_robinson;  // of the free-water liquid
    ComponentList comps;
    const double* z = nullptr;      // normalised feed composition
    double p = 0;                   // Pa
    FlashSpec spec = FlashSpec::temperature;
    double t = 0;                   // the temperature (spec 2) or its estimate
    bool t_given = false;           // false: the flash finds its own start
    double vapour_fraction = 0;     // spec 3
    double enthalpy = 0;            // spec 1, J/kmol of feed
    int free_water = -1;            // list position of the free-water component, or -1
    double t_lower = 10, t_upper = 2000;  // bounds of the temperature search
};

struct FlashResult {
    std::int64_t outcome = 1;   // 0 success, 1 failure, 2 converged only to a loose tolerance
    std::string message;        // why it failed or warned
    double t = 0;
    double vapour_fraction = 0;           // moles of vapour per mole of feed
    double water_fraction = 0;            // moles of free-water liquid per mole of feed
    std::vector<double> x, y;             // liquid (hydrocarbon liquid and free water together) and vapour
    double h_liquid = 0, h_vapour = 0;    // molar enthalpies of the two
    double free_water_share = 0;          // share of the liquid's water that is free water
    int iterations = 0;
    // Where two liquids are stable beside each other, x holds both; these
    // name them: moles of the second (the denser) per mole of feed, and the
    // compositions of the first and the second.
    double second_liquid = 0;
    std::vector<double> x_first, x_second;
};

// The midpoint of the bracket that plain bisection of [lo, hi] on the sign of
// the rising function g leaves once its midpoint rounds onto an end (a
// midpoint where g is above zero becomes the upper end), bit for bit, with
// fewer evaluations of g: Illinois's regula falsi first closes a bracket
// [below, above] about the crossing (g(below) < 0 < g(above)), and a
// midpoint at or below `below`, or at or above `above`, is decided by that
// end, since g rises. g(t, noise) also gives the size within which rounding
// may give g either sign: a point that near zero ends the closing, so that
// only a point whose sign is certain decides another. The Raoult start of a
// temperature search: about 49 evaluations in place of 60; at most 20 more
// where the regula falsi stalls (a kink). glo = g(lo) <= 0 and ghi = g(hi)
// >= 0 are the caller's.
double last_bit_crossing(const std::function<double(double, double&)>& g, double lo, double hi, double glo,
                         double ghi);

// One flash. A phase that is absent comes back as the incipient phase in
// equilibrium with the rest (its composition normalised), so that the feed is
// always vapour_fraction * y + (1 - vapour_fraction) * x.
//
// With Peng-Robinson, the state of a mixture at a temperature (without the
// free-water switch) comes from a tangent-plane stability test first: a
// stable feed is one phase at once, liquid or vapour by its own root; an
// unstable one is split from the test's trial phase, the phase of the larger
// molar volume over co-volume (V / b, as the one-phase rule reads it) being
// the vapour. Near the critical point the phase of the larger molar volume
// may be the denser by mass; V / b names the lighter. A feed with water is also tested
// against a trial of water, and its split tested again: where a second liquid
// is stable the flash finds three phases (or two liquids), and the liquid
// returned holds both liquids, named in second_liquid, x_first and x_second. A vapour fraction of 0 or 1 is
// sought only on the border of the two-phase region: where the feed has no
// bubble or dew point within the temperature limits the flash fails and says
// so, with no temperature.
FlashResult flash(const FlashInput& in);

// Flashes of one feed at one pressure at a run of temperatures (in.spec and
// in.t are not read; the feed is copied). Each flash after one that split
// into two phases starts from that split's K-values, as the temperature
// searches within one flash do, and keeps the split where it converges to
// two phases; otherwise, and for the first, it is flash()'s own. A search
// over the temperature of one mixture (an adiabatic mix) so takes a few
// substitution steps a flash in place of a stability test and a split from
// Wilson's K-values; each state agrees with flash()'s to its tolerance.
class FlashRun {
public:
    // tolerance: the change in ln K at which each flash's split stops and
    // counts as converged; 0 (or anything below it) the flash's own, 1e-12;
    // at most 1e-7, the loosest state a split accepts.
    // A caller that reads only the signs of enthalpy differences may take a
    // looser one (its splits then stop a few substitutions sooner).
    explicit FlashRun(const FlashInput& in, double tolerance = 0.0);
    ~FlashRun();
    FlashRun(const FlashRun&) = delete;
    FlashRun& operator=(const FlashRun&) = delete;
    FlashResult at(double t);
    // Starts this run's next flash from the split of `before`'s last flash,
    // where that one split into two phases and both feeds take the
    // stability-tested flash without a second liquid: a run of a nearby feed
    // (the same mixture in slightly other proportions) so skips the stability
    // test of its first flash. Where that split does not converge to two
    // phases the flash is flash()'s own, as after any other failed warm start.
    void follow(const FlashRun& before);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The bubble point of the feed in.z at in.p (a mixture without water, not
// in free-water mode) from the bubble point of a liquid near it: t its
// temperature, y its incipient vapour (n fractions). Newton's method on
// ln sum z_i K_i in T, the incipient vapour y = z K / sum z K following by
// substitution, K_i of the liquid z and the vapour y by the method; it
// stops where the step is below 1e-11 of T and y changes by less than
// 1e-12. The border it finds is that of flash() at vapour fraction 0,
// which holds it to about 1e-9 of T; from nearby it takes a few steps of two
// phase evaluations where flash()'s search takes dozens of stability
// tests. On success t and y hold the bubble point and its incipient
// vapour, and hl and hv the molar enthalpies of the liquid and that
// vapour; false (t and y as given) where it does not converge, leaves the
// temperature limits, or falls onto the trivial solution (K near 1, as
// beside a critical point): the caller then flashes.
bool bubble_point_near(const FlashInput& in, double& t, std::vector<double>& y, double& hl, double& hv);

// The dew point of the feed in.z at in.p (a vapour without water, not in
// free-water mode) from the dew point of a vapour near it, the counterpart
// of bubble_point_near: t its temperature, x its incipient liquid (n
// fractions). Newton's method on ln sum z_i / K_i in T, the incipient liquid
// x = (z / K) / sum z / K following by substitution, with the same stops and
// refusals; hl and hv the molar enthalpies of that liquid and the vapour.
bool dew_point_near(const FlashInput& in, double& t, std::vector<double>& x, double& hl, double& hv);

}  // namespace ducol::engine::thermo
