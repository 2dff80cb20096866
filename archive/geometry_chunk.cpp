/*
 * Finds the vertex, face, texture-coordinate and normal blocks of a geometry body and decodes them
 * into tables. locateGeometry goes from count to count, since each block starts where the one
 * before it ends, then probes for the tags and returns absolute positions. readGeometry sizes its
 * buffers from that layout and refuses one that is not readable, so a count from the file
 * allocates nothing until its block is known to fit the body.
 */
#include "archive/geometry_chunk.h"

namespace archive {

namespace {

bool tagIs(BodyReader& body, std::int64_t pos, std::uint32_t tag) {
  std::uint32_t value = 0;
  return body.u32(pos, value) && value == tag;
}

}  // namespace

GeometryLayout locateGeometry(File& file, std::int64_t bodyOffset) {
  GeometryLayout layout;
  if (!readChunkLength(file, bodyOffset, layout.chunkLength)) return layout;
  BodyReader body(file, bodyOffset, bodyOffset + layout.chunkLength);
  layout.bodyEnd = body.end();

  std::int64_t pos = bodyOffset + VERTEX_COUNT_OFFSET;
  std::uint32_t count = 0;
  if (!body.u32(pos, count)) return layout;
  layout.vertexCount = count;
  layout.vertexStart = pos + COUNT_SIZE;
  const std::int64_t v = count;
  pos = layout.vertexStart + VERTEX_SIZE * v;
  // Reading the next count also proves that the block before it fits, as positions only grow. With
  // V = 2 and F = 1, relative to the body: vertices at 13, faceCount at 37, faces at 41, uvCount
  // at 54.
  if (!body.u32(pos, count)) return layout;
  layout.faceCount = count;
  layout.faceStart = pos + COUNT_SIZE;
  pos = layout.faceStart + FACE_RECORD_SIZE * std::int64_t{count};
  if (!body.u32(pos, count)) return layout;
  layout.uvCount = count;
  layout.uvStart = pos + COUNT_SIZE;
  pos = layout.uvStart + UV_SIZE * std::int64_t{count};
  // No count follows this block to prove that it fits, so it is checked directly.
  if (!body.fits(layout.uvStart, pos - layout.uvStart)) return layout;

  std::int64_t probeEnd = pos + TAG_SIZE;
  bool firstProbe = tagIs(body, pos, NORM_TAG);
  if (tagIs(body, pos, TMAP_TAG)) {
    layout.hasTmap = true;
    body.u16(probeEnd, layout.tmapCode);
    // The payload is taken to be 2V bytes. Where each face has three vertices of its own, V = 3F,
    // and three u16 indices per face make 6F = 2V, so this probe lands on the tag.
    const std::int64_t probe = probeEnd + TMAP_CODE_SIZE + 2 * v;
    firstProbe = tagIs(body, probe, NORM_TAG);
    probeEnd = probe + TAG_SIZE;
  }
  if (firstProbe) {
    layout.normalProbe = 1;
    layout.normalStart = probeEnd;
  } else {
    // After a TMAP with V = 10 the first probe tried a payload of 20 bytes; this one starts 17
    // bytes after that probe's end and so tries 20 + 4 + 17 = 41.
    const std::int64_t probe = probeEnd + 2 * v - 3;
    if (tagIs(body, probe, NORM_TAG)) {
      layout.normalProbe = 2;
      layout.normalStart = probe + TAG_SIZE;
    }
  }
  // A body without a NORM tag is still readable; it just has no normals.
  layout.readable = layout.normalProbe == 0 || body.fits(layout.normalStart, NORMAL_SIZE * v);
  return layout;
}

namespace {

// Reads n records of `size` bytes at pos into scratch; false on a short read.
bool readBlock(File& file, std::int64_t pos, std::size_t n, std::size_t size, std::vector<unsigned char>& scratch) {
  scratch.resize(n * size);
  return file.ReadExact(pos, scratch.data(), scratch.size());
}

}  // namespace

bool readGeometry(File& file, const GeometryLayout& layout, GeometryTables& tables) {
  if (!layout.readable) return false;
  // One buffer for the four blocks of this call. Not a thread_local: under
  // MinGW's threads a thread_local with a destructor can be destroyed after
  // its storage is gone, at the exit of a thread that used it (a batch's
  // worker crashed so under wine).
  std::vector<unsigned char> scratch;
  const std::size_t v = layout.vertexCount, f = layout.faceCount, u = layout.uvCount;

  if (!readBlock(file, layout.vertexStart, v, VERTEX_SIZE, scratch)) return false;
  tables.vertices.resize(v);
  for (std::size_t i = 0; i < v; ++i) tables.vertices[i] = loadStoredTriple(&scratch[i * VERTEX_SIZE]);

  if (!readBlock(file, layout.uvStart, u, UV_SIZE, scratch)) return false;
  tables.uvs.resize(u);
  for (std::size_t i = 0; i < u; ++i) tables.uvs[i] = loadTexCoord(&scratch[i * UV_SIZE]);

  // Cleared first, so that reused tables do not keep the normals of an earlier mesh when this one
  // has none.
  tables.normals.clear();
  if (layout.normalProbe != 0) {
    if (!readBlock(file, layout.normalStart, v, NORMAL_SIZE, scratch)) return false;
    tables.normals.resize(v);
    for (std::size_t i = 0; i < v; ++i) tables.normals[i] = loadStoredTriple(&scratch[i * NORMAL_SIZE]);
  }

  if (!readBlock(file, layout.faceStart, f, FACE_RECORD_SIZE, scratch)) return false;
  tables.faces.resize(f);
  for (std::size_t i = 0; i < f; ++i) tables.faces[i] = loadFace(&scratch[i * FACE_RECORD_SIZE]);
  return true;
}

bool readMeshGeometry(File& file, std::int64_t bodyOffset, GeometryTables& tables) {
  return readGeometry(file, locateGeometry(file, bodyOffset), tables);
}

}  // namespace archive
