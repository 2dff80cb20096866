/*
 * Turns an exception raised on one OBJ line into advice for the user. ObjRefusalAdvice sorts the
 * refusal by its dynamic type, rejects lines with control bytes, and only then splits the line
 * again. A missing token is judged by keyword and index, a failed conversion by the token quoted
 * in the exception's message, and an overflow by converting the line's tokens once more. No state
 * is kept between calls.
 */
#include "meshswap/obj_advice.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "meshswap/messages.h"
#include "meshswap/obj_tokens.h"
#include "platform/number_text.h"
#include "platform/strings.h"

namespace {

// The line's tokens, as the reader splits it.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  TokenCursor cursor(ObjLineRules(), line);
  std::string_view token;
  while (cursor.Next(token)) tokens.push_back(token);
  return tokens;
}

// Bytes that no text line holds: controls other than the tab.
bool HoldsControlBytes(std::string_view line) {
  for (char c : line) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for controls below
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return true;
  }
  return false;
}

// The text that a conversion message quotes: the format is "'%s' ...".
std::string_view QuotedText(std::string_view message, const char* format) {
  const std::size_t tail = std::strlen(format) - 3;  // after "'%s"
  // With the format "'%s' bad" the tail "' bad" has 5 characters, so the 8 of "'1x' bad" leave 2
  // for the token. A shorter message would make the subtraction below wrap.
  if (message.size() < tail + 1) return {};
  return message.substr(1, message.size() - 1 - tail);
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// INF, NAN and their spellings in other programs (-inf, Infinity,
// nan(ind), 1.#INF, -1.#IND, 1.#QNAN), in any case.
bool NamesNotFinite(std::string_view token) {
  std::string lower;
  for (char c : token) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const std::size_t start = lower.find_first_not_of("+-");
  if (start == std::string::npos) return false;
  const std::string_view rest = std::string_view(lower).substr(start);
  if (rest == "inf" || rest == "infinity" || rest == "nan" || rest.starts_with("nan(")) return true;
  for (std::string_view msvc : {"#inf", "#ind", "#qnan", "#snan"})
    if (rest.find(msvc) != std::string_view::npos) return true;
  return false;
}

// A number written correctly whose value lies beyond the double range.
bool BeyondDouble(std::string_view token) {
  const std::string text(token);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // ERANGE alone is not enough, as underflow can set it too: 1e400 gives infinity, 1e-400 a value
  // at or near 0.
  return end == text.c_str() + text.size() && errno == ERANGE && std::isinf(value);
}

std::string FloatAdvice(std::string_view token) {
  if (NamesNotFinite(token)) return meshswap_msg::kAdviceNotFinite;
  if (token.find(',') != std::string_view::npos) {
    std::string withStop(token);
    for (char& c : withStop)
      if (c == ',') c = '.';
    double value = 0;
    // The comma is blamed only if replacing it makes the token convert: "1,5" becomes "1.5", but
    // "1,2,3" becomes "1.2.3" and falls through.
    if (TryStrToFloat(withStop, OBJ_DECIMAL_SEPARATOR, value)) return meshswap_msg::kAdviceDecimalComma;
  }
  if (BeyondDouble(token)) return Format(meshswap_msg::kAdviceBeyondSingle, token);
  return meshswap_msg::kAdviceNumber;
}

// A token that the line does not have: `index` is the one asked for.
std::string MissingAdvice(const std::vector<std::string_view>& tokens, std::int64_t index, std::int32_t uvCount) {
  const std::string_view kind = tokens[0];
  if (kind == "v" || kind == "vn") return Format(meshswap_msg::kAdviceThreeNumbers, kind);
  if (kind == "vt") return meshswap_msg::kAdviceTwoNumbers;
  if (kind == "s") return meshswap_msg::kAdviceGroupMissing;
  if (kind != "f") return {};
  // The index counts the line's tokens when a whole corner is absent, but a corner's parts when
  // one is incomplete. "f 1/1 2/2" has 3 tokens and fails at index 3; "f 1/1 2/2 3" has 4 and
  // fails at part 1.
  if (index >= static_cast<std::int64_t>(tokens.size())) return meshswap_msg::kAdviceTooFewCorners;
  // A corner without the part asked for: the vertex (0) or the texture
  // coordinate (1).
  return index == 0 ? meshswap_msg::kAdviceCornerWithoutVertex : MissingUvAdvice(uvCount);
}

}  // namespace

const char* MissingUvAdvice(std::int32_t uvCount) {
  return uvCount == 0 ? meshswap_msg::kAdviceNoUvInFile : meshswap_msg::kAdviceFaceWithoutUv;
}

std::string ObjRefusalAdvice(std::string_view line, const Exception& refusal, std::int32_t uvCount) {
  const bool listError = dynamic_cast<const EListError*>(&refusal) != nullptr;
  const bool convertError = dynamic_cast<const EConvertError*>(&refusal) != nullptr;
  const bool overflow = dynamic_cast<const EOverflow*>(&refusal) != nullptr;
  if (!listError && !convertError && !overflow) return {};
  if (HoldsControlBytes(line)) return meshswap_msg::kAdviceNotText;
  const std::vector<std::string_view> tokens = Tokens(line);
  // Must precede the uses of tokens[0] below and in MissingAdvice, which do not check for an empty
  // list.
  if (tokens.empty()) return meshswap_msg::kAdviceBlankLine;
  if (listError) return MissingAdvice(tokens, static_cast<const EListError&>(refusal).Index(), uvCount);
  if (overflow) {
    // EOverflow is raised without naming the number, so the first token that fits a double but not
    // a float, such as 1e39, is reported.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      double value = 0;
      if (TryStrToFloat(tokens[i], OBJ_DECIMAL_SEPARATOR, value) && OverflowsSingle(value))
        return Format(meshswap_msg::kAdviceBeyondSingle, tokens[i]);
    }
    return {};
  }
  const std::string message = refusal.Message();
  // Integer and float failures both arrive as EConvertError; the message's ending, the format past
  // "'%s", tells them apart.
  if (EndsWith(message, std::string_view(msg::kInvalidInteger).substr(3))) {
    if (tokens[0] == "s") return meshswap_msg::kAdviceGroupNumber;
    if (QuotedText(message, msg::kInvalidInteger) == "\\") return meshswap_msg::kAdviceLineContinued;
    return meshswap_msg::kAdviceCornerNumber;
  }
  return FloatAdvice(QuotedText(message, msg::kInvalidFloat));
}
