#include "inside/column_terms.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "common/attachments.h"
#include "common/data_area.h"
#include "blocks/driver.h"
#include "blocks/inside.h"
#include "inside/stream_enthalpy.h"
#include "blocks/models.h"
#include "models/stage_model.h"
#include "services/dms.h"
#include "services/pp.h"
#include "services/uu.h"

namespace ducol {

namespace {

// A new stage temperature is never more than this below the old one.
constexpr double kLargestTemperatureFall = 100.0;

// The base of a Jacobian's stage enthalpies: T0 (NSTG), HIG0, CP0 at T0 and
// CP1 at T0 + kSlopeStep (NC, NSTG).
struct HeldStageEnthalpies {
    bool valid = false;
    Index nstg = 0, nc = 0;
    std::vector<double> t, hig, cp, cp1, scratch;
    // CP and CP1 component by component along the stages (NSTG, NC), formed
    // at the first call of held_ideal_gas_changes after a hold.
    std::vector<double> cp_by_stage, cp1_by_stage;
    bool by_stage = false;
};
HeldStageEnthalpies held_enthalpies;
// The step of the heat capacities' own slope.
constexpr double kSlopeStep = 0.5;
// A perturbed pass takes a stage's ideal-gas enthalpies from the base while
// its temperature is within this of the base's. A stage whose temperature was
// held at its largest fall in the base pass falls again in every pass after
// it, far from the base: its enthalpies are evaluated.
constexpr double kHeldSpan = 1.0;
HeldEnthalpies enthalpy_request = HeldEnthalpies::none;
std::int64_t linear_passes = 0;

}  // namespace

void request_held_enthalpies(HeldEnthalpies mode) { enthalpy_request = mode; }

HeldEnthalpies take_held_enthalpy_request() {
    const HeldEnthalpies mode = enthalpy_request;
    enthalpy_request = HeldEnthalpies::none;
    // A base pass that stops before its enthalpies leaves no base.
    if (mode == HeldEnthalpies::hold) held_enthalpies.valid = false;
    return mode;
}

std::int64_t enthalpies_from_held() { return linear_passes; }

bool code_in(std::int64_t code, std::initializer_list<std::int64_t> set) {
    return std::find(set.begin(), set.end(), code) != set.end();
}

StageRange section_stages(const Vec<const std::int64_t>& nss, Index k) {
    StageRange r{1, 0};
    for_each_section(k, nss, [&](Index l, const StageRange& sec) {
        if (l == k) r = sec;
    });
    return r;
}

Index section_of_stage(Index nsec, const Vec<const std::int64_t>& nss, Index m) {
    Index found = nsec;
    for_each_section(nsec, nss, [&](Index k, const StageRange& sec) {
        if (found == nsec && m <= sec.last) found = k;
    });
    return found;
}

bool sections_cover(Index nsec, const Vec<const std::int64_t>& nss, Index nstg,
                    Index min_stages) {
    if (nsec < 0) return false;
    Index total = 0;
    for (Index k = 1; k <= nsec; ++k) {
        if (nss(k) < min_stages || nss(k) > nstg) return false;
        total += nss(k);
    }
    return total == nstg;
}

SectionSpecs section_specs(Index nsec, const std::int64_t* iwork_, const double* rwork_) {
    if (nsec < 1) return SectionSpecs{nsec, nullptr, nullptr, nullptr, nullptr, nullptr};
    const Vec<const std::int64_t> iwork(iwork_);
    const Vec<const double> rwork(rwork_);
    const Mfrc19Block& b = DU_MFRC19;
    return SectionSpecs{
        .nsec = nsec,
        .tsec = rwork.at(b.section_temperatures),
        .dtsec = rwork.at(b.section_subcooling),
        .sflag = iwork.at(b.section_flags),
        .qsec = b.section_corrections >= 1 ? rwork.at(b.section_corrections) : nullptr,
        .head_switches = iwork.at(DU_MFRC22.head_balance_switches)};
}

bool SectionSpecs::head_liquid_temperature(Index k, double t_head, double& t) const {
    return section_liquid_temperature(Vec<const double>(tsec, nsec)(k),
                                      Vec<const double>(dtsec, nsec)(k), t_head, t);
}

double SectionSpecs::correction(Index k) const {
    return qsec != nullptr ? Vec<const double>(qsec, nsec)(k) : 0.0;
}

std::int64_t SectionSpecs::head_balance(Index k) const {
    return Vec<const std::int64_t>(head_switches, nsec)(k);
}

AttachedItem attached_item(const AttachmentTable& t, Index kind, Index j, Index pos,
                           const RatioBasis& b) {
    AttachedItem a{0, 0, 0.0, 0};
    switch (b.form) {
    case ItemRatio::of_remainder:
        GETPR(t.natt, t.nstg, kind, j, pos, t.ncnt[0], t.ncnt[1], t.ncnt[2], t.ncnt[3], t.ptr,
              t.list, b.quantity, b.liquid, b.vapour, t.map, a.draw_stage, a.ratio, a.item);
        break;
    case ItemRatio::of_draw:
        DU_GETPA(t.natt, t.nstg, kind, j, pos, t.ncnt[0], t.ncnt[1], t.ncnt[2], t.ncnt[3], t.ptr,
                 t.list, b.quantity, b.liquid, b.vapour, t.map, a.draw_stage, a.ratio, a.item);
        break;
    case ItemRatio::of_draw_or_slot:
        GETPAS(t.natt, t.nstg, kind, j, pos, t.ncnt[0], t.ncnt[1], t.ncnt[2], t.ncnt[3], t.ptr,
               t.list, b.quantity, b.liquid, b.vapour, t.map, a.draw_stage, a.ratio, a.item,
               a.slot);
        break;
    }
    return a;
}

double mixture_molar_mass(const Composition& z, Index nc, const Vec<const std::int64_t>& idx) {
    double mw = 0.0;
    for (Index i = 1; i <= nc; ++i) mw += z(i) * molar_mass(idx(i));
    return mw;
}

DrawnStream drawn_stream(const StreamModels& m, Index stage, Index item, bool vapour,
                         Index water_draw, bool only23) {
    const Mat<const double> x(m.x, m.nstg, m.nc), y(m.y, m.nstg, m.nc), xwd(m.xwd, m.nc);
    if (water_draw > 0 && !vapour)
        return {stream_after_water_draw(m, stage, item, water_draw, only23),
                Composition::column(xwd, water_draw)};
    return {stream_from_stage(m, stage, item, vapour, only23),
            vapour ? Composition::row(y, stage) : Composition::row(x, stage)};
}

void ideal_gas_enthalpies_at(double t, Index nc, const std::int64_t* idx, double* out) {
    // Every argument of the service is passed by reference: the request words,
    // the placeholders and the status live here.
    static double temperature;
    static double placeholder;
    static std::int64_t count;
    static std::int64_t status;
    static const std::int64_t values = 1;
    static const std::int64_t zero = 0;
    temperature = t;
    placeholder = 0.0;
    count = nc;
    PPBASE_IDLGAS(temperature, placeholder, count, idx, UU_MFRAC6.property_option1,
                  UU_MFRAC6.property_option2, values, zero, zero, zero, zero, zero, out,
                  placeholder, placeholder, &placeholder, placeholder, placeholder, placeholder,
                  placeholder, placeholder, placeholder, placeholder, placeholder, status);
}

ReturnChange return_change(const StreamModels& m, Index stage, Index item, bool liquid,
                           Index water_draw, bool only23) {
    const Mat<const double> hig(m.hig, m.nc, m.nstg + 1);
    const Vec<const double> hl(m.hl, m.nstg), hv(m.hv, m.nstg), hxwd(m.hxwd);
    const Index wd = liquid ? water_draw : 0;
    const DrawnStream d = drawn_stream(m, stage, item, !liquid, wd, only23);
    const double h_draw = wd > 0 ? hxwd(wd) : liquid ? hl(stage) : hv(stage);
    return ReturnChange{(d.state.h + ideal_gas_sum(d.z, m.nc, hig, d.state.column)) -
                            (h_draw + ideal_gas_sum(d.z, m.nc, hig, stage)),
                        d.state.section};
}

void return_temperature_duties(const StreamModels& m, const StageFlows& flows,
                               const std::int64_t* map_, const std::int64_t* dtype_,
                               const double* fatt_, const SectionSpecs& specs, double* qatt_) {
    const Index natt = m.natt;
    const Vec<const std::int64_t> map(map_, natt), dtype(dtype_, natt), kind(m.kind, natt);
    const Vec<const std::int64_t> iwd(flows.iwd, m.nstg);
    const Vec<const double> l(flows.l, m.nstg), v(flows.v, m.nstg), wl(flows.wl, m.nstg),
        wv(flows.wv, m.nstg), rw(flows.rw, m.nstg), fatt(fatt_, natt);
    const Vec<double> qatt(qatt_, natt);
    for (Index p = 1; p <= natt; ++p) {
        if (duty_is_given(kind(p))) continue;
        const Index s = map(p);
        const bool liquid = dtype(p) == 1 || dtype(p) == 3;
        const Index water_draw = liquid ? iwd(s) : 0;
        const ReturnChange r = return_change(m, s, p, liquid, water_draw, true);
        double dh = r.dh;
        if (liquid && water_draw <= 0 && r.section > 0) dh -= specs.correction(r.section);
        switch (dtype(p)) {
        case 1: qatt(p) = dh * (remaining_share(iwd, rw, s) * l(s) - wl(s)); break;
        case 2: qatt(p) = dh * (v(s) - wv(s)); break;
        case 3:
        case 4: qatt(p) = dh * fatt(p); break;
        default: qatt(p) = dh; break;
        }
    }
}

bool top_product_all_liquid() {
    return zero_tolerance() > DU_MFRAC7.top_vapour_fraction_spec;
}

void top_product(double wl1, double v1, double& top, double& rdv) {
    rdv = 0.0;
    if (top_product_all_liquid()) {
        top = wl1;
        return;
    }
    top = wl1 + v1;
    rdv = std::fabs(top) > zero_tolerance() ? v1 / top : 0.0;
}

SectionRowEnds energy_row_ends(std::int64_t code, const SectionSpecs& specs, Index k,
                               const StageRange& sec) {
    return {code_in(code, {2, 8, 12}) || specs.head_balance(k) != 0,
            code_in(code, {4, 8, 14}) || sec.size() <= 1};
}

void stage_duties(const DutyColumn& c, bool type8_end, double* q_) {
    const StreamModels& m = c.models;
    const Index nstg = m.nstg, nc = m.nc, natt = m.natt, nsec = m.nsec;
    const Index nslot = nstg + natt + nsec;
    const Vec<const std::int64_t> nss(m.nss, nsec), sectyp(c.sectyp, nsec),
        iqcal(c.iqcal, nstg), idx(m.idx, nc), kind(m.kind, natt), iwd(c.flows.iwd, nstg);
    const Vec<const double> f(c.f, nstg), fh(c.fh, nstg), rw(c.flows.rw, nstg), t(m.t, nstg),
        tref(m.tref, nstg), l(c.flows.l, nstg), v(c.flows.v, nstg), wl(c.flows.wl, nstg),
        wv(c.flows.wv, nstg), hl(m.hl, nstg), hv(m.hv, nstg), hla(m.hla, nslot),
        hlb(m.hlb, nslot), hxwd(m.hxwd), qatt(c.qatt, natt);
    const Vec<const Logical> nofeed(c.nofeed, nstg);
    const Mat<const double> fc(c.fc, nc), x(m.x, nstg, nc), y(m.y, nstg, nc), xwd(m.xwd, nc),
        xw1(c.xw1, nc, 1);
    const Mat<double> hig(m.hig, nc, nstg + 1);
    const Mat<const double> higc(m.hig, nc, nstg + 1);
    const Vec<double> q(q_, nstg);

    const bool fw_mode = static_cast<bool>(DU_MFRC13.free_water_mode);
    const bool present = static_cast<bool>(DU_MFRC13.free_water_present);
    const bool water_to_stage2 = free_water_returns_to_stage2(nc, nsec, nss);
    const Index iw = free_water_position(nc);
    // The liquid stage s passes on past its water draw and side draw.
    const auto passed_on = [&](Index s) { return remaining_share(iwd, rw, s) * l(s) - wl(s); };
    Index feed_column = 0;

    for_each_section(nsec, nss, [&](Index k, const StageRange& sec) {
        const std::int64_t code = sectyp(k);
        const bool head_duty =
            code_in(code, {1, 3, 4, 11, 13, 14}) && c.specs.head_balance(k) == 0;
        const bool end_duty =
            sec.size() > 1 && (code_in(code, {1, 2, 3, 11, 12, 13}) || (code == 8 && type8_end));
        double tsub = 0.0;
        const bool subcooled =
            !sec.empty() && c.specs.head_liquid_temperature(k, t(sec.first), tsub);

        for (Index j = sec.first; j <= sec.last; ++j) {
            if (!nofeed(j)) ++feed_column;
            if (!((j == sec.first && head_duty) || (j == sec.last && end_duty) || iqcal(j) > 0))
                continue;
            // Every inflow adds its flow times its relative enthalpy e, the
            // duty is what closes the balance: Q = sum flow e - (feed terms).
            double duty = nofeed(j) ? 0.0 : feed_term(f(j), fh(j), hl(j), fc, feed_column, nc,
                                                       higc, j);

            // Liquid from above.
            if (j > sec.first) {
                const Index a = sec.first;
                double e = 0.0;
                if (j == a + 1 && subcooled) {
                    if (nc > 0) ideal_gas_enthalpies_at(tsub, nc, m.idx, &hig(1, nstg + 1));
                    const Composition z = k == 1 && fw_mode ? Composition::column(xw1, 1)
                                                            : Composition::row(x, a);
                    const double hsub = head_liquid_departure(z, nc, idx, hla, hlb,
                                                              nstg + natt + k, tsub, tref(1));
                    e = relative_enthalpy(hsub, hl(j), z, nc, higc, nstg + 1, j);
                    duty -= (l(a) - wl(a)) * e;
                } else if (iwd(j - 1) > 0) {
                    const Index wd = iwd(j - 1);
                    e = relative_enthalpy(hxwd(wd), hl(j), Composition::column(xwd, wd), nc,
                                          higc, j - 1, j);
                    duty -= passed_on(j - 1) * e;
                } else {
                    e = relative_enthalpy(hl(j - 1), hl(j), Composition::row(x, j - 1), nc, higc,
                                          j - 1, j);
                    duty -= passed_on(j - 1) * e;
                }
                if (j == 2 && water_to_stage2)
                    duty += free_water_stage2_term(hl(2), higc(iw, 2), e);
            }
            if (present && j == 1) duty += free_water_stage1_term(hl(1));

            // Vapour leaving and vapour from below.
            duty += v(j) * (hv(j) - hl(j));
            if (j < sec.last)
                duty -= (v(j + 1) - wv(j + 1)) *
                        relative_enthalpy(hv(j + 1), hl(j), Composition::row(y, j + 1), nc, higc,
                                          j + 1, j);

            // Attached streams entering the stage; a given duty is part of
            // the stage's balance.
            for_each_entering(c.table, j, c.basis, [&](Index kd, const AttachedItem& it) {
                const Index s = it.draw_stage;
                const bool vapour = kd == 2 || kd == 4;
                const DrawnStream d =
                    drawn_stream(m, s, it.item, vapour, vapour ? 0 : iwd(s), true);
                double flow = 0.0;
                switch (kd) {
                case 1: flow = passed_on(s); break;
                case 2: flow = v(s) - wv(s); break;
                case 3: flow = it.ratio * wl(s); break;
                default: flow = it.ratio * wv(s); break;
                }
                duty -= flow * relative_enthalpy(d.state.h, hl(j), d.z, nc, higc,
                                                 d.state.column, j);
                if (duty_is_given(kind(it.item))) duty -= qatt(it.item);
            });
            q(j) = duty;
        }
    });
}

bool section_liquid_temperature(double tsec, double dtsec, double t_head, double& t) {
    if (given(tsec)) {
        t = tsec;
        return true;
    }
    if (given(dtsec)) {
        t = t_head - dtsec;
        return true;
    }
    return false;
}

double head_liquid_mass_departure(const Vec<const double>& hla, const Vec<const double>& hlb,
                                  Index slot, double t, double tref1) {
    return hla(slot) + hlb(slot) * (t - tref1);
}

double head_liquid_departure(const Composition& z, Index nc, const Vec<const std::int64_t>& idx,
                             const Vec<const double>& hla, const Vec<const double>& hlb,
                             Index slot, double t, double tref1) {
    return mixture_molar_mass(z, nc, idx) * head_liquid_mass_departure(hla, hlb, slot, t, tref1);
}

double feed_term(double f, double fh, double hl_j, const Mat<const double>& fc, Index n, Index nc,
                 const Mat<const double>& hig, Index j) {
    double term = f * hl_j - fh;
    for (Index i = 1; i <= nc; ++i) term += fc(i, n) * hig(i, j);
    return term;
}

Index free_water_position(Index nc) {
    const Index iw = DU_MFRC14.free_water_position;
    return iw >= 1 && iw <= nc ? iw : 0;
}

Index separate_water_component(Index nc) {
    if (!DU_MFRC13.free_water_mode || DU_MFRC13.profile_formulation) return 0;
    return free_water_position(nc);
}

double free_water_stage1_term(double hl1) {
    const Mfrc12Block& w = DU_MFRC12;
    return (w.returned_free_water + w.decanted_free_water - w.dissolved_water_difference) *
           (w.water_departure_stage1 - hl1);
}

double free_water_stage2_difference(double hl2, double hig_w2) {
    const Mfrc12Block& w = DU_MFRC12;
    return hl2 - w.water_departure_head - w.ideal_gas_water_head + hig_w2;
}

bool free_water_returns_to_stage2(Index nc, Index nsec, const Vec<const std::int64_t>& nss) {
    return free_water_position(nc) >= 1 && nsec >= 1 && nss(1) >= 2;
}

double free_water_stage2_term(double hl2, double hig_w2, double e_above) {
    const Mfrc12Block& w = DU_MFRC12;
    const double dh = free_water_stage2_difference(hl2, hig_w2);
    double term = 0.0;
    if (DU_MFRC13.free_water_present) term += dh * w.returned_free_water;
    if (DU_MFRC13.free_water_mode && given(w.head_solubility_temperature) &&
        DU_MFRC30.first_section_subcooling == 1)
        term += (dh + e_above) * w.returned_excess_water;
    return term;
}

void head_free_water_enthalpies(double t1, double tref1, const double* tsec1,
                                const double* dtsec1) {
    const std::int64_t water = DU_MFRC14.free_water_index;
    if (!DU_MFRC13.free_water_present || water < 1 || water > component_count()) return;
    Mfrc12Block& w = DU_MFRC12;
    const double mww = molar_mass(water);
    w.water_departure_stage1 = mww * (w.water_enthalpy_a + w.water_enthalpy_b * (t1 - tref1));
    ideal_gas_enthalpies_at(t1, 1, &DU_MFRC14.free_water_index, &w.ideal_gas_water_stage1);
    w.ideal_gas_water_head = w.ideal_gas_water_stage1;
    w.water_departure_head = w.water_departure_stage1;
    double tr = 0.0;
    if (tsec1 != nullptr && dtsec1 != nullptr &&
        section_liquid_temperature(*tsec1, *dtsec1, t1, tr)) {
        w.water_departure_head =
            mww * (w.head_water_enthalpy_a + w.head_water_enthalpy_b * (tr - tref1));
        ideal_gas_enthalpies_at(tr, 1, &DU_MFRC14.free_water_index, &w.ideal_gas_water_head);
    }
}

namespace {

// A stage's new temperature (stage_temperatures_from_base_k), inlined in the
// stage enthalpy pass.
inline double next_stage_temperature(double t_old, double kb, double kba, double kbb,
                                     double tref) {
    const double floor = std::max(t_old - kLargestTemperatureFall, DMS_RGLOB.lower_temperature);
    const double ceiling = std::max(DMS_RGLOB.upper_temperature, floor);
    double tk = 0.0, dtdkb = 0.0;
    if (temperature_from_base_k(kb, kba, kbb, tref, tk, dtdkb))
        return std::min(std::max(tk, floor), ceiling);
    return t_old;
}

// The change of a held ideal-gas enthalpy dt0 from its base temperature, to
// second order: CP0 dT + (CP1 - CP0) / kSlopeStep dT^2 / 2, with the share
// of the slope dT / 2 / kSlopeStep of held_slope_share (formed once a stage
// where a loop runs over the components of many stages).
inline double held_slope_share(double dt0) { return 0.5 * dt0 / kSlopeStep; }
inline double held_change(double cp0, double cp1, double dt0, double share) {
    return (cp0 + share * (cp1 - cp0)) * dt0;
}
inline double held_change(double cp0, double cp1, double dt0) {
    return held_change(cp0, cp1, dt0, held_slope_share(dt0));
}

// (NC, NSTG) into (NSTG, NC).
void to_stage_layout(Index nstg, Index nc, const std::vector<double>& from,
                     std::vector<double>& to) {
    to.resize(from.size());
    for (Index j = 0; j < nstg; ++j)
        for (Index i = 0; i < nc; ++i)
            to[static_cast<std::size_t>(i * nstg + j)] = from[static_cast<std::size_t>(j * nc + i)];
}

}  // namespace

void stage_temperatures_from_base_k(Index nstg, const double* t_old, const double* kb,
                                    const double* kba, const double* kbb, const double* tref,
                                    double* t_new) {
    for (Index j = 0; j < nstg; ++j)
        t_new[j] = next_stage_temperature(t_old[j], kb[j], kba[j], kbb[j], tref[j]);
}

bool held_ideal_gas_changes(Index nstg, Index nc, const double* t, double* dh) {
    HeldStageEnthalpies& base = held_enthalpies;
    if (!base.valid || base.nstg != nstg || base.nc != nc) return false;
    // Each stage's temperature change and the share of the heat capacities'
    // slope it takes, then the changes along the stages, a component at a
    // time (the share formed once a stage, as held_change forms it).
    thread_local std::vector<double> dt_kept, share_kept;
    const auto n = static_cast<std::size_t>(nstg);
    double* const dt = kept_buffer(dt_kept, n, 0.0);
    double* const share = kept_buffer(share_kept, n, 0.0);
    for (Index j = 0; j < nstg; ++j) {
        const double dt0 = t[j] - base.t[static_cast<std::size_t>(j)];
        if (!(std::fabs(dt0) <= kHeldSpan)) return false;
        dt[j] = dt0;
        share[j] = held_slope_share(dt0);
    }
    if (!base.by_stage) {
        to_stage_layout(nstg, nc, base.cp, base.cp_by_stage);
        to_stage_layout(nstg, nc, base.cp1, base.cp1_by_stage);
        base.by_stage = true;
    }
    for (Index i = 0; i < nc; ++i) {
        const std::size_t at = static_cast<std::size_t>(i * nstg);
        const double* const cp0 = base.cp_by_stage.data() + at;
        const double* const cp1 = base.cp1_by_stage.data() + at;
        double* const d = dh + at;
        for (Index j = 0; j < nstg; ++j) d[j] = held_change(cp0[j], cp1[j], dt[j], share[j]);
    }
    return true;
}

void stage_enthalpies(const StagePropertyArrays& a, bool keep_fixed, HeldEnthalpies held) {
    const Index nstg = a.nstg, nc = a.nc;
    const Vec<const double> kb(a.kb, nstg), kba(a.kba, nstg), kbb(a.kbb, nstg),
        tref(a.tref, nstg), hla(a.hla, nstg), hlb(a.hlb, nstg), hva(a.hva, nstg),
        hvb(a.hvb, nstg), axwd(a.axwd), bxwd(a.bxwd);
    const Vec<const std::int64_t> idx(a.idx, nc), iwd(a.iwd, nstg);
    const Mat<const double> x(a.x, nstg, nc), y(a.y, nstg, nc), xwd(a.xwd, nc);
    const Vec<double> t(a.t, nstg), hl(a.hl, nstg), hv(a.hv, nstg), hxwd(a.hxwd);
    const Mat<double> hig(a.hig, nc, nstg + 1);
    const Vec<const double> rwork(a.rwork);

    static double scratch;
    static std::int64_t status;
    static const std::int64_t values = 1, slopes = 2, values_and_slopes = 3;
    HeldStageEnthalpies& base = held_enthalpies;
    const std::size_t size = static_cast<std::size_t>(nc * nstg);
    const bool linear = held == HeldEnthalpies::linear && base.valid &&
                        base.nstg == nstg && base.nc == nc;
    if (linear) ++linear_passes;
    if (held == HeldEnthalpies::hold) {
        base.valid = true;
        base.by_stage = false;
        base.nstg = nstg;
        base.nc = nc;
        base.t.resize(static_cast<std::size_t>(nstg));
        base.hig.resize(size);
        base.cp.resize(size);
        base.cp1.resize(size);
        base.scratch.resize(static_cast<std::size_t>(nc));
    }
    // The molar masses of every stage's liquid and vapour, summed component
    // by component along the stages (as mixture_molar_mass sums them), in
    // buffers kept between the passes (kept_buffer).
    thread_local std::vector<double> mwl_kept, mwv_kept;
    double* const mwl = kept_buffer(mwl_kept, static_cast<std::size_t>(nstg), 0.0);
    double* const mwv = kept_buffer(mwv_kept, static_cast<std::size_t>(nstg), 0.0);
    for (Index i = 1; i <= nc; ++i) {
        const double mw = molar_mass(idx(i));
        const double* const xi = &x(1, i);
        const double* const yi = &y(1, i);
        for (Index j = 0; j < nstg; ++j) {
            mwl[static_cast<std::size_t>(j)] += xi[j] * mw;
            mwv[static_cast<std::size_t>(j)] += yi[j] * mw;
        }
    }
    // Handed on to the ideal-gas routine, which reads none of them.
    const double* const ig_a =
        DU_MFRC24.ideal_gas_vector_a >= 1 ? rwork.at(DU_MFRC24.ideal_gas_vector_a) : a.rwork;
    const double* const ig_b =
        DU_MFRC24.ideal_gas_vector_b >= 1 ? rwork.at(DU_MFRC24.ideal_gas_vector_b) : a.rwork;
    for (Index j = 1; j <= nstg; ++j) {
        if (!(keep_fixed && stage_temperature_fixed(j))) {
            // A rise is not limited but for the engine's upper limit (a
            // limit of 100 K on a rise, like the fall's, leaves the energy
            // rows of cold-fed absorbers at odds with their slopes, and their
            // inside loops diverge). A model that cannot be inverted (a slope
            // of 0 at a stage whose K-values all came out 1) keeps the
            // stage's temperature.
            t(j) = next_stage_temperature(t(j), kb(j), kba(j), kbb(j), tref(j));
        }
        const double dt = t(j) - tref(j);
        hl(j) = mwl[static_cast<std::size_t>(j - 1)] * (hla(j) + hlb(j) * dt);
        hv(j) = mwv[static_cast<std::size_t>(j - 1)] * (hva(j) + hvb(j) * dt);
        const std::size_t at = static_cast<std::size_t>((j - 1) * nc);
        const double dt0 = linear ? t(j) - base.t[static_cast<std::size_t>(j - 1)] : 0.0;
        if (nc > 0 && linear && std::fabs(dt0) <= kHeldSpan) {
            const double* const h0 = base.hig.data() + at;
            const double* const cp0 = base.cp.data() + at;
            const double* const cp1 = base.cp1.data() + at;
            double* const h = &hig(1, j);
            for (Index i = 0; i < nc; ++i) h[i] = h0[i] + held_change(cp0[i], cp1[i], dt0);
        } else if (nc > 0 && held == HeldEnthalpies::hold) {
            DU_IDLGMF(t(j), nc, a.idx, UU_MFRAC6.property_option1, UU_MFRAC6.property_option2,
                      values_and_slopes, &hig(1, j), base.cp.data() + at,
                      DU_MFRC24.ideal_gas_option, ig_a, ig_b, status);
            base.t[static_cast<std::size_t>(j - 1)] = t(j);
            std::copy_n(&hig(1, j), nc, base.hig.data() + at);
            const double t1 = t(j) + kSlopeStep;
            DU_IDLGMF(t1, nc, a.idx, UU_MFRAC6.property_option1, UU_MFRAC6.property_option2,
                      slopes, base.scratch.data(), base.cp1.data() + at,
                      DU_MFRC24.ideal_gas_option, ig_a, ig_b, status);
        } else if (nc > 0) {
            DU_IDLGMF(t(j), nc, a.idx, UU_MFRAC6.property_option1, UU_MFRAC6.property_option2,
                      values, &hig(1, j), &scratch, DU_MFRC24.ideal_gas_option, ig_a, ig_b,
                      status);
        }
        if (iwd(j) > 0) {
            const Index q = iwd(j);
            hxwd(q) = mixture_molar_mass(Composition::column(xwd, q), nc, idx) *
                      (axwd(q) + bxwd(q) * dt);
        }
    }
}

}  // namespace ducol
