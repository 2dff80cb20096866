#include "meshpull/export_obj.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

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
// Room for the longest line of one record: a smoothing-group line and a face
// line of nine 20-digit numbers, or three Float texts.
constexpr std::size_t LINE_ROOM = 256;

// ---- the text ------------------------------------------------------------------

// Collects the text in one buffer and hands it to the sink in pieces of
// exactly OBJ_OUTPUT_BUFFER_SIZE bytes, as soon as a piece is full, and the
// rest at the end. So the sink sees the same pieces at the same points
// however the lines were formatted.
class ObjText {
 public:
  explicit ObjText(const ObjSink& sink) : sink_(sink), buffer_(new char[OBJ_OUTPUT_BUFFER_SIZE + LINE_ROOM]) {
    pos_ = buffer_.get();
  }

  // A place for one line of at most LINE_ROOM bytes; Commit(the line's end) after.
  char* Line() { return pos_; }
  void Commit(char* lineEnd) {
    pos_ = lineEnd;
    if (Filled() >= OBJ_OUTPUT_BUFFER_SIZE) {
      SendFullPiece();
      const std::size_t rest = Filled() - OBJ_OUTPUT_BUFFER_SIZE;
      std::memmove(buffer_.get(), buffer_.get() + OBJ_OUTPUT_BUFFER_SIZE, rest);
      pos_ = buffer_.get() + rest;
    }
  }

  // Any number of bytes.
  void Put(const char* data, std::size_t n) {
    while (n > 0) {
      const std::size_t take = std::min(n, OBJ_OUTPUT_BUFFER_SIZE - Filled());
      std::memcpy(pos_, data, take);
      pos_ += take;
      data += take;
      n -= take;
      if (Filled() == OBJ_OUTPUT_BUFFER_SIZE) {
        SendFullPiece();
        pos_ = buffer_.get();
      }
    }
  }

  // The rest, at the end.
  void Flush() {
    const std::size_t n = Filled();
    if (n == 0) return;
    sink_(buffer_.get(), n);
    written_ += static_cast<std::int64_t>(n);
    pos_ = buffer_.get();
  }

  std::int64_t Written() const { return written_; }

 private:
  std::size_t Filled() const { return static_cast<std::size_t>(pos_ - buffer_.get()); }
  void SendFullPiece() {
    sink_(buffer_.get(), OBJ_OUTPUT_BUFFER_SIZE);
    written_ += static_cast<std::int64_t>(OBJ_OUTPUT_BUFFER_SIZE);
  }

  const ObjSink& sink_;
  std::unique_ptr<char[]> buffer_;  // a full piece and room for the line that filled it
  char* pos_;
  std::int64_t written_ = 0;
};

// A task's text: room for LINE_ROOM bytes a record, filled by one worker.
class TaskText {
 public:
  explicit TaskText(char* begin) : begin_(begin), pos_(begin) {}
  char* Line() { return pos_; }
  void Commit(char* lineEnd) { pos_ = lineEnd; }
  std::size_t Size() const { return static_cast<std::size_t>(pos_ - begin_); }

