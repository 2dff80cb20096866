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
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/forms.h"
#include "platform/gui/mirror.h"

namespace gui_input {

// ---- what the toolkit lends --------------------------------------------------

// The deferral of one window.
class Toolkit {
 public:
  virtual ~Toolkit() = default;
  // Runs action once the native event being handled is over and what the
  // toolkit queued before it has been handled, in the order of the calls;
  // never once the window is gone.
  virtual void Defer(std::function<void()> action) = 0;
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

// The pointer buttons a picture control is told about.
enum class PointerButton { Left, Right, Middle };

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
  // The list's selection changed to index (by a press, or the keyboard).
  void SelectionChanged(TListBox& list, int index);
  // The left button went down on the list, over row (-1: no row). Only a
  // press on the row already selected is a click of its own
  // (PressRepeatsSelection): the list reports no change for it.
  void ListPressed(TListBox& list, int row);
  // The native control took the keyboard focus.
  void FocusArrived(TWinControl& control, FocusArrival how);

  // ---- the pointer on a picture control ----
  // Declared for the picture control to come (a control the program paints
  // into, as a paint box or image); defined with it, when both backends show
  // one. x and y are in the control's client area in native pixels, as the
  // toolkit reports them; these convert them to the form's designed pixels
  // at the mirror's density, so that no backend scales. A press captures
  // the pointer for the control until the last button held is released
  // (Toolkit gains the native capture and its release with the control), so
  // that moves and the release outside the control still come to it; a
  // capture the system takes away comes as the release of every button
  // held. A double click comes as its second press, then DoubleClicked.
  // wheelDelta is in the toolkit's units of 120 a notch, positive turned
  // away from the user.
  void PointerPressed(TControl& control, PointerButton button, int x, int y);
  void PointerMoved(TControl& control, int x, int y);
  void PointerReleased(TControl& control, PointerButton button, int x, int y);
  void DoubleClicked(TControl& control, PointerButton button, int x, int y);
  void WheelTurned(TControl& control, int wheelDelta, int x, int y);

 private:
  // Runs input now, then mirrors what the handlers changed.
  void Now(const std::function<void()>& input);
  // Runs input once the native event is over, unless an exit on the form
  // was refused by then.
  void AfterTheEvent(TForm& form, std::function<void()> input);

  gui_mirror::FormMirror& mirror_;
  Toolkit& toolkit_;
  SyncForms syncForms_;
};

// ---- the rules, as pure functions ---------------------------------------------

// Whether a press of the pointer on this control moves the focus through the
// press's own click or selection event rather than through the native focus
// event that comes first: a button, check box or list box. For these the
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
