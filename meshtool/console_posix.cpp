#include <fcntl.h>
#include <unistd.h>

#include "meshtool/console.h"

// POSIX arguments are bytes; file names are UTF-8 by convention.
std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void PrepareStandardStreams() {}

std::intptr_t StandardOutputHandle() { return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0); }

bool StandardErrorRedraws() { return ::isatty(STDERR_FILENO) == 1; }
