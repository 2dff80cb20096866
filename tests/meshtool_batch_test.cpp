// meshtool export of many archives and folders: the outputs, the lines and
// lists on standard error, the exit status, and what a stopped or killed
// batch leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "fixtures/archive_bytes.h"
#include "meshpull/export_obj.h"
#include "platform/file.h"
#include "tests/support/run_program.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

const std::string kSample = SAMPLES_DIR "/sample.dat";

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// What the single export writes for the archive.
Bytes SingleExport(const std::string& archive) {
  const std::string out = fixture::fixturePath("single.obj");
  File file = File::Open(archive, File::Mode::Read);
  ExportObjToFile(archive, ScanArchive(file).meshes, false, out);
  return fixture::readFileBytes(out);
}

void Write(const std::string& path, const Bytes& bytes) {
  fs::create_directories(fixture::pathOf(path).parent_path());
  fixture::writeFileBytes(path, bytes);
}

// Every file below root, as "relative path" (folders left out), sorted.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(fixture::pathOf(root)))
    if (entry.is_regular_file()) {
      const std::u8string name = fs::relative(entry.path(), fixture::pathOf(root)).generic_u8string();
      names.emplace_back(name.begin(), name.end());
    }
  std::sort(names.begin(), names.end());
  return names;
}

// A tree of archives: three to export (one with a Chinese name), one whose
// output is there already, a text file, an archive cut short, and (POSIX) a
// link back up the tree.
struct Tree {
  std::string root, in, out;
  Bytes sample = fixture::readFileBytes(kSample);

  explicit Tree(const std::string& name) : root(fixture::fixturePath(name)) {
    in = root + "/in";
    out = root + "/out";
    fs::remove_all(fixture::pathOf(root));
    Write(in + "/a.dat", sample);
    Write(in + "/readme.txt", Text("not an archive\n"));
    Write(in + "/sub/b.dat", sample);
    Write(in + "/sub/cut.dat", Bytes(sample.begin(), sample.begin() + 3000));
    Write(in + "/模型/炮塔.dat", sample);
    Write(in + "/sub/old.dat", sample);
    Write(out + "/sub/old.dat.obj", Text("old"));
#ifndef _WIN32
    fs::create_directory_symlink("..", fixture::pathOf(in + "/sub/loop"));
#endif
  }
};

}  // namespace

