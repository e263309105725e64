#include "host/targets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "blocks/driver.h"
#include "common/data_area.h"
#include "host/attachments.h"
#include "driver/design_specs.h"
#include "host/block_model.h"
#include "host/engine_setup.h"
#include "host/feed_state.h"
#include "host/units.h"

namespace ducol::host {
namespace {

using I = std::int64_t;

constexpr I kLiquid = 0, kVapour = 1;
constexpr I kMoleBasis = 2, kMassBasis = 1, kStdVolumeBasis = 3;

// Target kinds that only a design-spec row can hold.
bool design_only(SpecKind k) {
    return k >= SpecKind::component_flow;
}

// Target kinds that have no inside-loop row of their own: a design-spec row
// holds them.
bool held_by_design_row(SpecKind k) {
    switch (k) {
        case SpecKind::boilup_ratio:
        case SpecKind::boilup_rate:
        case SpecKind::top_temperature:
        case SpecKind::bottom_temperature:
        case SpecKind::stage_temperature:
        case SpecKind::mole_fraction:
        case SpecKind::recovery:
        case SpecKind::product_rate: return true;
        default: return design_only(k);
    }
}

// Target kinds a design spec may aim at: those a design-spec row holds, and
// the condenser's and reboiler's duties, which the duty row (4) of the end
// stage holds. The flows and ratios that have rows of their own are given
// as operating specifications instead.
bool design_target_kind(SpecKind k) {
    return held_by_design_row(k) || k == SpecKind::condenser_duty || k == SpecKind::reboiler_duty;
}

bool temperature_kind(SpecKind k) {
    return k == SpecKind::top_temperature || k == SpecKind::bottom_temperature ||
           k == SpecKind::stage_temperature;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A stage temperature moves little with the reflux at a fixed product split,
// and the approximate models of the first passes often cannot reach it: the
// inside loop stalls. It is laid out in place of a product rate only.
[[noreturn]] void refuse_temperature_for_reflux(const std::string& where) {
    throw BlockModelError(where + ": a temperature target takes the place of the distillate or "
                          "bottoms rate in this build, not of the reflux or a draw rate; give "
                          "the reflux ratio or rate with it");
}

// A stream of a product: its stage and phase.
struct Entry {
    I stage = 0, phase = kLiquid;
};

// The streams that make up a named product.
std::vector<Entry> product_entries(const Case& c, const ColumnSpec& s, double vftop) {
    const std::string where = "specifications: " + quoted(s.name);
    const I last = c.sections.front().stages;
    if (s.product == "distillate") {
        if (c.condenser == CondenserKind::none || vftop == 1.0) return {{1, kVapour}};
        if (vftop == 0.0) return {{1, kLiquid}};
        return {{1, kLiquid}, {1, kVapour}};
    }
    if (s.product == "bottoms") return {{last, kLiquid}};
    for (const SideDraw& d : c.side_draws)
        if (d.name == s.product) return {{global_stage(c, d.stage), d.phase == Phase::liquid ? kLiquid : kVapour}};
    for (const SideStripper& d : c.side_strippers)
        if (d.name == s.product) return {{section_bounds(c).last[static_cast<std::size_t>(d.section - 1)], kLiquid}};
    throw BlockModelError(where + ": the product " + quoted(s.product) + " is not one of this column");
}

// The stage and phase whose composition a mole-fraction target names.
Entry composition_stage(const Case& c, const ColumnSpec& s, double vftop) {
    if (s.stage) return {global_stage(c, *s.stage), s.phase == Phase::liquid ? kLiquid : kVapour};
    const std::vector<Entry> e = product_entries(c, s, vftop);
    if (e.size() != 1)
        throw BlockModelError("specifications: " + quoted(s.name) +
                              ": the distillate has two phases; give the stage and phase");
    return e.front();
}

// One design-spec record.
struct Record {
    I type = 0, stage = 0, phase = kLiquid, base_phase = kLiquid, basis = kMoleBasis;
    double scale = 1.0;               // SCL
    std::vector<I> group;          // G1 from its second word; empty with `whole`
    bool whole = false;            // G1 = the whole stream
    std::vector<Entry> streams;    // SR
    I br1 = 0, br2 = 0, br3 = 0;   // BR header words
    std::vector<std::array<I, 3>> base;  // BR entries
    std::array<I, 16> pd{};        // property-set descriptor
    double percent = 0;            // PCT
};

I basis_code(FlowBasis b) {
    return b == FlowBasis::mass ? kMassBasis : b == FlowBasis::std_volume ? kStdVolumeBasis : kMoleBasis;
}

// The type code of a kind on mole, mass or standard-volume basis.
I on_basis(I mole_type, FlowBasis b) {
    return mole_type + (b == FlowBasis::mass ? 1 : b == FlowBasis::std_volume ? 2 : 0);
}

// The stage word of a duty: a stage, or minus the attached stream's number.
I duty_word(const Case& c, const std::optional<StageRef>& stage, const std::string& stream) {
    if (stage) return global_stage(c, *stage);
    const std::vector<AttachedItem> items = attached_items(c);
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k].name == stream) return -static_cast<I>(k + 1);
    throw BlockModelError("specifications: no attached stream \"" + stream + "\"");
}

// The one stream of a target: its stage and phase, or its product's.
Entry one_stream(const Case& c, const ColumnSpec& s, double vftop) {
    return composition_stage(c, s, vftop);
}

// The attached stream a product-to-feed ratio names as its product, by its
// place in the stage-attachment table (from 1), for the block that names it
// to the evaluation: a liquid draw (a pumparound or attached stream), and
// only one per column, for the block holds one.
I ratio_product(const Case& c, const ColumnSpec& s) {
    const std::string where = "specifications: " + quoted(s.name);
    for (const DesignSpecification& d : c.design_specifications)
        if (d.target.kind == SpecKind::product_feed_ratio && !d.target.stream.empty() && d.target.stream != s.stream)
            throw BlockModelError(where + ": the product-to-feed ratios of a column take one attached stream as "
                                  "their product; " + quoted(d.target.name) + " names another");
    for (const ColumnSpec& o : c.specifications)
        if (o.kind == SpecKind::product_feed_ratio && !o.stream.empty() && o.stream != s.stream)
            throw BlockModelError(where + ": the product-to-feed ratios of a column take one attached stream as "
                                  "their product; " + quoted(o.name) + " names another");
    const std::vector<AttachedItem> items = attached_items(c);
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].name != s.stream) continue;
        if (items[k].kind != 3)
            throw BlockModelError(where + ": a product-to-feed ratio takes a liquid stream; " + quoted(s.stream) +
                                  " is not a liquid draw");
        return static_cast<I>(k + 1);
    }
    throw BlockModelError(where + ": no attached stream " + quoted(s.stream));
}

