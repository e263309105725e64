// Small vector services: the weighted mean and the normalisation.
#include <cmath>

#include "services/zmth.h"

extern "C" {

void ZMTH_WTAVG(const std::int64_t& n, const double* z, const double* v, double& result) {
    double weights = 0.0, sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        weights += z[i];
        sum += z[i] * v[i];
    }
    result = weights != 0.0 ? sum / weights : 0.0;
}

void ZMTH_NORM1(const std::int64_t& n, double* w) {
    if (n < 1) return;
    double sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i) sum += w[i];
    if (sum > 0.0 && std::isfinite(sum)) {
        for (std::int64_t i = 0; i < n; ++i) w[i] /= sum;
        return;
    }
    // Nothing to normalise: equal shares keep the result a composition.
    for (std::int64_t i = 0; i < n; ++i) w[i] = 1.0 / static_cast<double>(n);
}

}  // extern "C"
