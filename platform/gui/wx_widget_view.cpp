// The inspection of the wxWidgets backend's windows (platform/gui/widget_view.h):
// the native widgets read back, the toolkit's own events delivered to them,
// the real pointer moved through the display server, the client area saved
// from the screen. Linked only by the window tests and the screenshot tool.
#include "platform/gui/widget_view.h"

#include <wx/wx.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/uiaction.h>

#include "platform/file.h"
#include "platform/gui/wx_internal.h"
#include "platform/png.h"
#include "platform/text_codec.h"

namespace gui_inspect {

// ---- the toolkit and the windows ------------------------------------------------

bool StartToolkit() { return gui_wx::StartToolkit(); }
void StopToolkit() { gui_wx::StopToolkit(); }
void ShowForm(TForm& form) { gui_wx::ShowForm(form); }
void CloseForm(TForm& form) { gui_wx::CloseForm(form); }
void ProcessEvents() { gui_wx::ProcessEvents(); }

void RunLoop(int milliseconds) {
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
  for (wxLongLong left = end - wxGetLocalTimeMillis(); left > 0; left = end - wxGetLocalTimeMillis()) {
    loop.DispatchTimeout(static_cast<unsigned long>(left.GetValue()));
  }
}

// ---- inspection ----------------------------------------------------------------

FormView InspectForm(const TForm& form) {
  FormView view;
  wxFrame* w = gui_wx::FrameOf(form);
  if (w == nullptr) return view;
  view.caption = w->GetTitle().utf8_string();
  const wxPoint pos = w->GetPosition();
  const wxSize client = w->GetClientSize();
  view.left = pos.x;
  view.top = pos.y;
  view.clientWidth = client.x;
  view.clientHeight = client.y;
  view.resizable = w->HasFlag(wxRESIZE_BORDER);
  view.hasMinimizeBox = w->HasFlag(wxMINIMIZE_BOX);
  view.hasMaximizeBox = w->HasFlag(wxMAXIMIZE_BOX);
  view.enabled = w->IsEnabled();
  return view;
}

WidgetView Inspect(const TControl& control) {
  WidgetView view;
  wxWindow* w = gui_wx::WidgetOf(control);
  if (w == nullptr) return view;
  view.exists = true;
  const wxPoint pos = w->GetPosition();
  const wxSize size = w->GetSize();
  view.left = pos.x;
  view.top = pos.y;
  view.width = size.x;
  view.height = size.y;
  view.enabled = w->IsEnabled();
  view.shown = w->IsShown();
  view.fontFace = w->GetFont().GetFaceName().utf8_string();
  // A Chinese character is one em wide in every face that draws Chinese
  // (this face or the one fontconfig borrows from): its advance is the
  // character height; the extent's height is the cell.
  wxCoord em = 0, cell = 0;
  w->GetTextExtent(wxString::FromUTF8("显"), &em, &cell);
  view.fontCharacterHeight = em;
  view.fontCellHeight = cell;
  view.focused = wxWindow::FindFocus() == w;
  view.bordered = !w->HasFlag(wxBORDER_NONE);
  if (auto* text = dynamic_cast<wxTextCtrl*>(w)) {
    view.text = text->GetValue().utf8_string();
    view.editable = text->IsEditable();
    long first = 0;
    if (!text->IsMultiLine() && text->HitTest(wxPoint(1, size.y / 2), &first) == wxTE_HT_ON_TEXT) {
      view.firstShownChar = static_cast<int>(first);
    }
  } else if (auto* list = dynamic_cast<wxListBox*>(w)) {
    for (unsigned i = 0; i < list->GetCount(); ++i) view.items.push_back(list->GetString(i).utf8_string());
    view.selection = list->GetSelection();
  } else if (auto* box = dynamic_cast<wxCheckBox*>(w)) {
    view.text = box->GetLabel().utf8_string();
    view.checked = box->GetValue();
  } else if (auto* label = dynamic_cast<gui_wx::LabelWidget*>(w)) {
    view.text = label->Text().utf8_string();
    // Paint what is pending, so the box is that of the text on show.
    label->Update();
    const wxRect drawn = label->DrawnText();
    view.textLeft = drawn.x;
    view.textTop = drawn.y;
    view.textWidth = drawn.width;
    view.textHeight = drawn.height;
  } else {
    view.text = w->GetLabel().utf8_string();
  }
  return view;
}

std::string ChineseFallbackFace() { return gui_wx::ChineseFallbackFace(); }

// ---- message boxes ---------------------------------------------------------------

MessageBoxView InspectMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) {
  MessageBoxView view;
  // Runs in the box's own event loop, once it is shown.
  wxTheApp->CallAfter([&view] {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* box = dynamic_cast<wxDialog*>(top);
      if (box == nullptr || !box->IsModal()) continue;
      view.shown = true;
      view.caption = box->GetTitle().utf8_string();
      view.width = box->GetSize().x;
      view.captionWidth = gui_wx::CaptionWidth(box->GetTitle());
      for (wxWindow* child : box->GetChildren()) {
        if (auto* icon = dynamic_cast<wxStaticBitmap*>(child)) {
          view.hasIcon = icon->GetBitmap().IsOk() && icon->GetBitmap().GetWidth() > 0;
        } else if (auto* message = dynamic_cast<wxStaticText*>(child)) {
          view.text = message->GetLabelText().utf8_string();
        }
      }
      box->EndModal(wxID_OK);
      return;
    }
  });
  gui_wx::ShowMessageBox(text, kind, caption);
  return view;
}

