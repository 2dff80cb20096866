// The OBJ export: every mesh of the mesh table, in list order, into one
// Wavefront OBJ text file.
//
// The text, mesh by mesh (V, U, F the mesh's counts; every line ends in
// CR LF, the last one included; comment texts in GBK):
//   "v X Y Z"              V lines, tool axis order, shifted by the mesh's
//                          offset when `correct` (each sum rounded to single)
//   "# 共 V 个顶点"
//   "vt u -w"              U lines
//   "# 共 U 个贴图坐标"
//   "vn X Y Z"             V lines; "vn 0 0 0" when no probe found the NORM tag
//   "# 共 V 个法向量"
//   "g NAME"               the name's bytes, CR and LF written as '_'
//   "s G+1"                before the mesh's first face and before every face
//                          whose group differs from the face before it
//   "f a/ta/a b/tb/b c/tc/c"  F lines; a = vertex1 + vertexBase, ta = uv1 + uvBase
//   "g"
// vertexBase and uvBase start at 1 and grow by V and U after each mesh, so
// vertices and normals share one numbering across the file. Floats are Float
// text with '.' whatever the user's locale (the OBJ format's own separator).
//
// Floating-point faults end the export: a signalling NaN among the floats
// written (vertex, texture coordinate, normal, or an offset used by the
// shift) gives EInvalidOp "Invalid floating point operation", and so does a
// shift that adds infinities of opposite sign; a shifted coordinate beyond
// the single range gives EOverflow "Floating point overflow". Quiet NaNs and
// infinities are written "NAN", "INF", "-INF".
//
// Two options for modelling programs, both off in the windows' export:
// `objects` writes "o NAME" at the start of each mesh (before its "v" lines
// and so before its "g NAME"), so that programs which split
// a file by objects make one object per mesh; `utf8Names` writes the names
// (in both lines) decoded from GBK to UTF-8, bytes that do not decode as
// U+FFFD, for programs that expect UTF-8.
//
// The export runs in one pass over the meshes: each block of a mesh is read
// from the archive in pieces of archive::GEOMETRY_PIECE_BYTES as its lines
// are written (a face line needs only its own record, a smoothing-group
// line only the face before it), and the text goes through one buffer of
// OBJ_OUTPUT_BUFFER_SIZE bytes, so memory grows neither with the archive
// nor with a mesh.
//
// With `jobs` above 1 the lines are formatted on that many threads: jobs - 1
// workers, and the calling thread, which reads the pieces as before, cuts
// them into tasks of at most OBJ_TASK_RECORDS records, writes the tasks'
// text in file order and formats the next task waiting whenever the one it
// is to write is not done. At most OBJ_TASKS_PER_JOB tasks a thread are on
// the way, each with OBJ_TASK_RECORDS * 13 bytes of records and room for
// 1 MiB of text: about 3.2 MiB a thread. The text, the progress lines and every error are
// those of one thread, in the same order: an error in a task is thrown once
// everything before it is written, and nothing read or formatted after it
// changes the outcome. The sink and the events are called on the calling
// thread only, with the same pieces at the same points.
// meshpull's save button and `meshtool export` both run ExportObjToFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "model/mesh_list.h"
#include "platform/file.h"

inline constexpr std::size_t OBJ_OUTPUT_BUFFER_SIZE = 1 << 20;

struct ExportSummary {
  std::int64_t meshes = 0;
  std::int64_t vertices = 0;     // "v" lines, equal to the "vn" lines
  std::int64_t uvs = 0;          // "vt" lines
  std::int64_t faces = 0;        // "f" lines
  std::int64_t bytes = 0;        // bytes of OBJ text
  bool writtenDirectly = false;  // into a device, FIFO or socket (AtomicFileWriter)
};

struct ObjOptions {
  bool objects = false;    // "o NAME" before each "g NAME"
  bool utf8Names = false;  // names and comments as UTF-8 instead of GBK: the whole file UTF-8
  int jobs = 1;            // threads, the calling one included; 1 formats on it alone
};

inline constexpr std::size_t OBJ_TASK_RECORDS = 4096;
inline constexpr int OBJ_TASKS_PER_JOB = 3;
// More jobs than this are taken as this many: the text is written by one
// thread, which a few dozen formatting threads already keep busy.
inline constexpr int OBJ_MAX_JOBS = 64;

// The machine's hardware threads (1 when it cannot say, at most
// OBJ_MAX_JOBS): the jobs of an export when the user names none.
int MachineJobs();

// Receives the OBJ text in order, in pieces of OBJ_OUTPUT_BUFFER_SIZE bytes
// (the last one shorter), each as soon as it is full. May throw; the export
// then ends with that exception.
using ObjSink = std::function<void(const char* data, std::size_t size)>;

struct ExportEvents {
  // The memo's progress lines (GBK), as they arise. For each mesh, once its
  // blocks are found: "顶点 OK", "面 OK", "贴图坐标 OK", then "TMAP OK" when it
  // has a TMAP section, then "法向量1 OK" or "法向量2 OK" by the probe that
  // found the NORM tag (nothing when none did); after its faces, the largest
  // smoothing-group byte met so far in the run, in decimal.
  std::function<void(const std::string& line)> progressLine;
  // After each mesh: how many meshes are done, of how many.
  std::function<void(std::size_t done, std::size_t count)> meshDone;
};

// Writes the OBJ text of meshes, read from the open archive, to sink.
// Throws EDataError naming the mesh (model_msg::kMeshUnreadable) when a mesh's
// geometry cannot be read whole (its counts lead past its chunk or the
// file), and the floating-point errors above; the text sent to sink until
// then is incomplete.
ExportSummary WriteObj(File& archiveFile, std::span<const MeshEntry> meshes, bool correct, const ObjSink& sink,
                       const ExportEvents& events = {}, ObjOptions options = {});

// The whole export to a file. An output that is the archive itself (by any
// path, symbolic or hard link: OutputReplaces) is refused first, EDataError
// meshpull_msg::kOutputIsArchive. With no meshes it does nothing at all (no file
// is deleted or written) and returns an empty summary. Otherwise the text is
// written to a temporary file beside outputPath, which replaces outputPath
// only when the text is complete: whatever fails, an existing file at
// outputPath is left untouched. A device, FIFO or socket is written into
// directly instead (summary.writtenDirectly). Throws, besides WriteObj's errors:
// EFOpenError "Cannot open file %s" for an archive that cannot be opened,
// EFCreateError "Cannot create file %s" when the output cannot be created,
// EFileError when it cannot be written.
ExportSummary ExportObjToFile(const std::string& archivePath, std::span<const MeshEntry> meshes, bool correct,
                              const std::string& outputPath, const ExportEvents& events = {}, ObjOptions options = {});
