// Set-up and inspection API of the engine stand-in, for tests, benchmarks and
// the example host.
//
// The stand-in implements the engine services that the library calls
// (src/services/): the data area and global blocks, scratch, property
// brackets, the message chain, units, the terminal and records. This header
// is how a C++ caller lays out a problem in it and reads back what the library
// wrote. The library itself never includes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/words.h"

namespace ducol::engine {

// Unit numbers the stand-in gives the diagnostic and report files.
inline constexpr std::int32_t kDiagnosticUnit = 11;
inline constexpr std::int32_t kReportUnit = 12;
inline constexpr std::int32_t kStandardOutput = 6;

// The value of RMISS and IMISS in the stand-in.
inline constexpr double kRmiss = 1.0e35;
inline constexpr std::int64_t kImiss = -999999;
// The 8-character ID that stands for a missing one (DMS_GLOBAL words 9-10).
inline constexpr std::string_view kMissingId = "$MISSING";

// The bubble point of the liquid z (n components, engine numbers idx, the
// method of the option set) at p from that of a liquid near it, without the
// flash's stability-tested search: t and y (n fractions) the near one's
// temperature and incipient vapour on entry, this one's on success, with hl
// and hv the molar enthalpies of the liquid and that vapour (J/kmol).
// False, nothing changed, where the short search does not apply or does not
// converge (thermo::bubble_point_near): flash instead.
bool bubble_point_near(std::int64_t n, const std::int64_t* idx, const double* z, double p,
                       const std::int64_t* optset, double& t, double* y, double& hl, double& hv);
// The dew point of the vapour z the same way (thermo::dew_point_near): t
// and x (n fractions) the near one's temperature and incipient liquid on
// entry, this one's on success.
bool dew_point_near(std::int64_t n, const std::int64_t* idx, const double* z, double p,
                    const std::int64_t* optset, double& t, double* x, double& hl, double& hv);

// Temperature flashes (FLSH_XFLASH of type 2, without free water) of the
// mixture z (n components, engine numbers idx, the method of the option set)
// at p, at a run of temperatures: each flash after a two-phase one starts
// from its split (thermo::FlashRun), and each state agrees with
// FLSH_XFLASH's to the flash's tolerance, or to `tolerance` on ln K where
// that is given (above 1e-12). Each counts, takes the test hook's forced
// outcome and keeps its outcome as FLSH_XFLASH does.
class TemperatureFlashes {
public:
    TemperatureFlashes(std::int64_t n, const std::int64_t* idx, const double* z, double p,
                       const std::int64_t* optset, double tolerance = 0.0);
    ~TemperatureFlashes();
    TemperatureFlashes(const TemperatureFlashes&) = delete;
    TemperatureFlashes& operator=(const TemperatureFlashes&) = delete;
    // The state at t: the status (0 success, 1 failure, 2 a warning) and,
    // unless it failed, the liquid x and vapour y (n fractions each), the
    // vapour fraction vf and the molar enthalpies hl and hv (J/kmol).
    std::int64_t at(double t, double* x, double* y, double& vf, double& hl, double& hv);
    // The next flash starts from the split of `before`'s last one where that
    // was two-phase (thermo::FlashRun::follow): for a run of a nearby mixture.
    void follow(const TemperatureFlashes& before);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Clears every engine block, the data area, scratch, brackets, captured output
// and messages, and sets the global words to their defaults (RMISS, IMISS, the
// zero tolerance, the temperature limits, the unit numbers). Components and
// work regions must be set up again afterwards.
void reset();

// The data area cannot hold a reservation (the work regions, a record or a
// scratch area): it names the words asked for and the words still free.
class DataAreaExhausted : public std::length_error {
public:
    DataAreaExhausted(std::int64_t asked, std::int64_t free);
    std::int64_t asked, free;
};

// One conventional component as the library sees it.
struct ComponentData {
    std::string id;                 // up to 8 characters
    double molar_mass = 0.0;        // kg/kmol
    double std_liquid_volume = 0.0; // m3/kmol; RMISS when missing
    double api_gravity = 0.0;
    double specific_gravity = 0.0;
    double limit_temperature = 0.0; // K
};

// Lays out the component vectors and the component-ID table in the data area
// and sets DMS_NCOMP. Component k (from 1) is components[k - 1].
void set_components(std::span<const ComponentData> components);

// Reserves the block model's real and integer work regions of the given
// lengths (all zero) and points DMS_WORK at them.
void set_work_regions(std::int64_t real_words, std::int64_t integer_words);

// Stores a record of words in the data area and returns its record number
// (from 1), which DMS_LOCATI turns into its location LOC. Records are laid
// out as the engine's records are: words[k] is the record's word k, at data
// area word LOC + k (k from 0); DMS_LENTHI is words.size().
std::int64_t add_record(std::span<const Word> words);
// Registers record recno as the record of block `block_id` for DMS_FIBLK.
void set_block_record(std::string_view block_id, std::int64_t recno);
// Stores a numbered object for DMS_LOCATM: its record (record[k] its word k,
// at LOC + k) and its value words (values[i - 1] at VLOC + i - 1).
void add_numbered_object(std::int64_t number, std::span<const Word> record,
                         std::span<const Word> values);
// Stores the values of parameter k for DMS_ALIPOFF3.
void set_parameter(std::int64_t k, std::span<const Word> values);

// Reserves n words of the data area for the caller's own use and returns the
// location of the first (words loc to loc + n - 1, zeroed).
std::int64_t reserve(std::int64_t n);

// Output written to a unit, one string per record, and clearing it.
const std::vector<std::string>& unit_lines(std::int32_t unit);
void clear_unit(std::int32_t unit);
// Sends a unit's records to a file as well as capturing them (empty path: stop).
void route_unit_to_file(std::int32_t unit, const std::string& path);

// Message chain.
struct Message {
    std::string routine;            // the 8 characters of the routine's name
    std::int64_t severity = 0;
    std::int64_t number = 0;
    std::vector<std::string> lines; // as written into DMS_ERROUT, trailing blanks removed
};
// Every DMS_IRRCHK call, answered or not.
struct MessageQuery {
    std::string routine;
    std::int64_t severity = 0;
    std::int64_t number = 0;
    std::int64_t level = 0;
    std::int64_t answer = 0;
};
// DMS_IRRCHK's answer from now on (default 1: report every message).
void set_message_answer(std::int64_t answer);
const std::vector<MessageQuery>& message_queries();
const std::vector<Message>& messages();

// Terminal lines (trailing blanks removed), and those also sent to history.
const std::vector<std::string>& terminal_lines();
// Passes each terminal line to `sink` as well, as it is written (an empty
// function: none). A host uses it to show a solve's progress as it goes; the
// sink is kept across reset().
void set_terminal_sink(std::function<void(const std::string&)> sink);

// Scratch and property-bracket bookkeeping.
int open_scratch_areas();
int open_property_brackets();
int property_bracket_errors();   // DMS_PPEXT without an open bracket
int scratch_release_errors();    // DMS_ATFREE of a handle that is not live
std::int64_t property_iterations();
// Calls `hook` at every DMS_PPITER, after the count has advanced (an empty
// function: none); kept across reset(). A host uses it to follow the
// solver's iterations as they start.
void set_property_iteration_hook(std::function<void()> hook);

// Makes DMS_ALLOCR and DMS_ALLOCI hand out scratch filled with a non-zero
// pattern instead of zeros, as an engine that does not clear scratch would.
void dirty_scratch(bool dirty);

// Makes DMS_IAPCBR answer 1 (stop) or 0.
void request_stop(bool stop);

// ---------------------------------------------------------------------------
// Results summary
//
// Every DMS_SUMOUT item and every block header (ZREP_SUMBHD, ZREP_SUMDHD) of
// the run is kept in order in one stream. A record is the run of entries up
// to an END item; a data block's record begins with its header.

enum class SummaryEntryKind { text, integer, real, end, block, object_block };

struct SummaryEntry {
    SummaryEntryKind kind = SummaryEntryKind::end;
    std::int64_t position = 0;   // item: the position code (IMISS for END)
    std::int64_t length = 0;     // item: the length code (> 0 text, 0 integer, -1 real)
    std::string text;            // text item: its characters; block: the key (8 characters)
    std::int64_t integer = 0;    // integer item: its value; block: the handle
    double real = 0.0;           // real item: its value
    std::int64_t flag = 0;       // block: ZREP_SUMBHD's flag
    std::int64_t link = 0;       // block: word 2 of DMS_SUMGLB when the block was opened
    std::string tail;            // object block: the tail text (8 characters)
};

const std::vector<SummaryEntry>& summary_entries();

// An entry in the notation of the summary records: (0, 5, "IDSET"),
// (0, 0, 3), (0, -1, 2.5), END, SUMBHD(7, "TRAY_REP", 0) L_3 and
// SUMDHD(7, "GUID_BLK", "        ") L_3. Reals print in their shortest form
// that reads back exactly.
std::string summary_token(const SummaryEntry& entry);
// Every entry of the run as a token, in order (a golden list for tests).
std::vector<std::string> summary_tokens();

// The stream grouped into records.
struct SummaryRecord {
    enum class Kind { set, link, data, object, other } kind = Kind::other;
    std::int64_t number = 0;               // set: its number; link: its number; data: the link it follows
    std::string keyword;                   // set: the set keyword ("TRAY_NO", "PROPERTIES", ...)
    std::string key;                       // data: the block key, trailing blanks removed
    std::int64_t handle = 0;               // data: the handle of the header
    std::int64_t flag = 0;                 // data: the header's flag
    std::vector<std::string> references;   // link: the sets referenced, as "ID_3", "ID_NCC", "ID_GUID"
    std::vector<SummaryEntry> items;       // the items after the number or header, END excluded
    bool ended = false;                    // an END closed the record

