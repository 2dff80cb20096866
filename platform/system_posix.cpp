// The system calls of platform/system.h on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/system.h"

namespace sys {

namespace {

int Fd(Handle h) { return static_cast<int>(h); }

// The folder part of a path, for the calls that take a folder.
std::string FolderOf(const std::string& path) {
  // The separator is dropped except for the root: a/b/out.obj starts its name at 4 and gives a/b,
  // /out.obj gives / and a bare out.obj gives the current folder.
  const std::size_t start = fileNameStart(path);
  if (start == 0) return ".";
  if (start == 1) return "/";
  return path.substr(0, start - 1);
}

// On Linux this entry leads to the open file itself, even one without a name, which is how
// nameUnnamed reaches it.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

// ---- opening and closing ------------------------------------------------------

namespace {

// Opens an existing file with `flags` besides the access mode; its type, or
// NO_HANDLE for a folder.
Handle OpenExisting(const std::string& path, bool readWrite, int flags, mode_t& type) {
  const int fd = ::open(path.c_str(), (readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | flags);
  if (fd < 0) return NO_HANDLE;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return NO_HANDLE;
  }
  // A folder opens read-only on Linux but is no file to read.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return NO_HANDLE;
  }
  type = st.st_mode & S_IFMT;
  return fd;
}

}  // namespace

Handle openFile(const std::string& path, bool readWrite) {
  mode_t type;
  return OpenExisting(path, readWrite, 0, type);
}

Handle openFileWithoutWaiting(const std::string& path, bool readWrite) {
  mode_t type;
  // The flag must go into the open itself, since that is where a FIFO without a writer would wait.
  const Handle h = OpenExisting(path, readWrite, O_NONBLOCK, type);
  // Reads of a regular file never wait; the flag only matters for locks.
  if (h != NO_HANDLE && type == S_IFREG) ::fcntl(Fd(h), F_SETFL, ::fcntl(Fd(h), F_GETFL) & ~O_NONBLOCK);
  return h;
}

Handle createFile(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool closeFile(Handle h) { return ::close(Fd(h)) == 0; }

// ---- reading and writing ------------------------------------------------------

std::int64_t readAt(Handle h, std::int64_t pos, void* dst, std::size_t n) {
  for (;;) {
    // pread leaves the file offset alone, so readNext carries on where it was. The count may be
    // below n before the end of the file, and a signal that interrupts the call only repeats it.
    const ssize_t r = ::pread(Fd(h), dst, n, static_cast<off_t>(pos));
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

std::int64_t writeAt(Handle h, std::int64_t pos, const void* src, std::size_t n) {
  for (;;) {
    // May write fewer than n bytes; the caller continues from pos plus the count.
    const ssize_t r = ::pwrite(Fd(h), src, n, static_cast<off_t>(pos));
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

std::int64_t readNext(Handle h, void* dst, std::size_t n) {
  for (;;) {
    const ssize_t r = ::read(Fd(h), dst, n);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

FileKind fileKind(Handle h) {
  struct stat st;
  if (::fstat(Fd(h), &st) != 0) return FileKind::Unknown;
  return S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
}

std::int64_t fileSize(Handle h) {
  struct stat st;
  if (::fstat(Fd(h), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

namespace {

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
}

}  // namespace

bool fileStamp(Handle h, FileStamp& stamp) {
  struct stat st;
  if (::fstat(Fd(h), &st) != 0) return false;
  stamp.volume = static_cast<std::uint64_t>(st.st_dev);
  stamp.index = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.writeTime = Nanoseconds(st.st_mtim);
  stamp.changeTime = Nanoseconds(st.st_ctim);
  return true;
}

std::int64_t fileClockNow() {
  timespec now{};
#ifdef CLOCK_REALTIME_COARSE
  // Linux dates changes by the coarse clock: its ticks, not finer.
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
  clock_gettime(CLOCK_REALTIME, &now);
#endif
  return Nanoseconds(now);
}

// ftruncate sets the exact length, so a size below the present one cuts the file.
bool extendFile(Handle h, std::int64_t size) { return ::ftruncate(Fd(h), static_cast<off_t>(size)) == 0; }

CopyResult copyRange(Handle from, std::int64_t& in, Handle to, std::int64_t& out, std::int64_t n) {
  // Copies that the system call advances; they go back to in and out whatever the result. If 60 of
  // 100 bytes are copied before Unsupported, both positions have moved by 60 and the caller has 40
  // left to copy through memory.
  off_t inPos = static_cast<off_t>(in);
  off_t outPos = static_cast<off_t>(out);
  CopyResult result = CopyResult::Copied;
  while (n > 0) {
    const ssize_t r = ::copy_file_range(Fd(from), &inPos, Fd(to), &outPos, static_cast<std::size_t>(n), 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
      result = CopyResult::Unsupported;
      break;
    }
    // 0 means that the source ended with n bytes still owed.
    if (r <= 0) {
      result = CopyResult::Failed;
      break;
    }
    n -= r;
  }
  in = inPos;
  out = outPos;
  return result;
}

bool flushFile(Handle h) { return ::fsync(Fd(h)) == 0; }

// A failure (EIO, or a filesystem without the call) is left for the fsync to
// find.
void startWriteBack(Handle h, std::int64_t pos, std::int64_t n) {
  ::sync_file_range(Fd(h), static_cast<off_t>(pos), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
}

void settleWriteBack(Handle h, std::int64_t pos, std::int64_t n) {
  ::sync_file_range(Fd(h), static_cast<off_t>(pos), static_cast<off_t>(n),
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

// ---- the write-back lock ------------------------------------------------------

LockResult lockFile(Handle h) {
  for (;;) {
    if (::flock(Fd(h), LOCK_EX | LOCK_NB) == 0) return LockResult::Locked;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
  }
}

void unlockFile(Handle h) { ::flock(Fd(h), LOCK_UN); }

// ---- files by name ------------------------------------------------------------

bool fileExists(const std::string& path) {
  struct stat st;
  // stat follows links, so a link whose target is gone does not exist here.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool listFolder(const std::string& path, std::vector<::FolderEntry>& entries) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return false;
  const int fd = ::dirfd(folder);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    ::FolderEntry found{std::string(name), FolderEntryKind::Other, 0};
    struct stat st;
    if (::fstatat(fd, entry->d_name, &st, 0) == 0) {
      if (S_ISDIR(st.st_mode)) found.kind = FolderEntryKind::Folder;
      else if (S_ISREG(st.st_mode)) found.kind = FolderEntryKind::Regular, found.size = st.st_size;
    }
    entries.push_back(std::move(found));
  }
  const int error = errno;
  ::closedir(folder);
  errno = error;
  return error == 0;
}

bool makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && isDirectory(path)); }

bool fileIdentity(const std::string& path, std::uint64_t& volume, std::uint64_t& index) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  volume = static_cast<std::uint64_t>(st.st_dev);
  index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

std::size_t fileNameStart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// ---- what an output name leads to ----------------------------------------------

namespace {

// As many links as Linux itself follows in one path.
constexpr int MAX_LINK_HOPS = 40;

// The target of the symbolic link at path; false when it cannot be read.
bool ReadLink(const std::string& path, std::string& target) {
  target.assign(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return true;
    }
    target.resize(target.size() * 2);
  }
}

// A connection to the listening socket at path, for writing.
int ConnectSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

bool resolveOutput(const std::string& path, OutputKind& kind, std::string& resolved) {
  resolved = path;
  for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
    struct stat st;
    if (::lstat(resolved.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      // A /proc link such as /dev/stdout -> /proc/self/fd/1 -> "pipe:[N]"
      // names no path, but the system still opens what it leads to.
      if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        kind = S_ISDIR(st.st_mode) ? OutputKind::Folder : OutputKind::Stream;
        resolved = path;
        return true;
      }
      kind = OutputKind::Absent;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      kind = S_ISREG(st.st_mode) ? OutputKind::Regular : S_ISDIR(st.st_mode) ? OutputKind::Folder : OutputKind::Stream;
      return true;
    }
    std::string target;
    if (!ReadLink(resolved, target)) return false;
    resolved = !target.empty() && target[0] == '/' ? target : resolved.substr(0, fileNameStart(resolved)) + target;
  }
  errno = ELOOP;
  return false;
}

bool replaceAllowed(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return true;  // nothing there to keep
  // root may write any file: the missing write bits still say "keep it".
  return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

bool reservedDeviceName(const std::string&) { return false; }

bool isRegularFileAt(Handle h, const std::string& path) {
  struct stat sh, sp;
  return ::fstat(Fd(h), &sh) == 0 && ::stat(path.c_str(), &sp) == 0 && S_ISREG(sh.st_mode) && sh.st_dev == sp.st_dev &&
         sh.st_ino == sp.st_ino;
}

Handle openStream(const std::string& resolved) {
  struct stat st;
  if (::stat(resolved.c_str(), &st) != 0) return NO_HANDLE;
  const int fd =
      S_ISSOCK(st.st_mode) ? ConnectSocket(resolved) : ::open(resolved.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return NO_HANDLE;
  // Written in place, a regular file put there meanwhile would keep its old tail.
  if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EEXIST;
    return NO_HANDLE;
  }
  return fd;
}

std::int64_t writeNext(Handle h, const void* src, std::size_t n) {
  // A pipe or socket without a reader raises SIGPIPE, which would end a
  // window program: the write runs with the signal blocked, and a SIGPIPE
  // that it raised is taken off this thread again, so only EPIPE remains.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  ssize_t r;
  do r = ::write(Fd(h), src, n);
  while (r < 0 && errno == EINTR);
  if (r < 0 && errno == EPIPE && !alreadyPending) {
    const timespec none{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
    }
    errno = EPIPE;
  }
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return r;
}

std::size_t nameLimit(const std::string& path) {
  const long limit = ::pathconf(FolderOf(path).c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

std::size_t nameUnits(std::string_view name) { return name.size(); }

// ---- the atomic writer's temporary file -----------------------------------------

Handle createUnnamedBeside(const std::string& target) {
  // The file is made in the target's folder because a link cannot cross filesystems. O_EXCL is
  // left out, as with O_TMPFILE it would forbid naming the file later.
  const int fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return NO_HANDLE;
  // Naming it later goes through /proc; without /proc the caller uses a named file.
  if (::access(DescriptorPath(fd).c_str(), F_OK) != 0) {
    ::close(fd);
    return NO_HANDLE;
  }
  return fd;
}

bool nameUnnamed(Handle h, const std::string& path) {
  // The /proc entry is a symbolic link; AT_SYMLINK_FOLLOW makes the new name point to the open
  // file rather than to that link.
  return ::linkat(AT_FDCWD, DescriptorPath(Fd(h)).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

Handle createTemporary(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

void inheritPermissions(Handle h, const std::string& target) {
  struct stat st;
  // fchmod ignores the umask. Without a target the file keeps the mode it was created with.
  if (::stat(target.c_str(), &st) == 0) ::fchmod(Fd(h), st.st_mode & 07777);
}

bool prepareToReplace(Handle, const std::string&) { return true; }

// Both paths must lie on one filesystem, or rename fails with EXDEV.
bool replaceFile(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

void syncFolderOf(const std::string& path) {
  // A rename is a change to the folder's entries, so the folder itself is flushed. A failure goes
  // unreported: the rename has already taken place.
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// ---- texts and numbers --------------------------------------------------------

namespace {

// One converter per direction, opened on first use. iconv descriptors carry
// shift state, so each call resets it and the calls are serialised.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Run(std::string_view in, std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    out.clear();
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    // Clears what an earlier call that failed midway may have left in the descriptor.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() * 2 + 4);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buffer[1024];
    while (srcLeft > 0) {
      char* dst = buffer;
      std::size_t dstLeft = sizeof buffer;
      // iconv moves src and srcLeft past what it converted. A full buffer reports E2BIG and the
      // loop goes on with the rest; any other error ends the run with the converted beginning left
      // in out.
      const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      // EILSEQ, or EINVAL for a sequence cut short at the end.
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    // With no input, iconv writes out any closing shift sequence.
    iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return true;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

bool gbkToUtf8(std::string_view gbk, std::string& out) {
  static Converter converter("UTF-8", "GBK");
  return converter.Run(gbk, out);
}

bool utf8ToGbk(std::string_view utf8, std::string& out) {
  static Converter converter("GBK", "UTF-8");
  return converter.Run(utf8, out);
}

char userDecimalSeparator() {
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  // radix belongs to user, so its byte is taken before freelocale. A separator of several bytes
  // falls back to '.'.
  const char separator = (radix != nullptr && std::strlen(radix) == 1) ? radix[0] : '.';
  freelocale(user);
  return separator;
}

double strtodC(const char* text) { return strtod_l(text, nullptr, CLocale()); }

// ---- memory --------------------------------------------------------------------

#ifdef MADV_HUGEPAGE

std::size_t hugePageSize() { return std::size_t{2} << 20; }

void adviseHugePages(void* begin, std::size_t bytes, bool collapse) {
  // Builds the huge pages of a range at once (Linux 6.1 on); glibc 2.36 does
  // not name it yet.
  constexpr int ADVICE_COLLAPSE = 25;
  madvise(begin, bytes, collapse ? ADVICE_COLLAPSE : MADV_HUGEPAGE);
}

#else

std::size_t hugePageSize() { return 0; }

void adviseHugePages(void*, std::size_t, bool) {}

#endif

}  // namespace sys
