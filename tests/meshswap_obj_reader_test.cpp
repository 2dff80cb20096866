#include "meshswap/obj_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "platform/exceptions.h"
#include "platform/float_text.h"
#include "tests/support/expect_message.h"

namespace {

using Triple = StoredTriple;
using Index3 = std::array<std::int32_t, 3>;

// Nine vertices, texture coordinates and normals, so that faces have
// something to name: vertex k is (k, 0, 0), coordinate k (k, 0), normal k
// (0, k, 0), k = 1 … 9.
std::string NineOfEach() {
  std::string text;
  for (int k = 1; k <= 9; ++k) text += "v " + std::to_string(k) + " 0 0\n";
  for (int k = 1; k <= 9; ++k) text += "vt " + std::to_string(k) + " 0\n";
  for (int k = 1; k <= 9; ++k) text += "vn 0 " + std::to_string(k) + " 0\n";
  return text;
}

std::string Repeat(const std::string& line, int times) {
  std::string text;
  text.reserve(line.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

}  // namespace

TEST(ObjReader, ReadsTheLinesItKnowsIntoStoredOrder) {
  struct Case {
    const char* line;
    std::vector<Triple> vertices;
    std::vector<StoredUv> uvs;
    std::vector<Triple> normals;
  };
  const Case cases[] = {
      {"v 1 2 3", {{1, 3, 2}}, {}, {}},
      {"v   1  2   3  ", {{1, 3, 2}}, {}, {}},
      {"v\t1\t2 \t 3", {{1, 3, 2}}, {}, {}},  // a tab separates like a space
      {"v 1 2 3 4 junk", {{1, 3, 2}}, {}, {}},
      {"Zv Z1 ZZ2 3", {{1, 3, 2}}, {}, {}},  // capital Z before a token is white space
      {"vZ 1 2 3", {}, {}, {}},
      {"v +1 1e1 -.5E-1", {{1, -0.05f, 10}}, {}, {}},
      {"v 0.100000001490116 1.12589990684262E15 9.99999974737875E-6", {{0.1f, 1e-5f, 0x1p50f}}, {}, {}},
      {"v 1\t\tZ2 Z\tZ3", {{1, 3, 2}}, {}, {}},
      {"v 1.5e3 2E+1 -0", {{1500, -0.0f, 20}}, {}, {}},
      {"vt .5 5.", {}, {{0.5f, -5}}, {}},
      {"v 3.4028235e38 -3.40282356e38 0", {{3.4028235e38f, 0, -3.4028235e38f}}, {}, {}},
      {"vt 0.25 0.75", {}, {{0.25f, -0.75f}}, {}},
      {"vt 0.25 -0.5 7", {}, {{0.25f, 0.5f}}, {}},
      {"vn 0 1 0", {}, {}, {{0, 0, 1}}},
      {"V 1 2 3", {}, {}, {}},
      {"vx 1 2 3", {}, {}, {}},
      {"'v' 1 2 3", {}, {}, {}},
      {"# v 1 2 3", {}, {}, {}},
      {"g v 1 2 3", {}, {}, {}},
  };
  ObjTables t;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ReadObjText(c.line, t);
    EXPECT_EQ(t.VertexTable, c.vertices);
    EXPECT_EQ(t.UvTable, c.uvs);
    EXPECT_EQ(t.NormalTable, c.normals);
    EXPECT_EQ(t.objNormalCount, static_cast<std::int32_t>(c.normals.size()));
  }
  // A zero byte ends the line's text; the next line is read as usual.
  ReadObjText(std::string("v 1 2 3\0 4\nv 5 6 7", 18), t);
  EXPECT_EQ(t.VertexTable, (std::vector<Triple>{{1, 3, 2}, {5, 7, 6}}));
}

TEST(ObjReader, RefusesLinesWithTheRunTimeLibrarysMessages) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case conversions[] = {
      {"v inf 0 0", "'inf' is not a valid floating point value"},
      {"v 0 NAN 0", "'NAN' is not a valid floating point value"},
      {"v 0 0 -INF", "'-INF' is not a valid floating point value"},
      {"v 1,5 0 0", "'1,5' is not a valid floating point value"},  // '.' whatever the locale
      {"v 1.5Z 0 0", "'1.5Z' is not a valid floating point value"},
      {"v 0x10 0 0", "'0x10' is not a valid floating point value"},
      {"v 1e 0 0", "'1e' is not a valid floating point value"},
      {"vt 0 'a b'", "''a b'' is not a valid floating point value"},
      {"v 1e999 0 0", "'1e999' is not a valid floating point value"},
      {"v 1'2 3' 4 5", "'1'2 3'' is not a valid floating point value"},  // a quoted stretch does not split
      {"v 1 2 3'", "'3'' is not a valid floating point value"},
      {"s OFF", "'OFF' is not a valid integer value"},
      {"s 1.0", "'1.0' is not a valid integer value"},
  };
  ObjTables t;
  for (const auto& c : conversions) {
    SCOPED_TRACE(c.line);
    EXPECT_THROW_MSG(ReadObjText(c.line, t), EConvertError, c.message);
  }
  const Case missing[] = {
      {"   ", "List index out of bounds (0)"},  {"\t \t", "List index out of bounds (0)"},
      {"v 1 2", "List index out of bounds (3)"}, {"vn", "List index out of bounds (1)"},
      {"vt 1", "List index out of bounds (2)"},  {"s", "List index out of bounds (1)"},
  };
  for (const auto& c : missing) {
    SCOPED_TRACE(c.line);
    EXPECT_THROW_MSG(ReadObjText(c.line, t), EListError, c.message);
  }
  // Beyond the single range the store overflows, as the floating-point unit says.
  EXPECT_THROW_MSG(ReadObjText("v 1e39 0 0", t), EOverflow, "Floating point overflow");
  EXPECT_THROW_MSG(ReadObjText("vt 0 3.5e38", t), EOverflow, "Floating point overflow");
}

