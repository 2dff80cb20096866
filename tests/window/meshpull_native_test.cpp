// meshpull's window shown by the window backend: the native widgets stand where
// the form puts them and show its texts decoded, and native input reaches
// the handlers in the order of the focus rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <tuple>

#include "fixtures/archive_bytes.h"
#include "meshpull/Unit1.h"
#include "platform/exceptions.h"
#include "platform/gui/widget_view.h"
#include "tests/support/form_driver.h"
#include "tests/window/shown_form.h"

using meshpull::TForm1;

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";

}  // namespace

TEST(MeshpullNative, ShowsTheDesignedWindow) {
  Shown<TForm1> shown;
  const TForm1& form = shown.form;
  ExpectFontsAtTheirHeights(form);
  const gui_inspect::FormView frame = gui_inspect::InspectForm(form);
  EXPECT_EQ(frame.caption, "meshpull v0.06");
  EXPECT_EQ(frame.clientWidth, 786);
  EXPECT_EQ(frame.clientHeight, 408);
  EXPECT_EQ(frame.left, 221);
  EXPECT_EQ(frame.top, 334);
  EXPECT_FALSE(frame.resizable);
  EXPECT_TRUE(frame.hasMinimizeBox);

  const std::vector<const TControl*> controls = Controls(form);
  ASSERT_EQ(controls.size(), 13u);  // the designed 11, the preview's button and the folder export's
  for (const TControl* c : controls) {
    SCOPED_TRACE(c->Name);
    const gui_inspect::WidgetView w = gui_inspect::Inspect(*c);
    ASSERT_TRUE(w.exists);
    EXPECT_EQ(w.left, c->Left);
    EXPECT_EQ(w.top, c->Top);
    if (dynamic_cast<const TLabel*>(c) != nullptr) {
      // Auto-sized labels may grow to their text in this machine's fonts.
      EXPECT_GE(w.width, c->Width);
      EXPECT_GE(w.height, c->Height);
    } else {
      EXPECT_EQ(w.width, c->Width);
      EXPECT_EQ(w.height, c->Height);
    }
    EXPECT_EQ(w.enabled, c->Enabled);
  }

  struct Text {
    const TControl* control;
    const char* utf8;
  };
  const Text texts[] = {
      {form.Button1, "打开"},       {form.Button2, "保存"},       {form.CheckBox1, "显示导出数据"},
      {form.CheckBox2, "修正模型坐标"}, {form.Label1, "Tamberlo 09/4/3"}, {form.Label2, "ver 0.06"},
      {form.Label3, "（会很慢）"},  {form.Edit1, ""},            {form.Edit2, ""},
      {form.Button4, "导出文件夹…"},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.control->Name);
    EXPECT_EQ(gui_inspect::Inspect(*t.control).text, t.utf8);
  }
  const std::string memo = gui_inspect::Inspect(*form.Memo1).text;
  EXPECT_EQ(memo.substr(0, memo.find('\n')), "Z.E.P.H 模型文件提取 ver0.06");
  EXPECT_EQ(std::count(memo.begin(), memo.end(), '\n'), 20);
  EXPECT_EQ(memo.substr(memo.rfind('\n') + 1), "0.07遥遥无期~~~~~");

  const gui_inspect::WidgetView edit1 = gui_inspect::Inspect(*form.Edit1);
  EXPECT_FALSE(edit1.bordered);
  EXPECT_FALSE(edit1.enabled);
  // "宋体" is a Windows font, installed on no test machine: the buttons fall
  // back to an installed face with Chinese glyphs.
  const gui_inspect::WidgetView button = gui_inspect::Inspect(*form.Button1);
  ASSERT_FALSE(gui_inspect::ChineseFallbackFace().empty());
  EXPECT_EQ(button.fontFace, gui_inspect::ChineseFallbackFace());
}

