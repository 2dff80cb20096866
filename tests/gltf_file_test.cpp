// glTF files both ways: what the writer puts in comes out of the reader bit
// for bit, in both containers; the reader refuses what it cannot read safely,
// naming it, and survives every cut of a valid file.
#include "gltf/gltf_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "archive/byte_order.h"
#include "fixtures/archive_bytes.h"
#include "gltf/messages.h"
#include "platform/exceptions.h"
#include "tests/support/expect_message.h"

using namespace gltf;

namespace {

// Equal bits are asked for because -0.0 == 0.0 would hide a lost sign.
std::uint32_t Bits(float f) { return archive::bitsFromFloat(f); }

// Two nodes, one a child of the other, with a mesh of two triangles whose
// numbers need every bit (0.1f, a negative zero, a large value).
Document SmallDocument() {
  Primitive p;
  p.positions = {{0.1f, -0.0f, 3e30f}, {1, 2, 3}, {-4, 5.5f, 6}, {7, 8, 9}};
  p.normals = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  p.uvs = {{0.25f, 0.9f}, {1, 1}, {0, 0.1f}, {0.5f, 0.5f}};
  // Each w is the second texture coordinate less 1, but only nearly: 0.9f - 1 is not the float
  // -0.1f. It comes back bit for bit only if it is stored, not worked out from the uvs.
  p.archiveW = {-0.1f, 0, -0.9f, -0.5f};
  p.smoothingGroups = {0, 0, 255, 255};
  // The triangles share vertices 1 and 2, so six indices name four vertices and the index list has
  // to survive as well.
  p.indices = {0, 1, 2, 2, 1, 3};
  Document doc;
  doc.generator = "test";
  doc.meshes.push_back(Mesh{"机身", {p}});
  Node parent;
  parent.name = "机身";
  parent.mesh = 0;
  parent.translation = {0.1f, -7.25f, 1e-30f};
  // Names the child by its place in doc.nodes, set below: the parent is node 0, the child node 1.
  parent.children = {1};
  // Differs from the node's own number, 0, so a reader that filled in the node's position would be
  // caught.
  parent.archiveMesh = 3;
  parent.hasArchiveName = true;
  // These bytes are not valid UTF-8, so they cannot stand in a JSON string as they are and the
  // writer must encode them.
  parent.archiveName = "\xBB\xFA\xC9\xED";  // GBK
  // Has no mesh, children or archive name, so it checks that what is left out reads back as the
  // defaults.
  Node child;
  child.name = "empty";
  doc.nodes = {parent, child};
  // Only the root is listed; the child is reached through its parent.
  doc.sceneNodes = {0};
  return doc;
}

// Compares the first primitive of the first mesh, which is all SmallDocument has. Document a must
// have every attribute filled, since each table is read at every vertex number.
void ExpectSameDocument(const Document& a, const Document& b) {
  ASSERT_EQ(a.nodes.size(), b.nodes.size());
  for (std::size_t i = 0; i < a.nodes.size(); ++i) {
    const Node &x = a.nodes[i], &y = b.nodes[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.mesh, y.mesh);
    EXPECT_EQ(x.children, y.children);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(Bits(x.translation[k]), Bits(y.translation[k]));
    EXPECT_EQ(x.archiveMesh, y.archiveMesh);
    EXPECT_EQ(x.archiveName, y.archiveName);
  }
  EXPECT_EQ(a.sceneNodes, b.sceneNodes);
  ASSERT_EQ(a.meshes.size(), b.meshes.size());
  // Document b was read from a file, so at(0) makes a mesh without primitives an exception and not
  // a read outside the vector.
  const Primitive &p = a.meshes[0].primitives[0], &q = b.meshes[0].primitives.at(0);
  EXPECT_EQ(a.meshes[0].name, b.meshes[0].name);
  ASSERT_EQ(p.positions.size(), q.positions.size());
  for (std::size_t v = 0; v < p.positions.size(); ++v) {
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(Bits(p.positions[v][k]), Bits(q.positions[v][k]));
      EXPECT_EQ(Bits(p.normals[v][k]), Bits(q.normals[v][k]));
    }
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(Bits(p.uvs[v][k]), Bits(q.uvs[v][k]));
    EXPECT_EQ(Bits(p.archiveW[v]), Bits(q.archiveW[v]));
    EXPECT_EQ(p.smoothingGroups[v], q.smoothingGroups[v]);
  }
  EXPECT_EQ(p.indices, q.indices);
}