// Names the attached stream of the case's product-to-feed ratios, if any,
// to the evaluation: its place in the table, and the stage below its draw
// stage (the evaluation takes the liquid of the stage above that one).
void name_ratio_product(const Case& c) {
    DU_PETRO2 = Petro2Block{};
    const auto name = [&](const ColumnSpec& s) {
        if (s.kind != SpecKind::product_feed_ratio || s.stream.empty()) return;
        const I k = ratio_product(c, s);
        DU_PETRO2.product_stream = k;
        DU_PETRO2.product_stage = attached_items(c)[static_cast<std::size_t>(k - 1)].from + 1;
    };
    for (const ColumnSpec& s : c.specifications) name(s);
    for (const DesignSpecification& d : c.design_specifications) name(d.target);
}

// The curve code a distillation-curve point's type stands for.
I curve_point_type(Curve k) {
    switch (k) {
        case Curve::tbp_volume: return 22;
        case Curve::d86: return 23;
        case Curve::d1160_10mmhg: return 24;
        case Curve::tbp_mass: return 25;
        case Curve::tbp_mole: return 27;
    }
    return 22;
}

I curve_gap_type(const ColumnSpec& s) {
    switch (s.curve) {
        case Curve::tbp_volume: return 39;
        case Curve::d86: return 40;
        case Curve::tbp_mole: return 41;
        default:
            throw BlockModelError("specifications: " + quoted(s.name) +
                                  ": a 5-95 gap is taken on the TBP curves by volume or moles, or the D86 curve "
                                  "(the engine does not compute the curve of gap type 42)");
    }
}

// The phase code of a property set's stage form.
I property_phase(bool mixed, Phase p) { return mixed ? 5 : p == Phase::vapour ? 1 : 2; }

// The flow a stage sends on, which the flow kinds on a stage, the flow
// ratios and the product-to-feed ratios take: its liquid to the stage below
// (stage 1's is the reflux) or its vapour to the stage above, net of its
// draws, as the solver's pass-on ratios give it. A section's bottom liquid
// and top vapour leave the section: they are products, named as such.
Entry passed_on(const Case& c, const ColumnSpec& s, Entry e) {
    const SectionBounds b = section_bounds(c);
    for (std::size_t k = 0; k < b.first.size(); ++k)
        if ((e.phase == kLiquid && e.stage == b.last[k]) || (e.phase == kVapour && e.stage == b.first[k]))
            throw BlockModelError(quoted(s.name) + ": the " + (e.phase == kLiquid ? "liquid" : "vapour") +
                                  " of stage " + std::to_string(e.stage) +
                                  " leaves its section and is passed on to no stage of it; name it as a product");
    return e;
}

