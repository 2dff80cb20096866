// The Win32 backend: a form becomes a top-level window of the program's own
// window class, and each control one of the standard Windows controls
// (BUTTON, auto check box, owner-drawn STATIC for labels, EDIT, multi-line
// EDIT for the memo, LISTBOX), or, for a paint box, a child window of the
// program's own picture class. The form's members are the truth; the shared
// mirror (mirror.h) sends what changed to the controls after every event and
// before every modal box, and each native event goes to the shared input
// layer (native_input.h), which turns it into the form's input as every
// backend does. What it decides like every backend (filters, frames, faces,
// the host's order) is in backend_rules.h; this file only speaks Win32.
//
// Every call takes UTF-16: texts come from the forms' GBK through the
// platform's codec, paths from their native encoding (UTF-8). The windows are
// laid out at the screen's density (the manifest declares the programs
// per-monitor aware): designed pixels and font heights times DPI/96.
//
// Nobody here runs a real Windows: the backend keeps to documented Win32
// behaviour, and its tests run under wine.
#include "platform/gui/windows_internal.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shobjidl.h>  // IFileDialog, for folders
#include <windowsx.h>  // GET_X_LPARAM, GET_Y_LPARAM

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/exceptions.h"
#include "platform/gui/backend_rules.h"
#include "platform/gui/line_view.h"
#include "platform/gui/mirror.h"
#include "platform/gui/native_input.h"
#include "platform/text_codec.h"

