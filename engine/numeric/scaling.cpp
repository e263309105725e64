// Row and column scaling factors of a sparse matrix, as natural logarithms:
// least squares on log |a(i,j)| + r(i) + c(j) over the entries, by
// alternating exact minimisation over the rows and the columns.
#include <algorithm>
#include <cmath>

#include "services/zmth.h"

namespace {

constexpr int kMaxSweeps = 100;
constexpr double kSettled = 1e-4;   // relative fall of the sum of squares that ends the sweeps
constexpr double kLogLimit = 300.0;

}  // namespace

extern "C" void ZMTH_MC19AD(const std::int64_t& n, const std::int64_t& nz, const double* a,
                            const std::int16_t* irn, const std::int16_t* icn, double* r,
                            double* c, double* w) {
    if (n < 1) return;
    double* row_count = w;
    double* col_count = w + n;
    std::fill(r, r + n, 0.0);
    std::fill(c, c + n, 0.0);
    std::fill(w, w + 2 * n, 0.0);

    const auto used = [&](std::int64_t k) {
        return irn[k] >= 1 && irn[k] <= n && icn[k] >= 1 && icn[k] <= n && a[k] != 0.0 &&
               std::isfinite(a[k]);
    };
    for (std::int64_t k = 0; k < nz; ++k) {
        if (!used(k)) continue;
        row_count[irn[k] - 1] += 1.0;
        col_count[icn[k] - 1] += 1.0;
    }

    // Each half-sweep sets one side to the mean that makes its sums zero.
    const auto settle = [&](double* side, const double* count, const std::int16_t* own,
                            const std::int16_t* other, const double* other_side) {
        std::fill(side, side + n, 0.0);
        for (std::int64_t k = 0; k < nz; ++k)
            if (used(k)) side[own[k] - 1] += std::log(std::abs(a[k])) + other_side[other[k] - 1];
        for (std::int64_t i = 0; i < n; ++i)
            side[i] = count[i] > 0.0 ? std::clamp(-side[i] / count[i], -kLogLimit, kLogLimit) : 0.0;
    };
    double previous = HUGE_VAL;
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        settle(r, row_count, irn, icn, c);
        settle(c, col_count, icn, irn, r);
        double squares = 0.0;
        for (std::int64_t k = 0; k < nz; ++k) {
            if (!used(k)) continue;
            const double e = std::log(std::abs(a[k])) + r[irn[k] - 1] + c[icn[k] - 1];
            squares += e * e;
        }
        if (previous - squares <= kSettled * squares) break;
        previous = squares;
    }
}
