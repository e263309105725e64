// The flash service's chemistry entry and the property utility's list search
// that the reaction and chemistry packers call.
#pragma once

#include <cstdint>

extern "C" {

// Counts and locations of chemistry `id` (a positive chemistry number):
//   c2   start of the reaction-number list (reaction r's number is word c2 - 1 + r)
//   c3   first coefficient word of reaction 1; component k of reaction r is
//        word c3 + (r - 1) * NCOMP1 + k - 1 (NCOMP1: DMS_NCOMP word 1)
//   c4   number of reactions
//   c5   start of the salt-component list (salt x's key component is word c5 - 1 + x)
//   c6   first coefficient word of salt 1, laid out as the reactions
//   c7   number of salts
//   c8 to c12 carry nothing the library reads.
// An unknown chemistry has no reactions and no salts.
void FLSH_CHMINF(const std::int64_t& id, std::int64_t& c2, std::int64_t& c3, std::int64_t& c4,
                 std::int64_t& c5, std::int64_t& c6, std::int64_t& c7, std::int64_t& c8,
                 std::int64_t& c9, std::int64_t& c10, std::int64_t& c11, std::int64_t& c12);

// Position (from 1) of `key` in list(1), list(1 + inc), ..., the n entries of
// `list` taken `inc` apart (1: consecutive); 0 when it is not there.
std::int64_t PPUTL_KIVEC(const std::int64_t& key, const std::int64_t* list,
                         const std::int64_t& inc, const std::int64_t& n);

}  // extern "C"
