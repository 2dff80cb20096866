#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <utility>

#include "platform/exceptions.h"
#include "platform/system.h"
#include "platform/text_codec.h"

File::~File() { Close(); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, NO_HANDLE)),
      path_(std::move(other.path_)),
      stream_(other.stream_),
      writePos_(other.writePos_),
      writeBehind_(other.writeBehind_),
      behindFrom_(other.behindFrom_),
      settleFrom_(other.settleFrom_),
      buffer_(std::move(other.buffer_)),
      bufferStart_(other.bufferStart_),
      bufferLength_(std::exchange(other.bufferLength_, 0)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, NO_HANDLE);
    path_ = std::move(other.path_);
    stream_ = other.stream_;
    writePos_ = other.writePos_;
    writeBehind_ = other.writeBehind_;
    behindFrom_ = other.behindFrom_;
    settleFrom_ = other.settleFrom_;
    buffer_ = std::move(other.buffer_);
    bufferStart_ = other.bufferStart_;
    bufferLength_ = std::exchange(other.bufferLength_, 0);
  }
  return *this;
}

File File::Open(const std::string& nativePath, Mode mode) {
  return File(sys::openFile(nativePath, mode == Mode::ReadWrite), nativePath);
}

File File::OpenWithoutWaiting(const std::string& nativePath, Mode mode) {
  return File(sys::openFileWithoutWaiting(nativePath, mode == Mode::ReadWrite), nativePath);
}

File File::Create(const std::string& nativePath) { return File(sys::createFile(nativePath), nativePath); }

File File::Adopt(std::intptr_t handle) { return File(handle, std::string()); }

File File::AdoptStream(std::intptr_t handle) { return File(handle, std::string(), true); }

bool File::IsRegular() const {
  if (!IsOpen()) return false;
  const sys::FileKind kind = sys::fileKind(handle_);
  if (kind == sys::FileKind::Unknown) throw EReadError(path_, errno);
  return kind == sys::FileKind::Regular;
}

std::int64_t File::Size() const {
  if (!IsOpen()) return -1;
  const std::int64_t size = sys::fileSize(handle_);
  if (size < 0) throw EReadError(path_, errno);
  return size;
}

namespace {

FileStamp StampOf(std::intptr_t handle, const std::string& path) {
  FileStamp stamp;
  if (!sys::fileStamp(handle, stamp)) throw EReadError(path, errno);
  return stamp;
}

// The clock that dates changes ticks every 1 to 10 ms on Linux, every 16 ms
// on Windows: a wait for the next tick takes at most a few ms, and is given
// up after CLOCK_WAIT_MS. A change dated CLOCK_FUTURE ns or more ahead of
// the clock is taken for a date set in the future.
constexpr int CLOCK_WAIT_MS = 200;
constexpr std::int64_t CLOCK_FUTURE = 1'000'000'000;

}  // namespace

FileStamp File::StampBeforeRead() const {
  if (!IsOpen()) throw EReadError(path_, EBADF);
  FileStamp stamp = StampOf(handle_, path_);
  // A change dated in the clock's current tick could be followed, within
  // the tick, by one that leaves the same dates. A date well in the future
  // (a clock set back) needs no wait: any write dates the file now. A file
  // written all the time is not waited for long: its next write shows.
  for (int waited = 0; waited < CLOCK_WAIT_MS; ++waited) {
    const std::int64_t last = std::max(stamp.writeTime, stamp.changeTime);
    const std::int64_t now = sys::fileClockNow();
    if (last < now || last - now >= CLOCK_FUTURE) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stamp = StampOf(handle_, path_);
  }
  return stamp;
}

bool File::UnchangedSince(const FileStamp& before) const {
  if (!IsOpen()) throw EReadError(path_, EBADF);
  return StampOf(handle_, path_) == before;
}

void File::CheckUnchangedSince(const FileStamp& before) const {
  if (!UnchangedSince(before)) throw EFileError(Format(msg::kFileChanged, NativeToGbk(path_)));
}

