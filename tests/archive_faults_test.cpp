// Archives that are not plain files on a healthy disk, run through meshtool
// (the code the windows call): a FIFO given as the archive, a read that
// fails part-way (an I/O error of the disk), and a source that another
// program cuts short while swap copies it. The reads fail through
// tests/support/failing_reads.cpp, preloaded into meshtool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "archive/geometry_chunk.h"
#include "fixtures/archive_bytes.h"
#include "meshpull/export_obj.h"
#include "model/mesh_list.h"
#include "platform/file.h"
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

// meshtool with the faults `settings` (NAME=VALUE of failing_reads.cpp) on `file`.
std::vector<std::string> WithFaults(const std::string& file, const std::vector<std::string>& settings) {
  std::vector<std::string> prefix{"/usr/bin/env", "LD_PRELOAD=" FAILING_READS_LIBRARY, "FAILING_READS_FILE=" + file};
  prefix.insert(prefix.end(), settings.begin(), settings.end());
  prefix.push_back(MESHTOOL_PATH);
  return prefix;
}

// An OBJ file whose one group is named `name`: the wing, for swaps by name.
std::string WingNamed(const std::string& path, const std::string& name) {
  const Bytes wing = fixture::readFileBytes(kWingObj);
  const std::string wingText(wing.begin(), wing.end());
  const std::size_t group = wingText.find("g wing");
  if (group == std::string::npos) return {};
  const std::string named = wingText.substr(0, group) + "g " + name + wingText.substr(group + 6);
  fixture::writeFileBytes(path, Bytes(named.begin(), named.end()));
  return path;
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
  const std::string obj = WingNamed(fixture::fixturePath("shrinking_mesh1.obj"), "mesh1");
  ASSERT_FALSE(obj.empty());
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

// Another program writes into the source in place (the size kept, as
// `dd conv=notrunc` or an editor saving in place do) while swap copies its
// last chunk: the bytes written lie in the first mesh, which was copied
// already, so the output would be neither version. Every kind of swap
// refuses it and writes nothing.
TEST(ArchiveFaults, ASourceWrittenDuringSwapIsNeverCommitted) {
  const std::string path = fixture::fixturePath("rewritten.dat");
  const std::string out = fixture::fixturePath("rewritten_out.dat");
  const std::string obj = WingNamed(fixture::fixturePath("rewritten_mesh1.obj"), "mesh1");
  ASSERT_FALSE(obj.empty());
  ArchiveBytes a = ManyMeshes(2);
  const std::int64_t last = a.end();
  a.other(0x31, 0, 400000);
  const std::string from = "FAILING_READS_FROM=" + std::to_string(last + 300000);
  const std::string firstPlacement = "FAILING_READS_REWRITE_AT=" + std::to_string(20);
  const char* const commands[] = {"swap ARCHIVE OBJ OUT", "swap ARCHIVE OBJ OUT --mesh 1",
                                  "swap ARCHIVE OBJ OUT --by-name"};
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    a.writeTo(path);
    std::filesystem::remove(out);
    const ProgramResult r = RunProgram(CommandArgs(WithFaults(path, {from, firstPlacement}), command, path, obj, out));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "meshtool: Cannot read file " + path + " (it changed while it was read)\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    // The writer did write: the size kept, 4 bytes changed.
    const Bytes now = fixture::readFileBytes(path);
    ASSERT_EQ(now.size(), a.bytes().size());
    EXPECT_NE(now, a.bytes());
    // Untouched, the same swap writes its output.
    a.writeTo(path);
    const ProgramResult plain = RunProgram(CommandArgs({MESHTOOL_PATH}, command, path, obj, out));
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(std::filesystem::exists(out));
  }
}

// The archive's type or size that cannot be taken (fstat failing from its
// first, second, ... call on) is an error with the system's reason, never
// an archive read as empty: each command either fails so or, once the
// fault comes after its last call, does its whole work.
TEST(ArchiveFaults, MetadataThatCannotBeTakenIsAnError) {
  const std::string path = fixture::fixturePath("nostat.dat");
  const std::string out = fixture::fixturePath("nostat_out");
  ManyMeshes(3).writeTo(path);
  for (const char* command : kArchiveCommands) {
    SCOPED_TRACE(command);
    std::filesystem::remove(out);
    const ProgramResult whole = RunProgram(CommandArgs({MESHTOOL_PATH}, command, path, kWingObj, out));
    ASSERT_EQ(whole.status, 0) << whole.err;
    int failed = 0;
    for (int from = 1; from <= 8; ++from) {
      SCOPED_TRACE(from);
      std::filesystem::remove(out);
      ManyMeshes(3).writeTo(path);
      const ProgramResult r = RunProgram(
          CommandArgs(WithFaults(path, {"FAILING_FSTAT_FROM=" + std::to_string(from)}), command, path, kWingObj, out));
      if (r.status == 0) {
        EXPECT_EQ(r.out, whole.out);
        EXPECT_EQ(r.err, whole.err);
        continue;
      }
      ++failed;
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.err == "meshtool: Cannot open file " + path + " (Input/output error)\n" ||
                  r.err == "meshtool: Cannot read file " + path + " (Input/output error)\n")
          << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(std::filesystem::exists(out));
    }
    EXPECT_GE(failed, 2);
  }
}

