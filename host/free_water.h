// Free water in the block model: the words of the control blocks and the
// solver's arguments that describe a water phase decanted from the column.
//
// Two modes (case.h FreeWater):
//   - condenser only: the column runs in free-water mode with a decanter on
//     stage 1; the water pass of the component balances decides whether free
//     water forms there and how much is decanted. The return ratio (free
//     water sent back to stage 2 per unit decanted) is 0 when the condenser's
//     free water is drawn off.
//   - every stage: the profile formulation; each stage's liquid may carry
//     free water, whose non-water fraction FHC is a per-stage variable; the
//     water-draw stages decant theirs.
// After the solve, decanted_water() gives the water drawn off each stage.
#pragma once

#include <vector>

#include "host/block_model.h"
#include "host/case.h"

namespace ducol::host {

// Fills the free-water words for the case (all of them off when the case has
// no free water). Called by build_block_model once the control blocks and
// the work arrays are laid out. Throws BlockModelError for a free-water case
// it cannot lay out.
void lay_out_free_water(const Case& c, BlockModel& m);

// The free water decanted from each stage (global order) after a solve,
// kmol/s; empty without free water.
std::vector<double> decanted_water(const Case& c, const BlockModel& m);

// The decanted water of each stage that decants as a product of its own: pure
// liquid water at the stage's temperature and pressure, named "free water"
// (and the stage's number when more than one stage decants).
void add_free_water_products(const Case& c, ColumnResult& r);

}  // namespace ducol::host
