// File access for the archive library and the programs: a small owner of an
// open file that reads and writes at absolute positions and reports short
// reads and failed writes instead of ignoring them. A read that fails (an
// I/O error of the disk, say) throws EReadError naming the file, so that no
// reader can take it for the end of the file.
//
// Reads go through a buffer of BUFFER_SIZE bytes, so walking many small chunk
// headers costs few system calls; a read that jumps ahead fills only a page
// of it, so walking the headers of large chunks reads little more than
// them. A write through the same File drops the buffer.
//
// Paths are UTF-8 on every system (on Windows they reach the system as
// UTF-16, so any name works). Files are opened so that other programs can
// still read them, and on Windows also replace or delete them, while they
// are open; on Windows they are always binary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_stamp.h"

class File {
 public:
  static constexpr std::size_t BUFFER_SIZE = 64 * 1024;
  // What a read that jumps away from the buffer fills it with: a page.
  static constexpr std::size_t JUMP_FILL_SIZE = 4096;

  enum class Mode { Read, ReadWrite };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file; the result is not open when that fails (errno set).
  // A folder is refused.
  static File Open(const std::string& nativePath, Mode mode);
  // The same, but a FIFO without a writer opens at once instead of waiting
  // for one (its reads do not wait either): for files that must be regular,
  // whose type is checked after the open.
  static File OpenWithoutWaiting(const std::string& nativePath, Mode mode);
  // Creates a file or truncates an existing one, for writing.
  static File Create(const std::string& nativePath);
  // Wraps an open file that the caller hands over: a descriptor on POSIX, a
  // HANDLE on Windows.
  static File Adopt(std::intptr_t handle);
  // Wraps an open device, pipe, FIFO or socket that takes bytes only in
  // order: Write, WriteZeros and CopyFrom write there in one stream (no
  // positioned writes, no holes, no copy in the kernel), WriteAt fails
  // (ESPIPE) and Sync has nothing to flush.
  static File AdoptStream(std::intptr_t handle);

  bool IsOpen() const { return handle_ != NO_HANDLE; }
  // Whether it is a regular file (not a pipe, device or socket), which can
  // be read at any position and has a size. Throws EReadError (with the
  // system's reason) when its type cannot be taken.
  bool IsRegular() const;
  std::intptr_t Descriptor() const { return handle_; }
  // The path it was opened or created by; empty for an adopted file.
  const std::string& Path() const { return path_; }
  // Size in bytes; -1 when it is not open. Throws EReadError (with the
  // system's reason) when the size of an open file cannot be taken, which no
  // caller may take for an empty file.
  std::int64_t Size() const;

  // The file's identity, size and times of change (FileStamp), taken where
  // any later change gives another stamp: once the clock that dates changes
  // has moved past the file's last one, so that a write within the same
  // tick of that clock cannot leave the times as they were. Throws
  // EReadError when they cannot be taken.
  FileStamp StampBeforeRead() const;
  // Whether its stamp is still `before` (no other program wrote into it,
  // and this is the same file); throws EReadError when the stamp cannot be
  // taken.
  bool UnchangedSince(const FileStamp& before) const;
  // Throws EFileError msg::kFileChanged naming the file when it is not
  // UnchangedSince(before).
  void CheckUnchangedSince(const FileStamp& before) const;

  // Copies up to n bytes at pos into dst; returns the count copied, which is
  // smaller than n only at the end of the file. Bytes that were not read are
  // set to zero. Throws EReadError (with the path the file was opened by)
  // when a read fails.
  std::size_t ReadAt(std::int64_t pos, void* dst, std::size_t n);
  // Whether all n bytes at pos were read.
  bool ReadExact(std::int64_t pos, void* dst, std::size_t n) { return ReadAt(pos, dst, n) == n; }

  // Reads up to n bytes at the file's own read position (from the start of
  // the file on, each read going on where the last one ended), so that pipes
  // can be read too. Returns the count read, 0 at the end of the file, -1 on
  // a read error (errno set). Does not use the buffer.
  std::int64_t Read(void* dst, std::size_t n);