 private:
  char* begin_;
  char* pos_;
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

// ---- the lines of the records ----------------------------------------------------

// The blocks whose records become one line each.
enum class Block { Vertices, Uvs, Normals, ZeroNormals, Faces };

constexpr std::size_t RecordSize(Block block) {
  switch (block) {
    case Block::Vertices: return archive::VERTEX_SIZE;
    case Block::Uvs: return archive::UV_SIZE;
    case Block::Normals: return archive::NORMAL_SIZE;
    case Block::ZeroNormals: return 0;
    case Block::Faces: return archive::FACE_RECORD_SIZE;
  }
  return 0;
}

// What the lines of a mesh's records need besides the records.
struct MeshNumbers {
  bool shift = false;  // add the offset to the vertices
  float offsetX = 0, offsetY = 0, offsetZ = 0;
  std::uint64_t vertexBase = 1, uvBase = 1;
};

// Where a run of faces stands: the group of the face before the first
// (-1 before a mesh's first face, which always gets its "s" line), and the
// largest group met.
struct FaceGroups {
  int previous = -1;
  int largest = 0;
};

// The lines of n records of a block into out, in order. A floating-point
// fault throws after the lines before it were committed.
template <class Out>
void PutRecordLines(Block block, const unsigned char* records, std::size_t n, const MeshNumbers& mesh,
                    FaceGroups& groups, Out& out) {
  switch (block) {
    case Block::Vertices:  // "v X Y Z", shifted by the mesh's offset when asked
      for (std::size_t i = 0; i < n; ++i) {
        archive::Triple position = archive::loadStoredTriple(records + i * archive::VERTEX_SIZE);
        if (mesh.shift) {
          position.x = ShiftedCoordinate(position.x, mesh.offsetX);
          position.y = ShiftedCoordinate(position.y, mesh.offsetY);
          position.z = ShiftedCoordinate(position.z, mesh.offsetZ);
        }
        out.Commit(PutTriple(PutLiteral(out.Line(), "v "), position));
      }
      break;
    case Block::Uvs:  // "vt u -w"
      for (std::size_t i = 0; i < n; ++i) {
        const archive::TexCoord uv = archive::loadTexCoord(records + i * archive::UV_SIZE);
        char* line = PutFloat(PutLiteral(out.Line(), "vt "), uv.u);
        *line++ = ' ';
        out.Commit(EndLine(PutFloat(line, uv.v)));
      }
      break;
    case Block::Normals:  // "vn X Y Z"
      for (std::size_t i = 0; i < n; ++i)
        out.Commit(
            PutTriple(PutLiteral(out.Line(), "vn "), archive::loadStoredTriple(records + i * archive::NORMAL_SIZE)));
      break;
    case Block::ZeroNormals:  // no NORM block located: n lines all the same
      for (std::size_t i = 0; i < n; ++i) out.Commit(EndLine(PutLiteral(out.Line(), "vn 0 0 0")));
      break;
    case Block::Faces:  // "s G+1" when the group changes, then "f a/ta/a b/tb/b c/tc/c"
      for (std::size_t i = 0; i < n; ++i) {
        const archive::GeometryFace face = archive::loadFace(records + i * archive::FACE_RECORD_SIZE);
        const int group = face.smoothingGroup;
        if (group > groups.largest) groups.largest = group;
        char* line = out.Line();
        if (group != groups.previous) {
          line = EndLine(PutDecimal(PutLiteral(line, "s "), static_cast<std::uint64_t>(group) + 1));
          groups.previous = group;
        }
        line = PutLiteral(line, "f ");
        line = PutCorner(line, mesh.vertexBase + static_cast<std::uint32_t>(face.vertex1),
                         mesh.uvBase + static_cast<std::uint32_t>(face.uv1));
        *line++ = ' ';
        line = PutCorner(line, mesh.vertexBase + static_cast<std::uint32_t>(face.vertex2),
                         mesh.uvBase + static_cast<std::uint32_t>(face.uv2));
        *line++ = ' ';
        line = PutCorner(line, mesh.vertexBase + static_cast<std::uint32_t>(face.vertex3),
                         mesh.uvBase + static_cast<std::uint32_t>(face.uv3));
        out.Commit(EndLine(line));
      }
      break;
  }
}

// ---- where the text goes ---------------------------------------------------------

// The export's output in file order: the text, and the progress lines and
// mesh counts between its lines.
class ObjOutput {
 public:
  virtual ~ObjOutput() = default;
  // A progress line of fixed text.
  virtual void Progress(const char* line) = 0;
  // Whole lines of ready text.
  virtual void Text(std::string&& text) = 0;
  // The numbers for the record lines of the mesh that starts.
  virtual void BeginMesh(const MeshNumbers& mesh) = 0;
  // The lines of n records of a block of that mesh (records nullptr for
  // Block::ZeroNormals).
  virtual void Records(Block block, const unsigned char* records, std::size_t n) = 0;
  // The progress line with the largest smoothing group met so far.
  virtual void LargestGroup() = 0;
  virtual void MeshDone(std::size_t done, std::size_t count) = 0;
};

// Formats on the calling thread, as the lines come.
class InlineOutput final : public ObjOutput {
 public:
  InlineOutput(ObjText& text, const ExportEvents& events) : text_(text), events_(events) {}

  void Progress(const char* line) override {
    if (events_.progressLine) events_.progressLine(line);
  }
  void Text(std::string&& text) override { text_.Put(text.data(), text.size()); }
  void BeginMesh(const MeshNumbers& mesh) override {
    mesh_ = mesh;
    groups_.previous = -1;
  }
  void Records(Block block, const unsigned char* records, std::size_t n) override {
    PutRecordLines(block, records, n, mesh_, groups_, text_);
  }
  void LargestGroup() override {
    if (events_.progressLine) events_.progressLine(IntToStr(groups_.largest));
  }
  void MeshDone(std::size_t done, std::size_t count) override {
    if (events_.meshDone) events_.meshDone(done, count);
  }

