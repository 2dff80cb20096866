// The component layer the windows are written against: the application
// object, the form, its controls and dialogs, ShowMessage. This part is
// headless: controls keep their state in plain members, and everything that
// needs a screen (dialogs, message boxes) goes through a replaceable host.
// A window backend (the library window_backend: wx_backend.cpp on Linux,
// windows_backend.cpp on Windows) shows a form as a native window, mirrors
// these members to the native controls after every event (mirror.h) and
// turns native input into the calls of namespace user (native_input.h).
//
// A program's window:
//
//   class TForm1 : public TForm {
//    public:
//     TForm1() {
//       Caption = "...";  ClientWidth = 786;  ClientHeight = 408;
//       Button1 = Add<TButton>("Button1");            // tab order = order of Add
//       Button1->SetBounds(696, 8, 81, 25);           // left, top, width, height
//       Button1->Caption = "...";                       // GBK bytes
//       Button1->OnClick = [this] { Button1Click(); };
//     }
//     TButton* Button1;                                 // owned by the form
//     void Button1Click();
//   };
//
// Start-up: Application->Initialize(); Application->Title = ...;
// Application->CreateForm(Form1); Application->Run(); (Initialize and Run live
// in the backend, so only window executables link wx.)
//
// Texts: every caption, edit text, list item, memo line and message is a byte
// string in the programs' text code page (GBK). An edit box whose TextIsPath
// is set holds a native path instead; dialog FileName is a native path.
//
// Events: every handler runs through Application->Dispatch, which shows an
// escaping exception in the error box and carries on. User input (from the
// backend, or from tests through the functions in namespace user) moves the
// focus first: the control that loses it fires OnExit before a click acts or a
// list selection changes. When OnExit throws, its error box shows, the focus
// stays where it was and the input stops there: the click does not act and
// the selection does not change (see FocusControl and namespace user).
// Assigning a member from code fires no event.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/strings.h"

using TNotifyEvent = std::function<void()>;

// A small set of enumerators (all below 32), as the component library's sets.
template <class E>
class TSet {
 public:
  TSet() = default;
  TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  void Include(E e) { bits_ |= Bit(e); }
  bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
  friend bool operator==(const TSet&, const TSet&) = default;

 private:
  static std::uint32_t Bit(E e) { return std::uint32_t(1) << static_cast<unsigned>(e); }
  std::uint32_t bits_ = 0;
};

// clDefault: the widget's own colour.
enum TColor { clDefault, clBtnFace, clWindow, clWindowText };
// The character set a font is asked for. Named with a prefix like the other
// enumerations here, not after the Windows constants (DEFAULT_CHARSET, ...):
// windows.h defines those as macros, which would turn these names into
// numbers wherever both are seen (a comparison with GB2312_CHARSET would
// compare with 134). The Win32 backend maps them to its constants.
enum TFontCharset { fcDefault, fcAnsi, fcGB2312 };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize };
using TBorderIcons = TSet<TBorderIcon>;
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
// The keys held down with a mouse or key event.
struct TShiftState {
  bool Shift = false, Ctrl = false, Alt = false;
  friend bool operator==(const TShiftState&, const TShiftState&) = default;
};
// Keys as a key event reports them: a printable key as its upper-case ASCII
// character ('R', '0', '+', ' '), the others as these codes (above 0xFF).
enum TKey : int { vkEscape = 0x100, vkHome, vkLeft, vkRight, vkUp, vkDown, vkPageUp, vkPageDown };
enum TOpenOption { ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofPathMustExist, ofFileMustExist, ofEnableSizing };
using TOpenOptions = TSet<TOpenOption>;

// Name (GBK) and height in pixels: negative is the character height, positive
// the cell height, as the component library has them. A control's empty Name,
// zero Height or fcDefault take the form's (see TForm::EffectiveFont).
struct TFont {
  std::string Name;
  int Height = 0;
  TFontCharset Charset = fcDefault;
  friend bool operator==(const TFont&, const TFont&) = default;
};

// Lines of a memo, items of a list box. Revision changes with every change, so
// a window mirrors only what changed.
class TStrings {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;
  virtual ~TStrings() = default;

