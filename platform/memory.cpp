#include "platform/memory.h"

#include <cstdint>

#include "platform/system.h"

namespace {

constexpr std::uintptr_t PAGE = 4096;

}  // namespace

std::size_t HugePageRoom(std::size_t bytes) {
  const std::size_t huge = sys::hugePageSize();
  if (huge == 0 || bytes < huge) return bytes;
  // The C library gives a block this big a mapping of its own, with its
  // header of a few bytes in front, and Linux starts a mapping of whole huge
  // pages on a huge-page boundary: one page short of whole huge pages makes
  // the mapping whole huge pages.
  return (bytes + PAGE + huge - 1) / huge * huge - PAGE;
}

void AdviseHugePages(void* data, std::size_t bytes) {
  const std::uintptr_t huge = sys::hugePageSize();
  if (huge == 0 || bytes < huge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = start & ~(PAGE - 1);
  const std::uintptr_t end = (start + bytes + PAGE - 1) & ~(PAGE - 1);
  sys::adviseHugePages(reinterpret_cast<void*>(begin), end - begin, false);
  // The library's header already lies in the first page, so the system
  // would fill the first huge page with small pages as the table grows;
  // when the block starts a huge page, build that one now.
  if ((start & ~(huge - 1)) == begin) sys::adviseHugePages(reinterpret_cast<void*>(begin), huge, true);
}
