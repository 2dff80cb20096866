// The wxWidgets backend's pure helpers, declared without wx headers so that
// its unit test needs no toolkit. (The backend itself is reached through
// TApplication::Initialize and Run, and the inspection of its windows through
// platform/gui/widget_view.h.)
#pragma once

#include <string>
#include <string_view>

namespace gui_wx {

// The file dialog's wildcard for a filter "desc|pattern|desc|pattern" (UTF-8):
// the same pairs, each pattern made case-insensitive ("*.dat" matches
// "SHIP.DAT" too, as the file dialogs the programs come from do); an empty
// filter gives all files.
std::string WildcardFromFilter(std::string_view filter);

}  // namespace gui_wx
