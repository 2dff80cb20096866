// meshtool: the programs' operations without a window, for batch work and
// scripts. Texts are printed as UTF-8 and numbers with '.' whatever the locale.
// The lines and messages that the programs' code makes are GBK, as in the
// windows: they are converted here, as they are printed, and a text from the
// command line that goes into them is converted from UTF-8 as it is taken
// (paths stay native).
//
// Every command prints its data on standard output, and its summaries,
// warnings, progress and messages on standard error. Exit status: 0 done, 1
// a file or data failure (message on stderr), 2 bad usage.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archive/chunk_stream.h"
#include "batch/archive_batch.h"
#include "gltf/export_gltf.h"
#include "gltf/messages.h"
#include "gltf/swap_gltf.h"
#include "meshpose/placement.h"
#include "meshpull/export_obj.h"
#include "meshpull/layout_lines.h"
#include "meshpull/listing.h"
#include "meshpull/messages.h"
#include "model/mesh_list.h"
#include "meshswap/mesh_swap.h"
#include "meshswap/messages.h"
#include "meshswap/rewrite.h"
#include "meshtool/batch.h"
#include "meshtool/console.h"
#include "platform/png.h"
#include "preview/archive_meshes.h"
#include "preview/sheet.h"
#include "render/render.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/number_text.h"
#include "platform/text_codec.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// An output file named so means standard output.
constexpr std::string_view STANDARD_OUTPUT = "-";

// meshtool's own messages, formats for Format; the rest come from the
// programs' code that it runs.
constexpr const char* kCannotWriteStandardOutput = "Cannot write standard output (%s)";
// A chunk walk that ends in a chunk (or a piece of a header) running past
// the end of the file: chunk number, header offset, path.
constexpr const char* kWarnNotArchive =
    "warning: chunk %d at offset %d runs past the end of the file: %s may not be a model archive";
// The swap's summary: triangles, texture coordinates, groups or objects of
// the OBJ file, later meshes; then a line for each thing changed on the way.
constexpr const char* kSwapSummary =
    "first mesh: %d triangles, %d texture coordinates, from %d group(s)/object(s) of the OBJ file; %d later "
    "mesh(es) set to zero";
constexpr const char* kSwapCopy = "no geometry chunk: %s is a copy of %s";
constexpr const char* kSwapDirect = "; written directly to %s";
constexpr const char* kSwapPolygons = "%d polygon(s) cut into triangles";
constexpr const char* kSwapNotSimple =
    "%d polygon(s) cut into triangles, %d of them not simple (edges that cross or touch, or a corner repeated): "
    "check how they look";
constexpr const char* kSwapIgnored =
    "%d line, point or curve element(s) passed over: an archive mesh holds only triangles";
constexpr const char* kSwapWrapped =
    "%d smoothing group(s) outside 0 to 255 kept only their low 8 bits (the archive holds a group in a byte)";
constexpr const char* kSwapNormals = "%d triangle(s) got the normal of their plane: the OBJ file names none for them";
constexpr const char* kSwapZeroNormals =
    "%d corner(s) with a zero normal ('vn 0 0 0', no direction) got the normal of their triangle";
constexpr const char* kSwapOwnNormals =
    "the OBJ file's normals were not compared with the archive's: Wings 3D writes normals it computes, not those "
    "it read; triangles that stand as before keep the archive's";
// An OBJ file without faces: the output, then (with later meshes) kCollapsed.
constexpr const char* kWarnNoFaces = "warning: the OBJ file has no faces: the first mesh of %s is now empty";
constexpr const char* kWarnNoFacesNoVertices =
    "warning: the OBJ file has no faces and no vertices (is it an OBJ file?): the first mesh of %s is now empty";
constexpr const char* kCollapsed = ", and the %d later mesh(es) collapsed to the origin";
// Mesh by mesh: a line per mesh named (number, name, then what happened),
// then how many were copied as they were.
constexpr const char* kMeshRebuilt = "mesh %d '%s': %d triangles, %d texture coordinates, from %s of the OBJ file";
constexpr const char* kMeshUnchanged = "mesh %d '%s': unchanged in the OBJ file (line %d), copied as it was";
constexpr const char* kMeshesCopied = "%d of %d mesh(es) copied byte for byte";
// By name, what differs: a rebuilt mesh's line ends with it.
constexpr const char* kMeshChanges = " (rebuilt: %s)";
// --dry-run: the same lines, as what would be done.
constexpr const char* kDryRebuilt =
    "mesh %d '%s': would be rebuilt from %s of the OBJ file, %d triangles, %d texture coordinates";
constexpr const char* kDryUnchanged = "mesh %d '%s': unchanged in the OBJ file (line %d), would be copied as it was";
constexpr const char* kDryCopied = "dry run, nothing written: %d of %d mesh(es) would be copied byte for byte";
constexpr const char* kWarnMeshEmpty = "warning: mesh %d '%s' has no triangles in the OBJ file: it is now empty";
// Pictures: what was drawn, then where the picture went.
constexpr const char* kRenderedMesh = "mesh %d '%s': %d of %d triangles drawn";
constexpr const char* kRenderedAll = "%d mesh(es): %d of %d triangles drawn";
constexpr const char* kRenderedSheet = "%d mesh(es) in a sheet of %d x %d cells";
constexpr const char* kRenderedPicture = "; a %d x %d picture, %d bytes written %s";
constexpr const char* kWarnNotFinite =
    "warning: mesh %d '%s' has %d triangle(s) with coordinates that are not finite numbers (NaN or infinite): not drawn";
constexpr const char* kWarnBadIndex = "warning: mesh %d '%s' has %d triangle(s) naming a vertex it does not have: not drawn";
constexpr const char* kWarnUnreadable = "warning: mesh %d: %s: not drawn";
constexpr const char* kSheetTooLarge =
    "a sheet of %d cells of %d x %d pixels would be %d x %d pixels, more than %d a side: give a smaller --size";

// ---- arguments ------------------------------------------------------------

// A command's arguments: its operands in order, and the options it knows
// that were given.
struct Arguments {
  std::vector<std::string> operands;
  std::vector<std::string> options;
  // The values of options that take one, in the order of `options`'s
  // entries ("" for an option without one).
  std::vector<std::string> values;

