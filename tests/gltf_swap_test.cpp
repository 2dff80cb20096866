// Putting meshes back from glTF files: our own export and Blender's round
// trips of it, by name and by number, with and without placements. Every
// chunk the file does not change must come back byte for byte.
#include "gltf/swap_gltf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "archive/byte_order.h"
#include "archive/chunk_stream.h"
#include "fixtures/archive_bytes.h"
#include "gltf/export_gltf.h"
#include "gltf/gltf_file.h"
#include "gltf/messages.h"
#include "meshswap/messages.h"
#include "meshswap/obj_reader.h"
#include "model/mesh_list.h"
#include "platform/exceptions.h"
#include "platform/text_codec.h"
#include "tests/support/expect_message.h"

using fixture::ArchiveBytes;
using fixture::Bytes;

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";
const std::string kGameLike = TESTDATA_DIR "/obj/blender_round_trip/game_like.dat";

// Compares floats by their bits: EXPECT_EQ on the floats themselves would take -0.0 for 0.0, and
// the swap promises exact bytes.
std::uint32_t Bits(float f) { return archive::bitsFromFloat(f); }

// Reads the archive afresh on each call, so the result is what the file holds at that moment. An
// entry's index in the returned vector is the mesh number these tests pass in requests and find in
// reports.
std::vector<MeshEntry> Scan(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  return ScanArchive(file).meshes;
}

// What differs between two archives chunk by chunk: "geometry N" for the
// geometry chunk of mesh N, "placement N" for the length-66 placement of mesh
// N when only its first triple differs, "chunk K" for anything else. The
// chunk counts must agree.
std::set<std::string> ChangedChunks(const std::string& before, const std::string& after) {
  File a = File::Open(before, File::Mode::Read), b = File::Open(after, File::Mode::Read);
  // The walk yields offsets and headers only, so the raw bytes are loaded beside it for comparing.
  const Bytes x = fixture::readFileBytes(before), y = fixture::readFileBytes(after);
  std::vector<archive::ChunkVisit> xs, ys;
  archive::walkChunks(a, [&](const archive::ChunkVisit& v) { xs.push_back(v); });
  archive::walkChunks(b, [&](const archive::ChunkVisit& v) { ys.push_back(v); });
  std::set<std::string> changed;
  // An ASSERT cannot stand in a function that returns a value, so after a mismatch the code runs
  // on. The loop below therefore stops at the shorter of the two lists.
  EXPECT_EQ(xs.size(), ys.size());
  const std::vector<MeshEntry> meshes = Scan(before);
  // Finds the mesh whose geometry or placement body starts at this offset. The offsets come from
  // the scan of the first archive, so only offsets of its own chunks (u, never v) may be passed
  // in. A chunk that belongs to no scanned mesh gives "?".
  auto meshOf = [&](std::int64_t bodyOffset, bool geometry) {
    for (std::size_t m = 0; m < meshes.size(); ++m)
      if ((geometry ? meshes[m].geometryOffset : meshes[m].placementOffset) == bodyOffset) return std::to_string(m);
    return std::string("?");
  };
  // Chunks are paired by their position in the walk, not by offset: a rebuilt geometry of another
  // size shifts everything after it, and those later chunks must still count as unchanged.
  for (std::size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
    const auto& u = xs[i];
    const auto& v = ys[i];
    const auto xBegin = x.begin() + u.headerOffset, yBegin = y.begin() + v.headerOffset;
    // The sizes are compared first because std::equal takes its length from the first range only;
    // with a shorter second chunk it would run on into the bytes after it. Both ranges start at
    // the header, so a changed header counts as a difference too.
    if (u.bodyEnd() - u.headerOffset == v.bodyEnd() - v.headerOffset &&
        std::equal(xBegin, x.begin() + u.bodyEnd(), yBegin))
      continue;
    if (archive::isGeometry(u.header)) {
      changed.insert("geometry " + meshOf(u.bodyOffset, true));
    } else if (archive::isPlacementFirstForm(u.header) && v.header.length == u.header.length) {
      // Only body bytes 26 to 37, the first triple.
      const auto at = [](auto begin, std::int64_t n) { return begin + n; };
      // Offsets count from the chunk's header, 12 bytes before the body. The first comparison
      // covers bytes 0 to 37, the second starts at 50, and the 12 bytes between them, three
      // floats, may differ. The equal lengths checked above keep both ranges inside the second
      // chunk.
      const bool onlyFirst = std::equal(xBegin, at(xBegin, 12 + 26), yBegin) &&
                             std::equal(at(xBegin, 12 + 38), x.begin() + u.bodyEnd(), at(yBegin, 12 + 38));
      changed.insert((onlyFirst ? "placement " : "chunk ") + meshOf(u.bodyOffset, false));
    } else {
      changed.insert("chunk " + std::to_string(u.chunkNumber));
    }
  }
  return changed;
}

