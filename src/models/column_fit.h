// The fits of a whole column's local models: the initial fit before the
// outside loop, the refit with its outside-loop error in every outside
// iteration, and the refit of the profile formulation.
//
// All three run one fit engine (column_fit.cpp); what sets them apart is one
// row each of its rule table there.
//
// What a call fits:
//   - every stage: KB, KBA, KBB, ALPHA and the stage slots of HLA, HLB, HVA,
//     HVB, by DU_KHPARM, or by KHPAR1 in the profile formulation and on
//     stages whose liquid the free-water split divides into two liquids;
//   - slot NSTG + L of every attached stream L that leaves at a temperature
//     of its own (kinds 2 to 5), from the departures at that temperature and
//     one degree above;
//   - slot NSTG + NATT + k of every section k whose head liquid has a
//     temperature spec, fitted at the temperature at which the
//     energy equations evaluate it (TSEC(k), or the head stage's temperature
//     less DTSEC(k)) and referred to TREF(1), as they refer it;
//   - for section 1 in free-water mode, the head-liquid water enthalpy and
//     water-solubility models of DU_MFRC12.
// Traces go to the diagnostic file by the print levels of TPSR_MFRAC4.
//
// Array shapes: stage-by-component matrices (X, Y, ALPHA) are (NSTG, NC);
// component-by-stage matrices (KBW, efficiencies, the organic-liquid
// volatilities) (NC, NSTG); option sets (6, NSTG); HLA, HLB, HVA, HVB have
// NSTG + NATT + NSEC slots; the second-liquid slot vectors and XORGS have
// one entry or column per second-liquid slot MSPL.
//
// A column without stages or components is not fitted: the call only resets
// the words it resets on entry.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ducol {

/// The scale of an enthalpy-model change in the refit's change terms (per
/// mass): the old value, or 1e5 where it is smaller.
double enthalpy_scale(double v);

/// The temperature slopes of the volatilities, d ln ALPHA(j, i) / d(1/T) at
/// the stage's current composition: `slope` is stage-major (NC per stage), 0
/// where not measured (two liquids, free water on stage 1, component
/// efficiencies); `temperature` the stage temperature each stage was fitted at.
struct VolatilitySlopes {
    std::span<const double> slope, temperature;
};

/// What the initial fit (SMODIN) and the outside refit (SMODUP) measure
/// besides the models they fit, into a record their caller owns and hands
/// to every fit of one solve. The initial fit starts it afresh; a stage the
/// refit froze keeps its last fit's values. A fit called without a record
/// measures nothing.
/// Fractions below it are not measured for equilibrium (FitMeasures).
inline constexpr double kEquilibriumTrace = 1.0e-6;

/// The share of the way to the next stage's liquid that a fit moves a
/// stage's liquid to measure how its K-values move with it, and the least
/// summed difference of the two liquids measured.
inline constexpr double kLiquidProbeShare = 1.0e-2;
inline constexpr double kLeastLiquidApart = 1.0e-6;

struct FitMeasures {
    /// Each stage's sum of rigorous K-values times liquid mole fractions at
    /// its temperature (stage order), from the K-values the last outside
    /// refit fitted: 1 on a stage at its bubble point. NaN where the refit
    /// does not measure it (two liquids, free water, component efficiencies)
    /// and after the initial fit.
    std::vector<double> bubble_sums;
    /// Each stage's largest |ln(K_i x_i / y_i)| over the components whose
    /// liquid and vapour fractions (each phase's fractions normalised to sum
    /// to 1) are both above kEquilibriumTrace, from the same K-values and on
    /// the same stages as `bubble_sums` (NaN elsewhere): 0 on a stage whose
    /// every component is at equilibrium. A component that is scarce on a
    /// stage weighs little in the stage's change, so its volatility can stay
    /// far from the rigorous one while the outside error meets the tolerance
    /// and the bubble sum, which it hardly moves, is 1.
    std::vector<double> equilibrium_misfits;
    /// Each stage's temperature and liquid mole fractions as its last fit
    /// took them (stage-major, NC + 1 per stage: T, then X): a stage the
    /// refit froze is refitted once it has moved from them.
    std::vector<double> fitted_states;
    /// The last fit's volatility slopes (stage-major) and the stage
    /// temperatures they were fitted at; see VolatilitySlopes.
    std::vector<double> alpha_slopes, alpha_slope_temperatures;
    /// The last fit's measure of how each stage's K-values move with its
    /// liquid (stage-major, NC per stage): the small move of the liquid it
    /// was measured along (kLiquidProbeShare of the way to the next stage's
    /// liquid) and each ln K's change along it, at the stage's temperature
    /// and vapour. 0 where not measured (where the volatility slopes are
    /// not, and on a stage whose liquid is the next one's); the changes
    /// also 0 while they are still to be taken (composition_pending).
    std::vector<double> alpha_composition_moves, alpha_composition_changes;
    /// With three components, the same along a second move: toward the
    /// stage's other neighbour's liquid (the stage below; the third stage
    /// for the top stage, the last but two for the bottom one), less its
    /// part along the first move. The two moves span every move of a
    /// three-component liquid, so the measure is whole, as a binary's one
    /// move is (a front that piles a middle component up on its stage moves
    /// the liquid off the first move). 0 where not measured.
    std::vector<double> alpha_composition_moves2, alpha_composition_changes2;
    /// Whether the fits take that measure (two property calls a stage, three
    /// with a second move): the solve turns it off once it no longer reads
    /// it.
    bool measure_composition = true;
    /// Where the fit takes that measure, it keeps the states it is taken at
    /// and leaves the changes to take_composition_changes: the solve reads
    /// them only for stages whose inside liquid moved along the measured
    /// move, and on a column without a travelling front few stages' do
    /// (none, or a few in some outside iterations). Stage-major: T, P, the
    /// liquid, the moved liquid and the liquid moved along the second move
    /// (3 NC + 2 per stage); the stage's option set (6 per stage); 1 while a
    /// stage's changes are still to be taken.
    std::vector<double> composition_probes;
    std::vector<std::int64_t> composition_probe_options;
    std::vector<unsigned char> composition_pending;