TEST(MeshpullNative, OpensAnArchiveThroughTheDialogAndListsItsMeshes) {
  // A folder name in UTF-8, as Linux file names are: the path box decodes it
  // as a path, not as GBK.
  const std::string path = fixture::fixturePath("样本.dat");
  fixture::writeFileBytes(path, fixture::readFileBytes(kSample));
  GuiScript script;
  Shown<TForm1> shown;
  TForm1& form = shown.form;
  script.Choose(path);
  gui_inspect::NativeToggle(*form.CheckBox1);
  gui_inspect::NativeClick(*form.Button1);
  gui_inspect::ProcessEvents();

  EXPECT_TRUE(form.CheckBox1->Checked);
  EXPECT_TRUE(gui_inspect::Inspect(*form.CheckBox1).checked);
  EXPECT_EQ(gui_inspect::Inspect(*form.ListBox1).items, (std::vector<std::string>{"hull", "wing", "炮塔", "rudder"}));
  EXPECT_EQ(gui_inspect::Inspect(*form.Edit1).text, path);
  const std::string memo = gui_inspect::Inspect(*form.Memo1).text;
  EXPECT_EQ(memo.substr(0, memo.find('\n')), "块1\t地址 0000\t0020\t0001\t跳转\t0028");
  EXPECT_EQ(std::count(memo.begin(), memo.end(), '\n'), 24);
  EXPECT_TRUE(script.Messages().empty());

  // A selection on the list reaches the form.
  gui_inspect::NativeSelect(*form.ListBox1, 2);
  gui_inspect::ProcessEvents();
  EXPECT_EQ(form.ListBox1->ItemIndex, 2);
}

TEST(MeshpullNative, TypedTextReachesTheFormAndTheHandlersChangesComeBack) {
  GuiScript script;
  Shown<TForm1> shown;
  TForm1& form = shown.form;
  gui_inspect::NativeSetText(*form.Edit2, "a ");
  EXPECT_EQ(form.Edit2->Text, "a ");
  EXPECT_TRUE(script.Messages().empty());
  gui_inspect::NativeSetText(*form.Edit2, " ");
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, "OK");
  EXPECT_EQ(form.Edit2->Text, "");
  EXPECT_EQ(gui_inspect::Inspect(*form.Edit2).text, "");
  // Again into the empty box: the handler sets the text it had before the
  // typing, and the native box follows.
  gui_inspect::NativeSetText(*form.Edit2, " ");
  EXPECT_EQ(script.MessageTexts(), (std::vector<std::string>{"OK", "OK"}));
  EXPECT_EQ(gui_inspect::Inspect(*form.Edit2).text, "");
}

// The native list reports changes of selection only; a click on the row
// already selected runs ListBox1Click again all the same, and a click below
// the last row runs nothing.
TEST(MeshpullNative, ClickingTheSelectedMeshAgainShowsItAgain) {
  GuiScript script;
  Shown<TForm1> shown;
  TForm1& form = shown.form;
  script.Choose(kSample);
  gui_inspect::NativeClick(*form.Button1);
  gui_inspect::ProcessEvents();
  int clicks = 0;
  const TNotifyEvent shows = form.ListBox1->OnClick;
  form.ListBox1->OnClick = [&] {
    ++clicks;
    shows();
  };
  gui_inspect::PointerClickItem(*form.ListBox1, 2);
  gui_inspect::ProcessEvents();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form.ListBox1->ItemIndex, 2);
  const std::string lines = gui_inspect::Inspect(*form.Memo1).text;
  EXPECT_EQ(lines.substr(0, lines.find('\n')), "块大小=99(153)");

  form.Memo1->Lines.Clear();  // as an export leaves the memo with other lines
  // A click elsewhere first, as the export's is: a quick second click on
  // the same row is a double click.
  gui_inspect::PointerClick(*form.Memo1);
  gui_inspect::PointerClickItem(*form.ListBox1, 2);
  gui_inspect::ProcessEvents();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(gui_inspect::Inspect(*form.Memo1).text, lines);

  gui_inspect::PointerClick(*form.ListBox1);  // the middle of the list: below its four rows
  gui_inspect::ProcessEvents();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(form.ListBox1->ItemIndex, 2);
  EXPECT_TRUE(script.Messages().empty());
}

