// Takes the README's screenshot of a program's window under a virtual display:
// the window as a user sees it after a scripted session. Not part of the
// product; run through tools/screenshots.sh.
//
//   screenshot SHOT ARCHIVE OUT.png [MODEL.obj]
//
// SHOT is meshpull, meshpull-export (writes ARCHIVE.obj), meshpose or
// meshswap (needs MODEL.obj); meshpull-preview, meshpose-preview and
// meshswap-preview (needs MODEL.obj) show the program's window with its
// preview beside it, in one picture.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "meshpose/Unit1.h"
#include "meshpull/Unit1.h"
#include "meshswap/Unit1.h"
#include "platform/gui/widget_view.h"

namespace {

// Answers the file dialogs with the given files in turn (the last one again
// when they run out); messages go to standard error; second forms get
// their windows from the backend's host, which it replaces meanwhile.
class ScriptedHost : public TGuiHost {
 public:
  explicit ScriptedHost(std::vector<std::string> paths) : paths_(std::move(paths)), windows_(SetGuiHost(this)) {}
  ~ScriptedHost() override { SetGuiHost(windows_); }
  void FormShown(TForm& form) override {
    if (windows_ != nullptr) windows_->FormShown(form);
  }
  void FormHidden(TForm& form) override {
    if (windows_ != nullptr) windows_->FormHidden(form);
  }
  void FormDestroyed(TForm& form) override {
    if (windows_ != nullptr) windows_->FormDestroyed(form);
  }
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
  TGuiHost* windows_;
};

// Lets the toolkit finish drawing (a check box animates its mark).
void Settle() {
  for (int i = 0; i < 50; ++i) {
    gui_inspect::ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool SettleAndSave(const TForm& form, const std::string& png) {
  Settle();
  return gui_inspect::SaveScreenshot(form, png);
}

// The program's window with its preview beside it, to the right, their
// tops in line, in one picture; the preview closed again.
bool SaveWithPreview(const TForm& form, preview::TPreviewForm* preview, const std::string& png) {
  if (preview == nullptr) return false;
  const gui_inspect::FormView main = gui_inspect::InspectForm(form);
  gui_inspect::MoveForm(*preview, main.clientLeft + main.clientWidth + 12, main.clientTop);
  Settle();
  const bool saved = gui_inspect::SaveScreenshot({&form, preview}, png);
  gui_inspect::PressCloseButton(*preview);
  return saved;
}

// meshpull with the archive opened and the preview opened by a double click
// on "wing", its triangles' edges drawn too.
bool MeshpullPreviewShot(const std::string& archivePath, const std::string&, const std::string& png) {
  meshpull::TForm1 form;
  gui_inspect::ShowForm(form);
  ScriptedHost host({archivePath});
  gui_inspect::NativeClick(*form.Button1);
  gui_inspect::ProcessEvents();
  gui_inspect::PointerDoubleClickItem(*form.ListBox1, 1);
  if (form.Preview != nullptr) gui_inspect::PointerClick(*form.Preview->CheckBox2);
  const bool saved = SaveWithPreview(form, form.Preview.get(), png);
  gui_inspect::CloseForm(form);
  return saved;
}

// meshpose with the archive opened and "wing" selected, the preview of the
// whole archive open, that mesh highlighted.
bool MeshposePreviewShot(const std::string& archivePath, const std::string&, const std::string& png) {
  meshpose::TForm1 form('.');
  gui_inspect::ShowForm(form);
  ScriptedHost host({archivePath});
  gui_inspect::NativeClick(*form.Button2);
  gui_inspect::ProcessEvents();
  gui_inspect::PointerClickItem(*form.ListBox1, 1);
  gui_inspect::PointerClick(*form.Button3);
  const bool saved = SaveWithPreview(form, form.Preview.get(), png);
  gui_inspect::CloseForm(form);
  return saved;
}

// meshswap with the archive and the OBJ file chosen, the preview of the
// OBJ model open.
bool MeshswapPreviewShot(const std::string& archivePath, const std::string& model, const std::string& png) {
  meshswap::TForm1 form;
  gui_inspect::ShowForm(form);
  ScriptedHost host({archivePath, model});
  gui_inspect::NativeClick(*form.Button3);
  gui_inspect::ProcessEvents();
  gui_inspect::PointerClick(*form.Button4);
  const bool saved = SaveWithPreview(form, form.Preview.get(), png);
  gui_inspect::CloseForm(form);
  return saved;
}

// meshpull with the archive opened and the chunk listing on.
bool MeshpullShot(const std::string& archivePath, const std::string&, const std::string& png) {
  meshpull::TForm1 form;
  gui_inspect::ShowForm(form);
  ScriptedHost host({archivePath});
  gui_inspect::NativeToggle(*form.CheckBox1);
  gui_inspect::NativeClick(*form.Button1);
  gui_inspect::NativeSelect(*form.ListBox1, 2);
  const bool saved = SettleAndSave(form, png);
  gui_inspect::CloseForm(form);
  return saved;
}

// meshpull after an export with "显示导出数据" checked: the memo shows the OBJ text.
bool MeshpullExportShot(const std::string& archivePath, const std::string&, const std::string& png) {
  meshpull::TForm1 form;
  gui_inspect::ShowForm(form);
  ScriptedHost host({archivePath, archivePath + ".obj"});
  gui_inspect::NativeClick(*form.Button1);
  gui_inspect::NativeToggle(*form.CheckBox1);
  gui_inspect::NativeClick(*form.Button2);
  const bool saved = SettleAndSave(form, png);
  gui_inspect::CloseForm(form);
  return saved;
}

// meshpose with the archive opened: its first mesh's numbers in the boxes.
bool MeshposeShot(const std::string& archivePath, const std::string&, const std::string& png) {
  meshpose::TForm1 form('.');
  gui_inspect::ShowForm(form);
  ScriptedHost host({archivePath});
  gui_inspect::NativeClick(*form.Button2);
  const bool saved = SettleAndSave(form, png);
  gui_inspect::CloseForm(form);
  return saved;
}

// meshswap with the archive and the OBJ file chosen: both paths in the boxes.
bool MeshswapShot(const std::string& archivePath, const std::string& model, const std::string& png) {
  meshswap::TForm1 form;
  gui_inspect::ShowForm(form);
  ScriptedHost host({archivePath, model});
  gui_inspect::NativeClick(*form.Button3);
  const bool saved = SettleAndSave(form, png);
  gui_inspect::CloseForm(form);
  return saved;
}

struct Shot {
  const char* name;
  bool needsModel;
  bool (*take)(const std::string& archivePath, const std::string& model, const std::string& png);
};

const Shot kShots[] = {
    {"meshpull", false, MeshpullShot},
    {"meshpull-export", false, MeshpullExportShot},
    {"meshpose", false, MeshposeShot},
    {"meshswap", true, MeshswapShot},
    {"meshpull-preview", false, MeshpullPreviewShot},
    {"meshpose-preview", false, MeshposePreviewShot},
    {"meshswap-preview", true, MeshswapPreviewShot},
};

}  // namespace

int main(int argc, char** argv) {
  const Shot* shot = nullptr;
  for (const Shot& s : kShots)
    if (argc == (s.needsModel ? 5 : 4) && std::string(argv[1]) == s.name) shot = &s;
  if (shot == nullptr) {
    std::fputs("usage: screenshot meshpull|meshpull-export|meshpose|meshpull-preview|meshpose-preview ARCHIVE OUT.png\n"
               "       screenshot meshswap|meshswap-preview ARCHIVE OUT.png MODEL.obj\n",
               stderr);
    return 2;
  }
  if (!gui_inspect::StartToolkit()) {
    std::fputs("screenshot: cannot open the display\n", stderr);
    return 1;
  }
  const bool saved = shot->take(argv[2], shot->needsModel ? argv[4] : "", argv[3]);
  gui_inspect::StopToolkit();
  if (!saved) {
    std::fprintf(stderr, "screenshot: cannot save %s\n", argv[3]);
    return 1;
  }
  return 0;
}
