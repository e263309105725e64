#include "host/hydraulics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "blocks/driver.h"
#include "blocks/models.h"
#include "common/data_area.h"
#include "engine/engine.h"
#include "engine/rating/rating.h"
#include "host/attachments.h"
#include "hydraulics/packing_checks.h"
#include "hydraulics/packing_efficiency.h"
#include "services/dms.h"
#include "services/tpsr.h"

namespace ducol::host {
namespace {

using I = std::int64_t;

// The diameter a section to be sized is rated at while the column is solved:
// its flood fraction then only scales the sizing's first step.
constexpr double kStartDiameter = 1.0;

// The pressure-drop method the rating service rates packings by.
constexpr I kStichlmairMethod = 13;

// HETP when the case gives neither a packed height nor an HETP: the rule of
// thumb HETP (ft) = 1.5 x nominal packing size (in), that is 18 nominal
// sizes, for dumped packings (H.Z. Kister, Distillation Design, McGraw-Hill,
// 1992, ch. 11); 0.5 m for a packing given by its constants alone.
double default_hetp(const PackingInput& p) { return p.nominal_size > 0.0 ? 18.0 * p.nominal_size : 0.5; }

I first_global(const Case& c, const InternalsSection& s) { return global_stage(c, {s.section, s.first_stage}); }
I last_global(const Case& c, const InternalsSection& s) { return global_stage(c, {s.section, s.last_stage}); }

// The messages reported since it was made: errors (severity 1 and 2) joined
// into one text, each warning a note of its own.
class MessageMark {
public:
    std::string take(std::vector<std::string>& notes) const {
        std::string errors;
        const auto& messages = engine::messages();
        for (std::size_t i = before_; i < messages.size(); ++i) {
            std::string text;
            for (const std::string& line : messages[i].lines) {
                std::string t = line.substr(std::min(line.find_first_not_of(' '), line.size()));
                text += (text.empty() ? "" : " ") + t;
            }
            if (messages[i].severity <= 2) errors += (errors.empty() ? "" : "; ") + text;
            else notes.push_back(text);
        }
        return errors;
    }

private:
    std::size_t before_ = engine::messages().size();
};

// Puts each section's efficiency on its stages for every component, then has
// the library's packing-efficiency check set 1 on the stages of packed
// sections whose rated drops set the pressures (with its warning, a note).
// The efficiencies take effect when any stage keeps one below 1.
void lay_out_efficiencies(const Case& c, I nst, std::vector<std::string>& notes) {
    const I nc = static_cast<I>(c.components.size());
    bool any = false;
    for (const InternalsSection& s : c.internals.sections) {
        if (!s.efficiency) continue;
        for (I j = first_global(c, s); j <= last_global(c, s); ++j)
            for (I k = 1; k <= nc; ++k) rwork(DU_MFRC23.efficiencies)((j - 1) * nc + k) = *s.efficiency;
        any = any || *s.efficiency != 1.0;
    }
    if (!any) return;
    // The packed sections as the check reads them: the second list of the
    // single-pass layout (count, first and last stages, pressure-update flags).
    std::vector<I> irec(600, 0), first, last, flags;
    for (const InternalsSection& s : c.internals.sections) {
        if (!s.packing) continue;
        first.push_back(first_global(c, s));
        last.push_back(last_global(c, s));
        flags.push_back(c.internals.rating == RatingMode::inside_solve ? 1 : 0);
    }
    irec[525 - 1] = static_cast<I>(first.size());
    const auto put = [&](I word, const std::vector<I>& v) {
        irec[static_cast<std::size_t>(word - 1)] = static_cast<I>(irec.size()) + 1;
        irec.insert(irec.end(), v.begin(), v.end());
    };
    put(495, first);
    put(496, last);
    put(516, flags);
    const std::int32_t mode = 1, no_second = 0;
    const I nstg = 0;
    I warned = 0;
    Logical changed = kFalse;
    double* eff = rwork_at(DU_MFRC23.efficiencies);
    const MessageMark mark;
    DU_EFFPCK(mode, no_second, nullptr, nc, irec.data(), &nstg, eff, eff, changed, DMS_GLOBAL.message_level,
              warned);
    mark.take(notes);
    any = false;
    for (I w = 0; w < nst * nc; ++w) any = any || eff[w] != 1.0;
    DU_MFRC23.efficiency_switch = Logical::of(any);
}

// Runs the library's packed-section checks on section `k` and completes its
// constants and height. Errors refuse the case; warnings become notes.
void check_packing(const Case& c, std::size_t k, bool update, RatedSection& out,
                   std::vector<std::string>& notes) {
    const InternalsSection& s = c.internals.sections[k];
    const PackingInput& p = *s.packing;
    const I none = imiss();
    const double miss = rmiss();
    const auto code = [&](long long v) { return v > 0 ? static_cast<I>(v) : none; };
    std::vector<I> irec = {code(p.type), code(p.material), none, code(p.size)};
    std::vector<double> rrec = {s.design_flood_fraction};
    const PackingConstants given_constants = p.constants.value_or(PackingConstants{});
    const auto constant = [&](double v) { return p.constants ? v : miss; };
    double sparea = constant(given_constants.specific_area), voidfr = constant(given_constants.voidage);
    double c1 = constant(given_constants.c1), c2 = constant(given_constants.c2), c3 = constant(given_constants.c3);
    double pf = miss;
    const I mode = s.diameter ? 2 : 1;
    const I isect = static_cast<I>(k) + 1, off = 0, ktype = 1, kmat = 2, kvend = 3, ksize = 4, kfrac = 1;
    const std::int32_t pupd = update ? -1 : 0;
    const Logical spupd = Logical::of(update);
    const int stages = c.sections[static_cast<std::size_t>(s.section - 1)].stages;
    const Logical icond = Logical::of(s.section == 1 && s.first_stage == 1 && c.condenser != CondenserKind::none);
    const Logical ireb = Logical::of(s.section == 1 && s.last_stage == stages && c.reboiler);
    const double hetp = p.hetp.value_or(miss), packht = p.packed_height.value_or(miss);
    const double odf = 1.0, diam = s.diameter.value_or(miss);
    const std::string label = s.name, blkid = " ";
    const MessageMark mark;
    DU_CHKPACK(mode, off, isect, label.data(), blkid.data(), irec.data(), rrec.data(), ktype, kmat,
               kvend, ksize, kfrac, pupd, spupd, icond, ireb, none, kStichlmairMethod, miss, miss,
               nullptr, hetp, packht, odf, pf, sparea, voidfr, c1, c2, c3, diam, nullptr,
               static_cast<I>(label.size()), static_cast<I>(blkid.size()));
    const std::string errors = mark.take(notes);
    if (!errors.empty())
        throw BlockModelError("internals.sections[" + std::to_string(k) + "] (\"" + s.name + "\"): " + errors);
    out.constants = {voidfr, sparea, c1, c2, c3};
    const double n = s.last_stage - s.first_stage + 1;
    out.height = p.packed_height ? *p.packed_height : n * p.hetp.value_or(default_hetp(p));
}

// Registers the sections with the rating service at the diameters of
// `rated`; the stage pressures follow the rated drops when `update` is set,
// except in sections still to be sized.
void register_sections(const Case& c, const std::vector<RatedSection>& rated, bool update) {
    std::vector<engine::TraySection> trays;
    std::vector<engine::PackedSection> packed;
    const SectionBounds bounds = section_bounds(c);
    for (std::size_t k = 0; k < rated.size(); ++k) {
        const InternalsSection& s = c.internals.sections[k];
        const RatedSection& r = rated[k];
        const I through = bounds.last[static_cast<std::size_t>(s.section - 1)];
        if (s.trays) {
            const TrayInput& in = *s.trays;
            engine::TraySection t;
            t.first_stage = first_global(c, s);
            t.last_stage = last_global(c, s);
            t.diameter = r.diameter;
            t.tray_spacing = in.spacing;
            t.passes = in.passes;
            t.downcomer_fraction = in.downcomer_fraction;
            t.hole_fraction = in.hole_fraction;
            t.hole_diameter = in.hole_diameter;
            t.discharge_coefficient = in.discharge_coefficient;
            t.weir_height = in.weir_height;
            t.weir_length = weir_length(r.diameter, in.downcomer_fraction);
            t.downcomer_clearance = in.downcomer_clearance;
            t.update_pressures = update && !r.to_size;
            t.pressure_last = through;
            trays.push_back(t);
        } else {
            engine::PackedSection p;
            p.first_stage = first_global(c, s);
            p.last_stage = last_global(c, s);
            p.diameter = r.diameter;
            p.height = r.height;
            p.packing = {r.constants.voidage, r.constants.specific_area, r.constants.c1,
                         r.constants.c2, r.constants.c3};
            p.update_pressures = update && !r.to_size;
            p.pressure_last = through;
            packed.push_back(p);
        }
    }
    engine::set_rating_sections(std::move(trays), std::move(packed));
}

double max_flood(const InternalsSection& s, const Case& c) {
    const auto& res = engine::last_stage_ratings();
    double f = 0.0;
    for (I j = first_global(c, s); j <= last_global(c, s); ++j)
        f = std::max(f, res[static_cast<std::size_t>(j - 1)].flood_fraction);
    return f;
}

}  // namespace

double weir_length(double diameter, double fraction) {
    // The segment of central angle theta takes (theta - sin theta) / (2 pi)
    // of the circle, increasing in theta; its chord is D sin(theta / 2).
    double lo = 0.0, hi = std::numbers::pi;
    for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
        const double mid = 0.5 * (lo + hi);
        ((mid - std::sin(mid)) / (2.0 * std::numbers::pi) < fraction ? lo : hi) = mid;
    }
    return diameter * std::sin(0.25 * (lo + hi));
}

