// What tells whether an open file changed: which file it is, its size and
// the times of its last changes. Written by the system layer
// (sys::fileStamp), compared by File.
#pragma once

#include <cstdint>

struct FileStamp {
  std::uint64_t volume = 0, index = 0;  // device and inode, or volume serial number and file index
  std::int64_t size = 0;
  // Nanoseconds since 1970: the last write of its bytes, and the last
  // change of anything about it (Windows' change time, POSIX's ctime).
  std::int64_t writeTime = 0, changeTime = 0;

  bool operator==(const FileStamp&) const = default;
};
