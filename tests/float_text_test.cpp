#include "platform/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/number_text.h"
#include "tests/support/float_text_reference.h"

namespace {

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

struct KnownText {
  const char* name;
  float value;
  char separator;
  const char* text;
};

// The expected texts come from exact rational arithmetic, independent of both
// FloatToText and the reference.
const KnownText KNOWN_TEXTS[] = {
    {"1.5", 1.5f, '.', "1.5"},
    {"integer", 100.0f, '.', "100"},
    {"integer rounded to float", 123456789.0f, '.', "123456792"},
    {"integer and fraction", 1234.5f, '.', "1234.5"},
    {"ten digits from five", 1e10f, '.', "10000000000"},
    {"float nearest 0.1", 0.1f, '.', "0.100000001490116"},
    {"float nearest 0.3, 16th digit carries", 0.3f, '.', "0.300000011920929"},
    {"carry through four nines drops zeros", FromBits(0x3FF3FD16), '.', "1.90616106987"},
    // 18 digits ...118499|75: rounding the exact value to 15 digits would give
    // ...118; its 18-digit rounding ...118500 gives ...119.
    {"16th digit taken after 18-digit rounding", FromBits(0x3CEB8F7E), '.', "0.0287549458444119"},
    // No float's 15 digits carry into a new digit: the floats closest below a
    // power of ten start with at most nine 9s, like this one.
    {"closest below a power of ten", FromBits(0x19416D9A), '.', "9.99999999819959E-24"},
    {"d = 15, plain", std::ldexp(1.0f, 49), '.', "562949953421312"},
    {"d = 15, float nearest 1e15", 1e15f, '.', "999999986991104"},
    {"d = 16, scientific", std::ldexp(1.0f, 50), '.', "1.12589990684262E15"},
    {"float nearest 1e16", 1e16f, '.', "1.00000002725642E16"},
    {"float nearest 1e20", 1e20f, '.', "1.00000002004088E20"},
    {"d = -2", 0.001f, '.', "0.00100000004749745"},
    {"d = -3, power of two", std::ldexp(1.0f, -10), '.', "0.0009765625"},
    {"d = -3", 0.00012345f, '.', "0.000123449994134717"},
    {"d = -3, float above 1e-4", FromBits(0x38D1B718), '.', "0.000100000004749745"},
    {"d = -4, float nearest 1e-4", 0.0001f, '.', "9.99999974737875E-5"},
    {"float nearest 1e-5", 0.00001f, '.', "9.99999974737875E-6"},
    {"scientific, exact power of two", std::ldexp(1.0f, -20), '.', "9.5367431640625E-7"},
    {"negative", -0.25f, '.', "-0.25"},
    {"negative scientific", -0.00001f, '.', "-9.99999974737875E-6"},
    {"largest float", FromBits(0x7F7FFFFF), '.', "3.40282346638529E38"},
    {"most negative float", FromBits(0xFF7FFFFF), '.', "-3.40282346638529E38"},
    {"smallest normal", FromBits(0x00800000), '.', "1.17549435082229E-38"},
    {"largest subnormal", FromBits(0x007FFFFF), '.', "1.17549421069244E-38"},
    {"negative subnormal", FromBits(0x807FFFFF), '.', "-1.17549421069244E-38"},
    {"smallest subnormal", FromBits(0x00000001), '.', "1.40129846432482E-45"},
    {"zero", 0.0f, '.', "0"},
    {"negative zero", -0.0f, '.', "0"},
    {"infinity", INFINITY, '.', "INF"},
    {"negative infinity", -INFINITY, '.', "-INF"},
    {"quiet NaN", FromBits(0x7FC00000), '.', "NAN"},
    {"negative NaN", FromBits(0xFFC00000), '.', "NAN"},
    {"signalling NaN", FromBits(0x7F800001), '.', "NAN"},
    {"comma, plain", 1.5f, ',', "1,5"},
    {"comma, below one", 0.1f, ',', "0,100000001490116"},
    {"comma, scientific", 0.00001f, ',', "9,99999974737875E-6"},
    {"comma, integer", 100.0f, ',', "100"},
};

TEST(FloatText, KnownValues) {
  for (const KnownText& row : KNOWN_TEXTS) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FloatToStr(row.value, row.separator), row.text);
  }
}