  bool Has(std::string_view option) const {
    for (const std::string& o : options)
      if (o == option) return true;
    return false;
  }
  // The value given to an option that takes one (the last, when it was given
  // more than once), or nullptr.
  const std::string* Value(std::string_view option) const {
    const std::string* value = nullptr;
    for (std::size_t i = 0; i < options.size(); ++i)
      if (options[i] == option) value = &values[i];
    return value;
  }
};

struct UsageError {
  std::string message;
};

struct Command {
  const char* name;
  const char* usage;  // the arguments after the name
  const char* help;   // what it does, lines that end in '\n'
  // The options it takes besides -h and --help; "--mesh N" takes a value,
  // the argument after it. A command without any takes every other argument
  // as an operand, a negative number among them.
  std::vector<std::string_view> options;
  // How many operands it takes, from minOperands to maxOperands, and how a
  // usage error names them ("takes ARCHIVE and INDEX").
  std::size_t minOperands, maxOperands;
  const char* operands;
  int (*run)(const Arguments&);
};

const Command* FindCommand(std::string_view name);

bool IsHelpOption(std::string_view arg) { return arg == "-h" || arg == "--help"; }

// Splits the arguments after the command's name. "--" ends the options;
// "-" alone is an operand (standard output, where an output is named).
Arguments ParseArguments(const Command& command, const std::vector<std::string>& args) {
  Arguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && IsHelpOption(arg)) {
      parsed.options.push_back(arg);
      parsed.values.emplace_back();
    } else if (!optionsEnded && !command.options.empty() && arg.size() > 1 && arg[0] == '-') {
      const std::string_view* known = nullptr;
      for (const std::string_view& option : command.options)
        if (option.substr(0, option.find(' ')) == arg) known = &option;
      if (known == nullptr) throw UsageError{std::string(command.name) + " does not know the option '" + arg + "'"};
      parsed.options.push_back(arg);
      parsed.values.emplace_back();
      if (known->find(' ') == std::string_view::npos) continue;
      if (i + 1 == args.size()) throw UsageError{"'" + arg + "' takes a value: " + std::string(*known)};
      parsed.values.back() = args[++i];
    } else {
      parsed.operands.push_back(arg);
    }
  }
  return parsed;
}

// A mesh number as inspect, place and swap --mesh take it: a whole number from 0.
std::size_t MeshIndex(const std::string& text, const char* what = "INDEX") {
  std::int32_t index = -1;
  if (!TryStrToInt(text, index) || index < 0) throw UsageError{std::string(what) + " must be a mesh number from 0"};
  return static_cast<std::size_t>(index);
}

// The threads that --jobs N asks for: a whole number from 1; the machine's
// hardware threads when it is not given.
int Jobs(const Arguments& args) {
  const std::string* text = args.Value("--jobs");
  if (text == nullptr) return MachineJobs();
  std::int32_t jobs = 0;
  if (!TryStrToInt(*text, jobs) || jobs < 1) throw UsageError{"--jobs must be a whole number from 1"};
  return jobs;
}

// ---- printing ---------------------------------------------------------------

// One line of data on standard output. A failed write shows in the stream's
// error state, which main checks at the end.
void PrintLine(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputc('\n', stdout);
}

// A line on standard error: a summary as it stands, a warning or message
// after "meshtool: ". Control bytes in it (from a name or a path) are
// escaped. Nothing depends on it being printed: a written file stays
// written.
void Summary(std::string_view gbk) {
  const std::string line = GbkToUtf8(EscapeControlBytes(gbk, false)) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}
void Report(std::string_view gbk) { Summary("meshtool: " + std::string(gbk)); }

// A name as a listing prints it: one name is always one field of one line.
std::string ListedName(std::string_view gbk) { return EscapeControlBytes(gbk, true); }

// Warns when the chunk walk of the archive ends in a chunk that runs past
// the end of the file (or in a piece too short for a chunk header): such a
// file is probably no model archive, though every command still reads it.
void WarnIfNotArchive(File& file, const std::string& path) {
  std::int64_t walkEnd = 0;
  archive::ChunkVisit last;
  const std::int32_t chunks = archive::walkChunks(file, [&](const archive::ChunkVisit& visit) {
    last = visit;
    walkEnd = visit.bodyEnd();
  });
  if (chunks > 0 && last.runsPastEnd()) {
    Report(Format(kWarnNotArchive, last.chunkNumber, last.headerOffset, NativeToGbk(path)));
  } else if (walkEnd < file.Size()) {
    Report(Format(kWarnNotArchive, chunks + 1, walkEnd, NativeToGbk(path)));
  }
}

// Opens the archive as the programs do, and warns when it may be none.
File OpenArchive(const std::string& path, File::Mode mode) {
  File file = archive::openArchive(path, mode);
  WarnIfNotArchive(file, path);
  return file;
}

// ---- commands ---------------------------------------------------------------

int Chunks(const Arguments& args) {
  File file = OpenArchive(args.operands[0], File::Mode::Read);
  archive::walkChunks(file, [](const archive::ChunkVisit& visit) { PrintLine(GbkToUtf8(ChunkListingLine(visit))); });
  return EXIT_DONE;
}

int Meshes(const Arguments& args) {
  File file = OpenArchive(args.operands[0], File::Mode::Read);
  const MeshScan scan = ScanArchive(file);
  for (std::size_t i = 0; i < scan.meshes.size(); ++i) {
    MeshEntry mesh = scan.meshes[i];
    mesh.name = ListedName(mesh.name);
    PrintLine(GbkToUtf8(MeshTableLine(i, mesh)));
  }
  return EXIT_DONE;
}

int Inspect(const Arguments& args) {
  const std::size_t index = MeshIndex(args.operands[1]);
  File file = OpenArchive(args.operands[0], File::Mode::Read);
  const MeshScan scan = ScanArchive(file);
  CheckMeshNumber(static_cast<std::int64_t>(index), scan.meshes.size(), args.operands[0]);
  for (const std::string& line : InspectGeometry(file, scan.meshes[index].geometryOffset)) PrintLine(GbkToUtf8(line));
  return EXIT_DONE;
}

// A bar on standard error for an export that takes more than a moment, drawn
// only when standard error is a terminal.
class ProgressBar {
 public:
  static constexpr auto DELAY = std::chrono::milliseconds(500);
  static constexpr int WIDTH = 30;

