// Formatted records as gfortran writes them: a parser for the edit
// descriptors, a walk over the parsed format that consumes the items, and the
// number fields.
//
// The real fields follow gfortran's run time closely. The decimal digits come
// from printf ("%.*e" or "%.*f" of the magnitude with exactly the digits the
// field needs), so they are correctly rounded from the binary value with ties
// to even, as gfortran's default rounding mode is; the layout of the digits,
// the optional leading zero, the exponent forms and the asterisk fills follow
// its rules.
#include "common/fortran_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace ducol {

namespace {

// Limits that keep a bad format from asking for an absurd allocation or an
// endless walk; no record of the library comes near them. Widths, counts and
// positions above kMaxNumber are refused as malformed, as is a format whose
// repeat counts multiply out to more than kMaxExpanded edit descriptors, and
// a record that would grow past kMaxRecordLength characters.
constexpr int kMaxNumber = 100000;
constexpr long kMaxExpanded = 1000000;
constexpr std::size_t kMaxRecordLength = 1u << 20;

[[noreturn]] void malformed(std::string_view format, std::string_view why) {
    throw std::invalid_argument("format " + std::string(format) + ": " + std::string(why));
}

enum class Op {
    group,       // n(...)
    integer,     // Iw, Iw.m
    fixed,       // Fw.d
    exponent,    // Ew.d, Ew.dEe
    scientific,  // ESw.d, ESw.dEe
    general,     // Gw.d, Gw.dEe
    logical,     // Lw
    text,        // A, Aw
    skip,        // nX and TRn
    tab,         // Tn
    tab_left,    // TLn
    scale,       // kP
    slash,       // /
    colon,       // :
    literal,     // '...' or "..."
};

struct Node {
    Op op = Op::literal;
    int repeat = 1;
    int w = -1;  // field width; -1 for A without a width
    int d = -1;  // decimals (F, E, ES, G) or minimum digits (I; -1 when absent)
    int e = -1;  // exponent digits; -1 when absent
    int n = 0;   // count of X, T, TL, TR; factor of P
    std::string text;
    std::vector<Node> children;
};

bool is_data(Op op) {
    switch (op) {
        case Op::integer:
        case Op::fixed:
        case Op::exponent:
        case Op::scientific:
        case Op::general:
        case Op::logical:
        case Op::text:
            return true;
        default:
            return false;
    }
}

bool has_data(const std::vector<Node>& list) {
    for (const Node& node : list)
        if (is_data(node.op) || (node.op == Op::group && has_data(node.children))) return true;
    return false;
}

// --- parsing ---------------------------------------------------------------

class Parser {
public:
    explicit Parser(std::string_view format) : format_(format) {
        // Blanks outside literals carry no meaning and letters are
        // case-insensitive; literals are kept as written.
        char quote = 0;
        for (char c : format) {
            if (quote != 0) {
                s_ += c;
                if (c == quote) quote = 0;  // a doubled quote reopens at once
            } else if (c == '\'' || c == '"') {
                quote = c;
                s_ += c;
            } else if (c != ' ' && c != '\t') {
                s_ += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        if (quote != 0) fail("unterminated literal");
    }

    std::vector<Node> parse() {
        if (!eat('(')) fail("must begin with '('");
        std::vector<Node> list = parse_list();
        if (i_ != s_.size()) fail("text after the closing ')'");
        if (expanded(list) > kMaxExpanded)
            fail("the repeat counts ask for too many edit descriptors");
        return list;
    }

private:
    [[noreturn]] void fail(std::string_view why) const { malformed(format_, why); }

    // The number of edit descriptors the list stands for once every repeat
    // count is multiplied out (capped, so that it cannot overflow).
    static long expanded(const std::vector<Node>& list) {
        long total = 0;
        for (const Node& node : list) {
            const long one = node.op == Op::group ? expanded(node.children) : 1;
            total += std::min(one * node.repeat, kMaxExpanded + 1);
            if (total > kMaxExpanded) return total;
        }
        return total;
    }

    bool at_end() const { return i_ >= s_.size(); }
    char peek(std::size_t ahead = 0) const {
        return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0';
    }
    bool eat(char c) {
        if (peek() != c) return false;
        ++i_;
        return true;
    }
    bool digit_next() const { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }

    int number() {
        if (!digit_next()) fail("a number is missing");
        long v = 0;
        while (digit_next()) {
            v = v * 10 + (s_[i_++] - '0');
            if (v > kMaxNumber) fail("a number is too large");
        }
        return static_cast<int>(v);
    }

    // The items of a list up to and including its ')'.
    std::vector<Node> parse_list() {
        std::vector<Node> list;
        for (;;) {
            if (at_end()) fail("unbalanced parentheses");
            if (eat(')')) return list;
            if (eat(',')) continue;
            list.push_back(parse_item());
        }
    }

    Node parse_item() {
        Node node;
        bool negative = false;
        bool signed_number = false;
        if (peek() == '+' || peek() == '-') {
            negative = peek() == '-';
            signed_number = true;
            ++i_;
            if (!digit_next()) fail("a sign must be followed by a scale factor");
        }
        const bool counted = digit_next();
        const int count = counted ? number() : 1;
        if (signed_number && peek() != 'P') fail("a signed number must be a scale factor");

        const char c = peek();
        if (c == '\0') fail("unbalanced parentheses");
        ++i_;
        switch (c) {
            case '(':
                node.op = Op::group;
                node.children = parse_list();
                break;
            case '\'':
            case '"':
                if (counted) fail("a literal takes no repeat count");
                node.op = Op::literal;
                node.text = literal(c);
                return node;
            case '/':
                node.op = Op::slash;
                break;
            case ':':
                if (counted) fail("':' takes no repeat count");
                node.op = Op::colon;
                return node;
            case 'P':
                if (!counted) fail("'P' needs a scale factor");
                node.op = Op::scale;
                node.n = negative ? -count : count;
                return node;
            case 'X':
                if (!counted) fail("'X' needs a count");
                node.op = Op::skip;
                node.n = count;
                return node;
            case 'T':
                if (counted) fail("'T' takes no repeat count");
                node.op = eat('L') ? Op::tab_left : eat('R') ? Op::skip : Op::tab;
                node.n = number();
                if (node.op == Op::tab && node.n < 1) fail("'T' needs a position of 1 or more");
                return node;
            case 'I':
                node.op = Op::integer;
                node.w = number();
                if (eat('.')) {
                    node.d = number();
                    if (node.w > 0 && node.d > node.w)
                        fail("'I' has more minimum digits than its width");
                }
                break;
            case 'F':
                node.op = Op::fixed;
                real_widths(node, false);
                break;
            case 'E':
                if (eat('N')) fail("EN editing is not supported");
                node.op = eat('S') ? Op::scientific : Op::exponent;
                real_widths(node, true);
                break;
            case 'G':
                node.op = Op::general;
                real_widths(node, true);
                break;
            case 'L':
                node.op = Op::logical;
                node.w = number();
                if (node.w < 1) fail("'L' needs a width of 1 or more");
                break;
            case 'A':
                node.op = Op::text;
                if (digit_next()) {
                    node.w = number();
                    if (node.w < 1) fail("'A' needs a width of 1 or more");
                }
                break;
            default:
                fail(std::string("unknown edit descriptor '") + c + "'");
        }
        if (count < 1) fail("a repeat count must be 1 or more");
        node.repeat = count;
        return node;
    }

    void real_widths(Node& node, bool exponent_allowed) {
        node.w = number();
        if (node.w < 1) fail("a real field needs a width of 1 or more");
        if (!eat('.')) fail("a real field needs its decimals");
        node.d = number();
        if (exponent_allowed && peek() == 'E' &&
            std::isdigit(static_cast<unsigned char>(peek(1)))) {
            ++i_;
            node.e = number();
            if (node.e < 1) fail("an exponent width must be 1 or more");
        }
    }

    // The text of a literal whose opening quote has been read; a doubled
    // quote stands for one.
    std::string literal(char quote) {
        std::string text;
        for (;;) {
            if (at_end()) fail("unterminated literal");
            const char c = s_[i_++];
            if (c == quote) {
                if (!eat(quote)) return text;
            }
            text += c;
        }
    }

    std::string_view format_;
    std::string s_;
    std::size_t i_ = 0;
};

// --- number fields -----------------------------------------------------------

std::string stars(int w) { return std::string(static_cast<std::size_t>(std::max(w, 0)), '*'); }

// Iw and Iw.m (m < 0: absent); I0 takes the width the value needs.
std::string integer_field(std::int64_t value, int w, int m) {
    if (m == 0 && value == 0) return std::string(static_cast<std::size_t>(std::max(w, 1)), ' ');
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    const int ndigits = static_cast<int>(digits.size());
    const int nzero = std::max(m - ndigits, 0);
    const int nsign = negative ? 1 : 0;
    if (w == 0) w = nsign + nzero + ndigits;
    const int nblank = w - (nsign + nzero + ndigits);
    if (nblank < 0) return stars(w);
    return std::string(static_cast<std::size_t>(nblank), ' ') + (negative ? "-" : "") +
           std::string(static_cast<std::size_t>(nzero), '0') + digits;
}

// Infinity and NaN in a field of w columns.
std::string infnan_field(double value, int w) {
    if (w < 3) return stars(w);
    std::string field(static_cast<std::size_t>(w), ' ');
    const std::size_t n = field.size();
    if (std::isnan(value)) {
        field.replace(n - 3, 3, "NaN");
        return field;
    }
    const bool negative = std::signbit(value);
    if (negative && w == 3) return stars(w);
    const int mark = negative ? 8 : 7;
    if (w > mark) {
        field.replace(n - 8, 8, "Infinity");
        if (negative && w > 8) field[n - 9] = '-';
    } else {
        field.replace(n - 3, 3, "Inf");
        if (negative) field[n - 4] = '-';
    }
    return field;
}

// printf of the magnitude with `precision` digits in the given conversion.
std::string print_digits(const char* conversion, int precision, double magnitude) {
    std::vector<char> buffer(400 +
                             static_cast<std::size_t>(precision));  // 309 integer digits at most
    std::snprintf(buffer.data(), buffer.size(), conversion, precision, magnitude);
    return std::string(buffer.data());
}

enum class RealForm { fixed, exponent, scientific };

// The digits of a real field once laid out: `before` the decimal point,
// `after` it (including any zeros a negative scale factor puts first), and
// the exponent for the exponent forms.
struct RealDigits {
    std::string before;
    std::string after;
    int exponent = 0;
};

// F with a scale factor that moves the rounding position left of the units
// digit (d + k < 0), where printf cannot round. The exact decimal expansion of
// the value (a double has at most 1074 fractional digits) is rounded to
// nearest on the string, ties to even, as printf rounds everywhere else.
RealDigits fixed_digits_rounded_left(double magnitude, int d, int p) {
    const std::string s = print_digits("%.*f", 1100, magnitude);
    const std::size_t dot = s.find('.');
    const std::string digits = s.substr(0, dot) + s.substr(dot + 1);
    // The digits kept end at position 10^-(d + p) of the unscaled value.
    const int keep = static_cast<int>(dot) + d + p;
    const auto rest_is_zero = [&](std::size_t from) {
        return digits.find_first_not_of('0', from) == std::string::npos;
    };
    const auto rounds_up = [&](std::size_t at, bool last_kept_odd) {
        if (at >= digits.size() || digits[at] < '5') return false;
        if (digits[at] > '5' || !rest_is_zero(at + 1)) return true;
        return last_kept_odd;  // an exact tie goes to the even neighbour
    };
    std::string kept;
    if (keep < 0) {
        kept = "0";
    } else if (keep == 0) {
        kept = rounds_up(0, false) ? "1" : "0";
    } else {
        kept = digits.substr(0, static_cast<std::size_t>(keep));
        const bool odd = (kept.back() - '0') % 2 == 1;
        if (rounds_up(static_cast<std::size_t>(keep), odd)) {
            int k = keep - 1;
            while (k >= 0 && kept[static_cast<std::size_t>(k)] == '9')
                kept[static_cast<std::size_t>(k--)] = '0';
            if (k < 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[static_cast<std::size_t>(k)];
        }
    }
    // kept holds the scaled value times 10^d; split off d decimals.
    if (static_cast<int>(kept.size()) < d + 1)
        kept.insert(0, static_cast<std::size_t>(d + 1) - kept.size(), '0');
    RealDigits r;
    r.before = kept.substr(0, kept.size() - static_cast<std::size_t>(d));
    r.after = kept.substr(kept.size() - static_cast<std::size_t>(d));
    return r;
}

RealDigits fixed_digits(double magnitude, int d, int p) {
    if (d + p < 0) return fixed_digits_rounded_left(magnitude, d, p);
    const std::string s = print_digits("%#.*f", d + p, magnitude);
    const std::size_t dot = s.find('.');
    const std::string digits = s.substr(0, dot) + s.substr(dot + 1);
    // The scale factor moves the decimal point p places to the right.
    const int point = static_cast<int>(dot) + p;
    RealDigits r;
    if (point >= 0) {
        r.before = digits.substr(0, static_cast<std::size_t>(point));
        r.after = digits.substr(static_cast<std::size_t>(point));
    } else {
        r.after = std::string(static_cast<std::size_t>(-point), '0') + digits;
    }
    return r;
}

// E under scale factor p, and ES: printf gives exactly the significant digits
// the field shows (d + p for E with p <= 0, d + 1 otherwise).
RealDigits exponent_digits(double magnitude, RealForm form, int d, int p) {
    const int precision = form == RealForm::scientific ? d : (p <= 0 ? d + p - 1 : d);
    const std::string s = print_digits("%#.*e", precision, magnitude);
    const std::size_t e_at = s.find('e');
    const std::string digits = s.substr(0, 1) + s.substr(2, e_at - 2);
    const int printed_exponent = std::atoi(s.c_str() + e_at + 1);
    const bool zero = magnitude == 0.0;
    RealDigits r;
    if (form == RealForm::scientific) {
        r.exponent = zero ? 0 : printed_exponent;
        r.before = digits.substr(0, 1);
        r.after = digits.substr(1);
    } else {
        r.exponent = zero ? 0 : printed_exponent + 1 - p;
        if (p < 0) {
            r.after = std::string(static_cast<std::size_t>(-p), '0') + digits;
        } else {
            r.before = digits.substr(0, static_cast<std::size_t>(p));
            r.after = digits.substr(static_cast<std::size_t>(p));
        }
    }
    return r;
}

// Fw.d, Ew.d[Ee] and ESw.d[Ee] of a finite value under scale factor p (F
// and E only). e < 0: no exponent width given.
std::string real_field(double value, RealForm form, int w, int d, int e, int p) {
    if (!std::isfinite(value)) return infnan_field(value, w);
    if (form == RealForm::exponent && (p <= -d || p >= d + 2))
        throw std::invalid_argument("scale factor " + std::to_string(p) + " out of range for E" +
                                    std::to_string(w) + "." + std::to_string(d));
    if (form == RealForm::exponent && d == 0 && p == 0)
        throw std::invalid_argument("E editing needs at least one decimal");
    const bool negative = std::signbit(value);  // -0.0 and values that round to zero keep their '-'
    const double magnitude = std::fabs(value);

    RealDigits r = form == RealForm::fixed ? fixed_digits(magnitude, d, p)
                                           : exponent_digits(magnitude, form, d, p);
    if (form == RealForm::fixed) {
        const std::size_t first = r.before.find_first_not_of('0');
        r.before.erase(0, first == std::string::npos ? r.before.size() : first);
    }

    // The exponent: E, its sign and two digits; three digits drop the E;
    // with Ee given, E, sign and e digits, or asterisks when e is too few.
    std::string exponent;
    if (form != RealForm::fixed) {
        const int ex = r.exponent;
        const int magnitude_e = ex < 0 ? -ex : ex;
        const int edigits =
            magnitude_e >= 100 ? (magnitude_e >= 1000 ? 4 : 3) : (magnitude_e >= 10 ? 2 : 1);
        char buffer[32];
        if (e < 0) {
            if (magnitude_e > 999) return stars(w);
            if (magnitude_e > 99)
                std::snprintf(buffer, sizeof buffer, "%+04d", ex);
            else
                std::snprintf(buffer, sizeof buffer, "E%+03d", ex);
        } else {
            if (edigits > e) return stars(w);
            std::snprintf(buffer, sizeof buffer, "E%+0*d", e + 1, ex);
        }
        exponent = buffer;
    }

    int nblanks = w - static_cast<int>(r.before.size() + 1 + r.after.size() + exponent.size()) -
                  (negative ? 1 : 0);
    bool lead_zero = false;
    if (r.before.empty() && nblanks > 0) {
        lead_zero = true;
        --nblanks;
    }
    if (nblanks < 0 || w == 1 || (w == 2 && negative)) return stars(w);
    return std::string(static_cast<std::size_t>(nblanks), ' ') + (negative ? "-" : "") +
           (lead_zero ? "0" : "") + r.before + "." + r.after + exponent;
}

// 10^k computed as gfortran does, by repeated multiplication.
double power_of_ten(int k) {
    double r = 1.0;
    for (int i = 0; i < (k >= 0 ? k : -k); ++i) r *= 10;
    return k >= 0 ? r : 1.0 / r;
}

// Gw.d[Ee]: fixed form with d significant digits in w - n columns followed by
// n blanks (n = 4, or e + 2 with Ee) when the value, rounded to d digits, lies
// in [0.1, 10^d); otherwise kPEw.d[Ee]. The band test is made in binary with
// the same thresholds gfortran uses. Zero prints in the fixed form.
std::string general_field(double value, int w, int d, int e, int p) {
    if (!std::isfinite(value)) return infnan_field(value, w);
    const double m = std::fabs(value);
    const double exp_d = power_of_ten(d);
    const double r_sc = 1 - 0.5 / exp_d;
    const double low_limit = 0.1 * r_sc;
    if ((m > 0.0 && (m < low_limit || 0.5 >= exp_d - m)) || d == 0)
        return real_field(value, RealForm::exponent, w, d, e, p);

    // The decade of m: the smallest `mid` with m < 10^(mid - 1) * r_sc, found
    // by the same bisection gfortran makes, ties at a threshold included.
    int mid = 0, low = 0, high = d + 1, lbound = 0, ubound = d + 1;
    while (low <= high) {
        mid = (low + high) / 2;
        const double threshold = power_of_ten(mid - 1) * r_sc;
        if (m < threshold) {
            ubound = mid;
            if (ubound == lbound + 1) break;
            high = mid - 1;
        } else if (m > threshold) {
            lbound = mid;
            if (ubound == lbound + 1) {
                ++mid;
                break;
            }
            low = mid + 1;
        } else {
            ++mid;
            break;
        }
    }
    int npad = e <= 0 ? 4 : e + 2;
    if (npad >= w) npad = w - 1;
    const int decimals = m == 0.0 ? d - 1 : d + 1 - mid;
    const std::string fixed = real_field(value, RealForm::fixed, w - npad, decimals, -1, 0);
    if (fixed.find('*') != std::string::npos) return stars(w);
    return fixed + std::string(static_cast<std::size_t>(npad), ' ');
}

// --- the record writer ---------------------------------------------------------

class Writer {
public:
    Writer(std::string_view format, std::span<const FormatItem> items)
        : format_(format), items_(items) {}

    std::vector<std::string> run(const std::vector<Node>& list) {
        // Reversion restarts at the last top-level group, or at the start.
        std::size_t restart = 0;
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k].op == Op::group) restart = k;
        const std::vector<Node> reverted(list.begin() + static_cast<std::ptrdiff_t>(restart),
                                         list.end());
        const std::vector<Node>* part = &list;
        for (;;) {
            bool done = false;
            for (const Node& node : *part)
                if (!exec(node)) {
                    done = true;
                    break;
                }
            if (done || next_ == items_.size()) break;
            // Items remain at the end of the format: a new record, and the
            // format again from the reversion point.
            if (!has_data(reverted))
                malformed(format_,
                          "items remain but the format has no data edit descriptor to take them");
            end_record();
            part = &reverted;
        }
        records_.push_back(record_);
        return std::move(records_);
    }

private:
    // Carries out one format item; false once format control terminates.
    bool exec(const Node& node) {
        switch (node.op) {
            case Op::group:
                for (int r = 0; r < node.repeat; ++r)
                    for (const Node& child : node.children)
                        if (!exec(child)) return false;
                return true;
            case Op::slash:
                for (int r = 0; r < node.repeat; ++r) end_record();
                return true;
            case Op::colon:
                return next_ < items_.size();
            case Op::literal:
                put(node.text);
                return true;
            case Op::skip:
                position_ += static_cast<std::size_t>(node.n);
                return true;
            case Op::tab:
                position_ = static_cast<std::size_t>(node.n - 1);
                return true;
            case Op::tab_left:
                position_ -= std::min(position_, static_cast<std::size_t>(node.n));
                return true;
            case Op::scale:
                scale_ = node.n;
                return true;
            default:
                for (int r = 0; r < node.repeat; ++r) {
                    if (next_ == items_.size()) return false;
                    put(field(node, items_[next_]));
                    ++next_;
                }
                return true;
        }
    }

    [[noreturn]] void wrong_item(const char* wanted) const {
        throw std::invalid_argument("format " + std::string(format_) + ": item " +
                                    std::to_string(next_ + 1) + " is not " + wanted);
    }

    std::string field(const Node& node, const FormatItem& item) const {
        switch (node.op) {
            case Op::integer:
                if (const auto* v = std::get_if<std::int64_t>(&item))
                    return integer_field(*v, node.w, node.d);
                wrong_item("an integer");
            case Op::fixed:
            case Op::exponent:
            case Op::scientific:
            case Op::general: {
                const auto* v = std::get_if<double>(&item);
                if (v == nullptr) wrong_item("a real");
                if (node.op == Op::general)
                    return general_field(*v, node.w, node.d, node.e, scale_);
                const RealForm form = node.op == Op::fixed      ? RealForm::fixed
                                      : node.op == Op::exponent ? RealForm::exponent
                                                                : RealForm::scientific;
                return real_field(*v, form, node.w, node.d, node.e, scale_);
            }
            case Op::logical:
                if (const auto* v = std::get_if<bool>(&item))
                    return std::string(static_cast<std::size_t>(node.w - 1), ' ') +
                           (*v ? 'T' : 'F');
                wrong_item("a logical");
            case Op::text: {
                const auto* v = std::get_if<std::string>(&item);
                if (v == nullptr) wrong_item("a character value");
                if (node.w < 0) return *v;
                const std::size_t w = static_cast<std::size_t>(node.w);
                return w <= v->size() ? v->substr(0, w) : std::string(w - v->size(), ' ') + *v;
            }
            default:
                return {};
        }
    }

    // Writes text at the current position. Positions passed over by X or T
    // and not written become blanks; a position left of the end overwrites.
    void put(const std::string& text) {
        if (position_ + text.size() > kMaxRecordLength)
            malformed(format_,
                      "a record grows past " + std::to_string(kMaxRecordLength) + " characters");
        if (record_.size() < position_ + text.size()) record_.resize(position_ + text.size(), ' ');
        record_.replace(position_, text.size(), text);
        position_ += text.size();
    }

    void end_record() {
        records_.push_back(std::move(record_));
        record_.clear();
        position_ = 0;
    }

    std::string_view format_;
    std::span<const FormatItem> items_;
    std::size_t next_ = 0;
    std::vector<std::string> records_;
    std::string record_;
    std::size_t position_ = 0;
    int scale_ = 0;  // kP holds for the rest of the WRITE, reversion included
};

}  // namespace

std::vector<std::string> format_records(std::string_view format,
                                        std::span<const FormatItem> items) {
    const std::vector<Node> list = Parser(format).parse();
    return Writer(format, items).run(list);
}

}  // namespace ducol
