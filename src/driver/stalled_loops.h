// The outside loop's stall test: failed inside loops that end where failed
// loops ended before. The outside step moved the models, the inside loop did
// not move: a column whose targets cannot be met together (a vapour feed
// above the top vapour they allow) fails at the same inside error outside
// iteration after outside iteration, and one that flips between two failing
// profiles fails at two errors in turn. Either ran to the outside limit.
#pragma once

#include <cstdint>

namespace ducol::driver {

class StalledLoops {
public:
    StalledLoops() = default;
    explicit StalledLoops(std::int64_t limit) : limit_(limit) {}

    /// Records the end of one outside iteration's inside loop: `failed` when
    /// it failed, at inside error `error`; `counted` false when the loop is
    /// another test's to judge (the same bound as the last one stopped it),
    /// which breaks the run. A failed, counted loop repeats when its error is
    /// within a per cent of the last failed loop's or of the one before that.
    /// @return true when more than `limit` loops in a row repeated: the solve
    ///         is stagnant
    bool record(bool failed, bool counted, double error);

private:
    std::int64_t limit_ = 3;
    std::int64_t count_ = 0;
    double last_ = 0.0, before_ = 0.0;   // 0: no failed loop there
};

}  // namespace ducol::driver
