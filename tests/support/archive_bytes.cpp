/*
 * Test archives are assembled here in memory, byte by byte, and written to files in a temporary
 * folder. Free functions build the chunk bodies, and ArchiveBytes puts a 12-byte header of type,
 * subtype and length before each and appends both to bytes_. Its building methods return the
 * object, so calls chain, and the order of calls is the order of chunks. Bytes with no set meaning
 * are filled with a repeatable pattern, so the same calls give the same archive on every run.
 */
#include "tests/support/archive_bytes.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fixture {

using archive::FaceRecord;

// A linear congruential generator whose unsigned arithmetic wraps by definition, so n and seed
// alone decide the bytes. Each byte comes from bits 16 to 23 of the state, because the lowest bits
// of such a generator repeat after very short periods.
Bytes patternBytes(std::size_t n, unsigned seed) {
  Bytes out(n);
  unsigned x = seed * 2654435761u + 12345u;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  return out;
}

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void appendU16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

void appendU32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Takes the bit pattern itself, so a caller can place an exact encoding without passing it through
// a float.
void appendF32Bits(Bytes& out, std::uint32_t bits) { appendU32(out, bits); }
void appendF32(Bytes& out, float v) { appendU32(out, archive::bitsFromFloat(v)); }
void appendText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// The six floats fill offsets 26 to 49, since the last starts at 26 + 4 * 5 = 46; hence the
// minimum of 50. All other bytes keep the pattern, whose seed varies with the length.
Bytes placementBody(std::uint32_t length, const std::array<float, 6>& stored) {
  if (length < 50) throw std::invalid_argument("placement body shorter than 50 bytes");
  Bytes body = patternBytes(length, 100 + length);
  for (int i = 0; i < 6; ++i) archive::storeF32le(&body[26 + 4 * i], stored[static_cast<std::size_t>(i)]);
  return body;
}

// Rows start 16 bytes apart from offset 8 but hold three floats each, so the four bytes after a
// row keep their pattern. The last float starts at 8 + 32 + 8 = 48 and ends the 52-byte minimum.
Bytes matrixBody(const std::array<float, 9>& stored, std::uint32_t length) {
  if (length < 52) throw std::invalid_argument("matrix body shorter than 52 bytes");
  Bytes body = patternBytes(length, 200 + length);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      archive::storeF32le(&body[8 + 16 * r + 4 * c], stored[static_cast<std::size_t>(3 * r + c)]);
  return body;
}

// Without a length, "hull" gives 8 + 4 + 1 = 13 bytes. A larger length pads after the zero byte; a
// smaller one cuts, so 10 would leave "hu" with no terminator. The comparison before the
// subtraction keeps the unsigned difference from wrapping.
Bytes nameBody(const std::string& text, std::optional<std::uint32_t> length) {
  Bytes body = patternBytes(8, 300);
  appendText(body, text);
  body.push_back(0);
  if (length) {
    Bytes pad = patternBytes(*length > body.size() ? *length - body.size() : 0, 301);
    body.insert(body.end(), pad.begin(), pad.end());
    body.resize(*length);
  }
  return body;
}

// Vertices, faces and texture coordinates each follow a 32-bit count taken from their vector, and
// a face takes 6 * 2 + 1 = 13 bytes. The normals have no count of their own and are written even
// when the NORM tag is left out.
Bytes geometryBody(const MeshSpec& mesh) {
  Bytes body = mesh.head;
  appendU32(body, static_cast<std::uint32_t>(mesh.vertices.size()));
  for (const auto& v : mesh.vertices)
    for (float f : v) appendF32(body, f);
  appendU32(body, static_cast<std::uint32_t>(mesh.faces.size()));
  for (const FaceRecord& f : mesh.faces) {
    for (std::uint16_t i : {f.vertex1, f.vertex2, f.vertex3, f.uv1, f.uv2, f.uv3}) appendU16(body, i);
    body.push_back(f.smoothingGroup);
  }
  appendU32(body, static_cast<std::uint32_t>(mesh.uvs.size()));
  for (const auto& uv : mesh.uvs)
    for (float f : uv) appendF32(body, f);
  if (mesh.tmap) {
    appendText(body, "TMAP");
    appendU16(body, mesh.tmapCode);
    body.insert(body.end(), mesh.tmapPayload.begin(), mesh.tmapPayload.end());
  }
  if (mesh.normTag) appendText(body, "NORM");
  for (const auto& n : mesh.normals)
    for (float f : n) appendF32(body, f);
  body.insert(body.end(), mesh.trailer.begin(), mesh.trailer.end());
  return body;
}