namespace gui_windows {

// ---- texts --------------------------------------------------------------------

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace gui_windows

using gui_windows::Narrow;
using gui_windows::Widen;
using gui_windows::WindowText;

namespace {

std::wstring FromGbk(const std::string& gbk) { return Widen(GbkToUtf8(gbk)); }
std::wstring FromNative(const std::string& path) { return Widen(NativeToUtf8(path)); }
std::string ToNative(std::wstring_view text) { return Utf8ToNative(Narrow(text)); }

// ---- the screen's density -------------------------------------------------------

// Calls of Windows 10 1607 and later, looked up so that the programs still
// start on older systems (which then lay out at the system's density).
template <class Function>
Function User32Function(const char* name) {
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
  // Through the generic function type, which converts to any other.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

int DpiOf(HWND hwnd) {
  static const auto getDpiForWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (getDpiForWindow != nullptr && hwnd != nullptr) return static_cast<int>(getDpiForWindow(hwnd));
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The outer size of a window whose client area is clientWidth x clientHeight.
SIZE FrameSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
  static const auto adjustForDpi =
      User32Function<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  RECT r{0, 0, clientWidth, clientHeight};
  if (adjustForDpi != nullptr) {
    adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi));
  } else {
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
  }
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// ---- fonts and colours ------------------------------------------------------------

constexpr std::size_t FACE_CHARACTERS = LF_FACESIZE - 1;

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}

// Whether a face of this name is installed with the character set (any when
// DEFAULT_CHARSET).
bool FaceHas(const std::string& face, BYTE charset) {
  static std::map<std::pair<std::string, BYTE>, bool> known;
  const auto key = std::make_pair(face, charset);
  if (auto at = known.find(key); at != known.end()) return at->second;
  const std::wstring name = Widen(face);
  bool found = false;
  if (!name.empty() && name.size() <= FACE_CHARACTERS) {
    LOGFONTW wanted{};
    wanted.lfCharSet = charset;
    name.copy(wanted.lfFaceName, FACE_CHARACTERS);
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
  }
  known.emplace(key, found);
  return found;
}

// GDI draws every character with the face selected, borrowing no glyphs
// (wine never does; Windows links some faces to Chinese ones, not all).
const gui_rules::FaceQueries& Faces() {
  static const gui_rules::FaceQueries faces{
      [](const std::string& face) { return FaceHas(face, DEFAULT_CHARSET); }, false,
      [](const std::string& face) { return FaceHas(face, GB2312_CHARSET); }};
  return faces;
}

BYTE CharsetOf(TFontCharset charset) {
  switch (charset) {
    case fcAnsi: return ANSI_CHARSET;
    case fcGB2312: return GB2312_CHARSET;
    case fcDefault: break;
  }
  return DEFAULT_CHARSET;
}

std::map<std::tuple<std::string, int, int>, HFONT> fonts;

// The font for a TFont whose Height is already at the window's density. A
// negative height is the character height, a positive one the cell height:
// CreateFontW takes both as the component library gives them.
HFONT MakeFont(const TFont& font) {
  const auto key = std::make_tuple(font.Name, font.Height, static_cast<int>(font.Charset));
  if (auto at = fonts.find(key); at != fonts.end()) return at->second;
  const std::string named = GbkToUtf8(font.Name);
  const std::string chosen = gui_rules::ChooseFace(font, Faces());
  // A face chosen in place of the named one is asked for by name alone: the
  // mapper weighs the character set above the name.
  const BYTE charset = chosen.empty() || chosen == named ? CharsetOf(font.Charset) : BYTE{DEFAULT_CHARSET};
  const std::wstring face = Widen(chosen.empty() ? named : chosen).substr(0, FACE_CHARACTERS);
  HFONT made = CreateFontW(font.Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  fonts.emplace(key, made);
  return made;
}

// The system colour of a TColor; -1 for clDefault.
int ColourIndex(TColor colour) {
  switch (colour) {
    case clBtnFace: return COLOR_BTNFACE;
    case clWindow: return COLOR_WINDOW;
    case clWindowText: return COLOR_WINDOWTEXT;
    case clDefault: break;
  }
  return -1;
}

// ---- the window of one form ---------------------------------------------------------

// Runs the first action of the window's deferred input.
constexpr UINT WM_DEFERRED_INPUT = WM_APP + 1;
// Destroys the control window in wParam, which a fresh one replaced.
constexpr UINT WM_DESTROY_REPLACED = WM_APP + 2;
// Control ids start above IDOK and IDCANCEL, which the dialog keys send.
constexpr int FIRST_CONTROL_ID = 100;

bool toolkitRunning = false;
std::wstring windowClass;
std::wstring pictureClass;  // the paint boxes' windows
std::wstring linesClass;    // the views of big memos

class FormWindow;
std::vector<FormWindow*> openWindows;
FormWindow* loopWindow = nullptr;  // the main form's, while Run's loop runs

void SyncAll();

// A native control as the mirror sees it, and the input it reports.
class Widget : public gui_mirror::NativeControl {
 public:
  Widget(FormWindow& window, TControl& control, HWND hwnd) : window_(window), control_(control), hwnd_(hwnd) {}
  // The window on show: a big memo's view in place of its EDIT.
  HWND Handle() const { return inView_ ? view_ : hwnd_; }
  // A memo shown through its view: the view; nullptr otherwise.
  const gui_lines::LineView* ShownLines() const { return inView_ ? lines_.get() : nullptr; }
  TControl& Model() const { return control_; }
  const RECT& DrawnText() const { return drawnText_; }

  void SetFont(const TFont& font) override {
    font_ = MakeFont(font);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    if (view_ != nullptr) FitView();
  }
  void SetPlace(const gui_mirror::Rect& r) override {
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (view_ != nullptr) SetWindowPos(view_, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void SetEnabled(bool enabled) override {
    EnableWindow(hwnd_, enabled);
    if (view_ != nullptr) EnableWindow(view_, enabled);
    if (IsLabel()) InvalidateRect(hwnd_, nullptr, TRUE);
  }
  void SetVisible(bool visible) override {
    visible_ = visible;
    ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE);
  }
  void SetCaption(const std::string& caption) override {
    SetWindowTextW(hwnd_, FromGbk(caption).c_str());
    if (IsLabel()) InvalidateRect(hwnd_, nullptr, TRUE);
  }
  void SetChecked(bool checked) override {
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void SetText(const std::string& text) override {
    const auto& edit = static_cast<const TEdit&>(control_);
    const std::wstring shown = edit.TextIsPath ? FromNative(text) : FromGbk(text);
    SetWindowTextW(hwnd_, shown.c_str());
    if (gui_rules::ShowsTextEnd(edit)) {
      // The caret at the end, scrolled into view: the box shows the text's end.
      SendMessageW(hwnd_, EM_SETSEL, shown.size(), static_cast<LPARAM>(shown.size()));
      SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
    }
  }
  void SetReadOnly(bool readOnly) override { SendMessageW(hwnd_, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0); }
  void SetLines(const std::vector<std::string>& lines) override {
    if (dynamic_cast<const TListBox*>(&control_) != nullptr) {
      FillList(lines);
      return;
    }
    if (gui_lines::ShowsInView(lines)) {
      ShowInView(lines);
      return;
    }
    if (inView_) LeaveView();
    const std::wstring text = gui_rules::MemoText(lines, L"\r\n", FromGbk);
    if (gui_rules::RenewsMemo(GetWindowTextLengthW(hwnd_))) Renew();
    // One message for the whole text, drawn once when it is in.
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    SetWindowTextW(hwnd_, text.c_str());
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  void SetSelection(int index) override { SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0); }
  // Every row of a list box without owner drawing takes this height (a
  // new font sets it back to the font's).
  void SetItemHeight(int pixels) override {
    SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, MAKELPARAM(std::clamp(pixels, 1, 255), 0));
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  // Painted when the system next paints the window (it merges the requests).
  void Repaint() override {
    paintAsked_ = true;
    InvalidateRect(hwnd_, nullptr, FALSE);
  }
  gui_mirror::Extent MeasureCaption(const std::string& caption) override {
    const std::wstring text = FromGbk(caption);
    HDC dc = GetDC(hwnd_);
    HGDIOBJ before = SelectObject(dc, font_);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_EXPANDTABS);
    SelectObject(dc, before);
    ReleaseDC(hwnd_, dc);
    return {r.right - r.left, r.bottom - r.top};
  }

  // A notification the control sent its window (WM_COMMAND).
  void Command(WORD code);
  // The control took the keyboard focus (WM_SETFOCUS, seen through the
  // subclass that AttachWidget installs).
  void FocusArrived();
  // The left button went down on the control at `at` (client coordinates,
  // as WM_LBUTTONDOWN and WM_LBUTTONDBLCLK have them), before the control
  // itself handles it; secondOfDouble for the second press of a double click.
  void LeftButtonDown(LPARAM at, bool secondOfDouble);
  // Paints a label (WM_DRAWITEM): its text placed by its alignment and layout.
  void Draw(const DRAWITEMSTRUCT& item, HBRUSH background);
  // A message to a paint box's window (PictureWindowProc).
  LRESULT PictureMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // A message to a big memo's view (LinesWindowProc).
  LRESULT LinesMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // A paint box's window: whether a repaint was asked of it and has not
  // come yet, and how long its last paint took (OnPaint and the drawing).
  bool PaintAsked() const { return paintAsked_; }
  std::chrono::steady_clock::duration LastPaint() const { return lastPaint_; }

 private:
  // Draws the paint box's Picture (what it leaves uncovered in background)
  // or its Message centred.
  void DrawPicture(HDC dc, HBRUSH background);
  bool IsLabel() const { return dynamic_cast<const TLabel*>(&control_) != nullptr; }
  void Renew();
  // A big memo: its view shows the lines, made the first time in the EDIT's
  // place and state; the EDIT stands hidden and empty meanwhile.
  void ShowInView(const std::vector<std::string>& lines);
  void LeaveView();
  // The view's rows and scroll bar after a change of size, font or lines.
  void FitView();
  int LineHeight() const;
  // The width of each prefix of a line as the view draws it (tabs expanded).
  std::vector<int> PrefixWidths(HDC dc, const std::wstring& line) const;
  gui_lines::Place PlaceAt(int x, int y) const;
  void PaintView(HDC dc);
  void CopySelection() const;
  void FillList(const std::vector<std::string>& items);

  FormWindow& window_;
  TControl& control_;
  HWND hwnd_;
  HFONT font_ = nullptr;
  RECT drawnText_{0, 0, 0, 0};
  bool paintAsked_ = false;
  std::chrono::steady_clock::duration lastPaint_{};
  std::vector<std::uint8_t> dib_;  // the picture in the device's row order, kept for the next
  std::unique_ptr<gui_lines::LineView> lines_;
  HWND view_ = nullptr;
  bool inView_ = false;
  bool visible_ = true;
};

LRESULT CALLBACK LinesWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<Widget*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (c == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return c->LinesMessage(message, wParam, lParam);
}

LRESULT CALLBACK PictureWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<Widget*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (c == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return c->PictureMessage(message, wParam, lParam);
}

LRESULT CALLBACK FormWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class FormWindow : public gui_mirror::NativeForm, public gui_input::Toolkit {
 public:
  explicit FormWindow(TForm& form) : form_(form), mirror_(form, *this), input_(mirror_, *this, SyncAll) {
    const gui_rules::Frame frame = gui_rules::FrameOf(form);
    style_ = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (frame.systemMenu) style_ |= WS_SYSMENU;
    if (frame.minimizeBox) style_ |= WS_MINIMIZEBOX;
    if (frame.maximizeBox) style_ |= WS_MAXIMIZEBOX;
    if (frame.resizable) style_ |= WS_THICKFRAME;
    // Tab and the arrow keys move between the controls (IsDialogMessageW).
    exStyle_ = WS_EX_CONTROLPARENT;
    if (frame.dialog) exStyle_ |= WS_EX_DLGMODALFRAME;
    // No window without a desktop to put it on (a session with no display):
    // said as for a display that cannot be opened, not left to crash later.
    // (A window that failed after WM_NCCREATE is destroyed without deleting
    // this object, which the throw leaves to the caller's new.)
    if (CreateWindowExW(exStyle_, windowClass.c_str(), FromGbk(form.Caption).c_str(), style_, form.Left, form.Top,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this) == nullptr) {
      throw Exception(gui_msg::kCannotOpenDisplay);
    }
    created_ = true;
    form_.Peer = this;
    openWindows.push_back(this);
    mirror_.SetDpi(DpiOf(hwnd_));
    FitFrame();
    fitted_ = true;
    KeepOnScreen();

    // Focusable controls first, in tab order (Tab follows the order of
    // creation), then the rest.
    for (TWinControl* control : form.TabOrderList()) CreateWidget(*control);
    for (const auto& component : form.Components()) {
      auto* control = dynamic_cast<TControl*>(component.get());
      if (control != nullptr && dynamic_cast<TWinControl*>(control) == nullptr) CreateWidget(*control);
    }
    Sync();
  }

  HWND Handle() const { return hwnd_; }
  TForm& Form() const { return form_; }
  // The brush of the form's colour.
  HBRUSH Background() const {
    const int index = ColourIndex(form_.Color);
    return GetSysColorBrush(index >= 0 ? index : COLOR_BTNFACE);
  }
  bool RestoringFocus() const { return restoringFocus_; }
  gui_input::FormInput& Input() { return input_; }

  Widget* WidgetOf(const TControl* control) const { return static_cast<Widget*>(mirror_.NativeOf(control)); }
  Widget* WidgetOf(HWND hwnd) const {
    for (const auto& c : widgets_) {
      if (c->Handle() == hwnd) return c.get();
    }
    return nullptr;
  }

  void Sync() {
    if (hwnd_ != nullptr) mirror_.Sync();
  }

  // ---- gui_mirror::NativeForm ----
  void SetCaption(const std::string& caption) override { SetWindowTextW(hwnd_, FromGbk(caption).c_str()); }
  void SetEnabled(bool enabled) override { EnableWindow(hwnd_, enabled); }
  bool MoveFocusTo(gui_mirror::NativeControl& control) override {
    if (!IsWindowVisible(hwnd_)) return false;
    auto& c = static_cast<Widget&>(control);
    SetFocus(c.Handle());
    // An edit box that the program gives the focus (the one whose exit was
    // refused) shows its text selected, as the component library's boxes
    // do, so that what the user types next replaces it.
    if (dynamic_cast<const TEdit*>(&c.Model()) != nullptr) SendMessageW(c.Handle(), EM_SETSEL, 0, -1);
    return true;
  }

  // ---- gui_input::Toolkit ----
  // After the messages queued now (the rest of a press), as long as the
  // window lives.
  void Defer(std::function<void()> action) override {
    deferred_.push_back(std::move(action));
    PostMessageW(hwnd_, WM_DEFERRED_INPUT, 0, 0);
  }
  void CapturePointer(TControl& control) override {
    if (Widget* c = WidgetOf(&control)) SetCapture(c->Handle());
  }
  void FreePointer(TControl& control) override {
    if (Widget* c = WidgetOf(&control); c != nullptr && GetCapture() == c->Handle()) ReleaseCapture();
  }
  // Coordinates are the screen's pixels (the programs are DPI aware).
  double PixelsPerUnit() const override { return 1; }

  // No event of the window is input from now on, and it leaves the list of
  // windows; the main form's ends the message loop.
  void Detach() {
    input_.Detach();
    if (form_.Peer == this) form_.Peer = nullptr;
    openWindows.erase(std::remove(openWindows.begin(), openWindows.end(), this), openWindows.end());
    if (loopWindow == this) {
      loopWindow = nullptr;
      PostQuitMessage(0);
    }
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // The frame around the designed client area at the window's density.
  // A window asked for beside another (the preview beside its program)
  // stays inside the work area of the screen it is nearest to.
  void KeepOnScreen() {
    RECT r;
    if (!GetWindowRect(hwnd_, &r)) return;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info)) return;
    const RECT& work = info.rcWork;
    const gui_rules::Box placed =
        gui_rules::KeepInside({r.left, r.top, r.right - r.left, r.bottom - r.top},
                              {work.left, work.top, work.right - work.left, work.bottom - work.top});
    if (placed.left != r.left || placed.top != r.top)
      SetWindowPos(hwnd_, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void FitFrame() {
    const int dpi = mirror_.Dpi();
    const SIZE size = FrameSize(gui_mirror::Scaled(form_.ClientWidth, dpi), gui_mirror::Scaled(form_.ClientHeight, dpi),
                                style_, exStyle_, dpi);
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void CreateWidget(TControl& control) {
    const wchar_t* className = nullptr;
    DWORD style = WS_CHILD;
    DWORD exStyle = 0;
    if (dynamic_cast<TButton*>(&control) != nullptr) {
      className = WC_BUTTONW;
      // No BS_NOTIFY: with it a quick second click is a double click and
      // does not click (the focus is seen through the subclass instead).
      style |= WS_TABSTOP | BS_PUSHBUTTON;
    } else if (dynamic_cast<TCheckBox*>(&control) != nullptr) {
      className = WC_BUTTONW;
      style |= WS_TABSTOP | BS_AUTOCHECKBOX;
    } else if (auto* edit = dynamic_cast<TEdit*>(&control)) {
      className = WC_EDITW;
      style |= WS_TABSTOP | ES_AUTOHSCROLL;
      if (edit->BorderStyle != bsNone) exStyle |= WS_EX_CLIENTEDGE;
    } else if (auto* memo = dynamic_cast<TMemo*>(&control)) {
      className = WC_EDITW;
      style |= WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
      if (memo->ScrollBars == ssVertical || memo->ScrollBars == ssBoth) style |= WS_VSCROLL;
      if (memo->ScrollBars == ssHorizontal || memo->ScrollBars == ssBoth) style |= WS_HSCROLL;
      // Without ES_AUTOHSCROLL a multi-line box wraps its lines.
      if (!memo->WordWrap || memo->ScrollBars == ssHorizontal || memo->ScrollBars == ssBoth) style |= ES_AUTOHSCROLL;
      exStyle |= WS_EX_CLIENTEDGE;
    } else if (dynamic_cast<TListBox*>(&control) != nullptr) {
      className = WC_LISTBOXW;
      // The designed height exactly, not rounded to whole items.
      style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
      exStyle |= WS_EX_CLIENTEDGE;
    } else if (dynamic_cast<TLabel*>(&control) != nullptr) {
      // Drawn here: a plain STATIC places its text vertically only when it
      // is a single line, and the inspection needs to know where it went.
      className = WC_STATICW;
      style |= SS_OWNERDRAW;
    } else if (dynamic_cast<TPaintBox*>(&control) != nullptr) {
      className = pictureClass.c_str();
      style |= WS_TABSTOP;
    }
    if (className == nullptr) return;
    const int id = FIRST_CONTROL_ID + static_cast<int>(widgets_.size());
    HWND hwnd = CreateWindowExW(exStyle, className, L"", style, 0, 0, 0, 0, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    widgets_.push_back(std::make_unique<Widget>(*this, control, hwnd));
    mirror_.Add(control, *widgets_.back());
    if (className == pictureClass.c_str())
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(widgets_.back().get()));
    AttachWidget(*widgets_.back(), hwnd);
  }

 public:
  // What every window of a control gets when it is made (a renewed memo's
  // too): no limit on the text of a box (the component library's boxes
  // take text of any length), and the subclass that reports its focus and
  // presses.
  static void AttachWidget(Widget& c, HWND hwnd) {
    if (dynamic_cast<TEdit*>(&c.Model()) != nullptr || dynamic_cast<TMemo*>(&c.Model()) != nullptr) {
      SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0);
    }
    if (dynamic_cast<TWinControl*>(&c.Model()) != nullptr) {
      SetWindowSubclass(hwnd, FocusSubclass, 0, reinterpret_cast<DWORD_PTR>(&c));
    }
  }
  static void DetachWidget(HWND hwnd) { RemoveWindowSubclass(hwnd, FocusSubclass, 0); }

 private:

  // Sees every focusable control take the focus, whatever its kind.
  static LRESULT CALLBACK FocusSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR control) {
    if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, FocusSubclass, 0);
    // A quick second press on the same place comes as a double click.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
      reinterpret_cast<Widget*>(control)->LeftButtonDown(lParam, message == WM_LBUTTONDBLCLK);
    }
    const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    if (message == WM_SETFOCUS) reinterpret_cast<Widget*>(control)->FocusArrived();
    if (message == WM_PAINT && gui_windows::paintWatch) gui_windows::paintWatch();
    return result;
  }

  // The brush a control's background takes, with the colour set in dc.
  LRESULT ControlColour(HDC dc, HWND hwnd) {
    const Widget* c = WidgetOf(hwnd);
    if (c == nullptr) return 0;
    TColor colour = c->Model().Color;
    if (colour == clDefault) colour = form_.Color;  // check boxes and buttons stand on the form
    const int index = ColourIndex(colour);
    if (index < 0) return 0;
    SetBkColor(dc, GetSysColor(index));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(index));
  }

