#include "inside/energy_changes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "common/data_area.h"
#include "inside/column_terms.h"
#include "inside/energy_residuals.h"
#include "inside/stream_enthalpy.h"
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
    std::vector<double> dhig_by_stage;  // the same (NSTG, NC), element NSTG of each unused
    std::vector<double> ev, el;      // relative enthalpies of the vapour from below and the
                                     // liquid from above of each stage (NSTG)
    std::vector<double> mw;          // (NC)
    std::vector<double> fil;         // the energy rows (NFIL)
    double top = 0.0, rdv = 0.0;     // EVAR(1), the top product, and its vapour fraction
    // With attached items or free water: the ideal-gas enthalpies (NC,
    // NSTG + 1), each stage row's item and free-water terms, and the number
    // of stage rows (the duty-spec rows follow them).
    bool extras = false;
    std::vector<double> hig, extra;
    std::vector<char> extra_row;     // the row has such terms
    std::vector<Index> hig_columns;  // the stages whose HIG those terms read
    Index rows = 0;
};
EnergyBase base;

// Per-pass work: the new temperatures, the changes of the departures and of
// the ideal-gas enthalpies (NSTG, NC), the new rows.
struct EnergyWork {
    std::vector<double> t, dhl, dhv, dhig, rows;
    std::vector<double> hl, hv, hig;   // the pass's enthalpies, for the items' terms
    std::vector<double> dev, del;      // changes of the relative enthalpies, by pair
};
EnergyWork work;
std::int64_t passes = 0;

std::size_t at(Index i) { return static_cast<std::size_t>(i); }

// The changes of the relative enthalpies of every pair of stages (see
// energy_rows_from_base), into dv and dl (NSTG), which overlap none of the
// others: the sweeps along the stages then run in vector form.
void pair_enthalpy_changes(Index nstg, Index nc, const double* x, const double* y,
                           const double* x0_, const double* y0_, const double* d0_,
                           const double* dh, double* __restrict dv, double* __restrict dl) {
    for (Index i = 0; i < nc; ++i) {
        const Index k = i * nstg;
        const double* const d0 = d0_ + k;
        const double* const h = dh + k;
        const double *y1 = y + k + 1, *y0 = y0_ + k + 1;
        const double *x1 = x + k, *x0 = x0_ + k;
        for (Index p = 0; p + 1 < nstg; ++p) {
            const double dd = h[p + 1] - h[p];
            dv[p] += (y1[p] - y0[p]) * d0[p] + y1[p] * dd;
            dl[p] += (x1[p] - x0[p]) * d0[p] + x1[p] * dd;
        }
    }
    for (Index p = 0; p + 1 < nstg; ++p) dl[p] = -dl[p];
}

bool has_extras(const EnergyChangeColumn& c) {
    return DU_MFRC10.attached_count > 0 || free_water_position(c.nc) >= 1 ||
           bool(DU_MFRC13.free_water_present);
}

// Calls f(r, j, feed_column) for each stage j with an energy row, r its row
// (from 1), feed_column the feed column of j, as EMBMFR lays the rows out.
// Returns the number of rows.
template <class F>
Index for_each_energy_row(const EnergyChangeColumn& c, const SectionSpecs& specs, F&& f) {
    const Index nsec = DU_MFRC10.section_count;
    const Vec<const std::int64_t> nss(c.nss, nsec), sectyp(c.sectyp, nsec),
        iqcal(c.iqcal, c.nstg);
    const Vec<const Logical> nofeed(c.nofeed, c.nstg);
    Index r = 0;
    Index feed_column = 0;
    for_each_section(nsec, nss, [&](Index k, const StageRange& sec) {
        const std::int64_t code = sectyp(k);
        const SectionRowEnds ends = energy_row_ends(code, specs, k, sec);
        for (Index j = sec.first; j <= sec.last; ++j) {
            if (!nofeed(j)) ++feed_column;
            if (ends.skips(sec, j) || iqcal(j) != 0) continue;
            f(++r, j, sec, feed_column);
        }
    });
    return r;
}

// The stream models of the energy rows at temperatures t, departures hl, hv
// and ideal-gas enthalpies hig (NC, NSTG + 1; column NSTG + 1 is written).
StreamModels stream_models(const EnergyChangeColumn& c, const SectionSpecs& specs,
                           const double* t, const double* x, const double* y, const double* hl,
                           const double* hv, double* hig) {
    return StreamModels{.natt = DU_MFRC10.attached_count, .nstg = c.nstg, .nc = c.nc,
                        .nsec = DU_MFRC10.section_count, .kind = c.kind, .idx = c.idx,
                        .ts = c.ts, .dts = c.dts, .t = t, .tref = c.tref, .x = x, .y = y,
                        .hla = c.hla, .hlb = c.hlb, .hva = c.hva, .hvb = c.hvb, .hl = hl,
                        .hv = hv, .hig = hig, .nss = c.nss, .tsec = specs.tsec,
                        .dtsec = specs.dtsec, .sflag = specs.sflag, .xwd = nullptr,
                        .hxwd = nullptr};
}