    /// Takes stage j's (1-based) changes of ln K along its measured moves,
    /// if they are still to be taken: the rigorous liquid fugacity
    /// coefficients at the kept liquid and moved liquids, `idx` the engine
    /// component numbers the fit used. Where a call fails or a ratio is not
    /// finite, the stage counts as not measured (its moves and changes 0);
    /// where only the second move's does, the stage keeps the first.
    void take_composition_changes(std::int64_t j, std::int64_t nc, const std::int64_t* idx);

    VolatilitySlopes volatility_slopes() const { return {alpha_slopes, alpha_slope_temperatures}; }
};

/// The temperature slopes of a stage's volatilities, d ln ALPHA_i / d(1/T):
/// each component's d ln K_i / d(1/T) = -T^2 dK_i/dT / K_i less the base
/// K-value's, the `weights`' mean of them (weights normalised to 1, as the
/// fit's current-composition weights are). 0 for a component without a
/// positive K-value, and where the slope is not finite.
void volatility_temperature_slopes(std::int64_t nc, const double* k, const double* dk,
                                   const double* weights, double t, double* slope);

/// Initial fit of the column's local models at its current profiles.
///
///  1 nc [in], 2 nstg [in]
///  3 p [in]          stage pressures (nstg)
///  4 t [in]          stage temperatures (nstg)
///  5 tref [in]       reference temperatures (nstg)
///  6 x [in], 7 y [in]  liquid and vapour mole fractions (nstg, nc)
///  8 idx [in]        engine component numbers (nc)
///  9 optsets [in]    option sets (6, nstg); word 6 of stage 1's set is 3 during one call, then restored
/// 10 alpha [out]     (nstg, nc)
/// 11 hla, 12 hlb, 13 hva, 14 hvb [out]  enthalpy-departure parameters (slots)
/// 15 mflag [out]     update flag of each stage, set to 0
/// 16 kb, 17 kba, 18 kbb [out]  (nstg)
/// 19 kbw [out]       weights of the base K-value fit (nc, nstg)
/// 20 kwork, 21 awork, 22 xj, 23 yj  work (nc): K-values, volatilities, compositions of the property calls
/// 24 natt [in]       number of attached streams
/// 25 kind [in]       temperature kind of each stream (natt): 1 none of its own, 2 and 4 TS, 3 and 5 T + DTS
/// 26 ts, 27 dts [in] the streams' own temperatures and offsets (natt)
/// 28 jstr [in]       draw stage of each stream (natt)
/// 29 iphs [in]       phase of each stream (natt): 1 vapour, other liquid
/// 30 phil, 31 phiv, 32 dk, 33 dphil, 34 dphiv  work (nc): the fits' per-component results
/// 35 nsec [in], 36 nss [in]  sections and their stage counts
/// 37 tsec, 38 dtsec [in]  head-liquid temperature and subcooling of each section (RMISS = none)
/// 39 -               (not read)
/// 40 xsec1 [in]      liquid composition of section 1's head liquid (nc)
/// 41 -               (not read)
/// 42 eff [in]        component efficiencies (nc, nstg)
/// 43 xorgs [in,out]  organic-liquid composition of each second-liquid slot (nc, slots)
/// 44 beta [out]      organic fraction of each stage's liquid (nstg)
/// 45 mspl [in]       second-liquid slot of each stage, 0 = none (nstg)
/// 46 horg_a, 47 horg_b, 48 ln_sol, 49 zero [out]  two-liquid fit results per second-liquid slot
/// 50 water_share [out]  per second-liquid slot: BETA times the organic liquid's water over the liquid's
/// 51 xorg            work (nc): organic-liquid composition
/// 52 alpha_org [in,out]  volatilities over the organic liquid (nc, nstg)
/// 53 alpha_water [in,out]  volatility of free water (nstg)
/// 54 spl [out]       1 when the stage's liquid was split into two liquids (nstg)
/// 55 nspl [out]      number of stages with spl = 1
/// 56 wstg [in]       1 = split the stage's liquid for free water (nstg)
/// 57 nf [in]         number of feeds
/// 58-61 ncnt1..ncnt4, 62 ptr, 63 list [in]  the stage-attachment table
/// 64, 66             passed on to DU_YTOCMF, which reads neither
/// 65 itemflow [in]   flow of each attached item
/// 67 fstage, 68 fflow, 69 fcomp, 70 ffactor [in]  the feeds
/// 71 sflow, 72 sfactor [in]  per-stage flow and factor of the inlet composition
/// 73 zin             work (nc): composition entering the stage
/// measures [out]     the solve's record of what the fit measures (FitMeasures);
///                    not one of the routine's own arguments, null for none
void SMODIN(const std::int64_t& nc, const std::int64_t& nstg, const double* p, const double* t,
            const double* tref, const double* x, const double* y, const std::int64_t* idx,
            std::int64_t* optsets, double* alpha, double* hla, double* hlb, double* hva,
            double* hvb, std::int64_t* mflag, double* kb, double* kba, double* kbb, double* kbw,
            double* kwork, double* awork, double* xj, double* yj, const std::int64_t& natt,
            const std::int64_t* kind, const double* ts, const double* dts,
            const std::int64_t* jstr, const std::int64_t* iphs, double* phil, double* phiv,
            double* dk, double* dphil, double* dphiv, const std::int64_t& nsec,
            const std::int64_t* nss, const double* tsec, const double* dtsec,
            const std::int64_t* unused39, const double* xsec1, const double* unused41,
            const double* eff, double* xorgs, double* beta, const std::int64_t* mspl,
            double* horg_a, double* horg_b, double* ln_sol, double* zero, double* water_share,
            double* xorg, double* alpha_org, double* alpha_water, std::int64_t* spl,
            std::int64_t& nspl, const std::int64_t* wstg, const std::int64_t& nf,
            const std::int64_t* ncnt1, const std::int64_t* ncnt2, const std::int64_t* ncnt3,
            const std::int64_t* ncnt4, const std::int64_t* ptr, const std::int64_t* list,
            const double* unused64, const double* itemflow, const double* unused66,
            const std::int64_t* fstage, const double* fflow, const double* fcomp,
            const double* ffactor, const double* sflow, const double* sfactor, double* zin,
            FitMeasures* measures = nullptr);