  // Writes all n bytes at pos; false when the write failed or came up short.
  bool WriteAt(std::int64_t pos, const void* src, std::size_t n);
  // Appends at the write position (starting at 0); false on a failed write.
  bool Write(const void* src, std::size_t n);
  // Appends n zero bytes by extending the file, which stores them as a hole
  // where the filesystem can (on Windows the zeros are written); false on
  // failure.
  bool WriteZeros(std::int64_t n);
  std::int64_t WritePosition() const { return writePos_; }

  // Copies n bytes at srcPos of source to the write position of this file,
  // in the kernel where it can (Linux) and the two positions lie alike
  // within a page of COPY_PAGE_SIZE bytes, else through memory. Returns
  // false when the source ends before n bytes or a write fails; throws the
  // source's EReadError when a read of it fails.
  static constexpr std::int64_t COPY_PAGE_SIZE = 4096;
  bool CopyFrom(File& source, std::int64_t srcPos, std::int64_t n);

  // The write-back lock (sys::lockFile): taken without waiting, held until
  // Unlock or Close. Only other takers of it heed it; it stops no read or
  // write. Busy when another open of the file holds it; Failed when the
  // filesystem has no locks.
  enum class Lock { Taken, Busy, Failed };
  Lock TryLock();
  void Unlock();

  // From now on, starts the disk's write-back (sys::startWriteBack) of each
  // WRITE_BEHIND_STEP bytes that Write and CopyFrom add, as soon as they
  // are written, so that the Sync at the end has little left to wait for,
  // and waits for the write-back of the bytes WRITE_BEHIND_LAG before them
  // so that no more than that waits in memory. For a file that will be
  // synced; nothing for a stream.
  static constexpr std::int64_t WRITE_BEHIND_STEP = 8 << 20;
  static constexpr std::int64_t WRITE_BEHIND_LAG = 32 << 20;
  void WriteBehind() { writeBehind_ = !stream_; }

  // Flushes the file's data to the disk.
  bool Sync();
  // Closes; false when the close reported an error.
  bool Close();

 private:
  static constexpr std::intptr_t NO_HANDLE = -1;

  File(std::intptr_t handle, std::string path, bool stream = false)
      : handle_(handle), path_(std::move(path)), stream_(stream) {}
  void DropBuffer() { bufferLength_ = 0; }
  // Hands the bytes added up to the write position to the write-back.
  void WroteInOrder();

  // Reads until n bytes or the end of the file; throws EReadError on a failure.
  std::size_t ReadAll(std::int64_t pos, unsigned char* dst, std::size_t n);

  std::intptr_t handle_ = NO_HANDLE;
  std::string path_;  // for the messages; empty for an adopted file
  bool stream_ = false;
  std::int64_t writePos_ = 0;
  bool writeBehind_ = false;
  std::int64_t behindFrom_ = 0;  // the first byte whose write-back was not started
  std::int64_t settleFrom_ = 0;  // the first byte whose write-back was not waited for
  std::vector<unsigned char> buffer_;
  std::int64_t bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
};

bool FileExists(const std::string& nativePath);

// Folders: what one holds (links followed, "." and ".." left out, in the
// system's order), false with errno set when it cannot be read; a folder
// made with the folders above it that are missing (false, errno set, when
// one cannot be made); whether two paths lead to one file or folder is
// SameFile's, and FileIdentity gives that identity as a key.
enum class FolderEntryKind { Folder, Regular, Other };  // Other: a device, FIFO, socket, or a link to nothing
struct FolderEntry {
  std::string name;
  FolderEntryKind kind = FolderEntryKind::Other;
  std::int64_t size = 0;  // of a regular file
};
bool ListFolder(const std::string& nativePath, std::vector<FolderEntry>& entries);
bool IsFolder(const std::string& nativePath);
bool MakeFolders(const std::string& nativePath);
bool RemoveFile(const std::string& nativePath);
// The device and inode, or volume serial number and file index; false when
// they cannot be taken.
bool FileIdentity(const std::string& nativePath, std::pair<std::uint64_t, std::uint64_t>& identity);

// The last component of a native path, as the system splits a path (after
// the last '/'; on Windows also '\\' or a drive "C:"): the whole path when it
// has no folder. ExtractFileName (strings.h) is the component library's
// rule instead, which splits at either separator on every system.
std::string_view NativeFileName(std::string_view nativePath);

