#include "meshpull/export_obj.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>

#include "archive/geometry_chunk.h"
#include "meshpull/messages.h"
#include "meshpull/texts.h"
#include "platform/exceptions.h"
#include "platform/float_text.h"
#include "platform/number_text.h"
#include "platform/text_codec.h"

namespace {

// The OBJ format's separator, whatever the user's locale.
constexpr char OBJ_DECIMAL_SEPARATOR = '.';
// Room for the longest fixed-form line: a face line of nine 20-digit numbers,
// or three Float texts.
constexpr std::size_t LINE_ROOM = 256;

// Collects the text in one buffer and hands it to the sink whenever the next
// line might not fit.
class ObjText {
 public:
  explicit ObjText(const ObjSink& sink) : sink_(sink), buffer_(new char[OBJ_OUTPUT_BUFFER_SIZE]) {
    pos_ = buffer_.get();
    end_ = pos_ + OBJ_OUTPUT_BUFFER_SIZE;
  }

  // A place for one line of at most LINE_ROOM bytes; Commit(the line's end) after.
  char* Line() {
    if (static_cast<std::size_t>(end_ - pos_) < LINE_ROOM) Flush();
    return pos_;
  }
  void Commit(char* lineEnd) { pos_ = lineEnd; }

  // Any number of bytes.
  void Put(const char* data, std::size_t n) {
    while (n > 0) {
      if (pos_ == end_) Flush();
      const std::size_t take = std::min(n, static_cast<std::size_t>(end_ - pos_));
      std::memcpy(pos_, data, take);
      pos_ += take;
      data += take;
      n -= take;
    }
  }

  void Flush() {
    const std::size_t n = static_cast<std::size_t>(pos_ - buffer_.get());
    if (n == 0) return;
    sink_(buffer_.get(), n);
    written_ += static_cast<std::int64_t>(n);
    pos_ = buffer_.get();
  }

  std::int64_t Written() const { return written_; }

 private:
  const ObjSink& sink_;
  std::unique_ptr<char[]> buffer_;
  char* pos_;
  char* end_;
  std::int64_t written_ = 0;
};

char* PutText(char* out, const char* text, std::size_t n) {
  std::memcpy(out, text, n);
  return out + n;
}

template <std::size_t N>
char* PutLiteral(char* out, const char (&text)[N]) {
  return PutText(out, text, N - 1);
}

char* EndLine(char* out) {
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}

// Room for the longest decimal std::uint64_t: 20 digits.
constexpr std::size_t DECIMAL_ROOM = std::numeric_limits<std::uint64_t>::digits10 + 1;

char* PutDecimal(char* out, std::uint64_t value) { return std::to_chars(out, out + DECIMAL_ROOM, value).ptr; }

char* PutFloat(char* out, float value) {
  if (IsSignallingNan(value)) throw EInvalidOp();
  return FloatToText(out, value, OBJ_DECIMAL_SEPARATOR);
}

char* PutTriple(char* out, const archive::Triple& t) {
  out = PutFloat(out, t.x);
  *out++ = ' ';
  out = PutFloat(out, t.y);
  *out++ = ' ';
  out = PutFloat(out, t.z);
  return EndLine(out);
}

// The count comments' texts in the encoding of the names: a file written
// with UTF-8 names is UTF-8 from its first byte to its last, so that a
// reader that takes it as UTF-8 refuses no line of it.
struct CommentTexts {
  std::string start, vertices, uvs, normals;

  explicit CommentTexts(bool utf8) {
    namespace gbk = meshpull_text;
    const auto text = [utf8](const char* t) { return utf8 ? GbkToUtf8(t) : std::string(t); };
    start = text(gbk::OBJ_COMMENT_START);
    vertices = text(gbk::OBJ_COMMENT_VERTICES);
    uvs = text(gbk::OBJ_COMMENT_UVS);
    normals = text(gbk::OBJ_COMMENT_NORMALS);
  }
};

void PutCountComment(ObjText& text, const CommentTexts& comments, std::uint64_t count, const std::string& what) {
  char* out = text.Line();
  out = PutText(out, comments.start.data(), comments.start.size());
  out = PutDecimal(out, count);
  out = PutText(out, what.data(), what.size());
  text.Commit(EndLine(out));
}

// One face corner: "a/ta/a", the vertex number standing for the normal too.
char* PutCorner(char* out, std::uint64_t vertex, std::uint64_t uv) {
  char* number = out;
  out = PutDecimal(out, vertex);
  const std::size_t length = static_cast<std::size_t>(out - number);
  *out++ = '/';
  out = PutDecimal(out, uv);
  *out++ = '/';
  std::memmove(out, number, length);
  return out + length;
}

// "o NAME" or "g NAME": a name is any number of bytes.
void PutNameLine(ObjText& text, const char (&keyword)[3], const std::string& name) {
  text.Put(keyword, 2);
  text.Put(name.data(), name.size());
  text.Put("\r\n", 2);
}

// Everything that lives for one run.
struct ExportRun {
  ObjText text;
  // One piece of a block at a time (archive::readRecordPieces): the blocks
  // are streamed into the text, so memory does not grow with a mesh.
  std::vector<unsigned char> scratch;
  std::int64_t vertexBase = 1;
  std::int64_t uvBase = 1;
  int maxSmoothingGroup = 0;  // never reset between meshes
  ExportSummary summary;
  CommentTexts comments;

