// The data-management service of the engine stand-in: the data area, global
// blocks, scratch, property brackets, the message chain, the terminal,
// records and the stop hook.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/state.h"
#include "services/dms.h"
#include "services/tpsr.h"
#include "services/uu.h"

namespace {

// Size of the data area in words: room for the component tables, the work
// regions of a large column and its scratch.
constexpr std::int64_t kPlexWords = std::int64_t{1} << 22;

// How far reservations (from the bottom) and scratch (from the top) have
// reached since the data area was last cleared: a reset clears those words
// only, not the whole area (32 MiB). Every word outside them is still zero,
// as the area is zero at load and the engine writes only into what it hands
// out.
std::int64_t g_reserved_to = 1;            // words [1, g_reserved_to) may be written
std::int64_t g_scratch_from = kPlexWords + 1;  // words [g_scratch_from, kPlexWords] may be

}  // namespace

namespace ducol::engine {

DataAreaExhausted::DataAreaExhausted(std::int64_t asked_words, std::int64_t free_words)
    : std::length_error("the data area is exhausted: " + std::to_string(asked_words) + " words asked, " +
                        std::to_string(free_words) + " free"),
      asked(asked_words), free(free_words) {}

}  // namespace ducol::engine

extern "C" {
ducol::Word DMS_PLEX[kPlexWords];
ducol::DmsGlobalBlock DMS_GLOBAL;
ducol::DmsRglobBlock DMS_RGLOB;
ducol::DmsIpoff1Block DMS_IPOFF1;
ducol::DmsIpoff4Block DMS_IPOFF4;
ducol::DmsNcompBlock DMS_NCOMP;
ducol::DmsWorkBlock DMS_WORK;
ducol::DmsInitvBlock DMS_INITV;
ducol::DmsLclistBlock DMS_LCLIST;
ducol::DmsErroutBlock DMS_ERROUT;
ducol::DmsMaxwrtBlock DMS_MAXWRT;
ducol::DmsFlesBlock DMS_FLES;
ducol::DmsRptglbBlock DMS_RPTGLB;
ducol::DmsStwkwkBlock DMS_STWKWK;
ducol::DmsMaxwrkBlock DMS_MAXWRK;
ducol::DmsIapf2Block DMS_IAPF2;
ducol::UuMfrac6Block UU_MFRAC6;
ducol::TpsrMfrac4Block TPSR_MFRAC4;
}

namespace ducol::engine {

State& state() {
    static State s;
    return s;
}

namespace {

template <class Block>
void zero(Block& b) { std::memset(static_cast<void*>(&b), 0, sizeof b); }

// Trailing blanks of a buffer line removed.
std::string trimmed(const char* text, std::size_t n) {
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text, n);
}

}  // namespace

std::int64_t allocate(std::int64_t n) {
    State& s = state();
    if (n < 0) throw std::invalid_argument("negative data-area reservation");
    // Scratch is taken from the top of the data area downwards, fixed
    // reservations from the bottom upwards; they must not meet.
    const std::int64_t loc = s.next_free;
    if (loc + n > s.scratch_floor) throw DataAreaExhausted(n, s.scratch_floor - loc);
    // Only the words written since the last clear need zeros: those below
    // g_reserved_to and those that scratch reached (from g_scratch_from up).
    // Every other word is still zero, so a large work region costs no fill.
    const std::int64_t end = loc + n;
    const auto clear = [](std::int64_t from, std::int64_t to) {
        if (to > from)
            std::memset(static_cast<void*>(&DMS_PLEX[from - 1]), 0,
                        sizeof(Word) * static_cast<std::size_t>(to - from));
    };
    clear(loc, std::min(end, g_reserved_to));
    clear(std::max(loc, g_scratch_from), end);
    s.next_free = end;
    g_reserved_to = std::max(g_reserved_to, end);
    return loc;
}

