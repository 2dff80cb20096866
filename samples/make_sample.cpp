// Writes the bundled sample archive (samples/sample.dat) from the same
// fixture code that the tests use, and the small archives that seed the
// fuzz targets' corpora.
//
//   make_sample OUT.dat
//   make_sample --fuzz-seeds FOLDER
//   make_sample --rewrite-seeds FOLDER MODEL.obj...
//   make_sample --three-meshes OUT.dat   (fixture::threeMeshArchive, for the
//                                         mesh-by-mesh round trips)
//   make_sample --game-like OUT.dat      (fixture::gameLikeArchive, for the
//                                         round trips through modelling programs)
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "platform/strings.h"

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

// Seeds of the rewrite's target: each OBJ file with the sample (four meshes)
// and with a one-mesh archive, laid out as fuzz_rewrite reads its input: the
// OBJ text's length in 2 bytes (little-endian), the text, the archive.
bool WriteRewriteSeeds(const std::string& folder, const std::vector<std::string>& objPaths) {
  const fixture::MeshSpec triangle = fixture::unweldedMesh(
      {{1, 2, 3}, {0.5f, 0, -1}, {0.1f, 4, 5}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 1, 2}}, {0}, {{0, 0}, {1, 0.25f}, {0.5f, 1}});
  const fixture::Bytes oneMesh = ArchiveBytes().placement(66, {1, 2, 3, 4, 5, 6}).geometry(triangle).name("tri").bytes();
  const fixture::Bytes sample = fixture::sampleArchive().bytes();
  for (const std::string& path : objPaths) {
    const fixture::Bytes obj = fixture::readFileBytes(path);
    if (obj.empty() || obj.size() > 0xFFFF) {
      std::fprintf(stderr, "make_sample: %s is empty, unreadable or longer than 65535 bytes\n", path.c_str());
      return false;
    }
    const std::string name = ExtractFileName(path);
    for (const auto& [archive, suffix] : {std::pair{&oneMesh, "_one_mesh"}, std::pair{&sample, "_sample"}}) {
      fixture::Bytes seed;
      fixture::appendU16(seed, static_cast<std::uint16_t>(obj.size()));
      seed.insert(seed.end(), obj.begin(), obj.end());
      seed.insert(seed.end(), archive->begin(), archive->end());
      fixture::writeFileBytes(folder + "/" + name + suffix, seed);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--fuzz-seeds") {
    WriteSeeds(argv[2]);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--three-meshes") {
    fixture::threeMeshArchive().writeTo(argv[2]);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--game-like") {
    fixture::gameLikeArchive().writeTo(argv[2]);
    return 0;
  }
  if (argc >= 4 && std::string(argv[1]) == "--rewrite-seeds")
    return WriteRewriteSeeds(argv[2], std::vector<std::string>(argv + 3, argv + argc)) ? 0 : 1;
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: make_sample OUT.dat\n       make_sample --fuzz-seeds FOLDER\n"
                 "       make_sample --rewrite-seeds FOLDER MODEL.obj...\n       make_sample --three-meshes OUT.dat\n"
                 "       make_sample --game-like OUT.dat\n");
    return 2;
  }
  fixture::sampleArchive().writeTo(argv[1]);
  return 0;
}
