#include "meshswap/rewrite.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_map>

#include "archive/byte_order.h"
#include "archive/chunk_stream.h"
#include "archive/geometry_chunk.h"
#include "meshswap/messages.h"
#include "model/mesh_list.h"
#include "platform/exceptions.h"
#include "platform/text_codec.h"

using archive::storeF32le;
using archive::storeU16le;
using archive::storeU32le;

namespace {

using archive::VERTEX_COUNT_OFFSET;
using archive::VERTICES_OFFSET;

unsigned char* PutTriple(unsigned char* p, const StoredTriple& t) {
  storeF32le(p, t[0]);
  storeF32le(p + 4, t[1]);
  storeF32le(p + 8, t[2]);
  return p + 12;
}

// The copy of one run: everything of the source from `copied` on is still to
// be written, and is written in one piece when the next changed byte comes.
struct RewriteRun {
  File& source;
  const std::string& sourcePath;
  AtomicFileWriter& output;
  std::int64_t copied = 0;
};

// Copies the source from where the copy stands up to `end`.
void CopyToOffset(RewriteRun& run, std::int64_t end) {
  if (end > run.copied) run.output.CopyFrom(run.source, run.copied, end - run.copied);
  run.copied = end;
}

[[noreturn]] void SourceShrank(const RewriteRun& run) {
  throw EFileError(Format(msg::kFileShrank, NativeToGbk(run.sourcePath)));
}

[[noreturn]] void ChunkPastEnd(const RewriteRun& run, std::int32_t chunkNumber, std::int64_t headerOffset) {
  throw EDataError(Format(meshswap_msg::kChunkPastEnd, chunkNumber, headerOffset, NativeToGbk(run.sourcePath)));
}

void ReplaceGeometry(RewriteRun& run, const archive::ChunkVisit& visit, const ObjTables& tables,
                     const MeshRebuild& rebuild) {
  CopyToOffset(run, visit.headerOffset + archive::CHUNK_LENGTH_FIELD_OFFSET);
  const RebuildUvs uvs = CollectUvs(tables, rebuild);
  const auto length = static_cast<std::uint32_t>(
      archive::geometryBodyLength(static_cast<std::uint64_t>(rebuild.endFace - rebuild.firstFace), uvs.used.size()));
  // The new length field, the chunk's own head, then the new body.
  std::vector<unsigned char> bytes(archive::CHUNK_LENGTH_FIELD_SIZE + archive::GEOMETRY_HEAD_SIZE);
  storeU32le(bytes.data(), length);
  // A head cut short by the end of the file reads as zeros; one cut short by
  // a file that has since become shorter is refused.
  const std::size_t headInFile =
      static_cast<std::size_t>(std::min(archive::GEOMETRY_HEAD_SIZE, visit.fileSize - visit.bodyOffset));
  if (run.source.ReadAt(visit.bodyOffset, bytes.data() + archive::CHUNK_LENGTH_FIELD_SIZE,
                        archive::GEOMETRY_HEAD_SIZE) < headInFile)
    SourceShrank(run);
  WriteGeometryBody(tables, rebuild, uvs, bytes);
  run.output.Write(bytes.data(), bytes.size());
  run.copied = visit.bodyEnd();
}

// The whole file's faces and texture coordinates, as the first mesh gets them.
MeshRebuild WholeFile(const ObjTables& tables) {
  MeshRebuild rebuild;
  rebuild.endFace = tables.objFaceCount();
  return rebuild;
}

// Copies the source chunk by chunk, calling onGeometry(visit, n) for the
// n-th geometry chunk (from 1); whatever it does not write is copied.
template <class OnGeometry>
std::int32_t CopyChunks(RewriteRun& run, OnGeometry&& onGeometry) {
  // The copy ends where the walk ends, at the size taken once here; every
  // byte up to it must arrive (AtomicFileWriter::CopyFrom).
  const std::int64_t size = run.source.Size();
  if (size < 0) throw EReadError(run.sourcePath, errno);
  std::int32_t geometryChunks = 0;
  std::int64_t walkEnd = 0;
  const std::int32_t chunks = archive::walkChunks(run.source, size, [&](const archive::ChunkVisit& visit) {
    if (visit.runsPastEnd()) ChunkPastEnd(run, visit.chunkNumber, visit.headerOffset);
    walkEnd = visit.bodyEnd();
    if (archive::isGeometry(visit.header)) onGeometry(visit, ++geometryChunks);
  });
  // The walk passes over a trailing piece too short for a chunk header, and
  // stops early when the file has become shorter since the size was taken.
  if (walkEnd < size) {
    if (run.source.Size() < size) SourceShrank(run);
    ChunkPastEnd(run, chunks + 1, walkEnd);
  }
  CopyToOffset(run, size);
  return geometryChunks;
}

// A position of the rebuilt mesh: the OBJ file's, less the mesh's offset
// when asked.
StoredTriple Position(const StoredTriple& p, const MeshRebuild& rebuild) {
  if (!rebuild.correct) return p;
  StoredTriple out;
  for (int i = 0; i < 3; ++i) out[i] = ShiftedCoordinate(p[i], -rebuild.subtract[i]);
  return out;
}

void ZeroLaterGeometry(RewriteRun& run, const archive::ChunkVisit& visit) {
  const std::int64_t length = visit.header.length;
  // The chunk, the counts the format names after it, then the archive.
  auto refuse = [&](const char* format, const auto&... counts) {
    throw EDataError(
        Format(format, visit.chunkNumber, visit.headerOffset, length, counts..., NativeToGbk(run.sourcePath)));
  };
  if (length < VERTICES_OFFSET) refuse(meshswap_msg::kGeometryTooShort);
  unsigned char countBytes[4];
  if (!run.source.ReadExact(visit.bodyOffset + VERTEX_COUNT_OFFSET, countBytes, sizeof countBytes)) SourceShrank(run);
  const std::int64_t vertexCount = archive::loadU32le(countBytes);
  const std::int64_t vertexBytes = archive::VERTEX_SIZE * vertexCount;
  if (vertexBytes > length - VERTICES_OFFSET) refuse(meshswap_msg::kVerticesPastChunk, vertexCount);
  CopyToOffset(run, visit.bodyOffset + VERTICES_OFFSET);
  // The vertex floats become +0.0: zero bytes, which the output stores as a
  // hole where it can instead of writing them.
  run.output.WriteZeros(vertexBytes);
  run.copied = visit.bodyOffset + VERTICES_OFFSET + vertexBytes;
}

}  // namespace

