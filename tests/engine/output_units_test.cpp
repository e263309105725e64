// Output units of the stand-in routed to files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/engine.h"
#include "services/io.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

class OutputUnits : public test::EngineTest {};

void write(std::int32_t unit, const std::string& line) {
    DUIO_WRITE(unit, line.data(), static_cast<std::int64_t>(line.size()));
}

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A unit routed again to the file it writes (a case solved a second time)
// starts that file afresh: the file holds the second run's records only,
// whether the first run wrote more records than the second or fewer.
TEST_F(OutputUnits, ARouteToTheSameFileStartsItAfresh) {
    constexpr std::int32_t unit = 77;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("ducol_units_" + std::to_string(::getpid()) + ".txt");
    struct Case {
        int first, second;
    };
    for (const Case c : {Case{20, 2}, Case{2, 20}}) {
        engine::route_unit_to_file(unit, path.string());
        for (int k = 0; k < c.first; ++k) write(unit, "first run, record " + std::to_string(k));
        engine::route_unit_to_file(unit, path.string());
        std::string expected;
        for (int k = 0; k < c.second; ++k) {
            write(unit, "second " + std::to_string(k));
            expected += "second " + std::to_string(k) + "\n";
        }
        engine::route_unit_to_file(unit, "");
        EXPECT_EQ(contents(path), expected) << c.first << " records, then " << c.second;
    }
    engine::clear_unit(unit);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace ducol
