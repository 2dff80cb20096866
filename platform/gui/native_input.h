// Native input, decided once for every window backend. A backend turns each
// native event of its toolkit into one call of its window's FormInput, with
// the facts the event carries (which control, what its native control shows
// now, whether the left button is down, the row under the pointer), and
// decides nothing else. These calls turn the facts into the form's user::
// input (forms.h), in the order the programs rely on, and then have the
// windows mirror what the handlers changed (mirror.h).
//
// The protocol, for every backend:
//  - Input that a native setter causes while the mirror syncs is no input.
//  - A press on a button, check box or list moves the focus with its click
//    or selection, not with the native focus event that comes first, so the
//    box losing the focus exits once, before the click acts.
//  - A selection, a press on the selected row and a focus arrival wait until
//    the native event is over (the press queued the focus change before
//    them), then run unless an exit was refused meanwhile: a refusal ends
//    the input that was in flight, so the box with the bad number keeps the
//    focus and its exit does not run again.
//  - Typed text is recorded in the mirror before the handlers run, so that
//    what the user typed is not sent back but a handler's change is.
//  - A picture is asked for, never pushed: Invalidate marks a paint box out
//    of date, the mirror asks the toolkit for a repaint (which it merges),
//    and the native paint runs OnPaint first (Painting). A drag that
//    outruns the drawing draws one picture a paint, never a queue of stale
//    ones.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/forms.h"
#include "platform/gui/mirror.h"

namespace gui_input {

// ---- what the toolkit lends --------------------------------------------------

// The deferral and the pointer capture of one window, and its pixels.
class Toolkit {
 public:
  virtual ~Toolkit() = default;
  // Runs action once the native event being handled is over and what the
  // toolkit queued before it has been handled, in the order of the calls;
  // never once the window is gone.
  virtual void Defer(std::function<void()> action) = 0;
  // The pointer's input goes to the control's native control until
  // FreePointer, wherever the pointer goes (the toolkit's capture).
  virtual void CapturePointer(TControl& control) = 0;
  virtual void FreePointer(TControl& control) = 0;
  // The screen pixels in one unit of the toolkit's coordinates: 1 where it
  // counts in pixels (Win32, GTK on most screens), the screen's scale where
  // it counts in larger units (GTK on a screen scaled by 2).
  virtual double PixelsPerUnit() const = 0;
};

// Has every shown form's mirror send what changed (a handler may change any
// form). A plain function, not the window's: a handler may close the window
// whose input it runs.
using SyncForms = void (*)();

// How the focus came to a native control.
struct FocusArrival {
  // The left button is down: the focus came with a press of the pointer.
  bool leftButtonDown = false;
  // The window gave the focus back to the control by itself (it was
  // activated again, after a message box), not the user. Only a toolkit that
  // tells the two apart sets it.
  bool restoredByWindow = false;
};

// ---- the input of one form's window -------------------------------------------

class FormInput {
 public:
  FormInput(gui_mirror::FormMirror& mirror, Toolkit& toolkit, SyncForms syncForms)
      : mirror_(mirror), toolkit_(toolkit), syncForms_(syncForms) {}

  // The button reported a click.
  void Clicked(TButton& button);
  // The check box reported a toggle; shownChecked is the mark it shows now.
  // A click when that differs from Checked.
  void Toggled(TCheckBox& box, bool shownChecked);
  // The edit box's text changed; shown reads it (UTF-8), and only for
  // input, as reading a text can cost. The text becomes Text (a native path
  // when TextIsPath, else GBK).
  void TextChanged(TEdit& edit, const std::function<std::string()>& shown);
  // The memo's text changed: the focus moves to it and its lines become the
  // text's (MemoLines).
  void MemoChanged(TMemo& memo, const std::function<std::string()>& shown, std::string_view lineBreak);
  // The list's selection changed to index (by a press, or the keyboard). A
  // change to the row already selected is none (see ListPressed).
  void SelectionChanged(TListBox& list, int index);
  // The left button went down on the list, over row (-1: no row). Only a
  // press on the row already selected is a click of its own
  // (PressRepeatsSelection): the list reports no change for it.
  void ListPressed(TListBox& list, int row);
  // The native control took the keyboard focus.
  void FocusArrived(TWinControl& control, FocusArrival how);

  // The second press of a double click on the list, over row, which the
  // toolkit reports instead of a press (Win32) or right after it (GTK's
  // list): the double click's OnDblClick, once the click of the first press
  // has run. It clicks no more itself: a repeat of the selected row that the
  // press queued (ListPressed) and that has not run yet is dropped. It runs
  // only while the list holds the focus then, so that a refused exit, which
  // kept the focus where it was, stops it as it stops a click.
  void ListDoubleClicked(TListBox& list, int row);

