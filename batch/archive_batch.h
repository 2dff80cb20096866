// Many archives at once: the archives named and those found in the folders
// named (their subfolders too when recursive), each turned into one output
// file by an operation that the caller gives (the OBJ export, a contact
// sheet), several files at a time.
//
// A file counts as a model archive when its chunk walk steps from chunk to
// chunk exactly to its end (at least one chunk, none running past the end);
// any other file is skipped and counted, never failed. An archive without a
// mesh is skipped too: there is nothing to write.
//
// Outputs: NAME + extension (the archive's whole file name, extension kept,
// as meshpull's save dialog proposes it), either in outputFolder (under the
// path of the archive relative to the folder named, RELATIVE/NAME.obj) or
// beside the archive. An output that exists is replaced only with force;
// otherwise the archive is skipped and said. Every output is written through
// AtomicFileWriter, so a batch stopped or killed leaves each file whole or
// absent. A kill at the instant between naming the temporary file and the
// rename can leave that temporary (".NAME.XXXXXXXXXXXX.tmp"), whole: a run
// removes such leftovers of its outputs' names from the folders it writes
// into before it starts, and the listing never takes one for an input.
//
// Folder links are followed, each folder once: a link back into a folder
// already being listed (a loop) or to one listed before is passed over and
// counted.
//
// Results are reported in listing order (the inputs in the order given, a
// folder's entries sorted by name byte for byte), whatever order the files
// finish in, so the lines and the lists read the same with any number of jobs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "meshpull/export_obj.h"
#include "model/mesh_list.h"

