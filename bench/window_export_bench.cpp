// meshpull's window with a big archive, as a user meets it: the real window
// (wxWidgets, under a virtual display: xvfb-run -a build/window_export_bench;
// the Win32 one is built by `cmake --build build-win --target
// window_export_bench` and runs under wine)
// exports an archive whose OBJ text is tens of megabytes with "显示导出数据"
// checked, then a mesh is clicked in the list with the real pointer.
//
// Prints, in seconds:
//   export headless     ExportObjToFile of the same meshes, as meshtool runs it
//   memo fill once      the file's lines put into the shown memo in one go,
//                       until the window has them
//   window export       the click on "保存" until the handler is done (the
//                       memo filled, "OK" shown)
//   list click          the list reporting a click on the first mesh, right
//                       after the export, until the memo shows its inspector
//                       lines (the loop running as the program's does)
//   toolkit settles     after the export, until the toolkit has nothing left
//                       to do (it lays a big memo's text out in the background)
//   close             the close button pressed right after an export, until
//                       the window is gone
// and the bounds the window should keep: click to "OK" at most twice the
// headless export plus a second per 100 MB of text, no gap over 0.1 s, the
// list click at most 0.3 s.
//
// Usage: window_export_bench [meshes [faces per mesh]] (default 8 x 10,000:
// about 43 MB of OBJ text).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "meshpull/Unit1.h"
#include "meshpull/export_obj.h"
#include "meshpull/layout_lines.h"
#include "platform/gui/widget_view.h"
#include "platform/strings.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Answers the file dialogs and swallows the message boxes, once the windows
// show what changed (as the backend's host does before its box).
class Script : public TGuiHost {
 public:
  std::vector<std::string> answers;
  std::vector<std::string> messages;
  Clock::time_point lastMessage;
  bool ExecuteDialog(TOpenDialog& dialog) override {
    if (answers.empty()) return false;
    dialog.FileName = answers.front();
    answers.erase(answers.begin());
    return true;
  }
  void ShowMessageBox(const std::string& text, TMessageKind, const std::string&) override {
    Application->Repaint(false);
    lastMessage = Clock::now();
    messages.push_back(text);
  }
};

