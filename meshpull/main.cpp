// meshpull: start-up of the exporter window.
#include "meshpull/Unit1.h"
#include "meshpull/texts.h"
#include "platform/gui/forms.h"

int main() {
  // Covers start-up as well as the run: an exception that escapes either is shown and makes the
  // exit code 1.
  try {
    Application->Initialize();
    Application->Title = meshpull_text::APP_TITLE;
    Application->CreateForm(meshpull::Form1);
    Application->Run();
  } catch (...) {
    Application->ShowCurrentException();
    return 1;
  }
  return 0;
}
