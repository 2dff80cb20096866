// Float text: the text form of a single-precision value in OBJ files and in
// the placement editor's boxes.
//
// The value is widened exactly to double, rounded to 18 significant digits
// (to nearest, ties to even), then to 15 by the 16th digit (5 or more rounds
// up), and trailing zeros are dropped. With the value written 0.D x 10^d (D
// the digits, first one not zero), the plain form is used for -3 <= d <= 15,
// else the scientific form "d.dddE-x" (no '+', no leading zeros in the
// exponent). Zero, negative zero included, is "0"; infinities are "INF" and
// "-INF"; a NaN is "NAN". No thousands separators.
//
// Examples ('.' as separator): 1.5 -> "1.5", 100 -> "100", 0.1f ->
// "0.100000001490116", 2^50 -> "1.12589990684262E15", 1e-5f ->
// "9.99999974737875E-6".
#pragma once

#include <cstddef>
#include <string>

// Room that FloatToText needs at `out`.
inline constexpr std::size_t FLOAT_TEXT_MAX = 32;

// Writes the Float text of value at out and returns the end; no terminator.
char* FloatToText(char* out, float value, char decimalSeparator);

std::string FloatToStr(float value, char decimalSeparator);