/// Refit of the column's local models in an outside iteration, with the
/// outside-loop error: the root-mean-square relative change of the refitted
/// models. Slopes are refitted only when DU_MFRAC2 word 3 is not 0. A stage
/// whose models moved by less than 10 TOL gets MFLAG 1, by less than 1e-5 TOL
/// MFLAG 2; a stage with MFLAG 2 is no longer refitted.
///
///  1 nc [in], 2 nstg [in]
///  3 -               (not read: the outside iteration count)
///  4 p, 5 t, 6 tref [in], 7 x, 8 y [in]  as SMODIN 3 to 7
///  9 kbw [in]        weights of the base K-value fit (nc, nstg), as SMODIN left them
/// 10 mflag [in,out]  update flag of each stage
/// 11 idx [in], 12 optsets [in]
/// 13 alpha [in,out], 14 kb [out], 15 kba [in,out], 16 kbb [in,out]
/// 17 hla, 18 hlb, 19 hva, 20 hvb [in,out]
/// 21 rmserr [out]    root-mean-square change of each refitted stage's models (nstg)
/// 22 error [out]     the outside-loop error
/// 23 xj, 24 yj, 25 kwork, 26 awork  work (nc)
/// 27 natt, 28 kind, 29 ts, 30 dts, 31 jstr, 32 iphs [in]  as SMODIN 24 to 29
/// 33 phil, 34 phiv, 35 dk, 36 dphil, 37 dphiv  work (nc)
/// 38 nsec, 39 nss, 40 tsec, 41 dtsec [in]
/// 42 -               (not read)
/// 43 xsec1 [in]
/// 44 -               (not read)
/// 45 eff [in], 46 xorgs [in,out], 47 beta [out], 48 mspl [in]
/// 49 horg_a, 50 horg_b, 51 ln_sol, 52 zero, 53 water_share [out]
/// 54 xorg            work (nc)
/// 55 alpha_org, 56 alpha_water [in,out]
/// 57 spl [in,out], 58 nspl [out]
/// 59 split_change [out]  set to 1 when a stage's spl differs from its value before the call
/// 60 wstg [in]
/// 61 scratch         work (nc)
/// 62 nf, 63-66 ncnt1..ncnt4, 67 ptr, 68 list, 69 -, 70 itemflow, 71 -,
/// 72 fstage, 73 fflow, 74 fcomp, 75 ffactor, 76 sflow, 77 sfactor [in]  as SMODIN 57 to 72
/// 78 zin             work (nc)
/// measures [in,out]  the solve's record of what the fit measures, as SMODIN's
void SMODUP(const std::int64_t& nc, const std::int64_t& nstg, const std::int64_t& unused3,
            const double* p, const double* t, const double* tref, const double* x,
            const double* y, double* kbw, std::int64_t* mflag, const std::int64_t* idx,
            std::int64_t* optsets, double* alpha, double* kb, double* kba, double* kbb,
            double* hla, double* hlb, double* hva, double* hvb, double* rmserr, double& error,
            double* xj, double* yj, double* kwork, double* awork, const std::int64_t& natt,
            const std::int64_t* kind, const double* ts, const double* dts,
            const std::int64_t* jstr, const std::int64_t* iphs, double* phil, double* phiv,
            double* dk, double* dphil, double* dphiv, const std::int64_t& nsec,
            const std::int64_t* nss, const double* tsec, const double* dtsec,
            const std::int64_t* unused42, const double* xsec1, const double* unused44,
            const double* eff, double* xorgs, double* beta, const std::int64_t* mspl,
            double* horg_a, double* horg_b, double* ln_sol, double* zero, double* water_share,
            double* xorg, double* alpha_org, double* alpha_water, std::int64_t* spl,
            std::int64_t& nspl, std::int64_t& split_change, const std::int64_t* wstg,
            double* scratch, const std::int64_t& nf, const std::int64_t* ncnt1,
            const std::int64_t* ncnt2, const std::int64_t* ncnt3, const std::int64_t* ncnt4,
            const std::int64_t* ptr, const std::int64_t* list, const double* unused69,
            const double* itemflow, const double* unused71, const std::int64_t* fstage,
            const double* fflow, const double* fcomp, const double* ffactor, const double* sflow,
            const double* sfactor, double* zin,
            FitMeasures* measures = nullptr);

