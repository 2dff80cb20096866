#include "platform/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/system.h"

std::string IntToStr(std::int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string IntToHex(std::int64_t value, int digits) {
  std::uint64_t bits;
  if (value < 0 && value >= INT32_MIN) bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  else bits = static_cast<std::uint64_t>(value);
  static const char kDigits[] = "0123456789ABCDEF";
  char buffer[16];
  int n = 0;
  do {
    buffer[15 - n++] = kDigits[bits & 0xF];
    bits >>= 4;
  } while (bits != 0);
  std::string out;
  if (digits > n) out.assign(static_cast<std::size_t>(digits - n), '0');
  out.append(buffer + 16 - n, buffer + 16);
  return out;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
std::uint64_t NonDigitBytes(std::uint64_t values) {
  return (((values & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676) | values) & 0x8080808080808080;
}

// The number that 8 digit values make, the first in the lowest byte.
std::uint64_t EightDigitValues(std::uint64_t values) {
  values = values * 10 + (values >> 8);  // pairs in bytes 0, 2, 4 and 6
  constexpr std::uint64_t mask = 0x000000FF000000FF;
  constexpr std::uint64_t hundredAndMillion = 100 + (1000000ull << 32);
  constexpr std::uint64_t oneAndTenThousand = 1 + (10000ull << 32);
  return (((values & mask) * hundredAndMillion) + (((values >> 16) & mask) * oneAndTenThousand)) >> 32;
}

// Appends the digits from p on to mantissa (wrapping past 19 digits);
// returns the first byte that is not a digit. Eight at a time where it can.
const char* TakeDigits(const char* p, const char* end, std::uint64_t& mantissa) {
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t m = mantissa;  // a local: stores through the reference would alias the text
  while (end - p >= 8) {
    std::uint64_t values;
    std::memcpy(&values, p, 8);
    values ^= 0x3030303030303030;
    if (NonDigitBytes(values) != 0) break;
    m = m * 100000000 + EightDigitValues(values);
    p += 8;
  }
  for (; p != end && IsDigit(*p); ++p) m = m * 10 + static_cast<unsigned>(*p - '0');
  mantissa = m;
  return p;
}

// The number grammar, in one place: an optional sign, digits with at most one
// separator (at least one digit in all), an optional exponent ('E' or 'e', an
// optional sign, digits). Reads the longest number at p and gathers its
// digits; returns where it ends, or nullptr when there are no digits.
const char* ScanNumber(const char* p, const char* end, char separator, DecimalDigits& digits) {
  if (p != end && (*p == '+' || *p == '-')) digits.negative = *p++ == '-';
  std::uint64_t mantissa = 0;
  std::int64_t exponent = 0;
  const char* first = p;
  p = TakeDigits(p, end, mantissa);
  std::ptrdiff_t mantissaDigits = p - first;
  if (p != end && *p == separator) {
    first = ++p;
    p = TakeDigits(p, end, mantissa);
    mantissaDigits += p - first;
    exponent -= p - first;
  }
  if (mantissaDigits == 0) return nullptr;
  if (p != end && (*p == 'E' || *p == 'e')) {
    const char* q = p + 1;
    bool negativeExponent = false;
    if (q != end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
    first = q;
    std::int64_t written = 0;
    for (; q != end && IsDigit(*q); ++q)
      if (written < 100000) written = written * 10 + (*q - '0');
    // An 'E' without digits is not part of the number.
    if (q != first) {
      exponent += negativeExponent ? -written : written;
      p = q;
    }
  }
  digits.mantissa = mantissa;
  digits.exponent = exponent;
  // Nineteen digits always fit in 64 bits; beyond that the mantissa wrapped.
  digits.exact = mantissaDigits <= 19;
  return p;
}

// 8 bytes at p xor-ed with '0': each digit becomes its value 0-9.
std::uint64_t LoadDigitValues(const char* p) {
  std::uint64_t values;
  std::memcpy(&values, p, 8);
  return values ^ 0x3030303030303030;
}

// How many of the 8 bytes in `values` are digits before the first other one.
int LeadingDigits(std::uint64_t values) {
  const std::uint64_t stops = NonDigitBytes(values);
  return stops == 0 ? 8 : std::countr_zero(stops) >> 3;
}

// The number that the first n digits of `values` make, n = 0 to 7: the
// bytes after them shift out, zeros shift in as leading digits of no value.
std::uint64_t LeadingValue(std::uint64_t values, int n) {
  return EightDigitValues((values << (63 - 8 * n)) << 1);  // two steps: a shift by 64 is undefined
}

constexpr std::uint64_t kPowersOfTen[] = {1,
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
constexpr int MANTISSA_DIGITS = 19;
// What ScanPlainNumber may read from p on: a sign, 7 digits, the separator
// and three loads of 8 bytes.
constexpr std::ptrdiff_t PLAIN_NUMBER_READ = 33;

// ScanNumber for the usual numbers ("-127.107513427734", "9.99999974737875E-6"),
// 8 bytes at a time without a loop per digit: the same end and the same
// digits, or false when it cannot tell
// (fewer than PLAIN_NUMBER_READ bytes before `end`, 8 or more digits before
// the separator, 24 or more after it, more than 19 in all, an exponent of
// more than four digits, no digit at all); ScanNumber then reads the number.
bool ScanPlainNumber(const char* p, const char* end, char separator, DecimalDigits& digits, const char*& tail) {
  if (end - p < PLAIN_NUMBER_READ) return false;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  const std::uint64_t head = LoadDigitValues(p);
  const int whole = LeadingDigits(head);
  if (whole == 8) return false;
  std::uint64_t mantissa = LeadingValue(head, whole);
  p += whole;
  int fractionDigits = 0;
  if (*p == separator) {
    ++p;
    for (int load = 0;; ++load) {
      if (load == 3) return false;
      const std::uint64_t values = LoadDigitValues(p + fractionDigits);
      const int n = LeadingDigits(values);
      if (whole + fractionDigits + n > MANTISSA_DIGITS) return false;
      fractionDigits += n;
      if (n < 8) {
        mantissa = mantissa * kPowersOfTen[n] + LeadingValue(values, n);
        break;
      }
      mantissa = mantissa * kPowersOfTen[8] + EightDigitValues(values);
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
bool ExactDouble(const DecimalDigits& digits, double& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (!digits.exact || digits.mantissa > (std::uint64_t{1} << 53) || digits.exponent < -22 || digits.exponent > 22)
    return false;
  const double m = static_cast<double>(digits.mantissa);
  const double result = digits.exponent < 0 ? m / kPowers[-digits.exponent] : m * kPowers[digits.exponent];
  value = digits.negative ? -result : result;
  return true;
}

// The value of a number that ScanNumber read, for long mantissas and large
// exponents: from_chars on a copy without '+' signs and with '.' as the
// separator. False when it lies beyond the double range.
bool SlowDouble(const char* p, const char* end, char separator, double& value) {
  char clean[128];
  std::string longer;
  char* out = clean;
  const auto length = static_cast<std::size_t>(end - p);
  if (length > sizeof clean) {
    longer.resize(length);
    out = longer.data();
  }
  std::size_t n = 0;
  for (; p != end; ++p)
    if (*p != '+') out[n++] = *p == separator ? '.' : *p;
  double result = 0;
  auto [ptr, ec] = std::from_chars(out, out + n, result);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports underflow and overflow alike; strtod tells them apart.
    std::string terminated(out, n);
    result = sys::strtodC(terminated.c_str());
    if (std::isinf(result)) return false;
  } else if (ec != std::errc() || ptr != out + n) {
    return false;
  }
  value = result;
  return true;
}

// How many decimal digits a mantissa of at most MANTISSA_DIGITS digits has
// (0 for 0).
std::int32_t DigitCount(std::uint64_t mantissa) {
  if (mantissa == 0) return 0;
  // log10(2) is about 1233 / 4096: the count or one less, told by one power.
  const int guess = std::bit_width(mantissa) * 1233 >> 12;
  return guess + (mantissa >= kPowersOfTen[guess]);
}

// The significant digits of a number in [p, end) counted in its text.
[[gnu::noinline]] std::int32_t SignificantDigitsInText(const char* p, const char* end) {
  std::int32_t significant = 0;
  bool leading = true;
  for (; p != end && *p != 'E' && *p != 'e'; ++p) {
    if (!IsDigit(*p)) continue;
    leading = leading && *p == '0';
    if (!leading) ++significant;
  }
  return significant;
}

// The precision of the number ScanNumber read from [p, end) into digits.
// Past MANTISSA_DIGITS digits the mantissa may have wrapped: the significant
// digits are counted in the text then (a rare, long number).
NumberPrecision PrecisionOf(const DecimalDigits& digits, const char* p, const char* end) {
  NumberPrecision precision;
  precision.lastDigit = static_cast<std::int32_t>(std::clamp<std::int64_t>(digits.exponent, INT32_MIN, INT32_MAX));
  precision.significant = digits.exact ? DigitCount(digits.mantissa) : SignificantDigitsInText(p, end);
  return precision;
}

// ScanFloat for any number: the whole grammar, then one exact operation or
// from_chars. Out of line, as the numbers ScanPlainNumber leaves are few.
[[gnu::noinline]] const char* ScanAnyFloat(const char* p, const char* end, char separator, double& value,
                                           NumberPrecision* precision) {
  DecimalDigits digits;
  const char* q = ScanNumber(p, end, separator, digits);
  if (q == nullptr) return nullptr;
  if (!ExactDouble(digits, value) && !SlowDouble(p, q, separator, value)) return nullptr;
  if (precision != nullptr) *precision = PrecisionOf(digits, p, q);
  return q;
}

// ScanFloat, made twice: without the precision the usual number costs
// nothing for it.
template <bool kPrecision>
const char* ScanFloatAt(const char* p, const char* end, char separator, double& value, NumberPrecision* precision) {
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

}  // namespace

const char* ScanFloat(const char* p, const char* end, char decimalSeparator, double& value,
                      NumberPrecision& precision) {
  return ScanFloatAt<true>(p, end, decimalSeparator, value, &precision);
}

const char* ScanFloat(const char* p, const char* end, char decimalSeparator, double& value) {
  return ScanFloatAt<false>(p, end, decimalSeparator, value, nullptr);
}

bool TryStrToFloat(std::string_view text, char decimalSeparator, double& value) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end && *p == ' ') ++p;
  while (end != p && end[-1] == ' ') --end;
  double result = 0;
  if (ScanFloat(p, end, decimalSeparator, result) != end || p == end) return false;
  value = result;
  return true;
}

double StrToFloat(std::string_view text, char decimalSeparator) {
  double value = 0;
  if (!TryStrToFloat(text, decimalSeparator, value))
    throw EConvertError(Format(msg::kInvalidFloat, text));
  return value;
}

const char* ScanInt(const char* p, const char* end, std::int32_t& value) {
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Up to 7 digits, the usual case, 8 bytes at a time: far from the 32-bit limits.
  if (end - p >= 8) {
    const std::uint64_t values = LoadDigitValues(p);
    const int digits = LeadingDigits(values);
    if (digits == 0) return nullptr;
    if (digits < 8) {
      const auto magnitude = static_cast<std::int32_t>(LeadingValue(values, digits));
      value = negative ? -magnitude : magnitude;
      return p + digits;
    }
  }
  const char* first = p;
  std::int64_t magnitude = 0;
  for (; p != end && IsDigit(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > std::int64_t{INT32_MAX} + 1) return nullptr;
  }
  if (p == first) return nullptr;
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX) return nullptr;
  value = static_cast<std::int32_t>(signedValue);
  return p;
}

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  std::int32_t result = 0;
  if (ScanInt(text.data(), end, result) != end || text.empty()) return false;
  value = result;
  return true;
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError(Format(msg::kInvalidInteger, text));
  return value;
}

char DecimalSeparatorFromLocale() { return sys::userDecimalSeparator(); }
