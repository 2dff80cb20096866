// Runs the meshtool program as a user would and checks its output and exit status.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "fixtures/archive_bytes.h"
#include "tests/support/other_name.h"
#include "tests/support/run_program.h"

// A line gives the chunk's number, its offset, two values of its header and the length of its
// body, the numbers after the first in hexadecimal.
TEST(Meshtool, ChunksListsEveryChunkInUtf8) {
  const std::string path = fixture::fixturePath("tool_chunks.dat");
  // The second body is sized to put the third chunk at exactly 0x10000, where the offset outgrows
  // four digits. The first chunk takes 12 + 66 = 78 bytes (0x4E), so the second needs 0x10000 - 78
  // - 12 = 65446 (0xFFA6) after its own header.
  fixture::ArchiveBytes().placement(66, {1, 2, 3, 4, 5, 6}).other(10000, 0, 0x10000 - 78 - 12).other(1, 101, 3).writeTo(path);
  auto r = RunProgram({MESHTOOL_PATH, "chunks", path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "块1\t地址 0000\t0004\t0064\t跳转\t0042\n"
            "块2\t地址 004E\t2710\t0000\t跳转\tFFA6\n"
            "块3\t地址 10000\t0001\t0065\t跳转\t0003\n");
  EXPECT_EQ(r.err, "");
}

TEST(Meshtool, MeshesListsWhatTheWindowsScanFinds) {
  // Geometry offsets: the geometry chunks' header offsets (chunks 4, 9, 15,
  // 21 of the sample) plus 12; offsets summed in single precision.
  auto r = RunProgram({MESHTOOL_PATH, "meshes", SAMPLES_DIR "/sample.dat"});
  EXPECT_EQ(r.status, 0);
  // The offsets are sums and not the records that placements prints: hull is 10.25 97.75 0.5 here
  // but 10 -2.25 0.5 there. The odd -0.899999976158142 is the single nearest to -0.9, written with
  // fifteen significant digits.
  EXPECT_EQ(r.out,
            "0\thull\t10.25\t97.75\t0.5\t170\n"
            "1\twing\t0\t0\t1.5\t890\n"
            "2\t炮塔\t-1\t-0.899999976158142\t-1\t2284\n"
            "3\trudder\t0\t-4\t0\t2754\n");
  EXPECT_EQ(r.err, "");
}

// Status 2 means that the command line itself is wrong, status 1 that a well-formed command could
// not do its work. A script can tell the two apart without reading the message.
TEST(Meshtool, ExitStatusTellsUsageFromFailure) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errStart;
  };
  // The tests that use this name rely on no file being there.
  const std::string missing = fixture::fixturePath("absent.dat");
#ifdef _WIN32
  const std::string device = "NUL";
#else
  const std::string device = "/dev/null";
#endif
  const std::string notRegular = "meshtool: Cannot open file " + device + " (not a regular file)\n";
  // The first case is empty: the program is run with no argument at all. The swap case has a good
  // model, so the device as its source is the one thing to refuse.
  const Case cases[] = {
      {{}, 2, "meshtool: no command given\nusage: meshtool COMMAND ARGUMENTS\n"},
      {{"frobnicate"}, 2, "meshtool: unknown command 'frobnicate'\n"},
      {{"chunks"}, 2, "meshtool: chunks takes one ARCHIVE"},
      {{"chunks", missing}, 1, "meshtool: Cannot open file " + missing + " (No such file or directory)\n"},
      {{"meshes"}, 2, "meshtool: meshes takes one ARCHIVE"},
      {{"meshes", missing}, 1, "meshtool: Cannot open file " + missing + " (No such file or directory)\n"},
      // Something that is no regular file would read as an empty archive.
      {{"export", device, fixture::fixturePath("null.obj")}, 1, notRegular},
      {{"placements", device}, 1, notRegular},
      {{"swap", device, TESTDATA_DIR "/obj/dialect/wing.obj", fixture::fixturePath("null.dat")}, 1, notRegular},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{MESHTOOL_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(args);
    // The trace is set after the run because it shows what the program said.
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, c.status);
    // Compares as much as the case gives, so a case may stop before the usage lines that follow.
    // Text that ends too early still fails, since the shorter piece is not equal.
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
  }
}

