// The inspection of the wxWidgets backend's windows (platform/gui/widget_view.h):
// the native widgets read back, the toolkit's own events delivered to them,
// the real pointer moved through the display server, the client area saved
// from the screen. Linked only by the window tests and the screenshot tool.
#include "platform/gui/widget_view.h"

#include <wx/wx.h>
#include <wx/clipbrd.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

// The wheel, which the toolkit's simulator has no call for, as the X
// server's buttons 4 and 5 through XTest, as a real mouse sends it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/file.h"
#include "platform/gui/wx_internal.h"
#include "platform/png.h"
#include "platform/text_codec.h"

namespace gui_inspect {

// ---- the toolkit and the windows ------------------------------------------------

bool StartToolkit() {
  if (!gui_wx::StartToolkit()) return false;
  SetGuiHost(&gui_wx::Host());
  return true;
}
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
  const wxPoint origin = gui_wx::ClientAreaOf(form)->GetScreenPosition();
  view.clientLeft = origin.x;
  view.clientTop = origin.y;
  view.resizable = w->HasFlag(wxRESIZE_BORDER);
  view.hasMinimizeBox = w->HasFlag(wxMINIMIZE_BOX);
  view.hasMaximizeBox = w->HasFlag(wxMAXIMIZE_BOX);
  view.enabled = w->IsEnabled();
  view.shown = w->IsShown();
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
  } else if (auto* lines = dynamic_cast<gui_wx::LineViewWidget*>(w)) {
    view.lineView = true;
    view.text = wxString(lines->View().Text(L"\n")).utf8_string();
    view.selectedText = wxString(lines->View().SelectedText(L"\n")).utf8_string();
    view.firstShownLine = lines->View().Top();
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

std::string ClipboardText() {
  std::string text;
  if (!wxTheClipboard->Open()) return text;
  wxTextDataObject data;
  if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
    text = data.GetText().utf8_string();
  wxTheClipboard->Close();
  return text;
}

void WatchPaints(std::function<void()> painted) { gui_wx::paintWatch = std::move(painted); }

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
      if (auto* owner = dynamic_cast<wxTopLevelWindow*>(box->GetParent()))
        view.ownerCaption = owner->GetTitle().utf8_string();
      view.clientWidth = box->GetClientSize().x;
      for (wxWindow* child : box->GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child)) {
          view.buttonLeft = button->GetPosition().x;
          view.buttonWidth = button->GetSize().x;
        } else if (auto* icon = dynamic_cast<wxStaticBitmap*>(child)) {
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
// top-level window of wx's list), reads it and cancels it.
class DialogReader : public wxEventFilter {
 public:
  DialogReader() { wxEvtHandler::AddFilter(this); }
  ~DialogReader() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    auto* shown = dynamic_cast<wxFileDialog*>(event.GetEventObject());
    if (shown != nullptr && shown->IsModal() && !view.shown) {
      view.shown = true;
      wxTheApp->CallAfter([this, shown] {
        // The chooser's own window (wx keeps no title of it).
        if (const gchar* title = gtk_window_get_title(GTK_WINDOW(shown->m_widget))) view.title = title;
        view.folder = Utf8ToNative(shown->GetDirectory().utf8_string());
        // The name in the chooser's entry, as the user sees it (a save
        // dialog's; an open dialog has none).
        if (shown->HasFlag(wxFD_SAVE)) {
          if (gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(shown->m_widget))) {
            view.proposedName = name;
            g_free(name);
          }
        }
        shown->EndModal(wxID_CANCEL);
      });
    }
    return Event_Skip;
  }
  DialogView view;
};

}  // namespace

DialogView InspectDialogShownBy(const std::function<void()>& show) {
  DialogReader reader;
  show();
  return reader.view;
}