 private:
  ObjText& text_;
  const ExportEvents& events_;
  MeshNumbers mesh_;
  FaceGroups groups_;  // largest: never reset between meshes
};

// Formats on `threads` threads. Each call becomes a step in a ring; record
// steps are formatted by threads - 1 workers in any order, and the calling
// thread writes the steps in order, waiting for the oldest when the ring is
// full and formatting the next step waiting meanwhile.
class ParallelOutput final : public ObjOutput {
 public:
  ParallelOutput(ObjText& text, const ExportEvents& events, int threads)
      : text_(text),
        events_(events),
        steps_(static_cast<std::size_t>(threads) * OBJ_TASKS_PER_JOB),
        queue_(steps_.size()) {
    try {
      for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    } catch (...) {
      StopWorkers();
      throw;
    }
  }
  ~ParallelOutput() override { StopWorkers(); }
  ParallelOutput(const ParallelOutput&) = delete;
  ParallelOutput& operator=(const ParallelOutput&) = delete;

  void Progress(const char* line) override {
    Step& step = NextStep(Step::Kind::Progress);
    step.progress = line;
    Submit();
  }
  void Text(std::string&& text) override {
    Step& step = NextStep(Step::Kind::Text);
    step.text = std::move(text);
    Submit();
  }
  void BeginMesh(const MeshNumbers& mesh) override {
    mesh_ = mesh;
    previousGroup_ = -1;
  }
  void Records(Block block, const unsigned char* records, std::size_t n) override {
    const std::size_t size = RecordSize(block);
    for (std::size_t first = 0; first < n; first += OBJ_TASK_RECORDS) {
      const std::size_t count = std::min(OBJ_TASK_RECORDS, n - first);
      Step& step = NextStep(Step::Kind::Records);
      step.block = block;
      step.count = count;
      if (records != nullptr) step.records.assign(records + first * size, records + (first + count) * size);
      step.mesh = mesh_;
      step.groups = FaceGroups{previousGroup_, 0};
      if (block == Block::Faces)
        previousGroup_ = archive::loadFace(records + (first + count - 1) * size).smoothingGroup;
      if (!step.lines) step.lines.reset(new char[OBJ_TASK_RECORDS * LINE_ROOM]);
      Submit();
    }
  }
  void LargestGroup() override {
    NextStep(Step::Kind::LargestGroup);
    Submit();
  }
  void MeshDone(std::size_t done, std::size_t count) override {
    Step& step = NextStep(Step::Kind::MeshDone);
    step.done = done;
    step.count = count;
    Submit();
  }

  // Writes every step still in the ring, in order.
  void Finish() {
    while (written_ < submitted_) WriteOldest();
  }
  // Whether writing a step failed: its exception is the export's outcome.
  bool WriteFailed() const { return writeFailed_; }

 private:
  // Apart, so that the workers writing neighbouring steps do not share
  // cache lines.
  struct alignas(64) Step {
    enum class Kind { Progress, Text, Records, LargestGroup, MeshDone } kind = Kind::Text;
    const char* progress = nullptr;
    std::string text;
    std::size_t done = 0, count = 0;
    // Kind::Records: the records to format, and the worker's results.
    Block block = Block::Vertices;
    std::vector<unsigned char> records;
    MeshNumbers mesh;
    FaceGroups groups;
    std::unique_ptr<char[]> lines;  // room for OBJ_TASK_RECORDS lines
    std::size_t linesSize = 0;
    std::exception_ptr fault;
    bool formatted = false;  // under mutex_
  };

  // The free step after the last one submitted, once the ring has room.
  Step& NextStep(Step::Kind kind) {
    if (submitted_ - written_ == steps_.size()) WriteOldest();
    Step& step = steps_[submitted_ % steps_.size()];
    step.kind = kind;
    return step;
  }

  void Submit() {
    Step& step = steps_[submitted_ % steps_.size()];
    const bool work = step.kind == Step::Kind::Records;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      step.formatted = !work;
      if (work) queue_[queued_++ % queue_.size()] = &step;
    }
    ++submitted_;
    if (work) wake_.notify_one();
  }

