// A feed flashed at its own conditions: the state in which it enters its
// stage, shared by the block model (which hands the parts to the solver) and
// the converged-state checker (which counts the feed's enthalpy in).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/case.h"

namespace ducol::engine {
class TemperatureFlashes;
}

namespace ducol::host {

// Orders keys of doubles bit for bit, so that a key matches only the same
// inputs to the bit (NaN equals NaN; -0 differs from +0): the order of the
// flash memos.
struct BitwiseLess {
    bool operator()(const std::vector<double>& a, const std::vector<double>& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](double u, double v) {
            return std::bit_cast<std::uint64_t>(u) < std::bit_cast<std::uint64_t>(v);
        });
    }
};

struct FeedState {
    bool ok = false;         // the flash converged
    double flow = 0;         // kmol/s
    double t = 0;            // K
    double vapour_fraction = 0;
    double hl = 0, hv = 0;   // J/kmol, of the liquid x and the vapour y
    std::vector<double> x, y;
    double enthalpy() const { return (1.0 - vapour_fraction) * hl + vapour_fraction * hv; }
};

// Molar flow of a feed, kmol/s; a mass flow is divided by the mean molar
// mass of its composition.
double feed_moles(const Feed& f, const std::vector<double>& molar_mass);

// Flashes the feed at its temperature (or vapour fraction) and the pressure
// p. The engine must be set up for the case.
FeedState flash_feed(const Case& c, const Feed& f, double p);

// Keeps, for as long as it lives, the states of the flashes flash_feed and
// flash_feed_at_enthalpy make: the same flash asked again (every input to
// the bit, the engine's temperature limits and the method too) is answered
// from the kept state, as the flash would answer it. A case's checks, its
// layout and its read-back each flash the feeds at the same conditions. Only
// flashes that end cleanly are kept, so a warning or a failure is met again.
// One opened while another lives adds nothing: the outer one keeps on. The
// engine must stay set up for one case for as long as one lives.
class FeedFlashMemo {
public:
    FeedFlashMemo();
    ~FeedFlashMemo();
    FeedFlashMemo(const FeedFlashMemo&) = delete;
    FeedFlashMemo& operator=(const FeedFlashMemo&) = delete;
    struct Kept;

private:
    std::unique_ptr<Kept> kept_;  // null in a scope opened inside another
};

// The refusal of a feed whose flash at its own conditions (flash_feed at the
// pressure p) failed, naming the field, the conditions in the case's units
// and, for a bubble or dew point, why the feed may have none at p: a
// liquid holding dissolved light gases such as hydrogen has no bubble point
// below their partial pressures, and no mixture has either point above its
// cricondenbar.
std::string feed_flash_failure(const Case& c, std::size_t k, double p);

// Flashes the feed's composition at the pressure p and the molar enthalpy h
// (J/kmol).
FeedState flash_feed_at_enthalpy(const Case& c, const Feed& f, double p, double h);

// The feed's composition at its bubble point at the pressure p, found from
// `near`, the bubble point of a liquid of nearby composition at p, by the
// engine's short search (engine::bubble_point_near): the bubble point of
// flash_feed with a vapour fraction of 0, to its tolerance, at a small part
// of its cost. Empty where the short search does not apply or does not
// converge (flash the feed then).
std::optional<FeedState> bubble_point_near(const Case& c, const Feed& f, double p, const FeedState& near);

// The feed's composition at its dew point at the pressure p, found the same
// way from `near`, a state whose temperature and liquid start the search
// (engine::dew_point_near): the dew point of flash_feed with a vapour
// fraction of 1, to its tolerance. Empty where the short search does not
// apply or does not converge.
std::optional<FeedState> dew_point_near(const Case& c, const Feed& f, double p, const FeedState& near);

// Flashes of the feed's composition at the pressure p at a run of
// temperatures (engine::TemperatureFlashes): each the state flash_feed gives
// at that temperature, to the flash's tolerance or to `tolerance` on ln K
// where that is given, a flash after a two-phase one starting from that
// one's split.
class FeedFlashes {
public:
    FeedFlashes(const Case& c, const Feed& f, double p, double tolerance = 0.0);
    ~FeedFlashes();
    FeedFlashes(const FeedFlashes&) = delete;
    FeedFlashes& operator=(const FeedFlashes&) = delete;
    FeedState at(double t);
    // The next flash starts from the split of `before`'s last one where that
    // was two-phase (engine::TemperatureFlashes::follow).
    void follow(const FeedFlashes& before);
    // The tolerance given (0: the flash's own).
    double tolerance() const { return tolerance_; }

private:
    std::unique_ptr<engine::TemperatureFlashes> run_;
    double tolerance_ = 0;
    double flow_ = 0;
    std::size_t nc_ = 0;
};

}  // namespace ducol::host
