/*
 * Builds the inside loop's energy rows as a sparse linear form in the flow vector EVAR, with a
 * triplet list (VALUE, IRN, ICN) and a right-hand side ERHS. It then subtracts the matrix product
 * from ERHS and divides by the total feed flow to get the residuals in FIL. After those rows,
 * EMBMFR appends the duty-spec rows and, in the profile formulation, the water-draw rows, with
 * NFIL counting every row written. Each call resets two thread-local results, the organic-share
 * misfit and the per-stage imbalances, and the accessor functions return whatever the last call on
 * the same thread left. Within a call, the draws and item flows come first, then the stage
 * enthalpies, then sh, so every row sees current departures.
 */
#include "inside/energy_residuals.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/data_area.h"
#include "common/output.h"
#include "common/views.h"
#include "blocks/driver.h"
#include "blocks/inside.h"
#include "inside/column_terms.h"
#include "inside/stream_enthalpy.h"
#include "blocks/models.h"
#include "models/stage_model.h"
#include "services/dms.h"
#include "services/uu.h"

namespace ducol {

namespace {

// The largest value an int16_t row or column number can hold; the casts into IRN and ICN rely on
// no stage row or flow column exceeding it.
constexpr Index kMaxTripletIndex = 32767;

// What organic_share_misfit() reports, set by each EMBMFR call.
thread_local double share_misfit = 0.0;
// What stage_energy_imbalances() reports, set by each EMBMFR call.
thread_local std::vector<StageEnergyImbalance> stage_imbalances;

}  // namespace

// Reports 0 until an EMBMFR call on this thread forms an organic-share row, and 0 again after any
// call that forms none.
double organic_share_misfit() { return share_misfit; }

// The returned reference stays the same, but the next EMBMFR call on this thread clears and
// refills what it refers to.
const std::vector<StageEnergyImbalance>& stage_energy_imbalances() { return stage_imbalances; }

bool energy_column_usable(const char* routine, std::int64_t nstg, std::int64_t nc,
                          const std::int64_t* nss_) {
    const Index nsec = DU_MFRC10.section_count;
    const Index natt = DU_MFRC10.attached_count;
    // A negative section count gives an empty view rather than a negative length; the first check
    // below then refuses the column.
    const Vec<const std::int64_t> nss(nss_, nsec > 0 ? nsec : 0);
    std::string problem;
    // Only the first failing check sets the problem. For example, nstg = 20000 gives 2 nstg =
    // 40000, which is above 32767, so the column is refused before its sections are checked.
    if (nstg < 1 || nc < 0 || natt < 0)
        problem = " THE COLUMN HAS NO STAGES OR A NEGATIVE COUNT.";
    else if (2 * nstg > kMaxTripletIndex || DU_MFRAC1.energy_order > kMaxTripletIndex)
        problem = " " + std::to_string(nstg) +
                  " STAGES EXCEED THE 32767 ROWS AND COLUMNS OF THE ENERGY EQUATIONS.";
    else if (!sections_cover(nsec, nss, nstg, 0))
        problem = " THE COLUMN SECTIONS DO NOT COVER THE STAGES OF THE COLUMN.";
    else if (nsec >= 1 &&
             (DU_MFRC19.section_temperatures < 1 || DU_MFRC19.section_subcooling < 1 ||
              DU_MFRC19.section_flags < 1 || DU_MFRC22.head_balance_switches < 1))
        problem = " THE SECTION SPECIFICATIONS ARE NOT LOCATED IN THE WORK ARRAYS.";
    if (problem.empty()) return true;
    // The message depends on message_wanted, but the column is refused either way.
    if (message_wanted(routine, Severity::input_error, 1))
        write_message({problem, " THE ENERGY EQUATIONS OF THE COLUMN ARE NOT FORMED."});
    return false;
}

void attached_item_flows(Index natt, Index nstg, const std::int64_t* map_,
                         const std::int64_t* dtype_, const double* frac_, const std::int64_t* iwd_,
                         const double* rw_, const double* l_, const double* v_, const double* rl_,
                         const double* rv_, double* fatt_) {
    const Vec<const std::int64_t> mapv(map_, natt), dtype(dtype_, natt), iwd(iwd_, nstg);
    const Vec<const double> frac(frac_, natt), rw(rw_, nstg), l(l_, nstg), v(v_, nstg),
        rl(rl_, nstg), rv(rv_, nstg);
    const Vec<double> fatt(fatt_, natt);
    for (Index p = 1; p <= natt; ++p) {
        const Index s = mapv(p);
        switch (dtype(p)) {
        // A continuing liquid item takes its pass-on share of the liquid left after the water
        // draw. For example, rl = 0.5, a remaining share of 0.9 and l = 10 give 4.5.
        case 1: fatt(p) = rl(s) * remaining_share(iwd, rw, s) * l(s); break;
        case 2: fatt(p) = rv(s) * v(s); break;
        case 3: fatt(p) = frac(p) * remaining_share(iwd, rw, s) * l(s); break;
        // Draw type 4, and any code other than 1 to 3, takes the share frac of the stage's vapour.
        default: fatt(p) = frac(p) * v(s); break;
        }
    }
}

void duty_spec_rows(const StreamModels& models, const std::int64_t* map_,
                    const std::int64_t* dtype_, const std::int64_t* ispc_, const std::int64_t* iwd_,
                    const double* qatt_, const double* fatt_, double sh, double* fil_,
                    std::int64_t& nfil) {
    const Index natt = models.natt;
    const double tol = zero_tolerance();
    const Vec<const std::int64_t> mapv(map_, natt), dtype(dtype_, natt), ispc(ispc_, natt),
        kind(models.kind, natt), iwd(iwd_, models.nstg);
    const Vec<const double> qatt(qatt_, natt), fatt(fatt_, natt);
    const Vec<double> fil(fil_);
    for (Index p = 1; p <= natt; ++p) {
        // Only items of kind 4 or above get a row, and an item with ispc > 0 is skipped.
        if (kind(p) < 4 || ispc(p) > 0) continue;
        const Index s = mapv(p);
        const bool liquid = dtype(p) == 1 || dtype(p) == 3;
        // A liquid item's return change is taken with its draw stage's water-draw number; a vapour
        // item passes 0.
        const double dh = return_change(models, s, p, liquid, liquid ? iwd(s) : 0, false).dh;
        // The row is the duty misfit relative to the given duty. For example, qatt = 100 with dh
        // fatt = 98 gives 0.02. A duty within the zero tolerance is scaled by sh instead, so the
        // division never uses a near-zero divisor.
        const double d = std::fabs(qatt(p)) > tol ? qatt(p) : sh;
        // The pre-increment appends after the rows already in fil.
        fil(++nfil) = (qatt(p) - dh * fatt(p)) / d;
    }
}

void EMBMFR(const std::int64_t& nstg, const std::int64_t& nc, const std::int64_t* nss_,
            const double* f_, const double* fc_, const Logical* nofeed_, const double* fh_,
            const double* q_, double* wl_, double* wv_, const Logical* kwl_, const Logical* kwv_,
            const std::int64_t* ncnt1, const std::int64_t* ncnt2, const std::int64_t* ncnt3,
            const std::int64_t* ncnt4, const double* kb_, const double* kba_, const double* kbb_,
            const double* tref_, const double* hla_, const double* hlb_, const double* hva_,
            const double* hvb_, const double* x_, const double* y_, double* t_, const double* l_,
            const double* v_, const double* rl_, const double* rv_, double* hl_, double* hv_,
            double* hig_, double* value_, double* evar_, std::int16_t* irn_, std::int16_t* icn_,
            double* erhs_, const double* xw1_, const std::int64_t* idx_,
            const std::int64_t* sectyp_, const std::int64_t* iqcal_, const std::int64_t* map,
            const std::int64_t* list, const std::int64_t* ptr, double* fatt_,
            const double* qatt_, const double* ts, const double* dts, const std::int64_t* kind_,
            const std::int64_t* dtype_, double* fil_, std::int64_t& nfil, const double* frac_,
            const std::int64_t* ispc_, const double* rw_, const std::int64_t* iwd_, const void*,
            double* wd_, const double* xwd_, const double* axwd_, const double* bxwd_,
            double* hxwd_, const std::int64_t& mode, const double* lnxw_, const double* kwc_,
            const double* kfw_, const std::int64_t* irwv_, const std::int64_t* iwork_,
            const double* rwork_, const Logical& lrwfix, const double* rwgiv_) {
    // All outputs are reset before the usability check, so a refused column leaves nfil at 0, no
    // imbalances and a misfit of 0.
    UU_MFRAC6.step_status = 0;
    nfil = 0;
    share_misfit = 0.0;
    stage_imbalances.clear();
    // This runs before the check, so the held-enthalpy request is taken even when the column is
    // then refused.
    const HeldEnthalpies held = take_held_enthalpy_request();
    if (!energy_column_usable("EMBMFR", nstg, nc, nss_)) {
        UU_MFRAC6.column_status = kStatusInitialisationFailed;
        return;
    }

    const Index nsec = DU_MFRC10.section_count;
    const Index natt = DU_MFRC10.attached_count;
    // The departure-model slots run stages first, then items, then sections; the head-liquid
    // departure of section k reads slot nstg + natt + k.
    const Index nslot = nstg + natt + nsec;

    const Vec<const std::int64_t> nss(nss_, nsec), sectyp(sectyp_, nsec);
    const Vec<const double> f(f_, nstg), fh(fh_, nstg), q(q_, nstg);
    const Mat<const double> fc(fc_, nc);
    const Vec<const Logical> nofeed(nofeed_, nstg), kwl(kwl_, nstg), kwv(kwv_, nstg);
    const Vec<double> wl(wl_, nstg), wv(wv_, nstg), t(t_, nstg), hl(hl_, nstg), hv(hv_, nstg);
    const Vec<const double> tref(tref_, nstg);
    const Vec<const double> hla(hla_, nslot), hlb(hlb_, nslot);
    const Mat<const double> x(x_, nstg, nc), y(y_, nstg, nc);
    const Vec<const double> l(l_, nstg), v(v_, nstg), rl(rl_, nstg), rv(rv_, nstg);
    const Mat<double> hig(hig_, nc, nstg + 1);
    // A read-only view of the same storage as hig. The relative enthalpies read it while column
    // nstg + 1 of hig is rewritten as scratch for the subcooled head liquid.
    const Mat<const double> higc(hig_, nc, nstg + 1);
    const Vec<double> value(value_), evar(evar_, 2 * nstg), erhs(erhs_);
    const Vec<std::int16_t> irn(irn_), icn(icn_);
    const Mat<const double> xw1(xw1_, nc, 1);
    const Vec<const std::int64_t> idx(idx_, nc), iqcal(iqcal_, nstg), mapv(map, natt);
    const Vec<double> fatt(fatt_, natt), fil(fil_);
    const Vec<const double> qatt(qatt_, natt), frac(frac_, natt);
    const Vec<const std::int64_t> kind(kind_, natt), dtype(dtype_, natt), ispc(ispc_, natt);
    const Vec<const double> rw(rw_, nstg);
    const Vec<const std::int64_t> iwd(iwd_, nstg);
    const Vec<double> wd(wd_), hxwd(hxwd_);
    const Mat<const double> xwd(xwd_, nc);

    const SectionSpecs specs = section_specs(nsec, iwork_, rwork_);

    // 1. Right-hand sides start from 0.
    std::fill_n(erhs_, std::max<std::int64_t>(DU_MFRAC1.energy_order, 0), 0.0);

    // 2. Side draws and the flow vector.
    for (Index j = 1; j <= nstg; ++j) {
        // EVAR holds V in its first nstg entries and L in the rest. Entry 1 is overwritten with
        // the top product D below.
        evar(j) = v(j);
        evar(nstg + j) = l(j);
        // The liquid side draw is the part of the stage's liquid that neither goes on nor leaves
        // in the water draw.
        if (kwl(j)) wl(j) = l(j) * (1.0 - rl(j)) * remaining_share(iwd, rw, j);
        // The water draw takes the share 1 - rw of the stage's liquid.
        if (iwd(j) > 0) wd(iwd(j)) = l(j) * (1.0 - rw(j));
        if (kwv(j)) wv(j) = v(j) * (1.0 - rv(j));
    }

    // 3. Top product and its vapour fraction.
    double rdv = 0.0;
    // This sets evar(1) to the top product from WL(1) and V(1), and rdv to its vapour fraction.
    // Column 1 of the energy rows therefore stands for D.
    top_product(wl(1), v(1), evar(1), rdv);
    DU_MFRAC7.top_vapour_fraction = rdv;

    // 4. Item flows.
    attached_item_flows(natt, nstg, map, dtype_, frac_, iwd_, rw_, l_, v_, rl_, rv_, fatt_);

    // 5. Stage temperatures from the base K-values, departures and ideal-gas
    //    enthalpies.
    stage_enthalpies(StagePropertyArrays{.nstg = nstg, .nc = nc, .idx = idx_, .kb = kb_,
                                         .kba = kba_, .kbb = kbb_, .tref = tref_, .x = x_,
                                         .y = y_, .hla = hla_, .hlb = hlb_, .hva = hva_,
                                         .hvb = hvb_, .iwd = iwd_, .xwd = xwd_, .axwd = axwd_,
                                         .bxwd = bxwd_, .rwork = rwork_, .t = t_, .hl = hl_,
                                         .hv = hv_, .hig = hig_, .hxwd = hxwd_},
                     false, held);

    // 6. Enthalpy scale and the free-water enthalpies of the head stage.
    const double sh = hv(1) - hl(1);
    // This comes after stage_enthalpies because it needs the recomputed head temperature t(1).
    head_free_water_enthalpies(t(1), tref(1), specs.tsec, specs.dtsec);

    // 7. Energy rows.
    const StreamModels models{
        .natt = natt, .nstg = nstg, .nc = nc, .nsec = nsec, .kind = kind_, .idx = idx_,
        .ts = ts, .dts = dts, .t = t_, .tref = tref_, .x = x_, .y = y_, .hla = hla_,
        .hlb = hlb_, .hva = hva_, .hvb = hvb_, .hl = hl_, .hv = hv_, .hig = hig_, .nss = nss_,
        .tsec = specs.tsec, .dtsec = specs.dtsec, .sflag = specs.sflag, .xwd = xwd_,
        .hxwd = hxwd_};
    const AttachmentTable table{natt, nstg, {ncnt1, ncnt2, ncnt3, ncnt4}, ptr, list, map};
    const RatioBasis basis{ItemRatio::of_remainder, frac_, rl_, rv_};
    const bool fw_mode = static_cast<bool>(DU_MFRC13.free_water_mode);
    const bool present = static_cast<bool>(DU_MFRC13.free_water_present);
    const bool water_to_stage2 = free_water_returns_to_stage2(nc, nsec, nss);
    const Index iw = free_water_position(nc);
    // nz counts triplets over all rows. feed_column counts feed stages in stage order, and it
    // picks the column of fc for each feed.
    Index nz = 0;
    Index feed_column = 0;

    for_each_section(nsec, nss, [&](Index k, const StageRange& sec) {
        const std::int64_t code = sectyp(k);
        // Decides which stages at the section's ends form no energy row.
        const SectionRowEnds ends = energy_row_ends(code, specs, k, sec);
        double tsub = 0.0;
        // A subcooled head liquid is looked for only in a non-empty section; when found, tsub
        // holds its temperature.
        const bool subcooled =
            !sec.empty() && specs.head_liquid_temperature(k, t(sec.first), tsub);

        for (Index j = sec.first; j <= sec.last; ++j) {
            // The count is made before the skip, so stages without an energy row still advance the
            // feed column, keeping it aligned with fc.
            if (!nofeed(j)) ++feed_column;
            if (ends.skips(sec, j) || iqcal(j) != 0) continue;
            // The rows start at nfil = 0 and one imbalance is pushed per row, so imbalance k lines
            // up with row k + 1.
            const Index r = ++nfil;
            stage_imbalances.push_back({j, 0.0, l(j) + v(j)});
            erhs(r) = 0.0;
            // Appends one triplet in row r. The int16_t casts hold because the entry checks bound
            // rows and columns by 32767.
            const auto entry = [&](Index col, double val) {
                ++nz;
                value(nz) = val;
                irn(nz) = static_cast<std::int16_t>(r);
                icn(nz) = static_cast<std::int16_t>(col);
            };
            const auto item_duty = [&](Index p) {
                // Only items whose duty is given put their duty on the right-hand side, as qatt /
                // sh.
                if (duty_is_given(kind(p))) erhs(r) -= qatt(p) / sh;
            };
            // The relative enthalpy of a stream entering stage j, scaled by SH.
            // An inflow enters the row as +e on its flow variable, its known
            // draws as +e WL (or WV) on the right-hand side.
            const auto relative = [&](double h, const Composition& z, Index column) {
                return relative_enthalpy(h, hl(j), z, nc, higc, column, j) / sh;
            };

            // Free water of the head stage.
            if (present && j == 1) erhs(r) = free_water_stage1_term(hl(1)) / sh;

            // Vapour leaving.
            entry(j, (hl(j) - hv(j)) / sh * (j == 1 ? rdv : 1.0));

            // Vapour from below.
            if (j < sec.last) {
                // Vapour enters from below only inside the same section, so the last stage of a
                // section gets none.
                const double e = relative(hv(j + 1), Composition::row(y, j + 1), j + 1);
                entry(j + 1, e);
                // V(j + 1) includes the vapour side draw, and the known draw's share goes onto the
                // right-hand side.
                if (kwv(j + 1)) erhs(r) += e * wv(j + 1);
            }

            // Vapour items.
            for_each_entering(table, 2, j, basis, [&](const AttachedItem& it) {
                const Index s = it.draw_stage;
                const DrawnStream d = drawn_stream(models, s, it.item, true, 0, true);
                const double e = relative(d.state.h, d.z, d.state.column);
                entry(s, e);
                if (kwv(s)) erhs(r) += e * wv(s);
                item_duty(it.item);
            });

            // Liquid from above.
            if (j > sec.first) {
                double e = 0.0;
                const Index a = sec.first;
                // The section's second stage receives the subcooled head liquid. Its ideal-gas
                // enthalpies at tsub go into scratch column nstg + 1, and its departure comes from
                // section slot nstg + natt + k.
                if (j == a + 1 && subcooled) {
                    if (nc > 0) ideal_gas_enthalpies_at(tsub, nc, idx_, &hig(1, nstg + 1));
                    // In free-water mode, the first section's head liquid is taken without its
                    // free water (xw1).
                    const Composition z = k == 1 && fw_mode ? Composition::column(xw1, 1)
                                                            : Composition::row(x, a);
                    const double hsub = head_liquid_departure(z, nc, idx, hla, hlb,
                                                              nstg + natt + k, tsub, tref(1));
                    e = relative(hsub, z, nstg + 1);
                } else if (iwd(j - 1) > 0) {
                    const Index qd = iwd(j - 1);
                    e = relative(hxwd(qd), Composition::column(xwd, qd), j - 1);
                } else {
                    e = relative(hl(j - 1), Composition::row(x, j - 1), j - 1);
                }
                // For stage 2, the head's liquid draw enters through the liquid part (1 - rdv) of
                // D rather than through WL(1). This is why the WL term below skips j = 2.
                if (j == 2) entry(1, -(1.0 - rdv) * e);
                // The liquid flow variable counts only the share left after the draw stage's water
                // draw.
                entry(nstg + j - 1, e * remaining_share(iwd, rw, j - 1));
                if (kwl(j - 1) && j != 2) erhs(r) += e * wl(j - 1);
                if (j == 2 && water_to_stage2)
                    erhs(r) += free_water_stage2_term(hl(2), higc(iw, 2), e * sh) / sh;
            }

            // Liquid items: the liquid the draw stage passes on, after its
            // water draw.
            for_each_entering(table, 1, j, basis, [&](const AttachedItem& it) {
                const Index s = it.draw_stage;
                const DrawnStream d = drawn_stream(models, s, it.item, false, iwd(s), true);
                const double e = relative(d.state.h, d.z, d.state.column);
                // A liquid item passes on the draw stage's liquid after its water draw, so its
                // coefficient carries the same remaining share.
                entry(nstg + s, e * remaining_share(iwd, rw, s));
                if (kwl(s)) erhs(r) += e * wl(s);
                item_duty(it.item);
            });

            // Shares of liquid draws.
            for_each_entering(table, 3, j, basis, [&](const AttachedItem& it) {
                const Index s = it.draw_stage;
                const DrawnStream d = drawn_stream(models, s, it.item, false, iwd(s), true);
                // Draw shares are known flows: ratio times the side draw, all on the right-hand
                // side.
                erhs(r) -= relative(d.state.h, d.z, d.state.column) * it.ratio * wl(s);
                item_duty(it.item);
            });

            // Shares of vapour draws.
            for_each_entering(table, 4, j, basis, [&](const AttachedItem& it) {
                const Index s = it.draw_stage;
                const DrawnStream d = drawn_stream(models, s, it.item, true, 0, true);
                erhs(r) -= relative(d.state.h, d.z, d.state.column) * it.ratio * wv(s);
                item_duty(it.item);
            });

            // The stage heat is taken from the right-hand side. The feed term uses the feed_column
            // counted above.
            erhs(r) -= q(j) / sh;
            if (!nofeed(j))
                erhs(r) += feed_term(f(j), fh(j), hl(j), fc, feed_column, nc, higc, j) / sh;
        }
    });

    // 8. Residuals of the energy rows.
    for (Index e = 1; e <= nz; ++e) erhs(irn(e)) -= value(e) * evar(icn(e));
    // Dividing by the total feed flow puts every energy residual on the column's feed scale.
    const double sf = DU_MFRAC7.total_feed_flow;
    for (Index r = 1; r <= nfil; ++r) fil(r) = erhs(r) / sf;
    // The imbalance is taken before the flow scaling; k + 1 is the row of imbalance k, since rows
    // were numbered from 1 in push order.
    for (std::size_t k = 0; k < stage_imbalances.size(); ++k)
        stage_imbalances[k].imbalance = std::fabs(erhs(static_cast<Index>(k) + 1));

    // 9. Duty-spec rows: the given duty against the enthalpy change
    //    between the draw and the return of the item.
    duty_spec_rows(models, map, dtype_, ispc_, iwd_, qatt_, fatt_, sh, fil_, nfil);

    // 10. Water-draw rows of the profile formulation. Rows that need the
    //     free-water component cannot be formed without one.
    if (!DU_MFRC13.profile_formulation || (mode != 2 && mode != 3)) return;
    // These views are formed only in modes 2 and 3 of the profile formulation.
    const Vec<const double> lnxw(lnxw_), kfw(kfw_, nstg), rwgiv(rwgiv_, nstg);
    const Mat<const double> kwc(kwc_, nc, nstg);
    const Vec<const std::int64_t> irwv(irwv_, nstg);
    bool missing_water = false;
    for (Index j = 1; j <= nstg; ++j) {
        if (mode == 2) {
            const Index qd = iwd(j);
            if (qd <= 0) continue;
            // Without a free-water component, a water-draw stage forms no row. Fewer rows follow,
            // and the warning after the loop reports it.
            if (iw < 1) {
                missing_water = true;
                continue;
            }
            // This is zero when the remaining liquid's water fraction meets its target. For
            // example, xwd = 0.02 against a target of ln 0.01 gives ln 2 ≈ 0.693.
            fil(++nfil) = std::log(xwd(iw, qd) / std::exp(lnxw(qd)));
        } else {
            if (irwv(j) == 0) continue;
            // With fixed fractions the row only holds rw at its given value, and no free-water
            // component is needed.
            if (lrwfix) {
                fil(++nfil) = rw(j) - rwgiv(j);
                continue;
            }
            if (iw < 1) {
                missing_water = true;
                continue;
            }
            // xs is the water fraction at saturation, the free-water K-value over the component's
            // K-value.
            const double xs = kfw(j) / kwc(iw, j);
            // A stage with a water draw holds its remaining liquid's water at saturation.
            if (iwd(j) > 0) {
                fil(++nfil) = std::log(xwd(iw, iwd(j)) / xs);
                continue;
            }
            // The stage's organic share R of its liquid: either free water
            // stands (a = 1 - R > 0) beside an organic liquid saturated with
            // water (b = 0, R the share that puts the rest of the water at
            // its solubility), or there is none (a = 0) and the liquid is
            // at or below saturation (b >= 0). The row is the complementarity
            // of a and b, smooth but at a = b = 0; near saturation with no
            // free water, the plain R - (1 - x) / (1 - xs) asked for R > 1.
            const double a = 1.0 - rw(j), b = (x(j, iw) - 1.0) / (xs - 1.0) - rw(j);
            // This is zero exactly when a ≥ 0, b ≥ 0 and one of them is 0. For example, a = 0.3
            // with b = 0 gives 0.3 - 0.3 = 0, while a = b = 0.1 gives 0.1414 - 0.2 ≈ -0.059.
            fil(++nfil) = std::hypot(a, b) - a - b;
            // The misfit is the row's residual over xs, kept as the largest over this call's rows;
            // a non-positive xs adds nothing.
            if (xs > 0.0) share_misfit = std::max(share_misfit, std::fabs(fil(nfil)) / xs);
        }
    }
    // Written at most once per call, after all stages are checked.
    if (missing_water && message_wanted("EMBMFR", Severity::warning, 2))
        write_message({" THE COLUMN HAS WATER DRAWS BUT NO FREE-WATER COMPONENT:",
                       " THE WATER-DRAW EQUATIONS ARE LEFT OUT."});
}

}  // namespace ducol
