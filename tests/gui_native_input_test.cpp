// The input layer that every window backend shares: native events, in the
// order each toolkit delivers them, become the form's input once, with the
// deferral and the mirror the backends lend it.
#include "platform/gui/native_input.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/text_codec.h"
#include "tests/support/form_driver.h"

using gui_input::FocusArrival;
using gui_input::FormInput;

namespace {

using Log = std::vector<std::string>;

class InputForm : public TForm {
 public:
  InputForm() {
    Edit1 = Add<TEdit>("Edit1");
    Edit2 = Add<TEdit>("Edit2");
    Edit2->TextIsPath = true;
    Button1 = Add<TButton>("Button1");
    CheckBox1 = Add<TCheckBox>("CheckBox1");
    ListBox1 = Add<TListBox>("ListBox1");
    Memo1 = Add<TMemo>("Memo1");
    PaintBox1 = Add<TPaintBox>("PaintBox1");
    PaintBox1->SetBounds(0, 100, 200, 100);
    for (const char* item : {"a", "b", "c"}) ListBox1->Items.Add(item);
    ListBox1->ItemIndex = 0;
    Edit1->OnExit = [this] {
      log.push_back("exit Edit1");
      if (exitThrows) throw Exception("bad");
    };
    Edit1->OnChange = [this] {
      log.push_back("change Edit1 to " + Edit1->Text);
      if (!handlerText.empty()) Edit1->Text = handlerText;
    };
    Button1->OnClick = [this] { log.push_back("click"); };
    CheckBox1->OnClick = [this] { log.push_back(CheckBox1->Checked ? "checked" : "unchecked"); };
    ListBox1->OnClick = [this] { log.push_back("select " + std::to_string(ListBox1->ItemIndex)); };
    ListBox1->OnDblClick = [this] { log.push_back("double click " + std::to_string(ListBox1->ItemIndex)); };
    const auto at = [](TMouseButton b, TShiftState s, int x, int y) {
      return std::string("LRM").substr(b, 1) + (s.Shift ? " shift " : " ") + std::to_string(x) + "," +
             std::to_string(y);
    };
    PaintBox1->OnMouseDown = [this, at](TMouseButton b, TShiftState s, int x, int y) {
      log.push_back("down " + at(b, s, x, y));
    };
    PaintBox1->OnMouseUp = [this, at](TMouseButton b, TShiftState s, int x, int y) {
      log.push_back("up " + at(b, s, x, y));
    };
    PaintBox1->OnMouseMove = [this](TShiftState, int x, int y) {
      log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    PaintBox1->OnMouseWheel = [this](int delta, TShiftState, int x, int y) {
      log.push_back("wheel " + std::to_string(delta) + " at " + std::to_string(x) + "," + std::to_string(y));
    };
    PaintBox1->OnDblClick = [this] { log.push_back("double click picture"); };
    PaintBox1->OnKeyDown = [this](int key, TShiftState) { log.push_back("key " + std::to_string(key)); };
    PaintBox1->OnPaint = [this] {
      log.push_back("paint " + std::to_string(PaintBox1->PixelWidth()) + "x" +
                    std::to_string(PaintBox1->PixelHeight()));
    };
    OnResize = [this] { log.push_back("resize " + std::to_string(ClientWidth) + "x" + std::to_string(ClientHeight)); };
    OnClose = [this] { log.push_back("closed"); };
    ActiveControl = Edit1;
  }
  TEdit* Edit1;
  TEdit* Edit2;
  TButton* Button1;
  TCheckBox* CheckBox1;
  TListBox* ListBox1;
  TMemo* Memo1;
  TPaintBox* PaintBox1;
  Log log;
  bool exitThrows = false;
  std::string handlerText;  // what Edit1's OnChange sets Text to, when not empty
};

// A native control that logs the texts and lines sent to it; a setter may
// report an event back, as a toolkit's setters do.
class FakeControl : public gui_mirror::NativeControl {
 public:
  FakeControl(std::string name, Log& sent) : name_(std::move(name)), sent_(sent) {}
  void SetFont(const TFont&) override {}
  void SetEnabled(bool) override {}
  void SetVisible(bool) override {}
  void SetChecked(bool) override { Report(); }
  void SetText(const std::string& text) override {
    sent_.push_back(name_ + ".SetText " + text);
    Report();
  }
  void SetLines(const std::vector<std::string>& lines) override {
    sent_.push_back(name_ + ".SetLines " + std::to_string(lines.size()));
    Report();
  }
  void SetSelection(int) override { Report(); }
  void SetPlace(const gui_mirror::Rect& r) override {
    if (resizes) resizes(r.width, r.height);
  }
  void Repaint() override { sent_.push_back(name_ + ".Repaint"); }
  std::function<void()> reports;
  // A native control that reports its new size, as the toolkits do.
  std::function<void(int, int)> resizes;

