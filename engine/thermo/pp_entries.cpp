// The property services' entries (src/services/pp.h) over the stand-in's
// methods, and their result cells and blocks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/thermo/hooks.h"
#include "engine/thermo/methods.h"
#include "engine/thermo/state.h"
#include "engine/thermo/transport.h"
#include "services/dms.h"
#include "services/petro.h"
#include "services/pp.h"

extern "C" {
ducol::PpResultCell PPBASE_SPLIQ;
ducol::PpResultCell PPBASE_SPVAP;
ducol::PpResultCell PPBASE_MPLIQ;
ducol::PpResultCell PPBASE_MPVAP;
ducol::PpResultCell PPMON_IGMX;
ducol::PpbasePpflagBlock PPBASE_PPFLAG;
ducol::PpstubSrfapcBlock PPSTUB_SRFAPC;
ducol::PputlPpglobBlock PPUTL_PPGLOB = {{}, ducol::engine::thermo::kGasConstant, {}};
}

namespace ducol::engine::thermo {

void reset_property_blocks() {
    PPBASE_SPLIQ = PPBASE_SPVAP = PPBASE_MPLIQ = PPBASE_MPVAP = PPMON_IGMX = {};
    PPBASE_PPFLAG = {};
    PPSTUB_SRFAPC = {};
    PPMON_UPPCK = {};
    PPUTL_PPGLOB = {};
    PPUTL_PPGLOB.gas_constant = kGasConstant;
}

namespace {

constexpr std::int64_t kOk = 0;
constexpr std::int64_t kBadInput = 1;
constexpr std::int64_t kBadMethod = 2;

// The components and composition of one call, checked; buffers are reused.
struct Call {
    std::vector<const Component*> comps;
    std::vector<double> x;
    std::int64_t status = kOk;
    Method method = Method::peng_robinson;

    ComponentList list() const { return comps; }
};

// Whether the list holds at least one component and only components of
// `all` (thermo_state().components).
bool valid_components(const std::vector<Component>& all, std::int64_t n, const std::int64_t* idx) {
    const auto count = static_cast<std::int64_t>(all.size());
    if (n < 1 || idx == nullptr) return false;
    for (std::int64_t i = 0; i < n; ++i)
        if (idx[i] < 1 || idx[i] > count) return false;
    return true;
}

bool valid_components(std::int64_t n, const std::int64_t* idx) {
    return valid_components(thermo_state().components, n, idx);
}

// Engine component k of the list `all` (thermo_state().components).
const Component& component(const std::vector<Component>& all, std::int64_t k) {
    return all[static_cast<std::size_t>(k - 1)];
}

bool set_components(Call& c, std::int64_t n, const std::int64_t* idx) {
    c.comps.clear();
    if (!valid_components(n, idx)) return false;
    const auto& all = thermo_state().components;
    for (std::int64_t i = 0; i < n; ++i) c.comps.push_back(&component(all, idx[i]));
    return true;
}

// Normalised composition; tiny negative fractions (rounding) count as 0.
bool set_composition(std::vector<double>& x, std::int64_t n, const double* z) {
    double sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i) sum += std::fabs(z[i]);
    x.assign(static_cast<std::size_t>(n), 0.0);
    if (!(sum > 0.0) || !std::isfinite(sum)) return false;
    double pos = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (z[i] < -1e-10 * sum) return false;
        x[static_cast<std::size_t>(i)] = std::max(z[i], 0.0);
        pos += x[static_cast<std::size_t>(i)];
    }
    if (!(pos > 0.0)) return false;
    for (double& v : x) v /= pos;
    return true;
}

bool method_of(const std::int64_t* optset, int word, Method& m) {
    const std::int64_t code = optset == nullptr ? kMethodDefault : optset[word - 1];
    if (code == kMethodDefault) {
        m = thermo_state().default_method;
        return true;
    }
    if (code == kMethodIdeal || code == kMethodPengRobinson) {
        m = static_cast<Method>(code);
        return true;
    }
    return false;
}

bool valid_request(std::int64_t r) { return r >= 0 && r <= 3; }
bool wants_value(std::int64_t r) { return (r & 1) != 0; }
bool wants_slope(std::int64_t r) { return (r & 2) != 0; }

