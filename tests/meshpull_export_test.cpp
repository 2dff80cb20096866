/*
 * Exercises the archive-to-OBJ export end to end: small archives are built in memory, written to
 * disk, scanned into a mesh list, exported, and the resulting text is compared with expected lines
 * or stored dialect files. The exporter runs in two ways here, through WriteObj with a sink that
 * collects text in memory, and through ExportObjToFile, which replaces a file on disk. Helpers
 * build archives from mesh descriptions and, in the other direction, from OBJ text, so that a
 * stored file can be turned into an archive and exported back. The scan must come from the same
 * archive bytes that are exported, because the mesh entries hold offsets into that file. The last
 * part records a one-thread run as a log of steps and requires runs with more threads to give an
 * equal log.
 */
#include "meshpull/export_obj.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>
#include <typeinfo>
#include <limits>
#include <map>
#include <sstream>

#include "fixtures/archive_bytes.h"
#include "meshpull/messages.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "platform/strings.h"
#include "platform/text_codec.h"
#include "tests/support/expect_message.h"
#include "tests/support/run_program.h"

using fixture::ArchiveBytes;
using fixture::MeshSpec;
using V3 = std::array<float, 3>;

namespace {

// A mesh closed the way the scan expects: length-66 placement, geometry,
// second-form placement, name. `stored` is the length-66 placement's first
// triple in stored order.
ArchiveBytes& AddMesh(ArchiveBytes& a, const MeshSpec& mesh, const std::string& name, V3 stored = {0, 0, 0}) {
  // Returns the archive it was given, so calls can be chained. The default zero triple makes a
  // shifted export add nothing to the vertices.
  return a.placement(66, {stored[0], stored[1], stored[2], 0, 0, 0})
      .geometry(mesh)
      .placement(90, {0, 0, 0, 0, 0, 0})
      .name(name);
}

// Its export must equal wing.obj byte for byte in several tests, so a change to a number here
// needs the same change in that file. 0.1f is there because it has no exact binary value and is
// written as 0.100000001490116.
MeshSpec WorkedExampleWing() {
  MeshSpec wing;
  wing.vertices = {{1, 2, 3}, {0.5f, 0, -1}, {0.1f, 4, 5}};
  wing.uvs = {{0, 0}, {1, 0.25f}, {0.5f, 1}};
  wing.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
  wing.faces = {{0, 1, 2, 0, 1, 2, 0}};
  return wing;
}

// n faces over the vertices 0, 1, 2 with the given groups.
MeshSpec FacesWithGroups(const std::vector<std::uint8_t>& groups) {
  // The single texture coordinate is enough because each face below uses index 0 for its three
  // corners. There is one normal for each vertex.
  MeshSpec mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  mesh.uvs = {{0, 0}};
  mesh.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
  for (std::uint8_t g : groups) mesh.faces.push_back({0, 1, 2, 0, 0, 0, g});
  return mesh;
}

// What one export into memory yields: the sink's pieces joined into one text, the progress lines
// in the order they came, and the returned totals.
struct Exported {
  std::string text;
  std::vector<std::string> progress;
  ExportSummary summary;
};

// The file is a local, so it is closed once the scan returns. Callers that go on to WriteObj open
// the archive a second time.
MeshScan ScanFile(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  return ScanArchive(file);
}

// Writes the archive, scans it and exports it into memory. The file of that name is written anew
// on each call, so calls that share a name must not expect the earlier archive to remain.
Exported Export(const ArchiveBytes& a, const std::string& fileName, bool correct = false, ObjOptions names = {}) {
  const std::string path = fixture::fixturePath(fileName);
  a.writeTo(path);
  const MeshScan scan = ScanFile(path);
  File file = File::Open(path, File::Mode::Read);
  Exported out;
  ExportEvents events;
  events.progressLine = [&](const std::string& line) { out.progress.push_back(line); };
  out.summary = WriteObj(file, scan.meshes, correct, [&](const char* d, std::size_t n) { out.text.append(d, n); },
                         events, names);
  return out;
}

// The lines in GBK, each followed by CR LF.
std::string ObjLines(std::initializer_list<const char*> utf8Lines) {
  // ASCII text is the same in GBK, so the conversion alters only the Chinese words in the count
  // comments.
  std::string text;
  for (const char* line : utf8Lines) text += Utf8ToGbk(line) + "\r\n";
  return text;
}

std::vector<std::string> Gbk(std::initializer_list<const char*> utf8Lines) {
  std::vector<std::string> out;
  for (const char* line : utf8Lines) out.push_back(Utf8ToGbk(line));
  return out;
}

// Cuts at CR LF pairs only. A lone CR or LF stays inside its line and so shows up in a comparison
// instead of passing as a line end.
std::vector<std::string> SplitCrlf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // After the loop, start is just behind the last CR LF. If the text does not end there, an
  // unterminated line is left over, and it would otherwise be dropped silently.
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

// The lines of text that start with prefix.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
  // The prefix needs its space where kinds share a letter: "v " leaves out the vt and vn lines,
  // while "g" takes both the named group lines and the bare closing ones.
  std::vector<std::string> out;
  for (const std::string& line : SplitCrlf(text))
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

// The 15 digits in the text are enough to get the same single back: 0.100000001490116 narrows to
// 0.1f again. Without the narrowing to float the round trip would not hold stored values.
float ParseFloat(const std::string& text) { return static_cast<float>(StrToFloat(text, '.')); }

// Rebuilds the archive that an OBJ file in the exporter's dialect was written
// from: tool axis order back to stored order, texture coordinates (u, -w)
// back to (u, w), face numbers back to mesh-local indices.
ArchiveBytes ArchiveFromDialect(const std::string& objText) {
  // Collects one mesh at a time. Lines fill the mesh, name and group variables, and a bare "g"
  // line closes the mesh and adds it to the archive. The bases hold the file-wide number of the
  // current mesh's first vertex and first texture coordinate, both starting at 1.
  ArchiveBytes a;
  MeshSpec mesh;
  std::string name;
  int group = 0;
  long vertexBase = 1, uvBase = 1;
  for (const std::string& line : SplitCrlf(objText)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    std::string x, y, z;
    if (kind == "v" && in >> x >> y >> z) {
      // The second and third numbers trade places: "v 1 3 2" becomes the stored triple 1, 2, 3.
      mesh.vertices.push_back({ParseFloat(x), ParseFloat(z), ParseFloat(y)});
    } else if (kind == "vt" && in >> x >> y) {
      // "vt 1 -0.25" becomes the pair 1, 0.25. A written 0 turns into negative zero here, which
      // the export must still write as plain 0 for the files to match.
      mesh.uvs.push_back({ParseFloat(x), -ParseFloat(y)});
    } else if (kind == "vn" && in >> x >> y >> z) {
      mesh.normals.push_back({ParseFloat(x), ParseFloat(z), ParseFloat(y)});
    } else if (kind == "s") {
      in >> group;
      // The file holds the group plus one, so "s 1" stands for group 0. The value stays in force
      // for the faces that follow until the next s line.
      --group;
    } else if (kind == "f") {
      // Each corner is vertex/texture/normal. The normal number is read to get past it but not
      // stored, since a face in the archive has no index of its own for normals.
      long index[3][3];
      char slash;
      for (auto& corner : index) in >> corner[0] >> slash >> corner[1] >> slash >> corner[2];
      // Takes the running base off again. After a first mesh with two vertices the base is 3, so
      // the number 5 is vertex 2 of the second mesh.
      auto vertex = [&](int c) { return static_cast<std::uint16_t>(index[c][0] - vertexBase); };
      auto uv = [&](int c) { return static_cast<std::uint16_t>(index[c][1] - uvBase); };
      mesh.faces.push_back({vertex(0), vertex(1), vertex(2), uv(0), uv(1), uv(2), static_cast<std::uint8_t>(group)});
    } else if (line.rfind("g ", 0) == 0) {
      // The name is cut from the whole line, not read from the stream, so spaces in it survive and
      // "g " with nothing behind it gives an empty name. The bare "g" has no space and falls to
      // the next branch.
      name = line.substr(2);
    } else if (line == "g") {
      // The mesh must be added and counted before it is cleared, because the bases advance by its
      // own table sizes, whether or not it had faces.
      AddMesh(a, mesh, name);
      vertexBase += static_cast<long>(mesh.vertices.size());
      uvBase += static_cast<long>(mesh.uvs.size());
      mesh = MeshSpec{};
    }
  }
  return a;
}

// Keeps the raw bytes, so line ends and GBK text are compared exactly as they lie on disk.
std::string ReadText(const std::string& path) {
  auto bytes = fixture::readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(ObjExport, WorkedExampleByteForByte) {
  ArchiveBytes a;
  AddMesh(a, WorkedExampleWing(), "wing");
  const Exported out = Export(a, "export_wing.dat");
  // Shows the rules of the dialect in one mesh: the stored vertex 1, 2, 3 is written with its last
  // two numbers swapped, 0.25 is written as -0.25, indices count from 1, and group 0 becomes "s
  // 1".
  EXPECT_EQ(out.text, ObjLines({"v 1 3 2", "v 0.5 -1 0", "v 0.100000001490116 5 4", "# 共 3 个顶点", "vt 0 0",
                                "vt 1 -0.25", "vt 0.5 -1", "# 共 3 个贴图坐标", "vn 0 0 1", "vn 0 0 1", "vn 0 0 1",
                                "# 共 3 个法向量", "g wing", "s 1", "f 1/1/1 2/2/2 3/3/3", "g"}));
  // Ties the lines spelled out above to the stored file, which later tests use as their expected
  // text.
  EXPECT_EQ(out.text, ReadText(TESTDATA_DIR "/obj/dialect/wing.obj"));
  // The closing "0" is the highest smoothing group as stored, without the one that the s line
  // adds.
  EXPECT_EQ(out.progress, Gbk({"顶点 OK", "面 OK", "贴图坐标 OK", "法向量1 OK", "0"}));
  EXPECT_EQ(out.summary.meshes, 1);
  EXPECT_EQ(out.summary.vertices, 3);
  EXPECT_EQ(out.summary.uvs, 3);
  EXPECT_EQ(out.summary.faces, 1);
  EXPECT_EQ(out.summary.bytes, static_cast<std::int64_t>(out.text.size()));
}

// The dialect files were written by a separate script; an archive holding
// their numbers must export back to the same bytes (running bases, an empty
// name, a mesh without faces, GBK names, s lines).
TEST(ObjExport, DialectFilesExportBackByteForByte) {
  for (const char* name : {"wing.obj", "three_meshes.obj", "sphere_two_meshes.obj"}) {
    SCOPED_TRACE(name);
    const std::string expected = ReadText(std::string(TESTDATA_DIR "/obj/dialect/") + name);
    // An empty text would make an empty archive, whose empty export would match it, and the case
    // would pass without testing anything.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Export(ArchiveFromDialect(expected), std::string("dialect_") + name + ".dat").text, expected);
  }
}

TEST(ObjExport, SmoothingGroupLinesAndTheMaximumLine) {
  struct Case {
    const char* label;
    std::vector<std::vector<std::uint8_t>> meshes;  // groups per face, per mesh
    std::string expectedLines;                      // the s and f lines' kinds, "s1 f f s4 ..."
    std::vector<std::string> maxima;                // the memo's maximum line after each mesh
  };
  // An s line comes before a mesh's first face and then wherever the group changes, so 0 0 3 3 0
  // needs three of them. Byte 255 gives 256, so the sum must not be kept in a byte. In the case
  // with 5, 1 and then 2, the second mesh still reports 5.
  const Case cases[] = {
      {"groups 0 0 3 3 0", {{0, 0, 3, 3, 0}}, "s1 f f s4 f f s1 f", {"3"}},
      {"byte 255", {{255}}, "s256 f", {"255"}},
      {"all zero: memo 0, file s 1", {{0, 0}}, "s1 f f", {"0"}},
      {"maximum is never reset", {{5, 1}, {2}}, "s6 f s2 f s3 f", {"5", "5"}},
      {"each mesh starts with an s line", {{2}, {2}}, "s3 f s3 f", {"2", "2"}},
      {"no faces, no s line", {{}}, "", {"0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ArchiveBytes a;
    for (const auto& groups : c.meshes) AddMesh(a, FacesWithGroups(groups), "m");
    const Exported out = Export(a, "export_groups.dat");
    std::string kinds;
    // Boils the file down to its s and f lines, keeping the number of each s line and dropping the
    // corners of each f line.
    for (const std::string& line : SplitCrlf(out.text)) {
      if (line.rfind("s ", 0) == 0) kinds += (kinds.empty() ? "s" : " s") + line.substr(2);
      if (line.rfind("f ", 0) == 0) kinds += kinds.empty() ? "f" : " f";
    }
    EXPECT_EQ(kinds, c.expectedLines);
    std::vector<std::string> maxima;
    // The step lines contain " OK" and the maximum line is a bare number, so what is left is one
    // entry for each mesh.
    for (const std::string& line : out.progress)
      if (line.find(" OK") == std::string::npos) maxima.push_back(line);
    EXPECT_EQ(maxima, c.maxima);
  }
}

TEST(ObjExport, BasesRunAcrossMeshesEvenAfterAMeshWithoutFaces) {
  MeshSpec first;  // two vertices, one texture coordinate, no faces
  first.vertices = {{0, 0, 0}, {1, 1, 1}};
  first.uvs = {{0, 0}};
  first.normals = {{0, 1, 0}, {0, 1, 0}};
  MeshSpec second = FacesWithGroups({0});
  // The corners are deliberately out of order, so that an export that merely counted upwards would
  // not pass.
  second.faces[0] = {2, 0, 1, 0, 0, 0, 0};
  ArchiveBytes a;
  AddMesh(a, first, "empty");
  AddMesh(a, second, "tri");
  const Exported out = Export(a, "export_bases.dat");
  // The first mesh takes vertices 1 and 2 and texture coordinate 1, so local vertices 2, 0, 1
  // become 5, 3, 4 and texture index 0 becomes 2. Normals are numbered like the vertices.
  EXPECT_EQ(LinesStarting(out.text, "f "), std::vector<std::string>{"f 5/2/5 3/2/3 4/2/4"});
  EXPECT_EQ(LinesStarting(out.text, "g"), (std::vector<std::string>{"g empty", "g", "g tri", "g"}));
  // Two normals from the mesh without faces and three from the other.
  EXPECT_EQ(LinesStarting(out.text, "vn ").size(), 5u);
}

TEST(ObjExport, ProgressLinesFollowTheProbes) {
  // The group 1 makes the last progress line "1", which can't be mistaken for an untouched zero.
  const MeshSpec base = FacesWithGroups({1});  // V = 3, F = 1
  struct Case {
    const char* label;
    bool tmap;
    std::size_t payload;  // TMAP payload bytes before the NORM tag
    bool normTag;
    std::vector<std::string> progress;
    const char* normalLine;
  };
  const Case cases[] = {
      {"TMAP, NORM at the first probe", true, 6, true,
       Gbk({"顶点 OK", "面 OK", "贴图坐标 OK", "TMAP OK", "法向量1 OK", "1"}), "vn 0 0 1"},
      {"no TMAP, NORM", false, 0, true, Gbk({"顶点 OK", "面 OK", "贴图坐标 OK", "法向量1 OK", "1"}), "vn 0 0 1"},
      {"TMAP, NORM at the second probe", true, 13, true,
       Gbk({"顶点 OK", "面 OK", "贴图坐标 OK", "TMAP OK", "法向量2 OK", "1"}), "vn 0 0 1"},
      {"TMAP, no NORM", true, 6, false, Gbk({"顶点 OK", "面 OK", "贴图坐标 OK", "TMAP OK", "1"}), "vn 0 0 0"},
      {"no TMAP, no NORM", false, 0, false, Gbk({"顶点 OK", "面 OK", "贴图坐标 OK", "1"}), "vn 0 0 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MeshSpec mesh = base;
    mesh.tmap = c.tmap;
    mesh.tmapPayload = fixture::patternBytes(c.payload, 5);
    mesh.normTag = c.normTag;
    // Without its tag the mesh carries no normals, yet three "vn 0 0 0" lines are expected, one
    // for each vertex, because the faces still refer to normals by vertex number.
    if (!c.normTag) mesh.normals.clear();
    ArchiveBytes a;
    AddMesh(a, mesh, "probe");
    const Exported out = Export(a, "export_probes.dat");
    EXPECT_EQ(out.progress, c.progress);
    EXPECT_EQ(LinesStarting(out.text, "vn "), std::vector<std::string>(3, c.normalLine));
  }
}

TEST(ObjExport, ShiftAddsTheOffsetInSinglePrecisionToVerticesOnly) {
  MeshSpec mesh = FacesWithGroups({0});
  // 16777215 is 2^24 - 1. Above 2^24 singles are two apart, so adding 10 lands halfway between
  // 16777224 and 16777226 and rounds to the one with the even significand, 16777224.
  mesh.vertices = {{1, 2, 3}, {16777215, 0.1f, 1}, {-1, 0, 0}};
  mesh.uvs = {{0.5f, 0.25f}};
  // Offset (10, 20, 30) in tool order lies stored as (10, 30, 20).
  ArchiveBytes a;
  AddMesh(a, mesh, "shifted", {10, 30, 20});
  // Both runs use the same archive and differ in the flag alone, so a difference between the texts
  // comes from the shift.
  const Exported plain = Export(a, "export_shift.dat", false);
  const Exported shifted = Export(a, "export_shift.dat", true);
  EXPECT_EQ(LinesStarting(plain.text, "v "),
            (std::vector<std::string>{"v 1 3 2", "v 16777215 1 0.100000001490116", "v -1 0 0"}));
  // In single precision 16777215 + 10 rounds to 16777224 and 0.1f + 30 to
  // 30.1000003814697; sums in double would give 16777225 and 30.1000000014901.
  EXPECT_EQ(LinesStarting(shifted.text, "v "),
            (std::vector<std::string>{"v 11 23 32", "v 16777224 21 30.1000003814697", "v 9 20 30"}));
  // Moving a mesh changes neither its texture coordinates nor its directions, so these lines must
  // be identical in both runs.
  EXPECT_EQ(LinesStarting(shifted.text, "vt "), LinesStarting(plain.text, "vt "));
  EXPECT_EQ(LinesStarting(shifted.text, "vn "), LinesStarting(plain.text, "vn "));
}

TEST(ObjExport, QuietNanAndInfinitiesAreWrittenAsWords) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MeshSpec mesh = FacesWithGroups({0});
  mesh.vertices = {{nan, inf, -inf}, {0, 0, 0}, {0, 0, 0}};
  // The second component is written negated, so INF comes out as -INF, and a zero must come out as
  // "0" without a minus sign.
  mesh.uvs = {{inf, inf}, {0.25f, 0}, {0.25f, -0.5f}};
  mesh.normals = {{-inf, nan, 0}, {0, 1, 0}, {0, 1, 0}};
  ArchiveBytes a;
  AddMesh(a, mesh, "odd", {1, 1, 1});
  // The offset 1, 1, 1 leaves NaN and the infinities as they are, so the same words are expected
  // with and without the shift.
  for (bool correct : {false, true}) {
    SCOPED_TRACE(correct);
    const Exported out = Export(a, "export_words.dat", correct);
    // Only the first v line is compared, since the shift turns the zeros of the other two vertices
    // into ones.
    EXPECT_EQ(LinesStarting(out.text, "v ")[0], "v NAN -INF INF");
    EXPECT_EQ(LinesStarting(out.text, "vt "), (std::vector<std::string>{"vt INF -INF", "vt 0.25 0", "vt 0.25 0.5"}));
    EXPECT_EQ(LinesStarting(out.text, "vn ")[0], "vn -INF 0 NAN");
  }
}

TEST(ObjExport, LineBreaksInANameBecomeUnderscores) {
  ArchiveBytes a;
  // Each CR and each LF is replaced by itself, so the CR LF at the end turns into two underscores.
  AddMesh(a, FacesWithGroups({0}), "a\rb\nc\r\n");
  const std::string path = fixture::fixturePath("export_name.dat");
  a.writeTo(path);
  const std::string out = fixture::fixturePath("export_name.obj");
  ExportObjToFile(path, ScanFile(path).meshes, false, out);
  // The window's memo (CheckBox1) loads the file's lines: the group line stays one line.
  TStringList lines;
  lines.LoadFromFile(out);
  // Three vertices, one texture coordinate and three normals, each block with a count line, make
  // ten lines. The group line, s line, face and closing "g" follow, so the name stands at index
  // 10.
  ASSERT_EQ(lines.Count(), 14);
  EXPECT_EQ(lines[10], "g a_b_c__");
  EXPECT_EQ(lines.Text(), ReadText(out));
}

namespace {

// Whether every byte of the text belongs to a well-formed UTF-8 sequence.
bool IsUtf8(const std::string& text) {
  std::vector<std::uint32_t> codePoints;
  return DecodeUtf8(text, codePoints);
}

}  // namespace

// With UTF-8 names the count comments are UTF-8 too: the whole file is, so
// that a reader that takes it as UTF-8 refuses none of it.
TEST(ObjExport, ObjectLinesAndUtf8NamesChangeOnlyTheNameAndCommentLines) {
  // 机身 in GBK; a name with a line break and a byte that no GBK text holds.
  const std::string body = "\xBB\xFA\xC9\xED", odd = "a\rb\xFF";
  ArchiveBytes a;
  AddMesh(a, WorkedExampleWing(), body);
  AddMesh(a, FacesWithGroups({0, 1}), odd);
  // The text with default options is the baseline, and the expected text of each case is made from
  // it by edits.
  const std::string plain = Export(a, "export_names.dat").text;
  struct Case {
    ObjOptions names;
    std::string first, second;  // the names as written
  };
  // The flags are objects and then UTF-8 names. Without the second, names keep their bytes, apart
  // from line breaks. With it, 机身 is converted, and the byte FF, which cannot be decoded, becomes
  // EF BF BD, the replacement character U+FFFD.
  const Case cases[] = {{{false, false}, body, "a_b\xFF"},
                        {{true, false}, body, "a_b\xFF"},
                        {{false, true}, "\xE6\x9C\xBA\xE8\xBA\xAB", "a_b\xEF\xBF\xBD"},
                        {{true, true}, "\xE6\x9C\xBA\xE8\xBA\xAB", "a_b\xEF\xBF\xBD"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.names.objects) + std::to_string(c.names.utf8Names));
    const std::string text = Export(a, "export_names.dat", false, c.names).text;
    // Each mesh starts with its "o" line (before its first "v"), and both of
    // its name lines carry the name as written; every other line is as before.
    std::string expected = plain;
    // Replaces the first match only. A failed ASSERT leaves just this lambda, so the test goes on
    // and the final comparison fails as well.
    auto replace = [&](const std::string& from, const std::string& to) {
      const std::size_t at = expected.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      expected.replace(at, from.size(), to);
    };
    replace("g " + body + "\r\n", "g " + c.first + "\r\n");
    replace("g a_b\xFF\r\n", "g " + c.second + "\r\n");
    // The count between the two parts of a comment is left alone, so the fixed words on either
    // side of it are replaced separately, in both meshes.
    if (c.names.utf8Names)
      for (const char* comment : {"# 共 ", " 个顶点", " 个贴图坐标", " 个法向量"})
        for (std::size_t at = 0; (at = expected.find(Utf8ToGbk(comment), at)) != std::string::npos;)
          expected.replace(at, Utf8ToGbk(comment).size(), comment);
    if (c.names.objects) {
      expected.insert(0, "o " + c.first + "\r\n");
      // A closing "g" followed directly by a vertex occurs only where the second mesh begins, so
      // this is where its o line goes. The first mesh's o line simply opens the file.
      replace("\r\ng\r\nv ", "\r\ng\r\no " + c.second + "\r\nv ");
    }
    EXPECT_EQ(text, expected);
    // With GBK names the GBK count comments already keep the file from being valid UTF-8, so the
    // answer must match the flag in both directions.
    EXPECT_EQ(IsUtf8(text), c.names.utf8Names);
  }
  EXPECT_EQ(plain.find("\r\no "), std::string::npos);
}

TEST(ObjExport, TablesGrowBeyondTheOldCapacitiesAndTheBufferIsStreamed) {
  // 60,000 unshared vertices and 20,000 faces: more than one buffer of text.
  std::vector<V3> corners, normals;
  std::vector<std::array<std::uint16_t, 3>> faceUvs;
  std::vector<std::uint8_t> groups;
  // Three corners for each of 20,000 faces give 60,000 vertices, which still fit the 16-bit
  // indices of a face.
  for (int f = 0; f < 20000; ++f) {
    for (int c = 0; c < 3; ++c) {
      corners.push_back({f * 0.25f, static_cast<float>(c), -1.5f});
      normals.push_back({0, 1, 0});
    }
    faceUvs.push_back({0, 1, 2});
    // Dividing by 1000 gives the groups 0 to 19 in runs, hence twenty s lines, the last of them "s
    // 20".
    groups.push_back(static_cast<std::uint8_t>(f / 1000));
  }
  ArchiveBytes a;
  AddMesh(a, fixture::unweldedMesh(corners, normals, faceUvs, groups, {{0, 0}, {1, 0}, {0, 1}}), "big");
  const std::string path = fixture::fixturePath("export_big.dat");
  a.writeTo(path);
  const MeshScan scan = ScanFile(path);
  File file = File::Open(path, File::Mode::Read);
  std::string text;
  std::size_t pieces = 0, largest = 0;
  const ExportSummary summary = WriteObj(file, scan.meshes, false, [&](const char* d, std::size_t n) {
    // The piece is copied at once, and its size noted, to check that the text arrives in several
    // pieces, none larger than the output buffer.
    text.append(d, n);
    ++pieces;
    largest = std::max(largest, n);
  });
  EXPECT_GE(pieces, 3u);
  EXPECT_LE(largest, OBJ_OUTPUT_BUFFER_SIZE);
  EXPECT_EQ(summary.bytes, static_cast<std::int64_t>(text.size()));
  const std::vector<std::string> lines = SplitCrlf(text);
  // In file order: vertices and count line, three texture coordinates and count line, normals and
  // count line, group line, twenty s lines, the faces, and the closing "g".
  ASSERT_EQ(lines.size(), 60000u + 1 + 3 + 1 + 60000 + 1 + 1 + 20 + 20000 + 1);
  EXPECT_EQ(lines[59999], "v 4999.75 -1.5 2");
  EXPECT_EQ(LinesStarting(text, "s ").back(), "s 20");
  // The last line is the closing "g", so the last face is the one before it. Its local corners
  // 59997 to 59999 are written one higher.
  EXPECT_EQ(lines[lines.size() - 2], "f 59998/1/59998 59999/2/59999 60000/3/60000");
}

TEST(ObjExport, FailuresLeaveAnExistingFileUntouched) {
  const float snan = std::numeric_limits<float>::signaling_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* label;
    MeshSpec mesh;
    V3 stored;  // offset, stored order
    bool correct;
    std::string message;
  };
  // Starts from a fresh, valid one-face mesh and applies a single change, so that each case holds
  // exactly one fault.
  auto with = [](auto change) {
    MeshSpec m = FacesWithGroups({0});
    change(m);
    return m;
  };
  const std::string unreadable = Format(model_msg::kMeshUnreadable, "bad");
  // Each fault sits in a different table or in the shift. FLT_MAX plus FLT_MAX leaves the range of
  // a single, and INF plus -INF has no defined result. The last case takes away one normal, so the
  // tables no longer match the vertex count, and the message names the mesh.
  std::vector<Case> cases = {
      {"signalling NaN in a vertex", with([&](MeshSpec& m) { m.vertices[2][1] = snan; }), {}, false, msg::kInvalidOp},
      {"signalling NaN in a vertex, shifted", with([&](MeshSpec& m) { m.vertices[0][0] = snan; }), {}, true,
       msg::kInvalidOp},
      {"signalling NaN in u", with([&](MeshSpec& m) { m.uvs[0][0] = snan; }), {}, false, msg::kInvalidOp},
      {"signalling NaN in w", with([&](MeshSpec& m) { m.uvs[0][1] = snan; }), {}, false, msg::kInvalidOp},
      {"signalling NaN in a normal", with([&](MeshSpec& m) { m.normals[1][2] = snan; }), {}, false,
       msg::kInvalidOp},
      {"shift beyond the single range", with([&](MeshSpec& m) { m.vertices[1][0] = FLT_MAX; }), {FLT_MAX, 0, 0},
       true, msg::kOverflow},
      {"shift of INF by -INF", with([&](MeshSpec& m) { m.vertices[1][1] = inf; }), {0, -inf, 0}, true,
       msg::kInvalidOp},
      {"counts past the chunk", with([&](MeshSpec& m) { m.normals.pop_back(); }), {}, false, unreadable},
  };
  const std::string out = fixture::fixturePath("failing.obj");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ArchiveBytes a;
    // A valid mesh goes first, so the failure comes when part of the output has already been made.
    AddMesh(a, WorkedExampleWing(), "good");
    AddMesh(a, c.mesh, "bad", c.stored);
    const std::string path = fixture::fixturePath("failing.dat");
    a.writeTo(path);
    // Known content in the target shows whether the failed export replaced or shortened it.
    fixture::writeFileBytes(out, {'o', 'l', 'd'});
    const MeshScan scan = ScanFile(path);
    try {
      ExportObjToFile(path, scan.meshes, c.correct, out);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(ReadText(out), "old");
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(out).parent_path()))
      files += entry.path().extension() == ".tmp";
    EXPECT_EQ(files, 0);
  }
}

