// The system calls of platform/system.h on Windows: the system layer's only
// file that includes windows.h, whose macros (the font charsets' *_CHARSET
// names among them) would clash with names of the stand-in.
//
// Paths come in as UTF-8 and go to the system as UTF-16, so any file name
// works. Files are always opened in binary, sharing reading, writing and
// deleting with other programs, so that another program can read, write,
// rename or delete an archive while one of ours has it open.
//
// Nobody here runs a real Windows: this file keeps to documented Win32
// behaviour, and the tests run it under wine; where wine differs, the
// comments say so.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/system.h"

namespace sys {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile take 32-bit counts; larger requests are split.
constexpr std::size_t LARGEST_TRANSFER = std::size_t{1} << 30;

HANDLE Native(Handle h) { return reinterpret_cast<HANDLE>(h); }
Handle FromNative(HANDLE h) { return h == INVALID_HANDLE_VALUE ? NO_HANDLE : reinterpret_cast<Handle>(h); }

// The errno value whose strerror text says what the Windows error says, so
// that messages read as they do on Linux. wine's msvcrt words each of these
// values as glibc does; Windows' own may word the rarer ones (ENOMEM, EXDEV,
// ENAMETOOLONG) differently.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DELETE_PENDING: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK: return EINVAL;
    // A disk that cannot give back what it holds.
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_IO_DEVICE: return EIO;
    default: return EIO;
  }
}

// Sets errno from the last Windows error; returns false for `return Failed();`.
bool Failed() {
  errno = ErrnoOf(GetLastError());
  return false;
}

bool Widen(UINT codePage, DWORD flags, std::string_view in, std::wstring& out) {
  out.clear();
  if (in.empty()) return true;
  const int n = MultiByteToWideChar(codePage, flags, in.data(), static_cast<int>(in.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(codePage, flags, in.data(), static_cast<int>(in.size()), out.data(), n) == n;
}

// UTF-16 to code page 936 (GBK) or UTF-8; false when a character has no form
// there. For 936, WC_NO_BEST_FIT_CHARS keeps a character without a GBK form
// from becoming a look-alike (é would become e).
bool Narrow(UINT codePage, std::wstring_view in, std::string& out) {
  out.clear();
  if (in.empty()) return true;
  const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* defaultFlag = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const int n =
      WideCharToMultiByte(codePage, flags, in.data(), static_cast<int>(in.size()), nullptr, 0, nullptr, defaultFlag);
  if (n <= 0 || usedDefault) return false;
  out.resize(static_cast<std::size_t>(n));
  return WideCharToMultiByte(codePage, flags, in.data(), static_cast<int>(in.size()), out.data(), n, nullptr,
                             nullptr) == n;
}

// A path for the system: UTF-16. A byte sequence that is no UTF-8 becomes
// U+FFFD, which names no file that the user could have chosen.
std::wstring WidePath(const std::string& path) {
  std::wstring wide;
  Widen(CP_UTF8, 0, path, wide);
  return wide;
}

OVERLAPPED At(std::int64_t pos) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(pos));
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(pos) >> 32);
  return at;
}

bool SetDeleteOnClose(HANDLE h, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

// ---- opening and closing ------------------------------------------------------

Handle openFile(const std::string& path, bool readWrite) {
  const DWORD access = GENERIC_READ | (readWrite ? GENERIC_WRITE : 0);
  HANDLE h =
      CreateFileW(WidePath(path).c_str(), access, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A folder cannot be opened as a file: say so, as on Linux.
    const DWORD error = GetLastError();
    errno = error == ERROR_ACCESS_DENIED && isDirectory(path) ? EISDIR : ErrnoOf(error);
  }
  return FromNative(h);
}

// Opening a named pipe that has no server fails at once: nothing to wait for.
Handle openFileWithoutWaiting(const std::string& path, bool readWrite) { return openFile(path, readWrite); }

Handle createFile(const std::string& path) {
  HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) Failed();
  return FromNative(h);
}

