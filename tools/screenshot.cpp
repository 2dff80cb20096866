// Takes the README's screenshot of a program's window under a virtual display:
// the window as a user sees it after a scripted session. Not part of the
// product; run through tools/screenshots.sh.
//
//   screenshot meshpull ARCHIVE OUT.png
//   screenshot meshpull-export ARCHIVE OUT.obj OUT.png
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "meshpull/Unit1.h"
#include "platform/gui/wx_host.h"

namespace {

// Answers the file dialogs with the given files in turn (the last one again
// when they run out); messages go to standard error.
class ScriptedHost : public TGuiHost {
 public:
  explicit ScriptedHost(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  bool ExecuteDialog(TOpenDialog& dialog) override {
    dialog.FileName = paths_[std::min(next_++, paths_.size() - 1)];
    return true;
  }
  void ShowMessageBox(const std::string& text, TMessageKind, const std::string&) override {
    std::fprintf(stderr, "screenshot: message box: %s\n", text.c_str());
  }

 private:
  std::vector<std::string> paths_;
  std::size_t next_ = 0;
};

// Lets the toolkit finish drawing (the check box animates its mark).
void Settle() {
  for (int i = 0; i < 50; ++i) {
    gui_wx::ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// meshpull with the archive opened and the chunk listing on.
bool MeshpullShot(const std::string& archive, const std::string& png) {
  TForm1 form;
  gui_wx::ShowForm(form);
  ScriptedHost host({archive});
  SetGuiHost(&host);
  gui_wx::NativeToggle(*form.CheckBox1);
  gui_wx::NativeClick(*form.Button1);
  gui_wx::NativeSelect(*form.ListBox1, 2);
  SetGuiHost(nullptr);
  Settle();
  const bool saved = gui_wx::SaveScreenshot(form, png);
  gui_wx::CloseForm(form);
  return saved;
}

// meshpull after an export with "显示导出数据" checked: the memo shows the OBJ text.
bool MeshpullExportShot(const std::string& archive, const std::string& obj, const std::string& png) {
  TForm1 form;
  gui_wx::ShowForm(form);
  ScriptedHost host({archive, obj});
  SetGuiHost(&host);
  gui_wx::NativeClick(*form.Button1);
  gui_wx::NativeToggle(*form.CheckBox1);
  gui_wx::NativeClick(*form.Button2);
  SetGuiHost(nullptr);
  Settle();
  const bool saved = gui_wx::SaveScreenshot(form, png);
  gui_wx::CloseForm(form);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  const bool pull = what == "meshpull" && argc == 4;
  const bool pullExport = what == "meshpull-export" && argc == 5;
  if (!pull && !pullExport) {
    std::fputs("usage: screenshot meshpull ARCHIVE OUT.png\n"
               "       screenshot meshpull-export ARCHIVE OUT.obj OUT.png\n",
               stderr);
    return 2;
  }
  if (!gui_wx::StartToolkit()) {
    std::fputs("screenshot: cannot open the display\n", stderr);
    return 1;
  }
  const std::string png = argv[argc - 1];
  const bool saved = pull ? MeshpullShot(argv[2], png) : MeshpullExportShot(argv[2], argv[3], png);
  gui_wx::StopToolkit();
  if (!saved) {
    std::fprintf(stderr, "screenshot: cannot save %s\n", png.c_str());
    return 1;
  }
  return 0;
}
