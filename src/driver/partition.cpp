#include "driver/partition.h"

#include <algorithm>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "blocks/models.h"

namespace ducol::partition {
namespace {

// Words of RW2 and IW2 that the block model keeps for itself.
constexpr Index kRw2Fixed = 87;
constexpr Index kIw2Fixed = 32;

Index round_up4(Index n) { return (n + 3) / 4 * 4; }

// Places vectors one after another in each area.
class Placer {
public:
    explicit Placer(Plan& p) : plan_(p) {
        next_[static_cast<int>(Area::rw2)] = kRw2Fixed + 1;
        next_[static_cast<int>(Area::iw2)] = kIw2Fixed + 1;
    }
    // A vector located by a partition word; every vector takes at least one
    // element, so that no two partition words share a start.
    void put(std::int64_t& word, Area area, Index length, const char* name) {
        Slice s{area, take(area, std::max<Index>(length, 1)), std::max<Index>(length, 1), name,
                &word};
        plan_.slices.push_back(std::move(s));
    }
    Index take(Area area, Index length) {
        Index& n = next_[static_cast<int>(area)];
        const Index start = n;
        n += length;
        return start;
    }
    Index next(Area area) const { return next_[static_cast<int>(area)]; }

private:
    Plan& plan_;
    Index next_[5] = {1, 1, 1, 1, 1};
};

Slice scratch(Area area, Index start, Index length, const char* name) {
    return Slice{area, start, std::max<Index>(length, 0), name, nullptr};
}

}  // namespace

const Slice& Plan::of(const std::int64_t& word) const {
    static const Slice none{};
    for (const Slice& s : slices)
        if (s.word == &word) return s;
    return none;
}

void Plan::apply() const {
    for (const Slice& s : slices)
        if (s.word != nullptr) *s.word = s.start;
    DU_MFRAC1.max_nonzeros = nzmax;
    DU_MFRAC1.energy_order = energy_order;
    DU_MFRAC1.licn = licn;
    DU_MFRAC1.lirn = lirn;
    DU_MFRAC1.index_list_offset = index_list_offset;
    DU_MFRAC1.driver_real_scratch = real_scratch;
    DU_MFRAC1.driver_integer_scratch = integer_scratch;
}

Index real_scratch_size(const ColumnSizes& z, Index licn) {
    const Index nst = z.nst, nc = z.nc, nsect = z.nsect, natt = z.natt, n = z.energy_order;
    // The initialisation driver: the flash and fit vectors, the component
    // balances' slices, and the energy step's storage and vectors.
    const Index flash = 10 * nc;
    const Index balances = 5 * nst * nc + nsect + 2 * nst + nsect * nsect + nst * nc * nsect +
                           nsect + 4 * nc + natt;
    const Index energy = licn + 2 * nst + (nst + 1) * nc + 2 * n;
    // The solver driver (solver_scratch).
    const Index solver = natt + 2 * std::max(z.nil, z.nol) + 2 * nst + nc * (nst + 1) +
                         2 * (nst + 1) + 11 * nc + 5 * nst * nc + nst + z.nzmax + 2 * nst +
                         std::max<Index>(n, 1) + 7 * nc + natt;
    return std::max({flash, balances, energy, solver, Index{1}});
}

Index integer_scratch_size(const ColumnSizes& z, Index lirn, Index index_list_offset) {
    return std::max({index_list_offset + lirn, 2 * z.nc, z.nil + z.nst, Index{1}});
}

Plan plan(const ColumnSizes& in) {
    ColumnSizes z = in;
    for (Index* v : {&z.nsect, &z.nst, &z.nc, &z.natt, &z.nfeed, &z.nil, &z.nol, &z.nzmax,
                     &z.energy_order, &z.licn, &z.lirn, &z.side_items, &z.design_specs,
                     &z.spec_list_entries, &z.flow_ratios, &z.water_free_columns,
                     &z.rating_sections, &z.broyden_set_limit})
        *v = std::max<Index>(*v, 0);
    const Index nst = z.nst, nc = z.nc, nsect = z.nsect, natt = z.natt, nfeed = z.nfeed;
    const Index nside = z.side_items, nspec = z.design_specs, e = z.spec_list_entries;
    const Index nq = z.water_free_columns, nratio = z.flow_ratios;
    const Index nset = z.broyden_set_limit > 0 ? std::min(z.broyden_set_limit, z.nol) : z.nol;

    Plan p;
    Placer at(p);
    const Area rw = Area::rw, iw = Area::iw, rw2 = Area::rw2, iw2 = Area::iw2;

    // Feeds, side items and design specifications, attached streams and
    // their returns.
    Mfrc11Block& b11 = DU_MFRC11;
    at.put(b11.feed_flows, rw, nfeed, "feed flows");
    at.put(b11.feed_compositions, rw, nc * nfeed, "feed compositions");
    at.put(b11.side_item_types, iw2, nside, "side-item types");
    at.put(b11.spec_targets, rw2, nspec, "spec targets");
    at.put(b11.spec_scales, rw2, nspec, "spec scales");
    at.put(b11.spec_weights, rw2, nspec, "spec weights");
    at.put(b11.spec_phases, iw2, nspec, "spec phases");
    at.put(b11.spec_bases, iw2, nspec, "spec bases");
    at.put(b11.spec_stages, iw, nspec, "spec stages");
    at.put(b11.spec_component_groups, iw, nspec * (nc + 1), "spec component groups");
    at.put(b11.spec_stream_lists, iw, nspec * (1 + 3 * e), "spec stream lists");
    at.put(b11.spec_base_records, iw, nspec * (3 + 3 * e), "spec base records");
    at.put(b11.final_spec_residuals, rw, nspec, "final spec residuals");
    at.put(b11.final_side_item_values, rw2, nside, "final side-item values");
    at.put(b11.side_item_sections, iw, nside, "side-item sections");
    at.put(b11.side_item_stages, iw, nside, "side-item stages");
    at.put(b11.side_item_positions, iw2, nside, "side-item positions");
    at.put(b11.stored_duties, rw, nside, "stored duties");
    at.put(b11.design_spec_types, iw2, nspec, "design-spec types");
    at.put(b11.section_bottom_codes, iw2, nsect, "section bottom codes");
    at.put(b11.liquid_draw_targets, rw, nst, "liquid draw targets");
    at.put(b11.vapour_draw_targets, rw, nst, "vapour draw targets");
    at.put(b11.stage_duty_codes, iw, nst, "stage duty codes");
    at.put(b11.attached_stages, iw, natt, "attached stages");
    at.put(b11.attachment_list, iw, 4 * natt, "attachment list");
    at.put(b11.attachment_pointers, iw, 4 * nst, "attachment pointers");
    at.put(b11.attached_flows, rw2, natt, "attached flows");
    at.put(b11.side_item_streams, iw2, nside, "side-item streams");
    at.put(b11.attached_kinds, iw2, natt, "attached kinds");
    at.put(b11.attached_parameter_slots, iw2, natt, "attached parameter slots");
    at.put(b11.attached_spec_codes, iw2, natt, "attached spec codes");
    at.put(b11.attached_duties, rw2, natt, "attached duties");
    at.put(b11.attached_temperatures, rw2, natt, "attached temperatures");
    at.put(b11.attached_temperature_changes, rw2, natt, "attached temperature changes");
    at.put(b11.property_set_descriptors, iw, 16 * nspec, "property-set descriptors");
    at.put(b11.auxiliary_products, rw, 2 * nsect * (nc + 2), "auxiliary products");
    at.put(b11.spec_computed_values, rw2, nspec, "spec computed values");
    at.put(b11.base_stream_phases, iw2, nspec, "base-stream phases");
    at.put(b11.return_columns, iw2, natt, "return columns");
    at.put(b11.return_stages, iw2, natt, "return stages");
    at.put(b11.subcooled_temperatures, rw2, nsect, "subcooled temperatures");
    at.put(b11.subcooling_duties, rw2, nsect, "subcooling duties");
    at.put(b11.return_vapour_fractions, rw2, natt, "return vapour fractions");
    at.put(b11.return_temperatures, rw2, natt, "return temperatures");
    at.put(b11.return_pressures, rw2, natt, "return pressures");
    at.put(b11.return_liquid_compositions, rw2, nc * natt, "return liquid compositions");
    at.put(b11.return_vapour_compositions, rw2, nc * natt, "return vapour compositions");
    at.put(b11.percent_distilled, rw2, nspec, "percent distilled");
    at.put(b11.varied_quantities, iw, kVariedQuantityWords * nspec, "varied quantities");
    at.put(b11.varied_bounds, rw, kVariedBoundWords * nspec, "varied bounds");

    // Flow specifications.
    Mfrc17Block& b17 = DU_MFRC17;
    at.put(b17.bottoms_targets, rw, nsect, "bottoms targets");
    at.put(b17.top_liquid_targets, rw, nsect, "top liquid targets");
    at.put(b17.liquid_product_targets, rw, nst, "liquid product targets");
    at.put(b17.vapour_product_targets, rw, nst, "vapour product targets");
    at.put(b17.liquid_draw_targets, rw, nst, "liquid draw-rate targets");
    at.put(b17.vapour_draw_targets, rw, nst, "vapour draw-rate targets");
    at.put(b17.attached_flow_targets, rw, natt, "attached flow targets");
    at.put(b17.bottoms_bases, iw, nsect, "bottoms bases");
    at.put(b17.top_liquid_bases, iw, nsect, "top liquid bases");
    at.put(b17.liquid_product_bases, iw, nst, "liquid product bases");
    at.put(b17.vapour_product_bases, iw, nst, "vapour product bases");
    at.put(b17.liquid_draw_bases, iw, nst, "liquid draw-rate bases");
    at.put(b17.vapour_draw_bases, iw, nst, "vapour draw-rate bases");
    at.put(b17.attached_flow_bases, iw, natt, "attached flow bases");
    at.put(b17.distillate_targets, rw, nsect, "distillate targets");
    at.put(b17.distillate_bases, iw, nsect, "distillate bases");
    at.put(b17.distillate_targets_mole, rw, nsect, "distillate targets, mole basis");
    at.put(b17.top_liquid_targets_mole, rw, nsect, "top liquid targets, mole basis");

    // Adjusted variables of the energy step, earlier flows, section
    // specifications, model-fit efficiencies.
    Mfrc18Block& b18 = DU_MFRC18;
    at.put(b18.liquid_draw_counts, iw, nst, "adjusted liquid-draw counts");
    at.put(b18.liquid_draw_offsets, iw, nst, "adjusted liquid-draw offsets");
    at.put(b18.liquid_draw_lists, iw, natt, "adjusted liquid-draw lists");
    at.put(b18.vapour_draw_counts, iw, nst, "adjusted vapour-draw counts");
    at.put(b18.vapour_draw_offsets, iw, nst, "adjusted vapour-draw offsets");
    at.put(b18.vapour_draw_lists, iw, natt, "adjusted vapour-draw lists");
    at.put(b18.adjusted_streams, iw, natt, "adjusted streams");
    at.put(DU_MFRC21.previous_liquid, rw, nst, "previous liquid flows");
    at.put(DU_MFRC21.previous_vapour, rw, nst, "previous vapour flows");
    at.put(DU_MFRC19.section_temperatures, rw, nsect, "section temperatures");
    at.put(DU_MFRC19.section_subcooling, rw, nsect, "section subcooling");
    at.put(DU_MFRC19.section_corrections, rw, nsect, "section corrections");
    at.put(DU_MFRC19.section_flags, iw, nsect, "section flags");
    at.put(DU_MFRC23.efficiencies, rw, nc * nst, "efficiencies");

    // Flow ratios, outside accelerators, fixed temperatures.
    Mfrc20Block& b20 = DU_MFRC20;
    at.put(b20.ratio_targets_mole, rw, nratio, "ratio targets, mole basis");
    at.put(b20.ratio_targets, rw, nratio, "ratio targets");
    at.put(b20.ratio_bases, iw, nratio, "ratio bases");
    at.put(b20.numerator_stages, iw, nratio, "numerator stages");
    at.put(b20.denominator_stages, iw, nratio, "denominator stages");
    at.put(b20.numerator_phases, iw, nratio, "numerator phases");
    at.put(b20.denominator_phases, iw, nratio, "denominator phases");
    at.put(DU_MFRC22.outside_mask, iw, z.nol, "outside mask");
    at.put(DU_MFRC22.outside_broyden_matrix, rw, nset * nset, "outside Broyden matrix");
    at.put(DU_MFRC22.fixed_temperatures, rw, nst, "fixed temperatures");
    at.put(DU_MFRC22.head_balance_switches, iw, nsect, "head-balance switches");
    at.put(DU_MFRC24.ideal_gas_vector_a, rw, nst, "ideal-gas vector a");
    at.put(DU_MFRC24.ideal_gas_vector_b, rw, nst, "ideal-gas vector b");

    // Draw flags, variable codes, stream fractions, feeds.
    at.put(DU_MFRC26.liquid_draw_flags, iw, nst, "liquid draw flags");
    at.put(DU_MFRC26.vapour_draw_flags, iw, nst, "vapour draw flags");
    at.put(DU_MFRC26.inside_variable_codes, iw, z.nil, "inside variable codes");
    Mfrc27Block& b27 = DU_MFRC27;
    at.put(b27.attached_fractions, rw2, natt, "attached fractions");
    at.put(b27.liquid_draw_fractions, rw2, nst, "liquid draw fractions");
    at.put(b27.vapour_draw_fractions, rw2, nst, "vapour draw fractions");
    at.put(b27.attached_status, iw, natt, "attached status");
    at.put(b27.duty_selectors, iw, natt, "duty selectors");
    at.put(b27.recode_flags, iw, natt, "recode flags");
    Mfrc28Block& b28 = DU_MFRC28;
    at.put(b28.feed_liquid_stages, iw, nfeed, "feed liquid stages");
    at.put(b28.feed_vapour_stages, iw, nfeed, "feed vapour stages");
    at.put(b28.feed_vapour_fractions, rw, nfeed, "feed vapour fractions");
    at.put(b28.feed_liquid_enthalpies, rw, nfeed, "feed liquid enthalpies");
    at.put(b28.feed_vapour_enthalpies, rw, nfeed, "feed vapour enthalpies");
    at.put(b28.feed_liquid_compositions, rw, nc * nfeed, "feed liquid compositions");
    at.put(b28.feed_vapour_compositions, rw, nc * nfeed, "feed vapour compositions");
    at.put(b28.stage_compositions, rw, nc * nst, "stage compositions");
    // LTO, XLTO (NC per stage), HVTO, HLTO, the feed temperatures and
    // pressures, RVTO, RLTO.
    const Index stage_lengths[8] = {nst, nc * nst, nst, nst, nfeed, nfeed, nst, nst};
    for (int k = 0; k < 8; ++k)
        at.put(b28.hydraulic_stage_vectors[k], rw, stage_lengths[k], "hydraulic stage vector");

    // Extra stage variables and feed-flow variables.
    MfquenBlock& bq = DU_MFQUEN;
    at.put(bq.water_free_columns, iw2, nst, "water-free columns");
    at.put(bq.non_water_fractions, rw2, nst, "non-water fractions");
    at.put(bq.water_free_compositions, rw2, nc * nq, "water-free compositions");
    at.put(bq.water_pass_on_fractions, rw2, nq, "water pass-on fractions");
    at.put(bq.decanted_water, rw2, nq, "decanted water");
    at.put(bq.water_free_departure_a, rw, nq, "water-free departure a");
    at.put(bq.water_free_departure_b, rw, nq, "water-free departure b");
    at.put(bq.water_free_enthalpies, rw, nq, "water-free enthalpies");
    at.put(bq.log_water_targets, rw, nq, "log water targets");
    at.put(bq.extra_real_vector_a, rw, nst, "extra stage vector a");
    at.put(bq.extra_real_vector_b, rw, nst, "extra stage vector b");
    at.put(bq.extra_compositions, rw, nc * nst, "extra compositions");
    at.put(bq.extra_stage_values, rw, nst, "extra stage values");
    at.put(bq.extra_variable_flags, iw, nst, "extra variable flags");
    at.put(bq.dry_liquid_compositions, rw2, nc * nst, "dry liquid compositions");
    MffmnvBlock& bf = DU_MFFMNV;
    at.put(bf.feed_variable_flags, iw, nfeed, "feed variable flags");
    at.put(bf.feed_scales, rw, nfeed, "feed scales");
    at.put(bf.feed_ratio_targets, rw, nfeed, "feed ratio targets");
    at.put(bf.feed_matrix_columns, iw, nfeed, "feed matrix columns");

    // Rating inside the loop.
    const Index nrs = z.rating_sections;
    MftpsrBlock& bt = DU_MFTPSR;
    at.put(bt.first_kind_results, iw, 6 * nrs, "rating results, first kind");
    at.put(bt.second_kind_results, iw, 6 * nrs, "rating results, second kind");
    at.put(bt.rating_results, iw, 6 * nrs, "rating results");
    // The stage hydraulics' per-stage results that the rating service reads
    // (words 8-20), its further per-stage results, the feed table (NFEED
    // each) and the liquid-to temperatures (words 22-50), and the return
    // stages of the attached streams, the feed stages and columns (51-53).
    for (std::int64_t& w : bt.section_data) at.put(w, rw2, nst, "rating section data");
    for (int k = 0; k < 29; ++k)
        at.put(bt.hydraulic_results[k], rw2, k >= 13 && k < 28 ? nfeed : nst,
               "hydraulic results");
    const Index list_lengths[3] = {natt, nfeed, nfeed};
    for (int k = 0; k < 3; ++k)
        at.put(bt.hydraulic_lists[k], iw2, list_lengths[k], "hydraulic lists");
    at.put(DU_PETSTR.first_kind_results, iw, 6 * nrs, "further rating results, first kind");
    at.put(DU_PETSTR.second_kind_results, iw, 6 * nrs, "further rating results, second kind");

    // The sparse energy step's storage and the drivers' scratch.
    p.nzmax = z.nzmax;
    p.energy_order = z.energy_order;
    p.licn = round_up4(std::max(z.licn, 4 * z.nzmax));
    p.lirn = std::max(z.lirn, 2 * z.nzmax);
    p.index_list_offset = round_up4(std::max<Index>(2 * nc, 12));
    const Index real_scratch = real_scratch_size(z, p.licn);
    const Index integer_scratch = integer_scratch_size(z, p.lirn, p.index_list_offset);
    p.real_scratch = at.take(rw, real_scratch);
    p.integer_scratch = at.take(iw, integer_scratch);
    p.slices.push_back(scratch(rw, p.real_scratch, real_scratch, "drivers' real scratch"));
    p.slices.push_back(scratch(iw, p.integer_scratch, integer_scratch, "drivers' integer scratch"));
    p.index16_size = p.licn + p.index_list_offset + 2 * z.nzmax;
    p.slices.push_back(scratch(Area::index16, 1, p.index16_size, "energy step index lists"));

    p.rw_size = at.next(rw) - 1;
    p.iw_size = at.next(iw) - 1;
    p.rw2_size = at.next(rw2) - 1;
    p.iw2_size = at.next(iw2) - 1;
    return p;
}

InitialisationScratch initialisation_scratch(Index nsect, Index nst, Index nc, Index natt) {
    const Index b = DU_MFRAC1.driver_real_scratch, ib = DU_MFRAC1.driver_integer_scratch;
    const Index m3 = DU_MFRAC1.max_nonzeros, m4 = DU_MFRAC1.energy_order;
    const Index m8 = DU_MFRAC1.index_list_offset;
    // The energy step raises LICN to 4 NZ and LIRN to 2 NZ (NZ at most NZMAX)
    // after this layout is made: the slices are placed from the raised sizes,
    // so that the step's storage cannot run into the slices after it.
    const Index m6 = round_up4(std::max<Index>(DU_MFRAC1.licn, 4 * m3));
    const Index lirn = std::max<Index>(DU_MFRAC1.lirn, 2 * m3);
    const Area rw = Area::rw;
    InitialisationScratch s;
    static const char* const rnames[10] = {"R1", "R2", "R3", "R4", "R5",
                                           "R6", "R7", "R8", "R9", "R10"};
    for (Index k = 1; k <= 10; ++k)
        s.r[k - 1] = scratch(rw, b + (k - 1) * nc, nc, rnames[k - 1]);
    s.value = scratch(rw, b, m6, "energy step values");
    const Index block = nst * nc;
    s.q[0] = scratch(rw, b, block, "Q0");
    for (Index k = 1; k <= 4; ++k) s.q[k] = scratch(rw, b + k * block, block, "Q1-Q4");
    s.q[5] = scratch(rw, b + 5 * block, nsect, "Q5");
    s.q[6] = scratch(rw, s.q[5].start + nsect, nst, "Q6");
    s.q[7] = scratch(rw, s.q[6].start + nst, nst, "Q7");
    s.q[8] = scratch(rw, s.q[7].start + nst, nsect * nsect, "Q8");
    s.q[9] = scratch(rw, s.q[8].start + nsect * nsect, block * nsect, "Q9");
    s.q[10] = scratch(rw, s.q[9].start + block * nsect, nsect, "Q10");
    s.q[11] = scratch(rw, s.q[10].start + nsect, 2 * nc, "Q11");
    s.q[12] = scratch(rw, s.q[11].start + 2 * nc, 2 * nc, "Q12");
    s.w = scratch(rw, s.q[12].start + 2 * nc, natt, "W");
    s.e[0] = scratch(rw, b + m6, nst, "E1");
    s.e[1] = scratch(rw, s.e[0].start + nst, nst, "E2");
    s.e[2] = scratch(rw, s.e[1].start + nst, (nst + 1) * nc, "E3");
    s.e[3] = scratch(rw, s.e[2].start + (nst + 1) * nc, m4, "E4");
    s.e[4] = scratch(rw, s.e[3].start + m4, m4, "E5");
    s.i[0] = scratch(Area::iw, ib, nc, "I1");
    s.i[1] = scratch(Area::iw, ib + nc, nc, "I2");
    s.i[2] = scratch(Area::iw, ib + m8, lirn, "I3");
    s.j[0] = scratch(Area::index16, 1, m6, "J0");
    s.j[1] = scratch(Area::index16, m6 + 1, m8, "J1");
    s.j[2] = scratch(Area::index16, m8 + m6 + 1, m3, "J2");
    s.j[3] = scratch(Area::index16, m3 + m8 + m6 + 1, m3, "J3");
    return s;
}

SolverScratch solver_scratch(Index nst, Index nc, Index natt, Index nil, Index nol) {
    const Index b = DU_MFRAC1.driver_real_scratch;
    const Area rw = Area::rw;
    SolverScratch s;
    s.stream_values = scratch(rw, b, natt, "per-stream values");
    s.step_work = scratch(rw, s.stream_values.start + natt, 2 * std::max(nil, nol), "step work");
    s.hl_departures = scratch(rw, s.step_work.end() + 1, nst, "liquid departures");
    s.hv_departures = scratch(rw, s.hl_departures.end() + 1, nst, "vapour departures");
    s.ideal_gas = scratch(rw, s.hv_departures.end() + 1, nc * (nst + 1), "ideal-gas enthalpies");
    s.mw_liquid = scratch(rw, s.ideal_gas.end() + 1, nst + 1, "liquid molecular weights");
    s.mw_vapour = scratch(rw, s.mw_liquid.end() + 1, nst + 1, "vapour molecular weights");
    Index next = s.mw_vapour.end() + 1;
    for (Slice& w : s.fit_work) {
        w = scratch(rw, next, nc, "fit work");
        next += nc;
    }
    for (Slice& w : s.balance) {
        w = scratch(rw, next, nst * nc, "balance work");
        next += nst * nc;
    }
    s.sweep = scratch(rw, next, nst, "balance sweep");
    const Index nzmax = DU_MFRAC1.max_nonzeros;
    s.triplets = scratch(rw, s.sweep.end() + 1, nzmax, "energy triplets");
    s.flows = scratch(rw, s.triplets.end() + 1, 2 * nst, "energy flows");
    s.energy_rhs = scratch(rw, s.flows.end() + 1, std::max<Index>(DU_MFRAC1.energy_order, 1),
                           "energy right-hand sides");
    s.triplet_rows = scratch(Area::index16, 1, nzmax, "energy triplet rows");
    s.triplet_columns = scratch(Area::index16, nzmax + 1, nzmax, "energy triplet columns");
    next = s.energy_rhs.end() + 1;
    for (Slice& w : s.rating_compositions) {
        w = scratch(rw, next, nc, "rating compositions");
        next += nc;
    }
    s.rating_duties = scratch(rw, next, natt, "rating duties");
    s.jacobian_work = scratch(Area::iw, DU_MFRAC1.driver_integer_scratch, nil, "Jacobian work");
    s.rating_flags = scratch(Area::iw, s.jacobian_work.start + nil, nst, "rating stage flags");
    return s;
}

}  // namespace ducol::partition
