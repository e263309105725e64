#include "driver/stage_equilibrium.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.h"
#include "common/output.h"

namespace ducol::driver {
namespace {

constexpr double kBubbleSumFloor = 1.0e-2;

}  // namespace

double bubble_sum_tolerance(double tolerance, double stage_allowance, std::int64_t components) {
    const double terms = static_cast<double>(std::max<std::int64_t>(components, 0) + 3);
    return std::max(kBubbleSumFloor, stage_allowance * tolerance * std::sqrt(terms));
}

OffBubblePoint stage_off_bubble_point(std::span<const double> sums, double limit) {
    OffBubblePoint off;
    double worst = limit;
    for (std::size_t k = 0; k < sums.size(); ++k) {
        if (std::isnan(sums[k])) continue;
        // A sum that is infinite is off by any measure.
        const double d = std::fabs(sums[k] - 1.0);
        if (d > worst) {
            worst = d;
            off = {static_cast<std::int64_t>(k + 1), sums[k]};
        }
    }
    return off;
}

void report_off_bubble_point(const OffBubblePoint& off) {
    if (off.stage == 0 || !message_wanted("UDL09M", Severity::warning, 4)) return;
    write_message({"      STAGE " + std::to_string(off.stage) +
                       " IS OFF ITS BUBBLE POINT: ITS RIGOROUS K-VALUES TIMES ITS",
                   "      LIQUID FRACTIONS SUM TO" + format_records("(1PG14.6)", {off.sum}).front() +
                       "; THE COLUMN IS NOT CONVERGED"});
}

}  // namespace ducol::driver
