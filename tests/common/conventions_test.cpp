// The conventions every routine stands on: words, views, the data area,
// messages, the terminal, scratch and property brackets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/data_area.h"
#include "common/output.h"
#include "common/scratch.h"
#include "common/views.h"
#include "blocks/words.h"
#include "engine/engine.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using test::EngineTest;

TEST(Words, LogicalTestsBitZeroOnly) {
    EXPECT_TRUE(static_cast<bool>(Logical{-1}));
    EXPECT_TRUE(static_cast<bool>(Logical{1}));
    EXPECT_TRUE(static_cast<bool>(Logical{3}));
    EXPECT_FALSE(static_cast<bool>(Logical{2}));   // bit 0 clear: false whatever else is set
    EXPECT_FALSE(static_cast<bool>(Logical{0}));
    Logical l;
    l = true;
    EXPECT_EQ(l.bits, -1);
}

TEST(Words, TextPairSplitsAndPads) {
    const TextPair p = TextPair::of("RMSERR");
    EXPECT_EQ(p.w[0].str(), "RMSE");
    EXPECT_EQ(p.w[1].str(), "RR  ");
    EXPECT_EQ(p.str(), "RMSERR  ");
    EXPECT_EQ(TextPair::of("ABCDEFGHIJ").str(), "ABCDEFGH");
    EXPECT_EQ(TextPair::of("").str(), "        ");
    // The second half of each 8-byte slot is blank too.
    EXPECT_EQ(std::string(p.w[0].chars, 8), "RMSE    ");
}

TEST(Views, OneBasedColumnMajor) {
    double a[6] = {1, 2, 3, 4, 5, 6};   // 2 rows, 3 columns
    const Mat<double> m(a, 2, 3);
    EXPECT_EQ(m(1, 1), 1);
    EXPECT_EQ(m(2, 1), 2);
    EXPECT_EQ(m(1, 3), 5);
    EXPECT_EQ(m.col(2)(2), 4);
    double b[24];
    for (int i = 0; i < 24; ++i) b[i] = i;
    const Arr3<double> t(b, 2, 3, 4);
    EXPECT_EQ(t(2, 3, 4), 1 + 2 * 2 + 3 * 6);
}

class DataArea : public EngineTest {};

TEST_F(DataArea, ComponentsAndWorkRegions) {
    const engine::ComponentData comps[] = {{"WATER", 18.015, 0.018, 10.0, 1.0, 647.0},
                                           {"N-HEPTANE", 100.2, 0.147, 74.2, 0.688, 540.0}};
    engine::set_components(comps);
    EXPECT_EQ(component_count(), 2);
    EXPECT_DOUBLE_EQ(molar_mass(2), 100.2);
    EXPECT_DOUBLE_EQ(std_liquid_volume(1), 0.018);
    EXPECT_EQ(component_id(1), "WATER   ");
    EXPECT_EQ(component_id(2), "N-HEPTAN");

    engine::set_work_regions(100, 50);
    // Start index s: element i of the vector is element s + i - 1 of RWORK,
    // which is data-area word DMS_WORK(1) + s + i - 1.
    rwork(10)(3) = 7.5;
    EXPECT_EQ(plex_real(DMS_WORK.real_region + 12), 7.5);
    iwork(1)(1) = 42;
    EXPECT_EQ(plex_int(DMS_WORK.integer_region + 1), 42);
    EXPECT_TRUE(given(1.0e30));
    EXPECT_FALSE(given(rmiss()));
    EXPECT_TRUE(is_rmiss(engine::kRmiss));
}

