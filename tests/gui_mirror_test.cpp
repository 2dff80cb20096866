// The mirror that every window backend shares: what reaches the native
// controls after an event, and what must not be sent again.
#include "platform/gui/mirror.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/exceptions.h"
#include "tests/support/form_driver.h"

using gui_mirror::FormMirror;
using gui_mirror::Rect;

namespace {

using Log = std::vector<std::string>;

// A native control that logs every setter called, as "Name.Setter value".
class FakeControl : public gui_mirror::NativeControl {
 public:
  FakeControl(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void SetFont(const TFont& f) override { Note("SetFont", f.Name + " " + std::to_string(f.Height)); }
  void SetPlace(const Rect& r) override {
    Note("SetPlace", std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
                         std::to_string(r.height));
  }
  void SetEnabled(bool on) override { Note("SetEnabled", on ? "1" : "0"); }
  void SetVisible(bool on) override { Note("SetVisible", on ? "1" : "0"); }
  void SetCaption(const std::string& s) override { Note("SetCaption", s); }
  void SetChecked(bool on) override { Note("SetChecked", on ? "1" : "0"); }
  void SetText(const std::string& s) override { Note("SetText", s); }
  void SetReadOnly(bool on) override { Note("SetReadOnly", on ? "1" : "0"); }
  void SetLines(const std::vector<std::string>& lines) override { Note("SetLines", std::to_string(lines.size())); }
  void SetSelection(int index) override { Note("SetSelection", std::to_string(index)); }
  void SetItemHeight(int pixels) override { Note("SetItemHeight", std::to_string(pixels)); }
  // The made-up metrics keep the expected sizes easy to work out: "ab" measures 20x20 and "abcd"
  // 40x20. The call is logged so that tests can see when a caption is measured anew.
  gui_mirror::Extent MeasureCaption(const std::string& s) override {
    Note("MeasureCaption", s);
    return {static_cast<int>(s.size()) * 10, 20};  // 10 pixels a character, 20 high
  }

 private:
  // An empty value leaves a trailing space, as in "Edit1.SetText ", and the expected entries must
  // have it too.
  void Note(const char* setter, const std::string& value) { log_.push_back(name_ + "." + setter + " " + value); }
  std::string name_;
  Log& log_;
};

class FakeWindow : public gui_mirror::NativeForm {
 public:
  explicit FakeWindow(Log& log) : log_(log) {}
  void SetCaption(const std::string& s) override { log_.push_back("form.SetCaption " + s); }
  void SetEnabled(bool on) override { log_.push_back(std::string("form.SetEnabled ") + (on ? "1" : "0")); }
  // Returning false tells the mirror that the focus did not move. Nothing is logged then, and a
  // later Sync has to try again.
  bool MoveFocusTo(gui_mirror::NativeControl& control) override {
    if (!onScreen) return false;
    log_.push_back("focus " + names.at(&control));
    return true;
  }
  bool onScreen = true;
  // Keyed by address, so a control must be entered here before it can get the focus: the at()
  // above throws for an unknown one.
  std::map<const gui_mirror::NativeControl*, std::string> names;

