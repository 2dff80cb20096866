// Putting meshes back one by one: an archive exported to OBJ, one mesh's text
// edited, and the archive rebuilt by name or by number. Every other byte of
// the archive must come back as it was.
#include "meshswap/mesh_swap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/chunk_stream.h"
#include "archive/geometry_chunk.h"
#include "fixtures/archive_bytes.h"
#include "meshpull/export_obj.h"
#include "model/mesh_list.h"
#include "meshswap/rewrite.h"
#include "platform/exceptions.h"
#include "platform/strings.h"
#include "tests/support/expect_message.h"

using fixture::ArchiveBytes;
using fixture::Bytes;
using fixture::MeshSpec;

namespace {

// The tests run RunMeshSwap from a source archive and an OBJ file into an output path, then judge
// the result from disk: raw bytes outside the rebuilt geometry body, decoded tables inside it. The
// helpers take paths and open the file afresh on each call, so they see what the last run left
// there. Offsets found by a scan hold only for the file that was scanned, because a rebuilt body
// may move everything behind it. Loops reuse the same paths, so each result has to be checked
// before the next run replaces it.
std::vector<MeshEntry> Scan(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  return ScanArchive(file).meshes;
}

// Reads the decoded tables of one mesh. A mesh number past the list throws from at(). The check is
// an EXPECT because ASSERT macros cannot be used in a function that returns a value, so after a
// failure the caller goes on with whatever the tables hold.
archive::GeometryTables Geometry(const std::string& path, std::size_t mesh) {
  File file = File::Open(path, File::Mode::Read);
  const archive::GeometryLayout layout = archive::locateGeometry(file, Scan(path).at(mesh).geometryOffset);
  archive::GeometryTables tables;
  EXPECT_TRUE(layout.readable && archive::readGeometry(file, layout, tables));
  return tables;
}

std::string ExportText(const std::string& path, bool correct, ObjOptions names) {
  File file = File::Open(path, File::Mode::Read);
  std::string text;
  WriteObj(file, Scan(path), correct, [&](const char* d, std::size_t n) { text.append(d, n); }, {}, names);
  return text;
}

void WriteText(const std::string& path, const std::string& text) {
  fixture::writeFileBytes(path, Bytes(text.begin(), text.end()));
}

std::string ReadText(const std::string& path) {
  const Bytes bytes = fixture::readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Mesh m's first "v" line replaced: meshes end with a "g" line of their own.
std::string MoveFirstVertex(std::string text, std::size_t m, const std::string& position) {
  std::size_t at = 0;
  // Each pass steps over one bare "g" line with the line ends around it, 5 bytes, and so lands at
  // the start of the next mesh; m = 2 takes two passes. A line such as "g hull" does not match, as
  // the CR LF must follow the "g" directly. The text must hold at least m of these lines.
  for (std::size_t i = 0; i < m; ++i) at = text.find("\r\ng\r\n", at) + 5;
  // The space keeps "vt" and "vn" lines from matching. Mesh m needs a vertex line of its own, or
  // the search would run on into a later mesh.
  at = text.find("v ", at);
  // The replaced stretch stops before the CR LF, so the number of lines and all vertex numbers
  // stay as they were.
  text.replace(at, text.find("\r\n", at) - at, "v " + position);
  return text;
}

// The chunk at `bodyOffset`: its header offset and length.
archive::ChunkVisit ChunkAt(const std::string& path, std::int64_t bodyOffset) {
  File file = File::Open(path, File::Mode::Read);
  archive::ChunkVisit found;
  archive::walkChunks(file, [&](const archive::ChunkVisit& v) {
    // If no chunk has this body offset, the default ChunkVisit is returned and no failure is
    // reported. Callers pass an offset taken from a scan of the same file.
    if (v.bodyOffset == bodyOffset) found = v;
  });
  return found;
}

// The output is the source but for the geometry body of mesh m, whose
// chunk keeps its place, type, subtype and head and has its new length.
void ExpectOnlyMeshChanged(const std::string& source, const std::string& output, std::size_t m) {
  const Bytes before = fixture::readFileBytes(source), after = fixture::readFileBytes(output);
  const archive::ChunkVisit old = ChunkAt(source, Scan(source).at(m).geometryOffset);
  const archive::ChunkVisit now = ChunkAt(output, Scan(output).at(m).geometryOffset);
  // An equal header offset means that nothing before the chunk grew or shrank, which lets the
  // comparisons below use the old offsets in both files. A failed ASSERT leaves only this helper;
  // the calling test continues.
  ASSERT_EQ(now.headerOffset, old.headerOffset);
  const auto head = static_cast<std::size_t>(old.bodyOffset + archive::GEOMETRY_HEAD_SIZE);
  const auto lengthField = static_cast<std::size_t>(old.headerOffset + archive::CHUNK_LENGTH_FIELD_OFFSET);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + lengthField, after.begin()));
  // Resumes after the 4 bytes of the length field, the one part of the header that may differ, and
  // runs to the end of the geometry head.
  EXPECT_TRUE(std::equal(before.begin() + lengthField + 4, before.begin() + head, after.begin() + lengthField + 4));
  // The tails must be equally long before they are compared, since std::equal reads as many bytes
  // from `after` as the old tail has. If the body grew by 20 bytes, the new tail starts 20 bytes
  // later but keeps its size.
  ASSERT_EQ(after.size() - now.bodyEnd(), before.size() - old.bodyEnd());
  EXPECT_TRUE(std::equal(before.begin() + old.bodyEnd(), before.end(), after.begin() + now.bodyEnd()));
}

}  // namespace

