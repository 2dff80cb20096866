// The inspection of the Win32 backend's windows (platform/gui/widget_view.h):
// the native controls read back through their own messages, input delivered
// as the notifications they send their window, the real pointer moved and
// pressed through SendInput, the client area saved from the window. Linked
// only by the window tests and the screenshot tool.
#include "platform/gui/widget_view.h"

#include "platform/gui/windows_internal.h"  // windows.h before commdlg.h

#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/file.h"
#include "platform/png.h"

using gui_windows::FrameOf;
using gui_windows::Narrow;
using gui_windows::Widen;
using gui_windows::WidgetOf;
using gui_windows::WindowText;

namespace {

// A multi-line box's text with its lines joined by '\n', as the other
// backends' inspection gives it.
std::string Lines(HWND hwnd) {
  // The text is searched as UTF-8, which is sound because the bytes of '\r' and '\n' never occur
  // inside a longer UTF-8 sequence. "a\r\nb" gives "a\nb"; a '\r' without a '\n' after it stays in
  // the text.
  std::string text = Narrow(WindowText(hwnd));
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// The face GDI drew the control's font with (not only the one asked for), and
// its heights.
struct FontShown {
  // The character height leaves out the internal leading that the cell height includes: a tmHeight
  // of 16 with an internal leading of 3 gives 13 and 16. With no font to report, the face is empty
  // and both heights are 0.
  std::string face;
  int characterHeight = 0, cellHeight = 0;
};
FontShown FontOf(HWND hwnd) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  // WM_GETFONT answers null for a control that was never given a font and draws with the system
  // font.
  if (font == nullptr) return {};
  HDC dc = GetDC(hwnd);
  // The face and the metrics are those of the font selected into the device context, so the
  // control's font goes in first. The previous object goes back before the context is released.
  HGDIOBJ before = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, before);
  ReleaseDC(hwnd, dc);
  return {Narrow(face), static_cast<int>(metrics.tmHeight - metrics.tmInternalLeading),
          static_cast<int>(metrics.tmHeight)};
}

// A notification as the control sends it to its window.
void Notify(HWND control, WORD code) {
  // Sent, not posted, so the window has handled the notification when this returns. The control's
  // id travels in the low word, the code in the high word and the control's handle in lParam.
  SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
               reinterpret_cast<LPARAM>(control));
}

// The event carries no position, so the button acts wherever the pointer is; callers move the
// pointer first. SendInput only queues the event, and the ProcessEvents that callers run next gets
// it handled.
void SendButton(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

DWORD DownFlag(TMouseButton button) {
  switch (button) {
    case mbRight: return MOUSEEVENTF_RIGHTDOWN;
    case mbMiddle: return MOUSEEVENTF_MIDDLEDOWN;
    case mbLeft: break;
  }
  return MOUSEEVENTF_LEFTDOWN;
}

// Must pair with DownFlag button by button, or a pressed button would stay down.
DWORD UpFlag(TMouseButton button) {
  switch (button) {
    case mbRight: return MOUSEEVENTF_RIGHTUP;
    case mbMiddle: return MOUSEEVENTF_MIDDLEUP;
    case mbLeft: break;
  }
  return MOUSEEVENTF_LEFTUP;
}

// Two clicks of the left button at once, as a double click comes.
void SendDoubleClick() {
  INPUT inputs[4] = {};
  const DWORD flags[4] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
  for (int i = 0; i < 4; ++i) {
    inputs[i].type = INPUT_MOUSE;
    inputs[i].mi.dwFlags = flags[i];
  }
  // One call for all four events keeps other input from getting between them and puts the clicks
  // close enough in time to count as a double click.
  SendInput(4, inputs, sizeof inputs[0]);
}

// The pointer to (x, y) of the window's client area.
void PointerTo(HWND w, int x, int y) {
  POINT at{x, y};
  ClientToScreen(w, &at);
  // SetCursorPos takes screen coordinates, hence the conversion before it.
  SetCursorPos(at.x, at.y);
}

// The pointer to the middle of the window's client area, its move handled.
void PointerToMiddle(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  PointerTo(w, r.right / 2, r.bottom / 2);
  gui_windows::ProcessEvents();
}

// The control's window, its form's window in front; nullptr when it is not shown.
HWND RaisedWidget(const TControl& control) {
  HWND w = WidgetOf(control);
  if (w == nullptr) return nullptr;
  // Injected input goes to whatever window is under the pointer or has the focus, so the form has
  // to be in front before a press. ProcessEvents then lets the activation finish before the caller
  // moves the pointer.
  SetForegroundWindow(FrameOf(*control.Owner()));
  gui_windows::ProcessEvents();
  return w;
}

}  // namespace