    std::vector<double> reals() const;           // the real items, in order
    std::vector<std::int64_t> integers() const;  // the integer items that are not unit codes
    std::vector<std::int64_t> units() const;     // the unit codes (position 8), in order
};
// Every non-empty record of the run; a lone END (a writer's leading END)
// makes none.
std::vector<SummaryRecord> summary_records();
// The data block of the run whose key (trailing blanks ignored) is `key`:
// the last one with that key, or nullptr.
std::optional<SummaryRecord> find_summary_block(std::string_view key);

// The results as a person reads them: one line per record, a data block's
// values on the line after its header.
std::vector<std::string> summary_text();
// Writes summary_text() to `path`; false when the file cannot be written.
bool write_summary_file(const std::string& path);

// Faults in the item stream that the results database would reject: a block
// header inside an open record, a header whose link word is not the link
// record just written, an unknown position code, a text item without text.
const std::vector<std::string>& summary_errors();

// ---------------------------------------------------------------------------
// Report units

// The unit set in which the report service shows values.
enum class UnitSet { si = 0, metric = 1, english = 2 };
void set_report_units(UnitSet set);   // SI after reset()
UnitSet report_units();
// The unit option of quantity type t in the summary-options record (word 1 of
// DMS_SUMGLB): the unit set's number for a known type, 1 for another type.
std::int64_t unit_option(std::int64_t type);
// A value of quantity type t in the current report units (RMISS unchanged),
// and the unit's label (blank for type 0 and unknown types).
double report_value(std::int64_t type, double value);
std::string unit_label(std::int64_t type);

// ---------------------------------------------------------------------------
// Block objects and conversion factors

// Gives block `block` (its integer handle) an object on which the
// attribute-handle service stores values; a block without one has no handle.
void add_block_object(std::int64_t block);
// The value stored on block `block`'s object under `key`, if any.
std::optional<double> attribute_value(std::int64_t block, std::string_view key);
// Handles of TVHIER_GETACHANDLE not yet released, and calls with a handle
// that is not live (AFSETVAL, AFRELEASE).
int open_attribute_handles();
int attribute_handle_errors();
// Conversion factor `index` of quantity type `type` that DMS_IKWTXY locates
// in the unit table (1.0 until set).
void set_conversion_factor(std::int64_t type, std::int64_t index, double factor);

// ---------------------------------------------------------------------------
// Number texts

// The text DMS_FMTCNV(x, width, digits) makes, as its 12 characters.
std::string value_text(double x, std::int64_t width, std::int64_t digits);
// The handle DMS_PACKINGDB answers (1 after a reset).
void set_packing_database(std::int64_t handle);

// ---------------------------------------------------------------------------
// Property-list and user-model report services (TGS_TGSIDS, UMOD_ASRADU)

// One TGS_TGSIDS call as received.
struct PropertyListCall {
    std::int64_t mode = 0, option = 0, ngrp = 0;
    std::vector<std::int64_t> groups;   // the ngrp group record numbers
    std::int64_t nprop = 0, nrow = 0;
    std::vector<std::int64_t> codes;    // the nrow property codes
};
const std::vector<PropertyListCall>& property_list_calls();

// One UMOD_ASRADU call as received.
struct UserModelReportCall {
    std::int64_t nstg = 0, nc = 0, nrow = 0, order = 0, wide = 0, ioff = 0, last = 0;
    std::vector<std::int64_t> istg, idx;
    std::vector<double> y;   // y(nc, nrow), column-major
};
const std::vector<UserModelReportCall>& user_model_report_calls();
// Plots
//
// ZREP_PLEXEC draws a character plot on the report unit; ZREP_PLFILE appends
// an entry to the plot file. Both are kept as PlotEntry values: the texts
// with trailing blanks removed, missing ordinates as NaN.

struct PlotEntry {
    std::int64_t type = 0;                  // the plot's type code
    std::int64_t option = 0;                // the plot-file option word
    std::string title;
    std::string xtitle;
    std::string description;
    std::vector<std::string> labels;        // one per curve, empty when the curve has none
    std::vector<double> x;
    std::vector<std::vector<double>> y;     // one vector of x.size() ordinates per curve
};

// One ZREP_PLEXEC call: the plot and the switches and words it was given.
struct ReportPlot {
    PlotEntry plot;                         // type and option are 0
    bool lopt1 = false, lopt2 = false, lopt3 = false, logy = false, ysc2 = false;
    std::vector<std::int64_t> option_words; // arguments 9, 10, 30, 31, 33
    std::string symbols;                    // the five curve symbols, the coincidence symbol, the five again
    std::int32_t unit = 0;
    std::vector<std::string> lines;         // the lines drawn on the unit
};

const std::vector<ReportPlot>& report_plots();
const std::vector<PlotEntry>& plot_file_entries();
// Appends an entry to the plot file, as ZREP_PLFILE does, for a host that
// plots its own results (missing ordinates as NaN). False, adding nothing,
// for an entry the plot file cannot hold: more than kMaxPlotCurves curves,
// more labels than curves, or a curve whose length is not that of x.
inline constexpr std::size_t kMaxPlotCurves = 5;
bool add_plot_file_entry(PlotEntry entry);

// The plot file: one block per entry, in order. Missing ordinates are "?".
//   PLOT <type> <option>
//   TITLE <text>            XTITLE <text>            DESCRIPTION <text>
//   CURVES <n>, then n lines LABEL <text>
//   POINTS <m>, then m lines "x y1 .. yn"
//   END
bool write_plot_file(const std::string& path);
// The entries of a plot file; nullopt when it cannot be read or is malformed.
std::optional<std::vector<PlotEntry>> read_plot_file(const std::string& path);

// The character plot of one plot as ZREP_PLEXEC draws it.
std::vector<std::string> character_plot(const PlotEntry& plot, bool logy);

// The plot-defaults record: words 0 to 5 (the switches LOPT1 to LOPT3, an
// unused word, the report and the plot-file defaults). It is found through
// word 166 of record 2, which this creates (with record 1 before it when
// needed); call it before other records are added, or after exactly one.
void set_plot_defaults(std::span<const std::int64_t> words);

// The column component table of DMS_PPCTBL, built from the current
// components' IDs (set_components first).
void set_column_component_table();

// A component group of the mixed substream for SHS_LOGRP: its ID and the
// engine numbers of its members.
void set_component_group(std::string_view id, std::span<const std::int64_t> members);

}  // namespace ducol::engine
