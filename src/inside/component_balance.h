// Component material balances of every stage in stripping-factor form.
//
// The variable of component k on stage j is the vapour component flow
// v(j, k) = VI(j, k); the liquid component flow is v(j, k) / s(j, k) with the
// component stripping factor s(j, k) = S(j) ALPHA(j, k). The balance of stage
// j (section stages a to b) reads
//
//   e(j) v(j) + v(j)/s(j) - RL'(j-1) v(j-1)/s(j-1) - RV(j+1) v(j+1)
//       + sum over items P entering j of c(P) v(MAP(P)) = f(j)
//
// without the v(j-1) term at j = a and the v(j+1) term at j = b; e(1) is the
// top switch held in V(1) during the pass (1: the vapour of stage 1 leaves the
// column, 0: it does not), e(j) = 1 otherwise. RL' is RL times the water's
// going-on fraction FWD(IWD(j)) for the free-water component on a water-draw
// stage. With m = MAP(P) and the ratio rho of GETPR, the item coefficients are
//
//   kind 1  -RL'(m)/s(m)      kind 3  -rho (1 - RL(m))/s(m), times FWD(IWD(m)) for the water
//   kind 2  -RV(m)            kind 4  -rho (1 - RV(m))
//
// Per component the sections form tridiagonal systems (stage_system.h); the
// items couple them through a bordered system over the connection stages,
// the stages that items are drawn from.
//
// Free water. In free-water mode the free-water component is solved in a
// second pass of its own. While free water is present the water balance of
// stage 1 is the decanter row (1 + w7) v(1) - RV(2) v(2) + ... = f(1) - w17 -
// CQ e(1) s(1), where v(1) stands for the decanted free water, of which w7 v(1)
// flows back to stage 2 (wN: word N of DU_MFRC12).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/data_area.h"
#include "common/views.h"
#include "blocks/words.h"
#include "inside/column_terms.h"

