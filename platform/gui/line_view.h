// A memo too big for the toolkits' text controls, shown read-only through a
// view that lays out only the lines on show: what it shows, where it is
// scrolled and what is selected, kept once for every backend. A backend's
// view window draws the rows from Top(), turns the pointer's place into a
// Place with ColumnAt, and reports the wheel, the scroll bar and the keys;
// the lines stay the form's (TMemo::Lines), never copied.
//
// Why a view at all: both text controls lay out the whole of a text they are
// given, about a second a megabyte for wine's EDIT (in one call, the window
// frozen meanwhile) and tens of seconds for 40 MB in GTK's background (a
// close then waits for it). The view costs the same for any number of lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/forms.h"

namespace gui_lines {

// A memo's text of more than this many bytes (its lines and a break after
// each) shows through the view: below it, the text controls take it in
// under a tenth of a second, wine's EDIT included.
inline constexpr std::size_t kViewBytes = std::size_t(1) << 16;

// Whether a memo showing these lines shows them through the view.
bool ShowsInView(const std::vector<std::string>& lines);

// A place in the text: a line and a column in that line's decoded text
// (UTF-16 units; GBK decodes within the basic plane, so wchar_t's of either
// width count alike).
struct Place {
  int line = 0;
  int column = 0;
  friend bool operator==(const Place&, const Place&) = default;
  friend auto operator<=>(const Place&, const Place&) = default;
};

// The column a point `x` pixels from the text's left edge falls on, given
// the width of each prefix of the line's decoded text (prefixWidths[i]: its
// first i + 1 characters, as the toolkits measure them): the boundary
// nearest to x, so a click on a character's right half lands after it.
int ColumnAt(const std::vector<int>& prefixWidths, int x);

// The rows start kMargin pixels below the view's top edge and the text
// kMargin pixels right of its left edge, as the text controls keep them.
inline constexpr int kMargin = 2;

// Lines the wheel scrolls for `delta` (120 a notch, positive away from the
// user): three a notch, negative upwards.
int WheelLines(int delta);

// What a key did in the view.
enum class KeyDone { Nothing, Scrolled, Selected, Copy };

class LineView {
 public:
  using Decode = std::function<std::wstring(const std::string& gbk)>;
  explicit LineView(Decode decode) : decode_(std::move(decode)) {}

  // Shows these lines from the top, nothing selected. The vector is the
  // memo's; it is read, never kept beyond the next Show.
  void Show(const std::vector<std::string>& lines);
  int LineCount() const { return lines_ == nullptr ? 0 : static_cast<int>(lines_->size()); }
  // Line `index` decoded; empty outside the text.
  std::wstring Line(int index) const;
  // The whole text, lines joined by lineBreak (what the view shows).
  std::wstring Text(std::wstring_view lineBreak) const;

  // ---- scrolling ----
  // How many whole rows fit the view; at least one.
  void SetRows(int rows);
  // The rows of lineHeight that fit a view `height` pixels high inside its margins.
  void FitRows(int height, int lineHeight) { SetRows((height - 2 * kMargin) / std::max(1, lineHeight)); }
  int Rows() const { return rows_; }
  // The first line on show, from 0 to MaxTop.
  int Top() const { return top_; }
  int MaxTop() const;
  // Scrolls to `top`, kept within 0..MaxTop; true when the view moved.
  bool ScrollTo(int top);
  bool ScrollBy(int lines) { return ScrollTo(top_ + lines); }

  // ---- selection ----
  // The left button pressed at `at` (its line may lie outside the text or
  // the rows on show: it is kept within the text). With extend (Shift
  // held) the selection runs on from where it started; otherwise it starts
  // here, empty.
  void Press(Place at, bool extend);
  // The pointer moved to `at` with the button held: the selection runs
  // there, and the view scrolls so that its line is on show.
  void DragTo(Place at);
  void SelectAll();
  bool HasSelection() const { return anchor_ != caret_; }
  // The selected columns of line `index`, [from, to); to is past the line's
  // end (its length + 1) when the break after it is selected too; from ==
  // to when nothing of it is.
  struct Span {
    int from = 0, to = 0;
    friend bool operator==(const Span&, const Span&) = default;
  };
  Span Selected(int index) const;
  // Where line index's selection shows, from the view's left edge: given the
  // line's prefixWidths (as for ColumnAt) and a space's width, which the
  // selected break after a line shows as. Empty (left == right) when nothing
  // of it is selected.
  struct Band {
    int left = 0, right = 0;
    friend bool operator==(const Band&, const Band&) = default;
  };
  Band SelectedBand(int index, const std::vector<int>& prefixWidths, int spaceWidth) const;

  // The line under a point `y` pixels below the view's top edge, rows
  // lineHeight high (above the first row: the line before Top()).
  int LineAt(int y, int lineHeight) const;
  // The selected text, its line breaks as lineBreak.
  std::wstring SelectedText(std::wstring_view lineBreak) const;

  // ---- keys ----
  // Up and down a line, page up and down a page, Home to the text's start
  // scroll; Ctrl+A selects all; Ctrl+C asks for a copy (KeyDone::Copy:
  // the backend puts SelectedText on the clipboard).
  KeyDone KeyPressed(int key, TShiftState shift);

 private:
  Place Clamped(Place at) const;
  const std::vector<std::string>* lines_ = nullptr;
  Decode decode_;
  int rows_ = 1;
  int top_ = 0;
  Place anchor_, caret_;
};

}  // namespace gui_lines