  TForm& form_;
  gui_mirror::FormMirror mirror_;
  gui_input::FormInput input_;
  HWND hwnd_ = nullptr;
  bool created_ = false;  // CreateWindowExW succeeded: the window owns this object
  bool fitted_ = false;   // its frame has the designed client size: a size from now on is the user's
  DWORD style_ = 0, exStyle_ = 0;
  std::vector<std::unique_ptr<Widget>> widgets_;
  std::deque<std::function<void()>> deferred_;
  bool restoringFocus_ = false;

  friend LRESULT CALLBACK FormWindowProc(HWND, UINT, WPARAM, LPARAM);
};

FormWindow* WindowOf(const TForm& form) { return static_cast<FormWindow*>(form.Peer); }

// Application->Repaint, from inside a handler: the forms' changes go to their
// windows, and each window, frame and controls, is painted anew at once (a
// dialog that just closed may have left its picture on it). Only paint
// messages are taken from the queue, which also tells the system that the
// program is not hanging; input stays where it is.
// After a dialog or message box, all of each window is painted anew;
// otherwise what changed (a repaint of everything takes 15 to 45 ms under
// wine, which would space a long handler's repaints by up to four times
// that).
bool boxClosedSinceRepaint = true;

void RepaintWindows() {
  SyncAll();
  const UINT anew = std::exchange(boxClosedSinceRepaint, false) ? RDW_INVALIDATE | RDW_ERASE | RDW_FRAME : 0;
  for (FormWindow* w : openWindows) RedrawWindow(w->Handle(), nullptr, nullptr, anew | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG msg;
  for (int round = 0; round < 64 && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++round) {
    DispatchMessageW(&msg);
  }
}

void SyncAll() {
  const std::vector<FormWindow*> windows = openWindows;
  for (FormWindow* w : windows) w->Sync();
}

// Swaps the control's window for a fresh, empty one of the same class and
// style (with it the enabled, shown and read-only states), place, id and
// font, in the same place in the tab order, with the focus when the old one
// had it. The old window is hidden at once and destroyed once the running
// message is over: it may be one of its own.
void Widget::Renew() {
  HWND old = hwnd_;
  HWND parent = GetParent(old);
  RECT place;
  GetWindowRect(old, &place);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  wchar_t className[256] = {};
  GetClassNameW(old, className, 256);
  HWND fresh = CreateWindowExW(static_cast<DWORD>(GetWindowLongPtrW(old, GWL_EXSTYLE)), className, L"",
                               static_cast<DWORD>(GetWindowLongPtrW(old, GWL_STYLE)), place.left, place.top,
                               place.right - place.left, place.bottom - place.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(GetDlgCtrlID(old))),
                               GetModuleHandleW(nullptr), nullptr);
  if (fresh == nullptr) return;  // the old one is emptied instead
  // Right after the old one in the tab order, which is the order of the
  // children; once the old one is gone, in its place.
  SetWindowPos(fresh, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (font_ != nullptr) SendMessageW(fresh, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  FormWindow::AttachWidget(*this, fresh);
  FormWindow::DetachWidget(old);
  const bool focused = GetFocus() == old;
  // From here on the old window's notifications belong to no control.
  hwnd_ = fresh;
  if (focused) SetFocus(fresh);
  ShowWindow(old, SW_HIDE);
  PostMessageW(parent, WM_DESTROY_REPLACED, reinterpret_cast<WPARAM>(old), 0);
}

// A list's items, drawn once when all are in. The subclass that sees the
// focus is off meanwhile: under wine every message through it costs tens of
// microseconds, many times what adding the item costs, so that 10,000 items
// took half a second or more with it and take about 0.02 s without. No
// message is handled during the fill, so the subclass misses nothing.
void Widget::FillList(const std::vector<std::string>& items) {
  FormWindow::DetachWidget(hwnd_);
  SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
  std::size_t bytes = 0;
  for (const std::string& item : items) bytes += (item.size() + 1) * sizeof(wchar_t);
  SendMessageW(hwnd_, LB_INITSTORAGE, items.size(), static_cast<LPARAM>(bytes));
  for (const std::string& item : items) {
    SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FromGbk(item).c_str()));
  }
  SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  FormWindow::AttachWidget(*this, hwnd_);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// ---- input from the controls: the native facts, to the input layer -------------

void Widget::FocusArrived() {
  auto* focusable = dynamic_cast<TWinControl*>(&control_);
  if (focusable == nullptr) return;
  window_.Input().FocusArrived(*focusable, {GetKeyState(VK_LBUTTON) < 0, window_.RestoringFocus()});
}

void Widget::Command(WORD code) {
  gui_input::FormInput& input = window_.Input();
  const auto shown = [this] { return Narrow(WindowText(hwnd_)); };
  if (auto* button = dynamic_cast<TButton*>(&control_)) {
    if (code == BN_CLICKED) input.Clicked(*button);
  } else if (auto* box = dynamic_cast<TCheckBox*>(&control_)) {
    if (code == BN_CLICKED) input.Toggled(*box, SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED);
  } else if (auto* edit = dynamic_cast<TEdit*>(&control_)) {
    if (code == EN_CHANGE) input.TextChanged(*edit, shown);
  } else if (auto* memo = dynamic_cast<TMemo*>(&control_)) {
    if (code == EN_CHANGE) input.MemoChanged(*memo, shown, "\r\n");
  } else if (auto* list = dynamic_cast<TListBox*>(&control_)) {
    if (code == LBN_SELCHANGE) input.SelectionChanged(*list, static_cast<int>(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0)));
  }
}

