// The body of a geometry chunk (type 1, subtype 101):
//
//   0                  9 bytes   head (not interpreted)
//   9                  u32       vertexCount V
//   13                 12V       vertices, stored triples
//   13 + 12V           u32       faceCount F
//   17 + 12V           13F       FaceRecords
//   17 + 12V + 13F     u32       uvCount U
//   21 + 12V + 13F     8U        texture coordinates (u, w)
//   then optionally    "TMAP", u16 tmapCode, a payload whose size is stored nowhere
//   then               "NORM", normals (stored triples)
//
// The body has no table of block sizes, so the NORM tag is found by probing
// (locateGeometry). Every position here is absolute.
//
// Guarantee: nothing is read outside the chunk's body (clipped to the file).
// A body whose counts lead past its chunk is reported as not readable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/chunk_stream.h"

namespace archive {

inline constexpr std::int64_t GEOMETRY_HEAD_SIZE = 9;
inline constexpr std::int64_t COUNT_SIZE = 4;  // vertexCount, faceCount, uvCount: u32
// geometry body: the 9-byte head, vertexCount at 9, the vertices from 13
inline constexpr std::int64_t VERTEX_COUNT_OFFSET = GEOMETRY_HEAD_SIZE;
inline constexpr std::int64_t VERTICES_OFFSET = VERTEX_COUNT_OFFSET + COUNT_SIZE;
inline constexpr std::int64_t VERTEX_SIZE = 12;
inline constexpr std::int64_t FACE_RECORD_SIZE = 13;
inline constexpr std::int64_t UV_SIZE = 8;
inline constexpr std::int64_t NORMAL_SIZE = 12;
inline constexpr std::int64_t TAG_SIZE = 4;
inline constexpr std::uint32_t TMAP_TAG = 0x50414D54;    // bytes "TMAP"
inline constexpr std::uint32_t NORM_TAG = 0x4D524F4E;    // bytes "NORM"
inline constexpr std::int64_t TMAP_CODE_SIZE = 2;        // u16 after "TMAP"
inline constexpr std::uint16_t TMAP_CODE_WRITTEN = 769;  // bytes 01 03
// The TMAP payload as meshswap writes it (and as the inspector sizes it):
// each face's three texture-coordinate indices, u16 each.
inline constexpr std::int64_t TMAP_ENTRY_SIZE = 6;

struct FaceRecord {
  std::uint16_t vertex1 = 0, vertex2 = 0, vertex3 = 0;
  std::uint16_t uv1 = 0, uv2 = 0, uv3 = 0;
  std::uint8_t smoothingGroup = 0;
};

struct GeometryLayout {
  std::uint32_t vertexCount = 0;
  std::int64_t vertexStart = 0;
  std::uint32_t faceCount = 0;
  std::int64_t faceStart = 0;
  std::uint32_t uvCount = 0;
  std::int64_t uvStart = 0;
  bool hasTmap = false;          // the tag after the texture coordinates read "TMAP"
  std::uint16_t tmapCode = 0;    // when hasTmap
  std::int64_t normalStart = 0;  // when normalProbe is not 0
  int normalProbe = 0;           // 1: first probe found "NORM", 2: the second, 0: neither

  std::uint32_t chunkLength = 0;  // the chunk's length field, just before bodyOffset
  std::int64_t bodyEnd = 0;       // bodyOffset + length, clipped to the file size
  // Every block (and the normals, when located) lies inside the body.
  bool readable = false;
};

// Finds the blocks of the body at bodyOffset:
// - V, F and U are read one after the other, each after the block before it;
// - the tag after the texture coordinates; when it is "TMAP", its u16 code,
//   then the first probe 2V bytes further on; otherwise that tag is the first
//   probe;
// - when the first probe is not "NORM", the second probe is read 2V - 3 bytes
//   after the end of the first.
// A tag that would lie outside the body is not found. When a count or block
// runs past the body, `readable` is false and the counts after it stay 0.
GeometryLayout locateGeometry(File& file, std::int64_t bodyOffset);

// A face with its indices and group widened without sign extension.
struct GeometryFace {
  std::int32_t vertex1 = 0, vertex2 = 0, vertex3 = 0;
  std::int32_t uv1 = 0, uv2 = 0, uv3 = 0;
  std::int32_t smoothingGroup = 0;

