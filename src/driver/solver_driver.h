// The inside-out solver driver of the interlinked multi-column column and of
// the petroleum column with furnace.
//
// One call solves the column: it initialises the profiles (DU_UDL09K), fits
// the approximate models and runs the outside loop. Each outside iteration
// runs the inside loop on the inside-loop vector XIL (perturbation Jacobian,
// then bounded Broyden steps, or the numerical service's nonlinear solver),
// optionally rates the trays and packings, refits the models, tests for
// convergence and steps the outside-loop vector XOL. At the end it evaluates
// the side items once more, dumps the profiles on request and, with the
// nonlinear solver, checks the pass-on ratios. The result is the updated
// profiles and the column status word UU_MFRAC6 word 3:
//   0 converged; -1 initialisation failed; -3 not converged; -4 stagnation,
//   a bound left at the end or a pass-on ratio out of range; -5 the energy
//   step's factorisation failed; -6 inside-loop divergence; -7, -8 product
//   split failures; -9 the RDV iteration failed; -11 an inside equation
//   insensitive to all variables; -12 the balances did not converge; -14 a
//   design spec or side item without value; -9998 stop requested.
//
// Every solve starts from a clean driver state: the saved words of an
// earlier solve in the same process (the Broyden switch and run, the
// quasi-Newton step, the divergence and stagnation counters) are reset at
// set-up. Not reentrant: one column solve at a time.
#pragma once

#include <cstdint>
#include <functional>

#include "blocks/words.h"

extern "C" {

/// Solver driver of the column solve.
///
/// Arguments 1 to 48 as DU_UDL09K's (initialisation_driver.h); then
/// 49 xil (NIL), 50 xol, 51 xold (NOL), 52 fil, 53 filold (NIL), 54 fol,
/// 55 fold (NOL), 56 dxil (NIL), 57 hinv (NIL, NIL) [in,out]; 58 [in,out]
/// work of the component balances; 59 [in,out] 16-bit index storage;
/// 60 [out] per-stage values of the model refit; 61 [in] passed to the
/// initialisation driver; 62 qsec [in]; 63 xtop [out] (NC); 64 ipass [in];
/// 65 opts [in]; 66 igrp [in,out] (NIL); 67 flrec [in] flash record of the
/// return conditions; 68 psave [out] the pressures at entry (NST); 69, 70
/// [in] passed to the initialisation driver (70 also to the model fits);
/// 71 stopw [in] two words copied to DMS_MAXWRK words 3 and 4 on a stop
/// request; 72 -; 73 xlb, 74 xub, 75 xbase [in,out] (NIL) bounds and base
/// of the inside variables; 76-78 [in,out] work of the nonlinear solver;
/// 79 fhcold [out] (NST); 80 specerr [out] (11 words) failed side items;
/// 81 ftab [in] fill the feed table of the stage hydraulics.
void DU_UDL09M(
    const std::int64_t& nsect, const std::int64_t& nst, const std::int64_t& nc,
    const std::int64_t& nfr, const std::int64_t& arg5, const std::int64_t* idx,
    const std::int64_t* arg7, double* rw, std::int64_t* iw, double* rw2, std::int64_t* iw2,
    std::int64_t* stage_lists, ducol::Logical* stage_flags, const std::int64_t* nstg,
    std::int64_t* arg15, double* rl, double* rv, double* wl, double* wv, double* uf,
    double* arg21, double* fc, double* f, double* p, double* q, double* arg26, double* s,
    double* smin, double* smax, double* arg30, double* arg31, double* l, double* v, double* t,
    double* li, double* vi, double* x, double* y, double* alpha, double* weights, double* kb,
    double* kba, double* kbb, double* hla, double* hlb, double* hva, double* hvb, double* tref,
    double* xil, double* xol, double* xold, double* fil, double* filold, double* fol,
    double* fold, double* dxil, double* hinv, double* arg58, std::int16_t* index16,
    double* per_stage, const void* arg61, double* qsec, double* xtop, const std::int64_t& ipass,
    std::int64_t* opts, std::int64_t* igrp, std::int64_t* flrec, double* psave, double* arg69,
    std::int64_t* arg70, const ducol::Word* stopw, const void* unused72, double* xlb,
    double* xub, double* xbase, double* work76, double* work77, double* work78, double* fhcold,
    std::int64_t* specerr, const ducol::Logical& ftab);

}  // extern "C"

namespace ducol {

// A look at every inside Jacobian as soon as its last column is stored, for
// the tests that hold it against differences of full evaluations.
struct InsideJacobianProbe {
    std::int64_t nil;
    const double* jacobian;    // (NIL, NIL): the Jacobian, or its inverse when `inverted`
    bool inverted;             // the bounded Broyden step has inverted it
    const double* xil;         // the point it was built at (NIL)
    const double* fil;         // the functions there (NIL)
    // The step the Jacobian took for column k (1-based).
    std::function<double(std::int64_t k)> step;
    // FIL (NIL) at a point XIL (NIL) by a full pass: every balance solved and
    // every enthalpy evaluated, nothing taken from the Jacobian's base pass.
    std::function<void(const double* xil, double* fil)> evaluate;
};
// Called with every inside Jacobian of the solves that follow; an empty
// function stops it. The driver's vectors are as they were once it returns.
void set_inside_jacobian_probe(std::function<void(const InsideJacobianProbe&)> probe);

}  // namespace ducol
