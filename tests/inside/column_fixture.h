// Set-up shared by the tests of the inside-loop routines: the two-component
// system of the test columns, the stage-attachment table built from a list of
// attached items, and the constant-molar-overflow column whose flows are
// known exactly.
//
// Everything here is plain data and small helpers; a test keeps its own
// arrays and calls the routine under test itself. Use it from a test that
// derives from ducol::test::EngineTest (the helpers touch the engine).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/data_area.h"
#include "engine/thermo/thermo.h"
#include "models/stage_model.h"
#include "services/dms.h"

namespace ducol::test {

// Vapour departure of the constant-molar-overflow column, J/kmol: its latent
// heat.
inline constexpr double kLatentHeat = 3.0e7;

// The two components of the test columns, n-hexane and n-heptane (engine
// components 1 and 2), both with molar mass 1 so that the departure models
// per unit mass are molar.
inline void set_up_test_components() {
    engine::set_thermo_components({"n-hexane", "n-heptane"});
    for (std::int64_t k = 1; k <= 2; ++k) plex_real(DMS_IPOFF1.molar_mass + k) = 1.0;
}

// The ideal-gas molar enthalpies of engine components 1 to nc at t, as the
// energy routines get them.
inline std::vector<double> ideal_gas_enthalpies(double t, std::int64_t nc = 2) {
    std::vector<double> h(static_cast<std::size_t>(nc), 0.0);
    std::vector<std::int64_t> idx(static_cast<std::size_t>(nc));
    for (std::int64_t i = 1; i <= nc; ++i) idx[static_cast<std::size_t>(i - 1)] = i;
    double sink = 0.0;
    std::int64_t status = 0;
    DU_IDLGMF(t, nc, idx.data(), 0, 0, 1, h.data(), &sink, 0, nullptr, nullptr, status);
    return h;
}

// One attached item: the kind under which the table lists it, the stage it
// enters, its draw stage, its temperature kind, its draw type, its share or
// flow, its duty and its own temperature.
struct AttachedItemSpec {
    std::int64_t table_kind, enters, from, temp_kind, draw_type;
    double frac, qatt, ts;
};

// The stage-attachment table (NCNT1 to NCNT4, PTR, LIST, MAP) and the
// per-item vectors of a list of attached items. Vectors hold at least one
// element, so that a column without items still passes valid pointers.
struct AttachmentLayout {
    std::int64_t natt = 0;
    std::vector<std::int64_t> ncnt[4], ptr, list, map, kind, dtype;
    std::vector<double> frac, qatt, ts, dts;

    void lay_out(std::int64_t nstg, const std::vector<AttachedItemSpec>& items) {
        natt = static_cast<std::int64_t>(items.size());
        const std::int64_t n1 = std::max<std::int64_t>(natt, 1);
        const auto sz = [](std::int64_t n) { return static_cast<std::size_t>(n); };
        for (auto& c : ncnt) c.assign(sz(nstg), 0);
        ptr.assign(sz(4 * nstg), 1);
        list.assign(sz(4 * n1), 0);
        map.assign(sz(n1), 0);
        kind.assign(sz(n1), 0);
        dtype.assign(sz(n1), 3);
        frac.assign(sz(n1), 0.0);
        qatt.assign(sz(n1), 0.0);
        ts.assign(sz(n1), 300.0);
        dts.assign(sz(n1), 0.0);
        for (std::int64_t k = 1; k <= 4; ++k) {
            std::int64_t pos = 1;
            for (std::int64_t j = 1; j <= nstg; ++j) {
                ptr[sz((k - 1) * nstg + j - 1)] = pos;
                for (std::int64_t p = 1; p <= natt; ++p) {
                    const AttachedItemSpec& it = items[sz(p - 1)];
                    if (it.table_kind != k || it.enters != j) continue;
                    list[sz((k - 1) * n1 + pos - 1)] = p;
                    ++ncnt[k - 1][sz(j - 1)];
                    ++pos;
                }
            }
        }
        for (std::int64_t p = 1; p <= natt; ++p) {
            const AttachedItemSpec& it = items[sz(p - 1)];
            map[sz(p - 1)] = it.from;
            kind[sz(p - 1)] = it.temp_kind;
            dtype[sz(p - 1)] = it.draw_type;
            frac[sz(p - 1)] = it.frac;
            qatt[sz(p - 1)] = it.qatt;
            ts[sz(p - 1)] = it.ts;
        }
    }
};

// The constant-molar-overflow column: 4 stages in one section, the two test
// components, liquid departure 0 and vapour departure kLatentHeat at every
// stage, all stages at one temperature (so the ideal-gas terms cancel),
// saturated-liquid feed 100 on stage 2, reflux ratio 2, bottoms 40, a total
// condenser (no vapour product).
//
// Its flows, with L(j) the whole liquid leaving stage j (draw included):
//   top product D = 100 - 40 = 60, all liquid: WL(1) = 60, V(1) = 0;
//   reflux 2 D = 120, so L(1) = 120 + 60 = 180 and the vapour reaching the
//   condenser V(2) = L(1) = 180;
//   constant molar overflow: V(2) = V(3) = V(4) = 180 in the whole column;
//   above the feed L(2) receives the reflux 120 and the feed 100 (liquid):
//   L(2) = 220, and L(3) = 220; the reboiler gives the bottoms L(4) = 40.
// Every stage's energy balance then holds with V(j) lambda in and out, except
// the condenser, Q(1) = -V(2) lambda, and the reboiler, Q(4) = +V(4) lambda.
//
// The base K-value 1 with KBA = 0, KBB = -3000 and TREF = 350 gives every
// stage the temperature 350 by the temperature rule.
struct CmoColumn {
    static constexpr std::int64_t nstg = 4, nc = 2;
    static constexpr double temperature = 350.0;
    static constexpr double reflux_ratio = 2.0, bottoms = 40.0, top_product = 60.0;

    // The stage data of the column (index j - 1 for stage j; x and y are
    // stage-by-component, column-major).
    static std::vector<double> feed() { return {0, 100, 0, 0}; }
    static std::vector<double> feed_components() { return {50, 50}; }
    static std::vector<double> x() { return {0.2, 0.4, 0.6, 0.8, 0.8, 0.6, 0.4, 0.2}; }
    static std::vector<double> y() { return {0.3, 0.5, 0.7, 0.9, 0.7, 0.5, 0.3, 0.1}; }
    static std::vector<double> duties() {
        return {-180 * kLatentHeat, 0, 0, 180 * kLatentHeat};
    }
    // The exact flows: L(1..4) and V(1..4) with V(1) the vapour product.
    static std::vector<double> liquid() { return {180, 220, 220, 40}; }
    static std::vector<double> vapour() { return {0, 180, 180, 180}; }

    // The feed enthalpy flow of stage 2: a saturated liquid at the column
    // temperature carries F HL + sum FC HIG with HL = 0.
    static double feed_enthalpy() {
        const std::vector<double> h = ideal_gas_enthalpies(temperature);
        const std::vector<double> fc = feed_components();
        return fc[0] * h[0] + fc[1] * h[1];
    }
};

}  // namespace ducol::test
