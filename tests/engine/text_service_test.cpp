// Text services of the stand-in: character addressing of text words,
// integers and reals as text, and the unit conversion of the report service.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "services/dms.h"
#include "services/zrep.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;

class TextService : public test::EngineTest {};

TEST_F(TextService, CharactersAreCountedFourToAWord) {
    EXPECT_EQ(DMS_GLOBAL.chars_per_word, 4);
    EXPECT_EQ(DMS_GLOBAL.missing_id.str(), engine::kMissingId);
    const TextPair src = TextPair::of("ABCDEFGH");
    TextPair dst = TextPair::of("........");
    const I from = 6, to = 3;
    DMS_MVBYT(src.w, from, dst.w, to);
    EXPECT_EQ(dst.str(), "..F.....");
    // The second halves of the words are never text.
    EXPECT_EQ(std::string(dst.w[0].chars + 4, 4), "    ");

    // A string and its text words, both ways.
    const char text[] = "PROPERTIES";
    TextWord words[3];
    I nw = 0;
    const I ten = 10;
    DMS_CS2INT(ten, text, nw, words, ten);
    EXPECT_EQ(nw, 3);
    EXPECT_EQ(words[0].str() + words[1].str() + words[2].str(), "PROPERTIES  ");
    char back[12];
    I nchar = 0;
    const I three = 3, twelve = 12;
    DMS_INT2CS(three, words, nchar, back, twelve);
    EXPECT_EQ(std::string(back, 12), "PROPERTIES  ");
    EXPECT_EQ(nchar, 10);
    // A string shorter than the characters asked for is blank-padded.
    const I eight = 8, two = 2;
    DMS_CS2INT(eight, "AB", nw, words, two);
    EXPECT_EQ(words[0].str() + words[1].str(), "AB      ");
}

TEST_F(TextService, IntegersAsText) {
    struct Case {
        I value;
        const char* num2ch;   // left-justified over a fill of dots
        const char* intchr;   // right-justified in 4
    };
    const Case cases[] = {
        {7, "7...", "   7"},
        {123, "123.", " 123"},
        {-12, "-12.", " -12"},
        {4567, "4567", "4567"},
        {12345, "****", "****"},
    };
    const TextWord fill = TextWord::of("....");
    const TextWord blank = TextWord::of("");
    for (const Case& c : cases) {
        TextWord t = TextWord::of("xxxx");
        const I zero = 0, one = 1, four = 4;
        DMS_NUM2CH(c.value, zero, fill, t);
        EXPECT_EQ(t.str(), c.num2ch) << c.value;
        I nchar = 0;
        DMS_INTCHR(c.value, one, four, blank, &t, nchar);
        EXPECT_EQ(t.str(), c.intchr) << c.value;
    }
    // Left-justified form and a field over two words.
    TextWord two[2];
    I nchar = 0;
    const I left = 0, six = 6;
    DMS_INTCHR(I{42}, left, six, TextWord::of(""), two, nchar);
    EXPECT_EQ(text8(two), "42      ");
    EXPECT_EQ(nchar, 2);
}