/// Refit of the column's local models in the profile formulation: the work
/// of SMODUP without measuring it, on every stage in every call. Arguments as
/// SMODUP, except that 3, 10 (MFLAG), 22 (the outside-loop error), 42 and 44
/// are neither read nor written, and 21 (RMSERR) is only printed by the trace.
void UPDTMF(const std::int64_t& nc, const std::int64_t& nstg, const std::int64_t& unused3,
            const double* p, const double* t, const double* tref, const double* x,
            const double* y, double* kbw, std::int64_t* unused10, const std::int64_t* idx,
            std::int64_t* optsets, double* alpha, double* kb, double* kba, double* kbb,
            double* hla, double* hlb, double* hva, double* hvb, const double* rmserr,
            double& unused22, double* xj, double* yj, double* kwork, double* awork,
            const std::int64_t& natt, const std::int64_t* kind, const double* ts,
            const double* dts, const std::int64_t* jstr, const std::int64_t* iphs, double* phil,
            double* phiv, double* dk, double* dphil, double* dphiv, const std::int64_t& nsec,
            const std::int64_t* nss, const double* tsec, const double* dtsec,
            const std::int64_t* unused42, const double* xsec1, const double* unused44,
            const double* eff, double* xorgs, double* beta, const std::int64_t* mspl,
            double* horg_a, double* horg_b, double* ln_sol, double* zero, double* water_share,
            double* xorg, double* alpha_org, double* alpha_water, std::int64_t* spl,
            std::int64_t& nspl, std::int64_t& split_change, const std::int64_t* wstg,
            double* scratch, const std::int64_t& nf, const std::int64_t* ncnt1,
            const std::int64_t* ncnt2, const std::int64_t* ncnt3, const std::int64_t* ncnt4,
            const std::int64_t* ptr, const std::int64_t* list, const double* unused69,
            const double* itemflow, const double* unused71, const std::int64_t* fstage,
            const double* fflow, const double* fcomp, const double* ffactor, const double* sflow,
            const double* sfactor, double* zin);

}  // namespace ducol
