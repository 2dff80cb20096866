// What the two halves of the wxWidgets backend share: the product half
// (wx_backend.cpp: the toolkit, the windows of the forms, dialogs and message
// boxes) and the inspection half (wx_widget_view.cpp: what the window tests and
// the screenshot tool see and do). Only these two files include it.
#pragma once

#include <wx/wx.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/forms.h"
#include "platform/gui/line_view.h"

namespace gui_wx {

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

// The frame showing the form and the panel that is its client area; nullptr
// while the form is not shown.
wxFrame* FrameOf(const TForm& form);
wxWindow* ClientAreaOf(const TForm& form);
// The widget showing the control; nullptr while its form is not shown.
wxWindow* WidgetOf(const TControl& control);
// A paint box's widget: whether a repaint was asked of it and has not come
// yet, and how long its last paint took (OnPaint and the drawing).
bool PaintAsked(const TPaintBox& box);
double LastPaintSeconds(const TPaintBox& box);
// gui_rules::ChineseFallbackFace with the faces installed here.
std::string ChineseFallbackFace();
// The backend's dialogs and message boxes, which TApplication::Initialize
// installs (SetGuiHost).
TGuiHost& Host();
// The message box the host shows (modal): the text, the error icon for an
// error, one OK button, the caption as its title; at least as wide as the
// caption needs (gui_rules::MessageBoxWidth).
void ShowMessageBox(const std::string& text, TMessageKind kind, const std::string& caption);
// A caption's width in the title bar's font.
int CaptionWidth(const wxString& caption);

// A label's widget: its text placed both ways in a fixed area by
// gui_rules::PlaceText (the toolkit's static text has no vertical placing),
// and where it was drawn.
class LabelWidget : public wxWindow {
 public:
  LabelWidget(wxWindow* parent, const TLabel& label);
  bool AcceptsFocus() const override { return false; }
  void SetText(const wxString& text);
  const wxString& Text() const { return text_; }
  // Where the last paint drew the text (empty before the first paint).
  const wxRect& DrawnText() const { return drawn_; }

 private:
  void OnPaint(wxPaintEvent&);
  const TLabel& label_;
  wxString text_;
  wxRect drawn_;
};

// A big memo's widget (gui_lines::LineView): read-only, it draws only the
// rows on show, scrolls by its bar, the wheel and the keys, selects with the
// pointer and copies with Ctrl+C. The memo's text control stands hidden
// meanwhile.
class LineViewWidget : public wxWindow {
 public:
  explicit LineViewWidget(wxWindow* parent);
  void ShowLines(const std::vector<std::string>& lines);
  const gui_lines::LineView& View() const { return view_; }
  bool SetFont(const wxFont& font) override;

 private:
  void OnPaint(wxPaintEvent&);
  void OnScroll(wxScrollWinEvent&);
  void OnKey(wxKeyEvent&);
  gui_lines::Place PlaceAt(const wxPoint& at);
  // Rows and scroll bar after a change of size, font or lines.
  void Refit();
  // Drawn anew at the view's place now.
  void Moved();
  int LineHeight() const;
  gui_lines::LineView view_;
};

// Every paint of a form's window (its client area, a big memo's view) calls
// this while it is set: for the window bench's gaps between paints.
extern std::function<void()> paintWatch;

}  // namespace gui_wx