void reset() {
    State& s = state();
    s = State{};
    s.next_free = 1;
    s.scratch_top = kPlexWords + 1;
    s.scratch_floor = s.scratch_top;
    std::memset(static_cast<void*>(DMS_PLEX), 0, sizeof(Word) * static_cast<std::size_t>(g_reserved_to - 1));
    std::memset(static_cast<void*>(&DMS_PLEX[g_scratch_from - 1]), 0,
                sizeof(Word) * static_cast<std::size_t>(kPlexWords + 1 - g_scratch_from));
    g_reserved_to = 1;
    g_scratch_from = kPlexWords + 1;
    zero(DMS_GLOBAL); zero(DMS_RGLOB); zero(DMS_IPOFF1); zero(DMS_IPOFF4); zero(DMS_NCOMP);
    zero(DMS_WORK); zero(DMS_INITV); zero(DMS_LCLIST); zero(DMS_ERROUT); zero(DMS_MAXWRT);
    zero(DMS_FLES); zero(DMS_RPTGLB); zero(DMS_STWKWK); zero(DMS_MAXWRK); zero(DMS_IAPF2); zero(UU_MFRAC6);
    zero(TPSR_MFRAC4);

    DMS_RGLOB.rmiss = kRmiss;
    DMS_RGLOB.zero_tolerance = 1.0e-10;
    DMS_RGLOB.equal_share_floor = 1.0e-10;
    DMS_RGLOB.upper_temperature = 2000.0;
    DMS_RGLOB.lower_temperature = 10.0;
    DMS_RGLOB.small_value = 1.0e-30;
    DMS_GLOBAL.imiss = kImiss;
    DMS_GLOBAL.chars_per_word = 4;
    DMS_GLOBAL.missing_id = TextPair::of(kMissingId);
    DMS_GLOBAL.diagnostic_unit = kDiagnosticUnit;
    DMS_GLOBAL.message_level = 4;
    DMS_GLOBAL.block_id = TextPair::of("B1");
    DMS_FLES.report_unit = kReportUnit;
    DMS_RPTGLB.flow_factor = 1.0;
    DMS_INITV.real_cell = 0.0;
    DMS_INITV.integer_cell = 0;

    // The first words of the data area stay unused so that a location of 0
    // or below is never valid.
    allocate(16);
    run_reset_hooks();
}

void set_components(std::span<const ComponentData> components) {
    const auto n = static_cast<std::int64_t>(components.size());
    DMS_NCOMP.ncc = n;
    DMS_NCOMP.nnc = 0;
    DMS_NCOMP.stride = n + 9;
    // Each vector takes n + 1 words so that component k is at offset + k.
    const auto table = [n]() { return allocate(n + 1); };
    DMS_IPOFF1.molar_mass = table();
    DMS_IPOFF1.std_liquid_volume = table();
    DMS_IPOFF1.api_gravity = table();
    DMS_IPOFF1.specific_gravity = table();
    DMS_IPOFF1.limit_temperature = table();
    DMS_IPOFF4.component_ids = allocate(2 * n + 1);
    // The flash work space, element i at W + i.
    DMS_STWKWK.flash_real_work = allocate(flash_work_words(n)) - 1;
    for (std::int64_t k = 1; k <= n; ++k) {
        const ComponentData& c = components[static_cast<std::size_t>(k - 1)];
        DMS_PLEX[DMS_IPOFF1.molar_mass + k - 1].r = c.molar_mass;
        DMS_PLEX[DMS_IPOFF1.std_liquid_volume + k - 1].r = c.std_liquid_volume;
        DMS_PLEX[DMS_IPOFF1.api_gravity + k - 1].r = c.api_gravity;
        DMS_PLEX[DMS_IPOFF1.specific_gravity + k - 1].r = c.specific_gravity;
        DMS_PLEX[DMS_IPOFF1.limit_temperature + k - 1].r = c.limit_temperature;
        const TextPair id = TextPair::of(c.id);
        DMS_PLEX[DMS_IPOFF4.component_ids + 2 * k - 1 - 1].t = id.w[0];
        DMS_PLEX[DMS_IPOFF4.component_ids + 2 * k - 1].t = id.w[1];
    }
}

void set_work_regions(std::int64_t real_words, std::int64_t integer_words) {
    // Element e of a region is position region + e, so the region word points
    // one before the first element.
    DMS_WORK.real_region = allocate(real_words) - 1;
    DMS_WORK.integer_region = allocate(integer_words) - 1;
}

std::int64_t reserve(std::int64_t n) { return allocate(n); }

