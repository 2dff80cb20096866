#include "platform/exceptions.h"

#include <cstring>

#include "platform/text_codec.h"

namespace {

std::string Substitute(std::string_view fmt, std::string_view arg) {
  std::string out;
  out.reserve(fmt.size() + arg.size());
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size() && (fmt[i + 1] == 's' || fmt[i + 1] == 'd')) {
      out.append(arg);
      out.append(fmt.substr(i + 2));
      return out;
    }
    out.push_back(fmt[i]);
  }
  return out;
}

}  // namespace

std::string FormatMessage(std::string_view fmt, std::string_view arg) { return Substitute(fmt, arg); }

std::string FormatMessage(std::string_view fmt, std::int64_t arg) {
  return Substitute(fmt, std::to_string(arg));
}

EFOpenError::EFOpenError(const std::string& nativePath)
    : EFileError(FormatMessage(msg::kCannotOpen, NativeToGbk(nativePath))) {}

EFCreateError::EFCreateError(const std::string& nativePath)
    : EFileError(FormatMessage(msg::kCannotCreate, NativeToGbk(nativePath))) {}

EWriteError::EWriteError(const std::string& nativePath, int error)
    : EFileError(FormatMessage(msg::kCannotWrite, NativeToGbk(nativePath)) + " (" + std::strerror(error) + ")") {}

std::string MessageWithFullStop(std::string_view message) {
  std::string out(message);
  if (!out.empty() && static_cast<unsigned char>(out.back()) > '.') out.push_back('.');
  return out;
}
