#include "inside/energy_newton_post.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "common/attachments.h"
#include "common/data_area.h"
#include "common/debug_print.h"
#include "common/views.h"
#include "driver/control_blocks.h"
#include "inside/blocks.h"
#include "inside/column_terms.h"
#include "inside/stream_enthalpy.h"
#include "models/blocks.h"
#include "services/tpsr.h"

namespace ducol {

namespace {

bool in_set(std::int64_t code, std::initializer_list<std::int64_t> set) {
    return std::find(set.begin(), set.end(), code) != set.end();
}

// Bounds of the stripping factors of stages without liquid or without
// vapour: wide once the outside loop runs, narrow before.
struct StrippingBounds {
    double smin, smax;
};
StrippingBounds stripping_bounds() {
    return DU_MFRAC1.outside_iteration <= 0 ? StrippingBounds{1.0e-3, 1.0e3}
                                            : StrippingBounds{1.0e-10, 1.0e10};
}

constexpr double kProductRatioFloor = 1.0e-5;

}  // namespace

void EMBSFP(const std::int64_t& nstg, const std::int64_t& nc, const std::int64_t* nss_,
            const double* f_, const double* fc_, const Logical* nofeed_, const double* fh_,
            double* q_, const double* wl_, const double* wv_, const Logical*, const Logical*,
            const std::int64_t* ncnt1, const std::int64_t* ncnt2, const std::int64_t* ncnt3,
            const std::int64_t* ncnt4, const double* kb_, const double*, const double*,
            const double* tref_, const double* hla_, const double* hlb_, const double* hva_,
            const double* hvb_, const double* x_, const double* y_, const double* t_,
            const double* l_, const double* v_, double* rl_, double* rv_, double* s_,
            double* lns_, double* sr_, double* srl_, const double*, const double* hl_,
            const double* hv_, double* hig_, const double*, const std::int16_t*,
            const std::int16_t*, const std::int64_t*, const std::int64_t*, const double* xw1_,
            const std::int16_t*, const std::int16_t*, const double*, double* sb_,
            const std::int64_t* idx_, const std::int64_t* sectyp_, const double*, const double*,
            const std::int64_t* iqcal_, const std::int64_t* map, const std::int64_t* list,
            const std::int64_t* ptr, const double* fatt_, double* qatt_, const double* ts,
            const double* dts, const std::int64_t* kind_, const std::int64_t* dtype_,
            double* rlvpa_, double* rlprod_, double* rvprod_, const double* lmark_,
            const double* vmark_, const std::int64_t* ltot_, const std::int64_t* vtot_,
            const double* rw_, const std::int64_t* iwd_, const void*, const void*,
            const double* xwd_, const double*, const double*, const double* hxwd_,
            const std::int64_t* iwork_, const double* rwork_) {
    const Index nsec = DU_MFRC10.section_count;
    const Index natt = DU_MFRC10.attached_count;
    const Index nslot = nstg + natt + nsec;
    const double eps = zero_tolerance();
    const double rdv = DU_MFRAC7.top_vapour_fraction;

    const Vec<const std::int64_t> nss(nss_, nsec), sectyp(sectyp_, nsec);
    const Vec<const double> f(f_, nstg), fh(fh_, nstg), wl(wl_, nstg), wv(wv_, nstg);
    const Mat<const double> fc(fc_, nc);
    const Vec<const Logical> nofeed(nofeed_, nstg);
    const Vec<double> q(q_, nstg);
    const Vec<const double> kb(kb_, nstg), tref(tref_, nstg), t(t_, nstg), l(l_, nstg),
        v(v_, nstg);
    const Vec<const double> hla(hla_, nslot), hlb(hlb_, nslot);
    const Mat<const double> x(x_, nstg, nc), y(y_, nstg, nc);
    const Vec<double> rl(rl_, nstg), rv(rv_, nstg), s(s_, nstg), lns(lns_, nstg),
        sr(sr_, nstg), srl(srl_, nstg), sb(sb_, nsec);
    const Vec<const double> hl(hl_, nstg), hv(hv_, nstg);
    const Mat<double> hig(hig_, nc, nstg + 1);
    const Mat<const double> higc(hig_, nc, nstg + 1);
    const Mat<const double> xw1(xw1_, nc, 1);
    const Vec<const std::int64_t> idx(idx_, nc), iqcal(iqcal_, nstg), mapv(map, natt);
    const Vec<const double> fatt(fatt_, natt);
    const Vec<double> qatt(qatt_, natt), rlvpa(rlvpa_, natt), rlprod(rlprod_, nstg),
        rvprod(rvprod_, nstg);
    const Vec<const std::int64_t> kind(kind_, natt), dtype(dtype_, natt);
    const Vec<const double> lmark(lmark_, nstg), vmark(vmark_, nstg), rw(rw_, nstg);
    const Vec<const std::int64_t> ltot(ltot_, nstg), vtot(vtot_, nstg), iwd(iwd_, nstg);
    const Mat<const double> xwd(xwd_, nc);
    const Vec<const double> hxwd(hxwd_);
    const Vec<const std::int64_t> iwork(iwork_);
    const Vec<const double> rwork(rwork_);

    const double* const tsec_ = nsec >= 1 ? rwork.at(DU_MFRC19.section_temperatures) : nullptr;
    const double* const dtsec_ = nsec >= 1 ? rwork.at(DU_MFRC19.section_subcooling) : nullptr;
    const std::int64_t* const sflag_ = nsec >= 1 ? iwork.at(DU_MFRC19.section_flags) : nullptr;
    const Vec<const double> tsec(tsec_, nsec), dtsec(dtsec_, nsec);
    // A column without section corrections subtracts nothing.
    const auto qsec = [&](Index k) {
        const Index w = DU_MFRC19.section_corrections;
        return w >= 1 ? rwork(w + k - 1) : 0.0;
    };
    const auto head_balance = [&](Index k) {
        return iwork(DU_MFRC22.head_balance_switches + k - 1);
    };

    const StreamModels models{
        .natt = natt, .nstg = nstg, .nc = nc, .nsec = nsec, .kind = kind_, .idx = idx_,
        .ts = ts, .dts = dts, .t = t_, .tref = tref_, .x = x_, .y = y_, .hla = hla_,
        .hlb = hlb_, .hva = hva_, .hvb = hvb_, .hl = hl_, .hv = hv_, .hig = hig_, .nss = nss_,
        .tsec = tsec_, .dtsec = dtsec_, .sflag = sflag_, .xwd = xwd_, .hxwd = hxwd_};

    // 1. Duties of the attached streams whose return temperature is given.
    for (Index p = 1; p <= natt; ++p) {
        if (kind(p) == 1 || kind(p) >= 4) continue;
        const Index j = mapv(p);
        const bool liquid = dtype(p) == 1 || dtype(p) == 3;
        const Index m = liquid ? iwd(j) : 0;
        const StreamState st = m > 0 ? stream_after_water_draw(models, j, p, m, true)
                                     : stream_from_stage(models, j, p, !liquid, true);
        const Composition z = m > 0   ? Composition::column(xwd, m)
                              : liquid ? Composition::row(x, j)
                                       : Composition::row(y, j);
        const double href = m > 0 ? hxwd(m) : liquid ? hl(j) : hv(j);
        double dh = (st.h + ideal_gas_sum(z, nc, higc, st.column)) -
                    (href + ideal_gas_sum(z, nc, higc, j));
        if (liquid && m <= 0 && st.section > 0) dh -= qsec(st.section);
        switch (dtype(p)) {
        case 1: qatt(p) = dh * (l(j) - wl(j)); break;
        case 2: qatt(p) = dh * (v(j) - wv(j)); break;
        case 3:
        case 4: qatt(p) = dh * fatt(p); break;
        default: qatt(p) = dh; break;
        }
    }

    // 2. Duties of the stages whose energy balance the step did not keep.
    const AttachmentTable table{natt, nstg, {ncnt1, ncnt2, ncnt3, ncnt4}, ptr, list, map};
    const RatioBasis basis{ItemRatio::of_draw, fatt_, wl_, wv_};
    const bool fw_mode = static_cast<bool>(DU_MFRC13.free_water_mode);
    const bool present = static_cast<bool>(DU_MFRC13.free_water_present);
    const Index iw = free_water_position(nc);
    const Mfrc12Block& w12 = DU_MFRC12;
    const bool type8_duty =
        DU_MFRAC2.initialisation_mode == 1 && DU_MFRAC1.outside_iteration <= 0;
    Index feed_column = 0;

    for_each_section(nsec, nss, [&](Index k, const StageRange& sec) {
        const std::int64_t code = sectyp(k);
        const bool head_duty = in_set(code, {1, 3, 4, 11, 13, 14}) && head_balance(k) == 0;
        const bool end_duty = sec.size() > 1 && (in_set(code, {1, 2, 3, 11, 12, 13}) ||
                                                 (code == 8 && type8_duty));
        double tsub = 0.0;
        const bool subcooled =
            !sec.empty() && section_liquid_temperature(tsec(k), dtsec(k), t(sec.first), tsub);

        for (Index j = sec.first; j <= sec.last; ++j) {
            if (!nofeed(j)) ++feed_column;
            if (!((j == sec.first && head_duty) || (j == sec.last && end_duty) || iqcal(j) > 0))
                continue;
            double duty = nofeed(j) ? 0.0 : feed_term(f(j), fh(j), hl(j), fc, feed_column, nc,
                                                       higc, j);

            // Liquid from above; c is the relative enthalpy with its sign reversed.
            if (j > sec.first) {
                const Index a = sec.first;
                double c = 0.0;
                if (j == a + 1 && subcooled) {
                    if (nc > 0) ideal_gas_enthalpies_at(tsub, nc, idx_, &hig(1, nstg + 1));
                    const Composition z = k == 1 && fw_mode ? Composition::column(xw1, 1)
                                                            : Composition::row(x, a);
                    const double hsub = head_liquid_departure(z, nc, idx, hla, hlb,
                                                              nstg + natt + k, tsub, tref(1));
                    c = -relative_enthalpy(hsub, hl(j), z, nc, higc, nstg + 1, j);
                    duty += (l(a) - wl(a)) * c;
                } else if (iwd(j - 1) > 0) {
                    const Index m = iwd(j - 1);
                    c = -relative_enthalpy(hxwd(m), hl(j), Composition::column(xwd, m), nc, higc,
                                           j - 1, j);
                    duty += (rw(j - 1) * l(j - 1) - wl(j - 1)) * c;
                } else {
                    c = -relative_enthalpy(hl(j - 1), hl(j), Composition::row(x, j - 1), nc, higc,
                                           j - 1, j);
                    duty += (l(j - 1) - wl(j - 1)) * c;
                }
                // The decanter returns its free water to stage 2 when stage 2
                // continues the section of stage 1.
                if (j == 2 && iw >= 1) {
                    const double dh = free_water_stage2_difference(hl(2), higc(iw, 2));
                    if (present) duty += dh * w12.returned_free_water;
                    if (fw_mode && given(w12.head_solubility_temperature) &&
                        DU_MFRC30.first_section_subcooling == 1)
                        duty += (dh - c) * w12.returned_excess_water;
                }
            }
            if (present && j == 1) duty += free_water_stage1_term(hl(1));

            // Vapour leaving and vapour from below.
            duty += v(j) * (hv(j) - hl(j));
            if (j < sec.last)
                duty += (v(j + 1) - wv(j + 1)) *
                        -relative_enthalpy(hv(j + 1), hl(j), Composition::row(y, j + 1), nc, higc,
                                           j + 1, j);

            // Attached streams entering the stage.
            for_each_entering(table, j, basis, [&](Index kd, const AttachedItem& it) {
                const Index sd = it.draw_stage;
                const bool vapour = kd == 2 || kd == 4;
                const Index m = kd == 3 ? iwd(sd) : 0;
                const StreamState st = m > 0
                                           ? stream_after_water_draw(models, sd, it.item, m, true)
                                           : stream_from_stage(models, sd, it.item, vapour, true);
                const Composition z = m > 0   ? Composition::column(xwd, m)
                                      : vapour ? Composition::row(y, sd)
                                               : Composition::row(x, sd);
                double flow = 0.0;
                switch (kd) {
                case 1: flow = l(sd) - wl(sd); break;
                case 2: flow = v(sd) - wv(sd); break;
                case 3: flow = it.ratio * wl(sd); break;
                default: flow = it.ratio * wv(sd); break;
                }
                duty += flow * -relative_enthalpy(st.h, hl(j), z, nc, higc, st.column, j);
            });
            q(j) = duty;
        }
    });

    // 3. Pass-on and product ratios. The liquid product of stage 1 is first
    //    related to its liquid here and then converted once more with the
    //    other stages.
    rv(1) = 0.0;
    if (std::fabs(1.0 - rdv) > eps) rlprod(1) = wl(1) / l(1);
    if (iwd(1) > 0) rlprod(1) /= rw(1);
    for (Index j = 1; j <= nstg; ++j) {
        const double e = iwd(j) > 0 ? rw(j) * l(j) : l(j);
        const double d = e - wl(j);
        rl(j) = d > eps && l(j) > eps ? d / e : d;
        const double g = j == 1 && rdv <= eps ? 0.0 : v(j) - wv(j);
        rv(j) = g;
        if (given(lmark(j)) && ltot(j) == 0)
            rlprod(j) = std::max(rlprod(j) / e, kProductRatioFloor);
        if (given(vmark(j)) && vtot(j) == 0)
            rvprod(j) = std::max(rvprod(j) / v(j), kProductRatioFloor);
        if (g > eps && v(j) > eps) rv(j) = g / v(j);
    }

    // 4. Stripping factors. A stage without liquid or without vapour takes a
    //    bound and stays out of its section's mean.
    const StrippingBounds bounds = stripping_bounds();
    s(1) = kb(1) / l(1) * (rdv > eps ? v(1) : 1.0);
    lns(1) = std::log(s(1));
    const std::int64_t sb_mode = DU_MFRAC2.sb_mode;
    const bool sb_loop = DU_MFRAC2.sb_passes > 1;
    for_each_section(nsec, nss, [&](Index k, const StageRange& sec) {
        const Index from = std::max<Index>(sec.first, 2);
        const bool takes_part = (sb_mode >= 2 || (sb_mode == 1 && k == 1)) && sb_loop &&
                                nss(k) != 1;
        double sum = 0.0;
        Index count = 0;
        for (Index j = from; j <= sec.last; ++j) {
            const bool has_vapour = v(j) > eps, has_liquid = l(j) > eps;
            s(j) = has_vapour && has_liquid ? kb(j) * v(j) / l(j)
                   : has_vapour             ? bounds.smax
                   : has_liquid             ? bounds.smin
                                            : 1.0;
            lns(j) = std::log(s(j));
            if (takes_part && s(j) != bounds.smin && s(j) != bounds.smax) {
                sum += lns(j);
                ++count;
            }
        }
        // A section with no stage inside the bounds has no mean: its base
        // factor is 1, as for a section that does not take part.
        const double mean = count > 0 ? sum / static_cast<double>(count) : 0.0;
        sb(k) = count > 0 ? std::exp(mean) : 1.0;
        for (Index j = from; j <= sec.last; ++j) {
            sr(j) = s(j) / sb(k);
            srl(j) = lns(j) - mean;
        }
    });

    // 5. Draw ratios of the attached streams.
    for (Index p = 1; p <= natt; ++p) {
        const Index j = mapv(p);
        switch (dtype(p)) {
        case 3: rlvpa(p) = fatt(p) / (iwd(j) > 0 ? rw(j) * l(j) : l(j)); break;
        case 4: rlvpa(p) = fatt(p) / v(j); break;
        default: rlvpa(p) = 1.0; break;
        }
    }

    // 6. Debug dump.
    if (TPSR_MFRAC4.energy_equations >= 10) {
        const TextPair title = TextPair::of("EMBSFP");
        DU_VPRINT(title.w, s_, nstg, 20);
        DU_VPRINT(title.w, rl_, nstg, 17);
        DU_VPRINT(title.w, rv_, nstg, 18);
        DU_VPRINT(title.w, kb_, nstg, 19);
        DU_VPRINT(title.w, sr_, nstg, 22);
        DU_VPRINT(title.w, srl_, nstg, 23);
        DU_VPRINT(title.w, t_, nstg, 1);
        DU_VPRINT(title.w, l_, nstg, 3);
        DU_VPRINT(title.w, v_, nstg, 4);
        DU_VPRINT(title.w, rlvpa_, natt, 82);
        DU_VPRINT(title.w, rlprod_, nstg, 83);
        DU_VPRINT(title.w, rvprod_, nstg, 84);
    }
}

}  // namespace ducol
