// The read-only view of a big memo's lines: when a memo uses it, where it is
// scrolled, what a press, a drag and the keys select, and the text copied.
#include "platform/gui/line_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_codec.h"

using gui_lines::KeyDone;
using gui_lines::LineView;
using gui_lines::Place;

namespace {

std::wstring Decode(const std::string& gbk) {
  std::vector<std::uint32_t> codePoints;
  DecodeUtf8(GbkToUtf8(gbk), codePoints);
  return std::wstring(codePoints.begin(), codePoints.end());
}

// Ten lines "line 0" ... "line 9", four rows on show.
struct TenLines {
  std::vector<std::string> lines;
  LineView view{Decode};
  TenLines() {
    for (int i = 0; i < 10; ++i) lines.push_back("line " + std::to_string(i));
    view.Show(lines);
    view.SetRows(4);
  }
};

}  // namespace

TEST(GuiLineView, AMemoShowsThroughTheViewOnceItsTextIsBig) {
  const std::string line(99, 'v');  // 100 bytes with its break
  struct Case {
    std::size_t lines;
    bool inView;
  };
  const Case cases[] = {{0, false}, {655, false}, {656, true}, {20000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(gui_lines::ShowsInView(std::vector<std::string>(c.lines, line)), c.inView);
  }
  // Bytes count, not lines: one long line is enough.
  EXPECT_TRUE(gui_lines::ShowsInView({std::string(gui_lines::kViewBytes, 'x')}));
  EXPECT_FALSE(gui_lines::ShowsInView({std::string(gui_lines::kViewBytes - 1, 'x')}));
}

TEST(GuiLineView, APointFallsOnTheNearestCharacterBoundary) {
  const std::vector<int> widths = {10, 20, 40};  // the third character is 20 wide
  struct Case {
    int x;
    int column;
  };
  const Case cases[] = {{-5, 0}, {0, 0}, {4, 0}, {5, 1}, {14, 1}, {15, 2}, {29, 2}, {30, 3}, {500, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(gui_lines::ColumnAt(widths, c.x), c.column);
  }
  EXPECT_EQ(gui_lines::ColumnAt({}, 7), 0);
}

TEST(GuiLineView, APointFallsOnTheLineOfItsRow) {
  TenLines t;
  t.view.ScrollTo(3);
  struct Case {
    int y;
    int line;
  };
  // Rows 10 high below the margin of 2: row 0 is y 2..11.
  const Case cases[] = {{2, 3}, {11, 3}, {12, 4}, {41, 6}, {1, 2}, {-8, 2}, {-9, 1}, {500, 52}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(t.view.LineAt(c.y, 10), c.line);
  }
  t.view.FitRows(44, 10);  // 40 pixels inside the margins
  EXPECT_EQ(t.view.Rows(), 4);
  t.view.FitRows(3, 10);
  EXPECT_EQ(t.view.Rows(), 1);
}

TEST(GuiLineView, TheSelectionShowsAsABandOverItsColumns) {
  TenLines t;  // "line 1": six characters, each 10 wide here
  const std::vector<int> widths = {10, 20, 30, 40, 50, 60};
  using Band = LineView::Band;
  t.view.Press({1, 2}, false);
  t.view.DragTo({1, 4});
  EXPECT_EQ(t.view.SelectedBand(1, widths, 7), (Band{2 + 20, 2 + 40}));
  EXPECT_EQ(t.view.SelectedBand(2, widths, 7), Band{});
  // Across the break: the band goes on by a space's width.
  t.view.DragTo({2, 1});
  EXPECT_EQ(t.view.SelectedBand(1, widths, 7), (Band{2 + 20, 2 + 60 + 7}));
  EXPECT_EQ(t.view.SelectedBand(2, widths, 7), (Band{2, 2 + 10}));
  // From a line's start: from the margin.
  t.view.Press({1, 0}, false);
  t.view.DragTo({1, 1});
  EXPECT_EQ(t.view.SelectedBand(1, widths, 7), (Band{2, 2 + 10}));
}

TEST(GuiLineView, ScrollsWithinTheText) {
  TenLines t;
  EXPECT_EQ(t.view.MaxTop(), 6);
  struct Case {
    int to;
    int top;
  };
  const Case cases[] = {{3, 3}, {-2, 0}, {6, 6}, {100, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    t.view.ScrollTo(c.to);
    EXPECT_EQ(t.view.Top(), c.top);
  }
  EXPECT_FALSE(t.view.ScrollTo(9));  // already at the end
  // Fewer rows than lines keep a scrolled view within the text.
  t.view.SetRows(8);
  EXPECT_EQ(t.view.Top(), 2);
  t.view.SetRows(20);
  EXPECT_EQ(t.view.Top(), 0);
  EXPECT_EQ(t.view.MaxTop(), 0);
  // New lines show from the top.
  t.view.SetRows(4);
  t.view.ScrollTo(5);
  t.view.Show(t.lines);
  EXPECT_EQ(t.view.Top(), 0);
  EXPECT_EQ(gui_lines::WheelLines(120), -3);
  EXPECT_EQ(gui_lines::WheelLines(-240), 6);
}

TEST(GuiLineView, KeysScrollSelectAllAndAskForACopy) {
  struct Case {
    int key;
    TShiftState shift;
    int top;  // from line 3
    KeyDone done;
  };
  const Case cases[] = {
      {vkUp, {}, 2, KeyDone::Scrolled},     {vkDown, {}, 4, KeyDone::Scrolled},
      {vkPageUp, {}, 0, KeyDone::Scrolled}, {vkPageDown, {}, 6, KeyDone::Scrolled},
      {vkHome, {}, 0, KeyDone::Scrolled},   {'C', {false, true, false}, 3, KeyDone::Copy},
      {'C', {}, 3, KeyDone::Nothing},       {'A', {false, true, false}, 3, KeyDone::Selected},
      {vkLeft, {}, 3, KeyDone::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TenLines t;
    t.view.ScrollTo(3);
    EXPECT_EQ(t.view.KeyPressed(c.key, c.shift), c.done);
    EXPECT_EQ(t.view.Top(), c.top);
  }
  TenLines t;
  EXPECT_EQ(t.view.KeyPressed(vkUp, {}), KeyDone::Nothing);  // at the top already
  t.view.KeyPressed('A', {false, true, false});
  EXPECT_EQ(t.view.SelectedText(L"\r\n").size(), 10 * 6 + 9 * 2u);
}

TEST(GuiLineView, APressAndADragSelectAcrossLines) {
  struct Case {
    const char* name;
    Place press, drag;
    std::wstring text;
  };
  const Case cases[] = {
      {"within a line", {2, 1}, {2, 4}, L"ine"},
      {"backwards", {2, 4}, {2, 1}, L"ine"},
      {"across lines", {1, 4}, {3, 2}, L" 1\nline 2\nli"},
      {"to a line's end and its break", {1, 4}, {2, 0}, L" 1\n"},
      {"columns past the end are the end", {1, 40}, {2, 2}, L"\nli"},
      {"above the text: its start", {1, 2}, {-3, 5}, L"line 0\nli"},
      {"below the text: its end", {8, 6}, {12, 0}, L"\nline 9"},
      {"a press alone", {4, 2}, {4, 2}, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TenLines t;
    t.view.Press(c.press, false);
    t.view.DragTo(c.drag);
    EXPECT_EQ(t.view.SelectedText(L"\n"), c.text);
    EXPECT_EQ(t.view.HasSelection(), !c.text.empty());
  }
}

TEST(GuiLineView, TheSelectionShowsPerLineAndExtendsWithShift) {
  TenLines t;
  t.view.Press({1, 4}, false);
  t.view.DragTo({3, 2});
  using Span = LineView::Span;
  EXPECT_EQ(t.view.Selected(0), Span{});
  EXPECT_EQ(t.view.Selected(1), (Span{4, 7}));  // and the break after it
  EXPECT_EQ(t.view.Selected(2), (Span{0, 7}));
  EXPECT_EQ(t.view.Selected(3), (Span{0, 2}));
  EXPECT_EQ(t.view.Selected(4), Span{});
  // Shift: from the same start to the new place.
  t.view.Press({0, 5}, true);
  EXPECT_EQ(t.view.SelectedText(L"\n"), L"0\nline");
  // Without: a fresh start.
  t.view.Press({5, 1}, false);
  EXPECT_FALSE(t.view.HasSelection());
}

TEST(GuiLineView, ADragBeyondTheRowsScrollsItsLineIntoView) {
  TenLines t;
  t.view.Press({0, 0}, false);
  t.view.DragTo({5, 0});
  EXPECT_EQ(t.view.Top(), 2);  // line 5 is the fourth row
  t.view.DragTo({1, 0});
  EXPECT_EQ(t.view.Top(), 1);
  t.view.DragTo({3, 0});  // on show: no scroll
  EXPECT_EQ(t.view.Top(), 1);
}

TEST(GuiLineView, DecodesGbkLinesAndHasNothingOutsideTheText) {
  std::vector<std::string> lines = {"v 1 2 3", "\xB6\xA5\xB5\xE3"};  // "顶点"
  LineView view(Decode);
  EXPECT_EQ(view.LineCount(), 0);
  EXPECT_EQ(view.Line(0), L"");
  view.SelectAll();
  EXPECT_FALSE(view.HasSelection());
  view.Show(lines);
  EXPECT_EQ(view.Line(1), L"\u9876\u70B9");
  EXPECT_EQ(view.Line(2), L"");
  EXPECT_EQ(view.Line(-1), L"");
  EXPECT_EQ(view.Text(L"\r\n"), L"v 1 2 3\r\n\u9876\u70B9");
  view.Press({1, 1}, false);
  view.DragTo({1, 2});
  EXPECT_EQ(view.SelectedText(L"\n"), L"\u70B9");
}