void AddBothSigns(std::vector<float>& sample, std::uint32_t bits) {
  sample.push_back(FromBits(bits));
  sample.push_back(FromBits(bits | 0x80000000u));
}

// Random bit patterns (all exponents alike), every exponent with the mantissas
// at and next to its ends and middle, the subnormal powers of two, and the
// floats at and around each power of ten.
const std::vector<float>& CheckSample() {
  static const std::vector<float> sample = [] {
    constexpr int RANDOM_COUNT = 4'000'000;
    std::vector<float> values;
    values.reserve(RANDOM_COUNT + 10'000);
    std::mt19937 random(20240611);
    for (int i = 0; i < RANDOM_COUNT; ++i) values.push_back(FromBits(random()));

    const std::uint32_t mantissas[] = {0, 1, 2, 3, 0x3FFFFF, 0x400000, 0x400001, 0x7FFFFE, 0x7FFFFF};
    for (std::uint32_t exponent = 0; exponent <= 254; ++exponent)
      for (std::uint32_t mantissa : mantissas) AddBothSigns(values, exponent << 23 | mantissa);
    for (int shift = 0; shift < 23; ++shift) AddBothSigns(values, 1u << shift);

    for (int power = -45; power <= 38; ++power) {
      std::string text = "1e" + std::to_string(power);
      float nearest = std::strtof(text.c_str(), nullptr);
      for (float value : {std::nextafter(nearest, 0.0f), nearest, std::nextafter(nearest, INFINITY)})
        AddBothSigns(values, std::bit_cast<std::uint32_t>(value));
    }
    return values;
  }();
  return sample;
}

// Also checks that FloatToText keeps within FLOAT_TEXT_MAX bytes, and takes
// ',' as the separator for every other value.
TEST(FloatText, MatchesReferenceOnSample) {
  constexpr char GUARD = '#';
  int mismatches = 0;
  for (std::size_t i = 0; i < CheckSample().size(); ++i) {
    float value = CheckSample()[i];
    char separator = i % 2 == 0 ? '.' : ',';
    char fast[FLOAT_TEXT_MAX + 16];
    std::memset(fast, GUARD, sizeof fast);
    char* fastEnd = FloatToText(fast, value, separator);
    char expected[FLOAT_TEXT_MAX];
    char* expectedEnd = float_text_reference::FloatText<float_text_reference::DigitsByToChars>(expected, value, separator);

    std::string got(fast, fastEnd), want(expected, expectedEnd);
    bool guardIntact = std::string(fast + FLOAT_TEXT_MAX, 16) == std::string(16, GUARD);
    if ((got != want || !guardIntact) && ++mismatches <= 10) {
      ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value) << ": got \"" << got
                    << "\", want \"" << want << "\"" << (guardIntact ? "" : ", wrote past FLOAT_TEXT_MAX");
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// 15 digits are more than the 9 a float needs, so reading the text back and
// rounding to float must give the same bits (negative zero reads back as 0).
TEST(FloatText, RoundTripsThroughStrToFloat) {
  int mismatches = 0;
  for (float value : CheckSample()) {
    if (!std::isfinite(value)) continue;
    std::string text = FloatToStr(value, '.');
    float back = static_cast<float>(StrToFloat(text, '.'));
    float want = value == 0 ? 0.0f : value;
    if (std::bit_cast<std::uint32_t>(back) != std::bit_cast<std::uint32_t>(want) && ++mismatches <= 10) {
      ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value) << ": \"" << text
                    << "\" reads back as bits 0x" << std::bit_cast<std::uint32_t>(back);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