TEST_F(DataArea, RecordsAndLookups) {
    Word w[3];
    w[0].i = 11; w[1].r = 2.5; w[2].t = TextWord::of("ABCD");
    const std::int64_t recno = engine::add_record(w);
    const std::int64_t loc = DMS_LOCATI(recno);
    EXPECT_EQ(plex_int(loc), 11);
    EXPECT_EQ(plex_real(loc + 1), 2.5);
    EXPECT_EQ(DMS_LOCATI(recno + 1), 0);

    engine::set_block_record("COL1", recno);
    std::int64_t found = -1;
    const TextPair id = TextPair::of("COL1");
    DMS_FIBLK(id.w, found);
    EXPECT_EQ(found, recno);
    const TextPair other = TextPair::of("COL2");
    DMS_FIBLK(other.w, found);
    EXPECT_LT(found, 1);

    Word vals[2];
    vals[0].r = 1.0; vals[1].r = 2.0;
    engine::add_numbered_object(7, w, vals);
    std::int64_t rloc = 0, vloc = 0, unused = 0;
    DMS_LOCATM(7, rloc, vloc, unused);
    EXPECT_EQ(plex_int(rloc), 11);
    EXPECT_EQ(plex_real(vloc + 1), 2.0);

    engine::set_parameter(5, vals);
    DMS_LCLIST.parameter_offset = 0;
    EXPECT_EQ(plex_real(DMS_ALIPOFF3(5) + DMS_LCLIST.parameter_offset + 2), 2.0);
}

// A reset clears only the words that reservations and scratch reached: after
// they were written with anything, a reset must leave them as a reset leaves
// a clean area (the engine's own set-up writes a few words), and the same
// layout comes back.
TEST_F(DataArea, ResetClearsEveryWordThatWasHandedOut) {
    const auto fill = [] {
        engine::set_work_regions(300, 200);
        std::int64_t handle = 0, loc = 0;
        DMS_ALLOCR(50, handle, loc);
        for (std::int64_t p = loc; p < loc + 50; ++p) plex(p).i = -1;
        DMS_ATFREE(handle);
        for (std::int64_t i = 1; i <= 300; ++i) rwork(1)(i) = 3.0;
        for (std::int64_t i = 1; i <= 200; ++i) iwork(1)(i) = 7;
        return loc;
    };
    const std::int64_t scratch = fill(), end = DMS_WORK.integer_region + 200;
    const auto words = [&] {
        std::vector<std::int64_t> w;
        for (std::int64_t p = 1; p <= end; ++p) w.push_back(plex(p).i);
        for (std::int64_t p = scratch; p < scratch + 50; ++p) w.push_back(plex(p).i);
        return w;
    };
    engine::reset();
    const std::vector<std::int64_t> clean = words();
    EXPECT_EQ(fill(), scratch);
    EXPECT_EQ(DMS_WORK.integer_region + 200, end);
    engine::reset();
    EXPECT_EQ(words(), clean);
}

// A reservation hands out zeros without filling words nothing wrote: the
// words it takes from released scratch are cleared, and so are words that a
// reset did not reach because they were reserved before it.
TEST_F(DataArea, ReservationsComeBackZeroWhereScratchOnceWrote) {
    std::int64_t handle = 0, loc = 0;
    DMS_ALLOCR(50, handle, loc);
    for (std::int64_t p = loc; p < loc + 50; ++p) plex(p).i = -1;
    DMS_ATFREE(handle);
    const std::int64_t first = engine::reserve(1);
    // Up to the middle of the released scratch.
    EXPECT_EQ(engine::reserve(loc + 25 - first - 1), first + 1);
    for (std::int64_t p = loc; p < loc + 25; ++p) ASSERT_EQ(plex(p).i, 0) << "word " << p;
    for (std::int64_t p = loc + 25; p < loc + 50; ++p) ASSERT_EQ(plex(p).i, -1) << "word " << p;
    plex(first).i = 9;
    plex(loc - 1).i = 9;
    engine::reset();
    const std::int64_t again = engine::reserve(loc + 50 - engine::reserve(0));
    for (std::int64_t p : {first, loc - 1, loc + 24, loc + 25, loc + 49}) {
        ASSERT_GE(p, again);
        EXPECT_EQ(plex(p).i, 0) << "word " << p;
    }
}

class MessageChain : public EngineTest {};

TEST_F(MessageChain, AsksWithTheRoutineNameAndWritesPaddedLines) {
    ASSERT_TRUE(message_wanted("DU_AVSVM", Severity::warning, 3));
    write_message({"      FIRST LINE", std::string(90, 'X')});
    ASSERT_EQ(engine::message_queries().size(), 1u);
    const auto& q = engine::message_queries()[0];
    EXPECT_EQ(q.routine, "DU_AVSVM");
    EXPECT_EQ(q.severity, 3);
    EXPECT_EQ(q.number, 3);
    EXPECT_EQ(q.level, DMS_GLOBAL.message_level);
    ASSERT_EQ(engine::messages().size(), 1u);
    const auto& m = engine::messages()[0];
    ASSERT_EQ(m.lines.size(), 2u);
    EXPECT_EQ(m.lines[0], "      FIRST LINE");
    EXPECT_EQ(m.lines[1], std::string(80, 'X'));   // cut at the buffer's 80 columns
    // The rest of the buffer line is blank, not left over from before.
    EXPECT_EQ(std::string(DMS_ERROUT.lines[0] + 16, 64), std::string(64, ' '));
}

