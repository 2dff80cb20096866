/*
 * Tests a rewrite that puts an OBJ mesh in place of the first geometry chunk of an archive, sets
 * the vertices of later geometry chunks to zero and copies the other chunks through. The first
 * tests build small archives in memory, run RunReplace and compare the output byte for byte with
 * an archive put together by the same fixture builder. The failure tests check that an existing
 * output, both inputs and the folder around them stay as they were. The last two tests work on the
 * bundled sample archive: they read the result back through the archive reader, and one also
 * exports it again, to compare it with the OBJ files.
 */
#include "meshswap/rewrite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive/geometry_chunk.h"
#include "fixtures/archive_bytes.h"
#include "meshpull/export_obj.h"
#include "platform/exceptions.h"
#include "tests/support/expect_message.h"
#include "tests/support/other_name.h"

using fixture::ArchiveBytes;
using fixture::Bytes;
using fixture::MeshSpec;

namespace {

using V3 = std::array<float, 3>;

// Goes through raw bytes so that the "\r\n" line ends in a test text reach the file as written.
// Returns the path, ready to hand to RunReplace.
std::string WriteText(const std::string& name, const std::string& text) {
  const std::string path = fixture::fixturePath(name);
  fixture::writeFileBytes(path, Bytes(text.begin(), text.end()));
  return path;
}

// A mesh as an archive holds it before the rewrite: shared vertices, with a
// TMAP section, and bytes after its normals.
MeshSpec OldMesh(unsigned seed) {
  // The two faces share vertices 0 and 2, so 4 vertices serve 6 corners here, while a rewritten
  // body holds 6. The seed shifts the byte patterns, so that meshes built from different seeds can
  // be told apart by their head, TMAP payload and trailer.
  MeshSpec m;
  m.head = fixture::patternBytes(9, seed);
  m.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  m.faces = {{0, 1, 2, 0, 1, 2, 4}, {0, 2, 3, 0, 2, 1, 9}};
  m.uvs = {{0.5f, 0.5f}, {1, 0}, {0, 1}};
  m.tmap = true;
  m.tmapPayload = fixture::patternBytes(8, seed + 1);
  m.normals = {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  m.trailer = fixture::patternBytes(5, seed + 2);
  return m;
}

// Takes the mesh by value, so the caller's copy keeps its vertices. Only the vertices change:
// comparing against this also demands that faces, texture coordinates, normals and the bytes after
// them come through the rewrite untouched.
MeshSpec Zeroed(MeshSpec m) {
  for (auto& v : m.vertices) v = {0, 0, 0};
  return m;
}

// The archive chunks around the meshes: other kinds, one of length 0 and one
// longer than any copy block, in the same order each time they are built.
ArchiveBytes ThreeMeshArchive(const Bytes& first, const MeshSpec& second, const MeshSpec& third) {
  // The first mesh comes as a finished body because it is the one that differs in layout: a test
  // passes the old body to build the source and the new body to build the expected output. The
  // other two stay specs, so they can be passed through Zeroed.
  ArchiveBytes a;
  a.other(0x20, 1, 0)
      .placement(66, {1, 2, 3, 4, 5, 6})
      .geometry(first)
      .other(0x30, 0, 1500)
      .matrix({1, 0, 0, 0, 1, 0, 0, 0, 1})
      .placement(90, {0, 0, 0, 0, 0, 0})
      .name("hull")
      .geometry(second)
      .other(0x40, 2, 3)
      .geometry(third)
      .name("tail");
  return a;
}

// The body the rewrite must write: `head`, then the mesh as fixture code lays
// it out, unshared vertices and all.
Bytes NewBody(const Bytes& head, MeshSpec mesh) {
  // The head is the one part taken from the old mesh; everything else comes from the OBJ side. The
  // old vertices, TMAP payload and trailer must not show up in the result.
  mesh.head = head;
  return fixture::geometryBody(mesh);
}

// Files in the folder of `path` whose names start with "." + its name: the
// writer's temporary files.
std::vector<std::string> TemporaryFilesBeside(const std::string& path) {
  // The rfind from position 0 is a "starts with" test: for kept.dat it finds names such as
  // .kept.dat.1 but not kept.dat itself. The parent folder must exist, since directory_iterator
  // throws otherwise.
  std::vector<std::string> found;
  const std::filesystem::path target(path);
  std::string prefix(1, '.');
  prefix += target.filename().string();
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path().string());
  return found;
}

// Each position, normal and texture coordinate is different, so a swapped corner or axis changes
// the bytes. The lines end in "\r\n", which the reader has to cope with.
const char kTriangleObj[] =
    "v 1 2 3\r\nv 0.5 0 -1\r\nv 0.25 4 5\r\n"
    "vt 0 0\r\nvt 1 0.25\r\nvt 0.5 1\r\n"
    "vn 0 0 1\r\nvn 0 1 0\r\nvn 1 0 0\r\n"
    "s 2\r\nf 1/1/1 2/2/2 3/3/3\r\n";

// kTriangleObj as the new body stores it: every triple as (x, z, y), every
// texture coordinate as (u, -v); -0 for a v of 0.
MeshSpec TriangleMesh() {
  // For example "v 1 2 3" becomes (1, 3, 2) and "vt 1 0.25" becomes (1, -0.25). The sign of -0
  // matters because the tests compare bytes: 0 and -0 are equal as floats but differ in their sign
  // bit.
  return fixture::unweldedMesh({{1, 3, 2}, {0.5f, -1, 0}, {0.25f, 5, 4}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                               {{0, 1, 2}}, {2}, {{0, -0.0f}, {1, -0.25f}, {0.5f, -1}});
}

}  // namespace

// The basic case with three meshes. The source and the expected archive come from the same
// builder, so the comparison covers the order of the chunks, their headers and the bodies between
// the meshes as well as the new mesh.
TEST(RewriteArchive, ReplacesTheFirstMeshAndZeroesTheOthers) {
  const MeshSpec first = OldMesh(11), second = OldMesh(12), third = OldMesh(13);
  const std::string source = ThreeMeshArchive(fixture::geometryBody(first), second, third)
                                 .writeTo(fixture::fixturePath("three_meshes.dat"));
  const std::string obj = WriteText("triangle.obj", kTriangleObj);
  const std::string output = fixture::fixturePath("three_meshes_out.dat");
  ObjTables tables;
  // The result counts the geometry chunks met, the zeroed ones included, not just the one
  // replaced.
  EXPECT_EQ(RunReplace(source, obj, output, tables), 3);

  const Bytes body = NewBody(first.head, TriangleMesh());
  // By the 8U + 31 rule for a body without faces, three texture coordinates account for 8 * 3 + 31
  // = 55 bytes; the triangle with its own vertices and normals takes the other 91.
  EXPECT_EQ(body.size(), 146u);  // one triangle, three texture coordinates
  const Bytes expected = ThreeMeshArchive(body, Zeroed(second), Zeroed(third)).bytes();
  EXPECT_EQ(fixture::readFileBytes(output), expected);
}

// Runs several OBJ texts against one source archive and checks the new body against a mesh worked
// out by hand. The cases cover an empty face list, corners without normal numbers, and normals,
// groups and polygons that need converting.
TEST(RewriteArchive, WritesTheBodyFromTheTables) {
  struct Case {
    const char* name;
    std::string obj;
    MeshSpec mesh;
  };
  // "vn 0 0 1" after the swap to (x, z, y).
  const V3 up{0, 1, 0};
  // In the last case the quad 1 2 3 4 is cut into corners 1 2 3 and 1 3 4, so its normals are
  // numbers 4 3 2 and 4 2 1. Normal 4 is (0, 0, -1), stored as (0, -1, 0); had the vertex number
  // been used, corner 1 would get (1, 0, 0). Group 300 is stored as 300 - 256 = 44.
  const Case cases[] = {
      {"no faces: 8U + 31 bytes", "vt 0.5 0.5\nvt 1 1\nv 1 2 3\n",
       fixture::unweldedMesh({}, {}, {}, {}, {{0.5f, -0.5f}, {1, -1}})},
      // Shared vertices are written once per corner, each with its normal.
      {"two faces sharing two vertices",
       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 1\nvt 1 1\nvt 1 0\nvt 0 0\n"
       "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\ns 3\nf 1/1 2/2 3/3\ns 1\nf 1/1 3/3 4/4\n",
       fixture::unweldedMesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, 0, 1}},
                             {up, up, up, up, up, up}, {{0, 1, 2}, {0, 2, 3}}, {3, 1},
                             {{0, -1}, {1, -1}, {1, -0.0f}, {0, -0.0f}})},
      // A corner's own normal number wins over its vertex number; groups
      // keep their low 8 bits; a quad is two triangles.
      {"normal numbers, group 300, a quad",
       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 1 0 0\nvn 0 1 0\nvn 0 0 1\nvn 0 0 -1\n"
       "s 300\nf 1/1/4 2/1/3 3/1/2 4/1/1\n",
       fixture::unweldedMesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, 0, 1}},
                             {{0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
                             {{0, 0, 0}, {0, 0, 0}}, {44, 44}, {{0, -0.0f}})},
  };
  const MeshSpec old = OldMesh(21);
  // A chunk stands on either side of the mesh. The new body differs in length from the old one, so
  // the chunk after it moves and must still arrive whole.
  const std::string source =
      ArchiveBytes().other(7, 7, 20).geometry(old).other(8, 8, 4).writeTo(fixture::fixturePath("one_mesh.dat"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same output path serves all cases, so from the second case on the rewrite also has to
    // replace an existing file.
    const std::string output = fixture::fixturePath("one_mesh_out.dat");
    ObjTables tables;
    EXPECT_EQ(RunReplace(source, WriteText("case.obj", c.obj), output, tables), 1);
    const Bytes body = NewBody(old.head, c.mesh);
    // The length follows from the numbers of faces and texture coordinates alone, because unshared
    // vertices and normals are always three per face. This holds the fixture's layout against the
    // archive code's own formula.
    EXPECT_EQ(body.size(), archive::geometryBodyLength(c.mesh.faces.size(), c.mesh.uvs.size()));
    EXPECT_EQ(fixture::readFileBytes(output), ArchiveBytes().other(7, 7, 20).geometry(body).other(8, 8, 4).bytes());
  }
}