RebuildUvs CollectUvs(const ObjTables& tables, const MeshRebuild& rebuild) {
  RebuildUvs uvs;
  if (!rebuild.ownUvs) {
    uvs.used.resize(tables.UvTable.size());
    for (std::size_t i = 0; i < uvs.used.size(); ++i) uvs.used[i] = static_cast<std::int32_t>(i);
    return uvs;
  }
  uvs.renumbered = true;
  for (std::int32_t f = rebuild.firstFace; f < rebuild.endFace; ++f)
    for (std::int32_t uv : tables.FaceTable[static_cast<std::size_t>(f)].uvIndex) uvs.used.push_back(uv);
  std::sort(uvs.used.begin(), uvs.used.end());
  uvs.used.erase(std::unique(uvs.used.begin(), uvs.used.end()), uvs.used.end());
  return uvs;
}

std::uint16_t RebuildUvs::Number(std::int32_t uv) const {
  if (!renumbered) return static_cast<std::uint16_t>(uv);
  return static_cast<std::uint16_t>(std::lower_bound(used.begin(), used.end(), uv) - used.begin());
}

void WriteGeometryBody(const ObjTables& tables, std::vector<unsigned char>& body) {
  const MeshRebuild whole = WholeFile(tables);
  WriteGeometryBody(tables, whole, CollectUvs(tables, whole), body);
}

