// The mesh-by-mesh rewrite against the copy it should cost no more than: a
// swap of one mesh (--mesh N, and --by-name with one mesh changed), whole
// runs committed to the disk, against copy_file_range of the same archive
// with the same flush and rename, taking turns in every iteration so that
// both meet the same load. Archives of about 85 MB and 1 GB; the rebuilt
// mesh is the second, so that nearly all of the copy lies behind a body of
// another length, where the source's and the output's positions no longer
// lie alike within a page. Each prints the median times and the median of
// the iterations' ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "meshswap/mesh_swap.h"
#include "platform/file.h"

namespace {

// `meshes` meshes of fixture::largeMeshBody (about 265 KB each), with their
// own chunks around them, written mesh by mesh so that a large archive is
// never held in memory.
std::string WriteArchive(const std::string& name, int meshes) {
  const std::string path = fixture::fixturePath(name);
  const fixture::Bytes body = fixture::largeMeshBody();
  const std::string temporary = path + ".part";
  File out = File::Create(temporary);
  for (int i = 0; i < meshes; ++i) {
    fixture::ArchiveBytes a;
    a.placement(66, {1, 2, 3, 4, 5, 6}).geometry(body).matrix({1, 0, 0, 0, 1, 0, 0, 0, 1});
    a.placement(90, {0, 0, 0, 0, 0, 0}).name("mesh" + std::to_string(i)).other(0x30, 0, 700);
    if (!out.Write(a.bytes().data(), a.bytes().size())) return {};
  }
  if (!out.Close() || std::rename(temporary.c_str(), path.c_str()) != 0) return {};
  return path;
}

const std::string& Archive85MB() {
  static const std::string path = WriteArchive("rewrite_85MB.dat", 320);
  return path;
}

const std::string& Archive1GB() {
  static const std::string path = WriteArchive("rewrite_1GB.dat", 3800);
  return path;
}

// One triangle: for --mesh 1 the whole model, by name mesh1's section.
std::string WriteObj(const std::string& name, const std::string& section) {
  const std::string text = section + "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n";
  const std::string path = fixture::fixturePath(name);
  File out = File::Create(path);
  out.Write(text.data(), text.size());
  out.Close();
  return path;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// copy_file_range of the whole archive (File::CopyFrom between positions
// 0), flushed and renamed as a committed output is.
void CommittedCopy(const std::string& source, const std::string& output) {
  const std::string temporary = output + ".tmp";
  File in = File::Open(source, File::Mode::Read);
  File out = File::Create(temporary);
  if (!out.CopyFrom(in, 0, in.Size()) || !out.Sync() || !out.Close() ||
      std::rename(temporary.c_str(), output.c_str()) != 0)
    std::fprintf(stderr, "the copy failed\n");
}

void BM_SwapOneMeshVersusCopy(benchmark::State& state, const std::string& (*archive)(), bool byName) {
  const std::string& source = archive();
  if (source.empty()) {
    state.SkipWithError("the archive could not be written");
    return;
  }
  const std::string obj = WriteObj(byName ? "rewrite_mesh1.obj" : "rewrite_model.obj", byName ? "o mesh1\n" : "");
  const std::string output = fixture::fixturePath("rewrite_out.dat");
  const std::string copied = fixture::fixturePath("rewrite_copy.dat");
  MeshSwapRequest request;
  request.byName = byName;
  request.meshNumber = 1;
  std::vector<double> swapSeconds, copySeconds, ratios;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    ObjTables tables;
    const MeshSwapReport report = RunMeshSwap(source, obj, output, tables, request);
    swapSeconds.push_back(Seconds(start));
    if (report.meshes.size() != 1 || report.meshes[0].unchanged) state.SkipWithError("mesh 1 was not rebuilt");
    start = std::chrono::steady_clock::now();
    CommittedCopy(source, copied);
    copySeconds.push_back(Seconds(start));
    ratios.push_back(swapSeconds.back() / copySeconds.back());
  }
  // Medians: a flush to a shared disk now and then takes twice as long.
  state.counters["file_MB"] = static_cast<double>(File::Open(source, File::Mode::Read).Size()) / 1e6;
  state.counters["swap_ms"] = 1000 * Median(swapSeconds);
  state.counters["copy_ms"] = 1000 * Median(copySeconds);
  state.counters["swap_per_copy"] = Median(ratios);
  ::unlink(output.c_str());
  ::unlink(copied.c_str());
}

BENCHMARK_CAPTURE(BM_SwapOneMeshVersusCopy, mesh_85MB, Archive85MB, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SwapOneMeshVersusCopy, by_name_85MB, Archive85MB, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SwapOneMeshVersusCopy, mesh_1GB, Archive1GB, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SwapOneMeshVersusCopy, by_name_1GB, Archive1GB, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
