// meshpose's window shown by the window backend: the native widgets stand where
// the form puts them and show its texts decoded, and a real pointer click on
// "修改" after typing into a box writes the typed number into the archive.
#include <gtest/gtest.h>

#include "archive/byte_order.h"
#include "fixtures/archive_bytes.h"
#include "meshpose/Unit1.h"
#include "platform/gui/widget_view.h"
#include "tests/support/form_driver.h"
#include "tests/window/shown_form.h"

using fixture::Bytes;
using meshpose::TForm1;

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";

}  // namespace

TEST(MeshposeNative, ShowsTheDesignedWindow) {
  Shown<TForm1> shown('.');
  const TForm1& form = shown.form;
  ExpectFontsAtTheirHeights(form);
  const gui_inspect::FormView frame = gui_inspect::InspectForm(form);
  EXPECT_EQ(frame.caption, "ZEPH模型坐标修改器  by tamberlo");
  EXPECT_EQ(frame.clientWidth, 685);
  EXPECT_EQ(frame.clientHeight, 283);
  EXPECT_EQ(frame.left, 220);
  EXPECT_EQ(frame.top, 372);
  EXPECT_FALSE(frame.resizable);
  EXPECT_TRUE(frame.hasMinimizeBox);
  EXPECT_FALSE(frame.hasMaximizeBox);

  const std::vector<const TControl*> controls = Controls(form);
  ASSERT_EQ(controls.size(), 24u);  // the designed 23 and the preview's button
  for (const TControl* c : controls) {
    SCOPED_TRACE(c->Name);
    const gui_inspect::WidgetView w = gui_inspect::Inspect(*c);
    ASSERT_TRUE(w.exists);
    EXPECT_TRUE(w.shown);
    EXPECT_EQ(w.left, c->Left);
    EXPECT_EQ(w.top, c->Top);
    auto* label = dynamic_cast<const TLabel*>(c);
    if (label != nullptr && label->AutoSize) {
      // Auto-sized labels may grow to their text in this machine's fonts.
      EXPECT_GE(w.width, c->Width);
      EXPECT_GE(w.height, c->Height);
    } else {
      EXPECT_EQ(w.width, c->Width);
      EXPECT_EQ(w.height, c->Height);
    }
  }

  // The grid, as the user reads it: five rows of three boxes under X, Y, Z.
  const TEdit* const grid[5][3] = {{form.Edit1, form.Edit2, form.Edit3},
                                   {form.Edit4, form.Edit5, form.Edit6},
                                   {form.Edit7, form.Edit8, form.Edit9},
                                   {form.Edit10, form.Edit11, form.Edit12},
                                   {form.Edit13, form.Edit14, form.Edit15}};
  const int rowTops[5] = {48, 80, 136, 168, 200};
  const int columnLefts[3] = {176, 344, 512};
  for (int r = 0; r < 5; ++r) {
    for (int col = 0; col < 3; ++col) {
      SCOPED_TRACE(grid[r][col]->Name);
      const gui_inspect::WidgetView w = gui_inspect::Inspect(*grid[r][col]);
      EXPECT_EQ(w.top, rowTops[r]);
      EXPECT_EQ(w.left, columnLefts[col]);
      EXPECT_EQ(w.width, 157);
      EXPECT_EQ(w.height, 23);
      EXPECT_TRUE(w.editable);
      EXPECT_EQ(w.text, "");
    }
  }

  struct Text {
    const TControl* control;
    const char* utf8;
  };
  const Text texts[] = {
      {form.Label1, "X"},    {form.Label2, "Y"},    {form.Label3, "Z"},
      {form.Label4, "矩阵"}, {form.Label5, "修改前请做好备份！！"},
      {form.Button1, "修改"}, {form.Button2, "打开"},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.control->Name);
    EXPECT_EQ(gui_inspect::Inspect(*t.control).text, t.utf8);
  }
  EXPECT_TRUE(gui_inspect::Inspect(*form.ListBox1).items.empty());
}

TEST(MeshposeNative, TypingIntoABoxThenClickingModifyWritesTheNumber) {
  const std::string path = fixture::fixturePath("pose_native.dat");
  const Bytes original = fixture::readFileBytes(kSample);
  fixture::writeFileBytes(path, original);
  GuiScript script("meshpose");
  Shown<TForm1> shown('.');
  TForm1& form = shown.form;

  script.Choose(path);
  gui_inspect::PointerClick(*form.Button2);
  const gui_inspect::WidgetView list = gui_inspect::Inspect(*form.ListBox1);
  EXPECT_EQ(list.items, (std::vector<std::string>{"hull", "wing", "炮塔", "rudder"}));
  EXPECT_EQ(list.selection, 0);
  EXPECT_EQ(gui_inspect::Inspect(*form.Edit1).text, "10");
  EXPECT_EQ(gui_inspect::Inspect(*form.Edit2).text, "-2.25");
  ASSERT_EQ(form.table.records.size(), 4u);

  // Into the box as a user types: the pointer puts the focus there, the text
  // changes, and the click on "修改" takes the focus away before it acts.
  gui_inspect::PointerClick(*form.Edit2);
  ASSERT_TRUE(gui_inspect::Inspect(*form.Edit2).focused);
  gui_inspect::NativeSetText(*form.Edit2, "5");
  gui_inspect::PointerClick(*form.Button1);
  gui_inspect::ProcessEvents();

  Bytes expected = original;
  const auto at = static_cast<std::size_t>(form.table.records[0].placementPos - 26 + 34);
  archive::storeU32le(&expected.at(at), 0x40A00000);  // 5.0f: 00 00 A0 40
  EXPECT_EQ(fixture::readFileBytes(path), expected);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, "OK");
  EXPECT_EQ(script.Messages()[0].caption, "meshpose");
}
