// The wxWidgets backend: a form becomes a frame with a panel and one native
// widget per control. The form's members are the truth; the shared mirror
// (mirror.h) copies what changed to the widgets after every event and before
// every modal box, and each native event goes to the shared input layer
// (native_input.h), which turns it into the form's input as every backend
// does. What it decides like every backend (filters, frames, faces, the
// host's order) is in backend_rules.h. The programs need only this file;
// what the window tests and the screenshot tool see and do is in
// wx_widget_view.cpp.
#include "platform/gui/wx_backend.h"

#include <wx/wx.h>
#include <wx/artprov.h>
#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/dcscreen.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/fontenum.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>

#include "platform/exceptions.h"
#include "platform/gui/backend_rules.h"
#include "platform/gui/line_view.h"
#include "platform/gui/mirror.h"
#include "platform/gui/native_input.h"
#include "platform/gui/wx_internal.h"
#include "platform/text_codec.h"

using gui_wx::LabelWidget;
using gui_wx::LineViewWidget;

namespace {

// ---- texts ------------------------------------------------------------------

wxString FromGbk(const std::string& gbk) { return wxString::FromUTF8(GbkToUtf8(gbk)); }
wxString FromNative(const std::string& path) { return wxString::FromUTF8(NativeToUtf8(path)); }
std::string ToNative(const wxString& s) { return Utf8ToNative(s.utf8_string()); }

// ---- fonts and colours --------------------------------------------------------

// fontconfig draws a character that a face lacks with another face's glyph.
const gui_rules::FaceQueries& Faces() {
  static const gui_rules::FaceQueries faces{
      [](const std::string& face) { return wxFontEnumerator::IsValidFacename(wxString::FromUTF8(face)); }, true, {}};
  return faces;
}

// The face's cell height (ascent plus descent) over its character height,
// measured at a size large enough for the rounding of the extent not to count.
double CellPerCharacter(const wxFont& face, int ppi) {
  wxFont large(face);
  large.SetPointSize(72);  // a character height of ppi pixels
  wxScreenDC dc;
  dc.SetFont(large);
  wxCoord width = 0, cell = 0;
  dc.GetTextExtent("X", &width, &cell);
  return static_cast<double>(cell) / ppi;
}

wxFont MakeFont(const TFont& font) {
  static std::map<std::tuple<std::string, int, int>, wxFont> cache;
  const auto key = std::make_tuple(font.Name, font.Height, static_cast<int>(font.Charset));
  auto at = cache.find(key);
  if (at != cache.end()) return at->second;
  const std::string face = gui_rules::ChooseFace(font, Faces());
  wxFont made(wxFontInfo(10).FaceName(face.empty() ? wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName()
                                                   : wxString::FromUTF8(face)));
  // The toolkit sizes a font by its character height in points (whole ones:
  // the native widgets drop a fraction), at the screen's pixels per inch.
  const int ppi = std::max(1, wxScreenDC().GetPPI().y);
  const double pixels = gui_rules::CharacterHeight(font.Height, font.Height > 0 ? CellPerCharacter(made, ppi) : 1);
  made.SetPointSize(std::max(1, static_cast<int>(pixels * 72 / ppi + 0.5)));
  cache.emplace(key, made);
  return made;
}

bool ApplyColour(wxWindow* widget, TColor colour) {
  switch (colour) {
    case clBtnFace: return widget->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    case clWindow: return widget->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    case clWindowText: return widget->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    case clDefault: break;
  }
  return false;
}

// ---- the window of one form -------------------------------------------------------

class MeshApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  // Handlers run through the trampoline, so these only catch what escapes the
  // loop itself: shown, and the loop ends.
  bool OnExceptionInMainLoop() override {
    Application->ShowCurrentException();
    return false;
  }
  void OnUnhandledException() override { Application->ShowCurrentException(); }
};

// A widget as the mirror sees it: the setters of its control's kind. A
// memo's widget is made by `renew`, which a big text is dropped with.
class Widget : public gui_mirror::NativeControl {
 public:
  Widget(TControl& control, wxWindow* widget, std::function<wxWindow*()> renew = {},
         std::function<LineViewWidget*()> makeView = {})
      : control_(control), widget_(widget), renew_(std::move(renew)), makeView_(std::move(makeView)) {}
  // The widget on show: a big memo's view in place of its text control.
  wxWindow* Window() const { return inView_ ? view_ : widget_; }

