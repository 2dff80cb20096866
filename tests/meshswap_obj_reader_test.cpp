#include "meshswap/obj_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>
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
  // The file has texture coordinates, so a corner without one belongs to a
  // mesh without a UV map.
  const Case refusals[] = {
      {"f 1//4 2//5 3//6",
       "Line 28 of the OBJ file: the face corner '1//4' has no texture coordinate (vertex//normal): faces need "
       "texture coordinates (v/vt or v/vt/vn), and the mesh of this one has none: unwrap it (give it a UV map) "
       "before exporting"},
      {"f 1/1 2/z/2 3/3",
       "Line 28 of the OBJ file: the face corner '2/z/2' has no texture coordinate (vertex//normal): faces need "
       "texture coordinates (v/vt or v/vt/vn), and the mesh of this one has none: unwrap it (give it a UV map) "
       "before exporting"},
      {"f 10/1 2/2 3/3",
       "Line 28 of the OBJ file: a face names vertex 10, but the file has 9: the file is cut short or damaged; export "
       "it again"},
      {"f 1/1 2/10 3/3",
       "Line 28 of the OBJ file: a face names texture coordinate 10, but the file has 9: the file is cut short or "
       "damaged; export it again"},
      {"f 1/1 2/2 3/3/10",
       "Line 28 of the OBJ file: a face names normal 10, but the file has 9: the file is cut short or damaged; export "
       "it again"},
      {"f 1/1 2/2 3/3 4/4 10/5",
       "Line 28 of the OBJ file: a face names vertex 10, but the file has 9: the file is cut short or damaged; export "
       "it again"},
      {"f 0/1 2/2 3/3",
       "Line 28 of the OBJ file: a face names vertex 0; the numbers start at 1: the file is damaged; export it again"},
      {"f 1/1 -10/2 3/3",
       "Line 28 of the OBJ file: a face names vertex -10, but only 9 come before that line: the file is damaged; "
       "export it again"},
      {"f 1/-10 2/2 3/3",
       "Line 28 of the OBJ file: a face names texture coordinate -10, but only 9 come before "
       "that line: the file is damaged; export it again"},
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
                   "Line 2 of the OBJ file: a face names vertex 3, but the file has 2: the file is cut short or "
                   "damaged; export it again");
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

// Where modelling programs name themselves: the first line's comment,
// trimmed and cut to its first bytes; none from a later line, a byte-order
// mark skipped, nothing left over from the read before.
TEST(ObjReader, KeepsTheFirstLinesComment) {
  struct Case {
    std::string text, comment;
  };
  const Case cases[] = {
      {"# Exported from Wings 3D 2.2.9\r\nv 0 0 0\r\n", "Exported from Wings 3D 2.2.9"},
      {"# Created by Open3D \n", "Created by Open3D"},
      {"\xEF\xBB\xBF#\tBlender 3.4.1\n", "Blender 3.4.1"},
      {"#" + std::string(FIRST_COMMENT_LIMIT + 5, 'x'), std::string(FIRST_COMMENT_LIMIT, 'x')},
      {"v 0 0 0\n# Exported by Maverick Model 3D\n", ""},
      {"\n# after an empty line\n", ""},
  };
  ObjTables t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ReadObjText(c.text, t);
    EXPECT_EQ(t.firstComment, c.comment);
  }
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
                   "vertices each, numbered in 16 bits): reduce the model and export it again");
  // A polygon's fan counts triangle by triangle.
  EXPECT_THROW_MSG(ReadObjText(start + Repeat("f 1/1 1/1 1/1\n", OBJ_FACE_LIMIT - 1) + "f 1/1 1/1 1/1 1/1\n", t),
                   EDataError,
                   "Line 21847 of the OBJ file: more than 21845 triangles; one mesh holds at most that many (3 "
                   "vertices each, numbered in 16 bits): reduce the model and export it again");

  ReadObjText(Repeat("vt 0.5 0.5\n", OBJ_UV_LIMIT), t);
  EXPECT_EQ(t.objUvCount(), OBJ_UV_LIMIT);
  EXPECT_THROW_MSG(ReadObjText(Repeat("vt 0.5 0.5\n", OBJ_UV_LIMIT + 1), t), EDataError,
                   "Line 65537 of the OBJ file: more than 65536 texture coordinates; one mesh holds at most that "
                   "many: reduce the model or its UV seams and export it again");

  // Vertices and normals are not numbered in the archive, but so many of
  // them would only fill the memory.
  ReadObjText(Repeat("v 1 2 3\n", OBJ_VERTEX_LIMIT) + Repeat("vn 0 0 1\n", OBJ_VERTEX_LIMIT), t);
  EXPECT_EQ(t.objVertexCount(), OBJ_VERTEX_LIMIT);
  EXPECT_EQ(t.objNormalCount, OBJ_VERTEX_LIMIT);
  EXPECT_THROW_MSG(ReadObjText(Repeat("v 1 2 3\n", OBJ_VERTEX_LIMIT + 1), t), EDataError,
                   "Line 1048577 of the OBJ file: more than 1048576 vertices; that is far beyond what one mesh can "
                   "use: reduce the model and export it again");
  EXPECT_THROW_MSG(ReadObjText(Repeat("vn 0 0 1\n", OBJ_VERTEX_LIMIT + 1), t), EDataError,
                   "Line 1048577 of the OBJ file: more than 1048576 normals; that is far beyond what one mesh can "
                   "use: reduce the model and export it again");
}

