// Unit conversion of the engine stand-in's report service.
//
// Values live in the engine's internal units (SI: kmol/s, kg/s, m3/s, K, Pa,
// W, J/kmol, ...). The report shows them in one of three unit sets; each
// quantity type converts as y = scale * x + offset with a label per set. The
// unit option of a type in the summary-options record is the number of the
// set (1 SI, 2 metric, 3 English) for the types of the table, and 1 for any
// other type, which converts as the identity under a blank label.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/state.h"
#include "engine/text_words.h"
#include "services/dms.h"
#include "services/zrep.h"

namespace ducol::engine {

namespace {

struct Unit {
    const char* label;
    double scale;
    double offset;
};

struct Quantity {
    std::int64_t type;
    std::array<Unit, 3> units;   // SI, metric, English
};

constexpr double kPound = 0.45359237;          // kg
constexpr double kFoot = 0.3048;               // m
constexpr double kCubicFoot = kFoot * kFoot * kFoot;
constexpr double kPsi = 6894.757293168361;     // Pa
constexpr double kBtu = 1055.05585262;         // J (International Table)

constexpr Quantity kQuantities[] = {
    {kMassFlow, {{{"KG/SEC", 1.0, 0.0}, {"KG/HR", 3600.0, 0.0}, {"LB/HR", 3600.0 / kPound, 0.0}}}},
    {kMoleFlow, {{{"KMOL/SEC", 1.0, 0.0}, {"KMOL/HR", 3600.0, 0.0}, {"LBMOL/HR", 3600.0 / kPound, 0.0}}}},
    {kVolumeFlow, {{{"CUM/SEC", 1.0, 0.0}, {"CUM/HR", 3600.0, 0.0}, {"CUFT/HR", 3600.0 / kCubicFoot, 0.0}}}},
    {kDuty, {{{"WATT", 1.0, 0.0}, {"KW", 1.0e-3, 0.0}, {"BTU/HR", 3600.0 / kBtu, 0.0}}}},
    {kHeatCapacity, {{{"J/KMOL-K", 1.0, 0.0}, {"KJ/KMOL-K", 1.0e-3, 0.0},
                      {"BTU/LBMOL-R", kPound / (kBtu * 1.8), 0.0}}}},
    {kLength, {{{"METER", 1.0, 0.0}, {"METER", 1.0, 0.0}, {"FT", 1.0 / kFoot, 0.0}}}},
    {kPressure, {{{"N/SQM", 1.0, 0.0}, {"BAR", 1.0e-5, 0.0}, {"PSIA", 1.0 / kPsi, 0.0}}}},
    {kSurfaceTension, {{{"N/M", 1.0, 0.0}, {"DYNE/CM", 1000.0, 0.0}, {"DYNE/CM", 1000.0, 0.0}}}},
    {kTemperature, {{{"K", 1.0, 0.0}, {"C", 1.0, -273.15}, {"F", 1.8, -459.67}}}},
    {kViscosity, {{{"N-SEC/SQM", 1.0, 0.0}, {"CP", 1000.0, 0.0}, {"CP", 1000.0, 0.0}}}},
    {kTemperatureDifference, {{{"K", 1.0, 0.0}, {"C", 1.0, 0.0}, {"F", 1.8, 0.0}}}},
    {kDensity, {{{"KG/CUM", 1.0, 0.0}, {"GM/CC", 1.0e-3, 0.0}, {"LB/CUFT", kCubicFoot / kPound, 0.0}}}},
    {kMolarEnthalpy, {{{"J/KMOL", 1.0, 0.0}, {"KJ/KMOL", 1.0e-3, 0.0},
                       {"BTU/LBMOL", kPound / kBtu, 0.0}}}},
    {kPressureDrop, {{{"N/SQM", 1.0, 0.0}, {"BAR", 1.0e-5, 0.0}, {"PSI", 1.0 / kPsi, 0.0}}}},
};

// Words of the summary-options record: room for every unit type the
// results database numbers.
constexpr std::int64_t kOptionWords = 200;

struct UnitState {
    UnitSet set = UnitSet::si;
    std::int64_t options_loc = 0;   // location of the summary-options record
};

UnitState& unit_state() {
    static UnitState s;
    return s;
}

const Quantity* quantity(std::int64_t type) {
    for (const Quantity& q : kQuantities)
        if (q.type == type) return &q;
    return nullptr;
}

const Unit* report_unit(std::int64_t type) {
    const Quantity* q = quantity(type);
    return q == nullptr ? nullptr : &q->units[static_cast<std::size_t>(unit_state().set)];
}

void fill_options() {
    const std::int64_t loc = unit_state().options_loc;
    for (std::int64_t t = 1; t <= kOptionWords; ++t)
        DMS_PLEX[loc + t - 2].i = quantity(t) == nullptr ? 1 : static_cast<std::int64_t>(unit_state().set) + 1;
}

}  // namespace

void reset_report_units() {
    unit_state() = UnitState{};
    std::vector<Word> record(static_cast<std::size_t>(kOptionWords));
    DMS_SUMGLB.options_record = add_record(record);
    unit_state().options_loc = DMS_LOCATI(DMS_SUMGLB.options_record);
    fill_options();
}

void set_report_units(UnitSet set) {
    unit_state().set = set;
    fill_options();
}

UnitSet report_units() { return unit_state().set; }

std::int64_t unit_option(std::int64_t type) {
    if (type < 1 || type > kOptionWords) return 0;
    return DMS_PLEX[unit_state().options_loc + type - 2].i;
}

double report_value(std::int64_t type, double value) {
    const Unit* u = report_unit(type);
    // A missing value stays missing in every unit.
    if (u == nullptr || value == DMS_RGLOB.rmiss) return value;
    return u->scale * value + u->offset;
}

std::string unit_label(std::int64_t type) {
    const Unit* u = report_unit(type);
    return u == nullptr ? std::string() : u->label;
}

}  // namespace ducol::engine

using namespace ducol::engine;

extern "C" {

void ZREP_RCONV1(const std::int64_t& type, const double& vin, double& vout, ducol::TextWord* label,
                 const std::int64_t&, const std::int64_t&, double*) {
    std::string text = unit_label(type);
    text.resize(16, ' ');
    put_text(label, text);
    vout = report_value(type, vin);
}

void ZREP_VCONV1(const std::int64_t& type, const std::int64_t& n, const double* x, double* y,
                 ducol::TextWord* label) {
    std::string text = unit_label(type);
    text.resize(16, ' ');
    put_text(label, text);
    for (std::int64_t i = 0; i < n; ++i) y[i] = report_value(type, x[i]);
}

}  // extern "C"