// Export, move one vertex of one mesh, put the file back by name: that mesh
// is rebuilt from its own faces (its own positions, texture coordinates,
// normals, groups one higher) and every other byte is the source's.
TEST(MeshSwap, ByNameRoundTripChangesOnlyTheEditedMesh) {
  struct Case {
    const char* label;
    ArchiveBytes archive;
  };
  const Case archives[] = {{"sample", fixture::sampleArchive()}, {"generated", fixture::threeMeshArchive()}};
  const std::string source = fixture::fixturePath("by_name.dat"), obj = fixture::fixturePath("by_name.obj");
  const std::string output = fixture::fixturePath("by_name_out.dat");
  for (const Case& c : archives)
    for (const ObjOptions names : {ObjOptions{true, true}, ObjOptions{false, false}})
      for (const bool correct : {false, true}) {
        SCOPED_TRACE(std::string(c.label) + (names.objects ? ", objects, UTF-8" : ", groups, GBK") +
                     (correct ? ", corrected" : ""));
        c.archive.writeTo(source);
        const std::vector<MeshEntry> meshes = Scan(source);
        const std::string exported = ExportText(source, correct, names);
        ObjTables tables;
        MeshSwapRequest request{true, 0, correct};

        // As exported: every mesh unchanged, the output the source itself.
        WriteText(obj, exported);
        MeshSwapReport report = RunMeshSwap(source, obj, output, tables, request);
        ASSERT_EQ(report.meshes.size(), meshes.size());
        for (const SwappedMesh& s : report.meshes) EXPECT_TRUE(s.unchanged) << s.mesh;
        EXPECT_EQ(fixture::readFileBytes(output), fixture::readFileBytes(source));

        for (std::size_t m = 0; m < meshes.size(); ++m) {
          SCOPED_TRACE("mesh " + std::to_string(m));
          const archive::GeometryTables before = Geometry(source, m);
          if (before.faces.empty()) continue;
          WriteText(obj, MoveFirstVertex(exported, m, "7.5 -3.25 1.125"));
          report = RunMeshSwap(source, obj, output, tables, request);
          for (const SwappedMesh& s : report.meshes) EXPECT_EQ(s.unchanged, s.mesh != static_cast<std::int32_t>(m));
          ExpectOnlyMeshChanged(source, output, m);

          // The rebuilt mesh: one vertex and normal per corner, the moved
          // vertex where its corners are, the offset taken off again.
          const archive::GeometryTables after = Geometry(output, m);
          const MeshEntry& mesh = meshes[m];
          ASSERT_EQ(after.faces.size(), before.faces.size());
          ASSERT_EQ(after.vertices.size(), 3 * before.faces.size());
          for (std::size_t i = 0; i < before.faces.size(); ++i) {
            const archive::GeometryFace &was = before.faces[i], &is = after.faces[i];
            const std::int32_t wasV[3] = {was.vertex1, was.vertex2, was.vertex3}, wasUv[3] = {was.uv1, was.uv2, was.uv3};
            const std::int32_t isV[3] = {is.vertex1, is.vertex2, is.vertex3}, isUv[3] = {is.uv1, is.uv2, is.uv3};
            EXPECT_EQ(is.smoothingGroup, (was.smoothingGroup + 1) & 0xFF);
            for (int k = 0; k < 3; ++k) {
              const auto v = static_cast<std::size_t>(wasV[k]);
              EXPECT_EQ(isV[k], static_cast<std::int32_t>(3 * i) + k);
              archive::Triple want = before.vertices[v];
              if (correct) want = {want.x + mesh.offsetX, want.y + mesh.offsetY, want.z + mesh.offsetZ};
              if (v == 0) want = {7.5f, -3.25f, 1.125f};
              if (correct) want = {want.x - mesh.offsetX, want.y - mesh.offsetY, want.z - mesh.offsetZ};
              const archive::Triple got = after.vertices[static_cast<std::size_t>(isV[k])];
              EXPECT_EQ(got.x, want.x);
              EXPECT_EQ(got.y, want.y);
              EXPECT_EQ(got.z, want.z);
              const archive::TexCoord &wantUv = before.uvs[static_cast<std::size_t>(wasUv[k])],
                                      &gotUv = after.uvs[static_cast<std::size_t>(isUv[k])];
              EXPECT_EQ(gotUv.u, wantUv.u);
              EXPECT_EQ(gotUv.v, wantUv.v);
              const archive::Triple wantN = before.normals.empty() ? archive::Triple{} : before.normals[v];
              EXPECT_EQ(after.normals[static_cast<std::size_t>(isV[k])].x, wantN.x);
              EXPECT_EQ(after.normals[static_cast<std::size_t>(isV[k])].z, wantN.z);
            }
          }
          // Only the texture coordinates its faces use, in their order.
          std::vector<bool> used(before.uvs.size());
          for (const archive::GeometryFace& face : before.faces)
            for (std::int32_t uv : {face.uv1, face.uv2, face.uv3}) used[static_cast<std::size_t>(uv)] = true;
          std::vector<float> wantUvs, gotUvs;
          for (std::size_t j = 0; j < used.size(); ++j)
            if (used[j]) wantUvs.insert(wantUvs.end(), {before.uvs[j].u, before.uvs[j].v});
          for (const archive::TexCoord& uv : after.uvs) gotUvs.insert(gotUvs.end(), {uv.u, uv.v});
          EXPECT_EQ(gotUvs, wantUvs);
        }
      }
}