TEST_F(MessageChain, EngineMayDeclineAndAtMostTenLinesGo) {
    engine::set_message_answer(0);
    EXPECT_FALSE(message_wanted("X", Severity::input_error, 1));
    engine::set_message_answer(1);
    const std::vector<std::string> many(12, "L");
    write_message(many);
    EXPECT_EQ(engine::messages().back().lines.size(), 10u);
}

TEST_F(MessageChain, TerminalGoesInPiecesOfTwenty) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 45; ++i) lines.push_back("LINE " + std::to_string(i));
    write_terminal(lines, /*also_history=*/true);
    ASSERT_EQ(engine::terminal_lines().size(), 45u);
    EXPECT_EQ(engine::terminal_lines()[44], "LINE 45");
    EXPECT_EQ(diagnostic_lines().size(), 45u);
}

TEST_F(MessageChain, FormattedLinesReachTheirUnit) {
    write_formatted(diagnostic_unit(), "(1X,A,I4)", {std::string("N ="), std::int64_t{12}});
    write_line(report_unit(), "REPORT");
    EXPECT_EQ(joined(diagnostic_lines()), " N =  12\n");
    EXPECT_EQ(joined(report_lines()), "REPORT\n");
}

class Scratch : public EngineTest {};

// Returns early from inside the guards' scope, as a routine does on an error.
double take_and_return_early(bool early) {
    RealScratch r(5);
    IntScratch i(3);
    PropertyBracket bracket;
    r(5) = 2.0;
    i(3) = 4;
    if (early) return r(5);
    return r(5) + static_cast<double>(i(3));
}

TEST_F(Scratch, GuardsReleaseOnEveryPath) {
    EXPECT_EQ(take_and_return_early(true), 2.0);
    EXPECT_EQ(take_and_return_early(false), 6.0);
    EXPECT_EQ(engine::open_scratch_areas(), 0);
    EXPECT_EQ(engine::open_property_brackets(), 0);
}

TEST_F(Scratch, AreasAreDistinctZeroedAndReused) {
    std::int64_t first = 0;
    {
        RealScratch a(4);
        RealScratch b(4);
        EXPECT_EQ(engine::open_scratch_areas(), 2);
        a(1) = 1.0;
        EXPECT_EQ(b(4), 0.0);
        EXPECT_NE(a.loc(), b.loc());
        EXPECT_GE(b.loc() + 4, 1);
        EXPECT_TRUE(a.loc() + 4 <= b.loc() || b.loc() + 4 <= a.loc());
        first = a.loc();
    }
    RealScratch c(4);
    EXPECT_EQ(c.loc(), first);
    EXPECT_EQ(c(1), 0.0);   // handed out zeroed again
}

TEST_F(Scratch, GuardsClearWhatAnEngineHandsOutDirty) {
    engine::dirty_scratch(true);
    {
        std::int64_t handle = 0, loc = 0;
        DMS_ALLOCR(2, handle, loc);
        EXPECT_NE(plex_int(loc), 0);   // the engine really hands out a pattern
        DMS_ATFREE(handle);
    }
    RealScratch r(3);
    IntScratch i(3);
    for (std::int64_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(r(k), 0.0);
        EXPECT_EQ(i(k), 0);
    }
}

TEST_F(Scratch, TheFixtureSeesALeak) {
    std::int64_t handle = 0, loc = 0;
    DMS_ALLOCR(3, handle, loc);
    EXPECT_EQ(engine::open_scratch_areas(), 1);
    DMS_ATFREE(handle);
    DMS_PPENT();
    EXPECT_EQ(engine::open_property_brackets(), 1);
    DMS_PPEXT();
}

}  // namespace
}  // namespace ducol
