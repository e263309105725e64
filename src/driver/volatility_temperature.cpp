#include "driver/volatility_temperature.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "common/views.h"

namespace ducol::driver {

namespace {

// volatilities_at_temperatures; the largest change is measured only where
// `measure` asks for it (two logarithms an entry).
double set_at_temperatures(std::int64_t nst, std::int64_t nc, std::span<const double> ln_base,
                           std::span<const double> slope, std::span<const double> fit_t,
                           std::span<const double> t, double* alpha_, bool measure) {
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
            if (measure) largest = std::max(largest, std::fabs(std::log(v) - std::log(alpha(j, i))));
            alpha(j, i) = v;
        }
    }
    return largest;
}

}  // namespace

double volatilities_at_temperatures(std::int64_t nst, std::int64_t nc,
                                    std::span<const double> ln_base,
                                    std::span<const double> slope,
                                    std::span<const double> fit_t, std::span<const double> t,
                                    double* alpha) {
    return set_at_temperatures(nst, nc, ln_base, slope, fit_t, t, alpha, true);
}

namespace {

// liquid_move_shares; with `second`, also each stage's length of move in its
// second measured move (NaN where the stage has none: its measure is not
// whole).
std::vector<double> stage_shares(std::int64_t nst, std::int64_t nc, const CompositionMoves& m,
                                 std::vector<double>* second) {
    if (nst < 1 || nc < 1) return {};
    const auto ncs = static_cast<std::size_t>(nc);
    const auto stages = static_cast<std::size_t>(nst);
    const std::size_t n = stages * ncs;
    if (m.moves.size() != n || m.fitted_states.size() != n + stages || m.x.size() < n) return {};
    const bool two = nc == 3 && m.moves2.size() == n && m.changes2.size() == n;
    const double farthest = 1.0 / kLiquidProbeShare;
    const double cos2 = kAlongMeasuredMove * kAlongMeasuredMove;
    std::vector<double> shares(stages, std::numeric_limits<double>::quiet_NaN());
    if (second) second->assign(stages, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t j = 0; j < stages; ++j) {
        const double* d = m.moves.data() + j * ncs;
        const double* d2 = two ? m.moves2.data() + j * ncs : nullptr;
        const double* fitted = m.fitted_states.data() + j * (ncs + 1) + 1;
        double along = 0.0, measured = 0.0, liquid = 0.0, along2 = 0.0, measured2 = 0.0, cross = 0.0;
        for (std::size_t i = 0; i < ncs; ++i) {
            const double e = m.x[i * stages + j] - fitted[i];
            along += e * d[i];
            measured += d[i] * d[i];
            liquid += e * e;
            if (d2) {
                along2 += e * d2[i];
                measured2 += d2[i] * d2[i];
                cross += d[i] * d2[i];
            }
        }
        if (!(measured > 0.0) || !std::isfinite(along)) continue;
        // With two moves (the second made orthogonal to the first, so the
        // plane is well set) the move's coordinates in them, from its
        // projection on their plane.
        const double det = measured * measured2 - cross * cross;
        if (measured2 > 0.0 && std::isfinite(along2) && det > 0.5 * measured * measured2) {
            const double a = (along * measured2 - along2 * cross) / det;
            const double b = (along2 * measured - along * cross) / det;
            if (!(a * along + b * along2 >= cos2 * liquid)) continue;
            shares[j] = std::clamp(a, -farthest, farthest);
            if (second) (*second)[j] = std::clamp(b, -farthest, farthest);
            continue;
        }
        if (!(along * along >= cos2 * liquid * measured)) continue;
        shares[j] = std::clamp(along / measured, -farthest, farthest);
    }
    return shares;
}

}  // namespace

std::vector<double> liquid_move_shares(std::int64_t nst, std::int64_t nc,
                                       const CompositionMoves& m) {
    return stage_shares(nst, nc, m, nullptr);
}

