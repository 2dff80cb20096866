// Speed and memory of the OBJ export on a large archive: 37 meshes of 20,000
// faces with 60,000 unshared vertices and texture coordinates each (about
// 85 MB of archive, 400 MB of OBJ text), beside a straightforward streaming
// writer whose Float text comes from std::to_chars with the 15-digit rounding
// done on its digits.
//
//   FormatObj/M/J        the export's writer on J threads, its text thrown
//                        away: the formatting alone, which the threads share
//   WriteObjToFile/M/J   the export's writer on J threads, streamed into a
//                        plain file
//   ExportObjToFile/M/J  the whole export on J threads: temporary file, flush
//                        to disk, rename
//   ToCharsWriter        the straightforward writer, into a plain file
//   DurableWrite         no formatting: as many bytes as the export writes,
//                        written as the export writes them (temporary file,
//                        flush to disk, rename): the ceiling of
//                        ExportObjToFile on this disk
// (M meshes; J = 1 is the single-thread path, then 2, 4 and the cores the
// benchmark may run on: pinned with taskset, those). The repetitions of all of them are interleaved in a
// random order, so that the machine's other work falls on all alike; the
// end prints each J's median against J = 1 and against ToCharsWriter.
//
// Counters: MB_per_s of OBJ text, cpu_s the process's user and system time
// for the run (all threads), peak_MB the process's peak resident memory
// during the run (the peak is reset before each run).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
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
  std::int64_t objBytes = 0;  // of the 37 meshes' text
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

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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

// MB/s of each 37-mesh run, by the benchmark's name, for the ratios.
std::map<std::string, std::vector<double>> rates;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int Jobs(const benchmark::State& state) { return state.range(1); }

template <class Run>
void Measure(benchmark::State& state, const std::string& name, Run run) {
  Workload& w = TheWorkload();
  const std::span<const MeshEntry> meshes(w.meshes.data(), static_cast<std::size_t>(state.range(0)));
  const std::string out = (w.folder / "out.obj").string();
  std::int64_t bytes = 0;
  double seconds = 0, cpu = 0, peak = 0;
  for (auto _ : state) {
    // What earlier runs freed but the allocator kept is not this run's.
    ::malloc_trim(0);
    ResetPeakMemory();
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    bytes = run(meshes, out);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = CpuSeconds() - cpuStart;
    peak = PeakMemoryMB();
    state.PauseTiming();
    std::filesystem::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
  state.counters["MB_per_s"] = static_cast<double>(bytes) / seconds / 1e6;
  state.counters["cpu_s"] = cpu;
  state.counters["peak_MB"] = peak;
  state.counters["OBJ_MB"] = static_cast<double>(bytes) / 1e6;
  if (state.range(0) == MESHES) rates[name].push_back(static_cast<double>(bytes) / seconds / 1e6);
}

std::string WithJobs(const char* name, int jobs) { return std::string(name) + "/" + std::to_string(jobs); }

void BM_FormatObj(benchmark::State& state) {
  const ObjOptions options{.jobs = Jobs(state)};
  Measure(state, WithJobs("FormatObj", options.jobs), [&](std::span<const MeshEntry> meshes, const std::string&) {
    File archive = File::Open(TheWorkload().archivePath, File::Mode::Read);
    const ObjSink discard = [](const char*, std::size_t) {};
    return WriteObj(archive, meshes, false, discard, {}, options).bytes;
  });
}

void BM_WriteObjToFile(benchmark::State& state) {
  const ObjOptions options{.jobs = Jobs(state)};
  Measure(state, WithJobs("WriteObjToFile", options.jobs),
          [&](std::span<const MeshEntry> meshes, const std::string& out) {
            File archive = File::Open(TheWorkload().archivePath, File::Mode::Read);
            File output = File::Create(out);
            const ExportSummary s = WriteObj(
                archive, meshes, false, [&](const char* d, std::size_t n) { output.Write(d, n); }, {}, options);
            output.Close();
            return s.bytes;
          });
}

void BM_ExportObjToFile(benchmark::State& state) {
  const ObjOptions options{.jobs = Jobs(state)};
  Measure(state, WithJobs("ExportObjToFile", options.jobs),
          [&](std::span<const MeshEntry> meshes, const std::string& out) {
            return ExportObjToFile(TheWorkload().archivePath, meshes, false, out, {}, options).bytes;
          });
}

void BM_DurableWrite(benchmark::State& state) {
  Measure(state, "DurableWrite", [](std::span<const MeshEntry>, const std::string& out) {
    const std::vector<char> piece(OBJ_OUTPUT_BUFFER_SIZE, 'v');
    const std::int64_t bytes = TheWorkload().objBytes;
    AtomicFileWriter output(out);
    for (std::int64_t done = 0; done < bytes; done += static_cast<std::int64_t>(piece.size()))
      output.Write(piece.data(), static_cast<std::size_t>(std::min<std::int64_t>(bytes - done, piece.size())));
    output.Commit();
    return bytes;
  });
}

void BM_ToCharsWriter(benchmark::State& state) {
  Measure(state, "ToCharsWriter", [](std::span<const MeshEntry> meshes, const std::string& out) {
    return ToCharsWriter(TheWorkload().archivePath, meshes, out);
  });
}

// The cores this process may run on.
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return MachineJobs();
  return std::min(CPU_COUNT(&set), OBJ_MAX_JOBS);
}

