// meshpull's window opening an archive of many meshes, as a user meets it:
// the real window (wxWidgets under a virtual display: xvfb-run -a
// build/window_list_bench; the Win32 one is built by `cmake --build
// build-win --target window_list_bench` and runs under wine).
//
// Prints, in seconds, the median of five runs:
//   scan headless   ScanArchive of the archive, as meshtool lists its meshes
//   list fill       the mesh names put into the shown list in one go, until
//                   the window's list has them
//   window open     the click on "打开" (the dialog answered at once) until
//                   the handler is done and the list shows every mesh
// and the bound the list should keep: 10,000 rows filled in 0.15 s.
//
// Usage: window_list_bench [meshes] (default 10,000).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "meshpull/Unit1.h"
#include "model/mesh_list.h"
#include "platform/file.h"
#include "platform/gui/widget_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Answers every file dialog with one file and swallows the message boxes.
class Script : public TGuiHost {
 public:
  std::string answer;
  bool ExecuteDialog(TOpenDialog& dialog) override {
    dialog.FileName = answer;
    return true;
  }
  void ShowMessageBox(const std::string&, TMessageKind, const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const int meshes = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (meshes < 1) {
    std::fputs("usage: window_list_bench [meshes]\n", stderr);
    return 2;
  }
  if (!gui_inspect::StartToolkit()) {
    std::fputs("window_list_bench: cannot open the display (run under xvfb-run -a)\n", stderr);
    return 1;
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("zeph_window_list_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  const std::string archivePath = (folder / "many.dat").string();
  fixture::writeScatteredArchive(archivePath, meshes, 1);

  constexpr int RUNS = 5;
  std::vector<double> scans, fills, opens;
  std::vector<MeshEntry> table;
  for (int run = 0; run < RUNS; ++run) {
    const Clock::time_point start = Clock::now();
    File file = File::Open(archivePath, File::Mode::Read);
    table = ScanArchive(file).meshes;
    scans.push_back(Since(start));
  }

  Script script;
  script.answer = archivePath;
  SetGuiHost(&script);
  int status = 0;
  {
    meshpull::TForm1 form;
    gui_inspect::ShowForm(form);
    for (int run = 0; run < RUNS; ++run) {
      form.ListBox1->Items.Clear();
      gui_inspect::ShowForm(form);  // sends what changed to the window
      Clock::time_point start = Clock::now();
      for (const MeshEntry& mesh : table) form.ListBox1->Items.Add(mesh.name);
      gui_inspect::ShowForm(form);
      fills.push_back(Since(start));

      form.ListBox1->Items.Clear();
      gui_inspect::ShowForm(form);
      start = Clock::now();
      gui_inspect::NativeClick(*form.Button1);
      gui_inspect::ProcessEvents();
      opens.push_back(Since(start));
    }
    const std::size_t shown = gui_inspect::Inspect(*form.ListBox1).items.size();
    std::printf("archive: %d meshes; the list shows %zu\n", meshes, shown);
    std::printf("scan headless   %8.3f s\n", Median(scans));
    std::printf("list fill       %8.3f s   (bound for 10,000 rows: 0.150 s)\n", Median(fills));
    std::printf("window open     %8.3f s\n", Median(opens));
    if (shown != table.size() || table.size() != static_cast<std::size_t>(meshes)) status = 1;
    gui_inspect::CloseForm(form);
  }
  SetGuiHost(nullptr);
  gui_inspect::StopToolkit();
  std::filesystem::remove_all(folder);
  return status;
}
