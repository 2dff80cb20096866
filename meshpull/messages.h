// The exporter's messages, shared by the code that raises them and the tests
// that check them. Formats for Format; the run-time stand-in's own are in
// platform/exceptions.h.
#pragma once

namespace meshpull_msg {

// An output that is the archive being exported; the output's path.
inline constexpr const char* kOutputIsArchive = "The output is the archive itself: %s";

}  // namespace meshpull_msg