Record record_of(const Case& c, const ColumnSpec& s, double vftop) {
    const I last = c.sections.front().stages;
    const I nfeed = static_cast<I>(c.feeds.size());
    const I basis = basis_code(s.basis);
    Record r;
    r.basis = basis;
    // Fractions and recoveries take a logarithmic row; the other rows are
    // relative to their target.
    if (s.kind != SpecKind::mole_fraction && s.kind != SpecKind::recovery && s.value != 0.0)
        r.scale = std::abs(s.value);
    const auto feeds_base = [&](const std::vector<int>& feeds) {
        r.br1 = static_cast<I>(feeds.size());
        for (int k : feeds) r.base.push_back({k, 0, 0});
    };
    const auto all_feeds = [&] {
        std::vector<int> all;
        for (I k = 1; k <= nfeed; ++k) all.push_back(static_cast<int>(k));
        feeds_base(all);
    };
    // The flow of a whole stream on the target's basis: the stage draw of a
    // phase (stage > 0), or the net product flow of the streams (stage 0).
    const auto whole_flow = [&](I stage, I phase, std::vector<Entry> streams) {
        r.type = basis == kMassBasis ? 13 : 12;
        r.stage = stage;
        r.phase = phase;
        r.streams = std::move(streams);
        r.whole = true;
    };
    const auto temperature_at = [&](I stage) {
        r.type = 18;
        r.stage = stage;
    };
    // A stream for the property, curve and petroleum kinds: one entry.
    const auto stream_entry = [&] {
        const Entry e = one_stream(c, s, vftop);
        r.stage = e.stage;
        r.phase = e.phase;
        r.streams = {e};
    };
    switch (s.kind) {
        case SpecKind::mole_fraction: {
            const Entry e = composition_stage(c, s, vftop);
            r.type = on_basis(1, s.basis);
            r.stage = e.stage;
            r.phase = r.base_phase = e.phase;
            r.group.assign(s.components.begin(), s.components.end());
            r.streams = {e};
            r.br1 = static_cast<I>(c.components.size());
            for (I k = 1; k <= r.br1; ++k) r.base.push_back({k, 0, 0});
            break;
        }
        case SpecKind::recovery:
            r.type = on_basis(9, s.basis);
            r.streams = product_entries(c, s, vftop);
            r.stage = r.streams.front().stage;
            r.phase = r.base_phase = r.streams.front().phase;
            r.group.assign(s.components.begin(), s.components.end());
            all_feeds();
            break;
        case SpecKind::product_rate: whole_flow(0, kLiquid, product_entries(c, s, vftop)); break;
        // The bottoms of a column whose main bottom liquid passes on.
        case SpecKind::bottoms_rate: whole_flow(0, kLiquid, {{bottoms_stage(c), kLiquid}}); break;
        // The liquid stage 1 passes on to stage 2: the reflux.
        case SpecKind::reflux_rate: whole_flow(1, kLiquid, {}); break;
        case SpecKind::boilup_rate: whole_flow(last, kVapour, {}); break;
        case SpecKind::boilup_ratio:
            // The vapour leaving the reboiler over the bottoms, both whole.
            r.type = 15;
            r.stage = last;
            r.phase = kVapour;
            r.whole = true;
            r.br1 = 1;
            r.br2 = 2;
            r.br3 = imiss();
            r.base = {{last, kLiquid, 0}};
            break;
        case SpecKind::top_temperature: temperature_at(1); break;
        case SpecKind::bottom_temperature: temperature_at(last); break;
        case SpecKind::stage_temperature: temperature_at(global_stage(c, *s.stage)); break;
        case SpecKind::component_flow:
            r.type = basis == kMassBasis ? 13 : 12;
            r.group.assign(s.components.begin(), s.components.end());
            r.whole = s.components.empty();
            if (s.stage) {
                const Entry e = passed_on(c, s, {global_stage(c, *s.stage), s.phase == Phase::liquid ? kLiquid : kVapour});
                r.stage = e.stage;
                r.phase = e.phase;
            } else {
                r.streams = product_entries(c, s, vftop);
            }
            break;
        case SpecKind::flow_ratio: {
            r.type = on_basis(15, s.basis);
            const Entry e = passed_on(c, s, one_stream(c, s, vftop));
            r.stage = e.stage;
            r.phase = e.phase;
            r.group.assign(s.components.begin(), s.components.end());
            r.whole = s.components.empty();
            const SpecBase& b = s.base;
            std::vector<Entry> entries;
            if (b.kind == SpecBase::Kind::stage) {
                r.br2 = 1;
                const Entry be = passed_on(c, s, {global_stage(c, *b.stage), b.phase == Phase::liquid ? kLiquid : kVapour});
                r.br1 = be.stage;
                r.base_phase = be.phase;
            } else if (b.kind == SpecBase::Kind::products) {
                r.br2 = 2;
                for (const std::string& p : b.products) {
                    ColumnSpec named = s;
                    named.product = p;
                    for (const Entry& x : product_entries(c, named, vftop)) entries.push_back(x);
                }
                r.br1 = static_cast<I>(entries.size());
            } else {
                r.br2 = 3;
                r.br1 = static_cast<I>(b.feeds.size());
                for (int k : b.feeds) entries.push_back({k, 0});
            }
            r.br3 = b.components.empty() ? imiss() : static_cast<I>(b.components.size());
            const std::size_t n = std::max(entries.size(), b.components.size());
            for (std::size_t m = 0; m < n; ++m)
                r.base.push_back({m < entries.size() ? entries[m].stage : 0, m < entries.size() ? entries[m].phase : 0,
                                  m < b.components.size() ? b.components[m] : 0});
            break;
        }
        case SpecKind::duty:
            r.type = 4;
            r.stage = duty_word(c, s.stage, s.stream);
            break;
        // The duty of the end stage: the condenser's is stage 1's, the
        // reboiler's the main section's last stage's.
        case SpecKind::condenser_duty: r.type = 4, r.stage = 1; break;
        case SpecKind::reboiler_duty: r.type = 4, r.stage = last; break;
        case SpecKind::duty_ratio:
            r.type = 5;
            r.stage = duty_word(c, s.stage, s.stream);
            r.br1 = duty_word(c, s.base.stage, s.base.stream);
            break;
        case SpecKind::product_feed_ratio: {
            r.type = on_basis(19, s.basis);
            feeds_base(s.base.feeds);
            if (!s.stream.empty()) {
                ratio_product(c, s);  // refuses a stream it cannot take
                r.stage = 0;          // the product is the attached stream the block names
                break;
            }
            const Entry e = passed_on(c, s, one_stream(c, s, vftop));
            if (e.phase != kLiquid)
                throw BlockModelError("specifications: " + quoted(s.name) +
                                      ": a product-to-feed ratio takes a liquid draw");
            r.stage = e.stage;
            break;
        }
        case SpecKind::property:
        case SpecKind::property_difference:
        case SpecKind::property_ratio: {
            r.type = s.kind == SpecKind::property ? 6 : s.kind == SpecKind::property_difference ? 7 : 8;
            r.pd[0] = static_cast<I>(s.property);
            r.pd[7] = s.kind == SpecKind::property ? 0 : s.kind == SpecKind::property_difference ? 2 : 4;
            if (s.stage) {
                r.stage = global_stage(c, *s.stage);
                r.pd[6] = property_phase(s.mixed, s.phase);
            } else {
                r.streams = product_entries(c, s, vftop);
            }
            if (s.kind != SpecKind::property) {
                const SpecBase& b = s.base;
                r.pd[8] = static_cast<I>(b.property);
                if (b.stage) {
                    r.br1 = -global_stage(c, *b.stage);
                    r.pd[14] = property_phase(b.mixed, b.phase);
                } else {
                    ColumnSpec named = s;
                    named.product = b.products.front();
                    for (const Entry& x : product_entries(c, named, vftop)) r.base.push_back({x.stage, x.phase, 0});
                    r.br1 = static_cast<I>(r.base.size());
                }
            }
            break;
        }
        case SpecKind::curve_point:
            r.type = curve_point_type(s.curve);
            r.percent = s.percent;
            stream_entry();
            break;
        case SpecKind::curve_gap: {
            r.type = curve_gap_type(s);
            stream_entry();
            ColumnSpec base = s;
            base.product = s.base.products.empty() ? std::string() : s.base.products.front();
            base.stage = s.base.stage;
            base.phase = s.base.phase;
            const Entry e = one_stream(c, base, vftop);
            r.br1 = 1;
            r.base = {{e.stage, e.phase, 0}};
            break;
        }
        case SpecKind::flash_point: r.type = 31; stream_entry(); break;
        case SpecKind::pour_point: r.type = 32; stream_entry(); break;
        case SpecKind::watson_factor: r.type = 33; stream_entry(); break;
        case SpecKind::pseudo_critical_temperature: r.type = 34; stream_entry(); break;
        case SpecKind::reid_vapour_pressure: r.type = 35; stream_entry(); break;
        case SpecKind::specific_gravity: r.type = 36; stream_entry(); break;
        case SpecKind::api_gravity: r.type = 37; stream_entry(); break;
        case SpecKind::std_molar_density: r.type = 38; stream_entry(); break;
        default: break;
    }
    return r;
}

// The vapour fraction of the top product of a solved column (1 without one).
double top_vapour_fraction(const ColumnResult& r) {
    const StageResult& top = r.stages.front();
    return top.v + top.wl > 0 ? top.v / (top.v + top.wl) : 1.0;
}

