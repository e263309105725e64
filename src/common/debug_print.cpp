// The debug printers: each gathers its items and writes its lines through
// Fortran formats that give the fixed columns of the dumps.
#include "common/debug_print.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_area.h"
#include "common/output.h"
#include "common/views.h"

namespace ducol {

namespace {

// Label tables: entry KEY prints in 8 columns, blank-filled. A label of more
// than 4 characters runs over both text words of its entry ("RMSE" "RR").
// Keys 36 and 56 of the vector table both carry "L2", keys 80 and 107 "VV".

// The debug label table of the vector printer.
constexpr std::string_view kVectorLabels[] = {
    "T",        "P",       "L",        "V",      "Q",        "WL",       "WV",       "F",
    "UF",       "TREF",    "HLA",      "HLB",    "HVA",      "HVB",      "KBA",      "KBB",
    "RL",       "RV",      "KB",       "S",      "SL",       "SR",       "SRL",      "XIL",
    "XOL",      "FIL",     "FOL",      "RMSERR", "XILB",     "HLA1",     "HLA2",     "HLB1",
    "HLB2",     "BETA",    "L1",       "L2",     "LS",       "VS",       "ETA1",     "ETA2",
    "GOLA",     "SB",      "X0",       "H0",     "DX",       "XMU",      "XF",       "SUMVI",
    "SUMVI1",   "SUMVI2",  "L1S",      "L2S",    "WL1",      "WL2",      "F1",       "L2",
    "GMH2OA",   "GMH2OB",  "PHI",      "DZ",     "DLIDZ",    "FUNCTION", "JACOBIAN", "HLDUPVAP",
    "HLDUPLIQ", "REXTEQM", "LNRKO",    "FM",     "FSI",      "XUB",      "XLB",      "PREEXP",
    "TEXP",     "ACTEN",   "FTOTMASS", "LM",     "RSTIMVAP", "RSTIMLIQ", "EQMDELT",  "VV",
    "VL",       "RLVPA",   "RLPROD",   "RVPROD", "GRADIENT", "RL1",      "RL2",      "VL1",
    "VL2",      "VVA",     "VVB",      "HSA",    "HSB",      "KBA1",     "KBB1",     "KB1",
    "KBA2",     "KBB2",    "KB2",      "KBAL",   "KBBL",     "KBL",      "HL",       "HL1",
    "HL2",      "HV",      "VV",       "KBV",    "KBAV",     "KBBV",     "TV",       "DXIL",
    "TL",       "TINTF",   "HFLUX",    "PREKL",  "PREHL",    "PREKV",    "PREHV",    "AREAIF",
    "LTO",      "TLTO",    "VTO",      "TVTO",   "LAVG",     "TLAVG",    "VAVG",     "TVAVG",
    "PAVG",     "TFILM",   "BRXTNT",   "FRXTNT", "EPOTN",    "LFHOLDUP", "VFHOLDUP", "MWP",
};

// The matrix printers.
constexpr std::string_view kAprintLabels[] = {
    "X",      "Y",      "ALPHA",  "CGAM",   "DGAM",     "ALGAM",  "LI",     "VI",     "FI",
    "DXILDX", "ALPHA1", "ALPHA2", "X1",     "X2",       "DH",     "GI",     "GIP",    "CI",
    "CIP",    "QI",     "DI",     "EI",     "DPHI",     "DALPH",  "PGAM",   "DPGAM",  "JACOBIAN",
    "PHV",    "STOIC",  "XI",     "YI",     "FMI",      "POWEXP", "CRATEK", "LNRKI",  "PRODUCTN",
    "EGAM",   "KI",     "XI1",    "XI2",    "LI1",      "LI2",    "CGAM1",  "DGAM1",  "EGAM1",
    "GAM1",   "CGAM2",  "DGAM2",  "EGAM2",  "GAM2",     "KVL1",   "KVL2",   "ALPHAL", "KLL",
    "WKB",    "WKB1",   "WKB2",   "CRATEC", "S",        "XSI",    "SI",     "WKBL",   "ALPHAV",
    "KIV",    "PGAMV",  "KVLV",   "XINTF",  "YINTF",    "FLUX",   "XTO",    "YTO",    "XAVG",
    "YAVG",   "FLUXLB", "FLUXVB", "XYFILM", "FLUXFILM",
};
constexpr std::string_view kAsfprtLabels[] = {
    "X", "Y", "ALPHA", "CGAM", "DGAM", "ALGAM", "LI", "VI", "FI", "DXILDX", "JACOBIAN",
};

// The integer and logical vector printers.
constexpr std::string_view kIprintLabels[] = {
    "NLPA", "NVPA",   "NWLPA",  "NWVPA",  "IDZ",   "MR",    "IDR",    "IRPSTG",
    "NVAR", "IHVBAS", "IHLBAS", "KBASIS", "ISTOR", "JSTOR", "EQFORM",
};
constexpr std::string_view kI2prntLabels[] = {"ISTOR", "JSTOR"};
constexpr std::string_view kLprintLabels[] = {"NOFEED", "KWL", "KWV", "KFLAG"};

// Line layouts. A leading '/' gives the empty line before a dump or a block;
// the ':' ends the dump when the items run out, before the next line starts.
constexpr const char* kVectorFormat = "(/1X,2A4,A8,6(I4,1PE16.8):/(17X,6(I4,1PE16.8)))";
constexpr const char* kIntegerFormat = "(/1X,2A4,2X,A8,3(5I5,5X):/(19X,3(5I5,5X)))";
constexpr const char* kLogicalFormat = "(/1X,2A4,2X,A8,3(5L5,5X):/(19X,3(5L5,5X)))";
constexpr const char* kMatrixHeader = "(/1X,2A4,5X,A8,5X,I6,' LINES')";
constexpr const char* kAprintHeading = "(/8X,I3,1X,8(12X,I4))";
constexpr const char* kAprintRow = "(1X,I3,1P,9E16.8)";
constexpr const char* kAsfprtHeading = "(/8X,I2,9(11X,I2))";
constexpr const char* kAsfprtRow = "(1X,I2,G12.5,9G13.5)";
constexpr const char* kCprintHeading = "(/8X,A8,8(8X,A8))";
constexpr const char* kCprintRow = "(I4,1P,9E16.8)";

// `text` cut or blank-filled to n characters.
std::string fitted(std::string_view text, std::size_t n) {
    std::string s(text.substr(0, std::min(text.size(), n)));
    s.resize(n, ' ');
    return s;
}

// The label of entry `key`; a key outside the table shows as asterisks
// rather than reading past its end.
std::string label(std::span<const std::string_view> table, std::int64_t key) {
    if (key < 1 || key > static_cast<std::int64_t>(table.size())) return std::string(8, '*');
    return fitted(table[static_cast<std::size_t>(key - 1)], 8);
}

// The items that open the first line of a dump: the title's two words and
// the label.
std::vector<FormatItem> opening(const TextWord* title, std::string name) {
    return {title[0].str(), title[1].str(), std::move(name)};
}

// Blocks of `width` elements across `count`, the last one shorter.
std::int64_t block_count(std::int64_t count, std::int64_t width) {
    return count < 1 ? 0 : (count + width - 1) / width;
}

// The header of a matrix dump: title, name and the number of lines after it
// (each block is an empty line, a heading and one line per element down).
void write_matrix_header(const TextWord* title, std::string name, std::int64_t blocks,
                         std::int64_t down) {
    std::vector<FormatItem> items = opening(title, std::move(name));
    items.emplace_back(blocks * (std::max<std::int64_t>(down, 0) + 2) + 1);
    write_formatted(diagnostic_unit(), kMatrixHeader, items);
}

// The 8-character ID of engine component k, or asterisks when k is no
// component number.
std::string component_heading(std::int64_t k) {
    if (k < 1 || k > DMS_NCOMP.ncc + DMS_NCOMP.nnc) return std::string(8, '*');
    return component_id(k);
}

// An integer vector of n values (any integer type) with its label.
template <class Int>
void print_integers(const TextWord* title, const Int* ia_, std::int64_t n, std::string name) {
    if (n < 1) return;
    const Vec<const Int> ia(ia_, n);
    std::vector<FormatItem> items = opening(title, std::move(name));
    for (std::int64_t i = 1; i <= n; ++i) items.emplace_back(static_cast<std::int64_t>(ia(i)));
    write_formatted(diagnostic_unit(), kIntegerFormat, items);
}

}  // namespace

}  // namespace ducol

