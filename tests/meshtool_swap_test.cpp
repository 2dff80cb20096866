// meshtool swap run as a user would: its summary, its warnings and
// refusals, and where each goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/geometry_chunk.h"
#include "fixtures/archive_bytes.h"
#include "tests/support/run_program.h"

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";
const std::string kWing = TESTDATA_DIR "/obj/dialect/wing.obj";

std::string WriteText(const std::string& name, const std::string& text) {
  const std::string path = fixture::fixturePath(name);
  fixture::writeFileBytes(path, fixture::Bytes(text.begin(), text.end()));
  return path;
}

// meshtool run by the shell with `redirect` applied, e.g. ">&-" (standard
// output closed) or ">/dev/full" (every write to it fails).
ProgramResult RunRedirected(const std::string& redirect, const std::vector<std::string>& args) {
  std::vector<std::string> shell{"/bin/sh", "-c", "exec \"$@\" " + redirect, "sh", MESHTOOL_PATH};
  shell.insert(shell.end(), args.begin(), args.end());
  return RunProgram(shell);
}

}  // namespace

TEST(MeshtoolSwap, SummarySaysWhatChangedOnTheWay) {
  // Two parts; an L of six corners (concave from its second corner) with
  // normals; a bow tie and a triangle without; faceless elements; smoothing
  // groups beyond a byte.
  const std::string obj = WriteText("summary.obj",
                                    "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\n"
                                    "v 5 0 0\nv 8 3 0\nv 8 0 0\nv 5 1 0\n"
                                    "vt 0 0\nvn 0 0 1\n"
                                    "o first\ns 1\nf 2/1/1 3/1/1 4/1/1 5/1/1 6/1/1 1/1/1\n"
                                    "g second\ns 300\nf 7/1 8/1 9/1 10/1\ns 256\nf 8/1 9/1 10/1\n"
                                    "l 1 2\np 3\ncurv 0 1 1 2\n");
  const std::string output = fixture::fixturePath("summary.dat");
  const auto r = RunProgram({MESHTOOL_PATH, "swap", kSample, obj, output});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "first mesh: 7 triangles, 1 texture coordinates, from 2 group(s)/object(s) of the OBJ file; 3 later "
            "mesh(es) set to zero\n"
            "2 polygon(s) cut into triangles, 1 of them not simple (edges that cross or touch, or a corner "
            "repeated): check how they look\n"
            "3 line, point or curve element(s) passed over: an archive mesh holds only triangles\n"
            "2 smoothing group(s) outside 0 to 255 kept only their low 8 bits (the archive holds a group in a "
            "byte)\n"
            "3 triangle(s) got the normal of their plane: the OBJ file names none for them\n");
  EXPECT_EQ(
      fixture::readFileBytes(output).size(),
      fixture::readFileBytes(kSample).size() - archive::geometryBodyLength(4, 4) + archive::geometryBodyLength(7, 1));
}

// A file without faces still gives the archive that the window writes, with
// a warning of what that means.
TEST(MeshtoolSwap, WarnsWhenTheModelHasNoFaces) {
  const std::string output = fixture::fixturePath("faceless.dat");
  fixture::MeshSpec onlyMesh;
  onlyMesh.vertices = {{1, 2, 3}};
  const std::string oneMesh = fixture::ArchiveBytes().geometry(onlyMesh).writeTo(fixture::fixturePath("one_mesh.dat"));
  const std::string summary =
      "first mesh: 0 triangles, 0 texture coordinates, from 0 group(s)/object(s) of the OBJ file; 3 later mesh(es) "
      "set to zero\n";
  const std::string collapsed = ", and the 3 later mesh(es) collapsed to the origin\n";
  const std::string noFaces = "meshtool: warning: the OBJ file has no faces: the first mesh of " + output + " is now empty";
  const std::string noVertices =
      "meshtool: warning: the OBJ file has no faces and no vertices (is it an OBJ file?): the first mesh of " + output +
      " is now empty";
  struct Case {
    const char* name;
    std::string source, obj;
    std::string err;
    std::uint64_t sourceBody;  // the length of the source's first geometry body
  };
  const std::uint64_t sampleBody = archive::geometryBodyLength(4, 4);
  const Case cases[] = {
      {"an empty scene", kSample, WriteText("empty.obj", "# nothing\no Empty\n"), summary + noVertices + collapsed,
       sampleBody},
      {"a material file", kSample, TESTDATA_DIR "/obj/blender/cube_new.mtl", summary + noVertices + collapsed, sampleBody},
      {"lines and points only", kSample, WriteText("wire.obj", "v 0 0 0\nv 1 0 0\nl 1 2\np 1\n"),
       summary + "2 line, point or curve element(s) passed over: an archive mesh holds only triangles\n" + noFaces +
           collapsed,
       sampleBody},
      {"an archive of one mesh", oneMesh, WriteText("empty.obj", ""),
       "first mesh: 0 triangles, 0 texture coordinates, from 0 group(s)/object(s) of the OBJ file; 0 later mesh(es) "
       "set to zero\n" +
           noVertices + "\n",
       fixture::geometryBody(onlyMesh).size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output);
    const auto r = RunProgram({MESHTOOL_PATH, "swap", c.source, c.obj, output});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fixture::readFileBytes(output).size(),
              fixture::readFileBytes(c.source).size() - c.sourceBody + archive::geometryBodyLength(0, 0));
  }
}

