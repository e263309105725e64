// A census of the Peng-Robinson flashes against an independent check:
// generated mixtures and conditions over one-phase, two-phase, near-critical
// and water-hydrocarbon states, each TP flash compared with a brute-force
// scan of the tangent-plane distance, and bubble and dew points compared with
// the borders of the two-phase region found by scanning the temperature.
//
// The check has its own Peng-Robinson equation (the 1976 constants with the
// 1978 kappa above an acentric factor of 0.49, van der Waals mixing, k_ij = 0),
// its own cubic roots (bisection between the turning points) and its own
// search (random compositions, then substitution from the best of them). It
// takes only the components' critical constants and acentric factors.
//
// The test runs a small census. DUCOL_FLASH_CENSUS=<cases> runs a larger one
// and prints each fault and the table, e.g.
//   DUCOL_FLASH_CENSUS=800 build/dev/ducol_tests --gtest_filter='FlashCensus.*'
// Feeds with water may hold two liquids: the flash's liquid holds both and
// the result names each; every phase it returns must be in equilibrium with
// the others and none may lie above the tangent plane's least distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/thermo/component.h"
#include "engine/thermo/flash.h"
#include "support/engine_test.h"

namespace ducol::engine::thermo {
namespace {

constexpr double kR = 8314.462618;

// The check's equation of state.
class Eos {
public:
    explicit Eos(const std::vector<const Component*>& comps) : n_(comps.size()) {
        for (const Component* c : comps) {
            ac_.push_back(0.45723553 * kR * kR * c->tc * c->tc / c->pc);
            b_.push_back(0.07779607 * kR * c->tc / c->pc);
            const double w = c->omega;
            kappa_.push_back(w <= 0.49 ? 0.37464 + 1.54226 * w - 0.26992 * w * w
                                       : 0.379642 + 1.48503 * w - 0.164423 * w * w + 0.016666 * w * w * w);
            tc_.push_back(c->tc);
        }
    }

    // ln phi of composition x at the root of least Gibbs energy; returns its Z.
    double lnphi(double t, double p, const std::vector<double>& x, std::vector<double>& out) const {
        std::vector<double> sa(n_);
        double s = 0.0, b = 0.0;
        for (std::size_t i = 0; i < n_; ++i) {
            const double al = 1.0 + kappa_[i] * (1.0 - std::sqrt(t / tc_[i]));
            sa[i] = std::sqrt(ac_[i]) * al;
            s += x[i] * sa[i];
            b += x[i] * b_[i];
        }
        const double a = s * s, aa = a * p / (kR * kR * t * t), bb = b * p / (kR * t);
        const double c2 = bb - 1.0, c1 = aa - 3.0 * bb * bb - 2.0 * bb, c0 = -(aa * bb - bb * bb - bb * bb * bb);
        const auto f = [&](double z) { return ((z + c2) * z + c1) * z + c0; };
        std::vector<double> ends{bb};
        const double disc = c2 * c2 - 3.0 * c1;
        if (disc > 0.0)
            for (double e : {(-c2 - std::sqrt(disc)) / 3.0, (-c2 + std::sqrt(disc)) / 3.0})
                if (e > bb) ends.push_back(e);
        ends.push_back(std::max(10.0, 2.0 * ends.back() + 2.0));
        std::vector<double> roots;
        for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
            double lo = ends[k], hi = ends[k + 1];
            if ((f(lo) > 0.0) == (f(hi) > 0.0)) continue;
            for (int it = 0; it < 200; ++it) {
                const double mid = 0.5 * (lo + hi);
                ((f(mid) > 0.0) == (f(lo) > 0.0) ? lo : hi) = mid;
            }
            roots.push_back(0.5 * (lo + hi));
        }
        double best_g = 1e300, best_z = 0.0;
        std::vector<double> l(n_);
        const double r2 = std::sqrt(2.0);
        for (double z : roots) {
            if (z <= bb) continue;
            const double lg = std::log((z + (1.0 + r2) * bb) / (z + (1.0 - r2) * bb));
            double g = 0.0;
            for (std::size_t i = 0; i < n_; ++i) {
                const double bi = b_[i] / b;
                l[i] = bi * (z - 1.0) - std::log(z - bb) - aa / (2.0 * r2 * bb) * (2.0 * sa[i] / s - bi) * lg;
                g += x[i] * l[i];
            }
            if (g < best_g) {
                best_g = g;
                best_z = z;
                out = l;
            }
        }
        return best_z;
    }