// Refuses a target that names no components or no stage.
void check_target(const ColumnSpec& s, const std::string& where) {
    if ((s.kind == SpecKind::mole_fraction || s.kind == SpecKind::recovery) && s.components.empty())
        throw BlockModelError(where + " names no components");
    if (s.kind == SpecKind::stage_temperature && !s.stage) throw BlockModelError(where + " names no stage");
}

// Whether the top product holds liquid: a total condenser's, or a partial
// condenser's with a distillate vapour fraction below 1.
bool top_product_has_liquid(const Case& c, const HeadAndBottom& h) {
    if (c.condenser == CondenserKind::total) return true;
    return c.condenser == CondenserKind::partial && h.vapour_fraction != nullptr && h.vapour_fraction->value < 1.0;
}

}  // namespace

void check_stage_draws(const Case& c, const ColumnSpec& s) {
    const auto at = [&](const std::optional<StageRef>& stage, Phase ph) {
        if (stage) passed_on(c, s, {global_stage(c, *stage), ph == Phase::liquid ? kLiquid : kVapour});
    };
    if (s.kind == SpecKind::component_flow || s.kind == SpecKind::flow_ratio || s.kind == SpecKind::product_feed_ratio)
        at(s.stage, s.phase);
    if (s.kind == SpecKind::flow_ratio && s.base.kind == SpecBase::Kind::stage) at(s.base.stage, s.base.phase);
    if (s.kind == SpecKind::product_feed_ratio && !s.stream.empty()) ratio_product(c, s);
}

bool HeadAndBottom::target_side_distillate(const ColumnSpec& s) {
    // A bottoms rate held by a design row belongs to a column whose main
    // bottom liquid passes on: its distillate's row is the one it replaces.
    // A recovery sets the split whichever product it names, and takes the
    // distillate's row: the short-cut column's start of the distillate is
    // held in the first outside iteration (product_start_held), where the
    // first inside loop on the start's models, driven by the recovery's row
    // from a bottoms start, dried the rectifying section of benzene-toluene
    // columns whose bottoms held the toluene started at their answer's split.
    return s.kind == SpecKind::top_temperature || s.kind == SpecKind::bottoms_rate || s.product == "distillate" ||
           s.kind == SpecKind::recovery;
}

bool HeadAndBottom::varies_rate(const std::string& name) const {
    return std::find(varied_rates.begin(), varied_rates.end(), name) != varied_rates.end();
}