// Whether two paths name the same file (through links or other spellings).
// False when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// Whether writing output would replace the file input: output leads (through
// links, as a hard link or as another spelling) to the regular file that
// input names. A device, FIFO or socket is written into, never replaced, so
// it is no such output even when it is the input too.
bool OutputReplaces(const std::string& output, const std::string& input);
// The same for an open output stream (standard output that the shell sent
// to a file): whether it is, or cannot be told from, the regular file input
// (sys::isRegularFileAt).
bool OutputReplaces(const File& output, const std::string& input);

// Writes a file in one piece: everything goes to a temporary file in the
// target's folder, which Commit flushes and renames over the target. Until
// Commit succeeds the target is untouched; a writer destroyed without Commit
// removes its temporary file.
//
// A target that is a symbolic link (or a chain of them) keeps the link: the
// file it leads to is the one replaced, through a temporary file in that
// file's folder; a link to nothing creates the file it names. A target that
// is a device, FIFO or socket cannot be replaced by a file: the writer writes
// into it directly, in one stream (Direct()), and Commit only closes it; what
// was written before a failure has then already reached it.
//
// Where the filesystem allows it the temporary file has no name until Commit
// links it as ".NAME.XXXXXXXXXXXX.tmp" (NAME the target's file name, twelve
// random hexadecimal digits; NAME cut short, a whole character at a time,
// where the whole would be longer than the folder takes, so a name at the
// folder's limit still works) just before the rename, so a process killed
// while writing leaves nothing behind. On Windows the file has that name from
// the start, with the hidden attribute, and is marked for deletion until
// Commit clears the mark just before the rename, so a killed process leaves
// nothing there either. Elsewhere the file has that name from the start, and
// a killed process leaves it: hidden, never the target's name, and safe to
// delete once no program is writing to that target.
// Whether a file name is one that AtomicFileWriter gives its temporary file:
// "." + a name + "." + twelve lower-case hexadecimal digits + ".tmp". With
// `target` (the target's file name) the name in the middle must be it, or
// begin it, as a name cut short.
bool IsAtomicTemporaryName(std::string_view name, std::string_view target = {});

class AtomicFileWriter {
 public:
  enum class Temporary { UnnamedWherePossible, Named };

  // Throws EFCreateError "Cannot create file %s" (with the target's path) when
  // the temporary file cannot be created, when the target is a folder, which
  // the finished file could not replace, when its links cannot be followed,
  // or when a device, FIFO or socket target cannot be opened; EFileError
  // msg::kReadOnlyTarget for an existing target that the user may not or
  // would not have written (sys::replaceAllowed), and msg::kDeviceName for a
  // name that Windows keeps for a device (sys::reservedDeviceName).
  explicit AtomicFileWriter(const std::string& targetPath, Temporary kind = Temporary::UnnamedWherePossible);
  // Writes directly into stream, an open File::AdoptStream (standard output);
  // name stands for it in messages.
  AtomicFileWriter(File stream, const std::string& name);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  File& Out() { return file_; }
  // Throws EFileError naming the target when a write failed.
  void Write(const void* src, std::size_t n);
  // n zero bytes (File::WriteZeros); throws like Write.
  void WriteZeros(std::int64_t n);
  // Copies n bytes of source at srcPos to the write position (File::CopyFrom).
  // Throws EFileError naming the target when a write fails, the source's
  // EReadError when a read fails, and EFileError msg::kFileShrank naming the
  // source when it ends before the n bytes.
  void CopyFrom(File& source, std::int64_t srcPos, std::int64_t n);
  // Flushes, names (when unnamed), closes and renames over the target (a
  // direct writer only closes it). Throws
  // EFileError naming the target when any step fails; the target is then
  // untouched and the temporary file removed.
  void Commit();
  // The temporary file's path; empty while it has no name, and for a writer
  // that writes directly.
  const std::string& TemporaryPath() const { return tempPath_; }
  // Whether it writes into the target directly (a device, FIFO or socket).
  bool Direct() const { return direct_; }

 private:
  std::string target_;       // the name the caller gave, for messages
  std::string replacePath_;  // the file that the rename replaces, links followed
  std::string tempPath_;
  File file_;
  bool direct_ = false;
  bool committed_ = false;
};