// The export shows itself while it runs: at each repaint the native window
// is titled "Saving", takes no input, and its memo shows the progress lines
// written so far; a pointer click on a mesh meanwhile is not taken, then or
// later.
TEST(MeshpullNative, TheExportShowsItsProgressWhileItRuns) {
  GuiScript script;
  Shown<TForm1> shown;
  TForm1& form = shown.form;
  script.Choose(kSample).Choose(fixture::fixturePath("native_progress.obj"));
  gui_inspect::NativeClick(*form.Button1);
  gui_inspect::ProcessEvents();
  int clicks = 0;
  form.ListBox1->OnClick = [&] { ++clicks; };
  struct Seen {
    gui_inspect::FormView frame;
    std::string memo;
  };
  std::vector<Seen> seen;
  const TNotifyEvent paint = Application->OnRepaint;
  ASSERT_TRUE(paint);
  struct Hook {
    TNotifyEvent before;
    std::chrono::milliseconds interval = Application->RepaintInterval;
    ~Hook() {
      Application->OnRepaint = before;
      Application->RepaintInterval = interval;
    }
  } hook{paint};
  Application->RepaintInterval = {};  // every mesh's repaint, however quick
  Application->OnRepaint = [&] {
    paint();
    seen.push_back({gui_inspect::InspectForm(form), gui_inspect::Inspect(*form.Memo1).text});
    if (seen.size() == 2) gui_inspect::PointerClickItem(*form.ListBox1, 2);
  };
  gui_inspect::NativeClick(*form.Button2);
  gui_inspect::ProcessEvents();

  ASSERT_EQ(seen.size(), 5u);  // "Saving", then after each of the four meshes
  const std::string progress = gui_inspect::Inspect(*form.Memo1).text;
  std::size_t shownBefore = 0;
  for (std::size_t k = 0; k < seen.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(seen[k].frame.caption, "Saving");
    EXPECT_FALSE(seen[k].frame.enabled);
    if (k == 0) continue;
    EXPECT_EQ(progress.compare(0, seen[k].memo.size(), seen[k].memo), 0) << seen[k].memo;
    EXPECT_GT(seen[k].memo.size(), shownBefore);
    shownBefore = seen[k].memo.size();
  }
  EXPECT_EQ(seen.back().memo, progress);
  EXPECT_EQ(progress.substr(0, progress.find('\n')), "顶点 OK");
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(gui_inspect::Inspect(*form.ListBox1).selection, -1);
  const gui_inspect::FormView after = gui_inspect::InspectForm(form);
  EXPECT_EQ(after.caption, "meshpull 0.06");
  EXPECT_TRUE(after.enabled);
  EXPECT_EQ(script.MessageTexts(), std::vector<std::string>{"OK"});
}

// A memo emptied of a big text (more than the toolkit replaces quickly)
// keeps its place, font, state (read-only here, which is not the default)
// and focus, and still reports the focus.
TEST(MeshpullNative, TheMemoEmptiedOfABigTextStaysAsItWas) {
  GuiScript script;
  Shown<TForm1> shown;
  TForm1& form = shown.form;
  form.Memo1->ReadOnly = true;
  std::vector<std::string> log;
  form.Memo1->OnExit = [&] { log.push_back("exit"); };
  form.Button2->OnClick = [&] { log.push_back("click"); };
  form.Memo1->Lines.Clear();
  for (int i = 0; i < 20000; ++i) form.Memo1->Lines.Add("v 0.123456 1.234567 2.345678");
  gui_inspect::ShowForm(form);  // sends the lines
  gui_inspect::NativeFocus(*form.Memo1);
  gui_inspect::ProcessEvents();
  ASSERT_EQ(form.ActiveControl, form.Memo1);
  const gui_inspect::WidgetView big = gui_inspect::Inspect(*form.Memo1);
  ASSERT_GT(big.text.size(), 500000u);
  ASSERT_FALSE(big.editable);

  form.Memo1->Lines.Clear();
  form.Memo1->Lines.Add("1");
  gui_inspect::ShowForm(form);
  const gui_inspect::WidgetView small = gui_inspect::Inspect(*form.Memo1);
  EXPECT_EQ(small.text, "1");
  EXPECT_EQ(std::tie(small.left, small.top, small.width, small.height), std::tie(big.left, big.top, big.width, big.height));
  EXPECT_EQ(small.fontFace, big.fontFace);
  EXPECT_EQ(std::tie(small.enabled, small.shown, small.editable), std::tie(big.enabled, big.shown, big.editable));
  EXPECT_TRUE(small.focused);

  gui_inspect::PointerClick(*form.Button2);
  gui_inspect::NativeFocus(*form.Memo1);
  gui_inspect::ProcessEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"exit", "click"}));
  EXPECT_EQ(form.ActiveControl, form.Memo1);
  EXPECT_TRUE(script.Messages().empty());
}