// Writes the binary container whatever the path's extension says, so callers pass a .glb name.
void WriteDocument(const gltf::Document& doc, const std::string& path) {
  const gltf::EncodedGltf encoded = gltf::EncodeGltf(doc, gltf::Container::Binary, "");
  fixture::writeFileBytes(path, encoded.file);
}

// Builds the document in memory, for a test to edit before writing it. The tests rely on node i
// and mesh i of the document standing for mesh i of the archive.
gltf::Document Exported(const std::string& archivePath) {
  File file = File::Open(archivePath, File::Mode::Read);
  return gltf::ArchiveDocument(file, ScanArchive(file).meshes);
}

gltf::GltfSwapRequest ByName(bool placements = false) {
  gltf::GltfSwapRequest r;
  r.byName = true;
  r.placements = placements;
  return r;
}

}  // namespace

// Export, swap back untouched: the output is the source, in both containers
// and by number for a file of one mesh.
TEST(GltfSwap, UntouchedExportComesBackByteForByte) {
  const std::string source = fixture::fixturePath("untouched.dat"), output = fixture::fixturePath("untouched_out.dat");
  for (const ArchiveBytes& archive :
       {fixture::sampleArchive(), fixture::threeMeshArchive(), fixture::gameLikeArchive()})
    for (const gltf::Container container : {gltf::Container::Binary, gltf::Container::Text}) {
      archive.writeTo(source);
      const std::string model =
          fixture::fixturePath(container == gltf::Container::Binary ? "untouched.glb" : "untouched.gltf");
      gltf::ExportGltfToFile(source, Scan(source), model, container);
      // Placements are asked for as well, so an untouched translation has to be recognised as no
      // move; without the flag the check on moved would prove little.
      const gltf::GltfSwapReport report = gltf::RunGltfSwap(source, model, output, ByName(true));
      for (const gltf::GltfSwappedMesh& m : report.meshes) EXPECT_TRUE(m.unchanged && !m.moved) << m.mesh;
      EXPECT_EQ(fixture::readFileBytes(output), fixture::readFileBytes(source));
    }
  // Mesh 1 alone, by number: unchanged.
  fixture::sampleArchive().writeTo(source);
  gltf::Document doc = Exported(source);
  // The nodes all stay in the document, but only node 1 is left in the scene. A swap by number
  // takes exactly one mesh node and counts those the scene reaches.
  doc.sceneNodes = {1};
  WriteDocument(doc, fixture::fixturePath("one.glb"));
  gltf::GltfSwapRequest byNumber;
  byNumber.meshNumber = 1;
  gltf::RunGltfSwap(source, fixture::fixturePath("one.glb"), output, byNumber);
  EXPECT_EQ(fixture::readFileBytes(output), fixture::readFileBytes(source));
}

