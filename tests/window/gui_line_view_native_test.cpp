// A memo with a big text, shown by the window backend: its lines show
// through the read-only view in the memo's place, which the wheel, the keys
// and the real pointer scroll and select, and Ctrl+C copies; with a small
// text again the memo's own control shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "platform/gui/widget_view.h"
#include "tests/support/form_driver.h"
#include "tests/window/shown_form.h"

namespace {

class MemoForm : public TForm {
 public:
  MemoForm() {
    Caption = "memo";
    ClientWidth = 320;
    ClientHeight = 200;
    BorderStyle = bsSingle;
    Memo1 = Add<TMemo>("Memo1");
    Memo1->SetBounds(8, 8, 220, 180);
    Memo1->ScrollBars = ssVertical;
    Button1 = Add<TButton>("Button1");
    Button1->SetBounds(236, 8, 75, 25);
  }
  TMemo* Memo1;
  TButton* Button1;
};

// "line 00000" ... : 20,000 lines, 220,000 bytes with their breaks.
std::string BigText(MemoForm& form) {
  form.Memo1->Lines.Clear();
  std::string all;
  for (int i = 0; i < 20000; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %05d", i);
    form.Memo1->Lines.Add(line);
    if (i > 0) all += '\n';
    all += line;
  }
  return all;
}

// The middle of row `row` of the memo's view, `x` from its left.
std::pair<int, int> RowPoint(const gui_inspect::WidgetView& memo, int row, int x) {
  // The view's rows are a font cell high below a margin of 2 pixels.
  return {x, 2 + row * memo.fontCellHeight + memo.fontCellHeight / 2};
}

}  // namespace

TEST(WindowLineView, ABigTextShowsThroughTheViewInTheMemosPlace) {
  GuiScript script;
  Shown<MemoForm> shown;
  MemoForm& form = shown.form;
  const gui_inspect::WidgetView before = gui_inspect::Inspect(*form.Memo1);
  ASSERT_FALSE(before.lineView);
  const std::string text = BigText(form);
  gui_inspect::ShowForm(form);
  const gui_inspect::WidgetView big = gui_inspect::Inspect(*form.Memo1);
  EXPECT_TRUE(big.lineView);
  EXPECT_EQ(big.text, text);
  EXPECT_EQ(big.firstShownLine, 0);
  EXPECT_EQ(std::tie(big.left, big.top, big.width, big.height),
            std::tie(before.left, before.top, before.width, before.height));
  EXPECT_TRUE(big.shown);
  EXPECT_FALSE(big.editable);
  EXPECT_EQ(big.fontFace, before.fontFace);

  form.Memo1->Lines.Clear();
  form.Memo1->Lines.Add("a");
  form.Memo1->Lines.Add("b");
  gui_inspect::ShowForm(form);
  const gui_inspect::WidgetView small = gui_inspect::Inspect(*form.Memo1);
  EXPECT_FALSE(small.lineView);
  EXPECT_EQ(small.text, "a\nb");
  EXPECT_TRUE(small.shown);
  EXPECT_TRUE(small.editable);
  EXPECT_TRUE(script.Messages().empty());
}

TEST(WindowLineView, TheWheelAndTheKeysScrollTheView) {
  GuiScript script;
  Shown<MemoForm> shown;
  MemoForm& form = shown.form;
  BigText(form);
  gui_inspect::ShowForm(form);
  gui_inspect::PointerClick(*form.Memo1);  // the focus, for the keys
  EXPECT_EQ(form.ActiveControl, form.Memo1);
  EXPECT_TRUE(gui_inspect::Inspect(*form.Memo1).focused);

  gui_inspect::PointerWheel(*form.Memo1, -2);  // towards the user: down
  EXPECT_EQ(gui_inspect::Inspect(*form.Memo1).firstShownLine, 6);
  gui_inspect::PressKey(vkDown);
  EXPECT_EQ(gui_inspect::Inspect(*form.Memo1).firstShownLine, 7);
  gui_inspect::PressKey(vkPageDown);
  const int paged = gui_inspect::Inspect(*form.Memo1).firstShownLine;
  EXPECT_GT(paged, 7 + 5);  // a page is every whole row on show
  gui_inspect::PointerWheel(*form.Memo1, 1);
  EXPECT_EQ(gui_inspect::Inspect(*form.Memo1).firstShownLine, paged - 3);
  gui_inspect::PressKey(vkHome);
  EXPECT_EQ(gui_inspect::Inspect(*form.Memo1).firstShownLine, 0);
  EXPECT_TRUE(script.Messages().empty());
}

TEST(WindowLineView, ThePointerSelectsAndCtrlCCopies) {
  GuiScript script;
  Shown<MemoForm> shown;
  MemoForm& form = shown.form;
  BigText(form);
  gui_inspect::ShowForm(form);
  const gui_inspect::WidgetView memo = gui_inspect::Inspect(*form.Memo1);

  // From the start of row 1 to past the end of row 2.
  const auto [x1, y1] = RowPoint(memo, 1, 1);
  const auto [x2, y2] = RowPoint(memo, 2, memo.width - 30);
  gui_inspect::PointerPressAt(*form.Memo1, x1, y1);
  gui_inspect::PointerMoveTo(*form.Memo1, x2, y2);
  gui_inspect::PointerReleaseButton();
  EXPECT_EQ(gui_inspect::Inspect(*form.Memo1).selectedText, "line 00001\nline 00002");
  gui_inspect::PressKey('C', {false, true, false});
  EXPECT_EQ(gui_inspect::ClipboardText(), "line 00001\nline 00002");

  // A drag below the view scrolls it on.
  gui_inspect::PointerPressAt(*form.Memo1, x1, y1);
  gui_inspect::PointerMoveTo(*form.Memo1, x1, memo.height + 40);
  gui_inspect::PointerReleaseButton();
  EXPECT_GT(gui_inspect::Inspect(*form.Memo1).firstShownLine, 0);

  gui_inspect::PressKey('A', {false, true, false});
  EXPECT_EQ(gui_inspect::Inspect(*form.Memo1).selectedText.size(), memo.text.size());
  EXPECT_TRUE(script.Messages().empty());
}