  void WriteOldest() {
    Step& step = steps_[written_ % steps_.size()];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!step.formatted) {
        if (taken_ < queued_) {
          Step& next = *queue_[taken_++ % queue_.size()];
          lock.unlock();
          Format(next);
          lock.lock();
          next.formatted = true;
        } else {
          formatted_.wait(lock);
        }
      }
    }
    try {
      Write(step);
    } catch (...) {
      writeFailed_ = true;
      throw;
    }
    ++written_;
  }

  void Write(Step& step) {
    switch (step.kind) {
      case Step::Kind::Progress:
        if (events_.progressLine) events_.progressLine(step.progress);
        break;
      case Step::Kind::Text: text_.Put(step.text.data(), step.text.size()); break;
      case Step::Kind::Records:
        text_.Put(step.lines.get(), step.linesSize);
        if (step.fault) std::rethrow_exception(step.fault);
        largestGroup_ = std::max(largestGroup_, step.groups.largest);
        break;
      case Step::Kind::LargestGroup:
        if (events_.progressLine) events_.progressLine(IntToStr(largestGroup_));
        break;
      case Step::Kind::MeshDone:
        if (events_.meshDone) events_.meshDone(step.done, step.count);
        break;
    }
  }

  // The lines of a record step, or the fault that stopped them.
  static void Format(Step& step) {
    TaskText lines(step.lines.get());
    step.fault = nullptr;
    try {
      PutRecordLines(step.block, step.records.data(), step.count, step.mesh, step.groups, lines);
    } catch (...) {
      step.fault = std::current_exception();
    }
    step.linesSize = lines.Size();
  }

  // A worker: takes the record steps in order and formats them.
  void Work() {
    for (;;) {
      Step* step = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || taken_ < queued_; });
        if (stopping_) return;
        step = queue_[taken_++ % queue_.size()];
      }
      Format(*step);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        step->formatted = true;
      }
      formatted_.notify_one();
    }
  }

  void StopWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  ObjText& text_;
  const ExportEvents& events_;
  std::vector<Step> steps_;  // the ring: step s in steps_[s % size]
  // The calling thread's state: the mesh being cut into steps, the steps
  // submitted and written.
  MeshNumbers mesh_;
  int previousGroup_ = -1;
  int largestGroup_ = 0;  // of the steps written; never reset between meshes
  bool writeFailed_ = false;
  std::uint64_t submitted_ = 0, written_ = 0;
  // Under mutex_: the record steps in file order, queued and taken to be formatted.
  std::mutex mutex_;
  std::condition_variable wake_, formatted_;
  std::vector<Step*> queue_;
  std::uint64_t queued_ = 0, taken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;  // last: started after everything they use
};

// ---- the meshes ------------------------------------------------------------------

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

  std::string Line(std::uint64_t count, const std::string& what) const {
    char number[DECIMAL_ROOM];
    const std::string_view digits(number, static_cast<std::size_t>(PutDecimal(number, count) - number));
    std::string line = start;
    line.append(digits).append(what).append("\r\n");
    return line;
  }
};

// "o NAME" or "g NAME": a name is any number of bytes.
std::string NameLine(const char (&keyword)[3], const std::string& name) {
  std::string line(keyword, 2);
  line.append(name).append("\r\n");
  return line;
}

// Everything that lives for one run, on the calling thread.
struct ExportRun {
  // One piece of a block at a time (archive::readRecordPieces): the blocks
  // are streamed into the text, so memory does not grow with a mesh.
  std::vector<unsigned char> scratch;
  std::int64_t vertexBase = 1;
  std::int64_t uvBase = 1;
  ExportSummary summary;
  CommentTexts comments;

  explicit ExportRun(bool utf8Names) : comments(utf8Names) {}
};

void ReportBlocks(const archive::GeometryLayout& layout, ObjOutput& output) {
  namespace gbk = meshpull_text;
  output.Progress(gbk::PROGRESS_VERTICES);
  output.Progress(gbk::PROGRESS_FACES);
  output.Progress(gbk::PROGRESS_UVS);
  if (layout.hasTmap) output.Progress(gbk::PROGRESS_TMAP);
  if (layout.normalProbe == 1) output.Progress(gbk::PROGRESS_NORMALS_1);
  if (layout.normalProbe == 2) output.Progress(gbk::PROGRESS_NORMALS_2);
}

// The lines of a block's count records at pos; false when the block comes
// short: only a file that became shorter since its layout was taken does
// that, and the text so far is incomplete.
bool PutBlock(File& archiveFile, Block block, std::int64_t pos, std::uint64_t count, ExportRun& run,
              ObjOutput& output) {
  return archive::readRecordPieces(
      archiveFile, pos, count, RecordSize(block), run.scratch,
      [&](const unsigned char* records, std::size_t n) { output.Records(block, records, n); });
}

