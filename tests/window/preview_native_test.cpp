// The preview window shown by the window backend beside each program's: the
// picture on the screen is the renderer's, byte for byte; real pointer
// drags, the wheel, keys and a resize reach it through the display system;
// closing it closes only it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "meshpose/Unit1.h"
#include "meshpull/Unit1.h"
#include "meshswap/Unit1.h"
#include "platform/gui/widget_view.h"
#include "render/render.h"
#include "tests/support/form_driver.h"
#include "tests/window/shown_form.h"

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";
const std::string kWing = TESTDATA_DIR "/obj/dialect/wing.obj";

// How many of the pixels on the screen differ from what the picture holds
// (all of them when the sizes differ).
long PixelsOffThePicture(const gui_inspect::ScreenPixels& shown, const TPicture& picture) {
  if (shown.width != picture.Width || shown.height != picture.Height || shown.rgb.size() != picture.Rgb.size())
    return static_cast<long>(std::max(shown.rgb.size(), picture.Rgb.size()) / 3);
  long off = 0;
  for (std::size_t i = 0; i < shown.rgb.size(); i += 3)
    off += !std::equal(shown.rgb.begin() + i, shown.rgb.begin() + i + 3, picture.Rgb.begin() + i);
  return off;
}

// The pixels on the screen where a model is: not the renderer's background.
long ModelPixels(const gui_inspect::ScreenPixels& shown) {
  const render::Colour b = render::Options().background;
  long model = 0;
  for (std::size_t i = 0; i + 2 < shown.rgb.size(); i += 3)
    model += shown.rgb[i] != b.r || shown.rgb[i + 1] != b.g || shown.rgb[i + 2] != b.b;
  return model;
}

long PixelsThatDiffer(const gui_inspect::ScreenPixels& a, const gui_inspect::ScreenPixels& b) {
  if (a.rgb.size() != b.rgb.size()) return static_cast<long>(std::max(a.rgb.size(), b.rgb.size()) / 3);
  long differ = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3)
    differ += !std::equal(a.rgb.begin() + i, a.rgb.begin() + i + 3, b.rgb.begin() + i);
  return differ;
}

// The screen shows the box's picture, and a model in it (at least
// modelPixels of it); returns what it shows.
gui_inspect::ScreenPixels ExpectShowsAModel(const TPaintBox& box, long modelPixels = 500) {
  const gui_inspect::ScreenPixels shown = gui_inspect::ShownPixels(box);
  EXPECT_EQ(shown.width, box.PixelWidth());
  EXPECT_EQ(shown.height, box.PixelHeight());
  EXPECT_EQ(PixelsOffThePicture(shown, box.Picture), 0);
  EXPECT_GT(ModelPixels(shown), modelPixels);
  EXPECT_TRUE(box.Message.empty()) << box.Message;
  return shown;
}

// The picture of one mesh alone as the renderer draws it for this camera,
// at the box's size: what the screen shows when no stale frame is left.
TPicture Drawn(const preview::TPreviewForm& preview) {
  const preview::PreviewMesh& mesh = preview.Meshes().at(static_cast<std::size_t>(preview.Selected()));
  render::Scene scene;
  scene.items.push_back(render::Item{&mesh.mesh, {}, false});
  render::Options options;
  options.width = preview.PaintBox1->PixelWidth();
  options.height = preview.PaintBox1->PixelHeight();
  render::Renderer renderer(1);
  render::Frame frame = renderer.Draw(scene, preview.Camera(), options);
  return TPicture{frame.picture.width, frame.picture.height, std::move(frame.picture.rgb)};
}

struct MeshpullWithSample {
  MeshpullWithSample() {
    script.Choose(kSample);
    gui_inspect::NativeClick(*shown.form.Button1);
    gui_inspect::ProcessEvents();
  }
  GuiScript script{"meshpull"};
  Shown<meshpull::TForm1> shown;
};

}  // namespace