  // Appends s; returns its index.
  int Add(std::string s);
  void AddStrings(const TStrings& other);
  void AddStrings(const TStringList& other);
  void Clear();
  // Replaces every item (a window passes what the user typed into a memo).
  void Assign(std::vector<std::string> items);
  // Replaces every item with the file's lines (TStringList::LoadFromFile's
  // rule), read in pieces of kLoadPieceBytes with Application->Repaint
  // (paced) after each: a big file shows as it comes in, and the windows
  // stay painted meanwhile. Throws EFOpenError "Cannot open file %s" (the
  // items then stay as they were).
  void LoadFromFile(const std::string& nativePath);
  static constexpr std::size_t kLoadPieceBytes = std::size_t(1) << 18;
  int Count() const { return static_cast<int>(items_.size()); }
  // Throws EListError "List index out of bounds (%d)" for an index it does not have.
  const std::string& operator[](int index) const;
  const std::vector<std::string>& Items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::uint64_t Revision() const { return revision_; }

 protected:
  virtual void Cleared() {}

 private:
  std::vector<std::string> items_;
  std::uint64_t revision_ = 0;
};

class TForm;

// Anything a form owns: controls and dialogs.
class TComponent {
 public:
  TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  virtual ~TComponent() = default;

  std::string Name;  // "Button1", for messages and the window's inspection
  TForm* Owner() const { return owner_; }

 private:
  friend class TForm;
  TForm* owner_ = nullptr;
};

class TControl : public TComponent {
 public:
  int Left = 0, Top = 0, Width = 0, Height = 0;
  void SetBounds(int left, int top, int width, int height) {
    Left = left;
    Top = top;
    Width = width;
    Height = height;
  }
  bool Enabled = true;
  bool Visible = true;
  TFont Font;
  TColor Color = clDefault;
};

// A control that can hold the keyboard focus.
class TWinControl : public TControl {
 public:
  int TabOrder = 0;  // set by TForm::Add in the order of creation
  bool TabStop = true;
  TNotifyEvent OnExit;  // the focus left this control

  bool Focused() const;
  // Moves the focus here (the control losing it fires OnExit).
  void SetFocus();
  // Whether the user can reach it: visible and enabled, on an enabled form.
  bool CanFocus() const;
};

class TButton : public TWinControl {
 public:
  std::string Caption;
  TNotifyEvent OnClick;
};

class TLabel : public TControl {
 public:
  std::string Caption;
  TAlignment Alignment = taLeftJustify;
  TTextLayout Layout = tlTop;
  // An auto-sized label grows to its text where the window's font needs more room.
  bool AutoSize = true;
};

class TEdit : public TWinControl {
 public:
  TEdit() { Color = clWindow; }
  std::string Text;
  bool ReadOnly = false;
  TBorderStyle BorderStyle = bsSingle;  // bsNone: no border
  // An auto-sized box follows its font's height in the designer; the window
  // shows every box at its designed Height either way.
  bool AutoSize = true;
  // Text holds a native path (shown decoded from the file-name encoding).
  bool TextIsPath = false;
  TNotifyEvent OnChange;  // the user changed Text
};

class TMemo : public TWinControl {
 public:
  TMemo() { Color = clWindow; }
  TStrings Lines;
  TScrollStyle ScrollBars = ssNone;
  bool ReadOnly = false;
  bool WordWrap = true;
};

class TListBox : public TWinControl {
 public:
  TListBox() : Items(*this) { Color = clWindow; }
  // Clearing the items clears the selection.
  class TItems : public TStrings {
   public:
    explicit TItems(TListBox& box) : box_(box) {}

   protected:
    void Cleared() override { box_.ItemIndex = -1; }

   private:
    TListBox& box_;
  };
  TItems Items;
  int ItemIndex = -1;  // -1: nothing selected
  // The height of every row in pixels; 0: the height the system gives a
  // row of the list's font.
  int ItemHeight = 0;
  TNotifyEvent OnClick;     // the user changed the selection
  TNotifyEvent OnDblClick;  // the user double-clicked an item (after its click)
};

class TCheckBox : public TWinControl {
 public:
  std::string Caption;
  bool Checked = false;
  TNotifyEvent OnClick;  // the user toggled it
};

