// The damped Broyden update of an approximate inverse Jacobian, shared by the
// inside step, the outside accelerator and the exported Broyden step, and the
// exported Broyden step and scaled norm that column solvers outside the
// library call.
#pragma once

#include <cstdint>

#include "blocks/words.h"
#include "common/views.h"

namespace ducol {

/// The step an update learns from. The full quasi-Newton step dX = -H Fold
/// has dX'HF = dX'(H dF - dX), and the update may form its term either way;
/// any other step (one shortened after it was formed, by a back-off or a
/// bound) has not, and only dX'(H dF - dX) keeps the updated H mapping dF
/// onto dX.
enum class BroydenStep { full, any };

/// Damped Broyden update H := H - c (H dF - dX)(H' dX)' with
/// c = theta / (dX'dX + theta b), theta = max(0.1, dX'dX / (dX'dX - b)) when
/// b < 0, else 1; b = dX'HF after a full step and dX'(H dF - dX) after any
/// step (BroydenStep); every product is taken with H before the
/// update. With theta = 1 the updated H maps dF onto dX.
///
/// The step arrives divided by a scale sc >= 1 (dxs = dX / sc), which keeps the
/// sums in range for large steps; the result is that of the unscaled formula.
/// The update is skipped (H unchanged) when the denominator dX'dX + theta b
/// is not safely positive: at or below 1e-12 dX'dX, which takes in the zero
/// step and the steps for which the floor of theta turns the denominator to
/// zero or below.
///
/// @param[in]     n    order of H
/// @param[in,out] h    approximate inverse Jacobian (n, n)
/// @param[in]     dxs  the step divided by sc (n)
/// @param[in]     df   change of the functions over the step (n)
/// @param[in]     f    the current functions (n)
/// @param[in]     sc   the step scale
/// @param[out]    w    H' dxs (n), with H before the update
/// @param[out]    u    H df - dX (n), with H before the update
/// @param[in]     step the kind of step dX was
/// @return whether H was updated
bool damped_broyden_update(Index n, Mat<double> h, Vec<const double> dxs, Vec<const double> df,
                           Vec<const double> f, double sc, Vec<double> w, Vec<double> u,
                           BroydenStep step = BroydenStep::full);

/// DOT := sum of A(k) B(k), k = 1 .. N; 0 when N <= 0.
void DOTPRD(const double* a, const double* b, double& dot, const std::int64_t& n);

}  // namespace ducol

extern "C" {

/// One step of Broyden's method on N equations with the caller's approximate
/// inverse Jacobian H: a first call starts H at -I and steps by F; later calls
/// update H (when asked) from the last step S and the change of F since FOLD,
/// then step by -H F. The plain update uses c = 1/(dX'H dF) and is skipped when
/// that product is 0; the damped update is that of damped_broyden_update.
///
/// @param[in]     first   start a run: H := -I, step S := F
/// @param[in]     update  update H before the step (not read with FIRST)
/// @param[in]     apply   true: damped update and X moved by the step; false:
///                        plain update and X left alone (bit 0 of the low 4 bytes)
/// @param[in]     n       number of equations; below 1 nothing is done and RMS is 0
/// @param[in,out] x       variables (N)
/// @param[in,out] s       the last step on entry, the new step on return (N)
/// @param[in]     f       functions at X (N)
/// @param[in,out] fold    functions at the previous step; F on return (N)
/// @param[in,out] h       approximate inverse Jacobian (N, N)
/// @param[out]    work    after an update H' dX / SC, then H dF - dX; else 0 (2N)
/// @param[out]    rms     sqrt(sum F(k)^2 / N)
void DU_BROYEX(const ducol::Logical& first, const ducol::Logical& update,
               const ducol::Logical& apply, const std::int64_t& n, double* x, double* s,
               const double* f, double* fold, double* h, double* work, double& rms);

/// The Euclidean norm of V(1 .. N), scaled by the largest element when that
/// exceeds 1; 0 when N <= 0.
///
/// @param[in] v  the vector (N)
/// @param[in] n  its length
double DU_D2NMRF(const double* v, const std::int64_t& n);

}  // extern "C"
