// The model replacer's archive rewrite: a chunk-for-chunk copy of a source
// archive in which the first geometry chunk gets a body built from the OBJ
// tables and every later geometry chunk keeps its length and faces but has
// all vertex positions set to zero.
//
// The window's replace button and `meshtool swap` run the same operation,
// RunReplace.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/geometry_chunk.h"
#include "meshswap/obj_reader.h"
#include "platform/file.h"

// What a rebuilt face keeps of the archive's own mesh, where the same
// triangle stands there: corner k's position and normal (stored order, the
// archive's bits) when keepPosition[k] and keepNormal[k], and the archive's
// smoothing group when group is 0 or more.
struct KeptFace {
  std::array<bool, 3> keepPosition{}, keepNormal{};
  std::array<StoredTriple, 3> position{}, normal{};
  std::int32_t group = -1;
};

// Corner k of a kept face keeps archive vertex v of tables: its position,
// and (when normalToo) its normal unless it has none or a zero one.
void KeepArchiveCorner(KeptFace& keep, std::size_t k, const archive::GeometryTables& tables, std::size_t v,
                       bool normalToo);

// What one rebuilt mesh is made of: the FaceTable entries firstFace to
// endFace - 1 (their numbers name the whole file's tables), with
// - ownUvs: only the texture coordinates those faces use, in the order of
//   their numbers and numbered anew from 0 (else the whole UvTable, as the
//   replace run writes the first mesh);
// - subtract: the mesh's offset in stored order, taken from every position
//   as the export's shift adds it, in single precision (ShiftedCoordinate
//   with the offset negated: the same faults), when `correct`;
// - kept: what each face keeps of the archive's own mesh (KeptFace).
struct MeshRebuild {
  std::int64_t geometryOffset = 0;  // bodyOffset of the geometry chunk to rebuild
  std::int32_t firstFace = 0, endFace = 0;
  bool ownUvs = false;
  bool correct = false;
  StoredTriple subtract{};
  // Empty, or one entry per face firstFace to endFace - 1.
  std::vector<KeptFace> kept;
};

// The texture coordinates a rebuild writes: with ownUvs the UvTable indices
// its faces use, ascending; else every index. Number maps a UvTable index
// that a face uses to its number in the new body. Collecting them takes the
// rebuild's own faces only, so a file of many meshes costs no more per mesh
// than a file of one.
struct RebuildUvs {
  std::vector<std::int32_t> used;
  bool renumbered = false;  // ownUvs: numbered anew from 0
  std::uint16_t Number(std::int32_t uv) const;
};
RebuildUvs CollectUvs(const ObjTables& tables, const MeshRebuild& rebuild);

// Appends the new geometry body after its 9-byte head to `body`, all numbers
// little-endian (F faces, U texture coordinates):
//   u32 3F; per face and corner the VertexTable entry of its vertex (stored
//   order); u32 F; per face a FaceRecord with vertex numbers 3i, 3i+1, 3i+2
//   (a running counter's low 16 bits), the three uvIndex values (low 16 bits)
//   and the GroupTable entry's low 8 bits; u32 U; UvTable; "TMAP"; u16 769;
//   per face its three uvIndex values again; "NORM"; per face and corner the
//   NormalTable entry of its normal. A rebuild's KeptFace entries put the
//   archive's positions, normals and groups in their place.
// That is geometryBodyLength(F, U) - 9 bytes. The tables must come from a
// successful read.
void WriteGeometryBody(const ObjTables& tables, std::vector<unsigned char>& body);
// The same from the faces, texture coordinates and offset of one rebuild.
void WriteGeometryBody(const ObjTables& tables, const MeshRebuild& rebuild, const RebuildUvs& uvs,
                       std::vector<unsigned char>& body);

