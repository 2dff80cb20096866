// Helpers shared by the fuzz targets. Each target is built twice: as a
// libFuzzer program (MESH_FUZZ, clang) and as a plain program that replays
// the files and folders named on its command line (replay_main.cpp), which
// CTest runs over the target's regression corpus in tests/fuzz/corpus/.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

// The fuzzer's bytes as an open file in memory.
inline File MemoryFile(const std::uint8_t* data, std::size_t size) {
  int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
  if (fd < 0) return File();
  File file = File::Adopt(fd);
  file.Write(data, size);
  return file;
}

// A path that names an open file (for operations that open by path).
inline std::string PathOf(const File& file) { return "/proc/self/fd/" + std::to_string(file.Descriptor()); }