void WriteGeometryBody(const ObjTables& tables, const MeshRebuild& rebuild, const RebuildUvs& uvs,
                       std::vector<unsigned char>& body) {
  const std::span<const ObjFace> faces(tables.FaceTable.data() + rebuild.firstFace,
                                       static_cast<std::size_t>(rebuild.endFace - rebuild.firstFace));
  const std::size_t faceCount = faces.size(), uvCount = uvs.used.size();
  const std::size_t start = body.size();
  body.resize(start + archive::geometryBodyLength(faceCount, uvCount) - archive::GEOMETRY_HEAD_SIZE);
  unsigned char* p = body.data() + start;

  // What face i keeps of the archive's mesh, if anything.
  auto kept = [&](std::size_t i) -> const KeptFace* { return rebuild.kept.empty() ? nullptr : &rebuild.kept[i]; };

  storeU32le(p, static_cast<std::uint32_t>(3 * faceCount));
  p += archive::COUNT_SIZE;
  for (std::size_t i = 0; i < faceCount; ++i) {
    const KeptFace* keep = kept(i);
    for (std::size_t k = 0; k < 3; ++k)
      p = PutTriple(p, keep != nullptr && keep->keepPosition[k]
                           ? keep->position[k]
                           : Position(tables.VertexTable[static_cast<std::size_t>(faces[i].vertexIndex[k])], rebuild));
  }

  storeU32le(p, static_cast<std::uint32_t>(faceCount));
  p += archive::COUNT_SIZE;
  std::uint32_t vertexNumber = 0;
  for (std::size_t i = 0; i < faceCount; ++i) {
    const ObjFace& face = faces[i];
    for (int k = 0; k < 3; ++k, p += 2) storeU16le(p, static_cast<std::uint16_t>(vertexNumber++));
    for (std::int32_t uv : face.uvIndex) {
      storeU16le(p, uvs.Number(uv));
      p += 2;
    }
    const KeptFace* keep = kept(i);
    const std::int32_t group = keep != nullptr && keep->group >= 0
                                   ? keep->group
                                   : tables.GroupTable[static_cast<std::size_t>(rebuild.firstFace) + i];
    *p++ = static_cast<unsigned char>(group);
  }

  storeU32le(p, static_cast<std::uint32_t>(uvCount));
  p += archive::COUNT_SIZE;
  for (std::int32_t j : uvs.used) {
    const StoredUv& uv = tables.UvTable[static_cast<std::size_t>(j)];
    storeF32le(p, uv[0]);
    storeF32le(p + 4, uv[1]);
    p += archive::UV_SIZE;
  }

  storeU32le(p, archive::TMAP_TAG);
  storeU16le(p + archive::TAG_SIZE, archive::TMAP_CODE_WRITTEN);
  p += archive::TAG_SIZE + archive::TMAP_CODE_SIZE;
  for (const ObjFace& face : faces)
    for (std::int32_t uv : face.uvIndex) {
      storeU16le(p, uvs.Number(uv));
      p += 2;
    }

  storeU32le(p, archive::NORM_TAG);
  p += archive::TAG_SIZE;
  for (std::size_t i = 0; i < faceCount; ++i) {
    const KeptFace* keep = kept(i);
    for (std::size_t k = 0; k < 3; ++k)
      p = PutTriple(p, keep != nullptr && keep->keepNormal[k]
                           ? keep->normal[k]
                           : tables.NormalTable[static_cast<std::size_t>(faces[i].normalIndex[k])]);
  }
}

std::int32_t RewriteArchive(File& source, const std::string& sourcePath, AtomicFileWriter& output,
                            const ObjTables& tables) {
  RewriteRun run{source, sourcePath, output};
  const MeshRebuild first = WholeFile(tables);
  return CopyChunks(run, [&](const archive::ChunkVisit& visit, std::int32_t n) {
    if (n == 1) ReplaceGeometry(run, visit, tables, first);
    else ZeroLaterGeometry(run, visit);
  });
}

