/*
 * Runs a batch through batch::RunBatch and turns its events into text on standard error. A
 * terminal gets one line redrawn on each tick; otherwise fileDone prints finished files line by
 * line. CatchStopRequests comes before RunBatch because both work on the same stop flag, and
 * EndStopped comes last because it may end the process.
 */
#include "meshtool/batch.h"

#include <cstdio>
#include <string_view>

#include "meshtool/console.h"
#include "platform/exceptions.h"
#include "platform/text_codec.h"

namespace {

constexpr const char* kFailureLine = "meshtool: %s";

// A line of GBK text on standard error, as UTF-8 with control bytes escaped.
void ErrorLine(std::string_view gbk) {
  const std::string line = GbkToUtf8(EscapeControlBytes(gbk, false)) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Megabytes with one decimal.
std::string Megabytes(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// The last `columns` characters of a UTF-8 text, "..." before them when cut.
std::string Tail(const std::string& utf8, std::size_t columns) {
  std::size_t characters = 0;
  for (unsigned char c : utf8) characters += (c & 0xC0) != 0x80;
  if (characters <= columns) return utf8;
  // With 12 characters and 10 columns, skip is 12 - 7 = 5: "..." and the last 7 characters remain.
  std::size_t skip = characters - (columns - 3), at = 0;
  // Passing over continuation bytes (10xxxxxx) too keeps the cut from landing inside a character.
  while (skip > 0 || (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80)) {
    if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) --skip;
    ++at;
  }
  return "..." + utf8.substr(at);
}

// The live line: files, bytes, the file started last, the time left.
std::string LiveLine(const batch::BatchProgress& progress) {
  std::string line = std::to_string(progress.done) + "/" + std::to_string(progress.total) + " files, " +
                     Megabytes(progress.bytesDone) + " of " + Megabytes(progress.bytesTotal);
  const double seconds = std::chrono::duration<double>(progress.elapsed).count();
  // Without bytes done the division below has no divisor, and in the first second the rate says
  // little.
  if (progress.bytesDone > 0 && seconds >= 1) {
    // Assumes the average rate so far: 100 of 400 bytes in 30 s leaves 30 * 300 / 100 = 90 s,
    // shown as "1:30".
    const double left = seconds * static_cast<double>(progress.bytesTotal - progress.bytesDone) /
                        static_cast<double>(progress.bytesDone);
    const long whole = static_cast<long>(left + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, ", %ld:%02ld left", whole / 60, whole % 60);
    line += text;
  }
  return line + ", " + Tail(NativeToUtf8(progress.current), 79 > line.size() + 2 ? 79 - line.size() - 2 : 10);
}

}  // namespace

int RunBatchCommand(const batch::BatchRequest& request, const batch::BatchOperation& operation) {
  // Static, because the stop handler keeps this pointer after the function returns.
  static std::atomic<bool> stop{false};
  CatchStopRequests(&stop);
  const bool live = StandardErrorRedraws();
  bool drawn = false;
  batch::BatchEvents events;
  if (live) {
    events.tick = [&](const batch::BatchProgress& progress) {
      std::fprintf(stderr, "\r\033[K%s", LiveLine(progress).c_str());
      std::fflush(stderr);
      drawn = true;
    };
  } else {
    events.fileDone = [](const batch::BatchFile& file, const batch::FileResult& result,
                         const batch::BatchProgress& progress) {
      if (const std::string line = batch::FileLine(file, result, progress); !line.empty()) ErrorLine(line);
    };
  }
  const batch::BatchSummary summary = batch::RunBatch(request, operation, events, &stop);
  // Erases the live line, which has no newline, so the summary starts on an empty one.
  if (drawn) std::fputs("\r\033[K", stderr);

  ErrorLine(batch::SummaryLine(summary));
  for (const std::string& failure : summary.failures) ErrorLine(Format(kFailureLine, failure));
  // Tested before the failures, so a stopped batch ends as stopped even when files failed.
  if (summary.wasStopped) return EndStopped();
  return summary.failed > 0 ? 1 : 0;
}