// Face i owns vertices 3i, 3i + 1 and 3i + 2, so positions and normals must come three per face in
// face order, and groups needs an entry for each face. Indices are 16-bit, which limits a mesh to
// 21845 faces. The TMAP payload repeats the faces' texture indices, 6 bytes per face or 2 per
// vertex.
MeshSpec unweldedMesh(const std::vector<std::array<float, 3>>& cornerPositions,
                      const std::vector<std::array<float, 3>>& cornerNormals,
                      const std::vector<std::array<std::uint16_t, 3>>& faceUvs,
                      const std::vector<std::uint8_t>& groups, const std::vector<std::array<float, 2>>& uvs) {
  MeshSpec mesh;
  mesh.vertices = cornerPositions;
  mesh.normals = cornerNormals;
  mesh.uvs = uvs;
  mesh.tmap = true;
  for (std::size_t i = 0; i < faceUvs.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(3 * i);
    mesh.faces.push_back(FaceRecord{v, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2),
                                    faceUvs[i][0], faceUvs[i][1], faceUvs[i][2], groups[i]});
    for (std::uint16_t uv : faceUvs[i]) appendU16(mesh.tmapPayload, uv);
  }
  return mesh;
}

// The length goes into the header as given and is not compared with the body, so a test can build
// a chunk that claims more or less than it holds.
ArchiveBytes& ArchiveBytes::chunkClaiming(std::uint32_t type, std::uint32_t subtype, std::uint32_t length,
                                          const Bytes& body) {
  appendU32(bytes_, type);
  appendU32(bytes_, subtype);
  appendU32(bytes_, length);
  bytes_.insert(bytes_.end(), body.begin(), body.end());
  return *this;
}

ArchiveBytes& ArchiveBytes::chunk(std::uint32_t type, std::uint32_t subtype, const Bytes& body) {
  return chunkClaiming(type, subtype, static_cast<std::uint32_t>(body.size()), body);
}

// No header is added, so this can append stray bytes or a partial chunk.
ArchiveBytes& ArchiveBytes::raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ArchiveBytes& ArchiveBytes::placement(std::uint32_t length, const std::array<float, 6>& stored) {
  return chunk(archive::PLACEMENT_TYPE, archive::PLACEMENT_SUBTYPE, placementBody(length, stored));
}

ArchiveBytes& ArchiveBytes::geometry(const Bytes& body) {
  return chunk(archive::GEOMETRY_TYPE, archive::GEOMETRY_SUBTYPE, body);
}

ArchiveBytes& ArchiveBytes::matrix(const std::array<float, 9>& stored, std::uint32_t subtype, std::uint32_t length) {
  return chunk(archive::MATRIX_TYPE, subtype, matrixBody(stored, length));
}

ArchiveBytes& ArchiveBytes::name(const std::string& text, std::uint32_t subtype) {
  return chunk(archive::NAME_TYPE, subtype, nameBody(text));
}

// seed_ advances on each call, so two fillers of the same type and length still differ. A filler's
// bytes therefore depend on how many were added before it.
ArchiveBytes& ArchiveBytes::other(std::uint32_t type, std::uint32_t subtype, std::uint32_t length) {
  return chunk(type, subtype, patternBytes(length, seed_++ * 7919u + type));
}

// The result refers to the caller's own string, so a temporary passed as path must not be used
// through it after the full expression ends.
const std::string& ArchiveBytes::writeTo(const std::string& path) const {
  writeFileBytes(path, bytes_);
  return path;
}

