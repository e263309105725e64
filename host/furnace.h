// The furnace of a petroleum column and the petroleum configuration words.
//
// The furnace heats one feed (the crude) at its own pressure before it
// reaches its stage, the flash zone: to a temperature, by a duty, or until
// the vapour it makes carries the products drawn above the flash zone and
// the overflash, a fraction of the feed that runs back down as liquid.
//
// The block model lays the furnace out as a section of its own: one stage,
// at the furnace pressure, that the furnace feed enters, whose liquid and
// vapour both pass on to the flash zone (two pass-ons), and whose duty is the
// furnace duty. The furnace stage receives nothing but its feed, so its
// stage is a flash of the feed: a temperature or an overflash is turned into
// the duty that makes that flash, and the section holds that duty. The
// section is appended after the case's own, so every stage of the case keeps
// its number; the results give the furnace stage apart
// (ColumnResult::furnace) and its duty as the result "furnace" on the flash
// zone.
//
// A column with a furnace runs in the petroleum configuration: the solver
// evaluates its side items for that configuration and the initialisation
// driver chooses the petroleum initialiser for it, whose furnace flash runs
// on the linked stage in the mode the furnace words (DU_PETROY) carry.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "host/case.h"
#include "host/feed_state.h"
#include "host/result.h"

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

// The furnace's heat: the outlet of the feed (at its own conditions in
// `feeds`, the case's feeds in case order) heated in the furnace, and the
// duty. No furnace: nothing. Throws BlockModelError when the furnace flash
// fails. The stage is the flash zone.
std::optional<FurnaceHeat> heat_furnace_feed(const Case& c, const std::vector<FeedState>& feeds);

// Whether the case has a furnace not yet laid out as a linked section.
bool furnace_to_link(const Case& c);

// The case with its furnace laid out as a linked one-stage section: the
// section "furnace" appended after the case's sections, the furnace feed
// moved onto it (at its own pressure), its liquid and vapour passed on to the
// flash zone, and the heater "furnace" on it with the furnace duty. The
// engine must be set up for the case. Throws BlockModelError as
// heat_furnace_feed.
Case link_furnace(const Case& c);

// Estimates of the linked furnace stage: the furnace outlet's temperature,
// liquid and vapour.
void linked_furnace_estimates(const Case& linked, const FurnaceHeat& f, std::vector<double>& t,
                              std::vector<double>& l, std::vector<double>& v);

// The results of the linked layout given in the case's own terms: the
// furnace stage moved out of the stages into `r.furnace`, and the pass-ons
// and the heater of the furnace section left out of the attached streams and
// duties (the duty is the result "furnace").
void fold_linked_furnace(const Case& c, ColumnResult& r);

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

// The liquid estimates above the flash zone of a column with a condenser,
// where the case gives no flow estimates: from the furnace's flows alone that
// liquid is the overflash, and the section above starts nearly dry (liquid a
// few per cent of the vapour), a state the first inside loops settle into
// and, with some base K-value weightings, stay in. The vapour leaving the
// flash zone must be cooled from the furnace outlet's temperature to the top
// stage's estimate by liquid that it vaporises: each stage above, but the
// one over the flash zone (which keeps the overflash), gets at least that
// liquid, the heat given up by the vapour (of the outlet vapour's
// composition) over its heat of vaporisation at the top, the vapour above it
// rising by the same amount. Left as they are where pumparounds, side
// strippers, side draws, heaters or attached streams take heat or liquid out
// of the section, or without a top temperature estimate.
void furnace_reflux_estimate(const Case& c, const FurnaceHeat& f, const std::vector<double>& t,
                             const std::vector<double>& p, std::vector<double>& l,
                             std::vector<double>& v);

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
