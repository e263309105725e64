#include "inside/energy_newton.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

#include "common/data_area.h"
#include "common/debug_print.h"
#include "common/output.h"
#include "common/scratch.h"
#include "common/views.h"
#include "blocks/driver.h"
#include "blocks/inside.h"
#include "inside/column_terms.h"
#include "inside/energy_newton_post.h"
#include "inside/energy_residuals.h"
#include "inside/energy_rows.h"
#include "inside/stream_enthalpy.h"
#include "blocks/models.h"
#include "models/stage_model.h"
#include "services/dms.h"
#include "services/tpsr.h"
#include "services/uu.h"
#include "services/zmth.h"

namespace ducol {

namespace {

// The pivot threshold of the analysis.
constexpr double kPivotThreshold = 0.1;

}  // namespace

bool energy_step_usable(std::int64_t nstg, std::int64_t nc, const std::int64_t* nss_,
                        const std::int64_t* sectyp_, const std::int64_t* map) {
    if (!energy_column_usable("EMBSFR", nstg, nc, nss_)) return false;
    const Index nsec = DU_MFRC10.section_count;
    const Index natt = DU_MFRC10.attached_count;
    const Vec<const std::int64_t> nss(nss_, nsec), sectyp(sectyp_, nsec);
    const Mfrc18Block& adj = DU_MFRC18;

    // The section rates the head rows and the end rows read.
    const std::int64_t code1 = sectyp(1);
    const std::int64_t c1 = code1 > 10 ? code1 - 10 : code1;
    bool needs_top = code1 >= 10;
    bool needs_reflux = code1 != 8 && c1 == 3;
    for (Index k = 2; k <= nsec; ++k) {
        needs_top = needs_top || code_in(sectyp(k), {12, 13, 14});
        needs_reflux = needs_reflux || code_in(sectyp(k), {3, 13});
    }

    const auto stage_in_column = [&](std::int64_t s) { return s >= 1 && s <= nstg; };
    const Vec<const std::int64_t> mapv(map, natt);

    std::string problem;
    if (nss(1) < 1) {
        problem = " THE FIRST COLUMN SECTION HAS NO STAGES.";
    } else if (adj.adjusted_count < 0 ||
               DU_MFRAC1.energy_order != 2 * nstg + adj.adjusted_count) {
        problem = " THE ORDER " + std::to_string(DU_MFRAC1.energy_order) +
                  " OF THE ENERGY EQUATIONS IS NOT 2 NSTG + NADJ = " +
                  std::to_string(2 * nstg + adj.adjusted_count) + ".";
    } else if (adj.adjusted_count > 0 &&
               std::min({adj.liquid_draw_counts, adj.liquid_draw_offsets, adj.liquid_draw_lists,
                         adj.vapour_draw_counts, adj.vapour_draw_offsets, adj.vapour_draw_lists,
                         adj.adjusted_streams}) < 1) {
        problem = " THE ADJUSTED VARIABLES ARE NOT LOCATED IN THE WORK ARRAYS.";
    } else if ((needs_top && DU_MFRC17.distillate_targets_mole < 1) ||
               (needs_reflux && DU_MFRC17.top_liquid_targets_mole < 1)) {
        problem = " THE SECTION FLOW SPECIFICATIONS ARE NOT LOCATED IN THE WORK ARRAYS.";
    }
    for (Index p = 1; problem.empty() && p <= natt; ++p)
        if (!stage_in_column(mapv(p)))
            problem = " ATTACHED STREAM " + std::to_string(p) +
                      " IS DRAWN FROM NO STAGE OF THE COLUMN.";
    if (problem.empty() && adj.adjusted_count > 0) {
        const Vec<std::int64_t> streams = iwork(adj.adjusted_streams, adj.adjusted_count);
        for (Index i = 1; i <= adj.adjusted_count; ++i)
            if (streams(i) < 1 || streams(i) > natt)
                problem = " ADJUSTED VARIABLE " + std::to_string(i) + " NAMES NO ATTACHED STREAM.";
    }
    // The flow ratios that give rows: every one of the first group, those of
    // the second group whose ratio is not below the tolerance.
    const Mfrc20Block& ratios = DU_MFRC20;
    const Index first_group = std::max<Index>(ratios.ratio_count, 0);
    const Index nratio = first_group + std::max<Index>(DU_MFRC22.extra_ratio_count, 0);
    if (problem.empty() && nratio > 0) {
        if (std::min({ratios.ratio_targets_mole, ratios.numerator_stages,
                      ratios.denominator_stages, ratios.numerator_phases,
                      ratios.denominator_phases}) < 1) {
            problem = " THE FLOW-RATIO SPECIFICATIONS ARE NOT LOCATED IN THE WORK ARRAYS.";
        } else {
            const Vec<double> ratio = rwork(ratios.ratio_targets_mole);
            const Vec<std::int64_t> s1 = iwork(ratios.numerator_stages),
                                    s2 = iwork(ratios.denominator_stages);
            for (Index n = 1; n <= nratio; ++n) {
                if (n > first_group && ratio(n) < zero_tolerance()) continue;
                if (!stage_in_column(s1(n)) || !stage_in_column(s2(n)))
                    problem = " FLOW-RATIO SPEC " + std::to_string(n) +
                              " NAMES NO STAGE OF THE COLUMN.";
            }
        }
    }
    if (problem.empty()) return true;
    if (message_wanted("EMBSFR", Severity::input_error, 2))
        write_message({problem, " THE ENERGY BALANCE STEP IS NOT TAKEN."});
    return false;
}

namespace {

// The caller's arrays of one step and the pieces of the step that work on
// them.
struct EnergyStep {
    Index nstg, nc, nsec, natt, nadj, order;
    EnergyStepColumn col;     // what the rows read; its hl, hv, hig are the step's own outputs
    Vec<double> t, l, v, wl, wv, hl, hv, hxwd, fatt, rhs;
    Vec<const double> kb, kba, kbb, tref, hla, hlb, hva, hvb, axwd, bxwd, qatt;
    Vec<const std::int64_t> iwd, map, kind, dtype, ltot, vtot;
    Vec<const std::int64_t> iwork;
    Vec<const double> rwork;

