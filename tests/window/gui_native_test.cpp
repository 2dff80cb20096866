// The window backend with small forms: native input follows the focus rules,
// and the settings the windows use reach the native controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "fixtures/archive_bytes.h"
#include "platform/exceptions.h"
#include "platform/gui/widget_view.h"
#include "platform/strings.h"
#include "tests/support/form_driver.h"
#include "tests/window/shown_form.h"

namespace {

class ExitForm : public TForm {
 public:
  ExitForm() {
    ClientWidth = 300;
    ClientHeight = 100;
    Edit1 = Add<TEdit>("Edit1");
    Edit1->Width = 100;
    Edit1->Height = 23;
    Button1 = Add<TButton>("Button1");
    Button1->Left = 150;
    Button1->Width = 80;
    Button1->Height = 25;
    ListBox1 = Add<TListBox>("ListBox1");
    ListBox1->Top = 40;
    ListBox1->Width = 100;
    ListBox1->Height = 50;
    ListBox1->Items.Add("a");
    ListBox1->Items.Add("b");
    ListBox1->ItemIndex = 0;
    Edit1->OnExit = [this] {
      log.push_back("exit, list at " + std::to_string(ListBox1->ItemIndex));
      if (exitThrows) throw Exception("bad");
    };
    Button1->OnClick = [this] { log.push_back("click"); };
    ListBox1->OnClick = [this] { log.push_back("select " + std::to_string(ListBox1->ItemIndex)); };
  }
  TEdit* Edit1;
  TButton* Button1;
  TListBox* ListBox1;
  std::vector<std::string> log;
  bool exitThrows = false;
};

}  // namespace

TEST(WindowFocus, NativeClicksExitTheFocusedBoxFirst) {
  GuiScript script("app");
  Shown<ExitForm> shown;
  ExitForm& form = shown.form;
  gui_inspect::NativeFocus(*form.Edit1);
  gui_inspect::ProcessEvents();
  EXPECT_EQ(form.ActiveControl, form.Edit1);
  gui_inspect::NativeClick(*form.Button1);
  gui_inspect::NativeFocus(*form.Edit1);
  gui_inspect::ProcessEvents();
  gui_inspect::NativeSelect(*form.ListBox1, 1);
  gui_inspect::ProcessEvents();
  EXPECT_EQ(form.log, (std::vector<std::string>{"exit, list at 0", "click", "exit, list at 0", "select 1"}));
  EXPECT_TRUE(script.Messages().empty());
}

TEST(WindowFocus, PointerClicksExitTheFocusedBoxFirst) {
  GuiScript script("app");
  Shown<ExitForm> shown;
  ExitForm& form = shown.form;
  gui_inspect::PointerClick(*form.Edit1);
  EXPECT_EQ(form.ActiveControl, form.Edit1);
  EXPECT_TRUE(gui_inspect::Inspect(*form.Edit1).focused);
  // The exit waits for the release and runs with the click.
  gui_inspect::PointerPress(*form.Button1);
  EXPECT_TRUE(form.log.empty());
  gui_inspect::PointerRelease();
  gui_inspect::PointerClick(*form.Edit1);
  gui_inspect::PointerClick(*form.ListBox1);
  EXPECT_EQ(form.log, (std::vector<std::string>{"exit, list at 0", "click", "exit, list at 0", "select 1"}));
  EXPECT_TRUE(script.Messages().empty());
}

TEST(WindowFocus, AQuickSecondClickOnAButtonClicksAgain) {
  GuiScript script("app");
  Shown<ExitForm> shown;
  ExitForm& form = shown.form;
  // Within the double-click time, at the same place: a button takes no
  // double click, each press and release is a click.
  gui_inspect::PointerClick(*form.Button1);
  gui_inspect::PointerClick(*form.Button1);
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "click"), 2);
}

TEST(WindowFocus, AnExitThatThrowsKeepsTheFocusInItsBox) {
  GuiScript script("app");
  Shown<ExitForm> shown;
  ExitForm& form = shown.form;
  form.exitThrows = true;
  gui_inspect::PointerClick(*form.Edit1);
  gui_inspect::PointerClick(*form.Button1);
  EXPECT_TRUE(gui_inspect::Inspect(*form.Edit1).focused);
  gui_inspect::PointerClick(*form.ListBox1);
  gui_inspect::NativeClick(*form.Button1);
  gui_inspect::ProcessEvents();
  // One exit and one error box per click; no click acts, the selection stays.
  EXPECT_EQ(form.log, (std::vector<std::string>{"exit, list at 0", "exit, list at 0", "exit, list at 0"}));
  ASSERT_EQ(script.Messages().size(), 3u);
  EXPECT_EQ(script.Messages()[0].text, "bad.");
  EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Error);
  EXPECT_EQ(form.ActiveControl, form.Edit1);
  EXPECT_TRUE(gui_inspect::Inspect(*form.Edit1).focused);
  EXPECT_EQ(form.ListBox1->ItemIndex, 0);
  EXPECT_EQ(gui_inspect::Inspect(*form.ListBox1).selection, 0);
}

