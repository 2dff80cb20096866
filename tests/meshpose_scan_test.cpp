// The placement editor's scan and open: which chunks make a record, in which
// state, and what the record holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "meshpose/placement.h"
#include "platform/exceptions.h"
#include "tests/support/expect_message.h"

using fixture::ArchiveBytes;

namespace {

// The archive goes through a real file because the open takes a path. Cases that share a name
// overwrite the file before opening it, so none reads the bytes of the case before.
PlacementTable Open(const ArchiveBytes& a, const std::string& name) {
  const std::string path = fixture::fixturePath(name);
  a.writeTo(path);
  PlacementTable table;
  OpenPlacementArchive(path, table);
  return table;
}

std::vector<std::string> Names(const PlacementTable& table) {
  std::vector<std::string> names;
  for (const auto& r : table.records) names.push_back(r.name);
  return names;
}

// Stored numbers of a placement and of a matrix whose first number is `tag`.
std::array<float, 6> P(float tag) { return {tag, 0, 0, 0, 0, 0}; }
// The tag takes the first slot because display order swaps the second and third number of a triple
// and leaves the first in place. So P's tag comes back as values[0] and Matrix's as values[6].
std::array<float, 9> Matrix(float tag) { return {tag, 0, 0, 0, 0, 0, 0, 0, 0}; }

}  // namespace

TEST(MeshposeScan, RecordHoldsPositionsAndNumbersInDisplayOrder) {
  ArchiveBytes a;
  a.other(9, 9, 5);
  // A chunk's body begins 12 bytes after the chunk itself, so the present end plus 12 is where the
  // next body will lie. It has to be taken before that chunk is appended.
  const std::int64_t placementBody = a.end() + 12;
  a.placement(66, {1, 2, 3, 4, 5, 6}).geometry(fixture::patternBytes(30, 3));
  const std::int64_t matrixBody = a.end() + 12;
  // The length-90 placement stands between the matrix and the name to show that it neither ends
  // the sequence nor replaces the numbers already found.
  a.matrix({11, 12, 13, 21, 22, 23, 31, 32, 33}).placement(90, {}).name("wing");
  const std::string path = fixture::fixturePath("pose_scan_one.dat");
  a.writeTo(path);

  PlacementTable table;
  OpenPlacementArchive(path, table);
  ASSERT_EQ(table.records.size(), 1u);
  const PlacementRecord& r = table.records[0];
  EXPECT_EQ(r.name, "wing");
  // The positions point at the numbers, not at the bodies: the six placement numbers start 26
  // bytes into their body, the nine matrix numbers 8 bytes into theirs.
  EXPECT_EQ(r.placementPos, placementBody + 26);
  EXPECT_EQ(r.matrixPos, matrixBody + 8);
  // Each stored (a, b, c) shows as X a, Y c, Z b; the matrix rows keep their order.
  const PlacementValues expected{1, 3, 2, 4, 6, 5, 11, 13, 12, 21, 23, 22, 31, 33, 32};
  EXPECT_EQ(r.values, expected);
  EXPECT_EQ(table.archivePath, path);
  EXPECT_EQ(table.archiveSize, a.end());
}