// Blender's round trips (tests/data/gltf/NOTE.md): what changes is exactly
// the edited mesh's geometry and placement, and the rebuilt mesh holds what
// Blender wrote: swapping the same file into the output changes nothing more.
TEST(GltfSwap, BlenderRoundTripsChangeOnlyWhatWasEdited) {
  struct Case {
    const char* file;
    const std::string* archive;
    // Labels as ChangedChunks gives them. The sets are compared whole, so an edit that fails to
    // arrive is caught as well as a change too many.
    std::set<std::string> changed;
  };
  const Case cases[] = {
      {"sample-untouched", &kSample, {}},
      {"sample-vertex-moved", &kSample, {"geometry 1"}},
      {"sample-object-moved", &kSample, {"placement 1"}},
      {"sample-edited", &kSample, {"geometry 1", "placement 1"}},
      {"game_like-untouched", &kGameLike, {}},
      {"game_like-vertex-moved", &kGameLike, {"geometry 4"}},
      {"game_like-object-moved", &kGameLike, {"placement 4"}},
      {"game_like-edited", &kGameLike, {"geometry 4", "placement 4"}},
  };
  const std::string output = fixture::fixturePath("blender_out.dat"), again = fixture::fixturePath("blender_again.dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string model = TESTDATA_DIR "/gltf/" + std::string(c.file) + ".glb";
    gltf::RunGltfSwap(*c.archive, model, output, ByName(true));
    EXPECT_EQ(ChangedChunks(*c.archive, output), c.changed);
    // The placements the scan computes are the nodes' translations.
    const gltf::Document doc = gltf::ReadGltfFile(model);
    const std::vector<MeshEntry> meshes = Scan(output);
    // Archive names are GBK and node names UTF-8, so the name is converted before comparing. A
    // node that matches no mesh is passed over without a check.
    for (const gltf::Node& node : doc.nodes)
      for (const MeshEntry& mesh : meshes)
        if (GbkToUtf8(mesh.name) == node.name) {
          EXPECT_EQ(Bits(mesh.offsetX), Bits(node.translation[0])) << node.name;
          EXPECT_EQ(Bits(mesh.offsetY), Bits(node.translation[1])) << node.name;
          EXPECT_EQ(Bits(mesh.offsetZ), Bits(node.translation[2])) << node.name;
        }
    // This swap reads the output of the first one, so it has to run before the swap below writes
    // over that file.
    const gltf::GltfSwapReport report = gltf::RunGltfSwap(output, model, again, ByName(true));
    for (const gltf::GltfSwappedMesh& m : report.meshes) EXPECT_TRUE(m.unchanged && !m.moved) << m.mesh;
    // Without --placements a moved object leaves the placement as it was.
    gltf::RunGltfSwap(*c.archive, model, output, ByName(false));
    // Erasing a label that is not there does nothing, so one loop serves both archives:
    // "sample-object-moved" comes down to an empty set, "game_like-edited" to "geometry 4".
    std::set<std::string> geometryOnly = c.changed;
    for (const char* p : {"placement 1", "placement 4"}) geometryOnly.erase(p);
    EXPECT_EQ(ChangedChunks(*c.archive, output), geometryOnly);
  }
}

