// The end-of-solve test for a stage whose liquid and vapour are one fluid:
// which stage it names, and the stages it spares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/one_fluid.h"

namespace ducol {
namespace {

// Three stages of two components at 400 K, each a two-phase stage of its
// own, laid out as the solver holds them (stage index fastest); a row puts
// stage 3 (or 2) in the state it tests.
struct Column {
    std::vector<double> t{350.0, 380.0, 400.0}, l{10.0, 10.0, 5.0}, v{8.0, 8.0, 8.0};
    std::vector<double> x{0.5, 0.3, 0.1, 0.5, 0.7, 0.9}, y{0.8, 0.6, 0.3, 0.2, 0.4, 0.7};
    std::vector<double> alpha{4.0, 4.0, 4.0, 1.0, 1.0, 1.0}, kb{0.4, 0.5, 0.6};
    // Per unit mass (J/kg), fitted at TREF; the vapour's about 2e6 J/kg above.
    std::vector<double> hla{-2.2e6, -2.2e6, -2.2e6}, hlb{-900.0, -900.0, -900.0};
    std::vector<double> hva{-1.0e5, -1.0e5, -1.0e5}, hvb{-300.0, -300.0, -300.0};
    std::vector<double> tref{350.0, 380.0, 390.0}, mw{17.5, 17.7, 17.9};

    void one_fluid(std::size_t j) {  // the one root: x = y, K = 1, one departure
        y[j] = x[j];
        y[j + 3] = x[j + 3];
        alpha[j] = alpha[j + 3] = 1.0;
        kb[j] = 1.0;
        hva[j] = hla[j];
        hvb[j] = hlb[j];
    }
    driver::OneFluidStage first() const {
        return driver::first_one_fluid_stage({.stages = 3, .components = 2, .t = t, .l = l, .v = v, .x = x,
                                              .y = y, .alpha = alpha, .kb = kb, .hla = hla, .hlb = hlb,
                                              .hva = hva, .hvb = hvb, .tref = tref, .molar_masses = mw,
                                              .gas_constant = 8314.462618});
    }
};

// One entry of the column set to a value after the rows' stages were made
// one fluid.
struct Set {
    std::vector<double> Column::*array;
    std::size_t at;
    double value;
};

TEST(OneFluid, NamesTheFirstStageOfOneFluidAndSparesTwoPhases) {
    struct Row {
        const char* what;
        std::vector<std::size_t> one_fluid;  // stages (from 0) made one fluid
        std::vector<Set> then;
        std::int64_t stage;
    } rows[] = {
        {"every stage two phases", {}, {}, 0},
        {"the reboiler one fluid", {2}, {}, 3},
        {"two such stages: the first", {2, 1}, {}, 2},
        // At an azeotrope x = y and every K is 1, but the phases part by the
        // heat of vaporisation (about 11 RT here).
        {"an azeotrope's pinch", {2}, {{&Column::hva, 2, -2.2e6 + 2.0e6}, {&Column::hvb, 2, -300.0}}, 0},
        // One enthalpy at TREF but not at the stage's temperature: the models
        // are taken at the stage, 10 K away.
        {"apart by the slopes", {2}, {{&Column::hvb, 2, -900.0 + 2.0e5}}, 0},
        {"near the critical point, K 1.0001", {2}, {{&Column::alpha, 2, 1.0001}}, 0},
        {"compositions 1e-4 apart", {2}, {{&Column::y, 2, 0.1001}, {&Column::y, 5, 0.8999}}, 0},
        {"no vapour leaves it", {2}, {{&Column::v, 2, 0.0}}, 0},
        {"no liquid leaves it", {2}, {{&Column::l, 2, 0.0}}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Column c;
        for (const std::size_t j : r.one_fluid) c.one_fluid(j);
        for (const Set& s : r.then) (c.*s.array)[s.at] = s.value;
        const driver::OneFluidStage s = c.first();
        EXPECT_EQ(s.stage, r.stage);
        if (r.stage != 0) {
            EXPECT_EQ(s.t, c.t[static_cast<std::size_t>(r.stage - 1)]);
        }
    }
}

// Arrays shorter than the stages they are given for are not read past: no
// stage is named.
TEST(OneFluid, ArraysShorterThanTheStagesNameNoStage) {
    for (std::vector<double> Column::*array : {&Column::x, &Column::kb, &Column::hvb, &Column::tref}) {
        Column c;
        c.one_fluid(2);
        (c.*array).pop_back();
        EXPECT_EQ(c.first().stage, 0);
    }
}

}  // namespace
}  // namespace ducol