    std::size_t size() const { return n_; }

private:
    std::size_t n_;
    std::vector<double> ac_, b_, kappa_, tc_;
};

// The least tangent-plane distance of the feed z found by the scan, with the
// composition where it was found.
struct Scan {
    double tpd = 0.0;
    std::vector<double> w;
};

// A start composition of the caller's (the incipient phase a flash returned)
// joins the substitution's starts: near a critical point the scan's own
// starts can miss a stationary point whose distance is a few times 1e-8.
Scan tangent_plane_scan(const Eos& eos, const std::vector<double>& z, double t, double p, std::mt19937& rng,
                        const std::vector<double>* extra = nullptr) {
    const std::size_t n = eos.size();
    std::vector<double> d(n), l(n);
    eos.lnphi(t, p, z, l);
    for (std::size_t i = 0; i < n; ++i) d[i] = z[i] > 0.0 ? std::log(z[i]) + l[i] : 0.0;
    const auto tpd = [&](const std::vector<double>& w) {
        eos.lnphi(t, p, w, l);
        double s = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            if (w[i] > 0.0) s += w[i] * (std::log(w[i]) + l[i] - d[i]);
        return s;
    };
    std::vector<std::pair<double, std::vector<double>>> pts;
    std::uniform_real_distribution<double> u(-14.0, 0.0);
    std::vector<double> w(n);
    const auto add = [&] {
        double s = 0.0;
        for (double v : w) s += v;
        for (double& v : w) v /= s;
        pts.emplace_back(tpd(w), w);
    };
    for (std::size_t k = 0; k < n; ++k) {
        if (z[k] <= 0.0) continue;
        for (std::size_t i = 0; i < n; ++i) w[i] = z[i] > 0.0 ? (i == k ? 1.0 : 1e-6) : 0.0;
        add();
    }
    for (int s = 0; s < 150; ++s) {
        for (std::size_t i = 0; i < n; ++i) w[i] = z[i] > 0.0 ? std::exp(u(rng)) : 0.0;
        add();
    }
    // Substitution from every near-pure composition and the best random ones.
    const std::size_t vertices = pts.size() - 150;
    std::vector<std::vector<double>> starts;
    for (std::size_t k = 0; k < vertices; ++k) starts.push_back(pts[k].second);
    std::sort(pts.begin() + static_cast<std::ptrdiff_t>(vertices), pts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = vertices; k < vertices + 6; ++k) starts.push_back(pts[k].second);
    if (extra != nullptr) starts.push_back(*extra);
    Scan best{1e300, z};
    for (std::size_t k = 0; k < pts.size(); ++k)
        if (pts[k].first < best.tpd) best = {pts[k].first, pts[k].second};
    for (std::vector<double>& start : starts) {
        w = start;
        for (int it = 0; it < 400; ++it) {
            eos.lnphi(t, p, w, l);
            double s = 0.0, moved = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const double old = w[i];
                w[i] = z[i] > 0.0 ? std::exp(d[i] - l[i]) : 0.0;
                s += w[i];
                moved = std::max(moved, std::fabs(w[i] - old));
            }
            for (double& v : w) v /= s;
            if (moved < 1e-13) break;
        }
        const double v = tpd(w);
        if (v < best.tpd) best = {v, w};
    }
    return best;
}

constexpr double kUnstable = -1e-8;   // a distance below this splits the feed

struct Mixture {
    std::string region;
    std::vector<const Component*> comps;
    std::vector<double> z;
    double t = 0, p = 0;
};

// The components of the census: light gases, hydrocarbons to C12, aromatics, water.
struct Pool {
    std::vector<Component> store;
    std::vector<const Component*> light, heavy, all;
    const Component* water = nullptr;
    Pool() {
        const char* names[] = {"hydrogen", "nitrogen", "carbon dioxide", "hydrogen sulfide", "methane", "ethane",
                               "propane", "isobutane", "n-butane", "isopentane", "n-pentane", "n-hexane",
                               "n-heptane", "n-octane", "n-decane", "n-dodecane", "cyclohexane", "benzene",
                               "toluene", "p-xylene", "water"};
        store.reserve(std::size(names));
        for (const char* nm : names) store.push_back(make_component(*find_in_databank(nm)));
        for (std::size_t i = 0; i < store.size(); ++i) {
            const Component* c = &store[i];
            if (c->is_water) water = c;
            else (i < 7 ? light : heavy).push_back(c);
            if (!c->is_water) all.push_back(c);
        }
    }
};

Mixture generate(const Pool& pool, std::mt19937& rng, int k) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Mixture m;
    std::vector<const Component*> pick;
    const auto choose = [&](const std::vector<const Component*>& from, int count) {
        std::vector<const Component*> v = from;
        std::shuffle(v.begin(), v.end(), rng);
        for (int i = 0; i < count && i < static_cast<int>(v.size()); ++i)
            if (std::find(pick.begin(), pick.end(), v[static_cast<std::size_t>(i)]) == pick.end())
                pick.push_back(v[static_cast<std::size_t>(i)]);
    };
    std::vector<double> z;
    switch (k % 4) {
        case 0:
        case 1: {   // random mixtures of 2 to 10 components at 1 to 60 bar
            m.region = "random";
            const int count = 2 + static_cast<int>(u(rng) * 9.0);
            if (u(rng) < 0.6) choose(pool.light, 1 + static_cast<int>(u(rng) * 3.0));
            choose(pool.all, count - static_cast<int>(pick.size()));
            for (std::size_t i = 0; i < pick.size(); ++i) z.push_back(std::exp(-4.0 * u(rng)));
            m.p = 1e5 * std::exp(u(rng) * std::log(60.0));
            m.t = 120.0 + 480.0 * u(rng);
            break;
        }
        case 2: {   // gas condensates about their cricondenbar
            m.region = "near-critical";
            pick = {pool.light[4], pool.light[5], pool.light[6]};   // C1, C2, C3
            z = {0.70 + 0.15 * u(rng), 0.04 + 0.06 * u(rng), 0.02 + 0.04 * u(rng)};
            choose(pool.heavy, 2 + static_cast<int>(u(rng) * 4.0));
            for (std::size_t i = 3; i < pick.size(); ++i) z.push_back(0.005 + 0.04 * u(rng));
            if (u(rng) < 0.5) {
                pick.push_back(pool.light[1]);   // N2
                z.push_back(0.01 + 0.04 * u(rng));
            }
            m.p = 1e5 * (100.0 + 150.0 * u(rng));
            m.t = 220.0 + 250.0 * u(rng);
            break;
        }
        default: {  // water with hydrocarbons
            m.region = "water";
            pick = {pool.water};
            z = {0.1 + 0.6 * u(rng)};
            if (u(rng) < 0.5) choose(pool.light, 1);
            choose(pool.heavy, 1 + static_cast<int>(u(rng) * 3.0));
            for (std::size_t i = 1; i < pick.size(); ++i) z.push_back(std::exp(-3.0 * u(rng)));
            m.p = 1e5 * std::exp(u(rng) * std::log(60.0));
            m.t = 280.0 + 250.0 * u(rng);
            break;
        }
    }
    double s = 0.0;
    for (double v : z) s += v;
    for (double& v : z) v /= s;
    m.comps = pick;
    m.z = z;
    return m;
}