TEST(ObjExport, ShiftPassesQuietNanInfinityAndTheLargestFinite) {
  MeshSpec mesh = FacesWithGroups({0});
  mesh.vertices[0][0] = std::numeric_limits<float>::quiet_NaN();
  mesh.vertices[1][0] = std::numeric_limits<float>::infinity();
  ArchiveBytes a;
  // The offset is the largest finite single. Added to 0 it stays finite and is written out, and
  // added to a quiet NaN or INF it raises no error, unlike the overflow of FLT_MAX plus FLT_MAX.
  AddMesh(a, mesh, "q", {FLT_MAX, 0, 0});
  EXPECT_EQ(LinesStarting(Export(a, "export_quiet.dat", true).text, "v "),
            (std::vector<std::string>{"v NAN 0 0", "v INF 0 0", "v 3.40282346638529E38 1 0"}));
}

TEST(ObjExport, FileErrorsNameThePath) {
  ArchiveBytes a;
  AddMesh(a, WorkedExampleWing(), "wing");
  const std::string path = fixture::fixturePath("file_errors.dat");
  a.writeTo(path);
  // The meshes come from an archive that exists. An empty list would make the exports below return
  // without opening or creating anything, and no error would appear.
  const MeshScan scan = ScanFile(path);
  const std::string noFolder = fixture::fixturePath("no_such_folder/out.obj");
  const std::string folder = fixture::fixturePath("a_folder.obj");
  // A folder stands under the output's own name, so the file cannot be put in its place. The
  // folder must still be there afterwards.
  std::filesystem::create_directories(folder);
  const std::string missing = fixture::fixturePath("missing.dat");
  EXPECT_THROW_MSG(ExportObjToFile(path, scan.meshes, false, noFolder), EFCreateError,
                   "Cannot create file " + noFolder);
  EXPECT_THROW_MSG(ExportObjToFile(path, scan.meshes, false, folder), EFCreateError, "Cannot create file " + folder);
  EXPECT_THROW_MSG(ExportObjToFile(missing, scan.meshes, false, fixture::fixturePath("x.obj")), EFOpenError,
                   "Cannot open file " + missing);
  // An archive that cannot be opened must not leave an empty output behind.
  EXPECT_FALSE(FileExists(fixture::fixturePath("x.obj")));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(ObjExport, ReplacesAFileWhenCompleteAndTouchesNothingWithoutMeshes) {
  ArchiveBytes a;
  AddMesh(a, WorkedExampleWing(), "wing");
  const std::string path = fixture::fixturePath("replace.dat");
  a.writeTo(path);
  const std::string out = fixture::fixturePath("replace.obj");
  // The old file is far longer than the new text, so a file overwritten in place without being cut
  // would show a tail of x.
  fixture::writeFileBytes(out, fixture::Bytes(100000, 'x'));
  const ExportSummary summary = ExportObjToFile(path, ScanFile(path).meshes, false, out);
  EXPECT_EQ(ReadText(out), ReadText(TESTDATA_DIR "/obj/dialect/wing.obj"));
  EXPECT_EQ(summary.bytes, static_cast<std::int64_t>(std::filesystem::file_size(out)));

  // An empty mesh list neither deletes nor writes.
  const ExportSummary none = ExportObjToFile(path, {}, false, out);
  EXPECT_EQ(none.meshes, 0);
  EXPECT_EQ(none.bytes, 0);
  EXPECT_EQ(ReadText(out), ReadText(TESTDATA_DIR "/obj/dialect/wing.obj"));
  const std::string absent = fixture::fixturePath("never.obj");
  // The archive named here does not exist either, so no error also means that an empty list
  // returns before the archive is opened.
  ExportObjToFile(fixture::fixturePath("no_archive.dat"), {}, false, absent);
  EXPECT_FALSE(FileExists(absent));
}

// A reader that other programs use must see every mesh that has faces, with
// its name and its faces. assimp's raw import (no post-processing) makes one
// vertex per face corner, so it reports 3F vertices for F faces.
TEST(ObjExport, OpensInARealObjReader) {
  const std::string assimp = "/usr/bin/assimp";
  ASSERT_TRUE(FileExists(assimp)) << "install assimp-utils (tools/setup.sh lists it)";

  std::vector<V3> corners, normals;
  std::vector<std::array<std::uint16_t, 3>> faceUvs;
  std::vector<std::uint8_t> groups;
  for (int f = 0; f < 300; ++f) {
    for (int c = 0; c < 3; ++c) {
      // Mixes negative, large and very small coordinates, so that the reader also meets numbers
      // that are awkward to parse.
      corners.push_back({f * 0.37f - 50, std::sin(f + c * 1.0f) * 1e3f, c * 1e-4f});
      normals.push_back({0.6f, 0, 0.8f});
    }
    faceUvs.push_back({static_cast<std::uint16_t>(f % 7), 1, 2});
    groups.push_back(static_cast<std::uint8_t>(f / 40));
  }
  std::vector<std::array<float, 2>> uvs;
  for (int i = 0; i < 7; ++i) uvs.push_back({i / 7.0f, 1 - i / 7.0f});
  MeshSpec withoutNormals = FacesWithGroups({4, 4});
  withoutNormals.normTag = false;
  withoutNormals.normals.clear();
  ArchiveBytes generated;
  AddMesh(generated, fixture::unweldedMesh(corners, normals, faceUvs, groups, uvs), "panel", {3, -2, 1});
  // A mesh with no tables at all stands between two others. The reader does not report it, but the
  // numbering behind it must remain right.
  AddMesh(generated, MeshSpec{}, "nothing");
  AddMesh(generated, withoutNormals, "bare");
  AddMesh(generated, WorkedExampleWing(), "\xBB\xFA\xC9\xED");

  struct Case {
    const char* label;
    ArchiveBytes archive;
    bool correct;
  };
  const Case cases[] = {{"sample", fixture::sampleArchive(), false},
                        {"sample, shifted", fixture::sampleArchive(), true},
                        {"generated", generated, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = fixture::fixturePath("reader.dat");
    c.archive.writeTo(path);
    const std::string out = fixture::fixturePath("reader.obj");
    const MeshScan scan = ScanFile(path);
    ExportObjToFile(path, scan.meshes, c.correct, out);

    // What the reader should see: the meshes that have faces, in file order.
    File file = File::Open(path, File::Mode::Read);
    std::int64_t meshes = 0, faces = 0;
    std::vector<std::string> meshLines;
    for (const MeshEntry& m : scan.meshes) {
      // The face count is read from the archive itself and not from the export, so the expectation
      // does not depend on the code under test.
      const std::int64_t f = archive::locateGeometry(file, m.geometryOffset).faceCount;
      if (f == 0) continue;
      // Rebuilds the reader's own line for a mesh. The running index counts only meshes with
      // faces, and the name is compared in its stored bytes.
      meshLines.push_back("    " + std::to_string(meshes++) + " (" + m.name + "): [" + std::to_string(3 * f) +
                          " / 0 / " + std::to_string(f) + " | triangle]");
      faces += f;
    }

    auto r = RunProgram({assimp, "info", out, "-r"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::int64_t> stats;
    std::vector<std::string> reported;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string key;
      std::int64_t value;
      // A number is read only after one of the three known keys, so other lines of the report
      // leave the table alone. A key that never appears reads as 0 below and fails the comparison.
      if (fields >> key && (key == "Meshes:" || key == "Vertices:" || key == "Faces:") && fields >> value)
        stats[key] = value;
      // Mesh lines are indented by four spaces, material properties by eight.
      if (line.size() > 4 && line.rfind("    ", 0) == 0 && std::isdigit(static_cast<unsigned char>(line[4])))
        reported.push_back(line);
    }
    EXPECT_EQ(stats["Meshes:"], meshes);
    EXPECT_EQ(stats["Faces:"], faces);
    EXPECT_EQ(stats["Vertices:"], 3 * faces);
    EXPECT_EQ(reported, meshLines);
  }
}

// ---- several threads: the run of one thread, step by step -------------------

namespace {

// What a run shows its caller, in order: each piece the sink takes, each
// progress line and mesh count, and how the run ends.
std::vector<std::string> RunLog(const std::string& path, std::span<const MeshEntry> meshes, bool correct,
                                ObjOptions options, int failingPiece) {
  // Turns a run into plain strings, so that the order of text, progress and errors can be compared
  // along with their content. failingPiece counts from 0, and -1 matches no piece.
  std::vector<std::string> log;
  ExportEvents events;
  events.progressLine = [&](const std::string& line) { log.push_back("progress " + line); };
  events.meshDone = [&](std::size_t done, std::size_t of) {
    log.push_back("done " + std::to_string(done) + "/" + std::to_string(of));
  };
  int pieces = 0;
  const ObjSink sink = [&](const char* d, std::size_t n) {
    // The failing piece throws before it is logged, so the log shows just the pieces that were
    // taken.
    if (pieces++ == failingPiece) throw EFileError("disk full");
    log.push_back("text " + std::string(d, n));
  };
  try {
    File file = File::Open(path, File::Mode::Read);
    const ExportSummary s = WriteObj(file, meshes, correct, sink, events, options);
    log.push_back("summary " + std::to_string(s.meshes) + " " + std::to_string(s.vertices) + " " +
                  std::to_string(s.uvs) + " " + std::to_string(s.faces) + " " + std::to_string(s.bytes));
  } catch (const Exception& e) {
    // The exception's type goes into the entry too, so two errors with equal messages but
    // different classes still differ.
    log.push_back(std::string("error ") + typeid(e).name() + " " + e.Message());
  }
  return log;
}

// "" when the logs are equal, else where they part (without megabytes of text).
std::string FirstDifference(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  const std::size_t n = std::min(got.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (got[i] == expected[i]) continue;
    // The four-iterator form stops at the shorter entry, so an entry that is the start of the
    // other is reported as differing at its end.
    const auto [a, b] = std::mismatch(got[i].begin(), got[i].end(), expected[i].begin(), expected[i].end());
    return "entry " + std::to_string(i) + " differs at byte " + std::to_string(a - got[i].begin()) + ": '" +
           got[i].substr(0, 60) + "' against '" + expected[i].substr(0, 60) + "'";
  }
  // The shared entries are equal at this point, so one log is the beginning of the other and only
  // the lengths can tell them apart.
  if (got.size() != expected.size())
    return std::to_string(got.size()) + " entries against " + std::to_string(expected.size());
  return "";
}

// A mesh whose blocks each make several tasks and whose faces span two
// pieces of reading: 6000 vertices and normals, 5000 texture coordinates,
// 82,000 faces. Their groups stay 1 across the first task boundary (face
// 4096), change exactly at the second (8192), and stay the same across the
// piece boundary (80,659 faces of 13 bytes in 1 MiB).
MeshSpec ManyTasksMesh() {
  MeshSpec mesh;
  for (int i = 0; i < 6000; ++i) {
    mesh.vertices.push_back({i * 0.37f - 700, std::sin(i * 0.1f) * 1e4f, i * 1e-5f});
    mesh.normals.push_back({std::cos(i * 0.01f), 0, std::sin(i * 0.01f)});
  }
  for (int i = 0; i < 5000; ++i) mesh.uvs.push_back({i / 5000.0f, 1 - i / 7.0f});
  for (int f = 0; f < 82000; ++f) {
    // The indices wrap at 6000, so faces near a multiple of 6000 join the last vertices to the
    // first ones, and each index stays in range.
    const auto v = [&](int k) { return static_cast<std::uint16_t>((f + k) % 6000); };
    // Face 8191 has group 1 and face 8192 has 2 + 1 % 3 = 3. From there the group changes at each
    // multiple of 5000. Faces 80,000 to 81,999 share 2 + 16 % 3 = 3, so the boundary at 80,659
    // falls inside one run.
    const auto group = static_cast<std::uint8_t>(f < 8192 ? 1 : 2 + (f / 5000) % 3);
    mesh.faces.push_back({v(0), v(1), v(2), static_cast<std::uint16_t>(f % 5000), 0, 1, group});
  }
  return mesh;
}

}  // namespace

// For each case the one-thread log is made first and its ending checked against the case, so the
// reference itself is known to end as intended. Only then are the logs of 2, 3 and 16 threads
// compared with it, entry by entry.
TEST(ObjExportThreads, EveryRunIsTheRunOfOneThread) {
  const float snan = std::numeric_limits<float>::signaling_NaN();
  const MeshSpec many = ManyTasksMesh();
  const auto changedMany = [&](auto change) {
    MeshSpec m = many;
    change(m);
    return m;
  };
  const auto changedLast = [](auto change) {
    MeshSpec m = FacesWithGroups({0});
    change(m);
    return m;
  };
  // Builds the entry in the same form as RunLog does for a caught exception. The two must be
  // changed together.
  const auto ending = [](const Exception& e) { return std::string("error ") + typeid(e).name() + " " + e.Message(); };
  const std::string invalid = ending(EInvalidOp());
  const std::string diskFull = ending(EFileError("disk full"));

  struct Case {
    const char* label;
    MeshSpec many;         // the second mesh, of many tasks
    MeshSpec last;         // a mesh after the five of every archive, when it has vertices
    V3 lastOffset;         // stored order
    bool correct;
    ObjOptions options;
    int failingPiece;      // the sink's piece that fails: -1 none, LAST_PIECE the last
    std::string ending;    // how the run of one thread ends: its last entry's start
  };
  // Differs from -1, which means no failure, and is replaced by a real piece number before the
  // failing run.
  constexpr int LAST_PIECE = -2;
  // Where a case holds two faults, the one that comes first in file order must be reported, even
  // if another thread meets the later one sooner. For example, a bad texture coordinate in the
  // second mesh wins over the unreadable last mesh.
  const Case cases[] = {
      {"all kinds of mesh", many, {}, {}, false, {}, -1, "summary 5 "},
      {"shifted, objects, UTF-8 names", many, {}, {}, true, {true, true}, -1, "summary 5 "},
      {"signalling NaN in a vertex of a later task", changedMany([&](MeshSpec& m) { m.vertices[5000][2] = snan; }),
       {}, {}, false, {}, -1, invalid},
      {"signalling NaN in a normal", changedMany([&](MeshSpec& m) { m.normals[4100][0] = snan; }), {}, {}, false, {},
       -1, invalid},
      {"overflow in the mesh after many tasks", many, changedLast([](MeshSpec& m) { m.vertices[1][0] = FLT_MAX; }),
       {FLT_MAX, 0, 0}, true, {}, -1, ending(EOverflow())},
      {"counts past the chunk after many tasks", many, changedLast([](MeshSpec& m) { m.normals.pop_back(); }), {},
       false, {}, -1, ending(EDataError(Format(model_msg::kMeshUnreadable, "last")))},
      {"a fault before an unreadable mesh decides", changedMany([&](MeshSpec& m) { m.uvs[4500][1] = snan; }),
       changedLast([](MeshSpec& m) { m.normals.pop_back(); }), {}, false, {}, -1, invalid},
      {"the sink fails before a later fault", many, changedLast([&](MeshSpec& m) { m.vertices[0][0] = snan; }), {},
       false, {}, 1, diskFull},
      {"a fault before the failing piece decides", changedMany([&](MeshSpec& m) { m.vertices[100][1] = snan; }), {},
       {}, false, {}, 1, invalid},
      {"the last piece fails", many, {}, {}, false, {}, LAST_PIECE, diskFull},
  };
  MeshSpec noNormals = FacesWithGroups({7, 7});
  noNormals.normTag = false;
  noNormals.normals.clear();
  const std::string path = fixture::fixturePath("export_threads.dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ArchiveBytes a;
    AddMesh(a, WorkedExampleWing(), "wing");
    AddMesh(a, c.many, "many", {10, 30, 20});
    AddMesh(a, MeshSpec{}, "nothing");
    AddMesh(a, FacesWithGroups({}), "no faces");
    AddMesh(a, noNormals, "\xBB\xFA\xC9\xED");
    // An empty last mesh means that the case has none. That is why the successful runs end with a
    // summary of five meshes.
    if (!c.last.vertices.empty()) AddMesh(a, c.last, "last", c.lastOffset);
    a.writeTo(path);
    const MeshScan scan = ScanFile(path);
    ObjOptions one = c.options;
    one.jobs = 1;
    int failingPiece = c.failingPiece;
    if (failingPiece == LAST_PIECE) {
      std::size_t bytes = 0;
      // A run without failure gives the size of the text. Five is the length of the "text " mark
      // in front of each piece.
      for (const std::string& entry : RunLog(path, scan.meshes, c.correct, one, -1))
        if (entry.rfind("text ", 0) == 0) bytes += entry.size() - 5;
      // Pieces are taken to be full buffers except perhaps the last. Subtracting one matters when
      // the text fills its buffers exactly: two full buffers end with piece 1, not 2.
      failingPiece = static_cast<int>((bytes - 1) / OBJ_OUTPUT_BUFFER_SIZE);
    }
    const std::vector<std::string> expected = RunLog(path, scan.meshes, c.correct, one, failingPiece);
    ASSERT_FALSE(expected.empty());
    // Only the start is compared, as a summary entry goes on with counts that the case does not
    // spell out.
    EXPECT_EQ(expected.back().substr(0, c.ending.size()), c.ending);
    // Covers an even and an odd number of threads, and one larger than the number of meshes in the
    // archive.
    for (int jobs : {2, 3, 16}) {
      SCOPED_TRACE(std::to_string(jobs) + " threads");
      ObjOptions several = c.options;
      several.jobs = jobs;
      EXPECT_EQ(FirstDifference(RunLog(path, scan.meshes, c.correct, several, failingPiece), expected), "");
    }
  }
}
