/*
 * Builds small archives around a geometry chunk and checks how its body is mapped and decoded. A
 * MeshSpec becomes body bytes and then a file; locateGeometry works out where counts, vertices,
 * faces, texture coordinates and normals lie, and readGeometry fills GeometryTables from that
 * layout. The layout therefore comes first, and one that is not readable has to make the read
 * return false. Besides the plain round trip, cases damage counts, cut bodies short and overstate
 * the chunk length.
 */
#include "archive/geometry_chunk.h"

#include <gtest/gtest.h>

#include "fixtures/archive_bytes.h"

using namespace archive;
using fixture::ArchiveBytes;
using fixture::Bytes;
using fixture::MeshSpec;

namespace {

// Writes one geometry chunk (after a 20-byte other chunk) and opens it.
File OpenMesh(const Bytes& body, const std::string& name, std::int64_t* bodyOffset, std::uint32_t claimed = 0) {
  const std::string path = fixture::fixturePath(name);
  ArchiveBytes a;
  // With a 12-byte header this chunk ends at 20, so the geometry body starts at file offset 32,
  // not near zero.
  a.other(2, 2, 8);
  *bodyOffset = a.end() + 12;
  if (claimed) a.chunkClaiming(1, 101, claimed, body);
  else a.geometry(body);
  a.other(3, 3, 30);  // a following chunk that no read may reach into
  a.writeTo(path);
  return File::Open(path, File::Mode::Read);
}

MeshSpec Triangle() {
  return fixture::unweldedMesh({{1, 2, 3}, {0.5f, 0, -1}, {0.1f, 4, 5}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                               {{0, 1, 2}}, {0}, {{0, 0}, {1, 0.25f}, {0.5f, 1}});
}

}  // namespace

TEST(GeometryBody, RewrittenTriangleIs146BytesAndReadsBack) {
  const Bytes body = fixture::geometryBody(Triangle());
  EXPECT_EQ(body.size(), 146u);
  // The sum is 13 bytes up to the vertices, 36 of vertices, 4 + 13 for the face, 4 + 24 for
  // texture coordinates, 16 for the TMAP part and the NORM tag, and 36 of normals.
  EXPECT_EQ(geometryBodyLength(1, 3), 146u);
  std::int64_t at = 0;
  File file = OpenMesh(body, "geom_triangle.dat", &at);
  GeometryLayout layout = locateGeometry(file, at);
  EXPECT_TRUE(layout.readable);
  EXPECT_EQ(layout.chunkLength, 146u);
  EXPECT_EQ(layout.vertexCount, 3u);
  EXPECT_EQ(layout.vertexStart, at + 13);
  EXPECT_EQ(layout.faceCount, 1u);
  EXPECT_EQ(layout.faceStart, at + 13 + 36 + 4);
  EXPECT_EQ(layout.uvCount, 3u);
  EXPECT_TRUE(layout.hasTmap);
  EXPECT_EQ(layout.tmapCode, 769);
  EXPECT_EQ(layout.normalProbe, 1);
  EXPECT_EQ(layout.normalStart, at + 146 - 36);

  GeometryTables t;
  ASSERT_TRUE(readGeometry(file, layout, t));
  ASSERT_EQ(t.vertices.size(), 3u);
  EXPECT_EQ(t.vertices[0].x, 1);  // stored (1, 2, 3) reads as X 1, Y 3, Z 2
  EXPECT_EQ(t.vertices[0].y, 3);
  EXPECT_EQ(t.vertices[0].z, 2);
  ASSERT_EQ(t.uvs.size(), 3u);
  EXPECT_EQ(t.uvs[1].u, 1);  // stored (1, 0.25) reads as (1, -0.25)
  EXPECT_EQ(t.uvs[1].v, -0.25f);
  ASSERT_EQ(t.normals.size(), 3u);
  EXPECT_EQ(t.normals[2].y, 1);
  ASSERT_EQ(t.faces.size(), 1u);
  EXPECT_EQ(t.faces[0].vertex3, 2);
  EXPECT_EQ(t.faces[0].uv2, 1);
}

// The TMAP payload length decides where the normals start, and it is tried as 2V and as 4V + 1
// bytes. For V = 4 and a payload of 8, they begin 4 + 2 + 8 + 4 = 18 bytes after the texture
// coordinates: tag, code, payload, NORM tag.
TEST(GeometryBody, ProbesFindTheNormTag) {
  struct Case {
    const char* label;
    bool tmap;
    std::size_t payload;  // TMAP payload bytes, in units of V: the value is the byte count
    bool hasTmap;
    int probe;
    std::int64_t normalAfterUvs;  // normalStart - end of texture coordinates; -1 when not found
  };
  // V = 4 shared vertices.
  const Case cases[] = {
      {"no TMAP, NORM right after the texture coordinates", false, 0, false, 1, 4},
      {"TMAP with a 2V payload", true, 8, true, 1, 4 + 2 + 8 + 4},
      {"TMAP with a 4V+1 payload", true, 17, true, 2, 4 + 2 + 17 + 4},
      {"TMAP with a payload of another size", true, 5, true, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MeshSpec m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.faces = {{0, 1, 2, 0, 1, 2, 0}, {0, 2, 3, 0, 2, 3, 0}};
    m.uvs = {{0, 0}, {1, 0}, {1, 1}};
    m.tmap = c.tmap;
    m.tmapPayload = fixture::patternBytes(c.payload, 9);
    m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    std::int64_t at = 0;
    File file = OpenMesh(fixture::geometryBody(m), "geom_probe.dat", &at);
    GeometryLayout layout = locateGeometry(file, at);
    const std::int64_t uvEnd = layout.uvStart + 8 * 3;
    EXPECT_TRUE(layout.readable);
    EXPECT_EQ(layout.hasTmap, c.hasTmap);
    EXPECT_EQ(layout.normalProbe, c.probe);
    if (c.probe != 0) {
      EXPECT_EQ(layout.normalStart - uvEnd, c.normalAfterUvs);
    }
    GeometryTables t;
    ASSERT_TRUE(readGeometry(file, layout, t));
    // Normals that neither probe finds are no error: the read still succeeds and leaves their
    // table empty.
    EXPECT_EQ(t.normals.size(), c.probe != 0 ? 4u : 0u);
  }
}

TEST(GeometryBody, WideIndicesAndGroupsReadUnsigned) {
  MeshSpec m;
  m.vertices = {{0, 0, 0}};
  // 65535 and 40000 would turn negative in a signed 16-bit field, 255 in a signed byte. They also
  // point far past the single vertex: the read does not check indices against the tables, so users
  // of the faces must.
  m.faces = {{65535, 0, 1, 65535, 40000, 2, 255}};
  m.normals = {{0, 0, 0}};
  std::int64_t at = 0;
  File file = OpenMesh(fixture::geometryBody(m), "geom_wide.dat", &at);
  GeometryTables t;
  ASSERT_TRUE(readGeometry(file, locateGeometry(file, at), t));
  EXPECT_EQ(t.faces[0].vertex1, 65535);
  EXPECT_EQ(t.faces[0].uv2, 40000);
  EXPECT_EQ(t.faces[0].smoothingGroup, 255);
}

TEST(GeometryBody, CountsPastTheChunkAreUnreadable) {
  MeshSpec m = Triangle();
  const Bytes good = fixture::geometryBody(m);
  struct Case {
    const char* label;
    std::size_t countOffset;  // body offset of the count to corrupt
    std::uint32_t value;
  };
  const Case cases[] = {
      {"vertex count", 9, 4},
      {"vertex count 2^32-1", 9, 0xFFFFFFFFu},
      {"face count", 13 + 36, 2},
      {"texture coordinate count", 13 + 36 + 4 + 13, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes body = good;
    // Only the count changes; the body stays 146 bytes long. Four vertices would still fit (13 +
    // 48 = 61), but the face count is then taken from offset 61, inside the face record that spans
    // 53 to 66.
    archive::storeU32le(&body[c.countOffset], c.value);
    std::int64_t at = 0;
    File file = OpenMesh(body, "geom_past.dat", &at);
    GeometryLayout layout = locateGeometry(file, at);
    EXPECT_FALSE(layout.readable);
    GeometryTables t;
    EXPECT_FALSE(readGeometry(file, layout, t));
  }
  // Normals located but cut off by the chunk's end.
  Bytes cut = good;
  // Leaves 30 of the 36 normal bytes. The next chunk puts 42 more bytes behind them, so only the
  // chunk's end, not the file's, makes the normals unreadable.
  cut.resize(cut.size() - 6);
  std::int64_t at = 0;
  File file = OpenMesh(cut, "geom_cut.dat", &at);
  GeometryLayout layout = locateGeometry(file, at);
  EXPECT_EQ(layout.normalProbe, 1);
  EXPECT_FALSE(layout.readable);
}

TEST(GeometryBody, ChunkClaimingMoreThanTheFileIsClippedToIt) {
  const Bytes body = fixture::geometryBody(Triangle());
  const std::string path = fixture::fixturePath("geom_claim.dat");
  // 60 bytes stop inside the face record; with the 12-byte header the file ends at 72, where
  // bodyEnd must land.
  Bytes shortBody(body.begin(), body.begin() + 60);
  ArchiveBytes().chunkClaiming(1, 101, 0xFFFFFFF0u, shortBody).writeTo(path);
  File file = File::Open(path, File::Mode::Read);
  GeometryLayout layout = locateGeometry(file, 12);
  EXPECT_EQ(layout.bodyEnd, 72);
  EXPECT_FALSE(layout.readable);
}

TEST(GeometryBody, EveryPrefixLocatesInBounds) {
  const Bytes body = fixture::geometryBody(Triangle());
  for (std::size_t n = 0; n <= body.size(); ++n) {
    SCOPED_TRACE(n);
    std::int64_t at = 0;
    File file = OpenMesh(Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n)), "geom_prefix.dat", &at);
    GeometryLayout layout = locateGeometry(file, at);
    GeometryTables t;
    // Counts and blocks end at 94, the NORM tag at 110: a body cut before the
    // tag has no normals, one cut inside the normals cannot be read.
    const bool readable = (n >= 94 && n < 110) || n == body.size();
    EXPECT_EQ(readGeometry(file, layout, t), readable);
    if (readable) {
      EXPECT_EQ(t.normals.size(), n == body.size() ? 3u : 0u);
    }
  }
}
