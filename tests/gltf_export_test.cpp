// The glTF export read back by our own reader: every mesh a node of its name
// at its offset, and the archive's triangles, positions, texture coordinates
// and smoothing groups come back bit for bit.
#include "gltf/export_gltf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "archive/byte_order.h"
#include "fixtures/archive_bytes.h"
#include "gltf/gltf_file.h"
#include "gltf/messages.h"
#include "meshpull/messages.h"
#include "platform/exceptions.h"
#include "platform/text_codec.h"
#include "tests/support/expect_message.h"

using fixture::ArchiveBytes;
using fixture::MeshSpec;

namespace {

// Compares floats as bit patterns, since == takes -0.0 for 0.0 and would let a lost sign pass.
std::uint32_t Bits(float f) { return archive::bitsFromFloat(f); }

// The entries hold offsets into the file as it is now, so a test must scan again after it writes
// other bytes to the same path.
std::vector<MeshEntry> Scan(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  return ScanArchive(file).meshes;
}

// readGeometry runs only on a readable layout. A failure is recorded but does not stop the caller,
// which then gets whatever the tables hold.
archive::GeometryTables Geometry(const std::string& path, const MeshEntry& mesh) {
  File file = File::Open(path, File::Mode::Read);
  const archive::GeometryLayout layout = archive::locateGeometry(file, mesh.geometryOffset);
  archive::GeometryTables tables;
  EXPECT_TRUE(layout.readable && archive::readGeometry(file, layout, tables));
  return tables;
}

// Every face of the archive's mesh against the primitive's triangle of the
// same number, corner by corner.
void ExpectSameTriangles(const archive::GeometryTables& g, const gltf::Primitive& p) {
  // Guards the subscripts below: 2 faces need 6 indices. A failed ASSERT leaves only this helper,
  // and the calling test goes on.
  ASSERT_EQ(p.indices.size(), 3 * g.faces.size());
  for (std::size_t f = 0; f < g.faces.size(); ++f) {
    const archive::GeometryFace& face = g.faces[f];
    const std::int32_t vertices[3] = {face.vertex1, face.vertex2, face.vertex3};
    const std::int32_t uvs[3] = {face.uv1, face.uv2, face.uv3};
    for (std::size_t k = 0; k < 3; ++k) {
      // Corner k of face f is index 3 * f + k, so corner 1 of face 2 is indices[7]. Going through
      // the index leaves the writer free to share or reorder vertices, as long as each corner gets
      // its own values.
      const std::uint32_t i = p.indices[3 * f + k];
      const archive::Triple& q = g.vertices[static_cast<std::size_t>(vertices[k])];
      const archive::TexCoord& t = g.uvs[static_cast<std::size_t>(uvs[k])];
      EXPECT_EQ(Bits(p.positions[i][0]), Bits(q.x));
      EXPECT_EQ(Bits(p.positions[i][1]), Bits(q.y));
      EXPECT_EQ(Bits(p.positions[i][2]), Bits(q.z));
      EXPECT_EQ(Bits(p.uvs[i][0]), Bits(t.u));
      // The stored w is kept apart because 1 - v loses bits: a v of 1e-9 gives exactly 1.0f, from
      // which it cannot be had back. With v = 0.25 the file holds w = -0.25 and a second texture
      // coordinate of 0.75.
      EXPECT_EQ(Bits(p.archiveW[i]), Bits(-t.v));      // the stored w
      EXPECT_EQ(Bits(p.uvs[i][1]), Bits(1.0f - t.v));  // the texel of the OBJ export's (u, -w)
      // The group travels as a float, which holds whole numbers up to 2^24 exactly, so plain
      // equality is enough.
      EXPECT_EQ(p.smoothingGroups[i], static_cast<float>(face.smoothingGroup));
      // Normals may be absent. Where present they were scaled to length 1, which rounds, hence a
      // tolerance here instead of equal bits.
      if (!p.normals.empty()) {
        const auto& n = p.normals[i];
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-6);
      }
    }
  }
}

}  // namespace

