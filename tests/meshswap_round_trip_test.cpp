// The road of a model through both programs: an archive exported to OBJ, an
// archive rebuilt around that OBJ file, and the rebuilt archive exported
// again. The second export is compared with the first as text, so every
// number must come back with its exact value.
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "archive/chunk_stream.h"
#include "archive/geometry_chunk.h"
#include "fixtures/archive_bytes.h"
#include "meshpull/export_obj.h"
#include "model/mesh_list.h"
#include "meshswap/rewrite.h"

using fixture::ArchiveBytes;
using fixture::Bytes;
using fixture::MeshSpec;

namespace {

// One face corner of an exported file: the texts of the position, texture
// coordinate and normal it names, and its smoothing group as written.
struct Corner {
  std::string position, uv, normal;
  int group = 0;
  friend bool operator==(const Corner&, const Corner&) = default;
};

struct ExportedMesh {
  std::string name;
  std::vector<std::string> positions;  // its "v" lines' numbers
  std::vector<Corner> corners;         // its faces' corners, in order
};

struct Exported {
  std::vector<ExportedMesh> meshes;
  std::size_t uvLines = 0;
};

// Reads the exporter's dialect, line by line, without the OBJ reader.
Exported ReadExported(const std::string& path) {
  const Bytes bytes = fixture::readFileBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  Exported out;
  std::vector<std::string> positions, uvs, normals;
  ExportedMesh mesh;
  int group = 0;
  auto numberRef = [](const std::vector<std::string>& list, int number) { return list.at(number - 1); };
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    const std::string rest = line.substr(line.find(' ') + 1);
    if (line.rfind("v ", 0) == 0) {
      positions.push_back(rest);
      mesh.positions.push_back(rest);
    } else if (line.rfind("vt ", 0) == 0) {
      uvs.push_back(rest);
    } else if (line.rfind("vn ", 0) == 0) {
      normals.push_back(rest);
    } else if (line.rfind("g ", 0) == 0) {
      mesh.name = rest;
    } else if (line == "g") {
      out.meshes.push_back(std::move(mesh));
      mesh = {};
    } else if (line.rfind("s ", 0) == 0) {
      group = std::stoi(rest);
    } else if (line.rfind("f ", 0) == 0) {
      int n[9];
      EXPECT_EQ(std::sscanf(rest.c_str(), "%d/%d/%d %d/%d/%d %d/%d/%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
                            &n[6], &n[7], &n[8]),
                9)
          << line;
      for (int k = 0; k < 9; k += 3)
        mesh.corners.push_back(
            {numberRef(positions, n[k]), numberRef(uvs, n[k + 1]), numberRef(normals, n[k + 2]), group});
    }
  }
  out.uvLines = uvs.size();
  return out;
}

std::vector<MeshEntry> Scan(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  return ScanArchive(file).meshes;
}

std::vector<archive::ChunkHeader> Chunks(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  std::vector<archive::ChunkHeader> chunks;
  archive::walkChunks(file, [&](const archive::ChunkVisit& visit) { chunks.push_back(visit.header); });
  return chunks;
}

Exported Export(const std::string& archivePath, const std::string& obj) {
  const std::vector<MeshEntry> meshes = Scan(archivePath);
  ExportObjToFile(archivePath, std::span<const MeshEntry>(meshes), false, obj);
  return ReadExported(obj);
}

// A mesh of `groups.size()` triangles fanned round vertex 0 of `vertexCount`
// shared vertices, with numbers that need all of Float text's digits and
// differ between seeds.
MeshSpec FanMesh(int seed, int vertexCount, const std::vector<std::uint8_t>& groups, bool tmap) {
  MeshSpec m;
  m.head = fixture::patternBytes(9, static_cast<unsigned>(seed));
  const int uvCount = vertexCount - 1;
  for (int i = 0; i < vertexCount; ++i) {
    const float f = static_cast<float>(i + seed);
    m.vertices.push_back({f * 0.1f, -f * 1.5f, f / 3.0f});
    m.normals.push_back({0.6f, -0.8f / f, 1e-5f * f});
  }
  for (int j = 0; j < uvCount; ++j) m.uvs.push_back({0.25f * static_cast<float>(j), 1.0f / static_cast<float>(j + 3)});
  for (std::size_t j = 0; j < groups.size(); ++j) {
    const auto b = static_cast<std::uint16_t>(j + 1), c = static_cast<std::uint16_t>(j + 2);
    m.faces.push_back({0, b, c, static_cast<std::uint16_t>(j % uvCount), static_cast<std::uint16_t>(b % uvCount),
                       static_cast<std::uint16_t>(c % uvCount), groups[j]});
  }
  m.tmap = tmap;
  if (tmap) m.tmapPayload = fixture::patternBytes(2 * static_cast<std::size_t>(vertexCount), 50u + seed);
  return m;
}

// A mesh as both scans find it, with chunks of other kinds around it.
ArchiveBytes& AddMesh(ArchiveBytes& a, const MeshSpec& mesh, float offset, const std::string& name) {
  return a.placement(66, {offset, 1, 2, 0, 0, 0})
      .geometry(mesh)
      .other(0x30, 1, 600)
      .matrix({1, 0, 0, 0, 1, 0, 0, 0, 1})
      .placement(90, {0, 0, offset, 0, 0, 0})
      .name(name);
}

}  // namespace