  ProgressBar() : enabled_(StandardErrorRedraws()), start_(std::chrono::steady_clock::now()) {}
  ~ProgressBar() { Clear(); }

  void Update(std::size_t done, std::size_t count) {
    if (!enabled_ || count == 0) return;
    if (!shown_ && std::chrono::steady_clock::now() - start_ < DELAY) return;
    shown_ = true;
    char bar[WIDTH + 1];
    const std::size_t filled = done * WIDTH / count;
    for (std::size_t i = 0; i < WIDTH; ++i) bar[i] = i < filled ? '#' : '.';
    bar[WIDTH] = '\0';
    std::fprintf(stderr, "\r[%s] %zu/%zu meshes", bar, done, count);
    std::fflush(stderr);
  }

  void Clear() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

// ---- batches ------------------------------------------------------------------

constexpr const char* kObjOnlyOptions =
    "--correct, --objects and --utf8-names go with OBJ: glTF keeps each offset as its node's translation";


// Whether the file at path is a model archive by its chunk walk.
bool IsArchiveFile(const std::string& path) {
  File file = File::OpenWithoutWaiting(path, File::Mode::Read);
  return file.IsOpen() && file.IsRegular() && archive::walkFitsFile(file);
}

// Whether the export's operands are a batch: with -o, with one operand or
// more than two, with a folder first, or with another archive second (which
// the single export would otherwise replace by OBJ text; the archive itself
// is refused as its own output there).
bool IsBatchExport(const Arguments& args) {
  const std::vector<std::string>& operands = args.operands;
  return args.Value("-o") != nullptr || operands.size() != 2 || IsFolder(operands[0]) ||
         (IsArchiveFile(operands[1]) && !SameFile(operands[0], operands[1]));
}

batch::BatchRequest BatchRequestOf(const Arguments& args, std::string_view extension) {
  batch::BatchRequest request;
  request.inputs = args.operands;
  if (const std::string* folder = args.Value("-o")) request.outputFolder = *folder;
  request.recursive = args.Has("--recursive");
  request.force = args.Has("--force");
  request.extension = extension;
  request.jobs = static_cast<unsigned>(Jobs(args));
  return request;
}

// The options of a batch given to a command of one archive.
void RefuseBatchOptions(const Arguments& args) {
  for (const char* option : {"--recursive", "--force"})
    if (args.Has(option)) throw UsageError{std::string(option) + " goes with a batch: -o DIR, a FOLDER, or many archives"};
}

// The OBJ export of each file, or with --format the glTF one (.gltf writes a
// .bin beside each).
int BatchExport(const Arguments& args) {
  const std::string* name = args.Value("--format");
  const batch::ExportFormat* format = batch::FindExportFormat(name == nullptr ? "obj" : *name);
  if (format == nullptr) throw UsageError{Format(gltf_msg::kUnknownFormat, *name)};
  const bool correct = args.Has("--correct");
  // Each file on one thread: the batch runs the files side by side.
  const ObjOptions options{args.Has("--objects"), args.Has("--utf8-names"), 1};
  if (format->name != "obj" && (correct || options.objects || options.utf8Names)) throw UsageError{kObjOnlyOptions};
  return RunBatchCommand(BatchRequestOf(args, format->extension), batch::ExportOperation(*format, correct, options));
}

enum class ExportFormat { Obj, Gltf, Glb };

// --format, or else the output's extension (.glb, .gltf; any other is OBJ).
ExportFormat ExportFormatOf(const Arguments& args, const std::string& outputPath) {
  if (const std::string* format = args.Value("--format")) {
    if (*format == "obj") return ExportFormat::Obj;
    if (*format == "gltf") return ExportFormat::Gltf;
    if (*format == "glb") return ExportFormat::Glb;
    throw UsageError{Format(gltf_msg::kUnknownFormat, *format)};
  }
  if (!gltf::IsGltfPath(outputPath)) return ExportFormat::Obj;
  return outputPath.back() == 'b' || outputPath.back() == 'B' ? ExportFormat::Glb : ExportFormat::Gltf;
}

int Export(const Arguments& args) {
  if (IsBatchExport(args)) return BatchExport(args);
  RefuseBatchOptions(args);
  const std::string& archivePath = args.operands[0];
  const std::string& outputPath = args.operands[1];
  const bool correct = args.Has("--correct");
  const ObjOptions options{args.Has("--objects"), args.Has("--utf8-names"), Jobs(args)};
  const ExportFormat format = ExportFormatOf(args, outputPath);
  if (format != ExportFormat::Obj) {
    if (correct || options.objects || options.utf8Names) throw UsageError{kObjOnlyOptions};
    if (outputPath == STANDARD_OUTPUT) throw UsageError{"glTF is written to a file, not to '-'"};
    File file = OpenArchive(archivePath, File::Mode::Read);
    const MeshScan scan = ScanArchive(file);
    file.Close();
    const ExportSummary summary =
        gltf::ExportGltfToFile(archivePath, scan.meshes, outputPath,
                               format == ExportFormat::Glb ? gltf::Container::Binary : gltf::Container::Text);
    if (summary.meshes == 0) {
      std::fprintf(stderr, "0 meshes, 0 vertices, 0 faces, 0 bytes: nothing written\n");
      return EXIT_DONE;
    }
    std::fprintf(stderr, "%lld meshes, %lld vertices, %lld faces, %lld bytes written %s%s\n",
                 static_cast<long long>(summary.meshes), static_cast<long long>(summary.vertices),
                 static_cast<long long>(summary.faces), static_cast<long long>(summary.bytes),
                 summary.writtenDirectly ? "directly to " : "to ", NativeToUtf8(outputPath).c_str());
    return EXIT_DONE;
  }
  // Standard output that the shell sent into the archive (1<>A.dat).
  if (outputPath == "-" && OutputReplaces(File::AdoptStream(StandardOutputHandle()), archivePath))
    throw EDataError(Format(meshpull_msg::kOutputIsArchive, "standard output"));
  File file = OpenArchive(archivePath, File::Mode::Read);
  const MeshScan scan = ScanArchive(file);

  ProgressBar bar;
  ExportEvents events;
  events.meshDone = [&](std::size_t done, std::size_t count) { bar.Update(done, count); };
  ExportSummary summary;
  std::string where;
  if (outputPath == STANDARD_OUTPUT) {
    summary = WriteObj(file, scan.meshes, correct, [](const char* data, std::size_t size) {
      if (std::fwrite(data, 1, size, stdout) != size)
        throw EFileError(Format(kCannotWriteStandardOutput, std::strerror(StandardOutputError())));
    }, events, options);
    // The summary says "written": only once every byte has left the buffer.
    if (std::fflush(stdout) != 0)
      throw EFileError(Format(kCannotWriteStandardOutput, std::strerror(StandardOutputError())));
    where = "to standard output";
  } else {
    file.Close();
    summary = ExportObjToFile(archivePath, scan.meshes, correct, outputPath, events, options);
    where = (summary.writtenDirectly ? "directly to " : "to ") + NativeToUtf8(outputPath);
  }
  bar.Clear();
  if (summary.meshes == 0) {
    std::fprintf(stderr, "0 meshes, 0 vertices, 0 faces, 0 bytes: nothing written\n");
  } else {
    // where is UTF-8 already: Format passes its bytes on as they are.
    const std::string line = Format(batch::batch_msg::kExported, summary.meshes, summary.vertices, summary.faces,
                                    summary.bytes, where) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return EXIT_DONE;
}

int Placements(const Arguments& args) {
  OpenArchive(args.operands[0], File::Mode::Read).Close();
  PlacementTable table;
  // Listing only reads, so a read-only archive can be listed too.
  OpenPlacementArchive(args.operands[0], table, File::Mode::Read);
  for (std::size_t i = 0; i < table.records.size(); ++i) {
    PlacementRecord record = table.records[i];
    record.name = ListedName(record.name);
    PrintLine(GbkToUtf8(PlacementLine(i, record)));
  }
  return EXIT_DONE;
}

int Place(const Arguments& args) {
  const std::string& path = args.operands[0];
  const std::size_t index = MeshIndex(args.operands[1]);
  // The texts go into messages, which are GBK like the window's boxes.
  PlacementTexts texts;
  for (std::size_t j = 0; j < PLACEMENT_VALUE_COUNT; ++j) texts[j] = Utf8ToGbk(args.operands[2 + j]);
  OpenArchive(path, File::Mode::Read).Close();
  // Opened for writing, scanned, converted as leaving the boxes does, and
  // written back as "修改" does: nothing is written before all of it worked.
  PlacementTable table;
  OpenPlacementArchive(path, table);
  CheckMeshNumber(static_cast<std::int64_t>(index), table.records.size(), path);
  CommitEdits(texts, '.', table.records[index]);
  WriteBackPlacements(table);
  return EXIT_DONE;
}

// What the OBJ reader changed on the way, a line where something did.
void ReportReadCounts(const ObjReadCounts& counts) {
  if (counts.notSimple > 0) Summary(Format(kSwapNotSimple, counts.polygons, counts.notSimple));
  else if (counts.polygons > 0) Summary(Format(kSwapPolygons, counts.polygons));
  if (counts.ignoredElements > 0) Summary(Format(kSwapIgnored, counts.ignoredElements));
  if (counts.wrappedGroups > 0) Summary(Format(kSwapWrapped, counts.wrappedGroups));
  if (counts.computedNormals > 0) Summary(Format(kSwapNormals, counts.computedNormals));
  if (counts.zeroNormals > 0) Summary(Format(kSwapZeroNormals, counts.zeroNormals));
}

// `direct`: the output was a device, FIFO or standard output, written in one
// stream without a temporary file.
void ReportSwap(const std::vector<std::string>& paths, const ObjTables& tables, std::int32_t geometryChunks,
                bool direct) {
  const std::string source = NativeToGbk(paths[0]);
  const std::string output = paths[2] == STANDARD_OUTPUT ? std::string("standard output") : NativeToGbk(paths[2]);
  const std::string written = direct ? Format(kSwapDirect, output) : std::string();
  if (geometryChunks == 0) {
    Summary(Format(kSwapCopy, output, source) + written);
    return;
  }
  const ObjReadCounts& counts = tables.counts;
  const std::int32_t later = geometryChunks - 1;
  Summary(Format(kSwapSummary, tables.objFaceCount(), tables.objUvCount(), counts.parts, later) + written);
  ReportReadCounts(counts);
  if (tables.objFaceCount() == 0) {
    std::string warning = Format(tables.objVertexCount() == 0 ? kWarnNoFacesNoVertices : kWarnNoFaces, output);
    if (later > 0) warning += Format(kCollapsed, later);
    Report(warning);
  }
}

// Mesh by mesh: a line per mesh named, the count of meshes copied as they
// were, what the reader changed, and a warning for a mesh left empty.
void ReportMeshSwap(const MeshSwapReport& report, const ObjTables& tables, std::size_t meshCount, bool dryRun) {
  std::size_t rebuilt = 0;
  for (const SwappedMesh& mesh : report.meshes) {
    const std::string name = ListedName(mesh.name);
    if (mesh.unchanged) {
      Summary(Format(dryRun ? kDryUnchanged : kMeshUnchanged, mesh.mesh, name, mesh.line));
      continue;
    }
    ++rebuilt;
    const std::string from = mesh.line == 0 ? std::string("the whole model") : Format("line %d", mesh.line);
    std::string line = dryRun ? Format(kDryRebuilt, mesh.mesh, name, from, mesh.faces, mesh.uvs)
                              : Format(kMeshRebuilt, mesh.mesh, name, mesh.faces, mesh.uvs, from);
    if (!mesh.changes.empty()) line += Format(kMeshChanges, mesh.changes);
    Summary(line);
  }
  Summary(Format(dryRun ? kDryCopied : kMeshesCopied, meshCount - rebuilt, meshCount));
  if (!report.normalsCompared) Summary(kSwapOwnNormals);
  ReportReadCounts(tables.counts);
  for (const SwappedMesh& mesh : report.meshes)
    if (!mesh.unchanged && mesh.faces == 0) Report(Format(kWarnMeshEmpty, mesh.mesh, ListedName(mesh.name)));
}

// A glTF model: mesh by mesh only, by name or into mesh N.
int SwapGltf(const Arguments& args, const MeshSwapRequest& objRequest) {
  const std::vector<std::string>& paths = args.operands;
  if (!objRequest.byName && args.Value("--mesh") == nullptr)
    throw UsageError{"a glTF MODEL goes back with --by-name or --mesh N"};
  if (objRequest.correct) throw UsageError{"--correct goes with OBJ: a glTF node keeps its offset as its translation"};
  if (paths[2] == STANDARD_OUTPUT) throw UsageError{"--mesh N and --by-name need an OUTPUT file, not '-'"};
  gltf::GltfSwapRequest request;
  request.byName = objRequest.byName;
  request.meshNumber = objRequest.meshNumber;
  request.dryRun = objRequest.dryRun;
  request.placements = args.Has("--placements");
  const gltf::GltfSwapReport report = gltf::RunGltfSwap(paths[0], paths[1], paths[2], request);
  for (const std::string& line : gltf::GltfSwapLines(report, request.dryRun)) Summary(line);
  return EXIT_DONE;
}

int Swap(const Arguments& args) {
  const std::vector<std::string>& paths = args.operands;
  const std::string* meshNumber = args.Value("--mesh");
  MeshSwapRequest request;
  request.byName = args.Has("--by-name");
  request.correct = args.Has("--correct");
  request.dryRun = args.Has("--dry-run");
  if (meshNumber != nullptr && request.byName) throw UsageError{"--mesh N and --by-name exclude each other"};
  if (meshNumber == nullptr && !request.byName && request.correct)
    throw UsageError{"--correct goes with --mesh N or --by-name"};
  if (meshNumber == nullptr && !request.byName && request.dryRun)
    throw UsageError{"--dry-run goes with --mesh N or --by-name"};
  if (meshNumber != nullptr) request.meshNumber = static_cast<std::int32_t>(MeshIndex(*meshNumber, "N"));
  const bool meshByMesh = meshNumber != nullptr || request.byName;
  if (gltf::IsGltfPath(paths[1])) return SwapGltf(args, request);
  if (args.Has("--placements")) throw UsageError{"--placements goes with a glTF MODEL (.glb or .gltf)"};
  ObjTables tables;
  std::int32_t geometryChunks = 0;
  const bool toStandardOutput = paths[2] == STANDARD_OUTPUT;
  // The mesh-by-mesh run writes through a file of its own; a pipe gets the
  // plain replace only.
  if (toStandardOutput && meshByMesh) throw UsageError{"--mesh N and --by-name need an OUTPUT file, not '-'"};
  bool direct = toStandardOutput;
  MeshSwapReport report;
  try {
    if (meshByMesh)
      report = RunMeshSwap(paths[0], paths[1], paths[2], tables, request);
    else if (toStandardOutput)
      geometryChunks = RunReplaceIntoStream(paths[0], paths[1], File::AdoptStream(StandardOutputHandle()),
                                            "standard output", tables);
    else
      geometryChunks = RunReplace(paths[0], paths[1], paths[2], tables, &direct);
  } catch (const EDataError&) {
    throw;  // its message says where and what to do
  } catch (const Exception& e) {
    // A number or token refused inside the OBJ file: say which line, what
    // that means and what to do.
    if (tables.lineNumber == 0) throw;
    if (tables.refusalAdvice.empty()) throw Exception(Format(meshswap_msg::kObjLine, tables.lineNumber, e.Message()));
    throw Exception(Format(meshswap_msg::kObjLineAdvised, tables.lineNumber, e.Message(), tables.refusalAdvice));
  }
  if (meshByMesh) ReportMeshSwap(report, tables, report.meshCount, request.dryRun);
  else ReportSwap(paths, tables, geometryChunks, direct);
  return EXIT_DONE;
}


// ---- pictures -----------------------------------------------------------------

// "W" + "x" + "H", each from 1 to render::MAX_PICTURE_SIZE.
void ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  std::int32_t w = 0, h = 0;
  if (x == std::string::npos || !TryStrToInt(text.substr(0, x), w) || !TryStrToInt(text.substr(x + 1), h) || w < 1 ||
      h < 1 || w > render::MAX_PICTURE_SIZE || h > render::MAX_PICTURE_SIZE)
    throw UsageError{"--size takes WIDTHxHEIGHT, each from 1 to " + std::to_string(render::MAX_PICTURE_SIZE) +
                     " pixels, as 800x600"};
  width = w;
  height = h;
}

// An angle in degrees, with '.' as the decimal separator.
float ParseDegrees(const std::string* text, const char* option, float standard) {
  if (text == nullptr) return standard;
  double value = 0;
  if (!TryStrToFloat(*text, '.', value) || !(value >= -360 && value <= 360))
    throw UsageError{std::string(option) + " takes an angle in degrees from -360 to 360"};
  return static_cast<float>(value);
}

// Warns of the triangles of mesh i that could not be drawn.
void WarnUndrawn(std::size_t i, const preview::PreviewMesh& mesh, const render::Stats& stats) {
  const std::string name = ListedName(mesh.name);
  if (!mesh.problem.empty()) Report(Format(kWarnUnreadable, i, mesh.problem));
  if (stats.nonFinite > 0) Report(Format(kWarnNotFinite, i, name, stats.nonFinite));
  if (stats.badIndex > 0) Report(Format(kWarnBadIndex, i, name, stats.badIndex));
}

// What is drawn, and how it is seen.
struct RenderRequest {
  bool all = false, sheet = false;
  std::size_t mesh = 0;
  render::Camera view;
  render::Options options;
  bool toStandardOutput = false;
};

// Why a sheet of `count` cells cannot be written as a PNG file, or "".
std::string SheetTooLarge(std::size_t count, const render::Options& cell) {
  const preview::SheetSize size = preview::SheetSizeOf(count, cell.width, cell.height);
  if (size.width <= png::PNG_MAX_SIZE && size.height <= png::PNG_MAX_SIZE) return std::string();
  return Format(kSheetTooLarge, count, cell.width, cell.height, size.width, size.height, png::PNG_MAX_SIZE);
}

std::string SheetSummary(std::size_t count) {
  const std::size_t columns = static_cast<std::size_t>(preview::SheetColumns(count));
  const std::size_t rows = count == 0 ? 1 : (count + columns - 1) / columns;
  return Format(kRenderedSheet, count, columns, rows);
}

// Every mesh in a numbered cell; the numbers and names listed beside it.
std::string RenderSheet(render::Renderer& renderer, std::vector<preview::PreviewMesh>& shown,
                        const preview::MeshLoader& loader, const RenderRequest& request, render::Picture& picture) {
  const render::Options& cell = request.options;
  if (const std::string tooLarge = SheetTooLarge(shown.size(), cell); !tooLarge.empty()) throw UsageError{tooLarge};
  std::vector<render::Stats> stats;
  picture = preview::ContactSheet(renderer, shown, loader, request.view, cell, stats);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::string line = GbkToUtf8(std::to_string(i) + "\t" + ListedName(shown[i].name));
    // Beside a picture sent to standard output the list goes to standard error.
    if (request.toStandardOutput) std::fprintf(stderr, "%s\n", line.c_str());
    else PrintLine(line);
    WarnUndrawn(i, shown[i], stats[i]);
  }
  return SheetSummary(shown.size());
}