HeadAndBottom sort_specifications(const Case& c) {
    HeadAndBottom h;
    auto take = [](const ColumnSpec*& slot, const ColumnSpec& s) {
        if (slot != nullptr)
            throw BlockModelError("specifications: \"" + std::string(to_string(s.kind)) +
                                  "\" is given twice");
        slot = &s;
    };
    std::vector<const ColumnSpec*> free;  // operating targets held by design-spec rows
    const ColumnSpec *boilup = nullptr, *top_t = nullptr, *bottom_t = nullptr;  // one of each
    for (const ColumnSpec& s : c.specifications) {
        switch (s.kind) {
            case SpecKind::reflux_ratio: take(h.reflux_ratio, s); break;
            case SpecKind::reflux_rate: take(h.reflux_rate, s); break;
            case SpecKind::distillate_rate: take(h.distillate, s); break;
            case SpecKind::vapour_distillate_rate:
                take(h.distillate, s);
                h.vapour_distillate = true;
                break;
            case SpecKind::bottoms_rate:
                // With the main column's bottom liquid passed on, the bottoms
                // leave another section: a design row holds their rate.
                if (bottoms_stage(c) != c.sections.front().stages) {
                    free.push_back(&s);
                    break;
                }
                take(h.bottoms, s);
                break;
            case SpecKind::condenser_duty: take(h.condenser_duty, s); break;
            case SpecKind::reboiler_duty: take(h.reboiler_duty, s); break;
            case SpecKind::distillate_vapour_fraction: take(h.vapour_fraction, s); break;
            default:
                if (s.kind == SpecKind::boilup_ratio || s.kind == SpecKind::boilup_rate) take(boilup, s);
                if (s.kind == SpecKind::top_temperature) take(top_t, s);
                if (s.kind == SpecKind::bottom_temperature) take(bottom_t, s);
                check_target(s, "specifications: " + quoted(s.name));
                free.push_back(&s);
                break;
        }
    }

    // Design targets take the row of what they vary.
    std::vector<const ColumnSpec*> designed;
    for (const DesignSpecification& d : c.design_specifications) {
        const std::string where = "design_specifications: " + quoted(d.target.name);
        if (!design_target_kind(d.target.kind))
            throw BlockModelError(where + ": a " + to_string(d.target.kind) +
                                  " target is not laid out as a design target in this build; "
                                  "give it as an operating spec");
        check_target(d.target, where);
        if ((d.target.kind == SpecKind::condenser_duty && c.condenser == CondenserKind::none) ||
            (d.target.kind == SpecKind::reboiler_duty && !c.reboiler))
            throw BlockModelError(where + ": a " + to_string(d.target.kind) + " target needs a column with a " +
                                  (d.target.kind == SpecKind::condenser_duty ? "condenser" : "reboiler"));
        const auto twice = [&](bool already) {
            if (already) throw BlockModelError(where + ": " + quoted(d.vary) + " is varied by two design targets");
            return true;
        };
        const ColumnSpec* op = nullptr;
        for (const ColumnSpec& s : c.specifications)
            if (s.name == d.vary) op = &s;
        bool rate = false;
        for (const SideDraw& sd : c.side_draws) rate = rate || sd.name == d.vary;
        for (const Pumparound& pa : c.pumparounds) rate = rate || pa.name == d.vary;
        bool heater = false, feed = false;
        for (const Heater& ht : c.heaters) heater = heater || ht.name == d.vary;
        for (const Feed& f : c.feeds) feed = feed || f.name == d.vary;
        const bool product_varied = op != nullptr && (op->kind == SpecKind::distillate_rate ||
                                                      op->kind == SpecKind::vapour_distillate_rate ||
                                                      op->kind == SpecKind::bottoms_rate);
        if (op != nullptr && op->kind == SpecKind::reflux_ratio) {
            h.reflux_ratio_free = twice(h.reflux_ratio_free);
        } else if (op != nullptr && op->kind == SpecKind::reflux_rate) {
            h.reflux_rate_free = twice(h.reflux_rate_free);
        } else if (product_varied && op->kind != SpecKind::bottoms_rate) {
            h.distillate_free = twice(h.distillate_free);
        } else if (op != nullptr && op->kind == SpecKind::bottoms_rate) {
            h.bottoms_free = twice(h.bottoms_free);
        } else if (op != nullptr && (op->kind == SpecKind::condenser_duty || op->kind == SpecKind::reboiler_duty)) {
            const bool condenser = op->kind == SpecKind::condenser_duty;
            const int j = condenser ? 1 : c.sections.front().stages;
            for (const Heater& x : c.heaters)
                if (global_stage(c, x.stage) == j)
                    throw BlockModelError(where + ": heater " + quoted(x.name) + " shares the " +
                                          (condenser ? "condenser's" : "reboiler's") +
                                          " stage; a varied end duty needs a stage of its own");
            bool& free_duty = condenser ? h.condenser_duty_free : h.reboiler_duty_free;
            free_duty = twice(free_duty);
        } else if (rate) {
            twice(h.varies_rate(d.vary));
            h.varied_rates.push_back(d.vary);
        } else if (heater) {
            twice(std::find(h.varied_heaters.begin(), h.varied_heaters.end(), d.vary) != h.varied_heaters.end());
            const Heater* ht = nullptr;
            for (const Heater& x : c.heaters)
                if (x.name == d.vary) ht = &x;
            const int j = global_stage(c, ht->stage);
            int on_stage = 0;
            for (const Heater& x : c.heaters) on_stage += global_stage(c, x.stage) == j ? 1 : 0;
            if (j == 1 || j == c.sections.front().stages || on_stage > 1)
                throw BlockModelError(where + ": heater " + quoted(d.vary) +
                                      " shares its stage's duty with the condenser, the reboiler or "
                                      "another heater; a varied heater needs a stage of its own");
            h.varied_heaters.push_back(d.vary);
        } else if (feed) {
            throw BlockModelError(where + ": the flow of feed " + quoted(d.vary) +
                                  " is not varied in this build; vary the reflux ratio, a product "
                                  "or reflux rate, a heater's duty, or the rate of a side draw or pumparound");
        } else {
            throw BlockModelError(where + ": " + quoted(d.vary) +
                                  " is not varied in this build; vary the reflux ratio, a product "
                                  "or reflux rate, a heater's duty, or the rate of a side draw or pumparound");
        }
        designed.push_back(&d.target);
    }

    // Operating targets without a row fill the free slots: the product rate
    // first (a temperature target before any other), then the reflux ratio.
    std::stable_partition(free.begin(), free.end(),
                          [](const ColumnSpec* s) { return temperature_kind(s->kind); });
    const bool head_computed = c.condenser != CondenserKind::none && h.condenser_duty == nullptr;
    const bool bottom_computed = c.reboiler && h.reboiler_duty == nullptr;
    auto next = free.begin();
    const auto start = [&](SpecKind kind, const char* name) {
        h.started.push_back(std::make_unique<ColumnSpec>());
        ColumnSpec& s = *h.started.back();
        s.kind = kind;
        s.name = name;
        return &s;
    };
    if ((head_computed || bottom_computed) && h.distillate == nullptr && h.bottoms == nullptr &&
        next != free.end()) {
        h.target = *next++;
        if (HeadAndBottom::target_side_distillate(*h.target)) {
            h.product_start = start(SpecKind::distillate_rate, "distillate start");
            h.distillate = h.product_start;
            h.distillate_free = true;
        } else {
            h.product_start = start(SpecKind::bottoms_rate, "bottoms start");
            h.bottoms = h.product_start;
            h.bottoms_free = true;
        }
    }
    if (head_computed && bottom_computed && h.reflux_ratio == nullptr && h.reflux_rate == nullptr &&
        next != free.end()) {
        h.head_target = *next++;
        if (temperature_kind(h.head_target->kind))
            refuse_temperature_for_reflux("specifications: " + quoted(h.head_target->name));
        h.reflux_start = start(SpecKind::reflux_ratio, "reflux ratio start");
        h.reflux_ratio = h.reflux_start;
        h.reflux_ratio_free = true;
    }
    if (next != free.end())
        throw BlockModelError("specifications: " + quoted((*next)->name) +
                              " is one target more than the column's free end duties take");
    // The top-liquid row holds the whole stage-1 liquid, distillate and
    // reflux together: with a liquid distillate, a design-spec row on the
    // liquid that stage 1 passes on holds the reflux rate in place of the
    // reflux ratio's row, whose value starts the solve.
    if (h.reflux_rate != nullptr && top_product_has_liquid(c, h)) {
        if (h.reflux_rate_free)
            throw BlockModelError("design_specifications: the reflux rate " + quoted(h.reflux_rate->name) +
                                  " of a column with a liquid distillate is not varied in this build; "
                                  "vary the reflux ratio");
        if (h.reflux_ratio != nullptr || h.head_target != nullptr)
            throw BlockModelError("specifications: a reflux ratio and a reflux rate cannot both be given");
        h.head_target = h.reflux_rate;
        h.reflux_rate = nullptr;
        h.reflux_start = start(SpecKind::reflux_ratio, "reflux ratio start");
        h.reflux_ratio = h.reflux_start;
        h.reflux_ratio_free = true;
        free.push_back(h.head_target);
    }
    for (const ColumnSpec* s : free)
        if ((s->kind == SpecKind::boilup_ratio || s->kind == SpecKind::boilup_rate) && !c.reboiler)
            throw BlockModelError("specifications: " + quoted(s->name) + ": a boilup needs a reboiler");
    for (const ColumnSpec* s : designed)
        if ((s->kind == SpecKind::boilup_ratio || s->kind == SpecKind::boilup_rate) && !c.reboiler)
            throw BlockModelError("design_specifications: " + quoted(s->name) + ": a boilup needs a reboiler");
    h.rows = free;
    h.rows.insert(h.rows.end(), designed.begin(), designed.end());
    return h;
}

