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
#include "meshpose/placement.h"
#include "meshpull/listing.h"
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
    "  placements ARCHIVE    list every mesh's fifteen placement and matrix numbers:\n"
    "                        INDEX, tab, NAME, tab, V0 ... V14 (display order)\n"
    "  place ARCHIVE INDEX T0 ... T14\n"
    "                        set mesh INDEX's fifteen numbers and write the archive\n"
    "                        back in place (nothing is written on any error)\n"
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

struct Command {
  const char* name;
  std::function<int(const std::vector<std::string>&)> run;
};

const Command kCommands[] = {
    {"chunks", Chunks},
    {"placements", Placements},
    {"place", Place},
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
