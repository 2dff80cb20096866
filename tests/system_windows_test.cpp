// The Windows system calls under File, AtomicFileWriter, the text codec and
// the number texts (platform/system_windows.cpp), and meshtool's UTF-16
// arguments: what differs from Linux or exists only there. Built only for
// Windows and run under wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "meshswap/obj_reader.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/number_text.h"
#include "platform/text_codec.h"
#include "tests/support/direct_write.h"
#include "tests/support/expect_message.h"
#include "tests/support/run_program.h"

// Last, so that its macros cannot rename what the headers above declare.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // MinGW's C++ library defines it
#define NOMINMAX
#endif
#include <windows.h>

using fixture::ArchiveBytes;
using fixture::Bytes;

namespace {

std::string Utf8(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A fresh folder under the fixture folder (whose path fixturePath gives in
// the ANSI code page: ASCII here); its path in UTF-8.
std::string EmptyFolder(const std::string& name) {
  const std::string folder = fixture::fixturePath("folders") + "/" + name;
  std::filesystem::remove_all(PathOf(folder));
  std::filesystem::create_directories(PathOf(folder));
  return folder;
}

// The names in a folder as UTF-8, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder)))
    names.push_back(Utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// Through File, which takes UTF-8 paths (std::ifstream would take them in the
// ANSI code page).
Bytes ReadAll(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  Bytes bytes(static_cast<std::size_t>(std::max<std::int64_t>(file.Size(), 0)));
  file.ReadExact(0, bytes.data(), bytes.size());
  return bytes;
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  File file = File::Create(path);
  ASSERT_TRUE(file.Write(bytes.data(), bytes.size())) << path;
}

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(PathOf(path).c_str()); }

const std::string kSample = SAMPLES_DIR "/sample.dat";
const std::string kWingObj = TESTDATA_DIR "/obj/dialect/wing.obj";

}  // namespace

// ---- paths ------------------------------------------------------------------------

TEST(WindowsPaths, ChineseNamesReachTheSystemAndComeBackInMessages) {
  const std::string folder = EmptyFolder("模型");
  const std::string archive = folder + "/炮塔.dat";
  WriteAll(archive, ReadAll(kSample));
  EXPECT_TRUE(FileExists(archive));
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"炮塔.dat"});

  // meshtool reads its arguments as UTF-16, so the name survives whatever
  // the ANSI code page is.
  auto listed = RunProgram({MESHTOOL_PATH, "meshes", archive});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, RunProgram({MESHTOOL_PATH, "meshes", kSample}).out);

  const std::string obj = folder + "\\导出.obj";
  auto exported = RunProgram({MESHTOOL_PATH, "export", archive, obj});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err.substr(exported.err.size() - obj.size() - 1), obj + "\n");
  EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"导出.obj", "炮塔.dat"}));

  const std::string missing = folder + "/缺少.dat";
  auto refused = RunProgram({MESHTOOL_PATH, "chunks", missing});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "meshtool: Cannot open file " + missing + " (No such file or directory)\n");
}

TEST(WindowsPaths, TheTemporaryFileLiesBesideTheTargetWhateverTheSeparator) {
  const std::string folder = EmptyFolder("separators");
  for (const std::string& target : {folder + "\\back.obj", folder + "/forward.obj"}) {
    SCOPED_TRACE(target);
    AtomicFileWriter writer(target);
    const std::string name = target.substr(folder.size() + 1);
    EXPECT_EQ(writer.TemporaryPath().substr(0, folder.size() + 2 + name.size()),
              target.substr(0, folder.size() + 1) + "." + name);
  }
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{});
}

// ---- sharing and the atomic writer ------------------------------------------------

TEST(WindowsFiles, AnOpenArchiveCanBeWrittenRenamedAndDeletedByOthers) {
  const std::string folder = EmptyFolder("sharing");
  const std::string path = folder + "/open.dat";
  const std::string moved = folder + "/moved.dat";
  WriteAll(path, Bytes{'o', 'l', 'd'});
  File reader = File::Open(path, File::Mode::Read);
  ASSERT_TRUE(reader.IsOpen());

  File other = File::Open(path, File::Mode::ReadWrite);
  ASSERT_TRUE(other.IsOpen());
  ASSERT_TRUE(other.WriteAt(0, "new", 3));
  other.Close();
  EXPECT_TRUE(MoveFileExW(PathOf(path).c_str(), PathOf(moved).c_str(), 0));
  EXPECT_TRUE(DeleteFileW(PathOf(moved).c_str()));
  unsigned char seen[3];
  ASSERT_TRUE(reader.ReadExact(0, seen, 3));  // the open file is still there for its reader
  EXPECT_EQ(Bytes(seen, seen + 3), (Bytes{'n', 'e', 'w'}));
  reader.Close();
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{});
}