// A real double click on a mesh clicks it, then opens the preview showing
// it; a drag turns it (the release outside the window too, which the
// capture brings back), the wheel zooms, an arrow key turns it by a step,
// and after each the screen shows the picture of the view as it is now.
TEST(PreviewNative, MeshpullsDoubleClickShowsTheMeshAndThePointerTurnsIt) {
  MeshpullWithSample m;
  meshpull::TForm1& form = m.shown.form;
  std::vector<std::string> log;
  const TNotifyEvent click = form.ListBox1->OnClick, doubleClick = form.ListBox1->OnDblClick;
  form.ListBox1->OnClick = [&] {
    log.push_back("click " + std::to_string(form.ListBox1->ItemIndex));
    click();
  };
  form.ListBox1->OnDblClick = [&] {
    log.push_back("double click " + std::to_string(form.ListBox1->ItemIndex));
    doubleClick();
  };
  gui_inspect::PointerDoubleClickItem(*form.ListBox1, 0);
  gui_inspect::ProcessEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"click 0", "double click 0"}));
  ASSERT_NE(form.Preview, nullptr);
  preview::TPreviewForm& preview = *form.Preview;
  // It opens beside the program, kept on the screen: here at the screen's
  // right edge. Moved to its left, it has room for a drag past its right
  // edge.
  gui_inspect::MoveForm(preview, 0, 0);
  const gui_inspect::FormView frame = gui_inspect::InspectForm(preview);
  EXPECT_TRUE(frame.shown);
  EXPECT_TRUE(frame.resizable);
  EXPECT_EQ(frame.caption, "预览");
  EXPECT_EQ(frame.clientWidth, preview.ClientWidth);
  EXPECT_EQ(preview.Selected(), 0);
  EXPECT_EQ(gui_inspect::Inspect(*preview.Label1).text.rfind("hull：", 0), 0u);
  TPaintBox& box = *preview.PaintBox1;
  EXPECT_EQ(box.PixelWidth(), preview.ClientWidth);
  const gui_inspect::ScreenPixels opened = ExpectShowsAModel(box);
  const int x = box.PixelWidth() / 2, y = box.PixelHeight() / 2;
  render::Camera expected = preview.Camera();
  gui_inspect::PointerPressAt(box, x, y);
  for (int step = 1; step <= 6; ++step) gui_inspect::PointerMoveTo(box, x + 10 * step, y + 2 * step);
  gui_inspect::PointerReleaseButton();
  expected = render::Orbit(expected, 60, 12);
  EXPECT_NEAR(preview.Camera().yaw, expected.yaw, 1e-3);
  EXPECT_NEAR(preview.Camera().pitch, expected.pitch, 1e-3);
  const gui_inspect::ScreenPixels turned = ExpectShowsAModel(box);
  EXPECT_GT(PixelsThatDiffer(turned, opened), 100);
  EXPECT_EQ(PixelsOffThePicture(turned, Drawn(preview)), 0);

  // Released beyond the window's edge: the drag ends there, and a move
  // without a button held turns nothing.
  // (Pressed away from the first press: a quick press on the same place
  // would be a double click, which resets the view.)
  gui_inspect::PointerPressAt(box, x - 50, y - 40);
  gui_inspect::PointerMoveTo(box, box.PixelWidth() + 40, y - 40);
  gui_inspect::PointerReleaseButton();
  expected = render::Orbit(expected, static_cast<float>(box.PixelWidth() + 40 - (x - 50)), 0);
  gui_inspect::PointerMoveTo(box, x, y + 30);
  EXPECT_NEAR(preview.Camera().yaw, expected.yaw, 1e-3);
  EXPECT_NEAR(preview.Camera().pitch, expected.pitch, 1e-3);

  const float distance = preview.Camera().distance;
  gui_inspect::PointerWheel(box, 2);
  EXPECT_NEAR(preview.Camera().distance, distance / (render::ZOOM_STEP * render::ZOOM_STEP), distance * 1e-5);
  const gui_inspect::ScreenPixels zoomed = ExpectShowsAModel(box);
  EXPECT_EQ(PixelsOffThePicture(zoomed, Drawn(preview)), 0);

  // The picture holds the focus since the press: the arrow key reaches it
  // (the dialog keys of the window do not take it).
  ASSERT_TRUE(gui_inspect::Inspect(box).focused);
  gui_inspect::PressKey(vkLeft);
  EXPECT_NEAR(preview.Camera().yaw, render::Orbit(expected, -30, 0).yaw, 1e-3);
  EXPECT_EQ(PixelsOffThePicture(gui_inspect::ShownPixels(box), Drawn(preview)), 0);
  EXPECT_TRUE(m.script.Messages().empty());
}