// Borrows the string's memory, so the string must live until the decoding ends.
std::span<const unsigned char> Span(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A .gltf text whose one buffer is a data URI of `bytes` bytes (base64 "AAAA"
// is three zero bytes), and `rest` as further members of the top level.
std::string GltfText(const std::string& rest, const std::string& buffer = R"({"byteLength": 12, "uri":
    "data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"})") {
  // The default buffer is 16 base64 letters, 4 groups of 3 bytes, which makes the 12 bytes of its
  // byteLength. The comma is added only when there are further members, as JSON allows none before
  // the closing brace.
  return R"({"asset": {"version": "2.0"}, "buffers": [)" + buffer + "]" + (rest.empty() ? "" : ", " + rest) + "}";
}

}  // namespace

TEST(GltfFile, ReadsBackWhatItWroteInBothContainers) {
  const Document doc = SmallDocument();
  const EncodedGltf glb = EncodeGltf(doc, Container::Binary, "");
  // A .glb carries its buffer inside the file, so there are no separate bytes and the URI argument
  // is empty.
  EXPECT_TRUE(glb.bin.empty());
  ASSERT_EQ(glb.file.size() % 4, 0u);
  // The 12-byte header is magic, version and total length, four bytes each, so the length starts
  // at byte 8.
  EXPECT_EQ(archive::loadU32le(glb.file.data() + 8), glb.file.size());  // the header's length
  ExpectSameDocument(doc, DecodeGltf(glb.file, "a.glb", {}));

  // The URI is handed over already percent-encoded, and the buffer comes back separately for the
  // caller to store under that name.
  const EncodedGltf text = EncodeGltf(doc, Container::Text, "%E6%9C%BA.bin");
  ASSERT_FALSE(text.bin.empty());
  // Stays empty if the reader never asks for the buffer, which the last check would then show.
  std::string asked;
  const BesideLoader loader = [&](const std::string& name) {
    asked = name;
    return text.bin;
  };
  ExpectSameDocument(doc, DecodeGltf(text.file, "a.gltf", loader));
  EXPECT_EQ(asked, "\xE6\x9C\xBA.bin");  // the URI decoded to the UTF-8 file name
}

