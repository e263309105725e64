#include "driver/initialisation_driver.h"

#include <functional>
#include <tuple>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "blocks/models.h"
#include "common/data_area.h"
#include "common/debug_print.h"
#include "common/literals.h"
#include "common/scratch.h"
#include "common/views.h"
#include "driver/attached_spec_codes.h"
#include "driver/driver_arguments.h"
#include "driver/partition.h"
#include "init/draw_fractions.h"
#include "init/end_temperature.h"
#include "init/flash_initialiser.h"
#include "init/initial_flows.h"
#include "init/petroleum_initialiser.h"
#include "init/product_split_initialiser.h"
#include "init/profile_fill.h"
#include "inside/component_balance_sb.h"
#include "inside/energy_newton.h"
#include "services/tpsr.h"
#include "services/uu.h"

namespace ducol {
namespace {

using driver::ColumnArguments;
using partition::Slice;

// Words kept between the calls they are handed to: the two reals of the RDV
// iteration and the integer of the initial flows, cleared at every entry; the
// number of split stages of the model fit, kept from call to call; the copy
// of RW2 word 8 taken at every entry.
struct SavedWords {
    double rdv_low = 0.0, rdv_high = 0.0;
    std::int64_t flow_estimate = 0;
    std::int64_t split_stages = 0;
    double rw2_word8 = 0.0;
};
SavedWords saved;

double* rw_slice(const ColumnArguments& a, const Slice& s) { return a.rw_at(s.start); }
std::int64_t* iw_slice(const ColumnArguments& a, const Slice& s) { return a.iw_at(s.start); }
std::int16_t* index_slice(const ColumnArguments& a, const Slice& s) {
    return a.index16 + (s.start - 1);
}

struct Scratch {
    partition::InitialisationScratch s;
    double* r[10];
};

// Arguments 1 to 36, which the end-temperature, product-split and
// petroleum initialisers share: the column's sizes and profiles, their
// work vectors, the bottoms targets, the stage-attachment table, the
// distillate targets, the section codes and the stage duties.
auto shared_initialiser_arguments(const ColumnArguments& a, const Scratch& w) {
    const Mfrc11Block& b11 = DU_MFRC11;
    const Mfrc17Block& b17 = DU_MFRC17;
    return std::make_tuple(
        std::cref(*a.nsect), std::cref(*a.nst), std::cref(*a.nc), std::cref(*a.nfr),
        std::cref(*a.arg5), a.idx, a.arg7, a.nstg, a.stage_flags, a.flag_section(2), a.fc, a.t,
        a.p, a.tref, a.x, a.y, w.r[0], w.r[1], w.r[2], w.r[3], a.rw_at(b17.bottoms_targets),
        a.iw_at(b17.bottoms_bases), iw_slice(a, w.s.i[0]), a.list_section(2), a.list_section(3),
        a.list_section(4), a.list_section(5), a.iw_at(b11.attachment_pointers),
        a.iw_at(b11.attachment_list), a.iw_at(b11.attached_stages), w.r[4], a.flag_section(3),
        a.rw_at(b17.distillate_targets), a.iw_at(b17.distillate_bases),
        a.iw2_at(b11.section_bottom_codes), a.q);
}

// Arguments 37 to 46 of the product-split and petroleum initialisers: the
// side-product and draw targets, their work list, the free-water estimate
// and the attached-stream flow targets.
auto product_split_arguments(const ColumnArguments& a, const Scratch& w) {
    const Mfrc17Block& b17 = DU_MFRC17;
    return std::make_tuple(
        a.rw_at(b17.liquid_draw_targets), a.iw_at(b17.liquid_draw_bases),
        a.rw_at(b17.liquid_product_targets), a.iw_at(b17.liquid_product_bases),
        a.rw_at(b17.vapour_product_targets), a.iw_at(b17.vapour_product_bases),
        iw_slice(a, w.s.i[1]), std::ref(DU_MFRC12.decanted_free_water),
        a.rw_at(b17.attached_flow_targets), a.iw_at(b17.attached_flow_bases));
}

// The petroleum initialiser, which also reads the feeds, the attached
// streams' specifications and the liquid profile.
void initialise_petroleum(const ColumnArguments& a, const Scratch& w) {
    const Mfrc11Block& b11 = DU_MFRC11;
    std::apply(XYPFIN,
               std::tuple_cat(shared_initialiser_arguments(a, w), product_split_arguments(a, w),
                              std::make_tuple(std::cref(*a.nfeed), a.flstg, a.fvstg, a.fflow,
                                              a.fvf, a.fhl, a.fhv, a.fxl, a.fxv,
                                              a.iw2_at(b11.attached_spec_codes),
                                              a.rw2_at(b11.attached_duties),
                                              a.rw2_at(b11.attached_temperatures),
                                              a.rw2_at(b11.attached_temperature_changes), a.l,
                                              a.v, std::cref(saved.rw2_word8))));
}

// XTOP := the stage-1 liquid X(1, .).
void copy_stage_one_liquid(const ColumnArguments& a) {
    const Index nst = a.stages(), nc = a.components();
    if (nc < 1) return;
    const Mat<const double> x(a.x, nst, nc);
    const Vec<double> xtop(a.xtop, nc);
    for (Index k = 1; k <= nc; ++k) xtop(k) = x(1, k);
}

// The fresh start's choice of the profile initialiser. Returns false when
// the initialiser failed and the call is to end.
bool initialise_profiles(const ColumnArguments& a, const Scratch& w, bool tends, Index method) {
    const Index nst = a.stages();
    const Vec<double> t(a.t, nst), tref(a.tref, nst);
    std::int64_t fill_status = 0;
    const bool g = tends && DU_MFRAC2.initialisation_mode == 0;
    if (g) {
        if (method == 2) {
            DU_MFPROF(*a.nsect, *a.nst, a.nstg, a.t, fill_status);
            for (Index j = 1; j <= nst; ++j) tref(j) = t(j);
        }
        return true;
    }
    if (method == 2) {
        if (tends) {
            std::apply(DU_XYMFIN,
                       std::tuple_cat(shared_initialiser_arguments(a, w),
                                      std::make_tuple(
                                          std::cref(DU_MFRAC7.top_vapour_fraction_spec),
                                          std::ref(DU_MFRC12.decanted_free_water),
                                          a.iw2_at(DU_MFQUEN.water_free_columns), a.arg69,
                                          std::cref(*a.f), std::cref(saved.rw2_word8))));
        } else if (DU_MFPETR.configuration == 1) {
            std::apply(DU_XYMF3, std::tuple_cat(shared_initialiser_arguments(a, w),
                                                product_split_arguments(a, w)));
        } else {
            initialise_petroleum(a, w);
        }
        if (UU_MFRAC6.column_status < 0) return false;
        // The initialiser's own stage-1 liquid: the free-water words that the
        // end of a pass reads are not yet written on a fresh start.
        copy_stage_one_liquid(a);
        return true;
    }
    Index ng = 0;
    double sum = 0.0;
    for (Index j = 1; j <= nst; ++j)
        if (given(t(j))) {
            ++ng;
            sum += t(j);
        }
    if (ng == 0) {
        // No temperature at all: the petroleum initialiser builds the
        // profiles; XTOP keeps the stage-1 liquid of entry. A failed
        // initialiser ends the call, as in the other branches.
        initialise_petroleum(a, w);
        return UU_MFRAC6.column_status >= 0;
    }
    double tm = sum / static_cast<double>(ng);
    if (ng < nst) {
        DU_MFPROF(*a.nsect, *a.nst, a.nstg, a.t, fill_status);
        for (Index j = 1; j <= nst; ++j) tref(j) = t(j);
    }
    DU_XYMF2(*a.nsect, *a.nst, *a.nc, *a.nfr, a.idx, a.arg7, a.nstg, a.fc, a.t, a.p, a.x, a.y,
             w.r[0], w.r[1], w.r[2], a.xtop, tm, DU_MFRAC7.top_vapour_fraction_spec,
             DU_MFRC12.decanted_free_water);
    return UU_MFRAC6.column_status >= 0;
}

// One initialisation pass after the fit: the flows, the energy step, the
// draw fractions, the pack of XIL. Returns false when the energy step's
// factorisation failed.
bool flows_and_energy_step(const ColumnArguments& a, const Scratch& w) {
    const Mfrc11Block& b11 = DU_MFRC11;
    const Mfrc17Block& b17 = DU_MFRC17;
    const Mfrc20Block& b20 = DU_MFRC20;
    const MfquenBlock& bq = DU_MFQUEN;
    const std::int64_t natt = DU_MFRC10.attached_count;
    DU_INIMFR(*a.nsect, *a.nst, *a.nc, natt, a.nstg, a.idx, a.x, a.y,
              a.rw_at(b17.liquid_product_targets), a.rw_at(b17.vapour_product_targets),
              a.rw_at(b17.bottoms_targets), a.rw_at(b17.top_liquid_targets),
              a.rw_at(b17.liquid_draw_targets), a.rw_at(b17.vapour_draw_targets),
              a.rw_at(b17.attached_flow_targets), a.wl, a.wv, a.arg26,
              a.rw_at(b17.top_liquid_targets_mole), a.rw_at(b11.liquid_draw_targets),
              a.rw_at(b11.vapour_draw_targets), a.rw2_at(b11.attached_flows),
              a.iw_at(b17.liquid_product_bases), a.iw_at(b17.vapour_product_bases),
              *a.iw_at(b17.bottoms_bases), *a.iw_at(b17.top_liquid_bases),
              *a.iw_at(b17.liquid_draw_bases), *a.iw_at(b17.vapour_draw_bases),
              *a.iw_at(b17.attached_flow_bases), a.iw_at(b11.attached_stages),
              a.iw2_at(b11.attached_kinds), DU_MFRAC7.top_vapour_fraction_spec,
              DU_MFRAC7.reflux_ratio_spec, DU_MFRAC7.top_vapour_fraction, DU_MFRAC7.reflux_ratio,
              b17.top_vapour_fraction_basis, b17.reflux_ratio_basis,
              a.rw_at(b11.auxiliary_products), w.r[0], a.rw_at(b17.distillate_targets),
              a.iw_at(b17.distillate_bases), a.rw_at(b17.distillate_targets_mole),
              b20.ratio_count, a.iw_at(b20.ratio_bases), a.iw_at(b20.numerator_phases),
              a.iw_at(b20.denominator_phases), a.iw_at(b20.numerator_stages),
              a.iw_at(b20.denominator_stages), a.rw_at(b20.ratio_targets),
              a.rw_at(b20.ratio_targets_mole), kIntZero, saved.flow_estimate, a.li, a.vi,
              DU_MFRC22.extra_ratio_rows, DU_MFRC22.extra_ratio_count,
              DU_MFRC22.liquid_total_from_flows, a.iw_at(b11.stage_duty_codes),
              a.rw2_at(DU_MFRC27.liquid_draw_fractions),
              a.rw2_at(DU_MFRC27.vapour_draw_fractions), a.iw_at(DU_MFRC26.liquid_draw_flags),
              a.iw_at(DU_MFRC26.vapour_draw_flags), a.rw2_at(bq.non_water_fractions),
              a.iw2_at(bq.water_free_columns), a.rw2_at(bq.water_free_compositions), a.xtop);

    const auto& s = w.s;
    DU_EMBSFR(*a.nst, *a.nc, a.nstg, a.f, a.fc, a.flag_section(3), a.uf, a.q, a.wl, a.wv,
              a.flag_section(1), a.flag_section(2), a.list_section(2), a.list_section(3),
              a.list_section(4), a.list_section(5), a.kb, a.kba, a.kbb, a.tref, a.hla, a.hlb,
              a.hva, a.hvb, a.x, a.y, a.t, a.l, a.v, a.rl, a.rv, a.s, a.smin, a.smax, a.arg30,
              a.arg26, rw_slice(a, s.e[0]), rw_slice(a, s.e[1]), rw_slice(a, s.e[2]),
              rw_slice(a, s.value), reinterpret_cast<std::int16_t*>(iw_slice(a, s.i[2])),
              index_slice(a, s.j[0]), reinterpret_cast<std::int64_t*>(index_slice(a, s.j[1])),
              iw_slice(a, s.i[0]), rw_slice(a, s.e[3]), index_slice(a, s.j[2]),
              index_slice(a, s.j[3]), rw_slice(a, s.e[4]), a.xtop, a.idx,
              a.iw2_at(b11.section_bottom_codes), a.rw_at(b11.liquid_draw_targets),
              a.rw_at(b11.vapour_draw_targets), a.iw_at(b11.stage_duty_codes),
              a.iw_at(b11.attached_stages), a.iw_at(b11.attachment_list),
              a.iw_at(b11.attachment_pointers), a.rw2_at(b11.attached_flows),
              a.rw2_at(b11.attached_duties), a.rw2_at(b11.attached_temperatures),
              a.rw2_at(b11.attached_temperature_changes), a.iw2_at(b11.attached_spec_codes),
              a.iw2_at(b11.attached_kinds), a.rw2_at(DU_MFRC27.attached_fractions),
              a.rw2_at(DU_MFRC27.liquid_draw_fractions),
              a.rw2_at(DU_MFRC27.vapour_draw_fractions), a.arg31,
              a.rw_at(b17.liquid_product_targets), a.rw_at(b17.vapour_product_targets),
              a.iw_at(DU_MFRC26.liquid_draw_flags), a.iw_at(DU_MFRC26.vapour_draw_flags),
              a.rw2_at(bq.non_water_fractions), a.iw2_at(bq.water_free_columns), nullptr,
              nullptr, a.rw2_at(bq.water_free_compositions), a.rw_at(bq.water_free_departure_a),
              a.rw_at(bq.water_free_departure_b), a.rw_at(bq.water_free_enthalpies), a.iw, a.rw,
              kTrue);
    if (UU_MFRAC6.column_status == -5) return false;

    // The given duty of the last stage of each section of code 8.
    const Index nsect = a.sections();
    const Vec<const std::int64_t> nstg(a.nstg, nsect), codes(a.iw2_at(b11.section_bottom_codes),
                                                              nsect);
    const Vec<double> q(a.q, a.stages());
    const Vec<const double> qsec(a.qsec, nsect);
    Index last = 0;
    for (Index k = 1; k <= nsect; ++k) {
        last += nstg(k);
        if (codes(k) == 8 && nstg(k) > 1) q(last) = qsec(k);
    }

    DU_INITIL(a.nsect, *a.nst, a.nc, natt, a.nstg, a.idx, a.x, a.y,
              a.rw_at(b17.liquid_product_targets), a.rw_at(b17.vapour_product_targets),
              a.rw2_at(b11.attached_flows), a.iw_at(b17.liquid_product_bases),
              a.iw_at(b17.vapour_product_bases), a.iw_at(b11.attached_stages),
              a.iw2_at(b11.attached_kinds), DU_MFRAC7.top_vapour_fraction_spec, a.kb, a.l, a.v,
              a.iw_at(DU_MFRC26.liquid_draw_flags), a.iw_at(DU_MFRC26.vapour_draw_flags),
              a.iw_at(DU_MFRC27.attached_status), a.s, a.rl, a.rv,
              a.rw2_at(DU_MFRC27.liquid_draw_fractions), a.rw2_at(DU_MFRC27.vapour_draw_fractions),
              a.rw2_at(DU_MFRC27.attached_fractions), a.wl, a.rw_at(b17.attached_flow_targets));
    driver::pack_inside_vector(a, true);
    return true;
}

// The component balances of a pass, with the SB and RDV iterations; V(1)
// is kept as it was.
void component_balances(const ColumnArguments& a, const Scratch& w) {
    const Mfrc11Block& b11 = DU_MFRC11;
    driver::select_attached_values(a, rw_slice(a, w.s.w));
    const auto& q = w.s.q;
    const double v1 = a.v[0];
    DU_CMBSFR(*a.arg5, a.fc, a.flag_section(3), a.list_section(2), a.list_section(3),
              a.list_section(4), a.list_section(5), a.flag_section(1), a.flag_section(2), a.nstg,
              a.alpha, a.v, a.wl, a.wv, a.rl, a.rv, *a.nc, *a.nst, *a.nsect,
              DU_MFRAC1.connection_count, a.smax, a.s, a.arg31, a.li, a.vi, a.x, a.y, a.arg15,
              rw_slice(a, q[0]), rw_slice(a, q[1]), rw_slice(a, q[2]), rw_slice(a, q[3]),
              a.arg58, rw_slice(a, q[4]), rw_slice(a, q[5]), rw_slice(a, q[6]), a.kb, a.kba,
              a.kbb, a.tref, a.q, a.rw_at(b11.liquid_draw_targets), a.t, a.uf, a.hla, a.hlb,
              a.hva, a.hvb, rw_slice(a, q[7]), rw_slice(a, q[8]), a.arg21, rw_slice(a, q[10]),
              rw_slice(a, q[11]), rw_slice(a, q[12]), rw_slice(a, q[9]), a.idx,
              a.iw2_at(b11.section_bottom_codes), a.iw_at(b11.attached_stages),
              a.iw_at(b11.attachment_list), a.iw_at(b11.attachment_pointers),
              rw_slice(a, w.s.w), a.iw2_at(b11.attached_spec_codes),
              a.rw2_at(DU_MFRC27.attached_fractions), a.rw2_at(DU_MFRC27.liquid_draw_fractions),
              a.rw2_at(DU_MFRC27.vapour_draw_fractions), saved.rdv_low, saved.rdv_high);
    a.v[0] = v1;
}

}  // namespace

bool driver::initialisation_ends_with_a_balance() {
    if (bool(DU_MFRC13.profile_formulation)) return false;
    return DU_MFRAC2.init_method != 2 || bool(DU_MFRC23.inlet_composition_switch);
}

}  // namespace ducol