std::int64_t add_record(std::span<const Word> words) {
    const std::int64_t loc = allocate(static_cast<std::int64_t>(words.size()));
    std::copy(words.begin(), words.end(), &DMS_PLEX[loc - 1]);
    state().records.push_back(loc);
    state().record_lengths.push_back(static_cast<std::int64_t>(words.size()));
    return static_cast<std::int64_t>(state().records.size());
}

void set_block_record(std::string_view block_id, std::int64_t recno) {
    state().block_records[TextPair::of(block_id).str()] = recno;
}

void add_numbered_object(std::int64_t number, std::span<const Word> record,
                         std::span<const Word> values) {
    const std::int64_t loc = allocate(static_cast<std::int64_t>(record.size()));
    std::copy(record.begin(), record.end(), &DMS_PLEX[loc - 1]);
    const std::int64_t vloc = allocate(static_cast<std::int64_t>(values.size()));
    std::copy(values.begin(), values.end(), &DMS_PLEX[vloc - 1]);
    state().numbered[number] = {loc, vloc};
}

void set_parameter(std::int64_t k, std::span<const Word> values) {
    // Value i is at base + DMS_LCLIST(2) + i.
    const std::int64_t loc = allocate(static_cast<std::int64_t>(values.size()));
    std::copy(values.begin(), values.end(), &DMS_PLEX[loc - 1]);
    state().parameter_bases[k] = loc - 1 - DMS_LCLIST.parameter_offset;
}

void set_message_answer(std::int64_t answer) { state().message_answer = answer; }
const std::vector<MessageQuery>& message_queries() { return state().queries; }
const std::vector<Message>& messages() { return state().messages; }
const std::vector<std::string>& terminal_lines() { return state().terminal; }

namespace {
std::function<void(const std::string&)>& terminal_sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
}  // namespace

void set_terminal_sink(std::function<void(const std::string&)> sink) { terminal_sink() = std::move(sink); }

namespace {
std::function<void()>& property_iteration_hook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void set_property_iteration_hook(std::function<void()> hook) { property_iteration_hook() = std::move(hook); }

void write_terminal(const std::string& line) {
    state().terminal.push_back(line);
    if (terminal_sink()) terminal_sink()(line);
}
int open_scratch_areas() { return static_cast<int>(state().scratch.size()); }
int open_property_brackets() { return state().bracket_depth; }
int property_bracket_errors() { return state().bracket_errors; }
int scratch_release_errors() { return state().scratch_errors; }
std::int64_t property_iterations() { return state().property_iterations; }
void request_stop(bool stop) { state().stop_requested = stop; }
void set_packing_database(std::int64_t handle) { state().packing_database = handle; }
void dirty_scratch(bool dirty) { state().dirty_scratch = dirty; }

}  // namespace ducol::engine

using ducol::engine::state;