TEST(ObjReader, ReadsFaceCorners) {
  struct Case {
    const char* line;
    std::vector<Index3> vertices, uvs, normals;  // per triangle
  };
  const Case cases[] = {
      {"f 1/1/1 2/2/2 3/3/3", {{0, 1, 2}}, {{0, 1, 2}}, {{0, 1, 2}}},
      {"f 4/7 5/8 6/9", {{3, 4, 5}}, {{6, 7, 8}}, {{3, 4, 5}}},  // normal by vertex number
      {"f 1/2/3 4/5/6 7/8/9", {{0, 3, 6}}, {{1, 4, 7}}, {{2, 5, 8}}},
      {"f\t1/1\t2/2 \t3/3", {{0, 1, 2}}, {{0, 1, 2}}, {{0, 1, 2}}},
      {"f z1/zz2/z3 +2/2 3/3/1/9", {{0, 1, 2}}, {{1, 1, 2}}, {{2, 1, 0}}},
      {"f -1/-1/-1 -2/-2 -9/-9", {{8, 7, 0}}, {{8, 7, 0}}, {{8, 7, 0}}},
      {"f 1/1 2/2 3/3 4/4", {{0, 1, 2}, {0, 2, 3}}, {{0, 1, 2}, {0, 2, 3}}, {{0, 1, 2}, {0, 2, 3}}},
      {"f 5/1 6/2 7/3 8/4 9/5", {{4, 5, 6}, {4, 6, 7}, {4, 7, 8}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}},
       {{4, 5, 6}, {4, 6, 7}, {4, 7, 8}}},
  };
  ObjTables t;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ReadObjText(NineOfEach() + c.line, t);
    ASSERT_EQ(t.FaceTable.size(), c.vertices.size());
    for (std::size_t i = 0; i < c.vertices.size(); ++i) {
      EXPECT_EQ(t.FaceTable[i].vertexIndex, c.vertices[i]);
      EXPECT_EQ(t.FaceTable[i].uvIndex, c.uvs[i]);
      EXPECT_EQ(t.FaceTable[i].normalIndex, c.normals[i]);
    }
    EXPECT_EQ(t.NormalTable.size(), 9u);  // no geometric normal was needed
  }
}

