// Files far beyond what the tools handle: an archive whose chunk or mesh
// claims gigabytes, an OBJ file of a hundred million faces. meshtool refuses
// or passes over them at once, with a clear message and the memory of an
// ordinary run, instead of attempting them. The OBJ files are never made:
// a thread writes them into a pipe and stops when meshtool stops reading.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/byte_order.h"
#include "fixtures/archive_bytes.h"
#include "tests/support/run_program.h"

using fixture::ArchiveBytes;
using fixture::Bytes;

namespace {

const std::string kWingObj = TESTDATA_DIR "/obj/dialect/wing.obj";
// Room above an ordinary run's peak memory for what a refusal may use; far
// below what attempting any of these files would take.
constexpr long kMemoryRoomKb = 64 * 1024;

// meshtool's peak memory on the bundled sample.
long OrdinaryPeakKb() {
  static const long peak = [] {
    const std::string out = fixture::fixturePath("limits_ordinary.dat");
    return RunProgram({MESHTOOL_PATH, "swap", SAMPLES_DIR "/sample.dat", kWingObj, out}).peakMemoryKb;
  }();
  return peak;
}

// A geometry body that claims `vertices` vertices and holds 40 more bytes.
Bytes ClaimingBody(std::uint32_t vertices) {
  Bytes body = fixture::patternBytes(9, 3);
  fixture::appendU32(body, vertices);
  const Bytes rest = fixture::patternBytes(40, 4);
  body.insert(body.end(), rest.begin(), rest.end());
  return body;
}

// One mesh in the order both scans accept, its geometry chunk given.
ArchiveBytes OneMesh(const Bytes& geometry, std::uint32_t claimedLength) {
  ArchiveBytes a;
  a.placement(66, {1, 2, 3, 4, 5, 6}).chunkClaiming(1, 101, claimedLength, geometry);
  return a;
}

}  // namespace

TEST(Limits, ArchivesClaimingGigabytesAreRefusedOrPassedOverAtOnce) {
  const Bytes mesh = ClaimingBody(0xFFFFFFFF);
  const std::uint32_t length = static_cast<std::uint32_t>(mesh.size());
  const std::string place = "place ARCHIVE 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";
  // A second geometry chunk claiming 2^32 - 1 vertices: the one swap zeroes.
  const Bytes laterMesh =
      OneMesh(mesh, length).matrix({1, 0, 0, 0, 1, 0, 0, 0, 1}).placement(90, {}).name("big").geometry(mesh).bytes();
  struct Case {
    const char* label;
    Bytes archive;
    std::string command;  // ARCHIVE, OBJ and OUT stand for those paths
    int status;
    std::string err;  // the start of standard error
  };
  const std::string path = fixture::fixturePath("limits_claiming.dat");
  const std::string out = fixture::fixturePath("limits_claiming_out");
  // Every command but swap reads such a file, and says it may be no archive.
  const std::string warning = "meshtool: warning: chunk 2 at offset 78 runs past the end of the file: " + path +
                              " may not be a model archive\n";
  const Case cases[] = {
      // A chunk claiming 4 GiB - 1 bytes is the last one the walk visits.
      {"4 GiB chunk, chunks", OneMesh(mesh, 0xFFFFFFFF).bytes(), "chunks ARCHIVE", 0, warning},
      {"4 GiB chunk, meshes", OneMesh(mesh, 0xFFFFFFFF).bytes(), "meshes ARCHIVE", 0, warning},
      {"4 GiB chunk, export", OneMesh(mesh, 0xFFFFFFFF).bytes(), "export ARCHIVE OUT", 0,
       warning + "0 meshes, 0 vertices, 0 faces, 0 bytes: nothing written"},
      {"4 GiB chunk, placements", OneMesh(mesh, 0xFFFFFFFF).bytes(), "placements ARCHIVE", 0, warning},
      {"4 GiB chunk, place", OneMesh(mesh, 0xFFFFFFFF).bytes(), place, 1,
       warning + "meshtool: No mesh 0: the archive " + path + " lists no meshes"},
      {"4 GiB chunk, swap", OneMesh(mesh, 0xFFFFFFFF).bytes(), "swap ARCHIVE OBJ OUT", 1,
       "meshtool: Chunk 2 at offset 78 runs past the end of the archive "},
      // A mesh of 2^32 - 1 vertices in a chunk of 53 bytes.
      {"4G vertices, inspect", laterMesh, "inspect ARCHIVE 0", 0, ""},
      {"4G vertices, export", laterMesh, "export ARCHIVE OUT", 1,
       "meshtool: The geometry of mesh 'big' runs past the end of its chunk or the file"},
      {"4G vertices, swap", laterMesh, "swap ARCHIVE OBJ OUT", 1,
       "meshtool: Chunk 6 at offset 345: a geometry chunk of length 53 cannot hold 4294967295 vertices"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fixture::writeFileBytes(path, c.archive);
    std::filesystem::remove(out);
    const ProgramResult r = RunProgram(CommandArgs({MESHTOOL_PATH}, c.command, path, kWingObj, out));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(fixture::readFileBytes(path), c.archive);
    EXPECT_LT(r.peakMemoryKb, OrdinaryPeakKb() + kMemoryRoomKb);
  }
}

TEST(Limits, HugeObjFilesAreRefusedAfterTheirLimitIsPassed) {
  constexpr std::int64_t HUNDRED_MILLION = 100000000;
  struct Case {
    const char* label;
    std::string head;     // written once
    std::string repeated; // then written a hundred million times
    std::string err;
  };
  const Case cases[] = {
      {"faces", "v 0 0 0\nvt 0 0\n", "f 1/1 1/1 1/1\n",
       "meshtool: Line 21848 of the OBJ file: more than 21845 triangles; one mesh holds at most that many (3 "
       "vertices each, numbered in 16 bits): reduce the model and export it again\n"},
      {"one polygon", "v 0 0 0\nvt 0 0\nf", " 1/1",
       "meshtool: Line 3 of the OBJ file is longer than 4194304 bytes; OBJ files have short lines: is this the OBJ "
       "file that the modelling program wrote?\n"},
      {"vertices", "", "v 1 2 3\n",
       "meshtool: Line 1048577 of the OBJ file: more than 1048576 vertices; that is far beyond what one mesh can "
       "use: reduce the model and export it again\n"},
      {"normals", "", "vn 0 0 1\n",
       "meshtool: Line 1048577 of the OBJ file: more than 1048576 normals; that is far beyond what one mesh can "
       "use: reduce the model and export it again\n"},
      {"texture coordinates", "", "vt 0.5 0.5\n",
       "meshtool: Line 65537 of the OBJ file: more than 65536 texture coordinates; one mesh holds at most that "
       "many: reduce the model or its UV seams and export it again\n"},
  };
  // The writer learns that meshtool has stopped reading from a failed write.
  auto savedPipeSignal = std::signal(SIGPIPE, SIG_IGN);
  const std::string fifo = fixture::fixturePath("limits_huge.obj");
  const std::string folder = fixture::fixturePath("limits_huge_out");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::int64_t written = 0;
    std::thread writer([&] {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      std::string block;
      const std::int64_t perBlock = std::max<std::int64_t>(1, 65536 / static_cast<std::int64_t>(c.repeated.size()));
      for (std::int64_t i = 0; i < perBlock; ++i) block += c.repeated;
      bool open = ::write(fd, c.head.data(), c.head.size()) == static_cast<ssize_t>(c.head.size());
      for (std::int64_t sent = 0; open && sent < HUNDRED_MILLION; sent += perBlock) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        open = n > 0;
        if (open) written += n;
      }
      ::close(fd);
    });
    const ProgramResult r = RunProgram({MESHTOOL_PATH, "swap", SAMPLES_DIR "/sample.dat", fifo, folder + "/out.dat"});
    // Should meshtool never have opened the pipe, let the writer's open return.
    const int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (unblock >= 0) ::close(unblock);
    writer.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    // Read up to the limit and a pipe's worth more, not the hundreds of megabytes offered.
    EXPECT_LT(written, 32 << 20);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_LT(r.peakMemoryKb, OrdinaryPeakKb() + kMemoryRoomKb);
  }
  std::signal(SIGPIPE, savedPipeSignal);
}