// An archive of many meshes, some of them named alike but for a space (a
// name's forms meet in the name index), with every seventh mesh edited:
// exactly those are rebuilt, each from its own section and texture
// coordinates, whatever mesh its section stands after.
TEST(MeshSwap, ByNameMatchesEachOfManyMeshes) {
  constexpr int MESHES = 1500;
  const std::string source = fixture::fixturePath("many.dat"), obj = fixture::fixturePath("many.obj");
  const std::string output = fixture::fixturePath("many_out.dat");
  ArchiveBytes a;
  for (int m = 0; m < MESHES; ++m) {
    MeshSpec mesh;
    const auto f = static_cast<float>(m);
    mesh.vertices = {{f, 1, 2}, {3, f, 4}, {5, 6, f}};
    mesh.faces = {{0, 1, 2, 0, 0, 0, 1}};
    mesh.uvs = {{f / 2, 0.25f}};
    mesh.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    // "part 3" and "part_3b" and "part3": names whose forms are near.
    const std::string name = m % 3 == 0   ? "part " + std::to_string(m)
                             : m % 3 == 1 ? "part_" + std::to_string(m) + "b"
                                          : "part" + std::to_string(m);
    a.placement(66, {0, 0, 0, 0, 0, 0}).geometry(mesh).matrix({1, 0, 0, 0, 1, 0, 0, 0, 1}).placement(90, {}).name(name);
  }
  a.writeTo(source);
  std::string text = ExportText(source, false, ObjOptions{true, false});
  for (int m = 0; m < MESHES; m += 7) text = MoveFirstVertex(text, static_cast<std::size_t>(m), "0.5 0.75 -2");
  WriteText(obj, text);
  ObjTables tables;
  const MeshSwapReport report = RunMeshSwap(source, obj, output, tables, MeshSwapRequest{true, 0, false});
  ASSERT_EQ(report.meshes.size(), static_cast<std::size_t>(MESHES));
  for (int m = 0; m < MESHES; ++m) {
    SCOPED_TRACE(m);
    const SwappedMesh& s = report.meshes[static_cast<std::size_t>(m)];
    EXPECT_EQ(s.mesh, m);
    EXPECT_EQ(s.unchanged, m % 7 != 0);
    if (s.unchanged) continue;
    const archive::GeometryTables after = Geometry(output, static_cast<std::size_t>(m));
    ASSERT_EQ(after.vertices.size(), 3u);
    EXPECT_EQ(after.vertices[0].x, 0.5f);
    EXPECT_EQ(after.vertices[1].z, static_cast<float>(m));  // stored (3, m, 4): tool order (3, 4, m)
    ASSERT_EQ(after.uvs.size(), 1u);
    EXPECT_EQ(after.uvs[0].u, static_cast<float>(m) / 2);
  }
}

