// The component layer without a screen: the event trampoline and its error
// box, the focus order that user input follows, dialogs and messages.
#include "platform/gui/forms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "platform/exceptions.h"
#include "tests/support/expect_message.h"
#include "tests/support/form_driver.h"

namespace {

// A form with what the focus rules need: two edit boxes that log their exits,
// a label, a button, a list and a check box that log their clicks.
class LogForm : public TForm {
 public:
  // The handlers capture this, so they stay bound to this one object and the form must not be
  // copied or moved. The order of the Add calls matters too: the Tab cases need Label1 between
  // Edit1 and Edit2.
  LogForm() {
    Edit1 = Add<TEdit>("Edit1");
    Label1 = Add<TLabel>("Label1");
    Edit2 = Add<TEdit>("Edit2");
    Button1 = Add<TButton>("Button1");
    ListBox1 = Add<TListBox>("ListBox1");
    CheckBox1 = Add<TCheckBox>("CheckBox1");
    Edit1->OnExit = [this] {
      // The list's index is read at the moment of the exit, which lets a test tell whether the
      // exit ran before or after a click changed the selection.
      log.push_back("exit Edit1, list at " + std::to_string(ListBox1->ItemIndex));
      // The entry is logged before the throw, so refused exits show in the log too. An empty
      // exitThrows lets the exit pass.
      if (!exitThrows.empty()) throw EConvertError(exitThrows);
    };
    Edit2->OnExit = [this] { log.push_back("exit Edit2"); };
    Edit1->OnChange = [this] { log.push_back("change Edit1 to " + Edit1->Text); };
    Button1->OnClick = [this] { log.push_back("click Button1"); };
    ListBox1->OnClick = [this] { log.push_back("click ListBox1 at " + std::to_string(ListBox1->ItemIndex)); };
    CheckBox1->OnClick = [this] { log.push_back(CheckBox1->Checked ? "checked" : "unchecked"); };
    for (const char* item : {"a", "b", "c"}) ListBox1->Items.Add(item);
    // The expected logs hold no list click before the user's own, so setting the index from code
    // must not run OnClick.
    ListBox1->ItemIndex = 0;
  }
  TEdit* Edit1;
  TLabel* Label1;
  TEdit* Edit2;
  TButton* Button1;
  TListBox* ListBox1;
  TCheckBox* CheckBox1;
  std::vector<std::string> log;
  std::string exitThrows;
};

using Log = std::vector<std::string>;

}  // namespace

// Each case hands one throwing handler to Dispatch, which must turn what escapes into a single
// error box captioned with the title given to GuiScript. A harmless handler then goes through
// Dispatch to show that events are still served.
TEST(GuiTrampoline, ShowsWhatEscapesAHandlerAndCarriesOn) {
  struct Case {
    const char* label;
    std::function<void()> handler;
    std::string text;
  };
  // The full stop depends on how the message's last byte compares with '.' (0x2E). ')' is 0x29 and
  // '-' is 0x2D, so they stay bare, while '/' is 0x2F and gets one. The GBK case needs the bytes
  // compared as unsigned: that character's last byte has its high bit set, and as a signed char it
  // would be negative and sort before '.'.
  const Case cases[] = {
      {"message ending in a letter gets a full stop", [] { throw EFOpenError("/tmp/x.dat", ENOENT); },
       "Cannot open file /tmp/x.dat."},
      {"')' sorts before '.': no full stop", [] { throw EListError(3); }, "List index out of bounds (3)"},
      {"a message ending in '.' keeps its one", [] { throw Exception("done."); }, "done."},
      {"'-' sorts before '.'", [] { throw Exception("a -"); }, "a -"},
      {"'/' sorts after '.'", [] { throw Exception("path/"); }, "path/."},
      {"a GBK character's last byte sorts after '.'", [] { throw Exception(Gbk("坏")); }, Gbk("坏") + "."},
      {"empty message stays empty", [] { throw Exception(""); }, ""},
      {"std::exception shows its what()", [] { throw std::runtime_error("boom"); }, "boom."},
      {"anything else shows as an empty message", [] { throw 42; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    GuiScript script("meshpull ver0.06");
    Application->Dispatch(c.handler);
    // A failure here ends the whole test, not just this case, because the lines below index the
    // first message.
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].text, c.text);
    EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Error);
    EXPECT_EQ(script.Messages()[0].caption, "meshpull ver0.06");
    // The program keeps running: the next event is handled as usual.
    bool ran = false;
    Application->Dispatch([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(script.Messages().size(), 1u);
  }
}

// "OK" ends in a letter and still gets no full stop: adding one belongs to the error box for
// escaped exceptions, not to ShowMessage.
TEST(GuiTrampoline, ShowMessageIsAnInformationBoxUnderTheTitle) {
  GuiScript script(Gbk("ZEPH模型坐标修改器"));
  ShowMessage("OK");
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, "OK");
  EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Information);
  EXPECT_EQ(script.Messages()[0].caption, Gbk("ZEPH模型坐标修改器"));
}