// ---- file dialogs ----------------------------------------------------------------

namespace {

// Catches the file dialog as it is shown (the toolkit's file dialog is no
// top-level window of wx's list), reads the folder it opened in and cancels it.
class DialogReader : public wxEventFilter {
 public:
  DialogReader() { wxEvtHandler::AddFilter(this); }
  ~DialogReader() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    auto* shown = dynamic_cast<wxFileDialog*>(event.GetEventObject());
    if (shown != nullptr && shown->IsModal() && !seen_) {
      seen_ = true;
      wxTheApp->CallAfter([this, shown] {
        folder = Utf8ToNative(shown->GetDirectory().utf8_string());
        shown->EndModal(wxID_CANCEL);
      });
    }
    return Event_Skip;
  }
  std::string folder;

 private:
  bool seen_ = false;
};

}  // namespace

std::string InspectDialogFolder(TOpenDialog& dialog) {
  DialogReader reader;
  gui_wx::Host().ExecuteDialog(dialog);
  return reader.folder;
}

// ---- native input --------------------------------------------------------------

void NativeClick(const TButton& button) {
  wxWindow* w = gui_wx::WidgetOf(button);
  if (w == nullptr) return;
  wxCommandEvent event(wxEVT_BUTTON, w->GetId());
  event.SetEventObject(w);
  w->HandleWindowEvent(event);
}

void NativeToggle(const TCheckBox& box) {
  auto* w = static_cast<wxCheckBox*>(gui_wx::WidgetOf(box));
  if (w == nullptr) return;
  w->SetValue(!w->GetValue());
  wxCommandEvent event(wxEVT_CHECKBOX, w->GetId());
  event.SetEventObject(w);
  event.SetInt(w->GetValue() ? 1 : 0);
  w->HandleWindowEvent(event);
}

void NativeSelect(const TListBox& list, int index) {
  auto* w = static_cast<wxListBox*>(gui_wx::WidgetOf(list));
  if (w == nullptr) return;
  w->SetSelection(index);
  wxCommandEvent event(wxEVT_LISTBOX, w->GetId());
  event.SetEventObject(w);
  event.SetInt(index);
  w->HandleWindowEvent(event);
}

void NativeSetText(const TEdit& edit, const std::string& text) {
  auto* w = static_cast<wxTextCtrl*>(gui_wx::WidgetOf(edit));
  if (w == nullptr) return;
  // SetValue, unlike the backend's own ChangeValue, reports a change as typing does.
  w->SetValue(wxString::FromUTF8(text));
}

void NativeFocus(const TWinControl& control) {
  wxWindow* w = gui_wx::WidgetOf(control);
  if (w == nullptr) return;
  wxFocusEvent event(wxEVT_SET_FOCUS, w->GetId());
  event.SetEventObject(w);
  w->HandleWindowEvent(event);
  w->SetFocus();
}

void PointerPress(const TControl& control) {
  wxWindow* w = gui_wx::WidgetOf(control);
  if (w == nullptr) return;
  gui_wx::FrameOf(*control.Owner())->Raise();
  ProcessEvents();
  const wxRect r = w->GetScreenRect();
  wxUIActionSimulator pointer;
  pointer.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
  ProcessEvents();
  pointer.MouseDown();
  ProcessEvents();
}

void PointerRelease() {
  wxUIActionSimulator pointer;
  pointer.MouseUp();
  ProcessEvents();
}

void PointerClick(const TControl& control) {
  PointerPress(control);
  PointerRelease();
}

void PointerClickItem(const TListBox& list, int index) {
  auto* w = dynamic_cast<wxListBox*>(gui_wx::WidgetOf(list));
  if (w == nullptr) return;
  gui_wx::FrameOf(*list.Owner())->Raise();
  ProcessEvents();
  // The list tells which row lies under a point, not where a row lies.
  const wxSize size = w->GetClientSize();
  for (int y = 0; y < size.y; ++y) {
    if (w->HitTest(wxPoint(size.x / 2, y)) != index) continue;
    int bottom = y;
    while (bottom + 1 < size.y && w->HitTest(wxPoint(size.x / 2, bottom + 1)) == index) ++bottom;
    const wxPoint at = w->ClientToScreen(wxPoint(size.x / 2, (y + bottom) / 2));
    wxUIActionSimulator pointer;
    pointer.MouseMove(at);
    ProcessEvents();
    pointer.MouseDown();
    ProcessEvents();
    PointerRelease();
    return;
  }
}

// ---- pictures ------------------------------------------------------------------

bool SaveScreenshot(const TForm& form, const std::string& pngPath) {
  wxFrame* frame = gui_wx::FrameOf(form);
  if (frame == nullptr) return false;
  frame->Raise();
  frame->Update();
  ProcessEvents();
  const wxRect r = gui_wx::ClientAreaOf(form)->GetScreenRect();
  wxBitmap bitmap(r.width, r.height, 24);
  {
    wxScreenDC screen;
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
  }
  // Written by our own PNG writer, as the Win32 inspection's pictures are.
  const wxImage image = bitmap.ConvertToImage();
  if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return false;
  const unsigned char* data = image.GetData();
  const std::vector<unsigned char> rgb(data, data + std::size_t(image.GetWidth()) * std::size_t(image.GetHeight()) * 3);
  const std::vector<unsigned char> file = png::EncodeRgb(image.GetWidth(), image.GetHeight(), rgb);
  File out = File::Create(pngPath);
  return out.IsOpen() && out.Write(file.data(), file.size()) && out.Close();
}

}  // namespace gui_inspect
