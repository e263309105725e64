#include "driver/driver_arguments.h"

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "blocks/models.h"
#include "common/data_area.h"
#include "common/views.h"
#include "driver/inside_vector.h"
#include "models/column_fit.h"

namespace ducol::driver {

void fit_models(const ColumnArguments& a, double* const r[10], std::int64_t& nspl,
                FitMeasures* measures) {
    const Mfrc11Block& b11 = DU_MFRC11;
    const MfquenBlock& bq = DU_MFQUEN;
    // The fit reads the item kinds of the stage-attachment table through a
    // slot it does not use; it is handed the kinds all the same.
    const auto* kinds = reinterpret_cast<const double*>(a.iw2_at(b11.attached_kinds));
    SMODIN(*a.nc, *a.nst, a.p, a.t, a.tref, a.x, a.y, a.idx, a.opts, a.alpha, a.hla, a.hlb,
           a.hva, a.hvb, a.list_section(1), a.kb, a.kba, a.kbb, a.weights, r[0], r[1], r[2], r[3],
           DU_MFRC10.attached_count, a.iw2_at(b11.attached_spec_codes),
           a.rw2_at(b11.attached_temperatures), a.rw2_at(b11.attached_temperature_changes),
           a.iw_at(b11.attached_stages), a.iw2_at(b11.attached_parameter_slots), r[4], r[5],
           r[6], r[7], r[8], *a.nsect, a.nstg, a.rw_at(DU_MFRC19.section_temperatures),
           a.rw_at(DU_MFRC19.section_subcooling), a.iw_at(DU_MFRC19.section_flags), a.xtop,
           a.rw_at(DU_MFRC22.fixed_temperatures), a.rw_at(DU_MFRC23.efficiencies),
           a.rw2_at(bq.water_free_compositions), a.rw2_at(bq.non_water_fractions),
           a.iw2_at(bq.water_free_columns), a.rw_at(bq.water_free_departure_a),
           a.rw_at(bq.water_free_departure_b), a.rw_at(bq.log_water_targets),
           a.rw_at(bq.extra_real_vector_a), a.rw2_at(bq.water_pass_on_fractions),
           a.rw_at(bq.extra_real_vector_b), a.rw_at(bq.extra_compositions),
           a.rw_at(bq.extra_stage_values), a.iw_at(bq.extra_variable_flags), nspl, a.arg70,
           *a.nfeed, a.list_section(2), a.list_section(3), a.list_section(4), a.list_section(5),
           a.iw_at(b11.attachment_pointers), a.iw_at(b11.attachment_list), kinds,
           a.rw2_at(b11.attached_flows), a.rw2_at(b11.attached_duties), a.fvstg, a.fvf, a.fxv,
           a.fflow, a.v, a.rv, r[9], measures);
}

void pack_inside_vector(const ColumnArguments& a, bool pack) {
    const Mfrc11Block& b11 = DU_MFRC11;
    const MfquenBlock& bq = DU_MFQUEN;
    const MffmnvBlock& bf = DU_MFFMNV;
    XILVMF(*a.nsect, *a.nst, DU_MFRAC1.inside_vars, DU_MFRC10.attached_count, Logical::of(pack),
           a.xil, a.s, a.smin, a.smax, a.arg30, a.rw_at(DU_MFRC17.liquid_product_targets),
           a.rw_at(DU_MFRC17.vapour_product_targets), a.rl, a.rv, a.nstg,
           a.iw_at(b11.attached_stages), a.iw2_at(b11.attached_kinds),
           DU_MFRAC7.top_vapour_fraction_spec, a.iw_at(DU_MFRC26.liquid_draw_flags),
           a.iw_at(DU_MFRC26.vapour_draw_flags), a.iw_at(DU_MFRC27.attached_status),
           a.rw2_at(DU_MFRC27.attached_fractions),
           a.rw2_at(DU_MFRC27.liquid_draw_fractions), a.rw2_at(DU_MFRC27.vapour_draw_fractions),
           a.iw_at(DU_MFRC26.inside_variable_codes), a.igrp, a.iw2_at(bq.water_free_columns),
           a.rw2_at(bq.non_water_fractions), a.rw2_at(bq.water_pass_on_fractions),
           a.rw_at(bq.log_water_targets), bq.start_vector_mode, a.rw_at(bq.extra_compositions),
           a.rw_at(bq.extra_stage_values), a.alpha, a.iw_at(bq.extra_variable_flags), *a.nc,
           a.flag_section(3), DU_MFRAC7.total_feed_flow, a.f, a.uf, a.fc, a.flstg, a.fvstg, a.fvf,
           a.fhl, a.fhv, a.fxl, a.fxv, a.fflow, a.iw_at(bf.feed_variable_flags), *a.nfeed,
           bf.feed_flow_variables, a.rw_at(bf.feed_scales), a.iw_at(bf.feed_matrix_columns),
           a.rw_at(b11.auxiliary_products), bf.quantity_rows, a.t);
}

void select_attached_values(const ColumnArguments& a, double* value_) {
    const Index natt = DU_MFRC10.attached_count;
    if (natt < 1) return;
    const Mfrc11Block& b11 = DU_MFRC11;
    const Vec<const std::int64_t> code(a.iw2_at(b11.attached_spec_codes), natt);
    const Vec<const double> qa(a.rw2_at(b11.attached_duties), natt),
        ta(a.rw2_at(b11.attached_temperatures), natt),
        dta(a.rw2_at(b11.attached_temperature_changes), natt);
    const Vec<double> value(value_, natt);
    for (Index i = 1; i <= natt; ++i) {
        if (code(i) == 1 || code(i) >= 4) value(i) = qa(i);
        else if (code(i) == 2) value(i) = ta(i);
        else if (code(i) == 3) value(i) = dta(i);
    }
}

void set_top_liquid(const ColumnArguments& a) {
    const Index nst = a.stages(), nc = a.components();
    if (nc < 1) return;
    const Mat<const double> x(a.x, nst, nc), li(a.li, nst, nc);
    Vec<double> xtop(a.xtop, nc);
    for (Index k = 1; k <= nc; ++k) xtop(k) = x(1, k);
    if (!bool(DU_MFRC13.free_water_present) || is_rmiss(DU_MFRC12.head_solubility_temperature))
        return;
    const Index w = DU_MFRC14.free_water_position;
    if (w < 1 || w > nc) return;
    const double water = DU_MFRC12.dissolved_water;
    double total = water;
    for (Index k = 1; k <= nc; ++k)
        if (k != w) total += li(1, k);
    if (!(total > 0.0)) return;
    for (Index k = 1; k <= nc; ++k) xtop(k) = (k == w ? water : li(1, k)) / total;
}

}  // namespace ducol::driver
