// meshtool: the programs' operations without a window, for batch work and
// scripts. Texts are printed as UTF-8 and numbers with '.' whatever the locale.
// The lines and messages that the programs' code makes are GBK, as in the
// windows: they are converted here, as they are printed, and a text from the
// command line that goes into them is converted from UTF-8 as it is taken
// (paths stay native).
//
// Exit status: 0 done, 1 a file or data failure (message on stderr), 2 bad usage.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "archive/chunk_stream.h"
#include "meshpose/placement.h"
#include "meshpull/export_obj.h"
#include "meshpull/layout_lines.h"
#include "meshpull/listing.h"
#include "meshpull/messages.h"
#include "meshpull/scan.h"
#include "meshswap/messages.h"
#include "meshswap/rewrite.h"
#include "meshtool/console.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/number_text.h"
#include "platform/text_codec.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// meshtool's own messages, formats for Format; the rest come from the
// programs' code that it runs.
constexpr const char* kNoMesh = "no mesh %s: the archive lists meshes 0 to %d";
constexpr const char* kNoMeshAtAll = "no mesh %s: the archive lists no meshes";
constexpr const char* kCannotWriteStandardOutput = "Cannot write standard output (%s)";

const char kUsage[] =
    "usage: meshtool COMMAND ARGUMENTS\n"
    "\n"
    "commands:\n"
    "  chunks ARCHIVE        list every chunk: number, offset, type, subtype, length\n"
    "  meshes ARCHIVE        list the meshes as meshpull finds them:\n"
    "                        index, name, offset X Y Z, geometry body offset\n"
    "  inspect ARCHIVE INDEX the block layout of mesh INDEX (0 for the first mesh)\n"
    "  export ARCHIVE OUT.obj [--correct]\n"
    "                        every mesh into one OBJ file ('-' for standard output);\n"
    "                        --correct shifts each mesh by its placement offset\n"
    "  placements ARCHIVE    list every mesh's fifteen placement and matrix numbers:\n"
    "                        INDEX, tab, NAME, tab, V0 ... V14 (display order)\n"
    "  place ARCHIVE INDEX T0 ... T14\n"
    "                        set mesh INDEX's fifteen numbers and write the archive\n"
    "                        back in place (nothing is written on any error)\n"
    "  swap SOURCE MODEL.obj OUTPUT\n"
    "                        write OUTPUT: SOURCE with its first mesh rebuilt from\n"
    "                        MODEL.obj and the vertices of later meshes set to zero\n"
    "                        ('-' for standard output)\n"
    "\n"
    "  --help                show this text\n"
    "  --version             show the version\n";

struct UsageError {
  std::string message;
};

void PrintLine(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputc('\n', stdout);
}

int Chunks(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"chunks takes one ARCHIVE"};
  File file = archive::openArchive(args[0], File::Mode::Read);
  archive::walkChunks(file, [](const archive::ChunkVisit& visit) { PrintLine(GbkToUtf8(ChunkListingLine(visit))); });
  return EXIT_DONE;
}

int Placements(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"placements takes one ARCHIVE"};
  PlacementTable table;
  // Listing only reads, so a read-only archive can be listed too.
  OpenPlacementArchive(args[0], table, File::Mode::Read);
  for (std::size_t i = 0; i < table.records.size(); ++i) PrintLine(GbkToUtf8(PlacementLine(i, table.records[i])));
  return EXIT_DONE;
}

int Place(const std::vector<std::string>& args) {
  if (args.size() != 2 + PLACEMENT_VALUE_COUNT) throw UsageError{"place takes ARCHIVE, INDEX and fifteen numbers"};
  // The texts go into messages, which are GBK like the window's boxes.
  PlacementTexts texts;
  for (std::size_t j = 0; j < PLACEMENT_VALUE_COUNT; ++j) texts[j] = Utf8ToGbk(args[2 + j]);
  PlaceRecord(args[0], Utf8ToGbk(args[1]), texts);
  return EXIT_DONE;
}

