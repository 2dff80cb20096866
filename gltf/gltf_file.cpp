/*
 * Converts between a Document in memory and the bytes of glTF 2.0, in both directions and for both
 * containers. When writing, EncodeGltf has BinWriter pack vertex and index arrays into one buffer
 * and collect the JSON that describes them, then emits JSON text or a chunked .glb. When reading,
 * Reader splits the container, parses the JSON and loads the buffers before it interprets meshes,
 * nodes and the scene, because each stage checks its indices against the one before. ReadGltfFile
 * supplies the bytes and a loader for files in the same folder.
 */
#include "gltf/gltf_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "archive/byte_order.h"
#include "gltf/messages.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/text_codec.h"

namespace gltf {

using archive::bitsFromFloat;
using archive::loadF32le;
using archive::loadU16le;
using archive::loadU32le;
using archive::storeF32le;
using archive::storeU16le;
using archive::storeU32le;

namespace {

using Json = nlohmann::ordered_json;

// These are glTF's numeric codes for component types and view targets, the same as OpenGL's; they
// go into the JSON as they stand.
constexpr std::int32_t UNSIGNED_BYTE = 5121;
constexpr std::int32_t UNSIGNED_SHORT = 5123;
constexpr std::int32_t UNSIGNED_INT = 5125;
constexpr std::int32_t FLOAT = 5126;
constexpr std::int32_t ARRAY_BUFFER = 34962;
constexpr std::int32_t ELEMENT_ARRAY_BUFFER = 34963;
// 65535 is the primitive restart value of unsigned short indices.
constexpr std::size_t SHORT_INDEX_LIMIT = 65535;
// The largest byteStride that glTF allows for a bufferView.
constexpr std::int64_t MAX_BYTE_STRIDE = 252;

// glTF wants application-specific attributes to begin with an underscore. Writer and reader share
// these names, so files already exported lose the data if a name changes.
constexpr const char* ATTRIBUTE_W = "_ARCHIVE_W";
constexpr const char* ATTRIBUTE_GROUP = "_SMOOTHING_GROUP";

// ---- writing ----------------------------------------------------------------

class BinWriter {
 public:
  // A pointer into this vector lasts only until the next View call, which may move the storage.
  std::vector<unsigned char> bin;
  // An entry's position in views or accessors is the index by which the JSON refers to it, so
  // entries are only appended.
  Json views = Json::array();
  Json accessors = Json::array();

  // Appends a region of the given size, points out at its start and returns the view's index. The
  // start is first padded to a multiple of 4, since glTF wants components aligned to their size:
  // with 6 bytes in bin, (6 + 3) & ~3 puts the next view at 8.
  std::int32_t View(std::size_t bytes, std::int32_t target, unsigned char*& out) {
    bin.resize((bin.size() + 3) & ~std::size_t{3}, 0);
    const std::size_t offset = bin.size();
    bin.resize(offset + bytes);
    out = bin.data() + offset;
    views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}, {"target", target}});
    return static_cast<std::int32_t>(views.size() - 1);
  }

  // Writes the values tightly packed into a view of their own and returns the index of the
  // accessor that describes it. No byteStride is needed, because elements follow each other
  // directly.
  template <std::size_t N>
  std::int32_t Floats(const std::vector<std::array<float, N>>& values, const char* type, bool minMax) {
    unsigned char* p = nullptr;
    const std::int32_t view = View(values.size() * N * 4, ARRAY_BUFFER, p);
    std::array<float, N> lo, hi;
    // Starting from the infinities lets the first value replace both bounds without a special
    // case.
    lo.fill(std::numeric_limits<float>::infinity());
    hi.fill(-std::numeric_limits<float>::infinity());
    for (const auto& v : values)
      for (std::size_t k = 0; k < N; ++k, p += 4) {
        storeF32le(p, v[k]);
        lo[k] = std::min(lo[k], v[k]);
        hi[k] = std::max(hi[k], v[k]);
      }
    Json accessor = {{"bufferView", view}, {"componentType", FLOAT}, {"count", values.size()}, {"type", type}};
    // glTF demands the bounds for POSITION; the other attributes go without.
    if (minMax) {
      accessor["min"] = Json::array();
      accessor["max"] = Json::array();
      for (std::size_t k = 0; k < N; ++k) {
        accessor["min"].push_back(static_cast<double>(lo[k]));
        accessor["max"].push_back(static_cast<double>(hi[k]));
      }
    }
    accessors.push_back(accessor);
    return static_cast<std::int32_t>(accessors.size() - 1);
  }

  // Wraps every value in an array of one so that Floats does the writing.
  std::int32_t Scalars(const std::vector<float>& values) {
    std::vector<std::array<float, 1>> one(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) one[i][0] = values[i];
    return Floats(one, "SCALAR", false);
  }

  // Picks the index width from the vertex count and relies on the indices being below it. With
  // 65534 vertices the largest index is 65533 and two bytes do; from 65535 vertices on, four are
  // used.
  std::int32_t Indices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount) {
    const bool shortIndices = vertexCount < SHORT_INDEX_LIMIT;
    unsigned char* p = nullptr;
    const std::int32_t view = View(indices.size() * (shortIndices ? 2 : 4), ELEMENT_ARRAY_BUFFER, p);
    for (std::uint32_t i : indices) {
      if (shortIndices) storeU16le(p, static_cast<std::uint16_t>(i));
      else storeU32le(p, i);
      p += shortIndices ? 2 : 4;
    }
    accessors.push_back({{"bufferView", view},
                         {"componentType", shortIndices ? UNSIGNED_SHORT : UNSIGNED_INT},
                         {"count", indices.size()},
                         {"type", "SCALAR"}});
    return static_cast<std::int32_t>(accessors.size() - 1);
  }
};

// A name's archive bytes need not be valid UTF-8, which JSON text must be; hexadecimal carries
// them through unchanged. The loop variable is unsigned so that the byte 0xC4 gives the table
// positions 12 and 4 and not a negative one.
std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  return hex;
}

