// The model replacer's whole run over any archive and any OBJ file: the
// input is a 2-byte little-endian length n, n bytes of OBJ text, then the
// archive. RunReplace, then RunMeshSwap by name, writes into a folder of its
// own over an existing file.
// A run that succeeds leaves a new archive that walks cleanly, chunk for
// chunk beside the source; a run that fails leaves the existing file as it
// was and nothing else in the folder.
#include <dirent.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/chunk_stream.h"
#include "archive/geometry_chunk.h"
#include "meshswap/mesh_swap.h"
#include "meshswap/rewrite.h"
#include "platform/exceptions.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const unsigned char kOldOutput[] = {'o', 'l', 'd'};
constexpr std::uint32_t kVerticesAt = archive::VERTICES_OFFSET;

std::vector<unsigned char> Contents(File& file) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max<std::int64_t>(file.Size(), 0)));
  file.ReadAt(0, bytes.data(), bytes.size());
  return bytes;
}

// Names in the folder other than "." and "..".
int EntriesIn(const std::string& folder) {
  int count = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return -1;
  while (const dirent* entry = ::readdir(dir)) count += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
  ::closedir(dir);
  return count;
}

struct Walked {
  std::vector<archive::ChunkVisit> chunks;
  bool clean = true;  // every chunk inside the file, nothing after the last
};

Walked Walk(File& file) {
  Walked w;
  std::int64_t end = 0;
  archive::walkChunks(file, [&](const archive::ChunkVisit& visit) {
    w.chunks.push_back(visit);
    if (visit.runsPastEnd()) w.clean = false;
    end = visit.bodyEnd();
  });
  if (end != file.Size()) w.clean = false;
  return w;
}

// The new archive beside its source, after a run that succeeded.
bool RewriteIsSound(File& source, File& output, const ObjTables& tables) {
  const Walked from = Walk(source), to = Walk(output);
  if (!from.clean || !to.clean || from.chunks.size() != to.chunks.size()) return false;
  const std::vector<unsigned char> a = Contents(source), b = Contents(output);
  int geometry = 0;
  for (std::size_t i = 0; i < from.chunks.size(); ++i) {
    const archive::ChunkVisit &s = from.chunks[i], &o = to.chunks[i];
    if (s.header.type != o.header.type || s.header.subtype != o.header.subtype) return false;
    if (!archive::isGeometry(s.header)) {
      if (s.header.length != o.header.length ||
          std::memcmp(&a[static_cast<std::size_t>(s.bodyOffset)], &b[static_cast<std::size_t>(o.bodyOffset)],
                      s.header.length) != 0)
        return false;
      continue;
    }
    if (++geometry > 1) {
      // The same body, but for the vertex floats after the vertex count: zero.
      if (s.header.length != o.header.length || s.header.length < kVerticesAt) return false;
      const unsigned char* was = &a[static_cast<std::size_t>(s.bodyOffset)];
      const unsigned char* now = &b[static_cast<std::size_t>(o.bodyOffset)];
      const std::uint64_t vertexBytes =
          archive::VERTEX_SIZE * std::uint64_t{archive::loadU32le(was + archive::VERTEX_COUNT_OFFSET)};
      if (vertexBytes > s.header.length - kVerticesAt) return false;
      for (std::uint32_t k = 0; k < s.header.length; ++k)
        if (now[k] != (k >= kVerticesAt && k < kVerticesAt + vertexBytes ? 0 : was[k])) return false;
      continue;
    }
    const archive::GeometryLayout layout = archive::locateGeometry(output, o.bodyOffset);
    const std::uint32_t faces = static_cast<std::uint32_t>(tables.objFaceCount());
    if (o.header.length != archive::geometryBodyLength(faces, static_cast<std::uint64_t>(tables.objUvCount())) ||
        !layout.readable || layout.vertexCount != 3 * faces || layout.faceCount != faces ||
        layout.uvCount != static_cast<std::uint32_t>(tables.objUvCount()) || !layout.hasTmap || layout.normalProbe != 1)
      return false;
    // The chunk keeps its own head.
    if (s.header.length >= archive::GEOMETRY_HEAD_SIZE &&
        std::memcmp(&a[static_cast<std::size_t>(s.bodyOffset)], &b[static_cast<std::size_t>(o.bodyOffset)],
                    archive::GEOMETRY_HEAD_SIZE) != 0)
      return false;
  }
  return true;
}

// The archive put back by name beside its source: the same chunks, each
// either the source's bytes or (a rebuilt mesh) a readable body of its own
// with one vertex per corner.
bool MeshSwapIsSound(File& source, File& output) {
  const Walked from = Walk(source), to = Walk(output);
  if (!from.clean || !to.clean || from.chunks.size() != to.chunks.size()) return false;
  const std::vector<unsigned char> a = Contents(source), b = Contents(output);
  for (std::size_t i = 0; i < from.chunks.size(); ++i) {
    const archive::ChunkVisit &s = from.chunks[i], &o = to.chunks[i];
    if (s.header.type != o.header.type || s.header.subtype != o.header.subtype) return false;
    if (s.header.length == o.header.length &&
        std::memcmp(&a[static_cast<std::size_t>(s.bodyOffset)], &b[static_cast<std::size_t>(o.bodyOffset)],
                    s.header.length) == 0)
      continue;
    if (!archive::isGeometry(s.header)) return false;
    const archive::GeometryLayout layout = archive::locateGeometry(output, o.bodyOffset);
    if (!layout.readable || layout.vertexCount != 3 * layout.faceCount || !layout.hasTmap || layout.normalProbe != 1 ||
        o.header.length != archive::geometryBodyLength(layout.faceCount, layout.uvCount))
      return false;
  }
  return true;
}

void WriteOldOutput(const std::string& path) {
  File old = File::Create(path);
  old.Write(kOldOutput, sizeof kOldOutput);
}

// After a run: no temporary file left, and either a sound output or the old
// one untouched.
template <class Sound>
void CheckRun(bool done, const std::string& folder, const std::string& outputPath, Sound&& sound) {
  File output = File::Open(outputPath, File::Mode::Read);
  if (EntriesIn(folder) != 1) __builtin_trap();
  if (!done) {
    if (Contents(output) != std::vector<unsigned char>(kOldOutput, kOldOutput + sizeof kOldOutput)) __builtin_trap();
    return;
  }
  if (!sound(output)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ObjTables tables;
  static const std::string folder = FuzzFolder();
  static const std::string outputPath = folder + "/out.dat";
  if (size < 2) return 0;
  const std::size_t objSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  File obj = MemoryFile(data + 2, objSize);
  File source = MemoryFile(data + 2 + objSize, size - 2 - objSize);
  WriteOldOutput(outputPath);
  bool done = true;
  try {
    RunReplace(PathOf(source), PathOf(obj), outputPath, tables);
  } catch (const Exception&) {
    done = false;
  }
  CheckRun(done, folder, outputPath, [&](File& output) { return RewriteIsSound(source, output, tables); });

  WriteOldOutput(outputPath);
  done = true;
  try {
    RunMeshSwap(PathOf(source), PathOf(obj), outputPath, tables, MeshSwapRequest{true, 0, false});
  } catch (const Exception&) {
    done = false;
  }
  CheckRun(done, folder, outputPath, [&](File& output) { return MeshSwapIsSound(source, output); });
  return 0;
}