namespace {

// Plays the choices into the file dialogs as they show. Each dialog taken is
// marked on its own chooser widget, as the next dialog may be a wx object at
// the same address.
class DialogChooser : public wxEventFilter {
 public:
  explicit DialogChooser(const std::vector<DialogChoice>& choices) : choices_(choices) {
    wxEvtHandler::AddFilter(this);
  }
  ~DialogChooser() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    auto* shown = dynamic_cast<wxFileDialog*>(event.GetEventObject());
    if (shown == nullptr || !shown->IsModal()) return Event_Skip;
    GObject* widget = G_OBJECT(shown->m_widget);
    if (g_object_get_data(widget, kTaken) != nullptr) return Event_Skip;
    g_object_set_data(widget, kTaken, this);
    const std::size_t index = views.size();
    views.emplace_back();
    wxTheApp->CallAfter([this, shown, index] { Choose(*shown, index); });
    return Event_Skip;
  }
  std::vector<DialogView> views;

 private:
  static constexpr const char* kTaken = "gui-inspect-taken";

  // What the chooser does in the background meanwhile (reading its folder)
  // runs, for about `milliseconds`.
  static void Settle(int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void Choose(wxFileDialog& shown, std::size_t index) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown.m_widget);
    // As a user takes a moment: a chooser pressed before it has read its
    // folder may not answer.
    Settle(100);
    const bool cancel = index >= choices_.size();
    const DialogChoice choice = cancel ? DialogChoice{} : choices_[index];
    if (choice.filterIndex > 0) {
      // The chooser's own change of filter, as a pick in its type list makes.
      GSList* filters = gtk_file_chooser_list_filters(chooser);
      if (gpointer filter = g_slist_nth_data(filters, static_cast<guint>(choice.filterIndex - 1))) {
        gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(filter));
      }
      g_slist_free(filters);
    }
    DialogView& view = views[index];
    view.shown = true;
    if (const gchar* title = gtk_window_get_title(GTK_WINDOW(shown.m_widget))) view.title = title;
    view.folder = Utf8ToNative(shown.GetDirectory().utf8_string());
    if (shown.HasFlag(wxFD_SAVE)) {
      if (gchar* name = gtk_file_chooser_get_current_name(chooser)) {
        view.proposedName = name;
        g_free(name);
      }
    }
    if (cancel) {
      shown.EndModal(wxID_CANCEL);
      return;
    }
    if (!choice.name.empty()) {
      if (shown.HasFlag(wxFD_SAVE)) {
        // Typed into the name box, which holds the focus, over its text, key
        // by key through the display system (the chooser answers only such
        // typing in full).
        GtkWidget* box = gtk_window_get_focus(GTK_WINDOW(shown.m_widget));
        if (box != nullptr && GTK_IS_ENTRY(box)) {
          gtk_window_present(GTK_WINDOW(shown.m_widget));
          gtk_editable_select_region(GTK_EDITABLE(box), 0, -1);
          Settle(50);
          wxUIActionSimulator().Text(choice.name.c_str());
        } else {
          gtk_file_chooser_set_current_name(chooser, NativeToUtf8(choice.name).c_str());
        }
        Settle(100);

      } else {
        // Chosen in the file list: it is selected once its folder is read.
        gtk_file_chooser_set_filename(chooser, choice.name.c_str());
        for (int wait = 0; wait < 500 && !Selected(chooser, choice.name); ++wait) Settle(10);
        if (!Selected(chooser, choice.name)) {  // not in the list the filter shows
          shown.EndModal(wxID_CANCEL);
          return;
        }
      }
    }
    // Its Save / Open button, or where that is still insensitive (a save
    // dialog that opened with no name leaves it so until the chooser has
    // taken the typed name in) the Enter key in the name box.
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(shown.m_widget), GTK_RESPONSE_ACCEPT);
    if (accept != nullptr && gtk_widget_is_sensitive(accept)) {
      gtk_button_clicked(GTK_BUTTON(accept));
    } else {
      gtk_window_present(GTK_WINDOW(shown.m_widget));
      Settle(50);
      wxUIActionSimulator().Char(WXK_RETURN);
    }
  }

  static bool Selected(GtkFileChooser* chooser, const std::string& path) {
    gchar* selected = gtk_file_chooser_get_filename(chooser);
    const bool same = selected != nullptr && path == selected;
    g_free(selected);
    return same;
  }

  const std::vector<DialogChoice>& choices_;
};

}  // namespace

