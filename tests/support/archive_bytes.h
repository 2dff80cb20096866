// Builds model archives byte by byte for tests, benchmarks and the bundled
// sample: a few chained calls compose an archive.
//
//   ArchiveBytes().placement(66, {1, 2, 3, 4, 5, 6}).geometry(geometryBody(mesh))
//                 .matrix({...}).name("wing").writeTo(path);
//
// Floats are given in stored order (as they lie in the file). Bytes that the
// tools never interpret are filled with a pattern, so a copy that loses or
// moves them shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/geometry_chunk.h"

namespace fixture {

using Bytes = std::vector<unsigned char>;

// n pattern bytes, different for different seeds.
Bytes patternBytes(std::size_t n, unsigned seed);

void appendU16(Bytes& out, std::uint16_t v);
void appendU32(Bytes& out, std::uint32_t v);
void appendF32(Bytes& out, float v);
void appendF32Bits(Bytes& out, std::uint32_t bits);
void appendText(Bytes& out, const std::string& text);

// A placement body of `length` bytes (at least 50) with six stored floats at 26.
Bytes placementBody(std::uint32_t length, const std::array<float, 6>& stored);
// A matrix body of `length` bytes (at least 52): three stored rows at 8, 24, 40.
Bytes matrixBody(const std::array<float, 9>& stored, std::uint32_t length = 64);
// A name body: 8 pattern bytes, the text, a zero byte, pattern bytes up to
// `length` (default: just room for the text and its zero).
Bytes nameBody(const std::string& text, std::optional<std::uint32_t> length = std::nullopt);

// A geometry body, everything in stored order.
struct MeshSpec {
  Bytes head = patternBytes(9, 9);
  std::vector<std::array<float, 3>> vertices;
  std::vector<archive::FaceRecord> faces;
  std::vector<std::array<float, 2>> uvs;  // (u, w)
  bool tmap = false;
  std::uint16_t tmapCode = archive::TMAP_CODE_WRITTEN;
  Bytes tmapPayload;  // written after the code as it stands
  bool normTag = true;
  std::vector<std::array<float, 3>> normals;
  Bytes trailer;  // bytes after the normals
};
Bytes geometryBody(const MeshSpec& mesh);

// A mesh laid out as the archive rewrite writes one: every face has its own
// three vertices and normals, and the TMAP payload repeats each face's
// texture-coordinate indices. Vertices and normals of face i are taken from
// the given per-corner lists (3 per face).
MeshSpec unweldedMesh(const std::vector<std::array<float, 3>>& cornerPositions,
                      const std::vector<std::array<float, 3>>& cornerNormals,
                      const std::vector<std::array<std::uint16_t, 3>>& faceUvs,
                      const std::vector<std::uint8_t>& groups, const std::vector<std::array<float, 2>>& uvs);

class ArchiveBytes {
 public:
  // A chunk whose length is its body's size.
  ArchiveBytes& chunk(std::uint32_t type, std::uint32_t subtype, const Bytes& body);
  // A chunk whose header claims `length`, whatever the body holds.
  ArchiveBytes& chunkClaiming(std::uint32_t type, std::uint32_t subtype, std::uint32_t length, const Bytes& body);
  // Bytes that are no chunk (a trailing fragment, say).
  ArchiveBytes& raw(const Bytes& bytes);

  ArchiveBytes& placement(std::uint32_t length, const std::array<float, 6>& stored);
  ArchiveBytes& geometry(const Bytes& body);
  ArchiveBytes& geometry(const MeshSpec& mesh) { return geometry(geometryBody(mesh)); }
  ArchiveBytes& matrix(const std::array<float, 9>& stored, std::uint32_t subtype = 0, std::uint32_t length = 64);
  ArchiveBytes& name(const std::string& text, std::uint32_t subtype = 0);
  // A chunk of a kind no tool recognises, with pattern bytes.
  ArchiveBytes& other(std::uint32_t type, std::uint32_t subtype, std::uint32_t length);

  const Bytes& bytes() const { return bytes_; }
  // Where the next chunk's header will start.
  std::int64_t end() const { return static_cast<std::int64_t>(bytes_.size()); }
  // Writes the archive to path and returns path.
  const std::string& writeTo(const std::string& path) const;

 private:
  Bytes bytes_;
  unsigned seed_ = 1;
};

// A file path for a test's fixture: a fresh folder per test process under
// the system's temporary folder, joined with name.
std::string fixturePath(const std::string& name);

// The whole file's bytes (empty when it cannot be read).
Bytes readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const Bytes& bytes);

// The bundled sample archive: four meshes in an order both scans accept
// (length-66 placement, geometry, matrix, second-form placement, name with
// subtype 0) with other chunks between them. One mesh as the rewrite writes
// it (TMAP, NORM at the first probe), one without a TMAP section, one whose
// NORM tag only the second probe finds, and one with a Chinese (GBK) name.
ArchiveBytes sampleArchive();

}  // namespace fixture
