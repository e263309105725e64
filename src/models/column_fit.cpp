// The column fit engine and its three callers.
//
// One engine fits every stage, attached-stream slot and section slot of a
// column and, when asked, measures how far the refit moved the models. The
// initial fit, the outside-loop refit and the profile-formulation refit are
// the three rows of the rule table below; everything else is shared.
#include "models/column_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/data_area.h"
#include "common/debug_print.h"
#include "common/literals.h"
#include "common/output.h"
#include "common/views.h"
#include "blocks/words.h"
#include "blocks/driver.h"
#include "blocks/inside.h"
#include "blocks/models.h"
#include "models/free_water.h"
#include "models/property_cells.h"
#include "models/stage_enthalpy.h"
#include "models/stage_fit.h"
#include "models/two_liquid_fit.h"
#include "services/dms.h"
#include "services/flsh.h"
#include "services/pp.h"
#include "services/tpsr.h"
#include "services/uu.h"

namespace ducol {

namespace {

// How the fitted slope of the head liquid's water solubility is set.
enum class SolubilitySlope {
    fitted,  // from the water monitor's slope when the slopes are refitted; 0 while T(1) is no inside variable
    zero,    // always 0: the model is a constant at the head-liquid temperature
};

// What sets one column fit apart from the others.
struct FitRules {
    std::string_view name;                    // the routine's name, the free-water trace line's text
    std::string_view title[2];                // trace title, two text words
    std::int64_t TpsrMfrac4Block::*print_level;
    bool fresh;                    // a fresh fit: on entry clear the slopes of DU_MFRC12 (words 2 and 4)
                                   // and, with a large return ratio, its constants; clear each stage's
                                   // slopes and MFLAG; reset every slot to 1.0; build the Kb weights
    bool slopes_on_switch;         // refit the temperature slopes only when DU_MFRAC2 word 3 is not 0
    double stage_split_bound;      // a stage liquid holds two liquids when its organic fraction is
                                   // farther than this from 0 and from 1
    bool skip_frozen;              // stages with MFLAG 2 are not refitted
    bool measure;                  // form the change terms, RMSERR, MFLAG and the outside-loop error
    bool clamp_stream_temperature; // limit attached streams' temperatures to the engine's range
    bool floor_organic_volatility; // floor the organic-liquid volatilities in the profile formulation
    bool always_refit_water_slope; // refit the head liquid's water enthalpy slope even with slopes off
    SolubilitySlope solubility_slope;
    bool print_rmserr;             // the trace ends with RMSERR
    bool slope_from_current_composition;  // the base K-value's slope weighs the stage's
                                          // current composition, and falls no flatter
                                          // than kFlattestSlope (current_composition_slope)
};

constexpr FitRules kInitialFit{
    "SMODIN", {"SMIN", "MF"}, &TpsrMfrac4Block::initial_fit,
    /*fresh*/ true, /*slopes_on_switch*/ false, /*stage_split_bound*/ 1e-8,
    /*skip_frozen*/ false, /*measure*/ false, /*clamp_stream_temperature*/ false,
    /*floor_organic_volatility*/ true, /*always_refit_water_slope*/ true,
    SolubilitySlope::fitted, /*print_rmserr*/ false, /*slope_from_current_composition*/ true};

constexpr FitRules kOutsideRefit{
    "SMODUP", {"SMOD", "UP"}, &TpsrMfrac4Block::model_update,
    /*fresh*/ false, /*slopes_on_switch*/ true, /*stage_split_bound*/ 1e-8,
    /*skip_frozen*/ true, /*measure*/ true, /*clamp_stream_temperature*/ true,
    /*floor_organic_volatility*/ false, /*always_refit_water_slope*/ false,
    SolubilitySlope::fitted, /*print_rmserr*/ true, /*slope_from_current_composition*/ true};

constexpr FitRules kProfileRefit{
    "UPDTMF", {"SMOD", "UP"}, &TpsrMfrac4Block::model_update,
    /*fresh*/ false, /*slopes_on_switch*/ true, /*stage_split_bound*/ 1e-12,
    /*skip_frozen*/ false, /*measure*/ false, /*clamp_stream_temperature*/ false,
    /*floor_organic_volatility*/ true, /*always_refit_water_slope*/ true,
    SolubilitySlope::zero, /*print_rmserr*/ true, /*slope_from_current_composition*/ false};

// Numbers shared by every fit.
constexpr double kStreamSplitBound = 1e-8;   // two-liquid test of attached liquid streams
constexpr double kVolatilityFloor = 1e-25;
constexpr double kTemperatureStep = 1.0;     // the enthalpy slopes are fitted over one degree
constexpr double kSplitTolerance = 1e-8;     // of the free-water split
constexpr std::int64_t kSplitLimit = 100;
constexpr double kLargeReturnRatio = 1.0e4;
// A base K-value slope that the current composition flattens below this share
// of the initial weights' slope is not taken (see current_composition_slope).
constexpr double kFlattenedSlopeShare = 0.1;
// The flattest falling base K-value slope a fit takes (K). The temperature
// rule moves a stage by T^2 / |KBB| per unit of ln Kb: at -700 K and 400 K
// some 23 K for a tenth. Near the critical region the slope of a stage whose
// vapour is light ends can be a few hundred kelvin (-280 K below the feed of
// a deethaniser at 25 bar), and the inside loop then carries the stage far
// beyond the span over which its fitted K-values and enthalpies hold. The
// fit is exact at the stage temperature whatever its slope, so a steeper one
// leaves the answer as it is and only shortens the stage's moves.
constexpr double kFlattestSlope = -700.0;
// A top stage's falling slope (a partial condenser's, or that of a column's
// top stage fed from outside) is replaced by the slope of the heavy weights
// y/(K + 1) where that is more than this many times steeper
// (heavy_weighted_slope).
constexpr double kHeavySlopeRatio = 2.5;
// The weight mode of the heavy weights y/(K + 1).
constexpr std::int64_t kHeavyWeights = 2;
// A refit whose every K-value lies within this distance of 1 in ln K found a
// stage that may hold one fluid: above the mixture's critical point the
// equation of state has one root, liquid and vapour take it alike, and every
// K-value is 1 at any temperature.
constexpr double kOneRootLnK = 1.0e-3;
// Such a stage is refitted at its liquid's bubble point when that lies below
// the stage temperature by more than this share of it.
constexpr double kAboveBubblePointShare = 0.01;

// The bubble point of liquid X at pressure P: its temperature into T and the
// incipient vapour into Y; false when the flash did not converge.
bool liquid_bubble_point(std::int64_t nc, const std::int64_t* idx, const double* x, double p,
                         const std::int64_t* optset, double& t, double* y) {
    using I = std::int64_t;
    const I izero = 0, type = 3;
    const I work_square = (nc + 8) * (nc + 8);
    const I work_linear = 11 * nc + 36;
    const I print_level = UU_MFRAC6.diagnostic_level - 2;
    const double rzero = 0.0, h = 0.0;
    const double& rcell = DMS_INITV.real_cell;
    const I& icell = DMS_INITV.integer_cell;
    std::vector<double> liquid(static_cast<std::size_t>(nc));
    double vf = 0.0, hl = 0.0, hv = 0.0, fwl = 0.0, tout = 0.0;
    t = rmiss();
    I status = 0, word26 = 0, word31 = 0, word46 = 0, word47 = 0;
    double* work = &plex(std::max<I>(DMS_STWKWK.flash_real_work, 0) + 1).r;
    FLSH_XFLASH(nc, idx, x, liquid.data(), y, izero, icell, izero, rcell, izero, icell, izero, rcell,
                rcell, t, p, vf, h, hl, hv, rcell, rcell, print_level, UU_MFRAC6.property_option1,
                optset, &word26, type, DU_MFRAC3.flash_parameter, DU_MFRAC2.flash_option, izero,
                &word31, izero, izero, work + nc, work, work + 2 * nc, work_square, work + 3 * nc,
                work_linear, work + 3 * nc + work_square, tout, status, izero, izero, fwl, &word46,
                &word47, izero, icell, rzero, izero, rcell);
    return FLSH_FLSTAT(0, status) == 0 && t > 0.0 && std::isfinite(t);
}


// True when an organic fraction leaves two liquids under `bound`.
bool two_liquids(double organic_fraction, double bound) {
    return bound < organic_fraction && bound < std::fabs(1.0 - organic_fraction);
}

// The arguments of one fit, wrapped once, by name, in column_args. What a
// routine does not have (SMODIN's RMSERR, change scratch, error and
// split-change flag; UPDTMF's MFLAG and error) is a null pointer or points at
// a word of the routine's own: its rules never reach it.
struct ColumnArgs {
    std::int64_t nc, nstg, natt, nsec, nf;
    Vec<const double> p, t, tref;
    Mat<const double> x, y;
    const std::int64_t* idx;
    Mat<std::int64_t> optsets;
    Mat<double> alpha;
    Vec<double> hla, hlb, hva, hvb;
    Vec<std::int64_t> mflag;
    Vec<double> kb, kba, kbb;
    Mat<double> kbw;
    Vec<double> kwork, awork, xj, yj;
    Vec<const std::int64_t> kind;
    Vec<const double> ts, dts;
    Vec<const std::int64_t> jstr, iphs;
    Vec<double> phil, phiv, dk, dphil, dphiv;
    Vec<const std::int64_t> nss;
    Vec<const double> tsec, dtsec, xsec1;
    Mat<const double> eff;
    Mat<double> xorgs;
    Vec<double> beta;
    Vec<const std::int64_t> mspl;
    Vec<double> horg_a, horg_b, ln_sol, zero, water_share, xorg;
    Mat<double> alpha_org;
    Vec<double> alpha_water;
    Vec<std::int64_t> spl;
    std::int64_t* nspl;
    std::int64_t* split_change;
    Vec<const std::int64_t> wstg;
    Vec<double> rmserr, scratch;
    double* error;
    // Passed on to DU_YTOCMF as they came.
    const std::int64_t *ncnt1, *ncnt2, *ncnt3, *ncnt4, *ptr, *list, *fstage;
    const double *unused16, *itemflow, *unused18, *fflow, *fcomp, *ffactor, *sflow, *sfactor;
    const double* y_raw;
    Vec<double> zin;
};

// The sums of the outside-loop error.
struct Changes {
    double total = 0.0;
    std::int64_t count = 0;
    void add(double d) {
        total += d * d;
        ++count;
    }
};

class ColumnFit {
public:
    // MEASURES, when not null, receives what the fit measures besides the
    // models (FitMeasures); only the initial fit and the outside refit write it.
    ColumnFit(const FitRules& rules, ColumnArgs& a, FitMeasures* measures)
        : r_(rules), a_(a), m_(r_.fresh || r_.measure ? measures : nullptr) {}