bool closeFile(Handle h) { return CloseHandle(Native(h)) != 0 || Failed(); }

// ---- reading and writing ------------------------------------------------------

std::int64_t readAt(Handle h, std::int64_t pos, void* dst, std::size_t n) {
  OVERLAPPED at = At(pos);
  DWORD got = 0;
  if (ReadFile(Native(h), dst, static_cast<DWORD>(std::min(n, LARGEST_TRANSFER)), &got, &at)) return got;
  // A read that starts at or past the end of the file reports this instead of 0 bytes.
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  Failed();
  return -1;
}

std::int64_t writeAt(Handle h, std::int64_t pos, const void* src, std::size_t n) {
  OVERLAPPED at = At(pos);
  DWORD put = 0;
  if (WriteFile(Native(h), src, static_cast<DWORD>(std::min(n, LARGEST_TRANSFER)), &put, &at)) return put;
  Failed();
  return -1;
}

std::int64_t readNext(Handle h, void* dst, std::size_t n) {
  DWORD got = 0;
  if (ReadFile(Native(h), dst, static_cast<DWORD>(std::min(n, LARGEST_TRANSFER)), &got, nullptr)) return got;
  // A pipe whose writer has closed it has ended.
  const DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  Failed();
  return -1;
}

FileKind fileKind(Handle h) {
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(Native(h));
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    Failed();
    return FileKind::Unknown;
  }
  if (type != FILE_TYPE_DISK) return FileKind::Other;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Native(h), &info)) {
    Failed();
    return FileKind::Unknown;
  }
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? FileKind::Regular : FileKind::Other;
}

std::int64_t fileSize(Handle h) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Native(h), &size)) {
    Failed();
    return -1;
  }
  return size.QuadPart;
}

namespace {

// 100-nanosecond steps since 1601 as nanoseconds since 1970.
std::int64_t Nanoseconds(std::int64_t fileTime) {
  constexpr std::int64_t STEPS_1601_TO_1970 = 116444736000000000;
  return (fileTime - STEPS_1601_TO_1970) * 100;
}

std::int64_t Nanoseconds(const FILETIME& t) {
  return Nanoseconds(static_cast<std::int64_t>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime));
}

}  // namespace

bool fileStamp(Handle h, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandle(Native(h), &info) ||
      !GetFileInformationByHandleEx(Native(h), FileBasicInfo, &basic, sizeof basic))
    return Failed();
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  stamp.size = static_cast<std::int64_t>(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
  stamp.writeTime = Nanoseconds(info.ftLastWriteTime);
  stamp.changeTime = Nanoseconds(basic.ChangeTime.QuadPart);
  return true;
}

std::int64_t fileClockNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return Nanoseconds(now);
}

// Windows leaves the content of a file extended by setting its end undefined
// (NTFS reads it as zeros, but that is not promised), so the zeros are
// written.
bool extendFile(Handle h, std::int64_t size) {
  std::int64_t pos = fileSize(h);
  if (pos < 0) return false;
  static const char zeros[64 * 1024] = {};
  while (pos < size) {
    const std::int64_t r =
        writeAt(h, pos, zeros, static_cast<std::size_t>(std::min<std::int64_t>(size - pos, sizeof zeros)));
    if (r <= 0) return false;
    pos += r;
  }
  return true;
}

// Windows has no general call that copies a range between two open files.
CopyResult copyRange(Handle, std::int64_t&, Handle, std::int64_t&, std::int64_t) { return CopyResult::Unsupported; }

bool flushFile(Handle h) { return FlushFileBuffers(Native(h)) != 0 || Failed(); }

// FlushFileBuffers takes the whole file at once; Windows has no call that
// starts the write of a range without waiting for it.
void startWriteBack(Handle, std::int64_t, std::int64_t) {}

void settleWriteBack(Handle, std::int64_t, std::int64_t) {}

// ---- the write-back lock ------------------------------------------------------