  void SetFont(const TFont& font) override {
    widget_->SetFont(MakeFont(font));
    if (view_ != nullptr) view_->SetFont(MakeFont(font));
  }
  void SetPlace(const gui_mirror::Rect& r) override {
    widget_->SetSize(r.left, r.top, r.width, r.height);
    if (view_ != nullptr) view_->SetSize(r.left, r.top, r.width, r.height);
  }
  void SetEnabled(bool enabled) override {
    widget_->Enable(enabled);
    if (view_ != nullptr) view_->Enable(enabled);
  }
  void SetVisible(bool visible) override {
    visible_ = visible;
    Window()->Show(visible);
  }
  void SetCaption(const std::string& caption) override {
    if (dynamic_cast<const TLabel*>(&control_) != nullptr) {
      static_cast<LabelWidget*>(widget_)->SetText(FromGbk(caption));
    } else {
      widget_->SetLabel(FromGbk(caption));
    }
  }
  void SetChecked(bool checked) override { static_cast<wxCheckBox*>(widget_)->SetValue(checked); }
  void SetText(const std::string& text) override {
    const auto& edit = static_cast<const TEdit&>(control_);
    auto* w = static_cast<wxTextCtrl*>(widget_);
    w->ChangeValue(edit.TextIsPath ? FromNative(text) : FromGbk(text));
    // The entry scrolls to keep its cursor in view, also while disabled.
    if (gui_rules::ShowsTextEnd(edit)) w->SetInsertionPointEnd();
  }
  void SetReadOnly(bool readOnly) override { static_cast<wxTextCtrl*>(widget_)->SetEditable(!readOnly); }
  void SetLines(const std::vector<std::string>& lines) override {
    if (auto* list = dynamic_cast<wxListBox*>(widget_)) {
      wxArrayString items;
      for (const std::string& item : lines) items.Add(FromGbk(item));
      list->Set(items);
      return;
    }
    if (gui_lines::ShowsInView(lines)) {
      ShowInView(lines);
      return;
    }
    if (inView_) LeaveView();
    const wxString text(gui_rules::MemoText(lines, L"\n", [](const std::string& line) {
      return FromGbk(line).ToStdWstring();
    }));
    if (renew_ && gui_rules::RenewsMemo(static_cast<wxTextCtrl*>(widget_)->GetLastPosition())) Renew();
    static_cast<wxTextCtrl*>(widget_)->ChangeValue(text);
  }
  void SetSelection(int index) override {
    static_cast<wxListBox*>(widget_)->SetSelection(index >= 0 ? index : wxNOT_FOUND);
  }
  void SetItemHeight(int pixels) override { SetRowHeight(*static_cast<wxListBox*>(widget_), pixels); }
  // Painted when the toolkit next paints (it merges the requests).
  void Repaint() override;
  gui_mirror::Extent MeasureCaption(const std::string& caption) override {
    wxClientDC dc(widget_);
    dc.SetFont(widget_->GetFont());
    const wxSize text = dc.GetMultiLineTextExtent(FromGbk(caption));
    return {text.x, text.y};
  }

 private:
  // A big memo: its view shows the lines, made the first time, in the text
  // control's place and state; the text control stands hidden and empty.
  void ShowInView(const std::vector<std::string>& lines) {
    if (view_ == nullptr) {
      view_ = makeView_();
      view_->SetFont(widget_->GetFont());
      view_->SetSize(widget_->GetRect());
      view_->Enable(widget_->IsThisEnabled());
      view_->MoveAfterInTabOrder(widget_);
      view_->Hide();
    }
    view_->ShowLines(lines);
    if (inView_) return;
    const bool focused = wxWindow::FindFocus() == widget_;
    inView_ = true;
    view_->Show(visible_);
    widget_->Hide();
    static_cast<wxTextCtrl*>(widget_)->ChangeValue(wxString());
    if (focused) view_->SetFocus();
  }
  void LeaveView() {
    const bool focused = wxWindow::FindFocus() == view_;
    inView_ = false;
    widget_->Show(visible_);
    view_->Hide();
    if (focused) widget_->SetFocus();
  }

  // The list's rows `pixels` apart: its view puts the vertical separator
  // between rows and the text cell's own padding around its text, so the
  // cell gets what is left of the row, without padding (a text taller than
  // that is drawn centred in it). The view also makes every row at least as
  // high as a tree's expander (18 pixels), which a flat list never shows.
  // wx has no call for a row's height.
  static void SetRowHeight(wxListBox& list, int pixels) {
    GtkTreeView* view = list.m_treeview;
    GtkTreeViewColumn* column = view == nullptr ? nullptr : gtk_tree_view_get_column(view, 0);
    if (column == nullptr) return;
    static GtkCssProvider* noExpander = [] {
      GtkCssProvider* css = gtk_css_provider_new();
      gtk_css_provider_load_from_data(css, "treeview { -GtkTreeView-expander-size: 0; }", -1, nullptr);
      return css;
    }();
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(view)), GTK_STYLE_PROVIDER(noExpander),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gint separator = 0;
    gtk_widget_style_get(GTK_WIDGET(view), "vertical-separator", &separator, nullptr);
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    for (GList* c = cells; c != nullptr; c = c->next) {
      GtkCellRenderer* cell = GTK_CELL_RENDERER(c->data);
      gint xpad = 0, ypad = 0;
      gtk_cell_renderer_get_padding(cell, &xpad, &ypad);
      gtk_cell_renderer_set_padding(cell, xpad, 0);
      gtk_cell_renderer_set_fixed_size(cell, -1, std::max(1, pixels - separator));
    }
    g_list_free(cells);
    gtk_tree_view_columns_autosize(view);
  }

  // Swaps the widget for a fresh one in the same state, in the same place in
  // the tab order, with the focus when the old one had it.
  void Renew() {
    auto* old = static_cast<wxTextCtrl*>(widget_);
    auto* fresh = static_cast<wxTextCtrl*>(renew_());
    fresh->SetFont(old->GetFont());
    fresh->SetSize(old->GetRect());
    fresh->SetEditable(old->IsEditable());
    fresh->Enable(old->IsThisEnabled());
    fresh->Show(old->IsShown());
    fresh->MoveAfterInTabOrder(old);
    if (wxWindow::FindFocus() == old) fresh->SetFocus();
    widget_ = fresh;
    // Gone once the running event is over (it may be one of the old widget's).
    old->Hide();
    wxTheApp->ScheduleForDestruction(old);
  }

  TControl& control_;
  wxWindow* widget_;
  std::function<wxWindow*()> renew_;
  std::function<LineViewWidget*()> makeView_;
  LineViewWidget* view_ = nullptr;
  bool inView_ = false;
  bool visible_ = true;
};

// Input that waits until the toolkit has handled what it queued before (the
// focus change that a press queued before the press's click), run in order.
// It runs from a timer, at the rank of input, not in the toolkit's idle time
// as CallAfter would: the text view lays a big memo's text out in the
// background at a higher rank than idle time, which would hold a click back
// for as long as that takes (tens of seconds for tens of megabytes).
class DeferredInput : public wxTimer {
 public:
  void Add(std::function<void()> action) {
    actions_.push_back(std::move(action));
    if (!IsRunning()) StartOnce(0);
  }
  void Notify() override {
    while (!actions_.empty()) {
      std::function<void()> action = std::move(actions_.front());
      actions_.pop_front();
      action();
    }
  }