    // The temperatures, draws and attached-stream flows the step received; a
    // second attempt starts from them.
    std::optional<RealScratch> entry_state;

    void keep_entry_state() {
        entry_state.emplace(3 * nstg + std::max<Index>(natt, 1));
        const Vec<double> e = entry_state->vec();
        for (Index j = 1; j <= nstg; ++j) {
            e(j) = t(j);
            e(nstg + j) = wl(j);
            e(2 * nstg + j) = wv(j);
        }
        for (Index p = 1; p <= natt; ++p) e(3 * nstg + p) = fatt(p);
    }

    void restore_entry_state() {
        const Vec<double> e = entry_state->vec();
        for (Index j = 1; j <= nstg; ++j) {
            t(j) = e(j);
            wl(j) = e(nstg + j);
            wv(j) = e(2 * nstg + j);
        }
        for (Index p = 1; p <= natt; ++p) fatt(p) = e(3 * nstg + p);
    }

    // Stage temperatures from the base K-values (a given temperature is
    // kept), the stage departures, the ideal-gas enthalpies of every stage and
    // the departures of the liquids left after the water draws.
    void stage_properties() {
        stage_enthalpies(StagePropertyArrays{.nstg = nstg, .nc = nc, .idx = col.idx,
                                             .kb = kb.data(), .kba = kba.data(),
                                             .kbb = kbb.data(), .tref = tref.data(),
                                             .x = col.x, .y = col.y, .hla = hla.data(),
                                             .hlb = hlb.data(), .hva = hva.data(),
                                             .hvb = hvb.data(), .iwd = iwd.data(),
                                             .xwd = col.xwd, .axwd = axwd.data(),
                                             .bxwd = bxwd.data(), .rwork = rwork.data(),
                                             .t = t.data(), .hl = hl.data(), .hv = hv.data(),
                                             .hig = col.hig, .hxwd = hxwd.data()},
                         true);
    }