// Writes the rewritten copy of `source` to `output`, from its write position
// on; sourcePath names the source in messages.
// - The first geometry chunk: its type and subtype, the new length
//   geometryBodyLength(F, U), its own 9-byte head, then WriteGeometryBody.
// - Every later geometry chunk: header, head and vertexCount V as they are,
//   12V zero bytes for the vertex floats, the rest of the body as it is.
// - Every other chunk byte for byte. A source without a geometry chunk is
//   copied unchanged.
// Throws EDataError when a chunk (or a trailing piece shorter than a chunk
// header) runs past the end of the source, or when a later geometry chunk's
// length cannot hold its head, vertexCount and V vertices; EFileError when
// reading or writing fails, when the source's size cannot be taken, and
// (msg::kFileShrank) when the source became shorter than its size at the
// start before every byte up to it was copied. The output is then
// incomplete and must not be committed.
// Returns the number of geometry chunks in the source.
std::int32_t RewriteArchive(File& source, const std::string& sourcePath, AtomicFileWriter& output,
                            const ObjTables& tables);

// Writes a copy of `source` to `output` in which the geometry chunks named by
// `rebuilds` get new bodies (each with its own head, and the length of its
// new body), while every other chunk, every other geometry chunk included,
// is copied byte for byte. Throws as RewriteArchive does. Returns the number
// of geometry chunks in the source.
std::int32_t RebuildMeshes(File& source, const std::string& sourcePath, AtomicFileWriter& output,
                           const ObjTables& tables, std::span<const MeshRebuild> rebuilds);

// Where a swap writes: the file at path (through a temporary file beside it,
// or directly into a device, FIFO or socket: AtomicFileWriter), or, when
// stream is set, into that open stream, which path then names in messages.
struct SwapOutput {
  std::string path;
  std::optional<File> stream;
};

// What a swap writes into the output from the open source, once everything
// is read and checked; returns the source's number of geometry chunks. A
// plan that returns none (a dry run) ends the run with nothing written.
using SwapWrite = std::function<std::int32_t(File& source, AtomicFileWriter& output)>;
// Decides, from the open source and the OBJ tables read, what to write; it
// may refuse (throw) before anything is written.
using SwapPlan = std::function<SwapWrite(File& source)>;

// The run every swap makes, in this order:
// 1. An output that is the source file or the OBJ file itself (by any path,
//    symbolic or hard link: OutputReplaces) is refused (EDataError
//    kOutputIsSource, kOutputIsObj) before anything else happens.
// 2. ReadObjFile(objPath, tables) (with tables.recordSections as the caller
//    set it): any failure there ends the run before an archive is opened.
// 3. The source is opened (EFOpenError "Cannot open file %s" when it cannot).
// 4. plan(source) decides what to write; without a write the run ends
//    here and returns 0.
// 5. The output is opened (EFCreateError "Cannot create file %s" when the
//    temporary file cannot be made), written and committed once, unless
//    the source changed since step 3 (its identity, size or times of
//    change: File::CheckUnchangedSince, EFileError msg::kFileChanged).
// On any failure an existing file at the output path is left as it was.
// writtenDirectly, when given, says whether the output was written directly.
// readModel, when given, reads the model at objPath in step 2 instead of
// ReadObjFile (a glTF file, whose plan fills the tables).
// Returns the write's count of geometry chunks.
using ModelRead = std::function<void(const std::string& modelPath, ObjTables& tables)>;
std::int32_t RunSwap(const std::string& sourcePath, const std::string& objPath, SwapOutput output, ObjTables& tables,
                     const SwapPlan& plan, bool* writtenDirectly = nullptr, const ModelRead& readModel = {});

// The replace run, after the dialogs: RunSwap writing RewriteArchive's copy
// of the source at sourcePath, with the OBJ file at objPath as its first
// mesh, to outputPath.
std::int32_t RunReplace(const std::string& sourcePath, const std::string& objPath, const std::string& outputPath,
                        ObjTables& tables, bool* writtenDirectly = nullptr);
// The same run into an open stream (File::AdoptStream: meshtool's standard
// output), written directly; streamName stands for it in messages. Steps 2
// and 3 come before the first byte is written.
std::int32_t RunReplaceIntoStream(const std::string& sourcePath, const std::string& objPath, File stream,
                                  const std::string& streamName, ObjTables& tables);