 private:
  std::deque<std::function<void()>> actions_;
};

// ---- the picture control -------------------------------------------------------

using Clock = std::chrono::steady_clock;

TShiftState ShiftOf(const wxKeyboardState& state) {
  return TShiftState{state.ShiftDown(), state.ControlDown(), state.AltDown()};
}

// The key a paint box is told about for a key code, or 0 for a key it
// leaves to the window (Tab moves the focus on).
int KeyOf(int code) {
  switch (code) {
    case WXK_ESCAPE: return vkEscape;
    case WXK_HOME:
    case WXK_NUMPAD_HOME: return vkHome;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: return vkLeft;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: return vkRight;
    case WXK_UP:
    case WXK_NUMPAD_UP: return vkUp;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: return vkDown;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: return vkPageUp;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: return vkPageDown;
    case WXK_NUMPAD_ADD: return '+';
    case WXK_NUMPAD_SUBTRACT: return '-';
    default: break;
  }
  if (code >= ' ' && code < 0x7F) return std::toupper(code);
  return 0;
}

// A paint box: draws the box's Picture (what it leaves uncovered in its
// background colour) or its Message centred, asking the input layer first
// for the picture, and reports the pointer, the wheel, the keys and its size.
class PictureWidget : public wxWindow {
 public:
  PictureWidget(wxWindow* parent, TPaintBox& box, gui_input::FormInput& input)
      : wxWindow(parent, wxID_ANY, wxPoint(box.Left, box.Top), wxSize(box.Width, box.Height),
                 wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
        box_(box),
        input_(input) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PictureWidget::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      e.Skip();
      const wxSize size = GetClientSize();
      input_.PictureResized(box_, size.x, size.y);
    });
    const std::pair<wxEventTypeTag<wxMouseEvent>, TMouseButton> presses[] = {
        {wxEVT_LEFT_DOWN, mbLeft}, {wxEVT_RIGHT_DOWN, mbRight}, {wxEVT_MIDDLE_DOWN, mbMiddle}};
    for (const auto& [type, button] : presses) {
      Bind(type, [this, button = button](wxMouseEvent& e) {
        input_.PointerPressed(box_, button, ShiftOf(e), e.GetX(), e.GetY());
      });
    }
    const std::pair<wxEventTypeTag<wxMouseEvent>, TMouseButton> releases[] = {
        {wxEVT_LEFT_UP, mbLeft}, {wxEVT_RIGHT_UP, mbRight}, {wxEVT_MIDDLE_UP, mbMiddle}};
    for (const auto& [type, button] : releases) {
      Bind(type, [this, button = button](wxMouseEvent& e) {
        input_.PointerReleased(box_, button, ShiftOf(e), e.GetX(), e.GetY());
      });
    }
    // The toolkit reports the second press of a double click as this alone.
    const std::pair<wxEventTypeTag<wxMouseEvent>, TMouseButton> doubles[] = {
        {wxEVT_LEFT_DCLICK, mbLeft}, {wxEVT_RIGHT_DCLICK, mbRight}, {wxEVT_MIDDLE_DCLICK, mbMiddle}};
    for (const auto& [type, button] : doubles) {
      Bind(type, [this, button = button](wxMouseEvent& e) {
        input_.DoubleClicked(box_, button, ShiftOf(e), e.GetX(), e.GetY());
      });
    }
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { input_.PointerMoved(box_, ShiftOf(e), e.GetX(), e.GetY()); });
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
      if (e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || e.GetWheelDelta() <= 0) return;
      input_.WheelTurned(box_, e.GetWheelRotation() * 120 / e.GetWheelDelta(), ShiftOf(e), e.GetX(), e.GetY());
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { input_.PointerCaptureLost(box_); });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      const int key = KeyOf(e.GetKeyCode());
      if (key == 0) {
        e.Skip();
        return;
      }
      input_.KeyPressed(box_, key, ShiftOf(e));
    });
  }

  // A repaint was asked for; PaintAsked says so until the paint came.
  void Asked() { asked_ = true; }
  bool PaintAsked() const { return asked_; }
  // How long the last paint took, OnPaint and the drawing.
  Clock::duration LastPaint() const { return lastPaint_; }

 private:
  void OnPaint(wxPaintEvent&) {
    const Clock::time_point start = Clock::now();
    // A paint that came before the toolkit gave the widget its new size
    // covers only part of it: the rest is painted next.
    if (GetUpdateRegion().GetBox().Contains(wxRect(GetClientSize()))) asked_ = false;
    struct Timed {
      PictureWidget& widget;
      Clock::time_point start;
      ~Timed() { widget.lastPaint_ = Clock::now() - start; }
    } timed{*this, start};
    input_.Painting(box_);
    wxPaintDC dc(this);
    const wxSize area = GetClientSize();
    const wxColour background = GetBackgroundColour();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    if (!box_.Message.empty()) {
      dc.DrawRectangle(0, 0, area.x, area.y);
      const wxString text = FromGbk(box_.Message);
      dc.SetFont(GetFont());
      dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
      const wxSize extent = dc.GetMultiLineTextExtent(text);
      const gui_rules::Box at = gui_rules::PlaceText(taCenter, tlCenter, area.x, area.y, extent.x, extent.y);
      dc.DrawLabel(text, wxRect(at.left, at.top, at.width, at.height), wxALIGN_CENTER_HORIZONTAL);
      return;
    }
    TPicture& picture = box_.Picture;
    const double scale = GetContentScaleFactor();
    int shownWidth = 0, shownHeight = 0;
    if (picture.Width > 0 && picture.Height > 0 &&
        picture.Rgb.size() == std::size_t(picture.Width) * std::size_t(picture.Height) * 3) {
      // The image borrows the picture's bytes for the conversion.
      const wxImage image(picture.Width, picture.Height, picture.Rgb.data(), true);
      const wxBitmap bitmap(image, -1, scale);
      dc.DrawBitmap(bitmap, 0, 0);
      shownWidth = static_cast<int>(picture.Width / scale);
      shownHeight = static_cast<int>(picture.Height / scale);
    }
    if (shownWidth < area.x) dc.DrawRectangle(shownWidth, 0, area.x - shownWidth, area.y);
    if (shownHeight < area.y) dc.DrawRectangle(0, shownHeight, std::min(shownWidth, area.x), area.y - shownHeight);
  }

  TPaintBox& box_;
  gui_input::FormInput& input_;
  bool asked_ = false;
  Clock::duration lastPaint_{};
};