// ---- pictures -----------------------------------------------------------------

// Pixels: 3 bytes a pixel (red, green, blue), row after row from the top.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgb;
};

using TMouseEvent = std::function<void(TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TShiftState shift, int x, int y)>;
// delta: 120 a notch of the wheel, positive turned away from the user.
using TMouseWheelEvent = std::function<void(int delta, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(int key, TShiftState shift)>;

// A control that shows a picture its program draws, and takes the mouse and
// the keys. It asks for its picture: Invalidate marks it out of date, and
// before it is next drawn OnPaint runs once to fill Picture (however many
// times it was invalidated since), so a window that changes faster than it
// can draw never draws stale pictures one after the other. Picture is drawn
// at the control's top left, one pixel a screen pixel; what it does not
// cover shows Color. Mouse positions are in screen pixels from the
// control's top left, as PixelWidth and PixelHeight count them.
class TPaintBox : public TWinControl {
 public:
  TPicture Picture;
  // A text shown centred in place of the picture while it is not empty (GBK).
  std::string Message;

  TNotifyEvent OnPaint;   // fill Picture for PixelWidth() x PixelHeight()
  TNotifyEvent OnResize;  // PixelWidth or PixelHeight changed
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TNotifyEvent OnDblClick;
  TKeyEvent OnKeyDown;

  // Asks for OnPaint before the control is drawn next.
  void Invalidate() { paintPending_ = true; }
  bool PaintPending() const { return paintPending_; }
  // Runs OnPaint when one is pending (the backend, before it draws).
  void PaintIfPending();

  // The control's size in screen pixels: the window's, once the backend
  // said it (SetPixelSize), else the designed Width x Height.
  int PixelWidth() const { return pixelWidth_ >= 0 ? pixelWidth_ : Width; }
  int PixelHeight() const { return pixelHeight_ >= 0 ? pixelHeight_ : Height; }
  // The backend: the native control is this size now. A change runs
  // OnResize and invalidates.
  void SetPixelSize(int width, int height);

 private:
  bool paintPending_ = true;
  int pixelWidth_ = -1, pixelHeight_ = -1;
};

// Open-file dialog. Filter is "description|pattern|description|pattern...",
// patterns separated by ';'. DefaultExt (with or without a leading "*." or
// ".") is added to a chosen name that has no extension.
class TOpenDialog : public TComponent {
 public:
  std::string FileName;  // native path: the one chosen last (also the initial one)
  std::string DefaultExt;
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;  // native path
  std::string Title;       // GBK; empty: the dialog's own
  TOpenOptions Options = {ofHideReadOnly, ofEnableSizing};

  // Shows the dialog through the host. True when the user chose a file, which
  // is then in FileName (and its folder in Application->LastDialogFolder);
  // false (FileName unchanged) when cancelled.
  bool Execute();
  virtual bool IsSaveDialog() const { return false; }
  virtual bool IsFolderDialog() const { return false; }
};

class TSaveDialog : public TOpenDialog {
 public:
  bool IsSaveDialog() const override { return true; }
};

// Folder dialog: FileName is the folder chosen (and the one it opens in,
// else InitialDir or the folder last chosen); Filter and DefaultExt are not
// used. A folder chosen becomes Application->LastDialogFolder.
class TFolderDialog : public TOpenDialog {
 public:
  bool IsFolderDialog() const override { return true; }
};

// A chosen file name with the dialog's default extension added when the name
// has none (the component library's rule; the extension is given as "dat",
// ".dat" or "*.dat").
std::string WithDefaultExt(std::string_view fileName, std::string_view defaultExt);
// The extension itself: "dat" for "dat", ".dat" and "*.dat".
std::string_view BareExtension(std::string_view defaultExt);

class TForm : public TComponent {
 public:
  TForm() = default;
  ~TForm() override;

  std::string Caption;
  int Left = 0, Top = 0, ClientWidth = 0, ClientHeight = 0;
  TBorderStyle BorderStyle = bsSizeable;
  TBorderIcons BorderIcons = {biSystemMenu, biMinimize, biMaximize};
  TColor Color = clBtnFace;
  TFont Font{"MS Sans Serif", -11, fcDefault};
  bool Enabled = true;
  // The control holding the focus. Set it before the window shows to choose
  // the first focus; move it later with FocusControl, which fires exits.
  TWinControl* ActiveControl = nullptr;

  // Creates a component owned by the form. Controls take the next tab order.
  template <class T>
  T* Add(std::string name) {
    static_assert(std::is_base_of_v<TComponent, T>);
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    Adopt(std::move(owned), std::move(name));
    return raw;
  }
  const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }
  // Controls that can take the focus, in tab order.
  std::vector<TWinControl*> TabOrderList() const;

  // The font the control shows: its own Font, with what it leaves open taken
  // from the form's.
  TFont EffectiveFont(const TControl& control) const;

  // Moves the focus to control (nullptr: to no control). The control that
  // loses it fires OnExit through Application->Dispatch; when that exit
  // throws, its error box shows and the focus stays where it was (the edit
  // box with a bad number keeps it), FocusRefusals goes up and the result is
  // false. Nothing happens when control already holds the focus.
  bool FocusControl(TWinControl* control);
  // How many times an exit kept the focus; the backend then puts the widgets'
  // focus, check marks and selections back to the form's.
  unsigned FocusRefusals = 0;
  // The next control in tab order that can take the focus, after `from`
  // (wrapping round); nullptr when there is none other.
  TWinControl* NextTabStop(const TWinControl* from) const;

  // A form other than the main one shows only once Show is called, and
  // Close hides it again (it is not destroyed: Show brings it back as it
  // was). Closing the main form ends the program.
  bool Visible = false;
  void Show();
  void Close();
  TNotifyEvent OnClose;  // it was closed (by Close or by its window's close button)
  // The client area changed size (the user resized a sizeable form):
  // ClientWidth and ClientHeight hold the new size, and the handler lays
  // the controls out anew.
  TNotifyEvent OnResize;

  // For the backend: its window object for this form (opaque here).
  void* Peer = nullptr;

 private:
  void Adopt(std::unique_ptr<TComponent> component, std::string name);
  std::vector<std::unique_ptr<TComponent>> components_;
};

