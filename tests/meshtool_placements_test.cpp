// meshtool placements and place, run as a user would: output, exit status,
// and the archive's bytes after every failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "platform/file.h"
#include "tests/support/run_program.h"

namespace {

// Gives a caller its own archive to damage: place edits the file it is given, so running it on the
// sample itself would change what other tests read. A second call with the same name writes the
// sample's bytes there again.
std::string SampleCopy(const std::string& name) {
  const std::string path = fixture::fixturePath(name);
  fixture::writeFileBytes(path, fixture::readFileBytes(SAMPLES_DIR "/sample.dat"));
  return path;
}

// The numbers stay text all the way to the command line, so a case can hand over a wrong spelling
// or a wrong count just as a user could type it.
std::vector<std::string> PlaceArgs(const std::string& path, const std::string& index,
                                   const std::vector<std::string>& texts) {
  std::vector<std::string> args{MESHTOOL_PATH, "place", path, index};
  args.insert(args.end(), texts.begin(), texts.end());
  return args;
}

// The sample's wing as listed, with row 4's Z (Edit12) set to 5.
const std::vector<std::string> kWingEdited{"0", "0", "1.5", "0", "0", "0", "1", "0",
                                           "0", "0", "0", "5", "0", "1", "0"};

}  // namespace

TEST(MeshtoolPlacements, ListsEveryRecordInDisplayOrder) {
  auto r = RunProgram({MESHTOOL_PATH, "placements", SAMPLES_DIR "/sample.dat"});
  EXPECT_EQ(r.status, 0);
  // A row is the index, the name and fifteen numbers, which is also the order in which place takes
  // them back.
  EXPECT_EQ(r.out,
            "0\thull\t10 -2.25 0.5 1 1 1 1 0 0 0 1 0 0 0 1\n"
            "1\twing\t0 0 1.5 0 0 0 1 0 0 0 0 1 0 1 0\n"
            "2\t炮塔\t-1 -1 -1 2 2 2 0.5 0 0 0 0 0.5 0 0.5 0\n"
            "3\trudder\t0 -4 0 0 0 0 1 0 0 0 0 1 0 1 0\n");
  EXPECT_EQ(r.err, "");
}

TEST(MeshtoolPlacements, PlaceWritesOneRecordInPlace) {
  fixture::ArchiveBytes a;
  // Six different numbers show the reordering: stored as 1 2 3 4 5 6, they are listed as 1 3 2 4 6
  // 5, the second and third of each triple exchanged.
  a.placement(66, {1, 2, 3, 4, 5, 6}).matrix({1, 0, 0, 0, 1, 0, 0, 0, 1}).name("hull");
  a.placement(66, {0, 1.5f, 0, 0, 0, 0});
  // Taken before the matrix is appended, while end() is still the start of that chunk; the 12
  // skips its header.
  const std::int64_t matrixBody = a.end() + 12;
  a.matrix({1, 0, 0, 0, 1, 0, 0, 0, 1}, 7, 60).name("wing");
  const std::string path = a.writeTo(fixture::fixturePath("tool_place.dat"));
  auto r = RunProgram(PlaceArgs(path, "1", kWingEdited));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  // Edit12 is stored at matrix body offset 28: 1.0 becomes 5.0, nothing else changes.
  fixture::Bytes expected = a.bytes();
  // 0x40A00000 is 5.0 as a single: 1.25 times 2 to the power 2.
  archive::storeU32le(&expected[static_cast<std::size_t>(matrixBody + 28)], 0x40A00000);
  EXPECT_EQ(fixture::readFileBytes(path), expected);
  auto listed = RunProgram({MESHTOOL_PATH, "placements", path});
  EXPECT_EQ(listed.out,
            "0\thull\t1 3 2 4 6 5 1 0 0 0 0 1 0 1 0\n"
            "1\twing\t0 0 1.5 0 0 0 1 0 0 0 0 5 0 1 0\n");
}

TEST(MeshtoolPlacements, FailuresExitWithNothingWritten) {
  struct Case {
    const char* label;
    std::string index;
    std::vector<std::string> texts;
    int status;
    std::string err;
  };
  // Each copy spoils one thing in arguments that are otherwise good. The 1e39 lies above the
  // largest single, about 3.4E38, and stands last, so fourteen good numbers before it must not
  // reach the file.
  std::vector<std::string> badBox = kWingEdited, tooLarge = kWingEdited, fewer = kWingEdited;
  badBox[3] = "1,5";
  tooLarge[14] = "1e39";
  fewer.pop_back();
  // Status 2 is for a command line that is wrong in itself, 1 for one that fails on its data or
  // its file.
  const Case cases[] = {
      {"index not a number", "x", kWingEdited, 2, "meshtool: INDEX must be a mesh number from 0\n"},
      {"index past the last record", "4", kWingEdited, 1,
       "meshtool: No mesh 4: the archive " + fixture::fixturePath("tool_place_fail.dat") + " lists meshes 0 to 3\n"},
      {"negative index", "-1", kWingEdited, 2, "meshtool: INDEX must be a mesh number from 0\n"},
      {"a box that does not convert", "1", badBox, 1, "meshtool: '1,5' is not a valid floating point value\n"},
      {"a number beyond the single range", "1", tooLarge, 1, "meshtool: '1e39' is not a valid floating point value\n"},
      {"fourteen numbers", "1", fewer, 2, "meshtool: place takes ARCHIVE, INDEX and fifteen numbers\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = SampleCopy("tool_place_fail.dat");
    const fixture::Bytes before = fixture::readFileBytes(path);
    auto r = RunProgram(PlaceArgs(path, c.index, c.texts));
    EXPECT_EQ(r.status, c.status);
    // Compares the start alone, because a usage error goes on with lines of usage.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fixture::readFileBytes(path), before);
  }
  const std::string missing = fixture::fixturePath("tool_place_absent.dat");
  auto r = RunProgram(PlaceArgs(missing, "0", kWingEdited));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "meshtool: Cannot open file " + missing + " (No such file or directory)\n");
  // Opening the archive for writing must not create it.
  EXPECT_FALSE(FileExists(missing));
  auto listing = RunProgram({MESHTOOL_PATH, "placements", missing});
  EXPECT_EQ(listing.status, 1);
  EXPECT_EQ(listing.err, "meshtool: Cannot open file " + missing + " (No such file or directory)\n");
}
