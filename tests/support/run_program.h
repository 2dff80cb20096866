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
  // Standard output a pipe whose reader has gone before the program starts
  // (as after `| head -c 0`, without the race), with SIGPIPE at its default
  // on POSIX, as a shell leaves it. `out` then stays empty. Both systems.
  bool outputReaderGone = false;
};

// A command line for RunProgram: `program` (the program and any words
// before its arguments), then the words of `line`, split at blanks, of which
// ARCHIVE, OBJ and OUT stand for those paths.
inline std::vector<std::string> CommandArgs(std::vector<std::string> program, const std::string& line,
                                            const std::string& archivePath, const std::string& obj,
                                            const std::string& out) {
  std::size_t start = 0;
  for (std::size_t end = 0; end != std::string::npos; start = end + 1) {
    end = line.find(' ', start);
    const std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    program.push_back(word == "ARCHIVE" ? archivePath : word == "OBJ" ? obj : word == "OUT" ? out : word);
  }
  return program;
}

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