void Widget::LeftButtonDown(LPARAM at, bool secondOfDouble) {
  auto* list = dynamic_cast<TListBox*>(&control_);
  if (list == nullptr) return;
  const LRESULT hit = SendMessageW(hwnd_, LB_ITEMFROMPOINT, 0, at);
  const int row = HIWORD(hit) == 0 ? static_cast<int>(LOWORD(hit)) : -1;
  if (secondOfDouble) {
    window_.Input().ListDoubleClicked(*list, row);
  } else {
    window_.Input().ListPressed(*list, row);
  }
}

void Widget::Draw(const DRAWITEMSTRUCT& item, HBRUSH background) {
  const auto& label = static_cast<const TLabel&>(control_);
  HDC dc = item.hDC;
  const RECT area = item.rcItem;
  FillRect(dc, &area, background);
  const std::wstring text = WindowText(hwnd_);
  HGDIOBJ before = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  RECT extent{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent, DT_CALCRECT | DT_EXPANDTABS);
  const gui_rules::Box box = gui_rules::PlaceText(label.Alignment, label.Layout, area.right - area.left,
                                                  area.bottom - area.top, extent.right, extent.bottom);
  drawnText_ = RECT{box.left, box.top, box.left + box.width, box.top + box.height};
  RECT placed = drawnText_;
  OffsetRect(&placed, area.left, area.top);
  // The lines of a text of several lines line up as the label aligns.
  UINT lines = DT_LEFT;
  if (label.Alignment == taCenter) lines = DT_CENTER;
  if (label.Alignment == taRightJustify) lines = DT_RIGHT;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &placed, lines | DT_EXPANDTABS);
  SelectObject(dc, before);
}

// ---- the picture control ------------------------------------------------------------------

