/*
 * Runs one operation over many archives on worker threads and reports the results in listing
 * order. RunBatch leads: ListInputs gathers the files, PlanOutputs sets each outputPath and
 * settles duplicates and clashes, RemoveLeftovers then uses those paths to clear old temporary
 * files, and only after that do workers take files by index and pass them to ProcessFile. Workers
 * and the calling thread share results under one mutex, and the calling thread alone calls the
 * batch events. ExportOperation builds the operation that exports meshes; FileLine and SummaryLine
 * turn results into text.
 */
#include "batch/archive_batch.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>

#include "archive/chunk_stream.h"
#include "gltf/export_gltf.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/text_codec.h"

namespace batch {

namespace {

// The lines of a batch, GBK formats for Format.
constexpr const char* kFileLine = "[%d/%d] %s: %s";
constexpr const char* kSkippedNoMeshes = "skipped: no meshes";
constexpr const char* kSkippedExisting = "skipped: %s is there (--force replaces it)";
constexpr const char* kSkippedDuplicate = "skipped: the archive %s, exported once";
constexpr const char* kFailedLine = "failed: %s";
constexpr const char* kSummary = "%d file(s): %d exported, %d skipped (%d not model archives, %d without meshes, "
                                 "%d with an output already there), %d failed";
constexpr const char* kSummaryStopped = "; stopped: %d not done";
constexpr const char* kSummaryDuplicates = "; %d archive(s) reached a second time (a link, or named twice) skipped";
constexpr const char* kSummaryLinks = "; %d folder link(s) passed over (a loop, or a folder seen before)";
constexpr const char* kSummaryFolders = "; %d subfolder(s) not entered (--recursive enters them)";
constexpr const char* kSummaryLeftovers = "; %d leftover temporary file(s) of an earlier run removed";

// The path without separators at its end (a root keeps its own).
std::string WithoutTrailingSeparators(std::string path) {
  // "out//" becomes "out". The size test keeps "/" and the colon test keeps the separator of a
  // drive root, since "C:" alone would mean the current folder of that drive.
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') && path[path.size() - 2] != ':')
    path.pop_back();
  return path;
}

std::string Joined(const std::string& folder, std::string_view name) {
  // An empty folder gives the bare name; adding a separator would turn it into a path from the
  // root.
  if (folder.empty()) return std::string(name);
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + std::string(name);
}

using Identity = std::pair<std::uint64_t, std::uint64_t>;

// One walk serves all inputs and every level of the recursion, so a folder reached from two inputs
// is still listed once. It holds references, so the request and the listing must outlive it.
struct FolderWalk {
  const BatchRequest& request;
  BatchListing& listing;
  std::set<Identity> seen;  // every folder listed, so each is listed once
};

// Lists folder (whose files go under `relative` in the output folder) into
// the listing, its subfolders too when recursive.
void ListFolderInto(FolderWalk& walk, const std::string& folder, const std::string& relative) {
  std::vector<FolderEntry> entries;
  if (!ListFolder(folder, entries)) {
    // errno is saved before the text functions run, as they may change it. The failure is only
    // recorded, so the walk goes on with the other folders.
    const int reason = errno;
    walk.listing.problems.push_back(NativeToGbk(folder) + ": " + Format(batch_msg::kCannotList, NativeToGbk(folder)) +
                                    " (" + std::strerror(reason) + ")");
    return;
  }
  // Sorting makes the order of files, and with it which of two duplicates comes first, independent
  // of the order the file system returns.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const FolderEntry& entry : entries) {
    const std::string path = Joined(folder, entry.name);
    // The path below the input is carried along: a file x in subfolder a gets "a/x", which
    // PlanOutputs repeats under the output folder.
    const std::string below = relative.empty() ? entry.name : relative + "/" + entry.name;
    if (entry.kind == FolderEntryKind::Folder) {
      if (!walk.request.recursive) {
        ++walk.listing.foldersNotEntered;
        continue;
      }
      Identity identity;
      // A folder enters seen before its entries are listed, so a link back to a parent is caught
      // here and cannot recurse without end.
      if (FileIdentity(path, identity) && !walk.seen.insert(identity).second) {
        ++walk.listing.linksPassedOver;
        continue;
      }
      ListFolderInto(walk, path, below);
    } else if (!IsAtomicTemporaryName(entry.name)) {
      // Entries that are not regular files are listed too, with regular false; ProcessFile counts
      // them as no archive without opening them.
      walk.listing.files.push_back(BatchFile{path, below, "", entry.size, entry.kind == FolderEntryKind::Regular});
    }
  }
}

// The work on one file, on a worker thread.
FileResult ProcessFile(const BatchRequest& request, const BatchFile& file, const std::optional<FileResult>& planned,
                       const BatchOperation& operation, const std::function<bool()>& stillGoing,
                       std::mutex& folderMutex) {
  if (!file.regular) return FileResult{Outcome::NotArchive, "", 0};
  // A result settled by PlanOutputs is returned before the archive is opened.
  if (planned) return *planned;
  try {
    std::vector<MeshEntry> meshes;
    {
      // The File lives only in this block; the operation gets the BatchFile with its path, not
      // this handle. The fit is checked before the scan, so only a file made up of whole chunks is
      // searched for meshes.
      File archive = archive::openArchive(file.path, File::Mode::Read);
      if (!archive::walkFitsFile(archive)) return FileResult{Outcome::NotArchive, "", 0};
      meshes = ScanArchive(archive).meshes;
    }
    if (meshes.empty()) return FileResult{Outcome::NoMeshes, "", 0};
    // Tested after the scan, so a file that is no archive or has no meshes is counted as that even
    // when its output exists.
    if (!request.force && FileExists(file.outputPath)) return FileResult{Outcome::OutputExists, "", 0};
    if (!request.outputFolder.empty()) {
      const std::string folder = file.outputPath.substr(0, NativeFileNameStart(file.outputPath));
      // Outputs of several workers can share parent folders, so one worker at a time creates them.
      // Files skipped above never get here and leave no empty folders behind.
      std::lock_guard<std::mutex> lock(folderMutex);
      if (!MakeFolders(WithoutTrailingSeparators(folder))) throw EFCreateError(file.outputPath, errno);
    }
    if (!stillGoing()) return FileResult{Outcome::Stopped, "", 0};
    FileResult result = operation(file, meshes, stillGoing);
    // Set here whatever the operation filled in: returning without an exception is what counts as
    // exported.
    result.outcome = Outcome::Exported;
    return result;
  } catch (...) {
    // An operation gives up on a stop by throwing, so an exception that arrives once the stop is
    // set counts as stopped and not as a failure.
    if (!stillGoing()) return FileResult{Outcome::Stopped, "", 0};
    return FileResult{Outcome::Failed, CurrentFailureMessage(), 0};
  }
}

}  // namespace