// The focus arrives in the list and waits for the rest of its native event;
// meanwhile a click is refused by the box's exit. The refusal ends what was
// in flight: the waiting arrival runs no second exit (no second error box)
// and leaves the focus in the box.
TEST(WindowFocus, AFocusArrivalQueuedBeforeARefusedExitIsDropped) {
  GuiScript script("app");
  Shown<ExitForm> shown;
  ExitForm& form = shown.form;
  gui_inspect::PointerClick(*form.Edit1);
  ASSERT_EQ(form.ActiveControl, form.Edit1);
  form.exitThrows = true;
  gui_inspect::NativeFocus(*form.ListBox1);
  gui_inspect::NativeClick(*form.Button1);
  gui_inspect::ProcessEvents();
  EXPECT_EQ(form.log, (std::vector<std::string>{"exit, list at 0"}));
  EXPECT_EQ(script.MessageTexts(), (std::vector<std::string>{"bad."}));
  EXPECT_EQ(form.ActiveControl, form.Edit1);
  EXPECT_TRUE(gui_inspect::Inspect(*form.Edit1).focused);
  EXPECT_FALSE(gui_inspect::Inspect(*form.ListBox1).focused);
}

namespace {

// Labels centred both ways in a fixed area, and disabled read-only boxes that
// show paths, on a window with a fixed single border.
class PathForm : public TForm {
 public:
  PathForm() {
    ClientWidth = 508;
    ClientHeight = 139;
    BorderStyle = bsSingle;
    BorderIcons = {biSystemMenu, biMinimize};
    Label2 = Add<TLabel>("Label2");
    Label2->Left = 8;
    Label2->Top = 8;
    Label2->Width = 57;
    Label2->Height = 23;
    Label2->Caption = Gbk("原始模型");
    Label2->Alignment = taCenter;
    Label2->Layout = tlCenter;
    Label2->AutoSize = false;
    Edit1 = Add<TEdit>("Edit1");
    Edit1->Left = 72;
    Edit1->Top = 8;
    Edit1->Width = 409;
    Edit1->Height = 23;
    Edit1->Enabled = false;
    Edit1->ReadOnly = true;
    Edit1->AutoSize = false;
    Edit1->TextIsPath = true;
    Big = Add<TLabel>("Big");
    Big->Top = 60;
    Big->Width = 265;
    Big->Height = 25;
    Big->Font.Height = -23;
    Big->Caption = Gbk("修改前请做好备份！！");
    Big->Alignment = taCenter;
    Big->Layout = tlCenter;
    Big->AutoSize = false;
    Button3 = Add<TButton>("Button3");
    Button3->Top = 100;
    Button3->Width = 81;
    Button3->Height = 25;
    Button3->OnClick = [this] {
      Edit1->Text = path;
      Edit2->Text = path;
    };
    Edit2 = Add<TEdit>("Edit2");  // the same text, not a path
    Edit2->Left = 72;
    Edit2->Top = 34;
    Edit2->Width = 409;
    Edit2->Height = 23;
    Edit2->Enabled = false;
  }
  std::string path = "/home/user/模型/ship.dat";  // native bytes: UTF-8 here
  TEdit* Edit2;
  TButton* Button3;
  TLabel* Label2;
  TEdit* Edit1;
  TLabel* Big;
};

}  // namespace

TEST(WindowSettings, FixedLabelsKeepTheirAreaAndPathBoxesShowPaths) {
  Shown<PathForm> shown;
  PathForm& form = shown.form;
  gui_inspect::NativeClick(*form.Button3);
  const gui_inspect::WidgetView path = gui_inspect::Inspect(*form.Edit1);
  EXPECT_EQ(path.text, "/home/user/模型/ship.dat");
  EXPECT_FALSE(path.enabled);
  EXPECT_FALSE(path.editable);
  EXPECT_EQ(path.height, 23);
  EXPECT_EQ(path.firstShownChar, 0);

  // A path too long for its box shows its end, where the file's name is.
  const std::string folder = "/home/user/" + std::string(120, 'm') + "/models/";
  form.path = folder + "ship.dat";
  gui_inspect::NativeClick(*form.Button3);
  const int first = gui_inspect::Inspect(*form.Edit1).firstShownChar;
  EXPECT_GT(first, 0);
  EXPECT_LE(first, static_cast<int>(folder.size()));
  EXPECT_EQ(gui_inspect::Inspect(*form.Edit2).firstShownChar, 0);
  const gui_inspect::FormView frame = gui_inspect::InspectForm(form);
  EXPECT_FALSE(frame.resizable);
  EXPECT_FALSE(frame.hasMaximizeBox);
  struct Case {
    const TLabel* label;
    const char* text;
  };
  for (const Case& c : {Case{form.Label2, "原始模型"}, Case{form.Big, "修改前请做好备份！！"}}) {
    SCOPED_TRACE(c.label->Name);
    const gui_inspect::WidgetView w = gui_inspect::Inspect(*c.label);
    EXPECT_EQ(w.text, c.text);
    EXPECT_EQ(w.left, c.label->Left);
    EXPECT_EQ(w.top, c.label->Top);
    EXPECT_EQ(w.width, c.label->Width);
    EXPECT_EQ(w.height, c.label->Height);
  }
}