// The cases as a user meets them: the message the window shows,
// after the line it comes from, then what it means and what to do.
TEST(MeshtoolSwap, RefusalsSayWhatToDo) {
  struct Case {
    std::string obj;
    std::string err;
  };
  const Case cases[] = {
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
       "meshtool: Line 4 of the OBJ file: List index out of bounds (1): faces need texture coordinates (v/vt or "
       "v/vt/vn); export with UV coordinates on, after unwrapping the mesh (giving it a UV map) if it has none\n"},
      {"v 0 0 0\nvt 0 0\nf 1//1 1//1 1//1\n",
       "meshtool: Line 3 of the OBJ file: the face corner '1//1' has no texture coordinate (vertex//normal): faces "
       "need texture coordinates (v/vt or v/vt/vn), and the mesh of this one has none: unwrap it (give it a UV "
       "map) before exporting\n"},
      {"v 1e39 0 0\n",
       "meshtool: Line 1 of the OBJ file: Floating point overflow: '1e39' lies beyond single precision (about "
       "3.4E38); scale the model down\n"},
      {"v 0 0 0\nvt 0 0\n \n",
       "meshtool: Line 3 of the OBJ file: List index out of bounds (0): the line holds only spaces or tabs; delete "
       "them (an empty line is fine)\n"},
  };
  const std::string output = fixture::fixturePath("refused.dat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.obj);
    std::filesystem::remove(output);
    const auto r = RunProgram({MESHTOOL_PATH, "swap", kSample, WriteText("refused.obj", c.obj), output});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// A written archive is a success whatever becomes of the summary; data that
// cannot reach standard output is a failure.
TEST(MeshtoolSwap, StatusSaysWhetherTheOutputWasWritten) {
  const std::string output = fixture::fixturePath("streams.dat");
  const std::string expected = fixture::fixturePath("streams_expected.dat");
  ASSERT_EQ(RunProgram({MESHTOOL_PATH, "swap", kSample, kWing, expected}).status, 0);
  for (const std::string redirect : {">&-", ">/dev/full", "2>&-", "2>/dev/full"}) {
    SCOPED_TRACE(redirect);
    std::filesystem::remove(output);
    const auto r = RunRedirected(redirect, {"swap", kSample, kWing, output});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fixture::readFileBytes(output), fixture::readFileBytes(expected));
  }
  struct Case {
    std::vector<std::string> args;
  };
  const Case dataCommands[] = {
      {{"chunks", kSample}},       {{"meshes", kSample}},      {{"placements", kSample}},
      {{"inspect", kSample, "0"}}, {{"export", kSample, "-"}}, {{"help"}},
  };
  for (const auto& c : dataCommands) {
    for (const auto& [redirect, reason] : {std::pair<std::string, std::string>{">&-", "Bad file descriptor"},
                                           {">/dev/full", "No space left on device"}}) {
      SCOPED_TRACE(c.args[0] + " " + redirect);
      const auto r = RunRedirected(redirect, c.args);
      EXPECT_EQ(r.status, 1);
      // Nothing said before it: no "written" for bytes that never left the buffer.
      EXPECT_EQ(r.err, "meshtool: Cannot write standard output (" + reason + ")\n");
    }
  }
}