// Help on standard output; a usage error prints what is wrong, the
// command's usage line and where to read more, not the whole help.
TEST(Meshtool, HelpAndUsageErrors) {
  // The help texts are long and compared by their start; errors are compared to the last
  // character, so a line too many is found as well.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // its start
    std::string err;  // whole
  };
  const std::string sample = SAMPLES_DIR "/sample.dat";
  // A request for help wins over the rest of the line, as in export with --correct before -h. The
  // model a.obj is just a name: these commands are refused on their arguments, before it matters
  // whether it exists.
  const Case cases[] = {
      {{"help"}, 0, "usage: meshtool COMMAND ARGUMENTS\n\ncommands:\n  chunks ARCHIVE\n", ""},
      {{"-h"}, 0, "usage: meshtool COMMAND ARGUMENTS\n\ncommands:\n", ""},
      {{"--help"}, 0, "usage: meshtool COMMAND ARGUMENTS\n\ncommands:\n", ""},
      {{"help", "swap"},
       0,
       "usage: meshtool swap SOURCE MODEL.obj|MODEL.glb OUTPUT [--mesh N | --by-name] [--correct] [--dry-run] "
       "[--placements]\n\n  write OUTPUT: "
       "SOURCE",
       ""},
      {{"swap", "--help"},
       0,
       "usage: meshtool swap SOURCE MODEL.obj|MODEL.glb OUTPUT [--mesh N | --by-name] [--correct] [--dry-run] "
       "[--placements]\n\n",
       ""},
      {{"export", sample, "--correct", "-h"},
       0,
       "usage: meshtool export ARCHIVE OUT.obj|OUT.glb|OUT.gltf [--format obj|gltf|glb] [--correct] [--objects] "
       "[--utf8-names] [--jobs N]\n\n",
       ""},
      {{"-V"}, 0, "meshtool ", ""},
      {{"--version"}, 0, "meshtool ", ""},
      {{},
       2,
       "",
       "meshtool: no command given\nusage: meshtool COMMAND ARGUMENTS\nTry 'meshtool help' for the commands.\n"},
      {{"frobnicate"},
       2,
       "",
       "meshtool: unknown command 'frobnicate'\nusage: meshtool COMMAND ARGUMENTS\n"
       "Try 'meshtool help' for the commands.\n"},
      {{"help", "frobnicate"},
       2,
       "",
       "meshtool: no command 'frobnicate'\nusage: meshtool help [COMMAND]\nTry 'meshtool help help' for more.\n"},
      {{"chunks"},
       2,
       "",
       "meshtool: chunks takes one ARCHIVE\nusage: meshtool chunks ARCHIVE\nTry 'meshtool help chunks' for more.\n"},
      {{"swap", sample, "a.obj"},
       2,
       "",
       "meshtool: swap takes SOURCE, MODEL.obj and OUTPUT\nusage: meshtool swap SOURCE MODEL.obj|MODEL.glb OUTPUT "
       "[--mesh N | --by-name] [--correct] [--dry-run] [--placements]\n"
       "Try 'meshtool help swap' for more.\n"},
      {{"export", sample, "a.obj", "--fix"},
       2,
       "",
       "meshtool: export does not know the option '--fix'\nusage: meshtool export ARCHIVE OUT.obj|OUT.glb|OUT.gltf "
       "[--format obj|gltf|glb] [--correct] [--objects] [--utf8-names] [--jobs N]\n"
       "Try 'meshtool help export' for more.\n"},
      {{"export", sample, "a.obj", "--jobs", "0"},
       2,
       "",
       "meshtool: --jobs must be a whole number from 1\nusage: meshtool export ARCHIVE OUT.obj|OUT.glb|OUT.gltf "
       "[--format obj|gltf|glb] [--correct] [--objects] [--utf8-names] [--jobs N]\n"
       "Try 'meshtool help export' for more.\n"},
      {{"export", sample, "a.obj", "--jobs", "four"},
       2,
       "",
       "meshtool: --jobs must be a whole number from 1\nusage: meshtool export ARCHIVE OUT.obj|OUT.glb|OUT.gltf "
       "[--format obj|gltf|glb] [--correct] [--objects] [--utf8-names] [--jobs N]\n"
       "Try 'meshtool help export' for more.\n"},
      {{"inspect", sample, "first"},
       2,
       "",
       "meshtool: INDEX must be a mesh number from 0\nusage: meshtool inspect ARCHIVE INDEX\n"
       "Try 'meshtool help inspect' for more.\n"},
  };
  // The swap's options, refused before any file is read.
  const std::string swapUsage =
      "usage: meshtool swap SOURCE MODEL.obj|MODEL.glb OUTPUT [--mesh N | --by-name] [--correct] [--dry-run] "
       "[--placements]\n"
      "Try 'meshtool help swap' for more.\n";
  // The options may stand between the file names, as the case with --by-name in front and --mesh
  // in the middle shows. A negative number gets the same answer as a word, and --correct or
  // --dry-run is refused without an option that picks meshes.
  const Case swapCases[] = {
      {{"swap", sample, "a.obj", "b.dat", "--mesh"}, 2, "", "meshtool: '--mesh' takes a value: --mesh N\n" + swapUsage},
      {{"swap", sample, "a.obj", "b.dat", "--mesh", "x"},
       2,
       "",
       "meshtool: N must be a mesh number from 0\n" + swapUsage},
      {{"swap", sample, "a.obj", "b.dat", "--mesh", "-1"},
       2,
       "",
       "meshtool: N must be a mesh number from 0\n" + swapUsage},
      {{"swap", "--by-name", sample, "a.obj", "--mesh", "0", "b.dat"},
       2,
       "",
       "meshtool: --mesh N and --by-name exclude each other\n" + swapUsage},
      {{"swap", sample, "a.obj", "b.dat", "--correct"},
       2,
       "",
       "meshtool: --correct goes with --mesh N or --by-name\n" + swapUsage},
      {{"swap", sample, "a.obj", "b.dat", "--dry-run"},
       2,
       "",
       "meshtool: --dry-run goes with --mesh N or --by-name\n" + swapUsage},
  };
  // Both tables go through the same loop, so the swap cases are held to the same rules as the
  // others.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(swapCases), std::end(swapCases));
  for (const auto& c : all) {
    std::vector<std::string> args{MESHTOOL_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(args);
    // The case without arguments needs its own label, since an empty vector has no first or last
    // element to read.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + c.args.back());
    EXPECT_EQ(r.status, c.status);
    // An empty text is the start of anything, so a case that expects no output has to be compared
    // as a whole; otherwise stray output beside a usage error would pass.
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    }
    EXPECT_EQ(r.err, c.err);
  }
  // -h and --help are the help command's text.
  EXPECT_EQ(RunProgram({MESHTOOL_PATH, "-h"}).out, RunProgram({MESHTOOL_PATH, "help"}).out);
  // Here the whole texts are compared with each other, where the table looks at their beginnings.
  EXPECT_EQ(RunProgram({MESHTOOL_PATH, "place", "-h"}).out, RunProgram({MESHTOOL_PATH, "help", "place"}).out);
}

