// The furnace of a petroleum column and the petroleum configuration words.
//
// The furnace heats one feed (the crude) at its own pressure before the feed
// enters its stage, the flash zone: to a temperature, by a duty, or until the
// vapour it makes carries the products drawn above the flash zone and the
// overflash, a fraction of the feed that runs back down as liquid. The block
// model hands the column solver the heated feed, the furnace outlet flashed
// at the furnace pressure, so that the flash zone's energy balance holds the
// furnace duty; the duty is reported as the result "furnace" on the feed
// stage.
//
// A column with a furnace runs in the petroleum configuration: the solver
// evaluates its side items for that configuration and the initialisation
// driver chooses the petroleum initialiser for it. The initialiser's furnace
// words (DU_PETROY) carry the furnace's mode; it reads them for a furnace
// laid out as a one-stage section linked to the feed stage, which this block
// model does not lay out (the furnace heat enters with the feed).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "host/case.h"
#include "host/feed_state.h"

namespace ducol::host {

struct FurnaceHeat {
    std::size_t feed = 0;   // index of the heated feed in the case's feeds
    int stage = 0;          // global stage the heated feed enters
    FeedState inlet;        // the feed at its own conditions
    FeedState outlet;       // the furnace outlet, at the furnace pressure
    double duty = 0;        // W, heat added in the furnace
};

// The vapour fraction the overflash asks of the furnace outlet: the products
// drawn above the feed stage (distillate, side draws, side-stripper
// products, all on molar rates) less the other feeds that enter the main
// column at or below it (the stripping steam, which leaves above; its water
// does not when free water is decanted), and the overflash, over the
// furnace feed.
// Throws BlockModelError when a product above the feed stage is not given
// as a molar rate.
double overflash_vapour_fraction(const Case& c, const Furnace& f, double furnace_moles);

// Heats the case's furnace feed: replaces its state in `feeds` (the case's
// feeds flashed at their own conditions, in case order) with the furnace
// outlet and returns the furnace's heat. No furnace: nothing. Throws
// BlockModelError when the furnace flash fails.
std::optional<FurnaceHeat> heat_furnace_feed(const Case& c, std::vector<FeedState>& feeds);

// The feed at its own conditions heated by `duty` (W) and flashed at the
// furnace pressure: the outlet that a duty makes, for a check of the
// furnace's target that works the other way round from heat_furnace_feed.
// The engine must be set up for the case, which has a furnace.
FeedState furnace_outlet_of_duty(const Case& c, double duty);

// Flow estimates of the main column around the flash zone, where the case
// gives none (l and v: the liquid and vapour leaving each stage, in global
// stage order, as the block model estimated them by constant molar
// overflow). The vapour leaving the flash zone upwards is the furnace
// outlet's vapour and the vapour of the feeds below it (the stripping
// steam), which also rises through every stage below the flash zone; the
// liquid below the flash zone is the liquid from above and the furnace
// outlet's liquid. Above the flash zone the estimates keep their shape: the
// vapour and the liquid of every stage change by the same amount, which
// keeps each stage's balance.
void furnace_flow_estimates(const Case& c, const FurnaceHeat& f, const std::vector<FeedState>& feeds,
                            std::vector<double>& l, std::vector<double>& v);

// A column with a furnace whose case gives no temperature estimates has its
// first profiles built by the petroleum initialiser: the bottom temperature
// of the main section, an estimate of the block model, is cleared in `t`
// (stage temperatures in global order), which leaves the section's ends
// uncovered and so hands the initialisation to that initialiser under the
// flash-based method. Returns whether it did.
bool leave_bottom_to_petroleum_initialiser(const Case& c, std::vector<double>& t);

// Fills the petroleum configuration words: the configuration (2 for a column
// with a furnace, 1 otherwise), the furnace words of the petroleum
// initialiser, and no further rating sections.
void set_petroleum_words(const Case& c, const std::optional<FurnaceHeat>& furnace);

}  // namespace ducol::host
