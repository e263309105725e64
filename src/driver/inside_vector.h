// The inside-loop vector XIL: packing the stage variables of a column into it
// with a variable code per entry and the group links of the fractions drawn
// from one stage and phase, unpacking it back into the stage variables, the
// change of a feed flow that a feed-flow entry carries, and the count of the
// inside variables with the take-the-rest flags that the block models set up.
//
// Entries and their codes, in the order they stand in XIL (j stage, i attached
// stream, k feed):
//   0          ln S(j), every stage
//   1          FL(1), when the top product is not all vapour
//   j, NST + j FL(j), FV(j) of a stage 2 .. NST with a draw that is a variable
//   -i         SIDEV(i) of an attached stream with status <= 0
//   -100000    T(1)/100, when the top temperature is a variable
//   10000 + j  FHC(j), the extra variable of stage j
//   100000 + k FFLOW(k) FSCAL(k), the scaled flow of a feed that is a variable
// Group links IGRP: > 0 heads a group and names the next member, < 0 a later
// member naming the next, 0 the last member or none.
#pragma once

#include <cstdint>

#include "blocks/words.h"

namespace ducol {

/// Packs (PACK true) the stage variables into XIL, with the codes and group
/// links, or unpacks XIL into the stage variables: stripping factors (ln S
/// clamped to +-11.51292546 on pack, shifted by -ln of the total feed flow on
/// stage 1 of an all-liquid top product, unpacked as it stands), pass-on
/// ratios, draw and attached
/// fractions (a draw that takes the rest gets what the other draws leave), the
/// top temperature, the extra stage variables and the feed flows (through
/// DU_FFINMF). No entry is written or read beyond NIL.
///
/// Arguments: 1 NSECT; 2 NST; 3 NIL; 4 NATT; 5 PACK; 6 XIL(NIL); 7 S(NST);
/// 8-10 not read; 11, 12 LDRAW, VDRAW(NST), RMISS = no draw; 13, 14 RL, RV(NST);
/// 15 NSTG(NSECT); 16, 17 ISTG, IKIND(NATT); 18 VFTOP; 19, 20 LTAKE,
/// VTAKE(NST); 21 ISTAT(NATT); 22 SIDEV(NATT); 23, 24 FL, FV(NST);
/// 25 ICODE(NIL); 26 IGRP(NIL); 27 KWF(NST); 28 FHC(NST); 29 YQ; 30 AQ;
/// 31 MODEQ; 32 ZQ(NC, NST); 33 KQ(NST); 34 XA(NST, NC); 35 IQF(NST); 36 NC;
/// 37-49 DU_FFINMF arguments 3, 6-17; 50 IFFV(NFEED); 51 NFEED; 52 NFFV;
/// 53 FSCAL(NFEED); 54-56 DU_FFINMF arguments 18-20; 57 T(NST).
void XILVMF(const std::int64_t& nsect, const std::int64_t& nst, const std::int64_t& nil,
            const std::int64_t& natt, const Logical& pack, double* xil, double* s,
            const void* unused8, const void* unused9, const void* unused10, const double* ldraw,
            const double* vdraw, double* rl, double* rv, const std::int64_t* nstg,
            const std::int64_t* istg, const std::int64_t* ikind, const double& vftop,
            const std::int64_t* ltake, const std::int64_t* vtake, std::int64_t* istat,
            double* sidev, double* fl, double* fv, std::int64_t* icode,
            std::int64_t* igrp, const std::int64_t* kwf, double* fhc, double* yq,
            const double* aq, const std::int64_t& modeq, const double* zq, const double* kq,
            double* xa, const std::int64_t* iqf, const std::int64_t& nc, const Logical* norow,
            double& ftot, double* f, double* uf, double* fc, const std::int64_t* flstg,
            const std::int64_t* fvstg, const double* fvf, const double* fhl, const double* fhv,
            const double* fxl, const double* fxv, double* fflow, const std::int64_t* iffv,
            const std::int64_t& nfeed, const std::int64_t& nffv, const double* fscal,
            const std::int64_t* icolf, double* qf, const std::int64_t& nqf, double* t);

}  // namespace ducol