namespace gui_inspect {

// ---- the toolkit and the windows ------------------------------------------------

bool StartToolkit() {
  if (!gui_windows::StartToolkit()) return false;
  // Installed only once the toolkit has started; after a failed start the host stays as it was.
  SetGuiHost(&gui_windows::Host());
  return true;
}
void StopToolkit() { gui_windows::StopToolkit(); }
void ShowForm(TForm& form) { gui_windows::ShowForm(form); }
void CloseForm(TForm& form) { gui_windows::CloseForm(form); }
void ProcessEvents() { gui_windows::ProcessEvents(); }

// The system's queue has no background work of lower rank than input: the
// loop is the queue handled as messages arrive.
void RunLoop(int milliseconds) {
  // A negative time counts as 0, and with 0 the loop body is not entered, so no events are handled
  // at all.
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(std::max(milliseconds, 0));
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    // Sleeps until new input arrives or the remaining time is over. The wait does not wake for
    // messages that were already in the queue at an earlier check, so ProcessEvents has to follow
    // each wake. The loop condition keeps end - now above 0, so the subtraction cannot wrap.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    gui_windows::ProcessEvents();
  }
}

// ---- inspection ----------------------------------------------------------------

FormView InspectForm(const TForm& form) {
  FormView view;
  HWND w = FrameOf(form);
  if (w == nullptr) return view;
  view.caption = Narrow(WindowText(w));
  RECT outer, client;
  GetWindowRect(w, &outer);
  GetClientRect(w, &client);
  // left and top belong to the outer frame, while clientLeft and clientTop below are the screen
  // position of the client area inside it. MoveForm works with the difference between the two.
  view.left = outer.left;
  view.top = outer.top;
  view.clientWidth = client.right - client.left;
  view.clientHeight = client.bottom - client.top;
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  view.clientLeft = origin.x;
  view.clientTop = origin.y;
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  view.resizable = (style & WS_THICKFRAME) != 0;
  view.hasMinimizeBox = (style & WS_MINIMIZEBOX) != 0;
  view.hasMaximizeBox = (style & WS_MAXIMIZEBOX) != 0;
  view.enabled = IsWindowEnabled(w) != FALSE;
  view.shown = IsWindowVisible(w) != FALSE;
  return view;
}

