/*
 * Checks Format, which fills %s and %d placeholders from its arguments, through two tables of
 * cases. The first table holds texts already built by matching calls and compares them with the
 * expected ones. The second holds calls that have not run yet, because a mismatch can end the
 * process, and NDEBUG selects whether the returned text or the assert is checked.
 */
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

TEST(Format, FillsEachPlaceholderInOrderInOnePass) {
  struct Case {
    const char* label;
    std::string text;
    std::string expected;
  };
  // Placeholders inside an argument must survive. If the result were scanned again after each
  // insertion, the chunk number 3 would land inside this path.
  const std::string path = "/tmp/%s %d/a.dat";
  // Every Format call here runs while the array is built, before the loop sets a trace, so an
  // assert in one of them stops the test without naming its case. In "%%s" the first '%' is copied
  // because no 's' or 'd' follows it, and the "%s" after it takes "a", giving "%a".
  const Case cases[] = {
      {"no placeholder", Format("Invalid floating point operation"), "Invalid floating point operation"},
      {"one text", Format("Cannot open file %s", "/tmp/a.dat"), "Cannot open file /tmp/a.dat"},
      {"texts and integers mixed",
       Format("Chunk %d at offset %d: a geometry chunk of length %d cannot hold %d vertices (archive %s)", 2, 22,
              12, 1000, "/tmp/a.dat"),
       "Chunk 2 at offset 22: a geometry chunk of length 12 cannot hold 1000 vertices (archive /tmp/a.dat)"},
      // A text from a file, holding placeholders, before more arguments: each
      // argument goes in as it stands and the next one takes the next
      // placeholder of the format.
      {"arguments holding %s and %d",
       Format("Line %d of the OBJ file: %s; %s %d", 7, "'%s%d' is not a valid integer value", "x", 8),
       "Line 7 of the OBJ file: '%s%d' is not a valid integer value; x 8"},
      {"a path holding placeholders, not last", Format("The archive %s has changed (chunk %d)", path, 3),
       "The archive /tmp/%s %d/a.dat has changed (chunk 3)"},
      {"placeholders next to each other", Format("%s%d%s", "a", 1, "b"), "a1b"},
      {"empty text", Format("'%s' is not a valid floating point value", ""), "'' is not a valid floating point value"},
      {"GBK bytes as they are", Format("mesh '%s'", "\xC5\xDA\xCB\xFE"), "mesh '\xC5\xDA\xCB\xFE'"},
      {"a '%' before another character", Format("100% of %s, 5%x, %", "it"), "100% of it, 5%x, %"},
      {"%% is no escape", Format("%%s", "a"), "%a"},
      {"integers of every width",
       Format("%d %d %d %d", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int64_t>::min(),
              std::numeric_limits<std::uint64_t>::max(), std::size_t{0}),
       "-2147483648 -9223372036854775808 18446744073709551615 0"},
      {"std::string and std::string_view", Format("%s/%s", std::string("a"), std::string_view("bc", 1)), "a/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.text, c.expected);
  }
}

// A format that does not match its arguments is a caller's mistake: a build
// with asserts stops there; without asserts the text keeps what it can.
TEST(Format, AFormatThatDoesNotMatchItsArgumentsAsserts) {
  struct Case {
    const char* label;
    // Deferred so that the call happens inside the check in the loop; run while the table is
    // built, an assert would end the whole test program.
    std::function<std::string()> format;
    // Unfilled placeholders stay, surplus arguments are dropped, and an argument of the wrong kind
    // is still inserted.
    const char* withoutAsserts;
    // A regular expression searched for in the dying process's stderr; both kinds of type mismatch
    // share one message.
    const char* assertText;
  };
  const Case cases[] = {
      {"too few arguments", [] { return Format("%s and %d and %s", "a"); }, "a and %d and %s",
       "more placeholders than arguments"},
      {"too many arguments", [] { return Format("%s", "a", 2); }, "a", "more arguments than placeholders"},
      {"a text for %d", [] { return Format("(%d)", "x"); }, "(x)", "%d takes an integer"},
      {"an integer for %s", [] { return Format("(%s)", 5); }, "(5)", "%d takes an integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
#ifdef NDEBUG
    EXPECT_EQ(c.format(), c.withoutAsserts);
#else
    // The call runs in a child process, so the loop goes on to the next case after the abort.
    EXPECT_DEATH(c.format(), c.assertText);
#endif
  }
}
