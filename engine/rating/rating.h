// Set-up and inspection API of the stand-in's tray-and-packing rating service
// (TPSR_TPSARM, TPSR_TPSARP in src/services/tpsr.h): the block model's rating
// sections, as the host would give them from its input, and the per-stage
// results of the last rating.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/rating/correlations.h"

namespace ducol::engine {

// A section of cross-flow trays on stages first..last (1..NST). Lengths in
// m. Valve trays are rated as sieve trays on the area and discharge
// coefficient of their open valves (Fair's chart serves both), with the hole
// diameter that of a valve orifice.
//
// A tray of several passes splits its liquid equally among passes of equal
// area: each pass takes the liquid over a weir into a downcomer of
// `downcomer_fraction` of the tower area (a centre downcomer, fed by two
// passes, is twice that), so the downcomers a tray's liquid leaves by take
// `passes` times that fraction, and those it comes from as much again. Each
// pass's weir is taken as long as a side weir, `weir_length`: the centre
// and off-centre weirs are longer, so the crest is not under-estimated.
struct TraySection {
    std::int64_t first_stage = 0, last_stage = 0;
    double diameter = 0.0;
    double tray_spacing = 0.0;
    std::int64_t passes = 1;
    double downcomer_fraction = 0.0;   // area of one pass's downcomer / tower area
    double hole_fraction = 0.0;        // hole (valve trays: open slot) area / active area
    double hole_diameter = 0.0;
    double discharge_coefficient = 0.0;  // C0 of the holes or open valves
    double weir_height = 0.0;
    double weir_length = 0.0;
    double downcomer_clearance = 0.0;
    bool update_pressures = false;     // rated pressure drops replace the stage pressures
    std::int64_t pressure_last = 0;    // last stage whose pressure follows (0: last_stage)
    bool petroleum_list = false;       // recorded in TPSR_TPSARP's further lists
};

// A packed bed on stages first..last, of total height `height` shared equally
// by its stages. Packing constants of the Stichlmair-Bravo-Fair model.
struct PackedSection {
    std::int64_t first_stage = 0, last_stage = 0;
    double diameter = 0.0;
    double height = 0.0;
    rating::Packing packing{};
    bool update_pressures = false;
    std::int64_t pressure_last = 0;    // as for trays
    bool petroleum_list = false;
};

// When pressures are updated, stage j + 1 of a section lies one rated drop of
// stage j below stage j. The stages after the section's last stage through
// `pressure_last` (the stages below it in its column) move with the stage
// under the section's last one, which lies one rated drop below it, and keep
// their own drops between them.

// Replaces the rating sections (cleared by engine::reset()).
void set_rating_sections(std::vector<TraySection> trays, std::vector<PackedSection> packed);

// Per-stage results of the last rating (index j - 1 for stage j; zero for
// stages in no section).
struct StageRating {
    double flood_fraction = 0.0;     // vapour load over its flood limit
    double pressure_drop = 0.0;      // Pa across the tray or the stage's packed height
    double downcomer_backup = 0.0;   // trays: froth backup / (tray spacing + weir height)
    double weir_crest = 0.0;         // trays: m of clear liquid
    double dry_head = 0.0;           // trays: m of clear liquid
    double residual_head = 0.0;      // trays: m of clear liquid
    double tray_froth_density = 0.0;       // trays: clear liquid / froth on the tray
    double downcomer_froth_density = 0.0;  // trays: clear liquid / froth in the downcomer
    double system_limit_approach = 0.0;    // trays: vapour load over the system limit's
};
const std::vector<StageRating>& last_stage_ratings();

// The database's size code of a dumped packing of nominal size `nominal`
// (m), within half a millimetre of one of its sizes (13, 16, 25, 38, 50 and
// 76 mm); 0 for none.
std::int64_t packing_size_code(double nominal);

// How many times the packing database was opened (TPSR_DBVER with the handle
// of DMS_PACKINGDB) since the last reset.
std::int64_t packing_database_opens();

}  // namespace ducol::engine
