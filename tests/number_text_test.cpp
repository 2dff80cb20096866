#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/exceptions.h"
#include "tests/support/expect_message.h"

TEST(IntText, DecimalAndHexForms) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(2147483647), "2147483647");
  struct Case {
    std::int64_t value;
    int digits;
    const char* text;
  };
  const Case cases[] = {
      {66, 4, "0042"},     {146, 1, "92"},         {13, 1, "D"},          {0, 1, "0"},
      {0, 4, "0000"},      {0x12345, 4, "12345"},  {10000, 4, "2710"},    {-1, 4, "FFFFFFFF"},
      {-2, 1, "FFFFFFFE"}, {0xFFFFFFFFll, 4, "FFFFFFFF"}, {0x1ABCDEF01ll, 4, "1ABCDEF01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IntToHex(c.value, c.digits), c.text);
  }
}

TEST(StrToFloat, AcceptsNumbersWithTheGivenSeparator) {
  struct Case {
    const char* text;
    char separator;
    double value;
  };
  const Case cases[] = {
      {"1.5", '.', 1.5},          {"  -2.25  ", '.', -2.25},  {"+3", '.', 3},
      {"1e3", '.', 1000},         {"1E-2", '.', 0.01},        {"2.5e+2", '.', 250},
      {".5", '.', 0.5},           {"5.", '.', 5},             {"1,5", ',', 1.5},
      {"0.100000001490116", '.', 0.100000001490116},           {"1e-400", '.', 0},
      {"-0", '.', -0.0},          {"00012", '.', 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToFloat(c.text, c.separator), c.value);
  }
  EXPECT_TRUE(std::signbit(StrToFloat("-0", '.')));
}

TEST(StrToFloat, RefusesEverythingElseWithTheMessage) {
  struct Case {
    const char* text;
    char separator;
  };
  const Case cases[] = {
      {"", '.'},      {" ", '.'},      {"1,5", '.'},   {"1.5", ','},  {"INF", '.'},  {"-INF", '.'},
      {"NAN", '.'},   {"inf", '.'},    {"nan", '.'},   {"1e", '.'},   {"e5", '.'},   {".", '.'},
      {"1 000", '.'}, {"1.2.3", '.'},  {"0x10", '.'},  {"--1", '.'},  {"1e999", '.'}, {"\t1", '.'},
      {"1.5x", '.'},  {"+", '.'},      {"1e+", '.'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THROW_MSG(StrToFloat(c.text, c.separator), EConvertError,
                     std::string("'") + c.text + "' is not a valid floating point value");
  }
}

TEST(StrToInt, AcceptsDecimalIntegersOnly) {
  EXPECT_EQ(StrToInt("0"), 0);
  EXPECT_EQ(StrToInt("-7"), -7);
  EXPECT_EQ(StrToInt("+12"), 12);
  EXPECT_EQ(StrToInt("2147483647"), 2147483647);
  EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
  for (const char* bad : {"", "-", "1.0", "2147483648", "-2147483649", "OFF", "1e3", " 1", "1 ", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW_MSG(StrToInt(bad), EConvertError, std::string("'") + bad + "' is not a valid integer value");
  }
}
