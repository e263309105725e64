#include "host/free_water.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "blocks/models.h"
#include "common/data_area.h"
#include "engine/engine.h"

namespace ducol::host {
namespace {

using I = std::int64_t;

std::size_t at(I i) { return static_cast<std::size_t>(i); }

bool every_stage(const Case& c) { return c.free_water && c.free_water->every_stage; }

// Water draws of the profile formulation: the condenser's.
I water_draws(const Case& c) { return every_stage(c) ? 1 : 0; }

int water_position(const Case& c) {
    const int w = component_index(c, c.free_water->component);
    if (w == 0)
        throw BlockModelError("free_water.component: \"" + c.free_water->component +
                              "\" is not a component of the case");
    return w;
}

}  // namespace

void size_free_water(const Case& c, BlockModel& m, partition::ColumnSizes& z) {
    if (!every_stage(c)) return;
    m.nol = m.nst * (2 * m.nc + 1);
    m.extra_inside = m.nst;
    z.nol = m.nol;
    z.broyden_set_limit = m.nol;
    z.nil = m.nil + m.extra_inside;
    z.water_free_columns = water_draws(c);
}

void lay_out_free_water(const Case& c, BlockModel& m) {
    // Nothing of an earlier solve's free-water models and flows stays.
    DU_MFRC12 = Mfrc12Block{};
    DU_MFRC12.head_solubility_temperature = engine::kRmiss;
    DU_MFRC13.free_water_mode = kFalse;
    DU_MFRC13.free_water_present = kFalse;
    DU_MFRC13.profile_formulation = kFalse;
    DU_MFRC14.free_water_position = 0;
    DU_MFRC14.free_water_index = 0;
    if (!c.free_water) return;
    const FreeWater& fw = *c.free_water;
    const int w = water_position(c);
    // Free water that is not decanted at all returns whole with the reflux.
    // With free water on the condenser only, the stages below carry it in
    // their one liquid, and it can leave only dissolved in the products: a
    // hot bottom liquid takes almost none, so the water gathers on the upper
    // stages without bound. A return ratio keeps a decanted share as the way
    // out. With free water on every stage it would leave with the distillate
    // and the bottom liquid, but the inside loop then stalls with the reflux
    // specification unmet.
    if (!fw.decant)
        throw BlockModelError(
            fw.every_stage
                ? "free_water.decant: free water that is not decanted, with free water on every stage, is not "
                  "laid out in this build (the inside loop does not meet the reflux specification with free "
                  "water in the reflux and the distillate): decant it"
                : "free_water.decant: free water that is not decanted returns whole to the column, which it can "
                  "leave only dissolved in the products; no steady state is laid out for it: decant it, and give "
                  "\"return_ratio\" for the share sent back with the reflux");
    DU_MFRC12.free_water_return_ratio = fw.return_ratio;
    // Without a condenser the free water is decanted from the top stage's
    // liquid: stage 1 carries the decanter either way.
    DU_MFRC14.free_water_position = w;
    DU_MFRC14.free_water_index = m.idx[at(w - 1)];
    if (!fw.every_stage) {
        DU_MFRC13.free_water_mode = kTrue;
        return;
    }

    // A liquid draw from a stage whose liquid carries free water would take
    // a share of it, which the results do not describe.
    for (const SideDraw& d : c.side_draws)
        if (d.phase == Phase::liquid)
            throw BlockModelError("side_draws: \"" + d.name + "\": a liquid side draw of a column with "
                                  "free water on every stage is not laid out in this build");

    // The profile formulation, start-vector mode 3.
    const I nst = m.nst, nc = m.nc, nq = water_draws(c);
    DU_MFRC13.profile_formulation = kTrue;
    MfquenBlock& bq = DU_MFQUEN;
    bq.start_vector_mode = 3;
    bq.extra_inside_count = 0;
    const auto rw2 = [&](I word, I i) -> double& { return m.rw2[at(word + i - 2)]; };
    const auto iw2 = [&](I word, I i) -> I& { return m.iw2[at(word + i - 2)]; };
    for (I j = 1; j <= nst; ++j) {
        iw2(bq.water_free_columns, j) = j == 1 ? nq : 0;  // water draw 1 is the condenser's
        rw2(bq.non_water_fractions, j) = 1.0;
        m.water_split_stages[at(j - 1)] = 1;  // the fits split every stage's liquid
        rwork(bq.extra_real_vector_a)(j) = 0.0;
        rwork(bq.extra_real_vector_b)(j) = 0.0;
        rwork(bq.extra_stage_values)(j) = 0.0;
        iwork(bq.extra_variable_flags)(j) = 0;
        for (I i = 1; i <= nc; ++i) {
            rwork(bq.extra_compositions)((j - 1) * nc + i) = 0.0;
            rw2(bq.dry_liquid_compositions, (j - 1) * nc + i) = 0.0;
        }
    }
    for (I q = 1; q <= nq; ++q) {
        rw2(bq.water_pass_on_fractions, q) = 0.0;  // set by the inside loop from the stage's water
        rw2(bq.decanted_water, q) = 0.0;
        rwork(bq.water_free_departure_a)(q) = 0.0;
        rwork(bq.water_free_departure_b)(q) = 0.0;
        rwork(bq.water_free_enthalpies)(q) = 0.0;
        rwork(bq.log_water_targets)(q) = 0.0;
        for (I i = 1; i <= nc; ++i) rw2(bq.water_free_compositions, (q - 1) * nc + i) = 0.0;
    }
}

void read_back_free_water(const Case& c, const BlockModel& m, ColumnResult& r) {
    if (!c.free_water) return;
    if (!every_stage(c)) {
        if (!bool(DU_MFRC13.free_water_present)) return;
        // The decanted water leaves; the returned share goes on to stage 2
        // with the reflux.
        StageResult& top = r.stages.front();
        top.free_water = DU_MFRC12.decanted_free_water;
        top.liquid_free_water = DU_MFRC12.returned_free_water;
        top.l += top.liquid_free_water;
        return;
    }
    // The solver's stage liquid holds the free water: the liquid in
    // equilibrium is what is left without it. A water-draw stage decants its
    // free water; any other stage passes it on with its liquid.
    const MfquenBlock& bq = DU_MFQUEN;
    const I nst = m.nst, nc = m.nc;
    const auto w = static_cast<std::size_t>(water_position(c) - 1);
    const auto rw2 = [&](I word, I i) { return m.rw2[at(word + i - 2)]; };
    for (I j = 1; j <= nst; ++j) {
        StageResult& s = r.stages[at(j - 1)];
        const I q = m.iw2[at(bq.water_free_columns + j - 2)];
        if (q > 0) {
            const double wd = rw2(bq.decanted_water, q);
            if (!(wd > 0.0)) continue;
            s.free_water = wd;
            s.l -= wd;
            for (I i = 1; i <= nc; ++i) s.x[at(i - 1)] = rw2(bq.water_free_compositions, (q - 1) * nc + i);
            continue;
        }
        const double organic = rw2(bq.non_water_fractions, j);
        if (!(organic < 1.0) || !(organic > 0.0) || s.x[w] < 1.0 - organic) continue;
        s.liquid_free_water = (1.0 - organic) * s.l;
        for (std::size_t i = 0; i < s.x.size(); ++i)
            s.x[i] = i == w ? (s.x[i] - 1.0 + organic) / organic : s.x[i] / organic;
    }
}

void add_free_water_products(const Case& c, ColumnResult& r) {
    if (!c.free_water) return;
    const int w = component_index(c, c.free_water->component);
    std::vector<double> pure(c.components.size(), 0.0);
    pure[at(w - 1)] = 1.0;
    // A bottom liquid that carries free water takes it along; so does a
    // liquid product drawn from a stage below the top (a side draw, a side
    // stripper's bottoms), by the share of free water in that stage's liquid.
    for (ProductResult& p : r.products) {
        if (p.phase != Phase::liquid || p.stage <= 1 || p.name == "distillate") continue;
        const StageResult& b = r.stages[at(p.stage - 1)];
        if (!(b.liquid_free_water > 0.0) || !(p.flow > 0.0)) continue;
        // The free water in this product's flow.
        const double fw = p.name == "bottoms" ? b.liquid_free_water
                                              : p.flow * b.liquid_free_water / b.l;
        for (std::size_t i = 0; i < p.composition.size(); ++i)
            p.composition[i] = ((p.flow - fw) * b.x[i] + fw * pure[i]) / p.flow;
    }
    int decanting = 0;
    for (const StageResult& s : r.stages) decanting += s.free_water > 0.0 ? 1 : 0;
    for (std::size_t j = 0; j < r.stages.size(); ++j) {
        const StageResult& s = r.stages[j];
        if (!(s.free_water > 0.0)) continue;
        std::string name = "free water";
        if (decanting > 1) name += " " + std::to_string(j + 1);
        r.products.push_back({name, static_cast<int>(j) + 1, Phase::liquid, s.free_water, s.t, s.p, pure});
    }
}

}  // namespace ducol::host
