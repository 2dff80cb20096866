#include "platform/gui/native_input.h"

#include <cassert>
#include <utility>

#include "platform/text_codec.h"

namespace gui_input {

// ---- the input of one form's window -------------------------------------------

// Neither touches this object once the input ran: it belongs to the window,
// which a handler may have closed.
void FormInput::Now(const std::function<void()>& input) {
  const SyncForms syncForms = syncForms_;
  input();
  syncForms();
}

void FormInput::AfterTheEvent(TForm& form, std::function<void()> input) {
  const unsigned refusals = form.FocusRefusals;
  toolkit_.Defer([syncForms = syncForms_, &form, refusals, input = std::move(input)] {
    if (form.FocusRefusals != refusals) return;
    input();
    syncForms();
  });
}

void FormInput::Clicked(TButton& button) {
  if (mirror_.Syncing()) return;
  Now([&] { user::Click(button); });
}

void FormInput::Toggled(TCheckBox& box, bool shownChecked) {
  if (mirror_.Syncing()) return;
  Now([&] {
    if (box.Checked != shownChecked) user::Click(box);
  });
}

void FormInput::TextChanged(TEdit& edit, const std::function<std::string()>& shown) {
  if (mirror_.Syncing()) return;
  const std::string utf8 = shown();
  const std::string typed = edit.TextIsPath ? Utf8ToNative(utf8) : Utf8ToGbk(utf8);
  // Before the handlers, which may set Text again.
  mirror_.Typed(edit, typed);
  Now([&] { user::Type(edit, typed); });
}

void FormInput::MemoChanged(TMemo& memo, const std::function<std::string()>& shown, std::string_view lineBreak) {
  if (mirror_.Syncing()) return;
  Now([&] {
    user::Focus(memo);
    memo.Lines.Assign(MemoLines(shown(), lineBreak));
    mirror_.Typed(memo);
  });
}

void FormInput::SelectionChanged(TListBox& list, int index) {
  if (mirror_.Syncing() || list.Owner() == nullptr) return;
  AfterTheEvent(*list.Owner(), [&list, index] { user::ClickItem(list, index); });
}

void FormInput::ListPressed(TListBox& list, int row) {
  if (!PressRepeatsSelection(list, row)) return;
  SelectionChanged(list, row);
}

void FormInput::FocusArrived(TWinControl& control, FocusArrival how) {
  if (mirror_.Syncing() || how.restoredByWindow || control.Owner() == nullptr) return;
  if (how.leftButtonDown && FocusComesWithClick(control)) return;
  AfterTheEvent(*control.Owner(), [&control] {
    if (!control.Focused()) user::Focus(control);
  });
}

// ---- the rules -----------------------------------------------------------------

bool FocusComesWithClick(const TWinControl& control) {
  return dynamic_cast<const TButton*>(&control) != nullptr || dynamic_cast<const TCheckBox*>(&control) != nullptr ||
         dynamic_cast<const TListBox*>(&control) != nullptr;
}

bool PressRepeatsSelection(const TListBox& list, int row) {
  return row >= 0 && row < list.Items.Count() && row == list.ItemIndex;
}

std::vector<std::string> MemoLines(std::string_view utf8, std::string_view lineBreak) {
  assert(!lineBreak.empty());
  std::vector<std::string> lines;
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
