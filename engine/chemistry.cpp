// Reaction data of the engine stand-in: reaction-set records, chemistries,
// conventional solids, component-ID texts and substream IDs.
#include "engine/chemistry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "engine/engine.h"
#include "engine/state.h"
#include "services/flsh.h"
#include "services/pp.h"
#include "services/dms.h"
#include "services/shs.h"

namespace ducol::engine {

namespace {

// What FLSH_CHMINF returns for one chemistry.
struct ChemistryLocations {
    std::int64_t numbers = 0, coefficients = 0, count = 0;
    std::int64_t salt_keys = 0, salt_coefficients = 0, salt_count = 0;
    // The sibling entries.
    std::int64_t basis = 0;
    double default_approach = 0.0;
    std::int64_t keyed = 0, keyed_approaches = 0, keyed_count = 0;
    std::int64_t constant_numbers = 0, constants = 0, constant_rows = 0;
    std::int64_t salt_approaches = 0, salt_bases = 0, salt_data = 0;
};

struct ChemistryState {
    std::map<std::int64_t, ChemistryLocations> chemistries;
    std::int64_t solids_loc = 0;
    std::int64_t solids_count = 0;
    std::map<std::int64_t, std::vector<TextPair>> substream_ids;
    std::int64_t row_slots = 5, salt_slots = 8;
};

ChemistryState& chem() {
    static ChemistryState s;
    return s;
}

void reset_chemistry() { chem() = ChemistryState{}; }

const ResetRegistration registration{&reset_chemistry};

std::int64_t ncomp1() { return DMS_NCOMP.ncc; }

Word int_word(std::int64_t v) {
    Word w{};
    w.i = v;
    return w;
}

Word real_word(double v) {
    Word w{};
    w.r = v;
    return w;
}

// Appends one NCOMP1-word vector of coefficients (missing trailing entries 0).
void append_vector(std::vector<Word>& values, const std::vector<double>& v) {
    if (static_cast<std::int64_t>(v.size()) > ncomp1())
        throw std::invalid_argument("more coefficients than conventional components");
    for (std::int64_t k = 0; k < ncomp1(); ++k)
        values.push_back(real_word(k < static_cast<std::int64_t>(v.size()) ? v[static_cast<std::size_t>(k)] : 0.0));
}

// Reserves the words of `words` in the data area and returns the location of
// the first (0 when there are none).
std::int64_t store(const std::vector<Word>& words) {
    if (words.empty()) return 0;
    const std::int64_t loc = reserve(static_cast<std::int64_t>(words.size()));
    std::copy(words.begin(), words.end(), &DMS_PLEX[loc - 1]);
    return loc;
}

}  // namespace

void define_reaction_set(std::int64_t id, const ReactionSet& set, const ReactionSetDetails& details) {
    if (id <= 0) throw std::invalid_argument("a reaction set's number must be positive");
    const bool per_segment = set.segments > 0;
    const std::int64_t nc = ncomp1();

    // Record words are indexed from U (index 0). The data section starts at
    // BASE = U + 14; B is one word later in a per-segment record. The header
    // runs to B + 62; the integer lists follow it.
    constexpr std::int64_t kBase = 14;
    const std::int64_t b = kBase + (per_segment ? 1 : 0);
    std::vector<Word> record(static_cast<std::size_t>(b + 90));
    const auto at = [&record](std::int64_t index) -> Word& { return record[static_cast<std::size_t>(index)]; };
    // Offset of an integer list whose first element is at record index L:
    // element j is word BASE - 2 + w + j.
    const auto list_offset = [](std::int64_t first_index) { return first_index - kBase + 1; };
    const auto append_list = [&](const std::vector<std::int64_t>& list) {
        const std::int64_t first = static_cast<std::int64_t>(record.size());
        for (std::int64_t v : list) record.push_back(int_word(v));
        return list_offset(first);
    };

    std::vector<std::int64_t> numbers, typed_numbers, type_codes, keys, exponent_numbers;
    for (const Reaction& r : set.reactions) {
        numbers.push_back(r.number);
        if (r.type != 0) {
            typed_numbers.push_back(r.number);
            type_codes.push_back(r.type);
        }
        if (!r.exponents.empty()) exponent_numbers.push_back(r.number);
    }
    for (const Salt& s : set.salts) keys.push_back(s.component);

    at(6).i = kBase;
    at(13).i = per_segment ? 100 : 0;
    at(kBase + 3).i = append_list(numbers);
    if (per_segment) at(kBase + 4).i = set.segments;
    at(b + 6).i = static_cast<std::int64_t>(set.reactions.size());
    at(b + 13).i = append_list(keys);
    at(b + 16).i = static_cast<std::int64_t>(set.salts.size());
    at(b + 37).i = append_list(typed_numbers);
    at(b + 38).i = append_list(type_codes);
    at(b + 48).i = static_cast<std::int64_t>(typed_numbers.size());
    at(b + 59).i = append_list(exponent_numbers);
    at(b + 62).i = static_cast<std::int64_t>(exponent_numbers.size());

    // Values, indexed from V (index 0); a vector starting at index v has offset v + 1.
    std::vector<Word> values;
    const auto append_reals = [&values](const std::vector<double>& v) {
        const std::int64_t offset = static_cast<std::int64_t>(values.size()) + 1;
        for (double x : v) values.push_back(real_word(x));
        return offset;
    };
    // A table of rows: its integer lists, its real columns and its row count.
    const auto table = [&](std::int64_t words_at, std::vector<std::vector<std::int64_t>> ints,
                           std::vector<std::vector<double>> reals, std::int64_t count_at) {
        std::int64_t w = words_at;
        for (const auto& list : ints) at(w++).i = append_list(list);
        for (const auto& col : reals) at(w++).i = append_reals(col);
        at(count_at).i = ints.empty() ? 0 : static_cast<std::int64_t>(ints.front().size());
    };
    {
        std::vector<std::int64_t> eq_numbers, pl_numbers, cv_numbers, cv_components, phases, eq_bases, kin_bases,
            options;
        std::vector<std::vector<double>> eq(4), pl(3), cv(4);
        std::vector<double> approaches;
        for (const Reaction& r : set.reactions) {
            if (r.type != 0) {
                phases.push_back(r.phase);
                approaches.push_back(r.approach);
                eq_bases.push_back(r.equilibrium_basis);
                kin_bases.push_back(r.kinetic_basis);
                options.push_back(r.conversion_option);
            }
            if (!r.equilibrium_constant.empty()) {
                eq_numbers.push_back(r.number);
                for (std::size_t m = 0; m < 4; ++m) eq[m].push_back(m < r.equilibrium_constant.size() ? r.equilibrium_constant[m] : 0.0);
            }
            if (!r.power_law.empty()) {
                pl_numbers.push_back(r.number);
                for (std::size_t m = 0; m < 3; ++m) pl[m].push_back(m < r.power_law.size() ? r.power_law[m] : 0.0);
            }
            if (!r.conversion.empty()) {
                cv_numbers.push_back(r.number);
                cv_components.push_back(r.conversion_component);
                for (std::size_t m = 0; m < 4; ++m) cv[m].push_back(m < r.conversion.size() ? r.conversion[m] : 0.0);
            }
        }
        table(b + 7, {eq_numbers}, eq, b + 12);
        at(b + 39).i = append_list(phases);
        at(b + 40).i = append_reals(approaches);
        at(b + 41).i = append_list(eq_bases);
        at(b + 42).i = append_list(kin_bases);
        at(b + 43).i = append_list(options);
        if (per_segment) {
            table(b + 53, {cv_numbers, cv_components}, cv, b + 59);
        } else {
            table(b + 53, {pl_numbers}, pl, b + 58);
            table(b + 69, {cv_numbers, cv_components}, cv, b + 75);
        }
        std::vector<std::int64_t> ks_components, sp_components, sp_bases;
        std::vector<std::vector<double>> ks(4);
        std::vector<double> sp_approaches;
        for (std::size_t x = 0; x < set.salts.size(); ++x) {
            const Salt& salt = set.salts[x];
            const SaltParameters p = x < details.salts.size() ? details.salts[x] : SaltParameters{};
            sp_components.push_back(salt.component);
            sp_bases.push_back(p.basis);
            sp_approaches.push_back(p.approach);
            if (p.ksalt.empty()) continue;
            ks_components.push_back(salt.component);
            for (std::size_t m = 0; m < 4; ++m) ks[m].push_back(m < p.ksalt.size() ? p.ksalt[m] : 0.0);
        }
        table(b + 17, {ks_components}, ks, b + 22);
        if (!per_segment) {
            at(b + 76).i = append_list(sp_components);
            at(b + 79).i = append_reals(sp_approaches);
            at(b + 80).i = append_list(sp_bases);
            at(b + 87).i = static_cast<std::int64_t>(set.salts.size());
        }
        at(b + 31).i = details.default_equilibrium_basis;
        at(b + 32).i = details.default_kinetic_basis;
        at(b + 33).i = details.default_conversion_option;
        const TextPair name = TextPair::of(details.name);
        at(4).i = static_cast<std::int64_t>(record.size());
        record.push_back(Word{});
        record.back().t = name.w[0];
        record.push_back(Word{});
        record.back().t = name.w[1];
    }
    at(b + 5).i = static_cast<std::int64_t>(values.size()) + 1;
    if (per_segment) {
        const std::int64_t s = set.segments;
        const std::int64_t stride = DMS_NCOMP.stride;
        if (stride < nc) throw std::invalid_argument("component stride below the component count");
        const std::size_t first = values.size();
        values.resize(first + set.reactions.size() * static_cast<std::size_t>(s * stride));
        for (std::size_t r = 0; r < set.reactions.size(); ++r) {
            const std::vector<double>& c = set.reactions[r].coefficients;
            if (static_cast<std::int64_t>(c.size()) > nc)
                throw std::invalid_argument("more coefficients than conventional components");
            for (std::size_t k = 0; k < c.size(); ++k)
                for (std::int64_t seg = 0; seg < s; ++seg)
                    values[first + static_cast<std::size_t>(seg) + k * static_cast<std::size_t>(s) +
                           r * static_cast<std::size_t>(s * stride)] = real_word(c[k]);
        }
    } else {
        for (const Reaction& r : set.reactions) append_vector(values, r.coefficients);
    }
    at(b + 15).i = static_cast<std::int64_t>(values.size()) + 1;
    for (const Salt& salt : set.salts) append_vector(values, salt.coefficients);
    at(b + 61).i = static_cast<std::int64_t>(values.size()) + 1;
    for (const Reaction& r : set.reactions)
        if (!r.exponents.empty()) append_vector(values, r.exponents);

    add_numbered_object(id, record, values);
}

void set_chemistry_slots(std::int64_t row_slots, std::int64_t salt_slots) {
    chem().row_slots = row_slots;
    chem().salt_slots = salt_slots;
}

void define_chemistry(std::int64_t id, const Chemistry& chemistry, const ChemistryDetails& details) {
    if (id <= 0) throw std::invalid_argument("a chemistry's number must be positive");
    std::vector<Word> numbers, coefficients, keys, salt_coefficients;
    for (const Reaction& r : chemistry.reactions) {
        numbers.push_back(int_word(r.number));
        append_vector(coefficients, r.coefficients);
    }
    for (const Salt& s : chemistry.salts) {
        keys.push_back(int_word(s.component));
        append_vector(salt_coefficients, s.coefficients);
    }
    ChemistryLocations& c = chem().chemistries[id];
    c.numbers = store(numbers);
    c.coefficients = store(coefficients);
    c.count = static_cast<std::int64_t>(chemistry.reactions.size());
    c.salt_keys = store(keys);
    c.salt_coefficients = store(salt_coefficients);
    c.salt_count = static_cast<std::int64_t>(chemistry.salts.size());

    c.basis = details.basis;
    c.default_approach = details.default_approach;
    std::vector<Word> keyed, approaches;
    for (const auto& [number, approach] : details.approaches) {
        keyed.push_back(int_word(number));
        approaches.push_back(real_word(approach));
    }
    c.keyed = store(keyed);
    c.keyed_approaches = store(approaches);
    c.keyed_count = static_cast<std::int64_t>(keyed.size());

    // Slot-major tables: slot m of row r at start + (r - 1) + m * rows.
    const auto slot_table = [](const std::vector<std::vector<double>>& rows, std::int64_t slots) {
        std::vector<Word> words;
        for (std::int64_t m = 0; m < slots; ++m)
            for (const auto& row : rows)
                words.push_back(real_word(m < static_cast<std::int64_t>(row.size()) ? row[static_cast<std::size_t>(m)] : kRmiss));
        return store(words);
    };
    std::vector<Word> constant_numbers;
    std::vector<std::vector<double>> constants;
    for (const auto& [number, row] : details.constants) {
        constant_numbers.push_back(int_word(number));
        constants.push_back(row);
    }
    c.constant_numbers = store(constant_numbers);
    c.constants = slot_table(constants, chem().row_slots);
    c.constant_rows = static_cast<std::int64_t>(constants.size());

    std::vector<Word> bases, salt_approaches;
    std::vector<std::vector<double>> salt_slots;
    for (std::size_t x = 0; x < chemistry.salts.size(); ++x) {
        const ChemistryDetails::SaltData d = x < details.salts.size() ? details.salts[x] : ChemistryDetails::SaltData{};
        bases.push_back(int_word(d.basis));
        salt_approaches.push_back(real_word(d.approach));
        salt_slots.push_back(d.slots);
    }
    c.salt_bases = store(bases);
    c.salt_approaches = store(salt_approaches);
    c.salt_data = slot_table(salt_slots, chem().salt_slots);

    // The chemistry's record: its name in words 3 and 4, the default salt
    // basis in word 2 of its data block.
    std::vector<Word> record(10);
    const TextPair name = TextPair::of(details.name);
    record[3].t = name.w[0];
    record[4].t = name.w[1];
    record[6].i = 7;   // data block D0 = LOC + 6
    record[8].i = details.default_salt_basis;
    add_numbered_object(id, record, {});
}

void set_conventional_solids(std::span<const std::int64_t> components) {
    std::vector<Word> words;
    for (std::int64_t k : components) words.push_back(int_word(k));
    chem().solids_loc = store(words);
    chem().solids_count = static_cast<std::int64_t>(components.size());
}

void set_nonconventional_components(std::span<const std::string> ids) {
    const std::int64_t ncc = DMS_NCOMP.ncc;
    const auto nnc = static_cast<std::int64_t>(ids.size());
    // A new ID table: the conventional IDs, then the non-conventional ones.
    const std::int64_t table = reserve(2 * (ncc + nnc) + 1);
    for (std::int64_t w = 1; w <= 2 * ncc; ++w)
        DMS_PLEX[table + w - 1] = DMS_PLEX[DMS_IPOFF4.component_ids + w - 1];
    for (std::int64_t k = 1; k <= nnc; ++k) {
        const TextPair id = TextPair::of(ids[static_cast<std::size_t>(k - 1)]);
        DMS_PLEX[table + 2 * (ncc + k) - 2].t = id.w[0];
        DMS_PLEX[table + 2 * (ncc + k) - 1].t = id.w[1];
    }
    DMS_IPOFF4.component_ids = table;
    DMS_NCOMP.nnc = nnc;
    DMS_NCOMP.stride = std::max(DMS_NCOMP.stride, nnc);
}

void set_substream_ids(std::int64_t stream, std::span<const std::string> ids) {
    std::vector<TextPair>& v = chem().substream_ids[stream];
    v.clear();
    for (const std::string& id : ids) v.push_back(TextPair::of(id));
}

}  // namespace ducol::engine

