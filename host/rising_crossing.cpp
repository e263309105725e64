#include "host/rising_crossing.h"

#include <cmath>
#include <limits>

#include "engine/numeric/halving.h"

namespace ducol::host {

std::optional<double> rising_crossing(const std::function<std::optional<double>(double)>& f, double lo,
                                      double hi, double width, int steps, std::optional<double> hint) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double below = -kInf, above = kInf, fbelow = 0, fabove = 0;  // f(below) <= 0 < f(above)
    int moved = 0;  // the side the last point found moved: -1 below, 1 above
    const auto note = [&](double x, double fx) {
        if (fx > 0 && x < above) {
            above = x;
            fabove = fx;
            moved = 1;
        } else if (fx <= 0 && x > below) {
            below = x;
            fbelow = fx;
            moved = -1;
        }
    };
    const double close = 0.1 * width;
    // Once only, at most 8 points: Illinois's regula falsi (the value of an
    // end kept twice running is halved, so that a kink does not hold one end
    // for long), and a step past the estimate by half the closing distance
    // when one end has moved twice running and the estimate lies beside it.
    bool closed = false;
    const auto close_in = [&] {
        closed = true;
        double gb = fbelow, ga = fabove;
        int last = 0;
        for (int it = 0; it < 8 && above - below > close; ++it) {
            double x = (below * ga - above * gb) / (ga - gb);
            if (moved == last && std::fabs(x - (moved == -1 ? below : above)) < close)
                x += moved == -1 ? 0.5 * close : -0.5 * close;
            if (!(x > below && x < above)) break;
            const std::optional<double> fx = f(x);
            if (!fx) break;
            note(x, *fx);
            const bool twice = moved == last;
            last = moved;
            if (moved == -1) {
                gb = fbelow;
                if (twice) ga *= 0.5;
            } else {
                ga = fabove;
                if (twice) gb *= 0.5;
            }
        }
    };
    // About the hint: each point is where the line through the last two
    // crosses, moved on past it by a tenth of `width`, until one lies on each side.
    if (hint && *hint > lo && *hint < hi && hi - lo > width) {
        double x0 = *hint;
        std::optional<double> f0 = f(x0);
        double x1 = x0;
        if (f0) {
            note(x0, *f0);
            x1 = x0 + (*f0 > 0 ? -100.0 : 100.0) * width;
        }
        for (int k = 1; f0 && k < 4 && (below == -kInf || above == kInf) && x1 > lo && x1 < hi; ++k) {
            const std::optional<double> f1 = f(x1);
            if (!f1) break;
            note(x1, *f1);
            if (below > -kInf && above < kInf) break;
            const double dir = *f1 > 0 ? -1.0 : 1.0;
            double next = *f1 != *f0 ? x1 - *f1 * (x1 - x0) / (*f1 - *f0) : x1 + dir * 100.0 * width;
            if ((next - x1) * dir <= 0) next = x1 + dir * 100.0 * width;  // a secant that turned back
            x0 = x1;
            f0 = f1;
            x1 = next + dir * close;
        }
        if (below > -kInf && above < kInf) close_in();
    }
    for (int it = 0; it < steps && hi - lo > width; ++it) {
        const double mid = 0.5 * (lo + hi);
        if (!closed && mid > below && mid < above && below > -kInf && above < kInf) close_in();
        const std::optional<bool> up =
            engine::numeric::midpoint_above(mid, below, above, [&](double x) -> std::optional<bool> {
                const std::optional<double> fx = f(x);
                if (!fx) return std::nullopt;
                note(x, *fx);
                return *fx > 0;
            });
        if (!up) return std::nullopt;
        (*up ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace ducol::host
