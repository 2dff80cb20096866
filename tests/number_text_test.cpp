#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/exceptions.h"
#include "platform/float_text.h"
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

// StrToFloat converts most numbers by one exact operation and the rest with
// from_chars; both must give the correctly rounded double that strtod gives.
TEST(StrToFloat, RoundsLikeStrtodInEveryForm) {
  std::mt19937_64 random(42);
  const char* formats[] = {"%.17g", "%.15g", "%.9g", "%.6f", "%.3e", "%.0f", "%.22f"};
  char text[512];
  for (int i = 0; i < 60000; ++i) {
    double value;
    if (i % 3 == 0) {
      value = std::bit_cast<double>(random());
    } else {
      // floats, as the exporter writes them, and their Float text
      value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    }
    if (!std::isfinite(value)) continue;
    for (const char* format : formats) {
      std::snprintf(text, sizeof text, format, value);
      const double expected = std::strtod(text, nullptr);
      if (std::isinf(expected)) continue;
      double got = 0;
      ASSERT_TRUE(TryStrToFloat(text, '.', got)) << text;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected)) << text;
    }
    const std::string floatText = FloatToStr(static_cast<float>(value), '.');
    if (floatText.find('N') == std::string::npos) {
      ASSERT_EQ(StrToFloat(floatText, '.'), std::strtod(floatText.c_str(), nullptr)) << floatText;
    }
  }
}

TEST(ScanNumbers, ReadTheLongestNumberInPlace) {
  struct Case {
    const char* text;
    int floatLength;  // -1: no number
    int intLength;
  };
  const Case cases[] = {
      {"1.5 2", 3, 1},  {"-12/7", 3, 3},    {"+3/4", 2, 2},     {"1e5x", 3, 1},     {"1ex", 1, 1},
      {"1e+", 1, 1},    {".5/", 2, -1},      {"5./", 2, 1},      {"inf", -1, -1},    {"nan", -1, -1},
      {"-", -1, -1},    {"+", -1, -1},       {"", -1, -1},       {" 1", -1, -1},     {"2147483648/", 10, -1},
      {"-2147483648/", 11, 11}, {"1e400 ", -1, 1}, {"00012", 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* end = c.text + std::strlen(c.text);
    double d = 0;
    const char* f = ScanFloat(c.text, end, '.', d);
    EXPECT_EQ(f == nullptr ? -1 : f - c.text, c.floatLength);
    std::int32_t n = 0;
    const char* i = ScanInt(c.text, end, n);
    EXPECT_EQ(i == nullptr ? -1 : i - c.text, c.intLength);
  }
}