TEST(ObjReader, CountsLinesByEveryLineEnd) {
  ObjTables t;
  // CR, LF and CR LF each end a line; empty lines are skipped but counted.
  EXPECT_THROW_MSG(ReadObjText("v 1 2 3\rv 4 5 6\r\n\nv 7 8 9\n\r\nf 1/1 2/2 3/3", t), EDataError,
                   "Line 6 of the OBJ file: a face names texture coordinate 1, but the file has 0: the file is cut "
                   "short or damaged; export it again");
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
                   "Line 5 of the OBJ file: a face names texture coordinate 1, but the file has 0: the file is cut "
                   "short or damaged; export it again");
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
      const std::string refusal =
          "Line 2 of the OBJ file is longer than 4194304 bytes; OBJ files have short lines: is this the OBJ file "
          "that the modelling program wrote?";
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

namespace {

using Vec = std::array<double, 3>;

Vec Cross(const StoredTriple& a, const StoredTriple& b, const StoredTriple& c) {
  const Vec u{double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
  const Vec v{double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }

// "f k/k/k …" (or "f k/k …" without normals) over the given vertex numbers.
std::string FaceLine(const std::vector<int>& corners, bool normals) {
  std::string line = "f";
  for (int k : corners) {
    const std::string n = std::to_string(k);
    line += " " + n + "/" + n + (normals ? "/" + n : "");
  }
  return line + "\n";
}

// The triangles of one polygon as read: as many as a cut must give, each
// turning the way the polygon does (its Newell normal over the corners as
// listed), together as large as the polygon. Corners keep their texture
// coordinate and normal numbers, which the lines below give equal to the
// vertex number.
void CheckPolygonRead(const ObjTables& t, const std::vector<int>& corners, std::size_t firstFace, bool normals) {
  const std::size_t n = corners.size();
  Vec newell{0, 0, 0};
  const StoredTriple& origin = t.VertexTable[static_cast<std::size_t>(corners[0] - 1)];
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Vec c = Cross(origin, t.VertexTable[static_cast<std::size_t>(corners[i] - 1)],
                        t.VertexTable[static_cast<std::size_t>(corners[i + 1] - 1)]);
    for (int k = 0; k < 3; ++k) newell[static_cast<std::size_t>(k)] += c[static_cast<std::size_t>(k)];
  }
  double area = 0;
  std::vector<int> used(n, 0);
  for (std::size_t i = firstFace; i < firstFace + n - 2; ++i) {
    const ObjFace& face = t.FaceTable[i];
    const Vec c = Cross(t.VertexTable[static_cast<std::size_t>(face.vertexIndex[0])],
                        t.VertexTable[static_cast<std::size_t>(face.vertexIndex[1])],
                        t.VertexTable[static_cast<std::size_t>(face.vertexIndex[2])]);
    EXPECT_GT(Dot(c, newell), 0) << "triangle " << i;
    area += Length(c) / 2;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(face.uvIndex[k], face.vertexIndex[k]);
      if (normals) {
        EXPECT_EQ(face.normalIndex[k], face.vertexIndex[k]);
      }
      for (std::size_t j = 0; j < n; ++j) used[j] += corners[j] - 1 == face.vertexIndex[k];
    }
  }
  EXPECT_NEAR(area, Length(newell) / 2, 1e-6 * area);
  for (std::size_t j = 0; j < n; ++j) EXPECT_GT(used[j], 0) << "corner " << j;
}

}  // namespace

