// Float text done the plain way, to check FloatToText against and to time it
// against: a library conversion gives the widened value's 18 significant
// digits as text (rounded to nearest, ties to even), then the 15-digit
// rounding and the layout work on that text digit by digit.
//
// Header-only so that the unit tests, tools/check_all_floats and the benchmark
// share it without a library of their own. No heap allocation, so the
// benchmark compares conversion methods, not allocators.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace float_text_reference {

constexpr int WIDE_DIGITS = 18;
constexpr int SHOWN_DIGITS = 15;

// d0.d1...d17 x 10^power.
struct WideDigits {
  char digits[WIDE_DIGITS];
  int power;
};

// Reads "d.ddddddddddddddddde-xx" (any exponent sign and length).
inline WideDigits ParseScientific(const char* text) {
  WideDigits wide{};
  wide.digits[0] = text[0];
  std::memcpy(wide.digits + 1, text + 2, WIDE_DIGITS - 1);
  const char* exponent = text + 2 + (WIDE_DIGITS - 1) + 1;  // past the 'e'
  bool negative = *exponent == '-';
  if (*exponent == '-' || *exponent == '+') ++exponent;
  int power = 0;
  while (*exponent >= '0' && *exponent <= '9') power = power * 10 + (*exponent++ - '0');
  wide.power = negative ? -power : power;
  return wide;
}

inline WideDigits DigitsByToChars(double value) {
  char text[48];
  auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific, WIDE_DIGITS - 1);
  *result.ptr = '\0';
  return ParseScientific(text);
}

inline WideDigits DigitsBySnprintf(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.17e", value);
  return ParseScientific(text);
}

// Rounds the 18 digits to 15 by the 16th and lays them out. The result's
// exponent is the d of 0.D x 10^d.
inline char* Compose(char* out, const WideDigits& wide, char separator) {
  char digits[SHOWN_DIGITS];
  std::memcpy(digits, wide.digits, SHOWN_DIGITS);
  int exponent = wide.power + 1;
  if (wide.digits[SHOWN_DIGITS] >= '5') {
    int i = SHOWN_DIGITS - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++exponent;
    }
  }
  int count = SHOWN_DIGITS;
  while (count > 1 && digits[count - 1] == '0') --count;

  if (exponent >= -3 && exponent <= 15) {
    if (exponent <= 0) {
      *out++ = '0';
      *out++ = separator;
      for (int i = 0; i < -exponent; ++i) *out++ = '0';
      for (int i = 0; i < count; ++i) *out++ = digits[i];
    } else {
      for (int i = 0; i < exponent || i < count; ++i) {
        if (i == exponent) *out++ = separator;
        *out++ = i < count ? digits[i] : '0';
      }
    }
    return out;
  }
  *out++ = digits[0];
  if (count > 1) {
    *out++ = separator;
    for (int i = 1; i < count; ++i) *out++ = digits[i];
  }
  *out++ = 'E';
  int power = exponent - 1;
  if (power < 0) {
    *out++ = '-';
    power = -power;
  }
  char reversed[8];
  int length = 0;
  do {
    reversed[length++] = static_cast<char>('0' + power % 10);
    power /= 10;
  } while (power != 0);
  while (length > 0) *out++ = reversed[--length];
  return out;
}

inline char* CopyWord(char* out, const char* word) {
  std::size_t length = std::strlen(word);
  std::memcpy(out, word, length);
  return out + length;
}

// The Float text of value at out; DigitsOf is DigitsByToChars or
// DigitsBySnprintf.
template <WideDigits (*DigitsOf)(double)>
char* FloatText(char* out, float value, char separator) {
  if (std::isnan(value)) return CopyWord(out, "NAN");
  if (std::isinf(value)) return CopyWord(out, value < 0 ? "-INF" : "INF");
  if (value == 0) return CopyWord(out, "0");
  if (value < 0) *out++ = '-';
  return Compose(out, DigitsOf(std::fabs(static_cast<double>(value))), separator);
}

}  // namespace float_text_reference
