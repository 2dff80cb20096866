// What a refusal of the run-time library (a missing token, a number that
// does not convert or overflows) means on a line of an OBJ file, and what
// the user can do about it: the explanation that meshtool prints after the
// message, which the windows show as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exceptions.h"

// The advice for `refusal`, raised while the reader interpreted `line` (its
// text without the line end), from the messages in meshswap/messages.h;
// uvCount is the number of texture coordinates read before that line. Empty
// for a refusal that is not the run-time library's (the reader's own
// messages say what to do themselves).
std::string ObjRefusalAdvice(std::string_view line, const Exception& refusal, std::int32_t uvCount);

// What to do about a face corner without a texture coordinate, when the
// file holds uvCount of them before its line: export them, or give the
// mesh a UV map.
const char* MissingUvAdvice(std::int32_t uvCount);
