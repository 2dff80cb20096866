/*
 * Checks the string helpers by comparing their results with tables of expected tokens, lines and
 * path parts, and by matching exception types and messages. The token test goes through a helper
 * that also shows earlier list entries survive. One table of line endings drives both the
 * whole-file load and the piecewise reader, so the two must agree on what a line is. The file
 * tests write a fixture first and then read it back by path.
 */
#include "platform/strings.h"

#include <gtest/gtest.h>

#include "fixtures/archive_bytes.h"
#include "platform/exceptions.h"
#include "tests/support/expect_message.h"

namespace {

// Puts an entry in the list before the call and drops it from the result, so callers compare only
// the new tokens.
std::vector<std::string> Split(const CharSet& separators, const CharSet& whiteSpace, std::string_view text) {
  TStringList list;
  list.Add("kept");  // ExtractStrings appends; it does not clear
  ExtractStrings(separators, whiteSpace, text, list);
  EXPECT_EQ(list[0], "kept");
  return std::vector<std::string>(list.Items().begin() + 1, list.Items().end());
}

using Tokens = std::vector<std::string>;

}  // namespace

TEST(ExtractStrings, SplitsAsTheObjReaderRelies) {
  const CharSet space{' '}, capitalZ{'Z'}, slash{'/'}, smallZ{'z'};
  struct Case {
    const char* text;
    // Pointers to the sets declared above, which must outlive the table.
    const CharSet* separators;
    const CharSet* whiteSpace;
    Tokens tokens;
  };
  // Runs of separators give no empty tokens, so "1//4" yields two tokens and the gap is not
  // marked. White-space characters are dropped only at a token's start: "ZZv" becomes "v" but
  // "aZb" stays whole. Quotes keep their separators and stay in the token, even when unclosed. CR
  // and LF split although neither set holds them.
  const Case cases[] = {
      {"v 1 2 3", &space, &capitalZ, {"v", "1", "2", "3"}},
      {"v   1  2 3  ", &space, &capitalZ, {"v", "1", "2", "3"}},
      {"v\t1\t2\t3", &space, &capitalZ, {"v\t1\t2\t3"}},
      {"   ", &space, &capitalZ, {}},
      {"", &space, &capitalZ, {}},
      {"ZZv Z1 aZb", &space, &capitalZ, {"v", "1", "aZb"}},
      {"g 'a b' \"c d\" e", &space, &capitalZ, {"g", "'a b'", "\"c d\"", "e"}},
      {"x 'open to the end", &space, &capitalZ, {"x", "'open to the end"}},
      {"a\rb\nc", &space, &capitalZ, {"a", "b", "c"}},
      {"cut\0after", &space, &capitalZ, {"cut"}},
      {"1//4", &slash, &smallZ, {"1", "4"}},
      {"4/7/7", &slash, &smallZ, {"4", "7", "7"}},
      {"z1/zz2", &slash, &smallZ, {"1", "2"}},
      {"/", &slash, &smallZ, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Split(*c.separators, *c.whiteSpace, c.text), c.tokens);
  }
  // The zero byte ends the text even inside a std::string.
  EXPECT_EQ(Split(space, capitalZ, std::string_view("a b\0c d", 7)), (Tokens{"a", "b"}));
}

TEST(StringList, IndexErrorsNameTheIndex) {
  TStringList list;
  list.Add("a");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_THROW_MSG(list[1], EListError, "List index out of bounds (1)");
  EXPECT_THROW_MSG(list[-1], EListError, "List index out of bounds (-1)");
  list.Clear();
  EXPECT_THROW_MSG(list[0], EListError, "List index out of bounds (0)");
}