// Works because the file name is the tail of the path: "dir/x.obj" has 9 characters and "x.obj" 5,
// so the name starts at 4.
std::size_t NativeFileNameStart(std::string_view path) { return path.size() - NativeFileName(path).size(); }

BatchListing ListInputs(const BatchRequest& request) {
  BatchListing listing;
  FolderWalk walk{request, listing, {}};
  for (const std::string& given : request.inputs) {
    const std::string input = WithoutTrailingSeparators(given);
    if (IsFolder(input)) {
      Identity identity;
      // The order of inputs matters here: with recursion, naming "a/b" and then "a" lists a/b for
      // itself and passes over it inside a.
      if (FileIdentity(input, identity) && !walk.seen.insert(identity).second) {
        ++listing.linksPassedOver;
        continue;
      }
      ListFolderInto(walk, input, "");
    } else if (FileExists(input)) {
      // Its size and kind are taken when it is opened; the progress counts
      // what the listing knows.
      std::int64_t size = 0;
      {
        // Opened without waiting so that a FIFO named as input cannot hold up the listing. A file
        // that does not open stays listed with size 0, and its failure comes out when ProcessFile
        // opens it.
        File file = File::OpenWithoutWaiting(input, File::Mode::Read);
        if (file.IsOpen() && file.IsRegular()) size = file.Size();
      }
      // Only the name is kept as the relative path, so a file named directly lands at the top of
      // the output folder.
      listing.files.push_back(BatchFile{input, std::string(NativeFileName(input)), "", size, true});
    } else {
      listing.problems.push_back(NativeToGbk(input) + ": " + Format(batch_msg::kNoSuchInput, NativeToGbk(input)));
    }
  }
  return listing;
}

