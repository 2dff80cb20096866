// What every window backend decides the same way: dialog filters and start
// folders, the frame of a form, the face a font is drawn in.
#include "platform/gui/backend_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/support/form_driver.h"

using gui_rules::FilterPair;

TEST(GuiRules, FiltersSplitIntoDescribedPatternLists) {
  struct Case {
    const char* filter;
    std::vector<FilterPair> pairs;
  };
  const Case cases[] = {
      {"*.dat|*.dat", {{"*.dat", {"*.dat"}}}},
      {"OBJ|*.obj|All|*", {{"OBJ", {"*.obj"}}, {"All", {"*"}}}},
      {"Models|*.dat;*.x", {{"Models", {"*.dat", "*.x"}}}},
      {"*.obj", {{"*.obj", {"*.obj"}}}},  // a lone pattern describes itself
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(gui_rules::FilterPairs(c.filter), c.pairs);
  }
}

// A dialog opens in its own folder, else in the folder of the file last
// chosen in the program.
TEST(GuiRules, ADialogStartsInItsFolderWithTheProposedName) {
  struct Case {
    const char* fileName;
    const char* initialDir;
    const char* lastFolder;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"/home/u/ship.dat.obj", "", "/last/", "/home/u/", "ship.dat.obj"},
      {"ship.dat.obj", "", "", "", "ship.dat.obj"},
      {"ship.dat.obj", "", "/last/", "/last/", "ship.dat.obj"},
      {"/home/u/ship.obj", "/tmp", "/last/", "/tmp", "ship.obj"},
      {"C:\\models\\ship.obj", "", "D:\\last\\", "C:\\models\\", "ship.obj"},
      {"", "", "", "", ""},
      // The save dialog's name before any archive was opened: an extension
      // only, proposed as it is (not ".obj.obj").
      {".obj", "", "/last/", "/last/", ".obj"},
  };
  const std::string saved = std::exchange(Application->LastDialogFolder, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    TOpenDialog dialog;
    dialog.FileName = c.fileName;
    dialog.InitialDir = c.initialDir;
    Application->LastDialogFolder = c.lastFolder;
    const gui_rules::DialogStart start = gui_rules::StartOf(dialog);
    EXPECT_EQ(start.folder, c.folder);
    EXPECT_EQ(start.name, c.name);
  }
  Application->LastDialogFolder = saved;
}

TEST(GuiRules, TheFocusStartsOnTheFirstControlThatCanTakeItOrWhereTheFormHasIt) {
  TForm form;
  TEdit* shownOnly = form.Add<TEdit>("shownOnly");
  shownOnly->Enabled = false;
  form.Add<TLabel>("label");
  TButton* first = form.Add<TButton>("first");
  TCheckBox* later = form.Add<TCheckBox>("later");
  EXPECT_EQ(gui_rules::FocusOnActivation(form), first);
  form.ActiveControl = later;
  EXPECT_EQ(gui_rules::FocusOnActivation(form), later);
  form.ActiveControl = nullptr;
  first->Enabled = later->Enabled = false;
  EXPECT_EQ(gui_rules::FocusOnActivation(form), nullptr);
}

