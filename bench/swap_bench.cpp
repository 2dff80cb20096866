// The model replacer's two heavy steps against baselines in the same run:
// - reading OBJ files in the exporter's dialect with ReadObjFile and with
//   tinyobjloader, taking turns: the file at the limits (21,845 triangles,
//   65,535 unshared vertices, texture coordinates and normals) and the
//   largest file the reader accepts (2^20 vertices and normals, 65,536
//   texture coordinates, 21,845 triangles); each prints both readers' MB/s
//   and the ratio;
// - reading a file ten times beyond the limits, which stops at the refusal;
// - rewriting an archive of about 85 MB around the model at the limits,
//   against copying the same archive with copy_file_range.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <random>
#include <string>

#include "archive/chunk_stream.h"
#include "fixtures/archive_bytes.h"
#include "meshswap/obj_reader.h"
#include "meshswap/rewrite.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/float_text.h"

namespace {

// "# 共 " and the three comment tails of the exporter, in GBK.
const char kCommentHead[] = "# \xB9\xB2 ";
const char kVertexTail[] = " \xB8\xF6\xB6\xA5\xB5\xE3";
const char kUvTail[] = " \xB8\xF6\xCC\xF9\xCD\xBC\xD7\xF8\xB1\xEA";
const char kNormalTail[] = " \xB8\xF6\xB7\xA8\xCF\xF2\xC1\xBF";

void AppendFloats(std::string& out, const char* kind, std::initializer_list<float> values) {
  out += kind;
  char text[FLOAT_TEXT_MAX];
  for (float v : values) {
    out += ' ';
    out.append(text, FloatToText(text, v, '.'));
  }
  out += "\r\n";
}

// One mesh of an OBJ text: its vertices (as many normals), texture
// coordinates and triangles. Triangle f's corner k names vertex and normal
// 3f + k and texture coordinate 3f + k of its mesh.
struct MeshShape {
  int vertices, uvs, faces;
};

// An OBJ text as the exporter writes it: `meshes` meshes of `shape` each.
std::string DialectObj(int meshes, MeshShape shape) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> position(-150.0f, 150.0f), unit(0.0f, 1.0f), normal(-1.0f, 1.0f);
  std::string out;
  out.reserve(static_cast<std::size_t>(meshes) *
              (static_cast<std::size_t>(shape.vertices) * 112 + static_cast<std::size_t>(shape.uvs) * 40 +
               static_cast<std::size_t>(shape.faces) * 64));
  int base = 1, uvBase = 1;
  for (int m = 0; m < meshes; ++m) {
    for (int i = 0; i < shape.vertices; ++i) AppendFloats(out, "v", {position(random), position(random), position(random)});
    out += kCommentHead + std::to_string(shape.vertices) + kVertexTail + "\r\n";
    for (int i = 0; i < shape.uvs; ++i) AppendFloats(out, "vt", {unit(random), -unit(random)});
    out += kCommentHead + std::to_string(shape.uvs) + kUvTail + "\r\n";
    for (int i = 0; i < shape.vertices; ++i) AppendFloats(out, "vn", {normal(random), normal(random), normal(random)});
    out += kCommentHead + std::to_string(shape.vertices) + kNormalTail + "\r\n";
    out += "g mesh" + std::to_string(m) + "\r\ns 1\r\n";
    for (int f = 0; f < shape.faces; ++f) {
      out += "f";
      for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(base + 3 * f + k);
        out += ' ' + n + '/' + std::to_string(uvBase + 3 * f + k) + '/' + n;
      }
      out += "\r\n";
    }
    out += "g\r\n";
    base += shape.vertices;
    uvBase += shape.uvs;
  }
  return out;
}

std::string WriteText(const std::string& name, const std::string& text) {
  const std::string path = fixture::fixturePath(name);
  File file = File::Create(path);
  if (!file.Write(text.data(), text.size()) || !file.Close())
    std::perror(path.c_str());
  return path;
}

const std::string& ObjAtLimits() {
  static const std::string path = WriteText("at_limits.obj", DialectObj(1, {3 * OBJ_FACE_LIMIT, 3 * OBJ_FACE_LIMIT, OBJ_FACE_LIMIT}));
  return path;
}

// About 124 MB: every table at its limit.
const std::string& ObjLargestAccepted() {
  static const std::string path =
      WriteText("largest_accepted.obj", DialectObj(1, {OBJ_VERTEX_LIMIT, OBJ_UV_LIMIT, OBJ_FACE_LIMIT}));
  return path;
}

