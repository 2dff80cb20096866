// Integer and number texts: IntToStr, IntToHex, StrToInt, StrToFloat.
//
// The decimal separator is a parameter: the windows pass the user's
// (DecimalSeparatorFromLocale), OBJ files and meshtool always pass '.'.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Decimal digits with a leading '-' when negative, no padding.
std::string IntToStr(std::int64_t value);

// Upper-case hexadecimal, left-padded with '0' to at least `digits` digits,
// no prefix. A negative value in the 32-bit range gives its 8-digit
// two's-complement form (a 64-bit one its 16-digit form).
std::string IntToHex(std::int64_t value, int digits);

// Text to a number: optional blanks, an optional sign, digits with at most one
// decimal separator (at least one digit in all), an optional exponent ('E' or
// 'e', an optional sign, digits), optional blanks. Everything else is refused,
// "INF" and "NAN" included, and so is a value beyond the double range.
// Throws EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view text, char decimalSeparator);
bool TryStrToFloat(std::string_view text, char decimalSeparator, double& value);

// The longest number at the start of [p, end) by the same grammar, without
// the blanks: returns where it ends and sets value, or returns nullptr when no
// number starts at p or it lies beyond the double range. TryStrToFloat
// accepts a text exactly when ScanFloat reads all of it after its blanks, so
// a reader can convert a number inside a longer text without copying it.
// The usual numbers are read 8 bytes at a time when [p, end) holds 33 bytes
// or more, so a reader passes the end of its whole text, not of the token.
inline const char* ScanFloat(const char* p, const char* end, char decimalSeparator, double& value);

// How finely a number text is written: the power of ten of its last digit
// ("0.125000": -6, "5E3": 3, "120": 0) and how many significant digits it
// has, from the first that is not 0 ("0.0250": 3, "0": 0). The OBJ reader
// keeps them, to tell a program's rounding from an edit.
struct NumberPrecision {
  std::int32_t lastDigit = 0;
  std::int32_t significant = 0;
};
// ScanFloat, and how finely the number it read is written. (A reader that
// needs the precision only sometimes calls the plain ScanFloat otherwise:
// it costs nothing for it.)
inline const char* ScanFloat(const char* p, const char* end, char decimalSeparator, double& value,
                             NumberPrecision& precision);

// Decimal integer text: an optional sign and digits, within the signed 32-bit
// range. Throws EConvertError "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
bool TryStrToInt(std::string_view text, std::int32_t& value);

// The longest integer at the start of [p, end): returns where it ends and
// sets value, or nullptr when none starts there or it lies beyond the 32-bit
// range. TryStrToInt accepts a text exactly when ScanInt reads all of it.
inline const char* ScanInt(const char* p, const char* end, std::int32_t& value);

// As ScanInt for an integer written as digits alone, without a sign: a sign
// at p is no integer here (nullptr).
inline const char* ScanDigitsInt(const char* p, const char* end, std::int32_t& value);

// The decimal separator of the user's regional settings (on POSIX the
// numeric locale, LC_NUMERIC; on Windows the user's decimal symbol), '.' when
// none is set or it is not a single byte. The global locale is not changed.
char DecimalSeparatorFromLocale();

