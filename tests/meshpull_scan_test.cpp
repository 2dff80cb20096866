/*
 * Builds small chunk archives in memory, writes them to disk and checks what ScanArchive makes of
 * them. A mesh is listed once its chunks have come in a set order: an optional length-66 placement
 * as the base, a geometry chunk, a placement that is long enough, then a name. The name closes the
 * row and takes the scan back to state 0, ready for the next mesh. Chunks that do not fit the
 * current state are passed over, and the case table pins down several of these.
 */
#include "model/mesh_list.h"

#include <gtest/gtest.h>

#include "fixtures/archive_bytes.h"

using fixture::ArchiveBytes;

namespace {

MeshScan Scan(const ArchiveBytes& a, const std::string& name) {
  const std::string path = fixture::fixturePath(name);
  a.writeTo(path);
  File file = File::Open(path, File::Mode::Read);
  return ScanArchive(file);
}

std::vector<std::string> Names(const MeshScan& scan) {
  std::vector<std::string> names;
  for (const auto& m : scan.meshes) names.push_back(m.name);
  return names;
}

const fixture::Bytes kBody = fixture::patternBytes(30, 3);

}  // namespace

TEST(MeshpullScan, CollectsOffsetGeometryAndNameOfEachMesh) {
  ArchiveBytes a;
  a.other(9, 9, 4).placement(66, {1, 2, 3, 9, 9, 9});
  // Taken before the geometry is appended, while end() still marks where that chunk will begin;
  // the body is expected 12 bytes further on.
  const std::int64_t geometryBody = a.end() + 12;
  a.geometry(kBody).matrix({}).placement(90, {10, 20, 30, 0, 0, 0}).name("wing");
  MeshScan scan = Scan(a, "scan_one.dat");
  ASSERT_EQ(scan.meshes.size(), 1u);
  const MeshEntry& m = scan.meshes[0];
  EXPECT_EQ(m.name, "wing");
  EXPECT_EQ(m.geometryOffset, geometryBody);
  // stored (1, 2, 3) + stored (10, 20, 30), in tool order X, Y = s3, Z = s2
  EXPECT_EQ(m.offsetX, 11);
  EXPECT_EQ(m.offsetY, 33);
  EXPECT_EQ(m.offsetZ, 22);
  EXPECT_EQ(scan.scanState, 0);
  // The count takes in chunks that add nothing to the mesh: other, placement, geometry, matrix,
  // placement and name make 6.
  EXPECT_EQ(scan.chunkNumber, 6);
}

TEST(MeshpullScan, FollowsTheStateTable) {
  struct Case {
    const char* label;
    ArchiveBytes archive;
    std::vector<std::string> names;
    float offsetX;  // of the first mesh
  };
  // The offsets tell which placements were used. In the first case 5 + 1 gives 6, where adding
  // both bases would give 7; in the second, 2 means the placement of length 1000 was left out,
  // where counting it would give 9.
  const Case cases[] = {
      {"two length-66 placements: the second is the base",
       ArchiveBytes().placement(66, {1, 0, 0, 0, 0, 0}).placement(66, {5, 0, 0, 0, 0, 0}).geometry(kBody)
           .placement(90, {1, 0, 0, 0, 0, 0}).name("a"),
       {"a"}, 6},
      {"length 1000 does not advance, 1001 does",
       ArchiveBytes().geometry(kBody).placement(1000, {7, 0, 0, 0, 0, 0}).name("skipped")
           .placement(1001, {2, 0, 0, 0, 0, 0}).name("b"),
       {"b"}, 2},
      {"name with subtype 1 in state 2 is ignored",
       ArchiveBytes().geometry(kBody).placement(90, {}).name("one", 1).name("c"), {"c"}, 0},
      {"geometry then name without a second placement: the row stays open",
       ArchiveBytes().geometry(kBody).name("early").placement(90, {3, 0, 0, 0, 0, 0}).name("late"),
       {"late"}, 3},
      {"a second geometry chunk in state 1 is passed over",
       ArchiveBytes().geometry(kBody).geometry(kBody).placement(90, {}).name("d"), {"d"}, 0},
      {"a length-66 placement after the geometry is not the base",
       ArchiveBytes().geometry(kBody).placement(66, {9, 0, 0, 0, 0, 0}).placement(90, {}).name("e"), {"e"}, 0},
      {"archive ending in state 2 lists nothing",
       ArchiveBytes().placement(66, {}).geometry(kBody).placement(90, {}), {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MeshScan scan = Scan(c.archive, "scan_states.dat");
    EXPECT_EQ(Names(scan), c.names);
    // The last case lists no mesh, so there is no first row to read.
    if (!scan.meshes.empty()) {
      EXPECT_EQ(scan.meshes[0].offsetX, c.offsetX);
    }
  }
}

TEST(MeshpullScan, NewMeshStartsFromAnEmptyRow) {
  // The second mesh has no length-66 placement: its offset is its second placement alone.
  MeshScan scan = Scan(ArchiveBytes()
                           .placement(66, {100, 100, 100, 0, 0, 0}).geometry(kBody).placement(90, {}).name("a")
                           .geometry(kBody).placement(90, {1, 2, 3, 0, 0, 0}).name("b"),
                       "scan_rows.dat");
  ASSERT_EQ(scan.meshes.size(), 2u);
  // 101 here would mean that the first mesh's base of 100 had leaked into this row.
  EXPECT_EQ(scan.meshes[1].offsetX, 1);
  EXPECT_EQ(scan.meshes[1].offsetY, 3);
  EXPECT_EQ(scan.meshes[1].offsetZ, 2);
}

TEST(MeshpullScan, SampleHasFourMeshesAndTableGrowsPastOldLimit) {
  MeshScan sample = Scan(fixture::sampleArchive(), "scan_sample.dat");
  EXPECT_EQ(Names(sample), (std::vector<std::string>{"hull", "wing", "\xC5\xDA\xCB\xFE", "rudder"}));
  ArchiveBytes many;
  for (int i = 0; i < 40; ++i) {
    std::string name = "m";
    name += std::to_string(i);
    many.geometry(kBody).placement(90, {}).name(name);
  }
  MeshScan scan = Scan(many, "scan_many.dat");
  ASSERT_EQ(scan.meshes.size(), 40u);
  EXPECT_EQ(scan.meshes[39].name, "m39");
}
