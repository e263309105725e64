#include "host/hydraulics_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "blocks/words.h"
#include "common/data_area.h"
#include "host/outputs.h"
#include "hydraulics/hydraulic_report.h"
#include "services/dms.h"
#include "services/zrep.h"
#include "sizing/packing_page.h"
#include "summary/hydraulics_summary.h"
#include "sizing/tray_pages.h"

namespace ducol::host {
namespace {

using I = std::int64_t;
using V = std::vector<double>;

// Four text words of a unit label (16 characters, blank-padded) into
// `labels` from word `first` (1-based).
void put_label(std::vector<TextWord>& labels, std::size_t first, const std::string& label) {
    std::string text = label;
    text.resize(16, ' ');
    for (std::size_t w = 0; w < 4 && first - 1 + w < labels.size(); ++w)
        labels[first - 1 + w] = TextWord::of(std::string_view(text).substr(4 * w, 4));
}

// The stage hydraulics the rating read, quantity k (0 TVTO, 1 VTO, 2 ML .. 12 QR).
const V& hydraulic(const ColumnResult& r, std::size_t k) { return r.stage_hydraulics[k]; }

void tray_pages(const ColumnResult& r, const InternalsSection& in, const InternalsResult& s) {
    const TrayInput& t = *in.trays;
    const std::size_t n = r.stages.size();
    V ff(n, rmiss()), dcv(n, rmiss()), dcb(n, rmiss()), br(n, rmiss()), pd(n, rmiss());
    const double area = std::numbers::pi * s.diameter * s.diameter / 4.0;
    const double downcomer = t.downcomer_fraction * area;
    for (const StageRatingResult& st : s.stages) {
        const auto j = static_cast<std::size_t>(st.stage - 1);
        ff[j] = st.flood_fraction;
        dcv[j] = hydraulic(r, 4)[j] / t.passes / downcomer;   // clear liquid velocity in a pass's downcomer, m/s
        br[j] = st.downcomer_backup;
        dcb[j] = engine::report_value(kLength, st.downcomer_backup * (t.spacing + t.weir_height));
        pd[j] = engine::report_value(kPressureDrop, st.pressure_drop);
    }
    std::vector<TextWord> labels(12, TextWord::of(""));
    put_label(labels, 1, "M/SEC");
    put_label(labels, 5, engine::unit_label(kLength));
    put_label(labels, 9, engine::unit_label(kPressureDrop));
    // The passes share the liquid equally: every panel shows the same values,
    // after the drawing that names the panels.
    const I first = s.first_stage, last = s.last_stage, rows = last - first + 1, passes = t.passes, type = 1;
    if (passes > 1) DU_TRAYDR(DMS_FLES.report_unit, passes);
    DU_TRTPRFI(rows, 0, passes, first, last, type, ff.data(), dcv.data(), dcv.data(), dcb.data(),
               br.data(), pd.data(), ff.data(), dcv.data(), dcv.data(), dcb.data(), br.data(), pd.data(),
               ff.data(), dcv.data(), dcv.data(), dcb.data(), br.data(), pd.data(), ff.data(), dcv.data(),
               dcv.data(), dcb.data(), br.data(), pd.data(), labels.data(), kTrue);
    if (!s.sized) return;
    V diam(n, rmiss()), active(n, rmiss()), side(n, rmiss()), total(n, rmiss());
    const double m2 = engine::report_value(kLength, 1.0) * engine::report_value(kLength, 1.0);
    for (I j = first; j <= last; ++j) {
        const auto k = static_cast<std::size_t>(j - 1);
        diam[k] = engine::report_value(kLength, s.diameter);
        active[k] = (area - 2.0 * t.passes * downcomer) * m2;
        side[k] = downcomer * m2;
        total[k] = area * m2;
    }
    put_label(labels, 1, engine::unit_label(kLength));
    put_label(labels, 5, engine::unit_label(kLength) == "FT" ? "SQFT" : "SQM");
    DU_TSZPRF(0, rows, 0, passes, first, last, diam.data(), active.data(), side.data(), total.data(),
              labels.data());
}

void packing_page(const ColumnResult& r, const InternalsSection& in, const InternalsResult& s) {
    const std::size_t n = r.stages.size();
    V frcap(n, rmiss()), pdrop(n, rmiss()), hetp(n, rmiss()), pdrh(n, rmiss()), holdup(n, rmiss()),
        ulsup(n, rmiss());
    const double area = std::numbers::pi * s.diameter * s.diameter / 4.0;
    const double stage_height = s.height / static_cast<double>(s.stages.size());
    V hstg;
    for (const StageRatingResult& st : s.stages) {
        const auto j = static_cast<std::size_t>(st.stage - 1);
        frcap[j] = st.flood_fraction;
        pdrop[j] = engine::report_value(kPressureDrop, st.pressure_drop);
        hetp[j] = engine::report_value(kLength, stage_height);
        pdrh[j] = engine::report_value(kPressureDrop, st.drop_per_height) / engine::report_value(kLength, 1.0);
        ulsup[j] = hydraulic(r, 4)[j] / area;
        hstg.push_back(stage_height);
    }
    std::vector<TextWord> labels(20, TextWord::of(""));
    put_label(labels, 1, engine::unit_label(kPressureDrop));
    put_label(labels, 9, engine::unit_label(kPressureDrop) + "/" + engine::unit_label(kLength));
    put_label(labels, 13, "");
    put_label(labels, 17, "M/SEC");
    // A sized bed takes the diameter its most loaded stage needs for the
    // design fraction of flood, and every stage is rated at it.
    const I mode = s.sized ? 1 : 2, first = s.first_stage, last = s.last_stage, rows = last - first + 1;
    const I type = static_cast<I>(in.packing->type);
    DU_PCKPRF(mode, rows, 0, first, last, frcap.data(), pdrop.data(), hetp.data(), pdrh.data(),
              holdup.data(), ulsup.data(), labels.data(), type, hstg.data());
}

}  // namespace

void write_internals_pages(const Case& c, const ColumnResult& r) {
    if (r.internals.empty() || r.stage_hydraulics.size() != 13) return;
    const I n = static_cast<I>(r.stages.size());
    // The hydraulic parameters of the rated stages.
    std::vector<I> rows;
    for (const InternalsResult& s : r.internals)
        for (const StageRatingResult& st : s.stages) rows.push_back(st.stage);
    std::sort(rows.begin(), rows.end());
    V tlf;
    for (const StageResult& st : r.stages) tlf.push_back(st.t);
    std::vector<V> out(12, V(static_cast<std::size_t>(n), 0.0));
    const I icol = 1, ioff = 0, order = 1, nr = static_cast<I>(rows.size());
    const auto h = [&](std::size_t k) { return hydraulic(r, k).data(); };
    DU_HPMWRT(icol, n, ioff, order, nr, rows.data(), h(0), nullptr, h(2), h(3), h(4), h(5), h(6), h(7),
              h(8), h(9), h(10), h(11), h(12), out[0].data(), out[1].data(), out[2].data(),
              out[3].data(), out[4].data(), out[5].data(), out[6].data(), out[7].data(),
              out[8].data(), out[9].data(), out[10].data(), out[11].data(), tlf.data());
    for (std::size_t k = 0; k < r.internals.size(); ++k) {
        const InternalsSection& in = c.internals.sections[k];
        if (in.trays) tray_pages(r, in, r.internals[k]);
        else packing_page(r, in, r.internals[k]);
    }
}

void write_internals_summary(const ColumnResult& r, std::int64_t handle) {
    if (r.stage_hydraulics.size() != 13) return;
    for (const InternalsResult& s : r.internals) {
        // The section's stages: the stage hydraulics from its first stage on,
        // the temperatures of the liquid from and the vapour to each stage;
        // the properties the rating does not form are left missing, and the
        // reduced form leaves out the rest and the feed part.
        const I n = static_cast<I>(s.stages.size()), offset = s.first_stage - 1;
        const auto from = [&](const V& v) { return V(v.begin() + offset, v.begin() + offset + n); };
        std::vector<V> h;
        for (const V& v : r.stage_hydraulics) h.push_back(from(v));
        V tlf, missing(static_cast<std::size_t>(n), rmiss());
        for (const StageRatingResult& st : s.stages) tlf.push_back(r.stages[static_cast<std::size_t>(st.stage - 1)].t);
        const I icol = 0, reduced = 1, nf = 0, unused = 0;
        std::vector<I> none(1, 0), fstg(1, 0);
        V feed(1, rmiss());
        std::vector<V> out(15, V(1, rmiss()));
        const double* m = missing.data();
        const double* f = feed.data();
        const auto o = [&](int k) { return out[static_cast<std::size_t>(k)].data(); };
        DU_SUMHYD(handle, n, h[0].data(), unused, h[2].data(), h[3].data(), h[4].data(), h[5].data(),
                  h[6].data(), h[7].data(), h[8].data(), h[9].data(), h[10].data(), h[11].data(),
                  h[12].data(), m, m, m, m, icol, m, m, m, m, m, m, m, m, m, m, m, f, f, f, f, f, f, f, f, f,
                  f, f, f, f, f, f, reduced, nf, none.data(), offset, unused, none.data(), fstg.data(), o(0),
                  o(1), o(2), o(3), o(4), o(5), o(6), o(7), o(8), o(9), o(10), o(11), o(12), o(13), o(14),
                  tlf.data(), none.data(), m, m);
    }
}

std::vector<engine::PlotEntry> internals_plots(const Case& c, const ColumnResult& r) {
    std::vector<engine::PlotEntry> plots;
    if (r.internals.empty()) return plots;
    (void)c;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::size_t n = r.stages.size();
    const auto base = [&](I type, const std::string& title, const std::string& description) {
        return stage_plot(type, title, description, n);
    };
    // Trays: flood fraction and downcomer backup; packing: flood fraction
    // and pressure drop per height; both: the pressure drop of each stage.
    engine::PlotEntry trays = base(kTrayPlot, "Tray hydraulics", "Fraction");
    trays.labels = {"Flood fraction", "Downcomer backup"};
    trays.y.assign(2, std::vector<double>(n, nan));
    engine::PlotEntry packed = base(kPackingPlot, "Packing hydraulics", "Fraction of flood");
    packed.labels = {"Flood fraction"};
    packed.y.assign(1, std::vector<double>(n, nan));
    engine::PlotEntry drop = base(kPressureDropPlot, "Stage pressure drop",
                                  "Pressure drop (" + engine::unit_label(kPressureDrop) + ")");
    drop.labels = {"Pressure drop"};
    drop.y.assign(1, std::vector<double>(n, nan));
    bool any_trays = false, any_packing = false;
    for (const InternalsResult& s : r.internals)
        for (const StageRatingResult& st : s.stages) {
            const auto j = static_cast<std::size_t>(st.stage - 1);
            drop.y[0][j] = engine::report_value(kPressureDrop, st.pressure_drop);
            if (s.packed) {
                packed.y[0][j] = st.flood_fraction;
                any_packing = true;
            } else {
                trays.y[0][j] = st.flood_fraction;
                trays.y[1][j] = st.downcomer_backup;
                any_trays = true;
            }
        }
    if (any_trays) plots.push_back(std::move(trays));
    if (any_packing) plots.push_back(std::move(packed));
    plots.push_back(std::move(drop));
    return plots;
}

}  // namespace ducol::host
