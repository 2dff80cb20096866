/*
 * Supplies shared token rules, each built once on first call, and trims blanks.
 */
#include "meshswap/obj_tokens.h"

const TokenRules& ObjLineRules() {
  static const TokenRules rules(CharSet{' ', '\t'}, CharSet{'Z'});
  return rules;
}

const TokenRules& ObjCornerRules() {
  static const TokenRules rules(CharSet{'/'}, CharSet{'z'});
  return rules;
}

// Copies nothing: the result points into the caller's characters, which must outlive it.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}