    // Attached streams whose duty is given: the flow that carries the duty
    // between the draw and the return state, added to the draw of the draw
    // stage. A quotient that is not a finite positive number gives the
    // tolerance.
    void duty_given_streams() {
        const StreamModels models = stream_models();
        const double tol = zero_tolerance();
        for (Index n = 1; n <= natt; ++n) {
            if (kind(n) < 4) continue;
            const Index s = map(n);
            const bool liquid = dtype(n) == 1 || dtype(n) == 3;
            const double dh = return_change(models, s, n, liquid, liquid ? iwd(s) : 0, false).dh;
            const double quotient = qatt(n) / dh;
            const double flow = std::isfinite(quotient) ? std::max(quotient, tol) : tol;
            fatt(n) = flow;
            if (liquid)
                wl(s) += flow;
            else
                wv(s) += flow;
        }
    }

    // The enthalpy scale and the free-water enthalpies of the head stage
    // (words 10 to 13 of DU_MFRC12).
    double scale_and_free_water() {
        head_free_water_enthalpies(t(1), tref(1), col.tsec, col.dtsec);
        return hv(1) - hl(1);
    }

    StreamModels stream_models() const {
        return StreamModels{.natt = natt, .nstg = nstg, .nc = nc, .nsec = nsec,
                            .kind = col.kind, .idx = col.idx, .ts = col.ts, .dts = col.dts,
                            .t = col.t, .tref = col.tref, .x = col.x, .y = col.y,
                            .hla = col.hla, .hlb = col.hlb, .hva = col.hva, .hvb = col.hvb,
                            .hl = col.hl, .hv = col.hv, .hig = col.hig, .nss = col.nss,
                            .tsec = col.tsec, .dtsec = col.dtsec, .sflag = col.sflag,
                            .xwd = col.xwd, .hxwd = col.hxwd};
    }