extern "C" {

/// Applies a new flow of feed K: the feed total, the stage feed flows and
/// enthalpy flows and the component feed flows of the stages that receive its
/// liquid and vapour parts move by the difference, and the feed's column of
/// QF is scaled by new over old flow (left alone when the old flow was 0).
///
/// @param[in]     nc     number of components
/// @param[in]     nst    number of stages
/// @param[in]     norow  true for a stage that owns no block of FC (NST)
/// @param[in]     k      feed number
/// @param[in]     fnew   new flow of feed K
/// @param[in,out] ftot   total feed flow of the column
/// @param[in,out] f      feed flow entering each stage (NST)
/// @param[in,out] uf     feed enthalpy flow entering each stage (NST)
/// @param[in,out] fc     component feed flows, one block of NC per stage that owns one
/// @param[in]     flstg  stage of the liquid part of each feed (NFEED)
/// @param[in]     fvstg  stage of the vapour part, 0 = none (NFEED)
/// @param[in]     fvf    vapour fraction of each feed (NFEED)
/// @param[in]     fhl    molar enthalpy of the liquid part (NFEED)
/// @param[in]     fhv    molar enthalpy of the vapour part (NFEED)
/// @param[in]     fxl    composition of the liquid part (NC, NFEED)
/// @param[in]     fxv    composition of the vapour part (NC, NFEED)
/// @param[in,out] fflow  feed flows; FFLOW(K) becomes FNEW (NFEED)
/// @param[in]     icolf  column of QF of each feed, <= 0 none (NFEED)
/// @param[in,out] qf     per-feed quantities scaled with the flow (NQF, *)
/// @param[in]     nqf    rows of QF
void DU_FFINMF(const std::int64_t& nc, const std::int64_t& nst, const ducol::Logical* norow,
               const std::int64_t& k, const double& fnew, double& ftot, double* f, double* uf,
               double* fc, const std::int64_t* flstg, const std::int64_t* fvstg, const double* fvf,
               const double* fhl, const double* fhv, const double* fxl, const double* fxv,
               double* fflow, const std::int64_t* icolf, double* qf, const std::int64_t& nqf);

/// Sets the take-the-rest flags of the stage draws and attached streams from
/// the pass-on ratios and counts the inside variables they leave: one ln S per
/// stage, the stage-1 liquid fraction when the top product is not all vapour,
/// one per remaining draw and one per remaining attached stream.
///
/// @param[in]     nsect  number of sections
/// @param[in]     natt   number of attached streams
/// @param[in]     nst    number of stages
/// @param[in]     nstg   stages per section (NSECT)
/// @param[in]     rl     liquid pass-on ratios (NST)
/// @param[in]     rv     vapour pass-on ratios (NST)
/// @param[in]     istg   stage of each attached stream (NATT)
/// @param[in]     iph    phase of each attached stream, 0 liquid, 1 vapour (NATT)
/// @param[in]     ikind  kind of each attached stream, 1 to 4 (NATT)
/// @param[in,out] ldraw  liquid draw values, RMISS = none; a negative value made positive (NST)
/// @param[in,out] vdraw  vapour draw values, likewise (NST)
/// @param[out]    ltake  0 variable, 1 takes the rest, 2 given negative (NST)
/// @param[out]    vtake  likewise for the vapour draws (NST)
/// @param[out]    istat  0 variable, 1 takes the rest, 2 kind 1 or 2 (NATT)
/// @param[in]     vftop  vapour fraction of the top product
/// @param[out]    nil    number of inside variables of these kinds
void DU_ILANAX(const std::int64_t& nsect, const std::int64_t& natt, const std::int64_t& nst,
               const std::int64_t* nstg, const double* rl, const double* rv,
               const std::int64_t* istg, const std::int64_t* iph, const std::int64_t* ikind,
               double* ldraw, double* vdraw, std::int64_t* ltake, std::int64_t* vtake,
               std::int64_t* istat, const double& vftop, std::int64_t& nil);

}  // extern "C"