void Widget::Repaint() {
  static_cast<PictureWidget*>(widget_)->Asked();
  widget_->Refresh(false);
}

class FormWindow;
std::vector<FormWindow*> openWindows;

void SyncAll();

class FormWindow : public wxFrame, public gui_mirror::NativeForm, public gui_input::Toolkit {
 public:
  explicit FormWindow(TForm& form)
      : wxFrame(nullptr, wxID_ANY, FromGbk(form.Caption), wxPoint(form.Left, form.Top), wxDefaultSize,
                FrameStyle(form)),
        form_(form),
        mirror_(form, *this),
        input_(mirror_, *this, SyncAll) {
    form_.Peer = this;
    openWindows.push_back(this);
    panel_ = new wxPanel(this, wxID_ANY, wxPoint(0, 0), wxSize(form.ClientWidth, form.ClientHeight),
                         wxTAB_TRAVERSAL);
    ApplyColour(panel_, form.Color);
    panel_->SetFont(MakeFont(form.Font));
    panel_->Bind(wxEVT_PAINT, [](wxPaintEvent& e) {
      e.Skip();
      if (gui_wx::paintWatch) gui_wx::paintWatch();
    });
    SetClientSize(form.ClientWidth, form.ClientHeight);
    if (form.BorderStyle != bsSizeable) {
      // A fixed border: the client area keeps its designed size.
      SetMinSize(GetSize());
      SetMaxSize(GetSize());
    }
    KeepOnScreen();
    // Focusable controls first, in tab order (the toolkit tabs in creation
    // order), then the rest.
    for (TWinControl* control : form.TabOrderList()) CreateWidget(*control);
    for (const auto& component : form.Components()) {
      auto* control = dynamic_cast<TControl*>(component.get());
      if (control != nullptr && dynamic_cast<TWinControl*>(control) == nullptr) CreateWidget(*control);
    }
    // A sizeable frame's only child, the panel, fills its client area.
    panel_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      e.Skip();
      const wxSize client = panel_->GetClientSize();
      input_.Resized(client.x, client.y);
    });
    // The focus where the form starts it, not where GTK would put it when
    // the window maps (the widget nearest the top left, a label too).
    if (TWinControl* first = gui_rules::FocusOnActivation(form)) {
      if (Widget* w = WidgetOf(first)) w->Window()->SetFocus();
    }
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      if (e.CanVeto() && !input_.CloseRequested()) {
        e.Veto();
        return;
      }
      e.Skip();
      Detach();
    });
    Sync();
  }

  ~FormWindow() override { Detach(); }

  TForm& Form() { return form_; }
  wxPanel* Panel() { return panel_; }

  Widget* WidgetOf(const TControl* control) const { return static_cast<Widget*>(mirror_.NativeOf(control)); }

  // Copies the form's members to the widgets.
  void Sync() {
    if (!detached_) mirror_.Sync();
  }

  // ---- gui_mirror::NativeForm ----
  void SetCaption(const std::string& caption) override { SetTitle(FromGbk(caption)); }
  void SetEnabled(bool enabled) override { Enable(enabled); }
  bool MoveFocusTo(gui_mirror::NativeControl& control) override {
    wxWindow* widget = static_cast<Widget&>(control).Window();
    if (!widget->IsShownOnScreen()) return false;
    widget->SetFocus();
    return true;
  }

  // ---- gui_input::Toolkit ----
  void Defer(std::function<void()> action) override { deferred_.Add(std::move(action)); }
  void CapturePointer(TControl& control) override {
    if (Widget* w = WidgetOf(&control); w != nullptr && !w->Window()->HasCapture()) w->Window()->CaptureMouse();
  }
  void FreePointer(TControl& control) override {
    if (Widget* w = WidgetOf(&control); w != nullptr && w->Window()->HasCapture()) w->Window()->ReleaseMouse();
  }
  double PixelsPerUnit() const override { return GetContentScaleFactor(); }

  // No event of the window is input from now on, and it leaves the list of
  // windows; the main form's ends the program's loop.
  void Detach() {
    if (detached_) return;
    detached_ = true;
    input_.Detach();
    form_.Peer = nullptr;
    openWindows.erase(std::remove(openWindows.begin(), openWindows.end(), this), openWindows.end());
    // A window may not go while it holds the pointer.
    for (wxWindow* held = wxWindow::GetCapture(); held != nullptr && IsDescendant(held); held = wxWindow::GetCapture())
      held->ReleaseMouse();
    if (&form_ == Application->MainForm() && wxTheApp->IsMainLoopRunning()) wxTheApp->ExitMainLoop();
  }

 private:
  // A window asked for beside another (the preview beside its program)
  // stays on the screen it would leave.
  void KeepOnScreen() {
    const int display = wxDisplay::GetFromWindow(this);
    if (display == wxNOT_FOUND) return;
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    const wxRect r = GetRect();
    const gui_rules::Box placed = gui_rules::KeepInside({r.x, r.y, r.width, r.height},
                                                        {area.x, area.y, area.width, area.height});
    if (placed.left != r.x || placed.top != r.y) Move(placed.left, placed.top);
  }

  static long FrameStyle(const TForm& form) {
    const gui_rules::Frame frame = gui_rules::FrameOf(form);
    long style = wxCAPTION | wxCLIP_CHILDREN;
    if (frame.systemMenu) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if (frame.minimizeBox) style |= wxMINIMIZE_BOX;
    if (frame.maximizeBox) style |= wxMAXIMIZE_BOX;
    if (frame.resizable) style |= wxRESIZE_BORDER;
    return style;
  }

  // Each widget reports its native events to the input layer, which decides
  // what they do.
  void CreateWidget(TControl& control) {
    const wxPoint pos(control.Left, control.Top);
    const wxSize size(control.Width, control.Height);
    wxWindow* widget = nullptr;
    if (auto* button = dynamic_cast<TButton*>(&control)) {
      auto* w = new wxButton(panel_, wxID_ANY, wxString(), pos, size);
      w->Bind(wxEVT_BUTTON, [this, button](wxCommandEvent&) { input_.Clicked(*button); });
      widget = w;
    } else if (auto* box = dynamic_cast<TCheckBox*>(&control)) {
      auto* w = new wxCheckBox(panel_, wxID_ANY, wxString(), pos, size);
      w->Bind(wxEVT_CHECKBOX, [this, box, w](wxCommandEvent&) { input_.Toggled(*box, w->GetValue()); });
      widget = w;
    } else if (auto* edit = dynamic_cast<TEdit*>(&control)) {
      long style = edit->BorderStyle == bsNone ? wxBORDER_NONE : wxBORDER_DEFAULT;
      auto* w = new wxTextCtrl(panel_, wxID_ANY, wxString(), pos, size, style);
      w->Bind(wxEVT_TEXT, [this, edit, w](wxCommandEvent&) {
        input_.TextChanged(*edit, [w] { return w->GetValue().utf8_string(); });
      });
      widget = w;
    } else if (auto* memo = dynamic_cast<TMemo*>(&control)) {
      widget = MakeMemo(*memo, pos, size);
    } else if (auto* list = dynamic_cast<TListBox*>(&control)) {
      auto* w = new wxListBox(panel_, wxID_ANY, pos, size, 0, nullptr, wxLB_SINGLE);
      w->Bind(wxEVT_LISTBOX, [this, list](wxCommandEvent& e) { input_.SelectionChanged(*list, e.GetInt()); });
      w->Bind(wxEVT_LEFT_DOWN, [this, list, w](wxMouseEvent& e) {
        e.Skip();
        input_.ListPressed(*list, w->HitTest(e.GetPosition()));
      });
      w->Bind(wxEVT_LEFT_DCLICK, [this, list, w](wxMouseEvent& e) {
        e.Skip();
        input_.ListDoubleClicked(*list, w->HitTest(e.GetPosition()));
      });
      widget = w;
    } else if (auto* picture = dynamic_cast<TPaintBox*>(&control)) {
      widget = new PictureWidget(panel_, *picture, input_);
    } else if (auto* label = dynamic_cast<TLabel*>(&control)) {
      widget = new LabelWidget(panel_, *label);
    }
    if (widget == nullptr) return;
    AttachWidget(control, widget);
    std::function<wxWindow*()> renew;
    std::function<LineViewWidget*()> makeView;
    if (auto* memo = dynamic_cast<TMemo*>(&control)) {
      renew = [this, memo] {
        wxWindow* fresh = MakeMemo(*memo, wxDefaultPosition, wxDefaultSize);
        AttachWidget(*memo, fresh);
        return fresh;
      };
      makeView = [this, memo] {
        auto* view = new LineViewWidget(panel_);
        AttachWidget(*memo, view);
        return view;
      };
    }
    widgets_.push_back(std::make_unique<Widget>(control, widget, std::move(renew), std::move(makeView)));
    mirror_.Add(control, *widgets_.back());
  }

  wxTextCtrl* MakeMemo(TMemo& memo, const wxPoint& pos, const wxSize& size) {
    long style = wxTE_MULTILINE | (memo.WordWrap ? wxTE_WORDWRAP : wxTE_DONTWRAP);
    if (memo.ScrollBars == ssVertical || memo.ScrollBars == ssBoth) style |= wxVSCROLL | wxTE_RICH2;
    if (memo.ScrollBars == ssHorizontal || memo.ScrollBars == ssBoth) style |= wxHSCROLL;
    auto* w = new wxTextCtrl(panel_, wxID_ANY, wxString(), pos, size, style);
    w->Bind(wxEVT_TEXT, [this, memo = &memo, w](wxCommandEvent&) {
      const auto shown = [w] { return w->GetValue().utf8_string(); };
      input_.MemoChanged(*memo, shown, "\n");
    });
    return w;
  }

  // What every control's widget gets when it is made (a renewed memo's
  // too): its colour, and its focus events reported.
  void AttachWidget(TControl& control, wxWindow* widget) {
    if (!ApplyColour(widget, control.Color) &&
        (dynamic_cast<TLabel*>(&control) != nullptr || dynamic_cast<TPaintBox*>(&control) != nullptr)) {
      widget->SetBackgroundColour(panel_->GetBackgroundColour());
    }
    if (auto* focusable = dynamic_cast<TWinControl*>(&control)) {
      widget->Bind(wxEVT_SET_FOCUS, [this, focusable](wxFocusEvent& e) {
        e.Skip();
        input_.FocusArrived(*focusable, {wxGetMouseState().LeftIsDown(), false});
      });
    }
  }

  TForm& form_;
  gui_mirror::FormMirror mirror_;
  gui_input::FormInput input_;
  std::vector<std::unique_ptr<Widget>> widgets_;
  wxPanel* panel_ = nullptr;
  bool detached_ = false;
  DeferredInput deferred_;
};

