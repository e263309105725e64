// The boiling points of a case's fed components, pure, at a stage's
// pressure: the bounds within which a liquid of those components boils when
// they form no azeotrope.
#pragma once

#include <cstddef>
#include <optional>

#include "host/case.h"

namespace ducol::host {

struct PureBoiling {
    std::size_t component = 0;  // index into the case's components
    double temperature = 0;     // K
};

// The fed component that boils highest at the pressure p (Pa), and where;
// none when no fed component's bubble point is found, or when one without a
// bubble point there has a critical temperature at or above the highest
// found (it may boil higher still). The engine must be set up for the case.
std::optional<PureBoiling> highest_boiling(const Case& c, double p);

// The fed component that boils lowest at p; none when any fed component has
// no bubble point there (a gas above its critical point has none, and the
// lowest then is not known).
std::optional<PureBoiling> lowest_boiling(const Case& c, double p);

// An azeotrope of a case's two fed components at p: the liquid whose
// bubble point gives a vapour of its own composition. A liquid that splits
// into two liquids boils at one temperature to one vapour across the split,
// and that vapour is the azeotrope (a heterogeneous one). Products of one
// column lie on the feed's side of it: no column carries a product across.
struct BinaryAzeotrope {
    std::size_t first = 0, second = 0;  // the fed components, indices into the case's
    double x = 0;                       // mole fraction of `first` in the azeotrope
    // Below x the vapour is richer in `first` than its liquid (a
    // minimum-boiling azeotrope); above x, poorer.
    bool first_rises_below = true;
    // The liquids whose bubble points give the azeotrope's vapour: from
    // `from` to `to` (fractions of `first`) the liquid splits into two
    // liquids (a heterogeneous azeotrope); both x where it does not.
    double from = 0, to = 0;
    bool heterogeneous() const { return to - from > 1.0e-2; }
};

// The azeotrope of the two fed components at p from their bubble points on
// a grid of liquids, the crossing found by bisection, and the span of
// liquids that boil to its vapour by bisection from it outwards; none where exactly two
// components are not fed, where no crossing shows on the grid, or where a
// bubble point on the grid is not found. The engine must be set up for the
// case.
std::optional<BinaryAzeotrope> binary_azeotrope(const Case& c, double p);

// Two fed components whose liquids split into two liquids that boil at one
// temperature to one vapour richer in `first` than either liquid: they form
// no azeotrope (Peng-Robinson without interaction parameters gives carbon
// dioxide or hydrogen sulphide with water so: at 11 bar every liquid from
// about 0.0012 to 0.996 carbon dioxide boils at -37 C to almost pure carbon
// dioxide). The split's edges are where the liquids that boil there end: a
// liquid of one phase at its bubble point holds at most `from` of `first`
// on the split's `second` side, and at least `to` on its `first` side,
// where it boils colder (down to `first`'s own boiling point). `to` is the
// liquid rich in `first` beside the vapour at t. `from` may lie above the
// liquid rich in `second` beside them: with carbon dioxide and water the
// liquids of one phase at their bubble points hold most carbon dioxide well
// above t (at 8.2 bar 0.00087 near 100 C, against 0.00044 beside the vapour
// at -45 C), and the liquids between boil there as well as at t.
struct BinarySplit {
    std::size_t first = 0, second = 0;  // the fed components, indices into the case's
    double from = 0, to = 0;            // the split's edges, fractions of `first`
    double vapour = 0;                  // the vapour they boil to, fraction of `first`
    double t = 0;                       // where they boil, K
};

// The split of the two fed components at p, found on the grid of liquids
// binary_azeotrope uses as two neighbours that boil at one temperature to
// one vapour, its edges by bisection outwards on the bubble points (a
// bubble point the flash does not find, or finds where no liquid beyond the
// edge boils, is passed over for another liquid of the bracket); none where
// exactly two components are not fed, where no such neighbours show, where
// a bubble point on the grid is not found, or where the vapour lies within
// the split (an azeotrope: binary_azeotrope). The engine must be set up for
// the case.
std::optional<BinarySplit> binary_split(const Case& c, double p);

// The least volatility y/x of the split's `first` over the bubble points at
// p of the liquids of one phase on its `second` side (x of `first` from
// nearly none up to the split's edge `from`), on a grid of those liquids;
// none where a bubble point on the grid is not found. The engine must be
// set up for the case.
std::optional<double> least_volatility_below_split(const Case& c, const BinarySplit& s, double p);

}  // namespace ducol::host