TEST(WindowsFiles, TheTemporaryFileIsHiddenAndGoneUnlessCommitted) {
  const std::string folder = EmptyFolder("hidden");
  const std::string target = folder + "/out.obj";
  {
    AtomicFileWriter writer(target);
    ASSERT_FALSE(writer.TemporaryPath().empty());  // Windows has no unnamed files
    const DWORD attributes = AttributesOf(writer.TemporaryPath());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    writer.Write("abc", 3);
  }
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{});

  // Committed: a new target is an ordinary file; an existing hidden one
  // stays hidden.
  for (bool hiddenTarget : {false, true}) {
    SCOPED_TRACE(hiddenTarget);
    if (hiddenTarget) {
      ASSERT_TRUE(SetFileAttributesW(PathOf(target).c_str(), FILE_ATTRIBUTE_HIDDEN));
    }
    AtomicFileWriter writer(target);
    writer.Write("abc", 3);
    writer.Commit();
    const DWORD attributes = AttributesOf(target);
    EXPECT_EQ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0, hiddenTarget);
    EXPECT_EQ(ReadAll(target), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"out.obj"});
  }
}

TEST(WindowsFiles, AFailedRenameSaysWhyInLinuxWords) {
  // A program that holds the target open keeps it from being replaced (even
  // when it shares deletion, unless Windows renames with POSIX semantics):
  // the writer reports it in the words Linux uses and leaves nothing behind.
  const std::string folder = EmptyFolder("locked");
  const std::string target = folder + "/locked.obj";
  WriteAll(target, Bytes{'o', 'l', 'd'});
  HANDLE lock = CreateFileW(PathOf(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  {
    AtomicFileWriter writer(target);
    writer.Write("new", 3);
    EXPECT_THROW_MSG(writer.Commit(), EWriteError, "Cannot write file " + target + " (Permission denied)");
  }
  CloseHandle(lock);
  EXPECT_EQ(ReadAll(target), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"locked.obj"});
}

TEST(WindowsFiles, AKilledRunLeavesNoTemporaryFile) {
  // A swap copies its source into the new file; a large source gives time
  // to kill it while it writes, at two points. (Killed in the instant between
  // creating the file and marking it, a run would leave it.)
  const std::string folder = EmptyFolder("killed");
  const std::string source = fixture::fixturePath("killed_source.dat");
  ArchiveBytes big;
  for (int i = 0; i < 8; ++i) big.other(0x30, 0, 8 << 20);
  fixture::writeFileBytes(source, big.bytes());
  const std::string output = folder + "/out.dat";
  for (std::uintmax_t killAt : {std::uintmax_t{1}, std::uintmax_t{32} << 20}) {
    SCOPED_TRACE(killAt);
    fixture::writeFileBytes(output, Bytes{'o', 'l', 'd'});
    const std::intptr_t process = StartProgram({MESHTOOL_PATH, "swap", source, kWingObj, output});
    bool killed = false;
    while (!killed && WaitForSingleObject(reinterpret_cast<HANDLE>(process), 0) == WAIT_TIMEOUT) {
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder), ignored)) {
        if (entry.path().filename() == "out.dat" || entry.file_size(ignored) < killAt) continue;
        KillProgram(process);
        killed = true;
        break;
      }
    }
    WaitProgram(process);
    ASSERT_TRUE(killed) << "the swap ended before it could be killed";
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"out.dat"});
    EXPECT_EQ(ReadAll(output), (Bytes{'o', 'l', 'd'}));
  }
}