    void run() {
        enter();
        if (m_) {
            // A frozen stage keeps the sum of its last fit.
            const auto n = static_cast<std::size_t>(std::max<std::int64_t>(a_.nstg, 0));
            if (r_.fresh || m_->bubble_sums.size() != n) {
                m_->bubble_sums.assign(n, std::numeric_limits<double>::quiet_NaN());
                m_->equilibrium_misfits.assign(n, std::numeric_limits<double>::quiet_NaN());
            }
            const auto nnc = n * static_cast<std::size_t>(std::max<std::int64_t>(a_.nc, 0));
            if (r_.fresh || m_->fitted_states.size() != nnc + n)
                m_->fitted_states.assign(nnc + n, std::numeric_limits<double>::quiet_NaN());
            if (r_.fresh || m_->alpha_slopes.size() != nnc) {
                m_->alpha_slopes.assign(nnc, 0.0);
                m_->alpha_slope_temperatures.assign(n, 0.0);
            }
            if (r_.fresh || m_->alpha_composition_changes.size() != nnc) {
                m_->alpha_composition_moves.assign(nnc, 0.0);
                m_->alpha_composition_changes.assign(nnc, 0.0);
                m_->alpha_composition_moves2.assign(nnc, 0.0);
                m_->alpha_composition_changes2.assign(nnc, 0.0);
                m_->composition_probes.assign(3 * nnc + 2 * n, 0.0);
                m_->composition_probe_options.assign(6 * n, 0);
                m_->composition_pending.assign(n, 0);
            }
        }
        if (a_.nstg >= 1 && a_.nc >= 1) {
            for (std::int64_t j = 1; j <= a_.nstg; ++j) fit_stage(j);
            for (std::int64_t l = 1; l <= a_.natt; ++l) fit_stream(l);
            for (std::int64_t k = 1, head = 1; k <= a_.nsec; head += a_.nss(k), ++k)
                fit_section(k, head);
            if (r_.measure && free_water_mode()) {
                // The free-water models of the head stage, as the stage-1 fit left them.
                changes_.add((DU_MFRC12.water_enthalpy_a - entry_w3_) / enthalpy_scale(entry_w3_));
                changes_.add(relative_change(DU_MFRC12.stage1_solubility_a, entry_w1_));
            }
            trace();
        }
        if (r_.measure) *a_.error = changes_.count > 0 ? std::sqrt(changes_.total / changes_.count) : 0.0;
    }

private:
    static bool free_water_mode() { return bool(DU_MFRC13.free_water_mode); }
    static bool profile_formulation() { return bool(DU_MFRC13.profile_formulation); }

    // (now - old) / old; 0 when the old value is 0, where it is not defined.
    static double relative_change(double now, double old) {
        return old != 0.0 ? (now - old) / old : 0.0;
    }

    void enter() {
        DU_MFRC12.head_solubility_temperature = rmiss();
        entry_w1_ = DU_MFRC12.stage1_solubility_a;
        entry_w3_ = DU_MFRC12.water_enthalpy_a;
        kbb_cap_ = DU_MFRAC3.model_fit_control;
        slopes_ = !r_.slopes_on_switch || DU_MFRAC2.model_update_control != 0;
        *a_.nspl = 0;
        *a_.split_change = 0;
        if (r_.fresh) {
            DU_MFRC12.stage1_solubility_b = 0.0;
            DU_MFRC12.water_enthalpy_b = 0.0;
            if (free_water_mode() && DU_MFRC12.free_water_return_ratio > kLargeReturnRatio) {
                DU_MFRC12.stage1_solubility_a = 0.0;
                DU_MFRC12.water_enthalpy_a = 0.0;
            }
        }
    }

    std::int64_t* optset(std::int64_t j) const { return a_.optsets.col(j).data(); }

    void copy_row(const Mat<const double>& m, std::int64_t j, const Vec<double>& v) const {
        for (std::int64_t i = 1; i <= a_.nc; ++i) v(i) = m(j, i);
    }

    void fit_stage(std::int64_t j) {
        const std::int64_t nc = a_.nc;
        const std::int64_t spl_before = a_.spl(j);
        if (r_.skip_frozen && a_.mflag(j) == 2) {
            // A frozen stage keeps its models and its split mark, which still
            // counts among the split stages, while it stays where it was
            // fitted; one that moved since is refitted.
            if (!moved_since_fit(j)) {
                if (r_.measure) a_.rmserr(j) = 0.0;
                if (a_.spl(j) == 1) ++*a_.nspl;
                return;
            }
            a_.mflag(j) = 1;
        }
        if (m_) record_fitted_state(j);
        fit_t_ = a_.t(j);
        const double kba_before = a_.kba(j), hva_before = a_.hva(j), hla_before = a_.hla(j);
        if (r_.measure)
            for (std::int64_t i = 1; i <= nc; ++i) a_.scratch(i) = a_.alpha(j, i);

        a_.spl(j) = 0;
        if (r_.measure) a_.rmserr(j) = 0.0;
        copy_row(a_.x, j, a_.xj);
        copy_row(a_.x, j, a_.xorg);
        copy_row(a_.y, j, a_.yj);
        if (r_.fresh) {
            a_.hvb(j) = a_.hlb(j) = a_.kbb(j) = 0.0;
            a_.mflag(j) = 0;
        }
        const Logical water_models = Logical::of(free_water_mode() && j == 1);
        const Logical water_counted =
            Logical::of(DU_MFRC14.free_water_position != 0 && optset(j)[5] <= 2);
        const bool second_liquid = a_.mspl(j) > 0;

        DU_YTOCMF(DU_MFRC23.inlet_composition_switch, j, nc, a_.nstg, a_.nf, a_.nsec, a_.natt,
                  a_.nss.data(), a_.ncnt1, a_.ncnt2, a_.ncnt3, a_.ncnt4, a_.ptr, a_.list,
                  a_.jstr.data(), a_.unused16, a_.itemflow, a_.unused18, a_.fstage, a_.fflow,
                  a_.fcomp, a_.ffactor, a_.y_raw, a_.sflow, a_.sfactor, a_.zin.data());
        a_.beta(j) = 1.0;

        // The fit: the single-liquid fit unless the profile formulation asks
        // for the two-liquid fit everywhere or the free-water split of a stage
        // below the first leaves two liquids.
        bool two_liquid_fit = false;
        if ((free_water_mode() && j != 1) || profile_formulation()) {
            if (a_.wstg(j) == 1) {
                std::int64_t flag = 0;
                double water_fraction = 0.0;
                DU_WSPLIT(a_.t(j), a_.p(j), nc, a_.idx, a_.xj.data(), optset(j),
                          UU_MFRAC6.property_option1, UU_MFRAC6.diagnostic_level,
                          kSplitTolerance, kSplitLimit, flag, DU_MFRC14.free_water_position,
                          a_.beta(j), water_fraction, a_.xorg.data(), a_.phil.data());
                if (two_liquids(a_.beta(j), r_.stage_split_bound)) {
                    a_.spl(j) = 1;
                    ++*a_.nspl;
                    two_liquid_fit = true;
                }
            }
            two_liquid_fit = two_liquid_fit || profile_formulation();
        }
        if (two_liquid_fit)
            fit_two_liquids(j, water_counted, second_liquid);
        else
            fit_one_liquid(j, water_models, water_counted);
        if (m_ && r_.measure) record_bubble_sum(j, two_liquid_fit);
        if (m_) record_volatility_slopes(j, two_liquid_fit);
        if (m_) record_volatility_composition(j, two_liquid_fit);

        // Volatilities, floored; their relative changes weigh as the components
        // weigh in the base K-value.
        double stage_sum = 0.0;
        for (std::int64_t i = 1; i <= nc; ++i) {
            double v = a_.awork(i);
            if (!(v > kVolatilityFloor)) v = kVolatilityFloor;
            if (r_.measure) {
                const double d = (v - a_.scratch(i)) / v;
                stage_sum += d * d * a_.kbw(i, j);
            }
            a_.awork(i) = v;
            a_.alpha(j, i) = v;
        }
        if (r_.floor_organic_volatility && profile_formulation()) {
            for (std::int64_t i = 1; i <= nc; ++i)
                a_.alpha_org(i, j) = std::max(a_.alpha_org(i, j), kVolatilityFloor);
            a_.alpha_water(j) = std::max(a_.alpha_water(j), kVolatilityFloor);
        }
        if (a_.spl(j) != spl_before) *a_.split_change = 1;
        if (!r_.measure) return;

        const double scale = enthalpy_scale(hla_before);
        if (kba_before != 0.0) stage_sum += (a_.kba(j) - kba_before) * (a_.kba(j) - kba_before);
        if (hva_before != 0.0) stage_sum += std::pow((a_.hva(j) - hva_before) / scale, 2);
        if (hla_before != 0.0) stage_sum += std::pow((a_.hla(j) - hla_before) / scale, 2);
        changes_.total += stage_sum;
        changes_.count += nc + 3;
        a_.rmserr(j) = std::sqrt(stage_sum / static_cast<double>(nc + 3));
        const double tol = DU_MFRAC3.tolerance;
        if (a_.rmserr(j) < 10.0 * tol) a_.mflag(j) = 1;
        if (a_.rmserr(j) < 1.0e-5 * tol) a_.mflag(j) = 2;
    }

