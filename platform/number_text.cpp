#include "platform/number_text.h"

#include <bit>
#include <charconv>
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

// Whether the 8 bytes in `chunk` (little-endian) are all decimal digits.
bool EightDigits(std::uint64_t chunk) {
  return ((chunk & 0xF0F0F0F0F0F0F0F0) | (((chunk + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
         0x3333333333333333;
}

// The value of 8 digit bytes, combining pairs, then fours, then the halves.
std::uint32_t EightDigitsValue(std::uint64_t chunk) {
  chunk -= 0x3030303030303030;
  chunk = chunk * 10 + (chunk >> 8);
  constexpr std::uint64_t mask = 0x000000FF000000FF;
  constexpr std::uint64_t hundredAndMillion = 100 + (1000000ull << 32);
  constexpr std::uint64_t oneAndTenThousand = 1 + (10000ull << 32);
  return static_cast<std::uint32_t>(
      (((chunk & mask) * hundredAndMillion) + (((chunk >> 16) & mask) * oneAndTenThousand)) >> 32);
}

// Appends the digits from p on to mantissa (wrapping past 19 digits);
// returns the first byte that is not a digit. Eight at a time where it can.
const char* TakeDigits(const char* p, const char* end, std::uint64_t& mantissa) {
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t m = mantissa;  // a local: stores through the reference would alias the text
  while (end - p >= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    if (!EightDigits(chunk)) break;
    m = m * 100000000 + EightDigitsValue(chunk);
    p += 8;
  }
  if (end - p >= 4) {
    std::uint32_t chunk;
    std::memcpy(&chunk, p, 4);
    if (((chunk & 0xF0F0F0F0) | (((chunk + 0x06060606) & 0xF0F0F0F0) >> 4)) == 0x33333333) {
      chunk -= 0x30303030;
      chunk = chunk * 10 + (chunk >> 8);  // pairs in bytes 0 and 2
      m = m * 10000 + (chunk & 0xFF) * 100 + ((chunk >> 16) & 0xFF);
      p += 4;
    }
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

}  // namespace

const char* ScanFloat(const char* p, const char* end, char decimalSeparator, double& value) {
  DecimalDigits digits;
  const char* q = ScanNumber(p, end, decimalSeparator, digits);
  if (q == nullptr) return nullptr;
  if (!ExactDouble(digits, value) && !SlowDouble(p, q, decimalSeparator, value)) return nullptr;
  return q;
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