WidgetView Inspect(const TControl& control) {
  WidgetView view;
  HWND w = WidgetOf(control);
  if (w == nullptr) return view;
  view.exists = true;
  RECT r;
  GetWindowRect(w, &r);
  // Treats the rectangle as two points and turns screen coordinates into those of the parent's
  // client area: a control at (110, 230) on the screen, in a parent whose client area starts at
  // (100, 200), comes out at (10, 30).
  MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  view.left = r.left;
  view.top = r.top;
  view.width = r.right - r.left;
  view.height = r.bottom - r.top;
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(w, GWL_EXSTYLE);
  view.enabled = IsWindowEnabled(w) != FALSE;
  // Reads the control's own visible bit. IsWindowVisible would also say no when only a parent is
  // hidden.
  view.shown = (style & WS_VISIBLE) != 0;
  const FontShown font = FontOf(w);
  view.fontFace = font.face;
  view.fontCharacterHeight = font.characterHeight;
  view.fontCellHeight = font.cellHeight;
  // GetFocus knows only windows of the calling thread, so this must run on the thread that owns
  // the forms.
  view.focused = GetFocus() == w;
  view.bordered = (exStyle & WS_EX_CLIENTEDGE) != 0 || (style & WS_BORDER) != 0;
  const auto* memo = dynamic_cast<const TMemo*>(&control);
  // Asked before the edit box branch, because a memo shown through a line view takes its text and
  // selection from that view and not from a native edit control. An ordinary memo gives nullptr
  // here and falls through to the next branch.
  if (const gui_lines::LineView* lines = memo == nullptr ? nullptr : gui_windows::LinesOf(*memo)) {
    view.lineView = true;
    view.text = Narrow(lines->Text(L"\n"));
    view.selectedText = Narrow(lines->SelectedText(L"\n"));
    view.firstShownLine = lines->Top();
  } else if (dynamic_cast<const TEdit*>(&control) != nullptr || memo != nullptr) {
    view.text = Lines(w);
    view.editable = (style & ES_READONLY) == 0;
    // For a one-line box: the index of its first visible character.
    if ((style & ES_MULTILINE) == 0) view.firstShownChar = static_cast<int>(SendMessageW(w, EM_GETFIRSTVISIBLELINE, 0, 0));
  } else if (dynamic_cast<const TListBox*>(&control) != nullptr) {
    const auto count = static_cast<int>(SendMessageW(w, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence the extra
      // character. For "abc" the buffer holds 4, and the resize to the returned length brings it
      // back to 3.
      std::wstring item(static_cast<std::size_t>(SendMessageW(w, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1,
                        L'\0');
      item.resize(static_cast<std::size_t>(
          SendMessageW(w, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()))));
      view.items.push_back(Narrow(item));
    }
    // LB_ERR, which is -1, when no item is selected.
    view.selection = static_cast<int>(SendMessageW(w, LB_GETCURSEL, 0, 0));
  } else if (dynamic_cast<const TCheckBox*>(&control) != nullptr) {
    view.text = Narrow(WindowText(w));
    view.checked = SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
  } else if (auto* label = dynamic_cast<const TLabel*>(&control)) {
    view.text = Narrow(WindowText(w));
    // Paint what is pending, so the box is that of the text on show.
    UpdateWindow(w);
    const RECT drawn = gui_windows::DrawnTextOf(*label);
    view.textLeft = drawn.left;
    view.textTop = drawn.top;
    view.textWidth = drawn.right - drawn.left;
    view.textHeight = drawn.bottom - drawn.top;
  } else {
    view.text = Narrow(WindowText(w));
  }
  return view;
}

std::string ChineseFallbackFace() { return gui_windows::ChineseFallbackFace(); }

std::string ClipboardText() {
  std::string text;
  // A clipboard that cannot be opened gives an empty text, as does one without Unicode text. Once
  // opened, it must be closed on every path, or other programs could not use it.
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Copied while the memory is locked. The handle still belongs to the clipboard, so it is
      // unlocked but not freed.
      std::wstring all(wide);
      GlobalUnlock(data);
      // "\r\n" as "\n", as the other backend has it.
      std::wstring lf;
      for (wchar_t c : all) {
        // Drops every '\r', also one without a '\n' after it, unlike Lines.
        if (c != L'\r') lf += c;
      }
      text = Narrow(lf);
    }
  }
  CloseClipboard();
  return text;
}

void WatchPaints(std::function<void()> painted) { gui_windows::paintWatch = std::move(painted); }

// ---- message boxes ---------------------------------------------------------------