int Inspect(const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError{"inspect takes ARCHIVE and INDEX"};
  std::int32_t index = -1;
  if (!TryStrToInt(args[1], index) || index < 0) throw UsageError{"INDEX must be a mesh number from 0"};
  File file = archive::openArchive(args[0], File::Mode::Read);
  const MeshScan scan = ScanArchive(file);
  const std::size_t count = scan.meshes.size();
  if (count == 0) throw Exception(Format(kNoMeshAtAll, Utf8ToGbk(args[1])));
  if (static_cast<std::size_t>(index) >= count) throw Exception(Format(kNoMesh, Utf8ToGbk(args[1]), count - 1));
  for (const std::string& line : InspectGeometry(file, scan.meshes[static_cast<std::size_t>(index)].geometryOffset))
    PrintLine(GbkToUtf8(line));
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

int Export(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  bool correct = false;
  for (const std::string& arg : args) {
    if (arg == "--correct") correct = true;
    else if (arg.size() > 1 && arg[0] == '-') throw UsageError{"export does not know the option '" + arg + "'"};
    else paths.push_back(arg);
  }
  if (paths.size() != 2) throw UsageError{"export takes ARCHIVE and OUT.obj"};
  const std::string& archivePath = paths[0];
  const std::string& outputPath = paths[1];
  // Standard output that the shell sent into the archive (1<>A.dat).
  if (outputPath == "-" && OutputReplaces(File::AdoptStream(StandardOutputHandle()), archivePath))
    throw EDataError(Format(meshpull_msg::kOutputIsArchive, "standard output"));
  File file = archive::openArchive(archivePath, File::Mode::Read);
  const MeshScan scan = ScanArchive(file);

  ProgressBar bar;
  ExportEvents events;
  events.meshDone = [&](std::size_t done, std::size_t count) { bar.Update(done, count); };
  ExportSummary summary;
  std::string where;
  if (outputPath == "-") {
    summary = WriteObj(file, scan.meshes, correct, [](const char* data, std::size_t size) {
      if (std::fwrite(data, 1, size, stdout) != size)
        throw EFileError(Format(kCannotWriteStandardOutput, std::strerror(errno)));
    }, events);
    where = "to standard output";
  } else {
    file.Close();
    summary = ExportObjToFile(archivePath, scan.meshes, correct, outputPath, events);
    where = (summary.writtenDirectly ? "directly to " : "to ") + NativeToUtf8(outputPath);
  }
  bar.Clear();
  if (summary.meshes == 0) {
    std::fprintf(stderr, "0 meshes, 0 vertices, 0 faces, 0 bytes: nothing written\n");
  } else {
    std::fprintf(stderr, "%lld meshes, %lld vertices, %lld faces, %lld bytes written %s\n",
                 static_cast<long long>(summary.meshes), static_cast<long long>(summary.vertices),
                 static_cast<long long>(summary.faces), static_cast<long long>(summary.bytes), where.c_str());
  }
  return EXIT_DONE;
}

int Meshes(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"meshes takes one ARCHIVE"};
  File file = archive::openArchive(args[0], File::Mode::Read);
  const MeshScan scan = ScanArchive(file);
  for (std::size_t i = 0; i < scan.meshes.size(); ++i) PrintLine(GbkToUtf8(MeshTableLine(i, scan.meshes[i])));
  return EXIT_DONE;
}

int Swap(const std::vector<std::string>& args) {
  if (args.size() != 3) throw UsageError{"swap takes SOURCE, MODEL.obj and OUTPUT"};
  ObjTables tables;
  std::int32_t geometryChunks = 0;
  const bool toStandardOutput = args[2] == "-";
  bool direct = toStandardOutput;
  try {
    if (toStandardOutput)
      geometryChunks =
          RunReplaceIntoStream(args[0], args[1], File::AdoptStream(StandardOutputHandle()), "standard output", tables);
    else
      geometryChunks = RunReplace(args[0], args[1], args[2], tables, &direct);
  } catch (const EDataError&) {
    throw;  // its message says where
  } catch (const Exception& e) {
    // A number or token refused inside the OBJ file: say which line.
    if (tables.lineNumber == 0) throw;
    throw Exception(Format(meshswap_msg::kObjLine, tables.lineNumber, e.Message()));
  }
  // The archive's bytes own standard output when they go there.
  FILE* summary = toStandardOutput ? stderr : stdout;
  const std::string output = toStandardOutput ? "standard output" : args[2];
  std::string line;
  if (geometryChunks == 0) {
    line = "no geometry chunk: " + output + " is a copy of " + args[0];
  } else {
    line = "first mesh: " + std::to_string(tables.objFaceCount()) + " triangles, " +
           std::to_string(tables.objUvCount()) + " texture coordinates; " + std::to_string(geometryChunks - 1) +
           " later mesh(es) set to zero";
  }
  if (direct) line += "; written directly to " + output;
  std::fprintf(summary, "%s\n", line.c_str());
  return EXIT_DONE;
}

struct Command {
  const char* name;
  std::function<int(const std::vector<std::string>&)> run;
};

const Command kCommands[] = {
    {"chunks", Chunks},         {"meshes", Meshes},         {"inspect", Inspect},
    {"export", Export},         {"placements", Placements}, {"place", Place},
    {"swap", Swap},
};

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();
  const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  if (arguments.size() < 2) {
    std::fputs(kUsage, stderr);
    return EXIT_USAGE;
  }
  const std::string& name = arguments[1];
  if (name == "--help" || name == "-h") {
    std::fputs(kUsage, stdout);
    return EXIT_DONE;
  }
  if (name == "--version") {
    std::printf("meshtool %s\n", MESH_TOOLS_VERSION);
    return EXIT_DONE;
  }
  const std::vector<std::string> args(arguments.begin() + 2, arguments.end());
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    int status;
    try {
      status = command.run(args);
    } catch (const UsageError& e) {
      std::fprintf(stderr, "meshtool: %s\n%s", e.message.c_str(), kUsage);
      return EXIT_USAGE;
    } catch (const Exception& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "meshtool: %s\n", GbkToUtf8(e.Message()).c_str());
      return EXIT_FAILED;
    } catch (const std::bad_alloc&) {
      std::fflush(stdout);
      std::fprintf(stderr, "meshtool: not enough memory\n");
      return EXIT_FAILED;
    } catch (const std::exception& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "meshtool: %s\n", e.what());
      return EXIT_FAILED;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "meshtool: cannot write standard output (%s)\n", std::strerror(errno));
      return EXIT_FAILED;
    }
    return status;
  }
  std::fprintf(stderr, "meshtool: unknown command '%s'\n%s", name.c_str(), kUsage);
  return EXIT_USAGE;
}