    // The new flows from the solution in RHS: D, V(2..NSTG), L(1..NSTG) and
    // the adjusted flows. A flow at or below the tolerance is replaced by a
    // fallback close to the old flow, and counted.
    void update_flows(bool lfloor) {
        const double tol = zero_tolerance();
        const std::int64_t outside = DU_MFRAC1.outside_iteration;
        double factor = DU_MFRAC3.min_energy_step_factor;
        if (outside >= 2)
            factor = std::max(0.95, factor);
        else if (DU_MFRAC1.inside_iteration >= 6 && outside == 1)
            factor = std::max(0.85, factor);

        const double sf = DU_MFRAC7.total_feed_flow;
        const double lowest = lfloor && DU_MFRAC5.fresh_start ? 0.001 * sf : tol;
        const bool skip_given = DU_MFRAC2.initialisation_mode == 2 && outside < 1;
        const bool whole_draws_act = DU_MFRAC2.draw_mode != 2;
        const double* const prev_l = DU_MFRC21.previous_liquid >= 1
                                         ? rwork.at(DU_MFRC21.previous_liquid) : nullptr;
        const double* const prev_v = DU_MFRC21.previous_vapour >= 1
                                         ? rwork.at(DU_MFRC21.previous_vapour) : nullptr;
        const auto earlier = [&](const double* p, Index j) {
            return p != nullptr ? Vec<const double>(p, nstg)(j) : 0.0;
        };
        // The fallback of a flow that the step drives to zero or below.
        const auto fallback = [&](double old, double draw, double prev) {
            if (old >= rmiss()) return 0.001 * sf;
            const double g = prev > 0.0 ? prev + factor * (old - prev) : 0.0;
            return std::max({draw, draw + factor * (old - draw), g, lowest});
        };
        // A solution value that is not above the tolerance (a NaN included)
        // is not taken.
        const auto usable = [&](double flow) { return flow > tol; };

        // A top liquid below the tolerance counts every stage.
        Index count = rhs(nstg + 1) >= tol ? 0 : nstg;
        for (Index j = 1; j <= nstg; ++j) {
            const double lo = l(j), vo = v(j);
            // Both flows given: the stage keeps them. The given stage-1
            // vapour is only the top product's vapour part (0 under a total
            // condenser), which the split below takes for D, so the D solved
            // in RHS(1) is dropped and the stage-1 draw fraction starts at 0.1.
            // From the solved D, four columns of the convergence sets fail
            // (inside loops that stop on a bound or stop moving): kept so.
            if (skip_given && given(lo) && given(vo)) continue;
            const double vn = rhs(j), ln = rhs(nstg + j);
            const double vf = fallback(vo, wv(j), earlier(prev_v, j));
            const double lf = fallback(lo, wl(j), earlier(prev_l, j));
            if (!usable(ln)) ++count;
            if (!usable(vn) && j > 1) ++count;
            v(j) = usable(vn) ? vn : vf;
            l(j) = usable(ln) ? ln : lf;
            if (whole_draws_act) {
                if (ltot(j) == 2) wl(j) = l(j);
                if (vtot(j) == 2) wv(j) = v(j);
            }
        }
        UU_MFRAC6.stagnation_count = count;
        if (count != 0) {
            UU_MFRAC6.step_status = -1;
            if (TPSR_MFRAC4.energy_equations > 5) {
                const TextPair title = TextPair::of("EMBSFR");
                DU_VPRINT(title.w, rhs.at(nstg + 1), nstg, 3);
                DU_VPRINT(title.w, rhs.at(1), nstg, 4);
            }
        }

        // The adjusted flows enlarge the draws of their draw stages as solved.
        if (nadj > 0) {
            const Vec<std::int64_t> streams = ducol::iwork(DU_MFRC18.adjusted_streams, nadj);
            for (Index i = 1; i <= nadj; ++i) {
                const Index n = streams(i);
                const Index s = map(n);
                fatt(n) = rhs(2 * nstg + i);
                if (dtype(n) == 3) wl(s) += fatt(n);
                if (dtype(n) == 4) wv(s) += fatt(n);
            }
        }

        // The top product D splits into its vapour and liquid parts.
        const double rdv = DU_MFRAC7.top_vapour_fraction;
        DU_MFRAC7.top_vapour_flow = v(1);
        DU_MFRAC7.top_liquid_flow = l(1);
        wl(1) = (1.0 - rdv) * v(1);
        v(1) = rdv * v(1);
    }
};

enum class Outcome { solved, failed, start_again };

void write_entry_count_line(Index nz, Index maximum) {
    write_formatted(diagnostic_unit(),
                    "(' NUMBER OF NONZERO (',I3,') IS GREATER THAN MAXIMUM (',I3,')')",
                    {nz, maximum});
}

// The rows against the caller's arrays: the entries against the maximum,
// the rows against the order.
bool system_fits(const TripletList& triplets, Index order) {
    bool fits = true;
    if (!triplets.entries_fit()) {
        write_entry_count_line(triplets.entries(), DU_MFRAC1.max_nonzeros);
        fits = false;
    }
    if (!triplets.rows_fit()) {
        write_formatted(diagnostic_unit(),
                        "(' NUMBER OF EQUATIONS (',I6,') IS GREATER THAN THE ORDER (',I6,')')",
                        {triplets.rows(), order});
        fits = false;
    }
    return fits;
}

}  // namespace

}  // namespace ducol