// The flows an energy row reads: L, V, WL, WV (NSTG).
struct RowFlows {
    const double *l, *v, *wl, *wv;
};

// The terms of stage j's energy row (unscaled, in EMBMFR's sign) that the
// attached items entering it and the head stages' free water add, at the
// state of m and the flows fl: each item's flow times its relative
// enthalpy. The given duties of the items are left out: they do not move
// between the passes of a stripping-factor column.
double item_and_water_terms(const EnergyChangeColumn& c, const StreamModels& m,
                            const RowFlows& fl, Index j) {
    const Index nstg = c.nstg, nc = c.nc;
    const Vec<const double> l(fl.l, nstg), v(fl.v, nstg), wl(fl.wl, nstg), wv(fl.wv, nstg),
        hl(m.hl, nstg);
    const Vec<const Logical> kwl(c.kwl, nstg), kwv(c.kwv, nstg);
    const Mat<const double> hig(m.hig, nc, nstg + 1), x(m.x, nstg, nc);
    const AttachmentTable table{DU_MFRC10.attached_count, nstg,
                                {c.ncnt[0], c.ncnt[1], c.ncnt[2], c.ncnt[3]},
                                c.ptr, c.list, c.map};
    const RatioBasis basis{ItemRatio::of_remainder, c.frac, c.rl, c.rv};
    double u = 0.0;
    if (j == 1 && DU_MFRC13.free_water_present) u += free_water_stage1_term(hl(1));
    if (j == 2 && free_water_returns_to_stage2(nc, DU_MFRC10.section_count,
                                               Vec<const std::int64_t>(c.nss, DU_MFRC10.section_count))) {
        const double e = relative_enthalpy(hl(1), hl(2), Composition::row(x, 1), nc, hig, 1, 2);
        u += free_water_stage2_term(hl(2), hig(free_water_position(nc), 2), e);
    }
    for (Index kd = 1; kd <= 4; ++kd)
        for_each_entering(table, kd, j, basis, [&](const AttachedItem& it) {
            const Index s = it.draw_stage;
            const bool vapour = kd == 2 || kd == 4;
            const DrawnStream d = drawn_stream(m, s, it.item, vapour, 0, true);
            const double e = relative_enthalpy(d.state.h, hl(j), d.z, nc, hig, d.state.column, j);
            double flow = 0.0;
            switch (kd) {
            case 1: flow = l(s) - (kwl(s) ? wl(s) : 0.0); break;
            case 2: flow = v(s) - (kwv(s) ? wv(s) : 0.0); break;
            case 3: flow = it.ratio * wl(s); break;
            default: flow = it.ratio * wv(s); break;
            }
            u -= flow * e;
        });
    return u;
}

}  // namespace