    void fit_one_liquid(std::int64_t j, const Logical& water_models, const Logical& water_counted) {
        const double kbb = a_.kbb(j), hvb = a_.hvb(j), hlb = a_.hlb(j);
        stage_fit(j, water_models, water_counted);
        // A failed inside loop can carry a stage past the point where its
        // liquid and vapour merge, and a fit there is the one root's: every
        // K-value 1 and a flat slope, which hold at any temperature, so that
        // no later inside loop brings the stage back and the column ends on a
        // stage of one fluid. The stage is refitted at its liquid's bubble
        // point instead, against the vapour the bubble point gives off: the
        // models of the two phases that meet there.
        if (r_.measure && !r_.fresh && !free_water_mode() && !bool(DU_MFRC23.efficiency_switch) &&
            a_.nc >= 2 && one_root_fit()) {
            double tb = 0.0;
            std::vector<double> yb(static_cast<std::size_t>(a_.nc));
            if (liquid_bubble_point(a_.nc, a_.idx, a_.xj.data(), a_.p(j), optset(j), tb, yb.data()) &&
                tb < (1.0 - kAboveBubblePointShare) * fit_t_) {
                fit_t_ = tb;
                for (std::int64_t i = 1; i <= a_.nc; ++i) a_.yj(i) = yb[static_cast<std::size_t>(i - 1)];
                a_.kbb(j) = kbb;
                a_.hvb(j) = hvb;
                a_.hlb(j) = hlb;
                stage_fit(j, water_models, water_counted);
            }
        }
        if (r_.slope_from_current_composition && slopes_) {
            // A fresh fit's weights are those of the stage's current
            // composition already: the slope the stage fit returned is the
            // one to floor (the weights are kept for the volatility slopes).
            if (r_.fresh) {
                current_weights();
                take_slope(j, a_.kbb(j));
            } else {
                current_composition_slope(j);
            }
        }
        if (water_models && DU_MFRCIL.top_temperature_variable == 0) {
            // T(1) is no inside variable: the stage-1 solubility model is
            // frozen at T(1), its slope folded into its constant.
            DU_MFRC12.stage1_solubility_a +=
                DU_MFRC12.stage1_solubility_b * (1.0 / a_.t(1) - 1.0 / a_.tref(1));
            DU_MFRC12.stage1_solubility_b = 0.0;
        }
    }

    // Whether stage j is the column's top stage and takes no attached
    // stream, whatever feeds it takes: its vapour is the column's top
    // product (heavy_weighted_slope).
    bool top_stage(std::int64_t j) const {
        if (j != 1) return false;
        return a_.ncnt2[0] == 0 && a_.ncnt4[0] == 0;
    }

    // The base K-value's slope from the weights y/(K + 1) at the stage's
    // current composition: the heavy components' slope; the weights are left
    // in w.
    //
    // A top stage whose vapour, the top product, is mostly a light gas that
    // hardly moves with temperature (carbon dioxide or hydrogen sulphide over
    // water: -160 to -1600 K by the vapour weights, water's -4300 to
    // -5300 K) has its temperature where the heavy component's vapour
    // pressure carries the share of it the top product takes: the
    // specifications and the balance fix the gas the top product carries,
    // the gas's term K x of the bubble sum is that share whatever its
    // K-value does (its liquid fraction takes up the change), and the heavy
    // makes up the rest. That holds for a partial condenser, whose liquid
    // condenses from the vapour below, and for the top stage of a column
    // without condenser, whose liquid comes from a feed (wholly liquid or
    // entering partly as vapour). An inside loop that moves the gas
    // dissolved in the liquid moves that temperature along the heavy's
    // slope, and inverted on the gas's flat one the base K-value puts the
    // stage tens to hundreds of kelvin off: such condensers failed from
    // every start, and carbon dioxide strippers fed a flashing feed failed
    // at 1.2 and 1.5 times their least overhead (a vapour slope of -160 to
    // -290 K, taken at the floor of -700 K, or of -970 to -1400 K, against
    // water's -5100 K: the first inside loop carried the stage from 80 C,
    // its answer, to 127 C, or from 98 C to 86 C and the next to 54 C, and
    // the outside loop never settled). Absorbers' top stages keep their
    // slope: their heavy slopes, of hydrocarbon liquids, are 1.1 to 2.2
    // times the floored vapour slope. On other stages whose vapour slope
    // falls the vapour weights stay: the heavy slope slowed absorbers and
    // stripping-gas columns (a light gas over a heavy liquid too) and lost
    // ammonia-water columns (take_slope).
    double heavy_weighted_slope(std::vector<double>& w) const {
        w.assign(static_cast<std::size_t>(a_.nc), 0.0);
        fit_base_k(a_.nc, a_.idx, a_.xj.data(), a_.yj.data(), a_.kwork.data(), true, kHeavyWeights, fit_t_,
                   w.data());
        return fit_base_k_slope(a_.nc, a_.kwork.data(), a_.dk.data(), w.data(), fit_t_, kbb_cap_);
    }

    // Whether every K-value the stage fit just returned is within kOneRootLnK
    // of 1.
    bool one_root_fit() const {
        for (std::int64_t i = 1; i <= a_.nc; ++i)
            if (!(std::fabs(std::log(a_.kwork(i))) < kOneRootLnK)) return false;
        return true;
    }

    // The stage fit of stage j's one liquid at fit_t_.
    void stage_fit(std::int64_t j, const Logical& water_models, const Logical& water_counted) {
        double caller_mw = 0.0, kw_a = 0.0, kw_b = 0.0, vv_a = 0.0, vv_b = 0.0, vl = 0.0;
        double activity_word = 0.0;
        const Logical slopes = Logical::of(slopes_), build = Logical::of(r_.fresh);
        // The stage fit writes into the index list only for solid groups,
        // which these fits never ask for.
        DU_KHPARM(fit_t_, fit_t_, a_.p(j), a_.xj.data(), a_.yj.data(), &caller_mw, a_.nc,
                  const_cast<std::int64_t*>(a_.idx), DU_MFRC14.free_water_index,
                  DU_MFRC14.free_water_position, optset(j), UU_MFRAC6.property_option1,
                  UU_MFRAC6.property_option2, a_.tref(j), slopes, build, water_models,
                  water_counted, kbb_cap_, DU_MFRAC2.fit_option, kIntOne, kFalse, a_.awork.data(),
                  a_.kb(j), a_.kbw.col(j).data(), a_.kba(j), a_.kbb(j), a_.hva(j), a_.hvb(j),
                  a_.hla(j), a_.hlb(j), DU_MFRC12.stage1_solubility_a,
                  DU_MFRC12.stage1_solubility_b, kw_a, kw_b, DU_MFRC12.water_enthalpy_a,
                  DU_MFRC12.water_enthalpy_b, vv_a, vv_b, vl, a_.kwork.data(), a_.phil.data(),
                  a_.phiv.data(), a_.dk.data(), a_.dphil.data(), a_.dphiv.data(),
                  DU_MFRC23.efficiency_switch, a_.eff.col(j).data(), kIntOne, kIntOne, kFalse,
                  kFalse, kFalse, kFalse, activity_word, a_.zin.data(),
                  DU_MFRC23.inlet_composition_switch, kIntZero, kIntZero, &DMS_INITV.integer_cell,
                  &DMS_INITV.integer_cell, &DMS_INITV.real_cell, &DMS_INITV.real_cell,
                  &DMS_INITV.real_cell, DMS_INITV.real_cell, DMS_INITV.real_cell);
    }