std::size_t File::ReadAll(std::int64_t pos, unsigned char* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const std::int64_t r = sys::readAt(handle_, pos + static_cast<std::int64_t>(done), dst + done, n - done);
    if (r < 0) throw EReadError(path_, errno);
    // Zero bytes means the end of the file; a merely short read goes round the loop again for the
    // rest.
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

std::size_t File::ReadAt(std::int64_t pos, void* dst, std::size_t n) {
  auto* out = static_cast<unsigned char*>(dst);
  std::size_t done = 0;
  if (IsOpen() && pos >= 0) {
    if (n >= BUFFER_SIZE) {
      // Large reads go straight to the caller's memory.
      done = ReadAll(pos, out, n);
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
        // A read that goes on less than a buffer's length after the buffer
        // fills it whole; one that jumps further (the walk stepping over a
        // large body) or back takes a page, as the next read is as likely
        // to jump again: a walk of an archive of large meshes then reads a
        // page per chunk, not 64 KiB.
        const std::int64_t skipped = at - (bufferStart_ + static_cast<std::int64_t>(bufferLength_));
        const std::size_t fill = skipped >= 0 && skipped < static_cast<std::int64_t>(BUFFER_SIZE)
                                     ? BUFFER_SIZE
                                     : std::max(n - done, JUMP_FILL_SIZE);
        bufferStart_ = at;
        bufferLength_ = 0;  // a read that throws leaves no stale buffer
        bufferLength_ = ReadAll(at, buffer_.data(), std::min(fill, BUFFER_SIZE));
        if (bufferLength_ == 0) break;
      }
    }
  }
  if (done < n) std::memset(out + done, 0, n - done);
  return done;
}

std::int64_t File::Read(void* dst, std::size_t n) {
  if (!IsOpen()) {
    errno = EBADF;
    return -1;
  }
  return sys::readNext(handle_, dst, n);
}

bool File::WriteAt(std::int64_t pos, const void* src, std::size_t n) {
  if (stream_) errno = ESPIPE;
  if (!IsOpen() || pos < 0 || stream_) return false;
  DropBuffer();
  const auto* in = static_cast<const unsigned char*>(src);
  std::size_t done = 0;
  while (done < n) {
    const std::int64_t r = sys::writeAt(handle_, pos + static_cast<std::int64_t>(done), in + done, n - done);
    if (r <= 0) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

bool File::Write(const void* src, std::size_t n) {
  if (stream_) {
    const auto* in = static_cast<const unsigned char*>(src);
    for (std::size_t done = 0; done < n;) {
      if (!IsOpen()) errno = EBADF;
      const std::int64_t r = IsOpen() ? sys::writeNext(handle_, in + done, n - done) : -1;
      if (r <= 0) return false;
      done += static_cast<std::size_t>(r);
    }
  } else if (!WriteAt(writePos_, src, n)) {
    return false;
  }
  writePos_ += static_cast<std::int64_t>(n);
  WroteInOrder();
  return true;
}

// Measured on the 398 MB durable export (ext4 on a virtual disk): starting
// each 8 MiB as it is written and waiting for the write-back 32 MiB behind
// beat both no hint and the start alone, at 1, 4 and 8 threads.
void File::WroteInOrder() {
  if (!writeBehind_ || writePos_ - behindFrom_ < WRITE_BEHIND_STEP) return;
  sys::startWriteBack(handle_, behindFrom_, writePos_ - behindFrom_);
  behindFrom_ = writePos_;
  const std::int64_t settleTo = behindFrom_ - WRITE_BEHIND_LAG;
  if (settleTo - settleFrom_ >= WRITE_BEHIND_STEP) {
    sys::settleWriteBack(handle_, settleFrom_, settleTo - settleFrom_);
    settleFrom_ = settleTo;
  }
}

bool File::WriteZeros(std::int64_t n) {
  if (!IsOpen() || n < 0) return false;
  if (stream_) {
    // A stream has no holes: the zeros are written.
    static const unsigned char zeros[64 * 1024] = {};
    for (std::int64_t left = n; left > 0;) {
      const std::int64_t take = std::min<std::int64_t>(left, sizeof zeros);
      if (!Write(zeros, static_cast<std::size_t>(take))) return false;
      left -= take;
    }
    return true;
  }
  DropBuffer();
  if (!sys::extendFile(handle_, writePos_ + n)) return false;
  writePos_ += n;
  return true;
}

bool File::CopyFrom(File& source, std::int64_t srcPos, std::int64_t n) {
  if (!IsOpen() || !source.IsOpen() || srcPos < 0 || n < 0) return false;
  DropBuffer();
  std::int64_t from = srcPos;
  const std::int64_t end = srcPos + n;
  // The kernel's copy writes at positions, which a stream does not have. It
  // is also slower than reads and writes through memory when the two
  // positions lie differently within a page (as behind a rebuilt mesh of
  // another length), where each page it moves straddles two of the
  // output's: measured on ext4 with 85 MB, 1.37 times an aligned copy, while
  // the copy through memory takes 0.97 times. Positions that lie alike never
  // come apart, so the choice holds for the whole piece.
  const bool alike = (srcPos - writePos_) % COPY_PAGE_SIZE == 0;
  // With write-behind the kernel copies a step at a time, so that each
  // step's write-back starts while the next is copied.
  const std::int64_t piece = writeBehind_ ? WRITE_BEHIND_STEP : n;
  sys::CopyResult copied = stream_ || !alike ? sys::CopyResult::Unsupported : sys::CopyResult::Copied;
  while (copied == sys::CopyResult::Copied && from < end) {
    copied = sys::copyRange(source.handle_, from, handle_, writePos_, std::min(piece, end - from));
    WroteInOrder();
  }
  switch (copied) {
    case sys::CopyResult::Copied: return true;
    // The rest goes through memory, where a failed read is told from a
    // failed write, and a source that ended from either.
    case sys::CopyResult::Failed:
    case sys::CopyResult::Unsupported: break;
  }
  // The system cannot copy between these files (or failed to): move the
  // bytes through memory.
  std::int64_t left = end - from;
  std::vector<unsigned char> block(static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 20)));
  while (left > 0) {
    std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    if (source.ReadAll(from, block.data(), take) != take) return false;
    if (!Write(block.data(), take)) return false;
    from += static_cast<std::int64_t>(take);
    left -= static_cast<std::int64_t>(take);
  }
  return true;
}