// The inverse of HexOf, taking small letters too: "C4" gives 12 * 16 + 4 = 196. An odd length is
// refused with bytes untouched, but after a bad digit bytes holds what was decoded up to there.
bool BytesOfHex(const std::string& hex, std::string& bytes) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// Widening a float to double is exact, and the JSON text of a double reads back as the same
// double, so the float survives: 0.1f is written as 0.10000000149011612.
Json FloatArray(const float* values, std::size_t n) {
  Json array = Json::array();
  for (std::size_t i = 0; i < n; ++i) array.push_back(static_cast<double>(values[i]));
  return array;
}

// The fields of a .glb are little-endian on every platform, so the bytes are stored through
// storeU32le and not copied from memory.
void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  unsigned char b[4];
  storeU32le(b, v);
  out.insert(out.end(), b, b + 4);
}

}  // namespace

// Builds the JSON from the inside out: primitives fill the buffer and yield accessor indices, then
// nodes and the root follow. The binUri is used for the text container only.
EncodedGltf EncodeGltf(const Document& doc, Container container, const std::string& binUri) {
  BinWriter w;
  Json meshes = Json::array();
  for (const Mesh& mesh : doc.meshes) {
    Json primitives = Json::array();
    for (const Primitive& p : mesh.primitives) {
      Json attributes = Json::object();
      // POSITION is written unconditionally, as the reader refuses a primitive without it; the
      // optional arrays appear only when they hold something.
      attributes["POSITION"] = w.Floats(p.positions, "VEC3", true);
      if (!p.normals.empty()) attributes["NORMAL"] = w.Floats(p.normals, "VEC3", false);
      if (!p.uvs.empty()) attributes["TEXCOORD_0"] = w.Floats(p.uvs, "VEC2", false);
      if (!p.archiveW.empty()) attributes[ATTRIBUTE_W] = w.Scalars(p.archiveW);
      if (!p.smoothingGroups.empty()) attributes[ATTRIBUTE_GROUP] = w.Scalars(p.smoothingGroups);
      Json primitive = {{"attributes", attributes}};
      // Without this member the vertices are used in their stored order, which ReadPrimitive turns
      // back into the indices 0, 1, 2 and so on.
      if (!p.indices.empty()) primitive["indices"] = w.Indices(p.indices, p.positions.size());
      primitive["mode"] = p.mode;
      primitives.push_back(primitive);
    }
    meshes.push_back({{"name", mesh.name}, {"primitives", primitives}});
  }
  Json nodes = Json::array();
  for (const Node& node : doc.nodes) {
    Json n = {{"name", node.name}};
    if (node.mesh >= 0) n["mesh"] = node.mesh;
    if (!node.children.empty()) n["children"] = node.children;
    // A transform equal to glTF's default is left out, and the reader then leaves the Node field
    // at its initial value.
    if (node.translation != Vec3{}) n["translation"] = FloatArray(node.translation.data(), 3);
    if (node.rotation != std::array<float, 4>{0, 0, 0, 1}) n["rotation"] = FloatArray(node.rotation.data(), 4);
    if (node.scale != Vec3{1, 1, 1}) n["scale"] = FloatArray(node.scale.data(), 3);
    if (node.hasMatrix) n["matrix"] = FloatArray(node.matrix.data(), 16);
    // Nodes that did not come from an archive get no extras object at all.
    if (node.archiveMesh >= 0 || node.hasArchiveName) {
      Json extras = Json::object();
      if (node.archiveMesh >= 0) extras["archiveMesh"] = node.archiveMesh;
      if (node.hasArchiveName) extras["archiveName"] = HexOf(node.archiveName);
      n["extras"] = extras;
    }
    nodes.push_back(n);
  }
  Json root = {{"asset", {{"version", "2.0"}, {"generator", doc.generator}}}, {"scene", 0}};
  // Json::array makes the outer level an array for certain; with bare braces the library decides
  // between array and object by the contents.
  root["scenes"] = Json::array({Json{{"nodes", doc.sceneNodes}}});
  root["nodes"] = nodes;
  // glTF does not allow these top-level arrays to be empty, so an empty one is left out.
  if (!meshes.empty()) root["meshes"] = meshes;
  if (!w.accessors.empty()) root["accessors"] = w.accessors;
  if (!w.views.empty()) root["bufferViews"] = w.views;
  // The padding comes before byteLength is taken and before the chunk length, so both are the
  // padded size and the BIN chunk ends on a multiple of 4.
  w.bin.resize((w.bin.size() + 3) & ~std::size_t{3}, 0);
  if (!w.bin.empty()) {
    Json buffer = {{"byteLength", w.bin.size()}};
    // A first buffer without a uri is how a .glb refers to its own BIN chunk, so only the text
    // form gets one.
    if (container == Container::Text) buffer["uri"] = binUri;
    root["buffers"] = Json::array({buffer});
  }
  // The replace handler puts U+FFFD where a string is not valid UTF-8; the library's default would
  // throw.
  const std::string text = root.dump(-1, ' ', false, Json::error_handler_t::replace);

  EncodedGltf out;
  if (container == Container::Text) {
    out.file.assign(text.begin(), text.end());
    out.bin = std::move(w.bin);
    return out;
  }
  // A JSON chunk is padded to a multiple of 4. A text of 1001 bytes takes 1004, and with 40 bytes
  // of binary data the total is 12 + 8 + 1004 + 8 + 40 = 1072.
  const std::size_t jsonLength = (text.size() + 3) & ~std::size_t{3};
  const std::size_t total = static_cast<std::size_t>(GLB_HEADER_SIZE + GLB_CHUNK_HEADER_SIZE) + jsonLength +
                            (w.bin.empty() ? 0 : static_cast<std::size_t>(GLB_CHUNK_HEADER_SIZE) + w.bin.size());
  out.file.reserve(total);
  // The header is magic, version and total length; every chunk then starts with its length,
  // followed by its type. SplitGlb reads the fields at these same offsets.
  PutU32(out.file, GLB_MAGIC);
  PutU32(out.file, 2);
  PutU32(out.file, static_cast<std::uint32_t>(total));
  PutU32(out.file, static_cast<std::uint32_t>(jsonLength));
  PutU32(out.file, GLB_JSON_CHUNK);
  out.file.insert(out.file.end(), text.begin(), text.end());
  // The padding of the JSON chunk is spaces, which a parser skips; zero bytes would be an error in
  // the text.
  out.file.resize(out.file.size() + (jsonLength - text.size()), ' ');
  if (!w.bin.empty()) {
    PutU32(out.file, static_cast<std::uint32_t>(w.bin.size()));
    PutU32(out.file, GLB_BIN_CHUNK);
    out.file.insert(out.file.end(), w.bin.begin(), w.bin.end());
  }
  return out;
}