// One mesh alone, or every mesh at its offset. A mesh shown alone that
// cannot be read is an error; in the whole archive the others are drawn all
// the same.
std::string RenderScene(render::Renderer& renderer, std::vector<preview::PreviewMesh>& shown,
                        const preview::MeshLoader& loader, const RenderRequest& request, render::Picture& picture) {
  render::Scene scene;
  std::vector<std::size_t> drawn;  // the meshes in the scene, by index
  std::size_t triangles = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!request.all && i != request.mesh) continue;
    loader(i, shown[i]);
    if (!request.all && !shown[i].problem.empty()) throw EDataError(shown[i].problem);
    triangles += shown[i].mesh.triangles.size();
    if (!shown[i].problem.empty()) {
      WarnUndrawn(i, shown[i], {});
      continue;
    }
    scene.items.push_back(render::Item{&shown[i].mesh, request.all ? shown[i].offset : render::Vec3{}, false});
    drawn.push_back(i);
  }
  const render::Options& options = request.options;
  const render::Camera camera =
      render::FrameCamera(request.view, render::SceneBounds(scene), options.width, options.height);
  const render::Stats stats = renderer.Draw(scene, camera, options, picture);
  if (stats.nonFinite > 0 || stats.badIndex > 0) {
    // Which meshes those triangles belong to: each counted alone, in a
    // picture of one pixel.
    render::Options counting = options;
    counting.width = counting.height = 1;
    render::Picture scratch;
    for (std::size_t k = 0; k < drawn.size(); ++k) {
      render::Scene alone;
      alone.items.push_back(scene.items[k]);
      WarnUndrawn(drawn[k], shown[drawn[k]], drawn.size() == 1 ? stats : renderer.Draw(alone, camera, counting, scratch));
    }
  }
  if (request.all) return Format(kRenderedAll, shown.size(), stats.drawn, triangles);
  return Format(kRenderedMesh, request.mesh, ListedName(shown[request.mesh].name), stats.drawn, triangles);
}

