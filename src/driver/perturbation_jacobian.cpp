#include "driver/perturbation_jacobian.h"

#include <cmath>
#include <string>

#include "blocks/driver.h"
#include "common/data_area.h"
#include "common/debug_print.h"
#include "common/output.h"
#include "common/views.h"
#include "services/tpsr.h"
#include "services/zmth.h"

namespace ducol {

double perturbation_step(std::int64_t k, double xk, std::int64_t nst, std::int64_t irel) {
    if (DU_MFRCIL.top_temperature_variable == 1 && k == DU_MFRCIL.top_temperature_position)
        return 0.001;
    // A zero entry has no relative step; it takes the absolute one.
    if (irel > 0 && k >= irel) return xk != 0.0 ? 0.001 * xk : 0.001;
    // Fractions move towards the middle of [0, 1].
    if (k > nst) return xk > 0.5 ? -0.0001 : 0.0001;
    return 0.001;
}

void JACFD(const std::int64_t& nil, const std::int64_t& nst, const std::int64_t& mode,
           const std::int64_t& k, double* xil_, double& xsave, double* fil_, double* filold_,
           double* hinv_, double& h, Logical& perturb, std::int64_t* iwork, std::int64_t& irow,
           const Logical& fact, const std::int64_t& irel) {
    const Vec<double> xil(xil_, nil), fil(fil_, nil), filold(filold_, nil);
    const Mat<double> hinv(hinv_, nil, nil);

    if (mode != 2) {
        if (k <= 1)
            for (Index i = 1; i <= nil; ++i) filold(i) = fil(i);
        xsave = xil(k);
        h = perturbation_step(k, xil(k), nst, irel);
        xil(k) += h;
        return;
    }

    for (Index i = 1; i <= nil; ++i) hinv(i, k) = h != 0.0 ? (fil(i) - filold(i)) / h : 0.0;
    xil(k) = xsave;
    if (k < nil) return;

    for (Index i = 1; i <= nil; ++i) fil(i) = filold(i);
    const std::int64_t level = TPSR_MFRAC4.perturbation_jacobian;
    if (level > 8) {
        const TextWord title[2] = {TextWord::of("JACO"), TextWord::of("BX")};
        DU_ASFPRT(title, hinv_, nil, nil, 11);
    }
    irow = 0;
    for (Index i = 1; i <= nil; ++i) {
        double sum = 0.0;
        for (Index j = 1; j <= nil; ++j) sum += hinv(i, j) * hinv(i, j);
        if (!(std::sqrt(sum / static_cast<double>(nil)) < zero_tolerance())) continue;
        irow = i;
        if (level >= 6)
            write_formatted(diagnostic_unit(),
                            "(6X,'EQUATION: ',I3,' IS INSENSITIVE TO ALL INSIDE LOOP VARIABLES.')",
                            {std::int64_t{i}});
    }
    if (irow == 0 && fact) ZMTH_MB01CD(hinv_, nil, nil, iwork, filold_);
    perturb = kFalse;
}

}  // namespace ducol