// --mesh N: the whole model into mesh N with the body that the replace run
// writes into the first mesh, everything else byte for byte.
TEST(MeshSwap, MeshNumberTakesTheReplaceRunsBody) {
  const std::string source = fixture::fixturePath("by_number.dat"), output = fixture::fixturePath("by_number_out.dat");
  const std::string replaced = fixture::fixturePath("replaced.dat");
  const std::string obj = TESTDATA_DIR "/obj/dialect/wing.obj";  // one object
  fixture::sampleArchive().writeTo(source);
  ObjTables tables;
  RunReplace(source, obj, replaced, tables);
  const archive::ChunkVisit first = ChunkAt(replaced, Scan(replaced)[0].geometryOffset);
  const Bytes replacedBytes = fixture::readFileBytes(replaced);
  const auto firstBody = static_cast<std::size_t>(first.bodyOffset + archive::GEOMETRY_HEAD_SIZE);
  const Bytes body(replacedBytes.begin() + firstBody, replacedBytes.begin() + first.bodyEnd());
  for (std::int32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    const MeshSwapReport report = RunMeshSwap(source, obj, output, tables, MeshSwapRequest{false, n, false});
    ASSERT_EQ(report.meshes.size(), 1u);
    EXPECT_EQ(report.meshes[0].mesh, n);
    EXPECT_EQ(report.meshes[0].faces, tables.objFaceCount());
    ExpectOnlyMeshChanged(source, output, static_cast<std::size_t>(n));
    const archive::ChunkVisit rebuilt = ChunkAt(output, Scan(output)[static_cast<std::size_t>(n)].geometryOffset);
    EXPECT_EQ(rebuilt.header.length, first.header.length);
    const Bytes out = fixture::readFileBytes(output);
    const auto bodyStart = static_cast<std::size_t>(rebuilt.bodyOffset + archive::GEOMETRY_HEAD_SIZE);
    EXPECT_EQ(Bytes(out.begin() + bodyStart, out.begin() + rebuilt.bodyEnd()), body);
  }
}