namespace ducol {

// The arrays of one balance pass, in the roles of the balance routines'
// arguments (names as there). Stage-by-component arrays are (NSTG, NC).
struct BalanceArrays {
    std::int64_t natt, nc, nstg, nsec;
    const double* fi;             // feed component flows (NC, feeds), a column per stage with a feed
    const Logical* nofeed;        // NSTG
    AttachmentTable table;        // counts, PTR, LIST, MAP
    const double* fatt;           // item quantities, the F vector of GETPR (NATT)
    const Logical* kwl;           // NSTG
    const Logical* kwv;           // NSTG
    const std::int64_t* nss;      // NSEC
    const double* alpha;          // (NSTG, NC)
    double* v;                    // NSTG; V(1) holds the top switch during the pass
    const double* rl;             // NSTG
    const double* rv;             // NSTG
    const double* s;              // NSTG
    std::int64_t* ncon;           // length of the connection list
    std::int64_t* icon;           // connection list (NATT)
    double* li;                   // (NSTG, NC) out
    double* vi;                   // (NSTG, NC) out
    double* upper;                // scratch (NSTG, NC): UPPER, then the multipliers
    double* diag;                 // scratch (NSTG, NC): DIAG, then the pivots
    double* rhs;                  // scratch (NSTG, NC): right-hand sides, solved in place
    double* lower;                // scratch (NSTG, NC): LOWER terms
    double* border;               // scratch (NSTG, NATT, NC): bordered columns
    double* super;                // scratch (NSTG, NC): super-diagonals
    double* sweep;                // scratch (NSTG): forward sweep
    const std::int64_t* iwd;      // water-draw number of each stage (NSTG); null: no water draws
    const double* fwd;            // going-on fraction of the water of each water draw
};

// How a pass differs between the inside loop and the initialisation passes.
struct BalancePassOptions {
    // RL is multiplied by the water's going-on fraction on water-draw stages.
    bool water_draw_factors = true;
    // Free water forms when the water fraction xw of the stage-1 liquid reaches
    // xD and |xw - xD| >= 1e-4 xD (relative) or >= 1e-4 (absolute).
    bool relative_appearance_margin = true;
    // Appearances of free water within one pass that set the free-water flag
    // and restart the water pass; a further one leaves the flag clear and the
    // pass goes on with the last water solution.
    int appearance_limit = 1;
    // A further appearance sets word 5 of UU_MFRAC6.
    bool report_further_appearance = true;
    // The routine a refused pass reports under.
    std::string_view routine = "CMBMFR";
    // Where set, each component's solution before it is clipped (NSTG, NC).
    double* raw_solutions = nullptr;
};

// The free-water values of a pass. A pass clears the water-pass flag, CQ and
// SUMNW on entry; the count of appearances is the caller's (one per call of
// the inside-loop balances) and water, x1 and xD are set by the caller.
struct FreeWaterPass {
    Index water = 0;          // the component solved in a pass of its own (0 = none)
    double x1 = 0.0;          // water solubility in the non-water liquid at T(1)
    double xd = 0.0;          // the same at the head-liquid solubility temperature
    bool water_pass = false;  // the water pass is running
    int appearances = 0;
    double cq = 0.0;          // water dissolved in the stage-1 non-water liquid at x1
    double sumnw = 0.0;       // non-water liquid leaving stage 1
};

// The component stripping factor S ALPHA with which the balance pass solves
// a component on a stage. A component with a K-value of 0 (ALPHA = 0) has
// none: its factor is raised to kLeastStrip, so that the balance solves for
// its liquid through v / s while v itself is negligible and is set to 0
// afterwards: the component leaves the stage as liquid alone. Factors at or
// above the floor, and the nonsense of a negative or NaN ALPHA, are left as
// they are.
//
// kLeastStrip is about the square root of the least normal double. The
// balances divide by the factor (DIAG, UPPER, LOWER and the bordered columns
// grow as 1/s) and the bordered elimination multiplies two such terms at
// most, which stays finite; the vapour flow, about s times the liquid, stays
// a normal number for liquids down to 1e-150, so the liquid recovered from it
// keeps full precision.
inline constexpr double kLeastStrip = 1.0e-150;
inline bool strip_floored(double s, double alpha) {
    const double sa = s * alpha;
    return sa >= 0.0 && sa < kLeastStrip;
}
inline double component_strip(double s, double alpha) {
    return strip_floored(s, alpha) ? kLeastStrip : s * alpha;
}

// From the component flows LI and VI (NSTG, NC) of every stage: its totals L
// and V and, when both are at least the zero tolerance, its mole fractions X
// and Y and, unless keep_kb(j), its base K-value sum VI / ALPHA over V (a
// component without vapour adds nothing). A base K-value below the zero
// tolerance becomes 1. L and V may be null.
template <class KeepKb>
void stage_fractions(Index nstg, Index nc, const double* li_, const double* vi_,
                     const double* alpha_, double* x_, double* y_, double* kb_, double* l_,
                     double* v_, KeepKb keep_kb) {
    const Mat<const double> li(li_, nstg, nc), vi(vi_, nstg, nc), alpha(alpha_, nstg, nc);
    const Mat<double> x(x_, nstg, nc), y(y_, nstg, nc);
    const Vec<double> kb(kb_, nstg);
    const double tol = zero_tolerance();
    // The sums of every stage, component by component along the stages, in
    // buffers kept between the passes (kept_buffer).
    const auto n = static_cast<std::size_t>(nstg);
    thread_local std::vector<double> l_kept, v_kept, sv_kept;
    thread_local std::vector<char> split_kept;
    double* const l = kept_buffer(l_kept, n, 0.0);
    double* const v = kept_buffer(v_kept, n, 0.0);
    double* const sv = kept_buffer(sv_kept, n, 0.0);
    char* const split = kept_buffer(split_kept, n, char{0});
    for (Index k = 1; k <= nc; ++k) {
        const double* const lk = &li(1, k);
        const double* const vk = &vi(1, k);
        const double* const ak = &alpha(1, k);
        // A component without vapour adds nothing (+0 or -0 here), whatever
        // its ALPHA: the division always runs, and the loop in vector form.
        for (std::size_t j = 0; j < n; ++j) {
            l[j] += lk[j];
            v[j] += vk[j];
            sv[j] += vk[j] / (vk[j] != 0.0 ? ak[j] : 1.0);
        }
    }
    bool every_stage = true;
    for (Index j = 1; j <= nstg; ++j) {
        const auto at = static_cast<std::size_t>(j - 1);
        if (l_ != nullptr) Vec<double>(l_, nstg)(j) = l[at];
        if (v_ != nullptr) Vec<double>(v_, nstg)(j) = v[at];
        split[at] = l[at] >= tol && v[at] >= tol;
        every_stage = every_stage && split[at];
    }
    for (Index k = 1; k <= nc; ++k) {
        const double* const lk = &li(1, k);
        const double* const vk = &vi(1, k);
        double* const xk = &x(1, k);
        double* const yk = &y(1, k);
        if (every_stage) {  // the usual case, in vector form
            for (std::size_t j = 0; j < n; ++j) {
                xk[j] = lk[j] / l[j];
                yk[j] = vk[j] / v[j];
            }
            continue;
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (!split[j]) continue;
            xk[j] = lk[j] / l[j];
            yk[j] = vk[j] / v[j];
        }
    }
    for (Index j = 1; j <= nstg; ++j) {
        const auto at = static_cast<std::size_t>(j - 1);
        if (split[at] && !keep_kb(j)) kb(j) = sv[at] / v[at];
        if (kb(j) < tol) kb(j) = 1.0;
    }
}

enum class BalanceOutcome { solved, zero_pivot, refused };

// True when the balances can divide by the stage stripping factor s: positive,
// finite, and with a finite reciprocal.
bool usable_stripping_factor(double s);

// The water solubilities of the balances from the free-water models of
// DU_MFRC12: x1 at the stage-1 temperature t1, and xD at the head-liquid
// solubility temperature when that model exists and the decanter mode (word 1
// of DU_MFRC30) is 0, else x1.
void free_water_solubilities(double t1, double tref1, double& x1, double& xd);

// Rebuilds the connection list: the draw stages of all items, without
// repeats, sorted ascending.
void build_connection_list(const BalanceArrays& a);

// True when the connection list can be used as it is: its length lies in 0 to
// NATT, its stages are strictly increasing within 1 to NSTG and hold the draw
// stage of every item.
bool connection_list_usable(const BalanceArrays& a);

// One balance pass over all components: the component range without the
// water, then (when fw.water is set) the water pass, with the free-water
// decisions and the words of DU_MFRC12 and DU_MFRC13 it implies. Returns
// zero_pivot, with the flows of the components solved so far, when the
// bordered elimination meets a zero pivot. A stage stripping factor S(j) that
// is not usable (usable_stripping_factor) would make every flow a NaN: the
// pass is then refused before it writes anything, with word 5 of UU_MFRAC6
// set to 1 and an input-error message under options.routine, and returns
// refused.
//
// The caller sets V(1) to the top switch, passes a usable connection list
// (connection_list_usable) and sets fw.water to the component LTRIDG treats
// apart (separate_water_component; the two agree outside the profile
// formulation). The factors, the solved and factored bordered columns and
// the solved right-hand sides stay in the scratch arrays, so that derivative
// solves can reuse them with solve_bordered_again.
BalanceOutcome component_balance_pass(const BalanceArrays& a, const BalancePassOptions& options,
                                      FreeWaterPass& fw);

// Columns of the inside Jacobian for the stage stripping factors, from the
// factors a pass holds. Column m of every component's balance matrix moves
// with ln S(m) only through 1/s(m, k), times where stage m's liquid goes
// (its own row, the next stage of its section, the items drawn from it): a
// pass that differs from the held one in S(m) alone solves each component by
// the rank-one change v' = v - w d v(m) / (1 + d w(m)), with w the held
// system's solution for that liquid and d the change of 1/s(m, k): one sweep
// with the held factors in place of a factorisation and a sweep per bordered
// column.
//
// The request applies to the next call of CMBMFR alone. hold: that pass
// keeps S and each component's solution before it is clipped. column: that
// pass, for stage `stage`, takes the rank-one solve when a held pass stands
// for the same sizes with every other S(j) unchanged, and the column has no
// free-water component or water draws (whose passes depend on the flows they
// solve); otherwise it is a full pass. A full pass that is not asked to hold
// drops what is held.
enum class HeldBalances { none, hold, column };
void request_held_balances(HeldBalances mode, Index stage = 0);
// The calls of CMBMFR so far that took the rank-one solve.
std::int64_t balances_from_held();
// Off, every column request is a full pass (on by default): the reference
// the rank-one columns are tested against.
void set_held_balance_columns(bool on);

// Stages that may hold free water of their own, beside an organic liquid
// saturated with it (a column with free water allowed on every stage).
// Water's vapour over such a stage is set by water's own vapour pressure,
// not by its dissolved share: with the volatility ALPHA(j, IW) of the whole
// liquid, fitted for one share of free water, the balances strip every
// stage's water as though it were dissolved, and a wet stage cannot stay
// wet. Asked for, the next call of CMBMFR solves the water of those stages
// with the vapour they can hold: on stage j, with s = S(j) and LNW the
// liquid other than water,
//
//   dry (its liquid at or below saturation)   v = s AO(IW, j) l
//   wet (free water beside a saturated liquid) v = s AF(j) (l + LNW)
//
// the second being y = KB AF, water's vapour pressure over the pressure. A
// stage is wet where the dry form would carry more water than the wet one,
// that is where l / (l + LNW) exceeds the solubility AF / AO, so that the
// water's vapour is the lesser of the two and follows the liquid's water
// continuously. The wet stages are found by solving with the last set and
// moving the stages that disagree until none does. Where items couple the
// sections, the water's balances are solved with the items' bordered
// columns, the liquid an item draws carrying its stage's free water. Stages
// with a water draw or without a flag keep the volatility of the whole
// liquid; a pass whose stages all end dry, with every flagged share R(j) at
// 1, keeps its own water flows.
//
// The water's vapour is the lesser of the two forms, so the balances are a
// function with a kink wherever a stage turns wet or dry. A caller may keep
// the set of wet stages in `wet_set` (NSTG, 1 wet, 0 dry): a pass that
// decides writes the set it found there, and a pass asked to hold solves
// with that set as it stands, each stage in the form the set gives it,
// whether or not its water then agrees (a held wet stage may end below its
// solubility, a held dry one above it). Only a held wet stage whose vapour
// would take more water than reaches it, its liquid's water below 0, turns
// dry for that pass, so that no pass makes water; the held set is not
// rewritten.
struct WetStages {
    const double* organic_alpha = nullptr;  // AO: volatilities over the organic liquid (NC, NSTG)
    const double* water_alpha = nullptr;    // AF: volatility of the free water (NSTG)
    const std::int64_t* flags = nullptr;    // > 0 where the case allows free water (NSTG)
    std::int64_t* wet_set = nullptr;        // the wet stages decided or held (NSTG), or none
    bool hold = false;                      // solve with wet_set as it stands
};
void request_wet_stages(const WetStages& wet);

// The water above the head-liquid solubility in the stage-1 liquid: when the
// saturation x2 of the head-liquid model at its temperature does not exceed
// X(1, IW), the total stage-1 liquid LT goes into word 5 of DU_MFRAC7, the
// dissolved water x2 (LT - EX) into word 17 and RL(1) EX into word 19 of
// DU_MFRC12, with EX = (X(1, IW) - x2) LT / (1 - x2); otherwise word 19 := 0.
void split_excess_water(double x1w, double li1w, double sumnw, double rl1, double tref1);

/// One pass of the component balances of the inside loop (see above): the
/// component flows, total flows, mole fractions and base K-value of every
/// stage for the current stripping factors, draw fractions and item flows.
///
/// Writes word 5 of UU_MFRAC6 (1: free water formed a second time in the
/// call, or the bordered system met a zero pivot, or the column description
/// is inconsistent), word 2 of DU_MFRAC5, word 2 of DU_MFRC13, word 5 of
/// DU_MFRAC7 and words 5, 6, 17, 18 and 19 of DU_MFRC12. On a zero pivot the
/// call stops at once: V(1) gets its entry value back, the components solved
/// so far keep their new flows and the totals, mole fractions and KB are not
/// updated. A stage stripping factor that is not a positive number is refused
/// with a message: V(1) gets its entry value back and no flow is written.
///
/// @param[in]     natt    number of attached items; capacity of the connection list
/// @param[in]     fi      feed component flows (NC, feeds), one column per stage with a feed
/// @param[in]     nofeed  stage has no feed column (NSTG)
/// @param[in]     ncnt1   items of kind 1 entering each stage (NSTG); ncnt2 to ncnt4 likewise
/// @param[in]     kwl     stage has a liquid draw (NSTG)
/// @param[in]     kwv     stage has a vapour draw (NSTG)
/// @param[in]     nss     stages per section (NSEC)
/// @param[in]     alpha   relative volatilities (NSTG, NC)
/// @param[in,out] v       vapour flow of each stage (NSTG)
/// @param         -       (two arguments, not read)
/// @param[in]     rl      going-on fraction of each stage's liquid (NSTG)
/// @param[in]     rv      going-on fraction of each stage's vapour (NSTG)
/// @param[in]     nc      number of components
/// @param[in]     nstg    number of stages
/// @param[in]     nsec    number of sections
/// @param[in,out] ncon    length of the connection list
/// @param         -       (not read)
/// @param[in]     s       stage stripping factors (NSTG)
/// @param         -       (not read)
/// @param[out]    li      liquid component flows (NSTG, NC)
/// @param[out]    vi      vapour component flows (NSTG, NC)
/// @param[in,out] x       liquid mole fractions (NSTG, NC)
/// @param[in,out] y       vapour mole fractions (NSTG, NC)
/// @param[in,out] icon    connection list (NATT)
/// @param         upper   scratch (NSTG, NC); then the multipliers
/// @param         diag    scratch (NSTG, NC); then the pivots
/// @param         rhs     scratch (NSTG, NC)
/// @param         lower   scratch (NSTG, NC)
/// @param         border  scratch (NSTG, NATT, NC)
/// @param         super   scratch (NSTG, NC)
/// @param         -       (not read)
/// @param         sweep   scratch (NSTG)
/// @param[in,out] kb      base K-value of each stage (NSTG)
/// @param         -       (two arguments, not read)
/// @param[in]     tref    reference temperatures (NSTG; element 1 read)
/// @param         -       (two arguments, not read)
/// @param[in]     t       stage temperatures (NSTG; element 1 read)
/// @param         -       (arguments 44 to 57, not read)
/// @param[in]     map     draw stage of each item (NATT)
/// @param[in]     list    LIST of the stage-attachment table (4 NATT)
/// @param[in]     ptr     PTR of the stage-attachment table (4 NSTG)
/// @param         -       (three arguments, not read)
/// @param[out]    l       liquid flow of each stage (NSTG)
/// @param[in]     fatt    item quantities (NATT)
/// @param[out]    rw      liquid fraction left after each stage's water draw (NSTG)
/// @param[in]     iwd     water-draw number of each stage, 0 for none (NSTG)
/// @param[in]     fwd     going-on fraction of the water of each water draw
/// @param[out]    wd      water decanted by each water draw
/// @param[out]    xwd     liquid composition after each water draw (NC, water draws)
/// @param[in]     mode    2: RW is not written
/// @param         -       (three arguments, not read)
void CMBMFR(const std::int64_t& natt, const double* fi, const Logical* nofeed,
            const std::int64_t* ncnt1, const std::int64_t* ncnt2, const std::int64_t* ncnt3,
            const std::int64_t* ncnt4, const Logical* kwl, const Logical* kwv,
            const std::int64_t* nss, const double* alpha, double* v, const double* unused13,
            const double* unused14, const double* rl, const double* rv, const std::int64_t& nc,
            const std::int64_t& nstg, const std::int64_t& nsec, std::int64_t& ncon,
            const void* unused21, const double* s, const void* unused23, double* li, double* vi,
            double* x, double* y, std::int64_t* icon, double* upper, double* diag, double* rhs,
            double* lower, double* border, double* super, const void* unused35, double* sweep,
            double* kb, const double* unused38, const double* unused39, const double* tref,
            const void* unused41, const void* unused42, const double* t, const void* unused44,
            const double* unused45, const double* unused46, const double* unused47,
            const double* unused48, const void* unused49, const void* unused50,
            const void* unused51, const void* unused52, const void* unused53,
            const void* unused54, const void* unused55, const void* unused56,
            const void* unused57, const std::int64_t* map, const std::int64_t* list,
            const std::int64_t* ptr, const void* unused61, const void* unused62,
            const void* unused63, double* l, const double* fatt, double* rw,
            const std::int64_t* iwd, const double* fwd, double* wd, double* xwd,
            const std::int64_t& mode, const void* unused72, const void* unused73,
            const void* unused74);

}  // namespace ducol
