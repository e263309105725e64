// The energy rows of an inside Jacobian's stripping-factor columns, formed as
// changes from the Jacobian's base pass.
//
// A stripping-factor column's pass takes its component flows from the base
// pass's held factors (request_held_balances) and its stage ideal-gas
// enthalpies from the base's by their held heat capacities
// (request_held_enthalpies). What EMBMFR then does for every column (the
// triplet list, the attachment walk, the relative enthalpies of every inflow
// from scratch) is the bulk of such a pass. On a column whose energy rows are
// the stage balances with their attached items and head-stage free water (no
// water draws, no subcooled head liquid, no design specifications, which
// read the duties the post-step forms), each row is instead its base value
// plus its change:
// every product of an enthalpy and a flow a(1) b(1) - a(0) b(0) is taken as
// (a(1) - a(0)) b(1) + a(0) (b(1) - b(0)), the departures' changes from the
// molar masses' and temperatures' changes, the ideal-gas enthalpies' from the
// held heat capacities as the linear pass takes them. The rows are the ones
// EMBMFR forms at the same flows to round-off, but the change is formed
// directly rather than as the difference of two rows of far larger terms.
// The attached items' and the free water's terms are few: they are evaluated
// whole at the pass's state and enter as their differences from the base's.
#pragma once

#include <cstdint>

#include "blocks/words.h"
#include "common/views.h"

namespace ducol {

// The arrays of one column that the energy rows read, as the solver driver
// hands them to EMBMFR.
struct EnergyChangeColumn {
    Index nstg = 0, nc = 0;
    const std::int64_t* nss = nullptr;     // stages per section (NSEC)
    const std::int64_t* sectyp = nullptr;  // section type codes (NSEC)
    const std::int64_t* iqcal = nullptr;   // stage has no energy row when non-zero (NSTG)
    const std::int64_t* idx = nullptr;     // engine component numbers (NC)
    const std::int64_t* iwd = nullptr;     // water draw of each stage (NSTG)
    const Logical* nofeed = nullptr;       // (NSTG)
    const Logical* kwl = nullptr;          // stage has a liquid side draw (NSTG)
    const Logical* kwv = nullptr;          // stage has a vapour side draw (NSTG)
    const double* f = nullptr;             // feed flow per stage (NSTG)
    const double* fc = nullptr;            // feed component flows (NC, feeds)
    const double* kb = nullptr;            // base K-value per stage (NSTG)
    const double* kba = nullptr;           // its model; kbb, tref likewise
    const double* kbb = nullptr;
    const double* tref = nullptr;
    const double* hla = nullptr;           // departure models, stage slots; hlb, hva, hvb
    const double* hlb = nullptr;
    const double* hva = nullptr;
    const double* hvb = nullptr;
    const double* x = nullptr;             // (NSTG, NC)
    const double* y = nullptr;             // (NSTG, NC)
    const double* l = nullptr;             // (NSTG)
    const double* v = nullptr;             // (NSTG)
    const double* rl = nullptr;            // (NSTG)
    const double* rv = nullptr;            // (NSTG)
    const std::int64_t* iwork = nullptr;   // the block model's work regions
    const double* rwork = nullptr;
    double* t = nullptr;                   // stage temperatures (NSTG), in and out
    double* wl = nullptr;                  // side draws (NSTG), written where KWL / KWV
    double* wv = nullptr;
    // The attached items (DU_MFRC10.attached_count of them), as EMBMFR reads
    // them: the items of each kind entering each stage, PTR, LIST and MAP
    // (common/attachments.h); per item its temperature kind, draw type,
    // recode flag, fraction, duty, temperature and temperature change; the
    // pass-on shares after the water draws (NSTG); the item flows FATT,
    // written.
    const std::int64_t* ncnt[4] = {};
    const std::int64_t* ptr = nullptr;
    const std::int64_t* list = nullptr;
    const std::int64_t* map = nullptr;
    const std::int64_t* kind = nullptr;
    const std::int64_t* dtype = nullptr;
    const std::int64_t* ispc = nullptr;
    const double* frac = nullptr;
    const double* qatt = nullptr;
    const double* ts = nullptr;
    const double* dts = nullptr;
    const double* rw = nullptr;
    double* fatt = nullptr;
};

// True when the column's energy rows are the ones this routine forms: the
// stage balances with the attached items entering them, the free water of
// the head stages and the items' duty-spec rows; no connections, no water
// draws, no subcooled head liquid, no design specifications, and not the
// profile formulation.
bool energy_changes_apply(const EnergyChangeColumn& c);

// At a Jacobian's base pass, after EMBMFR: holds the pass's flows,
// compositions, temperatures, departures and ideal-gas enthalpies, and the
// nfil energy rows it left in fil. Drops what was held when the column does
// not qualify (energy_changes_apply). hl, hv: the pass's departures (NSTG);
// hig its ideal-gas enthalpies (NC, NSTG + 1).
void hold_energy_base(const EnergyChangeColumn& c, const double* hl, const double* hv,
                      const double* hig, const double* fil, Index nfil);

// A stripping-factor column's pass after its balances: the stage
// temperatures from the base K-values, the side draws, the item flows, the
// top product's vapour fraction (word 2 of DU_MFRAC7) and the energy rows of
// fil, as their changes from the held base, their number in nfil (as EMBMFR
// leaves it). The terms of the attached items and of the head stages' free
// water are evaluated at the pass's state as EMBMFR evaluates them and
// enter as their differences from the base's; the duty-spec rows are formed
// as EMBMFR forms them.
// Returns false, with the temperatures, rows and nfil untouched, when no base of this column is held or a stage's
// temperature moved beyond the span of the held ideal-gas enthalpies: the
// caller then runs EMBMFR (which forms the same side draws).
bool energy_rows_from_base(const EnergyChangeColumn& c, double* fil, std::int64_t& nfil);

// The passes so far whose energy rows energy_rows_from_base formed.
std::int64_t energy_rows_from_base_passes();

}  // namespace ducol
