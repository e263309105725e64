#include "inside/column_terms.h"

#include "common/attachments.h"
#include "common/data_area.h"
#include "driver/control_blocks.h"
#include "inside/blocks.h"
#include "models/blocks.h"
#include "services/pp.h"
#include "services/uu.h"

namespace ducol {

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

Index AttachmentTable::count(Index kind, Index j) const {
    return Vec<const std::int64_t>(ncnt[kind - 1], nstg)(j);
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

double relative_enthalpy(double h, double hl_j, const Composition& z, Index nc,
                         const Mat<const double>& hig, Index c, Index j) {
    double e = h - hl_j;
    for (Index i = 1; i <= nc; ++i) e += z(i) * (hig(i, c) - hig(i, j));
    return e;
}

double ideal_gas_sum(const Composition& z, Index nc, const Mat<const double>& hig, Index c) {
    double s = 0.0;
    for (Index i = 1; i <= nc; ++i) s += z(i) * hig(i, c);
    return s;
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

double head_liquid_departure(const Composition& z, Index nc, const Vec<const std::int64_t>& idx,
                             const Vec<const double>& hla, const Vec<const double>& hlb,
                             Index slot, double t, double tref1) {
    return mixture_molar_mass(z, nc, idx) * (hla(slot) + hlb(slot) * (t - tref1));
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

}  // namespace ducol