TEST(ObjReader, RefusesFacesItCannotBuild) {
  struct Case {
    const char* line;  // line 28, after the nine of each
    const char* message;
  };
  const Case listErrors[] = {
      {"f 1 2 3", "List index out of bounds (1)"},
      {"f 1/1 2/2", "List index out of bounds (3)"},
      {"f / 2/2 3/3", "List index out of bounds (0)"},
      {"f 1/ 2/2 3/3", "List index out of bounds (1)"},
      {"f", "List index out of bounds (1)"},
  };
  ObjTables t;
  for (const auto& c : listErrors) {
    SCOPED_TRACE(c.line);
    EXPECT_THROW_MSG(ReadObjText(NineOfEach() + c.line, t), EListError, c.message);
    EXPECT_EQ(t.lineNumber, 28);
  }
  EXPECT_THROW_MSG(ReadObjText(NineOfEach() + std::string("f 1/1/1\0 2/2 3/3", 16), t), EListError,
                   "List index out of bounds (2)");  // a zero byte ends the line's text
  const Case conversions[] = {
      {"f 1/1 2/2 3/x", "'x' is not a valid integer value"},
      {"f 1/1/a 2/2 3/3", "'a' is not a valid integer value"},
      {"f 1/1 2/2 3/3 #", "'#' is not a valid integer value"},
      {"f 1.0/1 2/2 3/3", "'1.0' is not a valid integer value"},
      {"f 1/1 2/2 3/3'", "'3'' is not a valid integer value"},
      {"f 1/1 2/2 '3/3'", "''3/3'' is not a valid integer value"},
  };
  for (const auto& c : conversions) {
    SCOPED_TRACE(c.line);
    EXPECT_THROW_MSG(ReadObjText(NineOfEach() + c.line, t), EConvertError, c.message);
  }
  const Case refusals[] = {
      {"f 1//4 2//5 3//6",
       "Line 28 of the OBJ file: the face corner '1//4' has no texture coordinate (vertex//normal); every corner "
       "needs one"},
      {"f 1/1 2/z/2 3/3",
       "Line 28 of the OBJ file: the face corner '2/z/2' has no texture coordinate (vertex//normal); every corner "
       "needs one"},
      {"f 10/1 2/2 3/3", "Line 28 of the OBJ file: a face names vertex 10, but the file has 9"},
      {"f 1/1 2/10 3/3", "Line 28 of the OBJ file: a face names texture coordinate 10, but the file has 9"},
      {"f 1/1 2/2 3/3/10", "Line 28 of the OBJ file: a face names normal 10, but the file has 9"},
      {"f 1/1 2/2 3/3 4/4 10/5", "Line 28 of the OBJ file: a face names vertex 10, but the file has 9"},
      {"f 0/1 2/2 3/3", "Line 28 of the OBJ file: a face names vertex 0; the numbers start at 1"},
      {"f 1/1 -10/2 3/3", "Line 28 of the OBJ file: a face names vertex -10, but only 9 come before that line"},
      {"f 1/-10 2/2 3/3", "Line 28 of the OBJ file: a face names texture coordinate -10, but only 9 come before "
                          "that line"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.line);
    EXPECT_THROW_MSG(ReadObjText(NineOfEach() + c.line, t), EDataError, c.message);
  }
}

TEST(ObjReader, NumbersCountOverTheWholeFile) {
  ObjTables t;
  // A face may name vertices that come after it.
  ReadObjText("vt 0 0\nf 1/1 2/1 3/1\nv 1 0 0\nv 0 1 0\nv 0 0 1\n", t);
  EXPECT_EQ(t.FaceTable[0].vertexIndex, (Index3{0, 1, 2}));
  EXPECT_THROW_MSG(ReadObjText("vt 0 0\nf 1/1 2/1 3/1\nv 1 0 0\nv 0 1 0\n\n", t), EDataError,
                   "Line 2 of the OBJ file: a face names vertex 3, but the file has 2");
  // A negative number counts back from what has been read so far.
  ReadObjText("v 1 0 0\nv 2 0 0\nv 3 0 0\nvt 0 0\nf -3/1 -2/1 -1/1\nv 4 0 0\nf -3/1 -2/1 -1/1\n", t);
  EXPECT_EQ(t.FaceTable[0].vertexIndex, (Index3{0, 1, 2}));
  EXPECT_EQ(t.FaceTable[1].vertexIndex, (Index3{1, 2, 3}));
}

TEST(ObjReader, SmoothingGroupsStartAtZeroEveryRead) {
  ObjTables t;
  ReadObjText("v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\ns 3\nf 1/1 1/1 1/1 1/1\ns off\nf 1/1 1/1 1/1\ns 300\nf 1/1 1/1 1/1\ns 7",
              t);
  EXPECT_EQ(t.GroupTable, (std::vector<std::int32_t>{0, 3, 3, 0, 300}));
  EXPECT_EQ(t.currentGroup, 7);
  ReadObjText("v 0 0 0\nvt 0 0\nf 1/1 1/1 1/1\n", t);
  EXPECT_EQ(t.GroupTable, (std::vector<std::int32_t>{0}));
}