namespace {

// Where the callbacks below put what they read. It is set only while InspectMessageBox runs, and
// they use it unchecked, so only one box can be inspected at a time.
MessageBoxView* boxView = nullptr;

// Called for each child window of the box; TRUE goes on to the next one. A static control that is
// not an icon counts as the message text.
BOOL CALLBACK ReadBoxPart(HWND part, LPARAM) {
  wchar_t kind[16] = {};
  GetClassNameW(part, kind, 16);
  if (lstrcmpiW(kind, L"Static") != 0) return TRUE;
  // The static styles under SS_TYPEMASK are numbers, not flags: SS_ICON is 3, which shares bits
  // with SS_CENTER (1) and SS_RIGHT (2). So the masked value is compared whole.
  if ((GetWindowLongPtrW(part, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    boxView->hasIcon = SendMessageW(part, STM_GETICON, 0, 0) != 0;
  } else {
    boxView->text = Narrow(WindowText(part));
  }
  return TRUE;
}

// Looks for a visible window of the system's dialog class "#32770", which message boxes have. TRUE
// passes over other windows; FALSE ends the search once a box has been read.
BOOL CALLBACK ReadBox(HWND window, LPARAM) {
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  if (lstrcmpW(kind, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  boxView->shown = true;
  const std::wstring caption = WindowText(window);
  boxView->caption = Narrow(caption);
  boxView->captionWidth = gui_windows::CaptionWidth(caption);
  RECT r;
  GetWindowRect(window, &r);
  boxView->width = r.right - r.left;
  if (HWND owner = GetWindow(window, GW_OWNER)) boxView->ownerCaption = Narrow(WindowText(owner));
  RECT client;
  GetClientRect(window, &client);
  boxView->clientWidth = client.right;
  if (HWND ok = GetDlgItem(window, IDOK)) {
    RECT b;
    GetWindowRect(ok, &b);
    // The button's place is kept in the box's client coordinates, the same ones clientWidth is
    // measured in.
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&b), 2);
    boxView->buttonLeft = b.left;
    boxView->buttonWidth = b.right - b.left;
  }
  EnumChildWindows(window, ReadBoxPart, 0);
  // Posted, so the box closes in its own loop after this callback has returned and not while it is
  // still being read.
  PostMessageW(window, WM_COMMAND, IDOK, 0);
  return FALSE;
}

// Runs in the box's own message loop, once it is shown.
void CALLBACK ReadAndCloseBox(HWND, UINT, UINT_PTR timer, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), ReadBox, 0);
  // The first ticks may come before the box is visible; the timer goes on until one of them finds
  // it.
  if (boxView->shown) KillTimer(nullptr, timer);
}

}  // namespace

MessageBoxView InspectMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) {
  MessageBoxView view;
  // Set before the timer starts, since ReadAndCloseBox writes through it. ShowMessageBox then
  // blocks in its modal loop, which dispatches the timer; the OK posted by ReadBox ends that loop
  // and lets this function go on.
  boxView = &view;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, ReadAndCloseBox);
  gui_windows::ShowMessageBox(text, kind, caption);
  // Needed when no box was found and the timer is still running; after a box was read it is
  // already gone and the call does nothing. It comes before boxView is cleared because the
  // callback does not check for null.
  KillTimer(nullptr, timer);
  boxView = nullptr;
  return view;
}

// ---- file dialogs ----------------------------------------------------------------

namespace {

// The counterpart of boxView for InspectDialogShownBy: set only during that call and used
// unchecked by the callbacks.
DialogView* dialogView = nullptr;

// The text a dialog's CDM_ message fills in, or empty while it is not laid
// out yet.
std::wstring DialogText(HWND dialog, UINT message) {
  std::wstring text(MAX_PATH * 4, L'\0');
  const auto length =
      SendMessageW(dialog, message, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
  // The returned length counts the terminating null, so a folder of 6 characters returns 7 and is
  // cut to 6. Zero or a negative answer becomes an empty text, which callers take as a reason to
  // try again at the next tick.
  text.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
  return text;
}

BOOL CALLBACK ReadDialog(HWND window, LPARAM) {
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  if (lstrcmpW(kind, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  const std::wstring folder = DialogText(window, CDM_GETFOLDERPATH);
  if (folder.empty()) return TRUE;  // not laid out yet
  dialogView->shown = true;
  dialogView->folder = Narrow(folder);
  dialogView->title = Narrow(WindowText(window));
  dialogView->proposedName = Narrow(DialogText(window, CDM_GETSPEC));
  // Posted so that the dialog closes after this callback; show() then goes on as after a cancelled
  // dialog.
  PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  return FALSE;
}

// Runs in the dialog's own message loop, once it is shown.
void CALLBACK ReadAndCancelDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), ReadDialog, 0);
  if (dialogView->shown) KillTimer(nullptr, timer);
}

}  // namespace

DialogView InspectDialogShownBy(const std::function<void()>& show) {
  DialogView view;
  dialogView = &view;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, ReadAndCancelDialog);
  // Has to run the dialog modally on this thread: the timer fires in the dialog's message loop,
  // and the search covers only this thread's windows. If no dialog comes up, the view is returned
  // as it was constructed.
  show();
  KillTimer(nullptr, timer);
  dialogView = nullptr;
  return view;
}