std::vector<std::optional<FileResult>> PlanOutputs(const BatchRequest& request, BatchListing& listing) {
  // Runs parallel to listing.files by index; an empty entry means that the file still has to be
  // processed.
  std::vector<std::optional<FileResult>> planned(listing.files.size());
  std::map<std::string, std::size_t> outputs;
  std::map<Identity, std::size_t> archives;
  const std::string folder = WithoutTrailingSeparators(request.outputFolder);
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    BatchFile& file = listing.files[i];
    // The extension is added, not exchanged: "x.bin" with ".obj" gives "x.bin.obj".
    file.outputPath = (folder.empty() ? file.path : Joined(folder, file.relative)) + request.extension;
    // Such a file gets no output, so it must not claim an output name that another file needs.
    if (!file.regular) continue;
    Identity identity;
    if (FileIdentity(file.path, identity)) {
      // emplace keeps the entry already there, so at->second is the index of the first file with
      // this identity.
      const auto [at, added] = archives.emplace(identity, i);
      if (!added) {
        planned[i] = FileResult{Outcome::Duplicate, NativeToGbk(listing.files[at->second].path), 0};
        // A duplicate leaves before its output is entered below and so cannot clash with anything.
        continue;
      }
    }
    // The files a/x and b/x, both named directly, would go to the same output. The second fails
    // here, before any worker starts, so two workers never write to one path.
    const auto [at, added] = outputs.emplace(file.outputPath, i);
    if (!added)
      planned[i] = FileResult{Outcome::Failed,
                              Format(batch_msg::kSameOutput, NativeToGbk(file.outputPath),
                                     NativeToGbk(listing.files[at->second].path)),
                              0};
  }
  return planned;
}

std::int32_t RemoveLeftovers(std::span<const BatchFile> files) {
  // The outputs' names by folder.
  std::map<std::string, std::vector<std::string_view>> targets;
  for (const BatchFile& file : files) {
    const std::size_t start = NativeFileNameStart(file.outputPath);
    // The key is a copy, but the names are views into the outputPath strings, so files must stay
    // unchanged while targets is in use.
    targets[file.outputPath.substr(0, start)].push_back(std::string_view(file.outputPath).substr(start));
  }
  std::int32_t removed = 0;
  for (const auto& [folder, names] : targets) {
    std::vector<FolderEntry> entries;
    // A folder that cannot be listed, such as an output folder not yet created, is passed over. An
    // empty folder part is listed as "." while the removal below uses the bare name.
    if (!ListFolder(folder.empty() ? std::string(".") : WithoutTrailingSeparators(folder), entries)) continue;
    for (const FolderEntry& entry : entries) {
      if (entry.kind != FolderEntryKind::Regular || !IsAtomicTemporaryName(entry.name)) continue;
      for (std::string_view name : names) {
        // Only temporaries that belong to an output of this batch are removed; those of other
        // targets in the same folder stay.
        if (!IsAtomicTemporaryName(entry.name, name)) continue;
        if (RemoveFile(folder + entry.name)) ++removed;
        break;
      }
    }
  }
  return removed;
}

