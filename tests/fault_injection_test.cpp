// What the writing programs leave behind when the disk fails part-way or the
// process is killed part-way, run through meshtool (the code the windows
// call) and through the windows' handlers: the file being replaced is either
// the old one or the complete new one, a failure is reported instead of
// success, the inputs are unchanged, and no temporary file is left.
//
// The disk fails through RLIMIT_FSIZE: no file may grow past a given size,
// and a write that would fails with EFBIG (or, with SIGXFSZ left at its
// default, kills the process right there).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "meshpose/Unit1.h"
#include "meshpose/placement.h"
#include "meshpull/Unit1.h"
#include "platform/file.h"
#include "tests/support/form_driver.h"
#include "tests/support/run_program.h"

using fixture::ArchiveBytes;
using fixture::Bytes;

namespace {

const Bytes kOld{'o', 'l', 'd'};
const std::string kWingObj = TESTDATA_DIR "/obj/dialect/wing.obj";

// An archive of `meshes` meshes of `faces` triangles each, in the order both
// scans accept, with floats whose Float texts are long.
Bytes LargeArchive(int meshes, int faces) {
  ArchiveBytes a;
  for (int m = 0; m < meshes; ++m) {
    std::vector<std::array<float, 3>> positions, normals;
    std::vector<std::array<std::uint16_t, 3>> faceUvs;
    std::vector<std::uint8_t> groups;
    std::vector<std::array<float, 2>> uvs;
    for (int i = 0; i < 3 * faces; ++i) {
      const float f = static_cast<float>(i) * 0.1f + static_cast<float>(m);
      positions.push_back({f, f * 0.3f, -f});
      normals.push_back({0.6f, 0.8f, 0});
      uvs.push_back({f * 0.01f, 1 - f * 0.01f});
    }
    for (int i = 0; i < faces; ++i) {
      const auto k = static_cast<std::uint16_t>(3 * i);
      faceUvs.push_back({k, static_cast<std::uint16_t>(k + 1), static_cast<std::uint16_t>(k + 2)});
      groups.push_back(static_cast<std::uint8_t>(i / 100));
    }
    a.placement(66, {1, 2, 3, 4, 5, 6})
        .geometry(fixture::unweldedMesh(positions, normals, faceUvs, groups, uvs))
        .matrix({1, 0, 0, 0, 1, 0, 0, 0, 1})
        .placement(90, {0, 0, 0, 0, 0, 0})
        .name("mesh" + std::to_string(m));
  }
  return a.bytes();
}

// A folder of its own for the file a run writes, so that anything else
// appearing in it shows.
std::string EmptyFolder(const std::string& name) {
  const std::string folder = fixture::fixturePath(name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  return folder;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A writer's temporary name for target: ".NAME.XXXXXXXXXXXX.tmp".
bool IsTemporaryNameFor(const std::string& name, const std::string& target) {
  const std::string prefix = "." + target + ".";
  return name.size() == prefix.size() + 16 && name.rfind(prefix, 0) == 0 &&
         name.substr(name.size() - 4) == ".tmp";
}

// The two writing commands of meshtool that replace a file, with their
// inputs in one folder and their output alone in another.
struct WritingRun {
  const char* label;
  std::string source;  // the archive read
  std::string obj;     // the OBJ file read (swap), or empty
  std::string folder;  // holds only the output
  std::string output;
  Bytes expected;      // the output of a run that is not disturbed

  std::vector<std::string> Args() const {
    if (obj.empty()) return {MESHTOOL_PATH, "export", source, output};
    return {MESHTOOL_PATH, "swap", source, obj, output};
  }
};

// Export and swap of one large archive; `expected` from an undisturbed run.
std::vector<WritingRun> LargeRuns(const std::string& name, int meshes, int faces) {
  const std::string source = fixture::fixturePath(name + ".dat");
  fixture::writeFileBytes(source, LargeArchive(meshes, faces));
  std::vector<WritingRun> runs = {
      {"export", source, "", EmptyFolder(name + "_export"), "", {}},
      {"swap", source, kWingObj, EmptyFolder(name + "_swap"), "", {}},
  };
  for (WritingRun& run : runs) {
    run.output = run.folder + (run.obj.empty() ? "/out.obj" : "/out.dat");
    const ProgramResult r = RunProgram(run.Args());
    EXPECT_EQ(r.status, 0) << r.err;
    run.expected = fixture::readFileBytes(run.output);
    EXPECT_GT(run.expected.size(), 1000000u);
  }
  return runs;
}

// For the scope of the object, this process may not grow a file past
// `bytes`, and such a write fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::int64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    const rlimit limit{static_cast<rlim_t>(bytes), saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = nullptr;
};

}  // namespace

TEST(FailingDisk, ExportAndSwapKeepTheOldFileAndSayWhy) {
  const std::vector<WritingRun> runs = LargeRuns("disk_full", 6, 2000);
  const Bytes source = fixture::readFileBytes(runs[0].source);
  const Bytes obj = fixture::readFileBytes(kWingObj);
  for (const WritingRun& run : runs) {
    const auto size = static_cast<std::int64_t>(run.expected.size());
    struct Case {
      std::int64_t limit;
      bool killed;  // SIGXFSZ kills the process instead of failing the write
    };
    const Case cases[] = {{0, false},        {4096, false},     {size / 2, false},
                          {size - 1, false}, {size / 3, true},  {size - 1, true},
                          {size, false}};  // the last: just room enough, so the run completes
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(run.label) + " limited to " + std::to_string(c.limit) + (c.killed ? ", killed" : ""));
      fixture::writeFileBytes(run.output, kOld);
      const ProgramResult r = RunProgram(run.Args(), "", {c.limit, c.killed});
      if (c.limit == size) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fixture::readFileBytes(run.output), run.expected);
      } else {
        EXPECT_EQ(fixture::readFileBytes(run.output), kOld);
        if (c.killed) {
          EXPECT_EQ(r.status, 128 + SIGXFSZ) << r.err;
        } else {
          EXPECT_EQ(r.status, 1);
          EXPECT_EQ(r.err, "meshtool: Cannot write file " + run.output + " (File too large)\n");
          EXPECT_EQ(r.out, "");  // not the swap's summary line
        }
      }
      EXPECT_EQ(NamesIn(run.folder), std::vector<std::string>{std::filesystem::path(run.output).filename()});
      EXPECT_EQ(fixture::readFileBytes(run.source), source);
      EXPECT_EQ(fixture::readFileBytes(kWingObj), obj);
    }
  }
}