using namespace ducol;

extern "C" void DU_UDL09K(
    const std::int64_t& nsect, const std::int64_t& nst, const std::int64_t& nc,
    const std::int64_t& nfr, const std::int64_t& arg5, const std::int64_t* idx,
    const std::int64_t* arg7, double* rw, std::int64_t* iw, double* rw2, std::int64_t* iw2,
    std::int64_t* stage_lists, Logical* stage_flags, const std::int64_t* nstg,
    std::int64_t* arg15, double* rl, double* rv, double* wl, double* wv, double* uf,
    double* arg21, double* fc, double* f, double* p, double* q, double* arg26, double* s,
    double* smin, double* smax, double* arg30, double* arg31, double* l, double* v, double* t,
    double* li, double* vi, double* x, double* y, double* alpha, double* weights, double* kb,
    double* kba, double* kbb, double* hla, double* hlb, double* hva, double* hvb, double* tref,
    double* xil, const void*, const void*, const void*, const void*, const void*, const void*,
    const void*, const void*, double* arg58, std::int16_t* index16, const void*, const void*,
    double* qsec, double* xtop, const std::int64_t& ipass, std::int64_t* opts,
    std::int64_t* igrp, double* arg67, std::int64_t* arg68, const std::int64_t& nfeed,
    const std::int64_t* flstg, const std::int64_t* fvstg, double* fflow, const double* fvf,
    const double* fhl, const double* fhv, const double* fxl, const double* fxv) {
    const driver::ColumnArguments a{
        &nsect, &nst,   &nc,    &nfr,    &arg5,   idx,     arg7,    rw,     iw,     rw2,
        iw2,    stage_lists, stage_flags, nstg, arg15, rl,  rv,      wl,     wv,     uf,
        arg21,  fc,     f,      p,       q,       arg26,   s,       smin,   smax,   arg30,
        arg31,  l,      v,      t,       li,      vi,      x,       y,      alpha,  weights,
        kb,     kba,    kbb,    hla,     hlb,     hva,     hvb,     tref,   xil,    arg58,
        index16, nullptr, qsec, xtop,    &ipass,  opts,    igrp,    arg67,  arg68,  &nfeed,
        flstg,  fvstg,  fflow,  fvf,     fhl,     fhv,     fxl,     fxv};

    // Entry.
    UU_MFRAC6.column_status = 0;
    saved.rw2_word8 = rw2[7];
    const Index method = bool(DU_MFRC13.profile_formulation) ? 2 : DU_MFRAC2.init_method;
    Index extra_passes = DU_MFRAC2.extra_init_passes;
    const Mfrc11Block& b11 = DU_MFRC11;
    if (is_rmiss(*a.rw_at(DU_MFRC17.bottoms_targets)) && *a.iw2_at(b11.section_bottom_codes) == 8)
        DU_MFRAC2.sb_passes = 1;

    // Flow profiles: filled from their given entries when both L and V have
    // some; otherwise every missing entry becomes 0.
    const Vec<double> lv(l, nst), vv(v, nst);
    Index nl = 0, nv = 0;
    if (ipass != 1)
        for (Index j = 1; j <= nst; ++j) {
            if (given(lv(j))) ++nl;
            if (given(vv(j))) ++nv;
        }
    if (nl > 0 && nv > 0) {
        std::int64_t fill_status = 0;
        DU_MFPROF(nsect, nst, nstg, l, fill_status);
        DU_MFPROF(nsect, nst, nstg, v, fill_status);
    } else {
        for (Index j = 1; j <= nst; ++j) {
            if (is_rmiss(lv(j))) lv(j) = 0.0;
            if (is_rmiss(vv(j))) vv(j) = 0.0;
        }
    }

    // Temperatures given at both ends of every section.
    const Vec<const double> tv(t, nst);
    bool tends = true;
    {
        const Vec<const std::int64_t> nstgv(nstg, std::max<Index>(nsect, 0));
        Index first = 1;
        for (Index k = 1; k <= nsect && tends; ++k) {
            const Index last = first + nstgv(k) - 1;
            tends = nstgv(k) >= 1 && last <= nst && !is_rmiss(tv(first)) && !is_rmiss(tv(last));
            first = last + 1;
        }
    }
    DU_MFRC30.first_section_subcooling = *a.iw_at(DU_MFRC19.section_flags);

    partition::InitialisationScratch slices = partition::initialisation_scratch(
        nsect, nst, nc, DU_MFRC10.attached_count);
    Scratch w{slices, {}};
    for (int k = 0; k < 10; ++k) w.r[k] = rw_slice(a, slices.r[k]);

    Mfrc12Block& b12 = DU_MFRC12;
    saved.rdv_low = saved.rdv_high = 0.0;
    saved.flow_estimate = 0;
    DU_MFRAC1.outside_iteration = 0;
    bool run_passes = true;
    if (!bool(DU_MFRAC5.fresh_start)) {
        // Continuing call: the free-water values of the last solve.
        if (bool(DU_MFRC13.free_water_mode)) {
            const Index base = DU_MFPETR.configuration == 1 ? 31 : 84;
            b12.decanted_free_water = rw2[base - 1];
            b12.returned_free_water = rw2[base];
            b12.dissolved_water_difference = rw2[base + 1];
            b12.returned_excess_water = rw2[base + 2];
            DU_MFRC13.free_water_present =
                b12.decanted_free_water > 0.0 || b12.returned_free_water > 0.0;
        } else {
            b12.decanted_free_water = b12.returned_free_water = 0.0;
            b12.dissolved_water_difference = b12.returned_excess_water = 0.0;
        }
        if (ipass == 0) run_passes = false;
        else extra_passes = 0;
    } else {
        b12.decanted_free_water = b12.returned_free_water = 0.0;
        b12.dissolved_water_difference = b12.returned_excess_water = 0.0;
        copy_stage_one_liquid(a);
        if (!initialise_profiles(a, w, tends, method)) return;
    }

    if (run_passes) {
        DU_MFRAC2.initialisation_mode = (nl > 0 && nv > 0) ? 2 : 0;
        if (DU_MFRC29.half_section_products == 0) DU_MFRAC2.sb_passes = 1;
        DU_MFRAC2.rdv_limit = 1;
        for (Index k = 0; k <= extra_passes; ++k) {
            {
                PropertyBracket bracket;
                driver::fit_models(a, w.r, saved.split_stages);
            }
            if (!flows_and_energy_step(a, w)) return;
            if (!driver::initialisation_ends_with_a_balance()) break;
            component_balances(a, w);
            driver::set_top_liquid(a);
            DU_MFRAC2.initialisation_mode = 0;
            DU_MFRAC1.outside_iteration = -2;
            if (*a.iw2_at(b11.section_bottom_codes) == 8) DU_MFRAC2.sb_passes = 1;
        }
    }

    if (TPSR_MFRAC4.solver_driver >= 10) {
        const TextWord title[2] = {TextWord::of("UDL0"), TextWord::of("9K")};
        DU_VPRINT(title, xil, DU_MFRAC1.inside_vars, 24);
    }
    const Index natt = DU_MFRC10.attached_count;
    if (DU_MFRC10.side_item_count > 0 && natt > 0)
        recode_attached_spec_codes(natt, a.iw_at(DU_MFRC27.recode_flags),
                                   a.iw2_at(b11.attached_spec_codes));
}
