#include "host/free_water.h"

#include <cstddef>
#include <string>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "blocks/models.h"
#include "engine/engine.h"

namespace ducol::host {

void lay_out_free_water(const Case& c, BlockModel& m) {
    DU_MFRC12.head_solubility_temperature = engine::kRmiss;
    DU_MFRC12.free_water_return_ratio = 0.0;
    DU_MFRC12.decanted_free_water = 0.0;
    DU_MFRC12.returned_free_water = 0.0;
    DU_MFRC13.free_water_mode = kFalse;
    DU_MFRC13.free_water_present = kFalse;
    DU_MFRC13.profile_formulation = kFalse;
    DU_MFRC14.free_water_position = 0;
    DU_MFRC14.free_water_index = 0;
    if (!c.free_water) return;
    const FreeWater& fw = *c.free_water;
    const int w = component_index(c, fw.component);
    if (w == 0) throw BlockModelError("free_water.component: \"" + fw.component + "\" is not a component of the case");
    if (fw.every_stage) throw BlockModelError("free_water.stages: free water on every stage is not laid out yet");
    if (!fw.decant) throw BlockModelError("free_water.decant: free water that is not decanted is not laid out yet");
    if (c.condenser == CondenserKind::none)
        throw BlockModelError("free_water: free water on the condenser needs a condenser");
    DU_MFRC13.free_water_mode = kTrue;
    DU_MFRC14.free_water_position = w;
    DU_MFRC14.free_water_index = m.idx[static_cast<std::size_t>(w - 1)];
}

std::vector<double> decanted_water(const Case& c, const BlockModel& m) {
    if (!c.free_water) return {};
    std::vector<double> d(static_cast<std::size_t>(m.nst), 0.0);
    if (!c.free_water->every_stage && bool(DU_MFRC13.free_water_present))
        d.front() = DU_MFRC12.decanted_free_water;
    return d;
}

void add_free_water_products(const Case& c, ColumnResult& r) {
    if (!c.free_water) return;
    const int w = component_index(c, c.free_water->component);
    std::vector<double> pure(c.components.size(), 0.0);
    pure[static_cast<std::size_t>(w - 1)] = 1.0;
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
