#include "platform/memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using Entry = std::array<float, 3>;

namespace {

Entry EntryAt(std::size_t i) { return Entry{static_cast<float>(i), 0.5f, -static_cast<float>(i)}; }

}  // namespace

// Room for at least the entries asked for, below, at and past whole huge
// pages; the entries a table holds come through the move and the advice,
// and the room is then filled like any other.
TEST(ReserveLargeTable, GivesTheRoomAndKeepsTheEntries) {
  constexpr std::size_t HUGE_ENTRIES = (std::size_t{2} << 20) / sizeof(Entry);
  for (std::size_t count : {std::size_t{100}, HUGE_ENTRIES - 1, HUGE_ENTRIES, HUGE_ENTRIES + 1, 3 * HUGE_ENTRIES,
                            std::size_t{1} << 20}) {
    SCOPED_TRACE(count);
    std::vector<Entry> table;
    for (std::size_t i = 0; i < 50; ++i) table.push_back(EntryAt(i));
    ReserveLargeTable(table, count);
    ASSERT_GE(table.capacity(), count);
    ASSERT_EQ(table.size(), 50u);
    const Entry* room = table.data();
    for (std::size_t i = 50; i < count; ++i) table.push_back(EntryAt(i));
    EXPECT_EQ(table.data(), room);  // filled without moving
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(table[i], EntryAt(i)) << i;
    // A table with the room already stays where it is.
    ReserveLargeTable(table, count);
    EXPECT_EQ(table.data(), room);
  }
}