namespace {

TShiftState PointerShift(WPARAM keys) {
  return TShiftState{(keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0, GetKeyState(VK_MENU) < 0};
}

TShiftState KeyShift() {
  return TShiftState{GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

// The key a paint box is told about for a virtual key, or 0 for a key it
// leaves to the window (Tab moves the focus on).
int KeyOf(WPARAM vk) {
  switch (vk) {
    case VK_ESCAPE: return vkEscape;
    case VK_HOME: return vkHome;
    case VK_LEFT: return vkLeft;
    case VK_RIGHT: return vkRight;
    case VK_UP: return vkUp;
    case VK_DOWN: return vkDown;
    case VK_PRIOR: return vkPageUp;
    case VK_NEXT: return vkPageDown;
    case VK_ADD: return '+';
    case VK_SUBTRACT:
    case VK_OEM_MINUS: return '-';
    case VK_OEM_PLUS: return '=';  // the key of = and +
    case VK_SPACE: return ' ';
    default: break;
  }
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<int>(vk);
  return 0;
}

}  // namespace

LRESULT Widget::PictureMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  auto& box = static_cast<TPaintBox&>(control_);
  gui_input::FormInput& input = window_.Input();
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_PAINT: {
      using Clock = std::chrono::steady_clock;
      const Clock::time_point start = Clock::now();
      paintAsked_ = false;
      input.Painting(box);
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd_, &paint);
      const int index = ColourIndex(box.Color);
      DrawPicture(dc, index >= 0 ? GetSysColorBrush(index) : window_.Background());
      EndPaint(hwnd_, &paint);
      lastPaint_ = Clock::now() - start;
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // the paint covers it all
    case WM_SIZE: input.PictureResized(box, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_LBUTTONDOWN: input.PointerPressed(box, mbLeft, PointerShift(wParam), x, y); return 0;
    case WM_RBUTTONDOWN: input.PointerPressed(box, mbRight, PointerShift(wParam), x, y); return 0;
    case WM_MBUTTONDOWN: input.PointerPressed(box, mbMiddle, PointerShift(wParam), x, y); return 0;
    case WM_LBUTTONUP: input.PointerReleased(box, mbLeft, PointerShift(wParam), x, y); return 0;
    case WM_RBUTTONUP: input.PointerReleased(box, mbRight, PointerShift(wParam), x, y); return 0;
    case WM_MBUTTONUP: input.PointerReleased(box, mbMiddle, PointerShift(wParam), x, y); return 0;
    // The second press of a double click comes as this alone (CS_DBLCLKS).
    case WM_LBUTTONDBLCLK: input.DoubleClicked(box, mbLeft, PointerShift(wParam), x, y); return 0;
    case WM_RBUTTONDBLCLK: input.DoubleClicked(box, mbRight, PointerShift(wParam), x, y); return 0;
    case WM_MBUTTONDBLCLK: input.DoubleClicked(box, mbMiddle, PointerShift(wParam), x, y); return 0;
    case WM_MOUSEMOVE: input.PointerMoved(box, PointerShift(wParam), x, y); return 0;
    case WM_MOUSEWHEEL: {
      // In screen coordinates, unlike the other pointer messages.
      POINT at{x, y};
      ScreenToClient(hwnd_, &at);
      input.WheelTurned(box, GET_WHEEL_DELTA_WPARAM(wParam), PointerShift(GET_KEYSTATE_WPARAM(wParam)), at.x, at.y);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != hwnd_) input.PointerCaptureLost(box);
      return 0;
    // The arrow keys and characters reach the box inside the dialog keys'
    // loop (IsDialogMessageW); Tab still moves the focus on.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      if (const int key = KeyOf(wParam); key != 0) {
        input.KeyPressed(box, key, KeyShift());
        return 0;
      }
      break;
    default: break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void Widget::DrawPicture(HDC dc, HBRUSH background) {
  const auto& box = static_cast<const TPaintBox&>(control_);
  RECT area;
  GetClientRect(hwnd_, &area);
  if (!box.Message.empty()) {
    FillRect(dc, &area, background);
    const std::wstring text = FromGbk(box.Message);
    HGDIOBJ before = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent, DT_CALCRECT | DT_EXPANDTABS);
    const gui_rules::Box at =
        gui_rules::PlaceText(taCenter, tlCenter, area.right, area.bottom, extent.right, extent.bottom);
    RECT placed{at.left, at.top, at.left + at.width, at.top + at.height};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &placed, DT_CENTER | DT_EXPANDTABS);
    SelectObject(dc, before);
    return;
  }
  const TPicture& picture = box.Picture;
  int width = 0, height = 0;
  if (picture.Width > 0 && picture.Height > 0 &&
      picture.Rgb.size() == std::size_t(picture.Width) * std::size_t(picture.Height) * 3) {
    width = picture.Width;
    height = picture.Height;
    // A device-independent bitmap of 24 bits: blue, green, red, each row
    // padded to a multiple of 4 bytes; top-down as the picture is (a
    // negative height).
    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    dib_.resize(stride * std::size_t(height));
    for (std::size_t row = 0; row < std::size_t(height); ++row) {
      const std::uint8_t* from = picture.Rgb.data() + row * std::size_t(width) * 3;
      std::uint8_t* to = dib_.data() + row * stride;
      for (std::size_t i = 0; i < std::size_t(width) * 3; i += 3) {
        to[i] = from[i + 2];
        to[i + 1] = from[i + 1];
        to[i + 2] = from[i];
      }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                      static_cast<UINT>(height), dib_.data(), &info, DIB_RGB_COLORS);
  }
  if (width < area.right) {
    const RECT right{width, 0, area.right, area.bottom};
    FillRect(dc, &right, background);
  }
  if (height < area.bottom) {
    const RECT below{0, height, std::min<LONG>(width, area.right), area.bottom};
    FillRect(dc, &below, background);
  }
}

// ---- a big memo's view -------------------------------------------------------------

void Widget::ShowInView(const std::vector<std::string>& lines) {
  if (view_ == nullptr) {
    lines_ = std::make_unique<gui_lines::LineView>(FromGbk);
    HWND parent = GetParent(hwnd_);
    RECT place;
    GetWindowRect(hwnd_, &place);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    view_ = CreateWindowExW(WS_EX_CLIENTEDGE, linesClass.c_str(), L"", WS_CHILD | WS_TABSTOP | WS_VSCROLL, place.left,
                            place.top, place.right - place.left, place.bottom - place.top, parent, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (view_ == nullptr) return;
    SetWindowLongPtrW(view_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Right after the EDIT in the tab order.
    SetWindowPos(view_, hwnd_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EnableWindow(view_, IsWindowEnabled(hwnd_));
    FormWindow::AttachWidget(*this, view_);
  }
  lines_->Show(lines);
  FitView();
  InvalidateRect(view_, nullptr, FALSE);
  if (inView_) return;
  const bool focused = GetFocus() == hwnd_;
  inView_ = true;
  ShowWindow(view_, visible_ ? SW_SHOWNA : SW_HIDE);
  ShowWindow(hwnd_, SW_HIDE);
  SetWindowTextW(hwnd_, L"");
  if (focused) SetFocus(view_);
}

void Widget::LeaveView() {
  const bool focused = GetFocus() == view_;
  inView_ = false;
  ShowWindow(hwnd_, visible_ ? SW_SHOWNA : SW_HIDE);
  ShowWindow(view_, SW_HIDE);
  if (focused) SetFocus(hwnd_);
}

int Widget::LineHeight() const {
  HDC dc = GetDC(view_);
  HGDIOBJ before = SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, before);
  ReleaseDC(view_, dc);
  return std::max<int>(1, metrics.tmHeight);
}

void Widget::FitView() {
  RECT client;
  GetClientRect(view_, &client);
  lines_->FitRows(client.bottom, LineHeight());
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMax = std::max(lines_->LineCount(), lines_->Rows()) - 1;
  info.nPage = static_cast<UINT>(lines_->Rows());
  info.nPos = lines_->Top();
  SetScrollInfo(view_, SB_VERT, &info, TRUE);
}

std::vector<int> Widget::PrefixWidths(HDC dc, const std::wstring& line) const {
  std::vector<int> widths;
  for (std::size_t n = 1; n <= line.size(); ++n) {
    widths.push_back(LOWORD(GetTabbedTextExtentW(dc, line.c_str(), static_cast<int>(n), 0, nullptr)));
  }
  return widths;
}

gui_lines::Place Widget::PlaceAt(int x, int y) const {
  const int line = lines_->LineAt(y, LineHeight());
  HDC dc = GetDC(view_);
  HGDIOBJ before = SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  const int column = gui_lines::ColumnAt(PrefixWidths(dc, lines_->Line(line)), x - gui_lines::kMargin);
  SelectObject(dc, before);
  ReleaseDC(view_, dc);
  return {line, column};
}

void Widget::PaintView(HDC dc) {
  RECT client;
  GetClientRect(view_, &client);
  const int index = ColourIndex(control_.Color);
  FillRect(dc, &client, GetSysColorBrush(index >= 0 ? index : COLOR_WINDOW));
  HGDIOBJ before = SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const COLORREF text = GetSysColor(IsWindowEnabled(view_) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  const int height = LineHeight();
  // The rows on show and the one cut by the bottom edge.
  for (int row = 0; row <= lines_->Rows(); ++row) {
    const int at = lines_->Top() + row;
    if (at >= lines_->LineCount()) break;
    const std::wstring line = lines_->Line(at);
    const int y = gui_lines::kMargin + row * height;
    SetTextColor(dc, text);
    TabbedTextOutW(dc, gui_lines::kMargin, y, line.c_str(), static_cast<int>(line.size()), 0, nullptr,
                   gui_lines::kMargin);
    SIZE space{};
    GetTextExtentPoint32W(dc, L" ", 1, &space);
    const gui_lines::LineView::Band band = lines_->SelectedBand(at, PrefixWidths(dc, line), space.cx);
    if (band.left == band.right) continue;
    const RECT marked{band.left, y, band.right, y + height};
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, marked.left, marked.top, marked.right, marked.bottom);
    FillRect(dc, &marked, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    TabbedTextOutW(dc, gui_lines::kMargin, y, line.c_str(), static_cast<int>(line.size()), 0, nullptr,
                   gui_lines::kMargin);
    RestoreDC(dc, saved);
  }
  SelectObject(dc, before);
}

void Widget::CopySelection() const {
  if (!lines_->HasSelection() || !OpenClipboard(view_)) return;
  const std::wstring text = lines_->SelectedText(L"\r\n");
  EmptyClipboard();
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
    auto* to = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, to);
    GlobalUnlock(memory);
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}

LRESULT Widget::LinesMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  const auto moved = [this] {
    SetScrollPos(view_, SB_VERT, lines_->Top(), TRUE);
    InvalidateRect(view_, nullptr, FALSE);
  };
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(view_, &paint);
      PaintView(dc);
      EndPaint(view_, &paint);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // the paint covers it all
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE: FitView(); return 0;
    case WM_VSCROLL: {
      int top = lines_->Top();
      switch (LOWORD(wParam)) {
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = lines_->MaxTop(); break;
        case SB_LINEUP: top -= 1; break;
        case SB_LINEDOWN: top += 1; break;
        case SB_PAGEUP: top -= lines_->Rows(); break;
        case SB_PAGEDOWN: top += lines_->Rows(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          // The 32-bit place: the message's own has 16 bits.
          SCROLLINFO info{};
          info.cbSize = sizeof info;
          info.fMask = SIF_TRACKPOS;
          GetScrollInfo(view_, SB_VERT, &info);
          top = info.nTrackPos;
          break;
        }
        default: return 0;
      }
      lines_->ScrollTo(top);
      moved();
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (lines_->ScrollBy(gui_lines::WheelLines(GET_WHEEL_DELTA_WPARAM(wParam)))) moved();
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(view_);
      SetCapture(view_);
      lines_->Press(PlaceAt(x, y), (wParam & MK_SHIFT) != 0);
      InvalidateRect(view_, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() != view_ || (wParam & MK_LBUTTON) == 0) return 0;
      lines_->DragTo(PlaceAt(x, y));
      moved();
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == view_) ReleaseCapture();
      return 0;
    // The arrow keys reach the view inside the dialog keys' loop; Tab still
    // moves the focus on.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      const int key = KeyOf(wParam);
      switch (key == 0 ? gui_lines::KeyDone::Nothing : lines_->KeyPressed(key, KeyShift())) {
        case gui_lines::KeyDone::Nothing: break;
        case gui_lines::KeyDone::Scrolled: moved(); return 0;
        case gui_lines::KeyDone::Selected: InvalidateRect(view_, nullptr, FALSE); return 0;
        case gui_lines::KeyDone::Copy: CopySelection(); return 0;
      }
      break;
    }
    default: break;
  }
  return DefWindowProcW(view_, message, wParam, lParam);
}