TEST(RoundTrip, ExportSwapExportCarriesEveryCornerIntoTheFirstMesh) {
  struct Case {
    const char* name;
    Bytes archive;
  };
  ArchiveBytes twoMeshes;
  twoMeshes.other(0x20, 0, 0);
  AddMesh(twoMeshes, FanMesh(1, 6, {0, 0, 5, 5}, false), 1, "plain");
  AddMesh(twoMeshes, FanMesh(2, 5, {7, 2, 7}, true), -2, "tmapped");
  ArchiveBytes threeMeshes;
  AddMesh(threeMeshes, FanMesh(3, 4, {}, true), 0.5f, "no faces");  // the first export gives it no "f" line
  AddMesh(threeMeshes, FanMesh(4, 9, {1, 1, 2, 3, 3, 3, 9}, true), 3, "fan");
  AddMesh(threeMeshes, FanMesh(5, 3, {4}, false), 4, "");
  const Case cases[] = {
      {"sample", fixture::sampleArchive().bytes()},
      {"two meshes, with and without TMAP", twoMeshes.bytes()},
      {"three meshes, the first without faces", threeMeshes.bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = fixture::fixturePath("round_trip.dat");
    const std::string firstObj = fixture::fixturePath("round_trip_1.obj");
    const std::string rebuilt = fixture::fixturePath("round_trip_rebuilt.dat");
    const std::string secondObj = fixture::fixturePath("round_trip_2.obj");
    fixture::writeFileBytes(source, c.archive);
    const Exported first = Export(source, firstObj);
    ObjTables tables;
    RunReplace(source, firstObj, rebuilt, tables);
    const Exported second = Export(rebuilt, secondObj);

    // The first file holds every mesh; the rebuilt first mesh is all of them.
    std::vector<Corner> all;
    for (const ExportedMesh& m : first.meshes) all.insert(all.end(), m.corners.begin(), m.corners.end());
    ASSERT_EQ(second.meshes.size(), first.meshes.size());
    const ExportedMesh& rebuiltFirst = second.meshes[0];
    ASSERT_EQ(rebuiltFirst.corners.size(), all.size());
    EXPECT_EQ(rebuiltFirst.positions.size(), all.size());  // one vertex per corner
    for (std::size_t i = 0; i < all.size(); ++i) {
      SCOPED_TRACE("corner " + std::to_string(i));
      Corner want = all[i];
      // Each round trip raises the group by one; the archive keeps it in a
      // byte, so "s 256" comes back as "s 1".
      want.group = want.group % 256 + 1;
      EXPECT_EQ(rebuiltFirst.corners[i], want);
    }
    for (std::size_t m = 1; m < second.meshes.size(); ++m) {
      SCOPED_TRACE("mesh " + std::to_string(m));
      for (const std::string& p : second.meshes[m].positions) EXPECT_EQ(p, "0 0 0");
      // The faces keep their texture coordinates, normals and groups.
      const std::vector<Corner>& before = first.meshes[m].corners;
      const std::vector<Corner>& after = second.meshes[m].corners;
      ASSERT_EQ(after.size(), before.size());
      for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].uv, before[i].uv);
        EXPECT_EQ(after[i].normal, before[i].normal);
        EXPECT_EQ(after[i].group, before[i].group);
      }
    }

    // The same chunks in the same order; only the first geometry chunk's
    // length changes, to the body written for all the first file's faces.
    const std::vector<archive::ChunkHeader> was = Chunks(source), is = Chunks(rebuilt);
    ASSERT_EQ(is.size(), was.size());
    bool firstGeometry = true;
    for (std::size_t i = 0; i < is.size(); ++i) {
      SCOPED_TRACE("chunk " + std::to_string(i + 1));
      EXPECT_EQ(is[i].type, was[i].type);
      EXPECT_EQ(is[i].subtype, was[i].subtype);
      if (archive::isGeometry(was[i]) && firstGeometry) {
        firstGeometry = false;
        EXPECT_EQ(is[i].length, archive::geometryBodyLength(all.size() / 3, first.uvLines));
      } else {
        EXPECT_EQ(is[i].length, was[i].length);
      }
    }

    // The same meshes, by name and offset.
    const std::vector<MeshEntry> meshesWere = Scan(source), meshesAre = Scan(rebuilt);
    ASSERT_EQ(meshesAre.size(), meshesWere.size());
    for (std::size_t m = 0; m < meshesAre.size(); ++m) {
      EXPECT_EQ(meshesAre[m].name, meshesWere[m].name);
      EXPECT_EQ(second.meshes[m].name, first.meshes[m].name);
      EXPECT_EQ(meshesAre[m].offsetX, meshesWere[m].offsetX);
      EXPECT_EQ(meshesAre[m].offsetY, meshesWere[m].offsetY);
      EXPECT_EQ(meshesAre[m].offsetZ, meshesWere[m].offsetZ);
    }
  }
}