// The preview resized natively lays itself out and draws at its new size;
// its close button closes it alone, the program's window goes on, and the
// preview button brings it back; message boxes belong to the window that
// had the input.
TEST(PreviewNative, ThePreviewResizesAndClosesAloneAndComesBack) {
  MeshpullWithSample m;
  meshpull::TForm1& form = m.shown.form;
  gui_inspect::PointerClickItem(*form.ListBox1, 1);
  gui_inspect::PointerClick(*form.Button3);
  ASSERT_NE(form.Preview, nullptr);
  preview::TPreviewForm& preview = *form.Preview;
  gui_inspect::MoveForm(preview, 0, 0);  // room to grow on the screen
  TPaintBox& box = *preview.PaintBox1;
  EXPECT_EQ(preview.Selected(), 1);
  {
    SCOPED_TRACE("opened");
    ExpectShowsAModel(box);
  }

  gui_inspect::ResizeForm(preview, 700, 520);
  EXPECT_EQ(preview.ClientWidth, 700);
  EXPECT_EQ(preview.ClientHeight, 520);
  EXPECT_EQ(gui_inspect::InspectForm(preview).clientWidth, 700);
  EXPECT_EQ(box.PixelWidth(), 700);
  EXPECT_EQ(box.PixelHeight(), box.Height);
  const gui_inspect::WidgetView reset = gui_inspect::Inspect(*preview.Button1);
  EXPECT_EQ(reset.left + reset.width, 700 - 6);  // laid out along the new right edge
  {
    SCOPED_TRACE("resized");
    ExpectShowsAModel(box);
  }
  gui_inspect::PointerClick(*preview.CheckBox2);
  EXPECT_TRUE(preview.CheckBox2->Checked);
  EXPECT_EQ(gui_inspect::InspectMessageBox("x", TMessageKind::Information, "app").ownerCaption, "预览");
  gui_inspect::PointerClick(*form.CheckBox1);  // the program's window has the input again
  EXPECT_EQ(gui_inspect::InspectMessageBox("x", TMessageKind::Information, "app").ownerCaption, "meshpull v0.06");

  gui_inspect::PressCloseButton(preview);
  EXPECT_FALSE(preview.Visible);
  EXPECT_FALSE(gui_inspect::InspectForm(preview).shown);
  EXPECT_TRUE(gui_inspect::InspectForm(form).shown);
  gui_inspect::PointerClickItem(*form.ListBox1, 2);
  EXPECT_EQ(form.ListBox1->ItemIndex, 2);
  EXPECT_EQ(preview.Selected(), 2);  // it follows the list while it is hidden
  EXPECT_EQ(gui_inspect::Inspect(*form.Memo1).text.rfind("块大小=99(153)", 0), 0u);

  gui_inspect::PointerClick(*form.Button3);
  EXPECT_TRUE(gui_inspect::InspectForm(preview).shown);
  EXPECT_EQ(gui_inspect::InspectForm(preview).clientWidth, 700);  // as it was closed
  EXPECT_EQ(gui_inspect::Inspect(*preview.Label1).text.rfind("炮塔：", 0), 0u);
  {
    SCOPED_TRACE("reopened");
    ExpectShowsAModel(box);
  }
  EXPECT_TRUE(m.script.Messages().empty());
}

// meshpose's preview shows the whole archive; a number committed in the
// first box (typed, then Tab) moves that mesh in the picture at once.
TEST(PreviewNative, MeshposesCommittedNumberMovesTheMeshInThePicture) {
  GuiScript script("meshpose");
  Shown<meshpose::TForm1> shown('.');
  meshpose::TForm1& form = shown.form;
  script.Choose(kSample);
  gui_inspect::PointerClick(*form.Button2);
  gui_inspect::PointerClick(*form.Button3);
  ASSERT_NE(form.Preview, nullptr);
  preview::TPreviewForm& preview = *form.Preview;
  EXPECT_TRUE(preview.CheckBox1->Checked);
  // The sample's meshes lie far apart: each is small in the whole archive.
  const gui_inspect::ScreenPixels before = ExpectShowsAModel(*preview.PaintBox1, 100);
  const float x = preview.Meshes().at(0).offset.x;

  gui_inspect::PointerClick(*form.Edit1);
  ASSERT_TRUE(gui_inspect::Inspect(*form.Edit1).focused);
  gui_inspect::NativeSetText(*form.Edit1, "14");  // 10 before
  EXPECT_EQ(preview.Meshes().at(0).offset.x, x);  // not committed yet
  gui_inspect::PressKey('\t');
  gui_inspect::ProcessEvents();
  EXPECT_TRUE(gui_inspect::Inspect(*form.Edit2).focused);
  EXPECT_EQ(preview.Meshes().at(0).offset.x, x + 4);
  const gui_inspect::ScreenPixels after = ExpectShowsAModel(*preview.PaintBox1, 100);
  EXPECT_GT(PixelsThatDiffer(after, before), 20);
  EXPECT_TRUE(script.Messages().empty());
}

// meshswap's preview shows the OBJ model as the replace writes it, alone.
TEST(PreviewNative, MeshswapsPreviewShowsTheObjModel) {
  GuiScript script("meshswap");
  Shown<meshswap::TForm1> shown;
  meshswap::TForm1& form = shown.form;
  script.Choose(kSample).Choose(kWing);
  gui_inspect::PointerClick(*form.Button3);
  gui_inspect::PointerClick(*form.Button4);
  ASSERT_NE(form.Preview, nullptr);
  preview::TPreviewForm& preview = *form.Preview;
  EXPECT_FALSE(gui_inspect::Inspect(*preview.CheckBox1).shown);
  ASSERT_EQ(preview.Meshes().size(), 1u);
  EXPECT_GT(preview.Meshes()[0].mesh.triangles.size(), 0u);
  ExpectShowsAModel(*preview.PaintBox1);
  EXPECT_EQ(PixelsOffThePicture(gui_inspect::ShownPixels(*preview.PaintBox1), Drawn(preview)), 0);
  EXPECT_TRUE(script.Messages().empty());
}
