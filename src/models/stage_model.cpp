#include "models/stage_model.h"

#include <cmath>

#include "common/data_area.h"
#include "common/literals.h"
#include "common/views.h"
#include "blocks/driver.h"
#include "services/pp.h"
#include "services/uu.h"

namespace ducol {

namespace {

// The components' ideal-gas enthalpies at t into hig (the service's 13th
// argument) and, for request 3, their derivatives into dhig (16th). `word2`
// is the service's second argument; every output the caller does not read
// goes to `sink`.
void ideal_gas_enthalpies(const double& t, double& word2, const std::int64_t& nc,
                          const std::int64_t* idx, const std::int64_t& option1,
                          const std::int64_t& option2, const std::int64_t& request, double* hig,
                          double* dhig, double& sink, std::int64_t& status) {
    PPBASE_IDLGAS(t, word2, nc, idx, option1, option2, request, kIntZero, kIntZero, kIntZero,
                  kIntZero, kIntZero, hig, sink, sink, dhig, sink, sink, sink, sink, sink, sink,
                  sink, sink, status);
}

// V, S and rows J of X and Y from the vapour component flows of stage J.
// Returns Kb = S / V, or 0 when the stage has no vapour or no liquid to
// speak of; rows of X and Y whose divisor is 0 or not finite keep what they
// hold. A component without flow adds nothing, whatever its ALPHA.
double evaluate_from_vapour(std::int64_t j, std::int64_t nc, const Mat<const double>& vi,
                            const Mat<const double>& alpha, double& v, double& s,
                            const Mat<double>& x, const Mat<double>& y) {
    const auto liquid_term = [&](std::int64_t i) {
        return vi(j, i) == 0.0 ? 0.0 : vi(j, i) / alpha(j, i);
    };
    v = 0.0;
    s = 0.0;
    for (std::int64_t i = 1; i <= nc; ++i) {
        v += vi(j, i);
        s += liquid_term(i);
    }
    const bool has_vapour = v != 0.0 && std::isfinite(v);
    const bool has_liquid = s != 0.0 && std::isfinite(s);
    if (has_vapour)
        for (std::int64_t i = 1; i <= nc; ++i) y(j, i) = vi(j, i) / v;
    if (has_liquid)
        for (std::int64_t i = 1; i <= nc; ++i) x(j, i) = liquid_term(i) / s;
    return has_vapour && has_liquid ? s / v : 0.0;
}

// The static words of an evaluator: the property service's second argument,
// which also receives every output the routine does not read, the request
// code and the status.
struct EvaluatorWords {
    double own_word;
    std::int64_t request;
    std::int64_t status;
};

// Arguments 1 to 20 of KBTMP1 to KBTMP3, wrapped, and the steps the three
// share. Construction starts a call: the own real word, DHIG and DTDKB are 0.
class StageEvaluator {
public:
    StageEvaluator(EvaluatorWords& words, std::int64_t j, std::int64_t ld, std::int64_t nc,
                   const double* vi, const double* kba, const double* kbb, const double* tref,
                   const double* alpha, double& v, double& s, double* x, double* y, double* kb,
                   double* t, double& dtdkb, double* hig, double* dhig, const std::int64_t* idx)
        : words_(words),
          j_(j),
          nc_(nc),
          vi_(vi, ld, nc),
          alpha_(alpha, ld, nc),
          x_(x, ld, nc),
          y_(y, ld, nc),
          kba_(kba, ld),
          kbb_(kbb, ld),
          tref_(tref, ld),
          kb_(kb, ld),
          t_(t, ld),
          dhig_(dhig, nc),
          v_(v),
          s_(s),
          dtdkb_(dtdkb),
          hig_(hig),
          idx_(idx) {
        words_.own_word = 0.0;
        for (std::int64_t i = 1; i <= nc_; ++i) dhig_(i) = 0.0;
        dtdkb_ = 0.0;
    }

    // V, S and rows J of X and Y; returns the stage's base K-value.
    double evaluate_from_vapour() const {
        return ducol::evaluate_from_vapour(j_, nc_, vi_, alpha_, v_, s_, x_, y_);
    }

    // KB(J), T(J) and DTDKB by the temperature rule at base K-value kbv. A
    // stage whose model cannot be inverted keeps KB(J) and T(J).
    void compute_temperature(double kbv) const {
        if (temperature_from_base_k(kbv, kba_(j_), kbb_(j_), tref_(j_), t_(j_), dtdkb_))
            kb_(j_) = kbv;
    }

    double stage_temperature() const { return t_(j_); }

