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

}  // namespace meshpose_msg