TEST(KilledProcess, ExportAndSwapLeaveTheOldFileOrTheWholeNewOne) {
  const std::vector<WritingRun> runs = LargeRuns("killed", 12, 3000);
  const Bytes source = fixture::readFileBytes(runs[0].source);
  const Bytes obj = fixture::readFileBytes(kWingObj);
  for (const WritingRun& run : runs) {
    const std::string outputName = std::filesystem::path(run.output).filename();
    int old = 0, complete = 0;
    // SIGKILL once the process has written this share of its output.
    for (double share : {0.0, 0.05, 0.2, 0.4, 0.6, 0.8, 0.95, 0.99}) {
      SCOPED_TRACE(std::string(run.label) + " killed after " + std::to_string(share));
      fixture::writeFileBytes(run.output, kOld);
      const pid_t pid = StartProgram(run.Args());
      const auto mark = static_cast<std::int64_t>(share * static_cast<double>(run.expected.size()));
      for (;;) {
        const std::int64_t written = BytesWrittenBy(pid);
        if (written < 0 || written >= mark) break;
        ::usleep(50);
      }
      ::kill(pid, SIGKILL);
      WaitProgram(pid);
      const Bytes after = fixture::readFileBytes(run.output);
      if (after == kOld) ++old;
      else if (after == run.expected) ++complete;
      else ADD_FAILURE() << "torn output of " << after.size() << " bytes";
      // Only a process killed between naming its temporary file and the
      // rename leaves that file: hidden, and never taken for the output.
      for (const std::string& name : NamesIn(run.folder)) {
        if (name == outputName) continue;
        EXPECT_TRUE(IsTemporaryNameFor(name, outputName)) << name;
        std::filesystem::remove(run.folder + "/" + name);
      }
      EXPECT_EQ(fixture::readFileBytes(run.source), source);
      EXPECT_EQ(fixture::readFileBytes(kWingObj), obj);
    }
    std::printf("%s of %zu bytes killed 8 times: %d left the old file, %d the complete new one\n", run.label,
                run.expected.size(), old, complete);
  }
}