// Every refusal, before anything is written: an output already there keeps
// its bytes.
TEST(GltfSwap, RefusesWhatCannotBePutBackForCertain) {
  const std::string source = fixture::fixturePath("refuse.dat"), model = fixture::fixturePath("refuse.glb");
  const std::string output = fixture::fixturePath("refuse_out.dat");
  fixture::sampleArchive().writeTo(source);
  const gltf::Document exported = Exported(source);
  // The expected messages carry archive names in GBK, while the literals here are UTF-8.
  const std::string names = Utf8ToGbk("'hull', 'wing', '炮塔', 'rudder'");
  gltf::GltfSwapRequest byNumber;
  byNumber.meshNumber = 0;
  struct Case {
    const char* label;
    // Applied to a fresh copy of the exported document, so no case sees the edits of another.
    std::function<void(gltf::Document&)> edit;
    gltf::GltfSwapRequest request;
    std::string message;
  };
  const Case cases[] = {
      {"a name of no mesh", [](gltf::Document& d) { d.nodes[1].name = "wingX"; }, ByName(),
       Format(gltf_msg::kNodeNamesNoMesh, "wingX", names)},
      {"a mesh named twice",
       [](gltf::Document& d) {
         // The export has nodes 0 to 3, so the copy becomes node 4. It must also be listed in the
         // scene, or the swap would not meet it.
         d.nodes.push_back(d.nodes[1]);
         d.nodes.back().name = "wing.001";
         d.sceneNodes.push_back(4);
       },
       ByName(), Format(gltf_msg::kMeshNamedTwice, "wing", "wing.001", 1, "wing")},
      {"lines", [](gltf::Document& d) { d.meshes[1].primitives[0].mode = 1; }, ByName(),
       Format(gltf_msg::kNotTriangles, "wing", 0, "lines")},
      {"rotated",
       [](gltf::Document& d) {
         // A quarter turn about the y axis, with the quaternion in the order x, y, z, w: sin 45°
         // and cos 45° are both about 0.7071.
         d.nodes[1].rotation = {0, 0.70710677f, 0, 0.70710677f};
       },
       ByName(), Format(gltf_msg::kTransformed, "wing")},
      {"a scaled parent",
       [](gltf::Document& d) {
         // The wing's own node stays plain; the scale reaches it only through its parent. Node 4
         // takes the place of node 1 in the scene list, since node 1 is now reached as its child.
         gltf::Node parent;
         parent.scale = {2, 2, 2};
         parent.children = {1};
         d.nodes.push_back(parent);
         d.sceneNodes = {0, 4, 2, 3};
       },
       ByName(), Format(gltf_msg::kTransformed, "wing")},
      {"an infinite position", [](gltf::Document& d) { d.meshes[2].primitives[0].positions[0][1] = INFINITY; },
       ByName(), Format(gltf_msg::kNodeNotFinite, Utf8ToGbk("炮塔"))},
      {"a matrix that turns",
       [](gltf::Document& d) {
         // glTF matrices are stored by columns: the first column (0, 1, 0) sends x to y and the
         // second (-1, 0, 0) sends y to -x, a quarter turn about z without translation.
         d.nodes[3].hasMatrix = true;
         d.nodes[3].matrix = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
       },
       ByName(), Format(gltf_msg::kTransformed, "rudder")},
      {"too many triangles",
       [](gltf::Document& d) {
         std::vector<std::uint32_t>& indices = d.meshes[1].primitives[0].indices;
         // Copied out before the clear, which would otherwise destroy the three indices that are
         // to be repeated.
         const std::vector<std::uint32_t> one(indices.begin(), indices.begin() + 3);
         indices.clear();
         // The <= makes one round more than the limit, so the mesh has OBJ_FACE_LIMIT + 1
         // triangles, the smallest count that must be refused.
         for (std::int32_t i = 0; i <= OBJ_FACE_LIMIT; ++i) indices.insert(indices.end(), one.begin(), one.end());
       },
       ByName(), Format(gltf_msg::kNodeTooManyFaces, "wing", OBJ_FACE_LIMIT + 1, OBJ_FACE_LIMIT)},
      {"several meshes into one", [](gltf::Document&) {}, byNumber,
       Format(gltf_msg::kSeveralMeshNodes, 4, Utf8ToGbk("'hull', 'wing', '炮塔', 'rudder'"), 0)},
      {"no mesh at all", [](gltf::Document& d) { d.sceneNodes.clear(); }, byNumber, gltf_msg::kNoMeshNodes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gltf::Document doc = exported;
    c.edit(doc);
    WriteDocument(doc, model);
    // Puts known bytes in the output's place, so that a refusal coming after the file was opened
    // for writing would show below.
    fixture::writeFileBytes(output, {1, 2, 3});
    EXPECT_THROW_MSG(gltf::RunGltfSwap(source, model, output, c.request), EDataError, c.message);
    EXPECT_EQ(fixture::readFileBytes(output), (Bytes{1, 2, 3}));
  }
  // The last case left a model with an empty scene. A good one is written back, so that the two
  // refusals below can only come from the paths.
  WriteDocument(exported, model);
  EXPECT_THROW_MSG(gltf::RunGltfSwap(source, model, source, ByName()), EDataError,
                   Format(meshswap_msg::kOutputIsSource, source));
  EXPECT_THROW_MSG(gltf::RunGltfSwap(source, model, model, ByName()), EDataError,
                   Format(gltf_msg::kOutputIsModel, model));
}

// Names: a ".NNN" copy suffix is passed over when it leaves one mesh; meshes
// that share a name are told apart by the export's extras, and refused
// without them.
TEST(GltfSwap, NamesWithSuffixesAndSharedNames) {
  const std::string source = fixture::fixturePath("names.dat"), model = fixture::fixturePath("names.glb");
  const std::string output = fixture::fixturePath("names_out.dat");
  fixture::sampleArchive().writeTo(source);
  gltf::Document doc = Exported(source);
  doc.nodes[1].name = "wing.003";
  WriteDocument(doc, model);
  gltf::GltfSwapReport report = gltf::RunGltfSwap(source, model, output, ByName());
  ASSERT_EQ(report.meshes.size(), 4u);
  // The report gives the node's name as the model has it, suffix included, although the mesh it
  // was matched to is "wing".
  EXPECT_EQ(report.meshes[1].node, "wing.003");
  EXPECT_TRUE(report.meshes[1].unchanged);

  fixture::MeshSpec tri;
  tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  tri.faces = {{0, 1, 2, 0, 1, 2, 0}};
  tri.uvs = {{0, 0}, {1, 0}, {0, -1}};
  tri.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
  ArchiveBytes twins;
  // The twins share name and geometry and differ only in where they stand, x = 1 and x = 2.
  for (float x : {1.0f, 2.0f})
    twins.placement(66, {x, 0, 0, 0, 0, 0}).geometry(tri).placement(90, {0, 0, 0, 0, 0, 0}).name("twin");
  twins.writeTo(source);
  doc = Exported(source);
  doc.meshes[1].primitives[0].positions[0][0] = 5;  // the second twin edited
  WriteDocument(doc, model);
  report = gltf::RunGltfSwap(source, model, output, ByName());
  EXPECT_EQ(ChangedChunks(source, output), (std::set<std::string>{"geometry 1"}));
  // Takes away the link from each node to its archive mesh, which leaves only the shared name to
  // go by.
  for (gltf::Node& node : doc.nodes) node.archiveMesh = -1;
  WriteDocument(doc, model);
  EXPECT_THROW_MSG(gltf::RunGltfSwap(source, model, output, ByName()), EDataError,
                   Format(gltf_msg::kNodeAmbiguous, "twin", 0, 1));
}

// By number, with placements: the one node's mesh and translation go into
// the chosen mesh; a mesh without a length-66 placement refuses a move.
TEST(GltfSwap, ByNumberWithPlacements) {
  const std::string source = fixture::fixturePath("number.dat"), model = fixture::fixturePath("number.glb");
  const std::string output = fixture::fixturePath("number_out.dat");
  fixture::sampleArchive().writeTo(source);
  gltf::Document doc = Exported(source);
  doc.sceneNodes = {1};  // wing
  // The translation has to come back bit for bit, though an archive may hold a position as the sum
  // of two triples; hence a value that binary cannot hold exactly, a negative one and a large one.
  doc.nodes[1].translation = {0.1f, -3, 1e6f};
  WriteDocument(doc, model);
  gltf::GltfSwapRequest request;
  // The node is still called "wing": by number, the name plays no part in choosing the target.
  request.meshNumber = 3;  // rudder
  request.placements = true;
  const gltf::GltfSwapReport report = gltf::RunGltfSwap(source, model, output, request);
  ASSERT_EQ(report.meshes.size(), 1u);
  EXPECT_TRUE(report.meshes[0].moved);
  EXPECT_EQ(ChangedChunks(source, output), (std::set<std::string>{"geometry 3", "placement 3"}));
  const MeshEntry rudder = Scan(output)[3];
  EXPECT_EQ(Bits(rudder.offsetX), Bits(0.1f));
  EXPECT_EQ(Bits(rudder.offsetY), Bits(-3.0f));
  EXPECT_EQ(Bits(rudder.offsetZ), Bits(1e6f));

  fixture::MeshSpec tri;
  tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  tri.faces = {{0, 1, 2, 0, 0, 0, 0}};
  tri.uvs = {{0, 0}};
  tri.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
  // A second-form triple so far off that no first triple brings the sum to
  // 0.1 in single precision: the nearest is written, and said to be so.
  ArchiveBytes().placement(66, {0, 0, 0, 0, 0, 0}).geometry(tri).placement(90, {1e8f, 0, 0, 0, 0, 0}).name("far")
      .writeTo(source);
  doc = Exported(source);
  // The first triple would have to be 0.1 - 1e8, but floats near 1e8 lie 8 apart, so it rounds to
  // -1e8 and the sum is 0.
  doc.nodes[0].translation = {0.1f, 0, 0};
  WriteDocument(doc, model);
  // The request is reused with placements still on. Only the number changes, since this archive
  // has mesh 0 alone.
  request.meshNumber = 0;
  const gltf::GltfSwapReport far = gltf::RunGltfSwap(source, model, output, request);
  ASSERT_EQ(far.meshes.size(), 1u);
  EXPECT_TRUE(far.meshes[0].moved);
  // A move that misses its target by rounding still counts as moved; only this flag tells the two
  // apart.
  EXPECT_FALSE(far.meshes[0].moveExact);
  EXPECT_EQ(Scan(output)[0].offsetX, 0.0f);  // 1e8 - 1e8: the nearest sum single precision has
  EXPECT_EQ(gltf::GltfSwapLines(far, false)[1], Format(gltf_msg::kMovedNearly, 0, "far"));

  ArchiveBytes().geometry(tri).placement(90, {0, 0, 0, 0, 0, 0}).name("loose").writeTo(source);
  doc = Exported(source);
  // The scan puts this mesh at the origin, so the translation asks for a real move, and there is
  // no length-66 chunk to write it into.
  doc.nodes[0].translation = {1, 0, 0};
  WriteDocument(doc, model);
  EXPECT_THROW_MSG(gltf::RunGltfSwap(source, model, output, request), EDataError,
                   Format(gltf_msg::kNoPlacement, "loose", 0, "loose"));
}