  ExportRun(const ObjSink& sink, bool utf8Names) : text(sink), comments(utf8Names) {}
};

void ReportProgress(const ExportEvents& events, const char* line) {
  if (events.progressLine) events.progressLine(line);
}

// The blocks of a mesh, one function each, in the order of the file. Each
// returns false when its block comes short: only a file that became shorter
// since its layout was taken does that, and the text so far is incomplete.

void ReportBlocks(const archive::GeometryLayout& layout, const ExportEvents& events) {
  namespace gbk = meshpull_text;
  ReportProgress(events, gbk::PROGRESS_VERTICES);
  ReportProgress(events, gbk::PROGRESS_FACES);
  ReportProgress(events, gbk::PROGRESS_UVS);
  if (layout.hasTmap) ReportProgress(events, gbk::PROGRESS_TMAP);
  if (layout.normalProbe == 1) ReportProgress(events, gbk::PROGRESS_NORMALS_1);
  if (layout.normalProbe == 2) ReportProgress(events, gbk::PROGRESS_NORMALS_2);
}

// "v X Y Z", shifted by the mesh's offset when `correct`.
bool PutVertices(File& archiveFile, const archive::GeometryLayout& layout, const MeshEntry& mesh, bool correct,
                 ExportRun& run) {
  ObjText& text = run.text;
  const bool read = archive::readRecordPieces(
      archiveFile, layout.vertexStart, layout.vertexCount, archive::VERTEX_SIZE, run.scratch,
      [&](const unsigned char* records, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
          archive::Triple position = archive::loadStoredTriple(records + i * archive::VERTEX_SIZE);
          if (correct) {
            position.x = ShiftedCoordinate(position.x, mesh.offsetX);
            position.y = ShiftedCoordinate(position.y, mesh.offsetY);
            position.z = ShiftedCoordinate(position.z, mesh.offsetZ);
          }
          char* out = text.Line();
          *out++ = 'v';
          *out++ = ' ';
          text.Commit(PutTriple(out, position));
        }
      });
  if (!read) return false;
  PutCountComment(text, run.comments, layout.vertexCount, run.comments.vertices);
  return true;
}

// "vt u -w".
bool PutUvs(File& archiveFile, const archive::GeometryLayout& layout, ExportRun& run) {
  ObjText& text = run.text;
  const bool read = archive::readRecordPieces(
      archiveFile, layout.uvStart, layout.uvCount, archive::UV_SIZE, run.scratch,
      [&](const unsigned char* records, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
          const archive::TexCoord uv = archive::loadTexCoord(records + i * archive::UV_SIZE);
          char* out = PutLiteral(text.Line(), "vt ");
          out = PutFloat(out, uv.u);
          *out++ = ' ';
          out = PutFloat(out, uv.v);
          text.Commit(EndLine(out));
        }
      });
  if (!read) return false;
  PutCountComment(text, run.comments, layout.uvCount, run.comments.uvs);
  return true;
}

// "vn X Y Z", one per vertex. Without a located NORM block every vertex
// still gets a normal line, so that normal numbers stay equal to vertex
// numbers in later meshes.
bool PutNormals(File& archiveFile, const archive::GeometryLayout& layout, ExportRun& run) {
  ObjText& text = run.text;
  bool read = true;
  if (layout.normalProbe == 0) {
    for (std::uint64_t i = 0; i < layout.vertexCount; ++i) text.Commit(EndLine(PutLiteral(text.Line(), "vn 0 0 0")));
  } else {
    read = archive::readRecordPieces(
        archiveFile, layout.normalStart, layout.vertexCount, archive::NORMAL_SIZE, run.scratch,
        [&](const unsigned char* records, std::size_t n) {
          for (std::size_t i = 0; i < n; ++i)
            text.Commit(
                PutTriple(PutLiteral(text.Line(), "vn "), archive::loadStoredTriple(records + i * archive::NORMAL_SIZE)));
        });
  }
  if (!read) return false;
  PutCountComment(text, run.comments, layout.vertexCount, run.comments.normals);
  return true;
}

