// The flash service's entries (src/services/flsh.h) over the stand-in's flash.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/state.h"
#include "engine/thermo/flash.h"
#include "engine/thermo/hooks.h"
#include "engine/thermo/state.h"
#include "services/dms.h"
#include "services/flsh.h"

namespace ducol::engine::thermo {

namespace {

// Turns the flash service's C entry points into checked flash problems for flash() or FlashRun,
// and writes the results back into the caller's arrays and the shared data areas. set_problem
// validates and normalises a feed, and set_estimate decides whether a temperature counts as given.
// run and TemperatureFlashes::at apply the test hook's forced outcome, taken once per call by
// take_forced_outcome. record keeps every outcome and message in the thermo state, where
// FLSH_FLSERR reports them later and clears the caller's message left by FLSH_FLSMSG.
constexpr std::int64_t kFailure = 1;

// Maps an option-set code to a Method. The default code takes the thermo state's default method,
// and the ideal and Peng-Robinson codes are cast straight across, so their numbers must equal
// Method's enumerators. Any other code returns false and leaves m as it was.
bool method_code(std::int64_t code, Method& m) {
    if (code == kMethodDefault) {
        m = thermo_state().default_method;
        return true;
    }
    if (code == kMethodIdeal || code == kMethodPengRobinson) {
        m = static_cast<Method>(code);
        return true;
    }
    return false;
}

// A checked flash problem, or the reason it cannot be flashed.
struct Problem {
    // Pointers into thermo_state().components, valid only while that vector is not reallocated.
    std::vector<const Component*> comps;
    // The normalised feed; in.z points into this buffer, so in is usable only while this z is
    // neither reassigned nor moved.
    std::vector<double> z;
    FlashInput in;
    std::string error;
};

// The checks run in order and the first failure stops with its message in pb.error. A zero
// fraction is accepted, but an all-zero feed is refused. optset[0] selects the hydrocarbon method.
// pb is reused, so every field that the flash reads is reset here.
bool set_problem(Problem& pb, std::int64_t n, const std::int64_t* idx, const double* z, double p,
                 const std::int64_t* optset) {
    const auto& all = thermo_state().components;
    if (all.empty()) {
        pb.error = "FLASH: NO COMPONENTS ARE SET UP";
        return false;
    }
    if (n < 1) {
        pb.error = "FLASH: NO COMPONENTS IN THE LIST";
        return false;
    }
    pb.comps.clear();
    // Sized before the checks, so on an early return pb.z holds n zeros.
    pb.z.assign(static_cast<std::size_t>(n), 0.0);
    double sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (idx[i] < 1 || idx[i] > static_cast<std::int64_t>(all.size())) {
            pb.error = "FLASH: COMPONENT NUMBER " + std::to_string(idx[i]) + " OUT OF RANGE";
            return false;
        }
        // The negated comparison also catches NaN, and isfinite catches infinity.
        if (!(z[i] >= 0.0) || !std::isfinite(z[i])) {
            pb.error = "FLASH: NEGATIVE OR INVALID FEED FRACTION";
            return false;
        }
        pb.comps.push_back(&all[static_cast<std::size_t>(idx[i] - 1)]);
        sum += z[i];
    }
    if (!(sum > 0.0)) {
        pb.error = "FLASH: THE FEED IS EMPTY";
        return false;
    }
    // For example, z = {2, 6} has sum 8 and becomes {0.25, 0.75}.
    for (std::int64_t i = 0; i < n; ++i) pb.z[static_cast<std::size_t>(i)] = z[i] / sum;
    if (!(p > 0.0) || !std::isfinite(p)) {
        pb.error = "FLASH: PRESSURE NOT POSITIVE";
        return false;
    }
    if (!method_code(optset[0], pb.in.method)) {
        pb.error = "FLASH: UNKNOWN PROPERTY METHOD IN THE OPTION SET";
        return false;
    }
    pb.in.comps = pb.comps;
    pb.in.z = pb.z.data();
    pb.in.p = p;
    pb.in.t_lower = DMS_RGLOB.lower_temperature;
    pb.in.t_upper = DMS_RGLOB.upper_temperature;
    return true;
}

// A temperature counts as given only below rmiss and within [t_lower, t_upper]; NaN fails every
// comparison and so counts as not given. in.t is stored either way. With limits 10 and 2000, t =
// 300 is given, while t = 5 is not, and a temperature flash is then refused.
void set_estimate(FlashInput& in, double t) {
    in.t_given = t < DMS_RGLOB.rmiss && t >= in.t_lower && t <= in.t_upper;
    in.t = t;
}

// Keeps the outcome and message of the last flash for FLSH_FLSERR.
std::int64_t record(std::int64_t outcome, const std::string& message) {
    // Returns the outcome so that callers can set their status in the same statement.
    ThermoState& s = thermo_state();
    s.last_flash_outcome = outcome;
    s.last_flash_message = message;
    return outcome;
}

// The hook's outcome for this flash (0: none), cleared once used.
std::int64_t take_forced_outcome() {
    // Clearing it means a forced outcome applies to exactly one entry call: the next one that
    // takes it.
    const std::int64_t f = thermo_state().forced_flash_outcome;
    thermo_state().forced_flash_outcome = 0;
    return f;
}

// FLSH_XFLASH's work areas (arguments 34, 35, 36, 38, 40) of n, n, n,
// (n + 8)^2 and 11 n + 36 words, their lengths given in arguments 37 and 39.
// An area that reaches into the flash work space, words W + 1 to W + S of the
// data area with W = DMS_STWKWK(1), or into word W just below it, must lie
// inside the space; areas elsewhere (a caller's own storage) are the
// caller's affair.
bool work_areas_fit(std::int64_t n, std::initializer_list<const void*> areas, std::int64_t square,
                    std::int64_t linear) {
    // With no flash work space (w < 1), or with all five areas null, there is nothing to check.
    const std::int64_t w = DMS_STWKWK.flash_real_work;
    if (w < 1 || std::all_of(areas.begin(), areas.end(), [](const void* a) { return a == nullptr; }))
        return true;
    // The lengths must be exact: for n = 3 that is 121 and 69.
    if (square != (n + 8) * (n + 8) || linear != 11 * n + 36) return false;
    const std::int64_t lengths[] = {n, n, n, square, linear};
    const auto at = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    // DMS_PLEX is indexed from 0, so index w is word W + 1.
    const std::uintptr_t first = at(&DMS_PLEX[w]);   // word W + 1
    const std::uintptr_t end = first + sizeof(ducol::Word) * static_cast<std::uintptr_t>(
                                           ducol::engine::flash_work_words(DMS_NCOMP.ncc));
    // k walks lengths in step with areas, so the five areas must come in the order n, n, n,
    // square, linear.
    std::size_t k = 0;
    for (const void* a : areas) {
        const std::int64_t len = lengths[k++];
        if (a == nullptr) continue;
        const std::uintptr_t lo = at(a), hi = lo + sizeof(ducol::Word) * static_cast<std::uintptr_t>(len);
        // hi is one past the area's last word, so hi + one word > first holds when that last word
        // is at word W or later.
        const bool touches = lo < end && hi + sizeof(ducol::Word) > first;
        // An area touching the space must lie wholly inside it; one that reaches word W starts
        // below first and is refused.
        if (touches && (lo < first || hi > end)) return false;
    }
    return true;
}

// A forced failure skips flash() and returns a default FlashResult, whose outcome is failure. A
// forced warning (above 1) replaces only an outcome that is not already a failure.
FlashResult run(const FlashInput& in, std::int64_t forced) {
    FlashResult r;
    if (forced == kFailure) {
        r.message = "FLASH FAILURE FORCED BY THE TEST HOOK";
        return r;
    }
    r = flash(in);
    if (forced > 1 && r.outcome != kFailure) {
        r.outcome = forced;
        r.message = "FLASH WARNING FORCED BY THE TEST HOOK";
    }
    return r;
}

}  // namespace

}  // namespace ducol::engine::thermo