struct LinesCase {
  std::string text;
  Tokens lines;
};
// A final line end adds no empty line, and CR LF counts once. In "a\r\r\nb" the first CR ends "a"
// and the CR LF ends an empty line; in "x\n\r" the LF and CR are two separate ends.
const LinesCase kLines[] = {
    {"a\r\nb\r\n", {"a", "b"}}, {"a\nb", {"a", "b"}},     {"a\rb\r", {"a", "b"}},
    {"a\n\nb", {"a", "", "b"}}, {"a\r\r\nb", {"a", "", "b"}}, {"\n", {""}},
    {"", {}},                   {"x\n\r", {"x", ""}},     {"ab\r\ncd", {"ab", "cd"}},
};

TEST(StringList, LinesEndAtCrLfOrCrLf) {
  for (const auto& c : kLines) {
    SCOPED_TRACE(c.text);
    const std::string path = fixture::fixturePath("lines.txt");
    fixture::writeFileBytes(path, fixture::Bytes(c.text.begin(), c.text.end()));
    TStringList list;
    // Must be gone after loading, which replaces the contents.
    list.Add("old");
    list.LoadFromFile(path);
    EXPECT_EQ(list.Items(), c.lines);
  }
}

// Read in pieces of every size, a CR LF split between two pieces included,
// the lines are those of the whole file.
TEST(StringList, FileLinesReadInPiecesAreTheWholeFilesLines) {
  for (const auto& c : kLines) {
    SCOPED_TRACE(c.text);
    const std::string path = fixture::fixturePath("pieces.txt");
    fixture::writeFileBytes(path, fixture::Bytes(c.text.begin(), c.text.end()));
    // Runs from single bytes, which part every CR LF, to one byte more than the file holds.
    for (std::size_t piece = 1; piece <= c.text.size() + 1; ++piece) {
      SCOPED_TRACE(piece);
      Tokens lines;
      int calls = 0;
      ReadFileLines(path, piece, [&](std::vector<std::string>& more) {
        EXPECT_FALSE(more.empty());
        ++calls;
        lines.insert(lines.end(), more.begin(), more.end());
      });
      EXPECT_EQ(lines, c.lines);
      // For 6 bytes in pieces of 4 this allows 6 / 4 + 2 = 3 calls.
      EXPECT_LE(calls, static_cast<int>(c.text.size() / piece) + 2);
    }
  }
  const std::string missing = fixture::fixturePath("no_such_folder/x.txt");
  EXPECT_THROW_MSG(ReadFileLines(missing, 4, [](std::vector<std::string>&) {}), EFOpenError,
                   "Cannot open file " + missing);
}

TEST(StringList, SavesCrLfAfterEveryLineAndReportsFailures) {
  TStringList list;
  list.Add("v 1 2 3");
  list.Add("");
  list.Add("g");
  const std::string path = fixture::fixturePath("saved.txt");
  list.SaveToFile(path);
  const auto bytes = fixture::readFileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "v 1 2 3\r\n\r\ng\r\n");

  // The folder itself is absent, so creating the file fails as well as opening it.
  const std::string missing = fixture::fixturePath("no_such_folder/x.txt");
  EXPECT_THROW_MSG(list.SaveToFile(missing), EFCreateError, "Cannot create file " + missing);
  EXPECT_THROW_MSG(list.LoadFromFile(missing), EFOpenError, "Cannot open file " + missing);
}

// A path splits into its folders (with their last separator) and its name
// (extension kept), at the last separator of either kind.
TEST(FileName, SplitsAtTheLastSeparator) {
  struct Case {
    const char* path;
    const char* folders;
    const char* name;
  };
  // In each row, folders followed by name gives back the path.
  const Case cases[] = {
      {"C:\\models\\plane.dat", "C:\\models\\", "plane.dat"},
      {"/home/me/models/plane.dat", "/home/me/models/", "plane.dat"},
      {"C:\\models/sub\\plane.dat", "C:\\models/sub\\", "plane.dat"},
      {"plane.dat", "", "plane.dat"},
      {"", "", ""},
      {"dir/", "dir/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFilePath(c.path), c.folders);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
  }
}
