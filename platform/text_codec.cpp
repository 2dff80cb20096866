#include "platform/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace {

// One converter per direction, opened on first use. iconv descriptors carry
// shift state, so each call resets it and the calls are serialised.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in; a sequence that does not convert is replaced by `bad` and
  // skipped by `skip` input bytes (at least one).
  std::string Run(std::string_view in, std::string_view bad, bool utf8Input) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      for (unsigned char c : in) {
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else out.append(bad);
      }
      return out;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() * 2 + 4);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buffer[1024];
    while (srcLeft > 0) {
      char* dst = buffer;
      std::size_t dstLeft = sizeof buffer;
      std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a sequence cut short at the end): replace and skip.
      out.append(bad);
      std::size_t skip = utf8Input ? BrokenUtf8Length(src, srcLeft) : 1;
      if (!utf8Input && srcLeft >= 2) {
        // A GBK lead byte followed by a valid trail byte makes one unknown character.
        unsigned char lead = static_cast<unsigned char>(src[0]);
        unsigned char trail = static_cast<unsigned char>(src[1]);
        if (lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F) skip = 2;
      }
      src += skip;
      srcLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return out;
  }

 private:
  // The lead byte and the continuation bytes that follow it, up to the
  // sequence's length: the bytes one broken character takes.
  static std::size_t BrokenUtf8Length(const char* p, std::size_t left) {
    const auto lead = static_cast<unsigned char>(p[0]);
    std::size_t n = 1;
    if (lead >= 0xF0 && lead <= 0xF4) n = 4;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
    else if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    std::size_t skip = 1;
    while (skip < n && skip < left && (static_cast<unsigned char>(p[skip]) & 0xC0) == 0x80) ++skip;
    return skip;
  }

  iconv_t cd_;
  std::mutex mutex_;
};

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  static Converter converter("UTF-8", "GBK");
  return converter.Run(gbk, "\xEF\xBF\xBD", false);
}

std::string Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  static Converter converter("GBK", "UTF-8");
  return converter.Run(utf8, "?", true);
}

// On Linux file names are UTF-8 by convention.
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
