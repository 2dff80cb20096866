// String lists and the text splitting that the programs use: TStringList,
// ExtractStrings and ExtractFileName.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A set of single-byte characters, for ExtractStrings.
class CharSet {
 public:
  CharSet() = default;
  CharSet(std::initializer_list<char> chars) {
    for (char c : chars) Include(c);
  }
  void Include(char c) { bits_[static_cast<unsigned char>(c)] = true; }
  bool Contains(char c) const { return bits_[static_cast<unsigned char>(c)]; }

 private:
  bool bits_[256] = {};
};

// Splits a text handed over in pieces into lines: a line ends at CR, at LF
// or at CR LF (also when a piece ends between the CR and the LF); a last line
// without an end is kept at Finish, a final line end adds no empty line.
class LineSplitter {
 public:
  // Appends the lines that end in text to lines.
  void Feed(std::string_view text, std::vector<std::string>& lines);
  // Appends the last line when it has no end.
  void Finish(std::vector<std::string>& lines);

 private:
  std::string partial_;
  bool afterCr_ = false;
};

// The lines of a file by LineSplitter's rule, in pieces: `piece` gets the
// lines that end within each next pieceBytes of the file, in order (the
// last line at the end). Throws EFOpenError "Cannot open file %s".
void ReadFileLines(const std::string& nativePath, std::size_t pieceBytes,
                   const std::function<void(std::vector<std::string>& lines)>& piece);

class TStringList {
 public:
  // Appends s; returns its index.
  int Add(std::string s);
  void AddStrings(const TStringList& other);
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

  // Item access; an index the list does not have throws EListError
  // "List index out of bounds (%d)".
  const std::string& operator[](int index) const;
  std::string& operator[](int index);

  // Replaces the contents with the file's lines. A line ends at CR, at LF or
  // at CR LF; a last line without an end is kept, a final line end adds no
  // empty line. Throws EFOpenError "Cannot open file %s".
  void LoadFromFile(const std::string& nativePath);
  // Splits text into lines by the same rule.
  void SetText(std::string_view text);

  // Writes every line followed by CR LF, no byte-order mark, creating or
  // truncating the file. Throws EFCreateError "Cannot create file %s" when the
  // file cannot be created, EFileError when it cannot be written whole.
  void SaveToFile(const std::string& nativePath) const;
  // The file's bytes as SaveToFile writes them.
  std::string Text() const;

  const std::vector<std::string>& Items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::string> items_;
};

// The splitting rules of ExtractStrings for one separator set and one
// white-space set, as a byte table:
// - a token runs up to the next separator; the separators are the given set
//   plus CR, LF and the end of the text (a zero byte ends the text);
// - before each token, characters of the white-space set (plus CR and LF) are
//   skipped;
// - consecutive separators yield no empty tokens;
// - an apostrophe or a double quote opens a quoted stretch, closed by the same
//   character, inside which separators do not split; the quotes stay in the
//   token.
class TokenRules {
 public:
  TokenRules(const CharSet& separators, const CharSet& whiteSpace);
  // Ends an unquoted stretch: a separator, CR, LF, a zero byte or a quote.
  bool Stops(char c) const { return (class_[static_cast<unsigned char>(c)] & STOP) != 0; }
  // Ends a token outright: a separator, CR, LF or a zero byte (which also
  // ends the text).
  bool Separates(char c) const { return (class_[static_cast<unsigned char>(c)] & SEPARATE) != 0; }
  // Skipped before a token: the white-space set, CR and LF (never a zero byte).
  bool Skips(char c) const { return (class_[static_cast<unsigned char>(c)] & SKIP) != 0; }

 private:
  static constexpr unsigned char STOP = 1, SKIP = 2, SEPARATE = 4;
  unsigned char class_[256] = {};
};

// Steps through the tokens of a text by TokenRules, one at a time and
// without allocating, so a reader can stop after the tokens it needs.
class TokenCursor {
 public:
  TokenCursor(const TokenRules& rules, std::string_view text)
      : rules_(rules), p_(text.data()), begin_(text.data()), end_(text.data() + text.size()) {}

  // The next token; false when the text holds no more.
  bool Next(std::string_view& token) {
    // Locals, so the scan keeps them in registers: stores to the members
    // could alias the text.
    const char* p = p_;
    const char* const end = end_;
    while (!done_) {
      while (p != end && rules_.Skips(*p)) ++p;
      const char* head = p;
      char quote = '\0';
      for (;;) {
        if (quote != '\0') {
          while (p != end && *p != '\0' && *p != quote) ++p;
        } else {
          while (p != end && !rules_.Stops(*p)) ++p;
        }
        if (p == end) break;
        const char c = *p;
        if (c != '\'' && c != '"') break;
        quote = quote == '\0' ? c : '\0';  // a quoted stretch only stops at its own quote
        ++p;
      }
      const bool textEnds = p == end || *p == '\0';
      const char* tail = p;
      if (textEnds) done_ = true;
      else ++p;
      if (tail != head) {
        token = std::string_view(head, static_cast<std::size_t>(tail - head));
        tokenEnd_ = static_cast<std::size_t>(tail - begin_);
        p_ = p;
        return true;
      }
    }
    p_ = p;
    return false;
  }

  // Offset in the text just after the last token that Next gave.
  std::size_t TokenEnd() const { return tokenEnd_; }

 private:
  const TokenRules& rules_;
  const char* p_;
  const char* begin_;
  const char* end_;
  std::size_t tokenEnd_ = 0;
  bool done_ = false;
};

// Calls emit(std::string_view token) for each token of text by TokenRules.
// Returns the number of tokens.
template <class Emit>
int ForEachToken(const CharSet& separators, const CharSet& whiteSpace, std::string_view text, Emit&& emit) {
  const TokenRules rules(separators, whiteSpace);
  TokenCursor cursor(rules, text);
  int count = 0;
  std::string_view token;
  while (cursor.Next(token)) {
    emit(token);
    ++count;
  }
  return count;
}

// Appends the tokens of text to list (the list is not cleared first).
int ExtractStrings(const CharSet& separators, const CharSet& whiteSpace, std::string_view text,
                   TStringList& list);

// The path without its folders ('/' and '\' both end a folder), extension kept.
std::string ExtractFileName(std::string_view path);
// The folders of the path, ending in their separator ("" for a bare name).
std::string ExtractFilePath(std::string_view path);
