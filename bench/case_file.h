// Reads a benchmark's case file, or skips the benchmark with the reader's
// reason.
#pragma once

#include <benchmark/benchmark.h>

#include <exception>
#include <string>

#include "host/case_reader.h"

namespace ducol::bench {

// Reads `file` into `c`; false (the benchmark skipped with the reason) when
// it cannot be read.
inline bool read_case(benchmark::State& state, const std::string& file, host::Case& c) {
    try {
        c = host::read_case_file(file);
        return true;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
}

}  // namespace ducol::bench