namespace {

// The choices to play into the dialogs as they show, the dialogs taken so
// far and what each showed.
struct Chooser {
  // Points to the caller's vector, which therefore has to outlive the call to
  // ChooseInDialogsShownBy.
  const std::vector<DialogChoice>* choices = nullptr;
  std::vector<HWND> taken;
  std::vector<DialogView> views;
};
Chooser* chooser = nullptr;

BOOL CALLBACK ChooseInDialog(HWND window, LPARAM) {
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  if (lstrcmpW(kind, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  // An answered dialog can still be visible at the next tick; without this check it would use up
  // the following choice as well.
  if (std::find(chooser->taken.begin(), chooser->taken.end(), window) != chooser->taken.end()) return TRUE;
  if (DialogText(window, CDM_GETFOLDERPATH).empty()) return TRUE;  // not laid out yet
  chooser->taken.push_back(window);
  // One view is added per dialog, so their number is also the index of the next choice. With two
  // choices, the third dialog has index 2 and is cancelled.
  const std::size_t index = chooser->views.size();
  const bool cancel = index >= chooser->choices->size();
  const DialogChoice choice = cancel ? DialogChoice{} : (*chooser->choices)[index];
  // Filter indexes count from 1 and the list's rows from 0, so 3 selects row 2; 0 leaves the type
  // as the dialog set it.
  if (choice.filterIndex > 0) {
    // As a pick in the type list does: the new row, then the notifications
    // of a changed selection and of the list closed on it.
    HWND types = GetDlgItem(window, cmb1);
    // CB_SETCURSEL sends no notification of its own, so the dialog would not learn of the new type
    // without the messages that follow.
    SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(choice.filterIndex - 1), 0);
    for (const WORD notification : {CBN_SELCHANGE, CBN_SELENDOK}) {
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(cmb1, notification), reinterpret_cast<LPARAM>(types));
    }
  }
  // Recorded after the type was picked and before a name is typed, so proposedName is what the
  // dialog itself offers for that type.
  DialogView& view = chooser->views.emplace_back();
  view.shown = true;
  view.folder = Narrow(DialogText(window, CDM_GETFOLDERPATH));
  view.title = Narrow(WindowText(window));
  view.proposedName = Narrow(DialogText(window, CDM_GETSPEC));
  if (cancel) {
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return FALSE;
  }
  if (!choice.name.empty()) {
    // The name box: a combo box in the explorer-style dialog, an edit box
    // in the older one.
    HWND nameBox = GetDlgItem(window, cmb13);
    if (nameBox == nullptr) nameBox = GetDlgItem(window, edt1);
    SetWindowTextW(nameBox, Widen(choice.name).c_str());
  }
  // Posted like the cancel above, so the dialog acts on it after this callback has returned.
  PostMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
  return FALSE;
}

// Runs in each dialog's own message loop, once it is shown.
void CALLBACK ChooseInDialogs(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), ChooseInDialog, 0); }

}  // namespace

std::vector<DialogView> ChooseInDialogsShownBy(const std::function<void()>& show,
                                               const std::vector<DialogChoice>& choices) {
  Chooser playing;
  playing.choices = &choices;
  chooser = &playing;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, ChooseInDialogs);
  show();
  KillTimer(nullptr, timer);
  chooser = nullptr;
  // A member of a local object is not moved by itself on return; without std::move the vector
  // would be copied.
  return std::move(playing.views);
}

// ---- native input --------------------------------------------------------------

void NativeClick(const TButton& button) {
  // Delivers the notification directly, without the pointer and without asking whether the button
  // is enabled.
  if (HWND w = WidgetOf(button)) Notify(w, BN_CLICKED);
}