 private:
  Log& log_;
};

class SmallForm : public TForm {
 public:
  SmallForm() {
    Caption = "small";
    Edit1 = Add<TEdit>("Edit1");
    Edit1->SetBounds(8, 8, 100, 23);
    Edit1->OnExit = [this] {
      if (exitThrows) throw Exception("bad");
    };
    CheckBox1 = Add<TCheckBox>("CheckBox1");
    CheckBox1->SetBounds(8, 40, 97, 17);
    CheckBox1->Caption = "show";
    ListBox1 = Add<TListBox>("ListBox1");
    ListBox1->SetBounds(120, 8, 100, 80);
    ListBox1->Items.Add("a");
    ListBox1->Items.Add("b");
    ListBox1->ItemIndex = 0;
    Memo1 = Add<TMemo>("Memo1");
    Memo1->SetBounds(8, 100, 200, 50);
    Label1 = Add<TLabel>("Label1");
    // The width of 30 exceeds the 20 that "ab" measures but not the 40 of "abcd", so the same
    // label serves to show both a kept and a grown width.
    Label1->SetBounds(8, 160, 30, 13);
    Label1->Caption = "ab";
    Label1->Font.Height = -12;
  }
  TEdit* Edit1;
  TCheckBox* CheckBox1;
  TListBox* ListBox1;
  TMemo* Memo1;
  TLabel* Label1;
  bool exitThrows = false;
};

// A SmallForm with a fake native control for each control, and the log of
// what the mirror sent.
struct Mirrored {
  // The window keeps a reference to log, and the mirror is built from the form and the window.
  // Members are initialized in the order of their declaration, so log, form, window and mirror
  // must stay in that order below.
  Mirrored() : window(log), mirror(form, window) {
    for (TControl* c : {static_cast<TControl*>(form.Edit1), static_cast<TControl*>(form.CheckBox1),
                        static_cast<TControl*>(form.ListBox1), static_cast<TControl*>(form.Memo1),
                        static_cast<TControl*>(form.Label1)}) {
      // Held by pointer so that a native's address stays the same when the vector grows: the
      // window's map and the mirror both refer to it.
      natives.push_back(std::make_unique<FakeControl>(c->Name, log));
      window.names[natives.back().get()] = c->Name;
      mirror.Add(*c, *natives.back());
    }
  }
  // What the next Sync sends.
  Log Sync() {
    // Emptied first, so the result holds what this one Sync sent and nothing from earlier calls.
    log.clear();
    mirror.Sync();
    return log;
  }
  Log log;
  SmallForm form;
  FakeWindow window;
  FormMirror mirror;
  std::vector<std::unique_ptr<FakeControl>> natives;
};

}  // namespace

// The first Sync is searched for entries in any order, while the cases after it compare the whole
// log, order included.
TEST(GuiMirror, FirstSyncSendsEverythingThenOnlyWhatChanged) {
  Mirrored m;
  const Log first = m.Sync();
  for (const char* sent :
       {"form.SetCaption small", "form.SetEnabled 1", "Edit1.SetFont MS Sans Serif -11", "Edit1.SetPlace 8,8 100x23",
        "Edit1.SetText ", "Edit1.SetReadOnly 0", "CheckBox1.SetChecked 0", "CheckBox1.SetCaption show",
        "ListBox1.SetLines 2", "ListBox1.SetSelection 0", "Memo1.SetLines 0",
        "Label1.SetFont MS Sans Serif -12", "Label1.MeasureCaption ab", "Label1.SetPlace 8,160 30x20",
        "Label1.SetVisible 1"}) {
    EXPECT_NE(std::find(first.begin(), first.end(), sent), first.end()) << sent;
  }
  // Its ItemHeight 0 leaves the list's rows at its font's height.
  for (const Log::value_type& s : first) EXPECT_EQ(s.find("SetItemHeight"), std::string::npos) << s;
  EXPECT_TRUE(m.Sync().empty());

  struct Case {
    const char* label;
    std::function<void(SmallForm&)> change;
    Log sent;
  };
  // The cases share one form and build on each other, so their order matters. The label's font
  // case measures "abcd" from the case before it and sends no place, as the size stays 40x20, and
  // the form's font case sends again the item height of 15 set earlier.
  const Case cases[] = {
      {"edit text", [](SmallForm& f) { f.Edit1->Text = "1.5"; }, {"Edit1.SetText 1.5"}},
      {"selection only", [](SmallForm& f) { f.ListBox1->ItemIndex = 1; }, {"ListBox1.SetSelection 1"}},
      {"items refilled, same index: the selection goes on the new items",
       [](SmallForm& f) {
         f.ListBox1->Items.Clear();
         f.ListBox1->Items.Add("c");
         // Index 1 lies past the single new item, so the native list is sent -1. It is sent
         // although the index was 1 before as well, because new lines make the selection due
         // again.
         f.ListBox1->ItemIndex = 1;
       },
       {"ListBox1.SetLines 1", "ListBox1.SetSelection -1"}},
      {"memo line added", [](SmallForm& f) { f.Memo1->Lines.Add("x"); }, {"Memo1.SetLines 1"}},
      {"list's item height", [](SmallForm& f) { f.ListBox1->ItemHeight = 15; }, {"ListBox1.SetItemHeight 15"}},
      // A longer caption is measured anew and grows the label past its width.
      {"label caption", [](SmallForm& f) { f.Label1->Caption = "abcd"; },
       {"Label1.SetCaption abcd", "Label1.MeasureCaption abcd", "Label1.SetPlace 8,160 40x20"}},
      {"label font: measured anew in it", [](SmallForm& f) { f.Label1->Font.Height = -14; },
       {"Label1.SetFont MS Sans Serif -14", "Label1.MeasureCaption abcd"}},
      {"form's font reaches the controls that leave it open",
       [](SmallForm& f) { f.Font.Name = "Tahoma"; },
       // A list's rows keep their height whatever a new font does to them.
       {"Edit1.SetFont Tahoma -11", "CheckBox1.SetFont Tahoma -11", "ListBox1.SetFont Tahoma -11",
        "ListBox1.SetItemHeight 15", "Memo1.SetFont Tahoma -11", "Label1.SetFont Tahoma -14",
        "Label1.MeasureCaption abcd"}},
      {"disabled and read-only",
       [](SmallForm& f) {
         f.Edit1->Enabled = false;
         f.Edit1->ReadOnly = true;
       },
       {"Edit1.SetReadOnly 1", "Edit1.SetEnabled 0"}},
      {"window caption and enabled",
       [](SmallForm& f) {
         f.Caption = "Saving";
         f.Enabled = false;
       },
       {"form.SetCaption Saving", "form.SetEnabled 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.change(m.form);
    EXPECT_EQ(m.Sync(), c.sent);
  }
}

// Typed tells the mirror what the native box already shows, and user::Type then brings the model
// to the same text. Without the first step the text would look changed and be sent back to the
// box, as in the "edit text" case above.
TEST(GuiMirror, TypedTextIsNotSentBackButAHandlersChangeIs) {
  Mirrored m;
  user::Focus(*m.form.Edit1);
  m.Sync();
  // Just the single space is replaced, so "1" and "12" pass through the handler unchanged.
  m.form.Edit1->OnChange = [&] {
    if (m.form.Edit1->Text == " ") m.form.Edit1->Text = "";
  };
  for (const char* typed : {"1", "12"}) {
    m.mirror.Typed(*m.form.Edit1, typed);
    user::Type(*m.form.Edit1, typed);
    EXPECT_EQ(m.Sync(), Log{}) << typed;
  }
  // The handler empties the box the user typed a space into: the native box
  // must be told, even though the form's text is what it was before the typing
  // started.
  m.form.Edit1->Text = "";
  // Brings the model and the native box to the same empty text, so that the SetText expected below
  // can come just from the typed space.
  m.Sync();
  m.mirror.Typed(*m.form.Edit1, " ");
  user::Type(*m.form.Edit1, " ");
  EXPECT_EQ(m.Sync(), Log{"Edit1.SetText "});

  m.form.Memo1->Lines.Assign({"typed", "lines"});
  // For a memo the lines are put into the model first and Typed is called without a text. No
  // SetLines may follow.
  m.mirror.Typed(*m.form.Memo1);
  EXPECT_EQ(m.Sync(), Log{});
}

TEST(GuiMirror, ARefusedExitPutsTheNativeControlsBackAndKeepsTheFocus) {
  GuiScript script;
  Mirrored m;
  m.Sync();
  user::Focus(*m.form.Edit1);
  EXPECT_EQ(m.Sync(), Log{"focus Edit1"});
  m.form.exitThrows = true;
  // The native check box and list already show the press; the model refuses it.
  EXPECT_FALSE(user::Click(*m.form.CheckBox1));
  EXPECT_FALSE(user::ClickItem(*m.form.ListBox1, 1));
  // The model still holds the values sent last, so comparing the two would find nothing to do.
  // They must be sent all the same, since the native controls have changed on their own.
  const Log sent = m.Sync();
  for (const char* again : {"CheckBox1.SetChecked 0", "ListBox1.SetSelection 0", "Edit1.SetText ", "focus Edit1"}) {
    EXPECT_NE(std::find(sent.begin(), sent.end(), again), sent.end()) << again;
  }
  // Nothing that input cannot change: no fonts, places, lines.
  for (const Log::value_type& s : sent) {
    EXPECT_EQ(s.find("SetFont"), std::string::npos) << s;
    EXPECT_EQ(s.find("SetPlace"), std::string::npos) << s;
    EXPECT_EQ(s.find("SetLines"), std::string::npos) << s;
  }
  EXPECT_EQ(script.Messages().size(), 2u);
  // The refused values are sent once, not on every Sync after it.
  EXPECT_TRUE(m.Sync().empty());
}

TEST(GuiMirror, TheFocusWaitsForTheWindowToBeOnScreen) {
  Mirrored m;
  m.form.ActiveControl = m.form.ListBox1;
  m.window.onScreen = false;
  m.Sync();
  // The focus is still waiting here, and the failed attempt leaves no entry.
  EXPECT_EQ(m.Sync(), Log{});
  m.window.onScreen = true;
  EXPECT_EQ(m.Sync(), Log{"focus ListBox1"});
  EXPECT_EQ(m.Sync(), Log{});
}

TEST(GuiMirror, AnotherDensityScalesPlacesAndFonts) {
  Mirrored m;
  m.form.ListBox1->ItemHeight = 15;
  m.Sync();
  // A density of 144 is 1.5 times 96, with halves rounded away from zero: the font height -11
  // gives -16.5 and so -17, the height 23 gives 34.5 and so 35, and the item height 15 gives 22.5
  // and so 23. The label becomes 45 wide, more than the 20 its caption measures.
  m.mirror.SetDpi(144);
  const Log sent = m.Sync();
  for (const char* scaled :
       {"Edit1.SetFont MS Sans Serif -17", "Edit1.SetPlace 12,12 150x35", "Label1.SetFont MS Sans Serif -18",
        "Label1.MeasureCaption ab", "Label1.SetPlace 12,240 45x20", "ListBox1.SetItemHeight 23"}) {
    EXPECT_NE(std::find(sent.begin(), sent.end(), scaled), sent.end()) << scaled;
  }
  // Text does not depend on the density, so a change of it must not send the text again.
  for (const Log::value_type& s : sent) EXPECT_EQ(s.find("SetText"), std::string::npos) << s;
}

TEST(GuiMirror, DesignedPixelsScaleToTheNearestPixel) {
  struct Case {
    int designed, dpi, scaled;
  };
  // Halves round away from zero on both sides, so 11 and -11 at 144 give 17 and -17. 25 at 120 is
  // 31.25 and gives 31.
  const Case cases[] = {
      {8, 96, 8},   {8, 144, 12},  {-11, 144, -17}, {11, 144, 17}, {25, 120, 31},
      {1, 48, 1},   {-1, 48, -1},  {0, 192, 0},     {786, 192, 1572}, {3, 100, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.designed) + " at " + std::to_string(c.dpi));
    EXPECT_EQ(gui_mirror::Scaled(c.designed, c.dpi), c.scaled);
  }
}

// A native length (a window the user resized) in designed pixels: the
// nearest, and every designed length back as it was at 96 dpi and above.
TEST(GuiMirror, NativePixelsComeBackAsDesignedPixels) {
  struct Case {
    int native, dpi, designed;
  };
  // 13 at 144 is 8.67 and gives 9; 3 at 192 is 1.5 and gives 2. A dpi of 0 must not be divided by:
  // the length comes back unchanged.
  const Case cases[] = {
      {8, 96, 8},  {12, 144, 8}, {13, 144, 9}, {901, 144, 601}, {-17, 144, -11}, {1, 120, 1},
      {2, 192, 1}, {3, 192, 2},  {1, 48, 2},   {0, 144, 0},     {5, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.native) + " at " + std::to_string(c.dpi));
    EXPECT_EQ(gui_mirror::Designed(c.native, c.dpi), c.designed);
  }
  // Scaling is off by at most half a native pixel, which above 96 dpi is less than half a designed
  // one, so rounding back finds the start. Below 96 this fails: at 48 a length of 1 scales to 1
  // and comes back as 2.
  for (int dpi : {96, 120, 144, 168, 192, 240}) {
    for (int designed = -1000; designed <= 1000; ++designed) {
      // An ASSERT stops at the first mismatch instead of reporting up to 12006 of them.
      ASSERT_EQ(gui_mirror::Designed(gui_mirror::Scaled(designed, dpi), dpi), designed) << designed << " at " << dpi;
    }
  }
}