// ---- URIs -------------------------------------------------------------------

std::string UriFromFileName(const std::string& name) {
  static const char digits[] = "0123456789ABCDEF";
  std::string uri;
  // Bytes that a URI may hold unescaped are kept and the rest are escaped one at a time: "a b.bin"
  // becomes "a%20b.bin", and a character of three bytes becomes three escapes.
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(digits[c >> 4]);
      uri.push_back(digits[c & 15]);
    }
  }
  return uri;
}

// Undoes the escapes of UriFromFileName, so "a%20b.bin" gives "a b.bin". When it returns false,
// name may hold the part before the bad escape. The result can contain any byte, separators and
// zero included, so the caller has to check it.
bool FileNameFromUri(const std::string& uri, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      name.push_back(uri[i]);
      continue;
    }
    std::string byte;
    // Both digits must be there: in "%4" i + 2 equals the size, and the escape is refused.
    if (i + 2 >= uri.size() || !BytesOfHex(uri.substr(i + 1, 2), byte)) return false;
    name += byte;
    i += 2;
  }
  return true;
}

// ---- reading ----------------------------------------------------------------

namespace {

// A view that owns nothing; the storage behind it is either the input span or an element of
// owned_.
struct Bytes {
  const unsigned char* data = nullptr;
  std::int64_t size = 0;
};

// Collects 6 bits per character and puts out a byte whenever 8 are there. "TWE=" loses its
// padding, brings in 18 bits, gives the 2 bytes "Ma" and leaves 2 bits over. Padding may be
// missing, but any other character, white space included, is refused.
bool DecodeBase64(std::string_view text, std::vector<unsigned char>& out) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  out.clear();
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) return false;
    // Older bits drop off the top of the 32; only the lowest count bits are still wanted, and
    // count stays below 14.
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
    }
  }
  // Six bits left over mean a lone last character, which cannot make a byte; 0, 2 or 4 are the
  // regular ends.
  return count < 6;
}

// The deepest nesting of arrays and objects in a JSON text, brackets inside
// strings not counted. A glTF file nests a few levels; far deeper text
// would only make every step over it (copies, comparisons) go deep too.
std::size_t NestingDepth(std::string_view json) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      // Skips the character after a backslash, so that an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The text has not been parsed yet and may close more than it opens; the depth > 0 test
      // above keeps the unsigned depth from wrapping.
      --depth;
    }
  }
  return deepest;
}

// Reads one document and is then used up, since buffers_, owned_ and elements_ grow and are not
// reset. It keeps a reference to the loader and views into the input, so both must outlive it.
class Reader {
 public:
  Reader(std::string name, const BesideLoader& loader) : name_(std::move(name)), loader_(loader) {}

  // Size and nesting are checked before the parser runs, so their limits bound the work it can be
  // given.
  Document Read(std::span<const unsigned char> bytes) {
    if (static_cast<std::int64_t>(bytes.size()) > GLTF_FILE_LIMIT)
      throw EDataError(Format(gltf_msg::kTooLarge, name_, static_cast<std::int64_t>(bytes.size()), GLTF_FILE_LIMIT));
    std::string_view json;
    // The first four bytes decide the container; the file's name plays no part.
    if (bytes.size() >= 4 && loadU32le(bytes.data()) == GLB_MAGIC) {
      json = SplitGlb(bytes);
      binary_ = true;
    } else {
      json = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      // A UTF-8 byte order mark would otherwise be taken for the first character in the test for
      // '{' below.
      if (json.starts_with("\xEF\xBB\xBF")) json.remove_prefix(3);
      const std::size_t first = json.find_first_not_of(" \t\r\n");
      if (first == std::string_view::npos || json[first] != '{') throw EDataError(Format(gltf_msg::kNotGltf, name_));
    }
    if (static_cast<std::int64_t>(json.size()) > GLTF_JSON_LIMIT)
      throw EDataError(Format(gltf_msg::kBadJson, name_, "the text is longer than 64 MiB"));
    if (NestingDepth(json) > GLTF_JSON_DEPTH_LIMIT)
      throw EDataError(Format(gltf_msg::kBadJson, name_, "it nests arrays and objects deeper than 64"));
    // With exceptions turned off the parser returns a discarded value for malformed text, which
    // becomes an EDataError here.
    root_ = Json::parse(json.begin(), json.end(), nullptr, false);
    if (root_.is_discarded()) throw EDataError(Format(gltf_msg::kBadJson, name_, "it is no well-formed JSON"));
    // Still needed for a .glb, whose JSON chunk did not go through the test for '{'.
    if (!root_.is_object()) Fail("the top level is no JSON object");
    return Interpret();
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw EDataError(Format(gltf_msg::kBadField, name_, what)); }

