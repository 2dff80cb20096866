// The window tests run in one process with the toolkit started once.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/gui/widget_view.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!gui_inspect::StartToolkit()) {
    std::fputs("window_tests: cannot open the display (run under xvfb-run)\n", stderr);
    return 1;
  }
  const int status = RUN_ALL_TESTS();
  gui_inspect::StopToolkit();
  return status;
}
