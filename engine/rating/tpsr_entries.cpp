// The stand-in's tray-and-packing rating service: TPSR_TPSARM, TPSR_TPSARP and
// the status block TPSR_TPERR.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/rating/correlations.h"
#include "engine/rating/rating.h"
#include "engine/state.h"
#include "services/dms.h"
#include "services/tpsr.h"

extern "C" {
ducol::TpsrTperrBlock TPSR_TPERR;
}

namespace ducol::engine {
namespace {

using I = std::int64_t;

// Froth density assumed in the downcomer when its clear-liquid backup is
// turned into a froth height (the usual design value for non-foaming systems:
// froth height = clear backup / 0.5 in Seader and Henley, Separation Process
// Principles (Wiley), eqs. 6-70 and 6-72).
constexpr double kDowncomerFrothDensity = 0.5;

struct Sections {
    std::vector<TraySection> trays;
    std::vector<PackedSection> packed;
    std::vector<StageRating> results;
};

Sections& sections() {
    static Sections s;
    return s;
}

void reset_rating() {
    sections() = Sections{};
    TPSR_TPERR = {};
}
const ResetRegistration registration{&reset_rating};

// The stage hydraulic parameters the service reads, stage j at index j - 1.
struct StageData {
    I nst;
    const double *ml, *mv, *ql, *qv, *rhol, *rhov, *muv, *sigma, *flowpar, *qr;

    bool usable(I j) const {
        const double miss = DMS_RGLOB.rmiss;
        const I k = j - 1;
        for (const double* a : {ql, qv, rhol, rhov, muv, sigma, flowpar, qr})
            if (!(a[k] < miss) || !std::isfinite(a[k])) return false;
        return rhol[k] > rhov[k] && rhov[k] > 0.0 && qv[k] >= 0.0 && ql[k] >= 0.0 &&
               muv[k] > 0.0 && sigma[k] > 0.0;
    }
};

// The six-integer record of a section and its running maxima.
struct Record {
    I flood_stage = 0;
    double flood = -1.0;
    I second_stage = 0;
    double second = -1.0;
    I flooded = 0;
    I status = 0;

    // A whole number for the record, held within [0, 1e9]: a bed that its
    // liquid alone floods has no flood velocity and an unbounded fraction,
    // which must not overflow the conversion.
    static I whole(double v) { return static_cast<I>(std::lround(v > 0.0 ? std::min(v, 1e9) : 0.0)); }