void SyncAll() {
  const std::vector<FormWindow*> windows = openWindows;
  for (FormWindow* w : windows) w->Sync();
}

FormWindow* WindowOf(const TForm& form) { return static_cast<FormWindow*>(form.Peer); }

// The window goes with its widgets at once, before its form: the frame
// itself once its events are over.
void DestroyWindow(FormWindow& window) {
  window.Detach();
  window.Hide();
  window.DestroyChildren();
  window.Destroy();
}

// Application->Repaint, from inside a handler: the forms' changes go to their
// windows and each window is painted anew at once, all of it (a dialog that
// just closed may have left its picture on it). No event is handled, so no
// input either.
void RepaintWindows() {
  SyncAll();
  for (FormWindow* w : openWindows) {
    w->Refresh();
    w->Update();
  }
}

// The window that owns the dialogs and message boxes (gui_input::DialogOwner).
wxWindow* DialogOwner() {
  std::vector<const TForm*> shown;
  for (FormWindow* w : openWindows) {
    if (w->IsShown()) shown.push_back(&w->Form());
  }
  const TForm* owner = gui_input::DialogOwner(shown);
  return owner == nullptr ? nullptr : WindowOf(*owner);
}

// ---- dialogs and message boxes ---------------------------------------------------

bool toolkitRunning = false;