// Every case runs on a new form and compares the whole log, so a missing, extra or misplaced event
// fails it. Gaining the focus logs nothing by itself.
TEST(GuiFocus, TheBoxThatLosesTheFocusExitsBeforeTheInputActs) {
  struct Case {
    const char* label;
    std::function<void(LogForm&)> act;
    Log log;
  };
  const Case cases[] = {
      {"typing then clicking a button",
       [](LogForm& f) {
         // No Focus call comes first, yet the button click logs an exit of Edit1, so the box must
         // hold the focus once it has been typed into.
         user::Type(*f.Edit1, "5");
         user::Click(*f.Button1);
       },
       {"change Edit1 to 5", "exit Edit1, list at 0", "click Button1"}},
      {"the exit sees the selection as it was before the list click",
       [](LogForm& f) {
         user::Focus(*f.Edit1);
         user::ClickItem(*f.ListBox1, 2);
       },
       {"exit Edit1, list at 0", "click ListBox1 at 2"}},
      {"clicking the check box",
       [](LogForm& f) {
         user::Focus(*f.Edit1);
         user::Click(*f.CheckBox1);
         user::Click(*f.CheckBox1);
       },
       {"exit Edit1, list at 0", "checked", "unchecked"}},
      {"moving between boxes",
       [](LogForm& f) {
         user::Focus(*f.Edit1);
         user::Focus(*f.Edit2);
         user::Focus(*f.Edit1);
       },
       {"exit Edit1, list at 0", "exit Edit2"}},
      {"a second click on the focused button exits nothing",
       [](LogForm& f) {
         user::Focus(*f.Edit1);
         user::Click(*f.Button1);
         user::Click(*f.Button1);
       },
       {"exit Edit1, list at 0", "click Button1", "click Button1"}},
      {"typing the text the box already holds changes nothing",
       [](LogForm& f) {
         // The empty expected log covers two rules: assigning Text from code runs no OnChange, and
         // neither does typing an equal text.
         f.Edit1->Text = "same";
         user::Type(*f.Edit1, "same");
       },
       {}},
      {"Tab passes the label over",
       [](LogForm& f) {
         user::Focus(*f.Edit1);
         user::Leave(*f.Edit1);
         f.log.push_back(f.ActiveControl->Name);
       },
       {"exit Edit1, list at 0", "Edit2"}},
      {"a disabled button takes neither the focus nor the click",
       [](LogForm& f) {
         f.Button1->Enabled = false;
         user::Focus(*f.Edit1);
         // The refused click must not start an exit either: the single "exit Edit1" expected comes
         // from the Leave below.
         EXPECT_FALSE(user::Click(*f.Button1));
         user::Leave(*f.Edit1);
         f.log.push_back(f.ActiveControl->Name);
       },
       {"exit Edit1, list at 0", "Edit2"}},
      {"a read-only box takes no typing",
       [](LogForm& f) {
         f.Edit1->ReadOnly = true;
         EXPECT_FALSE(user::Type(*f.Edit1, "x"));
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    GuiScript script;
    LogForm form;
    c.act(form);
    EXPECT_EQ(form.log, c.log);
    EXPECT_TRUE(script.Messages().empty());
  }
}

// Four attempts to leave Edit1 meet a throwing exit. Each runs the exit anew, shows one box and
// counts one refusal, hence four exit entries, four messages and FocusRefusals at 4, while the
// focus, the list and the check box stay as they were.
TEST(GuiFocus, AnExitThatThrowsKeepsTheFocusAndTheClickDoesNotAct) {
  GuiScript script("app");
  LogForm form;
  form.exitThrows = "'1,5' is not a valid floating point value";
  user::Type(*form.Edit1, "1,5");
  EXPECT_FALSE(user::Click(*form.Button1));
  EXPECT_FALSE(user::ClickItem(*form.ListBox1, 1));
  EXPECT_FALSE(user::Click(*form.CheckBox1));
  EXPECT_FALSE(user::Leave(*form.Edit1));
  EXPECT_EQ(form.log, (Log{"change Edit1 to 1,5", "exit Edit1, list at 0", "exit Edit1, list at 0",
                           "exit Edit1, list at 0", "exit Edit1, list at 0"}));
  ASSERT_EQ(script.Messages().size(), 4u);
  EXPECT_EQ(script.Messages()[0].text, "'1,5' is not a valid floating point value.");
  EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Error);
  EXPECT_EQ(form.ActiveControl, form.Edit1);
  EXPECT_EQ(form.ListBox1->ItemIndex, 0);
  EXPECT_FALSE(form.CheckBox1->Checked);
  EXPECT_EQ(form.FocusRefusals, 4u);

  // Once the box is mended, the click goes through.
  form.exitThrows.clear();
  // Cleared so that the comparison below sees just the retry. The exit runs again because the
  // focus never left the box.
  form.log.clear();
  EXPECT_TRUE(user::Click(*form.Button1));
  EXPECT_EQ(form.log, (Log{"exit Edit1, list at 0", "click Button1"}));
}

// The answers are queued up front and taken in order, one for each Execute: a cancel, a name
// without an extension and a name with one.
TEST(GuiDialogs, ExecuteTakesTheScriptedAnswer) {
  GuiScript script;
  TOpenDialog open;
  open.DefaultExt = ".dat";
  open.FileName = "/old.dat";
  script.Cancel().Choose("/data/ship").Choose("/data/ship.DAT");
  // A cancelled dialog leaves FileName alone, so the return value, not the name, tells whether the
  // user chose something.
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(open.FileName, "/old.dat");
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName, "/data/ship.dat");
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName, "/data/ship.DAT");
  EXPECT_EQ(script.Dialogs().size(), 3u);
}