// ---- the window's messages -------------------------------------------------------------

LRESULT FormWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (lParam != 0) {
        if (Widget* c = WidgetOf(reinterpret_cast<HWND>(lParam))) c->Command(HIWORD(wParam));
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      if (LRESULT brush = ControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam))) return brush;
      break;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      Widget* c = WidgetOf(item.hwndItem);
      if (c == nullptr) break;
      const int index = ColourIndex(c->Model().Color == clDefault ? form_.Color : c->Model().Color);
      c->Draw(item, GetSysColorBrush(index >= 0 ? index : COLOR_BTNFACE));
      return TRUE;
    }
    case WM_ERASEBKGND: {
      const int index = ColourIndex(form_.Color);
      RECT client;
      GetClientRect(hwnd_, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(index >= 0 ? index : COLOR_BTNFACE));
      return 1;
    }
    case WM_SETFOCUS: {
      // The window was activated (shown, or back from a message box): the
      // focus goes to the control that holds it in the form, or to the
      // first in tab order. That is no input: while an exit's error box
      // shows, the form holds the focus where the click was going, and the
      // exit must not run again for it.
      TWinControl* target = gui_rules::FocusOnActivation(form_);
      if (Widget* c = WidgetOf(target)) {
        restoringFocus_ = form_.ActiveControl != nullptr;
        SetFocus(c->Handle());
        restoringFocus_ = false;
      }
      return 0;
    }
    case WM_DPICHANGED: {
      mirror_.SetDpi(HIWORD(wParam));
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      FitFrame();
      Sync();
      return 0;
    }
    case WM_SIZE:
      // The frame fitted at creation says nothing; a minimised window keeps its size.
      if (fitted_ && wParam != SIZE_MINIMIZED) input_.Resized(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_CLOSE:
      // A second form is hidden; the main form's window goes (DefWindowProc).
      if (!input_.CloseRequested()) return 0;
      break;
    case WM_MOUSEWHEEL: {
      // A wheel turned over a paint box while another control has the
      // focus comes here: it goes to the box under the pointer.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(hwnd_, &at);
      Widget* c = WidgetOf(ChildWindowFromPointEx(hwnd_, at, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED));
      if (c != nullptr && (dynamic_cast<TPaintBox*>(&c->Model()) != nullptr || c->ShownLines() != nullptr)) {
        return SendMessageW(c->Handle(), WM_MOUSEWHEEL, wParam, lParam);
      }
      break;
    }
    case WM_PAINT:
      if (gui_windows::paintWatch) gui_windows::paintWatch();
      break;
    case WM_DESTROY_REPLACED:
      DestroyWindow(reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_DEFERRED_INPUT:
      if (!deferred_.empty()) {
        std::function<void()> action = std::move(deferred_.front());
        deferred_.pop_front();
        action();
      }
      return 0;
    case WM_DESTROY:
      Detach();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK FormWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* window = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    window->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (window->created_) delete window;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return window->Handle(message, wParam, lParam);
}

// One message from the queue: the keys that move between controls first.
void Deliver(MSG& msg) {
  HWND top = GetAncestor(msg.hwnd, GA_ROOT);
  for (FormWindow* w : openWindows) {
    if (w->Handle() == top && IsDialogMessageW(top, &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void CloseAllWindows() {
  const std::vector<FormWindow*> windows = openWindows;
  for (FormWindow* w : windows) DestroyWindow(w->Handle());
}

// The window that owns the dialogs and message boxes (gui_input::DialogOwner).
HWND DialogOwner() {
  std::vector<const TForm*> shown;
  for (FormWindow* w : openWindows) {
    if (IsWindowVisible(w->Handle())) shown.push_back(&w->Form());
  }
  const TForm* owner = gui_input::DialogOwner(shown);
  return owner == nullptr ? nullptr : WindowOf(*owner)->Handle();
}

// The name of the running program ("meshpull" for meshpull.exe): its window
// class, so that the task bar keeps each program's windows apart.
std::wstring ProgramName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return Widen(gui_rules::ApplicationName(Narrow(path)));
}

// ---- dialogs and message boxes ---------------------------------------------------

DWORD DialogFlags(const TOpenDialog& dialog) {
  DWORD flags = OFN_EXPLORER;
  const std::pair<TOpenOption, DWORD> options[] = {
      {ofOverwritePrompt, OFN_OVERWRITEPROMPT}, {ofHideReadOnly, OFN_HIDEREADONLY},
      {ofNoChangeDir, OFN_NOCHANGEDIR},         {ofPathMustExist, OFN_PATHMUSTEXIST},
      {ofFileMustExist, OFN_FILEMUSTEXIST},     {ofEnableSizing, OFN_ENABLESIZING},
  };
  for (const auto& [option, flag] : options) {
    if (dialog.Options.Contains(option)) flags |= flag;
  }
  return flags;
}

class NativeHost : public gui_rules::BackendHost {
 protected:
  bool ToolkitRunning() const override { return toolkitRunning; }
  void SyncForms() override { SyncAll(); }

  bool ExecuteNativeDialog(TOpenDialog& dialog) override {
    if (dialog.IsFolderDialog()) return ExecuteFolderDialog(dialog);
    // "description\0patterns\0...\0": the pairs, each pattern list joined by ';'.
    std::wstring filter;
    for (const gui_rules::FilterPair& pair : gui_rules::FilterPairs(GbkToUtf8(dialog.Filter))) {
      filter += Widen(pair.description);
      filter += L'\0';
      for (std::size_t i = 0; i < pair.patterns.size(); ++i) {
        if (i > 0) filter += L';';
        filter += Widen(pair.patterns[i]);
      }
      filter += L'\0';
    }
    const gui_rules::DialogStart start = gui_rules::StartOf(dialog);
    const std::wstring folder = FromNative(start.folder);
    const std::wstring title = FromGbk(dialog.Title);
    const std::wstring extension = Widen(BareExtension(dialog.DefaultExt));
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring name = FromNative(start.name).substr(0, file.size() - 1);
    std::copy(name.begin(), name.end(), file.begin());

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = DialogOwner();
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(std::max(dialog.FilterIndex, 1));
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = DialogFlags(dialog);
    const BOOL chosen = dialog.IsSaveDialog() ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    boxClosedSinceRepaint = true;
    if (!chosen) return false;
    dialog.FileName = WithDefaultExt(ToNative(file.data()), dialog.DefaultExt);
    dialog.FilterIndex = static_cast<int>(ofn.nFilterIndex);
    return true;
  }

  // The common item dialog picking folders (FOS_PICKFOLDERS): the old
  // folder browser shows no path box and no recent places.
  static bool ExecuteFolderDialog(TOpenDialog& dialog) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    IFileOpenDialog* native = nullptr;
    bool chosen = false;
    if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&native)))) {
      FILEOPENDIALOGOPTIONS options = 0;
      native->GetOptions(&options);
      native->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
      if (!dialog.Title.empty()) native->SetTitle(FromGbk(dialog.Title).c_str());
      IShellItem* start = nullptr;
      const std::wstring folder = FromNative(gui_rules::StartOf(dialog).folder);
      if (!folder.empty() && SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(&start)))) {
        native->SetFolder(start);
        start->Release();
      }
      IShellItem* result = nullptr;
      if (SUCCEEDED(native->Show(DialogOwner())) && SUCCEEDED(native->GetResult(&result))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
          dialog.FileName = ToNative(path);
          chosen = true;
          CoTaskMemFree(path);
        }
        result->Release();
      }
      native->Release();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return chosen;
  }

  void ShowNativeMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) override {
    gui_windows::ShowMessageBox(text, kind, caption);
    boxClosedSinceRepaint = true;
  }

  // Within a handler: the messages are handled when it returns.
  void ShowNativeForm(TForm& form) override {
    FormWindow* window = WindowOf(form);
    if (window == nullptr) window = new FormWindow(form);  // deleted with its window (WM_NCDESTROY)
    ShowWindow(window->Handle(), SW_SHOW);
    SetForegroundWindow(window->Handle());
  }
  void HideNativeForm(TForm& form) override { ShowWindow(WindowOf(form)->Handle(), SW_HIDE); }
  void DestroyNativeForm(TForm& form) override {
    FormWindow* window = WindowOf(form);
    window->Detach();
    DestroyWindow(window->Handle());
  }
};

