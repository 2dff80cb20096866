// A library for LD_PRELOAD (POSIX, tests only) that makes the calls on one
// file go wrong, as a disk with a bad sector, a failing network filesystem
// or another program writing the file at the same time would:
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
//   FAILING_READS_REWRITE_AT
//                       instead of failing, the first read that reaches the
//                       offset writes over 4 bytes of the file at this
//                       offset, in place (each byte inverted, the size kept),
//                       and then goes ahead
//   FAILING_READS_AFTER_WRITE
//                       (any value) every read after the first write to the
//                       file fails with EIO
//   FAILING_FSTAT_FROM  N: the N-th fstat of the file (from 1) and every
//                       later one fail with EIO
//   FAILING_FSYNC       (any value) fsync of the file fails with EIO
//   FAILING_CLOSE       (any value) close of the file closes it but reports
//                       EIO, as a network filesystem may
//   FAILING_WRITE_BACK  a file: every sync_file_range of any file (a
//                       temporary file has no name to give beforehand) fails
//                       with EIO and appends one byte to that file, so that
//                       a test can see the calls were made
//
// pread, read, the reading side of copy_file_range, pwrite, write, fstat,
// fsync, sync_file_range and close are covered; the other calls go to the C
// library untouched.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

template <class Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

int RealFstat(int fd, struct stat* st) {
  static const auto next = Next<int (*)(int, struct stat*)>("fstat");
  return next(fd, st);
}

enum class Kind { None, Fail, Shrink, Rewrite };

struct Fault {
  bool active = false;
  dev_t device = 0;
  ino_t inode = 0;
  const char* path = nullptr;
  Kind kind = Kind::None;
  off_t from = 0;
  off_t to = -1;  // -1: to the end of the file
  off_t shrinkTo = 0;
  off_t rewriteAt = 0;
  bool readsFailAfterWrite = false;
  long fstatFrom = 0;  // 0: fstat never fails
  bool fsyncFails = false;
  bool closeFails = false;
};

off_t Offset(const char* text) { return static_cast<off_t>(std::strtoll(text, nullptr, 10)); }

const Fault& TheFault() {
  static const Fault fault = [] {
    Fault f;
    f.path = std::getenv("FAILING_READS_FILE");
    struct stat st;
    if (f.path == nullptr || ::stat(f.path, &st) != 0) return f;
    f.active = true;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    if (const char* from = std::getenv("FAILING_READS_FROM")) {
      f.from = Offset(from);
      f.kind = Kind::Fail;
      if (const char* to = std::getenv("FAILING_READS_TO")) f.to = Offset(to);
      if (const char* to = std::getenv("FAILING_READS_SHRINK_TO")) {
        f.kind = Kind::Shrink;
        f.shrinkTo = Offset(to);
      } else if (const char* at = std::getenv("FAILING_READS_REWRITE_AT")) {
        f.kind = Kind::Rewrite;
        f.rewriteAt = Offset(at);
      }
    }
    f.readsFailAfterWrite = std::getenv("FAILING_READS_AFTER_WRITE") != nullptr;
    if (const char* n = std::getenv("FAILING_FSTAT_FROM")) f.fstatFrom = std::strtol(n, nullptr, 10);
    f.fsyncFails = std::getenv("FAILING_FSYNC") != nullptr;
    f.closeFails = std::getenv("FAILING_CLOSE") != nullptr;
    return f;
  }();
  return fault;
}

bool IsTheFile(int fd) {
  const Fault& f = TheFault();
  struct stat st;
  return f.active && RealFstat(fd, &st) == 0 && st.st_dev == f.device && st.st_ino == f.inode;
}

bool written = false;

// Another program writing into the file in place, as `dd conv=notrunc` does.
void RewriteInPlace(const Fault& f) {
  static const auto realPread = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  static const auto realPwrite = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const int fd = ::open(f.path, O_RDWR);
  unsigned char bytes[4];
  if (fd < 0 || realPread(fd, bytes, sizeof bytes, f.rewriteAt) != sizeof bytes) std::abort();
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(~b);
  if (realPwrite(fd, bytes, sizeof bytes, f.rewriteAt) != sizeof bytes) std::abort();
  static const auto realClose = Next<int (*)(int)>("close");
  realClose(fd);
}

// How many of the n bytes at pos a read of fd may take: n when the fault
// does not apply, -1 (errno EIO) when the read must fail.
long long Allowed(int fd, off_t pos, size_t n) {
  if (!IsTheFile(fd)) return static_cast<long long>(n);
  const Fault& f = TheFault();
  if (f.readsFailAfterWrite && written) {
    errno = EIO;
    return -1;
  }
  if (f.kind == Kind::None || pos + static_cast<off_t>(n) <= f.from) return static_cast<long long>(n);
  if (f.kind == Kind::Fail && f.to >= 0 && pos >= f.to) return static_cast<long long>(n);
  if (f.kind == Kind::Shrink || f.kind == Kind::Rewrite) {
    static bool done = false;
    if (!done) {
      done = true;
      if (f.kind == Kind::Rewrite) RewriteInPlace(f);
      else if (::truncate(f.path, f.shrinkTo) != 0) std::abort();
    }
    return static_cast<long long>(n);
  }
  if (pos >= f.from) {
    errno = EIO;
    return -1;
  }
  return static_cast<long long>(f.from - pos);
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

ssize_t pwrite(int fd, const void* buf, size_t n, off_t pos) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (IsTheFile(fd)) written = true;
  return next(fd, buf, n, pos);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t pos) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  if (IsTheFile(fd)) written = true;
  return next(fd, buf, n, pos);
}

ssize_t write(int fd, const void* buf, size_t n) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (IsTheFile(fd)) written = true;
  return next(fd, buf, n);
}

int fstat(int fd, struct stat* st) {
  const Fault& f = TheFault();
  static long calls = 0;
  if (f.fstatFrom > 0 && IsTheFile(fd) && ++calls >= f.fstatFrom) {
    errno = EIO;
    return -1;
  }
  return RealFstat(fd, st);
}

// The same structure on 64-bit systems, where the two names are one call.
int fstat64(int fd, struct stat64* st) { return fstat(fd, reinterpret_cast<struct stat*>(st)); }

int fsync(int fd) {
  static const auto next = Next<int (*)(int)>("fsync");
  if (TheFault().fsyncFails && IsTheFile(fd)) {
    errno = EIO;
    return -1;
  }
  return next(fd);
}

int sync_file_range(int fd, off64_t pos, off64_t n, unsigned int flags) {
  static const auto next = Next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
  static const char* const record = std::getenv("FAILING_WRITE_BACK");
  if (record == nullptr) return next(fd, pos, n, flags);
  static const auto realClose = Next<int (*)(int)>("close");
  static const auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const int out = ::open(record, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (out >= 0) {
    if (realWrite(out, "x", 1) != 1) std::abort();
    realClose(out);
  }
  errno = EIO;
  return -1;
}

int close(int fd) {
  static const auto next = Next<int (*)(int)>("close");
  const bool fails = TheFault().closeFails && IsTheFile(fd);
  const int r = next(fd);
  if (r != 0 || !fails) return r;
  errno = EIO;
  return -1;
}

}  // extern "C"
