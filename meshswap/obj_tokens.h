// The token rules of the OBJ reader, which the advice on a refused line
// splits the line by again: kept here so that both follow the one rule.
#pragma once

#include <cfloat>
#include <cmath>
#include <string_view>

#include "platform/strings.h"

// OBJ files are read with '.' whatever the user's locale: the exporter and
// every modelling program write it.
inline constexpr char OBJ_DECIMAL_SEPARATOR = '.';

// How the reader splits a line into tokens: ExtractStrings' rules with
// space and tab as the separators and capital Z as white space.
const TokenRules& ObjLineRules();
// How it splits a face corner into its numbers: '/' as the separator and
// small z as white space.
const TokenRules& ObjCornerRules();

// The text without the spaces and tabs (the line's separators) at its start
// and end.
std::string_view TrimBlanks(std::string_view text);

// Whether a number read for the tables lies beyond the single-precision
// range, where its rounding to f32 overflows.
inline bool OverflowsSingle(double value) {
  // From FLT_MAX plus half its last step on, the rounding gives infinity.
  constexpr double ROUNDS_TO_INFINITY = static_cast<double>(FLT_MAX) + 0x1p103;
  return std::fabs(value) >= ROUNDS_TO_INFINITY;
}