 private:
  void Report() {
    if (reports) reports();
  }
  std::string name_;
  Log& sent_;
};

class FakeWindow : public gui_mirror::NativeForm, public gui_input::Toolkit {
 public:
  FakeWindow() : mirror(form, *this), input(mirror, *this, SyncShown) {
    shown = this;
    for (const auto& component : form.Components()) {
      auto* control = dynamic_cast<TControl*>(component.get());
      natives.push_back(std::make_unique<FakeControl>(control->Name, sent));
      mirror.Add(*control, *natives.back());
    }
    mirror.Sync();
    sent.clear();
  }
  FakeControl& NativeOf(const TControl* control) { return static_cast<FakeControl&>(*mirror.NativeOf(control)); }

  // The toolkit's turn after the native events: what they deferred runs.
  void EndEvent() {
    while (!deferred.empty()) {
      std::function<void()> action = std::move(deferred.front());
      deferred.pop_front();
      action();
    }
  }

  // ---- gui_mirror::NativeForm ----
  void SetCaption(const std::string&) override {}
  void SetEnabled(bool) override {}
  bool MoveFocusTo(gui_mirror::NativeControl& control) override {
    if (reportsFocus) input.FocusArrived(*static_cast<TWinControl*>(mirror.ControlOf(&control)), {});
    return true;
  }
  // ---- gui_input::Toolkit ----
  void Defer(std::function<void()> action) override { deferred.push_back(std::move(action)); }
  void CapturePointer(TControl& control) override { captures.push_back("capture " + control.Name); }
  void FreePointer(TControl& control) override { captures.push_back("free " + control.Name); }
  double PixelsPerUnit() const override { return pixelsPerUnit; }
  // The backend's sync of every window: here the one window a test shows.
  static void SyncShown() {
    ++shown->syncs;
    shown->mirror.Sync();
  }
  static inline FakeWindow* shown = nullptr;