using namespace ducol::engine::thermo;

extern "C" {

// The unnamed arguments are not read. The forced outcome is taken before any check, so a refused
// call still uses it up.
void FLSH_XFLASH(const std::int64_t& n, const std::int64_t* idx, const double* z, double* x,
                 double* y, const std::int64_t&, const std::int64_t&, const std::int64_t&,
                 const double&, const std::int64_t&, const std::int64_t&, const std::int64_t&,
                 const double&, const double&, double& t, const double& p, double& vf,
                 const double& h, double& hl, double& hv, const double&, const double&,
                 const std::int64_t&, const std::int64_t&, const std::int64_t* optset, const void*,
                 const std::int64_t& type, const double&, const std::int64_t&, const std::int64_t&,
                 const void*, const std::int64_t&, const std::int64_t&, const void* w34, const void* w35,
                 const void* w36, const std::int64_t& square, const void* w38, const std::int64_t& linear,
                 const void* w40, double& tout, std::int64_t& status, const std::int64_t& iw,
                 const std::int64_t& fwon, double& fwl, const void*, const void*,
                 const std::int64_t&, const std::int64_t&, const double&, const std::int64_t&,
                 const double&) {
    count_call(Entry::xflash);
    const std::int64_t forced = take_forced_outcome();
    // Reused on each call of this thread, so its vectors keep their storage and in.z keeps
    // pointing at pb.z.
    thread_local Problem pb;
    if (!set_problem(pb, n, idx, z, p, optset)) {
        status = record(kFailure, pb.error);
        return;
    }
    FlashInput& in = pb.in;
    std::string error;
    if (type < 1 || type > 3)
        error = "FLASH: UNKNOWN FLASH TYPE " + std::to_string(type);
    else if (!work_areas_fit(n, {w34, w35, w36, w38, w40}, square, linear))
        error = "FLASH: WORK AREAS OUTSIDE THE FLASH WORK SPACE OR OF THE WRONG LENGTH";
    else if (fwon != 0 && fwon != 1)
        error = "FLASH: FREE-WATER SWITCH MUST BE 0 OR 1";
    // Stored before the type is known to be valid; it is used only when no error was found.
    in.spec = static_cast<FlashSpec>(type);
    set_estimate(in, t);
    if (type == 2 && !in.t_given) error = "FLASH: TEMPERATURE NOT GIVEN OR OUTSIDE THE LIMITS";
    if (type == 3) {
        if (!(vf >= 0.0 && vf <= 1.0)) error = "FLASH: VAPOUR FRACTION OUTSIDE 0 TO 1";
        in.vapour_fraction = vf;
    }
    if (type == 1) {
        if (!(h < DMS_RGLOB.rmiss) || !std::isfinite(h)) error = "FLASH: ENTHALPY NOT GIVEN";
        in.enthalpy = h;
    }
    // Reset on every call because pb is reused. iw is an engine component number; if it is not in
    // idx there is no free water. If it appears more than once, the last position wins.
    in.free_water = -1;
    if (fwon == 1 && iw > 0) {
        for (std::int64_t i = 0; i < n; ++i)
            if (idx[i] == iw) in.free_water = static_cast<int>(i);
        if (in.free_water >= 0 && !method_code(optset[4], in.water_method))
            error = "FLASH: UNKNOWN FREE-WATER METHOD IN THE OPTION SET";
    }
    if (!error.empty()) {
        status = record(kFailure, error);
        return;
    }
    const FlashResult r = run(in, forced);
    status = record(r.outcome, r.message);
    if (r.outcome == kFailure) return;
    // Outputs are written only on success; after a failure, x, y, t, vf, hl, hv and fwl keep their
    // values.
    std::copy(r.x.begin(), r.x.end(), x);
    std::copy(r.y.begin(), r.y.end(), y);
    t = r.t;
    tout = r.t;
    // For a vapour-fraction flash, vf is the caller's input and stays as given.
    if (type != 3) vf = r.vapour_fraction;
    hl = r.h_liquid;
    hv = r.h_vapour;
    fwl = r.free_water_share;
}

// Flashes a stream vector at its own enthalpy. svec[0..ncomp-1] are the component flows and
// svec[ncomp+3] is the enthalpy per unit mass.
void FLSH_FLASH(const double* svec, const std::int64_t&, const std::int64_t&, const std::int64_t&,
                const std::int64_t* optset, const std::int64_t&, const std::int64_t&,
                const std::int64_t&, const std::int64_t&, const std::int64_t&, const double& p,
                const double&, const double& t0, const void*, const std::int64_t&,
                double& vf, const std::int64_t&, const void*, const void*, std::int64_t& status) {
    count_call(Entry::flash);
    const std::int64_t forced = take_forced_outcome();
    // The components with flow, in engine numbering.
    const std::int64_t ncomp = DMS_NCOMP.ncc;
    thread_local std::vector<std::int64_t> idx;
    thread_local std::vector<double> z;
    idx.clear();
    z.clear();
    double mw = 0.0, total = 0.0;
    for (std::int64_t k = 1; k <= ncomp; ++k) {
        // Components without positive flow are left out; k is the 1-based engine number. If none
        // has flow, n is 0 and set_problem refuses.
        if (svec[k - 1] <= 0.0) continue;
        idx.push_back(k);
        z.push_back(svec[k - 1]);
        total += svec[k - 1];
        mw += svec[k - 1] * DMS_PLEX[DMS_IPOFF1.molar_mass + k - 1].r;
    }
    // Written before any check, so the work temperature keeps t0 even when the flash is refused or
    // fails.
    if (t0 < DMS_RGLOB.rmiss) DMS_STWKWK.temperature = t0;
    thread_local Problem pb;
    const auto n = static_cast<std::int64_t>(idx.size());
    if (!set_problem(pb, n, idx.data(), z.data(), p, optset)) {
        status = record(kFailure, pb.error);
        return;
    }
    const double hmass = svec[ncomp + 3];
    if (!(hmass < DMS_RGLOB.rmiss) || !std::isfinite(hmass)) {
        status = record(kFailure, "FLASH: STREAM ENTHALPY NOT GIVEN");
        return;
    }
    pb.in.spec = FlashSpec::enthalpy;
    // mw / total is the mean molar mass. For example, flows 1 and 3 with molar masses 16 and 44
    // give mw = 148 and total = 4, a mean of 37, so hmass 1000 becomes 37000 per mole of feed.
    pb.in.enthalpy = hmass * mw / total;
    set_estimate(pb.in, t0);
    const FlashResult r = run(pb.in, forced);
    status = record(r.outcome, r.message);
    if (r.outcome == kFailure) return;
    DMS_STWKWK.temperature = r.t;
    DMS_STWKWK.vapour_fraction = r.vapour_fraction;
    vf = r.vapour_fraction;
}

// A negative status reads as failure; any other status is returned unchanged.
std::int64_t FLSH_FLSTAT(const std::int64_t&, const std::int64_t& status) {
    count_call(Entry::flstat);
    return status < 0 ? kFailure : status;
}

// text[0].i is the character count, clamped to 0 to 400. Characters are packed four to a word from
// text[1], so character 5 is byte 1 of word 2. The message is kept until FLSH_FLSERR clears it.
void FLSH_FLSMSG(const std::int64_t&, const ducol::Word* text, const void*) {
    count_call(Entry::flsmsg);
    const std::int64_t count = std::clamp<std::int64_t>(text[0].i, 0, 4 * 100);
    std::string s;
    for (std::int64_t c = 0; c < count; ++c) s += text[1 + c / 4].t.chars[c % 4];
    thermo_state().caller_message = s;
}

void FLSH_FLSERR(const ducol::TextWord* name, const std::int64_t& code, const std::int64_t& site,
                 const ducol::UuMfrac6Block& status_block) {
    count_call(Entry::flserr);
    ThermoState& s = thermo_state();
    // Failure reports at severity 1, and any other code at severity 3.
    const std::int64_t severity = code == kFailure ? 1 : 3;
    const std::int64_t zero = 0, two = 2;
    if (DMS_IRRCHK(name, severity, site, status_block.diagnostic_level, DMS_GLOBAL.imiss, zero, zero,
                   two) != 0) {
        std::vector<std::string> lines;
        if (!s.caller_message.empty()) lines.push_back("      " + s.caller_message);
        lines.push_back("      " + (s.last_flash_message.empty() ? std::string("FLASH OUTCOME ") +
                                                                        std::to_string(code)
                                                                  : s.last_flash_message));
        // Each line is padded with spaces and cut to kLineWidth before printing.
        for (std::size_t l = 0; l < lines.size(); ++l) {
            char* row = DMS_ERROUT.lines[l];
            std::memset(row, ' ', ducol::kLineWidth);
            std::memcpy(row, lines[l].data(), std::min<std::size_t>(lines[l].size(), ducol::kLineWidth));
        }
        DMS_ERRPRT(static_cast<std::int64_t>(lines.size()));
    }
    // Cleared whether or not DMS_IRRCHK let the lines print.
    s.caller_message.clear();
}

}  // extern "C"