I main_section_type(const Case& c, const HeadAndBottom& h) {
    const bool head_computed = c.condenser != CondenserKind::none && h.condenser_duty == nullptr;
    const bool bottom_computed = c.reboiler && h.reboiler_duty == nullptr;
    if (c.condenser == CondenserKind::none && h.condenser_duty != nullptr)
        throw BlockModelError("specifications: a condenser duty is given for a column without condenser");
    if (!c.reboiler && h.reboiler_duty != nullptr)
        throw BlockModelError("specifications: a reboiler duty is given for a column without reboiler");
    if (h.reflux_ratio != nullptr && h.reflux_rate != nullptr)
        throw BlockModelError("specifications: a reflux ratio and a reflux rate cannot both be given");
    const bool ratio = h.reflux_ratio != nullptr, rate = h.reflux_rate != nullptr;
    const bool dist = h.distillate_fixed(), bott = h.bottoms_fixed();
    const int needed = int{head_computed} + int{bottom_computed};
    const int given = int{ratio} + int{rate} + int{dist} + int{bott};
    if (given != needed)
        throw BlockModelError("specifications: the column has " + std::to_string(needed) +
                              " free end duties and " + std::to_string(given) +
                              " specifications (reflux, distillate, bottoms, or a target a "
                              "design-spec row holds) to fix them");
    if ((ratio || rate) && !head_computed)
        throw BlockModelError("specifications: a reflux spec needs a condenser whose duty is free");
    if (dist && bott)
        throw BlockModelError("specifications: the distillate and the bottoms together do not "
                              "fix a column; give a reflux spec with one of them");
    if (head_computed && bottom_computed) {
        if (ratio) return dist ? kRefluxRatioDistillate : kRefluxRatioBottoms;
        return dist ? kRefluxRateDistillate : kRefluxRateBottoms;
    }
    if (bottom_computed) return dist ? kHeadKeptDistillate : kHeadKeptBottoms;
    if (head_computed) return dist ? kBottomKeptDistillate : kBottomKeptBottoms;
    return kBothKept;
}

I design_row_entries(const Case& c) {
    // A base record lists every component, every feed, or the streams of
    // every product (a distillate of two phases has two).
    const I products = 2 * static_cast<I>(2 + c.side_draws.size() + c.side_strippers.size());
    return std::max<I>({static_cast<I>(c.components.size()), static_cast<I>(c.feeds.size()), products});
}

namespace {

// The quantity design target d varies, as the inside loop holds it within
// the target's bounds: its kind, stage or attached stream, and bounds and
// start value (the value the case gives it) in the solver's units. Only
// flows on a mole basis and the condenser's and reboiler's duties, in a
// column without free water, are held there; the others are kept within
// their bounds by the whole solves alone.
struct VariedRecord {
    I kind = kVariedNone, index = 0;
    double lower = 0.0, upper = 0.0, start = 0.0;
    I start_hold = kStartUntilAColumn;
};

VariedRecord varied_record(const Case& c, const DesignSpecification& d) {
    VariedRecord r;
    r.lower = d.lower ? *d.lower : rmiss();
    r.upper = d.upper ? *d.upper : rmiss();
    r.start = rmiss();
    if (c.free_water) return r;
    bool flow = true;
    for (const ColumnSpec& s : c.specifications) {
        if (s.name != d.vary) continue;
        if (s.kind == SpecKind::condenser_duty || s.kind == SpecKind::reboiler_duty) {
            r.kind = kVariedStageDuty;
            r.index = s.kind == SpecKind::condenser_duty ? 1 : c.sections.front().stages;
            r.start = s.value;
            if (d.lower) r.lower = to_internal(c.units.duty, *d.lower);
            if (d.upper) r.upper = to_internal(c.units.duty, *d.upper);
            return r;
        }
        if (s.basis != FlowBasis::mole) continue;
        r.start = s.value;
        if (s.kind == SpecKind::reflux_ratio) r.kind = kVariedRefluxRatio, flow = false;
        if (s.kind == SpecKind::reflux_rate) r.kind = kVariedRefluxRate;
        if (s.kind == SpecKind::distillate_rate) r.kind = kVariedDistillate;
        if (s.kind == SpecKind::vapour_distillate_rate) r.kind = kVariedVapourDistillate;
        if (s.kind == SpecKind::bottoms_rate) r.kind = kVariedBottoms, r.index = bottoms_stage(c);
    }
    const std::vector<AttachedItem> items = attached_items(c);
    for (const Pumparound& p : c.pumparounds)
        if (p.name == d.vary && p.rate.basis == FlowBasis::mole)
            for (std::size_t k = 0; k < items.size(); ++k)
                if (items[k].name == p.name) {
                    r.kind = kVariedAttachedFlow, r.index = static_cast<I>(k + 1);
                    r.start = p.rate.value;
                }
    if (r.kind == kVariedBottoms && r.index < 1) r.kind = kVariedNone;
    if (flow) {
        if (d.lower) r.lower = to_internal(c.units.molar_flow, *d.lower);
        if (d.upper) r.upper = to_internal(c.units.molar_flow, *d.upper);
    }
    return r;
}

// The record of a top or bottom temperature target, or a product's purity
// or recovery, that holds the row of the product rate it replaces: that rate, with the
// start's estimate (as the block model wrote it into the rate's switched-off
// row) as its start value, without bounds. The solver holds the rate there in the outside iteration
// after an inside loop that carried it away, and in the first outside
// iteration too where the block model holds the start (product_start_held).
VariedRecord end_temperature_record(const Case& c, const HeadAndBottom& h) {
    VariedRecord r{kVariedNone, 0, rmiss(), rmiss(), rmiss(),
                   h.product_start_held ? kStartFirstIteration : kStartAfterRunAway};
    const Mfrc17Block& b17 = DU_MFRC17;
    if (h.target_on_distillate()) {
        r.kind = kVariedDistillate;
        r.start = rwork(b17.distillate_targets)(1);
    } else if (bottoms_stage(c) >= 1) {
        r.kind = kVariedBottoms;
        r.index = bottoms_stage(c);
        r.start = rwork(b17.bottoms_targets)(1);
    }
    return r;
}

}  // namespace