File::Lock File::TryLock() {
  if (!IsOpen()) return Lock::Failed;
  switch (sys::lockFile(handle_)) {
    case sys::LockResult::Locked: return Lock::Taken;
    case sys::LockResult::Busy: return Lock::Busy;
    case sys::LockResult::Failed: break;
  }
  return Lock::Failed;
}

void File::Unlock() {
  if (IsOpen()) sys::unlockFile(handle_);
}

bool File::Sync() { return IsOpen() && (stream_ || sys::flushFile(handle_)); }

bool File::Close() {
  if (!IsOpen()) return true;
  // The handle is forgotten before the result is known, so a failed close is not tried again by
  // the destructor.
  const bool closed = sys::closeFile(std::exchange(handle_, NO_HANDLE));
  DropBuffer();
  return closed;
}

bool FileExists(const std::string& nativePath) { return sys::fileExists(nativePath); }

bool ListFolder(const std::string& nativePath, std::vector<FolderEntry>& entries) {
  return sys::listFolder(nativePath, entries);
}

bool IsFolder(const std::string& nativePath) { return sys::isDirectory(nativePath); }

bool MakeFolders(const std::string& nativePath) {
  if (nativePath.empty() || sys::isDirectory(nativePath)) return true;
  // The parent first: the path up to its last component, its separators
  // dropped ("/" and a drive's "C:\\" stay, the roots that always exist).
  std::size_t parentEnd = sys::fileNameStart(nativePath);
  while (parentEnd > 1 && (nativePath[parentEnd - 1] == '/' || nativePath[parentEnd - 1] == '\\') &&
         nativePath[parentEnd - 2] != ':')
    --parentEnd;
  const std::string parent = nativePath.substr(0, parentEnd);
  if (!parent.empty() && parent != nativePath && !MakeFolders(parent)) return false;
  return sys::makeFolder(nativePath);
}

bool RemoveFile(const std::string& nativePath) { return sys::removeFile(nativePath); }

