/*
 * Checks ReadNumber, for unsigned 32-bit values, and ReadDecimal, for plain fractions, against
 * tables of accepted and refused text. Each output starts at a marker value, which shows that a
 * refusal leaves the caller's variable alone.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t kUntouched = 0xDEADBEEF;

TEST(NumberTextTest, ReadsDecimalAndOneHexPrefixOnly) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  // 4294967295 and 0xFFFFFFFF are the largest values that fit; one more in either form is refused
  // below.
  const Case good[] = {
      {"0", 0},          {"5", 5},           {"007", 7},         {"0x1F", 0x1F},
      {"0X1f", 0x1F},    {"0x0", 0},         {"0x8C010000", 0x8C010000},
      {"4294967295", 4294967295u},           {"0xFFFFFFFF", 0xFFFFFFFFu},
  };
  for (const Case& c : good) {
    uint32_t value = kUntouched;
    EXPECT_TRUE(ReadNumber(c.text, &value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // Strings with a length, because the last entry is a digit followed by a zero byte, which a C
  // string would cut to "5".
  const std::string refused[] = {
      "",   "0x",  "0x0x5", " +5", "+5", "-5", "0x-5", "0x+5", " 5", "\t5", "5 ", "5\t", "5\n",
      "0 x5", "x5", "1e3", "5.0", "0b101", "4294967296", "0x100000000", "99999999999999999999",
      std::string("5\0", 2),
  };
  for (const std::string& text : refused) {
    uint32_t value = kUntouched;
    EXPECT_FALSE(ReadNumber(text, &value)) << '"' << text << '"';
    EXPECT_EQ(value, kUntouched) << '"' << text << '"';
  }
}

TEST(NumberTextTest, ReadsDecimalFractionsOnly) {
  struct Case {
    const char* text;
    double value;
  };
  // These values are exact in binary, so they can be compared without a tolerance.
  const Case good[] = {{"0.5", 0.5}, {"3", 3.0}, {"0", 0.0}, {"2.25", 2.25}};
  for (const Case& c : good) {
    double value = -1;
    EXPECT_TRUE(ReadDecimal(c.text, &value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  for (const char* text : {"", "-1", "+1", " 1", "1 ", ".5", "1e3", "0x1", "inf", "nan", "1.2.3", "1,5"}) {
    double value = -1;
    EXPECT_FALSE(ReadDecimal(text, &value)) << '"' << text << '"';
    EXPECT_EQ(value, -1) << '"' << text << '"';
  }
}

}  // namespace