TEST(GuiRules, OnlyASizeableBorderResizesOrMaximises) {
  struct Case {
    TBorderStyle style;
    TBorderIcons icons;
    bool resizable, minimize, maximize, dialog;
  };
  const Case cases[] = {
      {bsSizeable, {biSystemMenu, biMinimize, biMaximize}, true, true, true, false},
      {bsSingle, {biSystemMenu, biMinimize, biMaximize}, false, true, false, false},
      {bsDialog, {biSystemMenu, biMinimize}, false, true, false, true},
      {bsSizeable, {biSystemMenu}, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    TForm form;
    form.BorderStyle = c.style;
    form.BorderIcons = c.icons;
    const gui_rules::Frame frame = gui_rules::FrameOf(form);
    EXPECT_EQ(frame.resizable, c.resizable);
    EXPECT_TRUE(frame.systemMenu);
    EXPECT_EQ(frame.minimizeBox, c.minimize);
    EXPECT_EQ(frame.maximizeBox, c.maximize);
    EXPECT_EQ(frame.dialog, c.dialog);
  }
}

TEST(GuiRules, AFaceThatCannotShowChineseFallsBackToOneThatCan) {
  // Two machines: one whose toolkit borrows glyphs (fontconfig), one whose
  // toolkit draws with one face only (GDI).
  const std::set<std::string> installed = {"MS Sans Serif", "Tahoma", "WenQuanYi Micro Hei", "Noto Sans CJK SC"};
  const std::set<std::string> chinese = {"WenQuanYi Micro Hei", "Noto Sans CJK SC"};
  auto isInstalled = [&](const std::string& f) { return installed.count(f) != 0; };
  auto hasChinese = [&](const std::string& f) { return chinese.count(f) != 0; };
  const gui_rules::FaceQueries borrowing{isInstalled, true, {}};
  const gui_rules::FaceQueries single{isInstalled, false, hasChinese};

  struct Case {
    TFont font;
    const char* borrowingFace;
    const char* singleFace;
  };
  const Case cases[] = {
      {{"MS Sans Serif", -11, fcDefault}, "MS Sans Serif", "WenQuanYi Micro Hei"},
      {{"MS Reference Sans Serif", -11, fcAnsi}, "", "WenQuanYi Micro Hei"},
      {{Gbk("宋体"), -12, fcGB2312}, "WenQuanYi Micro Hei", "WenQuanYi Micro Hei"},
      {{Gbk("宋体"), -12, fcDefault}, "WenQuanYi Micro Hei", "WenQuanYi Micro Hei"},
      {{"Courier", -12, fcGB2312}, "WenQuanYi Micro Hei", "WenQuanYi Micro Hei"},
      {{"Noto Sans CJK SC", -12, fcDefault}, "Noto Sans CJK SC", "Noto Sans CJK SC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GbkToUtf8(c.font.Name));
    EXPECT_EQ(gui_rules::ChooseFace(c.font, borrowing), c.borrowingFace);
    EXPECT_EQ(gui_rules::ChooseFace(c.font, single), c.singleFace);
  }

  // No Chinese face at all: the toolkit's own choice for the name.
  const gui_rules::FaceQueries bare{[](const std::string& f) { return f == "Tahoma"; }, false,
                                    [](const std::string&) { return false; }};
  EXPECT_EQ(gui_rules::ChooseFace({Gbk("宋体"), -12, fcGB2312}, bare), "");
  EXPECT_EQ(gui_rules::ChineseFallbackFace(bare), "");
}

// A negative height is the character height itself; a positive one is the
// cell, of which the character takes the face's share.
TEST(GuiRules, AFontHeightIsTheCharacterOrTheCellHeight) {
  struct Case {
    int height;
    double cellPerCharacter;
    double character;
  };
  const Case cases[] = {
      {-21, 1.25, 21}, {-11, 1.164, 11}, {25, 1.25, 20}, {14, 1.0, 14}, {0, 1.25, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_DOUBLE_EQ(gui_rules::CharacterHeight(c.height, c.cellPerCharacter), c.character);
  }
}

// A window asked for where it would leave the screen's work area is moved
// back in, as little as it takes; one larger than the area keeps to its top
// left edge.
TEST(GuiRules, ANewWindowStaysOnTheScreen) {
  const gui_rules::Box area{0, 0, 1366, 728};  // a small laptop's screen above its task bar
  struct Case {
    const char* what;
    gui_rules::Box window, placed;
  };
  const Case cases[] = {
      {"inside: stays", {221, 200, 792, 436}, {221, 200, 792, 436}},
      {"past the right edge (a preview beside meshpull)", {1031, 334, 576, 499}, {790, 229, 576, 499}},
      {"before the left and top edges", {-50, -20, 300, 200}, {0, 0, 300, 200}},
      {"wider and taller than the area", {400, 300, 2000, 900}, {0, 0, 2000, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(gui_rules::KeepInside(c.window, area), c.placed);
  }
  // The area need not start at the origin (a second screen, a task bar on top).
  EXPECT_EQ(gui_rules::KeepInside({1900, 10, 400, 300}, {1920, 40, 1280, 984}), (gui_rules::Box{1920, 40, 400, 300}));
}

TEST(GuiRules, ALabelPlacesItsTextByAlignmentAndLayout) {
  struct Case {
    TAlignment alignment;
    TTextLayout layout;
    int areaWidth, areaHeight, width, height;
    gui_rules::Box box;
  };
  const Case cases[] = {
      {taLeftJustify, tlTop, 57, 23, 48, 12, {0, 0, 48, 12}},
      {taCenter, tlCenter, 57, 23, 48, 12, {4, 5, 48, 12}},  // the odd pixel after the text
      {taRightJustify, tlBottom, 57, 23, 48, 12, {9, 11, 48, 12}},
      {taCenter, tlCenter, 265, 25, 220, 25, {22, 0, 220, 25}},
      {taCenter, tlTop, 40, 15, 60, 15, {-10, 0, 60, 15}},  // wider than its area: over both sides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.alignment) + "/" + std::to_string(c.layout) + " " + std::to_string(c.width));
    EXPECT_EQ(gui_rules::PlaceText(c.alignment, c.layout, c.areaWidth, c.areaHeight, c.width, c.height), c.box);
  }
}

TEST(GuiRules, EachProgramIsNamedAfterItsExecutable) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"/usr/local/bin/meshpull", "meshpull"}, {"C:\\tools\\meshpose.exe", "meshpose"},
      {"/opt/mesh.d/meshswap", "meshswap"},    {"Z:\\a.b\\meshswap.exe", "meshswap"},
      {"/home/u/.hidden", ".hidden"},          {"", "mesh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(gui_rules::ApplicationName(c.path), c.name);
  }
}

// A memo's text in one string: ASCII lines as they stand, every other line
// through the decoder (which may give more characters than the line has
// bytes), joined by the backend's line break.
TEST(GuiRules, AMemoTextJoinsItsLinesAndDecodesOnlyTheOthers) {
  std::vector<std::string> decoded;
  const auto decoder = [&](const std::string& line) {
    decoded.push_back(line);
    return line == Gbk("顶点 OK") ? std::wstring(L"\u9876\u70b9 OK") : std::wstring(line.size() + 3, L'?');
  };
  struct Case {
    std::vector<std::string> lines;
    std::wstring lineBreak;
    std::wstring text;
  };
  const Case cases[] = {
      {{}, L"\r\n", L""},
      {{""}, L"\r\n", L""},
      {{"", ""}, L"\n", L"\n"},
      {{"v 1 2 3", "", "f 1/1/1"}, L"\r\n", L"v 1 2 3\r\n\r\nf 1/1/1"},
      {{"g", Gbk("顶点 OK"), "1"}, L"\n", L"g\n\u9876\u70b9 OK\n1"},
      {{"\xB0", "\xB0\xA1"}, L"\r\n", L"????\r\n?????"},  // a lone lead byte, one character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gui_rules::MemoText(c.lines, c.lineBreak, decoder), c.text);
  }
  EXPECT_EQ(decoded, (std::vector<std::string>{Gbk("顶点 OK"), "\xB0", "\xB0\xA1"}));
}

namespace {

// A backend's host whose native parts log what they are asked.
class LoggingHost : public gui_rules::BackendHost {
 public:
  bool running = false;
  bool chooses = true;
  std::vector<std::string> log;

 protected:
  bool ToolkitRunning() const override { return running; }
  void SyncForms() override { log.push_back("sync"); }
  bool ExecuteNativeDialog(TOpenDialog& dialog) override {
    log.push_back("dialog " + dialog.Name);
    return chooses;
  }
  void ShowNativeMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) override {
    log.push_back(std::string(kind == TMessageKind::Error ? "error " : "box ") + caption + ": " + text);
  }
  // A form's window is this object's address, as a backend's is its own.
  void ShowNativeForm(TForm& form) override {
    log.push_back((form.Peer == nullptr ? "make and show " : "show ") + form.Name);
    form.Peer = this;
  }
  void HideNativeForm(TForm& form) override { log.push_back("hide " + form.Name); }
  void DestroyNativeForm(TForm& form) override {
    log.push_back("destroy " + form.Name);
    form.Peer = nullptr;
  }
};

}  // namespace

// While the toolkit runs, the windows show what the handlers did before a
// dialog or box shows over them; without a toolkit a dialog is cancelled
// and a box is printed, in UTF-8.
TEST(GuiRules, ABackendsHostSyncsTheFormsOrWorksWithoutAToolkit) {
  LoggingHost host;
  TOpenDialog dialog;
  dialog.Name = "OpenDialog1";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(host.ExecuteDialog(dialog));
  host.ShowMessageBox(Gbk("无法打开"), TMessageKind::Error, Gbk("模型"));
  host.ShowMessageBox("OK", TMessageKind::Information, "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "模型: 无法打开\nOK\n");
  EXPECT_TRUE(host.log.empty());

  host.running = true;
  EXPECT_TRUE(host.ExecuteDialog(dialog));
  host.chooses = false;
  EXPECT_FALSE(host.ExecuteDialog(dialog));
  host.ShowMessageBox("x.", TMessageKind::Error, "app");
  host.ShowMessageBox("ok", TMessageKind::Information, "app");
  EXPECT_EQ(host.log, (std::vector<std::string>{"sync", "dialog OpenDialog1", "sync", "dialog OpenDialog1", "sync",
                                                "error app: x.", "sync", "box app: ok"}));
}

// A second form gets its window while the toolkit runs only, made the first
// time; it hides and goes only when it has one, and the forms' windows show
// what the handlers did once it is up.
TEST(GuiRules, ABackendsHostGivesSecondFormsTheirWindows) {
  LoggingHost host;
  TForm form;
  form.Name = "preview";
  host.FormShown(form);
  host.FormHidden(form);
  host.FormDestroyed(form);
  EXPECT_TRUE(host.log.empty());

  host.running = true;
  host.FormShown(form);
  host.FormShown(form);
  host.FormHidden(form);
  host.FormDestroyed(form);
  host.FormDestroyed(form);
  EXPECT_EQ(host.log, (std::vector<std::string>{"make and show preview", "sync", "show preview", "sync", "hide preview",
                                                "destroy preview"}));
}
