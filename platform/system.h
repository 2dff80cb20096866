// The operating system under the stand-in: the few calls that File,
// AtomicFileWriter, the text codec, the number texts and the large tables
// (memory.h) make, implemented
// once for POSIX (system_posix.cpp) and once for Windows
// (system_windows.cpp); the build compiles one of them. Everything above
// these calls (the read buffer, the atomic writer's steps, the replacement
// rules of the codec, the messages) is written once, in the files that
// include this header. Only those files include it.
//
// Paths are UTF-8 on both systems; the Windows calls take them as UTF-16, so
// any file name works there, Chinese included.
//
// A call that fails returns its failure value and sets errno. On Windows the
// system's error code is mapped to the nearest errno value, so that
// strerror(errno) gives the texts that Linux gives and a message such as
// "Cannot write file out.obj (No space left on device)" reads the same on
// both systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

#include "platform/file_stamp.h"

namespace sys {

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;
inline constexpr Handle NO_HANDLE = -1;

// ---- opening and closing ------------------------------------------------------

// Opens an existing file for reading, or for reading and writing. A folder
// is refused (EISDIR). Other programs may still read, write, rename and
// delete the file while it is open.
Handle openFile(const std::string& path, bool readWrite);
// Opens as openFile does, but without waiting for another program first: a
// FIFO that no program writes to opens at once (on POSIX its reads then do
// not wait either), where openFile would wait for a writer. A regular file
// is read and written as after openFile. Windows' opens never wait, so
// there it is openFile.
Handle openFileWithoutWaiting(const std::string& path, bool readWrite);
// Creates a file, or empties an existing one, for writing.
Handle createFile(const std::string& path);
bool closeFile(Handle h);

// ---- reading and writing ------------------------------------------------------

// One read of up to n bytes at pos: the count read, 0 at the end of the
// file, -1 on an error.
std::int64_t readAt(Handle h, std::int64_t pos, void* dst, std::size_t n);
// One write of up to n bytes at pos: the count written, -1 on an error.
std::int64_t writeAt(Handle h, std::int64_t pos, const void* src, std::size_t n);
// One read of up to n bytes in order, from where the last one ended (pipes
// included): the count, 0 at the end, -1 on an error. On Windows a read at
// a position moves that place too, so a caller does not mix the two.
std::int64_t readNext(Handle h, void* dst, std::size_t n);

enum class FileKind { Regular, Other, Unknown };
// Whether it is a regular file (one with a size, readable at any position)
// or something else; Unknown, with errno set, when that cannot be taken.
FileKind fileKind(Handle h);
// Size in bytes, -1 (errno set) when it cannot be taken.
std::int64_t fileSize(Handle h);
// Its identity, size and times of change; false (errno set) when they
// cannot be taken.
bool fileStamp(Handle h, FileStamp& stamp);
// Now, in the nanoseconds of FileStamp's times, on the clock that dates a
// file's changes, read as coarsely as the system dates them.
std::int64_t fileClockNow();
// Makes the file `size` bytes long; the bytes added read as zero (a hole
// where the filesystem keeps one).
bool extendFile(Handle h, std::int64_t size);

enum class CopyResult { Copied, Unsupported, Failed };
// Copies n bytes from `from` at `in` to `to` at `out` without passing them
// through this process, advancing both positions by what was copied.
// Unsupported when the system cannot do that for these files (the caller
// then copies through memory); Failed on a read or write error.
CopyResult copyRange(Handle from, std::int64_t& in, Handle to, std::int64_t& out, std::int64_t n);

// Flushes the file's data to the disk.
bool flushFile(Handle h);
// Starts writing the n bytes at pos to the disk without waiting for them, so
// that a later flushFile has less left to wait for. Only a hint: whether it
// worked is not told, and flushFile still decides. Linux: sync_file_range;
// elsewhere nothing.
void startWriteBack(Handle h, std::int64_t pos, std::int64_t n);
// Waits until the write-back of the n bytes at pos that startWriteBack began
// has ended, which bounds how much of a file waits in memory. A hint too.
void settleWriteBack(Handle h, std::int64_t pos, std::int64_t n);

// ---- the write-back lock ------------------------------------------------------

enum class LockResult { Locked, Busy, Failed };
// Takes the exclusive write-back lock of an open file, without waiting: Busy
// when another open of the file holds it (in this process too). Only the
// takers of this lock heed it: it stops no read or write. POSIX: flock on
// the whole file, which is advisory. Windows: LockFileEx on one byte far
// beyond any archive's end, 2^63 - 2, since a Windows lock on the archive's
// own bytes would make every other program's reads of them fail.
LockResult lockFile(Handle h);
void unlockFile(Handle h);

// ---- files by name ------------------------------------------------------------

// Whether something that is not a folder exists at path.
bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
bool removeFile(const std::string& path);
// Whether two paths name the same file (through links or other spellings):
// the same device and inode, or the same volume serial number and file index.
bool sameFile(const std::string& a, const std::string& b);

// What a folder holds, links followed: each entry but "." and "..", in the
// order the system gives them (FolderEntry, file.h). False with errno set
// when the folder cannot be read.
bool listFolder(const std::string& path, std::vector<::FolderEntry>& entries);
// Makes the folder path (its parent must exist); true also when a folder
// is there already.
bool makeFolder(const std::string& path);
// The identity of what path names, links followed: device and inode, or
// volume serial number and file index. False when it cannot be taken.
bool fileIdentity(const std::string& path, std::uint64_t& volume, std::uint64_t& index);

// Where the last component of path starts: after the last separator ('/';
// on Windows '/' or '\', or a drive "C:"), 0 when there is none.
std::size_t fileNameStart(std::string_view path);

// ---- what an output name leads to ----------------------------------------------

enum class OutputKind {
  Absent,   // nothing there yet: the file is to be created
  Regular,  // a regular file, to be replaced whole
  Folder,   // a folder, which no file can replace
  Stream,   // a device, FIFO, socket or pipe: takes bytes in order, is never replaced
};
// Follows path through any chain of symbolic links (a relative link read
// against the folder that holds it) to what a write would meet. resolved is
// where the chain ends (path itself when it is no link); a chain that ends at
// a name with nothing there gives Absent, the file that name should become.
// False with errno set when the chain cannot be followed (ELOOP for a loop).
bool resolveOutput(const std::string& path, OutputKind& kind, std::string& resolved);
// Whether the user lets the existing file at path be replaced: POSIX, it
// has a write permission bit and this process may write it; Windows, it has
// no read-only attribute. A rename would replace it either way: the writer
// asks first.
bool replaceAllowed(const std::string& path);
// Whether path's last component is a name that Windows keeps for a device
// other than NUL (CON, PRN, AUX, COM1-9, LPT1-9, with any extension), which
// opens that device instead of a file; always false on POSIX, where such
// names are files.
bool reservedDeviceName(const std::string& path);
// Whether the open file h is, or may be, the regular file at path (an
// output stream that the shell pointed at an input): true when it is, and
// when h is a file on a disk that cannot be told apart from it, as writing
// into an input destroys it while a refusal only asks for another output.
// wine gives a handle inherited from a Unix shell (`1<>a.dat`) no volume
// serial number and no index through the usual call; it is compared by its
// file id and creation time instead.
bool isRegularFileAt(Handle h, const std::string& path);
// Opens a Stream output for writing in order, without emptying it. Refuses
// (EEXIST) what has become a regular file or folder since resolveOutput.
Handle openStream(const std::string& resolved);
// One write of up to n bytes in order, from where the last one ended: the
// count written, -1 on an error. A reader that has gone gives EPIPE, never a
// signal that would end the program.
std::int64_t writeNext(Handle h, const void* src, std::size_t n);
// The longest file name that the folder of path takes, counted in nameUnits.
std::size_t nameLimit(const std::string& path);
// A file name's length as the folder's limit counts it: bytes on POSIX,
// UTF-16 units on Windows.
std::size_t nameUnits(std::string_view name);

// ---- the atomic writer's temporary file -----------------------------------------

// A new file without a name in the folder of target, which nameUnnamed can
// give a name later; NO_HANDLE where the filesystem or system has no such
// files (always on Windows).
Handle createUnnamedBeside(const std::string& target);
// Gives an unnamed file the name path (which must not exist: EEXIST).
bool nameUnnamed(Handle h, const std::string& path);
// Creates the new file path for writing (EEXIST when it exists). On Windows
// it is hidden and marked to be deleted when it is closed, so that a killed
// process leaves nothing; prepareToReplace lifts both.
Handle createTemporary(const std::string& path);
// Gives a new file the permissions of an existing target (POSIX); Windows
// takes the attributes at prepareToReplace instead, as the file stays hidden
// until then.
void inheritPermissions(Handle h, const std::string& target);
// Readies the flushed temporary file to become the target: on Windows the
// target's attributes (not hidden when there is no target) and the deletion
// mark cleared; nothing to do on POSIX.
bool prepareToReplace(Handle h, const std::string& target);
// Renames from over to, replacing an existing file in one step.
bool replaceFile(const std::string& from, const std::string& to);
// Makes a rename to path durable (POSIX: flushes its folder; Windows:
// replaceFile already waited for it).
void syncFolderOf(const std::string& path);

// ---- texts and numbers --------------------------------------------------------

// Converts the whole text between GBK (code page 936) and UTF-8; false, with
// out unspecified, when any part of it does not convert or GBK cannot hold a
// character. The callers split a text that fails.
bool gbkToUtf8(std::string_view gbk, std::string& out);
bool utf8ToGbk(std::string_view utf8, std::string& out);

// The decimal separator of the user's regional settings (LC_NUMERIC on
// POSIX), '.' when none is set or it is not a single byte (on Windows: a
// single ASCII character). The global locale is not changed.
char userDecimalSeparator();
// strtod in the "C" locale, whatever the global locale is.
double strtodC(const char* text);

// ---- memory --------------------------------------------------------------------

// The size of the huge pages that the system backs memory with on advice
// (Linux's transparent huge pages); 0 where it has none.
std::size_t hugePageSize();
// Advises the system to back the whole pages from begin to begin + bytes
// (both on page boundaries) with huge pages; `collapse` asks it to build
// them at once rather than as they fill. Only advice: it never fails.
void adviseHugePages(void* begin, std::size_t bytes, bool collapse);

}  // namespace sys
