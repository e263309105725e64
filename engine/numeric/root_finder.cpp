// One-variable root finder in reverse communication: secant steps until the
// residual changes sign, then Illinois regula falsi inside the sign change.
//
// State words: S1, S2 the last evaluated point and its residual; S3 to S6
// the ends of the sign change and their (Illinois-weighted) residuals; S7 the
// evaluations without a sign change; S8 to S11 are not used.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "services/zmth.h"

namespace {

constexpr int kMaxSearch = 60;      // evaluations without a sign change before giving up
constexpr double kMaxGrowth = 10.0; // a search step is at most this many times the last move

bool opposite(double f, double g) { return (f < 0.0 && g > 0.0) || (f > 0.0 && g < 0.0); }

struct Limits {
    double low, high;
    bool on() const { return low < high; }
    bool inside(double x) const { return !on() || (x >= low && x <= high); }
    double clamp(double x) const { return on() ? std::clamp(x, low, high) : x; }
};

}  // namespace

extern "C" void ZMTH_FCON(std::int64_t& status, double& x, const double& f, double& xlow,
                          double& xhigh, double& s1, double& s2, double& s3, double& s4,
                          double& s5, double& s6, double& s7, double&, double&, double&,
                          double&, const double& step) {
    double& x_prev = s1;
    double& f_prev = s2;
    double& a = s3;
    double& fa = s4;
    double& b = s5;
    double& fb = s6;
    double& searches = s7;
    const Limits limits{xlow, xhigh};

    if (!std::isfinite(f)) {
        status = ducol::kRootNotFinite;
        return;
    }
    if (f == 0.0) {
        status = ducol::kRootFound;
        return;
    }

    if (status != ducol::kRootSearching && status != ducol::kRootBracketed) {
        // A new search: the first move is the step word, towards the inside
        // of the limits.
        const double move = step != 0.0 ? step : 0.1;
        double next = x + move;
        if (!limits.inside(next) && limits.inside(x - move)) next = x - move;
        next = limits.clamp(next);
        if (next == x) {
            status = ducol::kRootNoSignChangeInLimits;
            return;
        }
        x_prev = x;
        f_prev = f;
        searches = 1;
        x = next;
        status = ducol::kRootSearching;
        return;
    }

    if (status == ducol::kRootSearching) {
        if (opposite(f, f_prev)) {
            a = x_prev;
            fa = f_prev;
            b = x;
            fb = f;
            status = ducol::kRootBracketed;
        } else {
            searches += 1;
            if (searches >= kMaxSearch) {
                status = ducol::kRootNoSignChange;
                return;
            }
            const double last = x - x_prev;
            double dx = -f * last / (f - f_prev);
            if (f == f_prev || !std::isfinite(dx)) dx = 2.0 * last;
            dx = std::clamp(dx, -kMaxGrowth * std::abs(last), kMaxGrowth * std::abs(last));
            const double next = limits.clamp(x + dx);
            if (next == x) {
                status = ducol::kRootNoSignChangeInLimits;
                return;
            }
            x_prev = x;
            f_prev = f;
            x = next;
            return;
        }
    } else {
        // Illinois: the end that is kept a second time has its residual halved.
        if (opposite(f, fb)) {
            a = b;
            fa = fb;
        } else {
            fa *= 0.5;
        }
        b = x;
        fb = f;
    }

    x_prev = x;
    f_prev = f;
    const double width = std::abs(b - a);
    const double next = b - fb * (b - a) / (fb - fa);
    const bool inside = (next > std::min(a, b) && next < std::max(a, b));
    if (width > 4.0 * DBL_EPSILON * std::max(std::abs(a), std::abs(b)) && inside) x = next;
}
