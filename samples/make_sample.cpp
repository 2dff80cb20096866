// Writes the bundled sample archive (samples/sample.dat) from the same
// fixture code that the tests use, and the small archives that seed the
// fuzz targets' corpora.
//
//   make_sample OUT.dat
//   make_sample --fuzz-seeds FOLDER
#include <cstdio>
#include <string>

#include "tests/support/archive_bytes.h"

namespace {

using fixture::ArchiveBytes;

// A few small archives, each showing one shape of the format.
void WriteSeeds(const std::string& folder) {
  const fixture::MeshSpec triangle = fixture::unweldedMesh(
      {{1, 2, 3}, {0.5f, 0, -1}, {0.1f, 4, 5}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 1, 2}}, {0}, {{0, 0}, {1, 0.25f}, {0.5f, 1}});
  fixture::MeshSpec noTmap = triangle;
  noTmap.tmap = false;
  fixture::MeshSpec secondProbe = triangle;
  secondProbe.tmapPayload = fixture::patternBytes(13, 1);
  auto mesh = [](const fixture::MeshSpec& m, const char* name) {
    ArchiveBytes a;
    a.placement(66, {1, 2, 3, 4, 5, 6}).geometry(m).matrix({1, 0, 0, 0, 1, 0, 0, 0, 1})
        .placement(90, {0.5f, 0, 0, 0, 0, 0}).name(name);
    return a;
  };
  mesh(triangle, "tri").writeTo(folder + "/one_mesh_tmap.dat");
  mesh(noTmap, "plain").writeTo(folder + "/one_mesh_no_tmap.dat");
  mesh(secondProbe, "probe2").writeTo(folder + "/one_mesh_second_probe.dat");
  ArchiveBytes().other(1, 2, 0).other(5, 5, 3).raw({1, 2, 3, 4, 5}).writeTo(folder + "/fragment.dat");
  fixture::sampleArchive().writeTo(folder + "/sample.dat");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--fuzz-seeds") {
    WriteSeeds(argv[2]);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUT.dat\n       make_sample --fuzz-seeds FOLDER\n");
    return 2;
  }
  fixture::sampleArchive().writeTo(argv[1]);
  return 0;
}