TEST(ObjReader, CutsPolygonsAsTheyAreShaped) {
  // Vertices 1-6: an L of area 3 in the x-y plane; 7-14: a U of area 7
  // tilted off every axis; 15-19: a convex pentagon. One texture coordinate
  // and one normal per vertex.
  const char* vertices =
      "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\n"
      "v 10 -5 2\nv 11.0408 -2.9551 0.0673469\nv 8.74565 -1.14609 0.745426\nv 8.39872 -1.82772 1.38964\n"
      "v 9.92881 -3.03373 0.937591\nv 9.58188 -3.71536 1.58181\nv 8.05179 -2.50935 2.03386\n"
      "v 7.70486 -3.19099 2.67808\n"
      "v 0 0 5\nv 1 0 5\nv 1.3 1 5\nv 0.5 1.6 5\nv -0.3 1 5\n";
  std::string uvsAndNormals;
  for (int k = 0; k < 19; ++k) uvsAndNormals += "vt 0 0\nvn 0 0 1\n";
  struct Case {
    const char* name;
    std::vector<int> corners;
    bool normals;
    bool fan;  // whether the triangles must be the fan, in its order
  };
  const Case cases[] = {
      {"L from its outer corner: the fan covers it", {1, 2, 3, 4, 5, 6}, true, true},
      {"L from the next corner", {2, 3, 4, 5, 6, 1}, true, false},
      {"L the other way round", {3, 2, 1, 6, 5, 4}, false, false},
      {"U, tilted", {8, 9, 10, 11, 12, 13, 14, 7}, true, false},
      {"convex pentagon", {15, 16, 17, 18, 19}, true, true},
      {"convex pentagon from its third corner", {17, 18, 19, 15, 16}, false, true},
  };
  ObjTables t;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadObjText(vertices + uvsAndNormals + FaceLine(c.corners, c.normals), t);
    ASSERT_EQ(t.FaceTable.size(), c.corners.size() - 2);
    CheckPolygonRead(t, c.corners, 0, c.normals);
    if (c.fan) {
      for (std::size_t i = 0; i + 2 < c.corners.size(); ++i)
        EXPECT_EQ(t.FaceTable[i].vertexIndex, (Index3{c.corners[0] - 1, c.corners[i + 1] - 1, c.corners[i + 2] - 1}));
    }
    EXPECT_EQ(t.counts.polygons, 1);
    EXPECT_EQ(t.counts.notSimple, 0);
  }
}

// A concave polygon of 66 corners that LightWave wrote (29 of the fan's 64
// triangles would face the wrong way, and together they would be 13 times
// its area): its corners are
// vertex//normal, so it is read here with texture coordinates added, one per
// vertex.
TEST(ObjReader, CutsARealConcavePolygon) {
  const fixture::Bytes bytes = fixture::readFileBytes(TESTDATA_DIR "/obj/public/concave_polygon.obj");
  std::string text(bytes.begin(), bytes.end());
  std::vector<int> corners;
  std::string withUvs = Repeat("vt 0 0\n", 64);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("f ", 0) == 0) {
      std::istringstream fields(line.substr(2));
      for (std::string corner; fields >> corner;) corners.push_back(std::stoi(corner));
      line = FaceLine(corners, false);
    }
    withUvs += line + "\n";
  }
  ASSERT_EQ(corners.size(), 66u);
  ObjTables t;
  ReadObjText(withUvs, t);
  ASSERT_EQ(t.FaceTable.size(), 64u);
  CheckPolygonRead(t, corners, 0, false);
  // It is a ring whose hole a cut of no width joins to the outside: the cut's
  // two ends (vertices 31 and 32) are corners twice, so it counts as not
  // simple, and is covered all the same.
  EXPECT_EQ(t.counts.polygons, 1);
  EXPECT_EQ(t.counts.notSimple, 1);
}

