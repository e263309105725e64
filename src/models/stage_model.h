// The local models of a stage and their evaluation.
//
// The inside loop does not call rigorous thermodynamics for every stage
// evaluation. Each stage carries two local models whose parameters the stage
// fits set from rigorous properties:
//
//   K-value model at absolute temperature T:
//     ln Kb(T) = KBA(j) + KBB(j) (1/T - 1/TREF(j)),   K(i) = ALPHA(j, i) Kb
//   enthalpy model of a stream with mole fractions z in slot s:
//     molar departure = MW(z) (A(s) + B(s) (T - TREF(j)))
//     with A, B = HLA, HLB (liquid) or HVA, HVB (vapour), MW(z) = sum z(i) MW(IDX(i)),
//     molar enthalpy = departure + sum z(i) HIG(i).
//
// Slots 1 to NSTG of the enthalpy parameters are the stages, NSTG + m attached
// stream m, NSTG + NATT + k the head liquid of section k. TREF has stage
// entries only.
//
// A stage evaluated from its vapour component flows VI(j, .):
//   V = sum VI(j, i),  S = sum VI(j, i) / ALPHA(j, i),
//   Y(j, i) = VI(j, i) / V,  X(j, i) = (VI(j, i) / ALPHA(j, i)) / S,
//   Kb = S / V, the base K-value at which the liquid mole fractions sum to 1.
#pragma once

#include <cmath>
#include <cstdint>

#include "blocks/words.h"