BatchSummary RunBatch(const BatchRequest& request, const BatchOperation& operation, const BatchEvents& events,
                      const std::atomic<bool>* stop) {
  const auto start = std::chrono::steady_clock::now();
  BatchListing listing = ListInputs(request);
  const std::vector<std::optional<FileResult>> planned = PlanOutputs(request, listing);
  BatchSummary summary;
  summary.linksPassedOver = listing.linksPassedOver;
  summary.foldersNotEntered = listing.foldersNotEntered;
  // Inputs that could not be listed count as failures from the start, though they have no entry in
  // files.
  summary.failed = static_cast<std::int32_t>(listing.problems.size());
  summary.failures = listing.problems;
  // Has to come before the workers start: later it could delete a temporary file that one of them
  // is writing.
  summary.leftoversRemoved = RemoveLeftovers(listing.files);

  const std::vector<BatchFile>& files = listing.files;
  const std::size_t count = files.size();
  std::vector<FileResult> results(count);
  std::vector<char> finished(count, 0);
  BatchProgress progress;
  progress.total = count;
  for (const BatchFile& file : files) progress.bytesTotal += file.size;

  std::mutex mutex;  // guards finished, results, progress.current, running
  std::condition_variable changed;
  std::mutex folderMutex;
  // Also read and advanced under mutex, so no two workers take the same index.
  std::size_t next = 0;
  unsigned running = 0;
  const auto stillGoing = [stop] { return stop == nullptr || !stop->load(); };
  const auto work = [&] {
    for (;;) {
      std::size_t i;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // A stop keeps further files from being taken; the ones in work end through their own
        // checks of stillGoing.
        if (next == count || !stillGoing()) break;
        i = next++;
        progress.current = files[i].path;
      }
      // Runs without the lock, so files are processed side by side. What the operation throws
      // becomes a result in there; an exception leaving a thread's function would end the program.
      FileResult result = ProcessFile(request, files[i], planned[i], operation, stillGoing, folderMutex);
      {
        std::lock_guard<std::mutex> lock(mutex);
        results[i] = std::move(result);
        finished[i] = 1;
      }
      // One waiter exists, the calling thread, so waking one is enough.
      changed.notify_one();
    }
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    changed.notify_one();
  };

  // A request of 0 jobs becomes 1, and 2 jobs for one file become 1. With no files one worker
  // still starts, finds next equal to count and ends.
  const unsigned jobs = static_cast<unsigned>(
      std::min<std::size_t>(std::clamp(request.jobs, 1u, BATCH_MAX_JOBS), std::max<std::size_t>(count, 1)));
  std::vector<std::thread> workers;
  // Set before the first thread starts, because each worker counts it down when it ends.
  running = jobs;
  for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work);

  // Results leave in listing order: `reported` files are out.
  std::size_t reported = 0;
  // Called with the lock held and returns with it held, but releases it around each callback so
  // that workers can store results meanwhile. If file 2 finishes first it waits here until files 0
  // and 1 are out.
  const auto report = [&](std::unique_lock<std::mutex>& lock) {
    while (reported < count && finished[reported]) {
      const std::size_t i = reported++;
      progress.done = reported;
      progress.bytesDone += files[i].size;
      if (events.fileDone && results[i].outcome != Outcome::Stopped) {
        // Result and progress are copied before the lock is released; the callback works on the
        // copies.
        const FileResult result = results[i];
        BatchProgress now = progress;
        now.elapsed = std::chrono::steady_clock::now() - start;
        lock.unlock();
        events.fileDone(files[i], result, now);
        lock.lock();
      }
    }
  };
  {
    std::unique_lock<std::mutex> lock(mutex);
    auto nextTick = std::chrono::steady_clock::now() + events.interval;
    while (running > 0) {
      // Wakes for a finished file, an ended worker, the tick or no reason at all, so what happened
      // is read from the shared state. A notification sent during a callback has no waiter; its
      // result is picked up at the next tick at the latest.
      changed.wait_until(lock, nextTick);
      report(lock);
      // Woken by a file done, not yet time for the tick.
      if (std::chrono::steady_clock::now() < nextTick) continue;
      // Advanced from the planned time, not from now, so a late tick does not shift the ones after
      // it.
      nextTick += events.interval;
      // running is tested again because report may have released the lock and the last worker may
      // have ended meanwhile.
      if (events.tick && running > 0) {
        BatchProgress now = progress;
        now.elapsed = std::chrono::steady_clock::now() - start;
        lock.unlock();
        events.tick(now);
        lock.lock();
      }
    }
  }
  // The workers use locals of this function by reference, so they must have ended before it
  // returns.
  for (std::thread& worker : workers) worker.join();
  {
    // Files never started are stopped; they are reported as such, in order.
    std::unique_lock<std::mutex> lock(mutex);
    for (std::size_t i = 0; i < count; ++i) finished[i] = 1;
    report(lock);
  }

  // Counting in listing order keeps the failures in that order, whichever worker finished first.
  for (std::size_t i = 0; i < count; ++i) {
    const FileResult& result = results[i];
    switch (result.outcome) {
      case Outcome::Exported:
        ++summary.exported;
        summary.bytesWritten += result.bytes;
        break;
      case Outcome::NotArchive: ++summary.notArchives; break;
      case Outcome::NoMeshes: ++summary.noMeshes; break;
      case Outcome::OutputExists: ++summary.existing; break;
      case Outcome::Duplicate: ++summary.duplicates; break;
      case Outcome::Failed:
        ++summary.failed;
        summary.failures.push_back(NativeToGbk(files[i].path) + ": " + result.message);
        break;
      case Outcome::Stopped: ++summary.stopped; break;
    }
  }
  // Taken from the flag, not from the count: a stop set after the last file was done gives
  // wasStopped with 0 files stopped.
  summary.wasStopped = !stillGoing();
  return summary;
}