TEST_F(TextService, RealsAsTenPrintedCharacters) {
    struct Case {
        double x;
        const char* text;   // the first ten characters
    };
    const Case cases[] = {
        {1.0, "    1.0000"},
        {0.0, "    0.0000"},
        {123.456, "    123.46"},
        {-0.5, "  -0.50000"},
        {0.999996, "    1.0000"},
        {0.999994, "   0.99999"},
        {12345.6, "     12346"},
        {123456.0, " 1.235E+05"},
        {99999.4, "     99999"},
        {0.012346, " 1.235E-02"},
        {-1.0e-20, " -1.00E-20"},
        {engine::kRmiss, "          "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::value_text(c.x, 9, -5).substr(0, 10), std::string(c.text).substr(0, 10)) << c.x;
        TextWord t[3];
        const I width = 9, digits = -5;
        DMS_FMTCNV(c.x, width, digits, t);
        EXPECT_EQ((t[0].str() + t[1].str() + t[2].str()), engine::value_text(c.x, 9, -5)) << c.x;
    }
    EXPECT_EQ(engine::value_text(2.5, 9, 3).substr(0, 10), "     2.500");

    // Eight words per value; zero blank on request.
    const double x[2] = {2.0, 0.0};
    std::vector<TextWord> text(16, TextWord::of("x"));
    const I n = 2, width = 9, digits = -5, zero_blank = 1, other = 0;
    ZREP_VFMTCV(x, n, width, digits, zero_blank, other, text.data());
    EXPECT_EQ(text[0].str() + text[1].str() + text[2].str(), "    2.0000  ");
    for (int k = 3; k < 16; ++k) EXPECT_EQ(text[static_cast<std::size_t>(k)].str(), "    ") << k;
}

TEST_F(TextService, ConvertsToTheReportUnitSet) {
    struct Case {
        I type;
        double internal;
        double si, metric, english;
        const char* metric_label;
    };
    const Case cases[] = {
        {kMoleFlow, 1.0, 1.0, 3600.0, 7936.641438, "KMOL/HR"},
        {kMassFlow, 1.0, 1.0, 3600.0, 7936.641438, "KG/HR"},
        {kVolumeFlow, 1.0, 1.0, 3600.0, 127132.8019, "CUM/HR"},
        {kTemperature, 373.15, 373.15, 100.0, 212.0, "C"},
        {kPressure, 101325.0, 101325.0, 1.01325, 14.69594878, "BAR"},
        {kDuty, 1000.0, 1000.0, 1.0, 3412.141633, "KW"},
        {kMolarEnthalpy, 4184.0e3, 4184.0e3, 4184.0, 1798.796, "KJ/KMOL"},
        {kNoQuantity, 2.5, 2.5, 2.5, 2.5, ""},
    };
    const engine::UnitSet sets[] = {engine::UnitSet::si, engine::UnitSet::metric, engine::UnitSet::english};
    for (const Case& c : cases) {
        const double expected[] = {c.si, c.metric, c.english};
        for (int s = 0; s < 3; ++s) {
            engine::set_report_units(sets[s]);
            double out = 0.0, work[2] = {};
            TextWord label[4];
            const I ten = 10, zero = 0;
            ZREP_RCONV1(c.type, c.internal, out, label, ten, zero, work);
            EXPECT_NEAR(out, expected[s], 1e-6 * std::abs(expected[s])) << c.type << " set " << s;
            if (s == 1) {
                EXPECT_EQ(text8(label), TextPair::of(c.metric_label).str()) << c.type;
            }
            // A missing value stays missing in every unit.
            ZREP_RCONV1(c.type, engine::kRmiss, out, label, ten, zero, work);
            EXPECT_EQ(out, engine::kRmiss) << c.type;
            // The options record names the set for every known type.
            EXPECT_EQ(engine::unit_option(c.type), c.type == kNoQuantity ? 0 : s + 1) << c.type;
        }
    }
    // The vector form converts in place.
    engine::set_report_units(engine::UnitSet::metric);
    double t[3] = {273.15, engine::kRmiss, 300.0};
    TextWord label[4];
    const I n = 3, type = kTemperature;
    ZREP_VCONV1(type, n, t, t, label);
    EXPECT_NEAR(t[0], 0.0, 1e-12);
    EXPECT_EQ(t[1], engine::kRmiss);
    EXPECT_NEAR(t[2], 26.85, 1e-12);
    EXPECT_EQ(label[0].str(), "C   ");
    // An unknown type has option 1 and converts as the identity.
    EXPECT_EQ(engine::unit_option(137), 1);
    EXPECT_EQ(engine::report_value(137, 4.0), 4.0);
}

}  // namespace
}  // namespace ducol