bool FileIdentity(const std::string& nativePath, std::pair<std::uint64_t, std::uint64_t>& identity) {
  return sys::fileIdentity(nativePath, identity.first, identity.second);
}

std::string_view NativeFileName(std::string_view nativePath) {
  return nativePath.substr(sys::fileNameStart(nativePath));
}

bool SameFile(const std::string& a, const std::string& b) { return sys::sameFile(a, b); }

bool OutputReplaces(const std::string& output, const std::string& input) {
  sys::OutputKind kind;
  std::string resolved;
  return sys::resolveOutput(output, kind, resolved) && kind == sys::OutputKind::Regular &&
         sys::sameFile(resolved, input);
}

bool OutputReplaces(const File& output, const std::string& input) {
  return output.IsOpen() && sys::isRegularFileAt(output.Descriptor(), input);
}

namespace {

// Where the last character of a UTF-8 name starts (a byte that is no
// continuation byte), so that a cut never leaves half a character.
std::size_t LastCharacterStart(const std::string& name) {
  std::size_t i = name.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) --i;
  return i;
}

// ".NAME.XXXXXXXXXXXX.tmp" in the target's folder, NAME cut short where the
// whole would pass the folder's name limit, counted as the system counts
// it or, with inBytes, in UTF-8 bytes.
std::string TemporaryName(const std::string& targetPath, std::mt19937_64& random, bool inBytes) {
  const std::size_t start = sys::fileNameStart(targetPath);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  std::string name = targetPath.substr(start);
  const std::size_t limit = sys::nameLimit(targetPath);
  auto units = [&](const std::string& whole) { return inBytes ? whole.size() : sys::nameUnits(whole); };
  while (!name.empty() && units("." + name + suffix) > limit) name.erase(LastCharacterStart(name));
  return targetPath.substr(0, start) + "." + name + suffix;
}

// Whether a temporary name refused with `error` may only have been too long
// in bytes: wine's folders count a name's UTF-8 bytes where Windows counts
// UTF-16 units, and refuse a name past 255 bytes as if its folder were
// missing. A Chinese name of 78 to 85 characters fits as a target but not
// with the temporary file's 18 more.
// `cutByBytes` is the size of the name cut by bytes instead.
bool RefusedForItsBytes(int error, const std::string& targetPath, const std::string& tried, std::size_t cutByBytes) {
  if (error != ENOENT && error != ENAMETOOLONG) return false;
  const std::string folder = targetPath.substr(0, sys::fileNameStart(targetPath));
  return cutByBytes < tried.size() && sys::isDirectory(folder.empty() ? "." : folder);
}

constexpr int NAME_ATTEMPTS = 16;

// Tries `take` on fresh temporary names beside targetPath until one is free:
// take(name) is true when it took the name; false with errno EEXIST sends
// it on to the next name, any other errno stops. The name taken, or empty
// with `error` set.
template <class Take>
std::string TakeTemporaryName(const std::string& targetPath, Take take, int& error) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  error = EEXIST;
  bool inBytes = false;
  for (int attempt = 0; attempt < NAME_ATTEMPTS && error == EEXIST; ++attempt) {
    std::string name = TemporaryName(targetPath, random, inBytes);
    if (take(name)) return name;
    error = errno;
    // Once, cut further and try again.
    if (!inBytes && RefusedForItsBytes(error, targetPath, name, TemporaryName(targetPath, random, true).size())) {
      inBytes = true;
      error = EEXIST;
    }
  }
  return std::string();
}

}  // namespace

bool IsAtomicTemporaryName(std::string_view name, std::string_view target) {
  constexpr std::string_view END = ".tmp";
  constexpr std::size_t DIGITS = 12, TAIL = 1 + DIGITS + END.size();  // ".XXXXXXXXXXXX.tmp"
  if (name.size() < 2 + TAIL || name[0] != '.' || !name.ends_with(END)) return false;
  const std::size_t dot = name.size() - TAIL;
  if (name[dot] != '.') return false;
  for (char c : name.substr(dot + 1, DIGITS))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return target.empty() || target.starts_with(name.substr(1, dot - 1));
}

