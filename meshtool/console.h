// What meshtool needs from the system around it: its arguments and its
// standard streams. One file per system (console_posix.cpp,
// console_windows.cpp); main.cpp is the same on both.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The program's arguments as UTF-8, the program's own name first. On Windows
// they come from the UTF-16 command line (argv holds them in the ANSI code
// page, where a Chinese file name may not fit).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Readies standard output and standard error for meshtool's bytes. On Windows
// both are binary, so that no LF becomes CR LF and `export ARCHIVE -` writes
// what it writes on Linux, and a console that shows them reads them as UTF-8
// until meshtool ends. On POSIX a standard stream that the caller closed is
// held open on /dev/null, read-only, so that no file opened later takes its
// number and writing to it still fails, and SIGPIPE is ignored, so that a
// reader that leaves early gives a failed write ("Broken pipe"), not a
// silent end; on Windows such a write fails so by itself.
void PrepareStandardStreams();

// A handle of standard output of the caller's own (a descriptor on POSIX, a
// HANDLE on Windows), for a writer that closes it when done; bytes written
// there bypass stdout's buffer.
std::intptr_t StandardOutputHandle();

// The reason (an errno value) why the last write to standard output failed,
// read right after it: errno on POSIX. On Windows the C library words a
// pipe whose reader has gone as EINVAL; the system's own error says EPIPE.
int StandardOutputError();

// Whether standard error is a terminal that can redraw its last line ("\r"
// and "\033[K"), for the export's progress bar.
bool StandardErrorRedraws();

// Ctrl+C, and a terminal's hang-up or SIGTERM (POSIX) or the console window
// closed (Windows): from now on they set *stop instead of ending meshtool,
// which then stops as soon as it can.
void CatchStopRequests(std::atomic<bool>* stop);
// After a stop: lets the stop end meshtool as it would have (POSIX: the
// signal again, with its default action) and returns the exit status where
// it does not end it (130, as for Ctrl+C).
int EndStopped();

// Whether the console that meshtool writes to was made for it alone (Windows
// starts a console program that Explorer opens, a file dropped on it say,
// in a console of its own that closes when it ends). False on POSIX.
bool ConsoleIsOwn();
// Shows prompt and waits until a key is pressed in the console.
void WaitForKey(const char* prompt);
