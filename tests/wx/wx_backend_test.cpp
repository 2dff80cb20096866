// The wx backend's pure helpers: filters become the file dialog's wildcards.
#include "platform/gui/wx_backend.h"

#include <gtest/gtest.h>

// Compares the whole string WildcardFromFilter returns with a table, so the order of the patterns
// counts too.
TEST(WxFilters, BecomeCaseInsensitiveWildcards) {
  struct Case {
    const char* filter;
    const char* wildcard;
  };
  // A filter without a bar serves as its own label, a pattern without letters gets no second copy,
  // and an empty filter gives a bare "*".
  const Case cases[] = {
      {"*.dat|*.dat", "*.dat|*.dat;*.[dD][aA][tT]"},
      {"DAT|*.dat", "DAT|*.dat;*.[dD][aA][tT]"},
      {"OBJ|*.obj|All|*", "OBJ|*.obj;*.[oO][bB][jJ]|All|*"},
      {"Models|*.dat;*.x", "Models|*.dat;*.[dD][aA][tT];*.x;*.[xX]"},
      {"*.obj", "*.obj|*.obj;*.[oO][bB][jJ]"},
      {"", "*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(gui_wx::WildcardFromFilter(c.filter), c.wildcard);
  }
}