TEST(GltfExport, ReadsBackEveryMeshBitForBit) {
  struct Case {
    const char* label;
    ArchiveBytes archive;
  };
  const Case archives[] = {{"sample", fixture::sampleArchive()},
                           {"three meshes", fixture::threeMeshArchive()},
                           {"game-like", fixture::gameLikeArchive()}};
  // One path serves all six runs (three archives, two containers). It is written anew before each
  // scan.
  const std::string source = fixture::fixturePath("export.dat");
  for (const Case& c : archives)
    for (const gltf::Container container : {gltf::Container::Binary, gltf::Container::Text}) {
      const bool binary = container == gltf::Container::Binary;
      SCOPED_TRACE(std::string(c.label) + (binary ? ", .glb" : ", .gltf"));
      c.archive.writeTo(source);
      const std::vector<MeshEntry> meshes = Scan(source);
      // The space and the non-ASCII letter make the .gltf run carry its .bin's name through URI
      // encoding and back.
      const std::string output = fixture::fixturePath(binary ? "export 机.glb" : "export 机.gltf");
      const ExportSummary summary = gltf::ExportGltfToFile(source, meshes, output, container);
      EXPECT_EQ(summary.meshes, static_cast<std::int64_t>(meshes.size()));
      EXPECT_EQ(std::filesystem::exists(fixture::pathOf(gltf::BinPathBeside(output))), !binary);

      const gltf::Document doc = gltf::ReadGltfFile(output);
      // Nodes are matched to meshes by position, so the counts must agree before doc.nodes[i] is
      // used.
      ASSERT_EQ(doc.nodes.size(), meshes.size());
      EXPECT_EQ(doc.sceneNodes.size(), meshes.size());
      std::int64_t faces = 0;
      for (std::size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(i);
        const gltf::Node& node = doc.nodes[i];
        // The node's name is the archive's GBK name turned into UTF-8; archiveName must give back
        // the original bytes.
        EXPECT_EQ(node.name, GbkToUtf8(meshes[i].name));
        EXPECT_EQ(node.archiveName, meshes[i].name);
        EXPECT_EQ(node.archiveMesh, static_cast<std::int32_t>(i));
        EXPECT_EQ(Bits(node.translation[0]), Bits(meshes[i].offsetX));
        EXPECT_EQ(Bits(node.translation[1]), Bits(meshes[i].offsetY));
        EXPECT_EQ(Bits(node.translation[2]), Bits(meshes[i].offsetZ));
        const archive::GeometryTables g = Geometry(source, meshes[i]);
        // Summed from the archive itself, so that the summary's face count is checked against the
        // source and not against the export's own output.
        faces += static_cast<std::int64_t>(g.faces.size());
        // A node without a mesh has -1, which as a size_t would index far outside doc.meshes.
        // Every mesh in these archives must therefore have faces.
        ASSERT_GE(node.mesh, 0);
        ASSERT_EQ(doc.meshes[static_cast<std::size_t>(node.mesh)].primitives.size(), 1u);
        ExpectSameTriangles(g, doc.meshes[static_cast<std::size_t>(node.mesh)].primitives[0]);
      }
      EXPECT_EQ(summary.faces, faces);
    }
}

// Normals: unit length; a zero normal gets its face's; a mesh of zero normals
// has none; a mesh without faces is a node without a mesh.
TEST(GltfExport, NormalsAndEmptyMeshes) {
  MeshSpec withZero;
  withZero.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};  // stored order: the face lies in X, Z
  withZero.faces = {{0, 1, 2, 0, 0, 0, 7}};
  withZero.uvs = {{0.5f, -0.25f}};
  // The first normal has length 5 and must be scaled to 1; the two zero ones must be replaced.
  withZero.normals = {{0, 0, 5}, {0, 0, 0}, {0, 0, 0}};
  // A copy that differs in its normals alone, so nothing else can explain the missing normals in
  // the result.
  MeshSpec noNormals = withZero;
  noNormals.normals = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  MeshSpec noFaces;
  noFaces.vertices = {{1, 2, 3}};
  noFaces.normals = {{0, 1, 0}};
  const std::string source = fixture::fixturePath("normals.dat");
  ArchiveBytes archive;
  // This order fixes the node numbers used below: a is 0, b is 1, c is 2.
  for (const auto& [mesh, name] : {std::pair{withZero, "a"}, std::pair{noNormals, "b"}, std::pair{noFaces, "c"}})
    archive.placement(66, {0, 0, 0, 0, 0, 0}).geometry(mesh).placement(90, {0, 0, 0, 0, 0, 0}).name(name);
  archive.writeTo(source);
  const std::string output = fixture::fixturePath("normals.glb");
  gltf::ExportGltfToFile(source, Scan(source), output, gltf::Container::Binary);
  const gltf::Document doc = gltf::ReadGltfFile(output);
  ASSERT_EQ(doc.nodes.size(), 3u);
  const gltf::Primitive& a = doc.meshes[static_cast<std::size_t>(doc.nodes[0].mesh)].primitives[0];
  ASSERT_EQ(a.normals.size(), 3u);
  // Stored (0, 0, 5) is tool (0, 5, 0); the face's normal, tool axes: (2,0,0) x (0,0,3) = (0,-6,0).
  EXPECT_EQ(a.normals[a.indices[0]], (gltf::Vec3{0, 1, 0}));
  // Corner 1 had a zero normal, so it takes the face's (0, -6, 0) scaled to length 1.
  EXPECT_EQ(a.normals[a.indices[1]], (gltf::Vec3{0, -1, 0}));
  EXPECT_EQ(doc.meshes[static_cast<std::size_t>(doc.nodes[1].mesh)].primitives[0].normals.size(), 0u);
  // The mesh without faces still has its node, which keeps node numbers equal to mesh numbers.
  EXPECT_EQ(doc.nodes[2].mesh, -1);
}

