/*
 * Pairs a form's controls with native ones and walks the pairs at each Sync, sending what differs
 * from the values recorded at the last send. Sync handles the form's own caption and enabled state
 * first, then the controls in the order they were added, and the focus last. SetDpi and Typed call
 * no setter: the first marks records as out of date, the second brings them up to date, and both
 * take effect at the next Sync. Designed lengths are scaled to the window's density before they
 * are compared, so the records hold native pixels.
 */
#include "platform/gui/mirror.h"

#include <algorithm>

namespace gui_mirror {

int Scaled(int designed, int dpi) {
  // Widened to 64 bits before multiplying, as the product may not fit an int.
  const std::int64_t product = std::int64_t(designed) * dpi;
  // Half the divisor, with the product's sign, turns truncation into rounding: 10 at 120 dpi is
  // 1200 + 48, over 96, so 13, and -10 gives -13. Negative font heights need the second case.
  const std::int64_t half = product < 0 ? -48 : 48;
  return static_cast<int>((product + half) / 96);
}

int Designed(int native, int dpi) {
  // Without a usable density the length goes back unchanged, which also keeps the division below
  // from dividing by zero.
  if (dpi <= 0) return native;
  const std::int64_t product = std::int64_t(native) * 96;
  const std::int64_t half = (product < 0 ? -dpi : dpi) / 2;
  return static_cast<int>((product + half) / dpi);
}

// What a native control was last told.
struct FormMirror::Entry {
  // Neither pointer is owned. Both objects must stay valid for as long as Sync may run, as there
  // is no call that takes a pair out again.
  TControl* control;
  NativeControl* native;
  bool fresh = true;  // nothing sent yet, or everything to be sent anew
  TFont font;
  bool fontSent = false;
  Rect place;
  bool placed = false;
  // An auto-sized label's caption as measured in the font last set.
  Extent captionExtent;
  bool measured = false;
  std::string text;  // caption or edit text
  // Lists are compared by this number instead of line by line, so an unchanged memo costs the same
  // at any length.
  std::uint64_t revision = 0;
  bool linesSent = false;
  int itemIndex = -1;
  int itemHeight = 0;  // as last sent, in native pixels (0: not yet)
  bool enabled = true, visible = true, readOnly = false, checked = false;
  // A paint box: a repaint was asked for and its paint has not come yet.
  bool repaintAsked = false;
};

FormMirror::FormMirror(TForm& form, NativeForm& native, int dpi) : form_(form), native_(native), dpi_(dpi) {}

// Defined here, where Entry is complete, because destroying the vector of unique_ptr needs the
// whole type.
FormMirror::~FormMirror() = default;

void FormMirror::Add(TControl& control, NativeControl& native) {
  auto entry = std::make_unique<Entry>();
  entry->control = &control;
  entry->native = &native;
  entries_.push_back(std::move(entry));
}

FormMirror::Entry* FormMirror::Find(const TControl* control) const {
  for (const auto& e : entries_) {
    if (e->control == control) return e.get();
  }
  return nullptr;
}

NativeControl* FormMirror::NativeOf(const TControl* control) const {
  const Entry* e = Find(control);
  return e == nullptr ? nullptr : e->native;
}

TControl* FormMirror::ControlOf(const NativeControl* native) const {
  for (const auto& e : entries_) {
    if (e->native == native) return e->control;
  }
  return nullptr;
}

std::vector<TControl*> FormMirror::Controls() const {
  std::vector<TControl*> controls;
  for (const auto& e : entries_) controls.push_back(e->control);
  return controls;
}

void FormMirror::SetDpi(int dpi) {
  if (dpi == dpi_) return;
  dpi_ = dpi;
  // Captions, check marks and lines do not depend on the density, so fresh is left alone. A list's
  // row height is compared after scaling and so needs no flag here.
  for (auto& e : entries_) {
    e->fontSent = false;
    e->placed = false;
    e->measured = false;
  }
}

void FormMirror::Typed(const TEdit& edit, const std::string& text) {
  // Records what the box shows, not what edit.Text holds. If a handler then turns a typed "abc"
  // into "ABC", Sync finds a difference and sends the new text.
  if (Entry* e = Find(&edit)) e->text = text;
}

void FormMirror::Typed(const TMemo& memo) {
  if (Entry* e = Find(&memo)) {
    // Takes the revision as it stands, so the memo's lines must have been changed before this
    // call.
    e->revision = memo.Lines.Revision();
    e->linesSent = true;
  }
}

void FormMirror::Sync() {
  syncing_ = true;
  if (fresh_ || caption_ != form_.Caption) {
    caption_ = form_.Caption;
    native_.SetCaption(caption_);
  }
  if (fresh_ || enabled_ != form_.Enabled) {
    enabled_ = form_.Enabled;
    native_.SetEnabled(enabled_);
  }
  fresh_ = false;
  // Compared with the count last seen, so several refusals between two syncs lead to one full
  // resend.
  if (form_.FocusRefusals != seenRefusals_) {
    seenRefusals_ = form_.FocusRefusals;
    for (auto& e : entries_) e->fresh = true;
    focusFresh_ = true;
  }
  for (auto& e : entries_) SyncControl(*e);
  // The focus the program moved (or chose before the window showed), or the
  // one a refused exit kept.
  if (focusFresh_ || form_.ActiveControl != focused_) {
    Entry* e = Find(form_.ActiveControl);
    // No active control, or one without a native counterpart, counts as done, or it would be tried
    // at every Sync. When the window can't take the focus yet, nothing is recorded and the next
    // Sync tries again.
    if (e == nullptr || native_.MoveFocusTo(*e->native)) {
      focused_ = form_.ActiveControl;
      focusFresh_ = false;
    }
  }
  syncing_ = false;
}

void FormMirror::SyncControl(Entry& e) {
  TControl& c = *e.control;
  NativeControl& n = *e.native;
  TFont font = form_.EffectiveFont(c);
  font.Height = Scaled(font.Height, dpi_);
  // Fonts and places are not sent anew after a refused exit: no input
  // changes them.
  bool fontChanged = false;
  // The font goes first because the caption's measure and the list's row height further down both
  // depend on it.
  if (!e.fontSent || !(font == e.font)) {
    e.font = font;
    e.fontSent = true;
    e.measured = false;
    fontChanged = true;
    n.SetFont(font);
  }

  auto sendText = [&](const std::string& text, void (NativeControl::*setter)(const std::string&)) {
    if (!e.fresh && e.text == text) return;
    // A caption resent only because the entry is fresh keeps its measured size; different text has
    // to be measured again.
    if (e.text != text) e.measured = false;
    e.text = text;
    (n.*setter)(text);
  };
  auto sendReadOnly = [&](bool readOnly) {
    if (!e.fresh && e.readOnly == readOnly) return;
    e.readOnly = readOnly;
    n.SetReadOnly(readOnly);
  };
  auto sendLines = [&](const TStrings& lines) {
    // Looks at linesSent and not at fresh, so a refused exit does not refill lists and lose their
    // scroll position. The result tells the list box branch whether to send its selection again.
    if (e.linesSent && e.revision == lines.Revision()) return false;
    e.linesSent = true;
    e.revision = lines.Revision();
    n.SetLines(lines.Items());
    return true;
  };

  const TLabel* autoSized = nullptr;
  if (auto* button = dynamic_cast<TButton*>(&c)) {
    sendText(button->Caption, &NativeControl::SetCaption);
  } else if (auto* box = dynamic_cast<TCheckBox*>(&c)) {
    sendText(box->Caption, &NativeControl::SetCaption);
    if (e.fresh || e.checked != box->Checked) {
      e.checked = box->Checked;
      n.SetChecked(box->Checked);
    }
  } else if (auto* edit = dynamic_cast<TEdit*>(&c)) {
    sendText(edit->Text, &NativeControl::SetText);
    sendReadOnly(edit->ReadOnly);
  } else if (auto* memo = dynamic_cast<TMemo*>(&c)) {
    sendLines(memo->Lines);
    sendReadOnly(memo->ReadOnly);
  } else if (auto* list = dynamic_cast<TListBox*>(&c)) {
    const int itemHeight = Scaled(list->ItemHeight, dpi_);
    if (itemHeight > 0 && (fontChanged || e.itemHeight != itemHeight)) {
      e.itemHeight = itemHeight;
      n.SetItemHeight(itemHeight);
    }
    const bool refilled = sendLines(list->Items);
    if (refilled || e.fresh || e.itemIndex != list->ItemIndex) {
      e.itemIndex = list->ItemIndex;
      // An index outside the items is sent as -1, while the record above keeps the form's own
      // value, so the same bad index is not sent at each Sync.
      n.SetSelection(list->ItemIndex >= 0 && list->ItemIndex < list->Items.Count() ? list->ItemIndex : -1);
    }
  } else if (auto* label = dynamic_cast<TLabel*>(&c)) {
    sendText(label->Caption, &NativeControl::SetCaption);
    if (label->AutoSize) autoSized = label;
  }

  Rect place{Scaled(c.Left, dpi_), Scaled(c.Top, dpi_), Scaled(c.Width, dpi_), Scaled(c.Height, dpi_)};
  if (autoSized != nullptr) {
    if (!e.measured) {
      e.captionExtent = n.MeasureCaption(autoSized->Caption);
      e.measured = true;
    }
    // The caption can widen the label but not shrink it below its designed size: 40 designed at
    // 192 dpi is 80, and a caption 95 wide makes it 95.
    place.width = std::max(place.width, e.captionExtent.width);
    place.height = std::max(place.height, e.captionExtent.height);
  }
  if (!e.placed || !(place == e.place)) {
    e.place = place;
    e.placed = true;
    n.SetPlace(place);
  }
  if (e.fresh || e.enabled != c.Enabled) {
    e.enabled = c.Enabled;
    n.SetEnabled(c.Enabled);
  }
  if (e.fresh || e.visible != c.Visible) {
    e.visible = c.Visible;
    n.SetVisible(c.Visible);
  }
  // Comes after SetPlace, which may resize the box and so put its picture out of date within this
  // same sync.
  if (auto* box = dynamic_cast<TPaintBox*>(&c)) {
    // One request until the paint has come (it clears PaintPending): the
    // toolkit would merge more, but there is no need to ask.
    if (!box->PaintPending()) e.repaintAsked = false;
    // A paint box has no caption to send, so its entry's text field holds the last Message
    // instead.
    const bool messageChanged = e.text != box->Message;
    if (messageChanged || (box->PaintPending() && !e.repaintAsked)) {
      e.text = box->Message;
      // A repaint asked for by a new Message alone leaves this false, so a picture that goes out
      // of date later can still ask for its own.
      e.repaintAsked = box->PaintPending();
      n.Repaint();
    }
  }
  e.fresh = false;
}

}  // namespace gui_mirror
