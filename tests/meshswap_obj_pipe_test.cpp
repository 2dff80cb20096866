// The OBJ reader on a FIFO (POSIX only): it reads in order, so a pipe is
// read as a file is.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