// A contact sheet of each archive, as a PNG file of its own. The warnings
// of meshes not drawn are left to a render of that archive alone.
int BatchRender(const Arguments& args, const RenderRequest& request) {
  if (!request.sheet) throw UsageError{"render takes ARCHIVE and OUT.png, or archives and folders with --sheet"};
  const batch::BatchOperation sheet = [request](const batch::BatchFile& file, const std::vector<MeshEntry>& meshes,
                                                const std::function<bool()>& stillGoing) {
    std::vector<preview::PreviewMesh> shown = preview::ArchivePreviewMeshes(meshes);
    if (const std::string tooLarge = SheetTooLarge(shown.size(), request.options); !tooLarge.empty())
      throw EDataError(tooLarge);
    render::Renderer renderer(1);  // the batch runs the files side by side
    std::vector<render::Stats> stats;
    const render::Picture picture = preview::ContactSheet(
        renderer, shown, preview::ArchiveMeshLoader(file.path, meshes), request.view, request.options, stats);
    if (!stillGoing()) throw Exception(batch::batch_msg::kStopped);
    const std::vector<unsigned char> png = png::EncodeRgb(picture.width, picture.height, picture.rgb);
    AtomicFileWriter output(file.outputPath);
    output.Write(png.data(), png.size());
    output.Commit();
    const std::string where = (output.Direct() ? "directly to " : "to ") + NativeToGbk(file.outputPath);
    return batch::FileResult{batch::Outcome::Exported,
                             SheetSummary(shown.size()) +
                                 Format(kRenderedPicture, picture.width, picture.height, png.size(), where),
                             static_cast<std::int64_t>(png.size())};
  };
  return RunBatchCommand(BatchRequestOf(args, ".png"), sheet);
}

