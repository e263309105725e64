// The column case: what a case file describes, in internal units (K, Pa,
// kmol/s, kg/s, W, J/kmol), after every name has been resolved.
//
// The model is plain data. The block model maps it onto the column solver's
// arguments and control blocks; the converged-state checker reads it to know
// where streams enter and leave. Stages are counted from 1 at the top of each
// section; section 1 is the main column, further sections are side strippers
// and other side columns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/internals.h"
#include "host/units.h"

namespace ducol::host {

enum class Method { ideal, peng_robinson };
enum class CondenserKind { total, partial, none };
enum class Phase { liquid, vapour };
// std_volume: standard liquid volume, for the fraction, recovery and ratio
// kinds of specifications only (flows are molar or mass).
enum class FlowBasis { mole, mass, std_volume };

// A component: from the databank by name or ID, or a petroleum
// pseudo-component by its normal boiling point, gravity and molar mass.
struct CaseComponent {
    std::string id;           // the ID the case and the results use
    std::string databank;     // databank name or ID; empty for a pseudo-component
    bool is_pseudo = false;
    double normal_boiling_point = 0;  // K
    double specific_gravity = 0;      // 60 F / 60 F
    double molar_mass = 0;            // kg/kmol; 0 = estimated
};

// A stage of a section.
struct StageRef {
    int section = 1;  // from 1
    int stage = 1;    // from 1 at the section's top
};

// A flow on mole or mass basis (kmol/s or kg/s).
struct Flow {
    double value = 0;
    FlowBasis basis = FlowBasis::mole;
};

struct Section {
    std::string name;
    int stages = 0;
    double top_pressure = 0;       // Pa
    double drop_per_stage = 0;     // Pa
    double condenser_drop = 0;     // Pa, stage 1 to stage 2 (main section with a condenser)
    bool has_pressure = false;     // side sections without pressures take their draw stage's
};

struct Feed {
    std::string name;
    StageRef stage;
    Flow flow;
    std::vector<double> composition;          // mole fractions, in component order
    std::optional<double> temperature;        // K
    std::optional<double> vapour_fraction;    // moles of vapour per mole of feed
    std::optional<double> pressure;           // Pa; none = the feed stage's pressure
};

struct SideDraw {
    std::string name;
    StageRef stage;
    Phase phase = Phase::liquid;
    Flow rate;
};

// A heater (positive duty) or cooler (negative duty) on a stage.
struct Heater {
    std::string name;
    StageRef stage;
    double duty = 0;  // W, heat added to the stage
};

// How the return condition of an attached stream is given: its duty, its
// return temperature or its temperature change.
enum class ReturnSpec { duty, temperature, temperature_change };

// A stream taken from one stage and returned to another (or to a side
// section): pumparounds, pass-ons and the draws that feed side strippers.
enum class AttachedKind { liquid_pass, vapour_pass, liquid_draw, vapour_draw };

// A pass-on carries the whole liquid of its section's bottom stage or the
// whole vapour of its top stage to a stage of another section: it has no rate.
struct AttachedStream {
    std::string name;
    AttachedKind kind = AttachedKind::liquid_pass;
    StageRef from;
    std::optional<StageRef> to;   // none: the stream leaves the column (draws only)
    Flow rate;                    // draws only
    ReturnSpec return_spec = ReturnSpec::duty;
    double return_value = 0;      // W, K or K (difference) by return_spec
};

struct Pumparound {
    std::string name;
    StageRef draw;
    StageRef return_stage;
    Phase phase = Phase::liquid;
    Flow rate;
    ReturnSpec return_spec = ReturnSpec::duty;
    double return_value = 0;
};

// A side stripper: a section fed with liquid drawn from a main-column stage,
// whose overhead vapour returns to the main column; stripped by steam (a feed
// to its bottom stage) or by a reboiler with a given duty.
struct SideStripper {
    std::string name;
    int section = 2;             // the section that holds its stages
    StageRef draw;               // main-column stage the liquid is drawn from
    StageRef vapour_return;      // stage its overhead vapour returns to
    Flow product_rate;           // bottoms product of the stripper
    std::optional<std::string> steam_feed;  // name of the feed that strips it
    std::optional<double> reboiler_duty;    // W
};

// The furnace of a petroleum column: the named feed is heated at the given
// pressure to a temperature, or by a duty, or to an overflash fraction before
// it enters its stage.
struct Furnace {
    std::string feed;
    double pressure = 0;                  // Pa
    std::optional<double> temperature;    // K
    std::optional<double> duty;           // W
    std::optional<double> overflash;      // fraction of the feed
    // Set by the block model when it lays the furnace out as a linked
    // one-stage section (furnace.h): the stage the furnace's outlet enters,
    // the flash zone. The furnace feed then enters the furnace's section.
    std::optional<StageRef> flash_zone;
};

struct FreeWater {
    std::string component;        // ID of the water component
    bool every_stage = false;     // free water may form on every stage, else the condenser only
    bool decant = true;           // the condenser's free water is drawn off
    // Free water sent back down with the reflux per unit decanted (the
    // free-water reflux ratio); the condenser decanter only.
    double return_ratio = 0;
};

// Operating specifications: one for each free duty of the column.
enum class SpecKind {
    reflux_ratio, reflux_rate, distillate_rate, vapour_distillate_rate, bottoms_rate,
    boilup_ratio, boilup_rate, condenser_duty, reboiler_duty, top_temperature,
    bottom_temperature, distillate_vapour_fraction,
    // design-spec targets
    mole_fraction, recovery, stage_temperature, product_rate,
    component_flow,        // flow of a component group in a product or a stage draw
    flow_ratio,            // a stage draw's group flow over a base: a stage draw, products or feeds
    duty, duty_ratio,      // a stage's or attached stream's duty, and one over another
    product_feed_ratio,    // a stage's liquid draw, or a liquid attached stream, over feeds
    property, property_difference, property_ratio,  // property-set values of a stream
    curve_point,           // temperature of a distillation curve at a percent distilled
    curve_gap,             // a stream's 5 % point less a base stream's 95 % point
    flash_point, pour_point, watson_factor, pseudo_critical_temperature,
    reid_vapour_pressure, specific_gravity, api_gravity, std_molar_density,
};

// The property sets the engine evaluates for a stream (their identifiers).
enum class PropertySet {
    molar_flow = 1, mass_flow, std_volume_flow, molar_mass, temperature, pressure,
    vapour_fraction, std_liquid_density,
};

// The distillation curves the engine computes (their curve codes).
// The engine's curve codes: TBP by volume, D86, the vacuum (D1160) curve at
// 10 mmHg, TBP by mass and by moles.
enum class Curve { tbp_volume = 1, d86 = 2, d1160_10mmhg = 3, tbp_mass = 4, tbp_mole = 6 };

// Where a ratio's denominator, or a difference's second term, is taken.
struct SpecBase {
    enum class Kind { none, stage, products, feeds, stream } kind = Kind::none;
    std::optional<StageRef> stage;
    Phase phase = Phase::liquid;
    std::vector<std::string> products;
    std::vector<int> feeds;          // feed indices from 1
    std::vector<int> components;     // empty: the whole stream
    std::string stream;              // a pumparound or attached stream (duty ratios)
    PropertySet property = PropertySet::temperature;
    bool mixed = false;              // a stage's two phases together (property kinds)
};

struct ColumnSpec {
    std::string name;                 // for messages and results
    SpecKind kind = SpecKind::reflux_ratio;
    double value = 0;                 // internal units of the kind
    FlowBasis basis = FlowBasis::mole;
    // targets of composition, recovery and temperature specifications
    std::string product;              // "distillate", "bottoms", a side draw or stripper name
    std::optional<StageRef> stage;
    Phase phase = Phase::liquid;
    std::vector<int> components;      // component indices from 1; empty: the whole stream
    // further words of the other target kinds
    std::string stream;               // duty kinds and product-to-feed ratios: a pumparound or attached stream
    bool mixed = false;               // property kinds: a stage's two phases together
    PropertySet property = PropertySet::temperature;
    Curve curve = Curve::tbp_volume;
    double percent = 0;               // curve points
    SpecBase base;
};

// A design spec: a target met by varying an operating
// spec, a heater duty, a draw or pumparound rate or a feed flow.
struct DesignSpecification {
    ColumnSpec target;
    std::string vary;                 // name of what is varied
    std::optional<double> lower, upper;  // bounds of the varied quantity
};

struct StageEstimate {
    StageRef stage;
    double value = 0;
};

struct Estimates {
    std::vector<StageEstimate> temperatures;   // K
    std::vector<StageEstimate> liquid_flows;   // kmol/s
    std::vector<StageEstimate> vapour_flows;   // kmol/s
};

enum class InsideMethod { broyden, newton };

struct SolverOptions {
    int max_outside_iterations = 50;
    int max_inside_iterations = 20;
    double tolerance = 1.0e-4;
    InsideMethod inside_method = InsideMethod::broyden;
    int diagnostic_level = 4;
    int terminal_level = 4;
};

struct Case {
    std::string title;
    UnitSet units;                        // the file's declared units (for results)
    std::vector<CaseComponent> components;
    Method method = Method::peng_robinson;
    std::vector<Section> sections;
    CondenserKind condenser = CondenserKind::total;
    bool reboiler = true;
    std::vector<Feed> feeds;
    std::vector<SideDraw> side_draws;
    std::vector<Heater> heaters;
    std::vector<Pumparound> pumparounds;
    std::vector<SideStripper> side_strippers;
    std::vector<AttachedStream> attached_streams;
    std::optional<Furnace> furnace;
    std::optional<FreeWater> free_water;
    std::vector<ColumnSpec> specifications;
    std::vector<DesignSpecification> design_specifications;
    Estimates estimates;
    SolverOptions solver;
    Internals internals;                  // trays and packings rated or sized
};

// Stage numbering across sections: section 1's stages first, then section 2's.
int total_stages(const Case& c);
int global_stage(const Case& c, const StageRef& s);  // from 1
StageRef stage_ref(const Case& c, int global);

// The pressure of every stage in global order, Pa. A side section without
// pressures of its own takes the pressure of the main-column stage it draws
// from (or of stage 1 of the main column) on all its stages.
std::vector<double> stage_pressures(const Case& c);

// The index (from 1) of the component with this ID, or 0. A databank
// component is also found by its databank name or default ID, when that
// names one component of the case.
int component_index(const Case& c, const std::string& id);
// The index (from 1) of the component with exactly this ID, or 0.
int component_with_id(const Case& c, const std::string& id);

const char* to_string(SpecKind kind);
const char* to_string(CondenserKind kind);

}  // namespace ducol::host
