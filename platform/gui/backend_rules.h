// What every window backend decides the same way, kept once: the pairs of a
// file dialog's filter and where the dialog opens, the frame a form's border
// settings ask for, and the face a font is drawn in. The backends turn the
// results into their toolkit's flags and calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/forms.h"

namespace gui_rules {

// ---- file dialogs ---------------------------------------------------------------

struct FilterPair {
  std::string description;
  std::vector<std::string> patterns;  // "*.dat", ...
  friend bool operator==(const FilterPair&, const FilterPair&) = default;
};

// The pairs of a dialog's Filter "description|pattern;pattern|description|
// pattern...". A last pattern without its description describes itself; an
// empty filter has no pairs (the dialog then shows every file).
std::vector<FilterPair> FilterPairs(std::string_view filter);

// Where a file dialog opens (native paths): InitialDir, or else the folder of
// FileName, or else the folder of the file last chosen in the program
// (Application->LastDialogFolder); and FileName's last part as the proposed
// name, which every backend's dialog shows as it is: no extension is added
// to it ("model", ".obj" stay so), the chosen name gets DefaultExt when the
// dialog returns (WithDefaultExt). A folder dialog opens in its FileName,
// else InitialDir, else the folder last chosen, and proposes no name.
struct DialogStart {
  std::string folder;
  std::string name;
};
DialogStart StartOf(const TOpenDialog& dialog);

// ---- the application ---------------------------------------------------------------

// The name the running program registers its windows under, from its
// executable's path (either separator): the file name without its extension,
// "meshpull" for /usr/bin/meshpull and C:\tools\meshpull.exe, so that the
// task bar keeps each program's windows apart; "mesh" when there is none.
std::string ApplicationName(std::string_view executablePath);

// ---- the focus ----------------------------------------------------------------------

// The control that takes the focus when the form's window gets it (shown or
// activated): the one holding it in the form (ActiveControl), else the
// first in tab order that can take it; nullptr when none can. A toolkit's
// own choice would differ (GTK's is the control nearest the top left, a
// label too).
TWinControl* FocusOnActivation(const TForm& form);

// ---- edit boxes -------------------------------------------------------------------

// Whether a box shows the end of a text too long for it rather than its
// start: a path box does, so a long path shows the file's name.
bool ShowsTextEnd(const TEdit& edit);

// ---- memos ----------------------------------------------------------------------

// A memo's whole text in one string, for the one call that fills the native
// control (tens of megabytes are filled in one step, not line by line): the
// lines joined by lineBreak, made in one pass. A line of ASCII, nearly every
// line of an OBJ file, is widened as it stands; any other goes through
// decodeGbk (the backend's GBK decoder).
std::wstring MemoText(const std::vector<std::string>& lines, std::wstring_view lineBreak,
                      const std::function<std::wstring(const std::string&)>& decodeGbk);

// Whether a memo showing `characters` characters takes new lines in a fresh
// native control rather than being emptied first: both toolkits' text
// controls take a big text apart far slower than a fresh control is made
// (GTK: over a second for a million lines; the Win32 EDIT under wine: a third
// of a second, ten times what destroying it takes).
bool RenewsMemo(long characters);

// ---- message boxes ----------------------------------------------------------------

// Room a title bar keeps on each side of its caption (buttons, icon), so that
// a centred caption shows whole.
inline constexpr int kTitleBarRoom = 48;

// The width of a message box whose contents need contentWidth pixels and
// whose caption's text is captionWidth wide: the box is never so narrow that
// its title bar cuts the caption.
int MessageBoxWidth(int contentWidth, int captionWidth);

// The dialogs, message boxes and second forms' windows a window backend
// installs (SetGuiHost). While its toolkit runs, each dialog and box shows
// natively, once every form's window shows what the handlers changed so far.
// Asked for while no toolkit runs (a program that could not open the display
// says why), a dialog is cancelled and a message box is printed: "caption:
// text" on standard error, in UTF-8. A form shown (TForm::Show) gets its
// window the first time, made as the main form's is, and shows it in front
// of the others; hidden, its window hides and stays, as the form does; a form
// destroyed takes its window along first. While no toolkit runs, no window
// is made.
class BackendHost : public TGuiHost {
 public:
  bool ExecuteDialog(TOpenDialog& dialog) final;
  void ShowMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) final;
  void FormShown(TForm& form) final;
  void FormHidden(TForm& form) final;
  void FormDestroyed(TForm& form) final;

