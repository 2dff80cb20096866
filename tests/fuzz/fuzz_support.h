// Helpers shared by the fuzz targets. Each target is built twice: as a
// libFuzzer program (MESH_FUZZ, clang) and as a plain program that replays
// the files and folders named on its command line (replay_main.cpp), which
// CTest runs over the target's regression corpus in tests/fuzz/corpus/.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

// A fresh folder for the files a target writes, removed when the process
// ends normally. In memory (/dev/shm) where there is one, so that flushing a
// file costs nothing.
inline std::string FuzzFolder() {
  std::string base = "/dev/shm";
  if (!std::filesystem::is_directory(base)) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp != nullptr ? tmp : "/tmp";
  }
  std::string folder = base + "/mesh-fuzz-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) std::abort();
  static const std::string removeAtExit = folder;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(removeAtExit, ignored);
  });
  return folder;
}