void NativeToggle(const TCheckBox& box) {
  HWND w = WidgetOf(box);
  if (w == nullptr) return;
  const bool checked = SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
  // BM_SETCHECK changes the mark without a notification. It comes before Notify so that the
  // handler finds the new state when it reads the box.
  SendMessageW(w, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
  Notify(w, BN_CLICKED);
}

void NativeSelect(const TListBox& list, int index) {
  HWND w = WidgetOf(list);
  if (w == nullptr) return;
  // LB_SETCURSEL does not report the change itself, hence the Notify. An index of -1 clears the
  // selection.
  SendMessageW(w, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Notify(w, LBN_SELCHANGE);
}

void NativeSetText(const TEdit& edit, const std::string& text) {
  // An edit box reports a text set from outside as it reports typing.
  if (HWND w = WidgetOf(edit)) SetWindowTextW(w, Widen(text).c_str());
}

void NativeFocus(const TWinControl& control) {
  if (HWND w = WidgetOf(control)) SetFocus(w);
}

void PointerPress(const TControl& control) {
  HWND w = RaisedWidget(control);
  if (w == nullptr) return;
  RECT r;
  GetWindowRect(w, &r);
  // The middle of the whole window, borders included. The move is handled before the press, so the
  // control sees them in that order, and the button stays down until PointerRelease.
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ProcessEvents();
  SendButton(MOUSEEVENTF_LEFTDOWN);
  ProcessEvents();
}

// x and y are client coordinates of the control. The button stays down until PointerReleaseButton
// is called with the same button.
void PointerPressAt(const TControl& control, int x, int y, TMouseButton button) {
  HWND w = RaisedWidget(control);
  if (w == nullptr) return;
  PointerTo(w, x, y);
  ProcessEvents();
  SendButton(DownFlag(button));
  ProcessEvents();
}

// Does not bring the form to the front, unlike the presses, so a move in the middle of a drag
// leaves the activation alone.
void PointerMoveTo(const TControl& control, int x, int y) {
  HWND w = WidgetOf(control);
  if (w == nullptr) return;
  PointerTo(w, x, y);
  ProcessEvents();
}

void PointerMoveAlong(const TControl& control, const std::vector<std::pair<int, int>>& points) {
  HWND w = WidgetOf(control);
  if (w == nullptr) return;
  // Every position is set before any event is handled. Windows merges pending moves, so the
  // control may get fewer move messages than there are points.
  for (const auto& [x, y] : points) PointerTo(w, x, y);
  ProcessEvents();
}

void PointerReleaseButton(TMouseButton button) {
  SendButton(UpFlag(button));
  ProcessEvents();
}

void PointerWheel(const TControl& control, int notches) {
  HWND w = RaisedWidget(control);
  if (w == nullptr) return;
  PointerToMiddle(w);
  // One event per notch, each handled before the next: -3 sends three events of -WHEEL_DELTA. With
  // 0 only the pointer moves.
  for (int i = 0; i < std::abs(notches); ++i) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = static_cast<DWORD>(notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA);
    SendInput(1, &input, sizeof input);
    ProcessEvents();
  }
}

void PointerDoubleClick(const TControl& control) {
  HWND w = RaisedWidget(control);
  if (w == nullptr) return;
  PointerToMiddle(w);
  SendDoubleClick();
  ProcessEvents();
}

// The index has to be an existing item, since LB_GETITEMRECT answers LB_ERR otherwise and nothing
// is clicked. The rectangle is in the list's client coordinates, as PointerTo expects.
void PointerDoubleClickItem(const TListBox& list, int index) {
  HWND w = RaisedWidget(list);
  RECT r;
  if (w == nullptr ||
      SendMessageW(w, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
    return;
  PointerTo(w, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ProcessEvents();
  SendDoubleClick();
  ProcessEvents();
}

void PressKey(int key, TShiftState shift) {
  // Digits and capital letters have virtual key codes equal to their characters, so they pass
  // unchanged. Other characters need the mapping below: '-' as a plain number would be VK_INSERT.
  WORD vk = static_cast<WORD>(key);
  switch (key) {
    case '\t': vk = VK_TAB; break;
    case vkEscape: vk = VK_ESCAPE; break;
    case vkHome: vk = VK_HOME; break;
    case vkLeft: vk = VK_LEFT; break;
    case vkRight: vk = VK_RIGHT; break;
    case vkUp: vk = VK_UP; break;
    case vkDown: vk = VK_DOWN; break;
    case vkPageUp: vk = VK_PRIOR; break;
    case vkPageDown: vk = VK_NEXT; break;
    case '+': vk = VK_ADD; break;
    case '-': vk = VK_SUBTRACT; break;
    case '=': vk = VK_OEM_PLUS; break;
    default:
      // Letter keys have the code of the capital: 'a' becomes 'A', while its own value 0x61 would
      // be VK_NUMPAD1.
      if (key >= 'a' && key <= 'z') vk = static_cast<WORD>(key - 'a' + 'A');
      break;
  }
  // The keys held go down first and up last.
  std::vector<WORD> keys;
  if (shift.Ctrl) keys.push_back(VK_CONTROL);
  if (shift.Shift) keys.push_back(VK_SHIFT);
  keys.push_back(vk);
  // Filled from both ends, the presses forward and the releases backward. Ctrl+Shift+S makes 3
  // keys and 6 events: presses at 0, 1, 2 and releases of the same keys at 5, 4, 3.
  std::vector<INPUT> inputs(2 * keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    inputs[i].type = inputs[inputs.size() - 1 - i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = inputs[inputs.size() - 1 - i].ki.wVk = keys[i];
    inputs[inputs.size() - 1 - i].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  // Goes to whichever window has the keyboard focus, so the caller sets the focus first, for
  // example with NativeFocus.
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof inputs[0]);
  ProcessEvents();
}

void ResizeForm(const TForm& form, int clientWidth, int clientHeight) {
  HWND frame = FrameOf(form);
  if (frame == nullptr) return;
  RECT outer, client;
  GetWindowRect(frame, &outer);
  GetClientRect(frame, &client);
  // As the sizing border does: the frame around the new client area.
  const int width = clientWidth + (outer.right - outer.left) - client.right;
  const int height = clientHeight + (outer.bottom - outer.top) - client.bottom;
  // The size is that of the whole frame: with an outer width of 416 around a client width of 400,
  // a wanted 500 gives 516. SWP_NOMOVE makes the zeros for the position ignored.
  SetWindowPos(frame, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ProcessEvents();
}

void MoveForm(const TForm& form, int clientLeft, int clientTop) {
  HWND frame = FrameOf(form);
  if (frame == nullptr) return;
  RECT outer;
  GetWindowRect(frame, &outer);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  // The caller names the client area's corner, but SetWindowPos places the frame's, so the border
  // is subtracted: with the frame at 100 and the client area at 108, a wanted 300 puts the frame
  // at 292.
  SetWindowPos(frame, nullptr, clientLeft - (origin.x - outer.left), clientTop - (origin.y - outer.top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ProcessEvents();
}

void PressCloseButton(const TForm& form) {
  // The command the title bar's close button gives, so the form closes by the same path as for a
  // user.
  if (HWND frame = FrameOf(form)) SendMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
  ProcessEvents();
}

void PointerRelease() {
  SendButton(MOUSEEVENTF_LEFTUP);
  ProcessEvents();
}

void PointerClick(const TControl& control) {
  PointerPress(control);
  PointerRelease();
}

void PointerClickItem(const TListBox& list, int index) {
  HWND w = RaisedWidget(list);
  if (w == nullptr) return;
  RECT r;
  if (SendMessageW(w, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) == LB_ERR) return;
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(w, &at);
  SetCursorPos(at.x, at.y);
  ProcessEvents();
  SendButton(MOUSEEVENTF_LEFTDOWN);
  ProcessEvents();
  PointerRelease();
}

// ---- pictures ------------------------------------------------------------------

namespace {

// What the window's client area shows, read back from the window.
ScreenPixels FromWindow(HWND hwnd) {
  ScreenPixels pixels;
  RECT client;
  GetClientRect(hwnd, &client);
  const int width = client.right, height = client.bottom;
  // An empty client area, as a minimized window has, gives pixels without size; callers test the
  // width for it.
  if (width <= 0 || height <= 0) return pixels;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  // At 4 bytes a pixel the rows need no padding, so the copy below can run through the bits with
  // one index.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC window = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(window);
  HBITMAP bitmap = CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr) {
    HGDIOBJ before = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY)) {
      // GDI may batch its drawing; the flush makes sure the copy is complete before the bits are
      // read directly.
      GdiFlush();
      const auto* bgrx = static_cast<const unsigned char*>(bits);
      pixels.width = width;
      pixels.height = height;
      pixels.rgb.reserve(std::size_t(width) * std::size_t(height) * 3);
      // Each pixel lies in memory as blue, green, red and an unused byte; the result takes them as
      // red, green, blue.
      for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) {
        pixels.rgb.push_back(bgrx[4 * i + 2]);
        pixels.rgb.push_back(bgrx[4 * i + 1]);
        pixels.rgb.push_back(bgrx[4 * i]);
      }
    }
    // A bitmap must not be deleted while it is selected, so the old one goes back first. Deleting
    // it also frees bits, which is why the pixels were copied out before.
    SelectObject(memory, before);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(hwnd, window);
  return pixels;
}

bool WritePng(const ScreenPixels& pixels, const std::string& pngPath) {
  if (pixels.width <= 0 || pixels.height <= 0) return false;
  const std::vector<unsigned char> file = png::EncodeRgb(pixels.width, pixels.height, pixels.rgb);
  File out = File::Create(pngPath);
  // Succeeds only if the file was opened, written and closed without an error.
  return out.IsOpen() && out.Write(file.data(), file.size()) && out.Close();
}

}  // namespace

ScreenPixels ShownPixels(const TPaintBox& box) {
  HWND w = RaisedWidget(box);
  if (w == nullptr || !IsWindowVisible(w)) return {};
  // What was asked to be painted (and what the window in front uncovered).
  UpdateWindow(w);
  // Only pending painting was done, so this shows what the box really has on screen; ControlPixels
  // forces a full repaint instead.
  return FromWindow(w);
}

ScreenPixels ControlPixels(const TControl& control) {
  // Brings changes made to the controls into their windows before the picture is taken.
  gui_windows::SyncWindows();
  HWND w = RaisedWidget(control);
  if (w == nullptr || !IsWindowVisible(w)) return {};
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return FromWindow(w);
}

double PaintNow(const TPaintBox& box) {
  gui_windows::SyncWindows();
  // Paints only if something is waiting to be painted; otherwise the time returned is that of an
  // earlier paint.
  if (HWND w = WidgetOf(box)) UpdateWindow(w);
  return gui_windows::LastPaintSeconds(box);
}

bool SaveScreenshot(const TForm& form, const std::string& pngPath) {
  return SaveScreenshot(std::vector<const TForm*>{&form}, pngPath);
}

bool SaveScreenshot(const std::vector<const TForm*>& forms, const std::string& pngPath) {
  struct Area {
    POINT at;
    ScreenPixels shown;
  };
  std::vector<Area> areas;
  RECT all{0, 0, 0, 0};
  for (const TForm* form : forms) {
    HWND frame = FrameOf(*form);
    if (frame == nullptr) return false;
    // Each form is raised, repainted with its controls and read before the next one comes to the
    // front.
    SetForegroundWindow(frame);
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ProcessEvents();
    Area area{{0, 0}, FromWindow(frame)};
    if (area.shown.width <= 0) return false;
    ClientToScreen(frame, &area.at);
    const RECT r{area.at.x, area.at.y, area.at.x + area.shown.width, area.at.y + area.shown.height};
    if (areas.empty()) {
      all = r;
    } else {
      UnionRect(&all, &all, &r);
    }
    areas.push_back(std::move(area));
  }
  if (areas.empty()) return false;
  ScreenPixels sheet;
  sheet.width = all.right - all.left;
  sheet.height = all.bottom - all.top;
  // Grey fills the parts of the bounding rectangle that no form covers.
  sheet.rgb.assign(std::size_t(sheet.width) * std::size_t(sheet.height) * 3, 0xC0);
  for (const Area& area : areas) {
    // Copies row by row, 3 bytes a pixel. With the sheet's corner at (100, 50) and a form at (300,
    // 80), its first row starts 30 sheet rows down and 200 pixels in. Where forms overlap, the
    // later one in the list covers the earlier.
    for (int row = 0; row < area.shown.height; ++row) {
      std::copy_n(
          area.shown.rgb.begin() + std::ptrdiff_t(row) * area.shown.width * 3, std::size_t(area.shown.width) * 3,
          sheet.rgb.begin() + (std::ptrdiff_t(area.at.y - all.top + row) * sheet.width + (area.at.x - all.left)) * 3);
    }
  }
  return WritePng(sheet, pngPath);
}

}  // namespace gui_inspect