std::int32_t RebuildMeshes(File& source, const std::string& sourcePath, AtomicFileWriter& output,
                           const ObjTables& tables, std::span<const MeshRebuild> rebuilds) {
  RewriteRun run{source, sourcePath, output};
  // The rebuilds by their chunk, for one look-up a geometry chunk.
  std::unordered_map<std::int64_t, const MeshRebuild*> byChunk;
  for (const MeshRebuild& rebuild : rebuilds) byChunk.emplace(rebuild.geometryOffset, &rebuild);
  return CopyChunks(run, [&](const archive::ChunkVisit& visit, std::int32_t) {
    const auto found = byChunk.find(visit.bodyOffset);
    if (found != byChunk.end()) ReplaceGeometry(run, visit, tables, *found->second);
  });
}

namespace {

// Writing over the source would destroy what is being copied, and writing
// over the OBJ file the model the user made.
template <class Output>
void RefuseOutputThatIsAnInput(const Output& output, const std::string& outputName, const std::string& sourcePath,
                               const std::string& objPath) {
  if (OutputReplaces(output, sourcePath))
    throw EDataError(Format(meshswap_msg::kOutputIsSource, NativeToGbk(outputName)));
  if (OutputReplaces(output, objPath)) throw EDataError(Format(meshswap_msg::kOutputIsObj, NativeToGbk(outputName)));
}

}  // namespace

std::int32_t RunSwap(const std::string& sourcePath, const std::string& objPath, SwapOutput output, ObjTables& tables,
                     const SwapPlan& plan, bool* writtenDirectly, const ModelRead& readModel) {
  if (output.stream) RefuseOutputThatIsAnInput(*output.stream, output.path, sourcePath, objPath);
  else RefuseOutputThatIsAnInput(output.path, output.path, sourcePath, objPath);
  if (readModel) readModel(objPath, tables);
  else ReadObjFile(objPath, tables);
  File source = archive::openArchive(sourcePath, File::Mode::Read);
  // Another program writing into the source while it is read (an editor
  // saving in place) would leave an output that is neither version: every
  // read of it, the plan's included, must see the source as it was here.
  const FileStamp opened = source.StampBeforeRead();
  const SwapWrite write = plan(source);
  if (!write) return 0;
  std::optional<AtomicFileWriter> writer;
  if (output.stream) writer.emplace(std::move(*output.stream), output.path);
  else writer.emplace(output.path);
  const std::int32_t geometryChunks = write(source, *writer);
  source.CheckUnchangedSince(opened);
  writer->Commit();
  if (writtenDirectly != nullptr) *writtenDirectly = writer->Direct();
  return geometryChunks;
}

namespace {

SwapPlan ReplacePlan(const std::string& sourcePath, const ObjTables& tables) {
  return [&sourcePath, &tables](File&) -> SwapWrite {
    return [&sourcePath, &tables](File& source, AtomicFileWriter& output) {
      return RewriteArchive(source, sourcePath, output, tables);
    };
  };
}

}  // namespace

std::int32_t RunReplace(const std::string& sourcePath, const std::string& objPath, const std::string& outputPath,
                        ObjTables& tables, bool* writtenDirectly) {
  tables.recordSections = false;
  return RunSwap(sourcePath, objPath, SwapOutput{outputPath, std::nullopt}, tables, ReplacePlan(sourcePath, tables),
                 writtenDirectly);
}

std::int32_t RunReplaceIntoStream(const std::string& sourcePath, const std::string& objPath, File stream,
                                  const std::string& streamName, ObjTables& tables) {
  tables.recordSections = false;
  return RunSwap(sourcePath, objPath, SwapOutput{streamName, std::move(stream)}, tables,
                 ReplacePlan(sourcePath, tables), nullptr);
}

void KeepArchiveCorner(KeptFace& keep, std::size_t k, const archive::GeometryTables& tables, std::size_t v,
                       bool normalToo) {
  const archive::Triple& p = tables.vertices[v];
  keep.keepPosition[k] = true;
  keep.position[k] = {p.x, p.z, p.y};  // stored order
  if (!normalToo || v >= tables.normals.size()) return;
  const archive::Triple& n = tables.normals[v];
  if (n.x == 0 && n.y == 0 && n.z == 0) return;
  keep.keepNormal[k] = true;
  keep.normal[k] = {n.x, n.z, n.y};
}