TEST(ObjReader, CountsWhatChangesOnTheWay) {
  // Vertex 1 has a normal (the one "vn" line), vertices 2 to 5 have none.
  const std::string head = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 0\nvt 0 0\nvn 0 0 1\n";
  const std::string triangle = "f 1/1 2/1 3/1\n";
  struct Case {
    const char* name;
    std::string body;
    ObjReadCounts counts;
  };
  const Case cases[] = {
      {"no faces", "g a\no b\n", {}},
      {"faces before any group", triangle + triangle, {1, 0, 0, 0, 0, 2}},
      {"two groups", "g a\n" + triangle + "g b\n" + triangle, {2, 0, 0, 0, 0, 2}},
      {"an object and its group", "o a\ng a_mat\n" + triangle, {1, 0, 0, 0, 0, 1}},
      {"the exporter's bare g after the faces", "g a\n" + triangle + "g\ng \n", {1, 0, 0, 0, 0, 1}},
      {"faces, then a group", triangle + "g a\n" + triangle, {2, 0, 0, 0, 0, 2}},
      {"a convex quad and a bow tie", "f 1/1/1 2/1/1 3/1/1 4/1/1\nf 1/1 5/1 2/1 4/1\n", {1, 2, 1, 0, 0, 2}},
      {"lines, points, curves and surfaces",
       "l 1 2\np 1\ncurv 0 1 1 2\ncurv2 1 2\nsurf 0 1 0 1 1 2\nlod 1\n",
       {0, 0, 0, 5, 0, 0}},
      {"smoothing groups outside a byte",
       "s 300\n" + triangle + "s 256\n" + triangle + "s 300\n" + triangle + "s -1\n" + triangle + "s 255\n" + triangle +
           "s 9999\n",
       {1, 0, 0, 0, 3, 5}},
      {"every corner with its normal", "f 1/1/1 2/1/1 3/1/1\n", {1, 0, 0, 0, 0, 0}},
  };
  ObjTables t;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadObjText(head + c.body, t);
    EXPECT_EQ(t.counts.parts, c.counts.parts);
    EXPECT_EQ(t.counts.polygons, c.counts.polygons);
    EXPECT_EQ(t.counts.notSimple, c.counts.notSimple);
    EXPECT_EQ(t.counts.ignoredElements, c.counts.ignoredElements);
    EXPECT_EQ(t.counts.wrappedGroups, c.counts.wrappedGroups);
    EXPECT_EQ(t.counts.computedNormals, c.counts.computedNormals);
  }
}

