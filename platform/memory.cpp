#include "platform/memory.h"

#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#ifdef MADV_HUGEPAGE

namespace {

constexpr std::uintptr_t PAGE = 4096;
constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
// Builds the huge pages of a range at once (Linux 6.1 on); glibc 2.36 does
// not name it yet.
constexpr int ADVICE_COLLAPSE = 25;

}  // namespace

std::size_t HugePageRoom(std::size_t bytes) {
  if (bytes < HUGE_PAGE) return bytes;
  // The C library gives a block this big a mapping of its own, with its
  // header of a few bytes in front, and Linux starts a mapping of whole huge
  // pages on a huge-page boundary: one page short of whole huge pages makes
  // the mapping whole huge pages.
  return (bytes + PAGE + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE - PAGE;
}

void AdviseHugePages(void* data, std::size_t bytes) {
  if (bytes < HUGE_PAGE) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = start & ~(PAGE - 1);
  const std::uintptr_t end = (start + bytes + PAGE - 1) & ~(PAGE - 1);
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  // The library's header already lies in the first page, so the system
  // would fill the first huge page with small pages as the table grows;
  // when the block starts a huge page, build that one now.
  if ((start & ~(HUGE_PAGE - 1)) == begin) madvise(reinterpret_cast<void*>(begin), HUGE_PAGE, ADVICE_COLLAPSE);
}

#else

std::size_t HugePageRoom(std::size_t bytes) { return bytes; }

void AdviseHugePages(void*, std::size_t) {}

#endif