namespace ducol::engine {

namespace {

// The short search of thermo::bubble_point_near (bubble) or
// thermo::dew_point_near on the engine's components; w the incipient phase.
bool border_point_near(bool bubble, std::int64_t n, const std::int64_t* idx, const double* z, double p,
                       const std::int64_t* optset, double& t, double* w, double& hl, double& hv) {
    // This Problem is only ever filled by set_problem, so in.free_water stays -1, as the border
    // searches require.
    thread_local thermo::Problem pb;
    if (idx == nullptr || z == nullptr || w == nullptr || optset == nullptr ||
        !thermo::set_problem(pb, n, idx, z, p, optset))
        return false;
    thread_local std::vector<double> incipient;
    // The search works on a copy, so w and t change only on success.
    incipient.assign(w, w + n);
    double tt = t;
    if (!(bubble ? thermo::bubble_point_near(pb.in, tt, incipient, hl, hv)
                 : thermo::dew_point_near(pb.in, tt, incipient, hl, hv)))
        return false;
    t = tt;
    std::copy(incipient.begin(), incipient.end(), w);
    return true;
}

}  // namespace

bool bubble_point_near(std::int64_t n, const std::int64_t* idx, const double* z, double p,
                       const std::int64_t* optset, double& t, double* y, double& hl, double& hv) {
    return border_point_near(true, n, idx, z, p, optset, t, y, hl, hv);
}

bool dew_point_near(std::int64_t n, const std::int64_t* idx, const double* z, double p,
                    const std::int64_t* optset, double& t, double* x, double& hl, double& hv) {
    return border_point_near(false, n, idx, z, p, optset, t, x, hl, hv);
}

// Owns the Problem so that pb.in.z and pb.error last as long as the run. run stays null when the
// problem was refused.
struct TemperatureFlashes::State {
    thermo::Problem pb;
    std::unique_ptr<thermo::FlashRun> run;   // null where the problem is refused
};

// A refused problem leaves run null, and every at() then fails with the stored error. The run
// always flashes at a given temperature without free water.
TemperatureFlashes::TemperatureFlashes(std::int64_t n, const std::int64_t* idx, const double* z, double p,
                                       const std::int64_t* optset, double tolerance)
    : s_(std::make_unique<State>()) {
    if (idx == nullptr || z == nullptr || optset == nullptr || !thermo::set_problem(s_->pb, n, idx, z, p, optset))
        return;
    s_->pb.in.spec = thermo::FlashSpec::temperature;
    s_->pb.in.free_water = -1;
    s_->run = std::make_unique<thermo::FlashRun>(s_->pb.in, tolerance);
}

TemperatureFlashes::~TemperatureFlashes() = default;

// When either run is missing, the next flash starts on its own.
void TemperatureFlashes::follow(const TemperatureFlashes& before) {
    if (s_->run && before.s_->run) s_->run->follow(*before.s_->run);
}

// Follows FLSH_XFLASH's bookkeeping: each call counts as an xflash entry and uses up the forced
// outcome, even when refused. set_estimate only checks t against the limits; the run receives t
// directly.
std::int64_t TemperatureFlashes::at(double t, double* x, double* y, double& vf, double& hl, double& hv) {
    thermo::count_call(thermo::Entry::xflash);
    const std::int64_t forced = thermo::take_forced_outcome();
    if (!s_->run) return thermo::record(thermo::kFailure, s_->pb.error);
    thermo::set_estimate(s_->pb.in, t);
    if (!s_->pb.in.t_given) return thermo::record(thermo::kFailure, "FLASH: TEMPERATURE NOT GIVEN OR OUTSIDE THE LIMITS");
    thermo::FlashResult r;
    if (forced == thermo::kFailure)
        r.message = "FLASH FAILURE FORCED BY THE TEST HOOK";
    else
        r = s_->run->at(t);
    if (forced > 1 && r.outcome != thermo::kFailure) {
        r.outcome = forced;
        r.message = "FLASH WARNING FORCED BY THE TEST HOOK";
    }
    const std::int64_t status = thermo::record(r.outcome, r.message);
    if (status == thermo::kFailure) return status;
    std::copy(r.x.begin(), r.x.end(), x);
    std::copy(r.y.begin(), r.y.end(), y);
    vf = r.vapour_fraction;
    hl = r.h_liquid;
    hv = r.h_vapour;
    return status;
}

}  // namespace ducol::engine