extern "C" void DU_EMBSFR(
    const std::int64_t& nstg, const std::int64_t& nc, const std::int64_t* nss,
    const double* f, const double* fc, const ducol::Logical* nofeed, const double* fh, double* q,
    double* wl, double* wv, const ducol::Logical* kwl, const ducol::Logical* kwv,
    const std::int64_t* ncnt1, const std::int64_t* ncnt2, const std::int64_t* ncnt3,
    const std::int64_t* ncnt4, const double* kb, const double* kba, const double* kbb,
    const double* tref, const double* hla, const double* hlb, const double* hva,
    const double* hvb, const double* x, const double* y, double* t, double* l, double* v,
    double* rl, double* rv, double* s, double* lns, double* sr, double* srl,
    const double* bspec, double* hl, double* hv, double* hig, double* value, std::int16_t* irn,
    std::int16_t* icn, std::int64_t* ikeep, std::int64_t* iw, double* w, std::int16_t* irow,
    std::int16_t* icol, double* rhs, const double* xw1, const std::int64_t* idx,
    const std::int64_t* sectyp, const double* lspec, const double* vspec,
    const std::int64_t* iqcal, const std::int64_t* map, const std::int64_t* list,
    const std::int64_t* ptr, double* fatt, double* qatt, const double* ts, const double* dts,
    const std::int64_t* kind, const std::int64_t* dtype, double* rlvpa, double* rlprod,
    double* rvprod, double* sb, const double* lmark, const double* vmark,
    const std::int64_t* ltot, const std::int64_t* vtot, const double* rw,
    const std::int64_t* iwd, const void* unused74, const void* unused75, const double* xwd,
    const double* axwd, const double* bxwd, double* hxwd, const std::int64_t* iwork,
    const double* rwork, const ducol::Logical& lfloor) {
    using namespace ducol;
    if (!energy_step_usable(nstg, nc, nss, sectyp, map)) {
        UU_MFRAC6.column_status = kStatusFactorisationFailed;
        return;
    }

    const Index nsec = DU_MFRC10.section_count;
    const Index natt = DU_MFRC10.attached_count;
    const Index nadj = DU_MFRC18.adjusted_count;
    const Index n = DU_MFRAC1.energy_order;
    const Index nslot = nstg + natt + nsec;
    const SectionSpecs specs = section_specs(nsec, iwork, rwork);

    EnergyStep step{
        .nstg = nstg, .nc = nc, .nsec = nsec, .natt = natt, .nadj = nadj, .order = n,
        .col = {.nstg = nstg, .nc = nc, .nsec = nsec, .natt = natt, .nss = nss,
                .sectyp = sectyp, .bspec = bspec, .lspec = lspec, .vspec = vspec,
                .iqcal = iqcal, .ltot = ltot, .vtot = vtot, .rw = rw, .iwd = iwd, .f = f,
                .fc = fc, .nofeed = nofeed, .fh = fh, .q = q, .wl = wl, .wv = wv, .kwl = kwl,
                .kwv = kwv, .ncnt = {ncnt1, ncnt2, ncnt3, ncnt4}, .ptr = ptr, .list = list,
                .map = map, .fatt = fatt, .qatt = qatt, .kind = kind, .ts = ts, .dts = dts,
                .x = x, .y = y, .t = t, .tref = tref, .hla = hla, .hlb = hlb, .hva = hva,
                .hvb = hvb, .hl = hl, .hv = hv, .hig = hig, .xw1 = xw1, .idx = idx, .xwd = xwd,
                .hxwd = hxwd, .tsec = specs.tsec, .dtsec = specs.dtsec, .sflag = specs.sflag,
                .sh = 0.0, .rdv = DU_MFRAC7.top_vapour_fraction},
        .t = {t, nstg}, .l = {l, nstg}, .v = {v, nstg}, .wl = {wl, nstg}, .wv = {wv, nstg},
        .hl = {hl, nstg}, .hv = {hv, nstg}, .hxwd = {hxwd}, .fatt = {fatt, natt},
        .rhs = {rhs, n}, .kb = {kb, nstg}, .kba = {kba, nstg}, .kbb = {kbb, nstg},
        .tref = {tref, nstg}, .hla = {hla, nslot}, .hlb = {hlb, nslot}, .hva = {hva, nslot},
        .hvb = {hvb, nslot}, .axwd = {axwd}, .bxwd = {bxwd}, .qatt = {qatt, natt},
        .iwd = {iwd, nstg}, .map = {map, natt}, .kind = {kind, natt}, .dtype = {dtype, natt},
        .ltot = {ltot, nstg}, .vtot = {vtot, nstg}, .iwork = {iwork}, .rwork = {rwork},
        .entry_state = {}};

    // The outside counter chooses between analysis and refactorisation.
    const std::int64_t outside = DU_MFRAC1.outside_iteration;
    bool analyse = outside > -2 && outside < 2;
    if (!analyse) step.keep_entry_state();

    for (bool first_attempt = true;; first_attempt = false) {
        if (!first_attempt) step.restore_entry_state();

        // Controls of the sparse LU: its messages go to the diagnostic file,
        // no block-triangular preordering.
        ZMTH_MA28ED.error_unit = UnitWord{DMS_GLOBAL.diagnostic_unit, DMS_GLOBAL.word5_rest};
        ZMTH_MA28ED.warning_unit = ZMTH_MA28ED.error_unit;
        ZMTH_MA28ED.block_triangular = kFalse;
        UU_MFRAC6.step_status = 0;
        for (Index i = 1; i <= n; ++i) step.rhs(i) = 0.0;

        step.stage_properties();
        step.duty_given_streams();
        step.col.sh = step.scale_and_free_water();

        TripletList triplets(value, irow, icol, DU_MFRAC1.max_nonzeros, n);
        assemble_energy_rows(step.col, triplets, rhs, n);
        if (!system_fits(triplets, n)) {
            UU_MFRAC6.column_status = kStatusFactorisationFailed;
            return;
        }
        const std::int64_t nz = triplets.entries();
        std::int64_t iflag = 0;

        if (!analyse) {
            ZMTH_MA28BD(n, nz, value, DU_MFRAC1.licn, irow, icol, icn, ikeep, iw, w, iflag);
            if (iflag != kMa28Ok && iflag != kMa28DuplicatesSummed) {
                // The factors do not fit the system: start again from what
                // the step received, with an analysis.
                analyse = true;
                continue;
            }
        } else {
            // The analysis may use 4 NZ words of VALUE and ICN and 2 NZ of
            // IRN: the lengths only grow, and the block keeps them. The
            // caller's arrays hold 4 and 2 times the maximum entry count,
            // which system_fits has checked NZ against.
            DU_MFRAC1.licn = std::max(DU_MFRAC1.licn, 4 * nz);
            DU_MFRAC1.lirn = std::max(DU_MFRAC1.lirn, 2 * nz);
            std::copy(irow, irow + nz, irn);
            std::copy(icol, icol + nz, icn);
            static const double u = kPivotThreshold;
            ZMTH_MA28AD(n, nz, value, DU_MFRAC1.licn, irn, DU_MFRAC1.lirn, icn, u, ikeep, iw, w,
                        iflag);
            if (iflag == kMa28DuplicatesSummed) iflag = kMa28Ok;
            if (iflag > 0) UU_MFRAC6.step_status = 1;
            if (iflag < 0) {
                write_formatted(diagnostic_unit(),
                                "(' DECOMPOSITION FAILED, ERROR CODE = ',I3/"
                                "' CHECK PROBLEM SPECIFICATION')",
                                {iflag});
                UU_MFRAC6.column_status = kStatusFactorisationFailed;
                return;
            }
        }
        break;
    }

    static const std::int64_t solve_system = 1;
    ZMTH_MA28CD(n, value, DU_MFRAC1.licn, icn, ikeep, rhs, w, solve_system);
    step.update_flows(static_cast<bool>(lfloor));

    EMBSFP(nstg, nc, nss, f, fc, nofeed, fh, q, wl, wv, kwl, kwv, ncnt1, ncnt2, ncnt3, ncnt4, kb,
           kba, kbb, tref, hla, hlb, hva, hvb, x, y, t, l, v, rl, rv, s, lns, sr, srl, bspec, hl,
           hv, hig, value, irn, icn, ikeep, iw, xw1, irow, icol, rhs, sb, idx, sectyp, lspec,
           vspec, iqcal, map, list, ptr, fatt, qatt, ts, dts, kind, dtype, rlvpa, rlprod, rvprod,
           lmark, vmark, ltot, vtot, rw, iwd, unused74, unused75, xwd, axwd, bxwd, hxwd, iwork,
           rwork);
}