class NativeHost : public gui_rules::BackendHost {
 protected:
  bool ToolkitRunning() const override { return toolkitRunning; }
  void SyncForms() override { SyncAll(); }

  bool ExecuteNativeDialog(TOpenDialog& dialog) override {
    if (dialog.IsFolderDialog()) return ExecuteFolderDialog(dialog);
    long style = dialog.IsSaveDialog() ? wxFD_SAVE : wxFD_OPEN;
    if (dialog.Options.Contains(ofFileMustExist) && !dialog.IsSaveDialog()) style |= wxFD_FILE_MUST_EXIST;
    if (dialog.Options.Contains(ofOverwritePrompt) && dialog.IsSaveDialog()) style |= wxFD_OVERWRITE_PROMPT;
    const gui_rules::DialogStart start = gui_rules::StartOf(dialog);
    const wxString title = dialog.Title.empty() ? wxString(wxFileSelectorPromptStr) : FromGbk(dialog.Title);
    wxFileDialog native(DialogOwner(), title, FromNative(start.folder), FromNative(start.name),
                        wxString::FromUTF8(gui_wx::WildcardFromFilter(GbkToUtf8(dialog.Filter))), style);
    if (dialog.FilterIndex > 0) native.SetFilterIndex(dialog.FilterIndex - 1);
    // Setting the filter gives a save dialog's name the filter's extension
    // where wx sees none, and it sees none in a name that starts with its
    // only dot: ".obj" would show as ".obj.obj". The name goes back as
    // proposed.
    if (dialog.IsSaveDialog()) native.SetFilename(FromNative(start.name));
    if (native.ShowModal() != wxID_OK) return false;
    dialog.FileName = WithDefaultExt(ToNative(native.GetPath()), dialog.DefaultExt);
    dialog.FilterIndex = native.GetFilterIndex() + 1;
    return true;
  }

  static bool ExecuteFolderDialog(TOpenDialog& dialog) {
    const wxString title = dialog.Title.empty() ? wxString(wxDirSelectorPromptStr) : FromGbk(dialog.Title);
    wxDirDialog native(DialogOwner(), title, FromNative(gui_rules::StartOf(dialog).folder),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (native.ShowModal() != wxID_OK) return false;
    dialog.FileName = ToNative(native.GetPath());
    return true;
  }

  void ShowNativeMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) override {
    gui_wx::ShowMessageBox(text, kind, caption);
  }

  // Within a handler: the events are handled when it returns.
  void ShowNativeForm(TForm& form) override {
    FormWindow* window = WindowOf(form);
    if (window == nullptr) window = new FormWindow(form);
    window->Show();
    window->Raise();
  }
  void HideNativeForm(TForm& form) override { WindowOf(form)->Hide(); }
  void DestroyNativeForm(TForm& form) override { DestroyWindow(*WindowOf(form)); }
};

NativeHost nativeHost;

}  // namespace

// ---- the application ---------------------------------------------------------------

void TApplication::Initialize() {
  SetGuiHost(&nativeHost);
  if (!gui_wx::StartToolkit()) throw Exception(gui_msg::kCannotOpenDisplay);
}

void TApplication::Run() {
  if (!gui_wx::StartToolkit()) throw Exception(gui_msg::kCannotOpenDisplay);
  TForm* main = MainForm();
  if (main != nullptr) {
    gui_wx::ShowForm(*main);
    wxTheApp->SetExitOnFrameDelete(true);
    wxTheApp->OnRun();
  }
  DestroyForms();
  gui_wx::StopToolkit();
}