    // The ideal-gas enthalpies at temperature at: request 1 values, 3 also
    // their slopes.
    void ideal_gas(const double& at, std::int64_t request) const {
        words_.request = request;
        ideal_gas_enthalpies(at, words_.own_word, nc_, idx_, UU_MFRAC6.property_option1,
                             UU_MFRAC6.property_option2, words_.request, hig_, dhig_.data(),
                             words_.own_word, words_.status);
    }

private:
    EvaluatorWords& words_;
    std::int64_t j_, nc_;
    Mat<const double> vi_, alpha_;
    Mat<double> x_, y_;
    Vec<const double> kba_, kbb_, tref_;
    Vec<double> kb_, t_, dhig_;
    double& v_;
    double& s_;
    double& dtdkb_;
    double* hig_;
    const std::int64_t* idx_;
};

}  // namespace

double base_k_value(double kba, double kbb, double tref, double t) {
    return std::exp(kba + kbb * (1.0 / t - 1.0 / tref));
}

double switch_base_k_value(double kba, double kbb, double tref) {
    return std::exp(kba - kbb / (2.0 * tref));
}

bool stage_temperature_fixed(std::int64_t j) {
    if (j == 1 && given(DU_MFRAC7.top_temperature_spec)) return true;
    // A start index below 1 locates no vector in the work region.
    const std::int64_t start = DU_MFRC22.fixed_temperatures;
    return start >= 1 && given(rwork(start)(j));
}

void KBTMP1(const std::int64_t& j, const std::int64_t& ld, const std::int64_t& nc, const double* vi,
            const double*, const double* kba, const double* kbb, const double* tref,
            const double* alpha, double& v, double& s, double* x, double* y, double* kb, double* t,
            double& dtdkb, double* hig, double* dhig, const double*, const std::int64_t* idx) {
    static EvaluatorWords words;
    const StageEvaluator stage(words, j, ld, nc, vi, kba, kbb, tref, alpha, v, s, x, y, kb, t,
                               dtdkb, hig, dhig, idx);
    const double kbv = stage.evaluate_from_vapour();
    const bool fixed = stage_temperature_fixed(j);
    if (!fixed) stage.compute_temperature(kbv);
    stage.ideal_gas(stage.stage_temperature(), fixed ? 1 : 3);
}

void KBTMP2(const std::int64_t& j, const std::int64_t& ld, const std::int64_t& nc, const double* vi,
            const double*, const double* kba, const double* kbb, const double* tref,
            const double* alpha, double& v, double& s, double* x, double* y, double* kb, double* t,
            double& dtdkb, double* hig, double* dhig, const double*, const std::int64_t* idx,
            const Logical& lstg, const Logical& lfix, const Logical& ladd, const double* tspec_,
            const std::int64_t& ispec, double& th) {
    const Vec<const double> tspec(tspec_);
    static EvaluatorWords words;
    const StageEvaluator stage(words, j, ld, nc, vi, kba, kbb, tref, alpha, v, s, x, y, kb, t,
                               dtdkb, hig, dhig, idx);
    if (lfix) th = tspec(ispec);
    const bool fixed = stage_temperature_fixed(j);
    const std::int64_t request = fixed || lfix ? 1 : 3;
    const double kbv = stage.evaluate_from_vapour();
    if (!lfix) {
        if (!fixed) stage.compute_temperature(kbv);
        if (lstg) th = stage.stage_temperature();
        if (ladd) th = stage.stage_temperature() + tspec(ispec);
    }
    stage.ideal_gas(th, request);
}

void KBTMP3(const std::int64_t& j, const std::int64_t& ld, const std::int64_t& nc, const double* vi,
            const double*, const double* kba, const double* kbb, const double* tref,
            const double* alpha, double& v, double& s, double* x, double* y, double* kb, double* t,
            double& dtdkb, double* hig, double* dhig, const double*, const std::int64_t* idx,
            const Logical& lstg, const Logical& lfix, const Logical& ladd, const double* tspec_,
            const std::int64_t& ispec, double& th, const double& tgiven, const double& dtapp,
            const Logical& ltgiv, const Logical& lapp) {
    const Vec<const double> tspec(tspec_);
    static EvaluatorWords words;
    const StageEvaluator stage(words, j, ld, nc, vi, kba, kbb, tref, alpha, v, s, x, y, kb, t,
                               dtdkb, hig, dhig, idx);
    const bool fixed = stage_temperature_fixed(j);
    const std::int64_t request = fixed || lfix || ltgiv ? 1 : 3;
    if (lfix) {
        th = tspec(ispec);
        stage.evaluate_from_vapour();
    } else {
        const double kbv = stage.evaluate_from_vapour();
        if (!ltgiv && !fixed) stage.compute_temperature(kbv);
        const double tj = stage.stage_temperature();
        // A later setting replaces an earlier one.
        if (lstg) {
            th = tj;
            if (ltgiv) th = tgiven;
            if (lapp) th = tj - dtapp;
        }
        if (ladd) {
            th = tspec(ispec) + tj;
            if (ltgiv) th = tspec(ispec) + tgiven;
            if (lapp) th = tspec(ispec) - dtapp + tj;
        }
    }
    stage.ideal_gas(th, request);
}

}  // namespace ducol

extern "C" void DU_IDLGMF(const double& t, const std::int64_t& nc, const std::int64_t* idx,
                          const std::int64_t& option1, const std::int64_t& option2,
                          const std::int64_t& request, double* hig, double* dhig,
                          const std::int64_t&, const double*, const double*,
                          std::int64_t& status) {
    static double own_word;
    static double sink;
    own_word = 1.0;
    PPBASE_PPFLAG.column_model_call = 1;
    ducol::ideal_gas_enthalpies(t, own_word, nc, idx, option1, option2, request, hig, dhig, sink,
                                status);
    PPBASE_PPFLAG.column_model_call = 0;
}