// Checks a call with temperature, pressure, components, one composition and
// an option set; returns the call's status.
std::int64_t prepare(Call& c, double t, double p, std::int64_t n, const std::int64_t* idx,
                     const double* z, const std::int64_t* optset) {
    if (!(t > 0.0) || !(p > 0.0) || !set_components(c, n, idx) ||
        (z != nullptr && !set_composition(c.x, n, z)))
        return kBadInput;
    if (!method_of(optset, 1, c.method)) return kBadMethod;
    return kOk;
}

// The test hooks' fugacity coefficients in place of the method's: the
// liquid's from the hooked K-value, the vapour's 1 under the K-value model.
void hook_fugacity(const Call& c, bool liquid, double t, double* phi, double* dphi) {
    for (std::size_t i = 0; i < c.comps.size(); ++i) {
        HookedK hk;
        if (liquid && hooked_k(*c.comps[i], t, hk)) {
            phi[i] = hk.k;
            dphi[i] = hk.dk;
        } else if (!liquid && k_model_covers(*c.comps[i])) {
            phi[i] = 1.0;
            dphi[i] = 0.0;
        }
    }
}

// Properties 1 to 5 of the monitors for one phase.
struct MonitorResult {
    std::vector<double> phi, dphi;
    double h = 0, dh = 0, s = 0, ds = 0, g = 0, dg = 0, v = 0, dv = 0;
    double h_dep = 0, dh_dep = 0, h_ig = 0, dh_ig = 0;
};

void monitor(const Call& c, bool liquid, double t, double p, const bool want[5], bool deriv,
             MonitorResult& r) {
    PhaseRequest rq;
    rq.fugacity = want[0] || want[2] || want[3];
    rq.enthalpy = want[1] || want[2] || want[3];
    rq.volume = want[4];
    rq.derivatives = deriv;
    thread_local PhaseResult ph;
    phase_properties(c.method, liquid, c.list(), t, p, c.x.data(), rq, ph);
    const std::size_t n = c.comps.size();
    if (want[0]) {
        r.phi.resize(n);
        r.dphi.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            r.phi[i] = std::exp(ph.lnphi[i]);
            r.dphi[i] = r.phi[i] * ph.dlnphi_dt[i];
        }
        hook_fugacity(c, liquid, t, r.phi.data(), r.dphi.data());
        if (flat_k_at(p)) std::fill(r.dphi.begin(), r.dphi.end(), 0.0);
    }
    if (rq.enthalpy) {
        const bool entropy = want[2] || want[3];
        thread_local KeptIdealGas kept;
        if (!entropy) kept.use(c.list(), t, thermo_state().table_version);
        const IdealGasMixture ig =
            ideal_gas_mixture(c.list(), t, p, c.x.data(), entropy, entropy ? nullptr : &kept);
        r.h_ig = ig.h;
        r.dh_ig = ig.dh_dt;
        r.h_dep = ph.h_dep;
        r.dh_dep = ph.dh_dep_dt;
        r.h = ig.h + ph.h_dep;
        r.dh = ig.dh_dt + ph.dh_dep_dt;
        if (want[2] || want[3]) {
            // G_dep = RT sum x ln phi and S_dep = (H_dep - G_dep) / T.
            double gl = 0.0, dgl = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                gl += c.x[i] * ph.lnphi[i];
                dgl += c.x[i] * ph.dlnphi_dt[i];
            }
            const double g_dep = kGasConstant * t * gl;
            const double dg_dep = kGasConstant * gl + kGasConstant * t * dgl;
            const double s_dep = (ph.h_dep - g_dep) / t;
            const double ds_dep = (ph.dh_dep_dt - dg_dep) / t - s_dep / t;
            r.s = ig.s + s_dep;
            r.ds = ig.ds_dt + ds_dep;
            r.g = r.h - t * r.s;
            r.dg = r.dh - r.s - t * r.ds;
        }
    }
    if (want[4]) {
        r.v = ph.volume;
        r.dv = ph.dvolume_dt;
    }
}