// With no geometry chunk there is nowhere to put the OBJ mesh: the call still succeeds, returns 0
// and writes a full copy.
TEST(RewriteArchive, CopiesAnArchiveWithoutGeometryUnchanged) {
  const std::string obj = WriteText("copy.obj", kTriangleObj);
  const std::string output = fixture::fixturePath("copy_out.dat");
  ObjTables tables;
  const ArchiveBytes noMesh = ArchiveBytes().other(1, 100, 40).placement(66, {1, 2, 3, 4, 5, 6}).other(9, 9, 0);
  // The second input is an archive of zero bytes. It counts as valid and must give an empty output
  // file, not an error.
  for (const Bytes& bytes : {noMesh.bytes(), Bytes{}}) {
    const std::string source = fixture::fixturePath("copy_source.dat");
    fixture::writeFileBytes(source, bytes);
    EXPECT_EQ(RunReplace(source, obj, output, tables), 0);
    EXPECT_EQ(fixture::readFileBytes(output), bytes);
  }
}

// Each way to fail must leave the old output with its contents and no temporary file beside it.
// Several cases put the broken chunk after a good one, so the error comes up when part of the
// archive has already been gone through.
TEST(RunReplace, FailuresLeaveAnExistingOutputAlone) {
  const MeshSpec mesh = OldMesh(31);
  Bytes tooManyVertices = fixture::geometryBody(mesh);
  // The vertex count follows the 9 bytes of head, hence offset 9. Raising it from 4 to 1000 leaves
  // the chunk's length correct, so the chunk fits in the archive and only its contents do not add
  // up.
  archive::storeU32le(&tooManyVertices[9], 1000);
  const std::string second = std::to_string(ArchiveBytes().geometry(mesh).end());  // offset of a second chunk
  const std::string length = std::to_string(tooManyVertices.size());
  const std::string goodObj = WriteText("good.obj", kTriangleObj);
  // The face corners carry no texture number, which is what the "List index out of bounds (1)"
  // message stands for.
  const std::string badObj = WriteText("bad.obj", "v 0 0 0\nvt 0 0\nf 1 1 1\n");
  const std::string output = fixture::fixturePath("kept.dat");
  const std::string source = fixture::fixturePath("broken.dat");
  struct Case {
    const char* name;
    Bytes archive;  // empty: no source file at all
    std::string obj;
    std::string message;
  };
  // Offset 22 is the first chunk's 12-byte header plus its 10 bytes of body. The 5 loose bytes are
  // fewer than such a header, and a geometry body of 12 bytes has 3 left after its head, too few
  // for a 4-byte count. The case with both a bad OBJ file and no source expects the OBJ message,
  // so the OBJ file has to be read before the archive is opened.
  const Case cases[] = {
      {"chunk past the end", ArchiveBytes().other(2, 2, 10).chunkClaiming(3, 3, 100, Bytes(20, 1)).bytes(), goodObj,
       "Chunk 2 at offset 22 runs past the end of the archive " + source},
      {"piece too short for a header", ArchiveBytes().other(2, 2, 10).raw(Bytes(5, 1)).bytes(), goodObj,
       "Chunk 2 at offset 22 runs past the end of the archive " + source},
      {"first geometry past the end", ArchiveBytes().chunkClaiming(1, 101, 500, Bytes(40, 1)).bytes(), goodObj,
       "Chunk 1 at offset 0 runs past the end of the archive " + source},
      {"later geometry too short", ArchiveBytes().geometry(mesh).chunk(1, 101, Bytes(12, 0)).bytes(), goodObj,
       "Chunk 2 at offset " + second + ": a geometry chunk of length 12 is too short for its vertex count (archive " +
           source + ")"},
      {"later geometry whose vertices do not fit", ArchiveBytes().geometry(mesh).geometry(tooManyVertices).bytes(),
       goodObj,
       "Chunk 2 at offset " + second + ": a geometry chunk of length " + length +
           " cannot hold 1000 vertices (archive " + source + ")"},
      {"OBJ error", ArchiveBytes().geometry(mesh).bytes(), badObj, "List index out of bounds (1)"},
      {"OBJ error without a source", {}, badObj, "List index out of bounds (1)"},
      {"no source", {}, goodObj, "Cannot open file " + source},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears away the archive of the case before; without this the cases that need a missing
    // source would find one. Removing a file that does not exist is no error.
    std::filesystem::remove(source);
    if (!c.archive.empty()) fixture::writeFileBytes(source, c.archive);
    // Written afresh for each case, so that a case which damages the output cannot affect the next
    // one.
    fixture::writeFileBytes(output, Bytes{'o', 'l', 'd'});
    ObjTables tables;
    EXPECT_THROW_MSG(RunReplace(source, c.obj, output, tables), Exception, c.message);
    EXPECT_EQ(fixture::readFileBytes(output), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(TemporaryFilesBeside(output), std::vector<std::string>{});
  }
  ObjTables tables;
  const std::string nowhere = fixture::fixturePath("no_such_folder/out.dat");
  // The last case of the loop ran without a source, so a good one is put back. The errors below
  // can then come only from the output path.
  fixture::writeFileBytes(source, ArchiveBytes().geometry(mesh).bytes());
  EXPECT_THROW_MSG(RunReplace(source, goodObj, nowhere, tables), EFCreateError, "Cannot create file " + nowhere);
  // A folder of the output's name is refused before anything is written.
  const std::string folder = fixture::fixturePath("out_folder.dat");
  // The output path now names a directory, which cannot be replaced by a file.
  std::filesystem::create_directories(folder);
  EXPECT_THROW_MSG(RunReplace(source, goodObj, folder, tables), EFCreateError, "Cannot create file " + folder);
  EXPECT_EQ(TemporaryFilesBeside(folder), std::vector<std::string>{});
}

// The output may name an input directly, through another spelling of the path or through a link.
// All of these must be refused with both inputs left as they were, so comparing the path strings
// is not enough.
TEST(RunReplace, RefusesToWriteOverAnInput) {
  const Bytes archive = ArchiveBytes().geometry(OldMesh(41)).name("hull").bytes();
  const std::string source = fixture::fixturePath("own.dat");
  fixture::writeFileBytes(source, archive);
  const std::string link = fixture::fixturePath("own_link.dat");
  // A second name for the source, used below as an output path.
  LinkOtherName(source, link);
  const std::string obj = WriteText("own.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n");
  const Bytes objBytes = fixture::readFileBytes(obj);
  const std::string hardLink = fixture::fixturePath("own_hard.obj");
  // A link left by an earlier run would make create_hard_link fail.
  std::filesystem::remove(hardLink);
  // A hard link has a path of its own with nothing in it that points to the other name; only the
  // identity of the file shows that both are the same.
  std::filesystem::create_hard_link(obj, hardLink);
  // Checked first: a missing OBJ file is not even looked for.
  const std::string missingObj = fixture::fixturePath("never_read.obj");
  const std::string isSource = "The output is the source archive itself: ";
  const std::string isObj = "The output is the OBJ file itself: ";
  struct Case {
    std::string obj, output, message;
  };
  // The messages repeat the output path as the caller spelled it, "./" included, rather than a
  // resolved form.
  const Case cases[] = {
      {missingObj, source, isSource + source},
      {missingObj, link, isSource + link},
      {missingObj, fixture::fixturePath("./own.dat"), isSource + fixture::fixturePath("./own.dat")},
      {obj, obj, isObj + obj},
      {obj, hardLink, isObj + hardLink},
      {obj, fixture::fixturePath("./own.obj"), isObj + fixture::fixturePath("./own.obj")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    ObjTables tables;
    EXPECT_THROW_MSG(RunReplace(source, c.obj, c.output, tables), EDataError, c.message);
    // Both inputs are checked in each case, whichever of them the output stands for.
    EXPECT_EQ(fixture::readFileBytes(source), archive);
    EXPECT_EQ(fixture::readFileBytes(obj), objBytes);
    EXPECT_EQ(TemporaryFilesBeside(source), std::vector<std::string>{});
  }
  // The links must still name the same files as before. A new file moved onto a link's name would
  // leave the original's bytes intact and pass the checks above, but would break this equivalence.
  EXPECT_TRUE(std::filesystem::equivalent(link, source));
  EXPECT_TRUE(std::filesystem::equivalent(hardLink, obj));
}

namespace {

// A plain reading of the exporter's dialect, independent of ReadObjFile:
// every corner of every face, in order, with what the file gives it.
struct DialectCorner {
  // Values are kept in the OBJ file's own axes and signs, since the tables read back from an
  // archive are expected in that form too.
  V3 position, normal;
  std::array<float, 2> uv;
  // The number from the latest "s" line, 0 before the first. It is kept whole, while an archive
  // holds the low 8 bits, so the two agree only for groups from 0 to 255.
  int group;
};

// Collects positions, normals and texture coordinates in three running lists and resolves each "f"
// line against them at once, so a face can only use what stands above it. Numbers count from 1
// over the whole file.
std::vector<DialectCorner> ReadDialect(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<V3> v, vn;
  std::vector<std::array<float, 2>> vt;
  std::vector<DialectCorner> corners;
  int group = 0;
  std::string line;
  // The file is opened as binary, so a "\r" may stay at the end of a line; the >> operators skip
  // it as white space.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    // Each call takes the next field of the line; a missing one reads as 0. The calls below sit in
    // braces, which C++ evaluates from left to right, so x, y and z cannot be swapped as they
    // could be among ordinary function arguments.
    auto number = [&fields] {
      std::string t;
      fields >> t;
      return static_cast<float>(std::strtod(t.c_str(), nullptr));
    };
    if (kind == "v") v.push_back({number(), number(), number()});
    if (kind == "vn") vn.push_back({number(), number(), number()});
    if (kind == "vt") vt.push_back({number(), number()});
    if (kind == "s") fields >> group;
    if (kind != "f") continue;
    // Reads exactly three corners, each in the full v/vt/vn form: "5/2/7" gives vertex 5, texture
    // coordinate 2 and normal 7. The at() calls throw on a number outside the lists, 0 included,
    // because 0 - 1 turns into a huge index.
    for (int k = 0; k < 3; ++k) {
      int a = 0, ta = 0, na = 0;
      char slash;
      fields >> a >> slash >> ta >> slash >> na;
      corners.push_back({v.at(a - 1), vn.at(na - 1), vt.at(ta - 1), group});
    }
  }
  return corners;
}

// What the tests need from a written archive: all chunk headers in order, the first mesh in full,
// and of the later meshes only whether their vertices are zero. Without a later mesh
// laterVerticesZero stays true.
struct ReadBack {
  std::vector<archive::ChunkHeader> chunks;
  archive::GeometryLayout layout;
  archive::GeometryTables first;
  bool laterVerticesZero = true;
};

// Walks the chunks once, noting every header and decoding each geometry chunk from the offset of
// its body. A mesh that cannot be read fails the test here, but the walk goes on.
ReadBack ReadArchive(const std::string& path) {
  ReadBack r;
  File file = File::Open(path, File::Mode::Read);
  int geometry = 0;
  archive::walkChunks(file, [&](const archive::ChunkVisit& visit) {
    r.chunks.push_back(visit.header);
    if (!archive::isGeometry(visit.header)) return;
    const archive::GeometryLayout layout = archive::locateGeometry(file, visit.bodyOffset);
    archive::GeometryTables tables;
    EXPECT_TRUE(archive::readGeometry(file, layout, tables));
    // The first geometry chunk is the replaced one, so it is kept and left out of the zero test
    // below.
    if (++geometry == 1) {
      r.layout = layout;
      r.first = tables;
      return;
    }
    // One coordinate other than zero in any later mesh turns the flag off for good.
    for (const auto& p : tables.vertices) r.laterVerticesZero &= p.x == 0 && p.y == 0 && p.z == 0;
  });
  return r;
}

}  // namespace

// Every OBJ file from real modelling programs, and the exporter's own, around
// the bundled sample archive. Counts of the accepted ones are those of the
// files ("f" lines split into triangles, "vt" lines); the refused ones are
// refused where they leave the reader's rules.
TEST(RunReplace, RebuildsTheSampleFromEveryRealObjFile) {
  // An empty message means the file is accepted and the four counts apply. For a refused file only
  // the message and the line are checked.
  struct Outcome {
    std::int32_t faces = 0, uvs = 0;
    std::int32_t parts = 0, polygons = 0;  // groups/objects with faces; faces of more than three corners
    std::string message{};  // refused with this
    std::int32_t line = 0;  // the line that was refused
  };
  // These files have no texture coordinates at all.
  const auto corner = [](int line, const char* text) {
    // Builds the outcome for a corner written as v//vn. The message quotes both the line and the
    // corner, so each file needs its own text.
    return Outcome{0, 0, 0, 0,
                   "Line " + std::to_string(line) + " of the OBJ file: the face corner '" + text +
                       "' has no texture coordinate (vertex//normal): faces need texture coordinates (v/vt or "
                       "v/vt/vn); export with UV coordinates on, after unwrapping the mesh (giving it a UV map) if "
                       "it has none",
                   line};
  };
  // Read {12, 14, 1, 6} for a cube as 12 triangles, 14 texture coordinates, one part and 6
  // polygons, its quads giving two triangles each. The triangulated export of the same cube has
  // the same 12 triangles but 0 polygons.
  const std::map<std::string, Outcome> expected = {
      {"blender/cube_legacy.obj", {12, 14, 1, 6}},
      {"blender/cube_legacy_plain.obj", {0, 0, 0, 0, "List index out of bounds (1)", 13}},
      {"blender/cube_legacy_tri_smoothgroups.obj", {12, 14, 1, 0}},
      {"blender/cube_new.obj", {12, 14, 1, 6}},
      {"blender/cube_new_normals_no_uv.obj", corner(19, "1//1")},
      {"blender/cube_new_plain.obj", {0, 0, 0, 0, "List index out of bounds (1)", 13}},
      {"blender/cube_new_tri.obj", {12, 14, 1, 0}},
      {"blender/cube_new_uv_no_normals.obj", {12, 14, 1, 6}},
      {"blender/cylinder_legacy_autosmooth.obj", {44, 50, 1, 14}},
      {"blender/cylinder_new_autosmooth_smoothgroups.obj", {44, 50, 1, 14}},
      {"blender/cylinder_new_autosmooth_smoothgroups_bitflags_tri.obj", {44, 50, 1, 0}},
      {"blender/monkey_subdiv1_new.obj", {3936, 2111, 1, 1968}},
      {"blender/monkey_subdiv1_new_tri.obj", {3936, 2111, 1, 0}},
      {"blender/roundtrip_sphere_two_meshes_legacy_tri.obj", {168, 128, 2, 0}},
      {"blender/roundtrip_sphere_two_meshes_new.obj", {168, 128, 1, 0}},
      {"blender/roundtrip_sphere_two_meshes_new_tri.obj", {168, 128, 1, 0}},
      {"blender/roundtrip_three_meshes_legacy_tri.obj", {3, 7, 2, 0}},
      {"blender/roundtrip_three_meshes_new.obj", {3, 7, 1, 0}},
      {"blender/roundtrip_three_meshes_new_tri.obj", {3, 7, 1, 0}},
      {"blender/two_objects_legacy_groups.obj", {32, 36, 2, 0}},
      {"blender/two_objects_new_groups.obj", {32, 36, 2, 0}},
      {"blender/uvsphere_legacy_mixed_smoothgroups.obj", {224, 151, 1, 96}},
      {"blender/uvsphere_legacy_mixed_smoothgroups_bitflags_tri.obj", {224, 151, 1, 0}},
      {"blender/uvsphere_new_mixed_smoothgroups.obj", {224, 151, 1, 96}},
      {"blender/uvsphere_new_smooth.obj", {224, 151, 1, 96}},
      // Blender's exports after importing ours (see its NOTE.md): texture
      // coordinates unshared per corner in the sample's files.
      {"blender_round_trip/game_like.obj", {90, 60, 5, 0}},
      {"blender_round_trip/game_like-default.obj", {90, 60, 5, 0}},
      {"blender_round_trip/game_like-legacy-default.obj", {90, 60, 5, 0}},
      {"blender_round_trip/game_like-legacy-groups.obj", {90, 60, 5, 0}},
      {"blender_round_trip/game_like-legacy-smooth-bitflags.obj", {90, 60, 5, 0}},
      {"blender_round_trip/game_like-legacy-triangulated.obj", {90, 60, 5, 0}},
      {"blender_round_trip/game_like-no-normals.obj", {90, 60, 5, 0}},
      {"blender_round_trip/game_like-object-groups.obj", {90, 60, 5, 0}},
      {"blender_round_trip/game_like-triangulated.obj", {90, 60, 5, 0}},
      {"blender_round_trip/sample.obj", {9, 15, 4, 0}},
      {"blender_round_trip/sample-default.obj", {9, 23, 4, 0}},
      {"blender_round_trip/sample-legacy-default.obj", {9, 23, 4, 0}},
      {"blender_round_trip/sample-legacy-groups.obj", {9, 23, 4, 0}},
      {"blender_round_trip/sample-legacy-smooth-bitflags.obj", {9, 23, 4, 0}},
      {"blender_round_trip/sample-legacy-triangulated.obj", {9, 23, 4, 0}},
      {"blender_round_trip/sample-no-normals.obj", {9, 23, 4, 0}},
      {"blender_round_trip/sample-object-groups.obj", {9, 23, 4, 0}},
      {"blender_round_trip/sample-triangulated.obj", {9, 23, 4, 0}},
      {"blender_round_trip/three_meshes.obj", {9, 15, 3, 0}},
      {"blender_round_trip/three_meshes-default.obj", {9, 15, 3, 0}},
      {"blender_round_trip/three_meshes-legacy-default.obj", {9, 15, 3, 0}},
      {"blender_round_trip/three_meshes-legacy-groups.obj", {9, 15, 3, 0}},
      {"blender_round_trip/three_meshes-legacy-smooth-bitflags.obj", {9, 15, 3, 0}},
      {"blender_round_trip/three_meshes-legacy-triangulated.obj", {9, 15, 3, 0}},
      {"blender_round_trip/three_meshes-no-normals.obj", {9, 15, 3, 0}},
      {"blender_round_trip/three_meshes-object-groups.obj", {9, 15, 3, 0}},
      {"blender_round_trip/three_meshes-triangulated.obj", {9, 15, 3, 0}},
      {"dialect/sphere_two_meshes.obj", {168, 128, 2, 0}},
      {"dialect/three_meshes.obj", {3, 7, 2, 0}},
      {"dialect/wing.obj", {1, 3, 1, 0}},
      // Other programs' exports after importing ours (see each folder's
      // NOTE.md): mm3d's normals are all zero, Open3D writes no names.
      {"mm3d_round_trip/sample-default.obj", {9, 27, 4, 0}},
      {"mm3d_round_trip/sample-default-edited.obj", {9, 27, 4, 0}},
      {"mm3d_round_trip/three_meshes-default.obj", {9, 27, 3, 0}},
      {"open3d_round_trip/sample-default.obj", {9, 27, 1, 0}},
      {"public/concave_polygon.obj", corner(77, "27//1")},
      {"public/fuze.obj", {1000, 664, 1, 0}},
      {"public/max_cache_box_44.obj", {1536, 145, 1, 0}},
      {"public/maya_cube.obj", {12, 14, 1, 6}},
      {"public/motionbuilder_sausage_rrss.obj", corner(589, "1//1")},
      {"public/rabbit.obj", corner(181, "1//1")},
      {"public/regr01.obj", {0, 0, 0, 0, "List index out of bounds (1)", 83}},  // "f 7 1 6": no texture numbers
      {"public/spider.obj", {1368, 302, 19, 0}},
      // Its last line is a zero byte: a line without tokens.
      {"public/synthetic_color_suzanne_1_obj.obj", {0, 0, 0, 0, "List index out of bounds (0)", 1585}},
      // A "\" continues a line in some readers; here it is a corner that is no number.
      {"public/wallhole.obj", {0, 0, 0, 0, "'\\' is not a valid integer value", 282}},
      {"threejs_round_trip/three_meshes-default.obj", {9, 27, 3, 0}},
      {"threejs_round_trip/three_meshes-default-edited.obj", {9, 27, 3, 0}},
      {"wings_round_trip/sample-default.obj", {9, 15, 4, 0}},
      {"wings_round_trip/sample-renamed.obj", {9, 15, 4, 0}},
      {"wings_round_trip/three_meshes-default.obj", {9, 15, 3, 0}},
      {"wings_round_trip/three_meshes-renamed.obj", {9, 15, 3, 0}},
      {"wings_round_trip/three_meshes-renamed-edited.obj", {9, 15, 3, 0}},
  };
  const std::string root = TESTDATA_DIR "/obj/";
  const std::string sample = SAMPLES_DIR "/sample.dat";
  // Read once, as the reference for the chunk order that each rebuilt archive must keep.
  const ReadBack source = ReadArchive(sample);
  const std::string output = fixture::fixturePath("sample_rebuilt.dat");
  // Works together with the lookup below: a file without an entry fails there, and an entry
  // without a file leaves this count short at the end.
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".obj") continue;
    const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
    SCOPED_TRACE(name);
    ++seen;
    const auto it = expected.find(name);
    ASSERT_NE(it, expected.end()) << "a new OBJ file: add its outcome";
    const Outcome& want = it->second;
    ObjTables tables;
    // Without this, a refused file would seem to have left an output, and an accepted one could be
    // judged by the result of the file before it.
    std::filesystem::remove(output);
    if (!want.message.empty()) {
      EXPECT_THROW_MSG(RunReplace(sample, entry.path().string(), output, tables), Exception, want.message);
      // The tables are passed by reference and outlive the exception, so the number of the refused
      // line can still be read from them.
      EXPECT_EQ(tables.lineNumber, want.line);
      EXPECT_FALSE(std::filesystem::exists(output));
      continue;
    }
    // The sample holds four meshes: one is replaced and three are zeroed.
    EXPECT_EQ(RunReplace(sample, entry.path().string(), output, tables), 4);
    EXPECT_EQ(tables.counts.parts, want.parts);
    EXPECT_EQ(tables.counts.polygons, want.polygons);
    EXPECT_EQ(tables.counts.notSimple, 0);
    // Their polygons are all convex: each keeps its fan, so the archive is
    // the one these files always gave.
    for (const ObjPolygon& polygon : tables.PolygonTable) {
      // A polygon of n corners owns n - 2 faces in a row, starting at firstFace. In a fan they all
      // begin at the same corner, and each takes up where the one before ended: a quad a b c d
      // gives a b c, then a c d. Writing the loop as i + 2 < corners avoids a subtraction that
      // could wrap around in an unsigned type.
      const auto first = static_cast<std::size_t>(polygon.firstFace);
      for (std::size_t i = 0; i + 2 < static_cast<std::size_t>(polygon.corners); ++i) {
        EXPECT_EQ(tables.FaceTable[first + i].vertexIndex[0], tables.FaceTable[first].vertexIndex[0]);
        if (i == 0) continue;
        EXPECT_EQ(tables.FaceTable[first + i].vertexIndex[1], tables.FaceTable[first + i - 1].vertexIndex[2]);
      }
    }
    const ReadBack r = ReadArchive(output);
    const auto f = static_cast<std::size_t>(want.faces);
    EXPECT_TRUE(r.layout.readable);
    EXPECT_EQ(r.layout.normalProbe, 1);
    EXPECT_EQ(r.first.faces.size(), f);
    EXPECT_EQ(r.first.vertices.size(), 3 * f);
    EXPECT_EQ(r.first.normals.size(), 3 * f);
    EXPECT_EQ(r.first.uvs.size(), static_cast<std::size_t>(want.uvs));
    for (std::size_t i = 0; i < r.first.faces.size(); ++i) {
      const auto& face = r.first.faces[i];
      // Vertices are unshared and written in face order, so face i begins at vertex 3 * i: 0, 3, 6
      // and so on.
      EXPECT_EQ(face.vertex1, static_cast<std::int32_t>(3 * i));
      EXPECT_LT(std::max({face.uv1, face.uv2, face.uv3}), want.uvs);
    }
    EXPECT_TRUE(r.laterVerticesZero);
    // meshpull opens the new archive and exports it: the sample's other three
    // meshes hold 11 vertices, 5 faces and 11 texture coordinates.
    File rebuilt = File::Open(output, File::Mode::Read);
    const MeshScan scan = ScanArchive(rebuilt);
    EXPECT_EQ(scan.meshes.size(), 4u);
    // The exported text goes to a callback that drops it; only the totals are of interest here.
    const ExportSummary exported = WriteObj(rebuilt, scan.meshes, false, [](const char*, std::size_t) {});
    EXPECT_EQ(exported.vertices, 3 * want.faces + 11);
    EXPECT_EQ(exported.faces, want.faces + 5);
    EXPECT_EQ(exported.uvs, want.uvs + 11);
    ASSERT_EQ(r.chunks.size(), source.chunks.size());
    // Lengths are left out of the comparison, since the first mesh's chunk normally gets a new
    // one. Kinds and order must match throughout.
    for (std::size_t i = 0; i < r.chunks.size(); ++i) {
      EXPECT_EQ(r.chunks[i].type, source.chunks[i].type);
      EXPECT_EQ(r.chunks[i].subtype, source.chunks[i].subtype);
    }
  }
  EXPECT_EQ(seen, expected.size());
}

