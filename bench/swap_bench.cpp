// The model replacer's two heavy steps against baselines in the same run:
// - reading OBJ files with ReadObjFile, fast_obj (when its source lies
//   beside the project) and tinyobjloader, taking turns, on four kinds of
//   file: the file at the limits in the exporter's dialect (21,845
//   triangles, 65,535 unshared vertices, texture coordinates and normals),
//   the largest file the reader accepts (2^20 vertices and normals, 65,536
//   texture coordinates, 21,845 triangles), and files as modelling programs
//   write them (real files of tests/data/obj repeated: "o", "usemtl", "s",
//   quads, 12-gon caps, concave polygons), about 1.7 MB and 91 MB, read with
//   the sections recorded as the swap by name reads them; each prints every
//   reader's MB/s and how many times faster ours is;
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
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef MESH_HAVE_FAST_OBJ
#include <fast_obj.h>
#endif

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

// Real files as modelling programs write them, each taken whole: Blender's
// quads with "o", "usemtl" and "s" lines, its 12-gon cylinder caps and a
// sphere of quads and pole triangles; the files of MilkShape 3D, MeshLab
// and 3ds Max; LightWave's concave polygon and Wings 3D's rabbit, whose
// corners name no texture coordinate (v//n), given the copy's first one.
const char* const kModellingFiles[] = {
    "blender/monkey_subdiv1_new.obj",
    "blender/cylinder_new_autosmooth_smoothgroups.obj",
    "blender/uvsphere_new_mixed_smoothgroups.obj",
    "public/spider.obj",
    "public/fuze.obj",
    "public/max_cache_box_44.obj",
    "public/concave_polygon.obj",
    "public/rabbit.obj",
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The numbers of entries of each kind that one OBJ text holds.
struct EntryCounts {
  int v = 0, vt = 0, vn = 0;
};

// `text` once more after `out`, which holds `before` entries already: its
// positive face numbers moved past them, its objects and groups named anew
// for copy `copy`, and a "v//n" corner given texture coordinate `before.vt`
// + 1 (a "vt 0 0" line is added when the text has none).
void AppendCopy(std::string& out, const std::string& text, int copy, EntryCounts& before) {
  EntryCounts own;
  std::istringstream lines(text);
  std::string line;
  bool needsUv = false;
  std::string copied;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("v ")) ++own.v;
    if (line.starts_with("vt ")) ++own.vt;
    if (line.starts_with("vn ")) ++own.vn;
    if (line.starts_with("o ") || line.starts_with("g ")) {
      line.push_back('_');
      line.append(std::to_string(copy));
    }
    if (line.starts_with("f ")) {
      std::istringstream corners(std::string(line, 2));
      std::string corner, face = "f";
      while (corners >> corner) {
        int numbers[3] = {0, 0, 0}, count = 0;
        std::size_t at = 0;
        for (; count < 3 && at <= corner.size(); ++count) {
          const std::size_t slash = std::min(corner.find('/', at), corner.size());
          numbers[count] = slash > at ? std::stoi(corner.substr(at, slash - at)) : 0;
          at = slash + 1;
        }
        const int bases[3] = {before.v, before.vt, before.vn};
        if (numbers[1] == 0) {
          numbers[1] = 1;
          needsUv = true;
        }
        face += ' ';
        for (int k = 0; k < count; ++k) {
          if (k > 0) face += '/';
          face += std::to_string(numbers[k] > 0 ? numbers[k] + bases[k] : numbers[k]);
        }
      }
      line = face;
    }
    copied += line;
    copied += '\n';
  }
  if (needsUv && own.vt == 0) {
    out += "vt 0 0\n";
    own.vt = 1;
  }
  out += copied;
  before.v += own.v;
  before.vt += own.vt;
  before.vn += own.vn;
}

// The modelling programs' files in turn, copy after copy, until the text
// holds `bytes` bytes.
std::string ModellingObj(std::size_t bytes) {
  std::vector<std::string> texts;
  for (const char* name : kModellingFiles) texts.push_back(ReadWhole(std::string(TESTDATA_DIR) + "/obj/" + name));
  std::string out;
  EntryCounts before;
  for (int copy = 0; out.size() < bytes; ++copy)
    AppendCopy(out, texts[static_cast<std::size_t>(copy) % texts.size()], copy, before);
  return out;
}

