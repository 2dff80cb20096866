#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "platform/exceptions.h"
#include "tests/support/direct_write.h"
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

// Positions that lie alike within a page (the kernel's copy) and that do not
// (a copy through memory) give the same bytes.
TEST(File, CopiesRangesBetweenFiles) {
  const std::string from = fixture::fixturePath("copy_from.bin"), to = fixture::fixturePath("copy_to.bin");
  const Bytes data = fixture::patternBytes(200000, 8);
  fixture::writeFileBytes(from, data);
  struct Case {
    std::size_t lead;
    std::int64_t srcPos;
  };
  const Case cases[] = {{3, 1000}, {1000, 1000 + File::COPY_PAGE_SIZE}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lead);
    File source = File::Open(from, File::Mode::Read);
    File out = File::Create(to);
    const Bytes lead(c.lead, 7);
    ASSERT_TRUE(out.Write(lead.data(), lead.size()));
    ASSERT_TRUE(out.CopyFrom(source, c.srcPos, 150000));
    EXPECT_EQ(out.WritePosition(), static_cast<std::int64_t>(c.lead) + 150000);
    EXPECT_FALSE(out.CopyFrom(source, 199990, 20));  // runs past the source's end
    out.Close();
    Bytes expected = lead;
    expected.insert(expected.end(), data.begin() + c.srcPos, data.begin() + c.srcPos + 150000);
    const Bytes got = fixture::readFileBytes(to);
    ASSERT_GE(got.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
  }
}

// The names in a folder, sorted (a hidden temporary file comes first).
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::u8string name = entry.path().filename().u8string();  // UTF-8 on Windows too
    names.emplace_back(name.begin(), name.end());
  }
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

TEST(File, OutputReplacesOnlyTheSameRegularFile) {
  const std::string a = fixture::fixturePath("replaces_a.dat"), other = fixture::fixturePath("replaces_b.dat");
  const std::string link = fixture::fixturePath("replaces_link.dat");
  fixture::writeFileBytes(a, Bytes{1});
  fixture::writeFileBytes(other, Bytes{1});
  LinkOtherName(a, link);
#ifdef _WIN32
  const std::string device = "NUL";
#else
  const std::string device = "/dev/null";
#endif
  struct Case {
    std::string output, input;
    bool replaces;
  };
  const Case cases[] = {
      {a, a, true},
      {link, a, true},
      {a, link, true},
      {fixture::fixturePath("./replaces_a.dat"), a, true},
      {other, a, false},
      {fixture::fixturePath("replaces_absent.dat"), a, false},
      // A device is written into, and reading it does not change by that.
      {device, device, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " / " + c.input);
    EXPECT_EQ(OutputReplaces(c.output, c.input), c.replaces);
  }
}

// A target name at the folder's limit: the temporary file's name is cut
// short, a whole character at a time, so that it fits there too.
TEST(AtomicFileWriter, NamesUpToTheFoldersLimitWork) {
  const std::string folder = fixture::fixturePath("atomic_long");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  std::vector<std::string> names;
  for (std::size_t length : {238, 246, 255}) names.push_back(std::string(length - 4, 'n') + ".obj");
  // Under wine the host's 255 bytes, not Windows' 255 UTF-16 units, bound
  // a name: a Chinese name of 78 characters or more fits there, its
  // temporary name cut by units does not, and is cut further.
  for (std::size_t characters : {78, 79, 80, 83, 85}) {
    std::string name;
    for (std::size_t i = 0; i < characters; ++i) name += "\xE4\xB8\x89";  // 三, three bytes
    names.push_back(name);
  }
  using Temporary = AtomicFileWriter::Temporary;
  for (Temporary kind : {Temporary::UnnamedWherePossible, Temporary::Named}) {
    for (const std::string& name : names) {
      SCOPED_TRACE(std::to_string(name.size()) + " bytes, " + (kind == Temporary::Named ? "named" : "unnamed"));
      const std::string target = folder + "/" + name;
      {
        AtomicFileWriter writer(target, kind);
        writer.Write("new", 3);
        if (kind == Temporary::Named) {
          const std::string temporary = writer.TemporaryPath().substr(folder.size() + 1);
          const std::string suffix = ".123456789abc.tmp";
          ASSERT_GT(temporary.size(), 1 + suffix.size());
          EXPECT_LE(temporary.size(), 255u);
          EXPECT_EQ(temporary[0], '.');
          EXPECT_TRUE(IsAtomicTemporaryName(temporary, name));
          // What is left of the name is its start, ending at a character's end.
          const std::string kept = temporary.substr(1, temporary.size() - 1 - suffix.size());
          EXPECT_EQ(name.compare(0, kept.size(), kept), 0);
          if (kept.size() < name.size()) {
            EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80);
          }
        }
        writer.Commit();
      }
      EXPECT_EQ(fixture::readFileBytes(target), (Bytes{'n', 'e', 'w'}));
      EXPECT_EQ(NamesIn(folder), std::vector<std::string>{name});
      std::filesystem::remove(fixture::pathOf(target));
    }
  }
}