// The threads measured: 1, 2, 4 and all the cores (each once).
std::vector<int> JobCounts() {
  std::vector<int> jobs = {1, 2, 4};
  if (UsableCores() > 4) jobs.push_back(UsableCores());
  return jobs;
}

// Each run of 37 meshes writes 400 MB and takes up to a second; five
// repetitions of one run each give a median that other work on the machine
// disturbs less, and the medians printed at the end are of the same runs.
void Register() {
  constexpr int REPETITIONS = 5;
  auto* format = benchmark::RegisterBenchmark("BM_FormatObj", BM_FormatObj);
  auto* write = benchmark::RegisterBenchmark("BM_WriteObjToFile", BM_WriteObjToFile)->Args({4, 1});
  auto* full = benchmark::RegisterBenchmark("BM_ExportObjToFile", BM_ExportObjToFile)->Args({4, 1});
  for (int jobs : JobCounts()) {
    format->Args({MESHES, jobs});
    write->Args({MESHES, jobs});
    full->Args({MESHES, jobs});
  }
  auto* toChars = benchmark::RegisterBenchmark("BM_ToCharsWriter", BM_ToCharsWriter)->Arg(MESHES);
  auto* ceiling = benchmark::RegisterBenchmark("BM_DurableWrite", BM_DurableWrite)->Arg(MESHES);
  for (auto* b : {format, write, full, toChars, ceiling})
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(REPETITIONS);
}

// Both writers must write the same text, or the comparison means nothing.
// Writing it once with each also puts the page cache in the state that every
// measured run finds: a fresh 400 MB of file pages costs about a second more
// on this machine class the first time it is touched.
bool SameFiles(const std::string& one, const std::string& other) {
  std::ifstream a(one, std::ios::binary), b(other, std::ios::binary);
  std::vector<char> blockA(1 << 20), blockB(1 << 20);
  bool same = true;
  while (same && a && b) {
    a.read(blockA.data(), static_cast<std::streamsize>(blockA.size()));
    b.read(blockB.data(), static_cast<std::streamsize>(blockB.size()));
    same = a.gcount() == b.gcount() && std::memcmp(blockA.data(), blockB.data(), static_cast<std::size_t>(a.gcount())) == 0;
  }
  return same && a.eof() && b.eof();
}

// Whether the straightforward writer and the export on all the cores write
// the text of the export on one.
struct Sameness {
  bool toChars = false, threads = false;
};

Sameness SameText(Workload& w) {
  const std::string one = (w.folder / "one.obj").string(), all = (w.folder / "all.obj").string(),
                    theirs = (w.folder / "theirs.obj").string();
  w.objBytes = ExportObjToFile(w.archivePath, w.meshes, false, one).bytes;
  ExportObjToFile(w.archivePath, w.meshes, false, all, {}, ObjOptions{.jobs = UsableCores()});
  ToCharsWriter(w.archivePath, w.meshes, theirs);
  const Sameness same{SameFiles(one, theirs), SameFiles(one, all)};
  for (const std::string& path : {one, all, theirs}) std::filesystem::remove(path);
  return same;
}

// Passes --benchmark_enable_random_interleaving=true unless the command
// line says otherwise.
std::vector<char*> WithInterleaving(int argc, char** argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  bool given = false;
  for (char* arg : args) given = given || std::strstr(arg, "random_interleaving") != nullptr;
  if (!given) args.insert(args.begin() + 1, interleave);
  args.push_back(nullptr);
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = WithInterleaving(argc, argv);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  Register();
  Workload& w = TheWorkload();
  MakeArchive(w);
  ::malloc_trim(0);  // the memory that building the archive took is not the export's
  const Sameness same = SameText(w);
  std::printf("archive: %d meshes, %.1f MB; %d cores to run on\n", MESHES,
              static_cast<double>(std::filesystem::file_size(w.archivePath)) / 1e6, UsableCores());
  std::printf("the same text: ToCharsWriter %s, %d threads %s\n", same.toChars ? "yes" : "NO", UsableCores(),
              same.threads ? "yes" : "NO");
  benchmark::RunSpecifiedBenchmarks();
  const double toChars = Median(rates["ToCharsWriter"]);
  std::printf("\nmedians of the 37-mesh runs, MB/s of OBJ text:\n%-16s", "threads");
  for (int jobs : JobCounts()) std::printf("%10d", jobs);
  for (const char* name : {"FormatObj", "WriteObjToFile", "ExportObjToFile"}) {
    const double one = Median(rates[WithJobs(name, 1)]);
    std::printf("\n%-16s", name);
    for (int jobs : JobCounts()) std::printf("%10.0f", Median(rates[WithJobs(name, jobs)]));
    std::printf("\n%-16s", "  x 1 thread");
    for (int jobs : JobCounts()) std::printf("%10.2f", one > 0 ? Median(rates[WithJobs(name, jobs)]) / one : 0);
    std::printf("\n%-16s", "  x ToChars");
    for (int jobs : JobCounts()) std::printf("%10.2f", toChars > 0 ? Median(rates[WithJobs(name, jobs)]) / toChars : 0);
  }
  std::printf("\nToCharsWriter   %10.0f\nDurableWrite    %10.0f\n", toChars, Median(rates["DurableWrite"]));
  benchmark::Shutdown();
  std::filesystem::remove_all(w.folder);
  return 0;
}
