// Solving a case: the one place where the host calls the column solver.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/case.h"
#include "host/result.h"

namespace ducol::host {

struct SolveOutcome {
    bool ran = false;     // the column solver ran and `result` holds what it returned
    bool refused = false; // the case was refused before solving (validation.h)
    std::string error;    // why it did not run
    ColumnResult result;  // a failed solve's notes name the specifications furthest from their targets
};

// Where the library's diagnostic and report records go (empty: kept in the
// engine only).
struct SolveFiles {
    std::string diagnostic, report;
};

// Receives each progress line the library writes to the terminal, as the
// solve goes (empty: the lines are only kept in the engine).
using ProgressSink = std::function<void(const std::string&)>;

// Sets the engine up for the case (a fresh engine: nothing of an earlier
// solve survives), routes the records to the files, validates the case
// (validate_case, as `ducol check` does) and solves the column. When the
// solve fails, the result's notes say which specifications ended furthest
// from their targets, in the case's words and units (the closing line says
// what to try).
SolveOutcome solve_case(const Case& c, const SolveFiles& files = {}, const ProgressSink& progress = {});

// The notes of a failed solve: the specifications furthest from their
// targets on the last profile, in the case's words and units.
// Before them, what the case's checks warned of; after them, the stages the
// last profile left almost without liquid or vapour, with what is drawn
// there. `advice` is set to what to try where the notes point at it.
std::vector<std::string> failure_notes(const Case& c, const ColumnResult& r);
std::vector<std::string> failure_notes(const Case& c, const ColumnResult& r, std::string& advice);

// A note for each end product (distillate, bottoms) of a converged column
// that has all but vanished, under 0.1 % of the feed, while no
// specification fixes its rate; none for a failed solve. solve_case adds
// them to a converged column's notes.
std::vector<std::string> vanished_product_notes(const Case& c, const ColumnResult& r);

// What a column status code means, as one line.
std::string status_meaning(int status);

}  // namespace ducol::host