    // The base K-value's slope from the weights of the fit's mode at the
    // stage's current composition, in place of the initial fit's weights
    // that the refit keeps for the base K-value itself.
    //
    // The stage temperature moves with ln Kb along KBB, so KBB must be the
    // slope of the components that now make up the stage: with the initial
    // profile's weights the slope stays that of the start, the models miss
    // the temperature change of every outside iteration by the difference,
    // and the outside loop removes that model error only a share at a time.
    // The base K-value and the volatilities keep the initial weights: new
    // weights would shift every ln ALPHA and KBA by one common amount that
    // leaves the K-values as they are but counts as a change of the models.
    // KBA is moved with the slope, so that ln Kb at the stage temperature
    // stays the fitted one.
    //
    // A slope flattened below a tenth of the initial weights' slope at the
    // same K-values (a failed inside loop can leave a stage's vapour of
    // components whose K-values hardly move with temperature) would let the
    // temperature rule move the stage by hundreds of kelvin; the stage then
    // keeps the slope of the initial weights, a falling one no flatter than
    // kFlattestSlope: near the critical region that slope can be flat too
    // (-4 K on a 420 K stage of a 27 bar light-ends column whose base
    // K-value had come to 1), and the next inside loop moved the stage to
    // 10 K, where the refit's volatilities fell to their floor and the
    // outside error rose to 3e27. The slope is taken as take_slope takes it.
    void current_composition_slope(std::int64_t j) {
        current_weights();
        const double slope = fit_base_k_slope(a_.nc, a_.kwork.data(), a_.dk.data(),
                                              weights_.data(), fit_t_, kbb_cap_);
        if (!(std::fabs(slope) >= kFlattenedSlopeShare * std::fabs(a_.kbb(j)))) {
            if (a_.kbb(j) < 0.0 && a_.kbb(j) > kFlattestSlope) set_slope(j, kFlattestSlope);
            return;
        }
        take_slope(j, slope);
    }

    // Stage j's base K-value slope set to SLOPE, KBA moved with it so that
    // ln Kb at the stage temperature stays the fitted one.
    void set_slope(std::int64_t j, double slope) {
        a_.kba(j) += (a_.kbb(j) - slope) * (1.0 / fit_t_ - 1.0 / a_.tref(j));
        a_.kbb(j) = slope;
    }

    // The base K-value weights of the fit's mode at stage j's current
    // composition, into weights_.
    void current_weights() {
        weights_.assign(static_cast<std::size_t>(a_.nc), 0.0);
        fit_base_k(a_.nc, a_.idx, a_.xj.data(), a_.yj.data(), a_.kwork.data(), true,
                   DU_MFRAC2.fit_option, fit_t_, weights_.data());
    }

    // Takes SLOPE as stage j's base K-value slope, a falling one no flatter
    // than kFlattestSlope (set_slope).
    //
    // A slope that does not fall (capped at 0) cannot be inverted, and the
    // temperature rule would keep the stage where the start put it for the
    // whole solve. A light gas whose K-value falls with temperature (carbon
    // dioxide over water in the stand-in's equation of state) makes most of
    // such a stage's vapour and so flattens its vapour-weighted slope, while
    // the stage's temperature follows the heavy component, whose share of the
    // vapour it sets: the stage takes the heavy weights' slope where that
    // falls at least as steeply as the flattest slope a fit takes. A stripper
    // fed on that stage otherwise ended with the models converged and the
    // stage off its bubble point, at its start temperature. A heavy slope
    // flatter than kFlattestSlope belongs to a stage near the critical
    // region, whose K-values hardly move with temperature either way: it
    // keeps its temperature, as before.
    //
    // Wherever a stage takes the heavy slope (this rule or the top stage's),
    // the heavy weights also stand in the weights_ the
    // volatilities' temperature slopes are measured against, so that each
    // K-value model still moves with temperature as its rigorous K-value
    // does: measured against the vapour weights, the gas's K-value moved by
    // the heavy's slope less the vapour's within every outside iteration,
    // and the refits chased it for up to 20 outside iterations.
    void take_slope(std::int64_t j, double slope) {
        std::vector<double> heavy_weights;
        if (slope < 0.0) {
            slope = std::min(slope, kFlattestSlope);
            if (top_stage(j)) {
                const double heavy = heavy_weighted_slope(heavy_weights);
                if (heavy < kHeavySlopeRatio * slope) {
                    slope = heavy;
                    weights_ = std::move(heavy_weights);
                }
            }
        } else {
            const double heavy = heavy_weighted_slope(heavy_weights);
            if (heavy < kFlattestSlope) {
                slope = heavy;
                weights_ = std::move(heavy_weights);
            }
        }
        set_slope(j, slope);
    }

    // A stage frozen by a refit whose models hardly moved keeps them only
    // while its temperature and liquid stay those it was fitted at: the
    // change that froze it weighs each volatility as the component weighs in
    // the base K-value, so a stage of almost pure water froze before a
    // composition front reached it, and when the front brought methanol down
    // to it the stage kept its water-pure models and the column converged
    // with that stage's methanol 10 % off its rigorous K-value. Moved means
    // the temperature, or a liquid fraction above kEquilibriumTrace (now or
    // at the fit), by more than the outside tolerance relative to itself.
    bool moved_since_fit(std::int64_t j) const {
        const auto width = static_cast<std::size_t>(a_.nc) + 1;
        const auto row = static_cast<std::size_t>(j - 1) * width;
        if (!m_ || m_->fitted_states.size() != static_cast<std::size_t>(a_.nstg) * width) return false;
        const double* fitted = m_->fitted_states.data() + row;
        const double tol = DU_MFRAC3.tolerance;
        if (!(std::fabs(a_.t(j) - fitted[0]) <= tol * std::fabs(fitted[0]))) return true;
        for (std::int64_t i = 1; i <= a_.nc; ++i) {
            const double now = a_.x(j, i), then = fitted[i];
            const double scale = std::max(std::fabs(now), std::fabs(then));
            if (scale > kEquilibriumTrace && !(std::fabs(now - then) <= tol * scale)) return true;
        }
        return false;
    }

    // Stage j's temperature and liquid fractions as its fit takes them.
    void record_fitted_state(std::int64_t j) const {
        const auto width = static_cast<std::size_t>(a_.nc) + 1;
        double* out = m_->fitted_states.data() + static_cast<std::size_t>(j - 1) * width;
        out[0] = a_.t(j);
        for (std::int64_t i = 1; i <= a_.nc; ++i) out[i] = a_.x(j, i);
    }

    // The stage's sum of rigorous K-values times its liquid fractions, and
    // its components' largest distance from equilibrium, from the K-values
    // the stage fit has just returned at the stage temperature. Measured
    // only where a liquid at its bubble point holds them to 1 and 0: one
    // liquid, no free water beside it, every component at equilibrium.
    void record_bubble_sum(std::int64_t j, bool two_liquid_fit) const {
        const auto at = static_cast<std::size_t>(j - 1);
        double& out = m_->bubble_sums[at];
        double& misfit = m_->equilibrium_misfits[at];
        out = misfit = std::numeric_limits<double>::quiet_NaN();
        if (two_liquid_fit || (free_water_mode() && j == 1) || bool(DU_MFRC23.efficiency_switch))
            return;
        double kx = 0.0, xs = 0.0, ys = 0.0;
        for (std::int64_t i = 1; i <= a_.nc; ++i) {
            kx += a_.kwork(i) * a_.xj(i);
            xs += a_.xj(i);
            ys += a_.yj(i);
        }
        if (!(xs > 0.0)) return;
        out = kx / xs;
        if (!(ys > 0.0)) return;
        misfit = 0.0;
        for (std::int64_t i = 1; i <= a_.nc; ++i) {
            const double x = a_.xj(i) / xs, y = a_.yj(i) / ys;
            if (!(x > kEquilibriumTrace && y > kEquilibriumTrace)) continue;
            const double d = std::fabs(std::log(a_.kwork(i) * x / y));
            // A K-value that is not a number or not positive is off by any measure.
            misfit = std::isnan(d) ? std::numeric_limits<double>::infinity() : std::max(misfit, d);
        }
    }