// An error box shows the error icon, the other boxes their text alone; a box
// with a short text is still wide enough for its whole caption.
TEST(WindowSettings, ErrorBoxesShowTheIconAndEveryBoxItsWholeCaption) {
  struct Case {
    TMessageKind kind;
    const char* text;
    const char* caption;
    bool icon;
  };
  const Case cases[] = {
      {TMessageKind::Error, "Cannot open file /tmp/x.dat.", "meshpull", true},
      {TMessageKind::Error, "x.", "ZEPH模型坐标修改器  by tamberlo, a caption far longer than its text", true},
      {TMessageKind::Information, "OK", "meshpull", false},
      {TMessageKind::Information, "ok", "ZEPH模型坐标修改器  by tamberlo, a caption far longer than its text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const gui_inspect::MessageBoxView box = gui_inspect::InspectMessageBox(Gbk(c.text), c.kind, Gbk(c.caption));
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.hasIcon, c.icon);
    EXPECT_GT(box.captionWidth, 0);
    EXPECT_GT(box.width, box.captionWidth);
    // Its OK button stands in the middle, also when the box was widened.
    ASSERT_GT(box.buttonWidth, 0);
    EXPECT_LE(std::abs(2 * box.buttonLeft + box.buttonWidth - box.clientWidth), 2)
        << box.buttonLeft << " + " << box.buttonWidth << " in " << box.clientWidth;
  }
}

namespace {

// A list of short items, nothing selected, and a button that holds the
// focus (a focused list marks the row it would select next).
class RowsForm : public TForm {
 public:
  RowsForm() {
    ClientWidth = 260;
    ClientHeight = 220;
    Add<TButton>("Button1")->SetBounds(180, 8, 70, 25);
    ListBox1 = Add<TListBox>("ListBox1");
    ListBox1->SetBounds(8, 8, 161, 200);
    for (int i = 0; i < 8; ++i) ListBox1->Items.Add("a");
  }
  TListBox* ListBox1;
};

// The band of pixel rows that a selected row's highlight takes: the longest
// run of rows whose pixel at column x differs from the list with nothing
// selected (a focus frame's dotted lines differ for a row at most).
struct Band {
  int top = -1, height = 0;
};
Band Highlight(const gui_inspect::ScreenPixels& selected, const gui_inspect::ScreenPixels& plain, int x) {
  Band band, run;
  for (int y = 0; y < selected.height && y < plain.height; ++y) {
    const std::size_t at = (std::size_t(y) * std::size_t(selected.width) + std::size_t(x)) * 3;
    if (std::equal(&selected.rgb[at], &selected.rgb[at] + 3, &plain.rgb[at])) {
      run = Band{};
      continue;
    }
    if (run.top < 0) run.top = y;
    run.height = y - run.top + 1;
    if (run.height > band.height) band = run;
  }
  return band;
}

}  // namespace

// Every row of a list is drawn ItemHeight pixels high, the next one right
// below it.
TEST(WindowSettings, ListRowsTakeTheirItemHeight) {
  Shown<RowsForm> shown;
  RowsForm& form = shown.form;
  for (int itemHeight : {15, 22}) {
    SCOPED_TRACE(itemHeight);
    form.ListBox1->ItemHeight = itemHeight;
    form.ListBox1->ItemIndex = -1;
    const gui_inspect::ScreenPixels plain = gui_inspect::ControlPixels(*form.ListBox1);
    ASSERT_GT(plain.width, 0);
    // Right of the text, clear of the frame.
    const int x = plain.width * 3 / 4;
    form.ListBox1->ItemIndex = 1;
    const Band second = Highlight(gui_inspect::ControlPixels(*form.ListBox1), plain, x);
    form.ListBox1->ItemIndex = 5;
    const Band sixth = Highlight(gui_inspect::ControlPixels(*form.ListBox1), plain, x);
    EXPECT_EQ(second.height, itemHeight);
    EXPECT_EQ(sixth.height, itemHeight);
    EXPECT_EQ(sixth.top - second.top, 4 * itemHeight);
  }
}

// A dialog with no folder of its own opens where the program's last file was
// chosen.
TEST(WindowSettings, AFileDialogOpensInTheFolderOfTheLastChoice) {
  const std::string folder = fixture::fixturePath("chosen last");
  std::filesystem::create_directories(fixture::pathOf(folder));
  TSaveDialog dialog;
  dialog.FileName = "proposed.obj";
  const std::string saved = std::exchange(Application->LastDialogFolder, ExtractFilePath(folder + "/x.obj"));
  const std::string shown = gui_inspect::InspectDialogFolder(dialog);
  Application->LastDialogFolder = saved;
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(std::filesystem::equivalent(fixture::pathOf(shown), fixture::pathOf(folder))) << shown;
  EXPECT_EQ(dialog.FileName, "proposed.obj");  // cancelled
}