NativeHost nativeHost;

}  // namespace

// ---- the application ---------------------------------------------------------------

void TApplication::Initialize() {
  SetGuiHost(&nativeHost);
  if (!gui_windows::StartToolkit()) throw Exception(gui_msg::kCannotOpenDisplay);
}

void TApplication::Run() {
  if (!gui_windows::StartToolkit()) throw Exception(gui_msg::kCannotOpenDisplay);
  if (TForm* main = MainForm()) {
    gui_windows::ShowForm(*main);
    loopWindow = WindowOf(*main);
    MSG msg;
    while (loopWindow != nullptr && GetMessageW(&msg, nullptr, 0, 0) > 0) Deliver(msg);
  }
  // The windows go before their forms.
  CloseAllWindows();
  DestroyForms();
  gui_windows::StopToolkit();
}

namespace gui_windows {

bool StartToolkit() {
  if (toolkitRunning) return true;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  windowClass = ProgramName();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = FormWindowProc;
  wc.hInstance = instance;
  // The program's icon is its first icon resource, where it has one.
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (wc.hIcon == nullptr) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = windowClass.c_str();
  if (RegisterClassExW(&wc) == 0) return false;
  // The paint boxes: double clicks reported, painted whole when resized.
  pictureClass = windowClass + L".picture";
  WNDCLASSEXW picture{};
  picture.cbSize = sizeof picture;
  picture.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  picture.lpfnWndProc = PictureWindowProc;
  picture.hInstance = instance;
  picture.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  picture.lpszClassName = pictureClass.c_str();
  if (RegisterClassExW(&picture) == 0) {
    UnregisterClassW(windowClass.c_str(), instance);
    return false;
  }
  // The views of big memos: painted whole when resized.
  linesClass = windowClass + L".lines";
  WNDCLASSEXW lines = picture;
  lines.style = CS_HREDRAW | CS_VREDRAW;
  lines.lpfnWndProc = LinesWindowProc;
  lines.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  lines.lpszClassName = linesClass.c_str();
  if (RegisterClassExW(&lines) == 0) {
    UnregisterClassW(pictureClass.c_str(), instance);
    UnregisterClassW(windowClass.c_str(), instance);
    return false;
  }
  toolkitRunning = true;
  Application->OnRepaint = RepaintWindows;
  return true;
}

void StopToolkit() {
  if (!toolkitRunning) return;
  Application->OnRepaint = nullptr;
  CloseAllWindows();
  UnregisterClassW(linesClass.c_str(), GetModuleHandleW(nullptr));
  UnregisterClassW(pictureClass.c_str(), GetModuleHandleW(nullptr));
  UnregisterClassW(windowClass.c_str(), GetModuleHandleW(nullptr));
  for (auto& [key, font] : fonts) DeleteObject(font);
  fonts.clear();
  toolkitRunning = false;
}

void ShowForm(TForm& form) {
  FormWindow* window = WindowOf(form);
  if (window == nullptr) window = new FormWindow(form);  // deleted with its window (WM_NCDESTROY)
  ShowWindow(window->Handle(), SW_SHOW);
  SetForegroundWindow(window->Handle());
  UpdateWindow(window->Handle());
  ProcessEvents();
  // The events may have closed the window (a quick Alt+F4), which deleted it.
  if (FormWindow* shown = WindowOf(form)) shown->Sync();
}

void CloseForm(TForm& form) {
  if (FormWindow* window = WindowOf(form)) {
    DestroyWindow(window->Handle());
    ProcessEvents();
  }
}

void ProcessEvents() {
  if (!toolkitRunning) return;
  // A few rounds: handling deferred input can queue more.
  for (int round = 0; round < 4; ++round) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != WM_QUIT) Deliver(msg);
    }
  }
}

