// The placement editor's messages, shared by the code that raises them and
// the tests that check them. Formats for Format; the run-time stand-in's own
// are in platform/exceptions.h.
#pragma once

namespace meshpose_msg {

// The write-back found the archive changed since its open.
inline constexpr const char* kArchiveChanged = "The archive %s has changed since it was opened; open it again";
// Another program's write-back was writing the archive at that moment.
inline constexpr const char* kArchiveBusy =
    "The archive %s is being written by another program; open it again once that is done";

// Every new number was written, but what follows the writes failed: the
// archive, then the system's reason. The numbers are in the archive (the
// next open shows them) unless the disk itself lost them.
inline constexpr const char* kWrittenNotFlushed =
    "The new numbers were written into %s, but the disk did not confirm that it holds them (%s)";
inline constexpr const char* kWrittenNotReadBack =
    "The new numbers were written into %s, but reading them back to confirm them failed (%s)";
inline constexpr const char* kWrittenNotClosed =
    "The new numbers were written into %s, but closing it failed, which leaves them unconfirmed (%s)";

}  // namespace meshpose_msg
