// The inside-loop step of the bounded Broyden method: one quasi-Newton step on
// the inside-loop vector with a damped Broyden update of the approximate
// inverse Jacobian, a back-off when the residual did not improve, and one
// common step factor that keeps every variable within its bounds.
#pragma once

#include <cstdint>

#include "blocks/words.h"

namespace ducol {

/// LIMCOD of a step whose factor a largest move cut below 1e-5 where a bound
/// lies on the way (below every limit between it and one end of its part of
/// the vector): kLargestMoveCode + the position of the variable that asked
/// the move (positive, apart from every bound's code). The inside
/// loop ends on it as on a bound; the driver counts it neither as a bound
/// repeated nor as a stalled loop.
inline constexpr std::int64_t kLargestMoveCode = 3000000;

/// One call of the inside step. Each call either takes a full step after a
/// rebuilt Jacobian, or takes back 0.18 of the last step (a back-off, so that
/// the caller evaluates the functions again), or updates HINV when asked and
/// takes a new step. The update is the damped Broyden update of the step that
/// stands (what a back-off left of it, or what a bound let through): with no
/// damping the updated HINV maps the change of FIL over that step onto it.
/// The step is scaled so that no ln S leaves [ln SMIN, ln SMAX] or moves by
/// more than 1, no fraction
/// (or chain of fractions) leaves [1e-8, 0.99999999] or moves by more than
/// 0.1, the top temperature (T/100) moves by at most 0.2, the extra stage
/// variables stay in [1e-6, 1] and the scaled feed flows
/// within [1e-4, 1000] times FLOWSC FSCAL(k). A stripping-factor bound that
/// limited the step is widened (by 1.5 up to the bound-ratio limit word 24 of
/// DU_MFRAC3, or by 0.6667 down to its inverse; a word of 0 or below sets no
/// limit). A ln S that already sits on a bound widened to that limit and is
/// pushed beyond it is held there and limits nothing. A step factor below
/// 1e-5 is reported in LIMCOD with the code of the limit that set it.
///
/// @param[in]     newjac  HINV has just been rebuilt
/// @param[in]     update  update HINV before the new step
/// @param         -       (always true: the damped update and the limits)
/// @param[in]     nil     number of inside variables
/// @param[in,out] xil     inside variables (NIL)
/// @param[in,out] dxil    the last step on entry, the step taken (or standing) on return (NIL)
/// @param[in]     fil     functions at XIL (NIL)
/// @param[in,out] filold  functions at the start of the last step (NIL)
/// @param[in,out] hinv    approximate inverse Jacobian (NIL, NIL)
/// @param[out]    rmserr  RMS of FIL
/// @param         work    scratch (2 NIL)
/// @param         -       (always true: the back-off)
/// @param[in,out] refrms  RMS of the last call that did not back off
/// @param[in,out] backoff a back-off is under way
/// @param[in,out] nback   back-offs taken
/// @param[in]     iter    inside iteration, 1 at the first call
/// @param[in]     maxit   inside iteration limit
/// @param[in]     nst     number of stages
/// @param[in,out] smin    lower stripping-factor bounds (NST)
/// @param[in,out] smax    upper stripping-factor bounds (NST)
/// @param[in]     flowsc  flow scale (total feed flow)
/// @param[out]    limcod  0, or the code of the limit that stopped the step:
///                        -stage (a ln S bound), -position or -(position +
///                        NIL) (a fraction's upper or lower bound), +position
///                        (an extra stage variable), +feed (a feed flow),
///                        kLargestMoveCode + position (a largest move that
///                        cut the factor with a bound on the way, from
///                        either end; a largest move with none reports 0)
/// @param[in]     igrp    group links of the fractions (NIL)
/// @param[in]     vftop   vapour fraction of the top product
/// @param[in]     nxtra   number of extra stage variables
/// @param[in]     tvar    1 when the top-temperature variable is present
/// @param[in]     nfv     number of feed-flow variables (the last positions)
/// @param[in]     nfeed   number of feeds
/// @param[in]     iffv    1 = the feed's flow is a variable (NFEED)
/// @param[in]     fscal   feed scale factors (NFEED)
/// @param[out]    step_factor  when given: the common step factor the step took,
///                        -1 where no step was taken
void BRYLIM(const Logical& newjac, const Logical& update, const Logical& damped,
            const std::int64_t& nil, double* xil, double* dxil, const double* fil, double* filold,
            double* hinv, double& rmserr, double* work, const Logical& allow_backoff,
            double& refrms, Logical& backoff, std::int64_t& nback, const std::int64_t& iter,
            const std::int64_t& maxit, const std::int64_t& nst, double* smin, double* smax,
            const double& flowsc, std::int64_t& limcod, const std::int64_t* igrp,
            const double& vftop, const std::int64_t& nxtra, const std::int64_t& tvar,
            const std::int64_t& nfv, const std::int64_t& nfeed, const std::int64_t* iffv,
            const double* fscal, double* step_factor = nullptr);

}  // namespace ducol

extern "C" {

/// Lowers the step factor SF so that the sum of a chain of fractions stays in
/// [LOWER, UPPER]. The chain starts at I and follows IGRP(I), then |IGRP(m)|,
/// up to a link of 0 (a link outside 1 .. N ends it too).
///
/// @param[in]     i       first member of the chain; outside 1 .. N nothing is done
/// @param[in]     n       number of inside variables
/// @param[in]     igrp    group links (N)
/// @param[in]     x       variables (N)
/// @param[in]     dx      step (N)
/// @param[in]     lower   lower bound of the sum
/// @param[in]     upper   upper bound of the sum
/// @param[in,out] limidx  I when the upper bound sets SF, I + N when the lower does
/// @param[in,out] sf      step factor, only ever lowered (not below 1e-10 by a bound)
void DU_RLVCHK(const std::int64_t& i, const std::int64_t& n, const std::int64_t* igrp,
               const double* x, const double* dx, const double& lower, const double& upper,
               std::int64_t& limidx, double& sf);

}  // extern "C"