namespace {

// A folder for this process's fixtures, removed when the process ends.
struct FixtureFolder {
  std::filesystem::path path;
  // A forked child inherits the static folder and would run its destructor on a normal exit.
  // Comparing process ids keeps the child from deleting files the parent still uses.
  pid_t owner;
  FixtureFolder()
      : path(std::filesystem::temp_directory_path() / ("zeph_mesh_tests_" + std::to_string(::getpid()))),
        owner(::getpid()) {
    std::filesystem::create_directories(path);
  }
  ~FixtureFolder() {
    // With an error code remove_all reports a failed removal without throwing, which matters
    // because an exception leaving a destructor ends the program.
    std::error_code ignored;
    if (::getpid() == owner) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

std::string fixturePath(const std::string& name) {
  // The folder is created on the first call, not at program start. Subfolders within name are not
  // created.
  static const FixtureFolder folder;
  return (folder.path / name).string();
}

// A file that cannot be opened reads as empty bytes, not as an error.
Bytes readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + path);
}

// Four parts, each in the order placement, geometry, matrix, second placement, name. Filler chunks
// come at different points among them, and chunk lengths vary, so a reader has to step by the
// header's length.
ArchiveBytes sampleArchive() {
  using V3 = std::array<float, 3>;
  ArchiveBytes a;
  a.other(0x20, 1, 40);

  // hull: a tetrahedron as the rewrite writes it (unshared vertices, TMAP, NORM at the first probe).
  const V3 p0{0, 0, 0}, p1{2, 0, 0}, p2{0, 0, 1.5f}, p3{0, 3, 0};
  const V3 n0{0, -1, 0}, n1{-1, 0, 0}, n2{0, 0, -1}, n3{0.57735026f, 0.57735026f, 0.57735026f};
  MeshSpec hull = unweldedMesh({p0, p1, p2, p0, p3, p1, p0, p2, p3, p1, p3, p2},
                               {n0, n0, n0, n2, n2, n2, n1, n1, n1, n3, n3, n3},
                               {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}, {0, 0, 1, 1},
                               {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  // Four faces give 12 unshared vertices and a TMAP payload of 24 bytes, which is 2V.
  a.placement(66, {10, 0.5f, -2.25f, 1, 1, 1})
      .other(0x30, 0, 16)
      .geometry(hull)
      .matrix({1, 0, 0, 0, 0, 1, 0, 1, 0})
      .placement(90, {0.25f, 0, 100, 0, 0, 0})
      .name("hull");

  // wing: a quad of shared vertices, no TMAP section, two smoothing groups.
  MeshSpec wing;
  wing.vertices = {{-5, 0.1f, 0}, {5, 0.1f, 0}, {5, 0.1f, 2}, {-5, 0.1f, 2}};
  wing.faces = {{0, 1, 2, 0, 1, 2, 0}, {0, 2, 3, 0, 2, 3, 3}};
  wing.uvs = {{0, 0}, {1, 0}, {1, 0.25f}, {0, 0.25f}};
  wing.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
  // The filler of length 0 is a bare header, so the next chunk starts right after it. The matrix
  // has an explicit subtype and 60 bytes, 8 beyond the minimum.
  a.placement(66, {0, 1.5f, 0, 0, 0, 0})
      .geometry(wing)
      .other(0x40, 2, 0)
      .matrix({1, 0, 0, 0, 1, 0, 0, 0, 1}, 7, 60)
      .placement(1004, {0, 0, 0, 0, 0, 0})
      .name("wing");

  // 炮塔 (turret, GBK name): one triangle whose TMAP payload is 4V + 1 bytes,
  // so only the second probe finds NORM.
  MeshSpec turret;
  // V is 3 here, so the payload is 13 bytes, an odd count that no row of 16-bit indices could
  // fill. 255 is the largest group the single byte can hold.
  turret.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  turret.faces = {{0, 1, 2, 0, 1, 2, 255}};
  turret.uvs = {{0, 0}, {1, 0}, {0, 1}};
  turret.tmap = true;
  turret.tmapPayload = patternBytes(4 * 3 + 1, 77);
  turret.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  a.placement(66, {-1, -1, -1, 2, 2, 2})
      .geometry(turret)
      .matrix({0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f})
      .other(0x50, 0, 12)
      .placement(90, {0, 0, 0.1f, 0, 0, 0})
      .name("\xC5\xDA\xCB\xFE");

  // rudder: shared vertices with a TMAP payload of 2V bytes (NORM at the first probe).
  MeshSpec rudder;
  rudder.vertices = {{0, 0, 0}, {0, 0, 1}, {0, 2, 1}, {0, 2, 0}};
  rudder.faces = {{0, 1, 2, 0, 1, 2, 2}, {0, 2, 3, 0, 2, 3, 2}};
  rudder.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  rudder.tmap = true;
  rudder.tmapPayload = patternBytes(2 * 4, 78);
  rudder.normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
  // The closing filler leaves a chunk after the last name, so the archive does not end with a
  // named part.
  a.placement(66, {0, 0, -4, 0, 0, 0})
      .geometry(rudder)
      .matrix({1, 0, 0, 0, 1, 0, 0, 0, 1})
      .placement(90, {0, 0, 0, 0, 0, 0})
      .name("rudder")
      .other(0x60, 3, 24);
  return a;
}

}  // namespace fixture
