// The exporter's messages, shared by the code that raises them and the tests
// that check them. Formats for Format; the run-time stand-in's own are in
// platform/exceptions.h.
#pragma once

namespace meshpull_msg {

// An output that is the archive being exported; the output's path.
inline constexpr const char* kOutputIsArchive = "The output is the archive itself: %s";
// The archive was replaced or written into since the window opened it: the
// meshes it lists are no longer those the file holds.
inline constexpr const char* kArchiveChanged = "The archive %s has changed since it was opened; open it again";

}  // namespace meshpull_msg
