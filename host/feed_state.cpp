/*
 * Flashes a case's feeds at their own conditions through the engine and turns each result into a
 * FeedState. flash_feed and flash_feed_at_enthalpy share one flash routine, which looks up and
 * stores results keyed by all of its inputs while a FeedFlashMemo lives on the thread. The bubble
 * and dew searches start from a nearby state, and FeedFlashes wraps the engine's run of
 * temperature flashes for one feed. Each of them needs the engine set up for the case, which
 * supplies the component numbers 1..nc and the option set.
 */
#include "host/feed_state.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <numeric>

#include "engine/engine.h"
#include "host/engine_setup.h"
#include "host/units.h"
#include "services/dms.h"
#include "services/flsh.h"

namespace ducol::host {

// A mole flow is returned as given. Otherwise the mean molar mass is the composition-weighted sum:
// 10 kg/s of a half-and-half mix of 2 and 18 kg/kmol gives 10 / 10 = 1 kmol/s. The composition is
// used as weights without normalising.
double feed_moles(const Feed& f, const std::vector<double>& molar_mass) {
    if (f.flow.basis == FlowBasis::mole) return f.flow.value;
    double mw = 0;
    for (std::size_t i = 0; i < molar_mass.size(); ++i) mw += f.composition[i] * molar_mass[i];
    return f.flow.value / mw;
}

namespace {

// feed_moles, with the molar masses read from the engine only for a mass
// flow: the estimates make a feed of each stream they flash.
double feed_moles(const Case& c, const Feed& f) {
    return f.flow.basis == FlowBasis::mole ? f.flow.value : feed_moles(f, component_molar_masses(c));
}

}  // namespace

// The flashes kept, by their inputs, each to the bit.
struct FeedFlashMemo::Kept {
    std::map<std::vector<double>, FeedState, BitwiseLess> states;
};

namespace {

// Per-thread pointer to the store of the outermost live memo, or null when none lives;
// flash_composition reads it on every call.
thread_local FeedFlashMemo::Kept* active_memo = nullptr;

}  // namespace

FeedFlashMemo::FeedFlashMemo() {
    // A memo opened while another lives leaves kept_ null and the outer store active, so its
    // destructor clears nothing.
    if (active_memo != nullptr) return;
    kept_ = std::make_unique<Kept>();
    active_memo = kept_.get();
}

FeedFlashMemo::~FeedFlashMemo() {
    if (kept_) active_memo = nullptr;
}

namespace {

// One flash of the feed's composition at pressure p: type 1 at the molar
// enthalpy h, 2 at the temperature t, 3 at the vapour fraction vf. Answered
// from the active FeedFlashMemo where it holds the same flash.
FeedState flash_composition(const Case& c, const Feed& f, std::int64_t type, double t, double p,
                            double vf, double h) {
    const std::size_t nc = c.components.size();
    const auto n = static_cast<std::int64_t>(nc);
    const std::vector<std::int64_t> options = option_set(c);
    std::vector<double> key;
    FeedFlashMemo::Kept* const memo = active_memo;
    if (memo != nullptr) {
        // The key holds the flash type and conditions, the engine's temperature limits and
        // missing-value marker, the component count, the option set and the composition, so a
        // change to any of them misses the kept entry.
        key = {static_cast<double>(type), t, p, vf, h, DMS_RGLOB.lower_temperature, DMS_RGLOB.upper_temperature,
               DMS_RGLOB.rmiss, static_cast<double>(nc)};
        for (const std::int64_t o : options) key.push_back(static_cast<double>(o));
        key.insert(key.end(), f.composition.begin(), f.composition.end());
        if (const auto it = memo->states.find(key); it != memo->states.end()) {
            FeedState s = it->second;
            // Flow is not part of the key, so feeds of equal composition share an entry; the flow
            // is recomputed for the feed asked.
            s.flow = feed_moles(c, f);
            return s;
        }
    }
    std::vector<std::int64_t> idx(nc);
    std::iota(idx.begin(), idx.end(), std::int64_t{1});
    FeedState s;
    s.x.assign(nc, 0.0);
    s.y.assign(nc, 0.0);
    s.flow = feed_moles(c, f);
    double tout = 0, fwl = 0;
    std::int64_t status = 0;
    const std::int64_t zero = 0;
    const double rzero = 0;
    FLSH_XFLASH(n, idx.data(), f.composition.data(), s.x.data(), s.y.data(), zero, zero, zero, rzero,
                zero, zero, zero, rzero, rzero, t, p, vf, h, s.hl, s.hv, rzero, rzero, zero, zero,
                options.data(), nullptr, type, rzero, zero, zero, nullptr, zero, zero, nullptr,
                nullptr, nullptr, zero, nullptr, zero, nullptr, tout, status, zero, zero, fwl,
                nullptr, nullptr, zero, zero, rzero, zero, rzero);
    // Only status 1 counts as failure, so another nonzero status is still ok, but the test below
    // does not keep it and it is met again on the next call.
    s.ok = status != 1;
    s.t = t;
    s.vapour_fraction = vf;
    if (memo != nullptr && status == 0) memo->states.emplace(std::move(key), s);
    return s;
}

}  // namespace

FeedState flash_feed(const Case& c, const Feed& f, double p) {
    // A given temperature makes a type 2 flash. Without one it is type 3 at the vapour fraction,
    // which is 0 (the bubble point) when that is also absent; the unused input is passed as the
    // engine's missing value or 0.
    return flash_composition(c, f, f.temperature ? 2 : 3, f.temperature.value_or(engine::kRmiss), p,
                             f.vapour_fraction.value_or(0.0), 0.0);
}

std::string feed_flash_failure(const Case& c, std::size_t k, double p) {
    const Feed& f = c.feeds[k];
    const auto text = [](double internal, const Unit& unit) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6g %s", from_internal(unit, internal), std::string(unit.name).c_str());
        return std::string(buf);
    };
    const std::string path = "feeds[" + std::to_string(k) + "]";
    const std::string at = text(p, c.units.pressure);
    if (f.temperature)
        return path + ".temperature: the flash of feed \"" + f.name + "\" at " + text(*f.temperature, c.units.temperature) +
               " and " + at + " failed";
    const double vf = f.vapour_fraction.value_or(0.0);
    // A vapour fraction at or below 0 is reported as a bubble point and at or above 1 as a dew
    // point, with why either may not exist; values between get a plain message.
    if (vf <= 0.0 || vf >= 1.0) {
        const bool bubble = vf <= 0.0;
        return path + ".vapour_fraction: feed \"" + f.name + "\": no " + (bubble ? "bubble" : "dew") +
               " point found at " + at + " (its flash to a vapour fraction of " + (bubble ? "0" : "1") + " failed)" +
               (bubble ? ": a liquid holding dissolved light gases has none below their partial pressures, and "
                         "no mixture has one above its cricondenbar"
                       : ": no mixture has one above its cricondenbar") +
               "; give the feed's temperature, or a pressure at which it has that point";
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", vf);
    return path + ".vapour_fraction: the flash of feed \"" + f.name + "\" to a vapour fraction of " + buf + " at " +
           at + " failed";
}

FeedState flash_feed_at_enthalpy(const Case& c, const Feed& f, double p, double h) {
    return flash_composition(c, f, 1, engine::kRmiss, p, 0.0, h);
}

namespace {

// The bubble point (bubble) or the dew point of the feed's composition at p
// by the engine's short search from near's temperature and its phase that
// is incipient at that point (its vapour, or its liquid).
std::optional<FeedState> border_point_near(const Case& c, const Feed& f, double p, const FeedState& near,
                                           bool bubble) {
    const std::size_t nc = c.components.size();
    const std::vector<double>& start = bubble ? near.y : near.x;
    // Gives up without searching when near did not converge or when its incipient phase or the
    // feed's composition has another component count.
    if (!near.ok || start.size() != nc || f.composition.size() != nc) return std::nullopt;
    std::vector<std::int64_t> idx(nc);
    std::iota(idx.begin(), idx.end(), std::int64_t{1});
    const std::vector<std::int64_t> options = option_set(c);
    FeedState s;
    s.t = near.t;
    std::vector<double>& incipient = bubble ? s.y : s.x;
    incipient = start;
    // The search takes near's temperature and incipient phase as its start.
    const auto search = bubble ? engine::bubble_point_near : engine::dew_point_near;
    if (!search(static_cast<std::int64_t>(nc), idx.data(), f.composition.data(), p, options.data(), s.t,
                incipient.data(), s.hl, s.hv))
        return std::nullopt;
    s.ok = true;
    s.flow = feed_moles(c, f);
    s.vapour_fraction = bubble ? 0.0 : 1.0;
    const double sum = std::accumulate(f.composition.begin(), f.composition.end(), 0.0);
    // At a border point the phase present in bulk is the feed itself, set here normalised: a
    // composition of 2 and 2 becomes 0.5 and 0.5.
    std::vector<double>& feed = bubble ? s.x : s.y;
    feed = f.composition;
    for (double& z : feed) z /= sum;
    return s;
}

}  // namespace

std::optional<FeedState> bubble_point_near(const Case& c, const Feed& f, double p, const FeedState& near) {
    return border_point_near(c, f, p, near, true);
}

std::optional<FeedState> dew_point_near(const Case& c, const Feed& f, double p, const FeedState& near) {
    return border_point_near(c, f, p, near, false);
}

FeedFlashes::FeedFlashes(const Case& c, const Feed& f, double p, double tolerance)
    : tolerance_(tolerance), flow_(feed_moles(c, f)), nc_(c.components.size()) {
    std::vector<std::int64_t> idx(nc_);
    std::iota(idx.begin(), idx.end(), std::int64_t{1});
    const std::vector<std::int64_t> options = option_set(c);
    run_ = std::make_unique<engine::TemperatureFlashes>(static_cast<std::int64_t>(nc_), idx.data(),
                                                        f.composition.data(), p, options.data(), tolerance);
}

FeedFlashes::~FeedFlashes() = default;

void FeedFlashes::follow(const FeedFlashes& before) { run_->follow(*before.run_); }

FeedState FeedFlashes::at(double t) {
    FeedState s;
    s.x.assign(nc_, 0.0);
    s.y.assign(nc_, 0.0);
    s.flow = flow_;
    // As in the single flash, only a return of 1 counts as failure; x and y are sized to nc first,
    // so a failed flash still returns full vectors.
    s.ok = run_->at(t, s.x.data(), s.y.data(), s.vapour_fraction, s.hl, s.hv) != 1;
    s.t = t;
    return s;
}

}  // namespace ducol::host