FlashResult run(const Mixture& m, FlashSpec spec, double beta = 0.0) {
    FlashInput in;
    in.comps = m.comps;
    in.z = m.z.data();
    in.p = m.p;
    in.spec = spec;
    in.t = m.t;
    in.t_given = spec == FlashSpec::temperature;
    in.vapour_fraction = beta;
    return flash(in);
}

// The enthalpy flash of m at the enthalpy of the state r.
FlashResult enthalpy_flash(const Mixture& m, const FlashResult& r) {
    FlashInput in;
    in.comps = m.comps;
    in.z = m.z.data();
    in.p = m.p;
    in.spec = FlashSpec::enthalpy;
    in.enthalpy = r.vapour_fraction * r.h_vapour + (1.0 - r.vapour_fraction) * r.h_liquid;
    return flash(in);
}

// The compressibility factor of the feed's least-Gibbs-energy root against
// the co-volume: a fluid with V / b above about 1.75 behaves as a gas.
double volume_over_b(const Mixture& m, const Eos& eos, const std::vector<double>& x) {
    std::vector<double> l;
    const double z = eos.lnphi(m.t, m.p, x, l);
    double b = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) b += x[i] * 0.07779607 * kR * m.comps[i]->tc / m.comps[i]->pc;
    return z * kR * m.t / m.p / b;
}

// The fault of a flash result against the check, or "": every phase it
// returns (the vapour, and each liquid where it names two) at equal
// fugacities with the others, the amounts closing the balance, and no phase
// below the tangent plane of the first.
std::string phase_fault(const Mixture& m, const Eos& eos, const FlashResult& r, std::mt19937& rng) {
    std::vector<std::pair<double, std::vector<double>>> phases;
    const double liquid = 1.0 - r.vapour_fraction;
    if (r.second_liquid > 0.0) {
        phases.emplace_back(liquid - r.second_liquid, r.x_first);
        phases.emplace_back(r.second_liquid, r.x_second);
    } else if (liquid > 0.0) {
        phases.emplace_back(liquid, r.x);
    }
    if (r.vapour_fraction > 0.0) phases.emplace_back(r.vapour_fraction, r.y);
    std::vector<double> l0, lj;
    eos.lnphi(m.t, m.p, phases[0].second, l0);
    double worst = 0.0, balance = 0.0;
    for (std::size_t j = 1; j < phases.size(); ++j) {
        eos.lnphi(m.t, m.p, phases[j].second, lj);
        for (std::size_t i = 0; i < m.z.size(); ++i)
            if (m.z[i] > 0.0)
                worst = std::max(worst, std::fabs(std::log(phases[0].second[i]) + l0[i] -
                                                  std::log(phases[j].second[i]) - lj[i]));
    }
    for (std::size_t i = 0; i < m.z.size(); ++i) {
        double sum = 0.0;
        for (const auto& [amount, x] : phases) sum += amount * x[i];
        balance = std::max(balance, std::fabs(sum - m.z[i]));
    }
    if (worst > 1e-6 || balance > 1e-9 || !(phases[0].first > 0.0)) return "phases not in equilibrium";
    if (tangent_plane_scan(eos, phases[0].second, m.t, m.p, rng).tpd < kUnstable) return "another phase is stable";
    return "";
}

struct Tally {
    int cases = 0, failed = 0, loose = 0, wrong_count = 0, wrong_label = 0, not_equilibrium = 0, third_phase = 0;
    int ambiguous_label = 0, liquids = 0, named_liquids = 0;
};

// The borders of the two-phase region of m at its pressure between 60 and
// 900 K, each marked as a bubble point (the feed is the denser phase there)
// or a dew point.
struct Border {
    double t;
    bool bubble;
    bool ambiguous = false;   // the two V / b within 5 %: either name may hold
};

// A two-phase region narrower than the step can lie between two steps: the
// census looks again in steps of 0.25 K around a point that the first scan
// does not show, with the flash's incipient phase among the scan's starts.
// A border between two clear liquids (the feed and the incipient phase both
// with V / b below 1.5, as at 60-80 K in methane-rich mixtures, or water
// leaving a hot hydrocarbon liquid) is neither a bubble nor a dew point and
// is left out; near the critical point both phases lie near 1.6-1.7.
std::vector<Border> borders(Mixture m, const Eos& eos, std::mt19937& rng, double from = 60.0, double to = 900.0,
                            double step = 5.0, const std::vector<double>* extra = nullptr) {
    std::vector<Border> out;
    const auto unstable = [&](double t) { return tangent_plane_scan(eos, m.z, t, m.p, rng, extra).tpd < kUnstable; };
    double t0 = from;
    bool u0 = unstable(t0);
    for (double t1 = from + step; t1 <= to + 1e-9; t1 += step) {
        const bool u1 = unstable(t1);
        if (u1 != u0) {
            double lo = t0, hi = t1;
            for (int it = 0; it < 22; ++it) {
                const double mid = 0.5 * (lo + hi);
                (unstable(mid) == u0 ? lo : hi) = mid;
            }
            // The incipient phase just inside the two-phase side, 0.02 K in
            // where the feed is still unstable there: at the border its
            // distance is too small to tell it from other stationary points.
            double tin = u0 ? lo : hi;
            if (unstable(u0 ? lo - 0.02 : hi + 0.02)) tin = u0 ? lo - 0.02 : hi + 0.02;
            const Scan s = tangent_plane_scan(eos, m.z, tin, m.p, rng, extra);
            m.t = tin;
            const double feed = volume_over_b(m, eos, m.z), incipient = volume_over_b(m, eos, s.w);
            if (std::max(feed, incipient) >= 1.5)
                out.push_back({0.5 * (lo + hi), feed < incipient, std::fabs(feed - incipient) < 0.05 * feed});
        }
        t0 = t1;
        u0 = u1;
    }
    return out;
}