using ducol::FormatItem;

extern "C" void DU_VPRINT(const ducol::TextWord* title, const double* v_, const std::int64_t& n,
                          const std::int64_t& key) {
    if (n < 1) return;
    const ducol::Vec<const double> v(v_, n);
    std::vector<FormatItem> items = ducol::opening(title, ducol::label(ducol::kVectorLabels, key));
    for (std::int64_t i = 1; i <= n; ++i) {
        items.emplace_back(i);
        items.emplace_back(v(i));
    }
    ducol::write_formatted(ducol::diagnostic_unit(), ducol::kVectorFormat, items);
}

extern "C" void DU_IPRINT(const ducol::TextWord* title, const std::int64_t* ia,
                          const std::int64_t& n, const std::int64_t& key) {
    ducol::print_integers(title, ia, n, ducol::label(ducol::kIprintLabels, key));
}

extern "C" void DU_I2PRNT(const ducol::TextWord* title, const std::int16_t* ia,
                          const std::int64_t& n, const std::int64_t& key) {
    ducol::print_integers(title, ia, n, ducol::label(ducol::kI2prntLabels, key));
}

extern "C" void DU_LPRINT(const ducol::TextWord* title, const ducol::Logical* la_,
                          const std::int64_t& n, const std::int64_t& key) {
    if (n < 1) return;
    const ducol::Vec<const ducol::Logical> la(la_, n);
    std::vector<FormatItem> items = ducol::opening(title, ducol::label(ducol::kLprintLabels, key));
    for (std::int64_t i = 1; i <= n; ++i) items.emplace_back(static_cast<bool>(la(i)));
    ducol::write_formatted(ducol::diagnostic_unit(), ducol::kLogicalFormat, items);
}

