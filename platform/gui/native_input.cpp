/*
 * Turns what the toolkit reports about native controls into user actions on the form's controls,
 * then syncs the forms. Now runs an action on the spot; AfterTheEvent leaves it to the toolkit's
 * Defer and drops it if a focus change was refused in between. An action may destroy this object,
 * so code that goes on after one uses local copies or looks at the shared alive flag first.
 * Presses on picture boxes leave a set of held buttons, the pressed box and the last position,
 * which the move, release and capture-loss reports depend on.
 */
#include "platform/gui/native_input.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "platform/gui/backend_rules.h"
#include "platform/text_codec.h"

namespace gui_input {

namespace {

// The form whose window had the input last (nullptr once its window went).
const TForm* formOfLastInput = nullptr;

// One bit for each button, so that held_ can record several buttons down at once.
unsigned Bit(TMouseButton button) { return 1u << static_cast<unsigned>(button); }

}  // namespace

// ---- the input of one form's window -------------------------------------------

FormInput::~FormInput() { Detach(); }

void FormInput::Detach() {
  // The flag serves calls that still reach this object, the shared alive_ value those whose copy
  // outlives it. The destructor comes here too, so a second call after an explicit one just
  // repeats the same settings.
  detached_ = true;
  *alive_ = false;
  // DialogOwner compares against this pointer, so it must not go on naming a form whose window has
  // gone.
  if (formOfLastInput == &mirror_.Form()) formOfLastInput = nullptr;
}

// Neither touches this object once the input ran: it belongs to the window,
// which a handler may have closed.
void FormInput::Now(const std::function<void()>& input) {
  const SyncForms syncForms = syncForms_;
  formOfLastInput = &mirror_.Form();
  input();
  syncForms();
}

void FormInput::AfterTheEvent(TForm& form, std::function<void()> input) {
  // The count is copied now and compared when the deferred call runs. If it went up meanwhile, an
  // exit was refused and this input is dropped along with its sync. The form is captured by
  // reference and must still exist at that time.
  const unsigned refusals = form.FocusRefusals;
  formOfLastInput = &mirror_.Form();
  toolkit_.Defer([syncForms = syncForms_, &form, refusals, input = std::move(input)] {
    if (form.FocusRefusals != refusals) return;
    input();
    syncForms();
  });
}

void FormInput::ToPicture(int& x, int& y) const {
  const double scale = toolkit_.PixelsPerUnit();
  if (scale == 1) return;
  // Rounds to the nearest pixel, halves away from zero: at 1.5 pixels a unit, 3 becomes 5.
  // PictureResized uses the same conversion for sizes.
  x = static_cast<int>(std::lround(x * scale));
  y = static_cast<int>(std::lround(y * scale));
}

void FormInput::Clicked(TButton& button) {
  if (!Takes()) return;
  Now([&] { user::Click(button); });
}

void FormInput::Toggled(TCheckBox& box, bool shownChecked) {
  if (!Takes()) return;
  Now([&] {
    // A native box that already agrees with the form has nothing to click; the sync still follows.
    if (box.Checked != shownChecked) user::Click(box);
  });
}

void FormInput::TextChanged(TEdit& edit, const std::function<std::string()>& shown) {
  if (!Takes()) return;
  // The text is fetched through the callback only once the input is accepted, so a dropped report
  // costs no read.
  const std::string utf8 = shown();
  const std::string typed = edit.TextIsPath ? Utf8ToNative(utf8) : Utf8ToGbk(utf8);
  // Before the handlers, which may set Text again.
  mirror_.Typed(edit, typed);
  Now([&] { user::Type(edit, typed); });
}

void FormInput::MemoChanged(TMemo& memo, const std::function<std::string()>& shown, std::string_view lineBreak) {
  if (!Takes()) return;
  // The order matters. Focus comes first, and the text is read after it. Typed comes after Assign
  // because it records the revision the lines then have; recorded earlier, it would be out of date
  // and the next Sync would send the user's own text back to the control.
  Now([&] {
    user::Focus(memo);
    memo.Lines.Assign(MemoLines(shown(), lineBreak));
    mirror_.Typed(memo);
  });
}

void FormInput::SelectionChanged(TListBox& list, int index) {
  // A change to the row the form has selected already is none: a press on
  // it is a click of its own (ListPressed), which wine's list reports as a
  // change too when the press gives it the focus.
  if (!Takes() || list.Owner() == nullptr || index == list.ItemIndex) return;
  AfterTheEvent(*list.Owner(), [&list, index] { user::ClickItem(list, index); });
}

void FormInput::ListPressed(TListBox& list, int row) {
  if (!Takes() || !PressRepeatsSelection(list, row) || list.Owner() == nullptr) return;
  // The queued click and repeatDropped_ share one flag, through which a double click can still
  // cancel the click. Each press makes a new flag, so only the latest one can be cancelled.
  auto dropped = repeatDropped_ = std::make_shared<bool>(false);
  AfterTheEvent(*list.Owner(), [&list, row, dropped] {
    if (!*dropped) user::ClickItem(list, row);
  });
}

void FormInput::ListDoubleClicked(TListBox& list, int row) {
  if (!Takes() || list.Owner() == nullptr) return;
  // Done before the row is checked, so a double click below the last item cancels the waiting
  // click as well.
  if (repeatDropped_) *repeatDropped_ = true;
  if (row < 0 || row >= list.Items.Count()) return;
  AfterTheEvent(*list.Owner(), [&list, row] {
    // Checked again when the deferred call runs: the handlers of an earlier click may have moved
    // the focus or the selection, and the double click then no longer belongs to this row.
    if (list.Focused() && list.ItemIndex == row) Application->Dispatch(list.OnDblClick);
  });
}

void FormInput::FocusArrived(TWinControl& control, FocusArrival how) {
  if (!Takes() || how.restoredByWindow || control.Owner() == nullptr) return;
  // For these kinds the click's own report brings the focus, so acting on the arrival too would
  // handle it twice. Focus that comes by keyboard goes on to the deferred call.
  if (how.leftButtonDown && FocusComesWithClick(control)) return;
  AfterTheEvent(*control.Owner(), [&control] {
    // Something else may have given the control the focus before this runs.
    if (!control.Focused()) user::Focus(control);
  });
}

// ---- a picture control ------------------------------------------------------------

void FormInput::PointerPressed(TPaintBox& box, TMouseButton button, TShiftState shift, int x, int y) {
  if (!Takes()) return;
  ToPicture(x, y);
  bool taken = false;
  // A copy of the shared flag, which can still be read after the press has destroyed this object.
  const std::shared_ptr<bool> alive = alive_;
  Now([&] { taken = user::PressPointer(box, button, shift, x, y); });
  // Captured once the press is taken: a refused exit's error box came and
  // went meanwhile, and the button may be up again.
  if (!*alive || !taken || (pressed_ != nullptr && pressed_ != &box)) return;
  // Captured for the first button only; a second one pressed while the first is held just adds its
  // bit.
  if (held_ == 0) toolkit_.CapturePointer(box);
  held_ |= Bit(button);
  pressed_ = &box;
  // Kept for PointerCaptureLost, which gets no position of its own.
  lastX_ = x;
  lastY_ = y;
}

void FormInput::PointerMoved(TPaintBox& box, TShiftState shift, int x, int y) {
  if (!Takes()) return;
  ToPicture(x, y);
  if (held_ != 0 && pressed_ == &box) {
    lastX_ = x;
    lastY_ = y;
  }
  Now([&] { user::MovePointer(box, shift, x, y); });
}

void FormInput::PointerReleased(TPaintBox& box, TMouseButton button, TShiftState shift, int x, int y) {
  // A release counts only if its press was recorded, so a press that was refused or never taken
  // does not lead to a lone release.
  if (!Takes() || pressed_ != &box || (held_ & Bit(button)) == 0) return;
  ToPicture(x, y);
  held_ &= ~Bit(button);
  // Freed before the handlers run: the toolkit's report of the capture it
  // gave up then finds no button held.
  if (held_ == 0) {
    pressed_ = nullptr;
    toolkit_.FreePointer(box);
  }
  Now([&] { user::ReleasePointer(box, button, shift, x, y); });
}

void FormInput::PointerCaptureLost(TPaintBox& box) {
  if (!Takes() || pressed_ != &box || held_ == 0) return;
  // Emptied before any handler runs, so a capture loss reported again from inside one finds
  // nothing held. The buttons and the position are used from local copies, as the first release
  // may destroy this object.
  const unsigned held = std::exchange(held_, 0u);
  pressed_ = nullptr;
  const int x = lastX_, y = lastY_;
  Now([&] {
    for (TMouseButton button : {mbLeft, mbRight, mbMiddle}) {
      // With left and right both held the box gets two releases, left first, at the last known
      // place and with no shift keys set.
      if ((held & Bit(button)) != 0) user::ReleasePointer(box, button, {}, x, y);
    }
  });
}

void FormInput::DoubleClicked(TPaintBox& box, TMouseButton button, TShiftState shift, int x, int y) {
  if (!Takes()) return;
  const std::shared_ptr<bool> alive = alive_;
  // The second press of a double click is also an ordinary press and is handled as one first. It
  // gets x and y unscaled, since PointerPressed converts them itself and a conversion here would
  // scale them twice.
  PointerPressed(box, button, shift, x, y);
  // With no button held after the press, the press was not recorded and no double click follows.
  if (!*alive || button != mbLeft || held_ == 0) return;
  Now([&] { user::DoubleClick(box); });
}

void FormInput::WheelTurned(TPaintBox& box, int wheelDelta, TShiftState shift, int x, int y) {
  if (!Takes()) return;
  ToPicture(x, y);
  Now([&] { user::TurnWheel(box, wheelDelta, shift, x, y); });
}

void FormInput::KeyPressed(TPaintBox& box, int key, TShiftState shift) {
  if (!Takes()) return;
  Now([&] { user::PressKey(box, key, shift); });
}

void FormInput::PictureResized(TPaintBox& box, int width, int height) {
  if (detached_) return;
  ToPicture(width, height);
  if (mirror_.Syncing()) {
    // The mirror's place made it so: the sync goes on and asks for the
    // picture at the new size.
    box.SetPixelSize(width, height);
    return;
  }
  // Copied first so that nothing of this object is needed once SetPixelSize has run.
  const SyncForms syncForms = syncForms_;
  box.SetPixelSize(width, height);
  syncForms();
}

void FormInput::Painting(TPaintBox& box) {
  if (detached_ || !box.PaintPending()) return;
  // Read before painting, while this object surely exists. When a Sync is already running it goes
  // on by itself, and no second one is started inside it.
  const bool syncing = mirror_.Syncing();
  const SyncForms syncForms = syncForms_;
  box.PaintIfPending();
  if (!syncing) syncForms();
}

// ---- the window -------------------------------------------------------------------

void FormInput::Resized(int clientWidth, int clientHeight) {
  TForm& form = mirror_.Form();
  if (!Takes() || !gui_rules::FrameOf(form).resizable) return;
  const int dpi = mirror_.Dpi();
  const int width = gui_mirror::Designed(clientWidth, dpi), height = gui_mirror::Designed(clientHeight, dpi);
  // Compared in designed pixels, so a native change too small to matter is no resize: at 192 dpi,
  // widths of 799 and 800 both come to 400.
  if (width == form.ClientWidth && height == form.ClientHeight) return;
  Now([&] { user::Resize(form, width, height); });
}

bool FormInput::CloseRequested() {
  TForm& form = mirror_.Form();
  // True is returned without running anything for a detached window, the main form or a hidden
  // form. For other forms CloseForm decides, and the result is false whatever it did.
  if (detached_ || &form == Application->MainForm() || !form.Visible) return true;
  Now([&form] { user::CloseForm(form); });
  return false;
}

const TForm* DialogOwner(const std::vector<const TForm*>& shown) {
  // The form last used owns the dialog if it is among those shown; otherwise the first shown does,
  // or none when the list is empty.
  if (std::find(shown.begin(), shown.end(), formOfLastInput) != shown.end()) return formOfLastInput;
  return shown.empty() ? nullptr : shown.front();
}

// ---- the rules -----------------------------------------------------------------

bool FocusComesWithClick(const TWinControl& control) {
  // Edit boxes and memos are not listed, so FocusArrived passes on their focus even when the mouse
  // brought it.
  return dynamic_cast<const TButton*>(&control) != nullptr || dynamic_cast<const TCheckBox*>(&control) != nullptr ||
         dynamic_cast<const TListBox*>(&control) != nullptr || dynamic_cast<const TPaintBox*>(&control) != nullptr;
}

bool PressRepeatsSelection(const TListBox& list, int row) {
  return row >= 0 && row < list.Items.Count() && row == list.ItemIndex;
}

std::vector<std::string> MemoLines(std::string_view utf8, std::string_view lineBreak) {
  // An empty break would be found at start each time and the loop would never move on.
  assert(!lineBreak.empty());
  std::vector<std::string> lines;
  // Empty text gives no lines at all, where the loop would give one empty line. A break at the
  // very end does add an empty line: "a", break, "b", break comes out as three.
  if (utf8.empty()) return lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = utf8.find(lineBreak, start);
    lines.push_back(
        Utf8ToGbk(utf8.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) return lines;
    start = end + lineBreak.size();
  }
}

}  // namespace gui_input
