// meshtool: the programs' operations without a window, for batch work and
// scripts. Texts are printed as UTF-8 and numbers with '.' whatever the locale.
//
// Exit status: 0 done, 1 a file or data failure (message on stderr), 2 bad usage.

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/chunk_stream.h"
#include "meshpull/listing.h"
#include "meshswap/rewrite.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/text_codec.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char kUsage[] =
    "usage: meshtool COMMAND ARGUMENTS\n"
    "\n"
    "commands:\n"
    "  chunks ARCHIVE        list every chunk: number, offset, type, subtype, length\n"
    "  swap SOURCE MODEL.obj OUTPUT\n"
    "                        write OUTPUT: SOURCE with its first mesh rebuilt from\n"
    "                        MODEL.obj and the vertices of later meshes set to zero\n"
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

File OpenArchive(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  if (!file.IsOpen()) throw EFOpenError(path);
  return file;
}

int Chunks(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"chunks takes one ARCHIVE"};
  File file = OpenArchive(args[0]);
  archive::walkChunks(file, [](const archive::ChunkVisit& visit) { PrintLine(GbkToUtf8(ChunkListingLine(visit))); });
  return EXIT_DONE;
}

int Swap(const std::vector<std::string>& args) {
  if (args.size() != 3) throw UsageError{"swap takes SOURCE, MODEL.obj and OUTPUT"};
  ObjTables tables;
  std::int32_t geometryChunks = 0;
  try {
    geometryChunks = RunReplace(args[0], args[1], args[2], tables);
  } catch (const EDataError&) {
    throw;  // its message says where
  } catch (const Exception& e) {
    // A number or token refused inside the OBJ file: say which line.
    if (tables.lineNumber == 0) throw;
    throw Exception(FormatMessage(FormatMessage(msg::kObjLine, tables.lineNumber), e.Message()));
  }
  if (geometryChunks == 0) {
    PrintLine("no geometry chunk: " + args[2] + " is a copy of " + args[0]);
  } else {
    PrintLine("first mesh: " + std::to_string(tables.objFaceCount()) + " triangles, " +
              std::to_string(tables.objUvCount()) + " texture coordinates; " + std::to_string(geometryChunks - 1) +
              " later mesh(es) set to zero");
  }
  return EXIT_DONE;
}

struct Command {
  const char* name;
  std::function<int(const std::vector<std::string>&)> run;
};

const Command kCommands[] = {
    {"chunks", Chunks},
    {"swap", Swap},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return EXIT_USAGE;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h") {
    std::fputs(kUsage, stdout);
    return EXIT_DONE;
  }
  if (name == "--version") {
    std::printf("meshtool %s\n", MESH_TOOLS_VERSION);
    return EXIT_DONE;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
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
