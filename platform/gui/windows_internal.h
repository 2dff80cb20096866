// What the two halves of the Win32 backend share: the product half
// (windows_backend.cpp: the window class, the forms' windows, dialogs and
// message boxes) and the inspection half (windows_widget_view.cpp: what the window
// tests and the screenshot tool see and do). Only these two files include
// it, and with it windows.h.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// The wide (UTF-16) forms of the API's names and macros (IDC_ARROW, ...).
#ifndef UNICODE
#define UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/gui/forms.h"
#include "platform/gui/line_view.h"

namespace gui_windows {

// The toolkit and the forms' windows, as the functions of the same names in
// gui_inspect (platform/gui/widget_view.h) describe them: TApplication::Run uses
// these, the inspection library hands them on.
bool StartToolkit();
void StopToolkit();
void ShowForm(TForm& form);
void CloseForm(TForm& form);
void ProcessEvents();
// Every shown form's window shows what changed, as after an event.
void SyncWindows();

// The top-level window showing the form (its client area is the form's);
// nullptr while the form is not shown.
HWND FrameOf(const TForm& form);
// The native control showing the control; nullptr while its form is not shown.
HWND WidgetOf(const TControl& control);
// A paint box's window: whether a repaint was asked of it and has not come
// yet, and how long its last paint took (OnPaint and the drawing).
bool PaintAsked(const TPaintBox& box);
double LastPaintSeconds(const TPaintBox& box);
// Where a label's text was drawn last, in the label's own coordinates (empty
// before the first paint).
RECT DrawnTextOf(const TLabel& label);
// A memo shown through the view of a big text: the view; nullptr otherwise.
const gui_lines::LineView* LinesOf(const TMemo& memo);
// Every paint of a form's window (its client area, a big memo's view) calls
// this while it is set: for the window bench's gaps between paints.
extern std::function<void()> paintWatch;
// The face of the font installed here that a face name is drawn in (UTF-8):
// whether it is installed, and the fallback of gui_rules for this machine.
bool FaceInstalled(const std::string& face);
std::string ChineseFallbackFace();

// The backend's dialogs and message boxes, which TApplication::Initialize
// installs (SetGuiHost).
TGuiHost& Host();
// The message box the host shows (modal): the text, the error icon for an
// error, one OK button, the caption as its title; at least as wide as the
// caption needs (gui_rules::MessageBoxWidth).
void ShowMessageBox(const std::string& text, TMessageKind kind, const std::string& caption);
// A caption's width in the title bar's font.
int CaptionWidth(const std::wstring& caption);

// UTF-8 <-> UTF-16, the encoding of every call of the Windows API here.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// A window's text (a control's caption or contents).
std::wstring WindowText(HWND hwnd);

}  // namespace gui_windows
