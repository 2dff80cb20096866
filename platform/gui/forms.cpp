/*
 * Carries the state of forms and controls without any toolkit, and runs their event handlers.
 * Input enters through the functions in `user`, which check that a control can take it, move the
 * focus with TForm::FocusControl, change the control's state and then call its handler. Handlers
 * run through TApplication::Dispatch, which turns an exception into an error box and a false
 * result, so a failing handler does not unwind into the caller. Whatever needs a window goes to
 * the current TGuiHost, a console host until SetGuiHost installs another. Dispatch and Repaint
 * share lastRepaint_, which lets a long handler repaint at a measured pace.
 */
#include "platform/gui/forms.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/strings.h"
#include "platform/text_codec.h"

// ---- TStrings ---------------------------------------------------------------

int TStrings::Add(std::string s) {
  items_.push_back(std::move(s));
  ++revision_;
  return Count() - 1;
}

void TStrings::AddStrings(const TStrings& other) {
  // Inserting a vector's own range into itself is undefined, since growing it invalidates the
  // iterators being read; adding a list to itself therefore goes through a copy.
  if (&other == this) {
    std::vector<std::string> copy = items_;
    items_.insert(items_.end(), copy.begin(), copy.end());
  } else {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
  }
  ++revision_;
}

void TStrings::AddStrings(const TStringList& other) {
  items_.insert(items_.end(), other.begin(), other.end());
  ++revision_;
}

void TStrings::Clear() {
  items_.clear();
  ++revision_;
  // Called only from here, after the lines are gone and the revision has moved on. Assign replaces
  // the lines without it.
  Cleared();
}