int Render(const Arguments& args) {
  RenderRequest request;
  request.all = args.Has("--all");
  request.sheet = args.Has("--sheet");
  const std::string* meshNumber = args.Value("--mesh");
  if ((meshNumber != nullptr) + request.all + request.sheet > 1)
    throw UsageError{"--mesh N, --all and --sheet exclude each other"};
  if (meshNumber != nullptr) request.mesh = MeshIndex(*meshNumber, "N");
  if (request.sheet) request.options.width = request.options.height = 256;
  if (const std::string* size = args.Value("--size")) ParseSize(*size, request.options.width, request.options.height);
  request.options.wireframe = args.Has("--wire");
  request.view.yaw = ParseDegrees(args.Value("--yaw"), "--yaw", render::DEFAULT_YAW);
  request.view.pitch = ParseDegrees(args.Value("--pitch"), "--pitch", render::DEFAULT_PITCH);
  request.view.orthographic = args.Has("--ortho");
  if (args.Value("-o") != nullptr || args.operands.size() != 2 || IsFolder(args.operands[0]))
    return BatchRender(args, request);
  RefuseBatchOptions(args);
  Jobs(args);  // checked: a picture is drawn as the renderer sees fit
  const std::string& archivePath = args.operands[0];
  const std::string& outputPath = args.operands[1];
  request.toStandardOutput = outputPath == STANDARD_OUTPUT;
  // The picture would replace the archive it is drawn from.
  if (request.toStandardOutput ? OutputReplaces(File::AdoptStream(StandardOutputHandle()), archivePath)
                               : OutputReplaces(outputPath, archivePath))
    throw EDataError(Format(meshpull_msg::kOutputIsArchive,
                            request.toStandardOutput ? std::string("standard output") : NativeToGbk(outputPath)));

  File file = OpenArchive(archivePath, File::Mode::Read);
  const std::vector<MeshEntry> meshes = ScanArchive(file).meshes;
  file.Close();
  if (!request.all && !request.sheet) CheckMeshNumber(static_cast<std::int64_t>(request.mesh), meshes.size(), archivePath);
  std::vector<preview::PreviewMesh> shown = preview::ArchivePreviewMeshes(meshes);
  const preview::MeshLoader loader = preview::ArchiveMeshLoader(archivePath, meshes);
  render::Renderer renderer;
  render::Picture picture;
  const std::string summary = request.sheet ? RenderSheet(renderer, shown, loader, request, picture)
                                            : RenderScene(renderer, shown, loader, request, picture);

  const std::vector<unsigned char> png = png::EncodeRgb(picture.width, picture.height, picture.rgb);
  std::string where;
  if (request.toStandardOutput) {
    AtomicFileWriter output(File::AdoptStream(StandardOutputHandle()), "standard output");
    output.Write(png.data(), png.size());
    output.Commit();
    where = "to standard output";
  } else {
    AtomicFileWriter output(outputPath);
    output.Write(png.data(), png.size());
    output.Commit();
    where = (output.Direct() ? "directly to " : "to ") + NativeToGbk(outputPath);
  }
  Summary(summary + Format(kRenderedPicture, picture.width, picture.height, png.size(), where));
  return EXIT_DONE;
}

