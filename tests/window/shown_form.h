// A form shown by the window backend for the length of a test.
#pragma once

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