void SyncWindows() { SyncAll(); }

HWND FrameOf(const TForm& form) {
  FormWindow* window = WindowOf(form);
  return window == nullptr ? nullptr : window->Handle();
}

HWND WidgetOf(const TControl& control) {
  if (control.Owner() == nullptr) return nullptr;
  FormWindow* window = WindowOf(*control.Owner());
  if (window == nullptr) return nullptr;
  Widget* c = window->WidgetOf(&control);
  return c == nullptr ? nullptr : c->Handle();
}

namespace {

const Widget* PictureOf(const TPaintBox& box) {
  FormWindow* window = box.Owner() == nullptr ? nullptr : WindowOf(*box.Owner());
  return window == nullptr ? nullptr : window->WidgetOf(&box);
}

}  // namespace

bool PaintAsked(const TPaintBox& box) {
  const Widget* c = PictureOf(box);
  return c != nullptr && c->PaintAsked();
}

double LastPaintSeconds(const TPaintBox& box) {
  const Widget* c = PictureOf(box);
  return c == nullptr ? 0 : std::chrono::duration<double>(c->LastPaint()).count();
}

RECT DrawnTextOf(const TLabel& label) {
  if (label.Owner() == nullptr) return RECT{0, 0, 0, 0};
  FormWindow* window = WindowOf(*label.Owner());
  Widget* c = window == nullptr ? nullptr : window->WidgetOf(&label);
  return c == nullptr ? RECT{0, 0, 0, 0} : c->DrawnText();
}

const gui_lines::LineView* LinesOf(const TMemo& memo) {
  FormWindow* window = memo.Owner() == nullptr ? nullptr : WindowOf(*memo.Owner());
  Widget* c = window == nullptr ? nullptr : window->WidgetOf(&memo);
  return c == nullptr ? nullptr : c->ShownLines();
}

std::function<void()> paintWatch;

bool FaceInstalled(const std::string& face) { return Faces().installed(face); }

TGuiHost& Host() { return nativeHost; }

int CaptionWidth(const std::wstring& caption) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return 0;
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HDC screen = GetDC(nullptr);
  HGDIOBJ before = SelectObject(screen, font);
  SIZE size{};
  GetTextExtentPoint32W(screen, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(screen, before);
  ReleaseDC(nullptr, screen);
  DeleteObject(font);
  return size.cx;
}

namespace {

// The box being shown: the hook sees it made and subclasses it, so that,
// once the system has laid it out for its text (WM_INITDIALOG, before it is
// drawn), it is widened for its caption and its OK button put in the middle
// of its width (the system does not always centre it: wine leaves it where
// the text alone would have it). Activation is too early for either: wine
// activates the box before laying it out.
HHOOK boxHook = nullptr;
int boxCaptionWidth = 0;

void LayOutBox(HWND box) {
  RECT r;
  GetWindowRect(box, &r);
  const int width = r.right - r.left;
  const int grow = gui_rules::MessageBoxWidth(width, boxCaptionWidth) - width;
  if (grow > 0) {
    SetWindowPos(box, nullptr, r.left - grow / 2, r.top, width + grow, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (HWND ok = GetDlgItem(box, IDOK)) {
    RECT client, b;
    GetClientRect(box, &client);
    GetWindowRect(ok, &b);
    MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&b), 2);
    const gui_rules::Box centred =
        gui_rules::PlaceText(taCenter, tlTop, client.right, client.bottom, b.right - b.left, b.bottom - b.top);
    SetWindowPos(ok, nullptr, centred.left, b.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT CALLBACK BoxSubclass(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  const LRESULT result = DefSubclassProc(box, message, wParam, lParam);
  if (message == WM_INITDIALOG) LayOutBox(box);
  if (message == WM_INITDIALOG || message == WM_NCDESTROY) RemoveWindowSubclass(box, BoxSubclass, 0);
  return result;
}

LRESULT CALLBACK CatchBox(int code, WPARAM wParam, LPARAM lParam) {
  auto box = reinterpret_cast<HWND>(wParam);
  wchar_t kind[16] = {};
  if (code == HCBT_CREATEWND && boxHook != nullptr && GetClassNameW(box, kind, 16) > 0 &&
      lstrcmpW(kind, L"#32770") == 0) {
    UnhookWindowsHookEx(std::exchange(boxHook, nullptr));
    SetWindowSubclass(box, BoxSubclass, 0, 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void ShowMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) {
  const std::wstring title = FromGbk(caption);
  boxCaptionWidth = CaptionWidth(title);
  boxHook = SetWindowsHookExW(WH_CBT, CatchBox, nullptr, GetCurrentThreadId());
  // The error icon for errors; "OK" and "ok" stand alone, as ShowMessage shows them.
  const UINT icon = kind == TMessageKind::Error ? MB_ICONERROR : 0;
  MessageBoxW(DialogOwner(), FromGbk(text).c_str(), title.c_str(), MB_OK | icon);
  if (boxHook != nullptr) UnhookWindowsHookEx(std::exchange(boxHook, nullptr));
}

std::string ChineseFallbackFace() { return gui_rules::ChineseFallbackFace(Faces()); }

}  // namespace gui_windows
