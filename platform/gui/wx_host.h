// The wxWidgets backend of the component layer, seen from outside without
// wx headers: start the toolkit, show a form as a native window, and (for the
// window tests and the screenshot tool) look at the native widgets and feed
// them input the way the toolkit delivers a user's.
//
// A shown form is mirrored: after every event the backend copies the form's
// and controls' members to the widgets; input on a widget updates the
// control and runs its handlers through user:: and Application->Dispatch.
// TApplication::Initialize and Run are defined here too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/forms.h"

namespace gui_wx {

// Starts the toolkit in this process (idempotent). False when there is no
// display to open.
bool StartToolkit();
void StopToolkit();
bool ToolkitRunning();

// Shows the form as a native window: a frame of fixed client size at the
// form's place, a widget per control. Close it before the form is destroyed.
void ShowForm(TForm& form);
void CloseForm(TForm& form);

// Handles the events waiting in the toolkit's queues, deferred input included.
void ProcessEvents();

// ---- inspection (tests, screenshots) ------------------------------------------

struct FormView {
  std::string caption;  // UTF-8
  int left = 0, top = 0, clientWidth = 0, clientHeight = 0;
  bool resizable = false;
  bool hasMinimizeBox = false, hasMaximizeBox = false;
};

struct WidgetView {
  bool exists = false;
  int left = 0, top = 0, width = 0, height = 0;  // in the form's client area
  std::string text;                              // caption or contents, UTF-8
  std::vector<std::string> items;                // list items, UTF-8
  int selection = -1;
  bool enabled = false, shown = false, editable = false, checked = false, bordered = false;
  std::string fontFace;
  bool focused = false;
  // A label's text as last drawn, in the widget's own coordinates (all 0
  // before it was drawn).
  int textLeft = 0, textTop = 0, textWidth = 0, textHeight = 0;
};

FormView InspectForm(const TForm& form);
WidgetView Inspect(const TControl& control);

// ---- native input ------------------------------------------------------------
// Delivers the toolkit's event for a user's action to the widget, so it takes
// the same road as real input.

void NativeClick(const TButton& button);
void NativeToggle(const TCheckBox& box);
void NativeSelect(const TListBox& list, int index);
void NativeSetText(const TEdit& edit, const std::string& utf8);
void NativeFocus(const TWinControl& control);

// Moves the real pointer to the middle of the control's widget and presses
// / releases the left button there, through the display server: the toolkit
// moves the focus and reports the click as it does for a user. Each returns
// once the toolkit has handled what it did.
void PointerPress(const TControl& control);
void PointerRelease();
void PointerClick(const TControl& control);

// Saves the form's client area as it stands on the screen as a PNG file.
bool SaveScreenshot(const TForm& form, const std::string& pngPath);

// ---- pure helpers ---------------------------------------------------------------

// The file dialog's wildcard for a filter "desc|pattern|desc|pattern" (UTF-8):
// the same pairs, each pattern made case-insensitive ("*.dat" matches
// "SHIP.DAT" too, as the file dialogs the programs come from do); an empty
// filter gives all files.
std::string WildcardFromFilter(std::string_view filter);

}  // namespace gui_wx
