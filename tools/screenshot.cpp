// Takes the README's screenshot of a program's window under a virtual display:
// the window as a user sees it after a scripted session. Not part of the
// product; run through tools/screenshots.sh.
//
//   screenshot meshpull ARCHIVE OUT.png
//   screenshot meshpose ARCHIVE OUT.png
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "meshpose/Unit1.h"
#include "meshpull/Unit1.h"
#include "platform/gui/wx_host.h"

namespace {

// Answers the open dialog with one file; messages go to standard error.
class OneFileHost : public TGuiHost {
 public:
  explicit OneFileHost(std::string path) : path_(std::move(path)) {}
  bool ExecuteDialog(TOpenDialog& dialog) override {
    dialog.FileName = path_;
    return true;
  }
  void ShowMessageBox(const std::string& text, TMessageKind, const std::string&) override {
    std::fprintf(stderr, "screenshot: message box: %s\n", text.c_str());
  }

 private:
  std::string path_;
};

// Lets the toolkit finish drawing (a check box animates its mark), then saves.
bool SettleAndSave(const TForm& form, const std::string& png) {
  for (int i = 0; i < 50; ++i) {
    gui_wx::ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return gui_wx::SaveScreenshot(form, png);
}

// meshpull with the archive opened and the chunk listing on.
bool MeshpullShot(const std::string& archive, const std::string& png) {
  TForm1 form;
  gui_wx::ShowForm(form);
  OneFileHost host(archive);
  SetGuiHost(&host);
  gui_wx::NativeToggle(*form.CheckBox1);
  gui_wx::NativeClick(*form.Button1);
  gui_wx::NativeSelect(*form.ListBox1, 2);
  SetGuiHost(nullptr);
  const bool saved = SettleAndSave(form, png);
  gui_wx::CloseForm(form);
  return saved;
}

// meshpose with the archive opened: its first mesh's numbers in the boxes.
bool MeshposeShot(const std::string& archive, const std::string& png) {
  meshpose::TForm1 form('.');
  gui_wx::ShowForm(form);
  OneFileHost host(archive);
  SetGuiHost(&host);
  gui_wx::NativeClick(*form.Button2);
  SetGuiHost(nullptr);
  const bool saved = SettleAndSave(form, png);
  gui_wx::CloseForm(form);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc == 4 ? argv[1] : "";
  if (program != "meshpull" && program != "meshpose") {
    std::fputs("usage: screenshot meshpull|meshpose ARCHIVE OUT.png\n", stderr);
    return 2;
  }
  if (!gui_wx::StartToolkit()) {
    std::fputs("screenshot: cannot open the display\n", stderr);
    return 1;
  }
  const bool saved = program == "meshpull" ? MeshpullShot(argv[2], argv[3]) : MeshposeShot(argv[2], argv[3]);
  gui_wx::StopToolkit();
  if (!saved) {
    std::fprintf(stderr, "screenshot: cannot save %s\n", argv[3]);
    return 1;
  }
  return 0;
}
