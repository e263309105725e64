// The engine's record output: one formatted record to one of its units.
//
// The library opens no files. The report file, the diagnostic (history) file
// and the process's standard output belong to the engine, which gives the
// library their unit numbers (DMS_GLOBAL word 5, DMS_FLES word 14, and 6 for
// standard output); the library hands each finished record to this entry.
#pragma once

#include <cstdint>

extern "C" {

// Writes `length` characters of `text` as one record (one line) on `unit`.
void DUIO_WRITE(const std::int32_t& unit, const char* text, const std::int64_t& length);

}  // extern "C"
