// meshtool render, run as a user would: the picture is what the renderer
// draws for the archive's meshes, whichever way it is asked for, and what
// cannot be drawn is said.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "fixtures/archive_bytes.h"
#include "platform/png.h"
#include "preview/archive_meshes.h"
#include "preview/sheet.h"
#include "render/render.h"
#include "tests/support/png_decode.h"
#include "tests/support/run_program.h"

using fixture::ArchiveBytes;

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";

std::vector<unsigned char> FileBytes(const std::string& path) { return png_test::ReadFileBytes(path); }

// The picture the renderer draws of the sample's meshes, as meshtool is
// asked for it: mesh `index` alone, or all of them at their offsets.
render::Picture Expected(int index, const render::Camera& view, const render::Options& options) {
  File file = File::Open(kSample, File::Mode::Read);
  // The preview meshes and the loader are both built from this one list, so index i means the same
  // mesh in both.
  const std::vector<MeshEntry> meshes = ScanArchive(file).meshes;
  std::vector<preview::PreviewMesh> shown = preview::ArchivePreviewMeshes(meshes);
  const preview::MeshLoader loader = preview::ArchiveMeshLoader(kSample, meshes);
  render::Scene scene;
  // A negative index takes every mesh. A single mesh is placed at the origin instead of at its
  // offset.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (index >= 0 && static_cast<int>(i) != index) continue;
    loader(i, shown[i]);
    // The item points into `shown`, so that vector must keep its size from here on and outlive the
    // drawing.
    scene.items.push_back(render::Item{&shown[i].mesh, index >= 0 ? render::Vec3{} : shown[i].offset, false});
  }
  // The camera is framed on the bounds of the finished scene, so the meshes have to be loaded and
  // added before this.
  render::Renderer renderer(1);
  return renderer
      .Draw(scene, render::FrameCamera(view, render::SceneBounds(scene), options.width, options.height), options)
      .picture;
}

}  // namespace

