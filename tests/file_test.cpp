#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "platform/exceptions.h"
#include "tests/support/expect_message.h"
#include "tests/support/other_name.h"

using fixture::Bytes;

TEST(File, ReadsAcrossTheBufferAndReportsShortReads) {
  const std::string path = fixture::fixturePath("file_read.bin");
  const Bytes data = fixture::patternBytes(3 * File::BUFFER_SIZE + 17, 5);
  fixture::writeFileBytes(path, data);
  File file = File::Open(path, File::Mode::Read);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Size(), static_cast<std::int64_t>(data.size()));
  // Small reads that straddle buffer refills, and one large read.
  for (std::int64_t pos : {std::int64_t{0}, std::int64_t{File::BUFFER_SIZE} - 3, std::int64_t{5},
                           std::int64_t{2 * File::BUFFER_SIZE + 1}}) {
    unsigned char b[12];
    ASSERT_TRUE(file.ReadExact(pos, b, sizeof b));
    EXPECT_TRUE(std::equal(b, b + 12, data.begin() + pos)) << pos;
  }
  Bytes all(data.size());
  EXPECT_TRUE(file.ReadExact(0, all.data(), all.size()));
  EXPECT_EQ(all, data);
  unsigned char tail[8];
  EXPECT_EQ(file.ReadAt(static_cast<std::int64_t>(data.size()) - 3, tail, 8), 3u);
  EXPECT_EQ(tail[3], 0);  // what was not read is zero
  EXPECT_EQ(file.ReadAt(-1, tail, 8), 0u);
}

TEST(File, WriteThroughTheSameFileIsSeenByLaterReads) {
  const std::string path = fixture::fixturePath("file_write.bin");
  fixture::writeFileBytes(path, Bytes(64, 0));
  File file = File::Open(path, File::Mode::ReadWrite);
  unsigned char b[4];
  file.ReadExact(0, b, 4);  // fills the buffer
  const unsigned char v[4] = {1, 2, 3, 4};
  ASSERT_TRUE(file.WriteAt(2, v, 4));
  ASSERT_TRUE(file.ReadExact(0, b, 4));
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(b[3], 2);
}

TEST(File, ReadOnlyFileRefusesWrites) {
  const std::string path = fixture::fixturePath("file_ro.bin");
  fixture::writeFileBytes(path, Bytes(8, 0));
  File file = File::Open(path, File::Mode::Read);
  const unsigned char v[1] = {9};
  EXPECT_FALSE(file.WriteAt(0, v, 1));
  EXPECT_FALSE(File::Open(fixture::fixturePath("nothing_here"), File::Mode::Read).IsOpen());
  EXPECT_FALSE(File::Open(fixture::fixturePath(""), File::Mode::Read).IsOpen());  // a folder
}

TEST(File, CopiesRangesBetweenFiles) {
  const std::string from = fixture::fixturePath("copy_from.bin"), to = fixture::fixturePath("copy_to.bin");
  const Bytes data = fixture::patternBytes(200000, 8);
  fixture::writeFileBytes(from, data);
  File source = File::Open(from, File::Mode::Read);
  File out = File::Create(to);
  const unsigned char lead[3] = {7, 7, 7};
  ASSERT_TRUE(out.Write(lead, 3));
  ASSERT_TRUE(out.CopyFrom(source, 1000, 150000));
  EXPECT_EQ(out.WritePosition(), 150003);
  EXPECT_FALSE(out.CopyFrom(source, 199990, 20));  // runs past the source's end
  out.Close();
  Bytes expected(lead, lead + 3);
  expected.insert(expected.end(), data.begin() + 1000, data.begin() + 151000);
  const Bytes got = fixture::readFileBytes(to);
  ASSERT_GE(got.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
}

// The names in a folder, sorted (a hidden temporary file comes first).
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFileWriter, TargetChangesOnlyOnCommit) {
  using Temporary = AtomicFileWriter::Temporary;
  for (Temporary kind : {Temporary::UnnamedWherePossible, Temporary::Named}) {
    const std::string folder = fixture::fixturePath(kind == Temporary::Named ? "atomic_named" : "atomic_unnamed");
    SCOPED_TRACE(folder);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    const std::string target = folder + "/atomic.txt";
    fixture::writeFileBytes(target, Bytes{'o', 'l', 'd'});
#ifndef _WIN32
    ::chmod(target.c_str(), 0640);
#endif
    {
      AtomicFileWriter writer(target, kind);
      writer.Write("new", 3);
      EXPECT_EQ(fixture::readFileBytes(target), (Bytes{'o', 'l', 'd'}));
      // Unnamed where the filesystem has such files; else hidden, named after the target.
      const std::vector<std::string> names = NamesIn(folder);
      if (kind == Temporary::Named) {
        EXPECT_FALSE(writer.TemporaryPath().empty());
      }
      if (writer.TemporaryPath().empty()) {
        EXPECT_EQ(names, std::vector<std::string>{"atomic.txt"});
      } else {
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(folder + "/" + names[0], writer.TemporaryPath());
        EXPECT_EQ(names[0].rfind(".atomic.txt.", 0), 0u);
        EXPECT_EQ(names[0].size(), std::string(".atomic.txt.123456789abc.tmp").size());
        EXPECT_EQ(names[0].substr(names[0].size() - 4), ".tmp");
      }
    }  // abandoned: the target is untouched and the temporary file gone
    EXPECT_EQ(fixture::readFileBytes(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"atomic.txt"});
    {
      AtomicFileWriter writer(target, kind);
      writer.Write("new", 3);
      writer.Commit();
    }
    EXPECT_EQ(fixture::readFileBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"atomic.txt"});
#ifndef _WIN32
    // Windows has attributes instead (system_windows_test.cpp).
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif

    const std::string missing = fixture::fixturePath("missing_folder/out.obj");
    EXPECT_THROW_MSG(AtomicFileWriter(missing, kind), EFCreateError, "Cannot create file " + missing);
  }
}

TEST(File, SameFileSeesThroughLinks) {
  const std::string a = fixture::fixturePath("same_a.dat"), link = fixture::fixturePath("same_link.dat");
  fixture::writeFileBytes(a, Bytes{1});
  LinkOtherName(a, link);
  EXPECT_TRUE(SameFile(a, link));
  EXPECT_TRUE(SameFile(a, fixture::fixturePath("./same_a.dat")));
  EXPECT_FALSE(SameFile(a, fixture::fixturePath("file_read.bin")));
  EXPECT_FALSE(SameFile(a, fixture::fixturePath("absent.dat")));
}