TEST(FailingDisk, PlaceReportsAFailedWriteAndPutsTheArchiveBack) {
  const std::string path = fixture::fixturePath("place_disk_full.dat");
  const Bytes original = fixture::sampleArchive().bytes();
  PlacementTable table;
  fixture::writeFileBytes(path, original);
  OpenPlacementArchive(path, table, File::Mode::Read);
  ASSERT_EQ(table.records.size(), 4u);
  std::vector<std::string> args{MESHTOOL_PATH, "place", path, "0"};
  for (int i = 0; i < 15; ++i) args.push_back(std::to_string(i + 100));
  // Mesh 0 is written first; the writes of every later mesh lie beyond the limit.
  for (std::size_t failing : {1, 2, 3}) {
    SCOPED_TRACE("failing at mesh " + std::to_string(failing));
    fixture::writeFileBytes(path, original);
    const ProgramResult r = RunProgram(args, "", {table.records[failing].placementPos});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "meshtool: Cannot write file " + path + " (File too large)\n");
    EXPECT_EQ(fixture::readFileBytes(path), original);
  }
  // With room for every write the same run changes mesh 0.
  fixture::writeFileBytes(path, original);
  const ProgramResult r = RunProgram(args, "", {static_cast<std::int64_t>(original.size())});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(fixture::readFileBytes(path), original);
}

TEST(FailingDisk, MeshpullWindowReportsTheFailedExport) {
  GuiScript script("meshpull ver0.06");
  meshpull::TForm1 form;
  const std::string folder = EmptyFolder("window_disk_full");
  const std::string out = folder + "/sample.obj";
  fixture::writeFileBytes(out, kOld);
  script.Choose(SAMPLES_DIR "/sample.dat").Choose(out);
  user::Click(*form.Button1);
  {
    FileSizeLimit limit(100);
    user::Click(*form.Button2);
  }
  EXPECT_EQ(script.MessageTexts(), std::vector<std::string>{"Cannot write file " + out + " (File too large)"});
  EXPECT_EQ(script.Messages().at(0).kind, TMessageKind::Error);
  EXPECT_EQ(fixture::readFileBytes(out), kOld);
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"sample.obj"});
  EXPECT_TRUE(form.Enabled);
}

TEST(FailingDisk, MeshposeWindowReportsTheFailedWriteBack) {
  GuiScript script("meshpose");
  meshpose::TForm1 form('.');
  const std::string path = fixture::fixturePath("window_pose_disk_full.dat");
  const Bytes original = fixture::sampleArchive().bytes();
  fixture::writeFileBytes(path, original);
  script.Choose(path);
  user::Click(*form.Button2);
  ASSERT_EQ(form.table.records.size(), 4u);
  user::Type(*form.Edit2, "5");
  {
    FileSizeLimit limit(form.table.records[2].placementPos);
    user::Click(*form.Button1);
  }
  EXPECT_EQ(script.MessageTexts(), std::vector<std::string>{"Cannot write file " + path + " (File too large)"});
  EXPECT_EQ(script.Messages().at(0).kind, TMessageKind::Error);
  EXPECT_EQ(fixture::readFileBytes(path), original);
}
