// The OBJ reader on a FIFO (POSIX only): it reads in order, so a pipe is
// read as a file is.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fixtures/archive_bytes.h"
#include "meshswap/obj_reader.h"

TEST(ObjReader, ReadsAPipeAsItReadsAFile) {
  const std::string text = "v 1 2 3\r\nv 4 5 6\r\nv 7 8 9\r\nvt 0 1\r\ns 3\r\nf 1/1 2/1 3/1\r\n";
  const std::string fifo = fixture::fixturePath("piped.obj");
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { fixture::writeFileBytes(fifo, fixture::Bytes(text.begin(), text.end())); });
  ObjTables piped, inMemory;
  ReadObjFile(fifo, piped);
  writer.join();
  ReadObjText(text, inMemory);
  EXPECT_EQ(piped.objFaceCount(), 1);
  EXPECT_EQ(piped.VertexTable, inMemory.VertexTable);
  EXPECT_EQ(piped.NormalTable, inMemory.NormalTable);
  EXPECT_EQ(piped.GroupTable, inMemory.GroupTable);
}

// A byte-order mark that reaches the reader one byte at a time is still
// passed over: the writer pauses after each of its bytes.
TEST(ObjReader, SkipsAByteOrderMarkThatArrivesInPieces) {
  const std::string text = "v 1 2 3\nv 4 5 6\nv 7 8 9\nvt 0 1\nf 1/1 2/1 3/1\n";
  const std::string fifo = fixture::fixturePath("piped_bom.obj");
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (char byte : std::string("\xEF\xBB\xBF")) {
      if (::write(fd, &byte, 1) != 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE() << "write";
    ::close(fd);
  });
  ObjTables piped, inMemory;
  ReadObjFile(fifo, piped);
  writer.join();
  ReadObjText(text, inMemory);
  ASSERT_EQ(piped.objVertexCount(), 3);
  EXPECT_EQ(piped.VertexTable, inMemory.VertexTable);
  EXPECT_EQ(piped.FaceTable[0].vertexIndex, inMemory.FaceTable[0].vertexIndex);
}
