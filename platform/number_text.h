// Integer and number texts: IntToStr, IntToHex, StrToInt, StrToFloat.
//
// The decimal separator is a parameter: the windows pass the user's
// (DecimalSeparatorFromLocale), OBJ files and meshtool always pass '.'.
#pragma once

#include <cstdint>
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
const char* ScanFloat(const char* p, const char* end, char decimalSeparator, double& value);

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
const char* ScanFloat(const char* p, const char* end, char decimalSeparator, double& value,
                      NumberPrecision& precision);

// Decimal integer text: an optional sign and digits, within the signed 32-bit
// range. Throws EConvertError "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
bool TryStrToInt(std::string_view text, std::int32_t& value);

// The longest integer at the start of [p, end): returns where it ends and
// sets value, or nullptr when none starts there or it lies beyond the 32-bit
// range. TryStrToInt accepts a text exactly when ScanInt reads all of it.
const char* ScanInt(const char* p, const char* end, std::int32_t& value);

// The decimal separator of the user's regional settings (on POSIX the
// numeric locale, LC_NUMERIC; on Windows the user's decimal symbol), '.' when
// none is set or it is not a single byte. The global locale is not changed.
char DecimalSeparatorFromLocale();