namespace gui_wx {

bool StartToolkit() {
  if (toolkitRunning) return true;
  // The program's own name as the toolkit's argv[0]: GTK names the windows'
  // class after it, so the task bar keeps each program's windows apart.
  static int argc = 1;
  static std::string program = [] {
    std::error_code error;
    return gui_rules::ApplicationName(std::filesystem::read_symlink("/proc/self/exe", error).string());
  }();
  static char* argv[] = {program.data(), nullptr};
  wxApp::SetInstance(new MeshApp);
  if (!wxEntryStart(argc, argv)) return false;
  if (!wxTheApp->CallOnInit()) {
    wxEntryCleanup();
    return false;
  }
  toolkitRunning = true;
  Application->OnRepaint = RepaintWindows;
  return true;
}

void StopToolkit() {
  if (!toolkitRunning) return;
  toolkitRunning = false;
  Application->OnRepaint = nullptr;
  wxTheApp->OnExit();
  wxEntryCleanup();
}

void ShowForm(TForm& form) {
  FormWindow* window = WindowOf(form);
  if (window == nullptr) window = new FormWindow(form);
  window->Show();
  window->Raise();
  ProcessEvents();
  // The events may have closed the window (a quick Alt+F4), which deleted it.
  if (FormWindow* shown = WindowOf(form)) shown->Sync();
}

void CloseForm(TForm& form) {
  if (FormWindow* window = WindowOf(form)) {
    DestroyWindow(*window);
    ProcessEvents();
  }
}

void ProcessEvents() {
  if (!toolkitRunning) return;
  // A few rounds: handling deferred input can queue more.
  for (int round = 0; round < 4; ++round) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
  wxTheApp->ProcessPendingEvents();
}

void SyncWindows() { SyncAll(); }

wxFrame* FrameOf(const TForm& form) { return WindowOf(form); }

wxWindow* ClientAreaOf(const TForm& form) {
  FormWindow* w = WindowOf(form);
  return w == nullptr ? nullptr : w->Panel();
}

std::string ChineseFallbackFace() { return gui_rules::ChineseFallbackFace(Faces()); }

TGuiHost& Host() { return nativeHost; }

// The toolkit's own font, bold as title bars draw it.
int CaptionWidth(const wxString& caption) {
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
  return dc.GetTextExtent(caption).x;
}

void ShowMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) {
  const wxString title = FromGbk(caption);
  wxDialog box(DialogOwner(), wxID_ANY, title);
  auto* message = new wxBoxSizer(wxHORIZONTAL);
  // The error icon comes from the icon theme (adwaita-icon-theme); the
  // other boxes ("OK", "ok") show their text alone.
  if (kind == TMessageKind::Error) {
    message->Add(new wxStaticBitmap(&box, wxID_ANY, wxArtProvider::GetBitmap(wxART_ERROR, wxART_MESSAGE_BOX)), 0,
                 wxALL | wxALIGN_CENTER_VERTICAL, 12);
  }
  message->Add(new wxStaticText(&box, wxID_ANY, wxControl::EscapeMnemonics(FromGbk(text))), 1,
               wxALL | wxALIGN_CENTER_VERTICAL, 12);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(message, 1, wxEXPAND);
  // The button in the middle, as the system's message boxes have it, also
  // once the box is widened for its caption (the toolkit's own button row
  // would put it at the right).
  auto* ok = new wxButton(&box, wxID_OK);
  ok->SetDefault();
  column->Add(ok, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  box.SetSizerAndFit(column);
  box.SetSize(gui_rules::MessageBoxWidth(box.GetSize().x, CaptionWidth(title)), box.GetSize().y);
  box.CentreOnParent();
  box.ShowModal();
}

wxWindow* WidgetOf(const TControl& control) {
  if (control.Owner() == nullptr) return nullptr;
  FormWindow* w = WindowOf(*control.Owner());
  Widget* widget = w == nullptr ? nullptr : w->WidgetOf(&control);
  return widget == nullptr ? nullptr : widget->Window();
}

bool PaintAsked(const TPaintBox& box) {
  const auto* w = dynamic_cast<const PictureWidget*>(WidgetOf(box));
  return w != nullptr && w->PaintAsked();
}

double LastPaintSeconds(const TPaintBox& box) {
  const auto* w = dynamic_cast<const PictureWidget*>(WidgetOf(box));
  return w == nullptr ? 0 : std::chrono::duration<double>(w->LastPaint()).count();
}

// ---- the label: text placed both ways in a fixed area ---------------------------

LabelWidget::LabelWidget(wxWindow* parent, const TLabel& label)
    : wxWindow(parent, wxID_ANY, wxPoint(label.Left, label.Top), wxSize(label.Width, label.Height),
               wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      label_(label) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &LabelWidget::OnPaint, this);
}

void LabelWidget::SetText(const wxString& text) {
  text_ = text;
  Refresh();
}

void LabelWidget::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  const wxSize area = GetClientSize();
  const wxSize text = dc.GetMultiLineTextExtent(text_);
  const gui_rules::Box box = gui_rules::PlaceText(label_.Alignment, label_.Layout, area.x, area.y, text.x, text.y);
  // The lines of a text of several lines line up as the label aligns.
  int lines = wxALIGN_LEFT;
  if (label_.Alignment == taCenter) lines = wxALIGN_CENTER_HORIZONTAL;
  if (label_.Alignment == taRightJustify) lines = wxALIGN_RIGHT;
  dc.DrawLabel(text_, wxNullBitmap, wxRect(box.left, box.top, box.width, box.height), lines, -1, &drawn_);
}

// ---- a big memo's view -------------------------------------------------------------

std::function<void()> paintWatch;

namespace {

std::wstring DecodeLine(const std::string& gbk) { return FromGbk(gbk).ToStdWstring(); }

// The width of each prefix of a line as dc draws it.
std::vector<int> PrefixWidths(wxDC& dc, const wxString& line) {
  wxArrayInt widths;
  if (line.empty() || !dc.GetPartialTextExtents(line, widths)) return {};
  return std::vector<int>(widths.begin(), widths.end());
}

}  // namespace