TEST(GuiDialogs, DefaultExtensionGoesOnlyOnANameWithoutOne) {
  struct Case {
    const char* name;
    const char* ext;
    const char* result;
  };
  // The extension may come as ".dat", "*.dat" or "obj": the star is dropped and a missing dot
  // supplied. A dot in a folder does not count, so "/a.b/ship" is completed, but a name that
  // starts with a dot, such as "/a/.hidden", counts as having its extension. An empty name or
  // extension changes nothing.
  const Case cases[] = {
      {"/a/ship", ".dat", "/a/ship.dat"},  {"/a/ship", "*.dat", "/a/ship.dat"},
      {"/a/ship", "obj", "/a/ship.obj"},   {"/a/ship.obj", ".dat", "/a/ship.obj"},
      {"/a.b/ship", ".dat", "/a.b/ship.dat"}, {"/a/.hidden", ".dat", "/a/.hidden"},
      {"/a/.obj", ".obj", "/a/.obj"},
      {"/a/ship", "", "/a/ship"},          {"", ".dat", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " + " + c.ext);
    EXPECT_EQ(WithDefaultExt(c.name, c.ext), c.result);
  }
}

TEST(GuiControls, ClearingAListClearsItsSelection) {
  LogForm form;
  form.ListBox1->ItemIndex = 2;
  form.ListBox1->Items.Clear();
  // An index left at 2 would point past the end of the emptied list.
  EXPECT_EQ(form.ListBox1->ItemIndex, -1);
  EXPECT_FALSE(user::ClickItem(*form.ListBox1, 0));
  EXPECT_THROW_MSG(form.ListBox1->Items[0], EListError, "List index out of bounds (0)");
}

// A memo takes a file's lines piece by piece, the windows repainted after
// each: what the window shows grows to the file's lines; a file that cannot
// be opened leaves the lines alone.
TEST(GuiControls, LinesLoadAFileInPiecesWithRepaintsBetween) {
  // Application is shared with the other tests, and the repaint handler set below refers to this
  // test's locals, so it must not stay in place after they are gone.
  const RepaintHookRestored hook;
  TMemo memo;
  std::vector<int> shown;
  Application->RepaintInterval = {};  // every piece's repaint
  Application->OnRepaint = [&] { shown.push_back(memo.Lines.Count()); };
  // 100-byte lines over two and a half pieces, the last without its end.
  const std::size_t count = TStrings::kLoadPieceBytes * 5 / 2 / 100;
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += std::string(98, static_cast<char>('a' + i % 26)) + "\r\n";
  // Without a line break after it, this text must still arrive as a line of its own, which makes
  // count + 1 lines.
  text += "end";
  const std::string path = fixture::fixturePath("memo_pieces.txt");
  fixture::writeFileBytes(path, fixture::Bytes(text.begin(), text.end()));
  memo.Lines.Add("old");

  memo.Lines.LoadFromFile(path);
  ASSERT_EQ(memo.Lines.Count(), static_cast<int>(count) + 1);
  EXPECT_EQ(memo.Lines[0], std::string(98, 'a'));
  EXPECT_EQ(memo.Lines[static_cast<int>(count)], "end");
  // Two and a half pieces take three reads, each followed by a repaint. The unfinished "end" is
  // added after the last read and brings the fourth, so the line counts seen must rise strictly.
  ASSERT_EQ(shown.size(), 4u);  // three pieces and the last line
  for (std::size_t k = 1; k < shown.size(); ++k) EXPECT_GT(shown[k], shown[k - 1]);
  EXPECT_GT(shown[0], 2000);  // "old" gone, a whole piece in
  EXPECT_EQ(shown.back(), memo.Lines.Count());

  const std::string missing = fixture::fixturePath("no_such_folder/memo.txt");
  // The message has no full stop here because the exception is caught directly and does not pass
  // through Dispatch.
  EXPECT_THROW_MSG(memo.Lines.LoadFromFile(missing), EFOpenError, "Cannot open file " + missing);
  EXPECT_EQ(memo.Lines.Count(), static_cast<int>(count) + 1);
  fixture::writeFileBytes(path, {});
  memo.Lines.LoadFromFile(path);
  // An empty file gives no lines at all, not one empty line.
  EXPECT_EQ(memo.Lines.Count(), 0);
}

