// Writes the bundled sample archive (samples/sample.dat) from the same
// fixture code that the tests use. Run: make_sample OUT.dat
#include <cstdio>

#include "tests/support/archive_bytes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUT.dat\n");
    return 2;
  }
  fixture::sampleArchive().writeTo(argv[1]);
  return 0;
}