// A mixture of databank components (kept in store) with the feed z
// normalised, at t K and p bar.
Mixture mixture_of(const std::vector<const char*>& names, const std::vector<double>& z, double t, double p,
                   std::vector<Component>& store) {
    store.clear();
    store.reserve(names.size());
    Mixture m;
    m.t = t;
    m.p = p * 1e5;
    for (const char* nm : names) {
        store.push_back(make_component(*find_in_databank(nm)));
        m.comps.push_back(&store.back());
    }
    double s = 0.0;
    for (double v : z) s += v;
    for (double v : z) m.z.push_back(v / s);
    return m;
}

class FlashCensus : public test::EngineTest {};

// Water with hydrocarbons in each of its states, the phases expected from
// the components' vapour pressures and their near-insolubility, each result
// checked against the check's own equation and tangent-plane scan.
TEST_F(FlashCensus, WaterWithHydrocarbonsHasTheStablePhases) {
    struct Row {
        std::vector<const char*> names;
        std::vector<double> z;
        double t, p;        // K, bar
        bool vapour;        // a vapour is present
        int liquids;        // liquids present
    };
    const Row rows[] = {
        // 0.22 + 0.035 bar of vapour pressure below 1 bar: two liquids only.
        {{"water", "n-hexane"}, {0.5, 0.5}, 300.0, 1.0, false, 2},
        // Above the three-phase point (about 335 K at 1 atm) the hexane
        // evaporates with water to its vapour pressure (0.34 bar); water is left.
        {{"water", "n-hexane"}, {0.5, 0.5}, 345.0, 1.0, true, 1},
        // A gas over a hydrocarbon liquid and water.
        {{"water", "methane", "n-decane"}, {0.3, 0.4, 0.3}, 330.0, 10.0, true, 2},
        // Water's partial pressure (0.5 bar) far below its vapour pressure (4.4 bar).
        {{"water", "propane"}, {0.1, 0.9}, 420.0, 5.0, true, 0},
        // Benzene and water, compressed: two liquids.
        {{"water", "benzene"}, {0.9, 0.1}, 300.0, 20.0, false, 2},
        // Water below its dew point in a light gas: a gas and water.
        {{"water", "methane", "ethane"}, {0.2, 0.7, 0.1}, 320.0, 30.0, true, 1},
        // n-octane, about 7 bar of the 27 in the gas against its vapour
        // pressure of about 1.5 bar at 412 K, condenses beside the water: a
        // gas over two liquids.
        {{"water", "methane", "n-octane", "n-butane"}, {0.583725, 0.206423, 0.106212, 0.103639}, 412.48, 26.659, true, 2},
        // Ethane dissolved in benzene beside water, 2 K below where its
        // vapour appears: two liquids, though the feed's trial of least
        // distance is a vapour (the feed is unstable to it, the liquids are not).
        {{"water", "ethane", "benzene"}, {0.702024, 0.178646, 0.119330}, 220.0, 3.532, false, 2},
    };
    std::mt19937 rng(45);
    for (const Row& row : rows) {
        std::vector<Component> store;
        const Mixture m = mixture_of(row.names, row.z, row.t, row.p, store);
        const Eos eos(m.comps);
        const FlashResult r = run(m, FlashSpec::temperature);
        const std::string what = std::string(row.names[1]) + " at " + std::to_string(row.t) + " K";
        ASSERT_EQ(r.outcome, 0) << what << ": " << r.message;
        EXPECT_EQ(r.vapour_fraction > 0.0, row.vapour) << what;
        const int liquids = r.second_liquid > 0.0 ? 2 : r.vapour_fraction < 1.0 ? 1 : 0;
        EXPECT_EQ(liquids, row.liquids) << what;
        EXPECT_EQ(phase_fault(m, eos, r, rng), "") << what;
        if (liquids == 2) {
            // The denser liquid is the water.
            EXPECT_GT(r.x_second[0], 0.99) << what;
        }
        // The enthalpy flash at this state's enthalpy finds the same state.
        const FlashResult ph = enthalpy_flash(m, r);
        ASSERT_EQ(ph.outcome, 0) << what << ": " << ph.message;
        EXPECT_NEAR(ph.t, row.t, 1e-6) << what;
        EXPECT_NEAR(ph.vapour_fraction, r.vapour_fraction, 1e-7) << what;
        EXPECT_NEAR(ph.second_liquid, r.second_liquid, 1e-7) << what;
    }
}

// One component above its critical temperature is one phase whose kind its
// own volume gives: ethane at 545 K and 27.8 bar (Tc 305 K) is a gas, V / b
// far above the equation's critical 3.95.
TEST_F(FlashCensus, OneComponentAboveItsCriticalPointIsAGas) {
    std::vector<Component> store{make_component(*find_in_databank("ethane"))};
    Mixture m;
    m.comps = {&store[0]};
    m.z = {1.0};
    m.t = 545.15;
    m.p = 27.767e5;
    const Eos eos(m.comps);
    ASSERT_GT(volume_over_b(m, eos, m.z), 10.0);
    const FlashResult r = run(m, FlashSpec::temperature);
    ASSERT_EQ(r.outcome, 0) << r.message;
    EXPECT_EQ(r.vapour_fraction, 1.0);
}

// Water and n-hexane, nearly insoluble in each other, boil at one
// temperature whatever their proportions, where their vapour pressures add
// up to the pressure: 334.8 K at 1 atm (the published heteroazeotrope,
// 61.6 C). The vapour there has the heteroazeotrope's composition, the
// vapour pressures' ratio (about 0.21 water); the dew points differ.
TEST_F(FlashCensus, WaterAndHexaneBoilTogether) {
    std::vector<Component> store{make_component(*find_in_databank("water")),
                                 make_component(*find_in_databank("n-hexane"))};
    double dew[2] = {};
    int k = 0;
    for (const double water : {0.1, 0.8}) {
        Mixture m;
        m.comps = {&store[0], &store[1]};
        m.z = {water, 1.0 - water};
        m.p = 101325.0;
        const FlashResult bubble = run(m, FlashSpec::vapour_fraction, 0.0);
        ASSERT_EQ(bubble.outcome, 0) << water << ": " << bubble.message;
        EXPECT_NEAR(bubble.t, 334.8, 1.5) << water;
        EXPECT_NEAR(bubble.y[0], 0.21, 0.03) << water;
        const FlashResult d = run(m, FlashSpec::vapour_fraction, 1.0);
        ASSERT_EQ(d.outcome, 0) << water << ": " << d.message;
        EXPECT_GT(d.t, bubble.t + 0.5) << water;
        dew[k++] = d.t;
    }
    // The wetter vapour holds its water to a far higher temperature (water's
    // vapour pressure reaches 0.8 atm near 367 K, n-hexane's 0.9 atm near 339 K).
    EXPECT_GT(dew[1], dew[0] + 20.0);
}

