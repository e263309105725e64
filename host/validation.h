// The one validation of a case before it is solved, shared by `ducol check`
// and `ducol solve`: what check accepts, solve lays out and solves, and what
// solve refuses before solving, check refuses with the same message.
//
// It has two parts:
//   - the case as a whole (check_case): no negative pressure drop, no name
//     given to two feeds, draws or streams, and no specification that no
//     column can meet: a product rate below zero or at or above the feed
//     (alone or with the other fixed products), a purity of 0 or 1, a
//     recovery outside 0 to 1, a purity or recovery that the products' given
//     rates cannot hold by the overall balance, rates on two bases that take
//     the whole feed, a design target on a quantity that another
//     specification already holds. Its messages name the field and the
//     numbers in the case file's units. What only likely cannot hold (a
//     plain column's vapour to the condenser by equal molar overflow against
//     the distillate and the feeds' vapour) is returned as warnings and
//     solved, and what lies past such a bound but within the allowance the
//     check keeps for its estimate is returned apart (check_case_in_full),
//     for the notes of a solve that fails;
//   - the layout of the column by the block model (build_block_model), with
//     the feeds flashed, which refuses what the solver cannot take.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "host/block_model.h"
#include "host/case.h"

namespace ducol::host {

// A case refused before it is solved; the message names the field.
class CaseRefused : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Checks the case as a whole. The engine must be set up for the case (the
// feeds' molar masses come from it). Throws CaseRefused for what no column
// can meet; returns the warnings, each naming its field, for what is only
// likely not to hold: such a case is still solved.
std::vector<std::string> check_case(const Case& c);

// check_case's warnings, and what its checks found past a bound but within
// the allowance they keep for the error of their estimates (equal molar
// overflow, a sharp split), each naming its field. Such a case is not
// warned: it may still converge. A solve of it that fails is told the bound.
struct CaseFindings {
    std::vector<std::string> warnings, within_allowance;
};
CaseFindings check_case_in_full(const Case& c);

// One section with a reboiler and nothing drawn, heated, attached or
// decanted besides: the column the balance checks judge, and the one a
// failed solve's notes judge by the same balances.
bool plain_column(const Case& c);

// Checks the case and lays it out: the column ready for the solver. The
// engine must be set up for the case (set_up_engine). Throws CaseRefused.
BlockModel validate_case(const Case& c);

// Lays out a case that check_case has already passed: validate_case without
// repeating the check (whose feed flashes cost a small column about a tenth
// of its solve). Throws CaseRefused.
BlockModel lay_out_case(const Case& c);

// A short echo of the case in its own units, a line each: the sections with
// their stages and top and bottom pressures, the feeds with flow and
// condition, the specifications and design specifications with their values.
std::vector<std::string> case_echo(const Case& c);

// A value in a unit of the case, as text: "44 kmol/h".
std::string in_units(double internal, const Unit& unit);

// A value of a specification's kind (internal units) in the case's units.
std::string spec_in_units(const Case& c, const ColumnSpec& s, double value);

// A specification's value against its target (internal units), in the case's
// units, the two with the fewest significant digits (at least 4) at which
// they read apart: the value ("41.55 C") and by how much it misses ("0.553 C
// above its target 41 C", or "on its target" within a part in 1e9).
struct AgainstTarget {
    std::string value, miss;
};
AgainstTarget spec_against_target(const Case& c, const ColumnSpec& s, double value, double target);

}  // namespace ducol::host
