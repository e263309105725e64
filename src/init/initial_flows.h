// Putting the flow quantities a user may give on a mass, mole or standard
// liquid volume basis onto the mole basis of the solver.
#pragma once

#include <cstdint>

extern "C" {

/// Converts every given flow quantity to moles: a mass quantity is divided by
/// the mean molecular weight, a volume quantity by the mean standard liquid
/// volume of the liquid or vapour of the stage where it leaves (basis code,
/// sign ignored: 2 mole, 3 standard liquid volume, other mass). Sums the
/// converted draws per stage and, when enabled, estimates vapour-to-liquid
/// ratios from the component flow profiles. A quantity equal to RMISS is not
/// converted. Stage means come from the current X and Y (the liquid of a
/// stage with a water-free composition from that composition; the top liquid
/// of stage 1, with free water present and a water model, from WFCOMP).
///
/// @param[in]     nsect  number of sections
/// @param[in]     nst    number of stages
/// @param[in]     nc     number of components
/// @param[in]     natt   number of attached streams
/// @param[in]     nstg   stages per section (NSECT)
/// @param[in]     idx    component index list (NC)
/// @param[in]     x      liquid mole fractions (NST, NC)
/// @param[in]     y      vapour mole fractions (NST, NC)
/// @param[in]     ldraw  liquid draw per stage, given basis (NST)
/// @param[in]     vdraw  vapour draw per stage (NST)
/// @param[in]     botl   per section, quantity leaving the last stage as liquid (NSECT)
/// @param[in]     topl   per section, quantity leaving the first stage as liquid (NSECT)
/// @param[in]     lstg   per-stage liquid quantity (NST)
/// @param[in]     vstg   per-stage vapour quantity (NST)
/// @param[in]     att    per attached stream, given rate (NATT)
/// @param[out]    ldsum  per stage, total molar liquid draw (NST)
/// @param[out]    vdsum  per stage, total molar vapour draw (NST)
/// @param[out]    botlm  per section, molar BOTL net of the bottom side stream (NSECT)
/// @param[in,out] toplm  per section, molar TOPL (NSECT)
/// @param[out]    lstgm  per stage, molar LSTG, RMISS when not given (NST)
/// @param[out]    vstgm  per stage, molar VSTG (NST)
/// @param[out]    attm   per attached stream, molar rate, RMISS when not given (NATT)
/// @param[in]     b_ldraw, b_vdraw  basis codes of the stage draws, one per stage (NST)
/// @param[in]     b_botl, b_topl, b_lstg, b_vstg, b_att  basis codes
/// @param[in]     istg   stage of each attached stream (NATT)
/// @param[in]     ikind  kind of each attached stream: 3 liquid draw, 4 vapour draw (NATT)
/// @param[in]     vftop  vapour fraction of the top product, given basis
/// @param[in]     rtop   ratio of stage-1 liquid to top product, given basis
/// @param[in,out] rdv    molar vapour fraction of the top product
/// @param[in,out] rtopm  molar top ratio
/// @param[in]     b_vftop, b_rtop  basis codes of VFTOP and RTOP
/// @param[in]     othr   side streams of the section ends (NC + 2, NSECT, 2): rows 1..NC
///                       a composition, row NC+1 a molar flow
/// @param         wk     scratch (NC, not used)
/// @param[in]     topp   per section, top product (NSECT)
/// @param[in]     b_topp basis code per section (NSECT)
/// @param[in,out] toppm  per section, molar TOPP net of the top side stream (NSECT)
/// @param[in]     nrat   number of ratio specifications
/// @param[in]     b_rat  basis code per ratio (NRAT)
/// @param[in]     rph1, rph2  phase of stream 1 and 2 of each ratio: 0 liquid, else vapour (NRAT)
/// @param[in]     rst1   stage of stream 1 (NRAT)
/// @param[in]     rst2   stage of stream 2; then the stages of the ratio estimates (NRAT + NVL)
/// @param[in]     rat    ratio, given basis (NRAT)
/// @param[in,out] ratm   molar ratio; then the ratio estimates (NRAT + NVL)
/// @param[in]     novf   1 = leave RDV alone
/// @param[in]     eston  with EST2, enables the ratio estimates
/// @param[in]     li, vi component liquid and vapour flows (NST, NC)
/// @param[in]     est2   with ESTON, enables the ratio estimates
/// @param[in]     nvl    number of ratio estimates
/// @param[in]     est3   with EST4(1) > 1, enables the stage-1 liquid total
/// @param[in]     est4   see EST3
/// @param[out]    fl     per stage, molar LDRAW (NST)
/// @param[out]    fv     per stage, molar VDRAW (NST)
/// @param[in]     ltake  per stage, 2 holds the liquid draw apart (NST)
/// @param[in]     vtake  per stage, 2 holds the vapour draw apart (NST)
/// @param         -      (not read)
/// @param[in]     kwf    per stage, column of ZWF with its water-free liquid, or 0 (NST)
/// @param[in]     zwf    water-free liquid compositions, NC rows per column
/// @param[in]     wfcomp composition of the top liquid without free water (NC)
void DU_INIMFR(const std::int64_t& nsect, const std::int64_t& nst, const std::int64_t& nc,
               const std::int64_t& natt, const std::int64_t* nstg, const std::int64_t* idx,
               const double* x, const double* y, const double* ldraw, const double* vdraw,
               const double* botl, const double* topl, const double* lstg, const double* vstg,
               const double* att, double* ldsum, double* vdsum, double* botlm, double* toplm,
               double* lstgm, double* vstgm, double* attm, const std::int64_t* b_ldraw,
               const std::int64_t* b_vdraw, const std::int64_t& b_botl,
               const std::int64_t& b_topl, const std::int64_t& b_lstg,
               const std::int64_t& b_vstg, const std::int64_t& b_att, const std::int64_t* istg,
               const std::int64_t* ikind, const double& vftop, const double& rtop, double& rdv,
               double& rtopm, const std::int64_t& b_vftop, const std::int64_t& b_rtop,
               const double* othr, double* wk, const double* topp, const std::int64_t* b_topp,
               double* toppm, const std::int64_t& nrat, const std::int64_t* b_rat,
               const std::int64_t* rph1, const std::int64_t* rph2, const std::int64_t* rst1,
               const std::int64_t* rst2, const double* rat, double* ratm,
               const std::int64_t& novf, const std::int64_t& eston, const double* li,
               const double* vi, const std::int64_t& est2, const std::int64_t& nvl,
               const std::int64_t& est3, const std::int64_t* est4, double* fl, double* fv,
               const std::int64_t* ltake, const std::int64_t* vtake, const void* unused63,
               const std::int64_t* kwf, const double* zwf, const double* wfcomp);

}  // extern "C"