void ExportMesh(File& archiveFile, const MeshEntry& mesh, bool correct, ObjOptions options, ExportRun& run,
                ObjOutput& output) {
  const archive::GeometryLayout layout = archive::locateGeometry(archiveFile, mesh.geometryOffset);
  const auto unreadable = [&] { throw EDataError(Format(model_msg::kMeshUnreadable, mesh.name)); };
  if (!layout.readable) unreadable();
  ReportBlocks(layout, output);
  output.BeginMesh(MeshNumbers{correct, mesh.offsetX, mesh.offsetY, mesh.offsetZ,
                               static_cast<std::uint64_t>(run.vertexBase), static_cast<std::uint64_t>(run.uvBase)});

  const std::string name = ObjMeshName(mesh.name, options.utf8Names);
  const CommentTexts& comments = run.comments;
  // The object starts where the mesh does, as modelling programs write it.
  if (options.objects) output.Text(NameLine("o ", name));
  if (!PutBlock(archiveFile, Block::Vertices, layout.vertexStart, layout.vertexCount, run, output)) unreadable();
  output.Text(comments.Line(layout.vertexCount, comments.vertices));
  if (!PutBlock(archiveFile, Block::Uvs, layout.uvStart, layout.uvCount, run, output)) unreadable();
  output.Text(comments.Line(layout.uvCount, comments.uvs));
  // Without a located NORM block every vertex still gets a normal line, so
  // that normal numbers stay equal to vertex numbers in later meshes.
  if (layout.normalProbe == 0) {
    output.Records(Block::ZeroNormals, nullptr, layout.vertexCount);
  } else if (!PutBlock(archiveFile, Block::Normals, layout.normalStart, layout.vertexCount, run, output)) {
    unreadable();
  }
  output.Text(comments.Line(layout.vertexCount, comments.normals));
  output.Text(NameLine("g ", name));
  if (!PutBlock(archiveFile, Block::Faces, layout.faceStart, layout.faceCount, run, output)) unreadable();

  output.LargestGroup();
  run.vertexBase += static_cast<std::int64_t>(layout.vertexCount);
  run.uvBase += static_cast<std::int64_t>(layout.uvCount);
  output.Text("g\r\n");

  run.summary.meshes += 1;
  run.summary.vertices += static_cast<std::int64_t>(layout.vertexCount);
  run.summary.uvs += static_cast<std::int64_t>(layout.uvCount);
  run.summary.faces += static_cast<std::int64_t>(layout.faceCount);
}

ExportSummary ExportMeshes(File& archiveFile, std::span<const MeshEntry> meshes, bool correct, ObjOptions options,
                           ObjOutput& output) {
  ExportRun run(options.utf8Names);
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    ExportMesh(archiveFile, meshes[i], correct, options, run, output);
    output.MeshDone(i + 1, meshes.size());
  }
  return run.summary;
}

}  // namespace

int MachineJobs() {
  const unsigned threads = std::thread::hardware_concurrency();
  return threads == 0 ? 1 : static_cast<int>(std::min<unsigned>(threads, OBJ_MAX_JOBS));
}

ExportSummary WriteObj(File& archiveFile, std::span<const MeshEntry> meshes, bool correct, const ObjSink& sink,
                       const ExportEvents& events, ObjOptions options) {
  ObjText text(sink);
  ExportSummary summary;
  if (options.jobs <= 1) {
    InlineOutput output(text, events);
    summary = ExportMeshes(archiveFile, meshes, correct, options, output);
  } else {
    ParallelOutput output(text, events, std::min(options.jobs, OBJ_MAX_JOBS));
    // A read that fails (or comes short) is the outcome only when nothing
    // before it in the file fails: it is thrown after the steps before it
    // are written.
    std::exception_ptr readFault;
    try {
      summary = ExportMeshes(archiveFile, meshes, correct, options, output);
    } catch (...) {
      if (output.WriteFailed()) throw;
      readFault = std::current_exception();
    }
    output.Finish();
    if (readFault) std::rethrow_exception(readFault);
  }
  text.Flush();
  summary.bytes = text.Written();
  return summary;
}

ExportSummary ExportObjToFile(const std::string& archivePath, std::span<const MeshEntry> meshes, bool correct,
                              const std::string& outputPath, const ExportEvents& events, ObjOptions options) {
  // The text would replace the archive it is read from.
  if (OutputReplaces(outputPath, archivePath))
    throw EDataError(Format(meshpull_msg::kOutputIsArchive, NativeToGbk(outputPath)));
  if (meshes.empty()) return ExportSummary{};
  File source = archive::openArchive(archivePath, File::Mode::Read);
  AtomicFileWriter output(outputPath);
  ExportSummary summary = WriteObj(
      source, meshes, correct, [&](const char* data, std::size_t size) { output.Write(data, size); }, events, options);
  output.Commit();
  summary.writtenDirectly = output.Direct();
  return summary;
}
