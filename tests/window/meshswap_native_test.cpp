// meshswap's window shown by the window backend: the native widgets stand where
// the design puts them and show its texts decoded, the labels' texts sit in
// the middle of their areas, the path boxes only show, and pointer clicks
// through the dialogs write the new archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fixtures/archive_bytes.h"
#include "meshswap/Unit1.h"
#include "meshswap/mesh_swap.h"
#include "meshswap/rewrite.h"
#include "platform/gui/widget_view.h"
#include "tests/support/form_driver.h"
#include "tests/window/shown_form.h"

using fixture::Bytes;
using meshswap::TForm1;

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";

}  // namespace

TEST(MeshswapNative, ShowsTheDesignedWindow) {
  Shown<TForm1> shown;
  const TForm1& form = shown.form;
  ExpectFontsAtTheirHeights(form);
  const gui_inspect::FormView frame = gui_inspect::InspectForm(form);
  EXPECT_EQ(frame.caption, "ZEPH 模型替换工具 ver0.3");
  EXPECT_EQ(frame.clientWidth, 508);
  EXPECT_EQ(frame.clientHeight, 139);
  EXPECT_EQ(frame.left, 191);
  EXPECT_EQ(frame.top, 197);
  EXPECT_FALSE(frame.resizable);
  EXPECT_TRUE(frame.hasMinimizeBox);
  EXPECT_FALSE(frame.hasMaximizeBox);

  // Where the design puts each control, its text, and its font (height 11
  // for all).
  const char* const windowFont = "MS Sans Serif";
  const char* const controlFont = "MS Reference Sans Serif";
  struct Designed {
    const TControl* control;
    int left, top, width, height;
    const char* utf8;
    const char* font;
  };
  const Designed designed[] = {
      {form.Label2, 8, 8, 57, 23, "原始模型", controlFont},
      {form.Edit1, 72, 8, 409, 23, "", controlFont},
      {form.Label3, 8, 40, 57, 23, "替换模型", controlFont},
      {form.Edit2, 72, 40, 409, 23, "", controlFont},
      {form.Label1, 24, 80, 54, 13, "By Tamberlo", windowFont},
      {form.CheckBox1, 112, 76, 145, 17, "按名称逐个替换", controlFont},
      {form.Button2, 264, 72, 89, 25, "替换", controlFont},
      {form.Button3, 400, 72, 81, 25, "打开", controlFont},
      {form.Button4, 400, 104, 81, 25, "预览", controlFont},  // the preview, in the free room under 打开
  };
  EXPECT_EQ(form.Font.Name, windowFont);
  ASSERT_EQ(Controls(form).size(), std::size(designed));
  for (const Designed& d : designed) {
    SCOPED_TRACE(d.control->Name);
    const gui_inspect::WidgetView w = gui_inspect::Inspect(*d.control);
    ASSERT_TRUE(w.exists);
    EXPECT_TRUE(w.shown);
    EXPECT_EQ(w.left, d.left);
    EXPECT_EQ(w.top, d.top);
    if (d.control == form.Label1) {
      // Auto-sized: it may grow to its text in this machine's fonts.
      EXPECT_GE(w.width, d.width);
      EXPECT_GE(w.height, d.height);
    } else {
      EXPECT_EQ(w.width, d.width);
      EXPECT_EQ(w.height, d.height);
    }
    EXPECT_EQ(w.text, d.utf8);
    const TFont font = form.EffectiveFont(*d.control);
    EXPECT_EQ(font.Name, d.font);
    EXPECT_EQ(font.Height, -11);
    // Both are Windows fonts: where they are not installed the widget shows
    // an installed face instead.
    EXPECT_FALSE(w.fontFace.empty());
  }

  EXPECT_FALSE(gui_inspect::Inspect(*form.CheckBox1).checked);

  // The two names stand in the middle of their areas, both ways.
  for (const TLabel* label : {form.Label2, form.Label3}) {
    SCOPED_TRACE(label->Name);
    const gui_inspect::WidgetView w = gui_inspect::Inspect(*label);
    ASSERT_GT(w.textWidth, 0);
    ASSERT_LE(w.textWidth, w.width);
    EXPECT_LE(std::abs(w.textLeft - (w.width - w.textLeft - w.textWidth)), 1);
    EXPECT_LE(std::abs(w.textTop - (w.height - w.textTop - w.textHeight)), 1);
  }

  // The path boxes show, and take no input.
  for (const TEdit* box : {form.Edit1, form.Edit2}) {
    SCOPED_TRACE(box->Name);
    const gui_inspect::WidgetView w = gui_inspect::Inspect(*box);
    EXPECT_FALSE(w.enabled);
    EXPECT_FALSE(w.editable);
    EXPECT_TRUE(w.bordered);
  }
}

