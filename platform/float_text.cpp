#include "platform/float_text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// A float is m * 2^e with m < 2^24. Its decimal digits come from exact integer
// arithmetic: the value scaled by a power of ten is m * 5^s * 2^(e+s), so the
// scaling is one multiplication by a cached power of five followed by a binary
// shift, and the rounding to 18 digits reads the bits shifted out. Only values
// of 10^18 and more need a real division.

namespace {

using U64 = std::uint64_t;
using U128 = unsigned __int128;

// Digits of the first rounding (to nearest, ties to even) and of the text.
constexpr int WIDE_DIGITS = 18;
constexpr U64 TEN_POW_14 = 100000000000000ull;
constexpr U64 TEN_POW_15 = 1000000000000000ull;
constexpr U64 TEN_POW_18 = 1000000000000000000ull;
// Adding half of the three dropped digits lets a 16th digit of 5 or more carry.
constexpr U64 DROPPED_DIGITS_DIVISOR = 1000;
constexpr U64 DROPPED_DIGITS_HALF = 500;

// m * 5^s stays below 2^128 for every m < 2^24 while 5^s < 2^104.
constexpr int NARROW_POW5_MAX = 44;
// The smallest subnormal, 2^-149 ~ 1.4e-45, is scaled by 10^(18+44).
constexpr int POW5_MAX = 62;
// Values of 10^18 and more are divided by 10^p; m * 2^e < 2^128 < 10^39.
constexpr int POW10_MAX = 21;

// A power of five split at bit 64: value = upper * 2^64 + lower.
struct SplitPower {
  U128 upper;
  U64 lower;
};

constexpr std::array<SplitPower, POW5_MAX + 1> MakePowersOfFive() {
  std::array<SplitPower, POW5_MAX + 1> table{};
  U128 upper = 0;
  U64 lower = 1;
  for (int s = 0; s <= POW5_MAX; ++s) {
    table[s] = {upper, lower};
    U128 lowerTimesFive = static_cast<U128>(lower) * 5;
    lower = static_cast<U64>(lowerTimesFive);
    upper = upper * 5 + static_cast<U64>(lowerTimesFive >> 64);
  }
  return table;
}

constexpr std::array<U128, POW10_MAX + 1> MakePowersOfTen() {
  std::array<U128, POW10_MAX + 1> table{};
  U128 power = 1;
  for (int p = 0; p <= POW10_MAX; ++p, power *= 10) table[p] = power;
  return table;
}

constexpr auto POWERS_OF_FIVE = MakePowersOfFive();
constexpr auto POWERS_OF_TEN = MakePowersOfTen();

constexpr std::array<char, 200> MakeDigitPairs() {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}

constexpr auto DIGIT_PAIRS = MakeDigitPairs();

// The value rounded to WIDE_DIGITS digits: digits * 10^(exponent - 18), with
// 10^17 <= digits <= 10^18 (10^18 when the rounding carried).
struct WideDecimal {
  U64 digits;
  int exponent;
};

// The decimal exponent floor(log10(m * 2^e)) + 1, or one less. With
// 2^b <= value < 2^(b+1) it lies between floor(b * log10(2)) + 1 and
// floor((b + 1) * log10(2)) + 1, which differ by at most one; b * 78913 / 2^18
// rounded down equals floor(b * log10(2)) for every b from -149 to 127.
int EstimateDecimalExponent(U64 m, int e) {
  int binaryExponent = static_cast<int>(std::bit_width(m)) - 1 + e;
  return ((binaryExponent * 78913) >> 18) + 1;
}

// Rounds t / 2^shift (0 < shift < 128) to nearest, ties to even; lowBitsSet
// tells whether bits below t, also shifted out, were set.
U64 ShiftRounded(U128 t, int shift, bool lowBitsSet) {
  U128 quotient = t >> shift;
  U128 rest = t - (quotient << shift);
  U128 half = static_cast<U128>(1) << (shift - 1);
  bool roundUp = rest > half || (rest == half && (lowBitsSet || (quotient & 1) != 0));
  return static_cast<U64>(quotient) + (roundUp ? 1 : 0);
}

// Each Scale function computes value * 10^(18 - exponent) rounded to an
// integer, for the exponent guessed. It fails when that integer has 19 digits
// (the guess was one too small). A result of exactly 10^18 comes from rounding
// up and is kept.

// 10^(exponent - 18) <= 2^e < 2^128: divides m * 2^e by 10^p.
bool ScaleDown(U64 m, int e, int p, WideDecimal& result) {
  U128 n = static_cast<U128>(m) << e;
  U128 divisor = POWERS_OF_TEN[p];
  U128 quotient = n / divisor;
  if (quotient >= TEN_POW_18) return false;
  U128 twiceRest = 2 * (n - quotient * divisor);
  bool roundUp = twiceRest > divisor || (twiceRest == divisor && (quotient & 1) != 0);
  result.digits = static_cast<U64>(quotient) + (roundUp ? 1 : 0);
  return true;
}

// m * 5^s fits in 128 bits; shifts it by e + s.
bool ScaleUpNarrow(U64 m, int e, int s, WideDecimal& result) {
  const SplitPower& power = POWERS_OF_FIVE[s];
  U128 t = m * ((power.upper << 64) | power.lower);
  int shift = -(e + s);
  if (shift <= 0) {
    // An exact integer below 10^19, so the shift cannot lose bits.
    U128 scaled = t << -shift;
    if (scaled >= TEN_POW_18) return false;
    result.digits = static_cast<U64>(scaled);
    return true;
  }
  if ((t >> shift) >= TEN_POW_18) return false;
  result.digits = ShiftRounded(t, shift, false);
  return true;
}

// Tiny values (below about 1e-27): m * 5^s takes up to 168 bits, kept as
// upper * 2^64 + lower. The shift is then at least 68 (value < 10^(18-s) and
// m >= 2^23 for normal floats, e = -149 for subnormals), so the lower word
// only ever counts as bits shifted out.
bool ScaleUpWide(U64 m, int e, int s, WideDecimal& result) {
  const SplitPower& power = POWERS_OF_FIVE[s];
  U128 lowProduct = static_cast<U128>(m) * power.lower;
  U128 upper = m * power.upper + (lowProduct >> 64);
  bool lowerSet = static_cast<U64>(lowProduct) != 0;
  int upperShift = -(e + s) - 64;
  if ((upper >> upperShift) >= TEN_POW_18) return false;
  result.digits = ShiftRounded(upper, upperShift, lowerSet);
  return true;
}

bool TryScale(U64 m, int e, int exponent, WideDecimal& result) {
  result.exponent = exponent;
  int s = WIDE_DIGITS - exponent;
  if (s < 0) return ScaleDown(m, e, -s, result);
  if (s <= NARROW_POW5_MAX) return ScaleUpNarrow(m, e, s, result);
  return ScaleUpWide(m, e, s, result);
}

// m * 2^e (0 < m < 2^24, -149 <= e <= 104) rounded to WIDE_DIGITS digits.
WideDecimal ToWideDecimal(U64 m, int e) {
  WideDecimal result;
  int exponent = EstimateDecimalExponent(m, e);
  if (!TryScale(m, e, exponent, result)) TryScale(m, e, exponent + 1, result);
  return result;
}

void WritePair(char* out, unsigned pair) { std::memcpy(out, &DIGIT_PAIRS[2 * pair], 2); }

// Writes the 15 digits of 10^14 <= value < 10^15.
void WriteFifteenDigits(char* out, U64 value) {
  auto high = static_cast<unsigned>(value / 100000000);  // 7 digits
  auto low = static_cast<unsigned>(value % 100000000);   // 8 digits
  out[0] = static_cast<char>('0' + high / 1000000);
  unsigned highRest = high % 1000000;
  WritePair(out + 1, highRest / 10000);
  WritePair(out + 3, highRest / 100 % 100);
  WritePair(out + 5, highRest % 100);
  WritePair(out + 7, low / 1000000);
  WritePair(out + 9, low / 10000 % 100);
  WritePair(out + 11, low / 100 % 100);
  WritePair(out + 13, low % 100);
}

// The text is assembled with fixed 16-byte copies from a digit buffer whose
// tail holds '0's; they may write past the returned end but stay within the
// FLOAT_TEXT_MAX bytes (the longest text is 21 bytes, "-0.000" and 15 digits).
constexpr int SHOWN_DIGITS = 15;
constexpr int DIGIT_BUFFER_SIZE = 32;
constexpr int COPY_SIZE = 16;
constexpr int PLAIN_MIN_EXPONENT = -3;
constexpr int PLAIN_MAX_EXPONENT = 15;

// "0", the separator, -exponent zeros and the digits (-3 <= exponent <= 0).
char* WriteBelowOne(char* out, const char* digits, int count, int exponent, char separator) {
  out[0] = '0';
  out[1] = separator;
  std::memcpy(out + 2, "0000", 4);
  out += 2 - exponent;
  std::memcpy(out, digits, COPY_SIZE);
  return out + count;
}

// The first `exponent` digits (the buffer supplies the zeros past `count`),
// then the separator and the rest if any remain (1 <= exponent <= 15).
char* WriteAtLeastOne(char* out, const char* digits, int count, int exponent, char separator) {
  std::memcpy(out, digits, COPY_SIZE);
  out += exponent;
  if (count <= exponent) return out;
  *out = separator;
  std::memcpy(out + 1, digits + exponent, COPY_SIZE);
  return out + 1 + count - exponent;
}

char* WriteScientific(char* out, const char* digits, int count, int exponent, char separator) {
  *out++ = digits[0];
  if (count > 1) {
    *out = separator;
    std::memcpy(out + 1, digits + 1, COPY_SIZE);
    out += count;
  }
  *out++ = 'E';
  int power = exponent - 1;
  if (power < 0) {
    *out++ = '-';
    power = -power;
  }
  // Floats reach 10^38 and 10^-45, so two digits always suffice.
  if (power >= 10) {
    WritePair(out, static_cast<unsigned>(power));
    return out + 2;
  }
  *out = static_cast<char>('0' + power);
  return out + 1;
}

// Writes 10^14 <= value < 10^15, standing for 0.value * 10^exponent, without
// its trailing zeros.
char* WriteDecimal(char* out, U64 value, int exponent, char separator) {
  char digits[DIGIT_BUFFER_SIZE];
  WriteFifteenDigits(digits, value);
  std::memset(digits + SHOWN_DIGITS, '0', DIGIT_BUFFER_SIZE - SHOWN_DIGITS);
  int count = SHOWN_DIGITS;
  while (digits[count - 1] == '0') --count;
  if (exponent < PLAIN_MIN_EXPONENT || exponent > PLAIN_MAX_EXPONENT)
    return WriteScientific(out, digits, count, exponent, separator);
  if (exponent <= 0) return WriteBelowOne(out, digits, count, exponent, separator);
  return WriteAtLeastOne(out, digits, count, exponent, separator);
}

char* WriteWord(char* out, const char* word) {
  std::size_t length = std::strlen(word);
  std::memcpy(out, word, length);
  return out + length;
}

}  // namespace

