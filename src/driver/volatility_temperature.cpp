#include "driver/volatility_temperature.h"

#include <algorithm>
#include <cmath>

#include "common/views.h"

namespace ducol::driver {

double volatilities_at_temperatures(std::int64_t nst, std::int64_t nc,
                                    std::span<const double> ln_base,
                                    std::span<const double> slope,
                                    std::span<const double> fit_t, std::span<const double> t,
                                    double* alpha_) {
    if (nst < 1 || nc < 1) return 0.0;
    const auto n = static_cast<std::size_t>(nst * nc);
    const auto stages = static_cast<std::size_t>(nst);
    if (ln_base.size() != n || slope.size() != n || fit_t.size() != stages || t.size() < stages)
        return 0.0;
    const Mat<double> alpha(alpha_, nst, nc);
    double largest = 0.0;
    for (Index j = 1; j <= nst; ++j) {
        const double tf = fit_t[static_cast<std::size_t>(j - 1)];
        const double tj = t[static_cast<std::size_t>(j - 1)];
        if (!(tf > 0.0) || !(tj > 0.0)) continue;
        const double d = 1.0 / tj - 1.0 / tf;
        for (Index i = 1; i <= nc; ++i) {
            const auto k = static_cast<std::size_t>((j - 1) * nc + (i - 1));
            const double c = slope[k];
            if (c == 0.0 || !std::isfinite(c) || !std::isfinite(ln_base[k])) continue;
            const double v = std::clamp(std::exp(ln_base[k] + c * d), 1e-25, 1e25);
            largest = std::max(largest, std::fabs(std::log(v) - std::log(alpha(j, i))));
            alpha(j, i) = v;
        }
    }
    return largest;
}

}  // namespace ducol::driver