// Every way of asking gives the renderer's own picture, in a PNG file or on
// standard output, and a summary of what was drawn.
TEST(MeshtoolRender, WritesTheRenderersPictureOfWhatIsAskedFor) {
  const std::string out = fixture::fixturePath("render_out.png");
  // These two objects say in code what the last case's options say on the command line; a change
  // to one needs the same change in the other.
  render::Camera turned;
  turned.yaw = -45;
  turned.pitch = 60;
  turned.orthographic = true;
  render::Options small;
  small.width = 320;
  small.height = 200;
  small.wireframe = true;
  struct Case {
    std::vector<std::string> options;
    int mesh;
    render::Camera view;
    render::Options picture;
    std::string summary;  // its start
  };
  // Empty braces mean a default camera and default options, so these rows also hold meshtool's
  // defaults to the renderer's own. A mesh of -1 asks Expected for all of them.
  const Case cases[] = {
      {{}, 0, {}, {}, "mesh 0 'hull': 4 of 4 triangles drawn; a 800 x 600 picture, "},
      {{"--mesh", "2"}, 2, {}, {}, "mesh 2 '\xE7\x82\xAE\xE5\xA1\x94': 1 of 1 triangles drawn; "},
      {{"--all"}, -1, {}, {}, "4 mesh(es): 9 of 9 triangles drawn; a 800 x 600 picture, "},
      {{"--mesh", "1", "--size", "320x200", "--yaw", "-45", "--pitch", "60", "--ortho", "--wire"}, 1, turned, small,
       "mesh 1 'wing': "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    std::vector<std::string> args{MESHTOOL_PATH, "render", kSample, out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult r = RunProgram(args);
    // Stops here on failure: `out` is shared by the cases, and a failed run could leave the
    // previous case's picture to be compared.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Searching backwards from position 0 can match nowhere but at the start, so this asks whether
    // the text begins with the summary.
    EXPECT_EQ(r.err.rfind(c.summary, 0), 0u) << r.err;
    const png_test::Decoded got = png_test::DecodeRgb(FileBytes(out));
    ASSERT_TRUE(got.ok) << got.error;
    const render::Picture want = Expected(c.mesh, c.view, c.picture);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_TRUE(got.rgb == want.rgb);

    // Element 3 is the output name, after the program, the command and the archive. The file from
    // the run above must still be there, as the piped bytes are compared with it.
    args[3] = "-";
    const ProgramResult piped = RunProgram(args);
    ASSERT_EQ(piped.status, 0);
    EXPECT_EQ(std::vector<unsigned char>(piped.out.begin(), piped.out.end()), FileBytes(out));
  }
}

// A sheet: a numbered cell per mesh, the numbers and names listed beside it.
TEST(MeshtoolRender, ASheetNumbersTheMeshesAndListsTheirNames) {
  const std::string out = fixture::fixturePath("render_sheet.png");
  const ProgramResult r = RunProgram({MESHTOOL_PATH, "render", kSample, out, "--sheet", "--size", "100x80"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The picture goes to a file here, which leaves standard output free for the list.
  EXPECT_EQ(r.out, "0\thull\n1\twing\n2\t\xE7\x82\xAE\xE5\xA1\x94\n3\trudder\n");
  const png_test::Decoded sheet = png_test::DecodeRgb(FileBytes(out));
  ASSERT_TRUE(sheet.ok);
  // The size given is that of a cell. Four meshes make two columns and two rows, with a line of
  // one pixel before each cell and one after the last: 203 x 163 pixels in all.
  EXPECT_EQ(sheet.width, 2 * 101 + 1);
  EXPECT_EQ(sheet.height, 2 * 81 + 1);
  // Cell 3 (bottom right) holds mesh 3 alone, framed, under its number.
  const render::Picture cell = Expected(3, {}, [] {
    render::Options o;
    o.width = 100;
    o.height = 80;
    return o;
  }());
  // Counts equal colour samples, three to a pixel, instead of asking for equality, because the
  // number covers part of the cell.
  int same = 0;
  // Cell 3 starts one cell and its line further on in both directions: 1 + 101 = 102 across and 1
  // + 81 = 82 down.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x)
      for (int k = 0; k < 3; ++k)
        same += sheet.rgb[(static_cast<std::size_t>(82 + y) * sheet.width + 102 + x) * 3 + k] ==
                cell.rgb[(static_cast<std::size_t>(y) * 100 + x) * 3 + k];
  // All but the number's box in its corner.
  EXPECT_GT(same, 100 * 80 * 3 - 30 * 15 * 3);
  // All 24000 samples equal would mean that no number was drawn. The bound above lets fewer than
  // 30 x 15 x 3 = 1350 of them differ.
  EXPECT_LT(same, 100 * 80 * 3);

  // Beside a picture on standard output the list goes to standard error.
  const ProgramResult piped = RunProgram({MESHTOOL_PATH, "render", kSample, "-", "--sheet", "--size", "100x80"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err.rfind("0\thull\n1\twing\n", 0), 0u);
  EXPECT_EQ(std::vector<unsigned char>(piped.out.begin(), piped.out.end()), FileBytes(out));
}

TEST(MeshtoolRender, SaysWhatCannotBeDrawnAndRefusesWhatIsWrong) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each corner has a NaN in one coordinate, a different one each time; the other coordinates are
  // finite.
  const fixture::MeshSpec nanMesh = fixture::unweldedMesh(
      {{nan, 0, 0}, {1, nan, 0}, {0, 1, nan}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 0, 0}}, {0}, {{0, 0}});
  // The same triangle with finite coordinates, so the numbers alone decide whether it is drawn.
  const fixture::MeshSpec good = fixture::unweldedMesh(
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 0, 0}}, {0}, {{0, 0}});
  const std::string faults = fixture::fixturePath("render_faults.dat");
  // Mesh 0 can be read but not drawn, mesh 1 has a body that is too short to be read as geometry,
  // and mesh 2 is sound.
  ArchiveBytes()
      .placement(66, {}).geometry(nanMesh).placement(90, {}).name("nan")
      .placement(66, {}).geometry(fixture::patternBytes(30, 5)).placement(90, {}).name("torn")
      .placement(66, {}).geometry(good).placement(90, {}).name("fine")
      .writeTo(faults);
  const std::string out = fixture::fixturePath("render_fault.png");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // whole, or its start when it ends in "..."
  };
  const std::string notFinite = "meshtool: warning: mesh 0 'nan' has 1 triangle(s) with coordinates that are not "
                                "finite numbers (NaN or infinite): not drawn\n";
  const std::string torn = "meshtool: warning: mesh 1: The geometry of mesh 'torn' runs past the end of its chunk or "
                           "the file: not drawn\n";
  // The torn mesh is an error when it is the one asked for and a warning among others, where its
  // triangles are left out of the total: 1 of 2 counts those of meshes 0 and 2. Its warning comes
  // before that of mesh 0. The size 8192x8192 is allowed for a picture, but a sheet of it needs 2
  // x 8193 + 1 = 16387 pixels a side.
  const Case cases[] = {
      {{faults, out}, 0, notFinite + "mesh 0 'nan': 0 of 1 triangles drawn; ..."},
      {{faults, out, "--mesh", "1"}, 1,
       "meshtool: The geometry of mesh 'torn' runs past the end of its chunk or the file\n"},
      {{faults, out, "--all"}, 0, torn + notFinite + "3 mesh(es): 1 of 2 triangles drawn; ..."},
      {{kSample, out, "--mesh", "4"}, 1, "meshtool: No mesh 4: the archive " + kSample + " lists meshes 0 to 3\n"},
      {{kSample, out, "--all", "--sheet"}, 2, "meshtool: --mesh N, --all and --sheet exclude each other\n..."},
      {{kSample, out, "--size", "800"}, 2, "meshtool: --size takes WIDTHxHEIGHT, each from 1 to 8192 pixels, as 800x600\n..."},
      {{kSample, out, "--size", "0x10"}, 2, "meshtool: --size takes WIDTHxHEIGHT, ..."},
      {{kSample, out, "--yaw", "north"}, 2, "meshtool: --yaw takes an angle in degrees from -360 to 360\n..."},
      {{kSample, out, "--sheet", "--size", "8192x8192"}, 2,
       "meshtool: a sheet of 4 cells of 8192 x 8192 pixels would be 16387 x 16387 pixels, more than 16384 a side: "
       "give a smaller --size\n..."},
      {{kSample, kSample}, 1, "meshtool: The output is the archive itself: " + kSample + "\n"},
      {{kSample}, 2, "meshtool: render takes ARCHIVE and OUT.png, or archives and folders with --sheet\n..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args{MESHTOOL_PATH, "render"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Removes what an earlier case wrote, so that the check at the end of the loop speaks of this
    // run.
    std::filesystem::remove(out);
    const ProgramResult r = RunProgram(args);
    EXPECT_EQ(r.status, c.status);
    // The length is tested first because size() - 3 would wrap round for a shorter text and
    // compare would throw.
    if (c.err.size() > 3 && c.err.compare(c.err.size() - 3, 3, "...") == 0) {
      EXPECT_EQ(r.err.rfind(c.err.substr(0, c.err.size() - 3), 0), 0u) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    // Status 0 goes with a file even when 0 of 1 triangles were drawn; any refusal leaves none.
    EXPECT_EQ(std::filesystem::exists(out), c.status == 0);
  }
}
