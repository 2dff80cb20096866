// The placement editor's box texts, the commit of edited texts into a record
// and the in-place write-back.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "meshpose/placement.h"
#include "platform/exceptions.h"
#include "tests/support/expect_message.h"
#include "tests/support/run_program.h"

using archive::bitsFromFloat;
using archive::floatFromBits;
using fixture::ArchiveBytes;
using fixture::Bytes;

namespace {

// Two meshes with other chunks around them; no stored number is 5 and none
// has a zero byte, so a write in the wrong place or no write at all shows.
struct TwoMeshes {
  Bytes bytes;
  std::int64_t placementBody[2];
  std::int64_t matrixBody[2];
};

TwoMeshes TwoMeshArchive() {
  TwoMeshes m;
  ArchiveBytes a;
  a.other(0x20, 1, 10);
  m.placementBody[0] = a.end() + 12;
  a.placement(66, {1.25f, -2.5f, 3.75f, 0.1f, 1e20f, -7.125f}).geometry(fixture::patternBytes(40, 5));
  m.matrixBody[0] = a.end() + 12;
  a.matrix({1.5f, 2.5f, 3.5f, 4.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f}).placement(90, {}).name("one");
  m.placementBody[1] = a.end() + 12;
  a.placement(66, {11.5f, 12.5f, 13.5f, 14.5f, 15.5f, 16.5f}).other(0x30, 0, 3);
  m.matrixBody[1] = a.end() + 12;
  a.matrix({0.75f, 1.75f, 2.75f, 3.25f, 4.25f, 6.25f, 7.25f, 8.25f, 9.25f}, 3, 70).name("two", 5).other(0x60, 0, 8);
  m.bytes = a.bytes();
  return m;
}

void Patch(Bytes& bytes, std::int64_t at, std::uint32_t word) {
  archive::storeU32le(&bytes[static_cast<std::size_t>(at)], word);
}

std::string Written(const Bytes& bytes, const std::string& name) {
  const std::string path = fixture::fixturePath(name);
  fixture::writeFileBytes(path, bytes);
  return path;
}

PlacementTable OpenTable(const std::string& path) {
  PlacementTable table;
  OpenPlacementArchive(path, table);
  return table;
}

// Commits the record's own texts with one box changed, as leaving that box does.
void EditBox(PlacementRecord& record, std::size_t box, const std::string& text) {
  PlacementTexts texts = RecordTexts(record, '.');
  texts[box] = text;
  CommitEdits(texts, '.', record);
}

constexpr std::uint32_t FIVE = 0x40A00000;  // 5.0f: bytes 00 00 A0 40

}  // namespace

// ---- box texts ------------------------------------------------------------------

TEST(MeshposeTexts, ShowTheRecordInDisplayOrder) {
  const float inf = std::numeric_limits<float>::infinity();
  ArchiveBytes a;
  a.placement(66, {1, 2, 3, -0.0f, 1.5f, 0.1f}).matrix({1e20f, inf, -inf, std::nanf(""), 100, 1e-5f, 0, 0, 0}).name("n");
  PlacementRecord record = OpenTable(Written(a.bytes(), "pose_texts.dat")).records.at(0);
  const PlacementTexts expected{"1", "3", "2", "0", "0.100000001490116", "1.5", "1.00000002004088E20", "-INF", "INF",
                                "NAN", "9.99999974737875E-6", "100", "0", "0", "0"};
  EXPECT_EQ(RecordTexts(record, '.'), expected);
  EXPECT_EQ(RecordTexts(record, ',')[4], "0,100000001490116");
}

// ---- commit ---------------------------------------------------------------------