const std::string& ObjModellingSmall() {
  static const std::string path = WriteText("modelling_small.obj", ModellingObj(1500000));
  return path;
}

const std::string& ObjModellingLarge() {
  static const std::string path = WriteText("modelling_large.obj", ModellingObj(91000000));
  return path;
}

// The processor time of this thread, in seconds: other programs on the
// machine then slow a read down less than they would its wall-clock time.
double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One kind of file: where it is, and whether the swap by name reads it (the
// sections recorded, with the limits of the whole file).
struct ObjKind {
  const std::string& (*path)();
  bool sections;
};

// ReadObjFile against fast_obj and tinyobjloader on one file, taking turns
// in every iteration so that all meet the same load. Each read starts from
// nothing, as in a run of meshtool: fresh tables, and (with a fixed mmap
// threshold) every big block fresh from the system instead of one glibc
// kept from the last read. Prints each reader's MB/s (processor time, the
// system's included) and how many times faster ours is than each.
void BM_ReadObjSideBySide(benchmark::State& state, ObjKind kind) {
  const std::string& path = kind.path();
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  double ours = 0, tiny = 0;
  [[maybe_unused]] double fast = 0;  // read only when fast_obj is built in
  std::int32_t faces = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    {
      ObjTables tables;
      tables.recordSections = kind.sections;
      ReadObjFile(path, tables);
      if (tables.objFaceCount() == 0) state.SkipWithError("no faces");
      faces = tables.objFaceCount();
      benchmark::DoNotOptimize(tables.FaceTable.data());
    }
    const double afterOurs = ThreadSeconds();
#ifdef MESH_HAVE_FAST_OBJ
    {
      fastObjMesh* mesh = fast_obj_read(path.c_str());
      if (mesh == nullptr || mesh->face_count == 0) state.SkipWithError("fast_obj failed");
      benchmark::DoNotOptimize(mesh);
      if (mesh != nullptr) fast_obj_destroy(mesh);
    }
#endif
    const double afterFast = ThreadSeconds();
    {
      tinyobj::ObjReader reader;
      if (!reader.ParseFromFile(path) || reader.GetShapes().empty()) state.SkipWithError("tinyobjloader failed");
      benchmark::DoNotOptimize(reader.GetAttrib().vertices.data());
    }
    const double end = ThreadSeconds();
    ours += afterOurs - start;
    fast += afterFast - afterOurs;
    tiny += end - afterFast;
    state.SetIterationTime(end - start);
  }
  const double megabytes = static_cast<double>(state.iterations()) * static_cast<double>(FileSize(path)) / 1e6;
  state.counters["file_MB"] = static_cast<double>(FileSize(path)) / 1e6;
  state.counters["triangles"] = faces;
  state.counters["ours_MB/s"] = megabytes / ours;
  state.counters["tinyobj_MB/s"] = megabytes / tiny;
  state.counters["vs_tinyobj"] = tiny / ours;
#ifdef MESH_HAVE_FAST_OBJ
  state.counters["fast_obj_MB/s"] = megabytes / fast;
  state.counters["vs_fast_obj"] = fast / ours;
#endif
}
// Five seconds of turns each: on a machine shared with other work a single
// read can be slowed by half, and the ratio should not hang on a few reads.
BENCHMARK_CAPTURE(BM_ReadObjSideBySide, at_limits, ObjKind{ObjAtLimits, false})
    ->UseManualTime()
    ->MinTime(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadObjSideBySide, largest_accepted, ObjKind{ObjLargestAccepted, false})
    ->UseManualTime()
    ->MinTime(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadObjSideBySide, modelling_small, ObjKind{ObjModellingSmall, true})
    ->UseManualTime()
    ->MinTime(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadObjSideBySide, modelling_large, ObjKind{ObjModellingLarge, true})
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