TEST(ObjReader, CornersWithoutANormalNumberGetOne) {
  ObjTables t;
  // Fewer normals than vertices: corners 1 and 2 take the normal at their
  // vertex number, corner 3 the geometric normal, which comes after the
  // file's normals. Normals listed after the face count too.
  ReadObjText("v 0 0 0\nv 2 0 0\nv 0 3 0\nvt 0 0\nf 1/1 2/1 3/1\nf 3/1 2/1 1/1/2\nvn 0 0 -1\nvn 1 0 0\n", t);
  EXPECT_EQ(t.objNormalCount, 2);
  ASSERT_EQ(t.NormalTable.size(), 4u);
  EXPECT_EQ(t.FaceTable[0].normalIndex, (Index3{0, 1, 2}));
  EXPECT_EQ(t.FaceTable[1].normalIndex, (Index3{3, 1, 1}));
  // (b - a) x (c - a) in the file's axes is +Z for the first face and -Z
  // for the second, stored as (x, z, y).
  EXPECT_EQ(t.NormalTable[2], (Triple{0, 1, 0}));
  EXPECT_EQ(t.NormalTable[3], (Triple{0, -1, 0}));

  // Unit length whatever the size; zero for a face without area.
  ReadObjText("v 0 0 0\nv 0 0 3\nv 4 0 0\nv 8 0 0\nvt 0 0\nf 1/1 2/1 3/1\nf 1/1 3/1 4/1\n", t);
  ASSERT_EQ(t.NormalTable.size(), 2u);
  EXPECT_EQ(t.NormalTable[0], (Triple{0, 0, 1}));
  EXPECT_EQ(t.NormalTable[1], (Triple{0, 0, 0}));
}

TEST(ObjReader, RefusesMoreThanOneMeshHolds) {
  ObjTables t;
  const std::string start = "v 0 0 0\nvt 0 0\n";
  ReadObjText(start + Repeat("f 1/1 1/1 1/1\n", OBJ_FACE_LIMIT), t);
  EXPECT_EQ(t.objFaceCount(), OBJ_FACE_LIMIT);
  EXPECT_THROW_MSG(ReadObjText(start + Repeat("f 1/1 1/1 1/1\n", OBJ_FACE_LIMIT + 1), t), EDataError,
                   "Line 21848 of the OBJ file: more than 21845 triangles; one mesh holds at most that many (3 "
                   "vertices each, numbered in 16 bits)");
  // A polygon's fan counts triangle by triangle.
  EXPECT_THROW_MSG(ReadObjText(start + Repeat("f 1/1 1/1 1/1\n", OBJ_FACE_LIMIT - 1) + "f 1/1 1/1 1/1 1/1\n", t),
                   EDataError,
                   "Line 21847 of the OBJ file: more than 21845 triangles; one mesh holds at most that many (3 "
                   "vertices each, numbered in 16 bits)");

  ReadObjText(Repeat("vt 0.5 0.5\n", OBJ_UV_LIMIT), t);
  EXPECT_EQ(t.objUvCount(), OBJ_UV_LIMIT);
  EXPECT_THROW_MSG(ReadObjText(Repeat("vt 0.5 0.5\n", OBJ_UV_LIMIT + 1), t), EDataError,
                   "Line 65537 of the OBJ file: more than 65536 texture coordinates; one mesh holds at most that "
                   "many");

  // Vertices and normals are not numbered in the archive, but so many of
  // them would only fill the memory.
  ReadObjText(Repeat("v 1 2 3\n", OBJ_VERTEX_LIMIT) + Repeat("vn 0 0 1\n", OBJ_VERTEX_LIMIT), t);
  EXPECT_EQ(t.objVertexCount(), OBJ_VERTEX_LIMIT);
  EXPECT_EQ(t.objNormalCount, OBJ_VERTEX_LIMIT);
  EXPECT_THROW_MSG(ReadObjText(Repeat("v 1 2 3\n", OBJ_VERTEX_LIMIT + 1), t), EDataError,
                   "Line 1048577 of the OBJ file: more than 1048576 vertices; that is far beyond what one mesh can "
                   "use");
  EXPECT_THROW_MSG(ReadObjText(Repeat("vn 0 0 1\n", OBJ_VERTEX_LIMIT + 1), t), EDataError,
                   "Line 1048577 of the OBJ file: more than 1048576 normals; that is far beyond what one mesh can "
                   "use");
}