void write_design_rows(const Case& c, const HeadAndBottom& h, double vftop, BlockModel& m) {
    name_ratio_product(c);
    const I nspec = static_cast<I>(h.rows.size());
    if (nspec == 0) return;
    const Mfrc11Block& b11 = DU_MFRC11;
    // Row i of a record of NSPEC rows: word w is element (w - 1) NSPEC + i.
    const auto word = [nspec](I start, I i, I w) -> I& { return iwork(start)((w - 1) * nspec + i); };
    const auto at = [](I s, I i) { return static_cast<std::size_t>(s + i - 2); };
    for (I i = 1; i <= nspec; ++i) {
        const ColumnSpec& s = *h.rows[static_cast<std::size_t>(i - 1)];
        const Record r = record_of(c, s, vftop);
        m.iw2[at(b11.design_spec_types, i)] = r.type;
        m.iw2[at(b11.side_item_types, i)] = 0;  // no final value of its own
        m.rw2[at(b11.spec_targets, i)] = s.value;
        m.rw2[at(b11.spec_scales, i)] = r.scale;
        m.rw2[at(b11.spec_weights, i)] = 1.0;
        m.iw2[at(b11.spec_phases, i)] = r.phase;
        m.iw2[at(b11.base_stream_phases, i)] = r.base_phase;
        m.iw2[at(b11.spec_bases, i)] = r.basis;
        iwork(b11.spec_stages)(i) = r.stage;
        const I g1 = b11.spec_component_groups, sr = b11.spec_stream_lists, br = b11.spec_base_records;
        word(g1, i, 1) = r.whole ? imiss() : static_cast<I>(r.group.size());
        for (std::size_t k = 0; k < r.group.size(); ++k) word(g1, i, 2 + static_cast<I>(k)) = r.group[k];
        word(sr, i, 1) = static_cast<I>(r.streams.size());
        for (std::size_t k = 0; k < r.streams.size(); ++k) {
            const I e = 3 * static_cast<I>(k + 1);
            word(sr, i, e + 1) = r.streams[k].stage;
            word(sr, i, e + 2) = r.streams[k].phase;
            word(sr, i, e + 3) = 0;
        }
        word(br, i, 1) = r.br1;
        word(br, i, 2) = r.br2;
        word(br, i, 3) = r.br3;
        for (std::size_t k = 0; k < r.base.size(); ++k)
            for (I w = 0; w < 3; ++w) word(br, i, 3 * static_cast<I>(k + 1) + 1 + w) = r.base[k][static_cast<std::size_t>(w)];
        for (I w = 1; w <= 16; ++w) iwork(b11.property_set_descriptors)((i - 1) * 16 + w) = r.pd[static_cast<std::size_t>(w - 1)];
        m.rw2[at(b11.percent_distilled, i)] = r.percent;
        // An operating target on a design-spec row varies nothing the case bounds.
        VariedRecord v{kVariedNone, 0, rmiss(), rmiss(), rmiss()};
        for (const DesignSpecification& d : c.design_specifications)
            if (&d.target == &s) v = varied_record(c, d);
        if (&s == h.target && (s.kind == SpecKind::top_temperature || s.kind == SpecKind::bottom_temperature ||
                               s.kind == SpecKind::mole_fraction || s.kind == SpecKind::recovery))
            v = end_temperature_record(c, h);
        const I q = kVariedQuantityWords * (i - 1);
        iwork(b11.varied_quantities)(q + kVariedKind) = v.kind;
        iwork(b11.varied_quantities)(q + kVariedIndex) = v.index;
        iwork(b11.varied_quantities)(q + kVariedHeld) = kHeldNone;
        iwork(b11.varied_quantities)(q + kVariedStart) = v.start_hold;
        const I rb = kVariedBoundWords * (i - 1);
        rwork(b11.varied_bounds)(rb + 1) = v.lower;
        rwork(b11.varied_bounds)(rb + 2) = v.upper;
        rwork(b11.varied_bounds)(rb + 3) = v.start;
        rwork(b11.varied_bounds)(rb + 4) = rmiss();
    }
}

std::vector<double> varied_at_last_column(const Case& c) {
    if (c.design_specifications.empty() || DU_MFRC11.varied_bounds < 1) return {};
    HeadAndBottom h;
    try {
        h = sort_specifications(c);
    } catch (const BlockModelError&) {
        return {};
    }
    if (static_cast<I>(h.rows.size()) != DU_MFRC10.design_spec_count) return {};
    std::vector<double> out;
    for (const DesignSpecification& d : c.design_specifications) {
        const auto row = std::find(h.rows.begin(), h.rows.end(), &d.target);
        if (row == h.rows.end()) return {};
        const I i = static_cast<I>(row - h.rows.begin()) + 1;
        const double v = rwork(DU_MFRC11.varied_bounds)(kVariedBoundWords * (i - 1) + 4);
        if (!given(v)) return {};
        out.push_back(v);
    }
    return out;
}

std::vector<std::string> unevaluated_specifications(const Case& c, const ColumnResult& r) {
    std::vector<std::string> out;
    if (r.stages.empty()) return out;
    const double vftop = top_vapour_fraction(r);
    std::vector<const ColumnSpec*> rows;
    const auto take = [&](const ColumnSpec& s) {
        try {
            if (record_of(c, s, vftop).type != 0) rows.push_back(&s);
        } catch (const BlockModelError&) {
            // no record: the checks refuse such a target before the solve
        }
    };
    for (const ColumnSpec& s : c.specifications)
        if (held_by_design_row(s.kind)) take(s);
    for (const DesignSpecification& d : c.design_specifications) take(d.target);
    const std::vector<std::optional<double>> values = solver_target_values(c, r, rows);
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (!values[k]) out.push_back(rows[k]->name);
    return out;
}