TEST(WindowsFiles, TheObjReaderReadsANamedPipe) {
  const std::string text = "v 1 2 3\r\nv 4 5 6\r\nv 7 8 9\r\nvt 0 1\r\ns 3\r\nf 1/1 2/1 3/1\r\n";
  const std::string name = "\\\\.\\pipe\\zeph-mesh-tests-" + std::to_string(GetCurrentProcessId());
  HANDLE pipe = CreateNamedPipeW(PathOf(name).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  std::thread writer([&] {
    ConnectNamedPipe(pipe, nullptr);
    DWORD put = 0;
    WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    FlushFileBuffers(pipe);  // until the reader has it all
    CloseHandle(pipe);       // the end of the file for the reader
  });
  ObjTables piped, inMemory;
  try {
    ReadObjFile(name, piped);
  } catch (const Exception& e) {
    ADD_FAILURE() << e.Message();
    // Connect, so that the writer stops waiting.
    CloseHandle(CreateFileW(PathOf(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  }
  writer.join();
  ReadObjText(text, inMemory);
  EXPECT_EQ(piped.objFaceCount(), 1);
  EXPECT_EQ(piped.VertexTable, inMemory.VertexTable);
  EXPECT_EQ(piped.GroupTable, inMemory.GroupTable);
}

// ---- outputs that are no regular file ---------------------------------------------

// NUL and a named pipe take the bytes directly, in one stream: no file is
// made, and the pipe's reader gets every byte.
TEST(WindowsFiles, DevicesAndNamedPipesAreWrittenDirectly) {
  const std::string folder = EmptyFolder("direct");
  const std::string sourcePath = folder + "/source.bin";
  const DirectWriteSample sample;
  WriteAll(sourcePath, sample.source);

  const std::string pipe = "\\\\.\\pipe\\meshtool_test_" + std::to_string(GetCurrentProcessId());
  HANDLE server = CreateNamedPipeW(PathOf(pipe).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16,
                                   0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  Bytes got;
  std::thread reader([&] {
    if (!ConnectNamedPipe(server, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    unsigned char block[4096];
    DWORD n = 0;
    while (ReadFile(server, block, sizeof block, &n, nullptr) && n > 0) got.insert(got.end(), block, block + n);
  });
  for (const std::string& target : {std::string("NUL"), pipe}) {
    SCOPED_TRACE(target);
    DirectWriteSample::WriteInto(target, sourcePath);
  }
  reader.join();
  CloseHandle(server);
  EXPECT_EQ(got, sample.Expected());
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"source.bin"});
}

// A symbolic link as the output keeps the link and replaces the file it
// leads to. Making one needs a privilege (or developer mode) on Windows.
TEST(WindowsFiles, ALinkedTargetKeepsItsLink) {
  const std::string folder = EmptyFolder("linked");
  const std::string real = folder + "/real.obj", link = folder + "/link.obj";
  WriteAll(real, Bytes{'o', 'l', 'd'});
  if (!CreateSymbolicLinkW(PathOf(link).c_str(), L"real.obj", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    GTEST_SKIP() << "no symbolic link could be made here (error " << GetLastError() << ")";
  if ((AttributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || ReadAll(link) != Bytes{'o', 'l', 'd'})
    GTEST_SKIP() << "the link made here is not one that Windows would show (wine): attributes " << AttributesOf(link)
                 << ", " << ReadAll(link).size() << " bytes read through it";
  {
    AtomicFileWriter writer(link);
    writer.Write("new", 3);
    writer.Commit();
  }
  EXPECT_EQ(ReadAll(real), (Bytes{'n', 'e', 'w'}));
  // Still a link: what the file gets, the link shows.
  WriteAll(real, Bytes{'x'});
  EXPECT_EQ(ReadAll(link), Bytes{'x'});
  EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"link.obj", "real.obj"}));
}

// ---- code page 936 ----------------------------------------------------------------

// Code page 936 maps the user-defined areas to private-use characters and
// back, where glibc's GBK (the Linux build) refuses them; the rest of GBK
// converts as on Linux (text_codec_test.cpp).
TEST(WindowsGbk, UserDefinedAreasBecomePrivateUseCharacters) {
  struct Case {
    const char* gbk;
    const char* utf8;
  };
  const Case cases[] = {
      {"\xAA\xA1", "\xEE\x80\x80"},  // U+E000, the first
      {"\xF8\xA1", "\xEE\x88\xB4"},  // U+E234
      {"\xA1\x40", "\xEE\x93\x86"},  // U+E4C6
      {"\xD7\xFA", "\xEE\xA0\x90"},  // U+E810
      {"\xFE\xA0", "\xEE\xA1\xA4"},  // U+E864, the last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(GbkToUtf8(std::string("a") + c.gbk + "b"), std::string("a") + c.utf8 + "b");
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
  }
  // Characters without a GBK form become '?', never a look-alike.
  EXPECT_EQ(Utf8ToGbk("\xC3\x80 la carte"), "? la carte");  // not "A la carte"
  EXPECT_EQ(Utf8ToGbk("x\xC2\xB2"), "x?");                  // not "x2"
  EXPECT_EQ(Utf8ToGbk("caf\xC3\xA9"), "caf\xA8\xA6");       // GBK has the pinyin letters
}

// ---- the decimal separator ---------------------------------------------------------

namespace {

// Sets the user's decimal symbol for a test and puts the old one back.
class UserDecimalSymbol {
 public:
  explicit UserDecimalSymbol(const wchar_t* symbol) {
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_, 8);
    set_ = SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol) != 0;
  }
  ~UserDecimalSymbol() { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_); }
  bool Set() const { return set_; }

 private:
  wchar_t saved_[8] = L".";
  bool set_ = false;
};

}  // namespace

TEST(WindowsDecimalSeparator, ComesFromTheUsersRegionalSettings) {
  struct Case {
    const wchar_t* symbol;
    char separator;
  };
  const Case cases[] = {{L",", ','}, {L".", '.'}, {L"'", '\''}, {L"::", '.'}, {L"\u066B", '.'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.symbol[0]));
    UserDecimalSymbol symbol(c.symbol);
    ASSERT_TRUE(symbol.Set());
    EXPECT_EQ(DecimalSeparatorFromLocale(), c.separator);
  }
}

TEST(WindowsDecimalSeparator, MeshtoolKeepsFullStopsUnderACommaSymbol) {
  const std::string plain = RunProgram({MESHTOOL_PATH, "export", kSample, "-"}).out;
  UserDecimalSymbol comma(L",");
  ASSERT_TRUE(comma.Set());
  ASSERT_EQ(DecimalSeparatorFromLocale(), ',');
  auto r = RunProgram({MESHTOOL_PATH, "export", kSample, "-"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, plain);
  EXPECT_NE(r.out.find("v -5 0 0.100000001490116\r\n"), std::string::npos);
  auto placed = RunProgram({MESHTOOL_PATH, "placements", kSample});
  EXPECT_NE(placed.out.find("\t-1 -1 -1 2 2 2 0.5 0 0 0 0 0.5 0 0.5 0\n"), std::string::npos) << placed.out;
}

// A name that Windows keeps for a device opens the device, not a file of
// that name ("aux.obj" is the AUX device, "CON" the console): such an output
// is refused with what to do. NUL, the null device, is written on purpose;
// names that only begin like a device's are files.
TEST(WindowsFiles, DeviceNamesAreRefusedAsOutputs) {
  const std::string folder = EmptyFolder("devices");
  for (const char* name : {"aux.obj", "COM1.dat", "con", "Lpt9.txt", "prn .obj"}) {
    const std::string target = folder + "/" + name;
    SCOPED_TRACE(target);
    EXPECT_THROW_MSG(AtomicFileWriter{target}, EFileError,
                     "Cannot create file " + target + " (Windows keeps that name for a device: choose another name)");
  }
  // COM with a superscript digit, which GBK cannot show in the message.
  EXPECT_THROW(AtomicFileWriter{folder + "/com\xC2\xB9.dat"}, EFileError);
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{});
  for (const char* name : {"auxiliary.obj", "com10.dat", "con_hull.obj", "lpt.dat"}) {
    SCOPED_TRACE(name);
    AtomicFileWriter writer(folder + "/" + name);
    writer.Write("abc", 3);
    writer.Commit();
    EXPECT_EQ(ReadAll(folder + "/" + name), (Bytes{'a', 'b', 'c'}));
  }
  AtomicFileWriter null("NUL");
  EXPECT_TRUE(null.Direct());
  null.Write("abc", 3);
  null.Commit();
  // meshtool says the same.
  const ProgramResult r = RunProgram({MESHTOOL_PATH, "export", kSample, folder + "/aux.obj"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "meshtool: Cannot create file " + folder +
                       "/aux.obj (Windows keeps that name for a device: choose another name)\n");
}