using ducol::engine::chem;

extern "C" {

void FLSH_CHMINF(const std::int64_t& id, std::int64_t& c2, std::int64_t& c3, std::int64_t& c4,
                 std::int64_t& c5, std::int64_t& c6, std::int64_t& c7, std::int64_t& c8,
                 std::int64_t& c9, std::int64_t& c10, std::int64_t& c11, std::int64_t& c12) {
    ducol::engine::ChemistryLocations c;
    const auto it = chem().chemistries.find(id);
    if (it != chem().chemistries.end()) c = it->second;
    c2 = c.numbers;
    c3 = c.coefficients;
    c4 = c.count;
    c5 = c.salt_keys;
    c6 = c.salt_coefficients;
    c7 = c.salt_count;
    c8 = c9 = c10 = c11 = c12 = 0;
}

// A C++ helper among the C entries: it returns a class.
extern "C++" {
namespace {
ducol::engine::ChemistryLocations chemistry_of(std::int64_t id) {
    const auto it = chem().chemistries.find(id);
    return it != chem().chemistries.end() ? it->second : ducol::engine::ChemistryLocations{};
}
}  // namespace
}

void FLSH_CHMINF_PARAM(const std::int64_t& id, std::int64_t& basis, double& approach, std::int64_t& unused4) {
    const auto c = chemistry_of(id);
    basis = c.basis;
    approach = c.default_approach;
    unused4 = 0;
}

void FLSH_CHMINF_STOIC_DATA(const std::int64_t& id, std::int64_t& numbers, std::int64_t& unused3,
                            std::int64_t& unused4, std::int64_t& approaches, std::int64_t& unused6,
                            std::int64_t& unused7, std::int64_t& n) {
    const auto c = chemistry_of(id);
    numbers = c.keyed;
    approaches = c.keyed_approaches;
    n = c.keyed_count;
    unused3 = unused4 = unused6 = unused7 = 0;
}

void FLSH_CHMINF_KSTOIC(const std::int64_t& id, std::int64_t& numbers, std::int64_t& coefficients,
                        std::int64_t& rows) {
    const auto c = chemistry_of(id);
    numbers = c.constant_numbers;
    coefficients = c.constants;
    rows = c.constant_rows;
}

void FLSH_CHMINF_SALT_DATA(const std::int64_t& id, std::int64_t& salts, std::int64_t& unused3,
                           std::int64_t& unused4, std::int64_t& approaches, std::int64_t& bases,
                           std::int64_t& unused7, std::int64_t& unused8, std::int64_t& n) {
    const auto c = chemistry_of(id);
    salts = c.salt_keys;
    approaches = c.salt_approaches;
    bases = c.salt_bases;
    n = c.salt_count;
    unused3 = unused4 = unused7 = unused8 = 0;
}

void FLSH_CHMINF_KSALT(const std::int64_t& id, std::int64_t& salts, std::int64_t& data, std::int64_t& n) {
    const auto c = chemistry_of(id);
    salts = c.salt_keys;
    data = c.salt_data;
    n = c.salt_count;
}

void PPSTUB_CHMINF_NLNK(std::int64_t& row_slots, std::int64_t& salt_slots) {
    row_slots = chem().row_slots;
    salt_slots = chem().salt_slots;
}

std::int64_t PPUTL_KIVEC(const std::int64_t& key, const std::int64_t* list, const std::int64_t& inc,
                         const std::int64_t& n) {
    const std::int64_t step = inc < 1 ? 1 : inc;
    for (std::int64_t p = 1; p <= n; ++p)
        if (list[(p - 1) * step] == key) return p;
    return 0;
}

void DMS_CISOLIDCOMPS(std::int64_t& loc, std::int64_t& n) {
    loc = chem().solids_loc;
    n = chem().solids_count;
}

void SHS_PID(const std::int64_t& stream, const std::int64_t& i, ducol::TextWord* id) {
    const auto& m = chem().substream_ids;
    const auto it = m.find(stream);
    ducol::TextPair p = ducol::TextPair::of("");
    if (it != m.end() && i >= 1 && i <= static_cast<std::int64_t>(it->second.size()))
        p = it->second[static_cast<std::size_t>(i - 1)];
    id[0] = p.w[0];
    id[1] = p.w[1];
}

}  // extern "C"
