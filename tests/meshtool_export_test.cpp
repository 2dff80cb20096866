// meshtool inspect and export, run as a user would: their output must be what
// the exporter's own code produces.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/archive_bytes.h"
#include "meshpull/export_obj.h"
#include "meshpull/layout_lines.h"
#include "platform/text_codec.h"
#include "tests/support/run_program.h"

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";

// The File is closed when this returns, while the scan's mesh list and offsets stay usable. A test
// that goes on to read geometry therefore opens the archive again for itself.
MeshScan ScanFile(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  return ScanArchive(file);
}

// The OBJ text that the exporter's code writes for the archive.
std::string LibraryObj(const std::string& path, bool correct, ObjOptions names = {}) {
  // ScanFile opens the same archive a second time while this handle is open, so both must be read
  // opens that can stand side by side.
  File file = File::Open(path, File::Mode::Read);
  std::string text;
  // The sink appends, so the text comes out the same whether the writer hands it over in one piece
  // or in many.
  WriteObj(file, ScanFile(path).meshes, correct, [&](const char* d, std::size_t n) { text.append(d, n); }, {},
           names);
  return text;
}

std::string ReadText(const std::string& path) {
  auto bytes = fixture::readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The counts belong to sample.dat and only the byte count follows the text, so this line fits no
// other archive. Options that change names or offsets change the size but not the counts.
std::string Summary(const std::string& text, const std::string& where) {
  return "4 meshes, 23 vertices, 9 faces, " + std::to_string(text.size()) + " bytes written to " + where + "\n";
}

}  // namespace

