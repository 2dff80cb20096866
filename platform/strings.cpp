/*
 * Turns text and files into lists of lines, splits lines into tokens, and cuts paths into folder
 * and name. SetText and LoadFromFile both cut lines with LineSplitter, which carries an unfinished
 * line and a trailing CR from one Feed to the next, so Finish has to follow the last Feed.
 * ExtractStrings has TokenRules build a byte table, which the header's cursor reads to find where
 * tokens begin and end.
 */
#include "platform/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>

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
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[static_cast<std::size_t>(index)];
}

std::string& TStringList::operator[](int index) {
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[static_cast<std::size_t>(index)];
}

void LineSplitter::Feed(std::string_view text, std::vector<std::string>& lines) {
  std::size_t i = 0;
  // An empty piece leaves the flag set. "a\r" followed by "\nb" gives "a" and an open "b", with no
  // empty line between them.
  if (afterCr_ && !text.empty()) {
    afterCr_ = false;
    if (text[0] == '\n') i = 1;
  }
  while (i < text.size()) {
    const std::size_t start = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    partial_.append(text.substr(start, i - start));
    if (i == text.size()) return;  // the line goes on in the next piece
    lines.push_back(std::move(partial_));
    // A moved-from string has no specified contents, so it is emptied before the next line
    // collects in it.
    partial_.clear();
    if (text[i] == '\r') {
      ++i;
      if (i == text.size()) afterCr_ = true;
    }
    if (i < text.size() && text[i] == '\n') ++i;
  }
}

void LineSplitter::Finish(std::vector<std::string>& lines) {
  // An empty partial_ means that the text stopped right after a line end: "a\n" gives one line,
  // not two.
  if (!partial_.empty()) lines.push_back(std::move(partial_));
  partial_.clear();
  afterCr_ = false;
}

void ReadFileLines(const std::string& nativePath, std::size_t pieceBytes,
                   const std::function<void(std::vector<std::string>& lines)>& piece) {
  File file = File::Open(nativePath, File::Mode::Read);
  if (!file.IsOpen()) throw EFOpenError(nativePath, errno);
  const std::int64_t size = file.Size();
  if (size < 0) throw EFOpenError(nativePath, errno);
  LineSplitter splitter;
  std::string text;
  std::vector<std::string> lines;
  // Advances by the piece just read, so pieceBytes must be above 0. With 10 bytes and pieceBytes 4
  // the reads are 4, 4 and 2.
  for (std::int64_t at = 0; at < size; at += static_cast<std::int64_t>(text.size())) {
    text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size - at), pieceBytes)));
    if (!file.ReadExact(at, text.data(), text.size())) throw EFOpenError(nativePath, 0);
    // The callback may have moved the strings out or swapped the vector, as LoadFromFile does.
    lines.clear();
    splitter.Feed(text, lines);
    if (!lines.empty()) piece(lines);
  }
  lines.clear();
  splitter.Finish(lines);
  if (!lines.empty()) piece(lines);
}

void TStringList::SetText(std::string_view text) {
  items_.clear();
  LineSplitter splitter;
  splitter.Feed(text, items_);
  splitter.Finish(items_);
}

void TStringList::LoadFromFile(const std::string& nativePath) {
  items_.clear();
  // SIZE_MAX makes the whole file one piece, so the callback runs at most twice: for the ended
  // lines, whose vector is swapped in, and for an unended last line.
  ReadFileLines(nativePath, SIZE_MAX, [this](std::vector<std::string>& lines) {
    if (items_.empty()) {
      items_.swap(lines);
    } else {
      items_.insert(items_.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    }
  });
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
  // Close is checked too, since a write error may show only there.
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
  // Assigned, not or-ed: a quote given as a separator loses SEPARATE but keeps SKIP. Hence this
  // comes after the loop.
  for (char c : {'\'', '"'}) class_[static_cast<unsigned char>(c)] = STOP | (class_[static_cast<unsigned char>(c)] & SKIP);
  class_[0] = STOP | SEPARATE;
}

int ExtractStrings(const CharSet& separators, const CharSet& whiteSpace, std::string_view text,
                   TStringList& list) {
  // Each token is a view into text, so the list gets its own copy.
  return ForEachToken(separators, whiteSpace, text, [&](std::string_view token) { list.Add(std::string(token)); });
}

std::string ExtractFileName(std::string_view path) {
  auto cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string ExtractFilePath(std::string_view path) {
  auto cut = path.find_last_of("/\\");
  // The separator stays: "a/b.txt" gives "a/", and ExtractFileName gives the rest.
  return std::string(cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1));
}
