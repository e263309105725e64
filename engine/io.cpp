// Units of the engine stand-in: every record is captured per unit, and a
// unit can be routed to a file as well; standard output also goes to stdout.
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include "engine/engine.h"
#include "engine/state.h"
#include "services/io.h"

namespace ducol::engine {

namespace {

struct Units {
    std::map<std::int32_t, std::vector<std::string>> lines;
    std::map<std::int32_t, std::unique_ptr<std::ofstream>> files;
};

Units& units() {
    static Units u;
    return u;
}

std::vector<ResetHook>& reset_hooks() {
    static std::vector<ResetHook> hooks;
    return hooks;
}

void reset_units() {
    units().lines.clear();
    // Routed files stay open across resets: a host routes once and runs many cases.
}

const ResetRegistration registration{&reset_units};

}  // namespace

void add_reset_hook(ResetHook hook) { reset_hooks().push_back(hook); }
void run_reset_hooks() {
    for (ResetHook hook : reset_hooks()) hook();
}

void capture(std::int32_t unit, const std::string& line) {
    units().lines[unit].push_back(line);
    auto it = units().files.find(unit);
    if (it != units().files.end()) *it->second << line << '\n';
}

const std::vector<std::string>& unit_lines(std::int32_t unit) { return units().lines[unit]; }

void clear_unit(std::int32_t unit) { units().lines[unit].clear(); }

void route_unit_to_file(std::int32_t unit, const std::string& path) {
    if (path.empty()) {
        units().files.erase(unit);
        return;
    }
    // The unit's file so far is closed before the new one is opened: opened
    // first, a new file at the same path (a case solved again writes the
    // same diagnostics file) would be cut to nothing and then overwritten
    // from its start by the old stream's last buffered records, leaving a
    // run of zero bytes and two solves' lines mixed.
    units().files.erase(unit);
    units().files[unit] = std::make_unique<std::ofstream>(path);
}

}  // namespace ducol::engine

extern "C" void DUIO_WRITE(const std::int32_t& unit, const char* text, const std::int64_t& length) {
    const std::string line(text, static_cast<std::size_t>(length < 0 ? 0 : length));
    ducol::engine::capture(unit, line);
    if (unit == ducol::engine::kStandardOutput) std::printf("%s\n", line.c_str());
}
