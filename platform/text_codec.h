// Conversions between the programs' text code page (GBK: fixed Chinese texts,
// mesh names, list items, messages), UTF-8 (terminals and the window toolkit)
// and the native encoding of file names (UTF-8 on every system; on Windows the
// system calls take paths as UTF-16).
//
// None of them fails: a byte sequence that does not decode shows as U+FFFD
// towards UTF-8, and a character that GBK cannot hold becomes '?'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// File names: native encoding <-> GBK text, for paths shown in messages and
// edit boxes.
std::string NativeToGbk(std::string_view nativePath);
std::string NativeToUtf8(std::string_view nativePath);
std::string Utf8ToNative(std::string_view utf8);

// The characters of a UTF-8 text as code points, in codePoints; false when
// the text is no well-formed UTF-8 (a byte outside a sequence, a sequence
// cut short, an overlong form, a surrogate, a code point past U+10FFFF).
bool DecodeUtf8(std::string_view text, std::vector<std::uint32_t>& codePoints);

// A GBK text made safe to print on one line of a terminal: CR, LF and TAB
// as \r, \n and \t, every other control byte (0x00 to 0x1F, 0x7F) as \xHH
// in upper-case hexadecimal, and with doubleBackslash a backslash as \\, so
// that the escaped text tells what the bytes were. A two-byte GBK
// character is kept whole, even when its second byte is a backslash.
std::string EscapeControlBytes(std::string_view gbk, bool doubleBackslash);
