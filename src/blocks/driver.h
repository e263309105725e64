// The solver drivers' control blocks: sizes, limits, tolerances, switches,
// counters, the two loop errors and the partition tables that locate the
// driver's vectors in the block model's work arrays.
//
// The calling block model fills these blocks before it calls the solver
// driver DU_UDL09M or the initialisation driver DU_UDL09K; the library writes
// only the counters, errors, flags and status words marked "written by".
//
// Partition words. The block model hands both drivers four work arrays (their
// arguments 8 to 11): RW, the real work region (element i is data-area word
// DMS_WORK(1) + i, the region the balance solvers call RWORK); IW, the integer
// work region (DMS_WORK(2) + i, IWORK); RW2 and IW2, a second real and a
// second integer work array. A partition word holds the 1-based start index s
// of a vector inside one of them: element i of the vector is element
// s + i - 1 of the array. Each partition word below names its array. The
// library never writes a partition word, and a word whose vector a column
// does not use may hold anything.
#pragma once

#include <cstdint>

#include "blocks/block.h"
#include "blocks/words.h"

namespace ducol {

// Loop sizes and counters.
struct Mfrac1Block {
    std::int64_t inside_vars;            // NIL, inside-loop variables; the solver driver adds those of start-vector mode 3
    std::int64_t outside_vars;           // NOL, outside-loop variables
    std::int64_t max_nonzeros;           // NZMAX, Jacobian entries of the energy Newton step (more stop it); a driver scratch slice length
    std::int64_t energy_order;           // N = 2 NSTG + NADJ, order of the energy Newton system; right-hand sides the energy rows clear
    Unused<1> w5;
    std::int64_t licn;                   // LICN of the sparse factorisation; raised to at least 4 NZ by the energy step
    std::int64_t lirn;                   // LIRN; raised to at least 2 NZ by the energy step
    std::int64_t index_list_offset;      // offset of the drivers' own lists in their 16-bit index array (solver driver argument 59)
    std::int64_t inside_iteration;       // inside iteration of the current outside iteration; 0 at the start of each outside iteration
    std::int64_t outside_iteration;      // outside iteration; 0 at initialisation entry, -2 after each pass, below 1 before the outside loop
    std::int64_t driver_real_scratch;    // RW: the drivers' real scratch partition
    std::int64_t driver_integer_scratch; // IW: the drivers' integer scratch (the perturbation Jacobian's integer work)
    std::int64_t connection_count;       // NCON, entries of the component balances' connection list, kept between calls
    std::int64_t function_rows;          // rows of FIL filled so far in an inside pass (energy rows first, then spec rows)
    Unused<2> w15_16;
};
DUCOL_WORD(Mfrac1Block, inside_vars, 1);
DUCOL_WORD(Mfrac1Block, outside_vars, 2);
DUCOL_WORD(Mfrac1Block, max_nonzeros, 3);
DUCOL_WORD(Mfrac1Block, energy_order, 4);
DUCOL_WORD(Mfrac1Block, licn, 6);
DUCOL_WORD(Mfrac1Block, lirn, 7);
DUCOL_WORD(Mfrac1Block, index_list_offset, 8);
DUCOL_WORD(Mfrac1Block, inside_iteration, 9);
DUCOL_WORD(Mfrac1Block, outside_iteration, 10);
DUCOL_WORD(Mfrac1Block, driver_real_scratch, 11);
DUCOL_WORD(Mfrac1Block, driver_integer_scratch, 12);
DUCOL_WORD(Mfrac1Block, connection_count, 13);
DUCOL_WORD(Mfrac1Block, function_rows, 14);
DUCOL_BLOCK_SIZE(Mfrac1Block, 16);

// Integer controls.
struct Mfrac2Block {
    std::int64_t outside_limit;          // outside iteration limit
    std::int64_t inside_limit;           // inside iteration limit
    std::int64_t model_update_control;   // model-update control of the refits; 0 keeps the temperature slopes of the previous fit
    std::int64_t sb_passes;              // MAXSB: below 2 no SB loop; above 1 the post-step also forms the base stripping factors
    std::int64_t flash_option;           // option word passed by address to the flashes (argument 29) and the stage hydraulics
    std::int64_t outside_step_control;   // step-size control of the bounded outside step (its argument 9)
    std::int64_t initialisation_mode;    // 2 while both L and V had given entries at initialisation, else 0; cleared after each pass
    Unused<1> w8;
    std::int64_t inside_method;          // 4 = the numerical service's nonlinear solver; any other value the bounded Broyden step
    std::int64_t fit_option;             // option word of the fits (by address): weight of the base K-value fit, 0 y, 1 x, 2 y/(K + 1)
    Unused<2> w11_12;
    std::int64_t extra_init_passes;      // number of extra initialisation passes
    std::int64_t init_method;            // initialisation method (2 = flash or profile based)
    std::int64_t rdv_limit;              // MAXRDV, iteration (check) limit of the RDV loop, 1 or less = no RDV step
    std::int64_t sb_mode;                // 1 = one-variable SB mode; also which sections form their base stripping factor (2+ all, 1 the first)
    Unused<1> w17;
    std::int64_t reperturb_policy;       // 1 = rebuild the inside Jacobian after a converged inside loop only on request
    std::int64_t draw_mode;              // 2 = draws of stages flagged 2 are converted too; otherwise held apart, whole draws pass nothing on
    Unused<10> w20_29;
    std::int64_t init_only_outside_limit;  // outside iteration limit of an initialisation-only run
    Unused<2> w31_32;
};
DUCOL_WORD(Mfrac2Block, outside_limit, 1);
DUCOL_WORD(Mfrac2Block, inside_limit, 2);
DUCOL_WORD(Mfrac2Block, model_update_control, 3);
DUCOL_WORD(Mfrac2Block, sb_passes, 4);
DUCOL_WORD(Mfrac2Block, flash_option, 5);
DUCOL_WORD(Mfrac2Block, outside_step_control, 6);
DUCOL_WORD(Mfrac2Block, initialisation_mode, 7);
DUCOL_WORD(Mfrac2Block, inside_method, 9);
DUCOL_WORD(Mfrac2Block, fit_option, 10);
DUCOL_WORD(Mfrac2Block, extra_init_passes, 13);
DUCOL_WORD(Mfrac2Block, init_method, 14);
DUCOL_WORD(Mfrac2Block, rdv_limit, 15);
DUCOL_WORD(Mfrac2Block, sb_mode, 16);
DUCOL_WORD(Mfrac2Block, reperturb_policy, 18);
DUCOL_WORD(Mfrac2Block, draw_mode, 19);
DUCOL_WORD(Mfrac2Block, init_only_outside_limit, 30);
DUCOL_BLOCK_SIZE(Mfrac2Block, 32);

// Real tolerances and thresholds.
struct Mfrac3Block {
    double tolerance;                    // TOL, convergence tolerance of both loops
    double inside_floor_term;            // floor of the inside tolerance: min(0.1 TOL, this word)
    double fresh_inside_tolerance;       // inside tolerance on a fresh start, and cap of the adaptive inside tolerance
    double adaptive_inside_factor;       // adaptive inside tolerance = this word times the outside error
    double jacobian_update_level;        // while the inside error exceeds it, the Broyden step updates its inverse Jacobian
    double outside_step_normal;          // QMIN, normal step-size parameter of the outside step
    double outside_step_upper;           // QMAX, upper step-size parameter of the outside step
    double flash_parameter;              // real option passed by address to the flashes (argument 28) and the stage hydraulics
    Unused<5> w9_13;
    double profile_reperturb_level;      // outside error below which the profile formulation stops forcing re-perturbation
    double min_energy_step_factor;       // smallest (fallback) step factor of the energy-balance Newton step
    Unused<1> w16;
    double broyden_switch_level;         // the outside loop changes to the Broyden step once the outside error falls below it
    Unused<2> w18_19;
    double model_fit_control;            // model-fit control of the fits: the upper cap of the fitted KBB
    Unused<1> w21;
    double reperturb_level;              // re-perturbation level of the outside error (a tenth of it for the inside error)
    Unused<1> w23;
    double bound_ratio_limit;            // bound-ratio limit of the stripping-factor bounds
    Unused<2> w25_26;
    double free_water_limit;             // upper limit of the free-water flow of the initialisers (RMISS = none)
    Unused<2> w28_29;
    double profile_flag_threshold;       // above 3.5 on a fresh start in the profile formulation: the profile flag starts set
    double init_only_tolerance;          // tolerance of an initialisation-only run
    Unused<2> w32_33;
};
DUCOL_WORD(Mfrac3Block, tolerance, 1);
DUCOL_WORD(Mfrac3Block, inside_floor_term, 2);
DUCOL_WORD(Mfrac3Block, fresh_inside_tolerance, 3);
DUCOL_WORD(Mfrac3Block, adaptive_inside_factor, 4);
DUCOL_WORD(Mfrac3Block, jacobian_update_level, 5);
DUCOL_WORD(Mfrac3Block, outside_step_normal, 6);
DUCOL_WORD(Mfrac3Block, outside_step_upper, 7);
DUCOL_WORD(Mfrac3Block, flash_parameter, 8);
DUCOL_WORD(Mfrac3Block, profile_reperturb_level, 14);
DUCOL_WORD(Mfrac3Block, min_energy_step_factor, 15);
DUCOL_WORD(Mfrac3Block, broyden_switch_level, 17);
DUCOL_WORD(Mfrac3Block, model_fit_control, 20);
DUCOL_WORD(Mfrac3Block, reperturb_level, 22);
DUCOL_WORD(Mfrac3Block, bound_ratio_limit, 24);
DUCOL_WORD(Mfrac3Block, free_water_limit, 27);
DUCOL_WORD(Mfrac3Block, profile_flag_threshold, 30);
DUCOL_WORD(Mfrac3Block, init_only_tolerance, 31);
DUCOL_BLOCK_SIZE(Mfrac3Block, 33);

// Start switches.
struct Mfrac5Block {
    Logical fresh_start;                 // no converged profiles exist (block model)
    Logical rebuild_connections;         // set by the solver driver at entry; the component balances rebuild their list and clear it
    Unused<2> w3_4;
};
DUCOL_WORD(Mfrac5Block, fresh_start, 1);
DUCOL_WORD(Mfrac5Block, rebuild_connections, 2);
DUCOL_BLOCK_SIZE(Mfrac5Block, 4);

// Solver reals.
struct Mfrac7Block {
    double reflux_ratio;                 // RR, reflux ratio of section 1 (stage-1 liquid to top product), mole basis
    double top_vapour_fraction;          // RDV, vapour fraction of the top product, mole basis
    double sb_energy_scale;              // scale of an SB-loop energy spec whose heat input is at or below the zero tolerance
    double top_vapour_flow;              // V(1) after the energy Newton step (the step's total top product D)
    double top_liquid_flow;              // L(1), total liquid of stage 1, after the energy step and the decanter balance
    double inside_tolerance;             // current inside tolerance
    double top_vapour_fraction_spec;     // specified vapour fraction of the top product (RMISS = none; at most the zero tolerance: all liquid)
    double reflux_ratio_spec;            // reflux ratio of section 1 as specified (RMISS = none)
    double top_temperature_spec;         // stage-1 temperature target (RMISS = free)
    double total_feed_flow;              // flow scale of bounds, stripping factors and the energy rows
    Unused<2> w11_12;
};
DUCOL_WORD(Mfrac7Block, reflux_ratio, 1);
DUCOL_WORD(Mfrac7Block, top_vapour_fraction, 2);
DUCOL_WORD(Mfrac7Block, sb_energy_scale, 3);
DUCOL_WORD(Mfrac7Block, top_vapour_flow, 4);
DUCOL_WORD(Mfrac7Block, top_liquid_flow, 5);
DUCOL_WORD(Mfrac7Block, inside_tolerance, 6);
DUCOL_WORD(Mfrac7Block, top_vapour_fraction_spec, 7);
DUCOL_WORD(Mfrac7Block, reflux_ratio_spec, 8);
DUCOL_WORD(Mfrac7Block, top_temperature_spec, 9);
DUCOL_WORD(Mfrac7Block, total_feed_flow, 10);
DUCOL_BLOCK_SIZE(Mfrac7Block, 12);

struct Mfrac9Block {
    Logical new_jacobian;                // NEWJAC: the inside inverse Jacobian has just been rebuilt
    Unused<3> w2_4;
};
DUCOL_WORD(Mfrac9Block, new_jacobian, 1);
DUCOL_BLOCK_SIZE(Mfrac9Block, 4);

// Network sizes; the drivers also hand the block's address to their callees,
// which read the words they need through it.
struct Mfrc10Block {
    std::int64_t feed_count;             // NFEED, number of feeds
    Unused<2> w2_3;
    std::int64_t rating_word_a;          // passed by address to the rating service as its argument 17
    std::int64_t rating_word_b;          // passed by address to the rating service as its argument 19
    Unused<1> w6;
    std::int64_t section_count;          // NSEC, number of column sections
    std::int64_t attached_count;         // NATT, attached streams (items of the stage-attachment table); also lays out the enthalpy slots
    Unused<1> w9;
    std::int64_t side_item_count;        // side items (design specifications and product properties)
    std::int64_t design_spec_count;      // NSPEC, design specifications among the side items
    Unused<1> w12;
};
DUCOL_WORD(Mfrc10Block, feed_count, 1);
DUCOL_WORD(Mfrc10Block, rating_word_a, 4);
DUCOL_WORD(Mfrc10Block, rating_word_b, 5);
DUCOL_WORD(Mfrc10Block, section_count, 7);
DUCOL_WORD(Mfrc10Block, attached_count, 8);
DUCOL_WORD(Mfrc10Block, side_item_count, 10);
DUCOL_WORD(Mfrc10Block, design_spec_count, 11);
DUCOL_BLOCK_SIZE(Mfrc10Block, 12);

// Partition table of the feeds, side items, attached streams and hydraulics.
struct Mfrc11Block {
    std::int64_t feed_flows;             // RW: molar flow of each feed
    std::int64_t feed_compositions;      // RW: composition of each feed, NC per feed
    std::int64_t side_item_types;        // IW2: side-item type code
    std::int64_t spec_targets;           // RW2: target of each design spec
    std::int64_t spec_scales;            // RW2: its scale
    std::int64_t spec_weights;           // RW2: its weight
    std::int64_t spec_phases;            // IW2: its phase
    std::int64_t spec_bases;             // IW2: its basis
    std::int64_t spec_stages;            // IW: its stage
    std::int64_t spec_component_groups;  // IW: its component groups
    std::int64_t spec_stream_lists;      // IW: its stream lists
    std::int64_t spec_base_records;      // IW: its base records
    std::int64_t final_spec_residuals;   // RW: residuals of the final design-spec evaluation
    std::int64_t final_side_item_values; // RW2: final value of each side item (out)
    Unused<17> w15_31;
    std::int64_t side_item_sections;     // IW: section of each side item
    std::int64_t side_item_stages;       // IW: stage or index of each side item
    std::int64_t side_item_positions;    // IW2: storage position of each side item
    Unused<7> w35_41;
    std::int64_t stored_duties;          // RW: duties stored by the multi-column side-item evaluation
    std::int64_t design_spec_types;      // IW2: design-spec type code, 1 to 43
    std::int64_t section_bottom_codes;   // IW2: code of each section's bottom, its section type (8 = last stage's duty given)
    std::int64_t liquid_draw_targets;    // RW: liquid draw-rate targets, mole basis
    std::int64_t vapour_draw_targets;    // RW: vapour draw-rate targets, mole basis
    std::int64_t stage_duty_codes;       // IW: QCODE, per-stage duty request (duty-calculation) code
    std::int64_t attached_stages;        // IW: draw stage of each attached stream
    std::int64_t attachment_list;        // IW: LIST of the stage-attachment table
    std::int64_t attachment_pointers;    // IW: PTR of the stage-attachment table
    std::int64_t attached_flows;         // RW2: current molar flow of each attached stream
    std::int64_t side_item_streams;      // IW2: attached stream of each side item
    std::int64_t attached_kinds;         // IW2: kind (draw type) of each attached stream: 1, 2 pass-on, 3, 4 draw (liquid, vapour)
    std::int64_t attached_parameter_slots;  // IW2: ISPEC, where a stream's enthalpy parameter lies (0 HLA, 1 HVA)
    std::int64_t attached_spec_codes;    // IW2: ICODEA, spec (temperature kind) code of each attached stream
    std::int64_t attached_duties;        // RW2: specified duty of each attached stream
    std::int64_t attached_temperatures;  // RW2: specified return temperature of each attached stream
    std::int64_t attached_temperature_changes;  // RW2: specified temperature difference (offset) of each attached stream
    Unused<1> w59;
    std::int64_t property_set_descriptors;  // IW: property-set descriptors, 16 words per spec
    std::int64_t auxiliary_products;     // RW: auxiliary product streams, 2 NSEC records of NC + 2 words (the SB loop's fixed streams)
    std::int64_t spec_computed_values;   // RW2: computed value of each spec (out)
    std::int64_t base_stream_phases;     // IW2: phase of each base stream
    // The returns of the attached streams and the subcooled top liquids: the
    // return conditions write words 66-72 and the stage hydraulics read them.
    std::int64_t return_columns;         // IW2: ACOL, column each attached stream returns to
    std::int64_t return_stages;          // IW2: ARSTG, its return stage within that column
    std::int64_t subcooled_temperatures; // RW2: TSUB, subcooled temperature of each section's top liquid (RMISS none)
    std::int64_t subcooling_duties;      // RW2: QSUB, subcooling duty of each section's top liquid (RMISS none)
    std::int64_t return_vapour_fractions;  // RW2: AVF, vapour fraction of each returned stream
    std::int64_t return_temperatures;    // RW2: AT, return temperature of each attached stream
    std::int64_t return_pressures;       // RW2: AP, return pressure of each attached stream
    std::int64_t return_liquid_compositions;  // RW2: AXL, liquid composition of each returned stream, NC per stream
    std::int64_t return_vapour_compositions;  // RW2: AXV, vapour composition of each returned stream, NC per stream
    std::int64_t percent_distilled;      // RW2: percent distilled of each curve-point spec
    std::int64_t varied_quantities;      // IW: the quantity each design spec varies, 4 words per spec (VariedWord)
    std::int64_t varied_bounds;          // RW: its bounds, start and last column's value, 4 words per spec (RMISS none)
    Unused<1> w76;
};
DUCOL_WORD(Mfrc11Block, feed_flows, 1);
DUCOL_WORD(Mfrc11Block, feed_compositions, 2);
DUCOL_WORD(Mfrc11Block, side_item_types, 3);
DUCOL_WORD(Mfrc11Block, spec_targets, 4);
DUCOL_WORD(Mfrc11Block, spec_scales, 5);
DUCOL_WORD(Mfrc11Block, spec_weights, 6);
DUCOL_WORD(Mfrc11Block, spec_phases, 7);
DUCOL_WORD(Mfrc11Block, spec_bases, 8);
DUCOL_WORD(Mfrc11Block, spec_stages, 9);
DUCOL_WORD(Mfrc11Block, spec_component_groups, 10);
DUCOL_WORD(Mfrc11Block, spec_stream_lists, 11);
DUCOL_WORD(Mfrc11Block, spec_base_records, 12);
DUCOL_WORD(Mfrc11Block, final_spec_residuals, 13);
DUCOL_WORD(Mfrc11Block, final_side_item_values, 14);
DUCOL_WORD(Mfrc11Block, side_item_sections, 32);
DUCOL_WORD(Mfrc11Block, side_item_stages, 33);
DUCOL_WORD(Mfrc11Block, side_item_positions, 34);
DUCOL_WORD(Mfrc11Block, stored_duties, 42);
DUCOL_WORD(Mfrc11Block, design_spec_types, 43);
DUCOL_WORD(Mfrc11Block, section_bottom_codes, 44);
DUCOL_WORD(Mfrc11Block, liquid_draw_targets, 45);
DUCOL_WORD(Mfrc11Block, vapour_draw_targets, 46);
DUCOL_WORD(Mfrc11Block, stage_duty_codes, 47);
DUCOL_WORD(Mfrc11Block, attached_stages, 48);
DUCOL_WORD(Mfrc11Block, attachment_list, 49);
DUCOL_WORD(Mfrc11Block, attachment_pointers, 50);
DUCOL_WORD(Mfrc11Block, attached_flows, 51);
DUCOL_WORD(Mfrc11Block, side_item_streams, 52);
DUCOL_WORD(Mfrc11Block, attached_kinds, 53);
DUCOL_WORD(Mfrc11Block, attached_parameter_slots, 54);
DUCOL_WORD(Mfrc11Block, attached_spec_codes, 55);
DUCOL_WORD(Mfrc11Block, attached_duties, 56);
DUCOL_WORD(Mfrc11Block, attached_temperatures, 57);
DUCOL_WORD(Mfrc11Block, attached_temperature_changes, 58);
DUCOL_WORD(Mfrc11Block, property_set_descriptors, 60);
DUCOL_WORD(Mfrc11Block, auxiliary_products, 61);
DUCOL_WORD(Mfrc11Block, spec_computed_values, 62);
DUCOL_WORD(Mfrc11Block, base_stream_phases, 63);
DUCOL_WORD(Mfrc11Block, return_columns, 64);
DUCOL_WORD(Mfrc11Block, return_stages, 65);
DUCOL_WORD(Mfrc11Block, subcooled_temperatures, 66);
DUCOL_WORD(Mfrc11Block, subcooling_duties, 67);
DUCOL_WORD(Mfrc11Block, return_vapour_fractions, 68);
DUCOL_WORD(Mfrc11Block, return_temperatures, 69);
DUCOL_WORD(Mfrc11Block, return_pressures, 70);
DUCOL_WORD(Mfrc11Block, return_liquid_compositions, 71);
DUCOL_WORD(Mfrc11Block, return_vapour_compositions, 72);
DUCOL_WORD(Mfrc11Block, percent_distilled, 73);
DUCOL_WORD(Mfrc11Block, varied_quantities, 74);
DUCOL_WORD(Mfrc11Block, varied_bounds, 75);
DUCOL_BLOCK_SIZE(Mfrc11Block, 76);

// The words of design spec i's varied quantity at IW(DU_MFRC11 word 74 + 4 (i - 1) + w - 1),
// w = 1 its kind, 2 its stage or attached stream, 3 the bound (or the start value) the inside
// loop holds it on, 4 when its start value holds it (VariedStart).
enum VariedWord : std::int64_t { kVariedKind = 1, kVariedIndex = 2, kVariedHeld = 3, kVariedStart = 4 };
// The integer words of one design spec's varied quantity (above), and its real words at
// RW(DU_MFRC11 word 75 + 4 (i - 1) + w - 1): w = 1 its lower bound, 2 its upper, 3 its start,
// 4 its value at the last column the solve converged to in its own loop (written by the
// solver driver; RMISS none).
constexpr std::int64_t kVariedQuantityWords = 4, kVariedBoundWords = 4;
// The quantities the inside loop can hold within bounds, the flows on a mole
// basis; any other kind (0) is not held. L, V, WL and Q are the stage flows
// and duties of the solver driver, j the index word.
enum VariedKind : std::int64_t {
    kVariedNone = 0,
    kVariedRefluxRatio = 1,   // (L(1) - WL(1)) / (V(1) + WL(1))
    kVariedRefluxRate = 2,    // L(1) - WL(1)
    kVariedDistillate = 3,    // V(1) + WL(1)
    kVariedVapourDistillate = 4,  // V(1)
    kVariedBottoms = 5,       // L(j) - WL(j)
    kVariedAttachedFlow = 6,  // the flow of attached stream j
    kVariedStageDuty = 7,     // Q(j), the duty of an end stage
};
// The bound word 3 names: none, the lower or the upper; or the start value, on which the
// first outside iteration holds the quantity; or the lower or upper bound for one outside
// iteration only; or a trial value of the solver's one-dimensional search within the bounds.
enum VariedHeld : std::int64_t {
    kHeldNone = 0, kHeldLower = -1, kHeldUpper = 1, kHeldStart = 2,
    kHeldLowerOnce = -3, kHeldUpperOnce = 3, kHeldTrial = 4,
};
// When the start value holds the quantity: in the first outside iteration (the distillate a
// purity target replaces, its start the short-cut column's); only in the outside iteration
// after an inside loop that carried it away (the product rate a top or bottom temperature
// target replaces, its start the start's estimate); or from the first outside iteration until
// an inside loop ends at a column (a design spec's varied quantity, its start the value the
// case gives it).
enum VariedStart : std::int64_t { kStartFirstIteration = 0, kStartAfterRunAway = 1, kStartUntilAColumn = 2 };

// Free-water switches.
struct Mfrc13Block {
    Logical free_water_mode;             // free water is decanted at the top stage (block model)
    Logical free_water_present;          // free water is present at the top stage; set and cleared by the balances and initialisers
    Logical profile_formulation;         // free water on every stage: the solver driver runs the profile formulation
    Unused<1> w4;
};
DUCOL_WORD(Mfrc13Block, free_water_mode, 1);
DUCOL_WORD(Mfrc13Block, free_water_present, 2);
DUCOL_WORD(Mfrc13Block, profile_formulation, 3);
DUCOL_BLOCK_SIZE(Mfrc13Block, 4);

// Partition table of the flow specifications: targets (RW) and basis codes
// (IW; negative = no row, 2 mole, 3 standard liquid volume, other mass).
struct Mfrc17Block {
    std::int64_t bottoms_targets;        // RW: bottoms rate target of each section (RMISS = none)
    std::int64_t top_liquid_targets;     // RW: top-stage liquid rate target of each section
    std::int64_t liquid_product_targets; // RW: liquid side-product rate of each stage (RMISS = none)
    std::int64_t vapour_product_targets; // RW: vapour side-product rate of each stage (RMISS = none)
    std::int64_t liquid_draw_targets;    // RW: liquid draw-rate target of each stage
    std::int64_t vapour_draw_targets;    // RW: vapour draw-rate target of each stage
    std::int64_t attached_flow_targets;  // RW: flow target of each attached stream
    std::int64_t bottoms_bases;          // IW: basis of each bottoms target
    std::int64_t top_liquid_bases;       // IW: basis of each top-stage liquid target
    std::int64_t liquid_product_bases;   // IW: basis of each liquid side-product rate
    std::int64_t vapour_product_bases;   // IW: basis of each vapour side-product rate
    std::int64_t liquid_draw_bases;      // IW: basis of each liquid draw-rate target
    std::int64_t vapour_draw_bases;      // IW: basis of each vapour draw-rate target
    std::int64_t attached_flow_bases;    // IW: basis of each attached-stream flow target
    std::int64_t top_vapour_fraction_basis;  // basis of the specified top vapour fraction; negative also: no stage-1 temperature row
    std::int64_t reflux_ratio_basis;     // basis of the specified reflux ratio (sign ignored)
    std::int64_t distillate_targets;     // RW: top-spec (distillate) rate target of each section
    std::int64_t distillate_bases;       // IW: basis of each distillate target (absolute value 2 mole, 1 mass, other volume)
    std::int64_t distillate_targets_mole;  // RW: distillate (top vapour-product) target of each section, mole basis
    std::int64_t top_liquid_targets_mole;  // RW: top-stage liquid (reflux) target of each section, mole basis
};
DUCOL_WORD(Mfrc17Block, bottoms_targets, 1);
DUCOL_WORD(Mfrc17Block, top_liquid_targets, 2);
DUCOL_WORD(Mfrc17Block, liquid_product_targets, 3);
DUCOL_WORD(Mfrc17Block, vapour_product_targets, 4);
DUCOL_WORD(Mfrc17Block, liquid_draw_targets, 5);
DUCOL_WORD(Mfrc17Block, vapour_draw_targets, 6);
DUCOL_WORD(Mfrc17Block, attached_flow_targets, 7);
DUCOL_WORD(Mfrc17Block, bottoms_bases, 8);
DUCOL_WORD(Mfrc17Block, top_liquid_bases, 9);
DUCOL_WORD(Mfrc17Block, liquid_product_bases, 10);
DUCOL_WORD(Mfrc17Block, vapour_product_bases, 11);
DUCOL_WORD(Mfrc17Block, liquid_draw_bases, 12);
DUCOL_WORD(Mfrc17Block, vapour_draw_bases, 13);
DUCOL_WORD(Mfrc17Block, attached_flow_bases, 14);
DUCOL_WORD(Mfrc17Block, top_vapour_fraction_basis, 15);
DUCOL_WORD(Mfrc17Block, reflux_ratio_basis, 16);
DUCOL_WORD(Mfrc17Block, distillate_targets, 17);
DUCOL_WORD(Mfrc17Block, distillate_bases, 18);
DUCOL_WORD(Mfrc17Block, distillate_targets_mole, 19);
DUCOL_WORD(Mfrc17Block, top_liquid_targets_mole, 20);
DUCOL_BLOCK_SIZE(Mfrc17Block, 20);

// Flow-ratio specifications. The fixed-temperature rows counted in
// DU_MFRC22 follow the ratios in the same vectors.
struct Mfrc20Block {
    std::int64_t ratio_count;            // number of flow-ratio specifications
    std::int64_t ratio_targets_mole;     // RW: ratio target on mole basis (written by the callees)
    std::int64_t ratio_targets;          // RW: ratio target
    std::int64_t ratio_bases;            // IW: basis of each ratio
    std::int64_t numerator_stages;       // IW: stage of the numerator stream
    std::int64_t denominator_stages;     // IW: stage of the denominator stream, then the stages of the fixed-temperature rows
    std::int64_t numerator_phases;       // IW: phase of the numerator stream (0 = liquid)
    std::int64_t denominator_phases;     // IW: phase of the denominator stream (0 = liquid)
};
DUCOL_WORD(Mfrc20Block, ratio_count, 1);
DUCOL_WORD(Mfrc20Block, ratio_targets_mole, 2);
DUCOL_WORD(Mfrc20Block, ratio_targets, 3);
DUCOL_WORD(Mfrc20Block, ratio_bases, 4);
DUCOL_WORD(Mfrc20Block, numerator_stages, 5);
DUCOL_WORD(Mfrc20Block, denominator_stages, 6);
DUCOL_WORD(Mfrc20Block, numerator_phases, 7);
DUCOL_WORD(Mfrc20Block, denominator_phases, 8);
DUCOL_BLOCK_SIZE(Mfrc20Block, 8);

// Outside accelerators, fixed temperatures and extra rows.
struct Mfrc22Block {
    std::int64_t outside_mask;           // IW: OLMASK, per-variable mask of the outside accelerators
    std::int64_t outside_broyden_matrix; // RW: HOL, matrix of the outside Broyden update
    std::int64_t fixed_temperatures;     // RW: fixed temperature of each stage (RMISS = free)
    std::int64_t extra_ratio_rows;       // switch of the extra ratio (fixed-temperature) rows, read through its address
    std::int64_t duty_stage_rows;        // cleared at the start of the outside loop; non-zero gives duty-code-2 stages an energy row
    std::int64_t extra_ratio_count;      // number of extra ratio rows (the second group of flow ratios)
    std::int64_t liquid_total_from_flows;  // switch: the initial flows take the stage-1 liquid total from the component flows
    std::int64_t head_balance_switches;  // IW: per-section head-balance switch of the energy routines
};
DUCOL_WORD(Mfrc22Block, outside_mask, 1);
DUCOL_WORD(Mfrc22Block, outside_broyden_matrix, 2);
DUCOL_WORD(Mfrc22Block, fixed_temperatures, 3);
DUCOL_WORD(Mfrc22Block, extra_ratio_rows, 4);
DUCOL_WORD(Mfrc22Block, duty_stage_rows, 5);
DUCOL_WORD(Mfrc22Block, extra_ratio_count, 6);
DUCOL_WORD(Mfrc22Block, liquid_total_from_flows, 7);
DUCOL_WORD(Mfrc22Block, head_balance_switches, 8);
DUCOL_BLOCK_SIZE(Mfrc22Block, 8);

// Arguments that the energy routines hand to the ideal-gas enthalpy routine,
// which reads none of them.
struct Mfrc24Block {
    std::int64_t ideal_gas_option;       // passed by address; the solver driver sets 0 at entry
    std::int64_t ideal_gas_vector_a;     // RW: first vector passed on
    std::int64_t ideal_gas_vector_b;     // RW: second vector passed on
    Unused<1> w4;
};
DUCOL_WORD(Mfrc24Block, ideal_gas_option, 1);
DUCOL_WORD(Mfrc24Block, ideal_gas_vector_a, 2);
DUCOL_WORD(Mfrc24Block, ideal_gas_vector_b, 3);
DUCOL_BLOCK_SIZE(Mfrc24Block, 4);

// Side-draw flags and the inside-variable codes.
struct Mfrc26Block {
    std::int64_t liquid_draw_flags;      // IW: per stage, > 0 the liquid draw takes what is left; 2 = held apart
    std::int64_t vapour_draw_flags;      // IW: the same for the vapour draw
    Unused<2> w3_4;
    std::int64_t inside_variable_codes;  // IW: ICODE(NIL), the variable codes of XIL
    Unused<3> w6_8;
};
DUCOL_WORD(Mfrc26Block, liquid_draw_flags, 1);
DUCOL_WORD(Mfrc26Block, vapour_draw_flags, 2);
DUCOL_WORD(Mfrc26Block, inside_variable_codes, 5);
DUCOL_BLOCK_SIZE(Mfrc26Block, 8);

// Stream fractions and the solver limit code.
struct Mfrc27Block {
    std::int64_t attached_fractions;     // RW2: SIDEV(NATT), share of the draw stage's liquid or vapour each attached stream takes
    std::int64_t liquid_draw_fractions;  // RW2: FL(NST), liquid draw fraction of each stage
    std::int64_t vapour_draw_fractions;  // RW2: FV(NST), vapour draw fraction of each stage
    std::int64_t attached_status;        // IW: ISTAT(NATT), <= 0 the stream's fraction is an inside variable
    std::int64_t duty_selectors;         // IW: QSEL(NATT), non-zero makes the stream close its return stage's duty
    std::int64_t recode_flags;           // IW: RCFLAG(NATT), 1 = recode the stream's spec code (the per-item duty-row switch)
    std::int64_t limit_code;             // 0, or the signed code of the bound that stopped the inside step; -1000000 - j: bad phase fraction
    std::int64_t stage_count;            // NST, written by the solver driver at entry
};
DUCOL_WORD(Mfrc27Block, attached_fractions, 1);
DUCOL_WORD(Mfrc27Block, liquid_draw_fractions, 2);
DUCOL_WORD(Mfrc27Block, vapour_draw_fractions, 3);
DUCOL_WORD(Mfrc27Block, attached_status, 4);
DUCOL_WORD(Mfrc27Block, duty_selectors, 5);
DUCOL_WORD(Mfrc27Block, recode_flags, 6);
DUCOL_WORD(Mfrc27Block, limit_code, 7);
DUCOL_WORD(Mfrc27Block, stage_count, 8);
DUCOL_BLOCK_SIZE(Mfrc27Block, 8);

// Partition table of the feed description (one entry per feed) and of the
// stage vectors of the rating pass.
struct Mfrc28Block {
    std::int64_t feed_liquid_stages;     // IW: stage that receives the liquid part of each feed
    std::int64_t feed_vapour_stages;     // IW: stage that receives the vapour part
    std::int64_t feed_vapour_fractions;  // RW: vapour fraction of each feed
    Unused<1> w4;
    std::int64_t feed_liquid_enthalpies; // RW: molar enthalpy of the liquid part
    std::int64_t feed_vapour_enthalpies; // RW: molar enthalpy of the vapour part
    std::int64_t feed_liquid_compositions;  // RW: composition of the liquid part, NC per feed
    std::int64_t feed_vapour_compositions;  // RW: composition of the vapour part, NC per feed
    std::int64_t stage_compositions;     // RW: YVTO, composition of the vapour to each stage (NC per stage), written by the stage hydraulics; the rating pass takes its molecular weights
    std::int64_t hydraulic_stage_vectors[8];  // RW, words 10-17: LTO, XLTO (NC per stage), HVTO, HLTO, FT, FP (per feed), RVTO, RLTO of the stage hydraulics
    Unused<3> w18_20;
};
DUCOL_WORD(Mfrc28Block, feed_liquid_stages, 1);
DUCOL_WORD(Mfrc28Block, feed_vapour_stages, 2);
DUCOL_WORD(Mfrc28Block, feed_vapour_fractions, 3);
DUCOL_WORD(Mfrc28Block, feed_liquid_enthalpies, 5);
DUCOL_WORD(Mfrc28Block, feed_vapour_enthalpies, 6);
DUCOL_WORD(Mfrc28Block, feed_liquid_compositions, 7);
DUCOL_WORD(Mfrc28Block, feed_vapour_compositions, 8);
DUCOL_WORD(Mfrc28Block, stage_compositions, 9);
DUCOL_WORD(Mfrc28Block, hydraulic_stage_vectors, 10);
DUCOL_BLOCK_SIZE(Mfrc28Block, 20);

// The first section's subcooling mode, SUBMODE(1), which the initialisation
// driver copies at entry from the first of the per-section flags (1 = only the
// reflux is subcooled, any other value the whole top-stage liquid). The
// free-water balances read the same word as their decanter mode: 0 keeps the
// water dissolved at the head-liquid solubility temperature in the reflux,
// non-zero splits the water above that solubility off at the end.
struct Mfrc30Block {
    std::int64_t first_section_subcooling;  // SUBMODE(1), also the decanter mode of the free-water balances
    Unused<3> w2_4;
};
DUCOL_WORD(Mfrc30Block, first_section_subcooling, 1);
DUCOL_BLOCK_SIZE(Mfrc30Block, 4);

struct MfrcilBlock {
    std::int64_t top_temperature_variable;  // 1 = T(1) is an inside variable; 0 also freezes the water-solubility slopes
    std::int64_t top_temperature_position;  // position of that variable in XIL
    Unused<2> w3_4;
};
DUCOL_WORD(MfrcilBlock, top_temperature_variable, 1);
DUCOL_WORD(MfrcilBlock, top_temperature_position, 2);
DUCOL_BLOCK_SIZE(MfrcilBlock, 4);

struct Mfrct1Block {
    double top_temperature;              // T(1) set by the top-temperature inside variable (100 times its value in XIL)
    Unused<3> w2_4;
};
DUCOL_WORD(Mfrct1Block, top_temperature, 1);
DUCOL_BLOCK_SIZE(Mfrct1Block, 4);

struct MfrcppBlock {
    std::int64_t user_property_cell;     // passed by address to the user-property unpacking of the design specifications
    Unused<3> w2_4;
};
DUCOL_WORD(MfrcppBlock, user_property_cell, 1);
DUCOL_BLOCK_SIZE(MfrcppBlock, 4);

// The two loop errors.
struct MfrerrBlock {
    double outside_error;                // outside-loop error, written by the model refit
    double inside_error;                 // inside-loop error, RMS of FIL; 0 at solver entry
    Unused<2> w3_4;
};
DUCOL_WORD(MfrerrBlock, outside_error, 1);
DUCOL_WORD(MfrerrBlock, inside_error, 2);
DUCOL_BLOCK_SIZE(MfrerrBlock, 4);

// Extra stage variables of the start-vector modes: the water-free liquid of
// the stages that carry free water (the water draws of the profile
// formulation).
struct MfquenBlock {
    std::int64_t water_free_columns;     // IW2: KWF, per stage 0 or the column of ZWF of its water-free liquid (water-draw number)
    std::int64_t non_water_fractions;    // RW2: FHC, per stage the mole fraction of the liquid that is not free water
    std::int64_t water_free_compositions;  // RW2: ZWF, water-free liquid compositions, NC rows per column
    std::int64_t water_pass_on_fractions;  // RW2: YQ, water pass-on fractions
    std::int64_t decanted_water;         // RW2: decanted water
    std::int64_t water_free_departure_a; // RW: UQ, departure parameter of the remaining liquid
    std::int64_t water_free_departure_b; // RW: second departure parameter of the remaining liquid
    std::int64_t water_free_enthalpies;  // RW: HWF, liquid departure per mole of each column of ZWF
    Unused<1> w9;
    std::int64_t log_water_targets;      // RW: AQ, logarithmic water targets
    std::int64_t extra_real_vector_a;    // RW: extra stage vector of the fits
    std::int64_t extra_inside_count;     // number of extra inside variables in mode 2
    std::int64_t extra_real_vector_b;    // RW: extra stage vector of the fits
    std::int64_t start_vector_mode;      // 2 = extra variables counted in word 12; 3 = extra inside variables per stage
    std::int64_t extra_compositions;     // RW: ZQ(NC, NST), per-stage water terms
    std::int64_t extra_stage_values;     // RW: KQ(NST), per-stage water terms
    std::int64_t extra_variable_flags;   // IW: IQF(NST), > 0 while the stage's extra inside variable is active
    std::int64_t dry_liquid_compositions;  // RW2: each stage's liquid composition without the free water
    Unused<2> w19_20;
};
DUCOL_WORD(MfquenBlock, water_free_columns, 1);
DUCOL_WORD(MfquenBlock, non_water_fractions, 2);
DUCOL_WORD(MfquenBlock, water_free_compositions, 3);
DUCOL_WORD(MfquenBlock, water_pass_on_fractions, 4);
DUCOL_WORD(MfquenBlock, decanted_water, 5);
DUCOL_WORD(MfquenBlock, water_free_departure_a, 6);
DUCOL_WORD(MfquenBlock, water_free_departure_b, 7);
DUCOL_WORD(MfquenBlock, water_free_enthalpies, 8);
DUCOL_WORD(MfquenBlock, log_water_targets, 10);
DUCOL_WORD(MfquenBlock, extra_real_vector_a, 11);
DUCOL_WORD(MfquenBlock, extra_inside_count, 12);
DUCOL_WORD(MfquenBlock, extra_real_vector_b, 13);
DUCOL_WORD(MfquenBlock, start_vector_mode, 14);
DUCOL_WORD(MfquenBlock, extra_compositions, 15);
DUCOL_WORD(MfquenBlock, extra_stage_values, 16);
DUCOL_WORD(MfquenBlock, extra_variable_flags, 17);
DUCOL_WORD(MfquenBlock, dry_liquid_compositions, 18);
DUCOL_BLOCK_SIZE(MfquenBlock, 20);

// Feed flows as inside variables and the feed-ratio rows.
struct MffmnvBlock {
    std::int64_t feed_flow_variables;    // number of feed-flow inside variables (the last positions of XIL)
    std::int64_t feed_ratio_rows;        // switch of the feed-ratio rows, read through its address
    std::int64_t quantity_rows;          // NQF, rows of the per-feed quantity matrix that a changed feed flow scales
    std::int64_t feed_variable_flags;    // IW: per feed, 1 = its flow is an inside variable
    std::int64_t feed_scales;            // RW: per-feed scale factors
    std::int64_t feed_ratio_targets;     // RW: feed-ratio targets (a row only when below RMISS)
    std::int64_t feed_matrix_columns;    // IW: ICOLF(NFEED), column of the quantity matrix for each feed
    Unused<1> w8;
};
DUCOL_WORD(MffmnvBlock, feed_flow_variables, 1);
DUCOL_WORD(MffmnvBlock, feed_ratio_rows, 2);
DUCOL_WORD(MffmnvBlock, quantity_rows, 3);
DUCOL_WORD(MffmnvBlock, feed_variable_flags, 4);
DUCOL_WORD(MffmnvBlock, feed_scales, 5);
DUCOL_WORD(MffmnvBlock, feed_ratio_targets, 6);
DUCOL_WORD(MffmnvBlock, feed_matrix_columns, 7);
DUCOL_BLOCK_SIZE(MffmnvBlock, 8);

struct MfpetrBlock {
    std::int64_t configuration;          // 1 = interlinked multi-column; any other value (2) the petroleum column with furnace
    Unused<15> w2_16;
};
DUCOL_WORD(MfpetrBlock, configuration, 1);
DUCOL_BLOCK_SIZE(MfpetrBlock, 16);

// Rating inside the loop: section counts, the rating service's result lists
// (six integers per section) and the section data of the stage hydraulics.
struct MftpsrBlock {
    std::int64_t first_kind_sections;    // rating sections of the first kind
    std::int64_t second_kind_sections;   // rating sections of the second kind
    Unused<1> w3;
    std::int64_t third_kind_sections;    // rating sections of the third kind
    std::int64_t first_kind_results;     // IW: result records of the first kind; cleared by the solver driver at entry
    std::int64_t second_kind_results;    // IW: result records of the second kind; cleared by the solver driver at entry
    std::int64_t rating_results;         // IW: a further result list of the rating service
    std::int64_t section_data[13];       // RW2, words 8-20, per stage: TVTO and VTO of the stage hydraulics, then ML, MV, QL, QV, RHOL, RHOV, MUL, MUV, SIGMA, FLOW PARAM, QR, the rating service's eleven arrays in order
    std::int64_t rating_status;          // 0 at entry, -3 after a failed return-condition pass; also written by the rating service
    std::int64_t hydraulic_results[29];  // RW2, words 22-50: the stage hydraulics' further results in its argument order: 13 per stage (MLTO .. MWVT), the 15 vectors of the feed table (per feed), TLTO
    std::int64_t hydraulic_lists[3];     // IW2, words 51-53: AGSTG (return stage of each attached stream in the stage numbering; work), FTSTG and FTCOL (stage and column of each feed, for the feed table)
    Unused<3> w54_56;
};
DUCOL_WORD(MftpsrBlock, first_kind_sections, 1);
DUCOL_WORD(MftpsrBlock, second_kind_sections, 2);
DUCOL_WORD(MftpsrBlock, third_kind_sections, 4);
DUCOL_WORD(MftpsrBlock, first_kind_results, 5);
DUCOL_WORD(MftpsrBlock, second_kind_results, 6);
DUCOL_WORD(MftpsrBlock, rating_results, 7);
DUCOL_WORD(MftpsrBlock, section_data, 8);
DUCOL_WORD(MftpsrBlock, rating_status, 21);
DUCOL_WORD(MftpsrBlock, hydraulic_results, 22);
DUCOL_WORD(MftpsrBlock, hydraulic_lists, 51);
DUCOL_BLOCK_SIZE(MftpsrBlock, 56);

// Further rating sections of the petroleum configuration.
struct PetstrBlock {
    std::int64_t first_kind_sections;    // further rating sections of the first kind
    std::int64_t second_kind_sections;   // further rating sections of the second kind
    Unused<1> w3;
    std::int64_t third_kind_sections;    // further rating sections of the third kind
    std::int64_t first_kind_results;     // IW: their result records; cleared by the solver driver at entry
    std::int64_t second_kind_results;    // IW: their result records; cleared by the solver driver at entry
    Unused<2> w7_8;
};
DUCOL_WORD(PetstrBlock, first_kind_sections, 1);
DUCOL_WORD(PetstrBlock, second_kind_sections, 2);
DUCOL_WORD(PetstrBlock, third_kind_sections, 4);
DUCOL_WORD(PetstrBlock, first_kind_results, 5);
DUCOL_WORD(PetstrBlock, second_kind_results, 6);
DUCOL_BLOCK_SIZE(PetstrBlock, 8);

// Base of the product-to-feed ratio specifications without a stage of their
// own (below 1 = none).
struct Petro2Block {
    std::int64_t product_stage;          // stage whose liquid (of the stage above it) sets the mixture factor
    Unused<1> w2;
    std::int64_t product_stream;         // attached stream whose flow is the product
    Unused<1> w4;
};
DUCOL_WORD(Petro2Block, product_stage, 1);
DUCOL_WORD(Petro2Block, product_stream, 3);
DUCOL_BLOCK_SIZE(Petro2Block, 4);

}  // namespace ducol