// ---- the scanners, inline: readers call them for every number ----
namespace number_scan {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a number as ScanNumber reads them: value = mantissa x
// 10^exponent, where the mantissa holds every digit while `exact` holds.
struct DecimalDigits {
  bool negative = false;
  std::uint64_t mantissa = 0;
  std::int64_t exponent = 0;
  bool exact = true;
};

// Digits are read 8 bytes at a time, each byte xor-ed with '0', which turns
// a digit into its value 0-9 and every other byte into something above 9.

// The high bit of every byte of `values` that is not a digit's value.
inline std::uint64_t NonDigitBytes(std::uint64_t values) {
  return (((values & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676) | values) & 0x8080808080808080;
}

// The number that 8 digit values make, the first in the lowest byte.
inline std::uint64_t EightDigitValues(std::uint64_t values) {
  values = values * 10 + (values >> 8);  // pairs in bytes 0, 2, 4 and 6
  constexpr std::uint64_t mask = 0x000000FF000000FF;
  constexpr std::uint64_t hundredAndMillion = 100 + (1000000ull << 32);
  constexpr std::uint64_t oneAndTenThousand = 1 + (10000ull << 32);
  return (((values & mask) * hundredAndMillion) + (((values >> 16) & mask) * oneAndTenThousand)) >> 32;
}

// 8 bytes at p xor-ed with '0': each digit becomes its value 0-9.
inline std::uint64_t LoadDigitValues(const char* p) {
  std::uint64_t values;
  std::memcpy(&values, p, 8);
  return values ^ 0x3030303030303030;
}

// How many of the 8 bytes in `values` are digits before the first other one.
inline int LeadingDigits(std::uint64_t values) {
  const std::uint64_t stops = NonDigitBytes(values);
  return stops == 0 ? 8 : std::countr_zero(stops) >> 3;
}

// The number that the first n digits of `values` make, n = 0 to 7: the
// bytes after them shift out, zeros shift in as leading digits of no value.
inline std::uint64_t LeadingValue(std::uint64_t values, int n) {
  return EightDigitValues((values << (63 - 8 * n)) << 1);  // two steps: a shift by 64 is undefined
}

inline constexpr std::uint64_t kPowersOfTen[] = {1,
                                                 10,
                                                 100,
                                                 1000,
                                                 10000,
                                                 100000,
                                                 1000000,
                                                 10000000,
                                                 100000000,
                                                 1000000000,
                                                 10000000000,
                                                 100000000000,
                                                 1000000000000,
                                                 10000000000000,
                                                 100000000000000,
                                                 1000000000000000,
                                                 10000000000000000,
                                                 100000000000000000,
                                                 1000000000000000000,
                                                 10000000000000000000u};
// The most digits a 64-bit mantissa holds for certain: 10^19 - 1.
inline constexpr int MANTISSA_DIGITS = 19;
// What ScanPlainNumber may read from p on: a sign, 7 digits, the separator
// and three loads of 8 bytes.
inline constexpr std::ptrdiff_t PLAIN_NUMBER_READ = 33;

// ScanNumber for the usual numbers ("-127.107513427734", "9.99999974737875E-6"),
// 8 bytes at a time without a loop per digit: the same end and the same
// digits, or false when it cannot tell
// (fewer than PLAIN_NUMBER_READ bytes before `end`, 8 or more digits before
// the separator, 24 or more after it, more than 19 in all, an exponent of
// more than four digits, no digit at all); ScanNumber then reads the number.
inline bool ScanPlainNumber(const char* p, const char* end, char separator, DecimalDigits& digits, const char*& tail) {
  if (end - p < PLAIN_NUMBER_READ) return false;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  const std::uint64_t head = LoadDigitValues(p);
  const int whole = LeadingDigits(head);
  if (whole == 8) return false;
  std::uint64_t mantissa;
  int fractionDigits = 0;
  if (p[whole] != separator) {
    mantissa = LeadingValue(head, whole);
    p += whole;
  } else {
    p += whole + 1;
    // The whole digits and the first bytes after the separator as one run
    // of 8: one conversion for both, as long as the number has fewer digits.
    const std::uint64_t joined = (head & ((std::uint64_t{1} << (8 * whole)) - 1)) | (LoadDigitValues(p) << (8 * whole));
    const int n = LeadingDigits(joined);
    fractionDigits = n - whole;
    if (n < 8) {
      mantissa = LeadingValue(joined, n);
    } else {
      mantissa = EightDigitValues(joined);
      for (int load = 0;; ++load) {
        if (load == 2) return false;
        const std::uint64_t values = LoadDigitValues(p + fractionDigits);
        const int more = LeadingDigits(values);
        if (whole + fractionDigits + more > MANTISSA_DIGITS) return false;
        fractionDigits += more;
        if (more < 8) {
          mantissa = mantissa * kPowersOfTen[more] + LeadingValue(values, more);
          break;
        }
        mantissa = mantissa * kPowersOfTen[8] + EightDigitValues(values);
      }
    }
    p += fractionDigits;
  }
  if (whole + fractionDigits == 0) return false;
  std::int64_t exponent = -fractionDigits;
  if (*p == 'E' || *p == 'e') {
    const char* q = p + 1;
    bool negativeExponent = false;
    if (q != end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
    const char* first = q;
    int written = 0;
    for (; q != end && IsDigit(*q); ++q) {
      if (q - first == 4) return false;
      written = written * 10 + (*q - '0');
    }
    // An 'E' without digits is not part of the number.
    if (q != first) {
      exponent += negativeExponent ? -written : written;
      p = q;
    }
  }
  digits.negative = negative;
  digits.mantissa = mantissa;
  digits.exponent = exponent;
  digits.exact = true;
  tail = p;
  return true;
}

// The correctly rounded double of `digits` when one exact operation gives it:
// a mantissa up to 2^53 and a power of ten up to 10^22 are both exact, so
// their product or quotient is rounded once.
inline bool ExactDouble(const DecimalDigits& digits, double& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (!digits.exact || digits.mantissa > (std::uint64_t{1} << 53) || digits.exponent < -22 || digits.exponent > 22)
    return false;
  const double m = static_cast<double>(digits.mantissa);
  const double result = digits.exponent < 0 ? m / kPowers[-digits.exponent] : m * kPowers[digits.exponent];
  value = digits.negative ? -result : result;
  return true;
}

// How many decimal digits a mantissa of at most MANTISSA_DIGITS digits has
// (0 for 0).
inline std::int32_t DigitCount(std::uint64_t mantissa) {
  if (mantissa == 0) return 0;
  // log10(2) is about 1233 / 4096: the count or one less, told by one power.
  const int guess = std::bit_width(mantissa) * 1233 >> 12;
  return guess + (mantissa >= kPowersOfTen[guess]);
}

// The significant digits of a number in [p, end) counted in its text (a
// rare, long number: out of line).
std::int32_t SignificantDigitsInText(const char* p, const char* end);

// ScanFloat for any number: the whole grammar, then one exact operation or
// from_chars. Out of line, as the numbers ScanPlainNumber leaves are few.
const char* ScanAnyFloat(const char* p, const char* end, char separator, double& value, NumberPrecision* precision);

// The precision of the number ScanNumber read from [p, end) into digits.
// Past MANTISSA_DIGITS digits the mantissa may have wrapped: the significant
// digits are counted in the text then (a rare, long number).
inline NumberPrecision PrecisionOf(const DecimalDigits& digits, const char* p, const char* end) {
  NumberPrecision precision;
  precision.lastDigit = static_cast<std::int32_t>(std::clamp<std::int64_t>(digits.exponent, INT32_MIN, INT32_MAX));
  precision.significant = digits.exact ? DigitCount(digits.mantissa) : SignificantDigitsInText(p, end);
  return precision;
}

// ScanFloat, made twice: without the precision the usual number costs
// nothing for it.
template <bool kPrecision>
[[gnu::always_inline]] inline const char* ScanFloatAt(const char* p, const char* end, char separator, double& value,
                                                      NumberPrecision* precision) {
  DecimalDigits digits;
  const char* q = nullptr;
  double result;
  if (ScanPlainNumber(p, end, separator, digits, q) && ExactDouble(digits, result)) {
    value = result;
    if constexpr (kPrecision) *precision = PrecisionOf(digits, p, q);
    return q;
  }
  return ScanAnyFloat(p, end, separator, value, precision);
}

}  // namespace number_scan

inline const char* ScanFloat(const char* p, const char* end, char decimalSeparator, double& value,
                             NumberPrecision& precision) {
  return number_scan::ScanFloatAt<true>(p, end, decimalSeparator, value, &precision);
}

inline const char* ScanFloat(const char* p, const char* end, char decimalSeparator, double& value) {
  return number_scan::ScanFloatAt<false>(p, end, decimalSeparator, value, nullptr);
}

namespace number_scan {

// The digits at p, negated when `negative`.
[[gnu::always_inline]] inline const char* ScanSignedDigits(const char* p, const char* end, bool negative,
                                                           std::int32_t& value) {
  // Up to 7 digits, the usual case, 8 bytes at a time: far from the 32-bit limits.
  if (end - p >= 8) {
    const std::uint64_t values = number_scan::LoadDigitValues(p);
    const int digits = number_scan::LeadingDigits(values);
    if (digits == 0) return nullptr;
    if (digits < 8) {
      const auto magnitude = static_cast<std::int32_t>(number_scan::LeadingValue(values, digits));
      value = negative ? -magnitude : magnitude;
      return p + digits;
    }
  }
  const char* first = p;
  std::int64_t magnitude = 0;
  for (; p != end && number_scan::IsDigit(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > std::int64_t{INT32_MAX} + 1) return nullptr;
  }
  if (p == first) return nullptr;
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX) return nullptr;
  value = static_cast<std::int32_t>(signedValue);
  return p;
}

}  // namespace number_scan

[[gnu::always_inline]] inline const char* ScanInt(const char* p, const char* end, std::int32_t& value) {
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  return number_scan::ScanSignedDigits(p, end, negative, value);
}

[[gnu::always_inline]] inline const char* ScanDigitsInt(const char* p, const char* end, std::int32_t& value) {
  return number_scan::ScanSignedDigits(p, end, false, value);
}