TEST(GltfFile, FileNamesBecomeRelativeUrisAndBack) {
  // The space and each of the letter's three UTF-8 bytes become a percent sign and two hex digits;
  // plain letters and the dot stay.
  EXPECT_EQ(UriFromFileName("plane 机.bin"), "plane%20%E6%9C%BA.bin");
  std::string name;
  EXPECT_TRUE(FileNameFromUri("plane%20%E6%9C%BA.bin", name));
  EXPECT_EQ(name, "plane \xE6\x9C\xBA.bin");
  // One digit after the percent sign, two characters that are not hex digits, and nothing at all.
  for (const char* broken : {"a%2", "a%zz.bin", "%"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(FileNameFromUri(broken, name));
  }
}

// Each row: a file that must be refused, and the message (after "x.gltf: "
// where it names the file).
TEST(GltfFile, RefusesWhatItCannotReadSafely) {
  // Twelve bytes are just one VEC3 of floats or three 32-bit indices, so a count of 2 VEC3, 24
  // bytes, already runs past this view.
  const std::string view = R"("bufferViews": [{"buffer": 0, "byteLength": 12}])";
  // Accessor 0 gives the positions and accessor 1 the indices, so rows that use this must define
  // both in that order.
  const std::string mesh = R"("meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}])";
  struct Case {
    const char* label;
    std::string text;
    std::string message;
  };
  // The numbers sit just past what is allowed where they can. The view past its buffer ends at 4 +
  // 12 = 16 of 12 bytes. The index row's base64 starts with the bytes 5, 0, 0, 0, a little-endian
  // 5, while its primitive has one vertex. The row with 2^31 elements has no bufferView, so only
  // the limit on the count, 2^24, can refuse it. The 65 brackets exceed the depth of 64 even
  // without the object around them.
  const Case cases[] = {
      {"no JSON object", "hello", Format(gltf_msg::kNotGltf, "x.gltf")},
      {"broken JSON", "{\"asset\": ", Format(gltf_msg::kBadJson, "x.gltf", "it is no well-formed JSON")},
      {"version 1", R"({"asset": {"version": "1.0"}})", Format(gltf_msg::kVersion, "x.gltf", "1.0")},
      {"Draco", R"({"asset": {"version": "2.0"}, "extensionsRequired": ["KHR_draco_mesh_compression"]})",
       Format(gltf_msg::kExtensionRequired, "x.gltf", "KHR_draco_mesh_compression")},
      {"a path out of the folder", GltfText("", R"({"byteLength": 4, "uri": "../secret.bin"})"),
       Format(gltf_msg::kBufferUri, "x.gltf", 0, "../secret.bin")},
      {"a web address", GltfText("", R"({"byteLength": 4, "uri": "http://example.invalid/a.bin"})"),
       Format(gltf_msg::kBufferUri, "x.gltf", 0, "http://example.invalid/a.bin")},
      {"a buffer longer than its data", GltfText("", R"({"byteLength": 13, "uri": "data:;base64,AAAA"})"),
       "x.gltf: buffer 0 holds 3 bytes, fewer than its byteLength 13"},
      {"a view past its buffer",
       GltfText(R"("bufferViews": [{"buffer": 0, "byteOffset": 4, "byteLength": 12}], )"
                R"("accessors": [{"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC3"}], )"
                R"("meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}])"),
       "x.gltf: bufferView 0 runs past the end of buffer 0"},
      {"an accessor past its view",
       GltfText(view + R"(, "accessors": [{"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC3"}], )" +
                R"("meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}])"),
       "x.gltf: accessor 0 runs past the end of bufferView 0"},
      {"an accessor of 2^31 elements",
       GltfText(R"("accessors": [{"componentType": 5126, "count": 2147483648, "type": "VEC3"}], )"
                R"("meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}])"),
       "x.gltf: accessor 0: 'count' is 2147483648, outside 1 to 16777216"},
      {"an index past the vertices",
       GltfText(view + R"(, "accessors": [{"componentType": 5126, "count": 1, "type": "VEC3"},)" +
                    R"({"bufferView": 0, "componentType": 5125, "count": 3, "type": "SCALAR"}], )" + mesh,
                R"({"byteLength": 12, "uri": "data:application/octet-stream;base64,BQAAAAAAAAAAAAAA"})"),
       "x.gltf: accessor 1: index 5 names a vertex beyond the 1 of its primitive"},
      {"a sparse accessor",
       GltfText(R"("accessors": [{"componentType": 5126, "count": 1, "type": "VEC3", "sparse": {}}], )"
                R"("meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}])"),
       "x.gltf: accessor 0 is sparse, which is not read here"},
      {"a node with two parents", GltfText(R"("nodes": [{"children": [2]}, {"children": [2]}, {}])"),
       "x.gltf: node 1: node 2 has more than one parent"},
      {"a cycle of children", GltfText(R"("nodes": [{"children": [1]}, {"children": [0]}])"),
       "x.gltf: node 0 is its own ancestor"},
      {"nested too deep",
       "{\"asset\": {\"version\": \"2.0\"}, \"extras\": " + std::string(65, '[') + std::string(65, ']') + "}",
       Format(gltf_msg::kBadJson, "x.gltf", "it nests arrays and objects deeper than 64")},
      {"a mesh index that is no number", GltfText(R"("nodes": [{"mesh": "0"}])"),
       "x.gltf: node 0: 'mesh' is no whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The loader answers any name with 12 bytes, enough for the 4 that the rows with a path or web
    // address ask for. Had the reader followed such a URI, nothing would be thrown and the row
    // would fail.
    EXPECT_THROW_MSG(
        DecodeGltf(Span(c.text), "x.gltf", [](const std::string&) { return std::vector<unsigned char>(12); }),
        EDataError, c.message);
  }
}