std::vector<double> stage_efficiencies(const Case& c) {
    const SectionBounds bounds = section_bounds(c);
    const I nst = bounds.last.empty() ? 0 : *std::max_element(bounds.last.begin(), bounds.last.end());
    std::vector<double> e(static_cast<std::size_t>(nst), 1.0);
    for (const InternalsSection& s : c.internals.sections) {
        if (!s.efficiency || (s.packing && c.internals.rating == RatingMode::inside_solve)) continue;
        for (I j = first_global(c, s); j <= last_global(c, s); ++j) e[static_cast<std::size_t>(j - 1)] = *s.efficiency;
    }
    return e;
}

std::int64_t rating_section_count(const Case& c) { return static_cast<I>(c.internals.sections.size()); }

void lay_out_rating(const Case& c, BlockModel& m, const std::vector<double>& diameters) {
    const auto& sections = c.internals.sections;
    m.rated.assign(sections.size(), RatedSection{});
    m.rating_notes.clear();
    if (sections.empty()) return;
    const bool update = c.internals.rating == RatingMode::inside_solve;
    I ntray = 0, npacked = 0;
    for (std::size_t k = 0; k < sections.size(); ++k) {
        const InternalsSection& s = sections[k];
        RatedSection& r = m.rated[k];
        const double found = k < diameters.size() ? diameters[k] : 0.0;
        r.diameter = s.diameter ? *s.diameter : found > 0.0 ? found : kStartDiameter;
        r.to_size = !s.diameter && !(found > 0.0);
        if (s.packing) {
            check_packing(c, k, update, r, m.rating_notes);
            ++npacked;
        } else {
            ++ntray;
        }
    }
    lay_out_efficiencies(c, m.nst, m.rating_notes);
    register_sections(c, m.rated, update);
    m.iw2[17] = 1;   // rating inside the loop
    DU_MFTPSR.first_kind_sections = ntray;
    DU_MFTPSR.second_kind_sections = npacked;
}