  // Returns the JSON chunk as a view into bytes and records the BIN chunk, if there is one.
  // Lengths are read into 64 bits, so sums of 32-bit fields cannot overflow.
  std::string_view SplitGlb(std::span<const unsigned char> bytes) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    auto damaged = [&](const char* what) { throw EDataError(Format(gltf_msg::kBadGlb, name_, what)); };
    // Guarantees 20 bytes, enough for all the fixed fields read up to the JSON chunk.
    if (size < GLB_HEADER_SIZE + GLB_CHUNK_HEADER_SIZE) damaged("it is shorter than its headers");
    if (loadU32le(bytes.data() + 4) != 2) damaged("its container version is not 2");
    const std::int64_t length = loadU32le(bytes.data() + 8);
    // The file may be longer than its header says; from here on length is the bound and the bytes
    // after it are ignored.
    if (length > size) damaged("it is shorter than its header says");
    std::int64_t at = GLB_HEADER_SIZE;
    const std::int64_t jsonLength = loadU32le(bytes.data() + at);
    if (loadU32le(bytes.data() + at + 4) != GLB_JSON_CHUNK) damaged("its first chunk is not JSON");
    at += GLB_CHUNK_HEADER_SIZE;
    // A stated length below 20 makes length - at negative, so it is refused here as well.
    if (jsonLength > length - at) damaged("its JSON chunk runs past its end");
    const std::string_view json(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::size_t>(jsonLength));
    at += jsonLength;
    // The next chunk starts at a multiple of 4 even if the JSON length was given unpadded: 20 +
    // 1001 = 1021 moves to 1024.
    at = (at + 3) & ~std::int64_t{3};
    // The BIN chunk is optional, and a second chunk of another type is passed over without an
    // error.
    if (at + GLB_CHUNK_HEADER_SIZE <= length) {
      const std::int64_t binLength = loadU32le(bytes.data() + at);
      if (loadU32le(bytes.data() + at + 4) == GLB_BIN_CHUNK) {
        at += GLB_CHUNK_HEADER_SIZE;
        if (binLength > length - at) damaged("its BIN chunk runs past its end");
        glbBin_ = Bytes{bytes.data() + at, binLength};
        hasGlbBin_ = true;
      }
    }
    return json;
  }

  // ---- JSON fields, each checked ----
  static std::string Where(const std::string& what, std::int64_t index) { return what + " " + std::to_string(index); }

  // Returns a pointer into object, or nullptr when the key is absent; it stays valid as long as
  // object is unchanged.
  const Json* Member(const Json& object, const char* key) const {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }
  // An absent array reads as an empty one. The empty array is static, so callers may keep its
  // address, as Interpret does for accessors_ and views_.
  const Json& Array(const Json& object, const char* key, const std::string& where) const {
    static const Json empty = Json::array();
    const Json* j = Member(object, key);
    if (j == nullptr) return empty;
    if (!j->is_array()) Fail(where + ": '" + key + "' is no array");
    return *j;
  }
  // Accepts whole numbers only, so 1.0 is refused. An unsigned value above INT64_MAX is held at
  // that maximum, because a plain conversion would turn 18446744073709551615 into -1.
  std::int64_t Integer(const Json& j, const std::string& where, std::int64_t lo, std::int64_t hi) const {
    if (!j.is_number_integer()) Fail(where + " is no whole number");
    const std::int64_t v = j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)
                               ? INT64_MAX
                               : j.get<std::int64_t>();
    if (v < lo || v > hi)
      Fail(where + " is " + std::to_string(v) + ", outside " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
  }
  // The member's value from lo to hi; `absent` when it is not there (REQUIRED: refused).
  static constexpr std::int64_t REQUIRED = INT64_MIN;
  // The value for an absent member is returned without a range check, so a number outside lo to hi
  // can signal absence, such as 0 for a byteStride that must be at least 4.
  std::int64_t IntegerMember(const Json& object, const char* key, const std::string& where, std::int64_t lo,
                             std::int64_t hi, std::int64_t absent) const {
    const Json* j = Member(object, key);
    if (j == nullptr) {
      if (absent == REQUIRED) Fail(where + " has no '" + key + "'");
      return absent;
    }
    return Integer(*j, where + ": '" + key + "'", lo, hi);
  }
  // An index into an array of count elements, or -1 when an optional one is absent. With count 0
  // the upper bound is -1, so any index given is refused.
  std::int32_t Index(const Json& object, const char* key, const std::string& where, std::size_t count,
                     bool required) const {
    return static_cast<std::int32_t>(
        IntegerMember(object, key, where, 0, static_cast<std::int64_t>(count) - 1, required ? REQUIRED : -1));
  }
  // An absent member gives an empty string, the same as an empty one that is present.
  std::string Text(const Json& object, const char* key, const std::string& where) const {
    const Json* j = Member(object, key);
    if (j == nullptr) return {};
    if (!j->is_string()) Fail(where + ": '" + key + "' is no text");
    return j->get<std::string>();
  }
  // Leaves out untouched when the member is absent, so the values that the caller put there serve
  // as defaults.
  void Floats(const Json& object, const char* key, const std::string& where, float* out, std::size_t n) const {
    const Json* j = Member(object, key);
    if (j == nullptr) return;
    if (!j->is_array() || j->size() != n)
      Fail(where + ": '" + key + "' is no array of " + std::to_string(n) + " numbers");
    for (std::size_t i = 0; i < n; ++i) {
      if (!(*j)[i].is_number()) Fail(where + ": '" + key + "' holds something that is no number");
      const double d = (*j)[i].get<double>();
      // Converting a double beyond float's range is undefined in C++, so 1e39 becomes a NaN.
      // Callers can therefore receive values that are not finite.
      out[i] = std::fabs(d) <= std::numeric_limits<float>::max() ? static_cast<float>(d)
                                                                 : std::numeric_limits<float>::quiet_NaN();
    }
  }

  // ---- buffers, views, accessors ----
  void LoadBuffers() {
    // Must run before the first Accessor call, which checks buffer indices against buffers_.
    const Json& buffers = Array(root_, "buffers", "the file");
    for (std::size_t i = 0; i < buffers.size(); ++i) {
      const std::string where = Where("buffer", static_cast<std::int64_t>(i));
      const Json& b = buffers[i];
      if (!b.is_object()) Fail(where + " is no JSON object");
      const std::int64_t length = IntegerMember(b, "byteLength", where, 1, GLTF_FILE_LIMIT, REQUIRED);
      Bytes bytes;
      if (const Json* uri = Member(b, "uri")) {
        if (!uri->is_string()) Fail(where + ": 'uri' is no text");
        owned_.emplace_back();
        LoadUri(uri->get<std::string>(), static_cast<std::int64_t>(i), owned_.back());
        // The pointer survives later growth of owned_: moving the inner vectors leaves their heap
        // storage where it is.
        bytes = Bytes{owned_.back().data(), static_cast<std::int64_t>(owned_.back().size())};
      } else if (i == 0 && hasGlbBin_) {
        bytes = glbBin_;
      } else {
        Fail(where + " has no data (no 'uri', and it is not the binary chunk of a .glb)");
      }
      if (bytes.size < length)
        Fail(where + " holds " + std::to_string(bytes.size) + " bytes, fewer than its byteLength " +
             std::to_string(length));
      // The source may hold more than the declared length, such as the padding of a BIN chunk:
      // with byteLength 41 in a chunk of 44, views are checked against 41.
      bytes.size = length;
      buffers_.push_back(bytes);
    }
  }

  void LoadUri(const std::string& uri, std::int64_t index, std::vector<unsigned char>& out) {
    // Used for the error message alone, and cut to 80 bytes because a URI may carry a whole
    // buffer.
    const std::string shown = Utf8ToGbk(uri.substr(0, 80));
    if (uri.starts_with("data:")) {
      if (static_cast<std::int64_t>(uri.size()) > GLTF_DATA_URI_LIMIT)
        Fail(Where("buffer", index) + ": its data URI is longer than 64 MiB");
      const std::size_t comma = uri.find(',');
      // The marker is looked for before the comma only; what follows is data.
      if (comma == std::string::npos || std::string_view(uri).substr(0, comma).find(";base64") == std::string::npos)
        Fail(Where("buffer", index) + ": its data URI is not base64");
      if (!DecodeBase64(std::string_view(uri).substr(comma + 1), out))
        Fail(Where("buffer", index) + ": its data URI is no valid base64");
      return;
    }
    std::string fileName;
    // A .glb, or a Reader with an empty loader, takes data URIs only. Otherwise the URI must
    // decode to a bare file name. The tests run on the decoded text, so "a%2Fb.bin" is refused for
    // its slash just like "a/b.bin".
    const bool plain = !binary_ && loader_ && FileNameFromUri(uri, fileName) && !fileName.empty() && fileName != "." &&
                       fileName != ".." && fileName.find_first_of("/\\:?#") == std::string::npos &&
                       fileName.find('\0') == std::string::npos;
    if (!plain) throw EDataError(Format(gltf_msg::kBufferUri, name_, index, shown));
    out = loader_(fileName);
  }

  // An accessor resolved to memory: data points at its first element inside one of buffers_. When
  // data is nullptr the stride stays 0 and must not be used.
  struct AccessorData {
    const unsigned char* data = nullptr;  // nullptr: every element zero
    std::int64_t count = 0, stride = 0;
    std::int32_t componentType = 0;
    std::int32_t components = 0;
    bool normalized = false;
  };

  // The size in bytes of a component type, where 5120 and 5122 are the signed byte and short. A
  // result of 0 marks a code that glTF does not have, such as 5124, which lies inside the range
  // the caller lets through.
  static std::int64_t ComponentSize(std::int32_t type) {
    switch (type) {
      case 5120:
      case UNSIGNED_BYTE: return 1;
      case 5122:
      case UNSIGNED_SHORT: return 2;
      case UNSIGNED_INT:
      case FLOAT: return 4;
      default: return 0;
    }
  }
  // Gives 0 for an unknown type, and so also for the empty text that an absent 'type' yields.
  static std::int32_t ComponentsOf(const std::string& type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    if (type == "MAT2") return 4;
    if (type == "MAT3") return 9;
    if (type == "MAT4") return 16;
    return 0;
  }

  // Follows accessor, view and buffer down to a pointer and checks the bounds on the way, so that
  // Component and Indices can read without further checks. The index itself must already be valid,
  // which Index ensures.
  AccessorData Accessor(std::int32_t index) {
    const std::string where = Where("accessor", index);
    const Json& a = (*accessors_)[static_cast<std::size_t>(index)];
    if (!a.is_object()) Fail(where + " is no JSON object");
    if (Member(a, "sparse") != nullptr) Fail(where + " is sparse, which is not read here");
    AccessorData d;
    d.componentType = static_cast<std::int32_t>(IntegerMember(a, "componentType", where, 5120, 5126, REQUIRED));
    const std::int64_t componentSize = ComponentSize(d.componentType);
    if (componentSize == 0) Fail(where + ": componentType " + std::to_string(d.componentType) + " is none of glTF's");
    d.components = ComponentsOf(Text(a, "type", where));
    if (d.components == 0) Fail(where + ": 'type' is none of glTF's");
    d.count = IntegerMember(a, "count", where, 1, GLTF_ELEMENT_LIMIT, REQUIRED);
    // Counted per call, so an accessor shared by several primitives counts each time, as its
    // values are copied each time. An accessor without a view needs no bytes in the file, so the
    // file's size alone would not bound the memory.
    elements_ += d.count;
    if (elements_ > GLTF_ELEMENT_LIMIT) throw EDataError(Format(gltf_msg::kTooManyElements, name_, GLTF_ELEMENT_LIMIT));
    if (const Json* n = Member(a, "normalized")) {
      if (!n->is_boolean()) Fail(where + ": 'normalized' is neither true nor false");
      d.normalized = n->get<bool>();
    }
    const std::int64_t elementSize = componentSize * d.components;
    const std::int32_t viewIndex = Index(a, "bufferView", where, views_->size(), false);
    // An accessor without a view is legal in glTF and stands for zeros.
    if (viewIndex < 0) return d;
    const std::string viewWhere = Where("bufferView", viewIndex);
    const Json& v = (*views_)[static_cast<std::size_t>(viewIndex)];
    if (!v.is_object()) Fail(viewWhere + " is no JSON object");
    const std::int32_t buffer = Index(v, "buffer", viewWhere, buffers_.size(), true);
    const std::int64_t viewOffset = IntegerMember(v, "byteOffset", viewWhere, 0, GLTF_FILE_LIMIT, 0);
    const std::int64_t viewLength = IntegerMember(v, "byteLength", viewWhere, 1, GLTF_FILE_LIMIT, REQUIRED);
    const std::int64_t stride = IntegerMember(v, "byteStride", viewWhere, 4, MAX_BYTE_STRIDE, 0);
    const Bytes& b = buffers_[static_cast<std::size_t>(buffer)];
    // The first test makes b.size - viewOffset non-negative for the second.
    if (viewOffset > b.size || viewLength > b.size - viewOffset)
      Fail(viewWhere + " runs past the end of buffer " + std::to_string(buffer));
    // A view of 40 bytes with offset 4 and elements of 12 at stride 12 gives (40 - 4 - 12) / 12 =
    // 2 below, so count may be 3: the last element ends at 4 + 24 + 12 = 40.
    const std::int64_t offset = IntegerMember(a, "byteOffset", where, 0, GLTF_FILE_LIMIT, 0);
    // Without a byteStride the elements are packed tightly.
    d.stride = stride > 0 ? stride : elementSize;
    if (d.stride < elementSize) Fail(viewWhere + ": its byteStride is shorter than an element of " + where);
    // The last element must end inside the view: offset + stride (count - 1) + size.
    if (offset > viewLength || (d.count - 1) > (viewLength - offset - elementSize) / d.stride ||
        viewLength - offset < elementSize)
      Fail(where + " runs past the end of " + viewWhere);
    // The accessor's offset counts from the start of the view, and the view's from the start of
    // the buffer.
    d.data = b.data + viewOffset + offset;
    return d;
  }

  // One component of element i as a float (normalized integers mapped to 0 to 1 or -1 to 1).
  static float Component(const AccessorData& d, std::int64_t i, std::int32_t k) {
    if (d.data == nullptr) return 0;
    // With stride 16 and float components, component 2 of element 3 lies at 3 * 16 + 2 * 4 = 56
    // bytes from data.
    const unsigned char* p = d.data + i * d.stride + k * ComponentSize(d.componentType);
    switch (d.componentType) {
      case FLOAT: return loadF32le(p);
      case UNSIGNED_BYTE: return d.normalized ? static_cast<float>(*p) / 255.0f : static_cast<float>(*p);
      case 5120: {
        const auto s = static_cast<signed char>(*p);
        // Signed types have one more negative value than positive ones: -128 / 127 is about -1.008
        // and is held at -1.
        return d.normalized ? std::max(static_cast<float>(s) / 127.0f, -1.0f) : static_cast<float>(s);
      }
      case UNSIGNED_SHORT:
        return d.normalized ? static_cast<float>(loadU16le(p)) / 65535.0f : static_cast<float>(loadU16le(p));
      case 5122: {
        const auto s = static_cast<std::int16_t>(loadU16le(p));
        return d.normalized ? std::max(static_cast<float>(s) / 32767.0f, -1.0f) : static_cast<float>(s);
      }
      // Only UNSIGNED_INT gets here, since Accessor refuses codes that ComponentSize does not
      // know.
      default: return static_cast<float>(loadU32le(p));
    }
  }

  template <std::size_t N>
  std::vector<std::array<float, N>> Vectors(std::int32_t index, const char* attribute, bool floatOnly) {
    const AccessorData d = Accessor(index);
    if (d.components != static_cast<std::int32_t>(N))
      Fail(Where("accessor", index) + " of " + attribute + " has " + std::to_string(d.components) +
           " components, not " + std::to_string(N));
    // With floatOnly just FLOAT passes; without it normalized integers do too, which glTF permits
    // for texture coordinates. The values themselves are not examined, so a NaN in the buffer
    // reaches the Document.
    if (floatOnly ? d.componentType != FLOAT : d.componentType != FLOAT && !d.normalized)
      Fail(Where("accessor", index) + " of " + attribute + " holds no floats");
    std::vector<std::array<float, N>> out(static_cast<std::size_t>(d.count));
    for (std::int64_t i = 0; i < d.count; ++i)
      for (std::size_t k = 0; k < N; ++k)
        out[static_cast<std::size_t>(i)][k] = Component(d, i, static_cast<std::int32_t>(k));
    return out;
  }

  std::vector<std::uint32_t> Indices(std::int32_t index, std::size_t vertexCount) {
    const AccessorData d = Accessor(index);
    const std::string where = Where("accessor", index);
    if (d.components != 1 || d.normalized ||
        (d.componentType != UNSIGNED_BYTE && d.componentType != UNSIGNED_SHORT && d.componentType != UNSIGNED_INT))
      Fail(where + " of indices holds no unsigned whole numbers");
    std::vector<std::uint32_t> out(static_cast<std::size_t>(d.count));
    for (std::int64_t i = 0; i < d.count; ++i) {
      // Read as integers and not through Component, because a float is exact only up to 2^24:
      // 16777217 would come back as 16777216.
      const unsigned char* p = d.data == nullptr ? nullptr : d.data + i * d.stride;
      const std::uint32_t v = p == nullptr                        ? 0
                              : d.componentType == UNSIGNED_BYTE  ? *p
                              : d.componentType == UNSIGNED_SHORT ? loadU16le(p)
                                                                  : loadU32le(p);
      // Users of the Primitive can therefore index its positions without a check.
      if (v >= vertexCount)
        Fail(where + ": index " + std::to_string(v) + " names a vertex beyond the " + std::to_string(vertexCount) +
             " of its primitive");
      out[static_cast<std::size_t>(i)] = v;
    }
    return out;
  }

  Primitive ReadPrimitive(const Json& p, const std::string& where) {
    if (!p.is_object()) Fail(where + " is no JSON object");
    Primitive out;
    out.mode = static_cast<std::int32_t>(IntegerMember(p, "mode", where, 0, 6, MODE_TRIANGLES));
    const Json* attributes = Member(p, "attributes");
    if (attributes == nullptr || !attributes->is_object()) Fail(where + " has no attributes");
    auto attribute = [&](const char* key) {
      return Index(*attributes, key, where + " attribute", accessors_->size(), false);
    };
    // Read first, because the other attributes and the indices are measured against the number of
    // positions.
    const std::int32_t position = attribute("POSITION");
    if (position < 0) Fail(where + " has no POSITION");
    out.positions = Vectors<3>(position, "POSITION", true);
    if (const std::int32_t a = attribute("NORMAL"); a >= 0) {
      out.normals = Vectors<3>(a, "NORMAL", true);
      if (out.normals.size() != out.positions.size()) Fail(where + ": NORMAL and POSITION differ in count");
    }
    if (const std::int32_t a = attribute("TEXCOORD_0"); a >= 0) {
      out.uvs = Vectors<2>(a, "TEXCOORD_0", false);
      if (out.uvs.size() != out.positions.size()) Fail(where + ": TEXCOORD_0 and POSITION differ in count");
    }
    if (const std::int32_t a = attribute(ATTRIBUTE_W); a >= 0) {
      // A count that does not match only drops the data, but an accessor that is damaged or holds
      // no single floats is still refused inside Vectors.
      for (const auto& v : Vectors<1>(a, ATTRIBUTE_W, true)) out.archiveW.push_back(v[0]);
      if (out.archiveW.size() != out.positions.size()) out.archiveW.clear();  // not ours: no use
    }
    if (const std::int32_t a = attribute(ATTRIBUTE_GROUP); a >= 0) {
      for (const auto& v : Vectors<1>(a, ATTRIBUTE_GROUP, true)) out.smoothingGroups.push_back(v[0]);
      if (out.smoothingGroups.size() != out.positions.size()) out.smoothingGroups.clear();
    }
    if (const std::int32_t a = Index(p, "indices", where, accessors_->size(), false); a >= 0) {
      out.indices = Indices(a, out.positions.size());
    } else {
      // A primitive without indices gets 0, 1, 2 and so on, so users of the Document need handle
      // just one form.
      out.indices.resize(out.positions.size());
      for (std::size_t i = 0; i < out.indices.size(); ++i) out.indices[i] = static_cast<std::uint32_t>(i);
    }
    return out;
  }

  // Works in the order of dependence: version and extensions, then buffers, then meshes, nodes and
  // the scene.
  Document Interpret() {
    const Json* asset = Member(root_, "asset");
    if (asset == nullptr || !asset->is_object()) Fail("it has no 'asset'");
    const std::string version = Text(*asset, "version", "asset");
    // Accepts any minor version, such as "2.0" or "2.1"; a bare "2" is refused.
    if (!version.starts_with("2."))
      throw EDataError(Format(gltf_msg::kVersion, name_, Utf8ToGbk(version.substr(0, 20))));
    // The body throws on its first pass, so the first required extension, whatever it is, ends the
    // reading.
    for (const Json& e : Array(root_, "extensionsRequired", "the file"))
      throw EDataError(Format(gltf_msg::kExtensionRequired, name_,
                              e.is_string() ? Utf8ToGbk(e.get<std::string>().substr(0, 60)) : std::string("?")));
    Document doc;
    doc.generator = Text(*asset, "generator", "asset");
    // These point into root_ or at the shared empty array, so root_ must not change from here on.
    accessors_ = &Array(root_, "accessors", "the file");
    views_ = &Array(root_, "bufferViews", "the file");
    LoadBuffers();

    const Json& meshes = Array(root_, "meshes", "the file");
    for (std::size_t m = 0; m < meshes.size(); ++m) {
      const std::string where = Where("mesh", static_cast<std::int64_t>(m));
      if (!meshes[m].is_object()) Fail(where + " is no JSON object");
      Mesh mesh;
      mesh.name = Text(meshes[m], "name", where);
      const Json& primitives = Array(meshes[m], "primitives", where);
      for (std::size_t p = 0; p < primitives.size(); ++p)
        mesh.primitives.push_back(ReadPrimitive(primitives[p], where + " primitive " + std::to_string(p)));
      doc.meshes.push_back(std::move(mesh));
    }

    const Json& nodes = Array(root_, "nodes", "the file");
    // The parent of each node, -1 for none; filled in while the nodes are read and used afterwards
    // for the cycle check and the roots.
    std::vector<std::int32_t> parent(nodes.size(), -1);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const std::string where = Where("node", static_cast<std::int64_t>(i));
      const Json& n = nodes[i];
      if (!n.is_object()) Fail(where + " is no JSON object");
      Node node;
      node.name = Text(n, "name", where);
      // Relies on the meshes having been read above, since their number is the bound.
      node.mesh = Index(n, "mesh", where, doc.meshes.size(), false);
      for (const Json& c : Array(n, "children", where)) {
        const auto child =
            static_cast<std::int32_t>(Integer(c, where + ": a child", 0, static_cast<std::int64_t>(nodes.size()) - 1));
        // Also catches a node listed twice among the children of one parent.
        if (parent[static_cast<std::size_t>(child)] >= 0 || child == static_cast<std::int32_t>(i))
          Fail(where + ": node " + std::to_string(child) + " has more than one parent");
        parent[static_cast<std::size_t>(child)] = static_cast<std::int32_t>(i);
        node.children.push_back(child);
      }
      Floats(n, "translation", where, node.translation.data(), 3);
      Floats(n, "rotation", where, node.rotation.data(), 4);
      Floats(n, "scale", where, node.scale.data(), 3);
      if (Member(n, "matrix") != nullptr) {
        node.hasMatrix = true;
        Floats(n, "matrix", where, node.matrix.data(), 16);
      }
      // Other programs may store anything in extras, so values of an unexpected kind are ignored
      // here and not refused.
      if (const Json* extras = Member(n, "extras"); extras != nullptr && extras->is_object()) {
        // An unsigned number above INT64_MAX turns negative in get and so fails the test for >= 0.
        if (const Json* m = Member(*extras, "archiveMesh"); m != nullptr && m->is_number_integer() &&
                                                            m->get<std::int64_t>() >= 0 &&
                                                            m->get<std::int64_t>() <= INT32_MAX)
          node.archiveMesh = static_cast<std::int32_t>(m->get<std::int64_t>());
        if (const Json* m = Member(*extras, "archiveName"); m != nullptr && m->is_string())
          node.hasArchiveName = BytesOfHex(m->get<std::string>(), node.archiveName);
      }
      doc.nodes.push_back(std::move(node));
    }
    // Every node must reach a root: a cycle of children has none.
    for (std::size_t i = 0; i < parent.size(); ++i) {
      // A chain without a cycle has fewer steps than there are nodes. If nodes 0 and 1 are each
      // other's child, the third step exceeds 2 and the file is refused.
      std::size_t steps = 0;
      for (std::int32_t p = parent[i]; p >= 0; p = parent[static_cast<std::size_t>(p)])
        if (++steps > parent.size()) Fail(Where("node", static_cast<std::int64_t>(i)) + " is its own ancestor");
    }

    const Json& scenes = Array(root_, "scenes", "the file");
    const std::int32_t scene = Index(root_, "scene", "the file", scenes.size(), false);
    if (!scenes.empty()) {
      // When the file names no scene, the first one is taken; further scenes are not read.
      const Json& s = scenes[static_cast<std::size_t>(scene < 0 ? 0 : scene)];
      if (!s.is_object()) Fail("its scene is no JSON object");
      for (const Json& r : Array(s, "nodes", "the scene"))
        doc.sceneNodes.push_back(static_cast<std::int32_t>(
            Integer(r, "a node of the scene", 0, static_cast<std::int64_t>(nodes.size()) - 1)));
    } else {
      // A file without scenes shows all the nodes that have no parent.
      for (std::size_t i = 0; i < parent.size(); ++i)
        if (parent[i] < 0) doc.sceneNodes.push_back(static_cast<std::int32_t>(i));
    }
    return doc;
  }

  std::string name_;
  // A reference and not a copy: the loader must live until Read has returned.
  const BesideLoader& loader_;
  Json root_;
  // Set by Interpret; Accessor and ReadPrimitive use them without a null check.
  const Json* accessors_ = nullptr;
  const Json* views_ = nullptr;
  bool binary_ = false;
  bool hasGlbBin_ = false;
  Bytes glbBin_;
  // Keeps the decoded or loaded bytes alive that the entries of buffers_ point to.
  std::vector<std::vector<unsigned char>> owned_;
  std::vector<Bytes> buffers_;
  // The running total of elements over all Accessor calls, held to GLTF_ELEMENT_LIMIT.
  std::int64_t elements_ = 0;
};