int Help(const Arguments& args);

// ---- the command table and help ---------------------------------------------

// clang-format off
const Command kCommands[] = {
    {"chunks", "chunks ARCHIVE",
     "list every chunk: number, offset, type, subtype, length (hexadecimal)\n", {}, 1, 1, "one ARCHIVE", Chunks},
    {"meshes", "meshes ARCHIVE",
     "list the meshes as meshpull finds them, tab-separated:\n"
     "INDEX NAME X Y Z GEOMETRY_OFFSET (control characters in names escaped)\n", {}, 1, 1, "one ARCHIVE", Meshes},
    {"inspect", "inspect ARCHIVE INDEX",
     "the block layout of mesh INDEX (0 for the first mesh)\n", {}, 2, 2, "ARCHIVE and INDEX", Inspect},
    {"export", "export ARCHIVE OUT.obj|OUT.glb|OUT.gltf [--format obj|gltf|glb] [--correct] [--objects] [--utf8-names] [--jobs N]",
     "every mesh into one OBJ file ('-' for standard output), or into one glTF\n"
     "2.0 file (.glb binary, .gltf text with its .bin beside it): the format\n"
     "by the extension, or --format. In glTF each mesh is a node of its name\n"
     "whose translation is its placement offset.\n"
     "OBJ only: --correct shifts each mesh by its placement offset;\n"
     "--objects writes 'o NAME' at the start of each mesh, one object per mesh;\n"
     "--utf8-names writes the names as UTF-8 instead of the archive's GBK;\n"
     "--jobs N formats the text on N threads (default: the machine's), the\n"
     "same file as on one.\n"
     "export ARCHIVE|FOLDER ... [-o DIR] [--recursive] [--force] [--jobs N]:\n"
     "each model archive named or found in a FOLDER (--recursive: in its\n"
     "subfolders too; other files are skipped and counted) into a file of\n"
     "its own, DIR/RELATIVE/NAME.obj (.gltf, .glb with --format), or beside\n"
     "the archive without -o. An output already there is replaced only with\n"
     "--force. --jobs N exports N files at once, each on one thread (default:\n"
     "the machine's). The progress, then a summary and every failure, on\n"
     "standard error; exit status 1 when any file failed. Ctrl+C stops cleanly.\n",
     {"--format F", "--correct", "--objects", "--utf8-names", "-o DIR", "--recursive", "--force", "--jobs N"}, 1,
     SIZE_MAX, "ARCHIVE and OUT.obj, or archives and folders", Export},
    {"placements", "placements ARCHIVE",
     "list every mesh's fifteen placement and matrix numbers:\n"
     "INDEX, tab, NAME, tab, V0 ... V14 (display order)\n", {}, 1, 1, "one ARCHIVE", Placements},
    {"place", "place ARCHIVE INDEX T0 ... T14",
     "set mesh INDEX's fifteen numbers and write the archive back in place\n"
     "(nothing is written on any error)\n", {}, 2 + PLACEMENT_VALUE_COUNT, 2 + PLACEMENT_VALUE_COUNT, "ARCHIVE, INDEX and fifteen numbers", Place},
    {"swap", "swap SOURCE MODEL.obj|MODEL.glb OUTPUT [--mesh N | --by-name] [--correct] [--dry-run] [--placements]",
     "write OUTPUT: SOURCE with its first mesh rebuilt from MODEL.obj and the\n"
     "vertices of later meshes set to zero; polygons are cut into triangles.\n"
     "OUTPUT '-' writes the archive to standard output (not with --mesh or\n"
     "--by-name).\n"
     "--mesh N rebuilds mesh N (as 'meshes' numbers them) from the whole model\n"
     "(a file of one object);\n"
     "--by-name rebuilds each mesh from the object or group of its name\n"
     "('o NAME', or 'g NAME' in a file without objects; GBK or UTF-8 names),\n"
     "leaving meshes whose triangles a modelling program only read and wrote\n"
     "again as they were, and says why each other one is rebuilt. With either,\n"
     "every other mesh is copied byte for byte, and --correct takes each\n"
     "rebuilt mesh's offset off again (for an OBJ file exported with --correct);\n"
     "--dry-run says what would be rebuilt and writes nothing.\n"
     "A MODEL.glb or MODEL.gltf goes back with --by-name (each node into the\n"
     "mesh of its name, a '.NNN' suffix of a copy passed over when that is\n"
     "unambiguous) or --mesh N; a mesh whose triangles are bit for bit as\n"
     "exported is copied byte for byte; --placements makes each moved node's\n"
     "translation its mesh's placement offset again.\n"
     "A summary on standard error says what changed on the way.\n",
     {"--mesh N", "--by-name", "--correct", "--dry-run", "--placements"}, 3, 3, "SOURCE, MODEL.obj and OUTPUT", Swap},
    {"render", "render ARCHIVE OUT.png [--mesh N | --all | --sheet] [--size WxH] [--yaw D] [--pitch D] [--ortho] [--wire]",
     "draw a picture of the archive's meshes as a PNG file ('-' for standard output):\n"
     "mesh N alone (0 when none is given), --all every mesh at its placement\n"
     "offset, or --sheet every mesh alone in a cell of its own, numbered (the\n"
     "numbers and names are printed on standard output, or beside a picture on\n"
     "standard output on standard error). --size is the picture's size, or a\n"
     "cell's with --sheet (default 800x600; 256x256 a cell). --yaw and --pitch\n"
     "turn the view (degrees, default 30 and 20), --ortho draws without\n"
     "perspective, --wire draws the triangles' edges too. The same picture,\n"
     "byte for byte, on every system.\n"
     "render ARCHIVE|FOLDER ... --sheet [-o DIR] [--recursive] [--force] [--jobs N]:\n"
     "a sheet of each model archive, NAME.png, as export writes its OBJ files.\n",
     {"--mesh N", "--all", "--sheet", "--size WxH", "--yaw D", "--pitch D", "--ortho", "--wire", "-o DIR",
      "--recursive", "--force", "--jobs N"}, 1, SIZE_MAX, "ARCHIVE and OUT.png, or archives and folders", Render},
    {"help", "help [COMMAND]",
     "this text, or what COMMAND does\n", {}, 0, 1, "at most one COMMAND", Help},
};
// clang-format on