// The windows show the run-time library's message as it stands; what it
// means on an OBJ line and what to do is kept beside it for meshtool.
TEST(ObjReader, ExplainsTheRunTimeLibrarysRefusals) {
  struct Case {
    std::string text;
    const char* message;
    const char* advice;
  };
  const char* const noUvs =
      "faces need texture coordinates (v/vt or v/vt/vn); export with UV coordinates on, after unwrapping the mesh "
      "(giving it a UV map) if it has none";
  const char* const notFinite =
      "the model holds an infinite or undefined number; fix or delete that vertex in the modelling program";
  const char* const notText =
      "the line holds control bytes (such as a zero byte), which an OBJ text file has not: if this is the OBJ "
      "file, delete them; if not, choose the .obj file that the modelling program wrote";
  const Case cases[] = {
      // Blender with UV coordinates and normals off writes positions only.
      {"v 0 0 0\nf 1 2 3", "List index out of bounds (1)", noUvs},
      {"v 0 0 0\nf 1/ 2/ 3/", "List index out of bounds (1)", noUvs},
      {"vt 0 0\nf 1/1 2/1 3/1\nf 1 2 3", "List index out of bounds (1)",
       "faces need texture coordinates (v/vt or v/vt/vn), and the mesh of this one has none: unwrap it (give it a "
       "UV map) before exporting"},
      {"f / 2/2 3/3", "List index out of bounds (0)", "a face corner starts with its vertex number: v/vt or v/vt/vn"},
      {"f 1/1 2/2", "List index out of bounds (3)",
       "a face needs at least three corners; delete the line (a face of two corners is an edge)"},
      {"f", "List index out of bounds (1)",
       "a face needs at least three corners; delete the line (a face of two corners is an edge)"},
      {"  \t ", "List index out of bounds (0)",
       "the line holds only spaces or tabs; delete them (an empty line is fine)"},
      {"s", "List index out of bounds (1)", "'s' takes a smoothing group number or 'off'; add one or delete the line"},
      {"vt 0.5", "List index out of bounds (2)",
       "'vt' takes two numbers here, u and v; add the v (0 for a texture of one dimension)"},
      {"v 1 2", "List index out of bounds (3)", "'v' takes three numbers, x y z; complete the line or delete it"},
      {"vn 0", "List index out of bounds (2)", "'vn' takes three numbers, x y z; complete the line or delete it"},
      {"v 1e39 0 0", "Floating point overflow",
       "'1e39' lies beyond single precision (about 3.4E38); scale the model down"},
      {"vt 0 -3.5e38", "Floating point overflow",
       "'-3.5e38' lies beyond single precision (about 3.4E38); scale the model down"},
      {"v 0 1e999 0", "'1e999' is not a valid floating point value",
       "'1e999' lies beyond single precision (about 3.4E38); scale the model down"},
      {"v inf 0 0", "'inf' is not a valid floating point value", notFinite},
      {"v 0 -nan(ind) 0", "'-nan(ind)' is not a valid floating point value", notFinite},
      {"vn 1.#INF 0 0", "'1.#INF' is not a valid floating point value", notFinite},
      {"v 1,5 0 0", "'1,5' is not a valid floating point value", "numbers take '.' as the decimal separator, not ','"},
      {"v 0 information 0", "'information' is not a valid floating point value",
       "numbers are digits with an optional sign, '.' and exponent (such as -1.5E3)"},
      {"v 1..5 0 0", "'1..5' is not a valid floating point value",
       "numbers are digits with an optional sign, '.' and exponent (such as -1.5E3)"},
      {"s OFF", "'OFF' is not a valid integer value", "'s' takes a whole number or 'off' (in small letters)"},
      {"f 1/1 2/2 3/x", "'x' is not a valid integer value",
       "face corners are whole numbers, v/vt or v/vt/vn (such as 3/7/3)"},
      {"f 1/1 2/2 \\", "'\\' is not a valid integer value",
       "a '\\' at the end of a line joins it to the next in some programs, but not here: join the two lines into one"},
      // A file that is no text: a zero byte, or other control bytes.
      {"v 1 2 3\n" + std::string(1, '\0') + "PK", "List index out of bounds (0)", notText},
      {"v \x01\x02 0 0", "'\x01\x02' is not a valid floating point value", notText},
  };
  ObjTables t;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bool refused = false;
    try {
      ReadObjText(c.text, t);
    } catch (const Exception& e) {
      refused = true;
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(t.refusalAdvice, c.advice);
    }
    EXPECT_TRUE(refused);
  }
  // The reader's own refusals say what to do themselves.
  EXPECT_THROW(ReadObjText("v 0 0 0\nf 1//1 1//1 1//1", t), EDataError);
  EXPECT_EQ(t.refusalAdvice, "");
  // A read that succeeds leaves no advice from an earlier one.
  EXPECT_THROW(ReadObjText("s", t), EListError);
  ReadObjText("s 1", t);
  EXPECT_EQ(t.refusalAdvice, "");
}

