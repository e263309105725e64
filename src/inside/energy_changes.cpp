#include "inside/energy_changes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "common/data_area.h"
#include "inside/column_terms.h"
#include "services/uu.h"

namespace ducol {
namespace {

// What a base pass leaves for its columns.
struct EnergyBase {
    bool valid = false;
    Index nstg = 0, nc = 0, nfil = 0;
    std::vector<double> x, y;        // (NSTG, NC)
    std::vector<double> l, v, t;     // (NSTG)
    std::vector<double> hl, hv;      // (NSTG)
    std::vector<double> mwl, mwv;    // molar masses of the stage liquid and vapour (NSTG)
    std::vector<double> wl, wv;      // (NSTG)
    std::vector<double> dhig;        // HIG(., j + 1) - HIG(., j) (NC, NSTG - 1)
    std::vector<double> ev, el;      // relative enthalpies of the vapour from below and the
                                     // liquid from above of each stage (NSTG)
    std::vector<double> mw;          // (NC)
    std::vector<double> fil;         // the energy rows (NFIL)
    double top = 0.0, rdv = 0.0;     // EVAR(1), the top product, and its vapour fraction
};
EnergyBase base;

// Per-pass work: the new temperatures, the changes of the departures and of
// the ideal-gas enthalpies, the new rows.
struct EnergyWork {
    std::vector<double> t, dhl, dhv, dhig, rows;
};
EnergyWork work;
std::int64_t passes = 0;

std::size_t at(Index i) { return static_cast<std::size_t>(i); }

}  // namespace

bool energy_changes_apply(const EnergyChangeColumn& c) {
    const Index nsec = DU_MFRC10.section_count;
    if (c.nstg < 1 || c.nc < 1 || nsec < 1 || DU_MFRC10.attached_count != 0 ||
        DU_MFRAC1.connection_count != 0 || DU_MFRC10.side_item_count != 0 ||
        DU_MFRC13.profile_formulation || DU_MFRC13.free_water_present ||
        DU_MFRC13.free_water_mode)
        return false;
    const Vec<const std::int64_t> iwd(c.iwd, c.nstg);
    for (Index j = 1; j <= c.nstg; ++j)
        if (iwd(j) != 0) return false;
    const SectionSpecs specs = section_specs(nsec, c.iwork, c.rwork);
    double tsub = 0.0;
    for (Index k = 1; k <= nsec; ++k)
        if (specs.head_liquid_temperature(k, 0.0, tsub)) return false;
    return true;
}

void hold_energy_base(const EnergyChangeColumn& c, const double* hl_, const double* hv_,
                      const double* hig_, const double* fil_, Index nfil) {
    base.valid = false;
    if (nfil < 1 || !energy_changes_apply(c)) return;
    const Index nstg = c.nstg, nc = c.nc;
    base.nstg = nstg;
    base.nc = nc;
    base.nfil = nfil;
    base.x.assign(c.x, c.x + nstg * nc);
    base.y.assign(c.y, c.y + nstg * nc);
    base.l.assign(c.l, c.l + nstg);
    base.v.assign(c.v, c.v + nstg);
    base.t.assign(c.t, c.t + nstg);
    base.hl.assign(hl_, hl_ + nstg);
    base.hv.assign(hv_, hv_ + nstg);
    base.wl.assign(c.wl, c.wl + nstg);
    base.wv.assign(c.wv, c.wv + nstg);
    base.fil.assign(fil_, fil_ + nfil);
    const Mat<const double> hig(hig_, nc, nstg + 1);
    base.dhig.assign(at(nc * nstg), 0.0);
    base.ev.assign(at(nstg), 0.0);
    base.el.assign(at(nstg), 0.0);
    for (Index j = 1; j < nstg; ++j) {
        double* const d = base.dhig.data() + (j - 1) * nc;
        for (Index i = 1; i <= nc; ++i) d[i - 1] = hig(i, j + 1) - hig(i, j);
    }
    base.mw.resize(at(nc));
    const Vec<const std::int64_t> idx(c.idx, nc);
    for (Index i = 1; i <= nc; ++i) base.mw[at(i - 1)] = molar_mass(idx(i));
    base.mwl.assign(at(nstg), 0.0);
    base.mwv.assign(at(nstg), 0.0);
    for (Index i = 0; i < nc; ++i)
        for (Index j = 0; j < nstg; ++j) {
            base.mwl[at(j)] += base.x[at(i * nstg + j)] * base.mw[at(i)];
            base.mwv[at(j)] += base.y[at(i * nstg + j)] * base.mw[at(i)];
        }
    // e(HV(j + 1), Y(j + 1); j) and e(HL(j - 1), X(j - 1); j).
    for (Index j = 0; j < nstg; ++j) {
        if (j + 1 < nstg) {
            double e = base.hv[at(j + 1)] - base.hl[at(j)];
            for (Index i = 0; i < nc; ++i)
                e += base.y[at(i * nstg + j + 1)] * base.dhig[at(j * nc + i)];
            base.ev[at(j)] = e;
        }
        if (j > 0) {
            double e = base.hl[at(j - 1)] - base.hl[at(j)];
            for (Index i = 0; i < nc; ++i)
                e -= base.x[at(i * nstg + j - 1)] * base.dhig[at((j - 1) * nc + i)];
            base.el[at(j)] = e;
        }
    }
    top_product(base.wl[0], base.v[0], base.top, base.rdv);
    base.valid = true;
}

bool energy_rows_from_base(const EnergyChangeColumn& c, double* fil_, std::int64_t& nfil_out) {
    const Index nstg = c.nstg, nc = c.nc;
    if (!base.valid || base.nstg != nstg || base.nc != nc) return false;
    const Index nfil = base.nfil;
    const Vec<const double> kb(c.kb, nstg), kba(c.kba, nstg), kbb(c.kbb, nstg),
        tref(c.tref, nstg), hla(c.hla, nstg), hlb(c.hlb, nstg), hva(c.hva, nstg),
        hvb(c.hvb, nstg), l(c.l, nstg), v(c.v, nstg), rl(c.rl, nstg), rv(c.rv, nstg),
        f(c.f, nstg);
    const Vec<const Logical> nofeed(c.nofeed, nstg), kwl(c.kwl, nstg), kwv(c.kwv, nstg);
    const Mat<const double> fc(c.fc, nc);
    const Vec<const std::int64_t> iqcal(c.iqcal, nstg);

    // Temperatures and the changes of the enthalpies; a stage beyond the held
    // span leaves the pass to EMBMFR.
    work.t.resize(at(nstg));
    work.dhl.assign(at(nstg), 0.0);
    work.dhv.assign(at(nstg), 0.0);
    work.dhig.resize(at(nc * nstg));
    double* const tn = work.t.data();
    double* const dhl = work.dhl.data();
    double* const dhv = work.dhv.data();
    const double* const dhig = work.dhig.data();
    const double* const t_old = c.t;
    for (Index j = 1; j <= nstg; ++j)
        tn[j - 1] = stage_temperature_from_base_k(t_old[j - 1], kb(j), kba(j), kbb(j), tref(j));
    if (!held_ideal_gas_changes(nstg, nc, tn, work.dhig.data())) return false;
    // The molar masses' changes first (in dhl, dhv), component by component
    // along the stages.
    for (Index i = 0; i < nc; ++i) {
        const double mw = base.mw[at(i)];
        const double *xi = c.x + i * nstg, *yi = c.y + i * nstg;
        const double *x0 = base.x.data() + i * nstg, *y0 = base.y.data() + i * nstg;
        for (Index j = 0; j < nstg; ++j) {
            dhl[j] += (xi[j] - x0[j]) * mw;
            dhv[j] += (yi[j] - y0[j]) * mw;
        }
    }
    for (Index j = 1; j <= nstg; ++j) {
        const auto s = at(j - 1);
        const double dt = tn[s] - tref(j), dt0 = tn[s] - base.t[s];
        dhl[s] = dhl[s] * (hla(j) + hlb(j) * dt) + base.mwl[s] * hlb(j) * dt0;
        dhv[s] = dhv[s] * (hva(j) + hvb(j) * dt) + base.mwv[s] * hvb(j) * dt0;
    }

    // Side draws and the top product, as EMBMFR forms them.
    const Vec<double> wl(c.wl, nstg), wv(c.wv, nstg);
    for (Index j = 1; j <= nstg; ++j) {
        if (kwl(j)) wl(j) = l(j) * (1.0 - rl(j));
        if (kwv(j)) wv(j) = v(j) * (1.0 - rv(j));
    }
    double top = 0.0, rdv = 0.0;
    top_product(wl(1), v(1), top, rdv);

    // The change of the relative enthalpy of the stream from stage j + 1
    // (composition z, z0 in the base; enthalpy change dh) into stage j, and
    // with sign -1 that of the stream from stage j - 1 (pair j - 1).
    const auto relative = [&](const double* z, const double* z0, Index from, Index pair,
                              double sign) {
        const double* const d0 = base.dhig.data() + pair * nc;
        const double* const hj1 = dhig + (pair + 1) * nc;
        const double* const hj = dhig + pair * nc;
        double de = 0.0;
        for (Index i = 0; i < nc; ++i) {
            const Index k = i * nstg + from;
            de += (z[k] - z0[k]) * d0[i] + z[k] * (hj1[i] - hj[i]);
        }
        return sign * de;
    };

    // The rows, stage by stage as EMBMFR lays them out. Each row's change
    // is formed unscaled, dU, and scaled by the new S_H = HV(1) - HL(1):
    // FIL - FIL0 = (dU - FIL0 S_F dS_H) / (S_H S_F).
    const double sf = DU_MFRAC7.total_feed_flow;
    const double dsh = dhv[0] - dhl[0];
    const double sh = base.hv[0] - base.hl[0] + dsh;
    const Index nsec = DU_MFRC10.section_count;
    const Vec<const std::int64_t> nss(c.nss, nsec), sectyp(c.sectyp, nsec);
    const SectionSpecs specs = section_specs(nsec, c.iwork, c.rwork);
    work.rows.resize(at(nfil));
    Index r = 0;
    Index feed_column = 0;
    bool fits = true;
    for_each_section(nsec, nss, [&](Index k, const StageRange& sec) {
        const std::int64_t code = sectyp(k);
        const bool first_row = code_in(code, {2, 8, 12}) || specs.head_balance(k) != 0;
        const bool last_row = code_in(code, {4, 8, 14}) || sec.size() <= 1;
        for (Index j = sec.first; j <= sec.last; ++j) {
            if (!nofeed(j)) ++feed_column;
            if ((j == sec.first && !first_row) || (j == sec.last && !last_row) || iqcal(j) != 0)
                continue;
            if (++r > nfil) {
                fits = false;
                return;
            }
            const auto s = at(j - 1);
            // Vapour leaving: (HL - HV) times V(j), or RDV D on stage 1.
            const double out = j == 1 ? rdv * top : v(j);
            const double out0 = j == 1 ? base.rdv * base.top : base.v[s];
            double du = -((dhl[s] - dhv[s]) * out + (base.hl[s] - base.hv[s]) * (out - out0));
            // Vapour from below, less its side draw.
            if (j < sec.last) {
                const double de =
                    dhv[s + 1] - dhl[s] + relative(c.y, base.y.data(), j, j - 1, 1.0);
                const double b = (kwv(j + 1) ? wv(j + 1) : 0.0) - v(j + 1);
                const double b0 = (kwv(j + 1) ? base.wv[s + 1] : 0.0) - base.v[s + 1];
                du += de * b + base.ev[s] * (b - b0);
            }
            // Liquid from above, less its side draw (the top product on
            // stage 2).
            if (j > sec.first) {
                const double de =
                    dhl[s - 1] - dhl[s] + relative(c.x, base.x.data(), j - 2, j - 2, -1.0);
                const bool draw = kwl(j - 1) && j != 2;
                double b = -l(j - 1) + (draw ? wl(j - 1) : 0.0);
                double b0 = -base.l[s - 1] + (draw ? base.wl[s - 1] : 0.0);
                if (j == 2) {
                    b += (1.0 - rdv) * top;
                    b0 += (1.0 - base.rdv) * base.top;
                }
                du += de * b + base.el[s] * (b - b0);
            }
            // The feed: F HL(j) - FH + sum FC(i) HIG(i, j).
            if (!nofeed(j)) {
                du += f(j) * dhl[s];
                const double* const hj = dhig + (j - 1) * nc;
                for (Index i = 1; i <= nc; ++i) du += fc(i, feed_column) * hj[i - 1];
            }
            const double f0 = base.fil[at(r - 1)];
            work.rows[at(r - 1)] = f0 + (du - f0 * sf * dsh) / (sh * sf);
        }
    });
    if (!fits || r != nfil) return false;

    std::copy(work.t.begin(), work.t.end(), c.t);
    std::copy(work.rows.begin(), work.rows.end(), fil_);
    nfil_out = nfil;
    DU_MFRAC7.top_vapour_fraction = rdv;
    UU_MFRAC6.step_status = 0;
    ++passes;
    return true;
}

std::int64_t energy_rows_from_base_passes() { return passes; }

}  // namespace ducol