void rate_and_size(const Case& c, const BlockModel& m, ColumnResult& r) {
    const auto& sections = c.internals.sections;
    if (sections.empty()) return;
    r.notes.insert(r.notes.end(), m.rating_notes.begin(), m.rating_notes.end());
    if (r.status != 0) return;
    if (DU_MFTPSR.rating_status == -3) {
        r.notes.push_back("the trays and packings were not rated: the return conditions of the "
                          "reflux and attached streams could not be computed");
        return;
    }
    // The stage hydraulics of the last rating inside the loop: that of the
    // converged profile.
    const auto section_data = [&](int k) {
        return m.rw2.data() + (DU_MFTPSR.section_data[k + 1] - 1);
    };
    std::vector<RatedSection> rated = m.rated;
    const std::size_t n = sections.size();
    std::vector<I> tray_records(6 * n), packed_records(6 * n);
    I status = 0;
    const auto rate = [&] {
        register_sections(c, rated, false);
        std::vector<double> p = m.p;   // the converged pressures stay
        const I one = 1;
        TPSR_TPSARM(m.nsect, m.nst, m.nstg.data(), p.data(), section_data(1), section_data(2),
                    section_data(3), section_data(4), section_data(5), section_data(6),
                    section_data(7), section_data(8), section_data(9), section_data(10),
                    section_data(11), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, status, one, tray_records.data(), packed_records.data(),
                    nullptr, nullptr);
    };
    // Sizing: the flood fraction of a tray section goes as the inverse of
    // its net area, that of a packed bed nearly so (its liquid load moves its
    // flood velocity); each step scales the diameter by the root of the
    // fraction over its design value.
    for (int step = 0; step < 100; ++step) {
        rate();
        bool done = true;
        for (std::size_t k = 0; k < n; ++k) {
            if (!rated[k].to_size) continue;
            const double ratio = max_flood(sections[k], c) / sections[k].design_flood_fraction;
            if (!(ratio > 0.0)) continue;   // no vapour: nothing to size on
            if (std::fabs(ratio - 1.0) <= 1e-9) continue;
            done = false;
            rated[k].diameter *= ratio > 1e4 ? 4.0 : std::sqrt(ratio);
        }
        if (done) break;
    }
    r.stage_hydraulics.clear();
    for (int k = 0; k < 13; ++k) {
        const double* v = m.rw2.data() + (DU_MFTPSR.section_data[k] - 1);
        r.stage_hydraulics.emplace_back(v, v + m.nst);
    }
    const auto& res = engine::last_stage_ratings();
    I tray_index = 0, packed_index = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const InternalsSection& s = sections[k];
        InternalsResult out;
        out.name = s.name;
        out.packed = s.packing.has_value();
        out.first_stage = static_cast<int>(first_global(c, s));
        out.last_stage = static_cast<int>(last_global(c, s));
        out.diameter = rated[k].diameter;
        out.sized = !s.diameter.has_value();
        out.design_flood_fraction = s.design_flood_fraction;
        const int count = out.last_stage - out.first_stage + 1;
        out.height = out.packed ? rated[k].height : count * s.trays->spacing;
        const I* record = out.packed ? &packed_records[static_cast<std::size_t>(6 * packed_index++)]
                                     : &tray_records[static_cast<std::size_t>(6 * tray_index++)];
        out.status = static_cast<int>(record[5]);
        for (int j = out.first_stage; j <= out.last_stage; ++j) {
            const engine::StageRating& g = res[static_cast<std::size_t>(j - 1)];
            StageRatingResult st;
            st.stage = j;
            st.flood_fraction = g.flood_fraction;
            st.pressure_drop = g.pressure_drop;
            if (out.packed) st.drop_per_height = g.downcomer_backup;
            else {
                st.downcomer_backup = g.downcomer_backup;
                st.weir_crest = g.weir_crest;
                st.tray_froth_density = g.tray_froth_density;
                st.downcomer_froth_density = g.downcomer_froth_density;
                st.system_limit_approach = g.system_limit_approach;
            }
            out.stages.push_back(st);
        }
        r.internals.push_back(out);
    }
}

}  // namespace ducol::host
