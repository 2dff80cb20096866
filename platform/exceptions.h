// The stand-in's exception family. Every failure that reaches a user travels as
// an Exception whose Message is shown as it stands (the window adds the full
// stop, meshtool prints it after "meshtool: ").
//
// Messages are byte strings in the programs' text code page (GBK); a path that
// goes into a message is converted from the native file-name encoding first.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

// The run-time stand-in's message formats, shared by the code that raises
// them and the tests that check them. Each program keeps its own messages
// beside it, in its messages.h.
namespace msg {
inline constexpr const char* kInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* kInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* kListIndex = "List index out of bounds (%d)";
inline constexpr const char* kCannotOpen = "Cannot open file %s";
inline constexpr const char* kCannotCreate = "Cannot create file %s";
inline constexpr const char* kInvalidOp = "Invalid floating point operation";
inline constexpr const char* kOverflow = "Floating point overflow";
// Our own, for failures that the run-time library would have passed over.
inline constexpr const char* kCannotWrite = "Cannot write file %s";
inline constexpr const char* kCannotRead = "Cannot read file %s";
// A file that another program cut short while it was being read.
inline constexpr const char* kFileShrank = "Cannot read file %s (it became shorter while it was read)";
// A file that another program wrote into while it was being read.
inline constexpr const char* kFileChanged = "Cannot read file %s (it changed while it was read)";
// An archive is walked by positions and read more than once: a pipe or a
// device would read as an empty archive.
inline constexpr const char* kNotRegularFile = "Cannot open file %s (not a regular file)";
// An output that the user marked read-only is kept, though a rename could
// replace it; one named like a Windows device would go to the device.
inline constexpr const char* kReadOnlyTarget = "Cannot create file %s (it is read-only: it is kept as it is)";
inline constexpr const char* kDeviceName =
    "Cannot create file %s (Windows keeps that name for a device: choose another name)";
}  // namespace msg

// One argument of Format: a text (GBK, like the message), or an integer,
// which Format writes in decimal.
class FormatArg {
 public:
  FormatArg(std::string_view text) : text_(text) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  FormatArg(T value) : isInteger_(true) {
    if constexpr (std::is_signed_v<T>) PutDigits(static_cast<std::int64_t>(value));
    else PutDigits(static_cast<std::uint64_t>(value));
  }

  bool IsInteger() const { return isInteger_; }
  std::string_view Text() const { return isInteger_ ? std::string_view(digits_, digitCount_) : text_; }

 private:
  void PutDigits(std::int64_t value);
  void PutDigits(std::uint64_t value);

  std::string_view text_;
  bool isInteger_ = false;
  char digits_[24] = {};  // the longest 64-bit integer, sign included, is 20 characters
  std::size_t digitCount_ = 0;
};

// A message from its format: each "%s" (a text) and "%d" (an integer) takes
// the next argument, in order. The format is read once from start to end and
// an argument is copied as it stands, so a "%s" or "%d" inside an argument
// (a path, a text from a file) stays as it is. A '%' before any other
// character is an ordinary character.
//
// The formats are the programs' own, so a format and its arguments that do
// not match are a programming mistake: assert. Without asserts, a placeholder
// left without an argument stays in the text as it is, arguments left over
// are dropped, and an argument of the other kind is written all the same.
std::string FormatList(std::string_view fmt, std::initializer_list<FormatArg> args);

template <class... Args>
std::string Format(std::string_view fmt, const Args&... args) {
  return FormatList(fmt, {FormatArg(args)...});
}

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// Text that does not convert to a number.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A string list read at an index it does not have.
class EListError : public Exception {
 public:
  explicit EListError(std::int64_t index) : Exception(Format(msg::kListIndex, index)), index_(index) {}
  std::int64_t Index() const { return index_; }

 private:
  std::int64_t index_;
};

// A file that cannot be opened, read or written; the message names it.
// Reason() is the system's error number (errno) behind it, 0 when there is
// none or the message already says it: the windows show the message as it
// stands, meshtool adds the reason's text.
class EFileError : public Exception {
 public:
  explicit EFileError(const std::string& message, int reason = 0) : Exception(message), reason_(reason) {}
  int Reason() const { return reason_; }

 private:
  int reason_;
};
// "Cannot open file %s" and "Cannot create file %s", for the failure with
// the system's error number `reason`.
class EFOpenError : public EFileError {
 public:
  EFOpenError(const std::string& nativePath, int reason);
};
class EFCreateError : public EFileError {
 public:
  EFCreateError(const std::string& nativePath, int reason);
};
// "Cannot write file %s (reason)": a write, flush or rename that failed with
// the system error `error`.
class EWriteError : public EFileError {
 public:
  EWriteError(const std::string& nativePath, int error);
};

// "Cannot read file %s (reason)": a read that failed with the system error
// `error` (never the end of the file, which is no error).
class EReadError : public EFileError {
 public:
  EReadError(const std::string& nativePath, int error);
  // The system error, which the message already says (Reason() is 0).
  int Error() const { return error_; }

 private:
  int error_;
};

// Floating-point faults: an invalid operation (a signalling NaN, infinities
// of opposite sign added), or a result beyond the single-precision range.
class EInvalidOp : public Exception {
 public:
  EInvalidOp() : Exception(msg::kInvalidOp) {}
};
class EOverflow : public Exception {
 public:
  EOverflow() : Exception(msg::kOverflow) {}
};

// A file whose content a program refuses to work on; the program's message
// says what is wrong and where.
class EDataError : public Exception {
 public:
  using Exception::Exception;
};

// The text of a message box for an exception's message: a full stop is added
// when the message is not empty and its last byte sorts after '.'.
std::string MessageWithFullStop(std::string_view message);