// Forty meshes of a quarter of the limit each: the read stops in the fifth,
// where the texture coordinates pass the limit.
const std::string& ObjBeyondLimits() {
  constexpr int faces = OBJ_FACE_LIMIT / 4;
  static const std::string path = WriteText("beyond_limits.obj", DialectObj(40, {3 * faces, 3 * faces, faces}));
  return path;
}

std::int64_t FileSize(const std::string& path) { return File::Open(path, File::Mode::Read).Size(); }

// With the tables kept from read to read, as the window keeps them.
void BM_ReadObjFile(benchmark::State& state, const std::string& (*obj)()) {
  const std::string& path = obj();
  ObjTables tables;
  for (auto _ : state) {
    ReadObjFile(path, tables);
    if (tables.objFaceCount() != OBJ_FACE_LIMIT) state.SkipWithError("wrong face count");
    benchmark::DoNotOptimize(tables.FaceTable.data());
  }
  state.SetBytesProcessed(state.iterations() * FileSize(path));
  state.counters["file_MB"] = static_cast<double>(FileSize(path)) / 1e6;
}
BENCHMARK_CAPTURE(BM_ReadObjFile, at_limits, ObjAtLimits)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadObjFile, largest_accepted, ObjLargestAccepted)->Unit(benchmark::kMillisecond);

// The processor time of this thread, in seconds: other programs on the
// machine then slow a read down less than they would its wall-clock time.
double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// ReadObjFile against tinyobjloader on one file, taking turns in every
// iteration so that both meet the same load. Each read starts from nothing,
// as in a run of meshtool: fresh tables, and (with a fixed mmap threshold)
// every big block fresh from the system instead of one glibc kept from the
// last read. Prints both readers' MB/s and how many times faster ours is.
void BM_ReadObjVersusTinyObj(benchmark::State& state, const std::string& (*obj)()) {
  const std::string& path = obj();
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    {
      ObjTables tables;
      ReadObjFile(path, tables);
      if (tables.objFaceCount() != OBJ_FACE_LIMIT) state.SkipWithError("wrong face count");
      benchmark::DoNotOptimize(tables.FaceTable.data());
    }
    const double between = ThreadSeconds();
    {
      tinyobj::ObjReader reader;
      if (!reader.ParseFromFile(path)) state.SkipWithError("tinyobjloader failed");
      if (reader.GetShapes().empty() || reader.GetShapes()[0].mesh.num_face_vertices.size() != OBJ_FACE_LIMIT)
        state.SkipWithError("wrong face count");
      benchmark::DoNotOptimize(reader.GetAttrib().vertices.data());
    }
    const double end = ThreadSeconds();
    ours += between - start;
    theirs += end - between;
    state.SetIterationTime(end - start);
  }
  const double megabytes = static_cast<double>(state.iterations()) * static_cast<double>(FileSize(path)) / 1e6;
  state.counters["file_MB"] = static_cast<double>(FileSize(path)) / 1e6;
  state.counters["ours_MB/s"] = megabytes / ours;
  state.counters["tinyobj_MB/s"] = megabytes / theirs;
  state.counters["ratio"] = theirs / ours;
}
// Five seconds of turns each: on a machine shared with other work a single
// read can be slowed by half, and the ratio should not hang on a few reads.
BENCHMARK_CAPTURE(BM_ReadObjVersusTinyObj, at_limits, ObjAtLimits)
    ->UseManualTime()
    ->MinTime(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadObjVersusTinyObj, largest_accepted, ObjLargestAccepted)
    ->UseManualTime()
    ->MinTime(5)
    ->Unit(benchmark::kMillisecond);

void BM_ReadObjFileBeyondLimits(benchmark::State& state) {
  const std::string& path = ObjBeyondLimits();
  ObjTables tables;
  for (auto _ : state) {
    bool refused = false;
    try {
      ReadObjFile(path, tables);
    } catch (const EDataError&) {
      refused = true;
    }
    if (!refused) state.SkipWithError("not refused");
  }
  state.counters["file_MB"] = static_cast<double>(FileSize(path)) / 1e6;
  state.counters["line_of_refusal"] = tables.lineNumber;
}
BENCHMARK(BM_ReadObjFileBeyondLimits)->Unit(benchmark::kMillisecond);