std::vector<std::optional<double>> solver_target_values(const Case& c, const ColumnResult& r,
                                                       const std::vector<const ColumnSpec*>& targets) {
    std::vector<std::optional<double>> out(targets.size());
    const I nst = total_stages(c), nc = static_cast<I>(c.components.size());
    if (static_cast<I>(r.stages.size()) != nst || nst == 0) return out;
    const I nsect = static_cast<I>(c.sections.size()), nfeed = static_cast<I>(c.feeds.size());
    const std::vector<double> molar_mass = component_molar_masses(c);
    // The column's stage quantities as the solver holds them: WL and WV are
    // a stage's whole draws, its side product and the shares the attached
    // streams drawn from it take (which the stage-attachment table below
    // lists by draw stage); L and V hold them, and the pass-on ratios give
    // what the stage sends on.
    const auto n = [](I k) { return static_cast<std::size_t>(std::max<I>(k, 1)); };
    const std::vector<AttachedItem> items = attached_items(c);
    const I natt = static_cast<I>(items.size());
    std::vector<double> attflo(n(natt)), qa(n(natt));
    std::vector<I> attstg(n(natt));
    for (std::size_t k = 0; k < items.size(); ++k) {
        attstg[k] = items[k].from;
        for (const AttachedResult& a : r.attached)
            if (a.name == items[k].name) attflo[k] = a.rate, qa[k] = a.duty;
    }
    std::vector<double> l(n(nst)), v(n(nst)), wl(n(nst)), wv(n(nst)), t(n(nst)), p(n(nst)), q(n(nst));
    std::vector<double> fdl(n(nst)), fdv(n(nst)), x(n(nst * nc)), y(n(nst * nc)), fhc(n(nst), 1.0);
    std::vector<I> ncnt3(n(nst)), ncnt4(n(nst)), ptr(n(4 * nst)), list(n(4 * natt));
    for (I kind = 3; kind <= 4; ++kind) {
        I position = 1;
        for (I j = 1; j <= nst; ++j) {
            ptr[static_cast<std::size_t>((kind - 1) * nst + j - 1)] = position;
            for (std::size_t k = 0; k < items.size(); ++k) {
                if (items[k].kind != kind || items[k].from != j) continue;
                list[static_cast<std::size_t>((kind - 1) * natt + position - 1)] = static_cast<I>(k + 1);
                ++position;
                ++(kind == 3 ? ncnt3 : ncnt4)[static_cast<std::size_t>(j - 1)];
                (kind == 3 ? wl : wv)[static_cast<std::size_t>(j - 1)] += attflo[k];
            }
        }
    }
    for (I j = 0; j < nst; ++j) {
        const StageResult& s = r.stages[static_cast<std::size_t>(j)];
        const auto u = static_cast<std::size_t>(j);
        wl[u] += s.wl;
        wv[u] += s.wv;
        l[u] = s.l + wl[u];
        v[u] = s.v + wv[u];
        // The pass-on ratios: the shares of L and V sent on to the neighbours.
        fdl[u] = l[u] > 0 ? s.l / l[u] : 0.0;
        fdv[u] = v[u] > 0 ? s.v / v[u] : 0.0;
        t[u] = s.t;
        p[u] = s.p;
        q[u] = s.q;
        for (I i = 0; i < nc; ++i) {
            x[static_cast<std::size_t>(i * nst + j)] = s.x[static_cast<std::size_t>(i)];
            y[static_cast<std::size_t>(i * nst + j)] = s.y[static_cast<std::size_t>(i)];
        }
    }
    std::vector<double> fflow(n(nfeed)), zf(n(nfeed * nc));
    for (I k = 0; k < nfeed; ++k) {
        const Feed& f = c.feeds[static_cast<std::size_t>(k)];
        fflow[static_cast<std::size_t>(k)] = feed_moles(f, molar_mass);
        for (I i = 0; i < nc; ++i) zf[static_cast<std::size_t>(k * nc + i)] = f.composition[static_cast<std::size_t>(i)];
    }
    std::vector<I> idx(n(nc)), nstg(n(nsect)), zeros(n(nst + 1)), opts;
    for (I i = 0; i < nc; ++i) idx[static_cast<std::size_t>(i)] = i + 1;
    for (I k = 0; k < nsect; ++k) nstg[static_cast<std::size_t>(k)] = c.sections[static_cast<std::size_t>(k)].stages;
    const std::vector<std::int64_t> set = option_set(c);
    for (I j = 0; j < nst; ++j) opts.insert(opts.end(), set.begin(), set.end());
    std::vector<double> none(n(nsect), rmiss()), xref(n(nc)), work1(n(nc)), work2(n(nc)), zwf(n(nc));
    for (I i = 0; i < nc; ++i) xref[static_cast<std::size_t>(i)] = r.stages.front().x[static_cast<std::size_t>(i)];
    const double vftop = top_vapour_fraction(r);
    try {
        name_ratio_product(c);
    } catch (const BlockModelError&) {
        // a ratio the block model refuses: its record is skipped below
    }
    // Wide enough for a record listing every component, feed or product stream.
    const I width = 4 + 3 * (design_row_entries(c) + 1);
    for (std::size_t k = 0; k < targets.size(); ++k) {
        Record rec;
        try {
            rec = record_of(c, *targets[k], vftop);
        } catch (const BlockModelError&) {
            continue;
        }
        if (rec.type == 0) continue;
        std::vector<I> g1(n(width)), sr(n(width)), br(n(width)), pd(rec.pd.begin(), rec.pd.end());
        g1[0] = rec.whole ? imiss() : static_cast<I>(rec.group.size());
        for (std::size_t m = 0; m < rec.group.size(); ++m) g1[1 + m] = rec.group[m];
        sr[0] = static_cast<I>(rec.streams.size());
        for (std::size_t m = 0; m < rec.streams.size(); ++m) {
            sr[3 * (m + 1)] = rec.streams[m].stage;
            sr[3 * (m + 1) + 1] = rec.streams[m].phase;
        }
        br[0] = rec.br1, br[1] = rec.br2, br[2] = rec.br3;
        for (std::size_t m = 0; m < rec.base.size(); ++m)
            for (std::size_t w = 0; w < 3; ++w) br[3 * (m + 1) + w] = rec.base[m][w];
        const double tgt = targets[k]->value, scl = rec.scale, wgt = 1.0;
        double fil = 0, rms = 0, val = rmiss(), pct = rec.percent;
        std::vector<I> piwk(n(4 * nc + 16)), specerr(10);
        std::vector<double> prwk(n(16 * nc + 64));
        const I nspec = 1, submode = 0;
        DU_DSPCMF(nsect, nspec, nc, nullptr, nst, idx.data(), fflow.data(), zf.data(), l.data(), v.data(), x.data(),
                  y.data(), wl.data(), wv.data(), t.data(), &rec.type, &tgt, &scl, &wgt, &rec.phase, &rec.basis,
                  &rec.stage, g1.data(), sr.data(), br.data(), nstg.data(), &fil, rms, natt, zeros.data(),
                  zeros.data(), ncnt3.data(), ncnt4.data(), ptr.data(), list.data(), attflo.data(), attstg.data(),
                  q.data(), qa.data(), opts.data(), p.data(), pd.data(), none.data(), none.data(), xref.data(),
                  submode, &val, &rec.base_phase, work1.data(), work2.data(), fdl.data(), fdv.data(), kFalse,
                  zeros.data(), fhc.data(), zwf.data(), zeros.data(), &pct, piwk.data(), prwk.data(),
                  specerr.data());
        if (specerr[0] == 0 && val < rmiss() && std::isfinite(val)) out[k] = val;
    }
    return out;
}

}  // namespace ducol::host