TEST(ObjReader, CountsLinesByEveryLineEnd) {
  ObjTables t;
  // CR, LF and CR LF each end a line; empty lines are skipped but counted.
  EXPECT_THROW_MSG(ReadObjText("v 1 2 3\rv 4 5 6\r\n\nv 7 8 9\n\r\nf 1/1 2/2 3/3", t), EDataError,
                   "Line 6 of the OBJ file: a face names texture coordinate 1, but the file has 0");
  ReadObjText("v 1 2 3\rv 4 5 6\r\n\nv 7 8 9\n\r\n", t);
  EXPECT_EQ(t.objVertexCount(), 3);
}

TEST(ObjReader, StreamsLinesUpToTheLineLimit) {
  ObjTables t;
  EXPECT_THROW_MSG(ReadObjFile(fixture::fixturePath("absent.obj"), t), EFOpenError,
                   "Cannot open file " + fixture::fixturePath("absent.obj"));

  // A CR LF split by the end of the read buffer is one line end; a line
  // longer than the buffer is read whole.
  std::string text = "v 1 2 3\r\n# ";
  text += std::string(OBJ_READ_BLOCK - 1 - text.size(), 'c') + "\r\n";
  ASSERT_EQ(text[OBJ_READ_BLOCK - 1], '\r');  // the CR ends the first block, the LF starts the second
  text += "g " + std::string(3 * OBJ_READ_BLOCK, 'n') + "\r\nv 4 5 6\r\nf 1/1 2/1 3/1\r\n";
  const std::string path = fixture::fixturePath("streamed.obj");
  fixture::writeFileBytes(path, fixture::Bytes(text.begin(), text.end()));
  EXPECT_THROW_MSG(ReadObjFile(path, t), EDataError,
                   "Line 5 of the OBJ file: a face names texture coordinate 1, but the file has 0");
  EXPECT_EQ(t.VertexTable, (std::vector<Triple>{{1, 3, 2}, {4, 6, 5}}));

  // A line of OBJ_LINE_LIMIT bytes is read; one byte more is refused, in a
  // file (whose buffer stops growing there) as in memory.
  for (std::size_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    const std::string longest = "v 1 2 3\n# " + std::string(OBJ_LINE_LIMIT - 2 + extra, 'c') + "\nv 4 5 6\n";
    fixture::writeFileBytes(path, fixture::Bytes(longest.begin(), longest.end()));
    if (extra == 0) {
      ReadObjFile(path, t);
      EXPECT_EQ(t.objVertexCount(), 2);
      ReadObjText(longest, t);
      EXPECT_EQ(t.objVertexCount(), 2);
    } else {
      const std::string refusal = "Line 2 of the OBJ file is longer than 4194304 bytes";
      EXPECT_THROW_MSG(ReadObjFile(path, t), EDataError, refusal);
      EXPECT_THROW_MSG(ReadObjText(longest, t), EDataError, refusal);
    }
  }
}

TEST(ObjReader, ReadsTheExportersDialectBackToItsNumbers) {
  ObjTables t;
  ReadObjFile(TESTDATA_DIR "/obj/dialect/wing.obj", t);
  EXPECT_EQ(t.VertexTable, (std::vector<Triple>{{1, 2, 3}, {0.5f, 0, -1}, {0.1f, 4, 5}}));
  EXPECT_EQ(t.UvTable, (std::vector<StoredUv>{{0, 0}, {1, 0.25f}, {0.5f, 1}}));
  EXPECT_EQ(t.NormalTable, (std::vector<Triple>{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}));
  ASSERT_EQ(t.objFaceCount(), 1);
  EXPECT_EQ(t.FaceTable[0].vertexIndex, (Index3{0, 1, 2}));
  EXPECT_EQ(t.FaceTable[0].uvIndex, (Index3{0, 1, 2}));
  EXPECT_EQ(t.FaceTable[0].normalIndex, (Index3{0, 1, 2}));
  EXPECT_EQ(t.GroupTable, (std::vector<std::int32_t>{1}));  // stored group 0, written "s 1"
}

