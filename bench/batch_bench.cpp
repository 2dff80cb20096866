// A folder of model archives of mixed sizes exported at once, against a
// serial loop of single exports of the same files.
//
//   serial loop    for each archive, what `meshtool export A A.obj` does:
//                  open, walk, scan, ExportObjToFile (temporary file, flush
//                  to disk, rename)
//   batch, 1 job   RunBatch with the OBJ export on one thread
//   batch, N jobs  RunBatch on all the machine's processors
//   text only      RunBatch making each archive's OBJ text and writing none
//                  of it, on 1 job and on all: how the processors' work
//                  scales without the filesystem
//   batch only     RunBatch with an operation that writes nothing: the
//                  listing, the chunk walks and scans, the threads' hand-off
//
// Each round runs them in turn (with batches of 2, 4 and 8 jobs too) (so a drift of the machine's speed hits
// them alike); the medians over the rounds are printed with the throughput
// in MB of OBJ text a second, the speed-up of N jobs over the serial loop
// against the goal of 0.8 x N, the processor time of the loop and of the
// batch of N jobs (on a machine that others share, the cores left free bound
// the speed-up: the processor time shows whether the batch wastes any), and
// the batch's own cost per file.
//
// Usage: batch_bench [archives [rounds [folder]]] (default 1000 archives, 5
// rounds, the system's temporary folder); the bench's folder is made in that
// folder and removed after. Each output is flushed to the disk before its
// rename, so on a disk the flushes bound the figures; a folder in memory
// (/dev/shm) shows what the processors do.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "archive/chunk_stream.h"
#include "batch/archive_batch.h"
#include "fixtures/archive_bytes.h"
#include "meshpull/export_obj.h"
#include "model/mesh_list.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The process's processor seconds so far, every thread's, user and system.
double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The sizes of the folder's archives: meshes, faces per mesh, and how many
// of every 20 archives have that size. Most of a game's archives are small;
// a few hold large models.
struct Size {
  int meshes, faces, per20;
};
constexpr Size kSizes[] = {{1, 50, 10}, {3, 200, 6}, {4, 600, 3}, {8, 1000, 1}};

std::vector<std::string> MakeFolder(const fs::path& folder, int count) {
  fs::create_directories(folder / "in");
  std::vector<std::string> templates;
  for (std::size_t s = 0; s < std::size(kSizes); ++s) {
    templates.push_back((folder / ("template" + std::to_string(s) + ".dat")).string());
    fixture::writeScatteredArchive(templates.back(), kSizes[s].meshes, kSizes[s].faces);
  }
  std::vector<std::string> archives;
  for (int i = 0; i < count; ++i) {
    int slot = i % 20;
    std::size_t s = 0;
    while (slot >= kSizes[s].per20) slot -= kSizes[s++].per20;
    char name[32];
    std::snprintf(name, sizeof name, "%04d.dat", i);
    archives.push_back((folder / "in" / name).string());
    fs::copy_file(templates[s], archives.back(), fs::copy_options::overwrite_existing);
  }
  return archives;
}

// The single export's steps for each archive in turn; the OBJ bytes written.
std::int64_t SerialLoop(const std::vector<std::string>& archives, const fs::path& out) {
  std::int64_t bytes = 0;
  for (const std::string& path : archives) {
    std::vector<MeshEntry> meshes;
    {
      File file = archive::openArchive(path, File::Mode::Read);
      archive::walkFitsFile(file);  // as meshtool's warning for a file that may be none
      meshes = ScanArchive(file).meshes;
    }
    bytes += ExportObjToFile(path, meshes, false, (out / (fs::path(path).filename().string() + ".obj")).string()).bytes;
  }
  return bytes;
}

