// meshpose: start-up of the placement editor window.
#include "meshpose/Unit1.h"
#include "meshpose/texts.h"
#include "platform/gui/forms.h"

// Creates the form before entering Run; an exception that escapes any of these steps is shown and
// yields exit code 1.
int main() {
  try {
    Application->Initialize();
    Application->Title = meshpose_text::APP_TITLE;
    Application->CreateForm(meshpose::Form1);
    Application->Run();
  } catch (...) {
    Application->ShowCurrentException();
    return 1;
  }
  return 0;
}
