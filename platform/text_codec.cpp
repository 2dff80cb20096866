#include "platform/text_codec.h"

#include <cstdint>

#include "platform/system.h"

namespace {

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// The bytes of the GBK character at the start of s: a lead byte followed by
// a valid trail byte makes one character (known or not), any other byte
// stands alone.
std::size_t GbkCharacterLength(std::string_view s) {
  if (s.size() < 2) return 1;
  const auto lead = static_cast<unsigned char>(s[0]);
  const auto trail = static_cast<unsigned char>(s[1]);
  return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

// The bytes of the UTF-8 character at the start of s: the lead byte and the
// continuation bytes that follow it, up to the length the lead byte gives.
// A sequence that does not convert is skipped by that many bytes.
std::size_t Utf8CharacterLength(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  std::size_t n = 1;
  if (lead >= 0xF0 && lead <= 0xF4) n = 4;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
  else if (lead >= 0xC2 && lead <= 0xDF) n = 2;
  std::size_t length = 1;
  while (length < n && length < s.size() && (static_cast<unsigned char>(s[length]) & 0xC0) == 0x80) ++length;
  return length;
}

using Conversion = bool (*)(std::string_view, std::string&);

// The whole text in one system call when it converts; else character by
// character, each one that does not convert replaced by `bad`.
std::string Convert(std::string_view in, Conversion convert, std::size_t (*characterLength)(std::string_view),
                    std::string_view bad) {
  std::string out;
  if (convert(in, out)) return out;
  out.clear();
  std::string piece;
  while (!in.empty()) {
    const std::size_t n = characterLength(in);
    if (convert(in.substr(0, n), piece)) out += piece;
    else out += bad;
    in.remove_prefix(n);
  }
  return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  return Convert(gbk, sys::gbkToUtf8, GbkCharacterLength, "\xEF\xBF\xBD");
}

std::string Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return Convert(utf8, sys::utf8ToGbk, Utf8CharacterLength, "?");
}

// File names are UTF-8 inside the programs on every system: by convention on
// Linux, and on Windows because every path reaches the system as UTF-16.
std::string NativeToGbk(std::string_view nativePath) { return Utf8ToGbk(nativePath); }
std::string NativeToUtf8(std::string_view nativePath) { return std::string(nativePath); }
std::string Utf8ToNative(std::string_view utf8) { return std::string(utf8); }

std::string EscapeControlBytes(std::string_view gbk, bool doubleBackslash) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size(); ++i) {
    const auto byte = static_cast<unsigned char>(gbk[i]);
    const bool lead = byte >= 0x81 && byte <= 0xFE;
    if (lead && i + 1 < gbk.size()) {
      const auto trail = static_cast<unsigned char>(gbk[i + 1]);
      if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
        out.append(gbk.substr(i, 2));
        ++i;
        continue;
      }
    }
    if (byte == '\r') out += "\\r";
    else if (byte == '\n') out += "\\n";
    else if (byte == '\t') out += "\\t";
    else if (byte < 0x20 || byte == 0x7F) out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    else if (byte == '\\' && doubleBackslash) out += "\\\\";
    else out += static_cast<char>(byte);
  }
  return out;
}

bool DecodeUtf8(std::string_view text, std::vector<std::uint32_t>& codePoints) {
  codePoints.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    std::uint32_t c = n == 1 ? b : b & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto f = static_cast<unsigned char>(text[i + k]);
      if ((f & 0xC0) != 0x80) return false;
      c = c << 6 | (f & 0x3Fu);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    codePoints.push_back(c);
    i += n;
  }
  return true;
}
