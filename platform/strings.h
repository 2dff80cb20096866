// String lists and the text splitting that the programs use: TStringList,
// ExtractStrings and ExtractFileName.
#pragma once

#include <cstddef>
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
  const std::string& Strings(int index) const { return (*this)[index]; }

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

// Calls emit(std::string_view token) for each token of text, the way
// ExtractStrings splits it:
// - a token runs up to the next separator; the separators are the given set
//   plus CR, LF and the end of the text (a zero byte ends the text);
// - before each token, characters of the white-space set (plus CR and LF) are
//   skipped;
// - consecutive separators yield no empty tokens;
// - an apostrophe or a double quote opens a quoted stretch, closed by the same
//   character, inside which separators do not split; the quotes stay in the
//   token.
// Returns the number of tokens.
template <class Emit>
int ForEachToken(const CharSet& separators, const CharSet& whiteSpace, std::string_view text, Emit&& emit) {
  const std::size_t size = text.size();
  auto at = [&](std::size_t i) -> char { return i < size ? text[i] : '\0'; };
  auto isSeparator = [&](char c) {
    return c == '\0' || c == '\r' || c == '\n' || c == '\'' || c == '"' || separators.Contains(c);
  };
  auto isWhite = [&](char c) { return c != '\0' && (c == '\r' || c == '\n' || whiteSpace.Contains(c)); };
  int count = 0;
  char quote = '\0';
  std::size_t p = 0;
  for (;;) {
    while (isWhite(at(p))) ++p;
    const std::size_t head = p;
    for (;;) {
      while (quote != '\0' ? (at(p) != '\0' && at(p) != quote) : !isSeparator(at(p))) ++p;
      const char c = at(p);
      if (c != '\'' && c != '"') break;
      if (quote == c) quote = '\0';
      else if (quote == '\0') quote = c;
      ++p;
    }
    if (p != head && at(head) != '\0') {
      emit(text.substr(head, p - head));
      ++count;
    }
    if (at(p) == '\0') return count;
    ++p;
  }
}

// Appends the tokens of text to list (the list is not cleared first).
int ExtractStrings(const CharSet& separators, const CharSet& whiteSpace, std::string_view text,
                   TStringList& list);

// The path without its folders ('/' and '\' both end a folder), extension kept.
std::string ExtractFileName(std::string_view path);