// Liquids anywhere in a two-liquid split boil on its three-phase line: at one
// temperature, to one vapour, whatever their proportions. Water with n-hexane
// at 1 atm boils at the published heteroazeotrope (334.8 K, above); hydrogen
// sulphide with water at 8 bar splits (Peng-Robinson without interaction
// parameters) and boils near 265.9 K. Each bubble point is the line itself:
// the same feed 1e-6 K below it holds two liquids and no vapour, 1e-6 K above
// it a vapour, and the vapour found is the one in equilibrium above the line.
TEST_F(FlashCensus, LiquidsOfATwoLiquidSplitBoilOnTheThreePhaseLine) {
    struct Row {
        const char* light;
        double p;                     // Pa
        std::vector<double> shares;   // of the light component in the liquid
    };
    const Row rows[] = {{"n-hexane", 101325.0, {0.2, 0.5, 0.9}}, {"hydrogen sulfide", 8.026e5, {0.1, 0.5, 0.9}}};
    for (const Row& row : rows) {
        std::vector<Component> store{make_component(*find_in_databank(row.light)),
                                     make_component(*find_in_databank("water"))};
        double line = 0.0, vapour = 0.0;
        for (const double share : row.shares) {
            Mixture m;
            m.comps = {&store[0], &store[1]};
            m.z = {share, 1.0 - share};
            m.p = row.p;
            const std::string what = std::string(row.light) + " " + std::to_string(share);
            const FlashResult bubble = run(m, FlashSpec::vapour_fraction, 0.0);
            ASSERT_EQ(bubble.outcome, 0) << what << ": " << bubble.message;
            EXPECT_EQ(bubble.vapour_fraction, 0.0) << what;
            if (share == row.shares.front()) {
                line = bubble.t;
                vapour = bubble.y[0];
            }
            EXPECT_NEAR(bubble.t, line, 1e-7 * line) << what;
            EXPECT_NEAR(bubble.y[0], vapour, 1e-6) << what;
            m.t = bubble.t - 1e-6;
            const FlashResult below = run(m, FlashSpec::temperature);
            ASSERT_EQ(below.outcome, 0) << what;
            EXPECT_EQ(below.vapour_fraction, 0.0) << what;
            EXPECT_GT(below.second_liquid, 0.0) << what;
            m.t = bubble.t + 1e-6;
            const FlashResult above = run(m, FlashSpec::temperature);
            ASSERT_EQ(above.outcome, 0) << what;
            EXPECT_GT(above.vapour_fraction, 0.0) << what;
            EXPECT_NEAR(above.y[0], bubble.y[0], 1e-6) << what;
        }
        if (row.p == 101325.0) EXPECT_NEAR(line, 334.8, 1.5);
        else EXPECT_NEAR(line, 265.9, 0.5);
    }
}

