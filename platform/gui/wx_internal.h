// What the two halves of the wxWidgets backend share: the product half
// (wx_backend.cpp: the toolkit, the windows of the forms, dialogs and message
// boxes) and the inspection half (wx_widget_view.cpp: what the window tests and
// the screenshot tool see and do). Only these two files include it.
#pragma once

#include <wx/wx.h>

#include "platform/gui/forms.h"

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

}  // namespace gui_wx
