// Kernels of the component material balances in stripping-factor form.
//
// Per component the balances of a column form one tridiagonal system per
// column section. LTRIDG factors the systems of all selected components in
// place, TRISLV solves one of them for one right-hand side, and ROWELM solves
// the small bordered system that couples the stages receiving streams drawn
// from other stages (an identity matrix in which a few columns are replaced).
// solve_bordered does both for one component in one sweep, as the balance
// passes call it, and solve_bordered_again reuses its work for a further
// right-hand side.
//
// Stage-by-component arrays are column-major with the stage first: element
// (j, k) of an array with leading dimension LD is at (k - 1) LD + j. None of
// the kernels allocates; ROWELM and solve_bordered report a zero pivot in
// DU_ROWERR.
#pragma once

#include <cstdint>

#include "blocks/words.h"
#include "common/views.h"

namespace ducol {

/// Solves L U x = d for one tridiagonal system whose factors are given: L unit
/// lower bidiagonal with the multipliers P, U upper bidiagonal with the pivots
/// R and the super-diagonal Q. A zero pivot gives non-finite values. Nothing
/// is done when N < 1.
///
/// @param[in]  n  order of the system
/// @param[in]  p  multipliers (N); P(1) is not read
/// @param[in]  q  super-diagonal (N); Q(N) is not read
/// @param[in]  r  pivots (N)
/// @param[in]  d  right-hand side (N)
/// @param[out] x  solution (N); may be the same array as D
/// @param[out] w  work array of the forward sweep (N)
void TRISLV(const std::int64_t& n, const double* p, const double* q, const double* r,
            const double* d, double* x, double* w);

/// Pivots and multipliers of the tridiagonal systems of all selected
/// components, section by section. The matrix of section s (stages a to b) is
///
///     A(a, a) = t + DIAG(a),   A(j, j) = 1 + DIAG(j)          (a < j <= b)
///     A(j, j - 1) = -UPPER(j)                                  (a < j <= b)
///     A(j, j + 1) such that LOWER(j) = DIAG(j) + UPPER(j + 1) A(j, j + 1)
///
/// with the start term t = TOP for section 1 (the free-water return ratio,
/// word 7 of DU_MFRC12, for the free-water component while free water is
/// present) and t = 1 for the others. The unit part of each diagonal is
/// carried separately, so a pivot is never the difference of two nearly
/// equal numbers. The caller passes the same arrays as UPPER and MULT and as
/// DIAG and PIV: each element is read before it is written.
///
/// The free-water component IW is word 1 of DU_MFRC14 in free-water mode
/// outside the profile formulation (DU_MFRC13), else none.
///
/// @param[in]  nc      number of components
/// @param[in]  ld      leading dimension of the stage-by-component arrays
/// @param[in]  nsec    number of sections; nothing is done when below 1
/// @param[in]  nss     stages per section (NSEC); a section below 1 stage is skipped
/// @param[in]  upper   -A(j, j - 1), read for every stage but the first of a section (LD, NC)
/// @param[in]  diag    the diagonal less its unit part (LD, NC)
/// @param[out] mult    multipliers A(j, j - 1) / u(j - 1), written for every stage but
///                     the first of each section (LD, NC)
/// @param[out] piv     pivots u(j), written for every stage (LD, NC)
/// @param[in]  lower   coupling term of row j with row j + 1, read for every stage but
///                     the last of a section (LD, NC)
/// @param[in]  top     start term of section 1
/// @param[in]  lwater  false: every component but IW; true: component IW only
void LTRIDG(const std::int64_t& nc, const std::int64_t& ld, const std::int64_t& nsec,
            const std::int64_t* nss, const double* upper, const double* diag, double* mult,
            double* piv, const double* lower, const double& top, const Logical& lwater);

/// Solves M x = b, where M is the N x N identity matrix except that column
/// IPIV(c) is A(., c) for c = 1 to NCOL. The columns are eliminated in order
/// with their own row as pivot and no pivot search, so IPIV must be strictly
/// increasing. Writes word 1 of DU_ROWERR: 0 when solved, -1 on a pivot that
/// is exactly 0, in which case the back substitution stops there (X(i + 1) to
/// X(N) solved, X(i) its reduced right-hand side, X(1) to X(i - 1) untouched).
///
/// @param[in]     n     order of the system
/// @param[in]     ncol  number of replaced columns (0 allowed)
/// @param[in]     ipiv  row and variable of each replaced column (NCOL), strictly
///                      increasing in 1 to N
/// @param[in,out] a     the replaced columns (N, NCOL); overwritten by their elimination
/// @param[in,out] b     right-hand side (N); overwritten by the forward substitution
/// @param[out]    x     solution (N)
/// @param[in]     done  true: A already holds the elimination of an earlier call with
///                      the same IPIV, and only B is transformed
void ROWELM(const std::int64_t& n, const std::int64_t& ncol, const std::int64_t* ipiv, double* a,
            double* b, double* x, const Logical& done);

// One entry of a component's bordered columns before the solve: the sum of
// the entries at (row, col) is B(row, col). Rows and columns count from 1.
struct BorderEntry {
    Index row, col;
    double value;
};

/// The balances of one component in one call: T v + B v(ICON) = f, with the
/// stage system T factored by LTRIDG (multipliers P, super-diagonal Q,
/// pivots R) and the bordered columns B given by their non-zero entries,
/// sorted by row. The pass works as TRISLV and ROWELM would, with fewer
/// operations: every pivot's reciprocal is formed once and serves the
/// right-hand side and all bordered columns, which are solved together in
/// one forward and one backward sweep (Z = T^-1 B, held row by row so that
/// the sweeps run along memory); the coupling system G = I + Z(ICON, .) of
/// order NCON is then factored in place, in the rows ICON of Z, without a
/// pivot search (the pivots ROWELM meets), and v = y - Z v(ICON) with
/// y = T^-1 f.
///
/// Returns false, with word 1 of DU_ROWERR -1 and X untouched, when a pivot
/// of G is exactly 0; word 1 is 0 otherwise. Z and B keep what
/// solve_bordered_again needs.
///
/// @param[in]     n       order of the stage system; nothing is done when below 1
/// @param[in]     p,q,r   factors of T, as TRISLV takes them (N)
/// @param[in]     ncon    number of bordered columns (0 allowed)
/// @param[in]     icon    the stage of each bordered column (NCON), strictly increasing
/// @param[in]     entries the non-zero entries of B (NENT), sorted by row
/// @param[in]     nent    number of entries
/// @param[out]    z       the solved columns and the factors of G, row by row: Z(i, c)
///                        is element (i - 1) NCON + c (N NCON)
/// @param[in,out] b       f on entry, y = T^-1 f on return (N)
/// @param[out]    x       v (N); may be B
/// @param         work    scratch (N)
bool solve_bordered(Index n, const double* p, const double* q, const double* r, Index ncon,
                    const std::int64_t* icon, const BorderEntry* entries, Index nent, double* z,
                    double* b, double* x, double* work);

/// Solves T v + B v(ICON) = f for a further right-hand side with the factors
/// of T and what solve_bordered left in Z; that call must have succeeded.
/// B is overwritten by T^-1 f; X may be B.
void solve_bordered_again(Index n, const double* p, const double* q, const double* r, Index ncon,
                          const std::int64_t* icon, const double* z, double* b, double* x,
                          double* work);

/// The pieces of solve_bordered_again for many right-hand sides of one set of
/// held factors. reciprocal_pivots: RINV = 1 / R (N). sweep_components:
/// D(c) := T(c)^-1 D(c) in place for the NB components c of a block, whose
/// systems are swept side by side, so that each component's chain of
/// dependent operations overlaps the others'; P(c), Q(c), RINV(c) are the
/// factors of each as TRISLV takes them with the pivots' reciprocals. Rows
/// 0 to FIRST - 1 (from 0) of every D are zero: the forward sweep starts
/// below them and leaves them as it would with finite multipliers.
/// solve_swept: X = v from Y = T^-1 f and what solve_bordered left in Z;
/// X may be Y.
void reciprocal_pivots(Index n, const double* r, double* rinv);
void sweep_components(Index n, Index nb, const double* const* p, const double* const* q,
                      const double* const* rinv, double* const* d, Index first = 0);
void solve_swept(Index n, Index ncon, const std::int64_t* icon, const double* z, const double* y,
                 double* x, double* work);

/// solve_swept for the NB components of a block side by side, from a layout
/// of what solve_bordered left in Z that hold_coupling forms once for many
/// right-hand sides: ZT (NCON, N), the solved bordered columns one after the
/// other, and G (NCON, NCON), the factors of the coupling matrix row by row.
/// The spread then runs along the stages, and each component's chain of
/// dependent operations in the coupling solve overlaps the others'. Every
/// element takes the operations of solve_swept in the same order, so X equals
/// its result bit for bit. XP is scratch (NCON NB); X(c) may be Y(c).
void hold_coupling(Index n, Index ncon, const std::int64_t* icon, const double* z, double* zt,
                   double* g);
void solve_swept_components(Index n, Index ncon, const std::int64_t* icon, Index nb,
                            const double* const* zt, const double* const* g,
                            const double* const* y, double* const* x, double* xp);

/// Columns of a factored tridiagonal system's inverse without a sweep per
/// column. For T = L U as TRISLV takes it (multipliers P, super-diagonal Q,
/// pivots R), twisted_factors forms once, in O(N), the ratios that carry a
/// column of T^-1 outwards from its diagonal element: above stage m every
/// element is UP times the one below it (-Q / R, the elimination from the
/// top), below stage m DOWN times the one above it (-T(i, i - 1) / E(i), with
/// E the pivots of the elimination from the bottom), and the diagonal element
/// is GINV(m) = 1 / (R(m) + Q(m) DOWN(m + 1)). E and 1 / GINV are formed from
/// the column sums COLSUM of T (N) as sums of terms of one sign, the caller
/// forming COLSUM from the flows' own shares (1 - RV, 1 - RL) so that a nearly
/// singular system (flows passing on nearly whole) keeps its precision as
/// LTRIDG's pivots keep it; formed as differences, they lost up to 1e-9 of
/// the elements there. The off-diagonal elements are at most 0 and the column
/// sums at least 0, as the balances give them. A section boundary (P or Q
/// zero) gives a zero ratio, so a column ends with its section. Returns false when
/// a pivot from the bottom or a diagonal element is zero or not finite: the
/// ratios are then not to be used.
///
/// twisted_columns: for the NB systems of a block, D(c) := T(c)^-1 (e_m +
/// NEXT(c) e_(m+1)) on the stages LO to HI of m's section (1 up, m + 1 taken
/// only when it is within HI), zero elsewhere: one multiply per element, the
/// systems side by side so that each chain of products overlaps the others'.
/// The result agrees with a forward and backward sweep to round-off.
bool twisted_factors(Index n, const double* p, const double* q, const double* r,
                     const double* colsum, double* down, double* up, double* ginv);
void twisted_columns(Index n, Index nb, const double* const* down, const double* const* up,
                     const double* const* ginv, const double* next, Index m, Index lo, Index hi,
                     double* const* d);

}  // namespace ducol
