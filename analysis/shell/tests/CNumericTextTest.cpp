// Numbers as the review program writes and reads them, independent of the locale.

#include "analysis/shell/CNumericText.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>

using QEL::VY7::Analysis::CNumericText;

TEST(CNumericTextTest, FixedTextKeepsTheDecimalPointAndRounds) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // 1.23456 rounds up to 1.235, missing decimals are filled with zeros, and with 0 decimals the
    // point is dropped as well.
    const Case cases[] = {
        {1.2, 3, "1.200"}, {1.23456, 3, "1.235"}, {-2.5, 1, "-2.5"}, {70.0, 0, "70"}, {0.1, 4, "0.1000"}};
    for (const Case& c : cases)
        EXPECT_EQ(CNumericText::Fixed(c.value, c.decimals), c.text) << c.value;
}

TEST(CNumericTextTest, FixedTextIgnoresAProcessLocaleWithADecimalComma) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string restore = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const std::string text = CNumericText::Fixed(1.5, 3);
    // The locale belongs to the whole process, so it is put back before the check and later tests
    // do not run with a decimal comma.
    std::setlocale(LC_NUMERIC, restore.c_str());
    EXPECT_EQ(text, "1.500");
}

TEST(CNumericTextTest, LeadingIntReadsLikeTheClassicConversion) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit. A sign
    // must stand directly before its digit, so "- 3" gives 0. Values out of range stop at INT_MAX
    // or INT_MIN.
    const Case cases[] = {{"07", 7},
                          {" 42abc", 42},
                          {"-7", -7},
                          {"+5", 5},
                          {"abc", 0},
                          {"", 0},
                          {"- 3", 0},
                          {"99999999999", INT_MAX},
                          {"-99999999999", INT_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(CNumericText::LeadingInt(c.text), c.value) << c.text;
}
