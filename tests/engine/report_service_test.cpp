// The stand-in's report service: page state, page breaks and the record of
// reservations.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/report.h"
#include "services/dms.h"
#include "services/zrep.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;

class ReportService : public test::EngineTest {
protected:
    static void reserve(I n, I flag) { ZREP_RPTHDR(n, flag, kReportStyle, DMS_RPTGLB.page_header); }
};

TEST_F(ReportService, StartsOnPageOneWithTheDefaultLength) {
    EXPECT_EQ(ZREP_RPT.page_length, engine::kDefaultPageLength);
    EXPECT_EQ(ZREP_RPT.lines_used, 0);
    EXPECT_EQ(engine::report_page(), 1);
    EXPECT_TRUE(engine::report_reservations().empty());
}

TEST_F(ReportService, ReservationsCountLinesAndBreakPagesWhenTheyDoNotFit) {
    engine::set_report_page(40, 0);
    struct Step {
        const char* what;
        I nlines, flag;
        bool new_page;
        I used_after;
    };
    const Step steps[] = {
        {"fits", 30, kReserveLines, false, 30},
        {"fits exactly", 10, kReserveLines, false, 40},
        {"does not fit: a new page under its heading", 1, kReserveLines, true, 7},
        {"forced new page", 0, kNewPage, true, 6},
        {"longer than a page on a fresh page: no second break", 50, kReserveLines, false, 56},
        {"plot page", 57, kPlotPage, true, 63},
    };
    I page = 1;
    for (const Step& s : steps) {
        const std::size_t lines_before = report_lines().size();
        reserve(s.nlines, s.flag);
        const engine::ReportReservation& r = engine::report_reservations().back();
        EXPECT_EQ(r.nlines, s.nlines) << s.what;
        EXPECT_EQ(r.flag, s.flag) << s.what;
        EXPECT_EQ(r.style, kReportStyle) << s.what;
        EXPECT_EQ(r.globals, &DMS_RPTGLB.page_header) << s.what;
        EXPECT_EQ(r.page_before, page) << s.what;
        EXPECT_EQ(r.new_page, s.new_page) << s.what;
        if (s.new_page) ++page;
        EXPECT_EQ(engine::report_page(), page) << s.what;
        EXPECT_EQ(ZREP_RPT.lines_used, s.used_after) << s.what;
        const std::size_t written = report_lines().size() - lines_before;
        EXPECT_EQ(written, s.new_page ? static_cast<std::size_t>(engine::kPageHeadingLines) : 0u) << s.what;
    }
    EXPECT_EQ(engine::report_reservations().size(), std::size(steps));
}

TEST_F(ReportService, PageHeadingNamesThePage) {
    reserve(0, kNewPage);
    const std::vector<std::string> expected = engine::page_heading(2);
    EXPECT_EQ(report_lines(), expected);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(engine::kPageHeadingLines));
    EXPECT_EQ(expected[1], " PAGE     2");
}

}  // namespace
}  // namespace ducol