// ---- dialogs and message boxes: the host ------------------------------------

enum class TMessageKind { Information, Error };

// Shows what needs a screen. The backend installs one that shows native
// dialogs; tests install a script. Without one, dialogs are cancelled and
// messages are written to standard error.
class TGuiHost {
 public:
  virtual ~TGuiHost() = default;
  // Runs a file dialog; on true the host has set dialog.FileName.
  virtual bool ExecuteDialog(TOpenDialog& dialog) = 0;
  // A message box with one OK button. text and caption are GBK.
  virtual void ShowMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) = 0;
  // A form other than the main one is shown or hidden (TForm::Show, Close).
  virtual void FormShown(TForm&) {}
  virtual void FormHidden(TForm&) {}
  // A form that has a window (Peer) is being destroyed: the window goes first.
  virtual void FormDestroyed(TForm&) {}
};

// Installs host (nullptr: the default); returns the one installed before.
TGuiHost* SetGuiHost(TGuiHost* host);
TGuiHost& GuiHost();

// A message box with the text (GBK), one OK button and the application title
// as caption.
void ShowMessage(const std::string& text);

// ---- the application --------------------------------------------------------

namespace gui_msg {
inline constexpr const char* kCannotOpenDisplay = "Cannot open the display";
}  // namespace gui_msg

class TApplication {
 public:
  // GBK. Captions the message boxes (and the task-bar button).
  std::string Title;
  // Native path: the folder of the file last chosen in any of the program's
  // file dialogs, where a dialog with no folder of its own opens (as the
  // system's dialogs remember the folder the user works in). Empty until a
  // file is chosen.
  std::string LastDialogFolder;

  // Prepares the window toolkit (backend). Throws Exception
  // gui_msg::kCannotOpenDisplay when there is no display to show windows on.
  void Initialize();
  // Creates a form owned by the application; the first becomes the main form.
  template <class T>
  void CreateForm(T*& ref) {
    auto form = std::make_unique<T>();
    ref = form.get();
    AddForm(std::move(form));
  }
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  // Shows the main form and runs the message loop until it is closed (backend).
  void Run();