extern "C" {

std::int64_t DMS_IRRCHK(const ducol::TextWord* name, const std::int64_t& severity,
                        const std::int64_t& msgno, const std::int64_t& level,
                        const std::int64_t&, const std::int64_t&, const std::int64_t&,
                        const std::int64_t&) {
    auto& s = state();
    const std::string routine = ducol::text8(name);
    s.queries.push_back({routine, severity, msgno, level, s.message_answer});
    s.pending = {routine, severity, msgno, {}};
    return s.message_answer;
}

void DMS_ERRPRT(const std::int64_t& nlines) {
    auto& s = state();
    ducol::engine::Message m = s.pending;
    const std::int64_t n = std::clamp<std::int64_t>(nlines, 0, ducol::kMessageLines);
    for (std::int64_t k = 0; k < n; ++k)
        m.lines.push_back(ducol::engine::trimmed(DMS_ERROUT.lines[k], ducol::kLineWidth));
    s.messages.push_back(std::move(m));
    // The engine's history file shows every reported message.
    for (const std::string& line : s.messages.back().lines)
        ducol::engine::capture(DMS_GLOBAL.diagnostic_unit, line);
}

void DMS_WRTTRM(const std::int64_t& n) {
    const std::int64_t count = std::clamp<std::int64_t>(n, 0, ducol::kTerminalLines);
    for (std::int64_t k = 0; k < count; ++k)
        ducol::engine::write_terminal(ducol::engine::trimmed(DMS_MAXWRT.lines[k], ducol::kLineWidth));
}

void DMS_WRTTRMHIS(const std::int64_t& n) {
    const std::int64_t count = std::clamp<std::int64_t>(n, 0, ducol::kTerminalLines);
    for (std::int64_t k = 0; k < count; ++k) {
        std::string line = ducol::engine::trimmed(DMS_MAXWRT.lines[k], ducol::kLineWidth);
        ducol::engine::write_terminal(line);
        ducol::engine::capture(DMS_GLOBAL.diagnostic_unit, line);
    }
}

static void allocate_scratch(const std::int64_t& n, std::int64_t& handle, std::int64_t& loc) {
    auto& s = state();
    const std::int64_t words = std::max<std::int64_t>(n, 0);
    if (s.scratch_floor - words <= s.next_free)
        throw ducol::engine::DataAreaExhausted(words, s.scratch_floor - s.next_free - 1);
    s.scratch_floor -= words;
    loc = s.scratch_floor;
    g_scratch_from = std::min(g_scratch_from, loc);
    std::memset(static_cast<void*>(&DMS_PLEX[loc - 1]), s.dirty_scratch ? 0x5A : 0,
                sizeof(ducol::Word) * static_cast<std::size_t>(words));
    handle = ++s.last_handle;
    s.scratch.push_back({handle, loc, words});
}

void DMS_ALLOCR(const std::int64_t& n, std::int64_t& handle, std::int64_t& loc) {
    allocate_scratch(n, handle, loc);
}

void DMS_ALLOCI(const std::int64_t& n, std::int64_t& handle, std::int64_t& loc) {
    allocate_scratch(n, handle, loc);
}

void DMS_ATFREE(std::int64_t& handle) {
    auto& s = state();
    const auto it = std::find_if(s.scratch.begin(), s.scratch.end(),
                                 [&](const auto& a) { return a.handle == handle; });
    if (it == s.scratch.end()) {
        ++s.scratch_errors;
        return;
    }
    s.scratch.erase(it);
    // Scratch is used as a stack; the floor rises back to the lowest area
    // still live.
    s.scratch_floor = s.scratch_top;
    for (const auto& a : s.scratch) s.scratch_floor = std::min(s.scratch_floor, a.loc);
    handle = 0;
}

void DMS_PPENT() { ++state().bracket_depth; }
void DMS_PPITER() {
    ++state().property_iterations;
    if (const auto& hook = ducol::engine::property_iteration_hook()) hook();
}
void DMS_PPEXT() {
    auto& s = state();
    if (s.bracket_depth == 0)
        ++s.bracket_errors;
    else
        --s.bracket_depth;
}

std::int64_t DMS_IAPCBR(const std::int64_t&) { return state().stop_requested ? 1 : 0; }

std::int64_t DMS_PACKINGDB() { return state().packing_database; }

void DMS_TIMINT(const std::int64_t&, double& t1, double& t2) {
    const double now = std::chrono::duration<double>(
                           std::chrono::steady_clock::now().time_since_epoch()).count();
    t1 = now;
    t2 = now;
}

std::int64_t DMS_LOCATI(const std::int64_t& recno) {
    const auto& r = state().records;
    if (recno < 1 || recno > static_cast<std::int64_t>(r.size())) return 0;
    return r[static_cast<std::size_t>(recno - 1)];
}

std::int64_t DMS_LENTHI(const std::int64_t& recno) {
    const auto& r = state().record_lengths;
    if (recno < 1 || recno > static_cast<std::int64_t>(r.size())) return 0;
    return r[static_cast<std::size_t>(recno - 1)];
}

void DMS_LOCATM(const std::int64_t& number, std::int64_t& loc, std::int64_t& vloc, std::int64_t&) {
    const auto& m = state().numbered;
    const auto it = m.find(number);
    loc = it == m.end() ? 0 : it->second.first;
    vloc = it == m.end() ? 0 : it->second.second;
}

void DMS_FIBLK(const ducol::TextWord* block_id, std::int64_t& recno) {
    const auto& m = state().block_records;
    const auto it = m.find(ducol::text8(block_id));
    recno = it == m.end() ? 0 : it->second;
}

std::int64_t DMS_ALIPOFF3(const std::int64_t& k) {
    const auto& m = state().parameter_bases;
    const auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
}

}  // extern "C"
