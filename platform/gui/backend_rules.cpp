/*
 * Turns the settings of forms, dialogs and fonts into plain values (filter pairs, boxes, a face
 * name) that a window backend can apply. The free functions keep no state but the constant face
 * list; what depends on the machine or toolkit comes in through FaceQueries or a decoder callback.
 * BackendHost stands between the forms and the native windows: it asks ToolkitRunning() before it
 * opens anything, and looks at form.Peer before it hides or destroys a window. StartOf reads the
 * folder that TOpenDialog::Execute stores, which is how one dialog carries on where the last one
 * ended.
 */
#include "platform/gui/backend_rules.h"

#include <algorithm>
#include <cstdio>

#include "platform/strings.h"
#include "platform/text_codec.h"

namespace gui_rules {

namespace {

// Empty parts are kept, so the result has at least one part even for empty text, and "a||b" gives
// three. The parts are views into text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool HasNonAscii(const std::string& s) {
  // The cast matters where char is signed: a GBK byte such as 0xB0 would be negative there and
  // never reach 0x80.
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

// ---- file dialogs ---------------------------------------------------------------

std::vector<FilterPair> FilterPairs(std::string_view filter) {
  std::vector<FilterPair> pairs;
  if (filter.empty()) return pairs;
  std::vector<std::string_view> fields = Split(filter, '|');
  // Evens the count, so that fields[i + 1] below exists. "A|*.a|*.b" has three fields; the last is
  // doubled and gives the pairs (A, *.a) and (*.b, *.b).
  if (fields.size() % 2 == 1) fields.push_back(fields.back());
  for (std::size_t i = 0; i < fields.size(); i += 2) {
    FilterPair pair;
    pair.description = fields[i];
    for (std::string_view pattern : Split(fields[i + 1], ';')) pair.patterns.emplace_back(pattern);
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

DialogStart StartOf(const TOpenDialog& dialog) {
  DialogStart start;
  if (dialog.IsFolderDialog()) {
    // For a folder dialog the whole FileName is the folder, so it is taken uncut and comes before
    // InitialDir, the reverse of the order for files.
    start.folder = dialog.FileName.empty() ? dialog.InitialDir : dialog.FileName;
    if (start.folder.empty()) start.folder = Application->LastDialogFolder;
    return start;
  }
  start.name = ExtractFileName(dialog.FileName);
  start.folder = dialog.InitialDir.empty() ? ExtractFilePath(dialog.FileName) : dialog.InitialDir;
  if (start.folder.empty()) start.folder = Application->LastDialogFolder;
  return start;
}

// ---- the application ---------------------------------------------------------------

std::string ApplicationName(std::string_view executablePath) {
  // Either separator: the name comes from the system, whichever it is.
  const std::string file = ExtractFileName(executablePath);
  std::string_view name = file;
  // A dot in front is not taken for an extension: ".tool" stays whole, while "mesh.v2.exe" loses
  // only ".exe" and becomes "mesh.v2".
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name.empty() ? std::string("mesh") : std::string(name);
}

// ---- the focus ----------------------------------------------------------------------

TWinControl* FocusOnActivation(const TForm& form) {
  // nullptr is in no tab order, so NextTabStop starts its search at the first control. An
  // ActiveControl is returned as it is, without asking CanFocus.
  return form.ActiveControl != nullptr ? form.ActiveControl : form.NextTabStop(nullptr);
}

// ---- edit boxes -------------------------------------------------------------------

bool ShowsTextEnd(const TEdit& edit) { return edit.TextIsPath; }

// ---- memos ----------------------------------------------------------------------

std::wstring MemoText(const std::vector<std::string>& lines, std::wstring_view lineBreak,
                      const std::function<std::wstring(const std::string&)>& decodeGbk) {
  // Room for every byte as a character: a GBK decoding is never longer.
  std::size_t room = lines.empty() ? 0 : (lines.size() - 1) * lineBreak.size();
  // With "ab", a four-byte line that decodes to two characters, and a two-character break, the
  // room is 2 + 4 + 2 = 8. Only 6 are filled, and the last resize cuts the string to that.
  for (const std::string& line : lines) room += line.size();
  std::wstring all(room, L'\0');
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      std::copy(lineBreak.begin(), lineBreak.end(), all.begin() + static_cast<std::ptrdiff_t>(at));
      at += lineBreak.size();
    }
    const std::string& line = lines[i];
    std::size_t n = 0;
    // Widens while it tests, so an ASCII line is read once. If a byte of 0x80 or more turns up,
    // the whole line is decoded and written from `at` again, over the part already widened.
    while (n < line.size() && static_cast<unsigned char>(line[n]) < 0x80) {
      all[at + n] = static_cast<wchar_t>(line[n]);
      ++n;
    }
    if (n == line.size()) {
      at += n;
      continue;
    }
    const std::wstring decoded = decodeGbk(line);
    // Should a decoder return more characters than the line has bytes, the string grows by the
    // difference, so the room counted for the later lines stays theirs.
    if (decoded.size() > line.size()) all.resize(all.size() + decoded.size() - line.size());
    std::copy(decoded.begin(), decoded.end(), all.begin() + static_cast<std::ptrdiff_t>(at));
    at += decoded.size();
  }
  all.resize(at);
  return all;
}

// The limit itself does not count: 65536 characters are still emptied in place, 65537 get a fresh
// control.
bool RenewsMemo(long characters) { return characters > (1 << 16); }

// ---- message boxes ----------------------------------------------------------------

int MessageBoxWidth(int contentWidth, int captionWidth) {
  // The room is added on both sides because the caption is centred: a caption of 200 needs 200 + 2
  // * 48 = 296, which wins over contents of 250.
  return std::max(contentWidth, captionWidth + 2 * kTitleBarRoom);
}

bool BackendHost::ExecuteDialog(TOpenDialog& dialog) {
  if (!ToolkitRunning()) return false;
  SyncForms();
  return ExecuteNativeDialog(dialog);
}

void BackendHost::ShowMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) {
  if (!ToolkitRunning()) {
    if (!caption.empty()) std::fprintf(stderr, "%s: ", GbkToUtf8(caption).c_str());
    std::fprintf(stderr, "%s\n", GbkToUtf8(text).c_str());
    return;
  }
  SyncForms();
  ShowNativeMessageBox(text, kind, caption);
}

void BackendHost::FormShown(TForm& form) {
  if (!ToolkitRunning()) return;
  // The window comes first here, unlike for dialogs: SyncForms can then bring the new window up to
  // date along with the others.
  ShowNativeForm(form);
  SyncForms();
}

void BackendHost::FormHidden(TForm& form) {
  // Asks for the window, not for a running toolkit: a form shown while no toolkit ran never got
  // one and has nothing to hide.
  if (form.Peer != nullptr) HideNativeForm(form);
}

void BackendHost::FormDestroyed(TForm& form) {
  if (form.Peer != nullptr) DestroyNativeForm(form);
}

// ---- the frame ------------------------------------------------------------------

Frame FrameOf(const TForm& form) {
  Frame frame;
  frame.resizable = form.BorderStyle == bsSizeable;
  frame.dialog = form.BorderStyle == bsDialog;
  frame.systemMenu = form.BorderIcons.Contains(biSystemMenu);
  frame.minimizeBox = form.BorderIcons.Contains(biMinimize);
  frame.maximizeBox = frame.resizable && form.BorderIcons.Contains(biMaximize);
  return frame;
}

// ---- labels -----------------------------------------------------------------------

Box PlaceText(TAlignment alignment, TTextLayout layout, int areaWidth, int areaHeight, int width, int height) {
  Box box{0, 0, width, height};
  // The division cuts toward zero. Text 50 wide in an area of 101 starts at 25 and leaves 26 after
  // it; text 53 wide in an area of 50 starts at -1 and runs over by 2 on the right.
  if (alignment == taCenter) box.left = (areaWidth - width) / 2;
  if (alignment == taRightJustify) box.left = areaWidth - width;
  if (layout == tlCenter) box.top = (areaHeight - height) / 2;
  if (layout == tlBottom) box.top = areaHeight - height;
  return box;
}

// ---- the window's place -------------------------------------------------------------

Box KeepInside(const Box& window, const Box& area) {
  Box placed = window;
  const auto fit = [](int start, int length, int areaStart, int areaLength) {
    // The far edge is applied first and the near edge last, so the near edge wins. In an area from
    // 0 to 1920, a window of 400 at 1800 moves to 1520; one of 2000 would get -80 and is put at 0.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
  };
  placed.left = fit(window.left, window.width, area.left, area.width);
  placed.top = fit(window.top, window.height, area.top, area.height);
  return placed;
}

// ---- fonts ------------------------------------------------------------------------

const std::vector<std::string>& ChineseFaces() {
  static const std::vector<std::string> faces = {
      "Microsoft YaHei", "SimSun", "SimHei",  // Windows
      "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC", "Droid Sans Fallback",
      "AR PL UMing CN"};
  return faces;
}

std::string ChineseFallbackFace(const FaceQueries& faces) {
  for (const std::string& face : ChineseFaces()) {
    if (faces.installed(face)) return face;
  }
  return "";
}

std::string ChooseFace(const TFont& font, const FaceQueries& faces) {
  const std::string name = GbkToUtf8(font.Name);
  // hasChineseGlyphs is called only when the toolkit borrows no glyphs, so a borrowing backend may
  // leave it unset; `installed` must be set. The name is converted first because the queries take
  // UTF-8 while font.Name is GBK.
  if (!name.empty() && faces.installed(name) && (faces.borrowsGlyphs || faces.hasChineseGlyphs(name))) return name;
  if (!faces.borrowsGlyphs || font.Charset == fcGB2312 || HasNonAscii(font.Name)) return ChineseFallbackFace(faces);
  return "";
}

double CharacterHeight(int height, double cellPerCharacter) {
  if (height <= 0) return -height;
  // With a ratio of 1.25, a Height of 20 gives 16. A ratio of 1 or less, zero included, leaves the
  // height as it is, so nothing is divided by zero.
  return cellPerCharacter > 1 ? height / cellPerCharacter : height;
}

}  // namespace gui_rules
