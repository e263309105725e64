// Free water in the block model: the words of the control blocks and the
// solver's arguments that describe a water phase decanted from the column.
//
// Two modes (case.h FreeWater):
//   - condenser only: the column runs in free-water mode with a decanter on
//     stage 1; the water pass of the component balances decides whether free
//     water forms there and how much is decanted. The case's return ratio
//     (free water sent back to stage 2 with the reflux per unit decanted,
//     0 by default) sets how much of it goes on down the column.
//   - every stage: the profile formulation. The outside variables are the
//     stage temperatures and compositions; the model fits split each stage's
//     liquid for free water and give each stage where it forms an extra inside
//     variable, the fraction of its liquid that is not free water (start-vector
//     mode 3). The condenser is the one water-draw stage: its free water is
//     decanted; the free water of any other stage goes on with its liquid.
// Free water that is not decanted at all is refused: with free water on the
// condenser only, nothing but the products' dissolved water would take it
// out of the column.
// The stage liquid the results give is the liquid in equilibrium, without the
// decanted free water, which is a product of its own; the returned free water
// is the top stage's liquid free water, part of its liquid.
#pragma once

#include "driver/partition.h"
#include "host/block_model.h"
#include "host/case.h"
#include "host/result.h"

namespace ducol::host {

// The sizes free water adds to the layout: in the profile formulation the
// outside variables (temperature, liquid and vapour compositions of every
// stage), the room for one extra inside variable per stage and the water
// draws. Called by build_block_model before it plans the layout.
void size_free_water(const Case& c, BlockModel& m, partition::ColumnSizes& z);

// Fills the free-water words for the case (all of them off when the case has
// no free water). Called by build_block_model once the control blocks and
// the work arrays are laid out. Throws BlockModelError for a free-water case
// it cannot lay out.
void lay_out_free_water(const Case& c, BlockModel& m);

// After a solve: the free water decanted from each stage, and in the profile
// formulation the liquid that stays in the column (flow and composition
// without the free water drawn off).
void read_back_free_water(const Case& c, const BlockModel& m, ColumnResult& r);

// The decanted water of each stage that decants as a product of its own: pure
// liquid water at the stage's temperature and pressure, named "free water"
// (and the stage's number when more than one stage decants).
void add_free_water_products(const Case& c, ColumnResult& r);

}  // namespace ducol::host