    // The temperature slopes of the stage's volatilities, m_i - s, with m_i =
    // d ln K_i / d(1/T) from the fit's dK/dT and s the base K-value's slope at
    // the stage's current composition (the weights current_composition_slope
    // left). 0 where the fit gives no K-value slopes or the stage's
    // K-values are not one liquid's at equilibrium.
    void record_volatility_slopes(std::int64_t j, bool two_liquid_fit) const {
        const auto row = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(a_.nc);
        const std::span<double> out(m_->alpha_slopes.data() + row, static_cast<std::size_t>(a_.nc));
        const bool measured = slopes_ && r_.slope_from_current_composition && !two_liquid_fit &&
                              !(free_water_mode() && j == 1) &&
                              !bool(DU_MFRC23.efficiency_switch) &&
                              weights_.size() == static_cast<std::size_t>(a_.nc);
        if (measured)
            volatility_temperature_slopes(a_.nc, a_.kwork.data(), a_.dk.data(), weights_.data(),
                                          fit_t_, out.data());
        else
            std::fill(out.begin(), out.end(), 0.0);
        m_->alpha_slope_temperatures[static_cast<std::size_t>(j - 1)] = fit_t_;
    }

    // How the stage's K-values move with its liquid, at the stage's
    // temperature against its vapour: from the rigorous liquid fugacity
    // coefficients at the stage's liquid and at that liquid moved
    // kLiquidProbeShare of the way toward the next stage's (the one above;
    // the second for the top stage), and with three components also along
    // a second move (record_second_composition_move). Measured where the
    // temperature slopes are, on stages whose liquid differs from the next
    // one's; the change is each ln K's, as the inside model's base K-value
    // depends on the temperature alone. The fit keeps the moves and the
    // states to measure at; the property calls wait for
    // FitMeasures::take_composition_changes.
    void record_volatility_composition(std::int64_t j, bool two_liquid_fit) {
        const auto nc = static_cast<std::size_t>(a_.nc);
        const auto row = static_cast<std::size_t>(j - 1) * nc;
        const auto at = static_cast<std::size_t>(j - 1);
        double* move = m_->alpha_composition_moves.data() + row;
        double* change = m_->alpha_composition_changes.data() + row;
        std::fill(move, move + nc, 0.0);
        std::fill(change, change + nc, 0.0);
        std::fill_n(m_->alpha_composition_moves2.data() + row, nc, 0.0);
        std::fill_n(m_->alpha_composition_changes2.data() + row, nc, 0.0);
        m_->composition_pending[at] = 0;
        const bool measured = m_->measure_composition && slopes_ && r_.slope_from_current_composition &&
                              !two_liquid_fit && !(free_water_mode() && j == 1) &&
                              !bool(DU_MFRC23.efficiency_switch) && a_.nstg >= 2 && a_.nc >= 2;
        if (!measured) return;
        const std::int64_t next = j > 1 ? j - 1 : j + 1;
        double* probe = m_->composition_probes.data() + at * (3 * nc + 2);
        double* liquid = probe + 2;
        double* moved_liquid = liquid + nc;
        double apart = 0.0;
        for (std::int64_t i = 1; i <= a_.nc; ++i) {
            const double here = a_.x(j, i), there = a_.x(next, i);
            apart += std::fabs(there - here);
            liquid[i - 1] = here;
            moved_liquid[i - 1] = here + kLiquidProbeShare * (there - here);
        }
        if (!(apart > kLeastLiquidApart)) return;
        probe[0] = fit_t_;
        probe[1] = a_.p(j);
        std::copy(optset(j), optset(j) + 6, m_->composition_probe_options.data() + at * 6);
        for (std::size_t i = 0; i < nc; ++i) move[i] = moved_liquid[i] - liquid[i];
        m_->composition_pending[at] = 1;
        if (a_.nc == 3 && a_.nstg >= 3) record_second_composition_move(j, liquid, move);
    }

    // The second move of a three-component liquid: toward the stage's other
    // neighbour's liquid (the stage below; the third stage for the top one,
    // the last but two for the bottom one) less its part along the first
    // move, kLiquidProbeShare of it, or less where that would take more than
    // half of a fraction. Not recorded where the other liquid lies along the
    // first move. Kept beside the first (the moved liquid after it in the
    // stage's probe) and taken with it.
    void record_second_composition_move(std::int64_t j, const double* liquid, const double* first) {
        const auto nc = static_cast<std::size_t>(a_.nc);
        const std::int64_t other = j == 1 ? 3 : (j == a_.nstg ? j - 2 : j + 1);
        other_move_.resize(nc);
        double along = 0.0, first_square = 0.0;
        for (std::size_t i = 0; i < nc; ++i) {
            other_move_[i] = a_.x(other, static_cast<std::int64_t>(i + 1)) - liquid[i];
            along += other_move_[i] * first[i];
            first_square += first[i] * first[i];
        }
        double share = kLiquidProbeShare, apart = 0.0;
        for (std::size_t i = 0; i < nc; ++i) {
            other_move_[i] -= along / first_square * first[i];
            if (!(liquid[i] > 0.0)) other_move_[i] = std::max(other_move_[i], 0.0);
            apart += std::fabs(other_move_[i]);
            if (other_move_[i] < 0.0) share = std::min(share, 0.5 * liquid[i] / -other_move_[i]);
        }
        if (!(apart * share > kLeastLiquidApart * kLiquidProbeShare)) return;
        double* moved = m_->composition_probes.data() + static_cast<std::size_t>(j - 1) * (3 * nc + 2) + 2 + 2 * nc;
        double* move = m_->alpha_composition_moves2.data() + static_cast<std::size_t>(j - 1) * nc;
        for (std::size_t i = 0; i < nc; ++i) {
            moved[i] = liquid[i] + share * other_move_[i];
            move[i] = moved[i] - liquid[i];
        }
    }

    void fit_two_liquids(std::int64_t j, const Logical& water_counted, bool second_liquid) {
        const std::int64_t m = a_.mspl(j);
        double caller_mw = 0.0;
        // A slot's results start from its own values, so that what the fit
        // does not refit stays the slot's and not another stage's.
        double horg_a = 0.0, horg_b = 0.0, ln_sol = 0.0, zero = 0.0;
        if (second_liquid) {
            horg_a = a_.horg_a(m);
            horg_b = a_.horg_b(m);
            ln_sol = a_.ln_sol(m);
            zero = a_.zero(m);
        }
        const Logical slopes = Logical::of(slopes_), build = Logical::of(r_.fresh);
        const Logical water_models = Logical::of(free_water_mode() && j == 1);
        KHPAR1(a_.t(j), a_.p(j), a_.xj.data(), a_.xorg.data(), a_.yj.data(), &caller_mw, a_.nc,
               a_.idx, DU_MFRC14.free_water_index, DU_MFRC14.free_water_position, optset(j),
               UU_MFRAC6.property_option1, UU_MFRAC6.property_option2, a_.tref(j), slopes, build,
               water_models, water_counted, kbb_cap_, DU_MFRAC2.fit_option, kIntOne, kFalse,
               a_.awork.data(), a_.kb(j), a_.kbw.col(j).data(), a_.kba(j), a_.kbb(j), a_.hva(j),
               a_.hvb(j), a_.hla(j), a_.hlb(j), a_.kwork.data(), a_.phil.data(), a_.phiv.data(),
               a_.dk.data(), a_.dphil.data(), a_.dphiv.data(), DU_MFRC23.efficiency_switch,
               a_.eff.col(j).data(), a_.beta(j), Logical::of(second_liquid), horg_a, horg_b, ln_sol,
               zero, a_.alpha_org.col(j).data(), a_.alpha_water(j),
               DU_MFRC23.inlet_composition_switch, a_.zin.data());
        if (second_liquid) {
            a_.horg_a(m) = horg_a;
            a_.horg_b(m) = horg_b;
            a_.ln_sol(m) = ln_sol;
            a_.zero(m) = zero;
            // The share of the liquid's water that the organic liquid holds;
            // a liquid without water has it all there.
            const std::int64_t w = DU_MFRC14.free_water_position;
            const bool has_water = w >= 1 && w <= a_.nc && a_.xj(w) != 0.0;
            a_.water_share(m) = has_water ? a_.beta(j) * a_.xorg(w) / a_.xj(w) : a_.beta(j);
            for (std::int64_t i = 1; i <= a_.nc; ++i) a_.xorgs(i, m) = a_.xorg(i);
        }
        if (a_.wstg(j) == 0) a_.alpha_water(j) = 2.0;
    }

    // Liquid (or vapour) departure per unit mass of the mixture at t.
    struct Departure {
        bool ok;
        double per_mass;
    };
    Departure departure(std::int64_t j, bool vapour, double t, double mw, bool split,
                        double organic_fraction) const {
        double dep = rmiss(), h = 0.0;
        if (split) {
            LWHDEP(a_.nc, a_.idx, optset(j), UU_MFRAC6.property_option1,
                   UU_MFRAC6.property_option2, t, a_.p(j), organic_fraction, a_.xj.data(),
                   a_.xorg.data(), h, dep);
        } else {
            DU_RFENTH(a_.nc, a_.idx, optset(j), UU_MFRAC6.property_option1,
                      UU_MFRAC6.property_option2, t, a_.p(j), a_.xj.data(), a_.yj.data(),
                      vapour ? kIntZero : kIntOne, vapour ? kIntOne : kIntZero, h, vapour ? h : dep,
                      h, vapour ? dep : h, kFalse);
        }
        if (!given(dep) || !(mw > 0.0)) return {false, 0.0};
        return {true, dep / mw};
    }

