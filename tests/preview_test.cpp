// The preview window driven headless from the three programs: what it
// shows, that it follows the list and the mouse, that meshpose's edit moves
// a mesh before anything is written, and what it says when it cannot draw.
#include "preview/preview_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixtures/archive_bytes.h"
#include "meshpose/Unit1.h"
#include "meshpull/Unit1.h"
#include "meshswap/Unit1.h"
#include "platform/exceptions.h"
#include "platform/float_text.h"
#include "preview/texts.h"
#include "tests/support/form_driver.h"

using fixture::ArchiveBytes;
using preview::TPreviewForm;

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";

// Pixels of the picture that are not the background.
int Drawn(const TPicture& picture) {
  const render::Colour background = render::Options{}.background;
  int n = 0;
  for (std::size_t i = 0; i + 2 < picture.Rgb.size(); i += 3)
    n += picture.Rgb[i] != background.r || picture.Rgb[i + 1] != background.g || picture.Rgb[i + 2] != background.b;
  return n;
}

// Pixels in the highlight's orange rather than the surface's grey, lit or not.
int Highlighted(const TPicture& picture) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < picture.Rgb.size(); i += 3) n += picture.Rgb[i] > picture.Rgb[i + 2] + 60;
  return n;
}

// The picture the preview draws now.
TPicture Painted(TPreviewForm& preview) {
  preview.PaintBox1->PaintIfPending();
  return preview.PaintBox1->Picture;
}

std::string Status(const char* format, const std::string& name, std::size_t vertices, std::size_t triangles) {
  return Format(format, name, vertices, triangles);
}

}  // namespace

TEST(PreviewMeshpull, ShowsTheSelectedMeshFollowsTheListAndTurnsWithTheMouse) {
  GuiScript script;
  meshpull::TForm1 form;
  script.Choose(kSample);
  user::Click(*form.Button1);
  EXPECT_FALSE(form.Preview);  // nothing is made, read or drawn until asked

  ASSERT_TRUE(user::Click(*form.Button3));
  TPreviewForm& preview = *form.Preview;
  EXPECT_TRUE(preview.Visible);
  EXPECT_EQ(preview.Caption, Gbk("预览"));
  EXPECT_EQ(preview.Label1->Caption, Gbk("在列表中选择一个模型"));
  EXPECT_EQ(Drawn(Painted(preview)), 0);

  ASSERT_TRUE(user::ClickItem(*form.ListBox1, 2));
  EXPECT_EQ(preview.Selected(), 2);
  const std::size_t vertices = preview.Meshes()[2].mesh.positions.size();
  const std::size_t triangles = preview.Meshes()[2].mesh.triangles.size();
  EXPECT_GT(triangles, 0u);
  EXPECT_EQ(preview.Label1->Caption, Status(preview_text::STATUS_ONE_MESH, Gbk("炮塔"), vertices, triangles));
  const TPicture turret = Painted(preview);
  EXPECT_GT(Drawn(turret), 100);
  EXPECT_EQ(preview.LastStats().drawn, triangles);

  // A double click on another mesh shows it.
  ASSERT_TRUE(user::DoubleClickItem(*form.ListBox1, 0));
  EXPECT_EQ(preview.Selected(), 0);
  const TPicture hull = Painted(preview);
  EXPECT_GT(Drawn(hull), 100);
  EXPECT_NE(hull.Rgb, turret.Rgb);

  // A drag turns it, half a degree a pixel; the wheel brings it nearer.
  const float yaw = preview.Camera().yaw, distance = preview.Camera().distance;
  ASSERT_TRUE(user::PressPointer(*preview.PaintBox1, mbLeft, {}, 100, 100));
  user::MovePointer(*preview.PaintBox1, {}, 140, 100);
  user::ReleasePointer(*preview.PaintBox1, mbLeft, {}, 140, 100);
  user::MovePointer(*preview.PaintBox1, {}, 200, 100);  // no button held: nothing
  EXPECT_FLOAT_EQ(std::fabs(preview.Camera().yaw - yaw), 20);
  const TPicture turned = Painted(preview);
  EXPECT_NE(turned.Rgb, hull.Rgb);
  user::TurnWheel(*preview.PaintBox1, 120, {}, 10, 10);
  EXPECT_LT(preview.Camera().distance, distance);
  // R puts the view back.
  user::PressKey(*preview.PaintBox1, 'R');
  EXPECT_FLOAT_EQ(preview.Camera().yaw, render::DEFAULT_YAW);

  // The whole archive: every mesh at its offset, the selected one highlighted.
  ASSERT_TRUE(user::Click(*preview.CheckBox1));
  const TPicture whole = Painted(preview);
  EXPECT_GT(Highlighted(whole), 20);
  EXPECT_GT(Drawn(whole) - Highlighted(whole), 20);
  EXPECT_EQ(preview.Label1->Caption.rfind(Gbk("全部 4 个模型："), 0), 0u);
  EXPECT_NE(preview.Label1->Caption.find(Gbk("；选中：hull")), std::string::npos);

  // Closing hides it; the button shows it again as it was.
  user::CloseForm(preview);
  EXPECT_FALSE(preview.Visible);
  user::Click(*form.Button3);
  EXPECT_TRUE(preview.Visible);
  EXPECT_TRUE(preview.CheckBox1->Checked);
  EXPECT_TRUE(script.Messages().empty());
}

