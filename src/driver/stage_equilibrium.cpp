#include "driver/stage_equilibrium.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common/fortran_format.h"
#include "common/output.h"

namespace ducol::driver {
namespace {

constexpr double kBubbleSumFloor = 1.0e-2;
constexpr double kEquilibriumTolerances = 1.0e3;

// The stage (from 1; 0: none) whose value lies farthest beyond `limit` by
// `distance`, with that value, passing over values that are not numbers.
template <typename Distance>
OffStage farthest_stage(std::span<const double> values, double limit, Distance distance) {
    OffStage off;
    double worst = limit;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (std::isnan(values[k])) continue;
        const double d = distance(values[k]);
        if (d > worst) {
            worst = d;
            off = {static_cast<std::int64_t>(k + 1), values[k]};
        }
    }
    return off;
}

}  // namespace

double bubble_sum_tolerance(double tolerance, double stage_allowance, std::int64_t components) {
    const double terms = static_cast<double>(std::max<std::int64_t>(components, 0) + 3);
    return std::max(kBubbleSumFloor, stage_allowance * tolerance * std::sqrt(terms));
}

OffBubblePoint stage_off_bubble_point(std::span<const double> sums, double limit) {
    // A sum that is infinite is off by any measure.
    return farthest_stage(sums, limit, [](double s) { return std::fabs(s - 1.0); });
}

void report_off_bubble_point(const OffBubblePoint& off) {
    if (off.stage == 0 || !message_wanted("UDL09M", Severity::warning, 4)) return;
    write_message({"      STAGE " + std::to_string(off.stage) +
                       " IS OFF ITS BUBBLE POINT: ITS RIGOROUS K-VALUES TIMES ITS",
                   "      LIQUID FRACTIONS SUM TO" + format_records("(1PG14.6)", {off.value}).front() +
                       "; THE COLUMN IS NOT CONVERGED"});
}

double equilibrium_tolerance(double tolerance, double stage_allowance, std::int64_t components) {
    const double terms = static_cast<double>(std::max<std::int64_t>(components, 0) + 3);
    const double stage_test = stage_allowance * tolerance * std::sqrt(terms);
    return std::max(std::min(bubble_sum_tolerance(tolerance, stage_allowance, components),
                             kEquilibriumTolerances * tolerance),
                    stage_test);
}

OffEquilibrium stage_off_equilibrium(std::span<const double> misfits, double limit) {
    return farthest_stage(misfits, limit, [](double m) { return m; });
}

void report_off_equilibrium(const OffEquilibrium& off) {
    if (off.stage == 0 || !message_wanted("UDL09M", Severity::warning, 4)) return;
    write_message({"      STAGE " + std::to_string(off.stage) +
                       " IS OFF EQUILIBRIUM: A COMPONENT'S RIGOROUS K-VALUE TIMES ITS",
                   "      LIQUID FRACTION IS ITS VAPOUR FRACTION TIMES EXP(+/-" +
                       format_records("(1PG14.6)", {off.value}).front() + "); THE COLUMN IS NOT CONVERGED"});
}

double energy_balance_tolerance(double tolerance, std::int64_t rows) {
    return tolerance * std::sqrt(static_cast<double>(std::max<std::int64_t>(rows, 1)));
}

OffStage stage_energy_open(std::span<const StageEnergyImbalance> rows, double least_flow, double limit) {
    OffStage off;
    double worst = limit;
    for (const StageEnergyImbalance& row : rows) {
        const double judged = std::max(row.flow, least_flow), open = row.imbalance / judged;
        // A row that is not a number is open by any measure.
        if (open > worst || std::isnan(open)) {
            worst = std::isnan(open) ? std::numeric_limits<double>::infinity() : open;
            off = {row.stage, open};
        }
    }
    return off;
}

void report_energy_open(const OffStage& off, double feed_share) {
    if (off.stage == 0 || !message_wanted("UDL09M", Severity::warning, 6)) return;
    write_message({"      STAGE " + std::to_string(off.stage) + " HAS ITS ENERGY BALANCE OPEN BY" +
                       format_records("(1PG14.6)", {off.value}).front() + " OF THE HEAT ITS FLOWS",
                   "      CARRY (AT LEAST A THOUSANDTH OF THE FEED'S): THE STATE IS NOT TAKEN",
                   "      AS CONVERGED. THE STAGE'S FLOW IS" + format_records("(1PG14.6)", {feed_share}).front() +
                       " OF THE FEED,",
                   "      AND THE INSIDE ERROR WEIGHS ITS ROWS BY THAT SHARE"});
}

}  // namespace ducol::driver
