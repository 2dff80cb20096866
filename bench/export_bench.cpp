// Speed and memory of the OBJ export on a large archive: 37 meshes of 20,000
// faces with 60,000 unshared vertices and texture coordinates each (about
// 85 MB of archive, 400 MB of OBJ text), beside a straightforward streaming
// writer whose Float text comes from std::to_chars with the 15-digit rounding
// done on its digits.
//
//   WriteObjToFile     the export's writer, streamed into a plain file
//   ExportObjToFile    the whole export: temporary file, flush to disk, rename
//   ToCharsWriter      the straightforward writer, into a plain file
//
// Counters: MB_per_s of OBJ text, peak_MB the process's peak resident memory
// during the run (the peak is reset before each run).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>

#include "archive/geometry_chunk.h"
#include "fixtures/archive_bytes.h"
#include "meshpull/export_obj.h"
#include "model/mesh_list.h"
#include "meshpull/texts.h"
#include "tests/support/float_text_reference.h"

namespace {

constexpr int MESHES = 37;
constexpr int FACES_PER_MESH = 20000;

struct Workload {
  std::filesystem::path folder;
  std::string archivePath;
  std::vector<MeshEntry> meshes;
};

Workload& TheWorkload() {
  static Workload workload;
  return workload;
}

void MakeArchive(Workload& w) {
  w.folder = std::filesystem::temp_directory_path() / ("zeph_export_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(w.folder);
  w.archivePath = (w.folder / "large.dat").string();
  fixture::writeScatteredArchive(w.archivePath, MESHES, FACES_PER_MESH);
  File file = File::Open(w.archivePath, File::Mode::Read);
  w.meshes = ScanArchive(file).meshes;
}

// ---- the process's peak memory -------------------------------------------------

void ResetPeakMemory() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

double PeakMemoryMB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
  return -1;
}

// ---- the straightforward writer ------------------------------------------------

char* Text(char* out, const char* text) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

char* Float(char* out, float value) {
  return float_text_reference::FloatText<float_text_reference::DigitsByToChars>(out, value, '.');
}

char* Integer(char* out, std::int64_t value) { return std::to_chars(out, out + 24, value).ptr; }

std::int64_t ToCharsWriter(const std::string& archivePath, std::span<const MeshEntry> meshes,
                           const std::string& outPath) {
  File archive = File::Open(archivePath, File::Mode::Read);
  std::FILE* out = std::fopen(outPath.c_str(), "wb");
  archive::GeometryTables tables;
  std::int64_t vertexBase = 1, uvBase = 1, bytes = 0;
  char line[512];
  auto put = [&](char* end) {
    end = Text(end, "\r\n");
    std::fwrite(line, 1, static_cast<std::size_t>(end - line), out);
    bytes += end - line;
  };
  auto triple = [&](const char* kind, const archive::Triple& t) {
    char* p = Float(Text(line, kind), t.x);
    *p++ = ' ';
    p = Float(p, t.y);
    *p++ = ' ';
    put(Float(p, t.z));
  };
  auto comment = [&](std::int64_t count, const char* what) {
    put(Text(Integer(Text(line, meshpull_text::OBJ_COMMENT_START), count), what));
  };
  for (const MeshEntry& mesh : meshes) {
    const archive::GeometryLayout layout = archive::locateGeometry(archive, mesh.geometryOffset);
    archive::readGeometry(archive, layout, tables);
    for (const auto& v : tables.vertices) triple("v ", v);
    comment(static_cast<std::int64_t>(tables.vertices.size()), meshpull_text::OBJ_COMMENT_VERTICES);
    for (const auto& uv : tables.uvs) {
      char* p = Float(Text(line, "vt "), uv.u);
      *p++ = ' ';
      put(Float(p, uv.v));
    }
    comment(static_cast<std::int64_t>(tables.uvs.size()), meshpull_text::OBJ_COMMENT_UVS);
    for (const auto& n : tables.normals) triple("vn ", n);
    comment(static_cast<std::int64_t>(tables.vertices.size()), meshpull_text::OBJ_COMMENT_NORMALS);
    put(Text(Text(line, "g "), mesh.name.c_str()));
    int previous = -1;
    for (const auto& f : tables.faces) {
      if (f.smoothingGroup != previous) put(Integer(Text(line, "s "), f.smoothingGroup + 1));
      previous = f.smoothingGroup;
      char* p = Text(line, "f ");
      const std::int32_t corners[3][2] = {{f.vertex1, f.uv1}, {f.vertex2, f.uv2}, {f.vertex3, f.uv3}};
      for (int c = 0; c < 3; ++c) {
        if (c > 0) *p++ = ' ';
        p = Integer(p, corners[c][0] + vertexBase);
        *p++ = '/';
        p = Integer(p, corners[c][1] + uvBase);
        *p++ = '/';
        p = Integer(p, corners[c][0] + vertexBase);
      }
      put(p);
    }
    vertexBase += static_cast<std::int64_t>(tables.vertices.size());
    uvBase += static_cast<std::int64_t>(tables.uvs.size());
    put(Text(line, "g"));
  }
  std::fclose(out);
  return bytes;
}

// ---- the benchmarks ------------------------------------------------------------

std::map<std::string, std::vector<double>> rates;  // MB/s of each 37-mesh run, for the ratio

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

template <class Run>
void Measure(benchmark::State& state, const char* name, Run run) {
  Workload& w = TheWorkload();
  const std::span<const MeshEntry> meshes(w.meshes.data(), static_cast<std::size_t>(state.range(0)));
  const std::string out = (w.folder / "out.obj").string();
  std::int64_t bytes = 0;
  double seconds = 0, peak = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    const auto start = std::chrono::steady_clock::now();
    bytes = run(meshes, out);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = PeakMemoryMB();
    state.PauseTiming();
    std::filesystem::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
  state.counters["MB_per_s"] = static_cast<double>(bytes) / seconds / 1e6;
  state.counters["peak_MB"] = peak;
  state.counters["OBJ_MB"] = static_cast<double>(bytes) / 1e6;
  if (state.range(0) == MESHES) rates[name].push_back(static_cast<double>(bytes) / seconds / 1e6);
}

void BM_WriteObjToFile(benchmark::State& state) {
  Measure(state, "WriteObjToFile", [](std::span<const MeshEntry> meshes, const std::string& out) {
    File archive = File::Open(TheWorkload().archivePath, File::Mode::Read);
    File output = File::Create(out);
    const ExportSummary s = WriteObj(archive, meshes, false, [&](const char* d, std::size_t n) { output.Write(d, n); });
    output.Close();
    return s.bytes;
  });
}

void BM_ExportObjToFile(benchmark::State& state) {
  Measure(state, "ExportObjToFile", [](std::span<const MeshEntry> meshes, const std::string& out) {
    return ExportObjToFile(TheWorkload().archivePath, meshes, false, out).bytes;
  });
}

void BM_ToCharsWriter(benchmark::State& state) {
  Measure(state, "ToCharsWriter", [](std::span<const MeshEntry> meshes, const std::string& out) {
    return ToCharsWriter(TheWorkload().archivePath, meshes, out);
  });
}

// Each run of 37 meshes writes 400 MB and takes about a second; three
// repetitions give a median that other work on the machine disturbs less.
BENCHMARK(BM_WriteObjToFile)->Arg(4)->Arg(MESHES)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_ToCharsWriter)->Arg(MESHES)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_ExportObjToFile)->Arg(4)->Arg(MESHES)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

