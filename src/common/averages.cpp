#include "common/averages.h"

#include <cmath>
#include <string>

#include "common/data_area.h"
#include "common/output.h"
#include "common/views.h"
#include "services/dms.h"

namespace ducol {

namespace {

// Warns that component k has no standard liquid volume, so that a volume flow
// computed from the average leaves it out.
void warn_missing_volume(std::string_view routine, std::int64_t k) {
    if (!message_wanted(routine, Severity::warning, 5)) return;
    const std::string quote(1, DMS_ERRTWO.quote.chars[0]);
    write_message({"      VLSTD MISSING FOR COMPONENT " + quote + component_id(k) + quote + ".",
                   "      CALCULATED STDVOL FLOW WILL BE INCORRECT."});
}

// X * SV(k) summed over the components that have a standard liquid volume;
// each one that has none is reported by `routine`.
double volume_sum(std::string_view routine, std::int64_t n, const Vec<const std::int64_t>& idx,
                  auto&& x) {
    double sum = 0.0;
    for (std::int64_t i = 1; i <= n; ++i) {
        const double sv = std_liquid_volume(idx(i));
        if (is_rmiss(sv)) {
            warn_missing_volume(routine, idx(i));
            continue;
        }
        sum += x(i) * sv;
    }
    return sum;
}

}  // namespace

void NORMCP(const std::int64_t& n, const std::int64_t& k, double* x_) {
    const Vec<double> x(x_, n);
    if (n > 0) {
        double sum = 0.0;
        for (std::int64_t i = 1; i <= n; ++i) sum += x(i);
        if (sum > 0.0)
            for (std::int64_t i = 1; i <= n; ++i) x(i) /= sum;
    }
    constexpr double cap = 0.9999999999;
    if (k < 1 || k > n || !(x(k) > cap)) return;
    const double c = x(k);
    x(k) = cap;
    const double rest = 1.0 - c;
    const double d = 1.0 - cap;
    for (std::int64_t i = 1; i <= n; ++i) {
        if (i == k) continue;
        // The others share what the cap leaves, in their old proportions, or
        // equally when they had nothing left.
        x(i) = rest > 0.0 ? x(i) * d / rest : d / static_cast<double>(n - 1);
    }
}

}  // namespace ducol

using namespace ducol;

extern "C" {

double DU_AVMWMF(const std::int64_t& ldx, const std::int64_t& j, const std::int64_t& n,
                 const std::int64_t* idx_, const double* x_) {
    if (n == 0 || j == 0) return rmiss();
    if (n < 0) return 0.0;
    if (j < 1 || j > ldx) return rmiss();
    const Vec<const std::int64_t> idx(idx_, n);
    const Mat<const double> x(x_, ldx, n);
    double sum = 0.0;
    for (std::int64_t i = 1; i <= n; ++i) sum += x(j, i) * molar_mass(idx(i));
    return sum;
}

double DU_AVSVMF(const std::int64_t& ldx, const std::int64_t& j, const std::int64_t& n,
                 const std::int64_t* idx_, const double* x_) {
    if (n == 0 || j == 0) return rmiss();
    if (n < 0) return 0.0;
    if (j < 1 || j > ldx) return rmiss();
    const Vec<const std::int64_t> idx(idx_, n);
    const Mat<const double> x(x_, ldx, n);
    return volume_sum("AVSVMF", n, idx, [&](std::int64_t i) { return x(j, i); });
}

double DU_AVMWRF(const std::int64_t& n, const std::int64_t& flag, const std::int64_t& j,
                 const double* x_, const std::int64_t* idx_) {
    if (n == 0) return flag == 0 ? rmiss() : 0.0;
    if (n < 0) return 0.0;
    if (j < 1) return rmiss();
    const Vec<const std::int64_t> idx(idx_, n);
    const Mat<const double> x(x_, n, j);
    double sum = 0.0;
    for (std::int64_t i = 1; i <= n; ++i) sum += x(i, j) * molar_mass(idx(i));
    return sum;
}

double DU_AVSVRF(const std::int64_t& n, const std::int64_t& flag, const std::int64_t& j,
                 const double* x_, const std::int64_t* idx_) {
    if (n == 0 || flag == 0) return rmiss();
    if (n < 0) return 0.0;
    if (j < 1) return rmiss();
    const Vec<const std::int64_t> idx(idx_, n);
    const Mat<const double> x(x_, n, j);
    return volume_sum("AVSVRF", n, idx, [&](std::int64_t i) { return x(i, j); });
}

void DU_MVSCRF(const double* x_, double* y_, const std::int64_t& n, const double& a) {
    if (n <= 0) return;
    const Vec<const double> x(x_, n);
    const Vec<double> y(y_, n);
    for (std::int64_t i = 1; i <= n; ++i) {
        if (std::fabs(a - 1.0) <= 1e-30)
            y(i) = x(i);
        else if (std::fabs(a + 1.0) <= 1e-30)
            y(i) = -x(i);
        else
            y(i) = a * x(i);
    }
}

void DU_SUMVRF(const double* x_, const std::int64_t& n, double& s) {
    s = 0.0;
    if (n <= 0) return;
    const Vec<const double> x(x_, n);
    for (std::int64_t i = 1; i <= n; ++i) s += x(i);
}

void DU_PHSADJ(const Logical& flag, const std::int64_t&, const std::int64_t& j,
               const std::int64_t* ia_, std::int64_t& nph) {
    if (!static_cast<bool>(flag) || nph != 0 || j < 1) return;
    const Vec<const std::int64_t> ia(ia_, j);
    if (ia(j) > 0) nph = 2;
}

}  // extern "C"
