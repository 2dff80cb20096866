#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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
    int digitsLength;  // ScanDigitsInt: no sign
  };
  const Case cases[] = {
      {"1.5 2", 3, 1, 1},   {"-12/7", 3, 3, -1},   {"+3/4", 2, 2, -1},   {"1e5x", 3, 1, 1},
      {"1ex", 1, 1, 1},     {"1e+", 1, 1, 1},      {".5/", 2, -1, -1},   {"5./", 2, 1, 1},
      {"inf", -1, -1, -1},  {"nan", -1, -1, -1},   {"-", -1, -1, -1},    {"+", -1, -1, -1},
      {"", -1, -1, -1},     {" 1", -1, -1, -1},    {"2147483648/", 10, -1, -1},
      {"2147483647/", 10, 10, 10},                 {"-2147483648/", 11, 11, -1},
      {"1e400 ", -1, 1, 1}, {"00012", 5, 5, 5},    {"0/", 1, 1, 1},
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
    std::int32_t digits = -1;
    const char* u = ScanDigitsInt(c.text, end, digits);
    EXPECT_EQ(u == nullptr ? -1 : u - c.text, c.digitsLength);
    if (u != nullptr) {
      EXPECT_EQ(digits, n);
    }
  }
}

// How finely a number is written, whichever of the two scanners reads it:
// the plain one (the number within a longer text) and the whole grammar's
// (the number at the very end of its text, or longer than 19 digits).
TEST(ScanFloat, SaysHowFinelyTheNumberIsWritten) {
  struct Case {
    std::string text;
    std::int32_t lastDigit, significant;
  };
  const Case cases[] = {
      {"0.125000", -6, 6},         {"-97.75", -2, 4},       {"5E3", 3, 1},         {"120", 0, 3},
      {"0.0250", -4, 3},           {"0", 0, 0},             {"-0.000", -3, 0},     {"00012.5", -1, 3},
      {"9.99999974737875E-6", -20, 15}, {"1.5e+2", 1, 2},
      {"12345678901234567890.5", -1, 21},                   // wraps the mantissa: counted in the text
      {"0.00000000000000000000012", -23, 2},                // 25 digits, 2 significant
  };
  for (const Case& c : cases) {
    for (const std::string& text : {c.text, c.text + std::string(40, ' ')}) {
      SCOPED_TRACE(text);
      double value = 0;
      NumberPrecision precision;
      ASSERT_EQ(ScanFloat(text.data(), text.data() + text.size(), '.', value, precision), text.data() + c.text.size());
      EXPECT_EQ(precision.lastDigit, c.lastDigit);
      EXPECT_EQ(precision.significant, c.significant);
    }
  }
}

namespace {

// A decimal number by the grammar, its parts drawn at random: a sign or
// none, 0 to 10 digits, the separator or none, 0 to 26 digits, and one time
// in three an exponent of 1 to 6 digits; zeros are more frequent than other
// digits, so leading and trailing zeros come up.
std::string RandomNumberText(std::mt19937_64& random) {
  const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto digits = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += below(3) == 0 ? '0' : static_cast<char>('0' + below(10));
    return text;
  };
  std::string text = below(3) == 0 ? "-" : below(8) == 0 ? "+" : "";
  const int whole = below(11);
  int fraction = below(27);
  if (whole == 0 && fraction == 0) fraction = 1;
  text += digits(whole);
  if (fraction > 0 || below(4) == 0) text += '.' + digits(fraction);
  if (below(3) == 0) {
    text += below(2) == 0 ? 'e' : 'E';
    const int sign = below(3);
    if (sign != 0) text += sign == 1 ? '-' : '+';
    text += digits(1 + below(6));
  }
  return text;
}

// Numbers at the edges: of the one-operation conversion (2^53, 10^22, 19
// digits), halfway between two doubles, at the single and double limits.
const char* const kEdgeNumbers[] = {
    "9007199254740992",        "9007199254740993",         "9007199254740994",
    "9007199254740995",        "4503599627370496.5",       "4503599627370497.5",
    "1e22",                    "1e23",                     "1e-22",
    "1e-23",                   "9007199254740993e-22",     "1234567890123456789",
    "12345678901234567890",    "0.1234567890123456789",    "0.00000000000000000000001",
    "3.4028234663852886e38",   "3.4028235677973366e38",    "3.40282357e38",
    "1.1754943508222875e-38",  "1.401298464324817e-45",    "7.006492321624085e-46",
    "1.000000059604644775390625", "1.0000000596046448",   "2.2250738585072014e-308",
    "4.9e-324",                "2.4e-324",                 "1.7976931348623157e308",
    "1.7976931348623159e308",  "1e400",                    "1e-400",
    "0.000123456789012345",    "-127.107513427734",        "9.99999974737875E-6",
    "1234567.1234567890123",   "12345678.5",               "1e0000",
    "1e-0022",                 "00000000000000000000001.5", "7.",
    "1844674.4073709551617",   "184467.44073709551617e-2", "0.18446744073709551617e20",
    ".7",                      "-0.0",                     "0e999999",
};

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace

// ScanFloat reads the usual numbers 8 bytes at a time where the text goes on
// after them, and the rest by the whole grammar. Inside a longer text and
// alone, every number must end where it ends and give the correctly rounded
// double, strtod's; one beyond the double range is refused in both places.
TEST(ScanNumbers, ReadFloatsTheSameInsideALongerText) {
  std::mt19937_64 random(16);
  std::vector<std::string> texts(std::begin(kEdgeNumbers), std::end(kEdgeNumbers));
  for (int i = 0; i < 200000; ++i) texts.push_back(RandomNumberText(random));
  for (int i = 0; i < 20000; ++i) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(value)) texts.push_back(FloatToStr(value, '.'));  // the exporter's forms
  }
  // What may follow a number without belonging to it, then more digits.
  const std::string_view stops[] = {" ", "/", "\r\n", "x", "e+x", "E-x", std::string_view("\0", 1)};
  for (const std::string& text : texts) {
    const double expected = std::strtod(text.c_str(), nullptr);
    double alone = 0;
    const bool read = TryStrToFloat(text, '.', alone);
    ASSERT_EQ(read, !std::isinf(expected)) << text;
    if (read) {
      ASSERT_EQ(Bits(alone), Bits(expected)) << text;
    }
    for (const std::string_view stop : stops) {
      const std::string longer = text + std::string(stop) + "98765432109876543210987654321098765";
      double within = 0;
      const char* end = ScanFloat(longer.data(), longer.data() + longer.size(), '.', within);
      if (!read) {
        ASSERT_EQ(end, nullptr) << text;
        continue;
      }
      ASSERT_EQ(end, longer.data() + text.size()) << text << " then " << stop;
      ASSERT_EQ(Bits(within), Bits(expected)) << text;
    }
  }
  // No number at all, inside a longer text as alone.
  for (const char* text : {".", "-", "+.", "-.e1", "e5", "inf", "NAN", "--1", "+-1", ".-1"}) {
    const std::string longer = std::string(text) + " 98765432109876543210987654321098765";
    double value = 0;
    EXPECT_EQ(ScanFloat(longer.data(), longer.data() + longer.size(), '.', value), nullptr) << text;
  }
  // With another separator, the same numbers.
  for (std::size_t i = 0; i < 20000; ++i) {
    std::string text = texts[i];
    const double expected = std::strtod(text.c_str(), nullptr);
    if (std::isinf(expected)) continue;
    std::replace(text.begin(), text.end(), '.', ',');
    const std::string longer = text + " 12345678901234567890123456789012345";
    double within = 0;
    ASSERT_EQ(ScanFloat(longer.data(), longer.data() + longer.size(), ',', within), longer.data() + text.size())
        << text;
    ASSERT_EQ(Bits(within), Bits(expected)) << text;
  }
}

// ScanInt likewise: the same end and value inside a longer text and alone,
// nothing beyond the 32-bit range.
TEST(ScanNumbers, ReadIntegersTheSameInsideALongerText) {
  std::mt19937_64 random(16);
  for (int i = 0; i < 200000; ++i) {
    std::string text = random() % 3 == 0 ? "-" : random() % 8 == 0 ? "+" : "";
    const int digits = static_cast<int>(random() % 13);
    for (int k = 0; k < digits; ++k) text += static_cast<char>('0' + random() % 10);
    char* parsedEnd = nullptr;
    const long long expected = std::strtoll(text.c_str(), &parsedEnd, 10);
    const bool valid = digits > 0 && expected >= INT32_MIN && expected <= INT32_MAX;
    std::int32_t alone = 0;
    ASSERT_EQ(TryStrToInt(text, alone), valid) << text;
    if (valid) {
      ASSERT_EQ(alone, expected) << text;
    }
    const std::string longer = text + "/98765432109876";
    std::int32_t within = 0;
    const char* end = ScanInt(longer.data(), longer.data() + longer.size(), within);
    ASSERT_EQ(end, valid ? longer.data() + text.size() : nullptr) << text;
    if (valid) {
      ASSERT_EQ(within, expected) << text;
    }
    // Without a sign, ScanDigitsInt reads what ScanInt reads; with one, nothing.
    std::int32_t unsignedValue = 0;
    const char* digitsEnd = ScanDigitsInt(longer.data(), longer.data() + longer.size(), unsignedValue);
    const bool hasSign = text[0] == '-' || text[0] == '+';
    ASSERT_EQ(digitsEnd, hasSign ? nullptr : end) << text;
    if (digitsEnd != nullptr) {
      ASSERT_EQ(unsignedValue, within) << text;
    }
  }
}
