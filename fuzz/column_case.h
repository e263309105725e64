// The whole-solve fuzz target's case generator: bytes in, a case file out.
//
// The bytes are read as a stream of choices (the structure first, then the
// values), so that a mutation of one byte changes one decision. The case is
// built to pass the case reader unless the generator chose a value or a
// combination the reader must refuse (a negative or zero flow where a flow
// must be above zero, one operating target too many or too few, a value the
// library would read as missing); `meant_valid` says which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/case.h"

namespace ducol::fuzz {

// The input as a stream of choices; past its end every choice is 0.
class Choices {
public:
    Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    unsigned byte() { return pos_ < size_ ? data_[pos_++] : 0u; }
    int below(int n) { return static_cast<int>(byte() % static_cast<unsigned>(n)); }
    int in(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool flag() { return (byte() & 1u) != 0; }
    // Rare choices take the top value, so that the bytes past the input's
    // end (zeros) make the plain case.
    bool one_in(int n) { return below(n) == n - 1; }
    template <class T, std::size_t N>
    const T& pick(const T (&table)[N]) { return table[below(static_cast<int>(N))]; }

private:
    const std::uint8_t* data_;
    std::size_t size_, pos_ = 0;
};

struct GeneratedCase {
    std::string text;         // the case file (JSON)
    bool meant_valid = true;  // the reader must accept it
};

GeneratedCase generated_case(Choices& in);

// Caps the case's iteration limits by its size (stages squared times
// components), so that one solve of the largest columns stays within a few
// seconds, and
// silences the solver's terminal and diagnostic output.
void bound_solver(host::Case& c);

}  // namespace ducol::fuzz
