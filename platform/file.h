// File access for the archive library and the programs: a small owner of an
// open file that reads and writes at absolute positions and reports short
// reads and failed writes instead of ignoring them.
//
// Reads go through a buffer of BUFFER_SIZE bytes, so walking many small chunk
// headers costs few system calls; a write through the same File drops the
// buffer.
//
// Paths are UTF-8 on every system (on Windows they reach the system as
// UTF-16, so any name works). Files are opened so that other programs can
// still read them, and on Windows also replace or delete them, while they
// are open; on Windows they are always binary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class File {
 public:
  static constexpr std::size_t BUFFER_SIZE = 64 * 1024;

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
  // Creates a file or truncates an existing one, for writing.
  static File Create(const std::string& nativePath);
  // Wraps an open file that the caller hands over: a descriptor on POSIX, a
  // HANDLE on Windows.
  static File Adopt(std::intptr_t handle);

  bool IsOpen() const { return handle_ != NO_HANDLE; }
  // Whether it is a regular file (not a pipe, device or socket), which can
  // be read at any position and has a size.
  bool IsRegular() const;
  std::intptr_t Descriptor() const { return handle_; }
  // Size in bytes, or -1 when it cannot be taken.
  std::int64_t Size() const;

  // Copies up to n bytes at pos into dst; returns the count copied, which is
  // smaller than n only at the end of the file or on a read error. Bytes that
  // were not read are set to zero.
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
  // in the kernel where it can (Linux), else through memory. Returns false when fewer bytes could be read
  // or written.
  bool CopyFrom(File& source, std::int64_t srcPos, std::int64_t n);

  // Flushes the file's data to the disk.
  bool Sync();
  // Closes; false when the close reported an error.
  bool Close();

 private:
  static constexpr std::intptr_t NO_HANDLE = -1;

  explicit File(std::intptr_t handle) : handle_(handle) {}
  void DropBuffer() { bufferLength_ = 0; }

  std::intptr_t handle_ = NO_HANDLE;
  std::int64_t writePos_ = 0;
  std::vector<unsigned char> buffer_;
  std::int64_t bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
};

bool FileExists(const std::string& nativePath);

// Whether two paths name the same file (through links or other spellings).
// False when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// Writes a file in one piece: everything goes to a temporary file in the
// target's folder, which Commit flushes and renames over the target. Until
// Commit succeeds the target is untouched; a writer destroyed without Commit
// removes its temporary file.
//
// Where the filesystem allows it the temporary file has no name until Commit
// links it as ".NAME.XXXXXXXXXXXX.tmp" (NAME the target's file name, twelve
// random hexadecimal digits) just before the rename, so a process killed
// while writing leaves nothing behind. On Windows the file has that name from
// the start, with the hidden attribute, and is marked for deletion until
// Commit clears the mark just before the rename, so a killed process leaves
// nothing there either. Elsewhere the file has that name from the start, and
// a killed process leaves it: hidden, never the target's name, and safe to
// delete once no program is writing to that target.
class AtomicFileWriter {
 public:
  enum class Temporary { UnnamedWherePossible, Named };

  // Throws EFCreateError "Cannot create file %s" (with the target's path) when
  // the temporary file cannot be created, or when the target is a folder,
  // which the finished file could not replace.
  explicit AtomicFileWriter(const std::string& targetPath, Temporary kind = Temporary::UnnamedWherePossible);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  File& Out() { return file_; }
  // Throws EFileError naming the target when a write failed.
  void Write(const void* src, std::size_t n);
  // n zero bytes (File::WriteZeros); throws like Write.
  void WriteZeros(std::int64_t n);
  // Copies n bytes of source at srcPos to the write position (File::CopyFrom).
  // Throws EFileError naming the target when they cannot all be copied.
  void CopyFrom(File& source, std::int64_t srcPos, std::int64_t n);
  // Flushes, names (when unnamed), closes and renames over the target. Throws
  // EFileError naming the target when any step fails; the target is then
  // untouched and the temporary file removed.
  void Commit();
  // The temporary file's path; empty while it has no name.
  const std::string& TemporaryPath() const { return tempPath_; }

 private:
  std::string target_;
  std::string tempPath_;
  File file_;
  bool committed_ = false;
};