// The exporter's files come back corner by corner: position, texture
// coordinate, normal and smoothing group as the file gives them.
TEST(RunReplace, RebuildsTheExportersFilesCornerByCorner) {
  for (const char* name : {"wing.obj", "three_meshes.obj", "sphere_two_meshes.obj"}) {
    SCOPED_TRACE(name);
    const std::string obj = std::string(TESTDATA_DIR "/obj/dialect/") + name;
    const std::string output = fixture::fixturePath("dialect_rebuilt.dat");
    ObjTables tables;
    RunReplace(SAMPLES_DIR "/sample.dat", obj, output, tables);
    const std::vector<DialectCorner> corners = ReadDialect(obj);
    const ReadBack r = ReadArchive(output);
    // Stops the test on a mismatch, because the loop below indexes corners by face number.
    ASSERT_EQ(r.first.faces.size() * 3, corners.size());
    for (std::size_t i = 0; i < r.first.faces.size(); ++i) {
      const auto& face = r.first.faces[i];
      const std::int32_t vertex[3] = {face.vertex1, face.vertex2, face.vertex3};
      const std::int32_t uv[3] = {face.uv1, face.uv2, face.uv3};
      for (int k = 0; k < 3; ++k) {
        const DialectCorner& want = corners[3 * i + static_cast<std::size_t>(k)];
        // The vertex index also picks the normal, as a rewritten mesh has one normal per vertex.
        // Texture coordinates have indices of their own.
        const archive::Triple& p = r.first.vertices[static_cast<std::size_t>(vertex[k])];
        const archive::Triple& n = r.first.normals[static_cast<std::size_t>(vertex[k])];
        const archive::TexCoord& t = r.first.uvs[static_cast<std::size_t>(uv[k])];
        EXPECT_EQ((V3{p.x, p.y, p.z}), want.position);
        EXPECT_EQ((V3{n.x, n.y, n.z}), want.normal);
        EXPECT_EQ((std::array<float, 2>{t.u, t.v}), want.uv);
        EXPECT_EQ(face.smoothingGroup, want.group);
      }
    }
  }
}