extern "C" void DU_APRINT(const ducol::TextWord* title, const double* a_, const std::int64_t& n,
                          const std::int64_t& m, const std::int64_t& key) {
    const std::int64_t blocks = ducol::block_count(n, 9);
    ducol::write_matrix_header(title, ducol::label(ducol::kAprintLabels, key), blocks, m);
    if (n < 1) return;
    const ducol::Mat<const double> a(a_, n, m);
    const std::int32_t unit = ducol::diagnostic_unit();
    for (std::int64_t first = 1; first <= n; first += 9) {
        const std::int64_t last = std::min(first + 8, n);
        std::vector<FormatItem> heading;
        for (std::int64_t i = first; i <= last; ++i) heading.emplace_back(i);
        ducol::write_formatted(unit, ducol::kAprintHeading, heading);
        for (std::int64_t j = 1; j <= m; ++j) {
            std::vector<FormatItem> row = {j};
            for (std::int64_t i = first; i <= last; ++i) row.emplace_back(a(i, j));
            ducol::write_formatted(unit, ducol::kAprintRow, row);
        }
    }
}

extern "C" void DU_ASFPRT(const ducol::TextWord* title, const double* a_, const std::int64_t& m,
                          const std::int64_t& n, const std::int64_t& key) {
    const std::int64_t blocks = ducol::block_count(n, 10);
    ducol::write_matrix_header(title, ducol::label(ducol::kAsfprtLabels, key), blocks, m);
    if (n < 1) return;
    const ducol::Mat<const double> a(a_, m, n);
    const std::int32_t unit = ducol::diagnostic_unit();
    for (std::int64_t first = 1; first <= n; first += 10) {
        const std::int64_t last = std::min(first + 9, n);
        std::vector<FormatItem> heading;
        for (std::int64_t j = first; j <= last; ++j) heading.emplace_back(j);
        ducol::write_formatted(unit, ducol::kAsfprtHeading, heading);
        for (std::int64_t i = 1; i <= m; ++i) {
            std::vector<FormatItem> row = {i};
            for (std::int64_t j = first; j <= last; ++j) row.emplace_back(a(i, j));
            ducol::write_formatted(unit, ducol::kAsfprtRow, row);
        }
    }
}

extern "C" void DU_CPRINT(const ducol::TextWord* title, const char* name, const double* a_,
                          const std::int64_t& nc, const std::int64_t& ns, const std::int64_t* idx_,
                          std::int64_t name_len) {
    const std::string_view text(
        name, name == nullptr || name_len < 0 ? 0 : static_cast<std::size_t>(name_len));
    const std::int64_t blocks = ducol::block_count(nc, 9);
    ducol::write_matrix_header(title, ducol::fitted(text, 8), blocks, ns);
    if (nc < 1) return;
    const ducol::Mat<const double> a(a_, nc, ns);
    const ducol::Vec<const std::int64_t> idx(idx_, nc);
    const std::int32_t unit = ducol::diagnostic_unit();
    for (std::int64_t first = 1; first <= nc; first += 9) {
        const std::int64_t last = std::min(first + 8, nc);
        std::vector<FormatItem> heading;
        for (std::int64_t i = first; i <= last; ++i)
            heading.emplace_back(ducol::component_heading(idx(i)));
        ducol::write_formatted(unit, ducol::kCprintHeading, heading);
        for (std::int64_t s = 1; s <= ns; ++s) {
            std::vector<FormatItem> row = {s};
            for (std::int64_t i = first; i <= last; ++i) row.emplace_back(a(i, s));
            ducol::write_formatted(unit, ducol::kCprintRow, row);
        }
    }
}
