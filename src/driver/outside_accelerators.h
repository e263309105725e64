// The outside-loop accelerators of the Broyden mode: the selection that splits
// the outside variables into a Broyden set (the largest functions relative to
// the outside error) and a Wegstein set, the bounded Wegstein step on each
// variable of the Wegstein set, and the damped Broyden step on the Broyden
// set jointly.
//
// OLMASK(k): bit 0 set (the selection writes -1) marks a Wegstein variable, 0
// a Broyden variable. HOL(NACT, NACT) is the approximate inverse Jacobian of
// the Broyden set; row and column i belong to its i-th variable in the order
// of the outside vector.
#pragma once

#include <cstdint>

#include "blocks/words.h"

namespace ducol {

/// Selection in the profile formulation: as DU_OLFLGM without the excluded
/// per-stage entries, over eight bands down to ERR/910.
///
/// @param[in]  maxn    largest size of the Broyden set; 0 or below: no limit
/// @param[in]  nol     number of outside variables
/// @param[in]  err     outside error
/// @param[in]  fol     outside functions (NOL)
/// @param      w       scratch (NOL)
/// @param[out] nact    size of the Broyden set
/// @param[out] olmask  -1 Wegstein, 0 Broyden (NOL)
void OLFLGS(const std::int64_t& maxn, const std::int64_t& nol, const double& err,
            const double* fol, double* w, std::int64_t& nact, std::int64_t* olmask);

/// The solver driver's selection in the standard formulation. With
/// `enthalpy_constants` and where the Broyden set can hold the whole outside
/// vector (MAXN <= 0 or NOL <= MAXN), every variable is weighed by its
/// function, the stages' enthalpy constants too; otherwise it is DU_OLFLGM's,
/// which leaves those out.
///
/// The other arguments as DU_OLFLGM's.
void select_outside_broyden_set(const std::int64_t& nst, const std::int64_t& ofs, std::int64_t& nact,
                                const std::int64_t& nol, const double& err, const double* fol, double* w,
                                std::int64_t* olmask, const std::int64_t& maxn, const std::int64_t& modeq,
                                bool enthalpy_constants);

}  // namespace ducol

extern "C" {

/// Selection of the Broyden set: the variables whose |FOL| falls in the bands
/// [100, 1e10), [10, 100), [2.5, 10), [1, 2.5), [1/1.3, 1), [1/9.1, 1/1.3) and
/// [1/91, 1/9.1) times ERR, band by band from the largest and in vector order
/// within a band, until MAXN are taken. The first two of the three entries per
/// stage after position OFS (OFS + NST when MODEQ is 3) are never taken.
///
/// @param[in]  nst     number of stages
/// @param[in]  ofs     offset of the per-stage entries (the driver passes NST NC)
/// @param[out] nact    size of the Broyden set
/// @param[in]  nol     number of outside variables
/// @param[in]  err     outside error
/// @param[in]  fol     outside functions (NOL)
/// @param      w       scratch (NOL)
/// @param[out] olmask  -1 Wegstein, 0 Broyden (NOL)
/// @param[in]  maxn    largest size of the Broyden set; 0 or below: no limit
/// @param[in]  modeq   start-vector mode
void DU_OLFLGM(const std::int64_t& nst, const std::int64_t& ofs, std::int64_t& nact,
               const std::int64_t& nol, const double& err, const double* fol, double* w,
               std::int64_t* olmask, const std::int64_t& maxn, const std::int64_t& modeq);

/// Bounded Wegstein step on every Wegstein variable: q = max(0, QMIN), or from
/// ITER 2 on q = (1 + s)/s with s the secant slope of FOL over the last step
/// (used when |s| >= 0.01; clamped to [QMIN, QMAX] while FOL keeps its sign,
/// to [-1, 0.9] where it changed sign);
/// XOL(k) += (1 - q) FOL(k) after XOLD and FOLD take the current values.
///
/// @param[in]     iter    step of the Broyden run, 1 at its start
/// @param[in]     nol     number of outside variables
/// @param[in,out] xold    variables at the previous step (NOL)
/// @param[in,out] xol     variables (NOL)
/// @param[in,out] fold    functions at the previous step (NOL)
/// @param[in]     fol     functions (NOL)
/// @param[in]     olmask  selection (NOL)
/// @param[in]     qmin    normal step parameter
/// @param[in]     qmax    upper step parameter
void DU_BWOL(const std::int64_t& iter, const std::int64_t& nol, double* xold, double* xol,
             double* fold, const double* fol, const std::int64_t* olmask, const double& qmin,
             const double& qmax);

/// Damped Broyden step on the Broyden set: at ITER 1 HOL := -I and each
/// variable moves by its function; later the damped update of HOL from the
/// last step, then the step -HOL FOL (QNSTEP) or 0.5 FOL.
///
/// @param[in]     iter    step of the Broyden run, 1 at its start
/// @param[in]     qnstep  quasi-Newton step; false: half step along FOL
/// @param[in]     nact    size of the Broyden set; below 1 nothing is done
/// @param[in]     nol     number of outside variables
/// @param[in,out] xol     variables (NOL)
/// @param[in,out] xold    variables at the previous step (NOL)
/// @param[in]     fol     functions (NOL)
/// @param[in,out] fold    functions at the previous step (NOL)
/// @param[in,out] hol     approximate inverse Jacobian of the set (NACT, NACT)
/// @param[in]     olmask  selection (NOL)
/// @param         work    scratch (2 NACT)
void DU_BROYOL(const std::int64_t& iter, const ducol::Logical& qnstep, const std::int64_t& nact,
               const std::int64_t& nol, double* xol, double* xold, const double* fol,
               double* fold, double* hol, const std::int64_t* olmask, double* work);

}  // extern "C"