TEST(MeshtoolInspect, PrintsEachMeshsLinesInUtf8) {
  const MeshScan scan = ScanFile(kSample);
  // An assertion, because a scan that found nothing would let the loop below run zero times and
  // the test pass without comparing anything.
  ASSERT_EQ(scan.meshes.size(), 4u);
  File file = File::Open(kSample, File::Mode::Read);
  for (std::size_t i = 0; i < scan.meshes.size(); ++i) {
    SCOPED_TRACE(i);
    std::string expected;
    // InspectGeometry gives its lines in GBK and without line ends. The tool must print them in
    // UTF-8, one to a line, so the expected text converts each line before joining.
    for (const std::string& line : InspectGeometry(file, scan.meshes[i].geometryOffset))
      expected += GbkToUtf8(line) + "\n";
    auto r = RunProgram({MESHTOOL_PATH, "inspect", kSample, std::to_string(i)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
  }
}

TEST(MeshtoolExport, WritesTheExportersBytesToAFileOrStandardOutput) {
  const std::string out = fixture::fixturePath("tool.obj");
  // Both rounds write the same path, so the second also shows that a single export replaces an
  // existing file without --force. Leftover text from the first round would not match, as the last
  // check of this test proves the two texts differ.
  for (bool correct : {false, true}) {
    SCOPED_TRACE(correct);
    const std::string expected = LibraryObj(kSample, correct);
    std::vector<std::string> args{MESHTOOL_PATH, "export", kSample, out};
    if (correct) args.push_back("--correct");
    auto r = RunProgram(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadText(out), expected);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, Summary(expected, out));

    // Index 3 is the output operand, after the program, "export" and the archive. A --correct
    // added above sits at index 4 and stays in force for this run.
    args[3] = "-";
    r = RunProgram(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    // The summary goes to standard error even here, which keeps standard output equal to the OBJ
    // text byte for byte.
    EXPECT_EQ(r.err, Summary(expected, "standard output"));
  }
  // Without this, a tool and library that both ignored the correct flag would satisfy the
  // comparisons above.
  EXPECT_NE(LibraryObj(kSample, false), LibraryObj(kSample, true));
}

TEST(MeshtoolExport, ObjectsAndUtf8NamesCombineWithCorrect) {
  const std::string out = fixture::fixturePath("tool_names.obj");
  struct Case {
    std::vector<std::string> options;
    bool correct;
    ObjOptions names;
  };
  // The two flags in names are set by position: the first goes with --objects, the second with
  // --utf8-names. The last case gives the options in another order and mixed with --correct, so
  // their order must not matter.
  const Case cases[] = {{{"--objects"}, false, {true, false}},
                        {{"--utf8-names"}, false, {false, true}},
                        {{"--utf8-names", "--correct", "--objects"}, true, {true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.size());
    std::vector<std::string> args{MESHTOOL_PATH, "export", kSample, out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto r = RunProgram(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string expected = LibraryObj(kSample, c.correct, c.names);
    EXPECT_EQ(ReadText(out), expected);
    EXPECT_EQ(r.err, Summary(expected, out));
  }
  // The sample's Chinese name reaches the file as UTF-8 only when asked.
  EXPECT_NE(LibraryObj(kSample, false, {false, true}), LibraryObj(kSample, false));
}

TEST(MeshtoolExport, NumbersUseFullStopsUnderACommaLocale) {
  // A German locale compiled into the fixture folder (its separator is ',').
  const std::string locales = fixture::fixturePath("locales");
  std::filesystem::create_directories(locales);
  auto made = RunProgram({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"});
  ASSERT_EQ(made.status, 0) << made.err << " (the locales package provides the sources)";
  // Running through env sets the locale for the child alone. This process keeps its own, so
  // LibraryObj below still gives the text to compare with.
  const std::vector<std::string> env{"/usr/bin/env", "LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8"};
  auto withLocale = [&](std::vector<std::string> args) {
    // args is taken by value, so the prefix goes into a copy and the caller's list is untouched.
    args.insert(args.begin(), env.begin(), env.end());
    return RunProgram(args);
  };
  // A program that cannot load the named locale carries on with the "C" one, where the export
  // would pass without testing anything. A comma from printf proves the locale was found.
  ASSERT_EQ(withLocale({"/usr/bin/printf", "%.1f", "1.5"}).out, "1,5") << "the locale did not take effect";

  auto r = withLocale({MESHTOOL_PATH, "export", kSample, "-"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, LibraryObj(kSample, false));
  // A fixed text, independent of LibraryObj: 0.1 held as a float is 0.10000000149011612 and comes
  // out with 15 significant digits as 0.100000001490116. Under a comma locale a careless formatter
  // would write 0,100000001490116.
  EXPECT_NE(r.out.find("v -5 0 0.100000001490116\r\n"), std::string::npos);
}

TEST(MeshtoolExport, ArchiveWithoutMeshesWritesNothing) {
  const std::string archive = fixture::fixturePath("no_meshes.dat");
  fixture::ArchiveBytes().other(0x20, 0, 8).writeTo(archive);
  const std::string out = fixture::fixturePath("kept.obj");
  // The output exists beforehand so that the last check can tell "not touched" from "created
  // empty". A tool that opened the output before counting meshes would lose these four bytes.
  fixture::writeFileBytes(out, {'k', 'e', 'p', 't'});
  auto r = RunProgram({MESHTOOL_PATH, "export", archive, out});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "0 meshes, 0 vertices, 0 faces, 0 bytes: nothing written\n");
  EXPECT_EQ(ReadText(out), "kept");
}

TEST(MeshtoolExport, ExitStatusTellsUsageFromFailure) {
  const std::string missing = fixture::fixturePath("absent.dat");
  // The folder "absent" is not created here, so creating the output fails although the archive
  // itself is good.
  const std::string noFolder = fixture::fixturePath("absent/out.obj");
  const std::string broken = fixture::fixturePath("broken.dat");
  fixture::MeshSpec mesh;
  mesh.vertices = {{0, 0, 0}};
  mesh.normals = {};  // the NORM tag without its normal
  // The mesh is still listed, as mesh 0, which is why inspect can say "lists meshes 0 to 0". The
  // damage shows only when export reads the geometry.
  fixture::ArchiveBytes().geometry(mesh).placement(90, {}).name("torn").writeTo(broken);
  // Written here as well, so that this test does not depend on another one having run first.
  fixture::ArchiveBytes().other(0x20, 0, 8).writeTo(fixture::fixturePath("no_meshes.dat"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // whole, or its start when it ends in "..."
  };
  // Status 2 means the command line itself is wrong, and its message is followed by more text.
  // Status 1 means a well-formed command failed, and its message is the whole of standard error.
  // Index 4 is one past the sample's last mesh, so it is a failure, while "-1" and "first" are no
  // mesh numbers at all and count as usage.
  const Case cases[] = {
      {{"inspect", kSample}, 2, "meshtool: inspect takes ARCHIVE and INDEX\n..."},
      {{"inspect", kSample, "first"}, 2, "meshtool: INDEX must be a mesh number from 0\n..."},
      {{"inspect", kSample, "-1"}, 2, "meshtool: INDEX must be a mesh number from 0\n..."},
      {{"inspect", kSample, "4"}, 1, "meshtool: No mesh 4: the archive " + kSample + " lists meshes 0 to 3\n"},
      {{"inspect", broken, "1"}, 1, "meshtool: No mesh 1: the archive " + broken + " lists meshes 0 to 0\n"},
      {{"inspect", fixture::fixturePath("no_meshes.dat"), "0"},
       1,
       "meshtool: No mesh 0: the archive " + fixture::fixturePath("no_meshes.dat") + " lists no meshes\n"},
      {{"inspect", missing, "0"}, 1, "meshtool: Cannot open file " + missing + " (No such file or directory)\n"},
      {{"export"}, 2, "meshtool: export takes ARCHIVE and OUT.obj, or archives and folders\n..."},
      {{"export", kSample, "a.obj", "--fix"}, 2, "meshtool: export does not know the option '--fix'\n..."},
      {{"export", kSample, "a.obj", "--force"}, 2, "meshtool: --force goes with a batch: -o DIR, a FOLDER, or many archives\n..."},
      {{"export", SAMPLES_DIR, "--jobs", "0"}, 2, "meshtool: --jobs must be a whole number from 1\n..."},
      {{"export", kSample, "-o"}, 2, "meshtool: '-o' takes a value: -o DIR\n..."},
      {{"export", missing, "-"}, 1, "meshtool: Cannot open file " + missing + " (No such file or directory)\n"},
      {{"export", kSample, noFolder}, 1, "meshtool: Cannot create file " + noFolder + " (No such file or directory)\n"},
      {{"export", broken, "-"},
       1,
       "meshtool: The geometry of mesh 'torn' runs past the end of its chunk or the file\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{MESHTOOL_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(args);
    SCOPED_TRACE(c.args[0] + " " + c.args.back() + " " + std::to_string(c.args.size()));
    EXPECT_EQ(r.status, c.status);
    // A trailing "..." is cut from the expected text and the same number of characters is taken
    // from the output, so only the start is compared. Other cases must match to the last
    // character, which also catches extra lines.
    if (c.err.size() > 3 && c.err.compare(c.err.size() - 3, 3, "...") == 0)
      EXPECT_EQ(r.err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3));
    else
      EXPECT_EQ(r.err, c.err);
  }
}

// A reader that has left standard output (`| head -c 0`, without the race):
// each command that writes there fails with the system's reason, exit 1,
// instead of ending without a word (SIGPIPE on POSIX).
TEST(MeshtoolExport, AReaderThatLeftIsABrokenPipe) {
  const std::string wing = TESTDATA_DIR "/obj/dialect/wing.obj";
  const std::string buffered = "meshtool: Cannot write standard output (Broken pipe)\n";
  const std::string direct = "meshtool: Cannot write file standard output (Broken pipe)\n";
  struct Case {
    std::vector<std::string> args;
    // A reference to one of the two strings above, which must outlive the cases.
    const std::string& message;
  };
  // The two wordings differ by the word "file": export and chunks give the first, swap and render
  // the second. A command moved from one way of writing to the other needs its message changed
  // here.
  const Case cases[] = {
      {{"export", kSample, "-"}, buffered},
      {{"chunks", kSample}, buffered},
      {{"swap", kSample, wing, "-"}, direct},
      {{"render", kSample, "-", "--size", "8x8"}, direct},
  };
  ProgramLimits readerGone;
  readerGone.outputReaderGone = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args{MESHTOOL_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = RunProgram(args, "", readerGone);
    // A process ended by SIGPIPE, signal 13, would not exit with 1 and would leave no message, so
    // both checks are needed.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
  }
}
