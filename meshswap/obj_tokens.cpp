#include "meshswap/obj_tokens.h"

#include <cfloat>
#include <cmath>

const TokenRules& ObjLineRules() {
  static const TokenRules rules(CharSet{' ', '\t'}, CharSet{'Z'});
  return rules;
}

const TokenRules& ObjCornerRules() {
  static const TokenRules rules(CharSet{'/'}, CharSet{'z'});
  return rules;
}

bool OverflowsSingle(double value) {
  // From FLT_MAX plus half its last step on, the rounding gives infinity.
  constexpr double ROUNDS_TO_INFINITY = static_cast<double>(FLT_MAX) + 0x1p103;
  return std::fabs(value) >= ROUNDS_TO_INFINITY;
}
