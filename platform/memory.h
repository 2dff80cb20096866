// Memory for big tables: room in whole huge pages, and the advice to back
// a table with huge pages where the system has them (Linux's transparent
// huge pages). A table of many megabytes filled in one go then costs one
// page fault per 2 MiB instead of one per 4 KiB page.
#pragma once

#include <cstddef>
#include <vector>

// The bytes to reserve for a table of `bytes` bytes so that its memory can
// be whole huge pages: at least `bytes` and less than one huge page more.
// A table smaller than one huge page, or a system without them, keeps
// `bytes`.
std::size_t HugePageRoom(std::size_t bytes);

// Asks the system to back the table memory at [data, data + bytes) with
// huge pages. Only advice: it does nothing for a table smaller than one huge
// page or on a system without them, and it never fails.
void AdviseHugePages(void* data, std::size_t bytes);

// Room for `count` entries in `table`, in huge pages where the system has
// them; a table that has the room already is left as it is. Room that is
// never filled costs address space, not memory.
template <class T>
void ReserveLargeTable(std::vector<T>& table, std::size_t count) {
  if (count <= table.capacity()) return;
  table.reserve(HugePageRoom(count * sizeof(T)) / sizeof(T));
  AdviseHugePages(table.data(), table.capacity() * sizeof(T));
}