TEST(MeshtoolBatch, ExportsAFolderTreeAndSaysWhatItSkipped) {
  Tree tree("batch_tree");
  const Bytes expected = SingleExport(kSample);
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    fs::remove(fixture::pathOf(tree.out + "/a.dat.obj"));
    fs::remove_all(fixture::pathOf(tree.out + "/模型"));
    fs::remove(fixture::pathOf(tree.out + "/sub/b.dat.obj"));
    const ProgramResult r = RunProgram({MESHTOOL_PATH, "export", tree.in, "-o", tree.out, "--recursive", "--jobs", jobs});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(FilesBelow(tree.out),
              (std::vector<std::string>{"a.dat.obj", "sub/b.dat.obj", "sub/old.dat.obj", "模型/炮塔.dat.obj"}));
    for (const char* name : {"/a.dat.obj", "/sub/b.dat.obj", "/模型/炮塔.dat.obj"})
      EXPECT_EQ(fixture::readFileBytes(tree.out + name), expected) << name;
    EXPECT_EQ(fixture::readFileBytes(tree.out + "/sub/old.dat.obj"), Text("old"));
    const std::string wrote = "4 meshes, 23 vertices, 9 faces, " + std::to_string(expected.size()) + " bytes written to ";
    std::string err = "[1/6] " + tree.in + "/a.dat: " + wrote + tree.out + "/a.dat.obj\n" +
                      "[3/6] " + tree.in + "/sub/b.dat: " + wrote + tree.out + "/sub/b.dat.obj\n" +
                      "[5/6] " + tree.in + "/sub/old.dat: skipped: " + tree.out + "/sub/old.dat.obj is there (--force replaces it)\n" +
                      "[6/6] " + tree.in + "/模型/炮塔.dat: " + wrote + tree.out + "/模型/炮塔.dat.obj\n" +
                      "6 file(s): 3 exported, 3 skipped (2 not model archives, 0 without meshes, 1 with an output "
                      "already there), 0 failed";
#ifndef _WIN32
    err += "; 1 folder link(s) passed over (a loop, or a folder seen before)";
#endif
    EXPECT_EQ(r.err, err + "\n");
  }
  // --force replaces the output that was there.
  const ProgramResult r = RunProgram({MESHTOOL_PATH, "export", tree.in + "/sub/old.dat", "-o", tree.out + "/sub", "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fixture::readFileBytes(tree.out + "/sub/old.dat.obj"), expected);
}

// Which forms of the command are a batch, and where each puts its outputs.
TEST(MeshtoolBatch, OperandsChooseTheBatchAndWhereOutputsGo) {
  struct Case {
    const char* line;  // meshtool's arguments; IN stands for the tree's input folder, OUT for its output folder
    std::vector<std::string> outputsInIn, outputsInOut;
  };
  const Case cases[] = {
      // a folder alone: its own archives beside themselves, no subfolder
      {"export IN", {"a.dat.obj"}, {}},
      {"export IN --recursive", {"a.dat.obj", "sub/b.dat.obj", "sub/old.dat.obj", "模型/炮塔.dat.obj"}, {}},
      // archives named: each beside itself, or into OUT by its file name
      {"export IN/a.dat IN/sub/b.dat", {"a.dat.obj", "sub/b.dat.obj"}, {}},
      {"export IN/a.dat IN/sub/b.dat -o OUT", {}, {"a.dat.obj", "b.dat.obj"}},
      {"export IN/a.dat", {"a.dat.obj"}, {}},
      // two operands whose second is no archive: the single export into it
      {"export IN/a.dat OUT/x.obj", {}, {"x.obj"}},
      // paths alone, as a file manager passes the files dropped on meshtool:
      // a folder with its subfolders
      {"IN/sub/b.dat IN/模型", {"sub/b.dat.obj", "模型/炮塔.dat.obj"}, {}},
      {"IN", {"a.dat.obj", "sub/b.dat.obj", "sub/old.dat.obj", "模型/炮塔.dat.obj"}, {}},
  };
  const Bytes expected = SingleExport(kSample);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Tree tree("batch_forms");
    fs::remove_all(fixture::pathOf(tree.out));
    fs::create_directories(fixture::pathOf(tree.out));
    std::vector<std::string> args{MESHTOOL_PATH};
    std::string line = c.line;
    for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
      end = line.find(' ', start);
      std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (word.rfind("IN", 0) == 0) word = tree.in + word.substr(2);
      if (word.rfind("OUT", 0) == 0) word = tree.out + word.substr(3);
      args.push_back(word);
    }
    const ProgramResult r = RunProgram(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> inputs{"a.dat", "readme.txt", "sub/b.dat", "sub/cut.dat", "sub/old.dat", "模型/炮塔.dat"};
    std::vector<std::string> in = c.outputsInIn;
    in.insert(in.end(), inputs.begin(), inputs.end());
    std::sort(in.begin(), in.end());
    EXPECT_EQ(FilesBelow(tree.in), in);
    EXPECT_EQ(FilesBelow(tree.out), c.outputsInOut);
    for (const std::string& name : c.outputsInOut) EXPECT_EQ(fixture::readFileBytes(tree.out + "/" + name), expected);
  }
}

