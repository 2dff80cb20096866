// glTF 2.0 files, both containers: a binary .glb (JSON chunk, then one BIN
// chunk) and a .gltf JSON text whose one buffer is a .bin file beside it.
// The JSON is read and written with nlohmann-json; this layer knows only the
// part of glTF that the meshes of an archive need: nodes with a name, a
// translation (rotation, scale and matrix read so that they can be refused or
// applied) and a mesh; meshes of primitives with POSITION, NORMAL,
// TEXCOORD_0, indices and two attributes of ours, _ARCHIVE_W and
// _SMOOTHING_GROUP; the archive's mesh number and name bytes in a node's
// extras.
//
// The reader is bounded: every size and count in the file is checked against
// the bytes that are there before anything is allocated for it, accessors
// must lie inside their buffer views and those inside their buffers, and the
// decoded elements of the whole file are limited (GLTF_ELEMENT_LIMIT), so
// accessors that share data cannot make the memory grow past the file. A
// buffer is the GLB's BIN chunk, a base64 data URI of at most
// GLTF_DATA_URI_LIMIT bytes, or (for a .gltf only) a plain file name beside
// the file; nothing else is followed. Every refusal is an EDataError that
// names what is wrong (gltf_msg).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace gltf {

inline constexpr std::int64_t GLTF_FILE_LIMIT = std::int64_t{1} << 30;       // a .glb, .gltf or .bin
inline constexpr std::int64_t GLTF_JSON_LIMIT = std::int64_t{64} << 20;      // the JSON text
inline constexpr std::size_t GLTF_JSON_DEPTH_LIMIT = 64;                     // nested arrays and objects
inline constexpr std::int64_t GLTF_DATA_URI_LIMIT = std::int64_t{64} << 20;  // a data URI's text
// Vertices and indices decoded from the whole file: 256 times what one
// archive mesh can use.
inline constexpr std::int64_t GLTF_ELEMENT_LIMIT = std::int64_t{1} << 24;

inline constexpr std::uint32_t GLB_MAGIC = 0x46546C67;       // "glTF"
inline constexpr std::uint32_t GLB_JSON_CHUNK = 0x4E4F534A;  // "JSON"
inline constexpr std::uint32_t GLB_BIN_CHUNK = 0x004E4942;   // "BIN\0"
inline constexpr std::int64_t GLB_HEADER_SIZE = 12;
inline constexpr std::int64_t GLB_CHUNK_HEADER_SIZE = 8;

inline constexpr std::int32_t MODE_TRIANGLES = 4;

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;

struct Primitive {
  std::int32_t mode = MODE_TRIANGLES;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;           // empty: none
  std::vector<Vec2> uvs;               // TEXCOORD_0; empty: none
  std::vector<float> archiveW;         // _ARCHIVE_W; empty: none
  std::vector<float> smoothingGroups;  // _SMOOTHING_GROUP; empty: none
  std::vector<std::uint32_t> indices;  // read: 0 to n - 1 for a primitive without indices
};

struct Mesh {
  std::string name;
  std::vector<Primitive> primitives;
};

struct Node {
  std::string name;  // UTF-8
  std::int32_t mesh = -1;
  std::vector<std::int32_t> children;
  Vec3 translation{};
  std::array<float, 4> rotation{0, 0, 0, 1};
  Vec3 scale{1, 1, 1};
  bool hasMatrix = false;
  std::array<float, 16> matrix{};  // column-major, as glTF writes it
  // extras: the archive mesh the node was exported from, and its name bytes.
  std::int32_t archiveMesh = -1;
  bool hasArchiveName = false;
  std::string archiveName;
};

struct Document {
  std::vector<Node> nodes;
  std::vector<Mesh> meshes;
  std::vector<std::int32_t> sceneNodes;  // the roots of the scene shown
  std::string generator;
};

enum class Container { Binary, Text };

// The file's bytes: the whole .glb, or for Text the JSON text with the
// buffer in `bin`, which binUri names (a file beside the .gltf).
struct EncodedGltf {
  std::vector<unsigned char> file;
  std::vector<unsigned char> bin;
};

// Writes doc: each primitive's attributes and indices in buffer views of
// their own, 4-byte aligned, POSITION with its min and max; indices as
// unsigned shorts below 65535 vertices, else unsigned ints.
EncodedGltf EncodeGltf(const Document& doc, Container container, const std::string& binUri);

// Loads the file a .gltf names as its buffer, a plain file name beside it;
// returns its bytes. It throws when the file cannot be read.
using BesideLoader = std::function<std::vector<unsigned char>(const std::string& fileName)>;

// Reads a .glb (by its magic) or a .gltf text; name (GBK) names it in
// messages. besideLoader may be empty: a buffer in a file is then refused.
Document DecodeGltf(std::span<const unsigned char> bytes, const std::string& name, const BesideLoader& besideLoader);

// Reads the file at nativePath (EFOpenError when it cannot be opened), its
// .bin from the same folder.
Document ReadGltfFile(const std::string& nativePath);

// Percent-encodes a file name for a relative URI, and decodes one; decoding
// gives false for a broken escape.
std::string UriFromFileName(const std::string& name);
bool FileNameFromUri(const std::string& uri, std::string& name);

}  // namespace gltf