  // The corners' indices into the vertex and texture-coordinate tables.
  std::array<std::size_t, 3> vertices() const { return Indices(vertex1, vertex2, vertex3); }
  std::array<std::size_t, 3> uvIndices() const { return Indices(uv1, uv2, uv3); }

 private:
  static std::array<std::size_t, 3> Indices(std::int32_t a, std::int32_t b, std::int32_t c) {
    return {static_cast<std::size_t>(a), static_cast<std::size_t>(b), static_cast<std::size_t>(c)};
  }
};

// A texture coordinate as the programs use it: (u, -w) of the stored (u, w).
struct TexCoord {
  float u = 0, v = 0;
};

// One record of a block, as readGeometry takes it.
inline TexCoord loadTexCoord(const unsigned char* p) { return TexCoord{loadF32le(p), -loadF32le(p + 4)}; }
inline GeometryFace loadFace(const unsigned char* p) {
  return GeometryFace{
      loadU16le(p), loadU16le(p + 2), loadU16le(p + 4), loadU16le(p + 6), loadU16le(p + 8), loadU16le(p + 10), p[12]};
}

// Reads the `count` records of `size` bytes at pos in pieces of at most
// GEOMETRY_PIECE_BYTES (a record at least), and hands each piece, in order,
// to piece(const unsigned char* records, std::size_t n); scratch holds one
// piece at a time. So a block of any size is read with the memory of one
// piece. False when a read came short (the file ended), after the pieces
// before it were handed over.
inline constexpr std::size_t GEOMETRY_PIECE_BYTES = 1 << 20;
template <class Piece>
bool readRecordPieces(File& file, std::int64_t pos, std::uint64_t count, std::size_t size,
                      std::vector<unsigned char>& scratch, Piece&& piece) {
  const std::uint64_t perPiece = GEOMETRY_PIECE_BYTES / size > 0 ? GEOMETRY_PIECE_BYTES / size : 1;
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(count < perPiece ? count : perPiece);
    scratch.resize(n * size);
    if (!file.ReadExact(pos, scratch.data(), scratch.size())) return false;
    piece(static_cast<const unsigned char*>(scratch.data()), n);
    pos += static_cast<std::int64_t>(n * size);
    count -= n;
  }
  return true;
}

struct GeometryTables {
  std::vector<Triple> vertices;     // V, tool axis order
  std::vector<Triple> normals;      // V when a probe found "NORM", else empty
  std::vector<TexCoord> uvs;        // U
  std::vector<GeometryFace> faces;  // F, record order
};

// Reads the tables that layout locates, reusing the tables' memory. False
// (tables unspecified) when the layout is not readable or a read came short.
bool readGeometry(File& file, const GeometryLayout& layout, GeometryTables& tables);

// A mesh's tables from its geometry body at bodyOffset: locateGeometry,
// then readGeometry. False when the body cannot be read whole.
bool readMeshGeometry(File& file, std::int64_t bodyOffset, GeometryTables& tables);

// Whether every corner of face names a vertex and a texture coordinate that
// the tables have (a face that does not cannot be shown or compared).
inline bool cornersInTables(const GeometryTables& tables, const GeometryFace& face) {
  for (std::size_t v : face.vertices())
    if (v >= tables.vertices.size()) return false;
  for (std::size_t t : face.uvIndices())
    if (t >= tables.uvs.size()) return false;
  return true;
}

// The length of a body with F unshared-vertex faces and U texture
// coordinates, TMAP section included: 31 + 91F + 8U. Each face has three
// vertices and three normals of its own and one TMAP entry.
inline constexpr std::uint64_t geometryBodyLength(std::uint64_t faceCount, std::uint64_t uvCount) {
  constexpr std::uint64_t fixedPart = GEOMETRY_HEAD_SIZE + 3 * COUNT_SIZE + TAG_SIZE + TMAP_CODE_SIZE + TAG_SIZE;
  constexpr std::uint64_t perFace = 3 * VERTEX_SIZE + FACE_RECORD_SIZE + TMAP_ENTRY_SIZE + 3 * NORMAL_SIZE;
  return fixedPart + perFace * faceCount + UV_SIZE * uvCount;
}

}  // namespace archive