  // ---- a picture control (TPaintBox) ----
  // x and y are in the control's client area in the toolkit's units, as its
  // events report them (outside the control while the pointer is captured);
  // these take them to the picture's pixels (PixelsPerUnit), so that no
  // backend converts. A press that reaches the control captures the pointer
  // for it until the last button held is released, so that the moves and
  // the release outside it still come to it; a release of a button whose
  // press did not reach it (a refused exit stopped the press) is none, and a
  // capture that the system takes away (PointerCaptureLost) is the release
  // of every button held, where the pointer was last.
  void PointerPressed(TPaintBox& box, TMouseButton button, TShiftState shift, int x, int y);
  void PointerMoved(TPaintBox& box, TShiftState shift, int x, int y);
  void PointerReleased(TPaintBox& box, TMouseButton button, TShiftState shift, int x, int y);
  void PointerCaptureLost(TPaintBox& box);
  // The second press of a double click, which both toolkits report instead
  // of a press: the press, then (for the left button) OnDblClick.
  void DoubleClicked(TPaintBox& box, TMouseButton button, TShiftState shift, int x, int y);
  // wheelDelta is in the toolkit's units of 120 a notch, positive turned
  // away from the user.
  void WheelTurned(TPaintBox& box, int wheelDelta, TShiftState shift, int x, int y);
  // A key (TKey: the toolkit's code already translated) went down while the
  // native control holds the focus.
  void KeyPressed(TPaintBox& box, int key, TShiftState shift);
  // The native control is width x height now (the toolkit's units), also
  // when the mirror's place made it so.
  void PictureResized(TPaintBox& box, int width, int height);
  // The native control is about to draw (its paint event): OnPaint runs
  // first when the picture is out of date. What it draws then is the box's
  // Picture, or its Message.
  void Painting(TPaintBox& box);

  // ---- the window ----
  // The client area is clientWidth x clientHeight native pixels now: a
  // sizeable form takes the size in designed pixels at the mirror's density
  // (user::Resize, its OnResize lays it out); another keeps its design.
  void Resized(int clientWidth, int clientHeight);
  // The window's close button. A form that Show put on the screen (a
  // second form) is closed as TForm::Close closes it: hidden, its OnClose
  // run; the result is false and the window stays. For the main form, or a
  // form shown otherwise, true: the backend destroys the window (the main
  // one's ends the program).
  bool CloseRequested();
  // The form is going (its window is being destroyed): no event of its
  // window is input any more.
  void Detach();

  ~FormInput();

 private:
  // Runs input now, then mirrors what the handlers changed.
  void Now(const std::function<void()>& input);
  // Runs input once the native event is over, unless an exit on the form
  // was refused by then.
  void AfterTheEvent(TForm& form, std::function<void()> input);

  // Whether an event is input: the form's window is there and the mirror is
  // not syncing.
  bool Takes() const { return !detached_ && !mirror_.Syncing(); }
  void ToPicture(int& x, int& y) const;

  gui_mirror::FormMirror& mirror_;
  Toolkit& toolkit_;
  SyncForms syncForms_;
  bool detached_ = false;
  // The pointer on a picture control: the buttons held (a bit each, by
  // TMouseButton), on which control, and where it was last.
  unsigned held_ = 0;
  TPaintBox* pressed_ = nullptr;
  int lastX_ = 0, lastY_ = 0;
  // Set when a double click drops the repeat that a press queued.
  std::shared_ptr<bool> repeatDropped_;
  // Cleared when this object goes, so that input which ran can tell.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The form whose dialogs' and message boxes' owner is on the screen: the
// form whose window had the input last, when it is among shown (the forms
// whose windows show); else the first of shown; nullptr when none shows.
const TForm* DialogOwner(const std::vector<const TForm*>& shown);

// ---- the rules, as pure functions ---------------------------------------------

// Whether a press of the pointer on this control moves the focus through the
// press's own click or selection event rather than through the native focus
// event that comes first: a button, check box, list box or paint box. For these the
// focus may only move with the click, so that the box losing it exits once,
// before the click acts, and a refused exit stops the click.
bool FocusComesWithClick(const TWinControl& control);

// Whether a press of the pointer on a list's row (-1: on no row) is a click
// the native list does not report: one on the row already selected. A list
// runs OnClick for every click on an item, that row again included (it shows
// the same mesh anew).
bool PressRepeatsSelection(const TListBox& list, int row);

// A memo's lines from its native text (UTF-8) as the toolkit separates
// them with lineBreak ("\n", "\r\n"), each in GBK: an empty text has no
// lines (as a memo emptied by Lines.Clear shows none); otherwise every break
// starts a line, so a text that ends in one ends in an empty line.
std::vector<std::string> MemoLines(std::string_view utf8, std::string_view lineBreak);

}  // namespace gui_input