std::int64_t Batch(const fs::path& in, const fs::path& out, unsigned jobs, const batch::BatchOperation& operation) {
  batch::BatchRequest request;
  request.inputs = {in.string()};
  request.outputFolder = out.string();
  request.jobs = jobs;
  const batch::BatchSummary summary = batch::RunBatch(request, operation);
  if (summary.failed > 0) {
    std::fprintf(stderr, "batch_bench: %d failed: %s\n", summary.failed, summary.failures.front().c_str());
    std::exit(1);
  }
  return summary.bytesWritten;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const fs::path base = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
  const fs::path folder = base / ("zeph_batch_bench_" + std::to_string(::getpid()));
  const std::vector<std::string> archives = MakeFolder(folder, count);
  const batch::ExportFormat& obj = *batch::FindExportFormat("obj");
  const batch::BatchOperation exportObj = batch::ExportOperation(obj, false, {});
  // The export's text made and thrown away: the processors' share alone.
  const batch::BatchOperation textOnly = [](const batch::BatchFile& file, const std::vector<MeshEntry>& meshes,
                                            const std::function<bool()>&) {
    File archive = archive::openArchive(file.path, File::Mode::Read);
    const ExportSummary summary = WriteObj(archive, meshes, false, [](const char*, std::size_t) {});
    return batch::FileResult{batch::Outcome::Exported, "", summary.bytes};
  };
  const batch::BatchOperation nothing = [](const batch::BatchFile&, const std::vector<MeshEntry>&,
                                           const std::function<bool()>&) { return batch::FileResult{}; };

  std::vector<double> serial, one, all, only, serialCpu, allCpu, textOne, textAll;
  std::map<unsigned, std::vector<double>> some;  // batches of 2, 4 and 8 jobs
  std::int64_t bytes = 0;
  std::printf("%d archives, %u processors, %d rounds, in %s\n", count, cores, rounds, base.string().c_str());
  for (int r = 0; r < rounds; ++r) {
    // Every run writes new files: replacing the last round's costs more.
    for (const char* out : {"out_serial", "out_one", "out_all", "out_none"}) fs::remove_all(folder / out);
    fs::create_directories(folder / "out_serial");
    double cpu = CpuSeconds();
    auto start = Clock::now();
    bytes = SerialLoop(archives, folder / "out_serial");
    serial.push_back(Since(start));
    serialCpu.push_back(CpuSeconds() - cpu);
    start = Clock::now();
    if (Batch(folder / "in", folder / "out_one", 1, exportObj) != bytes) std::fprintf(stderr, "batch_bench: bytes differ\n");
    one.push_back(Since(start));
    cpu = CpuSeconds();
    start = Clock::now();
    if (Batch(folder / "in", folder / "out_all", cores, exportObj) != bytes) std::fprintf(stderr, "batch_bench: bytes differ\n");
    all.push_back(Since(start));
    allCpu.push_back(CpuSeconds() - cpu);
    for (unsigned jobs : {2u, 4u, 8u}) {
      if (jobs >= cores) break;
      fs::remove_all(folder / "out_some");
      start = Clock::now();
      Batch(folder / "in", folder / "out_some", jobs, exportObj);
      some[jobs].push_back(Since(start));
    }
    for (unsigned jobs : {1u, cores}) {
      start = Clock::now();
      Batch(folder / "in", folder / "out_text", jobs, textOnly);
      (jobs == 1 ? textOne : textAll).push_back(Since(start));
    }
    start = Clock::now();
    Batch(folder / "in", folder / "out_none", cores, nothing);
    only.push_back(Since(start));
    std::printf("round %d: serial %.3f s, batch 1 job %.3f s, batch %u jobs %.3f s, batch only %.3f s\n", r + 1,
                serial.back(), one.back(), cores, all.back(), only.back());
  }
  const double mb = static_cast<double>(bytes) / 1e6;
  const double s = Median(serial), b1 = Median(one), bn = Median(all), bo = Median(only);
  std::printf("OBJ text: %.1f MB in %d files\n", mb, count);
  std::printf("median serial loop    %.3f s  %.1f MB/s\n", s, mb / s);
  std::printf("median batch, 1 job   %.3f s  %.1f MB/s  (%+.3f ms a file against the serial loop)\n", b1, mb / b1,
              (b1 - s) * 1000 / count);
  std::printf("median batch, %u jobs %.3f s  %.1f MB/s  speed-up %.2f x the serial loop (goal 0.8 x %u = %.1f)\n",
              cores, bn, mb / bn, s / bn, cores, 0.8 * cores);
  // On a machine that others share, the cores free bound the speed-up; the
  // processor time says whether the batch spends more than the loop.
  std::printf("processor time        serial loop %.3f s, batch of %u jobs %.3f s (%.2f x)\n", Median(serialCpu), cores,
              Median(allCpu), Median(allCpu) / Median(serialCpu));
  for (const auto& [jobs, times] : some)
    std::printf("median batch, %u jobs  %.3f s  %.1f MB/s  speed-up %.2f x\n", jobs, Median(times), mb / Median(times),
                s / Median(times));
  std::printf("median text only       1 job %.3f s, %u jobs %.3f s: speed-up %.2f x (the OBJ text made, nothing written)\n",
              Median(textOne), cores, Median(textAll), Median(textOne) / Median(textAll));
  std::printf("median batch only     %.3f s  %.3f ms a file (listing, walks, scans, hand-off; %u jobs)\n", bo,
              bo * 1000 / count, cores);
  fs::remove_all(folder);
  return 0;
}
