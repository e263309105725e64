// Energy and spec residuals of the inside loop.
//
// In every inside evaluation, after the component balances, EMBMFR turns the
// stage flows, compositions and approximate models into the first rows of the
// inside-loop function vector FIL, in this order:
//
//   1. the energy balance of every stage that keeps one, in stage order;
//   2. one duty-spec row per attached stream of temperature kind 4
//      or above whose duty-row switch ISPC is 0 or below;
//   3. in the profile formulation, the water-draw rows (by MODE, the
//      start-vector mode of the water draws).
//
// It leaves their number in NFIL, where the driver's spec rows go on. The
// stage ideal-gas enthalpies of a Jacobian's passes are taken as the pending
// request_held_enthalpies says (column_terms.h).
// On the way it recomputes the stage temperatures from the base K-values, the
// stage departures HL and HV, the ideal-gas enthalpies HIG of every stage,
// the side draws, the item flows FATT, the top-product vapour fraction RDV
// (word 2 of DU_MFRAC7) and the free-water enthalpies (words 10 to 13 of
// DU_MFRC12), which the post-step EMBMFP then reads.
//
// The energy rows are held as a linear form in the flow vector EVAR = (D,
// V(2..NSTG), L(1..NSTG)), D = WL(1) + V(1) the top product: a triplet list
// (VALUE, IRN, ICN; 16-bit row and column numbers) and a right-hand side
// ERHS; the residual is ERHS - matrix EVAR. Its coefficients are the relative
// enthalpies of the inflows (column_terms.h) divided by S_H = HV(1) - HL(1),
// so row r of stage j is
//
//   FIL(r) = [V(j) (HV(j) - HL(j)) - sum over inflows of flow e - Q(j)
//             - QATT of entering items of temperature kind 1 or >= 4
//             - (FH(j) - F(j) HL(j) - sum FC(i) HIG(i, j)) + free-water terms]
//            / (S_H S_F),
//
// with S_F the flow scale, word 10 of DU_MFRAC7.
#pragma once

#include <cstdint>
#include <vector>

#include "blocks/words.h"
#include "common/views.h"
#include "inside/stream_enthalpy.h"