 protected:
  virtual bool ToolkitRunning() const = 0;
  // Every shown form's mirror sends what changed.
  virtual void SyncForms() = 0;
  // The native dialog; on true it has set dialog.FileName.
  virtual bool ExecuteNativeDialog(TOpenDialog& dialog) = 0;
  // The native box (modal): the text, the error icon for an error, one OK
  // button, the caption as its title (gui_rules::MessageBoxWidth wide at
  // least).
  virtual void ShowNativeMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) = 0;
  // The form's window: made when it has none (form.Peer), shown and raised /
  // hidden / destroyed, its events no input any more from the start.
  virtual void ShowNativeForm(TForm& form) = 0;
  virtual void HideNativeForm(TForm& form) = 0;
  virtual void DestroyNativeForm(TForm& form) = 0;
};

// ---- the frame ------------------------------------------------------------------

// What a form's BorderStyle and BorderIcons ask of its window's frame: only a
// sizeable border can be resized or maximised.
struct Frame {
  bool resizable = false;
  bool systemMenu = false, minimizeBox = false, maximizeBox = false;
  bool dialog = false;  // bsDialog: a dialog's frame, no icon
};
Frame FrameOf(const TForm& form);

// ---- labels -----------------------------------------------------------------------

struct Box {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// Where a label's text of width x height goes in its area of areaWidth x
// areaHeight: across by its Alignment, up and down by its Layout (centred
// with the odd pixel after the text). A text larger than its area is placed
// the same way and runs over its edges.
Box PlaceText(TAlignment alignment, TTextLayout layout, int areaWidth, int areaHeight, int width, int height);

// ---- the window's place -------------------------------------------------------------

// Where a new window whose outer box is `window` goes so that it lies on the
// screen, inside its work area `area` (the screen without the task bar):
// moved as little as it takes, never resized; a window wider or taller than
// the area keeps to its left or top edge, so its caption stays in reach.
Box KeepInside(const Box& window, const Box& area);

// ---- fonts ------------------------------------------------------------------------

// Faces that hold Simplified Chinese, in the order a fallback takes them:
// those of Windows first, then those of Linux (wine draws with these too).
const std::vector<std::string>& ChineseFaces();

// What a backend knows of the faces on its machine (names in UTF-8).
struct FaceQueries {
  std::function<bool(const std::string& face)> installed;
  // Whether the toolkit draws a character that a face lacks with another
  // face's glyph (fontconfig does; GDI under wine does not, and Windows only
  // for some faces).
  bool borrowsGlyphs = false;
  // Without borrowing: whether the face itself has Chinese glyphs.
  std::function<bool(const std::string& face)> hasChineseGlyphs;
};

// The face a control's font is drawn in (UTF-8):
//  - the named face, when it is installed and can show Chinese (by its own
//    glyphs or borrowed ones);
//  - otherwise the first installed face of ChineseFaces, when the font is
//    meant for Chinese (GB2312 character set or a name with non-ASCII
//    characters) or the toolkit borrows no glyphs: the programs' texts, mesh
//    names and paths are Chinese, so a face that cannot show them is replaced;
//  - otherwise (nothing fits) empty: the toolkit's own choice for the name.
std::string ChooseFace(const TFont& font, const FaceQueries& faces);

// The face ChooseFace falls back to (empty when no face of ChineseFaces is
// installed).
std::string ChineseFallbackFace(const FaceQueries& faces);

// The character height in pixels (the em: without the internal leading above
// the characters) that a font's Height asks for. A negative Height is that
// height itself; a positive one is the cell height (the character height plus
// the internal leading), so the character height is Height over the face's
// cellPerCharacter, its cell height divided by its character height. GDI
// takes Height the same way; a toolkit sized by the em measures the face's
// ratio and sizes its font by this.
double CharacterHeight(int height, double cellPerCharacter);

}  // namespace gui_rules