    // A linear departure model A + B (T - tref) fitted at t and, with slopes,
    // t + 1: false when the departures are not available, and the model is
    // then left as it is.
    bool fit_departure_model(std::int64_t j, bool vapour, double t, double mw, double tref,
                             bool split, double organic_fraction, double& a, double& b) const {
        const Departure h1 = departure(j, vapour, t, mw, split, organic_fraction);
        if (!h1.ok) return false;
        double slope = b;
        if (slopes_) {
            const Departure h2 =
                departure(j, vapour, t + kTemperatureStep, mw, split, organic_fraction);
            if (!h2.ok) return false;
            slope = (h2.per_mass - h1.per_mass) / ((t + kTemperatureStep) - t);
        }
        b = slope;
        a = h1.per_mass - (t - tref) * b;
        return true;
    }

    void fit_stream(std::int64_t l) {
        const std::int64_t s = a_.nstg + l;
        if (r_.fresh) a_.hla(s) = a_.hlb(s) = a_.hva(s) = a_.hvb(s) = 1.0;
        const std::int64_t kind = a_.kind(l);
        if (kind == 1) return;
        const std::int64_t j = a_.jstr(l);
        // A stream without a draw stage of this column, or of a kind that
        // gives it no temperature, has no model to fit.
        if (j < 1 || j > a_.nstg) return;
        double t = 0.0;
        if (kind == 2 || kind == 4)
            t = a_.ts(l);
        else if (kind == 3 || kind == 5)
            t = a_.t(j) + a_.dts(l);
        else
            return;
        if (r_.clamp_stream_temperature) {
            t = std::min(t, DMS_RGLOB.upper_temperature);
            t = std::max(t, DMS_RGLOB.lower_temperature);
        }

        const bool vapour = a_.iphs(l) == 1;
        double mw = 0.0;
        bool split = false;
        double organic_fraction = 1.0;
        if (vapour) {
            copy_row(a_.y, j, a_.yj);
            mw = PPUTL_AVEMW(a_.nc, a_.idx, a_.yj.data());
        } else {
            if (a_.mspl(j) >= 1)
                for (std::int64_t i = 1; i <= a_.nc; ++i) a_.xj(i) = a_.xorgs(i, a_.mspl(j));
            else
                copy_row(a_.x, j, a_.xj);
            mw = PPUTL_AVEMW(a_.nc, a_.idx, a_.xj.data());
            if (free_water_mode()) {
                std::int64_t flag = 0;
                double water_fraction = 0.0;
                DU_WSPLIT(t, a_.p(j), a_.nc, a_.idx, a_.xj.data(), optset(j),
                          UU_MFRAC6.property_option1, UU_MFRAC6.diagnostic_level,
                          kSplitTolerance, kSplitLimit, flag, DU_MFRC14.free_water_position,
                          organic_fraction, water_fraction, a_.xorg.data(), a_.phil.data());
                split = two_liquids(organic_fraction, kStreamSplitBound);
            }
        }

        double& a_slot = vapour ? a_.hva(s) : a_.hla(s);
        double& b_slot = vapour ? a_.hvb(s) : a_.hlb(s);
        const double a_before = a_slot;
        double a = a_slot, b = b_slot;
        if (fit_departure_model(j, vapour, t, mw, a_.tref(j), split, organic_fraction, a, b)) {
            a_slot = a;
            b_slot = b;
        }
        if (r_.measure) {
            // A vapour stream's change is scaled by its draw stage's liquid constant.
            const double scale = enthalpy_scale(vapour ? a_.hla(j) : a_before);
            changes_.add((a_slot - a_before) / scale);
        }
    }

    void fit_section(std::int64_t k, std::int64_t head) {
        const std::int64_t s = a_.nstg + a_.natt + k;
        if (r_.fresh) a_.hla(s) = a_.hlb(s) = a_.hva(s) = a_.hvb(s) = 1.0;
        if (!given(a_.tsec(k)) && !given(a_.dtsec(k))) return;
        if (head < 1 || head > a_.nstg) return;   // stage counts beyond the column
        if (k == 1)
            for (std::int64_t i = 1; i <= a_.nc; ++i) a_.xj(i) = a_.xsec1(i);
        else
            copy_row(a_.x, head, a_.xj);
        copy_row(a_.y, head, a_.yj);
        const double mw = PPUTL_AVEMW(a_.nc, a_.idx, a_.xj.data());
        // The head liquid's temperature, as the energy equations take it.
        const double t = given(a_.tsec(k)) ? a_.tsec(k) : a_.t(head) - a_.dtsec(k);

        // The energy equations refer every section's head liquid to TREF(1);
        // its properties are those of stage 1's pressure and option set.
        const double a_before = a_.hla(s);
        double a = a_.hla(s), b = a_.hlb(s);
        if (fit_departure_model(1, false, t, mw, a_.tref(1), false, 1.0, a, b)) {
            a_.hla(s) = a;
            a_.hlb(s) = b;
        }
        if (r_.measure) changes_.add((a_.hla(s) - a_before) / enthalpy_scale(a_before));
        if (k == 1 && free_water_mode()) fit_head_water(t);
    }

    // The head liquid's water models of DU_MFRC12 at its temperature tr.
    void fit_head_water(double tr) {
        static const double kPureWater = 1.0;
        const std::int64_t w = DU_MFRC14.free_water_position;
        if (w < 1 || w > a_.nc) return;   // no water component: no water models
        const std::int64_t* set1 = optset(1);
        const auto water_set = pure_water_options(set1);
        const std::int64_t& water = DU_MFRC14.free_water_index;
        const double tref1 = a_.tref(1);
        const double p1 = a_.p(1);
        const double w8_before = DU_MFRC12.head_water_enthalpy_a;
        const double w14_before = DU_MFRC12.head_solubility_a;

        // Pure-water departures.
        const auto water_departure = [&](double t) {
            double dep = rmiss(), h = 0.0;
            DU_RFENTH(kIntOne, &water, water_set.data(), UU_MFRAC6.property_option1,
                      UU_MFRAC6.property_option2, t, p1, &kPureWater, &kPureWater, kIntOne,
                      kIntZero, h, dep, h, h, kFalse);
            return dep;
        };
        const double mww = molar_mass(water);
        const double hw1 = water_departure(tr);
        const bool refit_slope = slopes_ || r_.always_refit_water_slope;
        const double hw2 = refit_slope ? water_departure(tr + kTemperatureStep) : 0.0;
        if (given(hw1) && (!refit_slope || given(hw2)) && mww > 0.0) {
            if (refit_slope)
                DU_MFRC12.head_water_enthalpy_b =
                    (hw2 / mww - hw1 / mww) / ((tr + kTemperatureStep) - tr);
            DU_MFRC12.head_water_enthalpy_a =
                hw1 / mww - (tr - tref1) * DU_MFRC12.head_water_enthalpy_b;
        }

        // The water solubility in the head liquid.
        const std::int64_t request = slopes_ ? 3 : 1;
        double sink[8] = {};
        std::int64_t status = 0;
        std::int64_t* set1w = optset(1);
        const std::int64_t saved = set1w[5];
        set1w[5] = 3;
        PPMON_LMTHMY(tr, p1, a_.xj.data(), a_.yj.data(), a_.nc, a_.idx, set1w,
                     UU_MFRAC6.property_option1, UU_MFRAC6.property_option2, request, kIntZero,
                     kIntZero, kIntZero, kIntZero, a_.phil.data(), &sink[0], &sink[1], &sink[2],
                     &sink[3], a_.dphil.data(), &sink[4], &sink[5], &sink[6], &sink[7], status);
        set1w[5] = saved;
        double solubility = rmiss(), dsolubility = 0.0, scratch = 0.0;
        PPMON_WATMON(tr, p1, a_.xj.data(), a_.nc, a_.idx, set1w, UU_MFRAC6.property_option1,
                     kIntZero, kIntZero, kIntZero, kIntZero, kIntThree, scratch, a_.phil(w),
                     scratch, a_.kwork(w), solubility, scratch, a_.dphil(w), scratch, a_.dk(w),
                     dsolubility, a_.phiv(w), a_.dphiv(w), status);
        if (given(solubility) && solubility > 0.0) {
            if (DU_MFRCIL.top_temperature_variable == 0 || r_.solubility_slope == SolubilitySlope::zero)
                DU_MFRC12.head_solubility_b = 0.0;
            else if (slopes_)
                DU_MFRC12.head_solubility_b = -dsolubility * tr * tr / solubility;
            DU_MFRC12.head_solubility_temperature = tr;
            DU_MFRC12.head_solubility_a =
                std::log(solubility) - (1.0 / tr - 1.0 / tref1) * DU_MFRC12.head_solubility_b;
        }
        if (r_.measure) {
            changes_.add((DU_MFRC12.head_water_enthalpy_a - w8_before) / enthalpy_scale(w8_before));
            changes_.add(relative_change(DU_MFRC12.head_solubility_a, w14_before));
        }
    }