// Numbers are read 8 bytes at a time where the text goes on after them, and
// by the whole rules near its end: a line must read the same, into the
// tables or into the same refusal, at the end of a text and inside one.
TEST(ObjReader, ReadsALineTheSameAtTheEndOfTheTextAndInside) {
  const char* const lines[] = {
      "v 1 2 3",
      "v -127.107513427734 -81.7982788085938 83.9756317138672",
      "vn 0.0680927932262421 -0.000123456789012345 9.99999974737875E-6",
      "vt 0.978630900382996 -0.253647238016129",
      "v +1 1e1 -.5E-1",
      "v 12345678.5 1234567.12345678901234 0.18446744073709551617e20",
      "v 9007199254740993 1e-23 1e00001",
      "v 3.4028235e38 -3.40282356e38 1.401298464324817e-45",
      "v 1\t\tZ2 Z\tZ3 4",
      "v 1 2 3 ",
      "v  1 2 3",
      "v 1 2 3 4",
      "vt 1 2 3",
      "vn 1 2 3\0",
      "v 1 2\t3",
      "v 1x2 3",
      "vt 0.5/0.5",
      "vt 0 3.5e38",
      "v 1 1e39 -1e39",
      "v 1e39 0 0",
      "v 1.5Z 0 0",
      "v 1e 0 0",
      "v 1e+ 0 0",
      "v 1.5.5 0 0",
      "v 1e999 0 0",
      "v 1'2 3' 4 5",
      "v 0x10 0 0",
      "v 2 3",
      "f 1/1/1 2/2/2 3/3/3",
      "f 1/2/3 4/5/6 7/8/9 -1/-1/-1",
      "f 1/1 2/2 3/x",
      "f 1/1/a 2/2 3/3",
      "f 2147483648/1 2/2 3/3",
      "f -2147483649/1 2/2 3/3",
      "f 12345678/1 2/2 3/3",
      "f 1//4 2//5 3//6",
      "f 1/1 2/2",
      "s 12345678",
  };
  std::vector<std::string> texts(std::begin(lines), std::end(lines));
  texts.push_back("v 1." + std::string(OBJ_LINE_LIMIT, '0') + " 2 3");  // longer than a line may be
  const std::string rest = "\n# " + std::string(64, '7') + "\n";
  // The refusal's message, or the tables.
  const auto outcome = [](const std::string& text, ObjTables& t) {
    try {
      ReadObjText(text, t);
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string();
  };
  for (const std::string& line : texts) {
    SCOPED_TRACE(line.substr(0, 80));
    ObjTables atEnd, inside;
    const std::string message = outcome(NineOfEach() + line, atEnd);
    EXPECT_EQ(outcome(NineOfEach() + line + rest, inside), message);
    if (!message.empty()) continue;
    EXPECT_EQ(inside.VertexTable, atEnd.VertexTable);
    EXPECT_EQ(inside.UvTable, atEnd.UvTable);
    EXPECT_EQ(inside.NormalTable, atEnd.NormalTable);
    ASSERT_EQ(inside.objFaceCount(), atEnd.objFaceCount());
    for (std::size_t i = 0; i < inside.FaceTable.size(); ++i) {
      EXPECT_EQ(inside.FaceTable[i].vertexIndex, atEnd.FaceTable[i].vertexIndex);
      EXPECT_EQ(inside.FaceTable[i].uvIndex, atEnd.FaceTable[i].uvIndex);
      EXPECT_EQ(inside.FaceTable[i].normalIndex, atEnd.FaceTable[i].normalIndex);
    }
    EXPECT_EQ(inside.currentGroup, atEnd.currentGroup);
  }
}

// A file read block by block gives the tables of the same text read whole,
// whichever numbers the blocks cut off from what follows them.
TEST(ObjReader, ReadsAFileOfManyBlocksAsItReadsTheText) {
  std::mt19937 random(16);
  const char* const odd[] = {"1e-3", "+.5", "-0", "7.", "1234567.12345678901234", "9007199254740993", "1E+22"};
  const auto number = [&] {
    if (random() % 5 == 0) return std::string(odd[random() % std::size(odd)]);
    return FloatToStr(std::bit_cast<float>(static_cast<std::uint32_t>(random() % 0x7F800000u)), '.');
  };
  // The CR of a vertex line ends the first block, its LF starts the second.
  std::string text = "# " + std::string(OBJ_READ_BLOCK - 11, 'c') + "\nv 1 2 3\r\n";
  ASSERT_EQ(text[OBJ_READ_BLOCK - 1], '\r');
  while (text.size() < 8 * OBJ_READ_BLOCK) {
    for (const char* kind : {"v", "vn", "vt"}) {
      text += kind;
      for (int k = kind[1] == 't' ? 2 : 3; k > 0; --k) text += (random() % 4 == 0 ? "  " : " ") + number();
      text += random() % 2 == 0 ? "\r\n" : "\n";
    }
    const std::string n = std::to_string(1 + random() % 9);
    text += "f " + n + "/" + n + "/" + n + " 1/1 2/2/2\r\n";
  }
  // A face naming a vertex the file does not have: its line number counts
  // every line before it.
  text += "f 1/1 2/2 99999/1\n";
  const std::string path = fixture::fixturePath("blocks.obj");
  fixture::writeFileBytes(path, fixture::Bytes(text.begin(), text.end()));
  const auto lines = std::count(text.begin(), text.end(), '\n');
  ObjTables fromFile, fromText;
  EXPECT_THROW_MSG(ReadObjText(text, fromText), EDataError,
                   "Line " + std::to_string(lines) + " of the OBJ file: a face names vertex 99999, but the file has " +
                       std::to_string(fromText.objVertexCount()));
  EXPECT_THROW_MSG(ReadObjFile(path, fromFile), EDataError,
                   "Line " + std::to_string(lines) + " of the OBJ file: a face names vertex 99999, but the file has " +
                       std::to_string(fromText.objVertexCount()));
  ASSERT_GT(fromFile.objVertexCount(), 2000);
  EXPECT_EQ(fromFile.VertexTable, fromText.VertexTable);
  EXPECT_EQ(fromFile.UvTable, fromText.UvTable);
  EXPECT_EQ(fromFile.NormalTable, fromText.NormalTable);
  ASSERT_EQ(fromFile.objFaceCount(), fromText.objFaceCount());
  for (std::size_t i = 0; i < fromFile.FaceTable.size(); ++i) {
    EXPECT_EQ(fromFile.FaceTable[i].vertexIndex, fromText.FaceTable[i].vertexIndex);
    EXPECT_EQ(fromFile.FaceTable[i].uvIndex, fromText.FaceTable[i].uvIndex);
    EXPECT_EQ(fromFile.FaceTable[i].normalIndex, fromText.FaceTable[i].normalIndex);
  }
}

// A UTF-8 byte-order mark before the first line is passed over, read from a
// file or from memory; anywhere else it belongs to its line (which it makes
// unknown here).
TEST(ObjReader, SkipsAByteOrderMarkAtTheStartOnly) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string lines = "v 1 2 3\nv 4 5 6\nv 7 8 9\nvt 0 0\nf 1/1 2/1 3/1\n";
  struct Case {
    const char* label;
    std::string text;
    std::vector<Triple> vertices;
  };
  const Case cases[] = {
      {"at the start", bom + lines, {{1, 3, 2}, {4, 6, 5}, {7, 9, 8}}},
      {"at the start, CR LF", bom + "v 1 2 3\r\nv 4 5 6\r\nv 7 8 9\r\n", {{1, 3, 2}, {4, 6, 5}, {7, 9, 8}}},
      {"alone", bom, {}},
      {"second line", "v 1 2 3\n" + bom + "v 4 5 6\nv 7 8 9\n", {{1, 3, 2}, {7, 9, 8}}},
      {"twice at the start", bom + bom + "v 1 2 3\nv 4 5 6\n", {{4, 6, 5}}},
  };
  const std::string path = fixture::fixturePath("bom.obj");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fixture::writeFileBytes(path, fixture::Bytes(c.text.begin(), c.text.end()));
    ObjTables fromText, fromFile;
    ReadObjText(c.text, fromText);
    ReadObjFile(path, fromFile);
    EXPECT_EQ(fromText.VertexTable, c.vertices);
    EXPECT_EQ(fromFile.VertexTable, c.vertices);
  }
  // The face's corners name the first three vertices, not one off.
  ObjTables tables;
  ReadObjText(bom + lines, tables);
  ASSERT_EQ(tables.objFaceCount(), 1);
  EXPECT_EQ(tables.FaceTable[0].vertexIndex, (Index3{0, 1, 2}));
}