extern "C" ducol::Mfrac1Block DU_MFRAC1;
extern "C" ducol::Mfrac2Block DU_MFRAC2;
extern "C" ducol::Mfrac3Block DU_MFRAC3;
extern "C" ducol::Mfrac5Block DU_MFRAC5;
extern "C" ducol::Mfrac7Block DU_MFRAC7;
extern "C" ducol::Mfrac9Block DU_MFRAC9;
extern "C" ducol::Mfrc10Block DU_MFRC10;
extern "C" ducol::Mfrc11Block DU_MFRC11;
extern "C" ducol::Mfrc13Block DU_MFRC13;
extern "C" ducol::Mfrc17Block DU_MFRC17;
extern "C" ducol::Mfrc20Block DU_MFRC20;
extern "C" ducol::Mfrc22Block DU_MFRC22;
extern "C" ducol::Mfrc24Block DU_MFRC24;
extern "C" ducol::Mfrc26Block DU_MFRC26;
extern "C" ducol::Mfrc27Block DU_MFRC27;
extern "C" ducol::Mfrc28Block DU_MFRC28;
extern "C" ducol::Mfrc30Block DU_MFRC30;
extern "C" ducol::MfrcilBlock DU_MFRCIL;
extern "C" ducol::Mfrct1Block DU_MFRCT1;
extern "C" ducol::MfrcppBlock DU_MFRCPP;
extern "C" ducol::MfrerrBlock DU_MFRERR;
extern "C" ducol::MfquenBlock DU_MFQUEN;
extern "C" ducol::MffmnvBlock DU_MFFMNV;
extern "C" ducol::MfpetrBlock DU_MFPETR;
extern "C" ducol::MftpsrBlock DU_MFTPSR;
extern "C" ducol::PetstrBlock DU_PETSTR;
extern "C" ducol::Petro2Block DU_PETRO2;
