// The arguments that the solver driver and the initialisation driver share,
// gathered in one record so that the calls both drivers make (the model fit,
// the pack of the inside vector) are written once.
//
// The record holds the drivers' arguments 1 to 66 under their own names (an
// argument the drivers only pass on keeps its position in its name), the
// feed description, and the slices of the four work arrays that the
// partition words locate. Arguments that only the solver driver has are
// null in a record built by the initialisation driver.
#pragma once

#include <cstdint>

#include "blocks/words.h"
#include "common/views.h"
#include "models/column_fit.h"

namespace ducol::driver {

struct ColumnArguments {
    const std::int64_t* nsect;
    const std::int64_t* nst;
    const std::int64_t* nc;
    const std::int64_t* nfr;
    const std::int64_t* arg5;
    const std::int64_t* idx;
    const std::int64_t* arg7;
    double* rw;
    std::int64_t* iw;
    double* rw2;
    std::int64_t* iw2;
    std::int64_t* stage_lists;   // argument 12: per-stage integer lists in sections of NST
    Logical* stage_flags;        // argument 13: per-stage flags in sections of NST
    const std::int64_t* nstg;
    std::int64_t* arg15;
    double *rl, *rv, *wl, *wv, *uf;
    double* arg21;
    double *fc, *f, *p, *q;
    double* arg26;
    double *s, *smin, *smax;
    double *arg30, *arg31;
    double *l, *v, *t, *li, *vi, *x, *y, *alpha;
    double* weights;             // argument 40: weights of the outside error
    double *kb, *kba, *kbb, *hla, *hlb, *hva, *hvb, *tref;
    double* xil;
    double* arg58;
    std::int16_t* index16;       // argument 59
    double* per_stage_out;       // argument 60 (solver driver only)
    double* qsec;                // argument 62
    double* xtop;
    const std::int64_t* ipass;
    std::int64_t* opts;
    std::int64_t* igrp;
    double* arg69;               // solver driver argument 69
    std::int64_t* arg70;         // solver driver argument 70
    // The feed description.
    const std::int64_t* nfeed;
    const std::int64_t *flstg, *fvstg;
    double* fflow;
    const double *fvf, *fhl, *fhv, *fxl, *fxv;

    Index stages() const { return *nst; }
    Index components() const { return *nc; }
    Index sections() const { return *nsect; }

    // Element `start` of a work array and the vector that begins there.
    double* rw_at(std::int64_t start) const { return rw + (start - 1); }
    std::int64_t* iw_at(std::int64_t start) const { return iw + (start - 1); }
    double* rw2_at(std::int64_t start) const { return rw2 + (start - 1); }
    std::int64_t* iw2_at(std::int64_t start) const { return iw2 + (start - 1); }
    // Section k (from 1) of the per-stage arrays 12 and 13.
    std::int64_t* list_section(Index k) const { return stage_lists + (k - 1) * *nst; }
    Logical* flag_section(Index k) const { return stage_flags + (k - 1) * *nst; }
};

// The model fit of a pass or of the start of a solve: the column's models
// fitted to its current profiles. R1 .. R10 are ten NC-long work vectors;
// nspl is the word that keeps the number of split stages between fits;
// measures, when not null, is the solve's record of what the fits measure.
void fit_models(const ColumnArguments& a, double* const r[10], std::int64_t& nspl,
                FitMeasures* measures = nullptr);

// Packs (pack true) or unpacks the inside-loop vector XIL from or into the
// stage variables.
void pack_inside_vector(const ColumnArguments& a, bool pack);

// The value that each attached stream's spec code selects, into
// value(NATT): its duty for codes 1 and 4 and above, its return temperature
// for code 2, its temperature change for code 3; other codes leave the entry.
void select_attached_values(const ColumnArguments& a, double* value);

// XTOP: the stage-1 liquid composition, with the free water decanted at the
// head when free water is present and the water model is given.
void set_top_liquid(const ColumnArguments& a);

}  // namespace ducol::driver
