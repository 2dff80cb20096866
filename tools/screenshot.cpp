// Takes the README's screenshot of a program's window under a virtual display:
// the window as a user sees it after a scripted session. Not part of the
// product; run through tools/screenshots.sh.
//
//   screenshot meshpull ARCHIVE OUT.png
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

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
  // Let the toolkit finish drawing (the check box animates its mark).
  for (int i = 0; i < 50; ++i) {
    gui_wx::ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool saved = gui_wx::SaveScreenshot(form, png);
  gui_wx::CloseForm(form);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != "meshpull") {
    std::fputs("usage: screenshot meshpull ARCHIVE OUT.png\n", stderr);
    return 2;
  }
  if (!gui_wx::StartToolkit()) {
    std::fputs("screenshot: cannot open the display\n", stderr);
    return 1;
  }
  const bool saved = MeshpullShot(argv[2], argv[3]);
  gui_wx::StopToolkit();
  if (!saved) {
    std::fprintf(stderr, "screenshot: cannot save %s\n", argv[3]);
    return 1;
  }
  return 0;
}
