// A form shown by the wx backend for the length of a test.
#pragma once

#include <utility>

#include "platform/gui/wx_host.h"

template <class Form>
struct Shown {
  template <class... Args>
  explicit Shown(Args&&... args) : form(std::forward<Args>(args)...) {
    gui_wx::ShowForm(form);
  }
  ~Shown() { gui_wx::CloseForm(form); }
  Form form;
};