// A length-66 placement starts a sequence, a matrix of sufficient length continues it, and a name
// closes it into a record; a chunk out of turn is passed over. In the first case name A arrives
// while a matrix is awaited and placement B while a placement is already held, so the record has 1
// from A and 2 from B's matrix.
TEST(MeshposeScan, FollowsTheThreeStates) {
  struct Case {
    const char* label;
    ArchiveBytes archive;
    std::vector<std::string> names;
    float placementTag;  // first record's values[0]
    float matrixTag;     // first record's values[6]
  };
  const Case cases[] = {
      {"placement A, name A, placement B, matrix B, name B: A's numbers, B's matrix and name",
       ArchiveBytes().placement(66, P(1)).name("A").placement(66, P(9))
           .matrix(Matrix(2)).name("B"),
       {"B"}, 1, 2},
      {"matrix and name before any placement are passed over",
       ArchiveBytes().matrix(Matrix(7)).name("early").placement(66, P(1)).matrix(Matrix(2)).name("late"),
       {"late"}, 1, 2},
      {"matrix of any subtype and length, name of any subtype",
       ArchiveBytes().placement(66, P(1)).matrix(Matrix(2), 7, 52).name("sub", 3), {"sub"}, 1, 2},
      {"placements of length 90, 1000 and 1001 neither start nor spoil a sequence",
       ArchiveBytes().placement(90, P(5)).placement(1001, P(5)).placement(66, P(1))
           .placement(1000, P(5)).placement(90, P(5)).matrix(Matrix(2)).name("p"),
       {"p"}, 1, 2},
      {"a second length-66 placement before the matrix is passed over",
       ArchiveBytes().placement(66, P(1)).placement(66, P(5)).matrix(Matrix(2)).name("q"), {"q"}, 1, 2},
      {"a matrix body shorter than 52 bytes is no matrix",
       ArchiveBytes().placement(66, P(1)).chunk(10000, 0, fixture::patternBytes(51, 4)).matrix(Matrix(2)).name("m"),
       {"m"}, 1, 2},
      {"a short matrix leaves the state awaiting a matrix",
       ArchiveBytes().placement(66, P(1)).chunk(10000, 0, fixture::patternBytes(51, 4)).name("n"), {}, 0, 0},
      {"the archive stops between a placement and its name",
       ArchiveBytes().placement(66, P(1)).matrix(Matrix(2)).name("done").placement(66, {}).matrix(Matrix(3)),
       {"done"}, 1, 2},
      {"an empty file", ArchiveBytes(), {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const PlacementTable table = Open(c.archive, "pose_scan_states.dat");
    EXPECT_EQ(Names(table), c.names);
    // Cases without records carry tags of 0 that are not compared. The check also keeps a failed
    // name comparison from going on to index an empty vector.
    if (!table.records.empty()) {
      EXPECT_EQ(table.records[0].values[0], c.placementTag);
      EXPECT_EQ(table.records[0].values[6], c.matrixTag);
    }
  }
}

// The text starts 8 bytes into the body. A body too short to reach it still closes the sequence,
// so the 5-byte case expects one record with an empty name, not an empty table.
TEST(MeshposeScan, NameIsTheTextBeforeTheFirstZeroWithinTwentyEightBytes) {
  struct Case {
    const char* label;
    fixture::Bytes body;
    std::string name;
  };
  // Puts eight filler bytes before the text area. Areas with a zero inside are built with an
  // explicit length, since a plain literal would end at that zero.
  auto bodyOf = [](const std::string& area) {
    fixture::Bytes body = fixture::patternBytes(8, 30);
    body.insert(body.end(), area.begin(), area.end());
    return body;
  };
  const Case cases[] = {
      {"zero inside the area", bodyOf(std::string("gun\0tail", 8)), "gun"},
      {"area begins with a zero: an empty item", bodyOf(std::string("\0gun", 4)), ""},
      {"GBK bytes are kept", bodyOf("\xC5\xDA\xCB\xFE" + std::string(1, '\0')), "\xC5\xDA\xCB\xFE"},
      {"no zero: cut at 28 bytes", bodyOf(std::string(40, 'x')), std::string(28, 'x')},
      {"length below 8", fixture::patternBytes(5, 31), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ArchiveBytes a;
    a.placement(66, P(1)).matrix(Matrix(2)).chunk(8, 0, c.body);
    EXPECT_EQ(Names(Open(a, "pose_scan_names.dat")), std::vector<std::string>{c.name});
  }
}

TEST(MeshposeScan, TableGrowsPastFiftySevenMeshes) {
  ArchiveBytes a;
  for (int i = 0; i < 60; ++i) {
    std::string name("m");
    name += std::to_string(i);
    // The two tags differ by 100, so a record that mixed up meshes or number blocks would show:
    // mesh 59 must hold 59 and 159.
    a.placement(66, P(static_cast<float>(i))).other(1, 101, 4).matrix(Matrix(100.0f + i)).name(name);
  }
  const PlacementTable table = Open(a, "pose_scan_sixty.dat");
  ASSERT_EQ(table.records.size(), 60u);
  EXPECT_EQ(table.records[59].name, "m59");
  EXPECT_EQ(table.records[59].values[0], 59);
  EXPECT_EQ(table.records[59].values[6], 159);
}

TEST(MeshposeScan, EachOpenReplacesTheTable) {
  const std::string path = fixture::fixturePath("pose_reopen.dat");
  PlacementTable table;
  ArchiveBytes three;
  for (const char* name : {"a", "b", "c"}) three.placement(66, P(1)).matrix(Matrix(2)).name(name);
  three.writeTo(path);
  OpenPlacementArchive(path, table);
  ASSERT_EQ(Names(table), (std::vector<std::string>{"a", "b", "c"}));

  // The same path now holds one mesh instead of three, so records kept from the first open would
  // show up as extra names.
  ArchiveBytes().placement(66, P(4)).matrix(Matrix(5)).name("only").writeTo(path);
  OpenPlacementArchive(path, table);
  EXPECT_EQ(Names(table), std::vector<std::string>{"only"});
  EXPECT_EQ(table.records[0].values[0], 4);

  // An archive that cannot be opened leaves the table empty, not as it was.
  const std::string missing = fixture::fixturePath("pose_absent.dat");
  EXPECT_THROW_MSG(OpenPlacementArchive(missing, table), EFOpenError, "Cannot open file " + missing);
  EXPECT_TRUE(table.records.empty());
  EXPECT_EQ(table.archivePath, "");
}