namespace ducol {

/// The energy, duty-spec and water-draw rows of the inside loop.
///
/// A column that the 16-bit triplet list cannot hold (2 NSTG or the order N of
/// word 4 of DU_MFRAC1 above 32767), whose sections do not cover its stages,
/// or whose section vectors are not located, is refused at entry: the column
/// status (word 3 of UU_MFRAC6) becomes -1, a message is written and NFIL is 0.
///
/// @param[in]     nstg    number of stages
/// @param[in]     nc      number of components
/// @param[in]     nss     stages per section (NSEC = word 7 of DU_MFRC10)
/// @param[in]     f       feed flow per stage (NSTG)
/// @param[in]     fc      feed component flows (NC, feeds), one column per stage with a feed
/// @param[in]     nofeed  stage has no feed (NSTG)
/// @param[in]     fh      feed enthalpy flow per stage, ideal-gas part included (NSTG)
/// @param[in]     q       heat added per stage (NSTG)
/// @param[in,out] wl      liquid side draw (NSTG); written where KWL is set
/// @param[in,out] wv      vapour side draw (NSTG); written where KWV is set
/// @param[in]     kwl     stage has a liquid side draw (NSTG)
/// @param[in]     kwv     stage has a vapour side draw (NSTG)
/// @param[in]     ncnt1   items of kind 1 entering each stage (NSTG); ncnt2 to ncnt4 likewise
/// @param[in]     kb      base K-value per stage (NSTG)
/// @param[in]     kba     K-value model (NSTG); kbb, tref likewise
/// @param[in]     hla     departure models per slot (NSTG + NATT + NSEC); hlb, hva, hvb likewise
/// @param[in]     x       liquid mole fractions (NSTG, NC)
/// @param[in]     y       vapour mole fractions (NSTG, NC)
/// @param[in,out] t       stage temperatures (NSTG), recomputed
/// @param[in]     l       liquid flow leaving each stage, side draw included (NSTG)
/// @param[in]     v       vapour flow leaving each stage, side draw included (NSTG)
/// @param[in]     rl      going-on fraction of each stage's liquid (NSTG)
/// @param[in]     rv      going-on fraction of each stage's vapour (NSTG)
/// @param[out]    hl      molar liquid departure per stage (NSTG)
/// @param[out]    hv      molar vapour departure per stage (NSTG)
/// @param[out]    hig     ideal-gas component enthalpies (NC, NSTG + 1); column NSTG + 1 scratch
/// @param[out]    value   triplet values
/// @param[out]    evar    flow vector (2 NSTG)
/// @param[out]    irn     triplet rows (16-bit)
/// @param[out]    icn     triplet columns (16-bit)
/// @param         erhs    right-hand sides, then the residuals before the flow scaling
/// @param[in]     xw1     head-stage liquid composition without free water (NC)
/// @param[in]     idx     engine component numbers (NC)
/// @param[in]     sectyp  section type codes (NSEC)
/// @param[in]     iqcal   non-zero: the stage has no energy row (NSTG)
/// @param[in]     map     draw stage of each item (NATT)
/// @param[in]     list    LIST of the stage-attachment table (4 NATT)
/// @param[in]     ptr     PTR of the stage-attachment table (4 NSTG)
/// @param[out]    fatt    item flows (NATT)
/// @param[in]     qatt    item duties (NATT)
/// @param[in]     ts      own temperature of each item (NATT)
/// @param[in]     dts     temperature offset of each item (NATT)
/// @param[in]     kind    temperature kind of each item (NATT)
/// @param[in]     dtype   draw type of each item: 1 continuing liquid, 2 continuing
///                        vapour, 3 liquid share, other vapour share (NATT)
/// @param[out]    fil     inside-loop function vector
/// @param[in,out] nfil    row counter: set to 0, then the number of rows written
/// @param[in]     frac    share of the draw stage's liquid or vapour (NATT)
/// @param[in]     ispc    duty-spec switch per item (NATT)
/// @param[in]     rw      fraction of the liquid left after the water draw (NSTG)
/// @param[in]     iwd     water-draw number per stage, 0 for none (NSTG)
/// @param         -       (not read)
/// @param[out]    wd      water-draw flows
/// @param[in]     xwd     composition of the remaining liquid (NC, water draws)
/// @param[in]     axwd    its departure model, intercept per unit mass; bxwd the slope
/// @param[out]    hxwd    its molar departure
/// @param[in]     mode    start-vector mode of the water draws (word 14 of DU_MFQUEN)
/// @param[in]     lnxw    mode 2: logarithmic water targets
/// @param[in]     kwc     mode 3: K-values (NC, NSTG); only the free-water row is read
/// @param[in]     kfw     mode 3: free-water K-value per stage (NSTG)
/// @param[in]     irwv    mode 3: the stage has a water-draw row when non-zero (NSTG); a
///                        stage without a water draw gets the complementarity of its free
///                        water (1 - RW) and its liquid's room below saturation
/// @param[in]     iwork   the integer work region, IWORK(k) its word k
/// @param[in]     rwork   the real work region, RWORK(k) its word k
/// @param[in]     lrwfix  mode 3: the water-draw rows take the given fractions
/// @param[in]     rwgiv   mode 3: the given fractions (NSTG)
void EMBMFR(const std::int64_t& nstg, const std::int64_t& nc, const std::int64_t* nss,
            const double* f, const double* fc, const Logical* nofeed, const double* fh,
            const double* q, double* wl, double* wv, const Logical* kwl, const Logical* kwv,
            const std::int64_t* ncnt1, const std::int64_t* ncnt2, const std::int64_t* ncnt3,
            const std::int64_t* ncnt4, const double* kb, const double* kba, const double* kbb,
            const double* tref, const double* hla, const double* hlb, const double* hva,
            const double* hvb, const double* x, const double* y, double* t, const double* l,
            const double* v, const double* rl, const double* rv, double* hl, double* hv,
            double* hig, double* value, double* evar, std::int16_t* irn, std::int16_t* icn,
            double* erhs, const double* xw1, const std::int64_t* idx,
            const std::int64_t* sectyp, const std::int64_t* iqcal, const std::int64_t* map,
            const std::int64_t* list, const std::int64_t* ptr, double* fatt, const double* qatt,
            const double* ts, const double* dts, const std::int64_t* kind,
            const std::int64_t* dtype, double* fil, std::int64_t& nfil, const double* frac,
            const std::int64_t* ispc, const double* rw, const std::int64_t* iwd,
            const void* unused59, double* wd, const double* xwd, const double* axwd,
            const double* bxwd, double* hxwd, const std::int64_t& mode, const double* lnxw,
            const double* kwc, const double* kfw, const std::int64_t* irwv,
            const std::int64_t* iwork, const double* rwork, const Logical& lrwfix,
            const double* rwgiv);

// The largest misfit of a stage's organic share over the organic-share rows
// of the last EMBMFR call, measured on the water its organic liquid
// dissolves: the row's residual over the solubility xs (0 when the call formed
// no such row). The row holds the share R to an absolute residual, and on a
// wet stage the dissolved water is R's small remainder: an R off by 1e-8
// where the liquid dissolves 1e-4 of water puts that water 1e-4 off. On a
// wet stage the misfit is the dissolved water's relative error; on a dry one
// the free water's share over the solubility.
double organic_share_misfit();

// One stage's energy row as the last EMBMFR call left it: the stage, the
// row's imbalance in the rows' unit (enthalpy over S_H: kmol/s), before the
// division by the flow scale, and the flow through the stage, L(j) + V(j)
// with its draws. Over the flow, the imbalance is the stage's own: a share
// of the heat a mole of its flow carries, where the row's residual is a share
// of what a mole of the column's feed carries.
struct StageEnergyImbalance {
    Index stage = 0;
    double imbalance = 0.0;
    double flow = 0.0;
};

// The energy rows of the stages of the last EMBMFR call, in row order.
const std::vector<StageEnergyImbalance>& stage_energy_imbalances();

// True when the energy routines can lay out a column of nstg stages: the
// triplet list's 16-bit numbers hold 2 NSTG columns and the order N, the
// sections cover the stages, and the section vectors they read are located.
// Otherwise writes the message of `routine` and returns false.
bool energy_column_usable(const char* routine, std::int64_t nstg, std::int64_t nc,
                          const std::int64_t* nss);

// The flows of the attached items, FATT(P) by draw type DTYPE(P): the pass-on
// share RL of the liquid the draw stage passes on past its water draw (1),
// the pass-on share RV of its vapour (2), the fraction FRAC(P) of either (3
// and 4). map, dtype, frac: (NATT); iwd, rw, l, v, rl, rv: (NSTG).
void attached_item_flows(Index natt, Index nstg, const std::int64_t* map,
                         const std::int64_t* dtype, const double* frac, const std::int64_t* iwd,
                         const double* rw, const double* l, const double* v, const double* rl,
                         const double* rv, double* fatt);

// The duty-spec rows of the attached items whose duty is given (temperature
// kind 4 and above) and not recoded (ISPC(P) <= 0): the given duty QATT(P)
// against the item's enthalpy change between its draw and its return times
// its flow FATT(P), over QATT(P) (over sh for a duty of 0), appended to fil
// after its nfil rows.
void duty_spec_rows(const StreamModels& models, const std::int64_t* map,
                    const std::int64_t* dtype, const std::int64_t* ispc, const std::int64_t* iwd,
                    const double* qatt, const double* fatt, double sh, double* fil,
                    std::int64_t& nfil);

}  // namespace ducol