std::vector<DialogView> ChooseInDialogsShownBy(const std::function<void()>& show,
                                               const std::vector<DialogChoice>& choices) {
  DialogChooser chooser(choices);
  show();
  return std::move(chooser.views);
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

namespace {

int ButtonOf(TMouseButton button) {
  switch (button) {
    case mbRight: return wxMOUSE_BTN_RIGHT;
    case mbMiddle: return wxMOUSE_BTN_MIDDLE;
    case mbLeft: break;
  }
  return wxMOUSE_BTN_LEFT;
}

// The control's widget with its window in front, what the other windows
// covered of it painted again; nullptr when it is not shown.
wxWindow* RaisedWidget(const TControl& control) {
  wxWindow* w = gui_wx::WidgetOf(control);
  if (w == nullptr) return nullptr;
  wxFrame* frame = gui_wx::FrameOf(*control.Owner());
  frame->Raise();
  // The display server has raised it and sent what it uncovered.
  XSync(wxGetX11Display(), False);
  ProcessEvents();
  frame->Update();
  ProcessEvents();
  return w;
}

// A point of the widget's client area in screen pixels, on the screen.
wxPoint OnScreen(wxWindow* w, int x, int y) {
  const double scale = w->GetContentScaleFactor();
  return w->ClientToScreen(wxPoint(static_cast<int>(x / scale), static_cast<int>(y / scale)));
}

// The middle of the list's row `index` in the list's client area; false
// when the row is not on show. (The list tells which row lies under a
// point, not where a row lies.)
bool MiddleOfItem(wxListBox* w, int index, wxPoint& at) {
  const wxSize size = w->GetClientSize();
  for (int y = 0; y < size.y; ++y) {
    if (w->HitTest(wxPoint(size.x / 2, y)) != index) continue;
    int bottom = y;
    while (bottom + 1 < size.y && w->HitTest(wxPoint(size.x / 2, bottom + 1)) == index) ++bottom;
    at = wxPoint(size.x / 2, (y + bottom) / 2);
    return true;
  }
  return false;
}

// The middle of the widget's client area.
wxPoint Middle(wxWindow* w) {
  const wxSize size = w->GetClientSize();
  return wxPoint(size.x / 2, size.y / 2);
}

// The real pointer to `at` of the widget's client area, then a click of the
// left button there, or two at once, as the toolkit takes a double click.
void ClickAt(wxWindow* w, const wxPoint& at, bool twice) {
  wxUIActionSimulator pointer;
  pointer.MouseMove(w->ClientToScreen(at));
  ProcessEvents();
  if (twice) {
    pointer.MouseDblClick();
  } else {
    pointer.MouseDown();
    ProcessEvents();
    pointer.MouseUp();
  }
  ProcessEvents();
}

// The X server's event queue has what XTest sent and the toolkit has
// handled it.
void Delivered(Display* display) {
  XSync(display, False);
  ProcessEvents();
}

Display* XTestDisplay() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

}  // namespace

void PointerPress(const TControl& control) {
  wxWindow* w = RaisedWidget(control);
  if (w == nullptr) return;
  const wxPoint middle = Middle(w);
  PointerPressAt(control, middle.x, middle.y);
}

void PointerPressAt(const TControl& control, int x, int y, TMouseButton button) {
  wxWindow* w = RaisedWidget(control);
  if (w == nullptr) return;
  wxUIActionSimulator pointer;
  pointer.MouseMove(OnScreen(w, x, y));
  ProcessEvents();
  pointer.MouseDown(ButtonOf(button));
  ProcessEvents();
}

void PointerMoveTo(const TControl& control, int x, int y) {
  wxWindow* w = gui_wx::WidgetOf(control);
  if (w == nullptr) return;
  wxUIActionSimulator pointer;
  pointer.MouseMove(OnScreen(w, x, y));
  ProcessEvents();
}

void PointerMoveAlong(const TControl& control, const std::vector<std::pair<int, int>>& points) {
  wxWindow* w = gui_wx::WidgetOf(control);
  Display* display = XTestDisplay();
  if (w == nullptr || display == nullptr) return;
  // Through XTest itself: the toolkit's simulator handles the events after
  // every move.
  for (const auto& [x, y] : points) {
    const wxPoint at = OnScreen(w, x, y);
    XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
  }
  XSync(display, False);
  Delivered(wxGetX11Display());
}

void PointerReleaseButton(TMouseButton button) {
  wxUIActionSimulator pointer;
  pointer.MouseUp(ButtonOf(button));
  ProcessEvents();
}

void PointerWheel(const TControl& control, int notches) {
  wxWindow* w = RaisedWidget(control);
  Display* display = XTestDisplay();
  if (w == nullptr || display == nullptr) return;
  wxUIActionSimulator pointer;
  pointer.MouseMove(w->ClientToScreen(Middle(w)));
  ProcessEvents();
  const unsigned int wheelButton = notches > 0 ? 4 : 5;  // away from the user: up
  for (int i = 0; i < std::abs(notches); ++i) {
    XTestFakeButtonEvent(display, wheelButton, True, CurrentTime);
    XTestFakeButtonEvent(display, wheelButton, False, CurrentTime);
    Delivered(display);
  }
}

void PointerDoubleClick(const TControl& control) {
  if (wxWindow* w = RaisedWidget(control)) ClickAt(w, Middle(w), true);
}

void PointerDoubleClickItem(const TListBox& list, int index) {
  auto* w = dynamic_cast<wxListBox*>(RaisedWidget(list));
  wxPoint at;
  if (w != nullptr && MiddleOfItem(w, index, at)) ClickAt(w, at, true);
}

void PressKey(int key, TShiftState shift) {
  int code = key;
  switch (key) {
    case '\t': code = WXK_TAB; break;
    case vkEscape: code = WXK_ESCAPE; break;
    case vkHome: code = WXK_HOME; break;
    case vkLeft: code = WXK_LEFT; break;
    case vkRight: code = WXK_RIGHT; break;
    case vkUp: code = WXK_UP; break;
    case vkDown: code = WXK_DOWN; break;
    case vkPageUp: code = WXK_PAGEUP; break;
    case vkPageDown: code = WXK_PAGEDOWN; break;
    default:
      // A letter as its key, which Shift makes upper case.
      if (key >= 'A' && key <= 'Z') code = key - 'A' + 'a';
      break;
  }
  wxUIActionSimulator keyboard;
  keyboard.Char(code, (shift.Ctrl ? wxMOD_CONTROL : 0) | (shift.Shift ? wxMOD_SHIFT : 0));
  ProcessEvents();
}

void ResizeForm(const TForm& form, int clientWidth, int clientHeight) {
  wxFrame* frame = gui_wx::FrameOf(form);
  wxWindow* client = gui_wx::ClientAreaOf(form);
  if (frame == nullptr || client == nullptr) return;
  const double scale = frame->GetContentScaleFactor();
  const wxSize wanted(static_cast<int>(clientWidth / scale), static_cast<int>(clientHeight / scale));
  frame->SetClientSize(wanted);
  // The display server answers a resize in its own time.
  for (int round = 0; round < 100 && client->GetClientSize() != wanted; ++round) {
    ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ProcessEvents();
}

void MoveForm(const TForm& form, int clientLeft, int clientTop) {
  wxFrame* frame = gui_wx::FrameOf(form);
  if (frame == nullptr) return;
  const wxPoint client = gui_wx::ClientAreaOf(form)->GetScreenPosition(), outer = frame->GetPosition();
  const wxPoint wanted(clientLeft - (client.x - outer.x), clientTop - (client.y - outer.y));
  frame->Move(wanted);
  for (int round = 0; round < 100 && frame->GetPosition() != wanted; ++round) {
    ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ProcessEvents();
}

void PressCloseButton(const TForm& form) {
  // What the toolkit does when the window manager reports the button.
  if (wxFrame* frame = gui_wx::FrameOf(form)) frame->Close();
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
  auto* w = dynamic_cast<wxListBox*>(RaisedWidget(list));
  wxPoint at;
  if (w != nullptr && MiddleOfItem(w, index, at)) ClickAt(w, at, false);
}

// ---- pictures ------------------------------------------------------------------

namespace {

// The screen's pixels in rect (screen coordinates), as the display server
// has them. Read on a connection of our own: the toolkit's screen DC keeps
// the windows from showing what they paint after it was used.
ScreenPixels FromScreen(const wxRect& rect) {
  ScreenPixels pixels;
  Display* display = XTestDisplay();
  if (display == nullptr || rect.width <= 0 || rect.height <= 0) return pixels;
  // What the toolkit drew has reached the server.
  XSync(wxGetX11Display(), False);
  XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, static_cast<unsigned>(rect.width),
                            static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  // Each channel from its mask, whatever the screen's layout.
  const auto channel = [](unsigned long value, unsigned long mask) {
    if (mask == 0) return 0u;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<unsigned>(((value >> shift) & top) * 255 / top);
  };
  pixels.width = rect.width;
  pixels.height = rect.height;
  pixels.rgb.reserve(std::size_t(rect.width) * std::size_t(rect.height) * 3);
  for (int y = 0; y < rect.height; ++y) {
    for (int x = 0; x < rect.width; ++x) {
      const unsigned long value = XGetPixel(image, x, y);
      pixels.rgb.push_back(static_cast<unsigned char>(channel(value, image->red_mask)));
      pixels.rgb.push_back(static_cast<unsigned char>(channel(value, image->green_mask)));
      pixels.rgb.push_back(static_cast<unsigned char>(channel(value, image->blue_mask)));
    }
  }
  XDestroyImage(image);
  return pixels;
}

// Written by our own PNG writer, as the Win32 inspection's pictures are.
bool WritePng(const ScreenPixels& pixels, const std::string& pngPath) {
  if (pixels.width <= 0 || pixels.height <= 0) return false;
  const std::vector<unsigned char> file = png::EncodeRgb(pixels.width, pixels.height, pixels.rgb);
  File out = File::Create(pngPath);
  return out.IsOpen() && out.Write(file.data(), file.size()) && out.Close();
}

}  // namespace

namespace {

// The toolkit paints in its own time (once a frame): what was asked of the
// box's widget is painted once this returns.
void AwaitPaint(const TPaintBox& box) {
  for (int round = 0; round < 400 && gui_wx::PaintAsked(box); ++round) {
    ProcessEvents();
    if (gui_wx::PaintAsked(box)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

ScreenPixels ShownPixels(const TPaintBox& box) {
  wxWindow* w = RaisedWidget(box);
  if (w == nullptr || !w->IsShownOnScreen()) return {};
  AwaitPaint(box);
  return FromScreen(w->GetScreenRect());
}

ScreenPixels ControlPixels(const TControl& control) {
  gui_wx::SyncWindows();
  wxWindow* w = RaisedWidget(control);
  if (w == nullptr || !w->IsShownOnScreen()) return {};
  // The toolkit draws at its next frame, some milliseconds on.
  w->Refresh();
  RunLoop(60);
  return FromScreen(w->GetScreenRect());
}

double PaintNow(const TPaintBox& box) {
  gui_wx::SyncWindows();
  AwaitPaint(box);
  return gui_wx::LastPaintSeconds(box);
}

bool SaveScreenshot(const TForm& form, const std::string& pngPath) {
  return SaveScreenshot(std::vector<const TForm*>{&form}, pngPath);
}

bool SaveScreenshot(const std::vector<const TForm*>& forms, const std::string& pngPath) {
  std::vector<wxRect> areas;
  wxRect all;
  for (const TForm* form : forms) {
    wxFrame* frame = gui_wx::FrameOf(*form);
    if (frame == nullptr) return false;
    frame->Raise();
    frame->Update();
    ProcessEvents();
    areas.push_back(gui_wx::ClientAreaOf(*form)->GetScreenRect());
    all = areas.size() == 1 ? areas.back() : all.Union(areas.back());
  }
  if (areas.empty()) return false;
  ScreenPixels sheet;
  sheet.width = all.width;
  sheet.height = all.height;
  sheet.rgb.assign(std::size_t(all.width) * std::size_t(all.height) * 3, 0xC0);
  for (const wxRect& area : areas) {
    const ScreenPixels shown = FromScreen(area);
    if (shown.width != area.width) return false;
    for (int row = 0; row < shown.height; ++row) {
      std::copy_n(shown.rgb.begin() + std::ptrdiff_t(row) * shown.width * 3, std::size_t(shown.width) * 3,
                  sheet.rgb.begin() + (std::ptrdiff_t(area.y - all.y + row) * all.width + (area.x - all.x)) * 3);
    }
  }
  return WritePng(sheet, pngPath);
}

}  // namespace gui_inspect
