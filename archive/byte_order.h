// Little-endian loads and stores, and floats as raw 32-bit patterns: every
// number of an archive goes through these, so an unchanged float keeps its
// four bytes.
#pragma once

#include <cstdint>
#include <cstring>

namespace archive {

inline std::uint16_t loadU16le(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t loadU32le(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

inline void storeU16le(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

inline void storeU32le(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

inline float floatFromBits(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

inline std::uint32_t bitsFromFloat(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

inline float loadF32le(const unsigned char* p) { return floatFromBits(loadU32le(p)); }
inline void storeF32le(unsigned char* p, float f) { storeU32le(p, bitsFromFloat(f)); }

}  // namespace archive