TEST(PreviewMeshpose, ACommittedNumberMovesTheMeshBeforeAnythingIsWritten) {
  GuiScript script;
  const std::string path = fixture::fixturePath("preview_pose.dat");
  fixture::writeFileBytes(path, fixture::readFileBytes(kSample));
  const fixture::Bytes before = fixture::readFileBytes(path);
  meshpose::TForm1 form('.');
  script.Choose(path);
  user::Click(*form.Button2);
  ASSERT_TRUE(user::Click(*form.Button3));
  TPreviewForm& preview = *form.Preview;
  EXPECT_TRUE(preview.CheckBox1->Checked);  // meshpose shows the whole archive
  EXPECT_EQ(preview.Selected(), 0);
  const TPicture placed = Painted(preview);
  EXPECT_GT(Highlighted(placed), 20);
  const float x = preview.Meshes()[0].offset.x;

  ASSERT_TRUE(user::Type(*form.Edit1, FloatToStr(form.table.records[0].values[0] + 3, '.')));
  EXPECT_EQ(preview.Meshes()[0].offset.x, x);  // still being typed
  ASSERT_TRUE(user::Leave(*form.Edit1));
  EXPECT_FLOAT_EQ(preview.Meshes()[0].offset.x, x + 3);
  EXPECT_NE(Painted(preview).Rgb, placed.Rgb);
  EXPECT_EQ(fixture::readFileBytes(path), before);  // nothing written before 修改

  ASSERT_TRUE(user::ClickItem(*form.ListBox1, 1));
  EXPECT_EQ(preview.Selected(), 1);
  EXPECT_TRUE(script.Messages().empty());
}

TEST(PreviewMeshswap, ShowsTheModelAsItWillBeWrittenOrWhyItCannot) {
  GuiScript script;
  meshswap::TForm1 form;
  const std::string good = fixture::fixturePath("preview_quad.obj");
  const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1 4/1\n";
  fixture::writeFileBytes(good, fixture::Bytes(quad.begin(), quad.end()));
  script.Choose(kSample).Choose(good);
  user::Click(*form.Button3);
  ASSERT_TRUE(user::Click(*form.Button4));
  TPreviewForm& preview = *form.Preview;
  EXPECT_FALSE(preview.CheckBox1->Visible);  // one model, no archive to show whole
  EXPECT_GT(Drawn(Painted(preview)), 100);
  // The quad is cut into two triangles of three corners each.
  EXPECT_EQ(preview.Label1->Caption, Status(preview_text::STATUS_ONE_MESH, "preview_quad.obj", 6, 2));
  // Saved again by the modelling program: the next press shows what it holds now.
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nf 1/1 2/1 3/1\n";
  fixture::writeFileBytes(good, fixture::Bytes(triangle.begin(), triangle.end()));
  user::Click(*form.Button4);
  EXPECT_EQ(preview.Label1->Caption, Status(preview_text::STATUS_ONE_MESH, "preview_quad.obj", 3, 1));

  const std::string bad = fixture::fixturePath("preview_bad.obj");
  const std::string text = "v 0 0 0\nv 1 0\n";
  fixture::writeFileBytes(bad, fixture::Bytes(text.begin(), text.end()));
  script.Choose(kSample).Choose(bad);
  user::Click(*form.Button3);
  EXPECT_EQ(Drawn(Painted(preview)), 0);
  EXPECT_EQ(preview.PaintBox1->Message.rfind(Gbk("无法读取这个模型的几何数据：Line 2 of the OBJ file: "), 0), 0u);
  EXPECT_TRUE(script.Messages().empty());
}

// What it says where it cannot draw, and that it draws nothing there.
TEST(PreviewMeshpull, SaysWhyAMeshCannotBeDrawn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const fixture::MeshSpec nanMesh =
      fixture::unweldedMesh({{nan, 0, 0}, {1, nan, 0}, {0, 1, nan}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 0, 0}},
                            {0}, {{0, 0}});
  fixture::MeshSpec noTriangles;
  noTriangles.vertices = {{1, 2, 3}};
  noTriangles.normals = {{0, 0, 1}};
  fixture::MeshSpec cutShort = nanMesh;
  cutShort.normTag = false;
  cutShort.normals.clear();
  const std::string path = fixture::fixturePath("preview_faults.dat");
  ArchiveBytes()
      .placement(66, {}).geometry(nanMesh).placement(90, {}).name("nan")
      .placement(66, {}).geometry(noTriangles).placement(90, {}).name("empty")
      .placement(66, {}).geometry(fixture::patternBytes(30, 5)).placement(90, {}).name("torn")
      .writeTo(path);
  struct Case {
    int mesh;
    std::string message;
  };
  const Case cases[] = {
      {0, preview_text::MESSAGE_NOT_FINITE},
      {1, preview_text::MESSAGE_NO_TRIANGLES},
      {2, Format(preview_text::MESSAGE_UNREADABLE, Format(model_msg::kMeshUnreadable, "torn"))},
  };
  GuiScript script;
  meshpull::TForm1 form;
  script.Choose(path);
  user::Click(*form.Button1);
  ASSERT_EQ(form.ListBox1->Items.Count(), 3);
  user::Click(*form.Button3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    user::ClickItem(*form.ListBox1, c.mesh);
    EXPECT_EQ(Drawn(Painted(*form.Preview)), 0);
    EXPECT_EQ(form.Preview->PaintBox1->Message, c.message);
  }

  // An archive without meshes: an empty view, no message.
  const std::string none = ArchiveBytes().other(0x20, 0, 8).writeTo(fixture::fixturePath("preview_none.dat"));
  script.Choose(none);
  user::Click(*form.Button1);
  EXPECT_EQ(Drawn(Painted(*form.Preview)), 0);
  EXPECT_EQ(form.Preview->PaintBox1->Message, "");
  EXPECT_EQ(form.Preview->Label1->Caption, Gbk("没有模型"));
  EXPECT_TRUE(script.Messages().empty());
}
