// The test hooks of the property and flash entries (set up through
// engine/thermo/thermo.h): the entries' call counts, the closed-form and zero
// K-values, and the switches of the enthalpy result cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/thermo/component.h"
#include "engine/thermo/thermo.h"

namespace ducol::engine::thermo {

// The entries whose calls are counted.
enum class Entry : std::size_t {
    idlgas, enthl, enthv, vmthrm, lmthmy, watmon, fugly, gmacal, enths, enthms, kvl, voll, volv,
    viscl, viscv, srftny, difcol, difcov, avemw, avevl,
    xflash, flash, flstat, flsmsg, flserr,
    count
};

inline constexpr std::array<std::string_view, static_cast<std::size_t>(Entry::count)> kEntryNames = {
    "PPBASE_IDLGAS", "PPMON_ENTHL",  "PPMON_ENTHV",  "PPMON_VMTHRM", "PPMON_LMTHMY",
    "PPMON_WATMON",  "PPMON_FUGLY",  "PPMON_GMACAL", "PPMON_ENTHS",  "PPMON_ENTHMS",
    "PPMON_KVL",     "PPMON_VOLL",   "PPMON_VOLV",   "PPMON_VISCL",  "PPMON_VISCV",
    "PPMON_SRFTNY",  "PPMON_DIFCOL", "PPMON_DIFCOV", "PPUTL_AVEMW",  "PPUTL_AVEVL",
    "FLSH_XFLASH",   "FLSH_FLASH",   "FLSH_FLSTAT",  "FLSH_FLSMSG",  "FLSH_FLSERR"};

using CallCounts = std::array<std::int64_t, static_cast<std::size_t>(Entry::count)>;

struct TestHooks {
    std::vector<std::pair<double, double>> k_model;  // (a, b) of engine component k at k - 1
    std::int64_t zero_k_component = 0;
    EnthalpyCells cells;
    CallCounts calls{};
};

TestHooks& test_hooks();

inline void count_call(TestHooks& hooks, Entry e) { ++hooks.calls[static_cast<std::size_t>(e)]; }
inline void count_call(Entry e) { count_call(test_hooks(), e); }

// The K-value that the hooks give component c at t, with its temperature
// derivative; false when no hook acts on c.
struct HookedK {
    double k = 0, dk = 0;
};
bool hooked_k(const Component& c, double t, HookedK& out);

// Whether set_flat_k_pressure makes the K-values at pressure p flat in
// temperature.
bool flat_k_at(double p);

// Whether the K-value model gives c its vapour fugacity coefficient (1).
bool k_model_covers(const Component& c);

}  // namespace ducol::engine::thermo