std::int64_t volatilities_with_liquids(std::int64_t nst, std::int64_t nc,
                                       std::span<const double> ln_base,
                                       std::span<const double> slope,
                                       std::span<const double> fit_t, std::span<const double> t,
                                       const CompositionMoves& m, double* alpha_,
                                       bool front_travelled) {
    if (nst < 1 || nc < 2) return 0;
    const auto ncs = static_cast<std::size_t>(nc);
    const auto stages = static_cast<std::size_t>(nst);
    const std::size_t n = stages * ncs;
    if (ln_base.size() != n || slope.size() != n || fit_t.size() != stages || t.size() < stages ||
        m.moves.size() != n || m.changes.size() != n || m.fitted_states.size() != n + stages ||
        m.x.size() < n)
        return 0;
    // Each stage's length of move in measured moves (NaN where not used),
    // and in the second measured move (a whole three-component measure).
    std::vector<double> shares2;
    const std::vector<double> shares = stage_shares(nst, nc, m, &shares2);
    // Component k's (stage-major) change of ln K with its stage's move.
    auto change = [&](std::size_t j, std::size_t k) {
        return std::isnan(shares2[j]) ? m.changes[k] * shares[j]
                                      : m.changes[k] * shares[j] + m.changes2[k] * shares2[j];
    };
    double largest = 0.0;
    for (std::size_t j = 0; j < stages; ++j) {
        if (std::isnan(shares[j])) continue;
        for (std::size_t i = 0; i < ncs; ++i)
            if (std::isfinite(ln_base[j * ncs + i]))
                largest = std::max(largest, std::fabs(change(j, j * ncs + i)));
    }
    const bool front = nc == 2 || largest >= kLeastFrontMove;
    if (!front && !front_travelled) return 0;
    const Mat<double> alpha(alpha_, nst, nc);
    std::int64_t moved = 0;
    for (std::size_t j = 0; j < stages; ++j) {
        const bool whole = !std::isnan(shares2[j]);
        // Once a front has travelled, a whole measure's stage follows every
        // move; a one-direction measure only a front's.
        if (std::isnan(shares[j]) || !(front || whole)) continue;
        const double tf = fit_t[j], tj = t[j];
        const double dt = tf > 0.0 && tj > 0.0 ? 1.0 / tj - 1.0 / tf : 0.0;
        bool any = false;
        for (std::size_t i = 0; i < ncs; ++i) {
            const std::size_t k = j * ncs + i;
            if ((m.changes[k] == 0.0 && !(whole && m.changes2[k] != 0.0)) || !std::isfinite(ln_base[k]))
                continue;
            const double s = std::isfinite(slope[k]) ? slope[k] : 0.0;
            const double term = std::clamp(change(j, k), -kLargestCompositionMove, kLargestCompositionMove);
            alpha(static_cast<Index>(j + 1), static_cast<Index>(i + 1)) =
                std::clamp(std::exp(ln_base[k] + s * dt + term), 1e-25, 1e25);
            any = true;
        }
        if (any) ++moved;
    }
    return moved;
}

double swing_share(std::span<const double> earlier, std::span<const double> later, double share,
                   double noise) {
    if (earlier.size() != later.size()) return share;
    double along = 0.0, square = 0.0;
    for (std::size_t k = 0; k < earlier.size(); ++k) {
        along += later[k] * earlier[k];
        square += earlier[k] * earlier[k];
    }
    if (!(square > 0.0)) return share;
    const double gain = along / square;
    if (!((1.0 - share - gain) * std::sqrt(square) > noise))
        return std::clamp(1.0 / (1.0 - std::min(gain, 0.0)), kLeastVolatilityShare, 1.0);
    return std::clamp(share / (1.0 - gain), kLeastVolatilityShare, 1.0);
}

void VolatilityRuns::take(std::int64_t nst, std::int64_t nc, const double* alpha_) {
    ln_alpha_.resize(static_cast<std::size_t>(nst * nc));
    const Mat<const double> alpha(alpha_, nst, nc);
    for (Index j = 1; j <= nst; ++j)
        for (Index i = 1; i <= nc; ++i)
            ln_alpha_[static_cast<std::size_t>((j - 1) * nc + (i - 1))] = std::log(alpha(j, i));
    last_move_.clear();
    last_answer_.clear();
    last_noise_ = 0.0;
}

double VolatilityRuns::follow_temperatures(std::int64_t nst, std::int64_t nc,
                                           std::span<const double> slope,
                                           std::span<const double> fit_t,
                                           std::span<const double> t, double* alpha,
                                           const CompositionMoves* liquids,
                                           double unresolved) {
    const auto n = static_cast<std::size_t>(nst * nc);
    const std::vector<double> before(alpha, alpha + n);
    set_at_temperatures(nst, nc, ln_alpha_, slope, fit_t, t, alpha, false);
    if (liquids && volatilities_with_liquids(nst, nc, ln_alpha_, slope, fit_t, t, *liquids, alpha,
                                             front_travelled_) > 0)
        front_travelled_ = true;
    // Each volatility's move, and the answer's volatilities (ln ALPHA) with
    // their move since the last run's answer (the first run's: its whole
    // move), against the noise the two answers' inside loops left in them
    // (see VolatilityRuns). A positive finite volatility left as it was has
    // moved by 0 exactly.
    std::vector<double> move(n), ln_before(n), answer(n);
    double square = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        if (alpha[k] == before[k] && before[k] > 0.0 && std::isfinite(before[k])) {
            answer[k] = std::log(before[k]);
        } else {
            ln_before[k] = std::log(before[k]);
            move[k] = std::log(alpha[k]) - ln_before[k];
            answer[k] = ln_before[k] + move[k];
        }
        const double d = last_answer_.size() == n ? answer[k] - last_answer_[k] : move[k];
        if (std::isfinite(d)) square += d * d;
    }
    const double answer_move = std::sqrt(square);
    const double noise = answer_move * std::max(unresolved, 0.0);
    if (last_move_.size() == n) share_ = swing_share(last_move_, move, share_, last_noise_ + noise);
    last_answer_ = std::move(answer);
    last_noise_ = noise;
    double largest = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        if (move[k] == 0.0) continue;
        alpha[k] = std::exp(ln_before[k] + share_ * move[k]);
        largest = std::max(largest, std::fabs(share_ * move[k]));
    }
    last_move_ = std::move(move);
    return largest;
}

}  // namespace ducol::driver
