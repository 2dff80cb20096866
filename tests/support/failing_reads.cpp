// A library for LD_PRELOAD (POSIX, tests only) that makes the reads of one
// file go wrong from a given offset on, as a disk with a bad sector or a
// file cut short by another program would:
//
//   FAILING_READS_FILE  the file (any path naming it: it is known by device
//                       and inode)
//   FAILING_READS_FROM  the offset: a read of bytes before it gets those
//                       bytes only, a read from it on fails with EIO
//   FAILING_READS_TO    optional, the end of the failing bytes (a bad
//                       sector): a read from it on works again
//   FAILING_READS_SHRINK_TO
//                       instead of failing, the first read that reaches the
//                       offset truncates the file to this many bytes and
//                       then goes ahead, finding what is left
//
// pread, read and the reading side of copy_file_range are covered; the
// other calls go to the C library untouched.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

struct Fault {
  bool active = false;
  dev_t device = 0;
  ino_t inode = 0;
  const char* path = nullptr;
  off_t from = 0;
  off_t to = -1;  // -1: to the end of the file
  bool shrink = false;
  off_t shrinkTo = 0;
};

const Fault& TheFault() {
  static const Fault fault = [] {
    Fault f;
    f.path = std::getenv("FAILING_READS_FILE");
    const char* from = std::getenv("FAILING_READS_FROM");
    const char* shrinkTo = std::getenv("FAILING_READS_SHRINK_TO");
    const char* to = std::getenv("FAILING_READS_TO");
    struct stat st;
    if (f.path == nullptr || from == nullptr || ::stat(f.path, &st) != 0) return f;
    f.active = true;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.from = static_cast<off_t>(std::strtoll(from, nullptr, 10));
    if (to != nullptr) f.to = static_cast<off_t>(std::strtoll(to, nullptr, 10));
    f.shrink = shrinkTo != nullptr;
    if (f.shrink) f.shrinkTo = static_cast<off_t>(std::strtoll(shrinkTo, nullptr, 10));
    return f;
  }();
  return fault;
}

bool IsTheFile(int fd) {
  const Fault& f = TheFault();
  struct stat st;
  return f.active && ::fstat(fd, &st) == 0 && st.st_dev == f.device && st.st_ino == f.inode;
}

// How many of the n bytes at pos a read of fd may take: n when the fault
// does not apply, -1 (errno EIO) when the read must fail.
long long Allowed(int fd, off_t pos, size_t n) {
  if (!IsTheFile(fd)) return static_cast<long long>(n);
  const Fault& f = TheFault();
  if (pos + static_cast<off_t>(n) <= f.from) return static_cast<long long>(n);
  if (!f.shrink && f.to >= 0 && pos >= f.to) return static_cast<long long>(n);
  if (f.shrink) {
    static bool shrunk = false;
    if (!shrunk) {
      shrunk = true;
      if (::truncate(f.path, f.shrinkTo) != 0) std::abort();
    }
    return static_cast<long long>(n);
  }
  if (pos >= f.from) {
    errno = EIO;
    return -1;
  }
  return static_cast<long long>(f.from - pos);
}

template <class Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buf, size_t n, off_t pos) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  const long long allowed = Allowed(fd, pos, n);
  if (allowed < 0) return -1;
  return next(fd, buf, static_cast<size_t>(allowed), pos);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t pos) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  const long long allowed = Allowed(fd, pos, n);
  if (allowed < 0) return -1;
  return next(fd, buf, static_cast<size_t>(allowed), pos);
}

ssize_t read(int fd, void* buf, size_t n) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (IsTheFile(fd)) {
    const long long allowed = Allowed(fd, ::lseek(fd, 0, SEEK_CUR), n);
    if (allowed < 0) return -1;
    n = static_cast<size_t>(allowed);
  }
  return next(fd, buf, n);
}

ssize_t copy_file_range(int in, off_t* inPos, int out, off_t* outPos, size_t n, unsigned flags) {
  static const auto next = Next<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned)>("copy_file_range");
  if (IsTheFile(in)) {
    const long long allowed = Allowed(in, inPos != nullptr ? *inPos : ::lseek(in, 0, SEEK_CUR), n);
    if (allowed < 0) return -1;
    n = static_cast<size_t>(allowed);
  }
  return next(in, inPos, out, outPos, n, flags);
}

}  // extern "C"