    void trace() const {
        const std::int64_t level = TPSR_MFRAC4.*r_.print_level;
        if (level < 5) return;
        const TextWord title[2] = {TextWord::of(r_.title[0]), TextWord::of(r_.title[1])};
        if (profile_formulation()) DU_VPRINT(title, a_.beta.data(), a_.nstg, 34);
        if (level < 6) return;
        DU_VPRINT(title, a_.t.data(), a_.nstg, 1);
        if (level < 7) return;
        DU_ASFPRT(title, a_.alpha.data(), a_.nstg, a_.nc, 3);
        DU_VPRINT(title, a_.kba.data(), a_.nstg, 15);
        DU_VPRINT(title, a_.kbb.data(), a_.nstg, 16);
        const std::int64_t slots = a_.nstg + a_.natt + a_.nsec;
        DU_VPRINT(title, a_.hla.data(), slots, 11);
        DU_VPRINT(title, a_.hlb.data(), slots, 12);
        DU_VPRINT(title, a_.hva.data(), slots, 13);
        DU_VPRINT(title, a_.hvb.data(), slots, 14);
        if (free_water_mode()) {
            const Mfrc12Block& b = DU_MFRC12;
            write_formatted(diagnostic_unit(), "(1X,A8,2X,'H2O PROP',6(5X,G13.5))",
                            {std::string(r_.name) + "  ", b.water_enthalpy_a, b.water_enthalpy_b,
                             b.stage1_solubility_a, b.stage1_solubility_b,
                             b.head_water_enthalpy_a, b.head_water_enthalpy_b});
            write_formatted(diagnostic_unit(), "(19X,2(5X,G13.5))",
                            {b.head_solubility_a, b.head_solubility_b});
        }
        if (r_.print_rmserr) DU_VPRINT(title, a_.rmserr.data(), a_.nstg, 28);
    }