// The font is merged field by field: "plain" sets nothing and gets the form's font, "chinese" sets
// every field and keeps its own, and "tall" sets just the height and takes the name and the
// character set from the form.
TEST(GuiControls, AControlTakesWhatItsFontLeavesOpenFromTheForm) {
  TForm form;
  form.Font = {"MS Reference Sans Serif", -11, fcAnsi};
  TButton* plain = form.Add<TButton>("plain");
  TButton* chinese = form.Add<TButton>("chinese");
  chinese->Font = {Gbk("宋体"), -12, fcGB2312};
  TLabel* tall = form.Add<TLabel>("tall");
  tall->Font.Height = -21;
  EXPECT_EQ(form.EffectiveFont(*plain), form.Font);
  EXPECT_EQ(form.EffectiveFont(*chinese), chinese->Font);
  EXPECT_EQ(form.EffectiveFont(*tall), (TFont{"MS Reference Sans Serif", -21, fcAnsi}));
}

namespace {

// A sizeable form whose picture fills it but for a bar at the bottom, and a
// box whose exit may refuse, logging what its controls see.
class PictureForm : public TForm {
 public:
  PictureForm() {
    ClientWidth = 300;
    ClientHeight = 200;
    BorderStyle = bsSizeable;
    Edit1 = Add<TEdit>("Edit1");
    Edit1->OnExit = [this] {
      log.push_back("exit Edit1");
      if (refuseExit) throw EConvertError("bad");
    };
    PaintBox1 = Add<TPaintBox>("PaintBox1");
    PaintBox1->OnPaint = [this] {
      log.push_back("paint " + std::to_string(PaintBox1->PixelWidth()) + "x" + std::to_string(PaintBox1->PixelHeight()));
    };
    PaintBox1->OnResize = [this] { log.push_back("resize"); };
    // The button is logged as its number, so a left press reads "down 0".
    PaintBox1->OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) {
      log.push_back("down " + std::to_string(b) + (s.Shift ? " shift " : " ") + std::to_string(x) + "," +
                    std::to_string(y));
    };
    PaintBox1->OnMouseMove = [this](TShiftState, int x, int y) {
      log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    PaintBox1->OnMouseUp = [this](TMouseButton, TShiftState, int, int) { log.push_back("up"); };
    PaintBox1->OnMouseWheel = [this](int delta, TShiftState, int, int) { log.push_back("wheel " + std::to_string(delta)); };
    PaintBox1->OnKeyDown = [this](int key, TShiftState) { log.push_back("key " + std::to_string(key)); };
    // The entry is logged before Layout resizes the paint box, which is why "form resize" precedes
    // "resize" in the expected log.
    OnResize = [this] {
      log.push_back("form resize");
      Layout();
    };
    OnClose = [this] { log.push_back("closed"); };
    // Layout comes last because it uses Edit1 and PaintBox1, which must have been added by then.
    Layout();
  }
  // The bottom 20 pixels go to the bar: at 300x200 the picture gets 300x180. The max keeps its
  // height from going negative on a form lower than the bar, so a client height of 10 gives 0, not
  // -10.
  void Layout() {
    Edit1->SetBounds(0, ClientHeight - 20, 50, 20);
    PaintBox1->SetBounds(0, 0, ClientWidth, std::max(0, ClientHeight - 20));
  }
  TEdit* Edit1;
  TPaintBox* PaintBox1;
  std::vector<std::string> log;
  bool refuseExit = false;
};

}  // namespace