// The export streams each block of a mesh from the file in pieces: one mesh
// of four million faces and a million vertices (an archive of 71 MB, sparse
// on disk) is exported with the memory of an ordinary run, where holding
// its tables would take some 200 MB. The text goes to standard output, which
// StartProgram puts on /dev/null.
TEST(Limits, ExportMemoryDoesNotGrowWithAMesh) {
  constexpr std::int64_t VERTICES = 1 << 20, FACES = 4000000, UVS = 1 << 16;
  const std::string path = fixture::fixturePath("limits_big_mesh.dat");
  const std::int64_t bodyLength = 9 + 4 + 12 * VERTICES + 4 + 13 * FACES + 4 + 8 * UVS + 4 + 12 * VERTICES;
  const Bytes before = ArchiveBytes().placement(66, {1, 2, 3, 4, 5, 6}).bytes();
  const Bytes after = ArchiveBytes().placement(90, {}).name("big").bytes();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Everything but the counts, the tag and the chunks around is zeros,
    // left as holes: the faces are "f 1/1/1 1/1/1 1/1/1" in smoothing group 1.
    const auto put = [&](std::int64_t at, const Bytes& bytes) {
      out.seekp(at);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const auto u32 = [](std::uint32_t value) {
      Bytes bytes;
      fixture::appendU32(bytes, value);
      return bytes;
    };
    put(0, before);
    std::int64_t at = static_cast<std::int64_t>(before.size());
    Bytes header = u32(1);
    for (std::uint32_t word : {101u, static_cast<std::uint32_t>(bodyLength)}) fixture::appendU32(header, word);
    put(at, header);
    at += 12 + 9;
    put(at, u32(VERTICES));
    at += 4 + 12 * VERTICES;
    put(at, u32(FACES));
    at += 4 + 13 * FACES;
    put(at, u32(UVS));
    at += 4 + 8 * UVS;
    put(at, u32(archive::NORM_TAG));
    put(static_cast<std::int64_t>(before.size()) + 12 + bodyLength, after);
  }
  const ProgramResult r = WaitProgram(StartProgram({MESHTOOL_PATH, "export", path, "-"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(r.peakMemoryKb, OrdinaryPeakKb() + 32 * 1024);
  std::filesystem::remove(path);
}