  // For a handler that works long: the windows show at once what the
  // handlers changed so far (caption, enabled state, texts, lines) and are
  // painted anew, while no input is handled, so the work looks alive and
  // nothing else starts meanwhile. Runs OnRepaint, paced: a handler may ask
  // after every small step (an export of thousands of small meshes), so a
  // call within RepaintInterval of the last repaint, or within four times as
  // long as that repaint took (the handler's first repaint not measured: it
  // draws the change the handler starts with), does nothing; a handler's first call always
  // repaints, and so does a call not `paced` (before a step that takes long,
  // so that the windows show everything up to it). The windows show the rest
  // when the handler returns.
  void Repaint(bool paced = true);
  // What Repaint does: set by the window backend while its toolkit runs,
  // empty headless. A test may put its own in, calling the one it replaces.
  TNotifyEvent OnRepaint;
  // Zero: every call repaints.
  std::chrono::milliseconds RepaintInterval{40};

  // The event trampoline: runs handler (nothing when empty); an exception
  // that escapes it is shown by ShowException, and the program carries on.
  // False when the handler threw.
  bool Dispatch(const TNotifyEvent& handler);
  // The error box: error icon, one OK button, Title as caption, the message
  // with MessageWithFullStop.
  void ShowException(std::string_view message);
  // Inside a catch block: shows the exception being handled. An Exception
  // or std::exception shows its message; any other thrown object shows as an
  // exception with an empty message.
  void ShowCurrentException();

  // Drops the forms (the backend, at the end of Run).
  void DestroyForms();

 private:
  void AddForm(std::unique_ptr<TForm> form);
  std::vector<std::unique_ptr<TForm>> forms_;
  // When the last repaint ended and how long it took (none in the running
  // handler yet: the epoch).
  std::chrono::steady_clock::time_point lastRepaint_{};
  std::chrono::steady_clock::duration lastRepaintTook_{};
};

extern TApplication* const Application;

// ---- user input -------------------------------------------------------------
// What a user's mouse and keyboard do to a form, in the order the programs
// rely on. The backend calls these for native input; tests call them directly.
// Each returns false, doing nothing, when the control cannot take the input
// (disabled, hidden, read-only) or the control holding the focus keeps it
// (its exit threw): then the click does not act and the selection does not
// change, as with the component library, so a box's bad number is never
// left behind by a click that goes on without it.
namespace user {

// Moves the focus to control.
bool Focus(TWinControl& control);
// Focus to the button, then its OnClick.
bool Click(TButton& button);
// Focus to the check box, then Checked flips and OnClick runs.
bool Click(TCheckBox& box);
// Focus to the list, then the selection changes to index, then OnClick.
bool ClickItem(TListBox& list, int index);
// Focus to the edit box, then Text becomes text and OnChange runs (when the
// text differs).
bool Type(TEdit& edit, std::string text);
// The focus leaves the edit box for the next control in tab order, as the Tab
// key moves it. False when the box does not hold the focus.
bool Leave(TWinControl& control);
// A double click on a list's item: the click (ClickItem), then OnDblClick.
bool DoubleClickItem(TListBox& list, int index);

// The pointer on a picture control, at (x, y) in its pixels. A press moves
// the focus to it first; a press, move or release while it is disabled or
// hidden does nothing. (While a button is held the window sends every move
// and the release to the control it was pressed on, wherever the pointer
// goes.)
bool PressPointer(TPaintBox& box, TMouseButton button, TShiftState shift, int x, int y);
bool MovePointer(TPaintBox& box, TShiftState shift, int x, int y);
bool ReleasePointer(TPaintBox& box, TMouseButton button, TShiftState shift, int x, int y);
bool TurnWheel(TPaintBox& box, int delta, TShiftState shift, int x, int y);
bool DoubleClick(TPaintBox& box);
// A key pressed while the control holds the focus.
bool PressKey(TPaintBox& box, int key, TShiftState shift = {});
// The user resized the form's client area (a sizeable form).
void Resize(TForm& form, int clientWidth, int clientHeight);
// The user closed a form with its window's close button.
void CloseForm(TForm& form);

}  // namespace user