// The result cells of an enthalpy evaluation.
void write_cells(bool liquid, const MonitorResult& r, bool deriv) {
    ducol::PpResultCell& dep = liquid ? PPBASE_SPLIQ : PPBASE_SPVAP;
    ducol::PpResultCell& mix = liquid ? PPBASE_MPLIQ : PPBASE_MPVAP;
    const EnthalpyCells& on = test_hooks().cells;
    if (on.departure) dep.value = r.h_dep;
    if (on.mixture) mix.value = r.h;
    if (on.ideal_gas) PPMON_IGMX.value = r.h_ig;
    if (deriv) {
        if (on.departure) dep.derivative = r.dh_dep;
        if (on.mixture) mix.derivative = r.dh;
        if (on.ideal_gas) PPMON_IGMX.derivative = r.dh_ig;
    }
}

void enthalpy_entry(bool liquid, double t, double p, const double* z, std::int64_t n,
                    const std::int64_t* idx, const std::int64_t* optset, std::int64_t request,
                    double& h, double& dh, std::int64_t& status) {
    thread_local Call c;
    status = prepare(c, t, p, n, idx, z, optset);
    if (status == kOk && !valid_request(request)) status = kBadInput;
    if (status != kOk || request == 0) return;
    const bool want[5] = {false, true, false, false, false};
    thread_local MonitorResult r;
    monitor(c, liquid, t, p, want, wants_slope(request), r);
    if (wants_value(request)) h = r.h;
    if (wants_slope(request)) dh = r.dh;
    write_cells(liquid, r, wants_slope(request));
}

void mixture_entry(bool liquid, double t, double p, const double* z, std::int64_t n,
                   const std::int64_t* idx, const std::int64_t* optset,
                   const std::int64_t* const req[5], double* const val[5],
                   double* const der[5], std::int64_t& status) {
    thread_local Call c;
    status = prepare(c, t, p, n, idx, z, optset);
    if (status != kOk) return;
    bool want[5], deriv = false, any = false;
    for (int k = 0; k < 5; ++k) {
        if (!valid_request(*req[k])) {
            status = kBadInput;
            return;
        }
        want[k] = *req[k] != 0;
        any = any || want[k];
        deriv = deriv || wants_slope(*req[k]);
    }
    if (!any) return;
    thread_local MonitorResult r;
    monitor(c, liquid, t, p, want, deriv, r);
    const std::size_t nc = c.comps.size();
    const double values[5][2] = {{0, 0}, {r.h, r.dh}, {r.s, r.ds}, {r.g, r.dg}, {r.v, r.dv}};
    for (int k = 0; k < 5; ++k) {
        const std::int64_t q = *req[k];
        if (k == 0) {
            for (std::size_t i = 0; i < nc; ++i) {
                if (wants_value(q)) val[0][i] = r.phi[i];
                if (wants_slope(q)) der[0][i] = r.dphi[i];
            }
            continue;
        }
        if (wants_value(q)) *val[k] = values[k][0];
        if (wants_slope(q)) *der[k] = values[k][1];
    }
    if (want[1]) write_cells(liquid, r, wants_slope(*req[1]));
}

const Component* water_component() {
    for (const Component& c : thermo_state().components)
        if (c.is_water) return &c;
    return nullptr;
}

}  // namespace

}  // namespace ducol::engine::thermo

using namespace ducol::engine::thermo;