    void write(I* out) const {
        out[0] = flood_stage;
        out[1] = whole(100.0 * flood);
        out[2] = second_stage;
        out[3] = whole(second);
        out[4] = flooded;
        out[5] = status;
    }
};

bool tray_geometry_ok(const TraySection& t) {
    return t.diameter > 0.0 && t.tray_spacing > 0.0 && t.passes >= 1 && t.downcomer_fraction > 0.0 &&
           2.0 * static_cast<double>(t.passes) * t.downcomer_fraction < 1.0 && t.hole_fraction > 0.0 && t.hole_diameter > 0.0 &&
           t.discharge_coefficient > 0.0 && t.weir_height >= 0.0 && t.weir_length > 0.0 &&
           t.downcomer_clearance > 0.0;
}

bool packed_geometry_ok(const PackedSection& s) {
    const auto& pk = s.packing;
    return s.diameter > 0.0 && s.height > 0.0 && pk.voidage > 0.0 && pk.voidage < 1.0 &&
           pk.specific_area > 0.0 && pk.c1 >= 0.0 && pk.c2 >= 0.0 && pk.c3 >= 0.0 &&
           pk.c1 + pk.c2 + pk.c3 > 0.0;
}

bool stages_ok(I first, I last, I nst) { return first >= 1 && first <= last && last <= nst; }

// Rates tray j: flooding from the vapour load QR against Fair's capacity on
// the net area, and the tray's head as dry-tray + clear liquid (weir height and
// crest) + residual head; the downcomer backs up by that head, the clear
// liquid on the tray below and the loss under the downcomer apron. The crest
// and the apron loss are those of one pass's share of the liquid. Beside
// them: the froth densities on the tray and in the downcomer, and the
// approach to the system limit.
StageRating rate_tray(const TraySection& t, const StageData& d, I j) {
    using namespace rating;
    const I k = j - 1;
    const double passes = static_cast<double>(t.passes);
    const double area = std::numbers::pi * t.diameter * t.diameter / 4.0;
    const double downcomer = t.downcomer_fraction * area;   // one pass's
    const double net = area - passes * downcomer;
    const double active = area - 2.0 * passes * downcomer;
    const double holes = t.hole_fraction * active;
    const double liquid = d.ql[k] / passes;

    const double capacity = fair_flood_capacity(t.tray_spacing, d.flowpar[k]) *
                            surface_tension_factor(d.sigma[k]) * hole_area_factor(t.hole_fraction);
    StageRating r;
    r.flood_fraction = d.qr[k] / (net * capacity);
    r.weir_crest = weir_crest(liquid, t.weir_length);
    r.dry_head = dry_tray_head(d.qv[k] / holes, t.discharge_coefficient, d.rhov[k], d.rhol[k]);
    r.residual_head = residual_head(d.sigma[k], d.rhol[k], t.hole_diameter);
    const double clear = t.weir_height + r.weir_crest;
    const double head = r.dry_head + clear + r.residual_head;
    r.pressure_drop = d.rhol[k] * kGravity * head;
    const double apron = std::min(downcomer, t.weir_length * t.downcomer_clearance);
    const double backup = head + clear + downcomer_apron_head(liquid, apron);
    r.downcomer_backup = backup / kDowncomerFrothDensity / (t.tray_spacing + t.weir_height);
    r.downcomer_froth_density = kDowncomerFrothDensity;
    r.tray_froth_density = tray_froth_density(d.qv[k] / active, d.rhov[k], d.rhol[k]);
    // The system limit holds on the tower's whole cross-section, whatever the
    // trays: the vapour's capacity factor there against the limit's. A
    // liquid load that leaves the limit no vapour is beyond it at any load.
    const double limit = system_limit_capacity(d.sigma[k], d.rhol[k], d.rhov[k], d.ql[k] / area);
    const double load = d.qv[k] / area * std::sqrt(d.rhov[k] / (d.rhol[k] - d.rhov[k]));
    r.system_limit_approach = limit > 0.0 ? load / limit : 1e30;
    return r;
}

// Rates the packed height of stage j: the irrigated pressure drop and the
// flood velocity of the Stichlmair-Bravo-Fair model at the stage's superficial
// velocities. A flooded stage is given the pressure drop just below its flood
// velocity, so that the pressure profile stays finite.
StageRating rate_packing(const PackedSection& s, const StageData& d, I j) {
    using namespace rating;
    const I k = j - 1;
    const double area = std::numbers::pi * s.diameter * s.diameter / 4.0;
    const double stage_height = s.height / static_cast<double>(s.last_stage - s.first_stage + 1);
    const double ug = d.qv[k] / area, ul = d.ql[k] / area;
    StageRating r;
    const double flood = packing_flood_velocity(s.packing, ul, d.rhov[k], d.rhol[k], d.muv[k]);
    r.flood_fraction = flood > 0.0 ? ug / flood : 1e30;
    double per_metre = packing_wet_pressure_drop(s.packing, ug, ul, d.rhov[k], d.rhol[k], d.muv[k]);
    if (per_metre < 0.0 && flood > 0.0)
        per_metre = packing_wet_pressure_drop(s.packing, 0.999 * flood, ul, d.rhov[k], d.rhol[k],
                                              d.muv[k]);
    r.pressure_drop = std::max(per_metre, 0.0) * stage_height;
    r.downcomer_backup = std::max(per_metre, 0.0);  // recorded as Pa/m
    return r;
}

// Stage j + 1 lies below stage j; its vapour rises through tray j, so it is
// at the pressure of stage j plus tray j's drop. The stages below the section
// through `through` move with the first of them.
void update_pressures(double* p, I first, I last, I through, I nst,
                      const std::vector<StageRating>& res) {
    for (I j = first; j < last; ++j) p[j] = p[j - 1] + res[j - 1].pressure_drop;
    through = std::min(through, nst);
    if (through <= last) return;
    const double shift = p[last - 1] + res[last - 1].pressure_drop - p[last];
    for (I k = last + 1; k <= through; ++k) p[k - 1] += shift;
}

template <class Section, class Rate>
void rate_sections(const std::vector<Section>& list, bool petroleum, const StageData& d,
                   double* p, I* records, bool (*geometry_ok)(const Section&), Rate rate,
                   I& status) {
    I n = 0;
    for (const Section& s : list) {
        if (s.petroleum_list != petroleum) continue;
        Record rec;
        bool ok = geometry_ok(s) && stages_ok(s.first_stage, s.last_stage, d.nst);
        for (I j = s.first_stage; ok && j <= s.last_stage; ++j) ok = d.usable(j);
        if (!ok) {
            rec.status = -1;
            status = -1;
        } else {
            auto& res = sections().results;
            for (I j = s.first_stage; j <= s.last_stage; ++j) {
                const StageRating r = rate(s, d, j);
                res[j - 1] = r;
                if (r.flood_fraction > rec.flood) {
                    rec.flood = r.flood_fraction;
                    rec.flood_stage = j;
                }
                const double second = std::is_same_v<Section, TraySection>
                                          ? 100.0 * r.downcomer_backup
                                          : r.downcomer_backup;
                if (second > rec.second) {
                    rec.second = second;
                    rec.second_stage = j;
                }
                if (r.flood_fraction >= 1.0) ++rec.flooded;
            }
            if (rec.flooded > 0) {
                rec.status = 1;
                if (status == 0) status = 1;
            }
            if (s.update_pressures)
                update_pressures(p, s.first_stage, s.last_stage, s.pressure_last, d.nst, res);
        }
        rec.write(records + 6 * n);
        ++n;
    }
}

void rate_all(I nst, double* p, const StageData& d, I& status, I* tray_rec, I* packed_rec,
              I* extra_tray_rec, I* extra_packed_rec) {
    status = 0;
    sections().results.assign(static_cast<std::size_t>(std::max<I>(nst, 0)), StageRating{});
    const auto& s = sections();
    rate_sections(s.trays, false, d, p, tray_rec, &tray_geometry_ok, &rate_tray, status);
    rate_sections(s.packed, false, d, p, packed_rec, &packed_geometry_ok, &rate_packing, status);
    if (extra_tray_rec != nullptr)
        rate_sections(s.trays, true, d, p, extra_tray_rec, &tray_geometry_ok, &rate_tray, status);
    if (extra_packed_rec != nullptr)
        rate_sections(s.packed, true, d, p, extra_packed_rec, &packed_geometry_ok, &rate_packing,
                      status);
}

}  // namespace

void set_rating_sections(std::vector<TraySection> trays, std::vector<PackedSection> packed) {
    sections().trays = std::move(trays);
    sections().packed = std::move(packed);
}

const std::vector<StageRating>& last_stage_ratings() { return sections().results; }

}  // namespace ducol::engine