// Both writers must write the same text, or the comparison means nothing.
// Writing it once with each also puts the page cache in the state that every
// measured run finds: a fresh 400 MB of file pages costs about a second more
// on this machine class the first time it is touched.
bool SameText(Workload& w) {
  const std::string ours = (w.folder / "ours.obj").string(), theirs = (w.folder / "theirs.obj").string();
  ExportObjToFile(w.archivePath, w.meshes, false, ours);
  ToCharsWriter(w.archivePath, w.meshes, theirs);
  std::ifstream a(ours, std::ios::binary), b(theirs, std::ios::binary);
  std::vector<char> blockA(1 << 20), blockB(1 << 20);
  bool same = true;
  while (same && a && b) {
    a.read(blockA.data(), static_cast<std::streamsize>(blockA.size()));
    b.read(blockB.data(), static_cast<std::streamsize>(blockB.size()));
    same = a.gcount() == b.gcount() && std::memcmp(blockA.data(), blockB.data(), static_cast<std::size_t>(a.gcount())) == 0;
  }
  same = same && a.eof() && b.eof();
  std::filesystem::remove(ours);
  std::filesystem::remove(theirs);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Workload& w = TheWorkload();
  MakeArchive(w);
  ::malloc_trim(0);  // the memory that building the archive took is not the export's
  std::printf("archive: %d meshes, %.1f MB; the two writers write the same text: %s\n", MESHES,
              static_cast<double>(std::filesystem::file_size(w.archivePath)) / 1e6, SameText(w) ? "yes" : "NO");
  benchmark::RunSpecifiedBenchmarks();
  const double baseline = Median(rates["ToCharsWriter"]);
  for (const char* name : {"WriteObjToFile", "ExportObjToFile"}) {
    if (baseline > 0 && !rates[name].empty())
      std::printf("%s / ToCharsWriter, medians of the 37-mesh runs: %.0f / %.0f MB/s = %.2fx\n", name,
                  Median(rates[name]), baseline, Median(rates[name]) / baseline);
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(w.folder);
  return 0;
}
