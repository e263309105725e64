// The report pages and plots of a column's trays and packings: the hydraulic
// parameters of the rated stages, the tray rating (and sizing) pages with
// their additional profiles, the packing rating page, and plots by stage of
// the flood fraction, downcomer backup and pressure drop.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "host/case.h"
#include "host/result.h"

namespace ducol::host {

// Plot-file types of the internals plots (after the profile plots' 1-4).
enum InternalsPlotType : std::int64_t { kTrayPlot = 5, kPackingPlot = 6, kPressureDropPlot = 7 };

// Writes the pages on the report unit (routed to the report file by the
// caller), in the report's units. Nothing for a column without internals.
void write_internals_pages(const Case& c, const ColumnResult& r);

// Writes the hydraulics records of each rated section into the results
// summary under the block `handle` (the stage hydraulics the rating read).
void write_internals_summary(const ColumnResult& r, std::int64_t handle);

// The plots of the rated stages (none without internals).
std::vector<engine::PlotEntry> internals_plots(const Case& c, const ColumnResult& r);

}  // namespace ducol::host