TEST(MeshposeCommit, ConvertsRoundsOrRefusesEachText) {
  struct Case {
    const char* text;
    char separator;
    bool commits;
    std::uint32_t bits;  // when it commits
  };
  const Case cases[] = {
      {"5", '.', true, FIVE},
      {" 1.5 ", '.', true, 0x3FC00000},
      {"1,5", ',', true, 0x3FC00000},
      {"0.1", '.', true, 0x3DCCCCCD},  // to nearest
      {"0.100000001490116", '.', true, 0x3DCCCCCD},
      {"-0", '.', true, 0x00000000},
      {"-1e-50", '.', true, 0x00000000},  // rounds to a negative zero
      {"1e-45", '.', true, 0x00000001},
      {"3.40282356e38", '.', true, 0x7F7FFFFF},  // below the halfway point to 2^128
      {"-3.40282356e38", '.', true, 0xFF7FFFFF},
      {"3.40282357e38", '.', false, 0},  // rounds to an infinity
      {"-1e39", '.', false, 0},
      {"1e400", '.', false, 0},
      {"1,5", '.', false, 0},
      {"1.5", ',', false, 0},
      {"", '.', false, 0},
      {"INF", '.', false, 0},
      {"-INF", '.', false, 0},
      {"NAN", '.', false, 0},
      {"1 000", '.', false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' with '" + c.separator + "'");
    PlacementRecord record;
    record.values.fill(7);
    PlacementTexts texts;
    texts.fill("7");
    texts[1] = c.text;
    if (c.commits) {
      CommitEdits(texts, c.separator, record);
      EXPECT_EQ(bitsFromFloat(record.values[1]), c.bits);
    } else {
      EXPECT_THROW_MSG(CommitEdits(texts, c.separator, record), EConvertError,
                       std::string("'") + c.text + "' is not a valid floating point value");
      EXPECT_EQ(record.values[1], 7);
    }
    EXPECT_EQ(record.values[0], 7);
  }
}

TEST(MeshposeCommit, StopsAtTheFirstBoxThatDoesNotConvert) {
  PlacementRecord record;
  record.values.fill(1);
  record.values[4] = std::numeric_limits<float>::infinity();
  PlacementTexts texts;
  texts.fill("2");
  texts[4] = RecordTexts(record, '.')[4];  // the shown infinity
  EXPECT_THROW_MSG(CommitEdits(texts, '.', record), EConvertError, "'INF' is not a valid floating point value");
  for (std::size_t j = 0; j < PLACEMENT_VALUE_COUNT; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(record.values[j], j < 4 ? 2.0f : j == 4 ? INFINITY : 1.0f);
  }
}

// ---- write-back -------------------------------------------------------------------

TEST(MeshposeWriteBack, WithoutEditsKeepsEveryByte) {
  TwoMeshes m = TwoMeshArchive();
  // Numbers whose bits a float conversion could change: a signalling and a
  // quiet NaN with payloads, a negative zero, a subnormal.
  Patch(m.bytes, m.placementBody[0] + 26, 0x7F800001);
  Patch(m.bytes, m.placementBody[0] + 30, 0xFFC12345);
  Patch(m.bytes, m.matrixBody[1] + 12, 0x80000000);
  Patch(m.bytes, m.matrixBody[1] + 44, 0x00000003);
  const std::string path = Written(m.bytes, "pose_noedit.dat");
  PlacementTable table = OpenTable(path);
  ASSERT_EQ(table.records.size(), 2u);
  WriteBackPlacements(table);
  EXPECT_EQ(fixture::readFileBytes(path), m.bytes);
}

TEST(MeshposeWriteBack, EachBoxLandsAtItsBodyOffset) {
  struct Case {
    std::size_t box;   // Edit(box + 1)
    bool placement;    // else the matrix
    int bodyOffset;
  };
  const Case cases[] = {
      {0, true, 26},   {1, true, 34},   {2, true, 30},   {3, true, 38},   {4, true, 46},
      {5, true, 42},   {6, false, 8},   {7, false, 16},  {8, false, 12},  {9, false, 24},
      {10, false, 32}, {11, false, 28}, {12, false, 40}, {13, false, 48}, {14, false, 44},
  };
  const TwoMeshes m = TwoMeshArchive();
  for (const auto& c : cases) {
    SCOPED_TRACE("Edit" + std::to_string(c.box + 1));
    const std::string path = Written(m.bytes, "pose_box.dat");
    PlacementTable table = OpenTable(path);
    EditBox(table.records.at(1), c.box, "5");
    WriteBackPlacements(table);
    // Everything else, the matrix gaps at 20, 36 and 52 included, keeps its bytes.
    Bytes expected = m.bytes;
    Patch(expected, (c.placement ? m.placementBody[1] : m.matrixBody[1]) + c.bodyOffset, FIVE);
    EXPECT_EQ(fixture::readFileBytes(path), expected);
  }
}

TEST(MeshposeWriteBack, WritesEveryEditedRecordAtOnce) {
  const TwoMeshes m = TwoMeshArchive();
  const std::string path = Written(m.bytes, "pose_two_records.dat");
  PlacementTable table = OpenTable(path);
  EditBox(table.records.at(0), 1, "5");   // Edit2 of record 0
  EditBox(table.records.at(1), 11, "5");  // Edit12 of record 1
  WriteBackPlacements(table);
  Bytes expected = m.bytes;
  Patch(expected, m.placementBody[0] + 34, FIVE);
  Patch(expected, m.matrixBody[1] + 28, FIVE);
  EXPECT_EQ(fixture::readFileBytes(path), expected);
}

TEST(MeshposeWriteBack, CommittingTheShownTextsOnlyTurnsNegativeZeroPositive) {
  TwoMeshes m = TwoMeshArchive();
  Patch(m.bytes, m.placementBody[0] + 30, 0x80000000);
  const std::string path = Written(m.bytes, "pose_negative_zero.dat");
  PlacementTable table = OpenTable(path);
  PlacementRecord& record = table.records.at(0);
  CommitEdits(RecordTexts(record, '.'), '.', record);
  WriteBackPlacements(table);
  Bytes expected = m.bytes;
  Patch(expected, m.placementBody[0] + 30, 0x00000000);
  EXPECT_EQ(fixture::readFileBytes(path), expected);
}

TEST(MeshposeWriteBack, RefusesAnArchiveThatChangedSinceItsOpen) {
  const TwoMeshes m = TwoMeshArchive();
  struct Case {
    const char* label;
    Bytes changed;
  };
  Bytes longer = m.bytes, shorter = m.bytes, matrixSubtype = m.bytes, placementLength = m.bytes;
  longer.push_back(0);
  shorter.pop_back();
  Patch(matrixSubtype, m.matrixBody[1] - 8, 4);
  Patch(placementLength, m.placementBody[0] - 4, 90);
  // Numbers that the write-back would put back as the open read them.
  Bytes editedNumber = m.bytes, otherPlacement = m.bytes, otherMatrix = m.bytes, lastByte = m.bytes;
  Patch(editedNumber, m.placementBody[0] + 26, 0x3F800000);
  Patch(otherPlacement, m.placementBody[1] + 46, FIVE);
  Patch(otherMatrix, m.matrixBody[1] + 8, FIVE);
  lastByte[static_cast<std::size_t>(m.matrixBody[1] + 8 + 2 * 16 + 11)] ^= 1;  // row 3's last byte
  const Case cases[] = {
      {"a byte longer", longer},
      {"a byte shorter", shorter},
      {"another matrix subtype", matrixSubtype},
      {"another placement length", placementLength},
      {"the edited number", editedNumber},
      {"a placement number of another record", otherPlacement},
      {"a matrix number of another record", otherMatrix},
      {"one bit of the last matrix row", lastByte},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = Written(m.bytes, "pose_changed.dat");
    PlacementTable table = OpenTable(path);
    EditBox(table.records.at(0), 0, "5");
    fixture::writeFileBytes(path, c.changed);
    EXPECT_THROW_MSG(WriteBackPlacements(table), EDataError,
                     "The archive " + path + " has changed since it was opened; open it again");
    EXPECT_EQ(fixture::readFileBytes(path), c.changed);
  }
}

// Bytes that the write-back does not write may change since the open: the
// matrix gaps after each row, and everything outside the records.
TEST(MeshposeWriteBack, GoesAheadWhenOnlyBytesItLeavesAloneChanged) {
  const TwoMeshes m = TwoMeshArchive();
  const std::string path = Written(m.bytes, "pose_gaps.dat");
  PlacementTable table = OpenTable(path);
  EditBox(table.records.at(0), 0, "5");
  Bytes changed = m.bytes;
  Patch(changed, m.matrixBody[1] + 20, 0x01020304);
  Patch(changed, m.placementBody[0] + 50, 0x01020304);  // the placement body past its six numbers
  Patch(changed, m.placementBody[0] + 4, 0x01020304);   // and before them
  fixture::writeFileBytes(path, changed);
  WriteBackPlacements(table);
  Patch(changed, m.placementBody[0] + 26, FIVE);
  EXPECT_EQ(fixture::readFileBytes(path), changed);
}

// Two opens of one archive, as two windows or a window and `meshtool place`
// have them: the first write-back goes ahead; the second would write every
// record as its open read it, undoing the first's edit, and is refused. The
// first open can write again: it finds what it wrote.
TEST(MeshposeWriteBack, TwoOpensNeverUndoEachOthersEdits) {
  const TwoMeshes m = TwoMeshArchive();
  const std::string path = Written(m.bytes, "pose_two_opens.dat");
  PlacementTable first = OpenTable(path), second = OpenTable(path);
  EditBox(first.records.at(0), 0, "5");
  EditBox(second.records.at(1), 0, "5");
  WriteBackPlacements(first);
  Bytes expected = m.bytes;
  Patch(expected, m.placementBody[0] + 26, FIVE);
  EXPECT_THROW_MSG(WriteBackPlacements(second), EDataError,
                   "The archive " + path + " has changed since it was opened; open it again");
  EXPECT_EQ(fixture::readFileBytes(path), expected);
  EditBox(first.records.at(1), 6, "5");
  WriteBackPlacements(first);
  Patch(expected, m.matrixBody[1] + 8, FIVE);
  EXPECT_EQ(fixture::readFileBytes(path), expected);
}

// While another write-back holds the archive's lock (here the test's own
// open of it), a write-back, in this process or in meshtool, is refused at
// once and writes nothing; once the lock is let go it goes ahead. The lock
// stops no reader: meshtool's scan and the test's reads see the archive.
TEST(MeshposeWriteBack, RefusesAtOnceWhileAnotherWriteBackHoldsTheLock) {
  const TwoMeshes m = TwoMeshArchive();
  const std::string path = Written(m.bytes, "pose_locked.dat");
  PlacementTable table = OpenTable(path);
  EditBox(table.records.at(0), 0, "5");
  File holder = File::Open(path, File::Mode::Read);
  ASSERT_EQ(holder.TryLock(), File::Lock::Taken);
  const std::string busy =
      "The archive " + path + " is being written by another program; open it again once that is done";
  EXPECT_THROW_MSG(WriteBackPlacements(table), EDataError, busy);
  std::vector<std::string> place{MESHTOOL_PATH, "place", path, "1"};
  for (int j = 0; j < 15; ++j) place.push_back("5");
  const ProgramResult r = RunProgram(place);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "meshtool: " + busy + "\n");
  EXPECT_EQ(fixture::readFileBytes(path), m.bytes);
  holder.Unlock();
  WriteBackPlacements(table);
  Bytes expected = m.bytes;
  Patch(expected, m.placementBody[0] + 26, FIVE);
  EXPECT_EQ(fixture::readFileBytes(path), expected);
}

TEST(MeshposeWriteBack, FailuresAreErrorsAndWriteNothing) {
  const TwoMeshes m = TwoMeshArchive();
  const std::string path = Written(m.bytes, "pose_fail.dat");
  PlacementTable table = OpenTable(path);
  EditBox(table.records.at(0), 0, "5");

  // Open only for reading: the first write fails.
  File readOnly = File::Open(path, File::Mode::Read);
  try {
    WriteBackPlacements(readOnly, table);
    ADD_FAILURE() << "a write into a read-only handle passed";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot write file " + path + " (", 0), 0u) << e.Message();
  }
  EXPECT_EQ(fixture::readFileBytes(path), m.bytes);

  // The archive is gone (closed first: Windows keeps a file that is still
  // open, and wine keeps even its name).
  readOnly.Close();
  std::remove(path.c_str());
  EXPECT_THROW_MSG(WriteBackPlacements(table), EFOpenError, "Cannot open file " + path);
  EXPECT_FALSE(FileExists(path));

  // No records: nothing is opened, so nothing is created either.
  PlacementTable empty;
  empty.archivePath = path;
  EXPECT_NO_THROW(WriteBackPlacements(empty));
  EXPECT_FALSE(FileExists(path));
}
