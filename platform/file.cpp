#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "platform/exceptions.h"
#include "platform/text_codec.h"

File::~File() { Close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      writePos_(other.writePos_),
      buffer_(std::move(other.buffer_)),
      bufferStart_(other.bufferStart_),
      bufferLength_(std::exchange(other.bufferLength_, 0)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    writePos_ = other.writePos_;
    buffer_ = std::move(other.buffer_);
    bufferStart_ = other.bufferStart_;
    bufferLength_ = std::exchange(other.bufferLength_, 0);
  }
  return *this;
}

File File::Open(const std::string& nativePath, Mode mode) {
  int flags = (mode == Mode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  int fd = ::open(nativePath.c_str(), flags);
  if (fd >= 0) {
    struct stat st;
    // A folder opens read-only on Linux but is no file to read.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      errno = EISDIR;
      fd = -1;
    }
  }
  return File(fd);
}

File File::Create(const std::string& nativePath) {
  return File(::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

File File::Adopt(int fd) { return File(fd); }

bool File::IsRegular() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

std::int64_t File::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

namespace {

// pread until n bytes or the end of the file; returns the count.
std::size_t PreadAll(int fd, std::int64_t pos, unsigned char* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, dst + done, n - done, static_cast<off_t>(pos) + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

}  // namespace

std::size_t File::ReadAt(std::int64_t pos, void* dst, std::size_t n) {
  auto* out = static_cast<unsigned char*>(dst);
  std::size_t done = 0;
  if (fd_ >= 0 && pos >= 0) {
    if (n >= BUFFER_SIZE) {
      // Large reads go straight to the caller's memory.
      done = PreadAll(fd_, pos, out, n);
    } else {
      while (done < n) {
        std::int64_t at = pos + static_cast<std::int64_t>(done);
        if (at >= bufferStart_ && at < bufferStart_ + static_cast<std::int64_t>(bufferLength_)) {
          std::size_t offset = static_cast<std::size_t>(at - bufferStart_);
          std::size_t take = std::min(n - done, bufferLength_ - offset);
          std::memcpy(out + done, buffer_.data() + offset, take);
          done += take;
          continue;
        }
        if (buffer_.empty()) buffer_.resize(BUFFER_SIZE);
        bufferStart_ = at;
        bufferLength_ = PreadAll(fd_, at, buffer_.data(), BUFFER_SIZE);
        if (bufferLength_ == 0) break;
      }
    }
  }
  if (done < n) std::memset(out + done, 0, n - done);
  return done;
}

std::int64_t File::Read(void* dst, std::size_t n) {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  for (;;) {
    const ssize_t r = ::read(fd_, dst, n);
    if (r < 0 && errno == EINTR) continue;
    return static_cast<std::int64_t>(r);
  }
}

bool File::WriteAt(std::int64_t pos, const void* src, std::size_t n) {
  if (fd_ < 0 || pos < 0) return false;
  DropBuffer();
  const auto* in = static_cast<const unsigned char*>(src);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(pos) + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

bool File::Write(const void* src, std::size_t n) {
  if (!WriteAt(writePos_, src, n)) return false;
  writePos_ += static_cast<std::int64_t>(n);
  return true;
}

bool File::WriteZeros(std::int64_t n) {
  if (fd_ < 0 || n < 0) return false;
  DropBuffer();
  if (::ftruncate(fd_, static_cast<off_t>(writePos_ + n)) != 0) return false;
  writePos_ += n;
  return true;
}

bool File::CopyFrom(File& source, std::int64_t srcPos, std::int64_t n) {
  if (fd_ < 0 || source.fd_ < 0 || srcPos < 0 || n < 0) return false;
  DropBuffer();
  off_t in = static_cast<off_t>(srcPos);
  off_t out = static_cast<off_t>(writePos_);
  std::int64_t left = n;
  bool kernelCopy = true;
  while (left > 0 && kernelCopy) {
    ssize_t r = ::copy_file_range(source.fd_, &in, fd_, &out, static_cast<std::size_t>(left), 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
      kernelCopy = false;
      break;
    }
    if (r <= 0) {
      writePos_ = out;
      return false;
    }
    left -= r;
  }
  writePos_ = out;
  if (left == 0) return true;
  // The kernel cannot copy between these files: move the bytes through memory.
  std::vector<unsigned char> block(static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 20)));
  std::int64_t from = in;
  while (left > 0) {
    std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    if (PreadAll(source.fd_, from, block.data(), take) != take) return false;
    if (!Write(block.data(), take)) return false;
    from += static_cast<std::int64_t>(take);
    left -= static_cast<std::int64_t>(take);
  }
  return true;
}

bool File::Sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool File::Close() {
  if (fd_ < 0) return true;
  int r = ::close(std::exchange(fd_, -1));
  DropBuffer();
  return r == 0;
}

bool FileExists(const std::string& nativePath) {
  struct stat st;
  return ::stat(nativePath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

std::string DirectoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ".NAME.XXXXXXXXXXXX.tmp" in the target's folder.
std::string TemporaryName(const std::string& targetPath, std::mt19937_64& random) {
  const std::string dir = DirectoryOf(targetPath);
  const auto slash = targetPath.find_last_of('/');
  const std::string base = targetPath.substr(slash == std::string::npos ? 0 : slash + 1);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  return (dir == "/" ? "" : dir) + "/." + base + suffix;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

constexpr int NAME_ATTEMPTS = 16;

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& targetPath, Temporary kind) : target_(targetPath) {
  // A folder of that name could not be replaced by the file at the end.
  struct stat existing;
  if (::stat(targetPath.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) throw EFCreateError(targetPath, EISDIR);
  if (kind == Temporary::UnnamedWherePossible) {
    // Naming it later goes through /proc; without /proc use a named file.
    int fd = ::open(DirectoryOf(targetPath).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 && ::access(DescriptorPath(fd).c_str(), F_OK) == 0) file_ = File::Adopt(fd);
    else if (fd >= 0) ::close(fd);
  }
  if (!file_.IsOpen()) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    int error = EEXIST;
    for (int attempt = 0; attempt < NAME_ATTEMPTS && !file_.IsOpen(); ++attempt) {
      tempPath_ = TemporaryName(targetPath, random);
      int fd = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) file_ = File::Adopt(fd);
      else if ((error = errno) != EEXIST) break;
    }
    if (!file_.IsOpen()) {
      tempPath_.clear();
      throw EFCreateError(targetPath, error);
    }
  }
  // An existing target keeps its permissions.
  struct stat st;
  if (::stat(targetPath.c_str(), &st) == 0) ::fchmod(file_.Descriptor(), st.st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_) {
    file_.Close();
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  }
}

void AtomicFileWriter::Write(const void* src, std::size_t n) {
  if (!file_.Write(src, n)) throw EWriteError(target_, errno);
}

void AtomicFileWriter::WriteZeros(std::int64_t n) {
  if (!file_.WriteZeros(n)) throw EWriteError(target_, errno);
}

void AtomicFileWriter::CopyFrom(File& source, std::int64_t srcPos, std::int64_t n) {
  errno = 0;
  if (!file_.CopyFrom(source, srcPos, n)) throw EWriteError(target_, errno != 0 ? errno : EIO);
}

void AtomicFileWriter::Commit() {
  if (!file_.Sync()) throw EWriteError(target_, errno);
  if (tempPath_.empty()) {
    // rename cannot take an unnamed file: link it under a temporary name
    // first; only a process killed between the link and the rename leaves it.
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::string self = DescriptorPath(file_.Descriptor());
    int error = EEXIST;
    for (int attempt = 0; attempt < NAME_ATTEMPTS && error == EEXIST; ++attempt) {
      const std::string name = TemporaryName(target_, random);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) tempPath_ = name, error = 0;
      else error = errno;
    }
    if (tempPath_.empty()) throw EWriteError(target_, error);
  }
  if (!file_.Close()) throw EWriteError(target_, errno);
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) throw EWriteError(target_, errno);
  committed_ = true;
  // Make the rename itself durable.
  int dirFd = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}