bool energy_changes_apply(const EnergyChangeColumn& c) {
    const Index nsec = DU_MFRC10.section_count;
    if (c.nstg < 1 || c.nc < 1 || nsec < 1 ||
        DU_MFRC10.side_item_count != 0 || DU_MFRC13.profile_formulation)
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
    base.dhig_by_stage.assign(at(nc * nstg), 0.0);
    for (Index j = 1; j < nstg; ++j) {
        double* const d = base.dhig.data() + (j - 1) * nc;
        for (Index i = 1; i <= nc; ++i) {
            d[i - 1] = hig(i, j + 1) - hig(i, j);
            base.dhig_by_stage[at((i - 1) * nstg + j - 1)] = d[i - 1];
        }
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
    base.extras = has_extras(c);
    const SectionSpecs specs = section_specs(DU_MFRC10.section_count, c.iwork, c.rwork);
    if (base.extras) {
        base.hig.assign(hig_, hig_ + nc * (nstg + 1));
        const StreamModels m = stream_models(c, specs, base.t.data(), base.x.data(),
                                             base.y.data(), base.hl.data(), base.hv.data(),
                                             base.hig.data());
        const RowFlows fl{base.l.data(), base.v.data(), base.wl.data(), base.wv.data()};
        base.extra.clear();
        base.extra_row.clear();
        std::vector<char> column(at(nstg + 1), 0);
        const Index natt = DU_MFRC10.attached_count;
        for (Index p = 0; p < natt; ++p) column[at(c.map[p])] = 1;
        for_each_energy_row(c, specs, [&](Index, Index j, const StageRange&, Index) {
            bool terms = j <= 2;
            for (Index kd = 0; kd < 4 && !terms; ++kd) terms = c.ncnt[kd][j - 1] > 0;
            base.extra_row.push_back(terms ? 1 : 0);
            base.extra.push_back(terms ? item_and_water_terms(c, m, fl, j) : 0.0);
            if (terms) column[at(j)] = 1;
        });
        column[1] = 1;
        if (nstg >= 2) column[2] = 1;
        base.hig_columns.clear();
        for (Index j = 1; j <= nstg; ++j)
            if (column[at(j)]) base.hig_columns.push_back(j);
    }
    base.rows = for_each_energy_row(c, specs, [](Index, Index, const StageRange&, Index) {});
    if (base.rows > nfil) return;
    base.valid = true;
}

bool energy_rows_from_base(const EnergyChangeColumn& c, double* fil_, std::int64_t& nfil_out) {
    const Index nstg = c.nstg, nc = c.nc;
    if (!base.valid || base.nstg != nstg || base.nc != nc) return false;
    const Index nfil = base.nfil;
    const Vec<const double> tref(c.tref, nstg), hla(c.hla, nstg), hlb(c.hlb, nstg),
        hva(c.hva, nstg), hvb(c.hvb, nstg), l(c.l, nstg), v(c.v, nstg), rl(c.rl, nstg),
        rv(c.rv, nstg), f(c.f, nstg);
    const Vec<const Logical> nofeed(c.nofeed, nstg), kwl(c.kwl, nstg), kwv(c.kwv, nstg);
    const Mat<const double> fc(c.fc, nc);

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
    stage_temperatures_from_base_k(nstg, t_old, c.kb, c.kba, c.kbb, c.tref, tn);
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

    // The changes of the relative enthalpies of the streams between stages
    // p and p + 1 (pair p): of the vapour from p + 1 into p (composition y,
    // y0 in the base) in dev, of the liquid from p into p + 1 in del. Each
    // pair's sums take the components in order; the sweeps run along the
    // stages, every pair at once, a component at a time.
    work.dev.assign(at(nstg), 0.0);
    work.del.assign(at(nstg), 0.0);
    pair_enthalpy_changes(nstg, nc, c.x, c.y, base.x.data(), base.y.data(),
                          base.dhig_by_stage.data(), dhig, work.dev.data(), work.del.data());

    // The items' and the free water's terms at the pass's state: its
    // enthalpies whole, the item flows, the head stage's water enthalpies.
    const double sf = DU_MFRAC7.total_feed_flow;
    const double dsh = dhv[0] - dhl[0];
    const double sh = base.hv[0] - base.hl[0] + dsh;
    const SectionSpecs specs = section_specs(DU_MFRC10.section_count, c.iwork, c.rwork);
    StreamModels models{};
    if (base.extras) {
        work.hl.resize(at(nstg));
        work.hv.resize(at(nstg));
        for (Index s = 0; s < nstg; ++s) {
            work.hl[at(s)] = base.hl[at(s)] + dhl[s];
            work.hv[at(s)] = base.hv[at(s)] + dhv[s];
        }
        work.hig.resize(at(nc * (nstg + 1)));
        for (const Index j : base.hig_columns)
            for (Index i = 0; i < nc; ++i) {
                const Index k = (j - 1) * nc + i;
                work.hig[at(k)] = base.hig[at(k)] + dhig[i * nstg + j - 1];
            }
        models = stream_models(c, specs, tn, c.x, c.y, work.hl.data(), work.hv.data(),
                               work.hig.data());
        attached_item_flows(DU_MFRC10.attached_count, nstg, c.map, c.dtype, c.frac, c.iwd, c.rw,
                            c.l, c.v, c.rl, c.rv, c.fatt);
        head_free_water_enthalpies(tn[0], tref(1), specs.tsec, specs.dtsec);
    }
    const RowFlows flows{c.l, c.v, c.wl, c.wv};

    // The rows, stage by stage as EMBMFR lays them out. Each row's change
    // is formed unscaled, dU, and scaled by the new S_H = HV(1) - HL(1):
    // FIL - FIL0 = (dU - FIL0 S_F dS_H) / (S_H S_F).
    work.rows.resize(at(nfil));
    bool fits = true;
    const Index rows = for_each_energy_row(c, specs, [&](Index r, Index j, const StageRange& sec,
                                                         Index feed_column) {
        if (r > base.rows) {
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
            const double de = dhv[s + 1] - dhl[s] + work.dev[s];
            const double b = (kwv(j + 1) ? wv(j + 1) : 0.0) - v(j + 1);
            const double b0 = (kwv(j + 1) ? base.wv[s + 1] : 0.0) - base.v[s + 1];
            du += de * b + base.ev[s] * (b - b0);
        }
        // Liquid from above, less its side draw (the top product on
        // stage 2).
        if (j > sec.first) {
            const double de =
                dhl[s - 1] - dhl[s] + work.del[s - 1];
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
            for (Index i = 1; i <= nc; ++i)
                du += fc(i, feed_column) * dhig[(i - 1) * nstg + j - 1];
        }
        if (base.extras && base.extra_row[at(r - 1)])
            du += item_and_water_terms(c, models, flows, j) - base.extra[at(r - 1)];
        const double f0 = base.fil[at(r - 1)];
        work.rows[at(r - 1)] = f0 + (du - f0 * sf * dsh) / (sh * sf);
    });
    if (!fits || rows != base.rows) return false;
    std::int64_t nrows = rows;
    if (DU_MFRC10.attached_count > 0)
        duty_spec_rows(models, c.map, c.dtype, c.ispc, c.iwd, c.qatt, c.fatt, sh,
                       work.rows.data(), nrows);
    if (nrows != nfil) return false;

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