// Handles the toolkit's queues until done() holds; false after a minute.
template <class Done>
bool WaitFor(Done&& done) {
  const Clock::time_point start = Clock::now();
  while (!done()) {
    if (Since(start) > 60) return false;
    gui_inspect::ProcessEvents();
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int meshes = argc > 1 ? std::atoi(argv[1]) : 8;
  const int facesPerMesh = argc > 2 ? std::atoi(argv[2]) : 10000;
  if (meshes < 1 || facesPerMesh < 1 || facesPerMesh > 21845) {
    std::fputs("usage: window_export_bench [meshes [faces per mesh (at most 21845)]]\n", stderr);
    return 2;
  }
  if (!gui_inspect::StartToolkit()) {
    std::fputs("window_export_bench: cannot open the display (run under xvfb-run -a)\n", stderr);
    return 1;
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("zeph_window_export_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  const std::string archivePath = (folder / "big.dat").string();
  fixture::writeScatteredArchive(archivePath, meshes, facesPerMesh);

  // The export as meshtool runs it.
  std::vector<MeshEntry> table;
  {
    File file = File::Open(archivePath, File::Mode::Read);
    table = ScanArchive(file).meshes;
  }
  const std::string headlessPath = (folder / "headless.obj").string();
  Clock::time_point start = Clock::now();
  const ExportSummary summary = ExportObjToFile(archivePath, table, false, headlessPath);
  const double headless = Since(start);

  Script script;
  SetGuiHost(&script);
  int status = 0;
  {
    meshpull::TForm1 form;
    gui_inspect::ShowForm(form);

    // The memo filled once with the file's lines, until the window has them.
    TStringList lines;
    lines.LoadFromFile(headlessPath);
    start = Clock::now();
    form.Memo1->Lines.Clear();
    form.Memo1->Lines.AddStrings(lines);
    gui_inspect::ShowForm(form);  // sends what changed to the window
    const double fill = Since(start);
    form.Memo1->Lines.Clear();
    gui_inspect::ShowForm(form);

    script.answers = {archivePath, (folder / "window.obj").string()};
    gui_inspect::NativeToggle(*form.CheckBox1);
    gui_inspect::NativeClick(*form.Button1);
    gui_inspect::ProcessEvents();

    std::vector<Clock::time_point> paints;
    gui_inspect::WatchPaints([&paints] { paints.push_back(Clock::now()); });
    start = Clock::now();
    gui_inspect::NativeClick(*form.Button2);
    const double windowExport = Since(start);
    gui_inspect::WatchPaints({});
    const bool exported = form.Memo1->Lines.Count() == lines.Count() && script.messages.size() == 1;
    const double clickToOk = std::chrono::duration<double>(script.lastMessage - start).count();
    double gap = 0;
    Clock::time_point before = start;
    paints.push_back(script.lastMessage);
    for (const Clock::time_point paint : paints) {
      if (paint > script.lastMessage) break;
      gap = std::max(gap, std::chrono::duration<double>(paint - before).count());
      before = std::max(before, paint);
    }

    // Right after the export, while the toolkit still lays the memo's text
    // out: the list reports a click on the first mesh, and the loop runs as
    // the program's does until the memo shows the mesh's lines.
    const std::vector<std::string> inspected = InspectMesh(archivePath, form.meshTable[0]);
    auto inspectorShown = [&] {
      return form.Memo1->Lines.Count() == static_cast<int>(inspected.size()) &&
             gui_inspect::Inspect(*form.Memo1).text.size() < 4096;
    };
    start = Clock::now();
    gui_inspect::NativeSelect(*form.ListBox1, 0);
    while (!inspectorShown() && Since(start) < 120) gui_inspect::RunLoop(5);
    const double click = Since(start);
    const bool shown = inspectorShown();

    // The export again, then everything the toolkit does after it until it
    // is idle (its layout of the memo's text included).
    script.answers = {(folder / "window.obj").string()};
    gui_inspect::NativeClick(*form.Button2);
    start = Clock::now();
    gui_inspect::ProcessEvents();
    const double settle = Since(start);

    // Once more, and the close button right after it.
    script.answers = {(folder / "window.obj").string()};
    gui_inspect::NativeClick(*form.Button2);
    start = Clock::now();
    gui_inspect::PressCloseButton(form);
    while (gui_inspect::InspectForm(form).shown && Since(start) < 120) gui_inspect::RunLoop(5);
    const double close = Since(start);

    std::printf("archive: %d meshes of %d faces, %.1f MB of OBJ text (%zu lines)\n", meshes, facesPerMesh,
                summary.bytes / 1e6, static_cast<std::size_t>(lines.Count()));
    std::printf("export headless   %8.3f s\n", headless);
    std::printf("memo fill once    %8.3f s\n", fill);
    std::printf("window export     %8.3f s%s\n", windowExport, exported ? "" : "  [memo or message not as expected]");
    std::printf("click to \"OK\"     %8.3f s   (bound: 2 x headless + 1 s per 100 MB = %.3f s)\n", clickToOk,
                2 * headless + summary.bytes / 1e8);
    std::printf("longest paint gap %8.3f s   (bound: 0.100 s; %zu paints)\n", gap, paints.size() - 1);
    std::printf("list click        %8.3f s   (bound: 0.300 s)%s\n", click, shown ? "" : "  [lines never shown]");
    std::printf("toolkit settles   %8.3f s   after the export, laying the memo out in the background\n", settle);
    std::printf("close             %8.3f s   right after an export\n", close);
    if (!exported || !shown) status = 1;
    gui_inspect::CloseForm(form);
  }
  SetGuiHost(nullptr);
  gui_inspect::StopToolkit();
  std::filesystem::remove_all(folder);
  return status;
}