// About 85 MB: the model at the limits goes into the first of 320 meshes;
// the other 319 have 7,000 vertices, 2,333 faces and 7,000 texture
// coordinates each, with their own chunks around them.
const std::string& BigArchive() {
  static const std::string path = [] {
    const fixture::Bytes body = fixture::largeMeshBody();
    fixture::ArchiveBytes a;
    for (int i = 0; i < 320; ++i) {
      a.placement(66, {1, 2, 3, 4, 5, 6}).geometry(body).matrix({1, 0, 0, 0, 1, 0, 0, 0, 1});
      a.placement(90, {0, 0, 0, 0, 0, 0}).name("mesh" + std::to_string(i)).other(0x30, 0, 700);
    }
    return a.writeTo(fixture::fixturePath("big.dat"));
  }();
  return path;
}

const ObjTables& TablesAtLimits() {
  static const ObjTables tables = [] {
    ObjTables t;
    ReadObjFile(ObjAtLimits(), t);
    return t;
  }();
  return tables;
}

// The rewrite alone, into a temporary file that is dropped without commit.
void BM_RewriteArchive(benchmark::State& state) {
  const std::string& source = BigArchive();
  const ObjTables& tables = TablesAtLimits();
  const std::string output = fixture::fixturePath("big_out.dat");
  for (auto _ : state) {
    File in = File::Open(source, File::Mode::Read);
    AtomicFileWriter out(output);
    if (RewriteArchive(in, source, out, tables) != 320) state.SkipWithError("wrong geometry count");
  }
  state.SetBytesProcessed(state.iterations() * FileSize(source));
  state.counters["file_MB"] = static_cast<double>(FileSize(source)) / 1e6;
}
BENCHMARK(BM_RewriteArchive)->Unit(benchmark::kMillisecond);

// The same amount of copying by copy_file_range, into a file that is then
// removed.
void BM_CopyFileRange(benchmark::State& state) {
  const std::string& source = BigArchive();
  const std::string output = fixture::fixturePath("big_copy.dat");
  for (auto _ : state) {
    File in = File::Open(source, File::Mode::Read);
    File out = File::Create(output);
    if (!out.CopyFrom(in, 0, in.Size())) state.SkipWithError("copy failed");
    out.Close();
    ::unlink(output.c_str());
  }
  state.SetBytesProcessed(state.iterations() * FileSize(source));
}
BENCHMARK(BM_CopyFileRange)->Unit(benchmark::kMillisecond);

// With the flush to the disk and the rename: the rewrite as a run commits it,
// against copy_file_range with the same flush and rename.
void BM_RewriteArchiveCommitted(benchmark::State& state) {
  const std::string& source = BigArchive();
  const ObjTables& tables = TablesAtLimits();
  const std::string output = fixture::fixturePath("big_committed.dat");
  for (auto _ : state) {
    File in = File::Open(source, File::Mode::Read);
    AtomicFileWriter out(output);
    if (RewriteArchive(in, source, out, tables) != 320) state.SkipWithError("wrong geometry count");
    out.Commit();
  }
  state.SetBytesProcessed(state.iterations() * FileSize(source));
}
BENCHMARK(BM_RewriteArchiveCommitted)->Unit(benchmark::kMillisecond);

// The whole replace run: the OBJ file read as well.
void BM_RunReplace(benchmark::State& state) {
  const std::string& source = BigArchive();
  const std::string& obj = ObjAtLimits();
  const std::string output = fixture::fixturePath("big_replaced.dat");
  ObjTables tables;
  for (auto _ : state) {
    if (RunReplace(source, obj, output, tables) != 320) state.SkipWithError("wrong geometry count");
  }
  state.SetBytesProcessed(state.iterations() * FileSize(source));
}
BENCHMARK(BM_RunReplace)->Unit(benchmark::kMillisecond);

void BM_CopyFileRangeSyncRename(benchmark::State& state) {
  const std::string& source = BigArchive();
  const std::string temporary = fixture::fixturePath(".big_synced.tmp");
  const std::string output = fixture::fixturePath("big_synced.dat");
  for (auto _ : state) {
    File in = File::Open(source, File::Mode::Read);
    File out = File::Create(temporary);
    if (!out.CopyFrom(in, 0, in.Size()) || !out.Sync() || !out.Close() ||
        std::rename(temporary.c_str(), output.c_str()) != 0)
      state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(state.iterations() * FileSize(source));
}
BENCHMARK(BM_CopyFileRangeSyncRename)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