TEST(GltfExport, RefusesBeforeWritingAnything) {
  const std::string source = fixture::fixturePath("refused.dat");
  // No export to this path succeeds in this test, so finding a file here means that a refused run
  // wrote something.
  const std::string output = fixture::fixturePath("refused.gltf");
  fixture::sampleArchive().writeTo(source);
  const std::vector<MeshEntry> meshes = Scan(source);
  // The output, or the .gltf's .bin, is the archive.
  EXPECT_THROW_MSG(gltf::ExportGltfToFile(source, meshes, source, gltf::Container::Binary), EDataError,
                   Format(meshpull_msg::kOutputIsArchive, source));
  // A text export to refused2.gltf puts its buffer in refused2.bin, here the archive itself. The
  // list scanned from the other file fits, because both hold the same bytes.
  const std::string binSource = fixture::fixturePath("refused2.bin");
  fixture::sampleArchive().writeTo(binSource);
  EXPECT_THROW_MSG(
      gltf::ExportGltfToFile(binSource, meshes, fixture::fixturePath("refused2.gltf"), gltf::Container::Text),
      EDataError, Format(meshpull_msg::kOutputIsArchive, binSource));

  // Valid as it stands; each copy below breaks one thing, so the message can only come from that.
  MeshSpec bad;
  bad.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  bad.faces = {{0, 1, 2, 0, 0, 0, 0}};
  bad.uvs = {{0, 0}};
  bad.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
  MeshSpec notFinite = bad, pastEnd = bad;
  notFinite.vertices[1][0] = INFINITY;
  // The mesh has one texture coordinate, number 0, so 1 is the first number past the end.
  pastEnd.faces[0].uv2 = 1;
  struct Case {
    const char* label;
    MeshSpec mesh;
    std::string message;
  };
  const Case cases[] = {{"infinite", notFinite, Format(gltf_msg::kNotFinite, 0, "w")},
                        {"uv past the end", pastEnd, Format(gltf_msg::kFaceIndex, 0, "w", 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Replaces the sample archive at the same path, so the export below scans it again.
    ArchiveBytes()
        .placement(66, {0, 0, 0, 0, 0, 0})
        .geometry(c.mesh)
        .placement(90, {0, 0, 0, 0, 0, 0})
        .name("w")
        .writeTo(source);
    EXPECT_THROW_MSG(gltf::ExportGltfToFile(source, Scan(source), output, gltf::Container::Text), EDataError,
                     c.message);
    // A text export makes two files, and neither may be left behind.
    EXPECT_FALSE(std::filesystem::exists(fixture::pathOf(output)));
    EXPECT_FALSE(std::filesystem::exists(fixture::pathOf(gltf::BinPathBeside(output))));
  }
  // No meshes: nothing is written.
  EXPECT_EQ(gltf::ExportGltfToFile(source, {}, output, gltf::Container::Binary).meshes, 0);
  EXPECT_FALSE(std::filesystem::exists(fixture::pathOf(output)));
}
