// The engine's rigorous properties for a case's components, evaluated at a
// stage's conditions: what the checker and the report pages need of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "host/case.h"
#include "host/engine_setup.h"
#include "services/pp.h"

namespace ducol::host {

// The engine's rigorous properties for the case's components.
class Properties {
public:
    using Vector = std::vector<double>;

    explicit Properties(const Case& c) : options_(option_set(c)), idx_(c.components.size()) {
        std::iota(idx_.begin(), idx_.end(), std::int64_t{1});
    }

    std::int64_t n() const { return static_cast<std::int64_t>(idx_.size()); }

    bool k_values(double t, double p, const Vector& x, const Vector& y, Vector& k) const {
        k.assign(idx_.size(), 0.0);
        Vector dk(idx_.size());
        std::int64_t status = 0;
        const Vector xn = normalised(x), yn = normalised(y);
        PPMON_KVL(t, p, xn.data(), yn.data(), n(), idx_.data(), options_.data(), options_[0], 1,
                  k.data(), dk.data(), status);
        return status == 0;
    }

    // The K-value of water dissolved in the hydrocarbon liquid x, from the
    // engine's water monitor: the pure-water K-value over the solubility of
    // water in that liquid (water at saturation is in equilibrium with a
    // free-water phase). The K-value a free-water column gives its water.
    bool dissolved_water_k(double t, double p, const Vector& x, double& k) const {
        return water_monitor(t, p, x, WaterResult::dissolved_k, k);
    }

    // The mole fraction of water in the hydrocarbon liquid x saturated with
    // water at t and p, from the engine's water monitor.
    bool water_solubility(double t, double p, const Vector& x, double& s) const {
        return water_monitor(t, p, x, WaterResult::solubility, s);
    }

    // Water's K-value over a free-water phase at t and p, from the engine's
    // water monitor: the water fraction of a vapour saturated with water.
    bool free_water_k(double t, double p, double& k) const {
        return water_monitor(t, p, Vector(idx_.size(), 1.0), WaterResult::free_water_k, k);
    }
    bool enthalpy(Phase phase, double t, double p, const Vector& z, double& h) const {
        double dh = 0;
        std::int64_t status = 0;
        const Vector zn = normalised(z);
        if (phase == Phase::liquid)
            PPMON_ENTHL(t, p, zn.data(), n(), idx_.data(), options_.data(), options_[0], 0, 1, h, dh, status);
        else
            PPMON_ENTHV(t, p, zn.data(), n(), idx_.data(), options_.data(), options_[0], 0, 1, h, dh, status);
        return status == 0;
    }

private:
    enum class WaterResult { dissolved_k, solubility, free_water_k };
    // One result of the engine's water monitor, asked for alone.
    bool water_monitor(double t, double p, const Vector& x, WaterResult which, double& out) const {
        const Vector xn = normalised(x);
        const std::int64_t none = 0, value = 1;
        const bool k = which == WaterResult::dissolved_k, w = which == WaterResult::free_water_k;
        double phil = 0, kw = 0, korg = 0, s = 0, d = 0, phiv = 0, dphiv = 0, unused = 0;
        std::int64_t status = 0;
        PPMON_WATMON(t, p, xn.data(), n(), idx_.data(), options_.data(), options_[0], none, none,
                     w ? value : none, k ? value : none, k || w ? none : value, unused, phil, kw,
                     korg, s, unused, d, d, d, d, phiv, dphiv, status);
        out = w ? kw : k ? korg : s;
        return status == 0;
    }

    static Vector normalised(const Vector& z) {
        double s = 0;
        for (double v : z) s += std::max(v, 0.0);
        Vector out(z.size());
        for (std::size_t i = 0; i < z.size(); ++i) out[i] = s > 0 ? std::max(z[i], 0.0) / s : 0.0;
        return out;
    }

    std::vector<std::int64_t> options_;
    std::vector<std::int64_t> idx_;
};

}  // namespace ducol::host