void TStrings::LoadFromFile(const std::string& nativePath) {
  // Cleared once the file is open: a file that cannot be opened leaves the
  // lines as they were.
  bool cleared = false;
  ReadFileLines(nativePath, kLoadPieceBytes, [&](std::vector<std::string>& lines) {
    // True only for the first piece: exchange returns the old value and sets the flag, so later
    // pieces are added to the ones before.
    if (!std::exchange(cleared, true)) Clear();
    items_.insert(items_.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    ++revision_;
    // Lets the lines read so far show while the rest is still loading.
    Application->Repaint();
  });
  // No piece was handed over, so the list was not cleared above; a file without lines still has to
  // empty it.
  if (!cleared) Clear();
}

void TStrings::Assign(std::vector<std::string> items) {
  items_ = std::move(items);
  ++revision_;
}

const std::string& TStrings::operator[](int index) const {
  // Tested while still signed: cast first, a negative index would become a huge position.
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[static_cast<std::size_t>(index)];
}

// ---- controls ---------------------------------------------------------------

bool TWinControl::Focused() const { return Owner() != nullptr && Owner()->ActiveControl == this; }

void TWinControl::SetFocus() {
  // Does not ask CanFocus, unlike user::Focus; a caller in the program can put the focus on a
  // disabled control.
  if (Owner() != nullptr) Owner()->FocusControl(this);
}

bool TWinControl::CanFocus() const {
  // A control without a form passes this test, so callers that go on to use Owner() have to check
  // it themselves.
  return Visible && Enabled && (Owner() == nullptr || Owner()->Enabled);
}

void TPaintBox::PaintIfPending() {
  if (!paintPending_) return;
  // Reset before the handler runs, so that a repaint requested during OnPaint stays pending for
  // the next call instead of being wiped out.
  paintPending_ = false;
  Application->Dispatch(OnPaint);
}

void TPaintBox::SetPixelSize(int width, int height) {
  // While pixelWidth_ is still negative the call goes through even if the size reported is already
  // the same, so the first real size is stored and OnResize runs for it.
  if (width == PixelWidth() && height == PixelHeight() && pixelWidth_ >= 0) return;
  pixelWidth_ = width;
  pixelHeight_ = height;
  Invalidate();
  Application->Dispatch(OnResize);
}

bool TOpenDialog::Execute() {
  if (!GuiHost().ExecuteDialog(*this)) return false;
  // Runs only for an accepted dialog, whose host has set FileName by now. A name without a folder
  // leaves the remembered one alone.
  if (std::string folder = IsFolderDialog() ? FileName : ExtractFilePath(FileName); !folder.empty())
    Application->LastDialogFolder = std::move(folder);
  return true;
}

std::string_view BareExtension(std::string_view defaultExt) {
  // At most one star and then one dot are taken off: "*.obj", ".obj" and "obj" all give "obj", and
  // "*" gives an empty extension. The result is a view into the argument.
  if (!defaultExt.empty() && defaultExt.front() == '*') defaultExt.remove_prefix(1);
  if (!defaultExt.empty() && defaultExt.front() == '.') defaultExt.remove_prefix(1);
  return defaultExt;
}

std::string WithDefaultExt(std::string_view fileName, std::string_view defaultExt) {
  std::string out(fileName);
  defaultExt = BareExtension(defaultExt);
  if (out.empty() || defaultExt.empty()) return out;
  // Only the last part is searched for a dot, so a dot in a folder's name does not count: with
  // "obj", "v1.2/model" becomes "v1.2/model.obj".
  const std::string_view name = NativeFileName(out);
  if (name.empty()) return out;  // a folder, not a file name
  // Any dot starts an extension, a leading one too: ".obj" is a name with
  // the extension obj, as the save dialog proposes it before any archive
  // was opened, and must not come back as ".obj.obj".
  if (name.find('.') != std::string_view::npos) return out;
  out += '.';
  out += defaultExt;
  return out;
}

// ---- TForm ------------------------------------------------------------------

TForm::~TForm() {
  // Done in the destructor's body, while the components and other members still exist for the host
  // to use. A form that never had a window skips the host.
  if (Peer != nullptr) GuiHost().FormDestroyed(*this);
}

void TForm::Adopt(std::unique_ptr<TComponent> component, std::string name) {
  component->owner_ = this;
  component->Name = std::move(name);
  if (auto* control = dynamic_cast<TWinControl*>(component.get())) {
    // The control is not in components_ yet, so the size is the number of controls before it: the
    // first gets 0, the third 2. Adding it to the list first would shift these by one.
    control->TabOrder = static_cast<int>(TabOrderList().size());
  }
  components_.push_back(std::move(component));
}

std::vector<TWinControl*> TForm::TabOrderList() const {
  std::vector<TWinControl*> list;
  for (const auto& c : components_) {
    if (auto* control = dynamic_cast<TWinControl*>(c.get())) list.push_back(control);
  }
  // Stable, so controls with the same TabOrder keep the order in which they were adopted.
  std::stable_sort(list.begin(), list.end(),
                   [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
  return list;
}

TFont TForm::EffectiveFont(const TControl& control) const {
  // Name, Height and Charset are inherited one by one, each only where the control leaves it
  // unset; the rest of the font stays the control's own.
  TFont font = control.Font;
  if (font.Name.empty()) font.Name = Font.Name;
  if (font.Height == 0) font.Height = Font.Height;
  if (font.Charset == fcDefault) font.Charset = Font.Charset;
  return font;
}

bool TForm::FocusControl(TWinControl* control) {
  if (control == ActiveControl) return true;
  TWinControl* leaving = ActiveControl;
  // Set before OnExit, so the handler sees the new control as focused, and a nested request for
  // that control returns at once instead of running OnExit again. If OnExit fails, Dispatch shows
  // the error first and the focus goes back afterwards, whatever the handler did with it. If it
  // succeeds, a focus the handler moved elsewhere stays there, and the result is still true. A
  // null control is allowed and leaves nothing focused.
  ActiveControl = control;
  if (leaving != nullptr && !Application->Dispatch(leaving->OnExit)) {
    ActiveControl = leaving;
    ++FocusRefusals;
    return false;
  }
  return true;
}

void TForm::Show() {
  Visible = true;
  GuiHost().FormShown(*this);
}

void TForm::Close() {
  if (!Visible) return;
  // Changed before the host and OnClose are called, so a Close from inside either returns at once.
  // OnClose runs when the form is already hidden and cannot keep it open.
  Visible = false;
  GuiHost().FormHidden(*this);
  Application->Dispatch(OnClose);
}

TWinControl* TForm::NextTabStop(const TWinControl* from) const {
  const std::vector<TWinControl*> list = TabOrderList();
  const auto at = std::find(list.begin(), list.end(), from);
  // A control not in the list, or nullptr, starts from the last place, so step 1 tries index 0.
  // For an empty list the subtraction wraps around, but the loop then makes no step and the result
  // is nullptr.
  const std::size_t start = at == list.end() ? list.size() - 1 : static_cast<std::size_t>(at - list.begin());
  // Goes round once. From index 2 of three controls it tries 0, then 1, then 2, which is `from`
  // itself and is refused, so a lone tab stop has no next one.
  for (std::size_t step = 1; step <= list.size(); ++step) {
    TWinControl* candidate = list[(start + step) % list.size()];
    if (candidate != from && candidate->TabStop && candidate->CanFocus()) return candidate;
  }
  return nullptr;
}

// ---- the host ---------------------------------------------------------------

namespace {

// Without a window: dialogs are cancelled, messages go to standard error.
class ConsoleHost : public TGuiHost {
 public:
  bool ExecuteDialog(TOpenDialog&) override { return false; }
  void ShowMessageBox(const std::string& text, TMessageKind, const std::string& caption) override {
    if (!caption.empty()) std::fprintf(stderr, "%s: ", GbkToUtf8(caption).c_str());
    std::fprintf(stderr, "%s\n", GbkToUtf8(text).c_str());
  }
};

ConsoleHost consoleHost;
// Never null: SetGuiHost puts the console host in place of nullptr, so GuiHost() can dereference
// it unchecked.
TGuiHost* currentHost = &consoleHost;

}  // namespace

TGuiHost* SetGuiHost(TGuiHost* host) {
  TGuiHost* before = currentHost;
  currentHost = host != nullptr ? host : &consoleHost;
  // The console host is reported as nullptr, so the result can be passed back to SetGuiHost to
  // restore what was there. Hosts are not owned here.
  return before == &consoleHost ? nullptr : before;
}

TGuiHost& GuiHost() { return *currentHost; }

void ShowMessage(const std::string& text) {
  GuiHost().ShowMessageBox(text, TMessageKind::Information, Application->Title);
}

// ---- TApplication -----------------------------------------------------------

namespace {
TApplication theApplication;
}  // namespace

TApplication* const Application = &theApplication;

void TApplication::AddForm(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

// Forms that have a window call GuiHost() from their destructors, so the host that made the
// windows must still be installed.
void TApplication::DestroyForms() { forms_.clear(); }

void TApplication::Repaint(bool paced) {
  if (!OnRepaint) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // Waiting four times the last repaint's length keeps repainting to about a fifth of the time.
  // With an interval of 100 ms and a repaint that took 50 ms, the next waits 200 ms, counted from
  // the end of the last. A RepaintInterval of zero turns the pacing off, and so does paced =
  // false.
  const Clock::duration pause = std::max<Clock::duration>(RepaintInterval, 4 * lastRepaintTook_);
  if (paced && RepaintInterval.count() > 0 && lastRepaint_ != Clock::time_point{} && start - lastRepaint_ < pause) {
    return;
  }
  // The first repaint draws what the handler changed at its start (a
  // window disabled, a caption, right after a dialog): no measure of those
  // that follow it.
  const bool first = lastRepaint_ == Clock::time_point{};
  OnRepaint();
  // Stored after OnRepaint, because a Dispatch made while painting clears lastRepaint_; `first` is
  // read beforehand for the same reason.
  lastRepaint_ = Clock::now();
  lastRepaintTook_ = first ? Clock::duration{} : lastRepaint_ - start;
}

bool TApplication::Dispatch(const TNotifyEvent& handler) {
  // An unset handler counts as success, which lets FocusControl leave a control that has no
  // OnExit.
  if (!handler) return true;
  lastRepaint_ = {};  // the handler's first Repaint paints
  try {
    handler();
    return true;
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

void TApplication::ShowException(std::string_view message) {
  GuiHost().ShowMessageBox(MessageWithFullStop(message), TMessageKind::Error, Title);
}

void TApplication::ShowCurrentException() {
  // A bare throw with no exception being handled would end the program.
  if (!std::current_exception()) return;
  try {
    throw;
  } catch (const Exception& e) {
    ShowException(e.Message());
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("");
  }
}

// ---- user input -------------------------------------------------------------

namespace user {

bool Focus(TWinControl& control) {
  // A control without a form is refused here, since CanFocus lets it pass and Owner() is used
  // next.
  if (!control.CanFocus() || control.Owner() == nullptr) return false;
  return control.Owner()->FocusControl(&control);
}

bool Click(TButton& button) {
  // Focusing first runs the OnExit of the control being left, so an edit box can check its text
  // before the button acts; if that fails, the click does not happen. The result says whether the
  // click arrived, not whether OnClick succeeded.
  if (!Focus(button)) return false;
  Application->Dispatch(button.OnClick);
  return true;
}

bool Click(TCheckBox& box) {
  if (!Focus(box)) return false;
  // Toggled before OnClick, so the handler reads the new state; it stays toggled if the handler
  // fails.
  box.Checked = !box.Checked;
  Application->Dispatch(box.OnClick);
  return true;
}

bool ClickItem(TListBox& list, int index) {
  // Checked before the focus moves, so a click below the last item changes nothing.
  if (index < 0 || index >= list.Items.Count()) return false;
  if (!Focus(list)) return false;
  list.ItemIndex = index;
  Application->Dispatch(list.OnClick);
  return true;
}

bool Type(TEdit& edit, std::string text) {
  if (edit.ReadOnly || !Focus(edit)) return false;
  // The same text again takes the focus but does not run OnChange.
  if (edit.Text == text) return true;
  edit.Text = std::move(text);
  Application->Dispatch(edit.OnChange);
  return true;
}

bool Leave(TWinControl& control) {
  if (!control.Focused()) return false;
  // Focused() has shown that there is an owner. Without another tab stop the focus goes to
  // nullptr, and OnExit still runs.
  return control.Owner()->FocusControl(control.Owner()->NextTabStop(&control));
}

bool DoubleClickItem(TListBox& list, int index) {
  // As with a real double click, the first click selects the item and runs OnClick; OnDblClick
  // follows even if OnClick failed.
  if (!ClickItem(list, index)) return false;
  Application->Dispatch(list.OnDblClick);
  return true;
}

namespace {

// Whether the pointer's input reaches the control: shown and enabled, on an
// enabled form.
bool TakesPointer(const TPaintBox& box) { return box.CanFocus(); }

}  // namespace

bool PressPointer(TPaintBox& box, TMouseButton button, TShiftState shift, int x, int y) {
  if (!Focus(box)) return false;
  // The test is needed because the lambda itself is never empty: Dispatch would run it, and
  // calling an unset OnMouseDown inside would end in an error box.
  if (box.OnMouseDown) Application->Dispatch([&] { box.OnMouseDown(button, shift, x, y); });
  return true;
}

bool MovePointer(TPaintBox& box, TShiftState shift, int x, int y) {
  // Moving, releasing and turning the wheel leave the focus where it is; only a press or a double
  // click takes it.
  if (!TakesPointer(box)) return false;
  if (box.OnMouseMove) Application->Dispatch([&] { box.OnMouseMove(shift, x, y); });
  return true;
}

bool ReleasePointer(TPaintBox& box, TMouseButton button, TShiftState shift, int x, int y) {
  if (!TakesPointer(box)) return false;
  if (box.OnMouseUp) Application->Dispatch([&] { box.OnMouseUp(button, shift, x, y); });
  return true;
}

bool TurnWheel(TPaintBox& box, int delta, TShiftState shift, int x, int y) {
  if (!TakesPointer(box)) return false;
  if (box.OnMouseWheel) Application->Dispatch([&] { box.OnMouseWheel(delta, shift, x, y); });
  return true;
}

bool DoubleClick(TPaintBox& box) {
  if (!Focus(box)) return false;
  Application->Dispatch(box.OnDblClick);
  return true;
}

bool PressKey(TPaintBox& box, int key, TShiftState shift) {
  // A key goes only to the box that already has the focus and never moves it there.
  if (!box.Focused() || !TakesPointer(box)) return false;
  if (box.OnKeyDown) Application->Dispatch([&] { box.OnKeyDown(key, shift); });
  return true;
}

void Resize(TForm& form, int clientWidth, int clientHeight) {
  if (form.ClientWidth == clientWidth && form.ClientHeight == clientHeight) return;
  form.ClientWidth = clientWidth;
  form.ClientHeight = clientHeight;
  Application->Dispatch(form.OnResize);
  // Without a window the designed pixels are the screen's; a backend says
  // the native sizes itself.
  if (form.Peer == nullptr) {
    // Comes after the form's OnResize, so the boxes get the Width and Height its handler has just
    // laid out.
    for (const auto& c : form.Components())
      if (auto* box = dynamic_cast<TPaintBox*>(c.get())) box->SetPixelSize(box->Width, box->Height);
  }
}

void CloseForm(TForm& form) { form.Close(); }

}  // namespace user