extern "C" {

void PPBASE_IDLGAS(const double& t, const double&, const std::int64_t& n, const std::int64_t* idx,
                   const std::int64_t&, const std::int64_t&, const std::int64_t& request,
                   const std::int64_t&, const std::int64_t&, const std::int64_t&,
                   const std::int64_t&, const std::int64_t&, double* h, const double&,
                   const double&, double* dh, const double&, const double&, const double&,
                   const double&, const double&, const double&, const double&, const double&,
                   std::int64_t& status) {
    // The state (the call count, the component table) is looked up once and
    // the request decoded once: the column models call here for every stage
    // of every pass.
    ThermoState& state = thermo_state();
    count_call(state.hooks, Entry::idlgas);
    const auto& all = state.components;
    if (!(t > 0.0) || !valid_request(request) || !valid_components(all, n, idx)) {
        status = kBadInput;
        return;
    }
    const bool value = wants_value(request), slope = wants_slope(request);
    for (std::int64_t i = 0; i < n; ++i) {
        const Component& c = component(all, idx[i]);
        if (value) h[i] = ideal_gas_enthalpy(c, t);
        if (slope) dh[i] = ideal_gas_cp(c, t).value;
    }
    status = kOk;
}

void PPMON_ENTHL(const double& t, const double& p, const double* z, const std::int64_t& n,
                 const std::int64_t* idx, const std::int64_t* optset, const std::int64_t&,
                 const std::int64_t&, const std::int64_t& request, double& h, double& dh,
                 std::int64_t& status) {
    count_call(Entry::enthl);
    enthalpy_entry(true, t, p, z, n, idx, optset, request, h, dh, status);
}

void PPMON_ENTHV(const double& t, const double& p, const double* z, const std::int64_t& n,
                 const std::int64_t* idx, const std::int64_t* optset, const std::int64_t&,
                 const std::int64_t&, const std::int64_t& request, double& h, double& dh,
                 std::int64_t& status) {
    count_call(Entry::enthv);
    enthalpy_entry(false, t, p, z, n, idx, optset, request, h, dh, status);
}

void PPMON_VMTHRM(const double& t, const double& p, const double* y, const std::int64_t& n,
                  const std::int64_t* idx, const std::int64_t* optset, const std::int64_t&,
                  const std::int64_t&, const std::int64_t& r1, const std::int64_t& r2,
                  const std::int64_t& r3, const std::int64_t& r4, const std::int64_t& r5,
                  double* v1, double* v2, double* v3, double* v4, double* v5, double* d1,
                  double* d2, double* d3, double* d4, double* d5, std::int64_t& status) {
    count_call(Entry::vmthrm);
    const std::int64_t* req[5] = {&r1, &r2, &r3, &r4, &r5};
    double* const val[5] = {v1, v2, v3, v4, v5};
    double* const der[5] = {d1, d2, d3, d4, d5};
    mixture_entry(false, t, p, y, n, idx, optset, req, val, der, status);
}

void PPMON_LMTHMY(const double& t, const double& p, const double* x, const double*,
                  const std::int64_t& n, const std::int64_t* idx, const std::int64_t* optset,
                  const std::int64_t&, const std::int64_t&, const std::int64_t& r1,
                  const std::int64_t& r2, const std::int64_t& r3, const std::int64_t& r4,
                  const std::int64_t& r5, double* v1, double* v2, double* v3, double* v4,
                  double* v5, double* d1, double* d2, double* d3, double* d4, double* d5,
                  std::int64_t& status) {
    count_call(Entry::lmthmy);
    const std::int64_t* req[5] = {&r1, &r2, &r3, &r4, &r5};
    double* const val[5] = {v1, v2, v3, v4, v5};
    double* const der[5] = {d1, d2, d3, d4, d5};
    mixture_entry(true, t, p, x, n, idx, optset, req, val, der, status);
}

void PPMON_WATMON(const double& t, const double& p, const double* x, const std::int64_t& n,
                  const std::int64_t* idx, const std::int64_t* optset, const std::int64_t&,
                  const std::int64_t&, const std::int64_t& r9, const std::int64_t& r10,
                  const std::int64_t& r11, const std::int64_t& r12, const double&, double& phil,
                  double& kw, double& korg, double& s, const double&, double& dphil, double& dkw,
                  double& dkorg, double& ds, double& phiv, double& dphiv, std::int64_t& status) {
    count_call(Entry::watmon);
    thread_local Call c;
    status = prepare(c, t, p, n, idx, x, optset);
    const Component* water = water_component();
    if (status == kOk && (water == nullptr || !valid_request(r9) || !valid_request(r10) ||
                          !valid_request(r11) || !valid_request(r12)))
        status = kBadInput;
    if (status != kOk) return;
    const ValueSlope sol = water_solubility(c.list(), c.x.data(), t, *water);
    const ValueSlope k = water_k_over_water(*water, t, p);
    const double ko = k.value / sol.value;
    const double dko = ko * (k.slope / k.value - sol.slope / sol.value);
    if (wants_value(r9)) {
        phil = ko;
        phiv = 1.0;
    }
    if (wants_slope(r9)) {
        dphil = dko;
        dphiv = 0.0;
    }
    if (wants_value(r10)) kw = k.value;
    if (wants_slope(r10)) dkw = k.slope;
    if (wants_value(r11)) korg = ko;
    if (wants_slope(r11)) dkorg = dko;
    if (wants_value(r12)) s = sol.value;
    if (wants_slope(r12)) ds = sol.slope;
}

void PPMON_FUGLY(const double& t, const double& p, const double* x, const double*,
                 const std::int64_t& n, const std::int64_t* idx, const std::int64_t* optset,
                 const std::int64_t&, const std::int64_t& request, double* phi, const double&,
                 std::int64_t& status) {
    count_call(Entry::fugly);
    thread_local Call c;
    status = prepare(c, t, p, n, idx, x, optset);
    if (status == kOk && !valid_request(request)) status = kBadInput;
    if (status != kOk || !wants_value(request)) return;
    const bool want[5] = {true, false, false, false, false};
    thread_local MonitorResult r;
    monitor(c, true, t, p, want, false, r);
    for (std::size_t i = 0; i < c.comps.size(); ++i) phi[i] = r.phi[i];
}

void PPMON_GMACAL(const std::int64_t&, const std::int64_t&, const std::int64_t*,
                  const std::int64_t*, const double&, const double&, const double*, const double&) {
    count_call(Entry::gmacal);
}

void PPMON_ENTHS(const double&, const double&, const double*, const std::int64_t&,
                 const std::int64_t*, const std::int64_t*, const std::int64_t&, const std::int64_t&,
                 const std::int64_t&, double& h, const double&, std::int64_t& status) {
    count_call(Entry::enths);
    h = DMS_RGLOB.rmiss;
    status = kBadInput;
}

void PPMON_ENTHMS(const double&, const double&, const std::int64_t& n_or_zero, void*, void*,
                  void*, void* a7, void*, void*, void*, void*, void* a12, void*,
                  const std::int64_t*, const std::int64_t&, const std::int64_t&,
                  std::int64_t& status) {
    count_call(Entry::enthms);
    *static_cast<double*>(n_or_zero > 0 ? a7 : a12) = DMS_RGLOB.rmiss;
    status = kBadInput;
}

void PPMON_KVL(const double& t, const double& p, const double* x, const double* y,
               const std::int64_t& n, const std::int64_t* idx, const std::int64_t* optset,
               const std::int64_t&, const std::int64_t& request, double* k, double* dk,
               std::int64_t& status) {
    count_call(Entry::kvl);
    thread_local Call liq;
    thread_local std::vector<double> yn;
    status = prepare(liq, t, p, n, idx, x, optset);
    if (status == kOk && (!valid_request(request) || !set_composition(yn, n, y))) status = kBadInput;
    if (status != kOk || request == 0) return;
    PhaseRequest rq;
    rq.fugacity = true;
    rq.derivatives = wants_slope(request);
    thread_local PhaseResult pl, pv;
    phase_properties(liq.method, true, liq.list(), t, p, liq.x.data(), rq, pl);
    phase_properties(liq.method, false, liq.list(), t, p, yn.data(), rq, pv);
    for (std::size_t i = 0; i < liq.comps.size(); ++i) {
        HookedK hk;
        if (hooked_k(*liq.comps[i], t, hk)) {
            if (wants_value(request)) k[i] = hk.k;
            if (wants_slope(request)) dk[i] = hk.dk;
            continue;
        }
        const double kv = std::exp(pl.lnphi[i] - pv.lnphi[i]);
        if (wants_value(request)) k[i] = kv;
        if (wants_slope(request)) dk[i] = flat_k_at(p) ? 0.0 : kv * (pl.dlnphi_dt[i] - pv.dlnphi_dt[i]);
    }
}

static void volume_entry(bool liquid, const double& t, const double& p, const double* z,
                         const std::int64_t& n, const std::int64_t* idx, const std::int64_t* optset,
                         const std::int64_t& request, double& v, double& dv, std::int64_t& status) {
    thread_local Call c;
    status = prepare(c, t, p, n, idx, z, optset);
    if (status == kOk && !valid_request(request)) status = kBadInput;
    if (status != kOk || request == 0) return;
    const bool want[5] = {false, false, false, false, true};
    thread_local MonitorResult r;
    monitor(c, liquid, t, p, want, wants_slope(request), r);
    if (wants_value(request)) v = r.v;
    if (wants_slope(request)) dv = r.dv;
}

void PPMON_VOLL(const double& t, const double& p, const double* z, const std::int64_t& n,
                const std::int64_t* idx, const std::int64_t* optset, const std::int64_t&,
                const std::int64_t& request, double& v, double& dv, std::int64_t& status) {
    count_call(Entry::voll);
    volume_entry(true, t, p, z, n, idx, optset, request, v, dv, status);
}

void PPMON_VOLV(const double& t, const double& p, const double* z, const std::int64_t& n,
                const std::int64_t* idx, const std::int64_t* optset, const std::int64_t&,
                const std::int64_t& request, double& v, double& dv, std::int64_t& status) {
    count_call(Entry::volv);
    volume_entry(false, t, p, z, n, idx, optset, request, v, dv, status);
}

void PPMON_VISCL(const double& t, const double& p, const double* z, const std::int64_t& n,
                 const std::int64_t* idx, const std::int64_t* optset, const std::int64_t&,
                 double& mu, std::int64_t& status) {
    count_call(Entry::viscl);
    thread_local Call c;
    status = prepare(c, t, p, n, idx, z, optset);
    if (status == kOk) mu = liquid_mixture_viscosity(c.list(), t, c.x.data());
}

void PPMON_VISCV(const double& t, const double& p, const double* z, const std::int64_t& n,
                 const std::int64_t* idx, const std::int64_t* optset, const std::int64_t&,
                 double& mu, std::int64_t& status) {
    count_call(Entry::viscv);
    thread_local Call c;
    status = prepare(c, t, p, n, idx, z, optset);
    if (status == kOk) mu = vapour_mixture_viscosity(c.list(), t, c.x.data());
}

void PPMON_SRFTNY(const double& t, const double& p, const double* x, const double*,
                  const std::int64_t& n, const std::int64_t* idx, const std::int64_t* optset,
                  const std::int64_t&, double& sigma, std::int64_t& status) {
    count_call(Entry::srftny);
    thread_local Call c;
    status = prepare(c, t, p, n, idx, x, optset);
    if (status == kOk) sigma = mixture_surface_tension(c.list(), t, c.x.data());
}

void PPMON_DIFCOL(const double& t, const double& p, const double* z, const std::int64_t& n,
                  const std::int64_t* idx, const std::int64_t* optset, const std::int64_t&,
                  double* d, std::int64_t& status) {
    count_call(Entry::difcol);
    thread_local Call c;
    status = prepare(c, t, p, n, idx, z, optset);
    if (status == kOk) liquid_diffusivities(c.list(), t, c.x.data(), d);
}

void PPMON_DIFCOV(const double& t, const double& p, const double* z, const std::int64_t& n,
                  const std::int64_t* idx, const std::int64_t* optset, const std::int64_t&,
                  double* d, std::int64_t& status) {
    count_call(Entry::difcov);
    thread_local Call c;
    status = prepare(c, t, p, n, idx, z, optset);
    if (status == kOk) vapour_diffusivities(c.list(), t, p, c.x.data(), d);
}

static double data_area_mean(std::int64_t n, const std::int64_t* idx, const double* x,
                             std::int64_t offset) {
    double sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t k = idx[i];
        if (k < 1 || k > DMS_NCOMP.ncc) return DMS_RGLOB.rmiss;
        const double v = DMS_PLEX[offset + k - 1].r;
        if (!(v < DMS_RGLOB.rmiss)) return DMS_RGLOB.rmiss;
        sum += x[i] * v;
    }
    return sum;
}

double PPUTL_AVEMW(const std::int64_t& n, const std::int64_t* idx, const double* x) {
    count_call(Entry::avemw);
    return data_area_mean(n, idx, x, DMS_IPOFF1.molar_mass);
}

double PPUTL_AVEVL(const std::int64_t& n, const std::int64_t* idx, const double* x) {
    count_call(Entry::avevl);
    return data_area_mean(n, idx, x, DMS_IPOFF1.std_liquid_volume);
}

}  // extern "C"
