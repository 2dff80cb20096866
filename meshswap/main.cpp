// meshswap: start-up of the model replacer window.
#include "meshswap/Unit1.h"
#include "meshswap/texts.h"
#include "platform/gui/forms.h"

// Creates and runs the program's one form; an exception that reaches main is shown and gives exit
// code 1.
int main() {
  try {
    Application->Initialize();
    Application->Title = meshswap_text::APP_TITLE;
    Application->CreateForm(meshswap::Form1);
    Application->Run();
  } catch (...) {
    Application->ShowCurrentException();
    return 1;
  }
  return 0;
}
