// The end-temperature initialiser: temperature and composition profiles of a
// column of one or more sections whose end stages have temperature estimates.
#pragma once

#include <cstdint>

#include "blocks/words.h"

extern "C" {

/// Builds the initial temperature and composition profiles from the given end
/// temperatures. With DU_MFRAC2(7) not 0 it estimates a missing second-stage
/// temperature, flashes the vapour of each stage below up the main section
/// (the combined feed at its bottom), places free water on the stages, and
/// carries compositions and temperatures to the attached one-stage sections
/// and side sections; with DU_MFRAC2(7) = 0 it makes no flash. Every gap is
/// then filled by the fill rule, and a stage left without a temperature or
/// composition sets the column status UU_MFRAC6(3) to -1 with a message. A
/// failed flash, or feeds that hold nothing but free water, set it to -1 and
/// return at once; a flash warning is reported and the status left 0.
///
/// Feed column k of FEED belongs to the k-th stage, from the top, whose
/// NOFEED flag is clear. Section 1 (the main section) covers stages
/// 1 .. NSTG(1); the stage-attachment table is that of common/attachments.h.
///
/// @param[in]     nsect  number of sections
/// @param[in]     nst    number of stages
/// @param[in]     nc     number of components
/// @param[in]     nfeed  number of feed columns
/// @param[in]     n1     number of attached items
/// @param[in]     idxf   engine component numbers of the flashes (NC)
/// @param[in]     opts   property option set (6)
/// @param[in]     nstg   stages per section (NSECT)
/// @param[in]     flg1   bit 0 set: the stage is flashed (NST)
/// @param[in]     flg2   bit 0 set: the stage is flashed (NST)
/// @param[in]     feed   feed component flows (NC, NFEED)
/// @param[in,out] t      stage temperatures, RMISS = not given (NST)
/// @param[in]     p      stage pressures (NST)
/// @param[out]    tout   copy of the final T (NST)
/// @param[in,out] x      liquid mole fractions, X(s, 1) = RMISS: stage not initialised (NST, NC)
/// @param[in,out] y      vapour mole fractions (NST, NC)
/// @param[out]    xf     liquid of the latest flash (NC)
/// @param[out]    yf     normalised combined feed, then the vapour of the latest flash (NC)
/// @param[out]    zf     combined feed component flows, free water left out (NC)
/// @param[out]    zw2    set to 0 (NC)
/// @param[in]     btarget  bottoms target of each section, RMISS = none (NSECT); may be null
/// @param[in]     bbasis   their bases: 2 molar, 1 mass, negative a start value (NSECT); may be null
/// @param         -      (argument 23, not read)
/// @param[in]     ncnt1..ncnt4, ptr, list, map  the stage-attachment table
/// @param         zw     work: feed of each flash (NC)
/// @param[in]     nofeed bit 0 clear: the stage has a feed (NST)
/// @param[in]     dtarget  top product target of the main section (1), RMISS = none; may be null
/// @param[in]     dbasis   its basis, as bbasis (1); may be null
/// @param[in]     scode  section codes; code 8 side sections pass temperatures on (NSECT)
/// @param[in]     sq     per-stage value tested for 0 at the ends of code-8 sections (NST)
/// @param[in]     small  threshold word of the free-water estimate and the second stage: the
///                       top product's vapour fraction; from 0.9 up, with the reflux ratio
///                       DU_MFRAC7(8) and a molar top product or bottoms rate, stage 2 is put
///                       at the dew point of the top product with its reflux
/// @param[in,out] fwest  free-water flow estimate
/// @param[in]     mark   per-stage marker, > 0 marks a stage (NST)
/// @param         fwork  flash work area (3 NC + 2 (NC + 8)^2 + 11 NC + 36 reals)
/// @param[in]     wref   reference flow of the free-water test at stage 1
/// @param[in]     flpar  tolerance of the flashes
void DU_XYMFIN(const std::int64_t& nsect, const std::int64_t& nst, const std::int64_t& nc,
               const std::int64_t& nfeed, const std::int64_t& n1, const std::int64_t* idxf,
               const std::int64_t* opts, const std::int64_t* nstg, const ducol::Logical* flg1,
               const ducol::Logical* flg2, const double* feed, double* t, const double* p,
               double* tout, double* x, double* y, double* xf, double* yf, double* zf,
               double* zw2, const double* btarget, const std::int64_t* bbasis, const void* unused23,
               const std::int64_t* ncnt1, const std::int64_t* ncnt2, const std::int64_t* ncnt3,
               const std::int64_t* ncnt4, const std::int64_t* ptr, const std::int64_t* list,
               const std::int64_t* map, double* zw, const ducol::Logical* nofeed,
               const double* dtarget, const std::int64_t* dbasis, const std::int64_t* scode,
               const double* sq, const double& small, double& fwest, const std::int64_t* mark,
               double* fwork, const double& wref, const double& flpar);

}  // extern "C"
