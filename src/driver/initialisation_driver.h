// The initialisation driver: prepares a column for the inside-out solve.
//
// On a fresh start it completes or builds the temperature, flow and
// composition profiles with one of the profile initialisers, then runs the
// initialisation passes: model fit, flows on a mole basis, a Newton step on
// the stage energy balances, the pass-on ratios and draw fractions, the pack
// of the inside-loop vector and the component balances. A continuing call
// refreshes the free-water values and runs at most one pass. A negative
// column status (UU_MFRAC6 word 3) ends the call early.
//
// The driver's own scratch lies in the drivers' scratch regions of RW, IW and
// the 16-bit index array (driver/partition.h, initialisation_scratch).
//
// After its passes, when the column has side items and attached streams, the
// driver solves the streams flagged in the recode flags whose duty is given
// with their return temperature (code 4) or temperature change (code 5) in
// the form without the duty (codes 2 and 3); only those streams are recorded
// and turned back at the end of the solve (attached_spec_codes.h).
#pragma once

#include <cstdint>

#include "blocks/words.h"

extern "C" {

/// Initialisation driver of the column solve.
///
/// Arguments 1 to 66 are the solver driver's arguments 1 to 66 (an argument
/// marked "-" is not read here), 67 and 68 its arguments 69 and 70, and 69 to
/// 77 the feed description:
///  1 nsect, 2 nst, 3 nc, 4 nfr [in]; 5 [in] passed to the initialisers and
///  the component balances; 6 idx [in]; 7 [in] passed to the initialisers;
///  8 rw, 9 iw, 10 rw2, 11 iw2 [in,out] the work arrays; 12 [in,out] per-stage
///  integer lists in sections of NST (section 1 the fit's update flags,
///  2 to 5 the counts of the stage-attachment table); 13 [in,out] per-stage
///  flags in sections of NST (1 and 2 the known draws, 3 the stages without a
///  feed block); 14 nstg [in]; 15 [in,out] connection list of the component
///  balances; 16 rl, 17 rv, 18 wl, 19 wv, 20 uf [in,out]; 21 [in,out] work of
///  the component balances; 22 fc, 23 f [in,out]; 24 p [in]; 25 q [in,out];
///  26 [in,out] bottom-product rate of each section, mole basis; 27 s
///  [in,out]; 28 smin, 29 smax [in,out]; 30, 31 [in,out] relative stripping
///  factors and section base factors; 32 l, 33 v, 34 t [in,out]; 35 li, 36 vi,
///  37 x, 38 y, 39 alpha [in,out] (NST, NC); 40 [in] weights of the outside
///  error; 41 kb, 42 kba, 43 kbb, 44 hla, 45 hlb, 46 hva, 47 hvb, 48 tref
///  [in,out]; 49 xil [out]; 50-57 -; 58 [in,out] work of the component
///  balances; 59 [in,out] 16-bit index storage; 60, 61 -; 62 qsec [in] duty
///  of the last stage of each section of code 8; 63 xtop [out]; 64 ipass [in]
///  (1 = L and V are not filled from their given entries; 0 on a continuing
///  call = no pass); 65 opts [in] option sets; 66 igrp [out]; 67 [in] passed
///  to the end-temperature initialiser; 68 [in] passed to the model fit;
///  69 nfeed [in]; 70 flstg, 71 fvstg [in]; 72 fflow [in,out]; 73 fvf,
///  74 fhl, 75 fhv [in]; 76 fxl, 77 fxv [in] (NC, NFEED).
void DU_UDL09K(const std::int64_t& nsect, const std::int64_t& nst, const std::int64_t& nc,
               const std::int64_t& nfr, const std::int64_t& arg5, const std::int64_t* idx,
               const std::int64_t* arg7, double* rw, std::int64_t* iw, double* rw2,
               std::int64_t* iw2, std::int64_t* stage_lists, ducol::Logical* stage_flags,
               const std::int64_t* nstg, std::int64_t* arg15, double* rl, double* rv,
               double* wl, double* wv, double* uf, double* arg21, double* fc, double* f,
               double* p, double* q, double* arg26, double* s, double* smin, double* smax,
               double* arg30, double* arg31, double* l, double* v, double* t, double* li,
               double* vi, double* x, double* y, double* alpha, double* weights, double* kb,
               double* kba, double* kbb, double* hla, double* hlb, double* hva, double* hvb,
               double* tref, double* xil, const void* unused50, const void* unused51,
               const void* unused52, const void* unused53, const void* unused54,
               const void* unused55, const void* unused56, const void* unused57, double* arg58,
               std::int16_t* index16, const void* unused60, const void* unused61,
               double* qsec, double* xtop, const std::int64_t& ipass, std::int64_t* opts,
               std::int64_t* igrp, double* arg67, std::int64_t* arg68,
               const std::int64_t& nfeed, const std::int64_t* flstg, const std::int64_t* fvstg,
               double* fflow, const double* fvf, const double* fhl, const double* fhv,
               const double* fxl, const double* fxv);

}  // extern "C"

namespace ducol::driver {

/// Whether the initialisation passes end with a balance of the components:
/// not under the profile formulation, nor after the end-temperature
/// initialiser without the inlet-composition switch. After such a balance the
/// compositions have moved since the last pass formed the stripping factors
/// from its fit.
bool initialisation_ends_with_a_balance();

}  // namespace ducol::driver
