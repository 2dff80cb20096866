#include "batch/archive_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "fixtures/archive_bytes.h"
#include "platform/exceptions.h"

namespace {

namespace fs = std::filesystem;

// A folder of `count` copies of the sample archive, 0.dat, 1.dat, ...
std::string SampleFolder(const std::string& name, int count) {
  const std::string folder = fixture::fixturePath(name);
  fs::remove_all(fixture::pathOf(folder));
  fs::create_directories(fixture::pathOf(folder));
  const fixture::Bytes sample = fixture::readFileBytes(SAMPLES_DIR "/sample.dat");
  for (int i = 0; i < count; ++i) fixture::writeFileBytes(folder + "/" + std::to_string(i) + ".dat", sample);
  return folder;
}

}  // namespace

// The first file finishes last, after every other one: its line still comes
// first, and each line says how many files are done by then.
TEST(ArchiveBatch, ResultsComeInListingOrderWhateverOrderFilesFinishIn) {
  constexpr int FILES = 5;
  const std::string folder = SampleFolder("batch_order", FILES);
  std::mutex mutex;
  std::condition_variable changed;
  int finished = 0;
  const batch::BatchOperation operation = [&](const batch::BatchFile& file, const std::vector<MeshEntry>&,
                                              const std::function<bool()>&) {
    std::unique_lock<std::mutex> lock(mutex);
    if (file.relative == "0.dat") changed.wait(lock, [&] { return finished == FILES - 1; });
    ++finished;
    changed.notify_all();
    return batch::FileResult{batch::Outcome::Exported, file.relative, 1};
  };
  std::vector<std::string> order;
  std::vector<std::size_t> done;
  batch::BatchEvents events;
  events.fileDone = [&](const batch::BatchFile&, const batch::FileResult& result, const batch::BatchProgress& progress) {
    order.push_back(result.message);
    done.push_back(progress.done);
  };
  batch::BatchRequest request;
  request.inputs = {folder};
  request.jobs = FILES;
  const batch::BatchSummary summary = batch::RunBatch(request, operation, events);
  EXPECT_EQ(order, (std::vector<std::string>{"0.dat", "1.dat", "2.dat", "3.dat", "4.dat"}));
  EXPECT_EQ(done, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(summary.exported, FILES);
  EXPECT_EQ(summary.bytesWritten, FILES);
}

// A stop asked while files run: the running one is abandoned (its operation
// ends by throwing when stillGoing() turns false), no file starts after it,
// and only the files done before are reported.
TEST(ArchiveBatch, AStopAbandonsTheRunningFilesAndStartsNoOther) {
  const std::string folder = SampleFolder("batch_stop", 6);
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  const batch::BatchOperation operation = [&](const batch::BatchFile& file, const std::vector<MeshEntry>&,
                                              const std::function<bool()>& stillGoing) {
    ++started;
    if (file.relative == "2.dat") stop = true;
    if (!stillGoing()) throw Exception(batch::batch_msg::kStopped);
    return batch::FileResult{batch::Outcome::Exported, "", 0};
  };
  std::vector<std::string> reported;
  batch::BatchEvents events;
  events.fileDone = [&](const batch::BatchFile& file, const batch::FileResult&, const batch::BatchProgress&) {
    reported.push_back(file.relative);
  };
  batch::BatchRequest request;
  request.inputs = {folder};
  request.jobs = 1;
  const batch::BatchSummary summary = batch::RunBatch(request, operation, events, &stop);
  EXPECT_TRUE(summary.wasStopped);
  EXPECT_EQ(started, 3);
  EXPECT_EQ(summary.exported, 2);
  EXPECT_EQ(summary.stopped, 4);
  EXPECT_EQ(summary.failed, 0);
  EXPECT_EQ(reported, (std::vector<std::string>{"0.dat", "1.dat"}));
}