  GuiScript script{"app"};
  InputForm form;
  gui_mirror::FormMirror mirror;
  FormInput input;
  std::vector<std::unique_ptr<FakeControl>> natives;
  std::deque<std::function<void()>> deferred;
  Log sent;      // what the mirror sent to the fake controls
  Log captures;  // the pointer captures asked of the toolkit
  int syncs = 0;
  bool reportsFocus = false;
  double pixelsPerUnit = 1;
};

}  // namespace

// Each row is what one toolkit reports for one action of the user, event by
// event; the deferred input runs when the events are over. Edit1 holds the
// focus and logs its exit.
TEST(GuiInput, NativeEventsBecomeTheFormsInputOnce) {
  struct Case {
    const char* label;
    std::function<void(FormInput&, InputForm&)> events;
    Log log;
  };
  const Case cases[] = {
      {"a press on a button: focus first, then the click (wx, Win32)",
       [](FormInput& in, InputForm& f) {
         in.FocusArrived(*f.Button1, FocusArrival{true, false});
         in.Clicked(*f.Button1);
       },
       {"exit Edit1", "click"}},
      {"a button held down: the exit waits for the click",
       [](FormInput& in, InputForm& f) {
         in.FocusArrived(*f.Button1, FocusArrival{true, false});
       },
       {}},
      {"Tab to the button", [](FormInput& in, InputForm& f) { in.FocusArrived(*f.Button1, {}); }, {"exit Edit1"}},
      {"a press on the check box that toggles its mark",
       [](FormInput& in, InputForm& f) {
         in.FocusArrived(*f.CheckBox1, FocusArrival{true, false});
         in.Toggled(*f.CheckBox1, true);
       },
       {"exit Edit1", "checked"}},
      {"a toggle reported while the mark already shows Checked is none",
       [](FormInput& in, InputForm& f) { in.Toggled(*f.CheckBox1, false); },
       {}},
      {"a press on another row: the press, then the new selection",
       [](FormInput& in, InputForm& f) {
         in.FocusArrived(*f.ListBox1, FocusArrival{true, false});
         in.ListPressed(*f.ListBox1, 1);
         in.SelectionChanged(*f.ListBox1, 1);
       },
       {"exit Edit1", "select 1"}},
      {"a press on the row already selected, which the list does not report",
       [](FormInput& in, InputForm& f) { in.ListPressed(*f.ListBox1, 0); },
       {"exit Edit1", "select 0"}},
      {"a press on the row already selected that the list reports as a change too (wine)",
       [](FormInput& in, InputForm& f) {
         in.FocusArrived(*f.ListBox1, FocusArrival{true, false});
         in.ListPressed(*f.ListBox1, 0);
         in.SelectionChanged(*f.ListBox1, 0);
       },
       {"exit Edit1", "select 0"}},
      {"a press below the last row", [](FormInput& in, InputForm& f) { in.ListPressed(*f.ListBox1, -1); }, {}},
      {"an arrow key in the list that holds the focus",
       [](FormInput& in, InputForm& f) {
         f.ActiveControl = f.ListBox1;
         in.SelectionChanged(*f.ListBox1, 2);
       },
       {"select 2"}},
      {"a press in another box moves the focus with its native focus event",
       [](FormInput& in, InputForm& f) {
         in.FocusArrived(*f.Edit2, FocusArrival{true, false});
       },
       {"exit Edit1"}},
      {"the window gives the focus back by itself: no input",
       [](FormInput& in, InputForm& f) {
         in.FocusArrived(*f.Edit2, FocusArrival{false, true});
       },
       {}},
      {"the focus arrives where the form has it already",
       [](FormInput& in, InputForm& f) { in.FocusArrived(*f.Edit1, {}); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeWindow w;
    c.events(w.input, w.form);
    w.EndEvent();
    EXPECT_EQ(w.form.log, c.log);
    EXPECT_TRUE(w.script.Messages().empty());
  }
}

// What waits for the end of the native event does not run before it, and
// not at all when an exit was refused meanwhile (a click that the bad box
// kept from acting): no second exit, no second error box, the focus stays.
TEST(GuiInput, ARefusalDropsTheInputThatWasWaiting) {
  struct Case {
    const char* label;
    std::function<void(FormInput&, InputForm&)> waits;
    Log log;  // when nothing is refused meanwhile
  };
  const Case cases[] = {
      {"a focus arrival", [](FormInput& in, InputForm& f) { in.FocusArrived(*f.Edit2, {}); }, {"exit Edit1"}},
      {"a new selection",
       [](FormInput& in, InputForm& f) { in.SelectionChanged(*f.ListBox1, 1); },
       {"exit Edit1", "select 1"}},
      {"a press on the selected row",
       [](FormInput& in, InputForm& f) { in.ListPressed(*f.ListBox1, 0); },
       {"exit Edit1", "select 0"}},
  };
  for (const auto& c : cases) {
    for (bool refused : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (refused ? ", a click refused meanwhile" : ""));
      FakeWindow w;
      InputForm& f = w.form;
      c.waits(w.input, f);
      EXPECT_TRUE(f.log.empty());
      if (refused) {
        f.exitThrows = true;
        w.input.Clicked(*f.Button1);
      }
      w.EndEvent();
      EXPECT_EQ(f.log, refused ? Log{"exit Edit1"} : c.log);
      EXPECT_EQ(w.script.Messages().size(), refused ? 1u : 0u);
      if (refused) {
        EXPECT_EQ(f.ActiveControl, f.Edit1);
        EXPECT_EQ(f.ListBox1->ItemIndex, 0);
      }
    }
  }
}

// Typed text takes the box's encoding and is what the native box shows, so
// it is not sent back; a handler's change of Text is.
TEST(GuiInput, TypedTextIsTheBoxsAndOnlyAHandlersChangeIsSentBack) {
  FakeWindow w;
  InputForm& f = w.form;
  w.input.TextChanged(*f.Edit1, [] { return std::string("模型 1"); });
  EXPECT_EQ(f.Edit1->Text, Gbk("模型 1"));
  EXPECT_EQ(f.log, (Log{"change Edit1 to " + Gbk("模型 1")}));
  EXPECT_TRUE(w.sent.empty());
  EXPECT_EQ(w.syncs, 1);

  f.handlerText = "2";
  w.input.TextChanged(*f.Edit1, [] { return std::string("1"); });
  EXPECT_EQ(f.Edit1->Text, "2");
  EXPECT_EQ(w.sent, (Log{"Edit1.SetText 2"}));

  // A path box holds the native path; the focus moves first.
  w.sent.clear();
  w.input.TextChanged(*f.Edit2, [] { return std::string("/home/模型/ship.dat"); });
  EXPECT_EQ(f.Edit2->Text, Utf8ToNative("/home/模型/ship.dat"));
  EXPECT_EQ(f.ActiveControl, f.Edit2);
  EXPECT_TRUE(w.sent.empty());
}

TEST(GuiInput, AMemosTextBecomesItsLines) {
  FakeWindow w;
  InputForm& f = w.form;
  w.input.MemoChanged(
      *f.Memo1, [] { return std::string("v 1 2 3\r\n模型\r\n"); }, "\r\n");
  EXPECT_EQ(f.Memo1->Lines.Items(), (std::vector<std::string>{"v 1 2 3", Gbk("模型"), ""}));
  EXPECT_EQ(f.ActiveControl, f.Memo1);
  EXPECT_EQ(f.log, (Log{"exit Edit1"}));
  EXPECT_TRUE(w.sent.empty());  // the native memo shows them already
}

TEST(GuiInput, MemoLinesSplitAtTheToolkitsLineBreak) {
  struct Case {
    const char* text;
    const char* lineBreak;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", "\n", {}},
      {"", "\r\n", {}},
      {"a", "\n", {"a"}},
      {"a\nb", "\n", {"a", "b"}},
      {"a\n", "\n", {"a", ""}},
      {"\n", "\n", {"", ""}},
      {"a\n\nb", "\n", {"a", "", "b"}},
      {"a\r\nb\r\n", "\r\n", {"a", "b", ""}},
      {"a\nb\r", "\r\n", {"a\nb\r"}},  // a lone LF or CR is no break on Windows
      {"显示\n导出", "\n", {Gbk("显示"), Gbk("导出")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(gui_input::MemoLines(c.text, c.lineBreak), c.lines);
  }
}

// A toolkit's setters may report what they set as if the user had done it
// (a text's change, a selection, a focus): while the mirror syncs that is no
// input, and the text is not even read.
TEST(GuiInput, EventsThatTheMirrorsSettersCauseAreNoInput) {
  FakeWindow w;
  InputForm& f = w.form;
  int reads = 0;
  w.NativeOf(f.Edit1).reports = [&] {
    w.input.TextChanged(*f.Edit1, [&] {
      ++reads;
      return std::string("x");
    });
  };
  w.NativeOf(f.Memo1).reports = [&] {
    w.input.MemoChanged(
        *f.Memo1,
        [&] {
          ++reads;
          return std::string("x");
        },
        "\n");
  };
  w.NativeOf(f.CheckBox1).reports = [&] { w.input.Toggled(*f.CheckBox1, false); };
  w.NativeOf(f.ListBox1).reports = [&] {
    w.input.SelectionChanged(*f.ListBox1, 0);
    w.input.ListPressed(*f.ListBox1, 0);
  };
  w.reportsFocus = true;
  f.Edit1->Text = "1.5";
  f.Memo1->Lines.Add("line");
  f.CheckBox1->Checked = true;
  f.ListBox1->ItemIndex = 2;
  f.ActiveControl = f.Edit2;
  w.mirror.Sync();
  w.EndEvent();
  EXPECT_EQ(reads, 0);
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.Edit1->Text, "1.5");
  EXPECT_EQ(f.Memo1->Lines.Items(), (std::vector<std::string>{"line"}));
  EXPECT_TRUE(f.CheckBox1->Checked);
  EXPECT_EQ(f.ListBox1->ItemIndex, 2);
  EXPECT_EQ(f.ActiveControl, f.Edit2);
}

TEST(GuiInput, OnlyButtonsCheckBoxesListsAndPicturesTakeTheFocusWithTheirClick) {
  InputForm f;
  EXPECT_TRUE(gui_input::FocusComesWithClick(*f.Button1));
  EXPECT_TRUE(gui_input::FocusComesWithClick(*f.CheckBox1));
  EXPECT_TRUE(gui_input::FocusComesWithClick(*f.ListBox1));
  EXPECT_TRUE(gui_input::FocusComesWithClick(*f.PaintBox1));
  EXPECT_FALSE(gui_input::FocusComesWithClick(*f.Edit1));
  EXPECT_FALSE(gui_input::FocusComesWithClick(*f.Memo1));
}

// A press on the selected row is a click the native list does not report;
// any other press is reported as a change of selection, or is on no row.
TEST(GuiInput, OnlyAPressOnTheSelectedRowRepeatsIt) {
  TListBox list;
  list.Items.Add("a");
  list.Items.Add("b");
  EXPECT_FALSE(gui_input::PressRepeatsSelection(list, -1));  // nothing selected, no row
  EXPECT_FALSE(gui_input::PressRepeatsSelection(list, 0));
  list.ItemIndex = 1;
  EXPECT_TRUE(gui_input::PressRepeatsSelection(list, 1));
  EXPECT_FALSE(gui_input::PressRepeatsSelection(list, 0));
  EXPECT_FALSE(gui_input::PressRepeatsSelection(list, -1));
  list.Items.Clear();
  list.ItemIndex = 1;  // set by code beyond the items: no row to click
  EXPECT_FALSE(gui_input::PressRepeatsSelection(list, 1));
}

// A double click on a list, as each toolkit reports it, clicks once (the
// first press) and then double-clicks; a refused exit stops both.
TEST(GuiInput, AListsDoubleClickRunsAfterTheClickOfItsFirstPress) {
  struct Case {
    const char* label;
    std::function<void(FakeWindow&)> events;
    Log log;
  };
  // The first press on row 1, which the list reports as a new selection.
  const auto firstPress = [](FakeWindow& w) {
    w.input.FocusArrived(*w.form.ListBox1, FocusArrival{true, false});
    w.input.ListPressed(*w.form.ListBox1, 1);
    w.input.SelectionChanged(*w.form.ListBox1, 1);
    w.EndEvent();
  };
  const Case cases[] = {
      {"Win32: the second press comes as the double click alone",
       [&](FakeWindow& w) {
         firstPress(w);
         w.input.ListDoubleClicked(*w.form.ListBox1, 1);
       },
       {"exit Edit1", "select 1", "double click 1"}},
      {"GTK: the second press, then the double click, in one turn",
       [&](FakeWindow& w) {
         firstPress(w);
         w.input.ListPressed(*w.form.ListBox1, 1);
         w.input.ListDoubleClicked(*w.form.ListBox1, 1);
       },
       {"exit Edit1", "select 1", "double click 1"}},
      {"both presses in one turn: the click comes first",
       [](FakeWindow& w) {
         w.input.FocusArrived(*w.form.ListBox1, FocusArrival{true, false});
         w.input.ListPressed(*w.form.ListBox1, 2);
         w.input.SelectionChanged(*w.form.ListBox1, 2);
         w.input.ListDoubleClicked(*w.form.ListBox1, 2);
       },
       {"exit Edit1", "select 2", "double click 2"}},
      {"below the last row", [](FakeWindow& w) { w.input.ListDoubleClicked(*w.form.ListBox1, -1); }, {}},
      {"the first press's exit refused",
       [&](FakeWindow& w) {
         w.form.exitThrows = true;
         firstPress(w);
         w.input.ListDoubleClicked(*w.form.ListBox1, 1);
       },
       {"exit Edit1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeWindow w;
    c.events(w);
    w.EndEvent();
    EXPECT_EQ(w.form.log, c.log);
    EXPECT_EQ(w.script.Messages().size(), w.form.exitThrows ? 1u : 0u);
  }
}

// The pointer on a picture: a press that reaches it captures the pointer
// until the last button held goes up; releases whose press did not reach
// it are none; a lost capture releases what was held where the pointer
// was last; the toolkit's units become the picture's pixels.
TEST(GuiInput, APictureHasThePointerFromAPressToTheLastRelease) {
  struct Case {
    const char* label;
    double pixelsPerUnit;
    std::function<void(FormInput&, TPaintBox&)> events;
    Log log;
    Log captures;
  };
  const TShiftState shift{true, false, false};
  const Case cases[] = {
      {"a drag that leaves the control",
       1,
       [&](FormInput& in, TPaintBox& b) {
         in.PointerPressed(b, mbLeft, {}, 10, 20);
         in.PointerMoved(b, {}, 15, 25);
         in.PointerMoved(b, {}, -30, 250);
         in.PointerReleased(b, mbLeft, shift, -30, 250);
       },
       {"exit Edit1", "down L 10,20", "move 15,25", "move -30,250", "up L shift -30,250"},
       {"capture PaintBox1", "free PaintBox1"}},
      {"two buttons: one capture until both are up",
       1,
       [](FormInput& in, TPaintBox& b) {
         in.PointerPressed(b, mbLeft, {}, 1, 1);
         in.PointerPressed(b, mbRight, {}, 2, 2);
         in.PointerReleased(b, mbLeft, {}, 3, 3);
         in.PointerReleased(b, mbRight, {}, 4, 4);
       },
       {"exit Edit1", "down L 1,1", "down R 2,2", "up L 3,3", "up R 4,4"},
       {"capture PaintBox1", "free PaintBox1"}},
      {"the capture taken away: every button held goes up where the pointer was",
       1,
       [](FormInput& in, TPaintBox& b) {
         in.PointerPressed(b, mbLeft, {}, 1, 1);
         in.PointerPressed(b, mbMiddle, {}, 1, 1);
         in.PointerMoved(b, {}, 7, 8);
         in.PointerCaptureLost(b);
         in.PointerReleased(b, mbLeft, {}, 9, 9);
         in.PointerCaptureLost(b);
       },
       {"exit Edit1", "down L 1,1", "down M 1,1", "move 7,8", "up L 7,8", "up M 7,8"},
       {"capture PaintBox1"}},
      {"a release without its press, a hover",
       1,
       [](FormInput& in, TPaintBox& b) {
         in.PointerReleased(b, mbLeft, {}, 5, 5);
         in.PointerMoved(b, {}, 6, 6);
       },
       {"move 6,6"},
       {}},
      {"a double click: its second press, then the double click; the right button's is a press",
       1,
       [](FormInput& in, TPaintBox& b) {
         in.PointerPressed(b, mbLeft, {}, 5, 5);
         in.PointerReleased(b, mbLeft, {}, 5, 5);
         in.DoubleClicked(b, mbLeft, {}, 5, 5);
         in.PointerReleased(b, mbLeft, {}, 5, 5);
         in.DoubleClicked(b, mbRight, {}, 6, 6);
         in.PointerReleased(b, mbRight, {}, 6, 6);
       },
       {"exit Edit1", "down L 5,5", "up L 5,5", "down L 5,5", "double click picture", "up L 5,5", "down R 6,6",
        "up R 6,6"},
       {"capture PaintBox1", "free PaintBox1", "capture PaintBox1", "free PaintBox1", "capture PaintBox1",
        "free PaintBox1"}},
      {"the wheel and a key, where the picture holds the focus",
       1,
       [](FormInput& in, TPaintBox& b) {
         b.Owner()->ActiveControl = &b;
         in.WheelTurned(b, -240, {}, 3, 4);
         in.KeyPressed(b, vkLeft, {});
       },
       {"wheel -240 at 3,4", "key " + std::to_string(vkLeft)},
       {}},
      {"units of two pixels",
       2,
       [](FormInput& in, TPaintBox& b) {
         in.PointerPressed(b, mbLeft, {}, 10, 20);
         in.PointerMoved(b, {}, 11, -3);
         in.PointerReleased(b, mbLeft, {}, 11, -3);
         in.WheelTurned(b, 120, {}, 4, 5);
       },
       {"exit Edit1", "down L 20,40", "move 22,-6", "up L 22,-6", "wheel 120 at 8,10"},
       {"capture PaintBox1", "free PaintBox1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeWindow w;
    w.pixelsPerUnit = c.pixelsPerUnit;
    c.events(w.input, *w.form.PaintBox1);
    w.EndEvent();
    EXPECT_EQ(w.form.log, c.log);
    EXPECT_EQ(w.captures, c.captures);
  }
}

// A press that a refused exit stops does not reach the picture: nothing is
// captured, and its release is none.
TEST(GuiInput, APressARefusedExitStoppedTakesNoPointer) {
  FakeWindow w;
  InputForm& f = w.form;
  f.exitThrows = true;
  w.input.PointerPressed(*f.PaintBox1, mbLeft, {}, 1, 1);
  w.input.PointerMoved(*f.PaintBox1, {}, 2, 2);
  w.input.PointerReleased(*f.PaintBox1, mbLeft, {}, 2, 2);
  w.EndEvent();
  EXPECT_EQ(f.log, (Log{"exit Edit1", "move 2,2"}));
  EXPECT_TRUE(w.captures.empty());
  EXPECT_EQ(w.script.Messages().size(), 1u);
  EXPECT_EQ(f.ActiveControl, f.Edit1);
}

// The picture is asked for when it is out of date, once until it is
// painted, and painted once at the paint; a size the native control
// reports, while the mirror places it or later, is its size from then on.
TEST(GuiInput, APictureIsPaintedOnceAPaintAtItsNativeSize) {
  FakeWindow w;
  InputForm& f = w.form;
  TPaintBox& box = *f.PaintBox1;
  FakeControl& native = w.NativeOf(&box);
  native.resizes = [&](int width, int height) { w.input.PictureResized(box, width, height); };
  w.pixelsPerUnit = 2;
  w.input.Painting(box);     // the first picture, at the designed size
  f.PaintBox1->Width = 300;  // placed at 300 wide: 600 pixels
  w.mirror.Sync();
  EXPECT_EQ(box.PixelWidth(), 600);
  EXPECT_EQ(box.PixelHeight(), 200);
  EXPECT_EQ(w.sent, Log{"PaintBox1.Repaint"});
  f.log.clear();

  w.sent.clear();
  for (int i = 0; i < 3; ++i) w.input.KeyPressed(box, 'R', {});  // three changes before the paint
  box.Invalidate();
  w.mirror.Sync();
  EXPECT_TRUE(w.sent.empty());  // asked for already
  w.input.Painting(box);
  w.input.Painting(box);
  EXPECT_EQ(f.log, Log{"paint 600x200"});
  box.Invalidate();
  w.mirror.Sync();
  EXPECT_EQ(w.sent, Log{"PaintBox1.Repaint"});

  // The native control resized by the user's resize of the window, after a
  // sync: the box takes it and is asked for at that size.
  w.sent.clear();
  f.log.clear();
  w.input.Painting(box);
  w.input.PictureResized(box, 50, 40);
  EXPECT_EQ(box.PixelWidth(), 100);
  EXPECT_EQ(w.sent, Log{"PaintBox1.Repaint"});
  box.Message = "x";
  w.mirror.Sync();
  EXPECT_EQ(w.sent, (Log{"PaintBox1.Repaint", "PaintBox1.Repaint"}));  // the message to show
  EXPECT_EQ(f.log, Log{"paint 600x200"});
}

// A sizeable form takes its window's client size in designed pixels; a
// fixed one keeps its design.
TEST(GuiInput, ASizeableFormTakesItsWindowsSizeInDesignedPixels) {
  struct Case {
    TBorderStyle border;
    int dpi;
    int width, height;
    Log log;
  };
  const Case cases[] = {
      {bsSizeable, 96, 640, 480, {"resize 640x480"}},
      {bsSizeable, 144, 900, 601, {"resize 600x401"}},
      {bsSizeable, 120, 1, 1, {"resize 1x1"}},
      {bsSingle, 96, 640, 480, {}},
      {bsDialog, 144, 900, 600, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.dpi));
    FakeWindow w;
    w.form.BorderStyle = c.border;
    w.mirror.SetDpi(c.dpi);
    w.input.Resized(c.width, c.height);
    w.input.Resized(c.width, c.height);  // no change: nothing
    EXPECT_EQ(w.form.log, c.log);
  }
}

// The close button hides a second form, which a program shows again as it
// was; the main form's, or one shown otherwise, has its window go.
TEST(GuiInput, TheCloseButtonHidesASecondForm) {
  FakeWindow w;
  EXPECT_TRUE(w.input.CloseRequested());  // not shown by Show
  EXPECT_TRUE(w.form.log.empty());
  w.form.Show();
  EXPECT_FALSE(w.input.CloseRequested());
  EXPECT_FALSE(w.form.Visible);
  EXPECT_EQ(w.form.log, Log{"closed"});
  EXPECT_GE(w.syncs, 1);
}

// The dialogs' owner is the window that had the input, while it shows;
// else the first shown.
TEST(GuiInput, DialogsBelongToTheWindowThatHadTheInput) {
  FakeWindow w;
  TForm other;
  EXPECT_EQ(gui_input::DialogOwner({}), nullptr);
  EXPECT_EQ(gui_input::DialogOwner({&other, &w.form}), &other);  // no input yet
  w.input.Clicked(*w.form.Button1);
  EXPECT_EQ(gui_input::DialogOwner({&other, &w.form}), &w.form);
  EXPECT_EQ(gui_input::DialogOwner({&other}), &other);  // its window hidden
  w.input.Detach();
  EXPECT_EQ(gui_input::DialogOwner({&other, &w.form}), &other);
}

// Once its form is going, no event of the window is input.
TEST(GuiInput, ADetachedWindowTakesNoInput) {
  FakeWindow w;
  InputForm& f = w.form;
  w.input.Detach();
  w.input.Clicked(*f.Button1);
  w.input.PointerPressed(*f.PaintBox1, mbLeft, {}, 1, 1);
  w.input.Painting(*f.PaintBox1);
  w.input.Resized(10, 10);
  w.EndEvent();
  EXPECT_TRUE(f.log.empty());
  EXPECT_TRUE(w.captures.empty());
  EXPECT_TRUE(w.input.CloseRequested());
}