// A .glb cut anywhere, or with a chunk length that claims more than is there,
// is refused without reading past its end (one build runs under ASan).
TEST(GltfFile, EveryCutOfABinaryFileIsRefused) {
  const std::vector<unsigned char> glb = EncodeGltf(SmallDocument(), Container::Binary, "").file;
  // Stops one byte short of the whole file, which is valid. Even the longest cut still has a
  // header that states the full length.
  for (std::size_t n = 0; n < glb.size(); ++n) {
    SCOPED_TRACE(n);
    // A copy of exactly n bytes, so that ASan sees any read past the cut. A span over the first n
    // bytes of glb would hide it, as the memory behind goes on.
    const std::vector<unsigned char> cut(glb.begin(), glb.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(DecodeGltf(cut, "a.glb", {}), EDataError);
  }
  std::vector<unsigned char> claiming = glb;
  // In 32 bits this length plus the 20 bytes before the chunk's data wraps round to 4, which would
  // look like an end inside the file. It is a multiple of 4, so alignment is no ground for the
  // refusal.
  archive::storeU32le(claiming.data() + 12, 0xFFFFFFF0u);  // the JSON chunk's length
  EXPECT_THROW_MSG(DecodeGltf(claiming, "a.glb", {}), EDataError,
                   Format(gltf_msg::kBadGlb, "a.glb", "its JSON chunk runs past its end"));
  // A .glb's buffers are inside it: a file name in its JSON is not followed.
  std::string json = GltfText("", R"({"byteLength": 4, "uri": "a.bin"})");
  // Chunks in a .glb are aligned to 4 bytes. Rounds the size up, 61 to 64 for example, and fills
  // with spaces, which JSON ignores at the end.
  json.resize((json.size() + 3) & ~std::size_t{3}, ' ');
  // The 12-byte header and the JSON chunk's own length and type, 8 bytes, come before the text.
  // There is no binary chunk.
  std::vector<unsigned char> named(20 + json.size());
  archive::storeU32le(named.data(), GLB_MAGIC);
  archive::storeU32le(named.data() + 4, 2);
  archive::storeU32le(named.data() + 8, static_cast<std::uint32_t>(named.size()));
  archive::storeU32le(named.data() + 12, static_cast<std::uint32_t>(json.size()));
  archive::storeU32le(named.data() + 16, GLB_JSON_CHUNK);
  std::memcpy(named.data() + 20, json.data(), json.size());
  // The loader below would give the 4 bytes asked for, so only a refusal of the URI itself can
  // throw. The flag shows that it came before any loading.
  bool loaded = false;
  EXPECT_THROW_MSG(DecodeGltf(named, "a.glb",
                              [&](const std::string&) {
                                loaded = true;
                                return std::vector<unsigned char>(4);
                              }),
                   EDataError, Format(gltf_msg::kBufferUri, "a.glb", 0, "a.bin"));
  EXPECT_FALSE(loaded);
}

#ifndef _WIN32
// A .gltf's .bin must be a regular file: a FIFO (or a device) named there is
// refused without waiting for a writer.
TEST(GltfFile, TheBinBesideMustBeARegularFile) {
  const std::string gltfPath = fixture::fixturePath("fifo.gltf"), binPath = fixture::fixturePath("fifo.bin");
  // The URI must be binPath's file name, because the reader looks for it in the .gltf's folder.
  const EncodedGltf text = EncodeGltf(SmallDocument(), Container::Text, "fifo.bin");
  fixture::writeFileBytes(gltfPath, text.file);
  // mkfifo fails if the path exists. Opening a FIFO to read normally waits for a writer, so a
  // reader without the check would hang here, not fail.
  ASSERT_EQ(::mkfifo(binPath.c_str(), 0600), 0);
  EXPECT_THROW_MSG(ReadGltfFile(gltfPath), EFileError, Format(msg::kNotRegularFile, binPath));
  // The FIFO has to go first, or writing to that path would wait for someone to read it.
  std::filesystem::remove(binPath);
  fixture::writeFileBytes(binPath, text.bin);
  // The same .gltf now reads, so the refusal above was due to the kind of file alone.
  ExpectSameDocument(SmallDocument(), ReadGltfFile(gltfPath));
}
#endif
