// A form shown as a native window, seen and driven from outside, whatever
// toolkit shows it: for the window tests and the screenshot tool, not for the
// programs. Every window backend provides these functions in its own
// inspection library, so the tests and the tool are written once.
//
// A shown form is mirrored: after every event the backend copies the form's
// and controls' members to the native controls; input on a native control
// updates the form's control and runs its handlers through user:: and
// Application->Dispatch, as a user's input does. Texts here are UTF-8.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/forms.h"

namespace gui_inspect {

// ---- the toolkit and the windows ------------------------------------------------

// Starts the toolkit in this process (idempotent) and installs the
// backend's host for dialogs, message boxes and second forms, as
// TApplication::Initialize does. False when there is no display to open.
bool StartToolkit();
void StopToolkit();

// Shows the form as a native window: fixed client size at the form's place,
// a native control per control. Close it before the form is destroyed.
void ShowForm(TForm& form);
void CloseForm(TForm& form);

// Handles what waits in the toolkit's queues, deferred input included.
void ProcessEvents();
// Runs the toolkit's loop for about `milliseconds` as a program's main loop
// runs it: queued work in the order of the toolkit's priorities, with what it
// does in the background (laying out a big memo's text) taking its turns.
// ProcessEvents instead goes on until nothing at all is left to do.
void RunLoop(int milliseconds);

// ---- inspection ----------------------------------------------------------------

// The native window of a shown form (all empty when it is not shown).
struct FormView {
  std::string caption;
  int left = 0, top = 0, clientWidth = 0, clientHeight = 0;
  int clientLeft = 0, clientTop = 0;  // the client area's top left on the screen
  bool resizable = false;
  bool hasMinimizeBox = false, hasMaximizeBox = false;
  bool enabled = false;  // the window takes input
  bool shown = false;    // on the screen (a second form's hidden window is not)
};

// The native control of a control on a shown form (exists false, the rest
// empty, when there is none).
struct WidgetView {
  bool exists = false;
  int left = 0, top = 0, width = 0, height = 0;  // in the form's client area
  std::string text;                              // caption or contents
  std::vector<std::string> items;                // list items
  int selection = -1;
  bool enabled = false, shown = false, editable = false, checked = false, bordered = false;
  std::string fontFace;
  // The control's font as drawn, in pixels: its character height (the em,
  // without the internal leading) and its cell height (with it).
  int fontCharacterHeight = 0, fontCellHeight = 0;
  bool focused = false;
  // An edit box: the index of the character at its left edge (0 while its
  // text shows from the start).
  int firstShownChar = 0;
  // A label's text as last drawn, in the control's own coordinates (all 0
  // before it was drawn).
  int textLeft = 0, textTop = 0, textWidth = 0, textHeight = 0;
  // A memo shown through the view of a big text (platform/gui/line_view.h):
  // text is then all its lines, firstShownLine the line in its top row,
  // selectedText what a copy takes.
  bool lineView = false;
  int firstShownLine = 0;
  std::string selectedText;
};

FormView InspectForm(const TForm& form);
WidgetView Inspect(const TControl& control);

// The text on the clipboard (UTF-8, its line breaks as "\n"); empty when it
// holds none.
std::string ClipboardText();

// From now on, every time the toolkit paints a form's window (its client
// area or a widget the backend draws itself), `painted` runs; an empty
// function stops it. For timing the gaps between paints.
void WatchPaints(std::function<void()> painted);

// The face this backend draws a font meant for Chinese in when the font's
// own face is not installed here (gui_rules::ChooseFace on this machine:
// the first installed of gui_rules::ChineseFaces); empty when there is none.
std::string ChineseFallbackFace();

// ---- message boxes ---------------------------------------------------------------

// A message box as the backend shows it, read back while it is on the screen.
struct MessageBoxView {
  bool shown = false;
  std::string caption, text;  // UTF-8
  bool hasIcon = false;       // an icon beside the text
  int width = 0;              // the box's outer width
  int captionWidth = 0;       // the caption's text in the title bar's font
  std::string ownerCaption;   // the caption of the window that owns it (UTF-8)
  // Its client area's width, and the OK button's place across it.
  int clientWidth = 0;
  int buttonLeft = 0, buttonWidth = 0;
};

// Shows the box the backend shows for a message (text and caption in GBK),
// as ShowMessage and Application->ShowException do; reads it back once it is
// up and closes it as its OK button does.
MessageBoxView InspectMessageBox(const std::string& text, TMessageKind kind, const std::string& caption);

// ---- file dialogs ----------------------------------------------------------------

// A file dialog as it shows once it is up.
struct DialogView {
  bool shown = false;
  std::string title;         // UTF-8
  std::string folder;        // the folder it opened in (a native path)
  std::string proposedName;  // the file name it proposes (UTF-8)
};

// Runs `show`, which makes the program show a file dialog (a native click
// on its button, the events handled), reads the first dialog that shows and
// cancels it.
DialogView InspectDialogShownBy(const std::function<void()>& show);

// Shows the native dialog the backend shows for dialog.Execute(), reads the
// folder it opened in once it is up (a native path), and cancels it.
inline std::string InspectDialogFolder(TOpenDialog& dialog) {
  return InspectDialogShownBy([&dialog] { dialog.Execute(); }).folder;
}

// What a user does in one file dialog: picks the filter filterIndex (1 for
// the first; 0 leaves the one it shows), then, where name is not empty,
// types it over the name the dialog shows (a save dialog: a name or a path;
// an open dialog: the path of the file to open), and presses its Save / Open
// button.
struct DialogChoice {
  int filterIndex = 0;
  std::string name;  // native path or name
};

// Runs `show`, which makes the program show file dialogs; each dialog that
// shows takes the next choice as a user makes it, and one beyond the choices
// is cancelled. Returns each dialog as it showed once its filter was picked
// (the name it proposed then), in order.
std::vector<DialogView> ChooseInDialogsShownBy(const std::function<void()>& show,
                                               const std::vector<DialogChoice>& choices);

// ---- native input --------------------------------------------------------------
// Delivers the toolkit's own event for a user's action to the native control,
// so it takes the same road as real input. The handlers that event runs have
// run on return; what the toolkit defers (the exit when the focus moves, a
// list's new selection) runs at the next ProcessEvents.

void NativeClick(const TButton& button);
void NativeToggle(const TCheckBox& box);
void NativeSelect(const TListBox& list, int index);
void NativeSetText(const TEdit& edit, const std::string& text);
void NativeFocus(const TWinControl& control);

// Moves the real pointer to the middle of the control's native control and
// presses / releases the left button there, through the display system: the
// toolkit moves the focus and reports the click as it does for a user. Each
// returns once the toolkit has handled what it did.
void PointerPress(const TControl& control);
void PointerRelease();
void PointerClick(const TControl& control);
// The same on the list's row `index` (which must be on show).
void PointerClickItem(const TListBox& list, int index);
// Two quick clicks, as the toolkit takes them for a double click, on the
// middle of the control / on the list's row `index`.
void PointerDoubleClick(const TControl& control);
void PointerDoubleClickItem(const TListBox& list, int index);
// A drag, step by step: the real pointer to (x, y) of the control's native
// control (its client area, in screen pixels; outside it too) and the
// button pressed there, moved on, released wherever the pointer is.
void PointerPressAt(const TControl& control, int x, int y, TMouseButton button = mbLeft);
void PointerMoveTo(const TControl& control, int x, int y);
// The real pointer moved through points of the control's native control in
// turn as fast as the display system takes them, the toolkit handling the
// moves once all are sent, as a quick hand's moves come faster than the
// window draws.
void PointerMoveAlong(const TControl& control, const std::vector<std::pair<int, int>>& points);
void PointerReleaseButton(TMouseButton button = mbLeft);
// The wheel turned by `notches` (positive: away from the user), one notch
// at a time, with the pointer in the middle of the control.
void PointerWheel(const TControl& control, int notches);
// A key pressed and released on the keyboard, through the display system,
// to the window that holds the keyboard focus: a TKey, a printable ASCII
// character, or '\t' for Tab; with Ctrl and Shift held as `shift` says.
void PressKey(int key, TShiftState shift = {});
// The form's window resized as a user resizes it, to a client area of
// clientWidth x clientHeight screen pixels; returns once the toolkit has
// reported the new size.
void ResizeForm(const TForm& form, int clientWidth, int clientHeight);
// The close button of the form's window (the system's request to close it).
void PressCloseButton(const TForm& form);
// The form's window moved, as a user drags it by its title bar, so that its
// client area's top left is at (clientLeft, clientTop) on the screen.
void MoveForm(const TForm& form, int clientLeft, int clientTop);

// ---- pictures ------------------------------------------------------------------

// Pixels as the screen shows them: 3 bytes a pixel (red, green, blue), rows
// from the top.
struct ScreenPixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// What the paint box's native control shows, read back from the screen, its
// window in front: its client area once the toolkit has painted what it
// was asked to paint (empty when the box is not shown).
ScreenPixels ShownPixels(const TPaintBox& box);
// The same for any control: what its native control shows, its window in
// front, once it has drawn what changed.
ScreenPixels ControlPixels(const TControl& control);

// Every window shows what changed (as after an event), then the toolkit
// paints what the paint box's native control was asked to paint, as its
// next paint would. Returns how long that paint took (OnPaint and the
// drawing of the picture), in seconds: for timing frames.
double PaintNow(const TPaintBox& box);

// Saves the form's client area as it stands on the screen as a PNG file.
// False when the form is not shown or the file cannot be written.
bool SaveScreenshot(const TForm& form, const std::string& pngPath);
// The same for several forms side by side: the box around their client
// areas, each where it stands on the screen (the rest grey).
bool SaveScreenshot(const std::vector<const TForm*>& forms, const std::string& pngPath);

}  // namespace gui_inspect
