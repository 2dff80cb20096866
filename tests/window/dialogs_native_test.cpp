// The programs' file dialogs as the window backend shows them: each says
// what it asks for, and meshpull's save dialog, before any archive was
// opened, proposes the name the program gives it. Driven as a user drives
// them, meshpull's writes the format its filter names and meshswap's takes
// a .glb.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fixtures/archive_bytes.h"
#include "gltf/export_gltf.h"
#include "gltf/swap_gltf.h"
#include "meshpose/Unit1.h"
#include "meshpull/export_obj.h"
#include "meshpull/Unit1.h"
#include "meshswap/Unit1.h"
#include "meshswap/texts.h"
#include "platform/file.h"
#include "platform/gui/widget_view.h"
#include "tests/support/form_driver.h"
#include "tests/window/shown_form.h"

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";

// A folder of the fixtures (new for each run) holding a copy of the sample.
std::string SampleIn(const std::string& folderName) {
  // The copy has a Chinese name, so the paths the tests type and read back hold non-ASCII
  // characters. Tests build the same path themselves as folder + "/样本.dat", so the name here and
  // there must match.
  const std::string folder = fixture::fixturePath(folderName);
  std::filesystem::create_directories(fixture::pathOf(folder));
  fixture::writeFileBytes(folder + "/样本.dat", fixture::readFileBytes(kSample));
  return folder;
}

// A path as a user types it into a file dialog, with the system's separators.
std::string Typed(std::string path) {
#ifdef _WIN32
  // Only the typed form is changed. The tests go on using the '/' path for their own file access,
  // and compare an edit box with the typed form.
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

// The names in a folder, for a failure's message.
std::string Listing(const std::string& folder) {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(fixture::pathOf(folder))) {
    // u8string() returns std::string in C++17 and std::u8string in C++20; the cast lets the append
    // compile under either.
    names += reinterpret_cast<const char*>(entry.path().filename().u8string().c_str());
    names += ' ';
  }
  return names;
}

std::vector<MeshEntry> Scan(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  return ScanArchive(file).meshes;
}

}  // namespace