TEST(MeshtoolBatch, FailuresAreListedAtTheEndAndTheStatusIsOne) {
  Tree tree("batch_failures");
  Write(tree.in + "/bad.dat", tree.sample);
  Write(tree.in + "/sub/a.dat", tree.sample);
  // An output of one run taken by two archives of the same name; an archive
  // named twice is exported once.
  std::vector<std::string> args{MESHTOOL_PATH, "export", tree.in + "/bad.dat", tree.in + "/missing.dat",
                                tree.in + "/a.dat", tree.in + "/sub/b.dat", tree.in + "/sub/a.dat",
                                tree.root + "/in/./a.dat", "-o", tree.out};
#ifdef _WIN32
  // Held open by this process, which lets no other open it.
  const std::u16string wide = fixture::pathOf(tree.in + "/bad.dat").u16string();
  int held = -1;
  ASSERT_EQ(_wsopen_s(&held, reinterpret_cast<const wchar_t*>(wide.c_str()), _O_RDONLY, _SH_DENYRW, 0), 0);
  const std::string bad = tree.in + "/bad.dat: Cannot open file " + tree.in + "/bad.dat (Permission denied)";
#else
  // Every read of bad.dat fails, as on a disk with a bad sector.
  args.insert(args.begin(), {"/usr/bin/env", "LD_PRELOAD=" FAILING_READS_LIBRARY,
                             "FAILING_READS_FILE=" + tree.in + "/bad.dat", "FAILING_READS_FROM=0"});
  const std::string bad = tree.in + "/bad.dat: Cannot read file " + tree.in + "/bad.dat (Input/output error)";
#endif
  const ProgramResult r = RunProgram(args);
#ifdef _WIN32
  _close(held);
#endif
  EXPECT_EQ(r.status, 1);
  const std::string missing = tree.in + "/missing.dat: Cannot open file " + tree.in + "/missing.dat (No such file or directory)";
  const std::string twice = tree.in + "/sub/a.dat: " + tree.out + "/a.dat.obj is also the output of " + tree.in + "/a.dat";
  EXPECT_NE(r.err.find("] " + tree.root + "/in/./a.dat: skipped: the archive " + tree.in + "/a.dat, exported once\n"),
            std::string::npos);
  // The summary, then the failures in the order given, a missing input first.
  const std::string summary = "6 file(s): 2 exported, 1 skipped (0 not model archives, 0 without meshes, 0 with an "
                              "output already there), 3 failed; 1 archive(s) reached a second time (a link, or named "
                              "twice) skipped\n";
  const std::string end = summary + "meshtool: " + missing + "\nmeshtool: " + bad + "\nmeshtool: " + twice + "\n";
  ASSERT_GE(r.err.size(), end.size());
  EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end) << r.err;
  EXPECT_EQ(FilesBelow(tree.out), (std::vector<std::string>{"a.dat.obj", "b.dat.obj", "sub/old.dat.obj"}));
}

// A batch stopped by Ctrl+C (SIGINT) or killed (SIGKILL; on Windows
// TerminateProcess) part way leaves each output whole or absent; after a
// kill the next run removes any temporary left at the instant before a
// rename, and completes the rest.
TEST(MeshtoolBatch, AStoppedOrKilledBatchLeavesNoPartialFile) {
  const std::string root = fixture::fixturePath("batch_killed");
  const std::string in = root + "/in", out = root + "/out";
  fs::remove_all(fixture::pathOf(root));
  fs::create_directories(fixture::pathOf(in));
  fixture::writeScatteredArchive(in + "/00.dat", 8, 1000);
  constexpr int ARCHIVES = 16;
  for (int i = 1; i < ARCHIVES; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/%02d.dat", i);
    fs::copy_file(fixture::pathOf(in + "/00.dat"), fixture::pathOf(in + name));
  }
  const Bytes expected = SingleExport(in + "/00.dat");
  const std::vector<std::string> args{MESHTOOL_PATH, "export", in, "-o", out, "--jobs", "3"};
  // Each output whole, or absent; anything else only a temporary's name
  // (on Linux a temporary is named only whole, just before its rename; on
  // Windows it is named from the start, so a kill while it is written
  // leaves it part written: never an output, and removed by the next run).
  const auto check = [&](bool temporariesAllowed) {
    int whole = 0;
    for (const std::string& name : FilesBelow(out)) {
      if (IsAtomicTemporaryName(name)) {
        EXPECT_TRUE(temporariesAllowed) << name;
#ifdef _WIN32
        continue;
#endif
      }
      EXPECT_EQ(fixture::readFileBytes(out + "/" + name), expected) << name;
      if (!IsAtomicTemporaryName(name)) ++whole;
    }
    return whole;
  };
  const auto completes = [&] {
    const ProgramResult again = RunProgram({MESHTOOL_PATH, "export", in, "-o", out});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(check(false), ARCHIVES);
  };
#ifdef _WIN32
  // Killed once the first output is there.
  fs::remove_all(fixture::pathOf(out));
  const std::intptr_t process = StartProgram(args);
  while (!fs::exists(fixture::pathOf(out)) || FilesBelow(out).empty()) std::this_thread::yield();
  KillProgram(process);
  WaitProgram(process);
  EXPECT_LT(check(true), ARCHIVES);
  completes();
#else
  const std::int64_t all = static_cast<std::int64_t>(expected.size()) * ARCHIVES;
  for (int signal : {SIGINT, SIGKILL}) {
    for (double share : {0.2, 0.7}) {
      SCOPED_TRACE(std::to_string(signal) + " after " + std::to_string(share));
      fs::remove_all(fixture::pathOf(out));
      const pid_t pid = StartProgram(args);
      const auto mark = static_cast<std::int64_t>(share * static_cast<double>(all));
      for (std::int64_t written = 0; written >= 0 && written < mark; written = BytesWrittenBy(pid)) ::usleep(100);
      ::kill(pid, signal);
      EXPECT_EQ(WaitProgram(pid).status, 128 + signal);
      EXPECT_LT(check(signal == SIGKILL), ARCHIVES);
      if (signal == SIGKILL) completes();
    }
  }
#endif
}