namespace {

constexpr std::int64_t LOCK_BYTE = 0x7FFFFFFFFFFFFFFE;

}  // namespace

LockResult lockFile(Handle h) {
  OVERLAPPED at = At(LOCK_BYTE);
  if (LockFileEx(Native(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return LockResult::Locked;
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return LockResult::Busy;
  errno = ErrnoOf(error);
  return LockResult::Failed;
}

void unlockFile(Handle h) {
  OVERLAPPED at = At(LOCK_BYTE);
  UnlockFileEx(Native(h), 0, 1, 0, &at);
}

// ---- files by name ------------------------------------------------------------

bool fileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool removeFile(const std::string& path) { return DeleteFileW(WidePath(path).c_str()) != 0 || Failed(); }

namespace {

// The file's volume serial number and index name it whatever the path
// (links, short names, other spellings); msvcrt's st_ino is always 0.
bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE h = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return known;
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return Identify(a, ia) && Identify(b, ib) && SameIdentity(ia, ib);
}

bool listFolder(const std::string& path, std::vector<::FolderEntry>& entries) {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileExW(WidePath(path + "\\*").c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    // An empty folder has no entry at all, not even "."; a missing one fails.
    if (GetLastError() == ERROR_FILE_NOT_FOUND && isDirectory(path)) return true;
    return Failed();
  }
  do {
    std::string name;
    if (!Narrow(CP_UTF8, data.cFileName, name) || name == "." || name == "..") continue;
    ::FolderEntry found{std::move(name), FolderEntryKind::Regular, 0};
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) found.kind = FolderEntryKind::Folder;
    else found.size = static_cast<std::int64_t>((std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    entries.push_back(std::move(found));
  } while (FindNextFileW(find, &data));
  const DWORD error = GetLastError();
  FindClose(find);
  if (error == ERROR_NO_MORE_FILES) return true;
  SetLastError(error);
  return Failed();
}

bool makeFolder(const std::string& path) {
  if (CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS && isDirectory(path)) return true;
  return Failed();
}

bool fileIdentity(const std::string& path, std::uint64_t& volume, std::uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!Identify(path, info)) return false;
  volume = info.dwVolumeSerialNumber;
  index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

std::size_t fileNameStart(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos) return separator + 1;
  // "C:name" is name in the current folder of drive C.
  const bool drive =
      path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive ? 2 : 0;
}

// ---- what an output name leads to ----------------------------------------------

namespace {

// "\\.\pipe\NAME" (or "//./pipe/NAME"): a named pipe, which is not opened
// just to look at it, as every open takes one of its server's instances.
bool IsPipeName(const std::string& path) {
  if (path.size() < 9) return false;
  std::string head = path.substr(0, 9);
  std::replace(head.begin(), head.end(), '/', '\\');
  std::transform(head.begin(), head.end(), head.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return head == "\\\\.\\pipe\\";
}

// The path of the file that h is open on, links resolved: "\\?\C:\..." or
// "\\?\UNC\...", which the file calls take as it is.
bool FinalPath(HANDLE h, std::string& path) {
  std::wstring wide(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, wide.data(), static_cast<DWORD>(wide.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return Failed();
    if (n < wide.size()) {
      wide.resize(n);
      return Narrow(CP_UTF8, wide, path);
    }
    wide.resize(n);
  }
}

}  // namespace

bool resolveOutput(const std::string& path, OutputKind& kind, std::string& resolved) {
  resolved = path;
  if (IsPipeName(path)) {
    kind = OutputKind::Stream;
    return true;
  }
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // No access asked: a device or a file that others hold open opens too.
  HANDLE h = CreateFileW(wide.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A link whose file is missing exists itself: it is refused rather than
    // replaced by a file.
    if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && attributes == INVALID_FILE_ATTRIBUTES) {
      kind = OutputKind::Absent;
      return true;
    }
    errno = ErrnoOf(error);
    return false;
  }
  bool known = true;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK) kind = OutputKind::Stream;
  else if (!GetFileInformationByHandle(h, &info)) known = Failed();
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) kind = OutputKind::Folder;
  else kind = OutputKind::Regular;
  // A symbolic link or junction: the file it leads to is the one to replace.
  if (known && kind == OutputKind::Regular && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    known = FinalPath(h, resolved);
  CloseHandle(h);
  return known;
}

bool replaceAllowed(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool reservedDeviceName(const std::string& path) {
  // A path such as \\.\COM1 names the device on purpose.
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return false;
  std::string name = path.substr(fileNameStart(path));
  // The part before the first dot, trailing blanks dropped, as Windows reads it.
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  if (name == "CON" || name == "PRN" || name == "AUX") return true;
  // COM1-COM9 and LPT1-LPT9 (Windows also takes the superscript digits).
  const bool numbered = name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0);
  if (numbered && name[3] >= '1' && name[3] <= '9') return true;
  return (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
         (name.substr(3) == "\xC2\xB9" || name.substr(3) == "\xC2\xB2" || name.substr(3) == "\xC2\xB3");
}

namespace {

// What tells a file on a disk apart where GetFileInformationByHandle cannot
// (wine, for a handle inherited from a Unix shell): its volume serial number
// (0 there), its 128-bit file id and its creation time.
struct FileIdentity {
  FILE_ID_INFO id{};
  FILE_BASIC_INFO basic{};
};

bool IdentifyByIds(HANDLE h, FileIdentity& identity) {
  return GetFileInformationByHandleEx(h, FileIdInfo, &identity.id, sizeof identity.id) &&
         GetFileInformationByHandleEx(h, FileBasicInfo, &identity.basic, sizeof identity.basic);
}

// Whether the disk file h may be the file at path, when the usual call
// cannot identify h: the same file id and creation time, on the same volume
// or where h's volume is not known. A handle that cannot be identified at
// all may be that file.
bool MayBeTheFile(HANDLE h, const std::string& path) {
  FileIdentity ih, ip;
  if (!IdentifyByIds(h, ih)) return true;
  HANDLE p = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (p == INVALID_HANDLE_VALUE) return false;  // no file at path: nothing to replace
  const bool known = IdentifyByIds(p, ip);
  CloseHandle(p);
  if (!known) return true;
  const bool sameVolume =
      ih.id.VolumeSerialNumber == 0 || ih.id.VolumeSerialNumber == ip.id.VolumeSerialNumber;
  return sameVolume && std::equal(std::begin(ih.id.FileId.Identifier), std::end(ih.id.FileId.Identifier),
                                  std::begin(ip.id.FileId.Identifier)) &&
         ih.basic.CreationTime.QuadPart == ip.basic.CreationTime.QuadPart;
}

}  // namespace

bool isRegularFileAt(Handle h, const std::string& path) {
  if (GetFileType(Native(h)) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION ih, ip;
  if (!GetFileInformationByHandle(Native(h), &ih)) return MayBeTheFile(Native(h), path);
  return (ih.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && Identify(path, ip) && SameIdentity(ih, ip);
}

Handle openStream(const std::string& resolved) {
  HANDLE h = CreateFileW(WidePath(resolved).c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Failed();
    return NO_HANDLE;
  }
  // Written in place, a regular file put there meanwhile would keep its old tail.
  if (GetFileType(h) == FILE_TYPE_DISK) {
    CloseHandle(h);
    errno = EEXIST;
    return NO_HANDLE;
  }
  return FromNative(h);
}

std::int64_t writeNext(Handle h, const void* src, std::size_t n) {
  DWORD put = 0;
  if (WriteFile(Native(h), src, static_cast<DWORD>(std::min(n, LARGEST_TRANSFER)), &put, nullptr)) return put;
  Failed();
  return -1;
}

// Every Windows filesystem in use takes names of 255 UTF-16 units.
std::size_t nameLimit(const std::string&) { return 255; }

std::size_t nameUnits(std::string_view name) {
  if (name.empty()) return 0;
  const int n = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  return n > 0 ? static_cast<std::size_t>(n) : name.size();
}

// ---- the atomic writer's temporary file -----------------------------------------

Handle createUnnamedBeside(const std::string&) {
  errno = ENOSYS;
  return NO_HANDLE;
}

bool nameUnnamed(Handle, const std::string&) {
  errno = ENOSYS;
  return false;
}

// The deletion mark is set through SetFileInformationByHandle and not with
// FILE_FLAG_DELETE_ON_CLOSE, which could not be taken back at the commit; so
// a process killed in the instant between creating the file and marking it
// leaves it (hidden, and never taken for the target). While the mark is set
// the file keeps its name and Windows lets nobody else open it (wine lets
// them).
Handle createTemporary(const std::string& path) {
  HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE | DELETE, SHARE_ALL, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Failed();
    return NO_HANDLE;
  }
  // Without the mark (a filesystem that refuses it) the file is still removed
  // by the writer when it gives up; only a killed process would leave it.
  SetDeleteOnClose(h, true);
  return FromNative(h);
}

void inheritPermissions(Handle, const std::string&) {}

bool prepareToReplace(Handle h, const std::string& target) {
  // The target's attributes that describe the file rather than its state;
  // read-only is left out, as it would keep the writer from removing its
  // temporary file should the rename fail (which it then does).
  constexpr DWORD KEPT =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD existing = GetFileAttributesW(WidePath(target).c_str());
  FILE_BASIC_INFO basic{};  // times of 0 are left as they are
  basic.FileAttributes = existing == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_ARCHIVE : existing & KEPT;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  // Attributes first: a process killed between the two steps still leaves nothing.
  if (!SetFileInformationByHandle(Native(h), FileBasicInfo, &basic, sizeof basic)) return Failed();
  return SetDeleteOnClose(Native(h), false) || Failed();
}

// A target that another program holds open cannot be replaced, even when it
// shares deletion (unless Windows renames with POSIX semantics): the rename
// then fails with "access denied" and the target stays as it was.
bool replaceFile(const std::string& from, const std::string& to) {
  // MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk.
  return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
         Failed();
}

void syncFolderOf(const std::string&) {}

// ---- texts and numbers --------------------------------------------------------

// Code page 936 is Windows' GBK, present whatever the user's system code page
// is. It agrees with the GBK of glibc's iconv (the Linux build) on every byte
// sequence except 2,149 in the user-defined areas (AAA1-AFFE, F8A1-FEFE,
// A140-A7A0 and unassigned places in rows A2 to A9, D7 and FE), which code
// page 936 maps to the private-use characters U+E000-U+E864 and back, where
// iconv refuses them (U+FFFD towards UTF-8, '?' towards GBK). So a mesh name
// with such bytes shows as the Windows of its makers showed it.
bool gbkToUtf8(std::string_view gbk, std::string& out) {
  std::wstring wide;
  return Widen(936, MB_ERR_INVALID_CHARS, gbk, wide) && Narrow(CP_UTF8, wide, out);
}

bool utf8ToGbk(std::string_view utf8, std::string& out) {
  std::wstring wide;
  return Widen(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, wide) && Narrow(936, wide, out);
}

char userDecimalSeparator() {
  wchar_t text[8];
  // The count includes the terminating zero.
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, text, 8);
  return n == 2 && text[0] > 0 && text[0] < 0x80 ? static_cast<char>(text[0]) : '.';
}

double strtodC(const char* text) {
  static const _locale_t c = _create_locale(LC_ALL, "C");
  return _strtod_l(text, nullptr, c);
}

// ---- memory --------------------------------------------------------------------

// Windows gives large pages only to a process with the lock-pages privilege,
// and only for memory it allocates itself: no advice to give.
std::size_t hugePageSize() { return 0; }

void adviseHugePages(void*, std::size_t, bool) {}

}  // namespace sys
