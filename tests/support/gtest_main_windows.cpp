// The unit tests' main in the Windows build: GoogleTest's own, except that
// the tests named in MESH_LEFT_OUT_TESTS (CMakeLists.txt says why each one
// cannot run there) are left out, from the list that CTest discovers too.
// A --gtest_filter on the command line replaces that.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  GTEST_FLAG_SET(filter, "-" MESH_LEFT_OUT_TESTS);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
