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

using namespace number_scan;

namespace {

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

// The significant digits of a number in [p, end) counted in its text.
std::int32_t number_scan::SignificantDigitsInText(const char* p, const char* end) {
  std::int32_t significant = 0;
  bool leading = true;
  for (; p != end && *p != 'E' && *p != 'e'; ++p) {
    if (!IsDigit(*p)) continue;
    leading = leading && *p == '0';
    if (!leading) ++significant;
  }
  return significant;
}

// ScanFloat for any number: the whole grammar, then one exact operation or
// from_chars. Out of line, as the numbers ScanPlainNumber leaves are few.
const char* number_scan::ScanAnyFloat(const char* p, const char* end, char separator, double& value,
                                      NumberPrecision* precision) {
  DecimalDigits digits;
  const char* q = ScanNumber(p, end, separator, digits);
  if (q == nullptr) return nullptr;
  if (!ExactDouble(digits, value) && !SlowDouble(p, q, separator, value)) return nullptr;
  if (precision != nullptr) *precision = PrecisionOf(digits, p, q);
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