// Gas condensates at high pressure whose two-phase region starts a few
// kelvin above their critical temperature, where the phase of the larger
// molar volume can be the denser by mass. The borders are those the scan of
// the tangent-plane distance finds; the lower one is a bubble point where the
// vapour fraction, the amount of the lighter phase by mass, rises from 0 just
// inside it, and a dew point where it falls from 1. The check confirms each
// bubble point itself: the feed is stable 0.02 K below it and unstable 0.02 K
// above it, from the flash's incipient vapour as one of the scan's starts.
// A vapour fraction of 0.01 lies just inside the bubble point, and the
// enthalpy flash at that state finds it again.
TEST_F(FlashCensus, NearCriticalBordersAreNamedByTheLighterPhase) {
    struct Row {
        std::vector<const char*> names;
        std::vector<double> z;
        double p;                 // bar
        double bubble;            // K, 0 where there is none
        std::vector<double> dew;  // K
    };
    const Row rows[] = {
        {{"methane", "ethane", "propane", "n-pentane", "n-octane", "n-dodecane"},
         {0.818511, 0.060277, 0.044046, 0.025520, 0.011697, 0.039948}, 187.047, 245.883, {463.549}},
        {{"methane", "ethane", "propane", "n-hexane", "benzene", "n-butane", "n-dodecane", "nitrogen"},
         {0.734420, 0.090571, 0.035338, 0.032890, 0.006412, 0.024876, 0.030255, 0.045238}, 126.561, 221.292, {470.413}},
        {{"methane", "ethane", "propane", "p-xylene", "isopentane"},
         {0.855636, 0.069211, 0.040921, 0.026769, 0.007463}, 158.042, 0.0, {223.792, 382.178}},
        // Every trial from Wilson's K-values falls onto the feed below the
        // bubble point, and the feed's own root turns to a vapour's 10 K
        // below it: the bubble point is found from inside the two-phase region.
        {{"methane", "ethane", "propane", "n-octane", "n-pentane", "isopentane"},
         {0.775246, 0.103589, 0.025809, 0.022807, 0.042994, 0.029555}, 129.488, 251.719, {368.552}},
        // The incipient vapour's distance stays below rounding for 1e-7 of
        // the temperature inside the bubble point.
        {{"methane", "ethane", "propane", "n-dodecane", "n-heptane", "n-hexane", "nitrogen"},
         {0.785544547, 0.0726769595, 0.0469595647, 0.0320692351, 0.0292527515, 0.0100555093, 0.0234414324},
         175.855018, 239.637, {458.001}},
        // The vapour fraction rises as the root of the distance from the
        // bubble point (1e-4 within 1e-10 of its temperature). The check's
        // distance of the incipient vapour changes sign at 262.83 K; its scan
        // from its own starts finds the feed unstable only from 262.87 K.
        {{"methane", "ethane", "propane", "n-octane", "p-xylene", "n-decane"},
         {0.840751, 0.056492, 0.024629, 0.041379, 0.021889, 0.014859}, 228.321, 262.830, {400.138}},
        // A two-phase region 31 K wide with a dew point at either end, which
        // the search's widening steps pass over; the one-phase state nearest
        // to instability lies 1 K above it.
        {{"methane", "ethane", "propane", "n-hexane", "benzene", "nitrogen"},
         {0.772877745, 0.0982950044, 0.0510480464, 0.0154636756, 0.0492951791, 0.0130203493}, 190.656049, 0.0,
         {287.930, 318.555}},
    };
    std::mt19937 rng(45);
    for (const Row& row : rows) {
        std::vector<Component> store;
        Mixture m = mixture_of(row.names, row.z, 0.0, row.p, store);
        const std::string what = std::to_string(row.p) + " bar";
        const FlashResult bubble = run(m, FlashSpec::vapour_fraction, 0.0);
        const Eos eos(m.comps);
        if (row.bubble > 0.0) {
            ASSERT_EQ(bubble.outcome, 0) << what << ": " << bubble.message;
            EXPECT_NEAR(bubble.t, row.bubble, 0.01) << what;
            EXPECT_GE(tangent_plane_scan(eos, m.z, bubble.t - 0.02, m.p, rng).tpd, kUnstable) << what;
            EXPECT_LT(tangent_plane_scan(eos, m.z, bubble.t + 0.02, m.p, rng, &bubble.y).tpd, kUnstable) << what;
            const FlashResult inside = run(m, FlashSpec::vapour_fraction, 0.01);
            ASSERT_EQ(inside.outcome, 0) << what << ": " << inside.message;
            EXPECT_TRUE(inside.t > bubble.t && inside.t < bubble.t + 1.0) << what << ": " << inside.t;
            const FlashResult ph = enthalpy_flash(m, inside);
            ASSERT_EQ(ph.outcome, 0) << what << ": " << ph.message;
            EXPECT_NEAR(ph.t, inside.t, 1e-6) << what;
            EXPECT_NEAR(ph.vapour_fraction, 0.01, 1e-6) << what;
        } else {
            EXPECT_EQ(bubble.outcome, 1) << what << ": " << bubble.t;
            EXPECT_NE(bubble.message.find("NO BUBBLE POINT"), std::string::npos) << what << ": " << bubble.message;
        }
        const FlashResult dew = run(m, FlashSpec::vapour_fraction, 1.0);
        ASSERT_EQ(dew.outcome, 0) << what << ": " << dew.message;
        double nearest = 1e9;
        for (double t : row.dew) nearest = std::min(nearest, std::fabs(dew.t - t));
        EXPECT_LT(nearest, 0.01) << what << ": " << dew.t;
        // One kelvin inside the lower border the vapour is the lighter phase
        // by mass, and the minor one where the border is a bubble point.
        m.t = (row.bubble > 0.0 ? row.bubble : row.dew[0]) + 1.0;
        const FlashResult r = run(m, FlashSpec::temperature);
        ASSERT_EQ(r.outcome, 0) << what << ": " << r.message;
        ASSERT_TRUE(r.vapour_fraction > 0.0 && r.vapour_fraction < 1.0) << what;
        EXPECT_EQ(r.vapour_fraction < 0.5, row.bubble > 0.0) << what << ": " << r.vapour_fraction;
        std::vector<double> l;
        const auto mass_per_volume = [&](const std::vector<double>& x) {
            double mass = 0.0;
            for (std::size_t i = 0; i < x.size(); ++i) mass += x[i] * m.comps[i]->molar_mass;
            return mass / eos.lnphi(m.t, m.p, x, l);   // over Z: the same T and P for both
        };
        EXPECT_LT(mass_per_volume(r.y), mass_per_volume(r.x)) << what;
    }
}

// Near-critical gas condensates inside their two-phase region, where the
// substitution creeps (the phases differ by a few per cent) and may be drawn
// onto the trivial solution K = 1: each converges to two phases that the
// check finds in equilibrium with nothing below their tangent plane.
TEST_F(FlashCensus, NearCriticalSplitsConverge) {
    struct Row {
        std::vector<const char*> names;
        std::vector<double> z;
        double t, p;   // K, bar
    };
    const Row rows[] = {
        {{"methane", "ethane", "propane", "n-dodecane", "n-heptane"},
         {0.823130, 0.080211, 0.025394, 0.034937, 0.036328}, 284.018, 243.154},
        {{"methane", "ethane", "propane", "p-xylene", "n-butane", "n-octane", "isopentane", "toluene"},
         {0.751953, 0.078781, 0.026475, 0.016790, 0.046718, 0.037708, 0.023950, 0.017625}, 331.024, 217.956},
    };
    std::mt19937 rng(45);
    for (const Row& row : rows) {
        std::vector<Component> store;
        const Mixture m = mixture_of(row.names, row.z, row.t, row.p, store);
        const Eos eos(m.comps);
        ASSERT_LT(tangent_plane_scan(eos, m.z, m.t, m.p, rng).tpd, kUnstable) << row.p;
        const FlashResult r = run(m, FlashSpec::temperature);
        ASSERT_EQ(r.outcome, 0) << row.p << ": " << r.message;
        EXPECT_TRUE(r.vapour_fraction > 0.0 && r.vapour_fraction < 1.0) << row.p;
        EXPECT_EQ(phase_fault(m, eos, r, rng), "") << row.p;
        // The enthalpy and vapour-fraction flashes search the temperature
        // through the same states: the first finds this one again, the
        // second a state of a vapour fraction 0.01 higher (the second
        // state's vapour fraction is least near 331 K: it has two).
        const FlashResult ph = enthalpy_flash(m, r);
        ASSERT_EQ(ph.outcome, 0) << row.p << ": " << ph.message;
        EXPECT_NEAR(ph.t, row.t, 1e-6) << row.p;
        EXPECT_NEAR(ph.vapour_fraction, r.vapour_fraction, 1e-7) << row.p;
        const FlashResult vf = run(m, FlashSpec::vapour_fraction, r.vapour_fraction + 0.01);
        ASSERT_EQ(vf.outcome, 0) << row.p << ": " << vf.message;
        Mixture at = m;
        at.t = vf.t;
        const FlashResult tp = run(at, FlashSpec::temperature);
        EXPECT_NEAR(tp.vapour_fraction, r.vapour_fraction + 0.01, 1e-7) << row.p;
    }
}