// A temporary of an earlier run, left at the instant before its rename, is
// removed by the next run into its folder (another name's stays), and is
// never listed as an input.
TEST(MeshtoolBatch, RemovesLeftoverTemporariesOfItsOutputs) {
  Tree tree("batch_leftovers");
  const std::string leftover = tree.in + "/.a.dat.obj.0123456789ab.tmp";
  const std::string other = tree.in + "/.b.obj.0123456789ab.tmp";
  Write(leftover, tree.sample);
  Write(other, tree.sample);
  const ProgramResult r = RunProgram({MESHTOOL_PATH, "export", tree.in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(fixture::pathOf(leftover)));
  EXPECT_TRUE(fs::exists(fixture::pathOf(other)));
  EXPECT_NE(r.err.find("2 file(s): 1 exported, 1 skipped (1 not model archives"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; 1 leftover temporary file(s) of an earlier run removed\n"), std::string::npos) << r.err;
}

// render --sheet of a folder: a sheet per archive, the bytes of the sheet
// that a render of that archive alone writes.
TEST(MeshtoolBatch, RendersASheetPerArchive) {
  Tree tree("batch_sheets");
  const std::string single = tree.root + "/single.png";
  ProgramResult r = RunProgram({MESHTOOL_PATH, "render", kSample, single, "--sheet", "--size", "40x30"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string pictures = tree.root + "/pictures";
  r = RunProgram({MESHTOOL_PATH, "render", tree.in, "-o", pictures, "--sheet", "--size", "40x30", "--recursive"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::vector<std::string> sheets{"a.dat.png", "sub/b.dat.png", "sub/old.dat.png", "模型/炮塔.dat.png"};
  EXPECT_EQ(FilesBelow(pictures), sheets);
  for (const std::string& name : sheets) EXPECT_EQ(fixture::readFileBytes(pictures + "/" + name), fixture::readFileBytes(single)) << name;
  r = RunProgram({MESHTOOL_PATH, "render", tree.in, "-o", pictures});
  EXPECT_EQ(r.status, 2);
}

// --format chooses the glTF export for every file: the bytes of the single
// export of that archive into NAME.glb, or NAME.gltf with its .bin beside.
TEST(MeshtoolBatch, ExportsGltfWithFormat) {
  Tree tree("batch_gltf");
  const std::string single = tree.root + "/single";
  for (const char* extension : {".glb", ".gltf"}) {
    ProgramResult r = RunProgram({MESHTOOL_PATH, "export", kSample, single + extension});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  ProgramResult r = RunProgram({MESHTOOL_PATH, "export", tree.in, "-o", tree.out + "/glb", "--format", "glb"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesBelow(tree.out + "/glb"), std::vector<std::string>{"a.dat.glb"});
  EXPECT_EQ(fixture::readFileBytes(tree.out + "/glb/a.dat.glb"), fixture::readFileBytes(single + ".glb"));
  r = RunProgram({MESHTOOL_PATH, "export", tree.in, "-o", tree.out + "/gltf", "--format", "gltf"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesBelow(tree.out + "/gltf"), (std::vector<std::string>{"a.dat.bin", "a.dat.gltf"}));
  EXPECT_EQ(fixture::readFileBytes(tree.out + "/gltf/a.dat.bin"), fixture::readFileBytes(single + ".bin"));
  for (const char* refused : {"--correct", "--objects"}) {
    r = RunProgram({MESHTOOL_PATH, "export", tree.in, "-o", tree.out + "/no", "--format", "glb", refused});
    EXPECT_EQ(r.status, 2) << refused;
  }
  r = RunProgram({MESHTOOL_PATH, "export", tree.in, "-o", tree.out + "/no", "--format", "fbx"});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(fixture::pathOf(tree.out + "/no")));
}
