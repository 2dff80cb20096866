// Another name for an existing file, for the checks that see through links.
#pragma once

#include <filesystem>
#include <string>

// Gives file the second name otherName (replacing what had that name): a
// symbolic link on POSIX, a hard link on Windows, where MinGW's C++ library
// cannot make symbolic links.
inline void LinkOtherName(const std::string& file, const std::string& otherName) {
  std::filesystem::remove(otherName);
#ifdef _WIN32
  std::filesystem::create_hard_link(file, otherName);
#else
  std::filesystem::create_symlink(file, otherName);
#endif
}
