/*
 * Builds the texts that exceptions carry. Format wraps its arguments as FormatArg values, integers
 * becoming digits through PutDigits, and FormatList splices them into the format in one pass. The
 * file errors use this with the path converted to GBK first.
 */
#include "platform/exceptions.h"

#include <cassert>
#include <charconv>
#include <cstring>

#include "platform/text_codec.h"

namespace {

template <class Integer>
std::size_t PutDecimal(char* out, std::size_t room, Integer value) {
  // to_chars writes no terminator, so this length alone marks where the digits end.
  return static_cast<std::size_t>(std::to_chars(out, out + room, value).ptr - out);
}

}  // namespace

void FormatArg::PutDigits(std::int64_t value) { digitCount_ = PutDecimal(digits_, sizeof digits_, value); }
void FormatArg::PutDigits(std::uint64_t value) { digitCount_ = PutDecimal(digits_, sizeof digits_, value); }

std::string FormatList(std::string_view fmt, std::initializer_list<FormatArg> args) {
  std::size_t size = fmt.size();
  for (const FormatArg& arg : args) size += arg.Text().size();
  std::string out;
  out.reserve(size);
  const FormatArg* next = args.begin();
  std::size_t copied = 0;  // fmt before this is in out
  for (std::size_t i = fmt.find('%'); i != std::string_view::npos && i + 1 < fmt.size(); i = fmt.find('%', i)) {
    const char kind = fmt[i + 1];
    if (kind != 's' && kind != 'd') {
      // Steps over this '%' only: in "%%d" the second '%' still starts a placeholder, so 5 gives
      // "%5".
      ++i;
      continue;
    }
    assert(next != args.end() && "Format: more placeholders than arguments");
    if (next == args.end()) break;
    assert(next->IsInteger() == (kind == 'd') && "Format: %d takes an integer, %s a text");
    out.append(fmt.substr(copied, i - copied));
    out.append(next->Text());
    ++next;
    i += 2;
    copied = i;
  }
  assert(next == args.end() && "Format: more arguments than placeholders");
  out.append(fmt.substr(copied));
  return out;
}

// The error number goes to Reason() and stays out of the text.
EFOpenError::EFOpenError(const std::string& nativePath, int reason)
    : EFileError(Format(msg::kCannotOpen, NativeToGbk(nativePath)), reason) {}

EFCreateError::EFCreateError(const std::string& nativePath, int reason)
    : EFileError(Format(msg::kCannotCreate, NativeToGbk(nativePath)), reason) {}

EWriteError::EWriteError(const std::string& nativePath, int error)
    : EFileError(Format(msg::kCannotWrite, NativeToGbk(nativePath)) + " (" + std::strerror(error) + ")") {}

EReadError::EReadError(const std::string& nativePath, int error)
    : EFileError(Format(msg::kCannotRead, NativeToGbk(nativePath)) + " (" + std::strerror(error) + ")"),
      error_(error) {}

std::string MessageWithFullStop(std::string_view message) {
  std::string out(message);
  // Compared unsigned, so a GBK byte from 0x80 up counts as after '.'. A message ending in
  // "(reason)" gets no stop, since ')' is 0x29 and '.' is 0x2E.
  if (!out.empty() && static_cast<unsigned char>(out.back()) > '.') out.push_back('.');
  return out;
}