TEST_F(FlashCensus, AgreesWithTheTangentPlaneScan) {
    const char* env = std::getenv("DUCOL_FLASH_CENSUS");
    const int cases = env ? std::max(1, std::atoi(env)) : 48;
    const bool print = env != nullptr;
    const Pool pool;
    // The mixtures come from their own generator, and each case's scans
    // from a generator seeded by the case: a change of the flash changes
    // no other case of the census.
    std::mt19937 gen(20261213), rng;
    Tally tp;
    std::map<std::string, Tally> by_region;
    // The time of each flash, the least of three runs where the census is
    // printed (a shared machine's other work only adds to a run).
    std::vector<double> tp_us, point_us;
    const auto timed = [print](std::vector<double>& times, const auto& call) {
        double least = 1e300;
        FlashResult r;
        for (int run = 0; run < (print ? 3 : 1); ++run) {
            const auto start = std::chrono::steady_clock::now();
            r = call();
            least = std::min(least, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        times.push_back(least);
        return r;
    };
    for (int k = 0; k < cases; ++k) {
        const Mixture m = generate(pool, gen, k);
        rng.seed(static_cast<unsigned>(k));
        const Eos eos(m.comps);
        const Scan ref = tangent_plane_scan(eos, m.z, m.t, m.p, rng);
        const FlashResult r = timed(tp_us, [&] { return run(m, FlashSpec::temperature); });
        Tally& g = by_region[m.region];
        for (Tally* t : {&tp, &g}) ++t->cases;
        std::string fault;
        if (r.outcome == 1) {
            fault = "failed";
            for (Tally* t : {&tp, &g}) ++t->failed;
        } else if (r.second_liquid > 0.0) {
            // Two liquids, with or without a vapour: the phases at equal
            // fugacities, the amounts closing the balance, and no phase
            // below the tangent plane of the first liquid.
            for (Tally* t : {&tp, &g}) ++t->named_liquids;
            fault = phase_fault(m, eos, r, rng);
            if (fault == "phases not in equilibrium")
                for (Tally* t : {&tp, &g}) ++t->not_equilibrium;
            else if (!fault.empty())
                for (Tally* t : {&tp, &g}) ++t->third_phase;
        } else {
            if (r.outcome == 2)
                for (Tally* t : {&tp, &g}) ++t->loose;
            const bool two = r.vapour_fraction > 0.0 && r.vapour_fraction < 1.0;
            if (!two && r.vapour_fraction == 0.0 && ref.tpd < kUnstable && volume_over_b(m, eos, ref.w) < 1.75) {
                // A second liquid splits off: a two-phase result holds both
                // liquids together as its liquid, as it does free water.
                fault = "two liquids reported as one";
                for (Tally* t : {&tp, &g}) ++t->liquids;
            } else if (two != (ref.tpd < kUnstable)) {
                fault = two ? "two phases for a stable feed" : "one phase for an unstable feed";
                for (Tally* t : {&tp, &g}) ++t->wrong_count;
            } else if (!two) {
                const double vb = volume_over_b(m, eos, m.z);
                const bool clear = vb < 1.5 || vb > 2.1;
                if (!clear)
                    for (Tally* t : {&tp, &g}) ++t->ambiguous_label;
                else if ((vb > 1.75) != (r.vapour_fraction == 1.0)) {
                    fault = "one phase of the wrong kind";
                    for (Tally* t : {&tp, &g}) ++t->wrong_label;
                }
            } else {
                std::vector<double> lx, ly;
                eos.lnphi(m.t, m.p, r.x, lx);
                eos.lnphi(m.t, m.p, r.y, ly);
                double worst = 0.0;
                for (std::size_t i = 0; i < m.z.size(); ++i)
                    if (m.z[i] > 0.0)
                        worst = std::max(worst, std::fabs(std::log(r.x[i]) + lx[i] - std::log(r.y[i]) - ly[i]));
                if (worst > 1e-6) {
                    fault = "phases not in equilibrium";
                    for (Tally* t : {&tp, &g}) ++t->not_equilibrium;
                } else if (tangent_plane_scan(eos, r.x, m.t, m.p, rng).tpd < kUnstable) {
                    fault = "a third phase is stable";
                    for (Tally* t : {&tp, &g}) ++t->third_phase;
                }
            }
        }
        if (!fault.empty() && print) {
            std::printf("  %-14s T %.9g K P %.9g bar tpd %10.3e vf %.4f: %s\n   ", m.region.c_str(), m.t, m.p / 1e5,
                        ref.tpd, r.vapour_fraction, fault.c_str());
            for (std::size_t i = 0; i < m.z.size(); ++i) std::printf(" %s=%.9g", m.comps[i]->name.c_str(), m.z[i]);
            std::printf("\n");
        }
        // Every fault; but a hydrocarbon mixture is tested for a second liquid
        // only from the vapour-like and liquid-like trials, so a third phase or
        // a second liquid there is counted, not held to the check.
        if (m.region == "water" || (fault != "a third phase is stable" && fault != "two liquids reported as one")) {
            EXPECT_TRUE(fault.empty()) << m.region << " T " << m.t << " P " << m.p << ": " << fault;
        }
    }
    // Bubble and dew points against the scanned borders of the two-phase region.
    int points = 0, invented = 0, missed = 0, off = 0, liquid_boil = 0, either = 0;
    const int saturation_cases = std::max(4, cases / 6);
    for (int k = 0; k < saturation_cases; ++k) {
        const Mixture m = generate(pool, gen, k % 3 == 2 ? 2 : k);
        rng.seed(static_cast<unsigned>(cases + k));
        const Eos eos(m.comps);
        const std::vector<Border> coarse = borders(m, eos, rng);
        const FlashResult both[2] = {timed(point_us, [&] { return run(m, FlashSpec::vapour_fraction, 0.0); }),
                                     timed(point_us, [&] { return run(m, FlashSpec::vapour_fraction, 1.0); })};
        for (const bool bubble : {true, false}) {
            ++points;
            const FlashResult& r = both[bubble ? 0 : 1];
            const FlashResult& other = both[bubble ? 1 : 0];
            std::vector<Border> ref = coarse;
            if (r.outcome != 1 && std::none_of(ref.begin(), ref.end(), [&](const Border& b) {
                    return b.bubble == bubble && std::fabs(b.t - r.t) < 0.05;
                })) {
                // The finer scan, which also starts from the flash's
                // incipient phase, takes the place of the first within its range.
                const double from = r.t - 6.0, to = r.t + 6.0;
                std::erase_if(ref, [&](const Border& b) { return b.t > from && b.t < to; });
                for (const Border& b : borders(m, eos, rng, from, to, 0.25, bubble ? &r.y : &r.x)) ref.push_back(b);
            }
            // A border whose two phases have V / b within 5 % may be named
            // either way (the scan's incipient phase is one of two close
            // stationary points there): a point found there is no fault, and
            // it is missed only where the flash of the other name does not
            // find it either.
            bool exists = false, clear = false, near = false;
            for (const Border& b : ref) {
                if (b.bubble != bubble && !b.ambiguous) continue;
                near = near || std::fabs(b.t - r.t) < 0.05;
                if (b.ambiguous && other.outcome != 1 && std::fabs(b.t - other.t) < 0.05) continue;
                exists = true;
                clear = clear || (b.bubble == bubble && !b.ambiguous);
            }
            exists = exists || near;
            std::string fault;
            Mixture below = m;
            below.t = r.t - 1.0;
            const Scan cold = tangent_plane_scan(eos, m.z, below.t, m.p, rng);
            // Two liquids below the point: the scan's least distance is a
            // liquid's, or the flash's two liquids there are in equilibrium
            // with nothing, a vapour included, below their tangent plane.
            const auto two_liquids = [&] {
                if (cold.tpd < kUnstable && volume_over_b(below, eos, cold.w) < 1.75) return true;
                const FlashResult c = run(below, FlashSpec::temperature);
                return c.outcome == 0 && c.vapour_fraction == 0.0 && c.second_liquid > 0.0 &&
                       phase_fault(below, eos, c, rng).empty();
            };
            if (r.outcome != 1 && bubble && cold.tpd < kUnstable && two_liquids())
                fault = "boils from two liquids", ++liquid_boil;
            else if (r.outcome == 1 && clear) fault = "missed", ++missed;
            else if (r.outcome == 1 && exists) fault = "not found where either name may hold", ++either;
            else if (r.outcome != 1 && !exists) fault = "invented", ++invented;
            else if (r.outcome != 1 && !near) fault = "elsewhere", ++off;
            if (!fault.empty() && print) {
                std::printf("  %s point %-14s P %.9g bar: %s (flash %.2f K; borders", bubble ? "bubble" : "dew",
                            m.region.c_str(), m.p / 1e5, fault.c_str(), r.outcome == 1 ? 0.0 : r.t);
                for (const Border& b : ref) std::printf(" %.2f %s", b.t, b.bubble ? "bubble" : "dew");
                std::printf(")\n   ");
                for (std::size_t i = 0; i < m.z.size(); ++i) std::printf(" %s=%.9g", m.comps[i]->name.c_str(), m.z[i]);
                std::printf("\n");
            }
            if (m.region == "water") continue;
            EXPECT_NE(fault, "invented") << m.region << " P " << m.p << (bubble ? " bubble" : " dew");
            EXPECT_NE(fault, "elsewhere") << m.region << " P " << m.p << (bubble ? " bubble" : " dew");
        }
    }
    if (print) {
        std::printf("%-14s %6s %7s %6s %12s %11s %15s %12s %12s %10s %10s\n", "region", "cases", "failed", "loose",
                    "wrong count", "wrong kind", "not equilibrium", "third phase", "two liquids", "ambiguous", "two named");
        by_region["all"] = tp;
        for (const auto& [name, t] : by_region)
            std::printf("%-14s %6d %7d %6d %12d %11d %15d %12d %12d %10d %10d\n", name.c_str(), t.cases, t.failed,
                        t.loose, t.wrong_count, t.wrong_label, t.not_equilibrium, t.third_phase, t.liquids,
                        t.ambiguous_label, t.named_liquids);
        std::printf("bubble and dew points: %d, invented %d, missed %d, elsewhere %d, boiling from two liquids %d, "
                    "not found where either name may hold %d\n",
                    points, invented, missed, off, liquid_boil, either);
        const auto spread = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return std::make_pair(v[v.size() / 2], v.back());
        };
        const auto [tp_median, tp_worst] = spread(tp_us);
        const auto [point_median, point_worst] = spread(point_us);
        std::printf("time per flash (us), median / worst: TP %.0f / %.0f, bubble and dew points %.0f / %.0f\n",
                    tp_median, tp_worst, point_median, point_worst);
    }
}

}  // namespace
}  // namespace ducol::engine::thermo