extern "C" {

void TPSR_TPSARM(const std::int64_t&, const std::int64_t& nst, const std::int64_t*, double* p,
                 const double* ml, const double* mv, const double* ql, const double* qv,
                 const double* rhol, const double* rhov, const double*, const double* muv,
                 const double* sigma, const double* flowpar, const double* qr, const void*,
                 const void*, const void*, const void*, const void*, const void*, const void*,
                 const void*, std::int64_t& status, const std::int64_t&,
                 std::int64_t* tray_records, std::int64_t* packed_records, const double*,
                 const double*) {
    const ducol::engine::StageData d{nst, ml, mv, ql, qv, rhol, rhov, muv, sigma, flowpar, qr};
    ducol::engine::rate_all(nst, p, d, status, tray_records, packed_records, nullptr, nullptr);
}

void TPSR_TPSARP(const std::int64_t&, const std::int64_t& nst, const std::int64_t*, double* p,
                 const double* ml, const double* mv, const double* ql, const double* qv,
                 const double* rhol, const double* rhov, const double*, const double* muv,
                 const double* sigma, const double* flowpar, const double* qr, const void*,
                 const void*, const void*, const void*, const void*, const void*, const void*,
                 const void*, std::int64_t& status, const std::int64_t&,
                 std::int64_t* tray_records, std::int64_t* packed_records,
                 std::int64_t* extra_tray_records, std::int64_t* extra_packed_records,
                 const double*, const double*) {
    const ducol::engine::StageData d{nst, ml, mv, ql, qv, rhol, rhov, muv, sigma, flowpar, qr};
    ducol::engine::rate_all(nst, p, d, status, tray_records, packed_records, extra_tray_records,
                            extra_packed_records);
}

}  // extern "C"