// What cannot be matched for certain is refused, and nothing is written.
TEST(MeshSwap, RefusesWhatItCannotMatch) {
  const std::string source = fixture::fixturePath("refuse.dat"), obj = fixture::fixturePath("refuse.obj");
  const std::string output = fixture::fixturePath("refuse_out.dat");
  const std::string twins = fixture::fixturePath("twins.dat");
  fixture::sampleArchive().writeTo(source);
  ArchiveBytes twinArchive = fixture::threeMeshArchive();
  twinArchive.placement(66, {0, 0, 0, 0, 0, 0})
      .geometry(MeshSpec{})
      .placement(90, {0, 0, 0, 0, 0, 0})
      .name("panel");
  twinArchive.writeTo(twins);
  // Two names whose first word is 'gun'.
  const std::string guns = fixture::fixturePath("guns.dat");
  fixture::threeMeshArchive()
      .placement(66, {0, 0, 0, 0, 0, 0})
      .geometry(MeshSpec{})
      .placement(90, {0, 0, 0, 0, 0, 0})
      .name("gun mount")
      .writeTo(guns);
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n";
  const std::string f = "f 1/1 2/1 3/1\n";
  const std::string list = "one of 'hull', 'wing', '\xC5\xDA\xCB\xFE', 'rudder'";  // 炮塔 in GBK
  struct Case {
    const char* label;
    std::string archive;
    std::string text;
    MeshSwapRequest request;
    std::string message;
  };
  const Case cases[] = {
      {"a mesh number past the list",
       source,
       triangle + f,
       {false, 4, false},
       "No mesh 4: the archive " + source + " lists meshes 0 to 3"},
      {"a copy's name",
       source,
       triangle + "o wing\n" + f + "o hull.001\n" + f,
       {true, 0, false},
       "Line 7 of the OBJ file: 'hull.001' names no mesh of the archive (a modelling program may have renamed it, "
       "such as 'NAME.001' for a copy): give the object the name of the mesh it replaces, " +
           list},
      {"a mesh named twice",
       source,
       triangle + "g wing\n" + f + "g rudder\n" + f + "g wing\n" + f,
       {true, 0, false},
       "Lines 5 and 9 of the OBJ file both name mesh 1 'wing': join them into one object"},
      {"two meshes of one name",
       twins,
       triangle + "o gun barrel\n" + f + "o panel\n" + f,
       {true, 0, true},
       "Line 7 of the OBJ file: 'panel' names meshes 0 and 3 of the archive, which share that name: put them back "
       "one at a time with a mesh number"},
      {"a face before the first object",
       source,
       triangle + f + "o wing\n" + f,
       {true, 0, false},
       "Line 5 of the OBJ file: a face before or outside any named object or group ('o NAME' or 'g NAME') "
       "belongs to no mesh: put it into the object of the mesh it is part of"},
      {"no names",
       source,
       triangle + f,
       {true, 0, false},
       "The OBJ file names no object or group ('o NAME' or 'g NAME') to put back by name; export with object "
       "names, or give a mesh number"},
      {"a mesh number for several objects",
       source,
       triangle + "o wing\n" + f + "o hull\n" + f,
       {false, 1, false},
       "The OBJ file holds 2 objects ('wing', 'hull'), and mesh 1 takes one model: put each back into the mesh of "
       "its name with --by-name, or export only the object of that mesh"},
      // Where the name shows what the modelling program did, the refusal says so.
      {"Blender's object groups",
       source,
       triangle + "g wing_wing\n" + f + "g hull_hull\n" + f,
       {true, 0, false},
       "Line 5 of the OBJ file: 'wing_wing' names no mesh of the archive: it is object 'wing' and its mesh 'wing' "
       "joined by '_', as Blender's OBJ exporter writes an object with \"Object Groups\" on ('g OBJECT_MESH'); "
       "export with that option off, so that each object is written 'o NAME'"},
      {"split by group on import",
       source,
       triangle + "o rudder_rudder\n" + f,
       {true, 0, false},
       "Line 5 of the OBJ file: 'rudder_rudder' names no mesh of the archive: it is object 'rudder' and its group "
       "'rudder' joined by '_', as Blender's older OBJ importer names an object with \"Split by Group\" on; import "
       "with \"Split by Object\" alone"},
      {"every mesh joined into one",
       source,
       triangle + "o sample\n" + f + f,
       {true, 0, false},
       "Line 5 of the OBJ file: 'sample' names no mesh of the archive, and it is the file's only object while the "
       "archive lists 4 meshes: all of them were joined into one (Blender's older OBJ importer does so with Split "
       "\"Off\", naming the object after the file); import with Split \"Split\" (by object), so that each mesh "
       "stays an object of its name"},
      // 炮塔's UTF-8 bytes read as Latin-1 and written as UTF-8 again.
      {"a name encoded twice",
       source,
       triangle + "o wing\n" + f + "o \xC3\xA7\xC2\x82\xC2\xAE\xC3\xA5\xC2\xA1\xC2\x94\n" + f,
       {true, 0, false},
       "Line 7 of the OBJ file: '\xC3\xA7\xC2\x82\xC2\xAE\xC3\xA5\xC2\xA1\xC2\x94' names no mesh of the archive: its "
       "bytes look like a UTF-8 name read as Latin-1 and written as UTF-8 again (as Wings 3D writes names that are "
       "not ASCII), which would be '\xC5\xDA\xCB\xFE'; give the object that name in the modelling program"},
      // Wings 3D and mm3d keep a name's first word ('gun barrel' as 'gun').
      {"a name cut at its first space",
       guns,
       triangle + "o panel\n" + f + "o gun\n" + f,
       {true, 0, true},
       "Line 7 of the OBJ file: 'gun' names no mesh of the archive: it is the first word of 'gun barrel', "
       "'gun mount', as Wings 3D and mm3d read a name only up to its first space (mm3d also puts the groups whose "
       "names begin with the same word into one); give the object the mesh's whole name in the modelling program"},
      // Open3D's first line, as it writes it, and no names after it.
      {"Open3D's file",
       source,
       "# Created by Open3D \n# object name: sample\n" + triangle + f,
       {true, 0, false},
       "The OBJ file names no object or group ('o NAME' or 'g NAME') to put back by name: Open3D, which its first "
       "line names, reads all the objects of a file into one mesh and writes it without names, so its meshes "
       "cannot be told apart; put a mesh back with a mesh number, from a file that holds that mesh alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteText(obj, c.text);
    WriteText(output, "old");
    ObjTables tables;
    EXPECT_THROW_MSG(RunMeshSwap(c.archive, obj, output, tables, c.request), EDataError, c.message);
    EXPECT_EQ(ReadText(output), "old");
  }
  // The shared name is refused only where a section names it.
  WriteText(obj, triangle + "o gun barrel\n" + f);
  ObjTables tables;
  EXPECT_EQ(RunMeshSwap(twins, obj, output, tables, MeshSwapRequest{true, 0, false}).meshes.at(0).mesh, 2);
}

// Blender in the loop (tests/data/obj/blender_round_trip, see its NOTE.md):
// our export imported, the first vertex of one object moved by +0.5 along X,
// exported with the exporters' common option sets. Put back by name, each
// file changes that mesh alone, says so, and in it only that vertex's
// corners.
TEST(MeshSwap, BlenderFilesChangeOnlyTheEditedMesh) {
  const std::string folder = TESTDATA_DIR "/obj/blender_round_trip/";
  const std::string sample = SAMPLES_DIR "/sample.dat", three = folder + "three_meshes.dat";
  // The files Blender read are what the export writes today.
  EXPECT_EQ(fixture::readFileBytes(three), fixture::threeMeshArchive().bytes());
  EXPECT_EQ(ReadText(folder + "sample.obj"), ExportText(sample, false, {true, true}));
  EXPECT_EQ(ReadText(folder + "three_meshes.obj"), ExportText(three, true, {true, true}));

  const std::string output = fixture::fixturePath("blender_out.dat");
  const char* sets[] = {"default",       "triangulated",          "no-normals", "legacy-default", "legacy-triangulated",
                        "legacy-groups", "legacy-smooth-bitflags"};
  struct Archive {
    std::string stem, path;
    bool correct;
    std::size_t edited;
  };
  // The game-like archive's default export failed before: its far-off
  // meshes came back off by Blender's axis conversion.
  const std::string game = folder + "game_like.dat";
  EXPECT_EQ(fixture::readFileBytes(game), fixture::gameLikeArchive().bytes());
  const Archive archives[] = {
      {"sample", sample, false, 1}, {"three_meshes", three, true, 1}, {"game_like", game, false, 4}};
  for (const Archive& a : archives) {
    const std::vector<MeshEntry> meshes = Scan(a.path);
    const archive::GeometryTables before = Geometry(a.path, a.edited);
    for (const char* set : sets) {
      SCOPED_TRACE(a.stem + "-" + set);
      ObjTables tables;
      const MeshSwapReport report =
          RunMeshSwap(a.path, folder + a.stem + "-" + set + ".obj", output, tables, MeshSwapRequest{true, 0, a.correct});
      ASSERT_EQ(report.meshes.size(), meshes.size());
      for (const SwappedMesh& s : report.meshes) {
        EXPECT_EQ(s.unchanged, s.mesh != static_cast<std::int32_t>(a.edited));
        if (!s.unchanged) {
          EXPECT_EQ(s.changes.substr(0, 14), "1 vertex moved");
        }
      }
      ExpectOnlyMeshChanged(a.path, output, a.edited);
      // The triangles that stand as before keep the archive's positions,
      // normals and (Blender writes only 's 1') smoothing groups exactly;
      // the moved vertex's corners are where Blender put them.
      const archive::GeometryTables after = Geometry(output, a.edited);
      ASSERT_EQ(after.faces.size(), before.faces.size());
      for (std::size_t i = 0; i < before.faces.size(); ++i) {
        const archive::GeometryFace &was = before.faces[i], &is = after.faces[i];
        const std::int32_t wasV[3] = {was.vertex1, was.vertex2, was.vertex3};
        const std::int32_t isV[3] = {is.vertex1, is.vertex2, is.vertex3};
        const bool edited = wasV[0] == 0 || wasV[1] == 0 || wasV[2] == 0;
        if (!edited) {
          EXPECT_EQ(is.smoothingGroup, was.smoothingGroup) << "face " << i;
        }
        for (int k = 0; k < 3; ++k) {
          SCOPED_TRACE("face " + std::to_string(i) + " corner " + std::to_string(k));
          archive::Triple want = before.vertices[static_cast<std::size_t>(wasV[k])];
          const archive::Triple got = after.vertices[static_cast<std::size_t>(isV[k])];
          if (!edited) {
            const archive::Triple& n = before.normals[static_cast<std::size_t>(wasV[k])];
            const archive::Triple& m = after.normals[static_cast<std::size_t>(isV[k])];
            EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z);
            EXPECT_TRUE(n.x == m.x && n.y == m.y && n.z == m.z);
            continue;
          }
          if (wasV[k] == 0) want.x += 0.5f;
          EXPECT_NEAR(got.x, want.x, 1e-5);
          EXPECT_NEAR(got.y, want.y, 1e-5);
          EXPECT_NEAR(got.z, want.z, 1e-5);
        }
      }
    }
  }
  // Object groups are written "OBJECT_MESH", which names no mesh: refused,
  // naming the option.
  ObjTables tables;
  EXPECT_THROW_MSG(
      RunMeshSwap(sample, folder + "sample-object-groups.obj", output, tables, MeshSwapRequest{true, 0, false}),
      EDataError,
      "Line 4 of the OBJ file: 'hull_hull' names no mesh of the archive: it is object 'hull' and its mesh 'hull' "
      "joined by '_', as Blender's OBJ exporter writes an object with \"Object Groups\" on ('g OBJECT_MESH'); "
      "export with that option off, so that each object is written 'o NAME'");
}