AtomicFileWriter::AtomicFileWriter(const std::string& targetPath, Temporary kind) : target_(targetPath) {
  if (sys::reservedDeviceName(targetPath)) throw EFileError(Format(msg::kDeviceName, NativeToGbk(targetPath)));
  sys::OutputKind output;
  if (!sys::resolveOutput(targetPath, output, replacePath_)) throw EFCreateError(targetPath, errno);
  switch (output) {
    case sys::OutputKind::Folder:
      // A folder of that name could not be replaced by the file at the end.
      throw EFCreateError(targetPath, EISDIR);
    case sys::OutputKind::Stream:
      // Nor can a device, FIFO or socket: they take the bytes themselves.
      file_ = File::AdoptStream(sys::openStream(replacePath_));
      if (!file_.IsOpen()) throw EFCreateError(targetPath, errno);
      direct_ = true;
      return;
    case sys::OutputKind::Regular:
      if (!sys::replaceAllowed(replacePath_)) throw EFileError(Format(msg::kReadOnlyTarget, NativeToGbk(targetPath)));
      break;
    case sys::OutputKind::Absent: break;
  }
  if (kind == Temporary::UnnamedWherePossible) file_ = File::Adopt(sys::createUnnamedBeside(replacePath_));
  if (!file_.IsOpen()) {
    int error = 0;
    tempPath_ = TakeTemporaryName(
        replacePath_,
        [&](const std::string& name) {
          file_ = File::Adopt(sys::createTemporary(name));
          return file_.IsOpen();
        },
        error);
    if (tempPath_.empty()) throw EFCreateError(targetPath, error);
  }
  // An existing target keeps its permissions.
  sys::inheritPermissions(file_.Descriptor(), replacePath_);
  // Commit syncs the whole file: its write to the disk starts as it is written.
  file_.WriteBehind();
}

AtomicFileWriter::AtomicFileWriter(File stream, const std::string& name)
    : target_(name), file_(std::move(stream)), direct_(true) {}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_) {
    // Closed before the removal by name. An unnamed file has an empty tempPath_ and needs only the
    // close.
    file_.Close();
    if (!tempPath_.empty()) sys::removeFile(tempPath_);
  }
}

void AtomicFileWriter::Write(const void* src, std::size_t n) {
  if (!file_.Write(src, n)) throw EWriteError(target_, errno);
}

void AtomicFileWriter::WriteZeros(std::int64_t n) {
  if (!file_.WriteZeros(n)) throw EWriteError(target_, errno);
}

void AtomicFileWriter::CopyFrom(File& source, std::int64_t srcPos, std::int64_t n) {
  // A source that ends early makes CopyFrom return false without an error number, so a stale errno
  // must not pass for the cause.
  errno = 0;
  if (file_.CopyFrom(source, srcPos, n)) return;
  // Saved now because the Size call below may change errno.
  const int error = errno != 0 ? errno : EIO;
  // Reads that fail throw; a copy that came short with every write done
  // found the source shorter than when the copy began.
  if (source.Size() < srcPos + n) throw EFileError(Format(msg::kFileShrank, NativeToGbk(source.Path())));
  throw EWriteError(target_, error);
}

void AtomicFileWriter::Commit() {
  if (direct_) {
    if (!file_.Close()) throw EWriteError(target_, errno);
    committed_ = true;
    return;
  }
  if (!file_.Sync()) throw EWriteError(target_, errno);
  if (tempPath_.empty()) {
    // rename cannot take an unnamed file: link it under a temporary name
    // first; only a process killed between the link and the rename leaves it.
    int error = 0;
    tempPath_ = TakeTemporaryName(
        replacePath_, [&](const std::string& name) { return sys::nameUnnamed(file_.Descriptor(), name); }, error);
    if (tempPath_.empty()) throw EWriteError(target_, error);
  }
  if (!sys::prepareToReplace(file_.Descriptor(), replacePath_)) throw EWriteError(target_, errno);
  if (!file_.Close()) throw EWriteError(target_, errno);
  if (!sys::replaceFile(tempPath_, replacePath_)) throw EWriteError(target_, errno);
  committed_ = true;
  // Make the rename itself durable.
  sys::syncFolderOf(replacePath_);
}