namespace batch {

// Messages, GBK formats for Format.
namespace batch_msg {
inline constexpr const char* kNoSuchInput = "Cannot open file %s (No such file or directory)";
inline constexpr const char* kCannotList = "Cannot list folder %s";
inline constexpr const char* kSameOutput = "%s is also the output of %s";
inline constexpr const char* kStopped = "stopped";
// The export of one archive: meshes, vertices, faces, bytes, "to OUT".
inline constexpr const char* kExported = "%d meshes, %d vertices, %d faces, %d bytes written %s";
}  // namespace batch_msg

struct BatchRequest {
  std::vector<std::string> inputs;  // archives and folders, native paths
  std::string outputFolder;         // empty: each output beside its archive
  bool recursive = false;
  bool force = false;
  std::string extension = ".obj";
  unsigned jobs = 1;  // files at once, from 1; more than BATCH_MAX_JOBS are taken as that many
};

// The most files run at once: each has a thread, a file open and buffers,
// and the disk and the processors are busy long before.
inline constexpr unsigned BATCH_MAX_JOBS = 256;

// One archive (or candidate) found, and where its output goes.
struct BatchFile {
  std::string path;        // as listed: the input, or folder + "/" + entry
  std::string relative;    // under the folder named: "sub/NAME" ("NAME" for an archive named)
  std::string outputPath;  // empty until PlanOutputs
  std::int64_t size = 0;
  bool regular = true;  // false: a device, FIFO, socket or dead link found in a folder
};

enum class Outcome {
  Exported,
  NotArchive,    // skipped: the chunk walk does not fit the file
  NoMeshes,      // skipped: an archive without a mesh
  OutputExists,  // skipped: the output is there and force was not given
  Duplicate,     // skipped: the same archive as one listed before
  Failed,
  Stopped,  // abandoned or never started: the stop was asked
};

struct FileResult {
  Outcome outcome = Outcome::Stopped;
  std::string message;     // GBK: what failed (Failed), or the operation's summary (Exported)
  std::int64_t bytes = 0;  // bytes written (Exported)
};

// What the listing found: candidate files in listing order, inputs that do
// not exist or cannot be listed, and folders passed over as seen before.
struct BatchListing {
  std::vector<BatchFile> files;
  std::vector<std::string> problems;  // GBK lines "PATH: MESSAGE", each a failure of the batch
  std::int32_t linksPassedOver = 0;
  std::int32_t foldersNotEntered = 0;  // subfolders, without recursive
};

BatchListing ListInputs(const BatchRequest& request);

// Where each file's output goes (outputPath), and what is decided before
// any file is read: an archive reached a second time (through a link, or
// named twice) is a Duplicate, its message the path it was reached by first;
// another archive whose output is the output of an earlier one fails
// (kSameOutput).
std::vector<std::optional<FileResult>> PlanOutputs(const BatchRequest& request, BatchListing& listing);

// Removes the leftover temporaries of the outputs' names from the folders
// they go to; returns how many it removed.
std::int32_t RemoveLeftovers(std::span<const BatchFile> files);

// The work on one archive: reads the archive (its meshes given), writes
// outputPath through AtomicFileWriter, and returns the summary (GBK) and the
// bytes written. It calls stillGoing() between steps and ends by throwing
// when it returns false, so that nothing is committed.
using BatchOperation = std::function<FileResult(const BatchFile& file, const std::vector<MeshEntry>& meshes,
                                                const std::function<bool()>& stillGoing)>;

// The per-file export, chosen by the output's format: each format's
// function has the shape of ExportObjToFile (the archive, its meshes, the
// shift, the output, the events, the names) and returns its summary.
struct ExportFormat {
  std::string_view name;       // as --format names it
  std::string_view extension;  // of the outputs
  ExportSummary (*toFile)(const std::string& archivePath, std::span<const MeshEntry> meshes, bool correct,
                          const std::string& outputPath, const ExportEvents& events, ObjOptions options);
};
// nullptr for a name that no format has.
const ExportFormat* FindExportFormat(std::string_view name);

// The export of each archive into its output in `format`; the result's
// message is the export's summary ("4 meshes, 23 vertices, 9 faces, 1234
// bytes written to OUT", GBK). options.jobs is the formatting threads of
// each file's export: 1 where the files themselves run side by side.
BatchOperation ExportOperation(const ExportFormat& format, bool correct, ObjOptions options);

struct BatchProgress {
  std::size_t done = 0, total = 0;
  std::int64_t bytesDone = 0, bytesTotal = 0;  // of the inputs' sizes
  std::string current;                          // the file started last
  std::chrono::steady_clock::duration elapsed{};
};

struct BatchEvents {
  // On the calling thread, about every `interval` while files run.
  std::function<void(const BatchProgress&)> tick;
  std::chrono::milliseconds interval{100};
  // On the calling thread, for each file in listing order, as soon as it
  // and every file before it are done; not for a file stopped.
  std::function<void(const BatchFile&, const FileResult&, const BatchProgress&)> fileDone;
};

struct BatchSummary {
  std::int32_t exported = 0, notArchives = 0, noMeshes = 0, existing = 0, duplicates = 0, failed = 0, stopped = 0;
  std::int32_t linksPassedOver = 0, foldersNotEntered = 0, leftoversRemoved = 0;
  std::int64_t bytesWritten = 0;
  // GBK lines "PATH: MESSAGE", in listing order: the listing's problems first.
  std::vector<std::string> failures;
  bool wasStopped = false;
};

// Lists, plans, removes leftovers and runs `operation` on request.jobs
// threads (the calling one waits, running the events). `stop`, when given,
// is read often: once it is true no file starts, running ones are abandoned
// (their outputs absent, their results Stopped), and Run returns.
BatchSummary RunBatch(const BatchRequest& request, const BatchOperation& operation, const BatchEvents& events = {},
                      const std::atomic<bool>* stop = nullptr);

// The line that says how a file went (GBK): "[3/40] PATH: " and the
// operation's summary, a skip or "failed: MESSAGE"; empty for a file that is
// no archive, or was stopped, which only the summary counts.
std::string FileLine(const BatchFile& file, const FileResult& result, const BatchProgress& progress);
// The summary (GBK): files, exported, skipped and why, failed, and what the
// batch passed over, removed or did not do.
std::string SummaryLine(const BatchSummary& summary);

// Where the last component of a native path starts (NativeFileName).
std::size_t NativeFileNameStart(std::string_view path);

// The message of the exception being handled, as meshtool prints it: a file
// error with the system's reason after it ("Cannot open file a.dat (No such
// file or directory)"), "not enough memory" for bad_alloc.
std::string CurrentFailureMessage();

}  // namespace batch
