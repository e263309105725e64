// The bounded Wegstein step of the outside loop.
#include <algorithm>
#include <cmath>

#include "services/zmth.h"

extern "C" void ZMTH_BNDWG1(const std::int64_t& iter, const ducol::Logical& first,
                            const std::int64_t& nol, double* xol, double* xold, const double* fol,
                            double* fold, double*, const std::int64_t& ctrl, const double& qmin,
                            const double& qmax) {
    const bool accelerate =
        !static_cast<bool>(first) && (ctrl <= 1 || iter % ctrl == 0);
    for (std::int64_t k = 0; k < nol; ++k) {
        double q = std::max(0.0, qmin);
        if (accelerate) {
            const double dx = xol[k] - xold[k];
            if (std::abs(dx) > 1e-7 * std::abs(xold[k]) && std::abs(dx) >= 1e-30 &&
                fol[k] != fold[k]) {
                const double s = (fol[k] - fold[k]) / dx;
                // An upper bound below the lower one leaves the lower: the
                // caller's half step at large errors holds whatever QMAX is.
                if (std::abs(s) >= 0.01)
                    q = std::min(std::max(qmin, qmax), std::max(qmin, (1.0 + s) / s));
            }
        }
        xold[k] = xol[k];
        fold[k] = fol[k];
        xol[k] += (1.0 - q) * fol[k];
    }
}
