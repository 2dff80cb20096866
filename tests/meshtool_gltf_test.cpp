// meshtool's glTF route run as a user would: the format chosen by the
// extension or --format, the summaries, and the options that do not go with
// glTF refused as usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "gltf/export_gltf.h"
#include "model/mesh_list.h"
#include "tests/support/run_program.h"

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";

// A file shorter than n gives back what it has, so an empty or cut output fails the comparison
// instead of reading past the end.
std::string Head(const std::string& path, std::size_t n) {
  const fixture::Bytes bytes = fixture::readFileBytes(path);
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

}  // namespace

TEST(MeshtoolGltf, TheFormatComesFromTheExtensionOrFormat) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* head;  // the file's first bytes
    bool bin;          // a .bin beside it
  };
  // The extension decides when no option is given, in either letter case, and --format overrides
  // it: d.glb holds OBJ text and e.obj holds glTF. The name c.model says nothing about the format,
  // so there the option alone decides.
  const Case cases[] = {
      {"a.glb", {}, "glTF", false},
      {"b.GLTF", {}, "{\"asset\"", true},
      {"c.model", {"--format", "glb"}, "glTF", false},
      {"d.glb", {"--format", "obj"}, "v ", false},
      {"e.obj", {"--format", "gltf"}, "{\"asset\"", true},
  };
  std::vector<MeshEntry> meshes;
  {
    File file = File::Open(kSample, File::Mode::Read);
    meshes = ScanArchive(file).meshes;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = fixture::fixturePath(c.name);
    std::vector<std::string> args{MESHTOOL_PATH, "export", kSample, out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult r = RunProgram(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The length comes from the expected head itself: 4 bytes for "glTF", 8 for the start of the
    // JSON text, 2 for an OBJ vertex line.
    EXPECT_EQ(Head(out, std::string(c.head).size()), c.head);
    // Checked for the cases without a .bin too, so a binary or OBJ export that left one beside its
    // output would fail.
    EXPECT_EQ(std::filesystem::exists(fixture::pathOf(gltf::BinPathBeside(out))), c.bin);
    // The first character of head stands for the format from here on: 'v' is OBJ and is done, 'g'
    // is the binary container, and '{' the text one.
    if (c.head[0] == 'v') continue;
    // The file is the library's (written in a folder of its own, so that a
    // .gltf names the same .bin), and the summary counts it.
    std::filesystem::create_directories(fixture::pathOf(fixture::fixturePath("expected")));
    const std::string expected = fixture::fixturePath("expected") + "/" + c.name;
    // The container is passed outright because the names c.model and e.obj would not lead to the
    // right one.
    const ExportSummary summary = gltf::ExportGltfToFile(
        kSample, meshes, expected, c.head[0] == 'g' ? gltf::Container::Binary : gltf::Container::Text);
    EXPECT_EQ(fixture::readFileBytes(out), fixture::readFileBytes(expected));
    // Meshes and faces are fixed for the sample, while vertices and bytes come from the library's
    // own summary of the same export.
    EXPECT_EQ(r.err, "4 meshes, " + std::to_string(summary.vertices) + " vertices, 9 faces, " +
                         std::to_string(summary.bytes) + " bytes written to " + out + "\n");
  }
}

TEST(MeshtoolGltf, OptionsThatDoNotGoWithGltfAreUsageErrors) {
  const std::string out = fixture::fixturePath("usage.dat");
  const std::string model = TESTDATA_DIR "/gltf/sample-edited.glb";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The refusals depend on the kind of MODEL as well as the option: --correct is refused with a
  // .glb, --placements with an .obj. The fourth case has no wrong option but lacks one, since a
  // glTF MODEL needs --by-name or --mesh.
  const Case cases[] = {
      {{"export", kSample, "x.glb", "--format", "fbx"}, "unknown format 'fbx': obj, gltf or glb"},
      {{"export", kSample, "x.glb", "--correct"},
       "--correct, --objects and --utf8-names go with OBJ: glTF keeps each offset as its node's translation"},
      {{"export", kSample, "-", "--format", "glb"}, "glTF is written to a file, not to '-'"},
      {{"swap", kSample, model, out}, "a glTF MODEL goes back with --by-name or --mesh N"},
      {{"swap", kSample, model, out, "--by-name", "--correct"},
       "--correct goes with OBJ: a glTF node keeps its offset as its translation"},
      {{"swap", kSample, TESTDATA_DIR "/obj/dialect/wing.obj", out, "--mesh", "1", "--placements"},
       "--placements goes with a glTF MODEL (.glb or .gltf)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args{MESHTOOL_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = RunProgram(args);
    EXPECT_EQ(r.status, 2);
    // Only the first line is compared, so the text that follows a usage error can change without
    // touching these cases.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("meshtool: ") + c.message);
    // This matters for the swap cases, which name this path as their output: the options must be
    // refused before anything is written.
    EXPECT_FALSE(std::filesystem::exists(fixture::pathOf(out)));
  }
}

TEST(MeshtoolGltf, SwapSaysWhatWasRebuiltAndMoved) {
  const std::string out = fixture::fixturePath("summary.dat");
  const ProgramResult r = RunProgram(
      {MESHTOOL_PATH, "swap", kSample, TESTDATA_DIR "/gltf/sample-edited.glb", out, "--by-name", "--placements"});
  EXPECT_EQ(r.status, 0);
  // The whole text is compared, so the order of the lines counts too: meshes by number, and for
  // mesh 1 the rebuilt geometry before its placement. Meshes 0, 2 and 3 are unchanged, which gives
  // the "3 of 4" at the end.
  EXPECT_EQ(r.err,
            "mesh 0 'hull': unchanged in the glTF file (node 'hull'), copied as it was\n"
            "mesh 1 'wing': 2 triangles, 4 texture coordinates, from node 'wing' of the glTF file (1 of them as "
            "they were)\n"
            "mesh 1 'wing': placed at its node's translation\n"
            "mesh 2 '炮塔': unchanged in the glTF file (node '炮塔'), copied as it was\n"
            "mesh 3 'rudder': unchanged in the glTF file (node 'rudder'), copied as it was\n"
            "3 of 4 mesh(es) copied byte for byte\n");
  // The dry run gets an output name of its own. The first run has already written summary.dat, so
  // its absence could not be checked afterwards.
  const ProgramResult dry = RunProgram({MESHTOOL_PATH, "swap", kSample, TESTDATA_DIR "/gltf/sample-edited.glb",
                                        fixture::fixturePath("dry.dat"), "--by-name", "--placements", "--dry-run"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_NE(dry.err.find("mesh 1 'wing': would be placed at its node's translation\n"), std::string::npos);
  EXPECT_NE(dry.err.find("dry run, nothing written: 3 of 4 mesh(es) would be copied byte for byte\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(fixture::pathOf(fixture::fixturePath("dry.dat"))));
}
