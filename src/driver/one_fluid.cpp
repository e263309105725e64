#include "driver/one_fluid.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>

#include "common/fortran_format.h"
#include "common/output.h"

namespace ducol::driver {
namespace {

// Every |ln K| and every |x - y| of a stage of one fluid lies within this:
// the one root gives K = 1 exactly, while two phases near their critical
// point still part by far more.
constexpr double kSameFluid = 1.0e-6;
// Its two enthalpy models differ by less than this share of RT: one root
// gives one departure, while at an azeotrope the phases part by the heat of
// vaporisation, several RT.
constexpr double kSameEnthalpy = 1.0e-3;

}  // namespace

OneFluidStage first_one_fluid_stage(const OneFluidColumn& c) {
    const auto nst = static_cast<std::size_t>(c.stages);
    const auto nc = static_cast<std::size_t>(c.components);
    if (nc < 2 || c.x.size() < nst * nc || c.y.size() < nst * nc || c.alpha.size() < nst * nc) return {};
    for (const std::span<const double> s : {c.t, c.l, c.v, c.kb, c.hla, c.hlb, c.hva, c.hvb, c.tref, c.molar_masses})
        if (s.size() < nst) return {};
    for (std::size_t j = 0; j < nst; ++j) {
        if (!(c.l[j] > 0.0 && c.v[j] > 0.0)) continue;
        bool one = true;
        for (std::size_t i = 0; i < nc && one; ++i) {
            const std::size_t k = j + i * nst;
            one = std::fabs(std::log(c.alpha[k] * c.kb[j])) < kSameFluid && std::fabs(c.x[k] - c.y[k]) < kSameFluid;
        }
        if (!one) continue;
        const double dt = c.t[j] - c.tref[j];
        const double apart = c.molar_masses[j] * ((c.hva[j] + c.hvb[j] * dt) - (c.hla[j] + c.hlb[j] * dt));
        if (std::fabs(apart) < kSameEnthalpy * c.gas_constant * c.t[j])
            return {static_cast<std::int64_t>(j + 1), c.t[j]};
    }
    return {};
}

void report_one_fluid(const OneFluidStage& s) {
    if (s.stage == 0 || !message_wanted("UDL09M", Severity::warning, 5)) return;
    write_message({"      STAGE " + std::to_string(s.stage) + " HOLDS ONE FLUID AT" +
                       format_records("(1PG14.6)", {s.t}).front() + " K: ITS LIQUID AND",
                   "      VAPOUR HAVE ONE COMPOSITION, EVERY K-VALUE 1 AND ONE ENTHALPY (ABOVE",
                   "      THE MIXTURE'S CRITICAL POINT); THE COLUMN IS NOT CONVERGED"});
}

}  // namespace ducol::driver