// Sections for putting meshes back by name: "o" lines divide a file that has
// any, else "g" lines; a line without a name ends its kind's section.
TEST(ObjReader, SectionsFollowObjectLinesElseGroupLines) {
  struct Section {
    std::string name;
    std::int32_t line, firstFace, endFace;
  };
  struct Case {
    const char* label;
    std::string body;  // after NineOfEach's 27 lines
    std::vector<Section> sections;
  };
  const std::string f = "f 1/1 2/2 3/3\n";
  const Case cases[] = {
      {"our export with objects: o, g NAME, faces, g", "o hull\ng hull\n" + f + "g\no wing\ng wing\n" + f + f + "g\n",
       {{"hull", 28, 0, 1}, {"wing", 32, 1, 3}}},
      {"our export without objects: g NAME ... g", "g hull\n" + f + "g\ng  wing \t\n" + f + "g\n",
       {{"hull", 28, 0, 1}, {"wing", 31, 1, 2}}},
      {"a program's groups inside its objects are passed over",
       "o hull\ng hull_Mesh\n" + f + "usemtl x\ng hull_x\n" + f + "o wing\n" + f,
       {{"hull", 28, 0, 2}, {"wing", 34, 2, 3}}},
      {"a name with spaces and GBK bytes", "o \xBB\xFA \xC9\xED  \n" + f, {{"\xBB\xFA \xC9\xED", 28, 0, 1}}},
      {"faces before the first name and after a bare g lie outside", f + "g a\n" + f + "g\n" + f,
       {{"a", 29, 1, 2}}},
      {"no names at all", "g\n" + f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ObjTables tables;
    tables.recordSections = true;
    ReadObjText(NineOfEach() + c.body, tables);
    ASSERT_EQ(tables.Sections.size(), c.sections.size());
    for (std::size_t i = 0; i < c.sections.size(); ++i) {
      EXPECT_EQ(tables.Sections[i].name, c.sections[i].name);
      EXPECT_EQ(tables.Sections[i].line, c.sections[i].line);
      EXPECT_EQ(tables.Sections[i].firstFace, c.sections[i].firstFace);
      EXPECT_EQ(tables.Sections[i].endFace, c.sections[i].endFace);
    }
    // The default read keeps none.
    ObjTables plain;
    ReadObjText(NineOfEach() + c.body, plain);
    EXPECT_TRUE(plain.Sections.empty());
    EXPECT_EQ(plain.objFaceCount(), tables.objFaceCount());
  }
}

// With sections the file may hold more than one mesh's triangles; without,
// the read stops just past them.
TEST(ObjReader, SectionsLiftTheLimitOfOneMeshForTheWholeFile) {
  std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\no a\n";
  for (int i = 0; i <= OBJ_FACE_LIMIT; ++i) text += "f 1/1 2/1 3/1\n";
  ObjTables plain;
  EXPECT_THROW(ReadObjText(text, plain), EDataError);
  ObjTables tables;
  tables.recordSections = true;
  ReadObjText(text, tables);
  EXPECT_EQ(tables.objFaceCount(), OBJ_FACE_LIMIT + 1);
  ASSERT_EQ(tables.Sections.size(), 1u);
  EXPECT_EQ(tables.Sections[0].endFace, OBJ_FACE_LIMIT + 1);
}

// Read for the swap by name, a polygon is cut only in a section that one
// mesh can take: a face outside every section, or in a section of more
// triangles than a mesh holds, is refused there, and keeps its fan (a face
// line of 100,000 corners would take seconds to cut).
TEST(ObjReader, SectionsCutOnlyThePolygonsAMeshTakes) {
  // The L of CutsPolygonsAsTheyAreShaped from its second corner, which the fan does not cover.
  const std::string text = "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nvt 0 0\n";
  const std::string l = "f 2/1 3/1 4/1 5/1 6/1 1/1\n";
  const std::string filler = Repeat("f 1/1 2/1 3/1\n", OBJ_FACE_LIMIT);
  struct Case {
    const char* label;
    std::string body;
    bool oneMeshLimits;
    bool cut;
  };
  const Case cases[] = {
      {"in a section", "o a\n" + l, false, true},
      {"before the first section", l + "o a\n", false, false},
      {"after a bare o", "o a\no\n" + l, false, false},
      {"in a section one triangle past a mesh", "o a\n" + l + filler, false, false},
      {"in a section at a mesh's limit", "o a\n" + l + filler.substr(0, filler.size() - 56), false, true},
      {"by mesh number, where the limits of one mesh hold for the file", l + "o a\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ObjTables t;
    t.recordSections = true;
    t.oneMeshLimits = c.oneMeshLimits;
    ReadObjText(text + c.body, t);
    const bool fan = t.FaceTable[0].vertexIndex == Index3{1, 2, 3} && t.FaceTable[1].vertexIndex == Index3{1, 3, 4};
    EXPECT_EQ(fan, !c.cut);
    EXPECT_EQ(t.counts.polygons, c.cut ? 1 : 0);
  }
}

// What the sections keep is bounded: a name too long to name any mesh is
// kept only as far as it shows that, and past OBJ_SECTION_LIMIT named lines
// of a kind the read stops.
TEST(ObjReader, SectionsAndTheirNamesAreBounded) {
  const std::string longest(OBJ_SECTION_NAME_LIMIT, 'n');
  const std::string name = longest + "xyz";
  ObjTables t;
  t.recordSections = true;
  ReadObjText("o " + longest + "\no " + name + "\n", t);
  ASSERT_EQ(t.Sections.size(), 2u);
  EXPECT_EQ(t.Sections[0].name, longest);
  EXPECT_EQ(t.Sections[1].name, longest + "x");

  for (const char* kind : {"o", "g"}) {
    SCOPED_TRACE(kind);
    const std::string line = std::string(kind) + " hull\n";
    ReadObjText(Repeat(line, OBJ_SECTION_LIMIT) + "o\ng\n", t);  // lines without a name start none
    EXPECT_EQ(t.Sections.size(), static_cast<std::size_t>(OBJ_SECTION_LIMIT));
    EXPECT_THROW_MSG(ReadObjText(Repeat(line, OBJ_SECTION_LIMIT + 1), t), EDataError,
                     "Line 65537 of the OBJ file: more than 65536 named objects or groups; that is far more than an "
                     "archive has meshes: is this the OBJ file that the modelling program wrote?");
  }
  ObjTables plain;  // without sections the lines are passed over
  ReadObjText(Repeat("o hull\n", OBJ_SECTION_LIMIT + 1), plain);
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
      "f 1/1 2/2 3/3 4/4 5/5",
      "f 1/1/1 2/2/2 3/3/3 ",
      "f  1/1 2/2 3/3",
      "f\t1/1 2/2\t3/3",
      "f 1/1/ 2/2/ 3/3/",
      "f 1/1/1/1 2/2/2 3/3/3",
      "f 0/1 2/2 3/3",
      "f 1/0 2/2 3/3",
      "f 1/1/0 2/2/2 3/3/3",
      "f 10/1 2/2 3/3",
      "f 1/10 2/2 3/3",
      "f 1/1/10 2/2/2 3/3/3",
      "f +1/+1/+1 2/2/2 3/3/3",
      "f 1/1 2/2 Z3/3",
      "s 12345678",
  };
  std::vector<std::string> texts(std::begin(lines), std::end(lines));
  std::string manyCorners = "f";  // more corners than a line read in one pass may have
  for (int k = 0; k < 40; ++k) {
    manyCorners.push_back(' ');
    manyCorners.append(std::to_string(k % 9 + 1));
    manyCorners.push_back('/');
    manyCorners.append(std::to_string(k % 7 + 1));
  }
  texts.push_back(manyCorners);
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
  const auto refusal = [&] {
    return "Line " + std::to_string(lines) + " of the OBJ file: a face names vertex 99999, but the file has " +
           std::to_string(fromText.objVertexCount()) + ": the file is cut short or damaged; export it again";
  };
  EXPECT_THROW_MSG(ReadObjText(text, fromText), EDataError, refusal());
  EXPECT_THROW_MSG(ReadObjFile(path, fromFile), EDataError, refusal());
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
