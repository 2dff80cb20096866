// Runs a program with arguments (no shell) and collects its exit status,
// standard output and standard error, optionally under a file-size limit
// (POSIX only). run_program.cpp for POSIX, run_program_windows.cpp for
// Windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal (POSIX)
  std::string out;
  std::string err;
  long peakMemoryKb = 0;  // the program's largest resident set (ru_maxrss; POSIX only)
};

struct ProgramLimits {
  // The program's RLIMIT_FSIZE, -1 for none: no file may grow past this many
  // bytes. A write that would fails with EFBIG (SIGXFSZ is ignored), or with
  // killAtFileSizeLimit the program is killed by SIGXFSZ right there. Windows
  // has no such limit: its RunProgram takes none.
  std::int64_t fileSizeLimit = -1;
  bool killAtFileSizeLimit = false;
};

// stdinText, when given, is written to the program's standard input.
ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& stdinText = "",
                         const ProgramLimits& limits = {});

#ifndef _WIN32
#include <sys/types.h>

// Starts a program with its standard streams on /dev/null and returns its
// process id, for a test that acts on it while it runs (WaitProgram after).
pid_t StartProgram(const std::vector<std::string>& args);
// Waits for a started program: its exit status (or 128 + signal) and memory.
ProgramResult WaitProgram(pid_t pid);

// Bytes the process has written so far (/proc/PID/io "wchar": every write,
// copy_file_range included, zero bytes left as a hole not); -1 when it cannot
// be read (the process is gone or has ended).
std::int64_t BytesWrittenBy(pid_t pid);
#else
// Starts a program with its standard streams on the NUL device and returns
// its process handle, for a test that acts on it while it runs; WaitProgram
// closes the handle.
std::intptr_t StartProgram(const std::vector<std::string>& args);
ProgramResult WaitProgram(std::intptr_t process);
// Ends a started program at once (TerminateProcess), as a crash or the task
// manager would; WaitProgram after.
void KillProgram(std::intptr_t process);
#endif
