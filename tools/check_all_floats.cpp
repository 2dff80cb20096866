// Checks FloatToText on every finite float against the to_chars-based
// reference and, with --round-trip, that StrToFloat reads each text back to
// the same float. Stops at the first mismatch, printing the bits, and exits 1.
//
//   check_all_floats [--round-trip] [--threads N]
//
// Takes minutes: about 4.3 billion values.
#include <atomic>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/float_text.h"
#include "platform/number_text.h"
#include "tests/support/float_text_reference.h"

namespace {

// Worker threads claim blocks of bit patterns from a shared counter, turn each pattern into a
// float and compare its text with the reference. Meanwhile main polls the shared counters for
// progress, then joins the workers and picks the exit status. The first mismatch sets a shared
// flag that the others test when they claim their next block.
constexpr std::uint64_t PATTERN_COUNT = std::uint64_t{1} << 32;
// Work is handed out in blocks so that threads stay busy and progress is even.
constexpr std::uint64_t BLOCK_SIZE = std::uint64_t{1} << 22;
// 2^32 / 2^22 = 1024 with no remainder, so the blocks cover every pattern exactly once.
constexpr std::uint64_t BLOCK_COUNT = PATTERN_COUNT / BLOCK_SIZE;
constexpr std::uint32_t EXPONENT_MASK = 0x7F800000;

struct Options {
  bool roundTrip = false;
  unsigned threads = 2;
};

struct Shared {
  Options options;
  std::atomic<std::uint64_t> nextBlock{0};
  std::atomic<std::uint64_t> blocksDone{0};
  std::atomic<std::uint64_t> checked{0};
  std::atomic<bool> failed{false};
  std::mutex reportLock;
};

// Threads may fail at the same time: the exchange lets just the first one print, and later callers
// return silently.
void ReportMismatch(Shared& shared, std::uint32_t bits, std::string_view what) {
  std::lock_guard<std::mutex> lock(shared.reportLock);
  if (shared.failed.exchange(true)) return;
  std::printf("MISMATCH at bits 0x%08" PRIX32 ": %.*s\n", bits, static_cast<int>(what.size()), what.data());
  std::fflush(stdout);
}

// Returns false (after reporting) when the value's text is wrong.
bool CheckOne(Shared& shared, std::uint32_t bits) {
  float value = std::bit_cast<float>(bits);
  char fast[FLOAT_TEXT_MAX];
  char* fastEnd = FloatToText(fast, value, '.');
  char expected[FLOAT_TEXT_MAX];
  char* expectedEnd = float_text_reference::FloatText<float_text_reference::DigitsByToChars>(expected, value, '.');
  std::string_view got(fast, static_cast<std::size_t>(fastEnd - fast));
  std::string_view want(expected, static_cast<std::size_t>(expectedEnd - expected));
  if (got != want) {
    ReportMismatch(shared, bits, "got \"" + std::string(got) + "\", want \"" + std::string(want) + "\"");
    return false;
  }
  if (!shared.options.roundTrip) return true;
  float back = static_cast<float>(StrToFloat(got, '.'));
  // The comparison below is by bits, so without this step 0x80000000, written "0" and read back as
  // 0x00000000, would count as a mismatch.
  float original = value == 0 ? 0.0f : value;  // negative zero is written "0"
  if (std::bit_cast<std::uint32_t>(back) != std::bit_cast<std::uint32_t>(original)) {
    char line[96];
    std::snprintf(line, sizeof line, "\"%.*s\" reads back as bits 0x%08" PRIX32, static_cast<int>(got.size()),
                  got.data(), std::bit_cast<std::uint32_t>(back));
    ReportMismatch(shared, bits, line);
    return false;
  }
  return true;
}

void Work(Shared& shared) {
  for (;;) {
    // The atomic add gives each block to one thread; numbers from BLOCK_COUNT up mean that no work
    // is left.
    std::uint64_t block = shared.nextBlock.fetch_add(1);
    if (block >= BLOCK_COUNT || shared.failed) return;
    std::uint64_t checkedHere = 0;
    // The pattern is 64 bits wide because the last block, 1023, ends at 2^32, a bound a 32-bit
    // counter would never reach.
    for (std::uint64_t pattern = block * BLOCK_SIZE; pattern < (block + 1) * BLOCK_SIZE; ++pattern) {
      auto bits = static_cast<std::uint32_t>(pattern);
      // This skips 2^23 patterns for each sign, so a full run checks 4,294,967,296 - 16,777,216 =
      // 4,278,190,080 values.
      if ((bits & EXPONENT_MASK) == EXPONENT_MASK) continue;  // infinities and NaNs
      if (!CheckOne(shared, bits)) return;
      ++checkedHere;
    }
    // Added once per finished block, which spares the threads an atomic write per value; a block
    // left on a mismatch adds nothing.
    shared.checked += checkedHere;
    ++shared.blocksDone;
  }
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--round-trip") == 0) {
      options.roundTrip = true;
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      // Text that is not a number becomes 0 here and is refused; a "--threads" with nothing after
      // it falls to the last branch.
      options.threads = static_cast<unsigned>(std::atoi(argv[++i]));
      if (options.threads == 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

void PrintProgress(Shared& shared, std::chrono::steady_clock::time_point start) {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%5.1f%%  %" PRIu64 " checked  %.0f s\n", 100.0 * shared.blocksDone / BLOCK_COUNT,
              shared.checked.load(), seconds);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Shared shared;
  if (!ParseOptions(argc, argv, shared.options)) {
    std::fprintf(stderr, "usage: check_all_floats [--round-trip] [--threads N]\n");
    return 2;
  }
  std::printf("checking all finite floats against the reference%s on %u threads\n",
              shared.options.roundTrip ? " and the round trip" : "", shared.options.threads);
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  // std::thread copies its arguments, and Shared can't be copied because of its atomics and mutex,
  // hence std::ref.
  for (unsigned i = 0; i < shared.options.threads; ++i) workers.emplace_back(Work, std::ref(shared));

  std::uint64_t reported = 0;
  // The failure flag must end this loop as well: a worker that stops early never counts its block,
  // so blocksDone would stay short.
  while (shared.blocksDone < BLOCK_COUNT && !shared.failed) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Progress every 1/32 of the range.
    if (shared.blocksDone / (BLOCK_COUNT / 32) != reported) {
      reported = shared.blocksDone / (BLOCK_COUNT / 32);
      PrintProgress(shared, start);
    }
  }
  // After a failure the other workers still finish their current blocks, so the totals are final
  // only once all have joined.
  for (std::thread& worker : workers) worker.join();

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (shared.failed) {
    std::printf("FAILED; the %" PRIu64 " values of the blocks finished before matched, %.0f s\n", shared.checked.load(), seconds);
    return 1;
  }
  std::printf("OK: %" PRIu64 " finite floats checked, 0 mismatches, %.0f s\n", shared.checked.load(), seconds);
  return 0;
}