// The whole file; `regular` refuses anything but a regular file (a device
// or FIFO that a .gltf names as its .bin) before reading.
std::vector<unsigned char> ReadWholeFile(const std::string& nativePath, bool regular) {
  // Opening a FIFO for reading normally blocks until a writer appears, which would be before the
  // check for a regular file could refuse it.
  File file =
      regular ? File::OpenWithoutWaiting(nativePath, File::Mode::Read) : File::Open(nativePath, File::Mode::Read);
  if (!file.IsOpen()) throw EFOpenError(nativePath, errno);
  if (regular && !file.IsRegular()) throw EFileError(Format(msg::kNotRegularFile, NativeToGbk(nativePath)));
  const std::int64_t size = file.Size();
  // An early refusal by the reported size; the loop checks again, as a pipe reports none and a
  // file may grow meanwhile.
  if (size > GLTF_FILE_LIMIT)
    throw EDataError(Format(gltf_msg::kTooLarge, NativeToGbk(nativePath), size, GLTF_FILE_LIMIT));
  std::vector<unsigned char> bytes;
  // A pipe has no size: read it in blocks up to the limit.
  unsigned char block[1 << 16];
  for (;;) {
    const std::int64_t n = file.Read(block, sizeof block);
    if (n < 0) throw EFileError(Format(msg::kCannotRead, NativeToGbk(nativePath)), errno);
    if (n == 0) break;
    bytes.insert(bytes.end(), block, block + n);
    // Checked after every block, so at most one block of 65536 bytes is held beyond the limit.
    if (static_cast<std::int64_t>(bytes.size()) > GLTF_FILE_LIMIT)
      throw EDataError(Format(gltf_msg::kTooLarge, NativeToGbk(nativePath), static_cast<std::int64_t>(bytes.size()),
                              GLTF_FILE_LIMIT));
  }
  return bytes;
}

}  // namespace

// The vertex data is copied out of bytes, so neither bytes nor the loader is needed after the
// call.
Document DecodeGltf(std::span<const unsigned char> bytes, const std::string& name, const BesideLoader& besideLoader) {
  return Reader(name, besideLoader).Read(bytes);
}

Document ReadGltfFile(const std::string& nativePath) {
  // The main file may be a pipe, as the user chose it; files that it names must be regular ones.
  const std::vector<unsigned char> bytes = ReadWholeFile(nativePath, false);
  const std::string_view fileName = NativeFileName(nativePath);
  // Cutting off just the file name keeps the separator: "parts/box.gltf" leaves "parts/", and a
  // bare name leaves an empty folder, so folder + name works for both.
  const std::string folder = nativePath.substr(0, nativePath.size() - fileName.size());
  // Captures folder by reference, which holds because the loader is used only during the
  // DecodeGltf call below.
  const BesideLoader loader = [&](const std::string& name) { return ReadWholeFile(folder + name, true); };
  return DecodeGltf(bytes, NativeToGbk(nativePath), loader);
}

}  // namespace gltf
