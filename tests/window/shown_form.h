// A form shown by the wx backend for the length of a test.
#pragma once

#include "platform/gui/wx_host.h"

template <class Form>
struct Shown {
  Shown() { gui_wx::ShowForm(form); }
  ~Shown() { gui_wx::CloseForm(form); }
  Form form;
};