char* FloatToText(char* out, float value, char decimalSeparator) {
  auto bits = std::bit_cast<std::uint32_t>(value);
  bool negative = (bits >> 31) != 0;
  unsigned biasedExponent = (bits >> 23) & 0xFF;
  U64 fraction = bits & 0x7FFFFF;
  if (biasedExponent == 0xFF) {
    if (fraction != 0) return WriteWord(out, "NAN");
    return WriteWord(out, negative ? "-INF" : "INF");
  }
  if (biasedExponent == 0 && fraction == 0) return WriteWord(out, "0");

  // Subnormals share the exponent of the smallest normals, without the hidden bit.
  U64 m = biasedExponent != 0 ? fraction | 0x800000 : fraction;
  int e = biasedExponent != 0 ? static_cast<int>(biasedExponent) - 150 : -149;
  WideDecimal wide = ToWideDecimal(m, e);

  // The 16th digit decides the rounding to 15; a carry to 10^15 would add a
  // digit (no float comes that close below a power of ten, but the rule holds).
  U64 shown = (wide.digits + DROPPED_DIGITS_HALF) / DROPPED_DIGITS_DIVISOR;
  int exponent = wide.exponent;
  if (shown == TEN_POW_15) {
    shown = TEN_POW_14;
    ++exponent;
  }
  if (negative) *out++ = '-';
  return WriteDecimal(out, shown, exponent, decimalSeparator);
}

std::string FloatToStr(float value, char decimalSeparator) {
  char buffer[FLOAT_TEXT_MAX];
  return std::string(buffer, FloatToText(buffer, value, decimalSeparator));
}