// The window starts with the focus on 替换: a first Space presses it (with
// nothing chosen yet it does nothing) and leaves the by-name mode as it was.
TEST(MeshswapNative, StartsWithTheFocusOnReplace) {
  Shown<TForm1> shown;
  TForm1& form = shown.form;
  EXPECT_TRUE(gui_inspect::Inspect(*form.Button2).focused);
  EXPECT_EQ(form.ActiveControl, form.Button2);
  gui_inspect::PressKey(' ');
  gui_inspect::ProcessEvents();
  EXPECT_FALSE(form.CheckBox1->Checked);
  EXPECT_FALSE(gui_inspect::Inspect(*form.CheckBox1).checked);
}

TEST(MeshswapNative, PointerClicksThroughTheDialogsWriteTheNewArchive) {
  // A folder name in UTF-8, as Linux file names are: the path boxes decode it
  // as a path.
  const std::string folder = fixture::fixturePath("模型");
  std::filesystem::create_directories(fixture::pathOf(folder));
  const std::string source = folder + "/样本.dat";
  const std::string obj = folder + "/wing.obj";
  const std::string output = folder + "/new.dat";
  const std::string expected = folder + "/expected.dat";
  fixture::writeFileBytes(source, fixture::readFileBytes(kSample));
  const std::string wing =
      "v 1 3 2\r\nv 0.5 -1 0\r\nv 0.100000001490116 5 4\r\n"
      "vt 0 0\r\nvt 1 -0.25\r\nvt 0.5 -1\r\n"
      "vn 0 0 1\r\nvn 0 0 1\r\nvn 0 0 1\r\n"
      "g wing\r\ns 1\r\nf 1/1/1 2/2/2 3/3/3\r\ng\r\n";
  fixture::writeFileBytes(obj, Bytes(wing.begin(), wing.end()));
  std::filesystem::remove(fixture::pathOf(output));

  GuiScript script("meshswap");
  Shown<TForm1> shown;
  TForm1& form = shown.form;
  script.Choose(source).Choose(obj);
  gui_inspect::PointerClick(*form.Button3);
  EXPECT_EQ(gui_inspect::Inspect(*form.Edit1).text, source);
  EXPECT_EQ(gui_inspect::Inspect(*form.Edit2).text, obj);

  script.Choose(output);
  gui_inspect::PointerClick(*form.Button2);
  gui_inspect::ProcessEvents();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, "ok");
  EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Information);
  EXPECT_EQ(script.Messages()[0].caption, "meshswap");

  ObjTables tables;
  RunReplace(source, obj, expected, tables);
  ASSERT_EQ(tables.objFaceCount(), 1);
  EXPECT_EQ(fixture::readFileBytes(output), fixture::readFileBytes(expected));
  EXPECT_EQ(fixture::readFileBytes(source), fixture::readFileBytes(kSample));

  // Checked, the same click puts the OBJ file's wing into the mesh of that
  // name and leaves the others as they were.
  gui_inspect::NativeToggle(*form.CheckBox1);
  gui_inspect::ProcessEvents();
  EXPECT_TRUE(form.CheckBox1->Checked);
  script.Choose(output);
  gui_inspect::PointerClick(*form.Button2);
  gui_inspect::ProcessEvents();
  ASSERT_EQ(script.Messages().size(), 2u);
  EXPECT_EQ(script.Messages()[1].text, "ok");
  RunMeshSwap(source, obj, expected, tables, MeshSwapRequest{true, 0, false});
  EXPECT_EQ(fixture::readFileBytes(output), fixture::readFileBytes(expected));
  EXPECT_NE(fixture::readFileBytes(output), fixture::readFileBytes(kSample));
}

// A glTF model: the native check box shows checked and disabled; an OBJ file
// chosen again gives it back unchecked and enabled.
TEST(MeshswapNative, AGltfModelShowsTheByNameBoxCheckedAndDisabled) {
  GuiScript script("meshswap");
  Shown<TForm1> shown;
  TForm1& form = shown.form;
  struct Step {
    std::string model;
    bool checked, enabled;
  };
  const Step steps[] = {
      {TESTDATA_DIR "/gltf/sample-edited.glb", true, false},
      {TESTDATA_DIR "/obj/dialect/wing.obj", false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.model);
    script.Choose(kSample).Choose(step.model);
    gui_inspect::PointerClick(*form.Button3);
    gui_inspect::ProcessEvents();
    const gui_inspect::WidgetView box = gui_inspect::Inspect(*form.CheckBox1);
    EXPECT_EQ(box.checked, step.checked);
    EXPECT_EQ(box.enabled, step.enabled);
  }
}