LineViewWidget::LineViewWidget(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxALWAYS_SHOW_SB | wxBORDER_THEME | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      view_(DecodeLine) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &LineViewWidget::OnPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    Refit();
  });
  for (const auto type :
       {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
        wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
    Bind(type, &LineViewWidget::OnScroll, this);
  }
  // A quick second press comes as a double click alone: a press all the same.
  for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK}) {
    Bind(type, [this](wxMouseEvent& e) {
      SetFocus();
      if (!HasCapture()) CaptureMouse();
      view_.Press(PlaceAt(e.GetPosition()), e.ShiftDown());
      Refresh(false);
    });
  }
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    if (!HasCapture() || !e.LeftIsDown()) return;
    view_.DragTo(PlaceAt(e.GetPosition()));
    Moved();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
    if (HasCapture()) ReleaseMouse();
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
    if (e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || e.GetWheelDelta() <= 0) return;
    if (view_.ScrollBy(gui_lines::WheelLines(e.GetWheelRotation() * 120 / e.GetWheelDelta()))) Moved();
  });
  Bind(wxEVT_KEY_DOWN, &LineViewWidget::OnKey, this);
}

void LineViewWidget::ShowLines(const std::vector<std::string>& lines) {
  view_.Show(lines);
  Refit();
  Refresh(false);
}

bool LineViewWidget::SetFont(const wxFont& font) {
  const bool changed = wxWindow::SetFont(font);
  Refit();
  return changed;
}

int LineViewWidget::LineHeight() const { return std::max(1, GetCharHeight()); }

void LineViewWidget::Refit() {
  view_.FitRows(GetClientSize().y, LineHeight());
  SetScrollbar(wxVERTICAL, view_.Top(), view_.Rows(), std::max(view_.LineCount(), view_.Rows()));
}

void LineViewWidget::Moved() {
  SetScrollPos(wxVERTICAL, view_.Top());
  Refresh(false);
}

gui_lines::Place LineViewWidget::PlaceAt(const wxPoint& at) {
  const int line = view_.LineAt(at.y, LineHeight());
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  return {line, gui_lines::ColumnAt(PrefixWidths(dc, wxString(view_.Line(line))), at.x - gui_lines::kMargin)};
}

void LineViewWidget::OnScroll(wxScrollWinEvent& e) {
  const wxEventType type = e.GetEventType();
  int top = view_.Top();
  if (type == wxEVT_SCROLLWIN_TOP) top = 0;
  else if (type == wxEVT_SCROLLWIN_BOTTOM) top = view_.MaxTop();
  else if (type == wxEVT_SCROLLWIN_LINEUP) top -= 1;
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) top += 1;
  else if (type == wxEVT_SCROLLWIN_PAGEUP) top -= view_.Rows();
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) top += view_.Rows();
  else top = e.GetPosition();
  view_.ScrollTo(top);
  Moved();
}

void LineViewWidget::OnKey(wxKeyEvent& e) {
  const int key = KeyOf(e.GetKeyCode());
  switch (key == 0 ? gui_lines::KeyDone::Nothing : view_.KeyPressed(key, ShiftOf(e))) {
    case gui_lines::KeyDone::Nothing: e.Skip(); return;
    case gui_lines::KeyDone::Scrolled: Moved(); return;
    case gui_lines::KeyDone::Selected: Refresh(false); return;
    case gui_lines::KeyDone::Copy:
      if (view_.HasSelection() && wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(wxString(view_.SelectedText(L"\n"))));
        wxTheClipboard->Close();
      }
      return;
  }
}

void LineViewWidget::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  dc.SetFont(GetFont());
  const wxColour text = IsThisEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)
                                        : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  const wxColour marked = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  const int height = LineHeight();
  const wxSize area = GetClientSize();
  // The rows on show and the one cut by the bottom edge.
  for (int row = 0; row <= view_.Rows(); ++row) {
    const int index = view_.Top() + row;
    if (index >= view_.LineCount()) break;
    const wxString line(view_.Line(index));
    const int y = gui_lines::kMargin + row * height;
    dc.SetTextForeground(text);
    dc.DrawText(line, gui_lines::kMargin, y);
    const gui_lines::LineView::Band band = view_.SelectedBand(index, PrefixWidths(dc, line), dc.GetTextExtent(" ").x);
    if (band.left == band.right) continue;
    wxDCClipper clip(dc, wxRect(band.left, y, std::max(0, std::min(band.right, area.x) - band.left), height));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(band.left, y, band.right - band.left, height);
    dc.SetTextForeground(marked);
    dc.DrawText(line, gui_lines::kMargin, y);
  }
  if (paintWatch) paintWatch();
}

// ---- pure helpers -------------------------------------------------------------------

std::string WildcardFromFilter(std::string_view filter) {
  const std::vector<gui_rules::FilterPair> pairs = gui_rules::FilterPairs(filter);
  if (pairs.empty()) return "*";
  std::string out;
  for (const gui_rules::FilterPair& pair : pairs) {
    if (!out.empty()) out += '|';
    out += pair.description;
    out += '|';
    // Each pattern as given (the dialog takes the extension it adds from the
    // first one) and, where the toolkit matches case-sensitively and the
    // pattern holds letters, a twin that matches either case.
    std::string patterns;
    for (const std::string& pattern : pair.patterns) {
      if (!patterns.empty()) patterns += ';';
      patterns += pattern;
#ifdef __WXGTK__
      std::string folded;
      bool letters = false;
      for (char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalpha(u)) {
          letters = true;
          folded += '[';
          folded += static_cast<char>(std::tolower(u));
          folded += static_cast<char>(std::toupper(u));
          folded += ']';
        } else {
          folded += c;
        }
      }
      if (letters) {
        patterns += ';';
        patterns += folded;
      }
#endif
    }
    out += patterns;
  }
  return out;
}

}  // namespace gui_wx
