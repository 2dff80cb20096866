/*
 * Builds the string list, the splitting table and the path helpers. A list loads by reading the
 * whole file and handing its bytes to SetText, and saves by writing what Text joins, so that pair
 * of methods fixes the line format. ExtractStrings turns two character sets into a TokenRules
 * table, walks the text with it and adds a copy of each token.
 */
#include "platform/strings.h"

#include <cerrno>

#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/text_codec.h"

int TStringList::Add(std::string s) {
  items_.push_back(std::move(s));
  return static_cast<int>(items_.size()) - 1;
}

void TStringList::AddStrings(const TStringList& other) {
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

const std::string& TStringList::operator[](int index) const {
  // Tested before the cast, which would turn -1 into a huge index.
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[static_cast<std::size_t>(index)];
}

std::string& TStringList::operator[](int index) {
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[static_cast<std::size_t>(index)];
}

void TStringList::SetText(std::string_view text) {
  items_.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    items_.emplace_back(text.substr(start, i - start));
    // CR and a following LF go as one line end: a CR LF LF b gives a, an empty line and b, while
    // LF CR counts as two ends.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
}

void TStringList::LoadFromFile(const std::string& nativePath) {
  File file = File::Open(nativePath, File::Mode::Read);
  if (!file.IsOpen()) throw EFOpenError(nativePath, errno);
  std::int64_t size = file.Size();
  if (size < 0) throw EFOpenError(nativePath, errno);
  std::string text(static_cast<std::size_t>(size), '\0');
  // The list changes only after a complete read; a failure here leaves the old lines.
  if (!file.ReadExact(0, text.data(), text.size())) throw EFOpenError(nativePath, 0);
  SetText(text);
}

std::string TStringList::Text() const {
  std::size_t total = 0;
  for (const auto& s : items_) total += s.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& s : items_) {
    out.append(s);
    out.append("\r\n");
  }
  return out;
}

void TStringList::SaveToFile(const std::string& nativePath) const {
  File file = File::Create(nativePath);
  if (!file.IsOpen()) throw EFCreateError(nativePath, errno);
  std::string text = Text();
  if (!file.Write(text.data(), text.size()) || !file.Close())
    throw EFileError(Format(msg::kCannotWrite, NativeToGbk(nativePath)));
}

TokenRules::TokenRules(const CharSet& separators, const CharSet& whiteSpace) {
  for (int i = 1; i < 256; ++i) {
    const char c = static_cast<char>(i);
    if (separators.Contains(c)) class_[i] |= STOP | SEPARATE;
    if (whiteSpace.Contains(c)) class_[i] |= SKIP;
  }
  for (char c : {'\r', '\n'}) class_[static_cast<unsigned char>(c)] |= STOP | SEPARATE | SKIP;
  // Plain assignment drops SEPARATE, so a quote listed as a separator still opens a quoted
  // stretch; only its SKIP bit survives.
  for (char c : {'\'', '"'}) class_[static_cast<unsigned char>(c)] = STOP | (class_[static_cast<unsigned char>(c)] & SKIP);
  // No SKIP even if the white space holds a zero byte, so skipping halts there.
  class_[0] = STOP | SEPARATE;
}

int ExtractStrings(const CharSet& separators, const CharSet& whiteSpace, std::string_view text,
                   TStringList& list) {
  return ForEachToken(separators, whiteSpace, text, [&](std::string_view token) { list.Add(std::string(token)); });
}

std::string ExtractFileName(std::string_view path) {
  auto cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string ExtractFilePath(std::string_view path) {
  auto cut = path.find_last_of("/\\");
  // Keeps the separator, so this and ExtractFileName join back to the path.
  return std::string(cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1));
}
