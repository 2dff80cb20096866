// Archives that are not plain files on a healthy disk, run through meshtool
// (the code the windows call): a FIFO given as the archive, a read that
// fails part-way (an I/O error of the disk), and a source that another
// program cuts short while swap copies it. The reads fail through
// tests/support/failing_reads.cpp, preloaded into meshtool.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/geometry_chunk.h"
#include "fixtures/archive_bytes.h"
#include "meshpull/export_obj.h"
#include "model/mesh_list.h"
#include "tests/support/run_program.h"

using fixture::ArchiveBytes;
using fixture::Bytes;

namespace {

const std::string kWingObj = TESTDATA_DIR "/obj/dialect/wing.obj";
const std::string kPlace = "place ARCHIVE 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";

// Every command that opens an archive; ARCHIVE, OBJ and OUT stand for paths.
const char* const kArchiveCommands[] = {
    "chunks ARCHIVE",     "meshes ARCHIVE", "inspect ARCHIVE 0",    "export ARCHIVE OUT",
    "placements ARCHIVE", kPlace.c_str(),   "swap ARCHIVE OBJ OUT",
};

// `meshes` meshes in the order both scans accept, each with a small
// geometry and 1000 bytes of another chunk, so that the archive spans many
// of the reader's 64 KiB buffers.
ArchiveBytes ManyMeshes(int meshes) {
  fixture::MeshSpec mesh;
  mesh.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  mesh.faces = {{0, 1, 2, 0, 0, 0, 1}};
  mesh.uvs = {{0.5f, 0.25f}};
  mesh.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  ArchiveBytes a;
  for (int m = 0; m < meshes; ++m) {
    a.placement(66, {1, 2, 3, 4, 5, 6})
        .geometry(mesh)
        .matrix({1, 0, 0, 0, 1, 0, 0, 0, 1})
        .placement(90, {0.5f, 0, 0, 0, 0, 0})
        .name("mesh" + std::to_string(m))
        .other(0x30, 0, 1000);
  }
  return a;
}

// meshtool with the reads of `file` failing (or cutting it short) from
// `from` on; `shrinkTo` empty for the failing kind; `to` the end of the
// failing bytes, -1 for none.
std::vector<std::string> WithFailingReads(const std::string& file, std::int64_t from,
                                          const std::string& shrinkTo = "", std::int64_t to = -1) {
  std::vector<std::string> prefix{"/usr/bin/env", "LD_PRELOAD=" FAILING_READS_LIBRARY, "FAILING_READS_FILE=" + file,
                                  "FAILING_READS_FROM=" + std::to_string(from)};
  if (!shrinkTo.empty()) prefix.push_back("FAILING_READS_SHRINK_TO=" + shrinkTo);
  if (to >= 0) prefix.push_back("FAILING_READS_TO=" + std::to_string(to));
  prefix.push_back(MESHTOOL_PATH);
  return prefix;
}

}  // namespace

// A FIFO has no size and cannot be read at positions: every command refuses
// it at once, without waiting for a writer that never comes. `timeout` ends
// a command that waits anyway (status 124).
TEST(ArchiveFaults, AFifoArchiveIsRefusedWithoutWaiting) {
  const std::string fifo = fixture::fixturePath("fifo.dat");
  const std::string out = fixture::fixturePath("fifo_out");
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const char* command : kArchiveCommands) {
    SCOPED_TRACE(command);
    const ProgramResult r =
        RunProgram(CommandArgs({"/usr/bin/timeout", "20", MESHTOOL_PATH}, command, fifo, kWingObj, out));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "meshtool: Cannot open file " + fifo + " (not a regular file)\n");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// An I/O error part-way through the archive ends every command with the
// error, not with a listing or an output that stops where the error was.
TEST(ArchiveFaults, AReadErrorIsReportedNotTakenForTheEnd) {
  const std::string path = fixture::fixturePath("failing.dat");
  const std::string out = fixture::fixturePath("failing_out");
  const Bytes bytes = fixture::readFileBytes(ManyMeshes(120).writeTo(path));
  const std::int64_t from = static_cast<std::int64_t>(bytes.size()) * 2 / 3;
  for (const char* command : kArchiveCommands) {
    SCOPED_TRACE(command);
    std::filesystem::remove(out);
    const ProgramResult r = RunProgram(CommandArgs(WithFailingReads(path, from), command, path, kWingObj, out));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "meshtool: Cannot read file " + path + " (Input/output error)\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(fixture::readFileBytes(path), bytes);
  }
  // With the fault past the end of the file every mesh is listed.
  const ProgramResult whole =
      RunProgram(CommandArgs(WithFailingReads(path, 1 << 30), "meshes ARCHIVE", path, kWingObj, out));
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(std::count(whole.out.begin(), whole.out.end(), '\n'), 120);
}