    const FitRules& r_;
    ColumnArgs& a_;
    FitMeasures* m_;
    bool slopes_ = true;
    double kbb_cap_ = 0.0;
    // The temperature of the current stage's fit: the stage temperature, or
    // its liquid's bubble point for a stage refitted there.
    double fit_t_ = 0.0;
    double entry_w1_ = 0.0, entry_w3_ = 0.0;
    Changes changes_;
    std::vector<double> weights_;   // the current composition's base K-value weights: the
                                    // fit's mode, or the heavy ones where take_slope took them
    std::vector<double> other_move_;  // record_second_composition_move's work
};

// The arguments of a column fit, wrapped by name. Each routine passes its
// own arguments in SMODUP's order; what it lacks is a null pointer.
ColumnArgs column_args(
    const std::int64_t& nc, const std::int64_t& nstg, const double* p, const double* t,
    const double* tref, const double* x, const double* y, double* kbw, std::int64_t* mflag,
    const std::int64_t* idx, std::int64_t* optsets, double* alpha, double* kb, double* kba,
    double* kbb, double* hla, double* hlb, double* hva, double* hvb, double* rmserr, double* error,
    double* xj, double* yj, double* kwork, double* awork, const std::int64_t& natt,
    const std::int64_t* kind, const double* ts, const double* dts, const std::int64_t* jstr,
    const std::int64_t* iphs, double* phil, double* phiv, double* dk, double* dphil, double* dphiv,
    const std::int64_t& nsec, const std::int64_t* nss, const double* tsec, const double* dtsec,
    const double* xsec1, const double* eff, double* xorgs, double* beta, const std::int64_t* mspl,
    double* horg_a, double* horg_b, double* ln_sol, double* zero, double* water_share, double* xorg,
    double* alpha_org, double* alpha_water, std::int64_t* spl, std::int64_t& nspl,
    std::int64_t& split_change, const std::int64_t* wstg, double* scratch, const std::int64_t& nf,
    const std::int64_t* ncnt1, const std::int64_t* ncnt2, const std::int64_t* ncnt3,
    const std::int64_t* ncnt4, const std::int64_t* ptr, const std::int64_t* list,
    const double* unused16, const double* itemflow, const double* unused18,
    const std::int64_t* fstage, const double* fflow, const double* fcomp, const double* ffactor,
    const double* sflow, const double* sfactor, double* zin) {
    const std::int64_t slots = nstg + natt + nsec;
    return ColumnArgs{.nc = nc,
                      .nstg = nstg,
                      .natt = natt,
                      .nsec = nsec,
                      .nf = nf,
                      .p = {p, nstg},
                      .t = {t, nstg},
                      .tref = {tref, nstg},
                      .x = {x, nstg, nc},
                      .y = {y, nstg, nc},
                      .idx = idx,
                      .optsets = {optsets, 6, nstg},
                      .alpha = {alpha, nstg, nc},
                      .hla = {hla, slots},
                      .hlb = {hlb, slots},
                      .hva = {hva, slots},
                      .hvb = {hvb, slots},
                      .mflag = {mflag, nstg},
                      .kb = {kb, nstg},
                      .kba = {kba, nstg},
                      .kbb = {kbb, nstg},
                      .kbw = {kbw, nc, nstg},
                      .kwork = {kwork, nc},
                      .awork = {awork, nc},
                      .xj = {xj, nc},
                      .yj = {yj, nc},
                      .kind = {kind, natt},
                      .ts = {ts, natt},
                      .dts = {dts, natt},
                      .jstr = {jstr, natt},
                      .iphs = {iphs, natt},
                      .phil = {phil, nc},
                      .phiv = {phiv, nc},
                      .dk = {dk, nc},
                      .dphil = {dphil, nc},
                      .dphiv = {dphiv, nc},
                      .nss = {nss, nsec},
                      .tsec = {tsec, nsec},
                      .dtsec = {dtsec, nsec},
                      .xsec1 = {xsec1, nc},
                      .eff = {eff, nc, nstg},
                      .xorgs = {xorgs, nc},
                      .beta = {beta, nstg},
                      .mspl = {mspl, nstg},
                      .horg_a = {horg_a},
                      .horg_b = {horg_b},
                      .ln_sol = {ln_sol},
                      .zero = {zero},
                      .water_share = {water_share},
                      .xorg = {xorg, nc},
                      .alpha_org = {alpha_org, nc, nstg},
                      .alpha_water = {alpha_water, nstg},
                      .spl = {spl, nstg},
                      .nspl = &nspl,
                      .split_change = &split_change,
                      .wstg = {wstg, nstg},
                      .rmserr = {rmserr, nstg},
                      .scratch = {scratch, nc},
                      .error = error,
                      .ncnt1 = ncnt1,
                      .ncnt2 = ncnt2,
                      .ncnt3 = ncnt3,
                      .ncnt4 = ncnt4,
                      .ptr = ptr,
                      .list = list,
                      .fstage = fstage,
                      .unused16 = unused16,
                      .itemflow = itemflow,
                      .unused18 = unused18,
                      .fflow = fflow,
                      .fcomp = fcomp,
                      .ffactor = ffactor,
                      .sflow = sflow,
                      .sfactor = sfactor,
                      .y_raw = y,
                      .zin = {zin, nc}};
}

}  // namespace

void FitMeasures::take_composition_changes(std::int64_t j, std::int64_t nc,
                                           const std::int64_t* idx) {
    const auto at = static_cast<std::size_t>(j - 1);
    if (j < 1 || at >= composition_pending.size() || composition_pending[at] == 0) return;
    composition_pending[at] = 0;
    const auto n = static_cast<std::size_t>(nc);
    const double* probe = composition_probes.data() + at * (3 * n + 2);
    const double* liquid = probe + 2;
    const double* moved_liquid = liquid + n;
    const std::int64_t* options = composition_probe_options.data() + at * 6;
    double* move = alpha_composition_moves.data() + at * n;
    double* change = alpha_composition_changes.data() + at * n;
    double* move2 = alpha_composition_moves2.data() + at * n;
    double* change2 = alpha_composition_changes2.data() + at * n;
    // At one temperature and vapour the K-values' ratio is the liquid
    // fugacity coefficients' ratio: the vapour is not evaluated again.
    thread_local std::vector<double> phi, moved_phi;
    phi.resize(n);
    moved_phi.resize(n);
    std::int64_t status = 0, moved_status = 0;
    const double unused = 0.0;
    PPMON_FUGLY(probe[0], probe[1], liquid, liquid, nc, idx, options, UU_MFRAC6.property_option1,
                kIntOne, phi.data(), unused, status);
    PPMON_FUGLY(probe[0], probe[1], moved_liquid, moved_liquid, nc, idx, options,
                UU_MFRAC6.property_option1, kIntOne, moved_phi.data(), unused, moved_status);
    bool finite = status == 0 && moved_status == 0;
    for (std::size_t i = 0; finite && i < n; ++i)
        finite = std::isfinite(std::log(moved_phi[i] / phi[i]));
    if (!finite) {
        std::fill(move, move + n, 0.0);
        std::fill(move2, move2 + n, 0.0);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) change[i] = std::log(moved_phi[i] / phi[i]);
    if (std::all_of(move2, move2 + n, [](double d) { return d == 0.0; })) return;
    // The second move, against the same base coefficients; where its call
    // fails the stage keeps the first move alone.
    PPMON_FUGLY(probe[0], probe[1], moved_liquid + n, moved_liquid + n, nc, idx, options,
                UU_MFRAC6.property_option1, kIntOne, moved_phi.data(), unused, moved_status);
    finite = moved_status == 0;
    for (std::size_t i = 0; finite && i < n; ++i)
        finite = std::isfinite(std::log(moved_phi[i] / phi[i]));
    if (!finite) {
        std::fill(move2, move2 + n, 0.0);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) change2[i] = std::log(moved_phi[i] / phi[i]);
}

void SMODIN(const std::int64_t& nc, const std::int64_t& nstg, const double* p, const double* t,
            const double* tref, const double* x, const double* y, const std::int64_t* idx,
            std::int64_t* optsets, double* alpha, double* hla, double* hlb, double* hva,
            double* hvb, std::int64_t* mflag, double* kb, double* kba, double* kbb, double* kbw,
            double* kwork, double* awork, double* xj, double* yj, const std::int64_t& natt,
            const std::int64_t* kind, const double* ts, const double* dts,
            const std::int64_t* jstr, const std::int64_t* iphs, double* phil, double* phiv,
            double* dk, double* dphil, double* dphiv, const std::int64_t& nsec,
            const std::int64_t* nss, const double* tsec, const double* dtsec, const std::int64_t*,
            const double* xsec1, const double*, const double* eff, double* xorgs, double* beta,
            const std::int64_t* mspl, double* horg_a, double* horg_b, double* ln_sol,
            double* zero, double* water_share, double* xorg, double* alpha_org,
            double* alpha_water, std::int64_t* spl, std::int64_t& nspl, const std::int64_t* wstg,
            const std::int64_t& nf, const std::int64_t* ncnt1, const std::int64_t* ncnt2,
            const std::int64_t* ncnt3, const std::int64_t* ncnt4, const std::int64_t* ptr,
            const std::int64_t* list, const double* unused64, const double* itemflow,
            const double* unused66, const std::int64_t* fstage, const double* fflow,
            const double* fcomp, const double* ffactor, const double* sflow,
            const double* sfactor, double* zin,
            FitMeasures* measures) {
    // The initial fit has no RMSERR, no change scratch and no split-change
    // flag among its arguments; its rules never reach the first two.
    std::int64_t split_change = 0;
    double error = 0.0;
    ColumnArgs a = column_args(
        nc, nstg, p, t, tref, x, y, kbw, mflag, idx, optsets, alpha, kb, kba, kbb, hla, hlb, hva,
        hvb, nullptr, &error, xj, yj, kwork, awork, natt, kind, ts, dts, jstr, iphs, phil, phiv, dk,
        dphil, dphiv, nsec, nss, tsec, dtsec, xsec1, eff, xorgs, beta, mspl, horg_a, horg_b, ln_sol,
        zero, water_share, xorg, alpha_org, alpha_water, spl, nspl, split_change, wstg, nullptr, nf,
        ncnt1, ncnt2, ncnt3, ncnt4, ptr, list, unused64, itemflow, unused66, fstage, fflow, fcomp,
        ffactor, sflow, sfactor, zin);
    ColumnFit(kInitialFit, a, measures).run();
}

void volatility_temperature_slopes(std::int64_t nc, const double* k, const double* dk,
                                   const double* weights, double t, double* slope) {
    // d ln K_i / d(1/T) = -T^2 (dK_i/dT) / K_i.
    const auto m = [&](std::int64_t i) { return -t * t * dk[i] / k[i]; };
    double base = 0.0;
    for (std::int64_t i = 0; i < nc; ++i)
        if (weights[i] != 0.0 && k[i] > 0.0) base += weights[i] * m(i);
    for (std::int64_t i = 0; i < nc; ++i) {
        const double c = k[i] > 0.0 ? m(i) - base : 0.0;
        slope[i] = std::isfinite(c) ? c : 0.0;
    }
}

void SMODUP(const std::int64_t& nc, const std::int64_t& nstg, const std::int64_t&,
            const double* p, const double* t, const double* tref, const double* x,
            const double* y, double* kbw, std::int64_t* mflag, const std::int64_t* idx,
            std::int64_t* optsets, double* alpha, double* kb, double* kba, double* kbb,
            double* hla, double* hlb, double* hva, double* hvb, double* rmserr, double& error,
            double* xj, double* yj, double* kwork, double* awork, const std::int64_t& natt,
            const std::int64_t* kind, const double* ts, const double* dts,
            const std::int64_t* jstr, const std::int64_t* iphs, double* phil, double* phiv,
            double* dk, double* dphil, double* dphiv, const std::int64_t& nsec,
            const std::int64_t* nss, const double* tsec, const double* dtsec, const std::int64_t*,
            const double* xsec1, const double*, const double* eff, double* xorgs, double* beta,
            const std::int64_t* mspl, double* horg_a, double* horg_b, double* ln_sol,
            double* zero, double* water_share, double* xorg, double* alpha_org,
            double* alpha_water, std::int64_t* spl, std::int64_t& nspl,
            std::int64_t& split_change, const std::int64_t* wstg, double* scratch,
            const std::int64_t& nf, const std::int64_t* ncnt1, const std::int64_t* ncnt2,
            const std::int64_t* ncnt3, const std::int64_t* ncnt4, const std::int64_t* ptr,
            const std::int64_t* list, const double* unused69, const double* itemflow,
            const double* unused71, const std::int64_t* fstage, const double* fflow,
            const double* fcomp, const double* ffactor, const double* sflow,
            const double* sfactor, double* zin,
            FitMeasures* measures) {
    ColumnArgs a = column_args(
        nc, nstg, p, t, tref, x, y, kbw, mflag, idx, optsets, alpha, kb, kba, kbb, hla, hlb, hva,
        hvb, rmserr, &error, xj, yj, kwork, awork, natt, kind, ts, dts, jstr, iphs, phil, phiv, dk,
        dphil, dphiv, nsec, nss, tsec, dtsec, xsec1, eff, xorgs, beta, mspl, horg_a, horg_b, ln_sol,
        zero, water_share, xorg, alpha_org, alpha_water, spl, nspl, split_change, wstg, scratch, nf,
        ncnt1, ncnt2, ncnt3, ncnt4, ptr, list, unused69, itemflow, unused71, fstage, fflow, fcomp,
        ffactor, sflow, sfactor, zin);
    ColumnFit(kOutsideRefit, a, measures).run();
}

void UPDTMF(const std::int64_t& nc, const std::int64_t& nstg, const std::int64_t&,
            const double* p, const double* t, const double* tref, const double* x,
            const double* y, double* kbw, std::int64_t*, const std::int64_t* idx,
            std::int64_t* optsets, double* alpha, double* kb, double* kba, double* kbb,
            double* hla, double* hlb, double* hva, double* hvb, const double* rmserr, double&,
            double* xj, double* yj, double* kwork, double* awork, const std::int64_t& natt,
            const std::int64_t* kind, const double* ts, const double* dts,
            const std::int64_t* jstr, const std::int64_t* iphs, double* phil, double* phiv,
            double* dk, double* dphil, double* dphiv, const std::int64_t& nsec,
            const std::int64_t* nss, const double* tsec, const double* dtsec, const std::int64_t*,
            const double* xsec1, const double*, const double* eff, double* xorgs, double* beta,
            const std::int64_t* mspl, double* horg_a, double* horg_b, double* ln_sol,
            double* zero, double* water_share, double* xorg, double* alpha_org,
            double* alpha_water, std::int64_t* spl, std::int64_t& nspl,
            std::int64_t& split_change, const std::int64_t* wstg, double* scratch,
            const std::int64_t& nf, const std::int64_t* ncnt1, const std::int64_t* ncnt2,
            const std::int64_t* ncnt3, const std::int64_t* ncnt4, const std::int64_t* ptr,
            const std::int64_t* list, const double* unused69, const double* itemflow,
            const double* unused71, const std::int64_t* fstage, const double* fflow,
            const double* fcomp, const double* ffactor, const double* sflow,
            const double* sfactor, double* zin) {
    // Neither MFLAG nor the outside-loop error is touched: the rules never
    // read or write them, and RMSERR is only printed.
    ColumnArgs a = column_args(
        nc, nstg, p, t, tref, x, y, kbw, nullptr, idx, optsets, alpha, kb, kba, kbb, hla, hlb, hva,
        hvb, const_cast<double*>(rmserr), nullptr, xj, yj, kwork, awork, natt, kind, ts, dts, jstr,
        iphs, phil, phiv, dk, dphil, dphiv, nsec, nss, tsec, dtsec, xsec1, eff, xorgs, beta, mspl,
        horg_a, horg_b, ln_sol, zero, water_share, xorg, alpha_org, alpha_water, spl, nspl,
        split_change, wstg, scratch, nf, ncnt1, ncnt2, ncnt3, ncnt4, ptr, list, unused69, itemflow,
        unused71, fstage, fflow, fcomp, ffactor, sflow, sfactor, zin);
    ColumnFit(kProfileRefit, a, nullptr).run();
}

double enthalpy_scale(double v) { return std::max(1.0e5, std::fabs(v)); }

}  // namespace ducol