namespace {

// glTF places each mesh at its offset and names it in UTF-8 by itself: the
// shift and the names' options are OBJ's (meshtool refuses them with glTF).
ExportSummary ExportGlbToFile(const std::string& archivePath, std::span<const MeshEntry> meshes, bool,
                              const std::string& outputPath, const ExportEvents& events, ObjOptions) {
  return gltf::ExportGltfToFile(archivePath, meshes, outputPath, gltf::Container::Binary, events);
}
ExportSummary ExportGltfTextToFile(const std::string& archivePath, std::span<const MeshEntry> meshes, bool,
                                   const std::string& outputPath, const ExportEvents& events, ObjOptions) {
  return gltf::ExportGltfToFile(archivePath, meshes, outputPath, gltf::Container::Text, events);
}

// The entries live as long as the program, so the pointers FindExportFormat returns and the
// reference ExportOperation keeps stay valid. All three functions share one signature, which is
// why the glTF ones take arguments they ignore.
const ExportFormat kExportFormats[] = {
    {"obj", ".obj", ExportObjToFile},
    {"glb", ".glb", ExportGlbToFile},
    {"gltf", ".gltf", ExportGltfTextToFile},
};

}  // namespace

const ExportFormat* FindExportFormat(std::string_view name) {
  for (const ExportFormat& format : kExportFormats)
    if (format.name == name) return &format;
  return nullptr;
}

BatchOperation ExportOperation(const ExportFormat& format, bool correct, ObjOptions options) {
  // format is captured by reference and must outlive the returned operation; correct and options
  // are copied.
  return [&format, correct, options](const BatchFile& file, const std::vector<MeshEntry>& meshes,
                                   const std::function<bool()>& stillGoing) {
    ExportEvents events;
    // Thrown between meshes, the stop abandons the output before its commit.
    events.meshDone = [&](std::size_t, std::size_t) {
      // ProcessFile catches this, finds the stop set and returns Stopped, so the text is not shown
      // as a failure.
      if (!stillGoing()) throw Exception(batch_msg::kStopped);
    };
    const ExportSummary summary = format.toFile(file.path, meshes, correct, file.outputPath, events, options);
    const std::string where = (summary.writtenDirectly ? "directly to " : "to ") + NativeToGbk(file.outputPath);
    return FileResult{Outcome::Exported,
                      Format(batch_msg::kExported, summary.meshes, summary.vertices, summary.faces, summary.bytes, where),
                      summary.bytes};
  };
}

// An empty string means that there is no line to print for this file.
std::string FileLine(const BatchFile& file, const FileResult& result, const BatchProgress& progress) {
  std::string what;
  switch (result.outcome) {
    case Outcome::Exported: what = result.message; break;
    case Outcome::NoMeshes: what = kSkippedNoMeshes; break;
    case Outcome::OutputExists: what = Format(kSkippedExisting, NativeToGbk(file.outputPath)); break;
    // For a duplicate the message holds just the path of the archive met first, which PlanOutputs
    // put there.
    case Outcome::Duplicate: what = Format(kSkippedDuplicate, result.message); break;
    case Outcome::Failed: what = Format(kFailedLine, result.message); break;
    case Outcome::NotArchive:
    case Outcome::Stopped: return std::string();  // counted in the summary
  }
  // Results are reported in listing order, so done is also the file's place in the listing: the
  // third of ten shows [3/10].
  return Format(kFileLine, progress.done, progress.total, NativeToGbk(file.path), what);
}

std::string SummaryLine(const BatchSummary& summary) {
  // Duplicates are part of skipped but not of the numbers in brackets: 3 skipped with 1, 1 and 0
  // in brackets leaves one duplicate, which the text added below names.
  const std::int32_t skipped = summary.notArchives + summary.noMeshes + summary.existing + summary.duplicates;
  const std::int32_t files = summary.exported + skipped + summary.failed + summary.stopped;
  std::string line = Format(kSummary, files, summary.exported, skipped, summary.notArchives, summary.noMeshes,
                            summary.existing, summary.failed);
  if (summary.wasStopped) line += Format(kSummaryStopped, summary.stopped);
  if (summary.duplicates > 0) line += Format(kSummaryDuplicates, summary.duplicates);
  if (summary.linksPassedOver > 0) line += Format(kSummaryLinks, summary.linksPassedOver);
  if (summary.foldersNotEntered > 0) line += Format(kSummaryFolders, summary.foldersNotEntered);
  if (summary.leftoversRemoved > 0) line += Format(kSummaryLeftovers, summary.leftoversRemoved);
  return line;
}

std::string CurrentFailureMessage() {
  try {
    // Throws the current exception again so that the handlers can sort it by type. Call this only
    // while an exception is being handled: without one, a bare throw ends the program.
    throw;
  } catch (const EFileError& e) {
    std::string message = e.Message();
    // A reason of 0 stands for no system error, so no system text is added.
    if (e.Reason() != 0) message += std::string(" (") + std::strerror(e.Reason()) + ")";
    return message;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, the base of bad_alloc, which
    // would otherwise take it.
    return "not enough memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace batch
