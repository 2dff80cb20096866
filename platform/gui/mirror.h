// What a window backend's native controls show of a form, kept once for
// every backend. The form's members are the truth; after every event the
// backend calls FormMirror::Sync, which compares each control with what its
// native control was last told and calls the native setters for what
// changed, and only for that (setting a list's items anew would lose its
// scroll position, setting an edit box's text its caret).
//
// A backend implements NativeForm for its window and NativeControl for each
// native control; it knows no rule of its own about when to set what.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/forms.h"

namespace gui_mirror {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Extent {
  int width = 0, height = 0;
};

// The designs are laid out at 96 dots per inch: a designed length at `dpi`,
// rounded to the nearest pixel (halves away from zero), so positions, sizes
// and font heights keep their proportions on a screen of any density.
int Scaled(int designed, int dpi);
// A native length at `dpi` in designed pixels, the other way round (the
// size a user gave a window): rounded to the nearest, halves away from
// zero, so that Designed(Scaled(d, dpi), dpi) is d at 96 dots per inch and
// above.
int Designed(int native, int dpi);

// The setters of one native control. The mirror calls those of the control's
// kind only; texts are GBK, an edit box's text is a native path when its
// TextIsPath is set.
class NativeControl {
 public:
  virtual ~NativeControl() = default;
  // The effective font (the form's filling what the control's leaves open),
  // its Height already at the window's density.
  virtual void SetFont(const TFont& font) = 0;
  // In the client area, in native pixels.
  virtual void SetPlace(const Rect& place) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetVisible(bool visible) = 0;
  // Button, check box, label.
  virtual void SetCaption(const std::string&) {}
  // Check box.
  virtual void SetChecked(bool) {}
  // Edit box.
  virtual void SetText(const std::string&) {}
  // Edit box, memo.
  virtual void SetReadOnly(bool) {}
  // Memo: every line; list box: every item.
  virtual void SetLines(const std::vector<std::string>&) {}
  // List box: the selected item, -1 for none (always called after SetLines).
  virtual void SetSelection(int) {}
  // List box: the height of every row in native pixels (always called after
  // SetFont, which a toolkit may let reset it); not called for a list that
  // leaves its rows at its font's height (ItemHeight 0).
  virtual void SetItemHeight(int) {}
  // An auto-sized label: the room its caption takes in the font last set, in
  // native pixels.
  virtual Extent MeasureCaption(const std::string&) { return {}; }
  // Paint box: what it shows is out of date (its picture is to be painted
  // anew, or its Message changed). The toolkit paints it when it next
  // paints, once however often it was asked, and never at once: the native
  // control asks FormInput::Painting first, which runs OnPaint.
  virtual void Repaint() {}
};

// The native window of the form.
class NativeForm {
 public:
  virtual ~NativeForm() = default;
  virtual void SetCaption(const std::string& gbk) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // Gives the keyboard focus to the native control. False when the window
  // cannot take it yet (it is not on the screen): the mirror asks again at
  // the next Sync.
  virtual bool MoveFocusTo(NativeControl& control) = 0;
};

class FormMirror {
 public:
  FormMirror(TForm& form, NativeForm& native, int dpi = 96);
  FormMirror(const FormMirror&) = delete;
  FormMirror& operator=(const FormMirror&) = delete;
  ~FormMirror();

  TForm& Form() const { return form_; }

  // A native control shows control from now on (nothing is sent until Sync).
  void Add(TControl& control, NativeControl& native);
  // The native control showing control; nullptr when there is none.
  NativeControl* NativeOf(const TControl* control) const;
  // The control a native control shows; nullptr when it is not one of ours.
  TControl* ControlOf(const NativeControl* native) const;
  // What has been added, in the order of Add.
  std::vector<TControl*> Controls() const;

  // Tells the native side what changed since the last Sync: the form's
  // caption and enabled state, each control's settings, the focus, and a
  // paint box's picture once it is out of date (after its place, which may
  // change its size and so its picture). After an
  // exit kept the focus (TForm::FocusRefusals went up), everything is sent
  // anew, so the native controls drop what the refused input did to them
  // (a check mark, a selected row) and the focus goes back.
  void Sync();
  // True while Sync runs: a native event that a setter causes is not input.
  bool Syncing() const { return syncing_; }

  // The window moved to a screen of another density: every place, font and
  // measured caption is sent anew at the next Sync.
  void SetDpi(int dpi);
  int Dpi() const { return dpi_; }

  // Input that the native control shows already, so that Sync does not set
  // it again: text the user typed into an edit box (record it before the
  // handlers run, as they may change Text again), and the memo's lines after
  // the user's text was taken into them.
  void Typed(const TEdit& edit, const std::string& text);
  void Typed(const TMemo& memo);

 private:
  struct Entry;
  void SyncControl(Entry& e);
  Entry* Find(const TControl* control) const;

  TForm& form_;
  NativeForm& native_;
  int dpi_;
  std::vector<std::unique_ptr<Entry>> entries_;
  bool fresh_ = true;
  std::string caption_;
  bool enabled_ = true;
  TWinControl* focused_ = nullptr;
  bool focusFresh_ = true;
  unsigned seenRefusals_ = 0;
  bool syncing_ = false;
};

}  // namespace gui_mirror