// A bad sector inside a mesh's blocks, which only the export reads (the
// scan reads the chunk headers): the export on several threads ends as on
// one, with the same text on standard output before the message.
TEST(ArchiveFaults, AReadErrorInTheExportEndsItAsOnOneThread) {
  const std::string path = fixture::fixturePath("bad_sector.dat");
  fixture::writeScatteredArchive(path, 3, 5000);
  File file = File::Open(path, File::Mode::Read);
  const std::vector<MeshEntry> meshes = ScanArchive(file).meshes;
  ASSERT_EQ(meshes.size(), 3u);
  const archive::GeometryLayout second = archive::locateGeometry(file, meshes[1].geometryOffset);
  const archive::GeometryLayout last = archive::locateGeometry(file, meshes[2].geometryOffset);
  const std::int64_t sectors[] = {second.uvStart + 40000, last.faceStart + 30000};
  for (const std::int64_t from : sectors) {
    SCOPED_TRACE("bad sector at " + std::to_string(from));
    std::vector<ProgramResult> runs;
    for (const char* jobs : {"1", "4"}) {
      std::vector<std::string> args = WithFailingReads(path, from, "", from + 512);
      for (const char* arg : {"export", path.c_str(), "-", "--jobs", jobs}) args.push_back(arg);
      runs.push_back(RunProgram(args));
    }
    EXPECT_EQ(runs[0].status, 1);
    EXPECT_EQ(runs[0].err, "meshtool: Cannot read file " + path + " (Input/output error)\n");
    EXPECT_GE(runs[0].out.size(), OBJ_OUTPUT_BUFFER_SIZE);  // the meshes before it, in whole pieces
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[1].err, runs[0].err);
    EXPECT_TRUE(runs[1].out == runs[0].out) << runs[1].out.size() << " bytes against " << runs[0].out.size();
  }
}

// swap copies the source after walking it. A source that another program
// cuts short meanwhile, while the walk reads its last chunk's header or
// while its last chunk is copied, gives no output: the copy would end in a
// chunk running past its end. A swap of one mesh, by number or by name,
// copies the same way. (Those two list the meshes first, which reads the
// last header too: they are cut short during the copy only.)
TEST(ArchiveFaults, ASourceThatShrinksDuringSwapIsNeverCommitted) {
  const std::string path = fixture::fixturePath("shrinking.dat");
  const std::string out = fixture::fixturePath("shrinking_out.dat");
  // The wing as mesh1's own section, for the swap by name.
  const std::string obj = fixture::fixturePath("shrinking_mesh1.obj");
  const Bytes wing = fixture::readFileBytes(kWingObj);
  const std::string wingText(wing.begin(), wing.end());
  const std::size_t group = wingText.find("g wing");
  ASSERT_NE(group, std::string::npos);
  const std::string named = wingText.substr(0, group) + "g mesh1" + wingText.substr(group + 6);
  fixture::writeFileBytes(obj, Bytes(named.begin(), named.end()));
  ArchiveBytes a = ManyMeshes(2);
  const std::int64_t last = a.end();
  a.other(0x31, 0, 400000);
  struct Case {
    const char* label;
    const char* command;
    std::int64_t from;      // the read that reaches this offset
    std::int64_t shrinkTo;  // cuts the source to this size first
  };
  const Case cases[] = {
      {"while the walk reads the last header", "swap ARCHIVE OBJ OUT", last + 1, last + 1000},
      {"while the last chunk is copied", "swap ARCHIVE OBJ OUT", last + 300000, last + 100000},
      {"while the last chunk is copied, one mesh", "swap ARCHIVE OBJ OUT --mesh 1", last + 300000, last + 100000},
      {"while the last chunk is copied, by name", "swap ARCHIVE OBJ OUT --by-name", last + 300000, last + 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    a.writeTo(path);
    std::filesystem::remove(out);
    const ProgramResult r = RunProgram(
        CommandArgs(WithFailingReads(path, c.from, std::to_string(c.shrinkTo)), c.command, path, obj, out));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "meshtool: Cannot read file " + path + " (it became shorter while it was read)\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(c.shrinkTo));
  }
}