// The mesh-by-mesh round trip as a user runs it: export for a modelling
// program, edit one mesh, put it back by name; a line per mesh named.
TEST(MeshtoolSwap, ByNameRoundTripAndItsSummary) {
  const std::string obj = fixture::fixturePath("by_name.obj"), output = fixture::fixturePath("by_name.dat");
  const std::string again = fixture::fixturePath("by_name_again.obj");
  auto r = RunProgram({MESHTOOL_PATH, "export", kSample, obj, "--objects", "--utf8-names", "--correct"});
  ASSERT_EQ(r.status, 0) << r.err;
  fixture::Bytes bytes = fixture::readFileBytes(obj);
  std::string text(bytes.begin(), bytes.end());
  // hull's first vertex, (0, 0, 0) shifted by its offset (10.25, 97.75, 0.5).
  const std::string first = "v 10.25 97.75 0.5\r\n";
  ASSERT_EQ(text.find("o hull\r\n" + first), 0u);
  text.replace(8, first.size(), "v 11 97.75 0.5\r\n");
  WriteText("by_name.obj", text);

  // A dry run says the same as what would be done, and writes nothing.
  std::filesystem::remove(output);
  r = RunProgram({MESHTOOL_PATH, "swap", kSample, obj, output, "--by-name", "--correct", "--dry-run"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "mesh 0 'hull': would be rebuilt from line 1 of the OBJ file, 4 triangles, 4 texture coordinates "
            "(rebuilt: 1 vertex moved)\n"
            "mesh 1 'wing': unchanged in the OBJ file (line 41), would be copied as it was\n"
            "mesh 2 '\xE7\x82\xAE\xE5\xA1\x94': unchanged in the OBJ file (line 63), would be copied as it was\n"
            "mesh 3 'rudder': unchanged in the OBJ file (line 80), would be copied as it was\n"
            "dry run, nothing written: 3 of 4 mesh(es) would be copied byte for byte\n"
            "1 smoothing group(s) outside 0 to 255 kept only their low 8 bits (the archive holds a group in a "
            "byte)\n");
  EXPECT_FALSE(std::filesystem::exists(output));

  r = RunProgram({MESHTOOL_PATH, "swap", kSample, obj, output, "--by-name", "--correct"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "mesh 0 'hull': 4 triangles, 4 texture coordinates, from line 1 of the OBJ file (rebuilt: 1 vertex "
            "moved)\n"
            "mesh 1 'wing': unchanged in the OBJ file (line 41), copied as it was\n"
            "mesh 2 '\xE7\x82\xAE\xE5\xA1\x94': unchanged in the OBJ file (line 63), copied as it was\n"
            "mesh 3 'rudder': unchanged in the OBJ file (line 80), copied as it was\n"
            "3 of 4 mesh(es) copied byte for byte\n"
            "1 smoothing group(s) outside 0 to 255 kept only their low 8 bits (the archive holds a group in a "
            "byte)\n");
  // The moved vertex comes back where it was put (hull has a vertex per
  // corner, so once), the other corners where they were.
  r = RunProgram({MESHTOOL_PATH, "export", output, again, "--correct"});
  ASSERT_EQ(r.status, 0) << r.err;
  bytes = fixture::readFileBytes(again);
  std::string back(1, '\n');
  back.append(bytes.begin(), bytes.end());
  std::size_t moved = 0;
  for (std::size_t at = 0; (at = back.find("\nv 11 97.75 0.5\r\n", at)) != std::string::npos; ++at) ++moved;
  EXPECT_EQ(moved, 1u);
  EXPECT_NE(back.find("\nv 12.25 97.75 0.5\r\n"), std::string::npos);  // hull's (2, 0, 0)

  // A mesh number the archive does not list: nothing written.
  std::filesystem::remove(output);
  r = RunProgram({MESHTOOL_PATH, "swap", kSample, kWing, output, "--mesh", "4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "meshtool: No mesh 4: the archive " + kSample + " lists meshes 0 to 3\n");
  EXPECT_FALSE(std::filesystem::exists(output));
  r = RunProgram({MESHTOOL_PATH, "swap", kSample, kWing, output, "--mesh", "2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "mesh 2 '\xE7\x82\xAE\xE5\xA1\x94': 1 triangles, 3 texture coordinates, from the whole model of the OBJ "
            "file");
}
