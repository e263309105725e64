#include "engine/thermo/methods.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/thermo/peng_robinson.h"

namespace ducol::engine::thermo {

namespace {

void liquid_volume_mix(ComponentList comps, double t, const double* x, PhaseResult& out) {
    out.volume = out.dvolume_dt = 0.0;
    for (std::size_t i = 0; i < comps.size(); ++i) {
        const ValueSlope v = liquid_volume(*comps[i], t);
        out.volume += x[i] * v.value;
        out.dvolume_dt += x[i] * v.slope;
    }
}

}  // namespace

void phase_properties(Method m, bool liquid, ComponentList comps, double t, double p,
                      const double* x, const PhaseRequest& rq, PhaseResult& out) {
    const std::size_t n = comps.size();
    if (rq.fugacity) {
        out.lnphi.assign(n, 0.0);
        out.dlnphi_dt.assign(n, 0.0);
    }
    if (m == Method::ideal) {
        if (!liquid) {
            out.h_dep = out.dh_dep_dt = 0.0;
            out.volume = kGasConstant * t / p;
            out.dvolume_dt = kGasConstant / p;
            return;
        }
        if (rq.fugacity)
            for (std::size_t i = 0; i < n; ++i) {
                const ValueSlope l = log_vapour_pressure(*comps[i], t);
                out.lnphi[i] = l.value - std::log(p);
                out.dlnphi_dt[i] = l.slope;
            }
        if (rq.enthalpy) {
            out.h_dep = out.dh_dep_dt = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const ValueSlope h = heat_of_vaporisation(*comps[i], t);
                out.h_dep -= x[i] * h.value;
                out.dh_dep_dt -= x[i] * h.slope;
            }
        }
        if (rq.volume) liquid_volume_mix(comps, t, x, out);
        return;
    }

    thread_local PrPhase pr;
    const bool need_eos = rq.fugacity || rq.enthalpy || (rq.volume && !liquid);
    if (need_eos) {
        pr_phase(comps, t, p, x, liquid, rq.fugacity, rq.enthalpy, rq.derivatives, pr);
        if (rq.fugacity) {
            std::copy(pr.lnphi.begin(), pr.lnphi.end(), out.lnphi.begin());
            std::copy(pr.dlnphi_dt.begin(), pr.dlnphi_dt.end(), out.dlnphi_dt.begin());
        }
        if (rq.enthalpy) {
            out.h_dep = pr.h_dep;
            out.dh_dep_dt = pr.dh_dep_dt;
        }
    }
    if (rq.volume) {
        if (liquid) {
            liquid_volume_mix(comps, t, x, out);
        } else {
            out.volume = pr.z * kGasConstant * t / p;
            out.dvolume_dt = kGasConstant * (pr.z + t * pr.dz_dt) / p;
        }
    }
}

void KeptIdealGas::use(ComponentList comps, double t, std::uint64_t table_version) {
    if (std::bit_cast<std::uint64_t>(t) == std::bit_cast<std::uint64_t>(t_) &&
        table_version == version_ && std::ranges::equal(comps, comps_))
        return;
    comps_.assign(comps.begin(), comps.end());
    t_ = t;
    version_ = table_version;
    terms_.resize(comps.size());
    formed_.assign(comps.size(), 0);
}

const KeptIdealGas::Terms& KeptIdealGas::of(std::size_t i) {
    if (formed_[i] == 0) {
        terms_[i] = {ideal_gas_enthalpy(*comps_[i], t_), ideal_gas_cp(*comps_[i], t_).value};
        formed_[i] = 1;
    }
    return terms_[i];
}

IdealGasMixture ideal_gas_mixture(ComponentList comps, double t, double p, const double* x,
                                  bool entropy, KeptIdealGas* kept) {
    IdealGasMixture g;
    for (std::size_t i = 0; i < comps.size(); ++i) {
        if (x[i] == 0.0) continue;
        const Component& c = *comps[i];
        if (!entropy) {
            const KeptIdealGas::Terms k =
                kept != nullptr ? kept->of(i)
                                : KeptIdealGas::Terms{ideal_gas_enthalpy(c, t), ideal_gas_cp(c, t).value};
            g.h += x[i] * k.h;
            g.dh_dt += x[i] * k.cp;
            continue;
        }
        const double cp = ideal_gas_cp(c, t).value;
        const CpIntegrals ig = ideal_gas_integrals(c, t);
        g.h += x[i] * ig.enthalpy;
        g.dh_dt += x[i] * cp;
        g.s += x[i] * (ig.entropy - kGasConstant * std::log(x[i]));
        g.ds_dt += x[i] * cp / t;
    }
    if (entropy) g.s -= kGasConstant * std::log(p / kReferencePressure);
    return g;
}

ValueSlope water_solubility(ComponentList comps, const double* x, double t, const Component& water) {
    double vol = 0.0, vd = 0.0;
    for (std::size_t i = 0; i < comps.size(); ++i) {
        if (comps[i]->is_water) continue;
        vol += x[i] * comps[i]->rs_volume;
        vd += x[i] * comps[i]->rs_volume * comps[i]->solubility_parameter;
    }
    if (vol <= 0.0) {
        // No hydrocarbon in the liquid: take the list's other components alike.
        for (const Component* c : comps) {
            if (c->is_water) continue;
            vol += c->rs_volume;
            vd += c->rs_volume * c->solubility_parameter;
        }
    }
    const double delta = vol > 0.0 ? vd / vol : 0.0;
    const double d = water.solubility_parameter - delta;
    const double e = water.rs_volume * d * d / kGasConstant;  // ln s = -e / T
    const double s = std::exp(-e / t);
    if (s >= kMaxWaterSolubility) return {kMaxWaterSolubility, 0.0};
    return {s, s * e / (t * t)};
}

ValueSlope water_k_over_water(const Component& water, double t, double p) {
    const ValueSlope ps = vapour_pressure(water, t);
    return {ps.value / p, ps.slope / p};
}

}  // namespace ducol::engine::thermo
