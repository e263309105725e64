// Component split fractions: how each component's total outlet flow divides
// among a block's outlet streams, and the report section that shows them.
//
// SF(NC, NOUT) holds one row per engine component number and one column per
// outlet stream; RMISS marks a fraction that was not computed.
#pragma once

#include <cstdint>

extern "C" {

/// The split fractions of the listed components over the outlets. Every
/// element of SF is set to RMISS first; a listed component whose total flow
/// over the outlets taken is above the zero tolerance gets, in each such
/// outlet, its share of that total (exactly 0 when the share is not above the
/// tolerance).
///
/// @param[in]  nc    leading dimension of SF (number of components)
/// @param[in]  ncl   number of listed components
/// @param[in]  nout  number of outlet streams
/// @param      -     (not read)
/// @param[in]  idx   listed component numbers (NCL)
/// @param[in]  ld    leading dimension of LOC
/// @param[in]  loc   row 1: data-area location of each outlet's first component flow (LD, NOUT)
/// @param[in]  flag  IMISS leaves the outlet out (NOUT)
/// @param[out] sf    split fractions (NC, NOUT)
void DU_SPLFRC(const std::int64_t& nc, const std::int64_t& ncl, const std::int64_t& nout,
               const std::int64_t& unused4, const std::int64_t* idx, const std::int64_t& ld,
               const std::int64_t* loc, const std::int64_t* flag, double* sf);

/// G = F with every row divided by its sum; a row that sums to 0 gives a row
/// of zeros. Nothing is done when N < 1 or M < 1.
///
/// @param[in]  n  rows (also the leading dimension)
/// @param[in]  m  columns
/// @param      -  (not read)
/// @param[in]  f  (N, M)
/// @param[out] g  (N, M)
void DU_SPFTAR(const std::int64_t& n, const std::int64_t& m, const std::int64_t& unused3,
               const double* f, double* g);

/// The stream's word for the block model's split-fraction set-up.
///
/// @param[in]  stream  stream reference, handed to SHS_LOCATS
/// @param[out] out     (2): -IMISS, then word 20 of the stream's record (IMISS
///                     when the stream is unknown)
void DU_SPPSET(const std::int64_t& stream, std::int64_t* out);

/// Writes the report section "COMPONENT SPLIT FRACTIONS" on UNIT for the
/// outlets that have data, in bands of four outlets, each band in chunks of
/// as many component rows as fit on the page.
///
/// @param[in,out] nout   number of outlets; on return the number that have data
/// @param         -      (not read)
/// @param[in]     unit   report unit (4-byte integer)
/// @param         -, -   (not read)
/// @param[in]     sids   stream number of each outlet (NOUT)
/// @param[in]     idx    components to report, in order (NCL)
/// @param[in]     nc     leading dimension of SF
/// @param[in]     ncl    number of components to report
/// @param[in]     tmode  2: four-star title without banner; else banner and three-star title
/// @param[in]     sf     split fractions (NC, NOUT)
/// @param[out]    keep   the outlets that have data, in order (NOUT)
void DU_SPTRPT(std::int64_t& nout, const std::int64_t& unused2, const std::int32_t& unit,
               const std::int64_t& unused4, const std::int64_t& unused5, const std::int64_t* sids,
               const std::int64_t* idx, const std::int64_t& nc, const std::int64_t& ncl,
               const std::int64_t& tmode, const double* sf, std::int64_t* keep);

}  // extern "C"
