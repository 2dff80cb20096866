/*
 * Scrolls, selects and measures over lines it only points to, decoding a line each time one is
 * asked for. Until Show hands over a vector the line count is zero. The selection is an anchor and
 * a caret, both kept within the text when they are set, so the methods that read it can use them
 * as indexes while the lines stay the same. ScrollTo does the range check for every later move of
 * the top line, including those from keys, drags and a new row count.
 */
#include "platform/gui/line_view.h"

#include <algorithm>
#include <utility>

namespace gui_lines {

bool ShowsInView(const std::vector<std::string>& lines) {
  std::size_t bytes = 0;
  for (const std::string& line : lines) {
    bytes += line.size() + 1;
    // Stops at the line that passes the limit, so a huge memo is not walked to its end. Exactly
    // 65536 bytes, breaks counted, still gives false.
    if (bytes > kViewBytes) return true;
  }
  return false;
}

int ColumnAt(const std::vector<int>& prefixWidths, int x) {
  int left = 0;
  for (std::size_t i = 0; i < prefixWidths.size(); ++i) {
    // The two edges are added rather than halved, which loses no half pixel. With prefix widths 10
    // and 30 the second character's middle is 20: x = 19 gives 38 < 40 and column 1, x = 20 gives
    // column 2.
    const int right = prefixWidths[i];
    // Past the middle of character i: after it.
    if (2 * x < left + right) return static_cast<int>(i);
    left = right;
  }
  return static_cast<int>(prefixWidths.size());
}

int WheelLines(int delta) { return -delta * 3 / 120; }

void LineView::Show(const std::vector<std::string>& lines) {
  lines_ = &lines;
  top_ = 0;
  anchor_ = caret_ = Place{};
}

std::wstring LineView::Line(int index) const {
  if (index < 0 || index >= LineCount()) return std::wstring();
  return decode_((*lines_)[static_cast<std::size_t>(index)]);
}

std::wstring LineView::Text(std::wstring_view lineBreak) const {
  std::wstring all;
  for (int i = 0; i < LineCount(); ++i) {
    if (i > 0) all += lineBreak;
    all += Line(i);
  }
  return all;
}

void LineView::SetRows(int rows) {
  rows_ = std::max(1, rows);
  // More rows lower MaxTop, so the old top may now be too far down: 100 lines at top 90 with 10
  // rows go to top 80 with 20.
  ScrollTo(top_);
}

int LineView::MaxTop() const { return std::max(0, LineCount() - rows_); }

bool LineView::ScrollTo(int top) {
  const int kept = std::clamp(top, 0, MaxTop());
  if (kept == top_) return false;
  top_ = kept;
  return true;
}

Place LineView::Clamped(Place at) const {
  if (LineCount() == 0) return Place{};
  if (at.line < 0) return Place{0, 0};
  if (at.line >= LineCount()) {
    // A line past the text becomes the end of the last line, whatever the column; SelectAll relies
    // on this.
    const int last = LineCount() - 1;
    return Place{last, static_cast<int>(Line(last).size())};
  }
  at.column = std::clamp(at.column, 0, static_cast<int>(Line(at.line).size()));
  return at;
}

void LineView::Press(Place at, bool extend) {
  caret_ = Clamped(at);
  if (!extend) anchor_ = caret_;
}

void LineView::DragTo(Place at) {
  caret_ = Clamped(at);
  if (caret_.line < top_) {
    ScrollTo(caret_.line);
  } else if (caret_.line >= top_ + rows_) {
    ScrollTo(caret_.line - rows_ + 1);
  }
}

void LineView::SelectAll() {
  anchor_ = Place{};
  caret_ = Clamped(Place{LineCount(), 0});
}

LineView::Span LineView::Selected(int index) const {
  // Orders the two ends by line, then column, so a selection dragged upwards reads the same as one
  // dragged down.
  const auto [from, to] = std::minmax(anchor_, caret_);
  if (from == to || index < from.line || index > to.line) return {};
  const int length = static_cast<int>(Line(index).size());
  const int start = index == from.line ? from.column : 0;
  const int end = index == to.line ? to.column : length + 1;
  return {start, end};
}

LineView::Band LineView::SelectedBand(int index, const std::vector<int>& prefixWidths, int spaceWidth) const {
  const Span span = Selected(index);
  if (span.from == span.to) return {};
  const auto widthOf = [&](int column) {
    // A span's end can be one more than the line has characters. For widths 10 and 20, span 1 to 3
    // and a space of 5, the band runs from 12 to 22, then to 27 with the break.
    const auto n = std::min(static_cast<std::size_t>(std::max(column, 0)), prefixWidths.size());
    return n == 0 ? 0 : prefixWidths[n - 1];
  };
  Band band{kMargin + widthOf(span.from), kMargin + widthOf(span.to)};
  if (span.to > static_cast<int>(prefixWidths.size())) band.right += spaceWidth;
  return band;
}

// Plain division would round towards zero and count a point just above the rows as the first row.
// With rows of 20, y = 1 gives Top() - 1 and y = -19 gives Top() - 2. The result may lie outside
// the text; Press and DragTo clamp it.
int LineView::LineAt(int y, int lineHeight) const {
  const int from = y - kMargin;
  const int height = std::max(1, lineHeight);
  // Rounded down, above the rows too.
  return top_ + (from < 0 ? -1 - (-from - 1) / height : from / height);
}

std::wstring LineView::SelectedText(std::wstring_view lineBreak) const {
  const auto [from, to] = std::minmax(anchor_, caret_);
  std::wstring text;
  if (from == to) return text;
  for (int i = from.line; i <= to.line; ++i) {
    const std::wstring line = Line(i);
    const auto start = static_cast<std::size_t>(i == from.line ? from.column : 0);
    const std::size_t end = i == to.line ? static_cast<std::size_t>(to.column) : line.size();
    text.append(line, start, end - start);
    if (i < to.line) text += lineBreak;
  }
  return text;
}

KeyDone LineView::KeyPressed(int key, TShiftState shift) {
  if (shift.Ctrl && key == 'A') {
    SelectAll();
    return KeyDone::Selected;
  }
  if (shift.Ctrl && key == 'C') return KeyDone::Copy;
  int to = top_;
  switch (key) {
    case vkUp: to = top_ - 1; break;
    case vkDown: to = top_ + 1; break;
    case vkPageUp: to = top_ - rows_; break;
    case vkPageDown: to = top_ + rows_; break;
    case vkHome: to = 0; break;
    default: return KeyDone::Nothing;
  }
  // A key that would scroll past either end leaves the top where it is and reports Nothing.
  return ScrollTo(to) ? KeyDone::Scrolled : KeyDone::Nothing;
}

}  // namespace gui_lines
