// A form shown by the window backend for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/gui/widget_view.h"

template <class Form>
struct Shown {
  template <class... Args>
  explicit Shown(Args&&... args) : form(std::forward<Args>(args)...) {
    gui_inspect::ShowForm(form);
  }
  ~Shown() { gui_inspect::CloseForm(form); }
  Form form;
};

// The form's controls (windowed or not), in the order the form made them.
inline std::vector<const TControl*> Controls(const TForm& form) {
  std::vector<const TControl*> controls;
  for (const auto& c : form.Components()) {
    if (auto* control = dynamic_cast<const TControl*>(c.get())) controls.push_back(control);
  }
  return controls;
}

// Every control of a shown form draws its font at the height the form gives
// it: the character height a negative Height asks for, the cell height a
// positive one does, within a pixel (a toolkit may size fonts in whole points).
inline void ExpectFontsAtTheirHeights(const TForm& form) {
  for (const TControl* c : Controls(form)) {
    SCOPED_TRACE(c->Name);
    const int height = form.EffectiveFont(*c).Height;
    const gui_inspect::WidgetView w = gui_inspect::Inspect(*c);
    EXPECT_NEAR(height < 0 ? w.fontCharacterHeight : w.fontCellHeight, std::abs(height), 1);
    EXPECT_GT(w.fontCellHeight, w.fontCharacterHeight);
  }
}