// Names that the writer's own temporaries have, and near misses, which a run
// cleaning up leftovers must leave alone.
TEST(AtomicFileWriter, KnowsItsTemporariesByName) {
  struct Case {
    const char* name;
    const char* target;
    bool temporary;
  };
  const Case cases[] = {
      {".a.obj.0123456789ab.tmp", "a.obj", true},
      {".a.obj.0123456789ab.tmp", "", true},
      {".a.o.0123456789ab.tmp", "a.obj", true},  // cut short at the folder's limit
      {".a.obj.0123456789ab.tmp", "b.obj", false},
      {".a.obj.0123456789AB.tmp", "a.obj", false},
      {".a.obj.0123456789a.tmp", "a.obj", false},
      {"a.obj.0123456789ab.tmp", "a.obj", false},
      {".a.obj.0123456789ab.tmp2", "a.obj", false},
      {"..0123456789ab.tmp", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " for " + c.target);
    EXPECT_EQ(IsAtomicTemporaryName(c.name, c.target), c.temporary);
  }
}

#ifndef _WIN32

namespace {

// A fresh, empty folder in the fixture folder.
std::string FreshFolder(const std::string& name) {
  const std::string folder = fixture::fixturePath(name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::vector<std::string> AllNamesUnder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(entry.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A target that is a symbolic link keeps it: the file at the end of the chain
// is replaced (or, at the end of a link to nothing, created).
TEST(AtomicFileWriter, ALinkedTargetKeepsItsLinks) {
  struct Link {
    std::string name, pointsTo;  // names in the case's folder; an absolute pointsTo starts with '/'
  };
  struct Case {
    const char* what;
    std::vector<Link> links;  // the first is the target
    std::string written;      // the file the bytes reach
  };
  const Case cases[] = {
      {"a relative link", {{"out.obj", "real/a.obj"}}, "real/a.obj"},
      {"a chain, absolute then relative", {{"out.obj", "/mid.obj"}, {"mid.obj", "real/a.obj"}}, "real/a.obj"},
      {"a relative link read from its own folder", {{"real/up.obj", "../top.obj"}}, "top.obj"},
      {"a link to nothing", {{"out.obj", "real/new.obj"}}, "real/new.obj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = FreshFolder("atomic_links");
    std::filesystem::create_directory(folder + "/real");
    fixture::writeFileBytes(folder + "/real/a.obj", Bytes{'o', 'l', 'd'});
    fixture::writeFileBytes(folder + "/top.obj", Bytes{'o', 'l', 'd'});
    for (const Link& link : c.links)
      std::filesystem::create_symlink(link.pointsTo[0] == '/' ? folder + link.pointsTo : link.pointsTo,
                                      folder + "/" + link.name);
    std::vector<std::string> before = AllNamesUnder(folder);
    {
      AtomicFileWriter writer(folder + "/" + c.links[0].name);
      writer.Write("new", 3);
      writer.Commit();
    }
    EXPECT_EQ(fixture::readFileBytes(folder + "/" + c.written), (Bytes{'n', 'e', 'w'}));
    for (const Link& link : c.links) EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + link.name)) << link.name;
    if (std::find(before.begin(), before.end(), c.written) == before.end()) before.push_back(c.written);
    std::sort(before.begin(), before.end());
    EXPECT_EQ(AllNamesUnder(folder), before);  // no temporary file left, nothing else made
  }
  const std::string folder = FreshFolder("atomic_links");
  std::filesystem::create_symlink("b.obj", folder + "/a.obj");
  std::filesystem::create_symlink("a.obj", folder + "/b.obj");
  EXPECT_THROW_MSG(AtomicFileWriter(folder + "/a.obj"), EFCreateError, "Cannot create file " + folder + "/a.obj");
}

// A device, FIFO or socket takes the bytes in one stream, from Write,
// WriteZeros and CopyFrom alike, and stays what it is; a reader that leaves
// makes a write fail, without a signal ending the program.
TEST(AtomicFileWriter, WritesIntoStreamsDirectly) {
  const std::string folder = FreshFolder("atomic_streams");
  const std::string sourcePath = folder + "/source.bin";
  const DirectWriteSample sample;
  fixture::writeFileBytes(sourcePath, sample.source);
  const Bytes expected = sample.Expected();

  // Reads everything from fd until the writer closes it.
  auto readAll = [](int fd) {
    Bytes got;
    unsigned char block[4096];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) got.insert(got.end(), block, block + n);
    ::close(fd);
    return got;
  };
  const std::string fifo = folder + "/fifo", socketPath = folder + "/socket", link = folder + "/to_fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("fifo", link);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);

  struct Case {
    std::string target;
    std::function<int()> openReader;  // the reading end, opened while the writer opens its own
  };
  const Case cases[] = {
      {fifo, [&] { return ::open(fifo.c_str(), O_RDONLY); }},
      {link, [&] { return ::open(fifo.c_str(), O_RDONLY); }},
      {socketPath, [&] { return ::accept(listener, nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Bytes got;
    std::thread reader([&] { got = readAll(c.openReader()); });
    DirectWriteSample::WriteInto(c.target, sourcePath);
    reader.join();
    EXPECT_EQ(got, expected);
  }
  struct stat st;
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  ::close(listener);

  // A reader that leaves at once: the write fails with EPIPE.
  std::thread leaver([&] { ::close(::open(fifo.c_str(), O_RDONLY)); });
  {
    AtomicFileWriter writer(fifo);
    leaver.join();
    const Bytes block(1 << 20, 7);
    EXPECT_THROW_MSG(writer.Write(block.data(), block.size()), EWriteError,
                     "Cannot write file " + fifo + " (" + std::strerror(EPIPE) + ")");
  }

  // A device node (here one like /dev/null, made where only this test uses
  // it) stays a device; only root may make one.
  const std::string device = folder + "/null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    AtomicFileWriter writer(device);
    EXPECT_TRUE(writer.Direct());
    writer.Write("abc", 3);
    writer.Commit();
    ASSERT_EQ(::stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

#endif

// A target marked read-only (no write permission; on Windows the read-only
// attribute) is kept: a rename could replace it, but the user said not to.
TEST(AtomicFileWriter, AReadOnlyTargetIsKept) {
  const std::string folder = fixture::fixturePath("read_only");
  std::filesystem::create_directories(folder);
  const std::string target = folder + "/kept.obj";
  fixture::writeFileBytes(target, Bytes{'o', 'l', 'd'});
  namespace fs = std::filesystem;
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_THROW_MSG(AtomicFileWriter{target}, EFileError,
                   "Cannot create file " + target + " (it is read-only: it is kept as it is)");
  EXPECT_EQ(fixture::readFileBytes(target), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"kept.obj"});
  // Writable again, it is replaced.
  fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
  AtomicFileWriter writer(target);
  writer.Write("new", 3);
  writer.Commit();
  EXPECT_EQ(fixture::readFileBytes(target), (Bytes{'n', 'e', 'w'}));
}
