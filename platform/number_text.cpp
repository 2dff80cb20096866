#include "platform/number_text.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/exceptions.h"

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

// Checks the number grammar and copies the number, with '.' as its separator,
// into `clean`. Returns false when the text is not a number.
bool CleanNumber(std::string_view text, char separator, char* clean, std::size_t capacity, std::size_t& length) {
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  std::size_t out = 0;
  auto put = [&](char c) {
    if (out < capacity) clean[out] = c;
    ++out;
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') put('-');
    ++i;
  }
  std::size_t mantissaDigits = 0;
  while (i < n && IsDigit(text[i])) put(text[i++]), ++mantissaDigits;
  if (i < n && text[i] == separator) {
    put('.');
    ++i;
    while (i < n && IsDigit(text[i])) put(text[i++]), ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    put('e');
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      if (text[i] == '-') put('-');
      ++i;
    }
    std::size_t exponentDigits = 0;
    while (i < n && IsDigit(text[i])) put(text[i++]), ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  if (i != n) return false;
  length = out;
  return true;
}

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

bool TryStrToFloat(std::string_view text, char decimalSeparator, double& value) {
  char stackBuffer[64];
  std::string heapBuffer;
  char* clean = stackBuffer;
  std::size_t length = 0;
  if (!CleanNumber(text, decimalSeparator, clean, sizeof stackBuffer, length)) return false;
  if (length > sizeof stackBuffer) {
    heapBuffer.resize(length);
    CleanNumber(text, decimalSeparator, heapBuffer.data(), length, length);
    clean = heapBuffer.data();
  }
  double result = 0;
  auto [ptr, ec] = std::from_chars(clean, clean + length, result);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports underflow and overflow alike; strtod tells them apart.
    std::string terminated(clean, length);
    result = strtod_l(terminated.c_str(), nullptr, CLocale());
    if (std::isinf(result)) return false;
  } else if (ec != std::errc() || ptr != clean + length) {
    return false;
  }
  value = result;
  return true;
}

double StrToFloat(std::string_view text, char decimalSeparator) {
  double value = 0;
  if (!TryStrToFloat(text, decimalSeparator, value))
    throw EConvertError(FormatMessage(msg::kInvalidFloat, text));
  return value;
}

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > std::int64_t{INT32_MAX} + 1) return false;
  }
  std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX) return false;
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError(FormatMessage(msg::kInvalidInteger, text));
  return value;
}

char DecimalSeparatorFromLocale() {
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  char separator = (radix != nullptr && std::strlen(radix) == 1) ? radix[0] : '.';
  freelocale(user);
  return separator;
}
