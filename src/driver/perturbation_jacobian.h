// The Jacobian of the inside-loop functions by forward differences, one column
// per pair of calls: mode 1 perturbs XIL(K), the caller evaluates FIL at the
// perturbed point, mode 2 stores the difference quotient as column K and
// restores XIL(K). After the last column the base functions are put back,
// every equation is checked for insensitivity, and the matrix is inverted
// when asked.
#pragma once

#include <cstdint>

#include "blocks/words.h"

namespace ducol {

/// The step of column K at XIL(K) = xk: 0.001 for the top temperature / 100
/// and for ln S; 0.001 XIL(K) for positions from IREL on (0.001 when XIL(K)
/// is 0, which has no relative step); -0.0001 for a fraction above 0.5,
/// +0.0001 otherwise.
double perturbation_step(std::int64_t k, double xk, std::int64_t nst, std::int64_t irel);

/// Each column takes the step of perturbation_step. An equation
/// whose row has an RMS below the zero tolerance is reported on the
/// diagnostic file (print level word 11 of TPSR_MFRAC4 at 6 or more) and left
/// in IROW; the inverse is then not formed.
///
/// @param[in]     nil      number of inside variables
/// @param[in]     nst      number of stages
/// @param[in]     mode     2 = store column K; any other value = perturb it
/// @param[in]     k        column
/// @param[in,out] xil      inside variables (NIL)
/// @param[in,out] xsave    unperturbed XIL(K), between the two calls
/// @param[in,out] fil      functions (NIL); FILOLD after the last column
/// @param[in,out] filold   base functions (NIL), saved when column 1 is perturbed
/// @param[out]    hinv     the Jacobian, or its inverse with FACT (NIL, NIL)
/// @param[in,out] h        the step, between the two calls
/// @param[out]    perturb  cleared after the last column
/// @param         iwork    integer work of the inverse
/// @param[out]    irow     the last insensitive equation, 0 if none
/// @param[in]     fact     replace the finished Jacobian by its inverse
/// @param[in]     irel     first position with a relative step; <= 0 none
void JACFD(const std::int64_t& nil, const std::int64_t& nst, const std::int64_t& mode,
           const std::int64_t& k, double* xil, double& xsave, double* fil, double* filold,
           double* hinv, double& h, Logical& perturb, std::int64_t* iwork, std::int64_t& irow,
           const Logical& fact, const std::int64_t& irel);

}  // namespace ducol