// An export into a FIFO whose reader takes one byte and leaves: "Broken
// pipe", exit 1, not an end by SIGPIPE. The export (about 900 KB) is far
// larger than a pipe holds, so the reader leaves before it is written.
TEST(ArchiveFaults, ExportIntoAFifoWhoseReaderLeavesIsABrokenPipe) {
  const std::string path = fixture::fixturePath("fifo_source.dat");
  const std::string fifo = fixture::fixturePath("fifo_export.obj");
  ManyMeshes(3000).writeTo(path);
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char byte;
    if (fd >= 0 && ::read(fd, &byte, 1) == 1) ::close(fd);
  });
  const ProgramResult r = RunProgram({MESHTOOL_PATH, "export", path, fifo});
  reader.join();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "meshtool: Cannot write file " + fifo + " (Broken pipe)\n");
}

// place writes every number, then flushes, reads them back and closes. When
// one of those fails the numbers are in the archive all the same: the
// message says that they were written and what could not be confirmed.
TEST(ArchiveFaults, PlaceSaysTheNumbersWereWrittenWhenTheyCannotBeConfirmed) {
  const std::string path = fixture::fixturePath("place_faults.dat");
  const std::string placed = fixture::fixturePath("place_expected.dat");
  ManyMeshes(2).writeTo(placed);
  ASSERT_EQ(RunProgram(CommandArgs({MESHTOOL_PATH}, kPlace, placed, "", "")).status, 0);
  const Bytes expected = fixture::readFileBytes(placed);
  struct Case {
    const char* fault;
    const char* unconfirmed;
  };
  const Case cases[] = {
      {"FAILING_FSYNC=1", "the disk did not confirm that it holds them"},
      {"FAILING_READS_AFTER_WRITE=1", "reading them back to confirm them failed"},
      {"FAILING_CLOSE=1", "closing it failed, which leaves them unconfirmed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ManyMeshes(2).writeTo(path);
    const ProgramResult r = RunProgram(CommandArgs(WithFaults(path, {c.fault}), kPlace, path, "", ""));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "meshtool: The new numbers were written into " + path + ", but " + c.unconfirmed +
                         " (Input/output error)\n");
    EXPECT_EQ(fixture::readFileBytes(path), expected);
  }
}

// The writer asks the disk to start writing its temporary file as it goes;
// that is only a hint. With every such request failing, swap writes the same
// archive and reports nothing: the final flush decides alone. The archive
// is larger than the steps in which the requests are made.
TEST(ArchiveFaults, AFailingWriteBackHintChangesNothing) {
  const std::string path = fixture::fixturePath("write_back.dat");
  const std::string out = fixture::fixturePath("write_back_out.dat");
  const std::string plainOut = fixture::fixturePath("write_back_plain.dat");
  const std::string record = fixture::fixturePath("write_back_calls");
  const std::string obj = WingNamed(fixture::fixturePath("write_back_mesh1.obj"), "mesh1");
  ASSERT_FALSE(obj.empty());
  ArchiveBytes a = ManyMeshes(2);
  a.other(0x31, 0, static_cast<std::uint32_t>(File::WRITE_BEHIND_STEP * 2 + 12345));
  a.writeTo(path);
  for (const char* command : {"swap ARCHIVE OBJ OUT", "swap ARCHIVE OBJ OUT --mesh 1"}) {
    SCOPED_TRACE(command);
    std::filesystem::remove(record);
    const ProgramResult plain = RunProgram(CommandArgs({MESHTOOL_PATH}, command, path, obj, plainOut));
    ASSERT_EQ(plain.status, 0) << plain.err;
    const ProgramResult r = RunProgram(CommandArgs(
        {"/usr/bin/env", "LD_PRELOAD=" FAILING_READS_LIBRARY, "FAILING_WRITE_BACK=" + record, MESHTOOL_PATH}, command,
        path, obj, out));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, plain.err);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(fixture::readFileBytes(out), fixture::readFileBytes(plainOut));
    EXPECT_TRUE(std::filesystem::exists(record));
  }
}
