#include "inside/energy_post_step.h"

#include <algorithm>
#include <initializer_list>

#include "common/data_area.h"
#include "common/debug_print.h"
#include "common/views.h"
#include "driver/control_blocks.h"
#include "inside/blocks.h"
#include "inside/column_terms.h"
#include "inside/energy_residuals.h"
#include "inside/stream_enthalpy.h"
#include "models/blocks.h"
#include "services/tpsr.h"

namespace ducol {

namespace {

bool in_set(std::int64_t code, std::initializer_list<std::int64_t> set) {
    return std::find(set.begin(), set.end(), code) != set.end();
}

}  // namespace

void EMBMFP(const std::int64_t& nstg, const std::int64_t& nc, const std::int64_t* nss_,
            const double* f_, const double* fc_, const Logical* nofeed_, const double* fh_,
            double* q_, const double* wl_, const double* wv_, const Logical*, const Logical*,
            const std::int64_t* ncnt1, const std::int64_t* ncnt2, const std::int64_t* ncnt3,
            const std::int64_t* ncnt4, const double* tref_, const double* hla_,
            const double* hlb_, const double* hva_, const double* hvb_, const double* x_,
            const double* y_, const double* t_, const double* l_, const double* v_,
            const double* rl_, const double* rv_, const double* hl_, const double* hv_,
            double* hig_, const double* xw1_, const std::int64_t* idx_,
            const std::int64_t* sectyp_, const std::int64_t* iqcal_, const std::int64_t* map,
            const std::int64_t* list, const std::int64_t* ptr, const double* fatt_,
            double* qatt_, const double* ts, const double* dts, const std::int64_t* kind_,
            const std::int64_t* dtype_, const double* frac_, const double* rw_,
            const std::int64_t* iwd_, const double*, const double*, const double* xwd_,
            const double*, const double*, const double* hxwd_, const std::int64_t* iwork_,
            const double* rwork_) {
    if (!energy_column_usable("EMBMFP", nstg, nc, nss_)) return;

    const Index nsec = DU_MFRC10.section_count;
    const Index natt = DU_MFRC10.attached_count;
    const Index nslot = nstg + natt + nsec;

    const Vec<const std::int64_t> nss(nss_, nsec), sectyp(sectyp_, nsec);
    const Vec<const double> f(f_, nstg), fh(fh_, nstg), wl(wl_, nstg), wv(wv_, nstg);
    const Mat<const double> fc(fc_, nc);
    const Vec<const Logical> nofeed(nofeed_, nstg);
    const Vec<double> q(q_, nstg);
    const Vec<const double> tref(tref_, nstg), t(t_, nstg), l(l_, nstg), v(v_, nstg);
    const Vec<const double> hla(hla_, nslot), hlb(hlb_, nslot);
    const Mat<const double> x(x_, nstg, nc), y(y_, nstg, nc);
    const Vec<const double> hl(hl_, nstg), hv(hv_, nstg);
    const Mat<double> hig(hig_, nc, nstg + 1);
    const Mat<const double> higc(hig_, nc, nstg + 1);
    const Mat<const double> xw1(xw1_, nc, 1);
    const Vec<const std::int64_t> idx(idx_, nc), iqcal(iqcal_, nstg), mapv(map, natt);
    const Vec<const double> fatt(fatt_, natt);
    const Vec<double> qatt(qatt_, natt);
    const Vec<const std::int64_t> kind(kind_, natt), dtype(dtype_, natt);
    const Vec<const double> rw(rw_, nstg);
    const Vec<const std::int64_t> iwd(iwd_, nstg);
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

    // Duties of the streams whose return temperature is specified.
    for (Index p = 1; p <= natt; ++p) {
        if (kind(p) == 1 || kind(p) >= 4) continue;
        const Index s = mapv(p);
        const bool liquid = dtype(p) == 1 || dtype(p) == 3;
        const Index qd = liquid ? iwd(s) : 0;
        const StreamState st = qd > 0 ? stream_after_water_draw(models, s, p, qd, true)
                                      : stream_from_stage(models, s, p, !liquid, true);
        const Composition z = qd > 0  ? Composition::column(xwd, qd)
                              : liquid ? Composition::row(x, s)
                                       : Composition::row(y, s);
        const double href = qd > 0 ? hxwd(qd) : liquid ? hl(s) : hv(s);
        double dh = (st.h + ideal_gas_sum(z, nc, higc, st.column)) -
                    (href + ideal_gas_sum(z, nc, higc, s));
        if (liquid && qd <= 0 && st.section > 0) dh -= qsec(st.section);
        switch (dtype(p)) {
        case 1: qatt(p) = dh * (l(s) - wl(s)); break;
        case 2: qatt(p) = dh * (v(s) - wv(s)); break;
        case 3:
        case 4: qatt(p) = dh * fatt(p); break;
        default: qatt(p) = dh; break;
        }
    }

    // Duties of the stages without an energy row.
    const AttachmentTable table{natt, nstg, {ncnt1, ncnt2, ncnt3, ncnt4}, ptr, list, map};
    const RatioBasis basis{ItemRatio::of_remainder, frac_, rl_, rv_};
    const bool fw_mode = static_cast<bool>(DU_MFRC13.free_water_mode);
    const bool present = static_cast<bool>(DU_MFRC13.free_water_present);
    const Index iw = free_water_position(nc);
    const Mfrc12Block& w12 = DU_MFRC12;
    Index feed_column = 0;

    for_each_section(nsec, nss, [&](Index k, const StageRange& sec) {
        const std::int64_t code = sectyp(k);
        const bool head_duty = in_set(code, {1, 3, 4, 11, 13, 14}) && head_balance(k) == 0;
        const bool end_duty = in_set(code, {1, 2, 3, 11, 12, 13}) && sec.size() > 1;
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
                    const Index qd = iwd(j - 1);
                    c = -relative_enthalpy(hxwd(qd), hl(j), Composition::column(xwd, qd), nc,
                                           higc, j - 1, j);
                    duty += (rw(j - 1) * l(j - 1) - wl(j - 1)) * c;
                } else {
                    c = -relative_enthalpy(hl(j - 1), hl(j), Composition::row(x, j - 1), nc, higc,
                                           j - 1, j);
                    duty += (l(j - 1) - wl(j - 1)) * c;
                }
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
                const Index s = it.draw_stage;
                const bool vapour = kd == 2 || kd == 4;
                const Index qd = kd == 3 ? iwd(s) : 0;
                const StreamState st =
                    qd > 0 ? stream_after_water_draw(models, s, it.item, qd, true)
                           : stream_from_stage(models, s, it.item, vapour, true);
                const Composition z = qd > 0  ? Composition::column(xwd, qd)
                                      : vapour ? Composition::row(y, s)
                                               : Composition::row(x, s);
                const double c = -relative_enthalpy(st.h, hl(j), z, nc, higc, st.column, j);
                double flow = 0.0;
                switch (kd) {
                case 1: flow = l(s) - wl(s); break;
                case 2: flow = v(s) - wv(s); break;
                case 3: flow = it.ratio * wl(s); break;
                default: flow = it.ratio * wv(s); break;
                }
                duty += flow * c;
                if (kind(it.item) == 1 || kind(it.item) >= 4) duty -= qatt(it.item);
            });
            q(j) = duty;
        }
    });

    if (TPSR_MFRAC4.energy_equations >= 10) {
        const TextPair title = TextPair::of("EMBMFP");
        DU_VPRINT(title.w, t_, nstg, 1);
        DU_VPRINT(title.w, l_, nstg, 3);
        DU_VPRINT(title.w, v_, nstg, 4);
    }
}

}  // namespace ducol