// The picture is asked for once however often it was invalidated, and anew
// at its new size when the user resizes the form.
TEST(GuiPicture, PaintsCoalesceAndFollowTheSize) {
  PictureForm form;
  EXPECT_TRUE(form.PaintBox1->PaintPending());  // never drawn yet
  form.PaintBox1->PaintIfPending();
  form.PaintBox1->Invalidate();
  form.PaintBox1->Invalidate();
  form.PaintBox1->PaintIfPending();
  form.PaintBox1->PaintIfPending();
  // Four calls of PaintIfPending would be too many to paint: the first paint is the one due from
  // the start, the two Invalidate calls share the second, and the last call finds nothing pending.
  EXPECT_EQ(form.log, (Log{"paint 300x180", "paint 300x180"}));

  form.log.clear();
  // The new size alone makes a paint due, without an Invalidate: 100 less the bar of 20 gives
  // "paint 400x80".
  user::Resize(form, 400, 100);
  form.PaintBox1->PaintIfPending();
  user::Resize(form, 400, 100);  // no change: nothing
  EXPECT_EQ(form.log, (Log{"form resize", "resize", "paint 400x80"}));
}
// A press on the picture moves the focus first, as a click does, and a
// refused exit stops it; the rest of the pointer's input and the keys reach
// the picture only while it takes input.
TEST(GuiPicture, PointerInputFollowsTheFocusRules) {
  GuiScript script;
  PictureForm form;
  ASSERT_TRUE(user::Focus(*form.Edit1));
  form.refuseExit = true;
  // The refused press logs the exit but no "down", and the focus stays on Edit1.
  EXPECT_FALSE(user::PressPointer(*form.PaintBox1, mbLeft, {}, 3, 4));
  EXPECT_TRUE(form.Edit1->Focused());
  form.refuseExit = false;
  // The exit runs a second time and now passes, so the focus moves to the picture and the input
  // after it logs no further exits.
  EXPECT_TRUE(user::PressPointer(*form.PaintBox1, mbLeft, TShiftState{true, false, false}, 3, 4));
  EXPECT_TRUE(user::MovePointer(*form.PaintBox1, {}, 10, 12));
  EXPECT_TRUE(user::ReleasePointer(*form.PaintBox1, mbLeft, {}, 10, 12));
  EXPECT_TRUE(user::TurnWheel(*form.PaintBox1, -120, {}, 10, 12));
  EXPECT_TRUE(user::PressKey(*form.PaintBox1, 'R'));
  form.PaintBox1->Enabled = false;
  EXPECT_FALSE(user::MovePointer(*form.PaintBox1, {}, 1, 1));
  EXPECT_FALSE(user::TurnWheel(*form.PaintBox1, 120, {}, 1, 1));
  EXPECT_FALSE(user::PressKey(*form.PaintBox1, 'R'));
  EXPECT_EQ(form.log, (Log{"exit Edit1", "exit Edit1", "down 0 shift 3,4", "move 10,12", "up", "wheel -120",
                           "key " + std::to_string('R')}));
  EXPECT_EQ(script.Messages().size(), 1u);  // the refused exit's error box
}

// A second form shows and hides through the host, and closing it runs its
// OnClose once; a double click on a list item clicks it first.
TEST(GuiPicture, SecondFormsShowAndCloseAndListsTakeDoubleClicks) {
  // The overrides record what the host is told, apart from the form's own log, so that one
  // "hidden" and one "closed" can be checked separately.
  struct Host : GuiScript {
    void FormShown(TForm& f) override { seen.push_back("shown " + f.Name); }
    void FormHidden(TForm& f) override { seen.push_back("hidden " + f.Name); }
    std::vector<std::string> seen;
  } host;
  PictureForm form;
  form.Name = "preview";
  EXPECT_FALSE(form.Visible);
  form.Show();
  EXPECT_TRUE(form.Visible);
  user::CloseForm(form);
  form.Close();  // already closed: nothing
  EXPECT_FALSE(form.Visible);
  EXPECT_EQ(host.seen, (Log{"shown preview", "hidden preview"}));
  EXPECT_EQ(form.log, (Log{"closed"}));

  LogForm list;
  // ItemIndex is already 2 here because the click that comes first has moved the selection.
  list.ListBox1->OnDblClick = [&] { list.log.push_back("double click at " + std::to_string(list.ListBox1->ItemIndex)); };
  ASSERT_TRUE(user::DoubleClickItem(*list.ListBox1, 2));
  EXPECT_EQ(list.log, (Log{"click ListBox1 at 2", "double click at 2"}));
}