TEST(ProgramDialogs, EachSaysWhatItAsksFor) {
  Shown<meshpull::TForm1> pull;
  Shown<meshpose::TForm1> pose;
  Shown<meshswap::TForm1> swap;
  struct Case {
    TOpenDialog* dialog;
    const char* title;
  };
  const Case cases[] = {
      {pull.form.OpenDialog1, "选择要导出的模型文件"},
      {pull.form.SaveDialog1, "保存导出的模型"},
      {pose.form.OpenDialog1, "选择要修改坐标的模型文件"},
      {swap.form.OpenDialog2, "选择原始模型"},
      {swap.form.OpenDialog1, "选择替换模型"},
      {swap.form.SaveDialog1, "保存替换后的模型"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Execute() is called inside the callback, so the inspector can look at the dialog while it is
    // up. A dialog that isn't shown ends the test, while a wrong title still lets the remaining
    // dialogs be checked.
    const gui_inspect::DialogView view = gui_inspect::InspectDialogShownBy([&c] { c.dialog->Execute(); });
    ASSERT_TRUE(view.shown);
    EXPECT_EQ(view.title, c.title);
  }
}

TEST(ProgramDialogs, MeshpullSavingBeforeAnOpenProposesDotObj) {
  Shown<meshpull::TForm1> shown;
  const gui_inspect::DialogView view = gui_inspect::InspectDialogShownBy([&shown] {
    gui_inspect::NativeClick(*shown.form.Button2);
    gui_inspect::ProcessEvents();
  });
  ASSERT_TRUE(view.shown);
  EXPECT_EQ(view.title, "保存导出的模型");
  // Nothing stands before the extension because no archive has been opened. With 样本.dat open, the
  // next test keeps the proposed name and gets 样本.dat.obj.
  EXPECT_EQ(view.proposedName, ".obj");
}

TEST(ProgramDialogs, MeshpullWritesWhatTheChosenFilterNames) {
  const std::string folder = SampleIn("save-filter");
  const std::string archive = folder + "/样本.dat";
  const std::vector<MeshEntry> meshes = Scan(archive);
  // The reference files come from calling the exporters directly, so the cases below check which
  // format the form picks and that it adds or loses no bytes.
  ExportObjToFile(archive, meshes, false, folder + "/expected.obj");
  gltf::ExportGltfToFile(archive, meshes, folder + "/expected.glb", gltf::Container::Binary);

  GuiScript script("meshpull");
  script.NativeDialogs();
  Shown<meshpull::TForm1> shown;
  const auto choose = [](TButton* button, const gui_inspect::DialogChoice& choice) {
    const std::vector<gui_inspect::DialogView> views = gui_inspect::ChooseInDialogsShownBy(
        [&] {
          gui_inspect::NativeClick(*button);
          gui_inspect::ProcessEvents();
        },
        {choice});
    // When no dialog came up there is no first view to index; a default one is returned for the
    // caller to check.
    return views.empty() ? gui_inspect::DialogView{} : views[0];
  };
  ASSERT_TRUE(choose(shown.form.Button1, {1, Typed(archive)}).shown);
  // The archive is opened once and stays loaded for every case below, so the list has to be filled
  // before the first save.
  ASSERT_EQ(shown.form.ListBox1->Items.Count(), 4);

  struct Case {
    int filterIndex;
    const char* typed;    // empty: the proposed name kept
    const char* written;  // in the archive's folder
    const char* expected;
  };
  // A typed extension wins over the filter: z.glb under filter 1 is still written as binary glTF.
  // Without one the filter decides, so x under filter 2 becomes x.glb. A kept name under filter 2
  // ends in .glb alone, not .obj.glb.
  const Case cases[] = {
      {0, "", "样本.dat.obj", "expected.obj"},
      {0, "y", "y.obj", "expected.obj"},
      {2, "x", "x.glb", "expected.glb"},
      {2, "", "样本.dat.glb", "expected.glb"},
      {1, "z.glb", "z.glb", "expected.glb"},
      {1, "w", "w.obj", "expected.obj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.written) + " from filter " + std::to_string(c.filterIndex));
    const gui_inspect::DialogView view = choose(shown.form.Button2, {c.filterIndex, c.typed});
    ASSERT_TRUE(view.shown);
    EXPECT_EQ(view.title, "保存导出的模型");
    ASSERT_TRUE(std::filesystem::exists(fixture::pathOf(folder + "/" + c.written))) << Listing(folder);
    EXPECT_EQ(fixture::readFileBytes(folder + "/" + c.written), fixture::readFileBytes(folder + "/" + c.expected));
    // Each output is removed once compared, so that the count at the end finds only the archive
    // copy and the two expected files.
    std::filesystem::remove(fixture::pathOf(folder + "/" + c.written));
  }
  // One "OK" for each save and nothing else: opening the archive must not have shown a message.
  EXPECT_EQ(script.MessageTexts(), std::vector<std::string>(std::size(cases), "OK"));
  // Only the files above were written.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture::pathOf(folder)), {}), 3);
}

TEST(ProgramDialogs, MeshswapTakesAGlbChosenInItsDialog) {
  const std::string folder = SampleIn("open-glb");
  const std::string source = folder + "/样本.dat";
  const std::string model = folder + "/model.glb";
  const std::string output = folder + "/new.dat";
  File archive = File::Open(source, File::Mode::Read);
  const gltf::Document exported = gltf::ArchiveDocument(archive, ScanArchive(archive).meshes);

  struct Case {
    const char* what;
    std::function<void(gltf::Document&)> edit;
    const char* refusal;  // a part of the error box's text; empty: written
  };
  // The rotation is a unit quaternion (0.6² + 0.8² = 1), so the model is refused for being rotated
  // and not for a malformed value.
  const Case cases[] = {
      {"untouched", [](gltf::Document&) {}, ""},
      {"moved", [](gltf::Document& d) { d.nodes[1].translation[0] += 2; }, ""},
      {"rotated", [](gltf::Document& d) { d.nodes[1].rotation = {0, 0.6f, 0, 0.8f}; }, "Rotation & Scale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits its own copy; otherwise "rotated" would also carry the move made by "moved".
    gltf::Document doc = exported;
    c.edit(doc);
    fixture::writeFileBytes(model, gltf::EncodeGltf(doc, gltf::Container::Binary, "").file);
    // Without this, the output of "moved" would still be there when "rotated" checks that nothing
    // was written. Removing a file that doesn't exist, as in the first case, is no error.
    std::filesystem::remove(fixture::pathOf(output));

    GuiScript script("meshswap");
    script.NativeDialogs();
    Shown<meshswap::TForm1> shown;
    // One click on Button3 brings up two dialogs in turn, first for the original and then for the
    // replacement, so the choices must be listed in that order.
    const std::vector<gui_inspect::DialogView> opened = gui_inspect::ChooseInDialogsShownBy(
        [&] {
          gui_inspect::NativeClick(*shown.form.Button3);
          gui_inspect::ProcessEvents();
        },
        {{0, Typed(source)}, {2, Typed(model)}});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].title, "选择替换模型");
    ASSERT_EQ(gui_inspect::Inspect(*shown.form.Edit2).text, Typed(model));

    const std::vector<gui_inspect::DialogView> saved = gui_inspect::ChooseInDialogsShownBy(
        [&] {
          gui_inspect::NativeClick(*shown.form.Button2);
          gui_inspect::ProcessEvents();
        },
        {{0, "new.dat"}});
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(script.Messages().size(), 1u);
    if (*c.refusal != 0) {
      EXPECT_NE(script.Messages()[0].text.find(c.refusal), std::string::npos) << script.Messages()[0].text;
      EXPECT_FALSE(std::filesystem::exists(fixture::pathOf(output)));
      continue;
    }
    EXPECT_EQ(script.Messages()[0].text, std::string("ok\n") + meshswap_text::MESSAGE_GLTF_BY_NAME);
    // The expected file comes from a direct swap with both options set, which pins the form to
    // matching by name and applying placements for this model.
    gltf::GltfSwapRequest byName;
    byName.byName = true;
    byName.placements = true;
    gltf::RunGltfSwap(source, model, folder + "/expected.dat", byName);
    EXPECT_EQ(fixture::readFileBytes(output), fixture::readFileBytes(folder + "/expected.dat"));
    // Checked in both directions: an untouched export must give back the sample byte for byte, and
    // a moved node must change the output, so a swap that ignored the move would fail.
    EXPECT_EQ(fixture::readFileBytes(output) == fixture::readFileBytes(kSample), std::string(c.what) == "untouched");
  }
}