namespace ducol {

// The base K-value of the model at absolute temperature t.
double base_k_value(double kba, double kbb, double tref, double t);

// The base K-value at which the temperature rule changes from the exact
// inversion to the tangent: the model's value at T = 2 TREF.
double switch_base_k_value(double kba, double kbb, double tref);

// The temperature rule: the stage temperature at which the K-value model
// (kba, kbb, tref) gives the base K-value kb, and dT/dKb there.
//
// Where the exact inversion
//   T = 1 / (1/TREF + (ln Kb - KBA) / KBB),  dT/dKb = -T^2 / (KBB Kb)
// gives T below 2 TREF (1/T above 1 / (2 TREF)), it is used. Otherwise T
// follows the tangent of ln Kb against T at T = 2 TREF,
//   G = -KBB / (2 TREF)^2,  T = TREF + (ln Kb - (KBA - KBB / (4 TREF))) / G,
//   dT/dKb = 1 / (Kb G),
// so that T grows linearly with ln Kb instead of running to infinity as 1/T
// approaches 0. The two branches meet at T = 2 TREF, at the switch value of
// Kb. The choice holds for both signs of KBB: with KBB < 0 the exact branch
// is Kb below the switch value, with KBB > 0 (Kb falling as T rises) it is
// Kb above it.
//
// A model that cannot be inverted (KBB = 0, TREF not positive, Kb not
// positive, or any of them not finite) leaves t as it is, sets dtdkb to 0 and
// returns false.
// Inline: the inside passes invert every stage's model in every pass.
inline bool temperature_from_base_k(double kb, double kba, double kbb, double tref, double& t,
                                    double& dtdkb) {
    if (!(kb > 0.0) || !std::isfinite(kb) || kbb == 0.0 || !std::isfinite(kbb) ||
        !(tref > 0.0) || !std::isfinite(tref) || !std::isfinite(kba)) {
        dtdkb = 0.0;
        return false;
    }
    const double lnkb = std::log(kb);
    // 1/T of the exact inversion. The branch is chosen on it rather than on
    // Kb, so that the choice does not depend on the sign of KBB: Kb rises
    // with T when KBB < 0 and falls when KBB > 0, but 1/T > 1/(2 TREF) means
    // T < 2 TREF either way.
    const double inverse_t = 1.0 / tref + (lnkb - kba) / kbb;
    if (inverse_t > 0.5 / tref) {
        t = 1.0 / inverse_t;
        dtdkb = t * t / (-(kbb * kb));
    } else {
        const double g = -kbb / ((2.0 * tref) * (2.0 * tref));
        t = tref + (lnkb - (kba - 0.5 * kbb / (2.0 * tref))) / g;
        dtdkb = 1.0 / (kb * g);
    }
    return true;
}

// True when the temperature of stage j is given rather than computed from its
// base K-value: stage 1 with a stage-1 temperature target (DU_MFRAC7), or any
// stage whose entry in the fixed-temperature vector of the work region
// (DU_MFRC22) holds a value.
bool stage_temperature_fixed(std::int64_t j);

// Evaluates stage J from its vapour component flows (arguments 1 to 20 as
// below): V, S, rows J of X and Y, and, unless the stage temperature is fixed,
// KB(J), T(J) and DTDKB by the temperature rule; then the ideal-gas
// enthalpies of the components at T(J), with their temperature derivatives
// when the temperature was computed.
//
// @param[in]     j      the stage
// @param[in]     ld     leading dimension of the stage-by-component matrices (NSTG)
// @param[in]     nc     number of components
// @param[in]     vi     vapour component flows (ld, nc)
// @param         -      (not read)
// @param[in]     kba    KBA of each stage
// @param[in]     kbb    KBB of each stage
// @param[in]     tref   TREF of each stage
// @param[in]     alpha  relative volatilities (ld, nc)
// @param[out]    v      vapour flow of stage J
// @param[out]    s      sum of VI(J, i) / ALPHA(J, i)
// @param[out]    x      liquid mole fractions (ld, nc), row J
// @param[out]    y      vapour mole fractions (ld, nc), row J
// @param[in,out] kb     base K-value of each stage; element J written when the temperature is computed
// @param[in,out] t      stage temperatures; element J written when the temperature is computed
// @param[out]    dtdkb  dT/dKb of stage J; 0 when the temperature is fixed
// @param[out]    hig    ideal-gas enthalpy of each component at the evaluation temperature (nc)
// @param[out]    dhig   their temperature derivatives (nc); 0 unless computed
// @param         -      (not read)
// @param[in]     idx    engine component number of each component (nc)
//
// A stage without vapour (V = 0), or whose liquid sum S is not positive,
// keeps rows J of X and Y, KB(J) and T(J), and gets DTDKB = 0; so does a
// stage whose model cannot be inverted at its Kb.
void KBTMP1(const std::int64_t& j, const std::int64_t& ld, const std::int64_t& nc,
            const double* vi, const double* unused5, const double* kba, const double* kbb,
            const double* tref, const double* alpha, double& v, double& s, double* x, double* y,
            double* kb, double* t, double& dtdkb, double* hig, double* dhig,
            const double* unused19, const std::int64_t* idx);

// As KBTMP1 for the draw stage J of an attached stream, which also sets the
// stream's temperature TH and evaluates the ideal-gas enthalpies at TH.
// Arguments 1 to 20 as KBTMP1, then:
//
// @param[in]     lstg   the stream's temperature is the stage temperature
// @param[in]     lfix   the stream's temperature is TSPEC(ISPEC); the stage temperature is not computed
// @param[in]     ladd   the stream's temperature is the stage temperature plus TSPEC(ISPEC)
// @param[in]     tspec  temperatures or offsets of the attached streams
// @param[in]     ispec  the element of TSPEC that belongs to this stream
// @param[in,out] th     the stream's temperature; left as passed when none of LSTG, LFIX, LADD is set
void KBTMP2(const std::int64_t& j, const std::int64_t& ld, const std::int64_t& nc,
            const double* vi, const double* unused5, const double* kba, const double* kbb,
            const double* tref, const double* alpha, double& v, double& s, double* x, double* y,
            double* kb, double* t, double& dtdkb, double* hig, double* dhig,
            const double* unused19, const std::int64_t* idx, const Logical& lstg,
            const Logical& lfix, const Logical& ladd, const double* tspec,
            const std::int64_t& ispec, double& th);

// As KBTMP2 with two options of the draw stage's column section. Arguments 1
// to 26 as KBTMP2, then:
//
// @param[in] tgiven  a given temperature
// @param[in] dtapp   a temperature difference
// @param[in] ltgiv   the stage temperature is not computed and the stream's temperature is built on TGIVEN
// @param[in] lapp    the stream's temperature is built on the stage temperature less DTAPP (overrides LTGIV)
void KBTMP3(const std::int64_t& j, const std::int64_t& ld, const std::int64_t& nc,
            const double* vi, const double* unused5, const double* kba, const double* kbb,
            const double* tref, const double* alpha, double& v, double& s, double* x, double* y,
            double* kb, double* t, double& dtdkb, double* hig, double* dhig,
            const double* unused19, const std::int64_t* idx, const Logical& lstg,
            const Logical& lfix, const Logical& ladd, const double* tspec,
            const std::int64_t& ispec, double& th, const double& tgiven, const double& dtapp,
            const Logical& ltgiv, const Logical& lapp);

}  // namespace ducol

extern "C" {

/// The ideal-gas molar enthalpies of the components at T, for the energy
/// equations. Raises the property-service flag (PPBASE_PPFLAG word 1) for the
/// call and clears it afterwards.
///
/// @param[in]  t        temperature
/// @param[in]  nc       number of components
/// @param[in]  idx      engine component number of each component (nc)
/// @param[in]  option1  first property-option word (callers: UU_MFRAC6 word 2)
/// @param[in]  option2  second property-option word (callers: UU_MFRAC6 word 4)
/// @param[in]  request  request code of the property service (callers: 1)
/// @param[out] hig      ideal-gas enthalpy of each component at T (nc)
/// @param[out] dhig     the service's derivative output (callers: one scratch word)
/// @param      -        (not read; three arguments)
/// @param[out] status   status of the property service
void DU_IDLGMF(const double& t, const std::int64_t& nc, const std::int64_t* idx,
               const std::int64_t& option1, const std::int64_t& option2,
               const std::int64_t& request, double* hig, double* dhig, const std::int64_t& unused9,
               const double* unused10, const double* unused11, std::int64_t& status);

}  // extern "C"