// The other programs in the loop (tests/data/obj/PROGRAM_round_trip, each
// with its NOTE.md): our export of the sample or the three-mesh archive
// read and written again by three.js, Open3D, mm3d and Wings 3D, untouched
// or with the first vertex of one object moved by +0.5 along X. Put back by
// name, an untouched file leaves the archive byte for byte, an edited one
// changes that mesh alone, and what a program did that cannot be put back
// is refused, saying what it did.
TEST(MeshSwap, OtherProgramsFilesChangeOnlyTheEditedMesh) {
  const std::string data = TESTDATA_DIR "/obj/";
  const std::string sample = SAMPLES_DIR "/sample.dat", three = data + "blender_round_trip/three_meshes.dat";
  const std::string output = fixture::fixturePath("programs_out.dat");
  const std::string gun =
      "'gun' names no mesh of the archive: it is the first word of 'gun barrel', as Wings 3D and mm3d read a name "
      "only up to its first space (mm3d also puts the groups whose names begin with the same word into one); give "
      "the object the mesh's whole name in the modelling program";
  struct Case {
    const char* file;
    bool threeMeshes;    // else the sample
    std::int32_t edited;  // the mesh edited, or -1
    std::string refusal;  // empty: put back
  };
  const Case cases[] = {
      {"threejs_round_trip/three_meshes-default.obj", true, -1, ""},
      {"threejs_round_trip/three_meshes-default-edited.obj", true, 1, ""},
      {"open3d_round_trip/sample-default.obj", false, -1,
       "The OBJ file names no object or group ('o NAME' or 'g NAME') to put back by name: Open3D, which its first "
       "line names, reads all the objects of a file into one mesh and writes it without names, so its meshes "
       "cannot be told apart; put a mesh back with a mesh number, from a file that holds that mesh alone"},
      // "vn 0 0 0" for every normal.
      {"mm3d_round_trip/sample-default.obj", false, -1, ""},
      {"mm3d_round_trip/sample-default-edited.obj", false, 1, ""},
      {"mm3d_round_trip/three_meshes-default.obj", true, -1, "Line 98 of the OBJ file: " + gun},
      {"wings_round_trip/sample-default.obj", false, -1,
       "Line 24 of the OBJ file: '\xC3\xA7\xC2\x82\xC2\xAE\xC3\xA5\xC2\xA1\xC2\x94' names no mesh of the archive: "
       "its bytes look like a UTF-8 name read as Latin-1 and written as UTF-8 again (as Wings 3D writes names that "
       "are not ASCII), which would be '\xC5\xDA\xCB\xFE'; give the object that name in the modelling program"},
      {"wings_round_trip/three_meshes-default.obj", true, -1, "Line 3 of the OBJ file: " + gun},
      // Named again as the refusals ask; every normal is Wings 3D's own,
      // every triangle starts at another corner.
      {"wings_round_trip/sample-renamed.obj", false, -1, ""},
      {"wings_round_trip/three_meshes-renamed.obj", true, -1, ""},
      {"wings_round_trip/three_meshes-renamed-edited.obj", true, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string& source = c.threeMeshes ? three : sample;
    const MeshSwapRequest request{true, 0, c.threeMeshes};
    WriteText(output, "old");
    ObjTables tables;
    if (!c.refusal.empty()) {
      EXPECT_THROW_MSG(RunMeshSwap(source, data + c.file, output, tables, request), EDataError, c.refusal);
      EXPECT_EQ(ReadText(output), "old");
      continue;
    }
    const MeshSwapReport report = RunMeshSwap(source, data + c.file, output, tables, request);
    ASSERT_EQ(report.meshes.size(), Scan(source).size());
    for (const SwappedMesh& s : report.meshes) {
      EXPECT_EQ(s.unchanged, s.mesh != c.edited) << s.name << ": " << s.changes;
      if (!s.unchanged) {
        EXPECT_EQ(s.changes, "1 vertex moved");
      }
    }
    if (c.edited < 0) {
      EXPECT_EQ(fixture::readFileBytes(output), fixture::readFileBytes(source));
    } else {
      ExpectOnlyMeshChanged(source, output, static_cast<std::size_t>(c.edited));
    }
  }
}