// Open and create failures say why, in the system's words.
TEST(Meshtool, OpenAndCreateFailuresGiveTheReason) {
  const std::string sample = SAMPLES_DIR "/sample.dat";
  const std::string wing = TESTDATA_DIR "/obj/dialect/wing.obj";
  const std::string folder = fixture::fixturePath("reason_folder");
  // The folder serves twice: as a path that exists but is no file, and as the parent of a path
  // whose own parent is absent.
  std::filesystem::create_directories(folder);
  const std::string missing = fixture::fixturePath("reason_absent.dat");
  // A path that goes on below a regular file, which POSIX systems report differently from a name
  // that is simply absent.
  const std::string underFile = sample + "/x.dat";
#ifdef _WIN32
  const std::string throughFile = "No such file or directory";  // Windows does not tell the two apart
#else
  const std::string throughFile = "Not a directory";
#endif
  const std::string readOnly = fixture::fixturePath("reason_read_only.dat");
  fixture::writeFileBytes(readOnly, fixture::readFileBytes(sample));
  // The contents have to be written first, while the file still takes them. The owner may read it
  // afterwards, so a refusal comes from asking to write.
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // A vector and not an array, because one more case may be added below.
  std::vector<Case> cases = {
      {{"chunks", missing}, "meshtool: Cannot open file " + missing + " (No such file or directory)\n"},
      {{"meshes", folder}, "meshtool: Cannot open file " + folder + " (Is a directory)\n"},
      {{"inspect", underFile, "0"}, "meshtool: Cannot open file " + underFile + " (" + throughFile + ")\n"},
      {{"swap", sample, fixture::fixturePath("reason_absent.obj"), fixture::fixturePath("reason_out.dat")},
       "meshtool: Cannot open file " + fixture::fixturePath("reason_absent.obj") + " (No such file or directory)\n"},
      {{"swap", sample, wing, folder}, "meshtool: Cannot create file " + folder + " (Is a directory)\n"},
      {{"swap", sample, wing, folder + "/absent/out.dat"},
       "meshtool: Cannot create file " + folder + "/absent/out.dat (No such file or directory)\n"},
      {{"export", sample, folder}, "meshtool: Cannot create file " + folder + " (Is a directory)\n"},
  };
  // The administrator may write any file (root on POSIX, and so under wine
  // run as root): the case holds only where the system refuses the write.
  std::FILE* probe = std::fopen(readOnly.c_str(), "r+b");
  if (probe != nullptr) std::fclose(probe);
  // Fifteen zeros and index 0 make a complete command, which gets past the check of the arguments,
  // so that opening the file is what fails.
  if (probe == nullptr) {
    std::vector<std::string> place{"place", readOnly, "0"};
    for (int i = 0; i < 15; ++i) place.push_back("0");
    cases.push_back({place, "meshtool: Cannot open file " + readOnly + " (Permission denied)\n"});
  }
  for (const auto& c : cases) {
    std::vector<std::string> args{MESHTOOL_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(args);
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// A file whose chunk walk ends in a chunk, or a piece of a header, running
// past its end is read all the same, with a warning.
TEST(Meshtool, WarnsAboutFilesThatMayBeNoArchive) {
  // The first chunk takes 12 + 8 = 20 bytes, so the second starts at offset 20. It claims a body
  // of 100 bytes and has 10.
  const std::string cut = fixture::fixturePath("warn_cut.dat");
  fixture::ArchiveBytes().other(0x20, 0, 8).chunkClaiming(0x30, 0, 100, fixture::Bytes(10, 1)).writeTo(cut);
  // Five bytes are left after the first chunk, too few for a header of 12.
  const std::string tail = fixture::fixturePath("warn_tail.dat");
  fixture::ArchiveBytes().other(0x20, 0, 8).raw({1, 2, 3, 4, 5}).writeTo(tail);
  // The control: its one chunk ends exactly where the file does, and no warning may come.
  const std::string good = fixture::fixturePath("warn_good.dat");
  fixture::ArchiveBytes().other(0x20, 0, 8).writeTo(good);
  const std::string cutWarning =
      "meshtool: warning: chunk 2 at offset 20 runs past the end of the file: " + cut + " may not be a model archive\n";
  const std::string tailWarning = "meshtool: warning: chunk 2 at offset 20 runs past the end of the file: " + tail +
                                  " may not be a model archive\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // The warning does not change the status. Where inspect returns 1 it is for the mesh that is not
  // there, and its error follows the warning.
  const Case cases[] = {
      {{"chunks", cut}, 0, cutWarning},
      {{"meshes", cut}, 0, cutWarning},
      {{"placements", cut}, 0, cutWarning},
      {{"inspect", cut, "0"}, 1, cutWarning + "meshtool: No mesh 0: the archive " + cut + " lists no meshes\n"},
      {{"export", cut, "-"}, 0, cutWarning + "0 meshes, 0 vertices, 0 faces, 0 bytes: nothing written\n"},
      {{"chunks", tail}, 0, tailWarning},
      {{"chunks", good}, 0, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{MESHTOOL_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(args);
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
  // The data still comes, on standard output.
  EXPECT_EQ(RunProgram({MESHTOOL_PATH, "chunks", cut}).out,
            "块1\t地址 0000\t0020\t0000\t跳转\t0008\n块2\t地址 0014\t0030\t0000\t跳转\t0064\n");
}

// One mesh is one line whatever its name holds: control bytes are escaped,
// and so is the backslash, so the escapes cannot be mistaken for the name.
TEST(Meshtool, NamesCannotBreakTheListings) {
  struct Case {
    std::string name;    // GBK, as the archive holds it
    std::string listed;  // UTF-8, as meshes and placements print it
  };
  // The last name shows why the escaping has to know characters from bytes: its second byte is
  // 0x5C, and doubling that one as a backslash would tear the character apart.
  const Case cases[] = {
      {"two\r\nlines", "two\\r\\nlines"},
      {"tab\there", "tab\\there"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {"del\x7F", "del\\x7F"},
      {"back\\slash", "back\\\\slash"},
      // A GBK character whose second byte is a backslash stays one character.
      {"\x81\x5C\xB1\xED", "乗表"},
  };
  // All the names go into one archive, so a name that broke its line would also shift the lines
  // after it away from their cases.
  fixture::ArchiveBytes archive;
  for (const Case& c : cases) {
    // A mesh without vertices or faces is enough to be listed; the names are what matters here.
    fixture::MeshSpec mesh;
    archive.placement(66, {1, 2, 3, 0, 0, 0}).geometry(mesh).matrix({1, 0, 0, 0, 1, 0, 0, 0, 1});
    archive.placement(90, {0, 0, 0, 0, 0, 0}).name(c.name);
  }
  const std::string path = archive.writeTo(fixture::fixturePath("names.dat"));
  const auto meshes = RunProgram({MESHTOOL_PATH, "meshes", path});
  const auto placements = RunProgram({MESHTOOL_PATH, "placements", path});
  // Both listings must come without a warning, which also shows that the archive built here is a
  // whole one.
  EXPECT_EQ(meshes.err + placements.err, "");
  std::istringstream meshLines(meshes.out), placementLines(placements.out);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    std::string meshLine, placementLine;
    ASSERT_TRUE(std::getline(meshLines, meshLine));
    ASSERT_TRUE(std::getline(placementLines, placementLine));
    // Skips the index and its tab, then takes one character more than the name. With that closing
    // tab in the comparison, a longer name that merely starts with the expected one does not pass.
    EXPECT_EQ(meshLine.substr(meshLine.find('\t') + 1, c.listed.size() + 1), c.listed + "\t");
    EXPECT_EQ(placementLine.substr(placementLine.find('\t') + 1, c.listed.size() + 1), c.listed + "\t");
  }
  // After a line for every case nothing may be left, or some name has made two lines out of one.
  std::string more;
  EXPECT_FALSE(std::getline(meshLines, more)) << more;
  EXPECT_FALSE(std::getline(placementLines, more)) << more;
}

// Other tests expect offsets, names and counts of the stored sample, while the code that builds it
// can be edited separately. This one fails as soon as the two differ.
TEST(Sample, BundledArchiveIsWhatTheFixtureCodeWrites) {
  EXPECT_EQ(fixture::readFileBytes(SAMPLES_DIR "/sample.dat"), fixture::sampleArchive().bytes())
      << "regenerate with: make_sample samples/sample.dat";
}

TEST(Meshtool, SwapWritesTheNewArchiveOrNothing) {
  const std::string sample = SAMPLES_DIR "/sample.dat";
  const std::string wing = TESTDATA_DIR "/obj/dialect/wing.obj";
  const std::string output = fixture::fixturePath("tool_swap.dat");
  // Takes away the result of an earlier run, so that the file read below was written by this one.
  std::remove(output.c_str());
  auto done = RunProgram({MESHTOOL_PATH, "swap", sample, wing, output});
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.err,
            "first mesh: 1 triangles, 3 texture coordinates, from 1 group(s)/object(s) of the OBJ file; 3 later "
            "mesh(es) set to zero\n");
  // The sample's first mesh (4 faces, 4 texture coordinates) becomes the wing (1 face, 3).
  EXPECT_EQ(fixture::readFileBytes(output).size(),
            fixture::readFileBytes(sample).size() - archive::geometryBodyLength(4, 4) + archive::geometryBodyLength(1, 3));

  const std::string plain = TESTDATA_DIR "/obj/blender/cube_new_plain.obj";
  const std::string refused = fixture::fixturePath("tool_swap_refused.dat");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // The messages are given without the usage lines that follow the first, and so are compared by
  // their start. The third case names the sample as its own output.
  const Case cases[] = {
      {{sample, wing}, 2, "meshtool: swap takes SOURCE, MODEL.obj and OUTPUT\n"},
      // The run-time library's own messages get the line they come from,
      // what they mean there and what to do.
      {{sample, plain, refused},
       1,
       "meshtool: Line 13 of the OBJ file: List index out of bounds (1): faces need texture coordinates (v/vt or "
       "v/vt/vn); export with UV coordinates on, after unwrapping the mesh (giving it a UV map) if it has none\n"},
      {{sample, wing, sample}, 1, "meshtool: The output is the source archive itself: " + sample + "\n"},
      {{fixture::fixturePath("absent.dat"), wing, refused},
       1,
       "meshtool: Cannot open file " + fixture::fixturePath("absent.dat") + " (No such file or directory)\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{MESHTOOL_PATH, "swap"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(r.out, "");
    // Holds for the two cases that do not name this file too, since no case may create it.
    EXPECT_FALSE(std::filesystem::exists(refused));
  }
  // Checked after the loop because one case offered the sample as the output.
  EXPECT_EQ(fixture::readFileBytes(sample), fixture::sampleArchive().bytes());
}

namespace {

// The order in which a folder is walked is not specified, so the names are sorted to let two lists
// be compared with ==.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Empties the folder first, so that files left by an earlier run neither appear in a list of names
// nor stand in the way of creating links and nodes.
std::string FreshFolder(const std::string& name) {
  const std::string folder = fixture::fixturePath(name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

// An output that is one of the run's inputs, by its own name or another, is
// refused before anything is written.
TEST(Meshtool, RefusesAnOutputThatIsAnInput) {
  const std::string folder = FreshFolder("tool_inputs");
  const std::string archive = folder + "/a.dat", obj = folder + "/m.obj";
  const std::string archiveLink = folder + "/a_link.dat", objLink = folder + "/m_link.obj";
  // Kept in memory as the measure for the checks after each run, as the files themselves are what
  // a run might damage.
  const fixture::Bytes archiveBytes = fixture::readFileBytes(SAMPLES_DIR "/sample.dat");
  const fixture::Bytes objBytes = fixture::readFileBytes(TESTDATA_DIR "/obj/dialect/wing.obj");
  fixture::writeFileBytes(archive, archiveBytes);
  fixture::writeFileBytes(obj, objBytes);
  LinkOtherName(archive, archiveLink);
  LinkOtherName(obj, objLink);
  // Taken once the links exist. Any file that a refused run left behind, a partial output for
  // example, would make a later list differ from this one.
  const std::vector<std::string> names = NamesIn(folder);
  // The wording depends on the command and on which input was hit: export speaks of the archive,
  // swap of the source archive or of the OBJ file.
  const std::string isArchive = "The output is the archive itself: ", isSource = "The output is the source archive itself: ",
                    isObj = "The output is the OBJ file itself: ";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The links and the "/./" spelling differ from the input's name as text, so comparing strings
  // would let them through. The message repeats the output as it was typed and not the path it
  // leads to.
  const Case cases[] = {
      {{"export", archive, archive}, isArchive + archive},
      {{"export", archive, archiveLink}, isArchive + archiveLink},
      {{"export", archive, folder + "/./a.dat"}, isArchive + folder + "/./a.dat"},
      {{"swap", archive, obj, obj}, isObj + obj},
      {{"swap", archive, obj, objLink}, isObj + objLink},
      {{"swap", archive, obj, archiveLink}, isSource + archiveLink},
      {{"swap", archive, obj, objLink, "--mesh", "0"}, isObj + objLink},
      {{"swap", archive, obj, obj, "--by-name"}, isObj + obj},
      {{"swap", archive, obj, archiveLink, "--by-name"}, isSource + archiveLink},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{MESHTOOL_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "meshtool: " + c.message + "\n");
    EXPECT_EQ(r.out, "");
    // Checked after every case, so the first one to damage an input is the one reported.
    EXPECT_EQ(fixture::readFileBytes(archive), archiveBytes);
    EXPECT_EQ(fixture::readFileBytes(obj), objBytes);
    EXPECT_EQ(NamesIn(folder), names);
  }
#ifndef _WIN32
  // Standard output opened on an input by the shell, without emptying it.
  const std::string shellCases[][2] = {
      {" export " + archive + " - 1<>" + archive, isArchive + "standard output"},
      {" swap " + archive + " " + obj + " - 1<>" + archiveLink, isSource + "standard output"},
      {" swap " + archive + " " + obj + " - 1<>" + obj, isObj + "standard output"},
  };
  for (const auto& c : shellCases) {
    auto r = RunProgram({"/bin/sh", "-c", std::string(MESHTOOL_PATH) + c[0]});
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "meshtool: " + c[1] + "\n");
    EXPECT_EQ(fixture::readFileBytes(archive), archiveBytes);
    EXPECT_EQ(fixture::readFileBytes(obj), objBytes);
  }
#endif
}

// A device, a FIFO and '-' take the output directly, and the summary says so;
// an output name that is a symbolic link writes the file it leads to.
TEST(Meshtool, WritesDevicesDirectlyAndLinkedFilesThroughTheirLinks) {
  const std::string sample = SAMPLES_DIR "/sample.dat";
  const std::string wing = TESTDATA_DIR "/obj/dialect/wing.obj";
  const std::string folder = FreshFolder("tool_outputs");
  // What the two commands write into plain files.
  const std::string plainDat = folder + "/plain.dat", plainObj = folder + "/plain.obj";
  // Both runs must succeed before the rest makes sense: their files are the measure for what
  // arrives by the other ways.
  ASSERT_EQ(RunProgram({MESHTOOL_PATH, "swap", sample, wing, plainDat}).status, 0);
  ASSERT_EQ(RunProgram({MESHTOOL_PATH, "export", sample, plainObj}).status, 0);
  const fixture::Bytes swapped = fixture::readFileBytes(plainDat), exported = fixture::readFileBytes(plainObj);
  const std::string swapLine =
      "first mesh: 1 triangles, 3 texture coordinates, from 1 group(s)/object(s) of the OBJ file; 3 later mesh(es) "
      "set to zero";
  // The byte count comes from the plain export, so the text keeps up with the sample. The line
  // stops before "to" or "directly to", which the cases add.
  const std::string exportLine =
      "4 meshes, 23 vertices, 9 faces, " + std::to_string(exported.size()) + " bytes written ";
#ifdef _WIN32
  const std::string device = "NUL";
#else
  // A node like /dev/null where only this test uses it (only root can make
  // one, and only root could replace /dev/null itself).
  std::string device = folder + "/null";
  // Device 1, 3 is the number of /dev/null on Linux. Without the right to make a node, the test
  // falls back on the system's own.
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) device = "/dev/null";
#endif
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  // With '-' the archive goes to standard output and the summary to standard error, so the bytes
  // can be compared whole. For the device, standard output must stay empty.
  const Case cases[] = {
      {{"export", sample, device}, "", exportLine + "directly to " + device + "\n"},
      {{"swap", sample, wing, device}, "", swapLine + "; written directly to " + device + "\n"},
      {{"swap", sample, wing, "-"}, std::string(swapped.begin(), swapped.end()),
       swapLine + "; written directly to standard output\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{MESHTOOL_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
#ifndef _WIN32
  // Still a character device after two writes: the program has written into it and not put a
  // regular file in its place.
  struct stat st;
  ASSERT_EQ(::stat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  const std::string link = folder + "/link.obj", linked = folder + "/linked.obj";
  // A relative target is resolved from the link's own folder. The file linked.obj does not exist
  // yet, so the export has to create it through the link.
  std::filesystem::create_symlink("linked.obj", link);
  auto r = RunProgram({MESHTOOL_PATH, "export", sample, link});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, exportLine + "to " + link + "\n");
  // The link must survive as a link, with the data in the file it names; replacing the output name
  // by a new file would break that.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(fixture::readFileBytes(linked), exported);

  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fixture::Bytes got;
  // Opening a FIFO waits for the other end, so reading and writing have to go on at the same time:
  // the thread reads while the program runs.
  std::thread reader([&] { got = fixture::readFileBytes(fifo); });
  r = RunProgram({MESHTOOL_PATH, "swap", sample, wing, fifo});
  // `got` belongs to the thread until this returns; the comparison below must stay after it.
  reader.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, swapLine + "; written directly to " + fifo + "\n");
  EXPECT_EQ(got, swapped);
  // As with the device, the node must still be what it was.
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // /dev/stdout leads through /proc to the pipe that RunProgram reads.
  r = RunProgram({MESHTOOL_PATH, "export", sample, "/dev/stdout"});
  EXPECT_EQ(r.status, 0);
  // The bytes equal those of the plain file, with no summary mixed in.
  EXPECT_EQ(r.out, std::string(exported.begin(), exported.end()));
  EXPECT_EQ(r.err, exportLine + "directly to /dev/stdout\n");
#endif
}