// "s G+1" before the first face and before every face whose group differs
// from the one before it, then "f a/ta/a b/tb/b c/tc/c".
bool PutFaces(File& archiveFile, const archive::GeometryLayout& layout, ExportRun& run) {
  ObjText& text = run.text;
  const std::uint64_t vertexBase = static_cast<std::uint64_t>(run.vertexBase);
  const std::uint64_t uvBase = static_cast<std::uint64_t>(run.uvBase);
  int previousGroup = -1;  // no face yet: the first face always gets its "s" line
  return archive::readRecordPieces(
      archiveFile, layout.faceStart, layout.faceCount, archive::FACE_RECORD_SIZE, run.scratch,
      [&](const unsigned char* records, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
          const archive::GeometryFace face = archive::loadFace(records + i * archive::FACE_RECORD_SIZE);
          const int group = face.smoothingGroup;
          if (group > run.maxSmoothingGroup) run.maxSmoothingGroup = group;
          char* out = text.Line();
          if (group != previousGroup) {
            out = PutLiteral(out, "s ");
            out = EndLine(PutDecimal(out, static_cast<std::uint64_t>(group) + 1));
            previousGroup = group;
          }
          out = PutLiteral(out, "f ");
          out = PutCorner(out, vertexBase + static_cast<std::uint32_t>(face.vertex1),
                          uvBase + static_cast<std::uint32_t>(face.uv1));
          *out++ = ' ';
          out = PutCorner(out, vertexBase + static_cast<std::uint32_t>(face.vertex2),
                          uvBase + static_cast<std::uint32_t>(face.uv2));
          *out++ = ' ';
          out = PutCorner(out, vertexBase + static_cast<std::uint32_t>(face.vertex3),
                          uvBase + static_cast<std::uint32_t>(face.uv3));
          text.Commit(EndLine(out));
        }
      });
}

void ExportMesh(File& archiveFile, const MeshEntry& mesh, bool correct, ExportRun& run, const ExportEvents& events,
                ObjNames names) {
  const archive::GeometryLayout layout = archive::locateGeometry(archiveFile, mesh.geometryOffset);
  const auto unreadable = [&] { throw EDataError(Format(model_msg::kMeshUnreadable, mesh.name)); };
  if (!layout.readable) unreadable();
  ReportBlocks(layout, events);

  const std::string name = ObjMeshName(mesh.name, names.utf8Names);
  // The object starts where the mesh does, as modelling programs write it.
  if (names.objects) PutNameLine(run.text, "o ", name);
  if (!PutVertices(archiveFile, layout, mesh, correct, run) || !PutUvs(archiveFile, layout, run) ||
      !PutNormals(archiveFile, layout, run))
    unreadable();
  PutNameLine(run.text, "g ", name);
  if (!PutFaces(archiveFile, layout, run)) unreadable();

  if (events.progressLine) events.progressLine(IntToStr(run.maxSmoothingGroup));
  run.vertexBase += static_cast<std::int64_t>(layout.vertexCount);
  run.uvBase += static_cast<std::int64_t>(layout.uvCount);
  run.text.Put("g\r\n", 3);

  run.summary.meshes += 1;
  run.summary.vertices += static_cast<std::int64_t>(layout.vertexCount);
  run.summary.uvs += static_cast<std::int64_t>(layout.uvCount);
  run.summary.faces += static_cast<std::int64_t>(layout.faceCount);
}

}  // namespace

ExportSummary WriteObj(File& archiveFile, std::span<const MeshEntry> meshes, bool correct, const ObjSink& sink,
                       const ExportEvents& events, ObjNames names) {
  ExportRun run(sink, names.utf8Names);
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    ExportMesh(archiveFile, meshes[i], correct, run, events, names);
    if (events.meshDone) events.meshDone(i + 1, meshes.size());
  }
  run.text.Flush();
  run.summary.bytes = run.text.Written();
  return run.summary;
}

ExportSummary ExportObjToFile(const std::string& archivePath, std::span<const MeshEntry> meshes, bool correct,
                              const std::string& outputPath, const ExportEvents& events, ObjNames names) {
  // The text would replace the archive it is read from.
  if (OutputReplaces(outputPath, archivePath))
    throw EDataError(Format(meshpull_msg::kOutputIsArchive, NativeToGbk(outputPath)));
  if (meshes.empty()) return ExportSummary{};
  File source = archive::openArchive(archivePath, File::Mode::Read);
  AtomicFileWriter output(outputPath);
  ExportSummary summary = WriteObj(
      source, meshes, correct, [&](const char* data, std::size_t size) { output.Write(data, size); }, events, names);
  output.Commit();
  summary.writtenDirectly = output.Direct();
  return summary;
}
