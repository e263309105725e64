#include "driver/stalled_loops.h"

#include <cmath>

namespace ducol::driver {
namespace {

bool near(double error, double earlier) {
    return earlier > 0.0 && std::abs(error - earlier) <= 0.01 * earlier;
}

}  // namespace

bool StalledLoops::record(bool failed, bool counted, double error) {
    const bool repeat = failed && counted && (near(error, last_) || near(error, before_));
    count_ = repeat ? count_ + 1 : 0;
    before_ = last_;
    last_ = failed ? error : 0.0;
    return count_ > limit_;
}

}  // namespace ducol::driver