const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

// The lines of `text`, each after `indent`.
std::string Indented(std::string_view text, std::string_view indent) {
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    out.append(indent).append(text.substr(start, end - start));
    start = end;
  }
  return out;
}

std::string FullHelp() {
  std::string text = "usage: meshtool COMMAND ARGUMENTS\n\ncommands:\n";
  for (const Command& command : kCommands)
    text += std::string("  ") + command.usage + "\n" + Indented(command.help, "      ");
  text +=
      "\n"
      "  -h, --help            this text (COMMAND -h: what COMMAND does)\n"
      "  -V, --version         the version\n"
      "\n"
      "Data goes to standard output; summaries, warnings, progress and messages\n"
      "to standard error. Exit status: 0 done, 1 a file or data failure, 2 bad usage.\n";
  return text;
}

std::string CommandHelp(const Command& command) {
  return std::string("usage: meshtool ") + command.usage + "\n\n" + Indented(command.help, "  ");
}

int Help(const Arguments& args) {
  if (args.operands.empty()) {
    std::fputs(FullHelp().c_str(), stdout);
    return EXIT_DONE;
  }
  const Command* command = FindCommand(args.operands[0]);
  if (command == nullptr) throw UsageError{"no command '" + args.operands[0] + "'"};
  std::fputs(CommandHelp(*command).c_str(), stdout);
  return EXIT_DONE;
}

// A usage error: what is wrong, the command's usage line and where to read more.
int UsageFailure(const std::string& message, const Command* command) {
  std::string text = "meshtool: " + message + "\n";
  if (command != nullptr) {
    text += std::string("usage: meshtool ") + command->usage + "\n";
    text += std::string("Try 'meshtool help ") + command->name + "' for more.\n";
  } else {
    text += "usage: meshtool COMMAND ARGUMENTS\nTry 'meshtool help' for the commands.\n";
  }
  std::fputs(text.c_str(), stderr);
  return EXIT_USAGE;
}

// Runs the command (or `run` in its place, with its arguments).
int Run(const Command& command, const std::vector<std::string>& rawArgs, int (*run)(const Arguments&) = nullptr) {
  try {
    const Arguments args = ParseArguments(command, rawArgs);
    if (std::any_of(args.options.begin(), args.options.end(), IsHelpOption)) {
      std::fputs(CommandHelp(command).c_str(), stdout);
      return EXIT_DONE;
    }
    if (args.operands.size() < command.minOperands || args.operands.size() > command.maxOperands)
      throw UsageError{std::string(command.name) + " takes " + command.operands};
    return (run != nullptr ? run : command.run)(args);
  } catch (const UsageError& e) {
    return UsageFailure(e.message, &command);
  } catch (const EFileError& e) {
    // The windows show the run-time library's message; here the system's
    // reason follows it, as it does for a write.
    std::string message = e.Message();
    if (e.Reason() != 0) message += std::string(" (") + std::strerror(e.Reason()) + ")";
    Report(message);
  } catch (const Exception& e) {
    Report(e.Message());
  } catch (const std::bad_alloc&) {
    Report("not enough memory");
  } catch (const std::exception& e) {
    Report(e.what());
  }
  return EXIT_FAILED;
}

// Whether meshtool got only paths of files or folders that exist, as when
// archives or folders are dropped on it in a file manager: they are then
// exported beside themselves.
bool OnlyPaths(const std::vector<std::string>& arguments) {
  return std::all_of(arguments.begin() + 1, arguments.end(), [](const std::string& arg) {
    return !arg.empty() && arg[0] != '-' && (FileExists(arg) || IsFolder(arg));
  });
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();
  const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  if (arguments.size() < 2) return UsageFailure("no command given", nullptr);
  const std::string& name = arguments[1];
  const std::vector<std::string> args(arguments.begin() + 2, arguments.end());
  int status;
  if (IsHelpOption(name)) {
    std::fputs(FullHelp().c_str(), stdout);
    status = EXIT_DONE;
  } else if (name == "-V" || name == "--version") {
    std::printf("meshtool %s\n", MESH_TOOLS_VERSION);
    status = EXIT_DONE;
  } else if (const Command* command = FindCommand(name)) {
    status = Run(*command, args);
  } else if (OnlyPaths(arguments)) {
    // A folder dropped is exported with its subfolders, as a game's are.
    std::vector<std::string> batchArgs{"--recursive", "--"};
    batchArgs.insert(batchArgs.end(), arguments.begin() + 1, arguments.end());
    status = Run(*FindCommand("export"), batchArgs, BatchExport);
    // Dropped on meshtool in a file manager: its console closes when meshtool
    // ends, so it stays until the user has read it.
    if (ConsoleIsOwn()) WaitForKey("press a key to close this window\n");
  } else {
    return UsageFailure("unknown command '" + name + "'", nullptr);
  }
  // Data that could not all be written to standard output is a failure; a
  // summary on standard error that could not be printed is not. A command
  // that failed has said why already (a failed write among the reasons).
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status != EXIT_FAILED) {
    Report(Format(kCannotWriteStandardOutput, std::strerror(StandardOutputError())));
    return EXIT_FAILED;
  }
  return status;
}
