#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "meshtool/console.h"

// POSIX arguments are bytes; file names are UTF-8 by convention.
std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

// Standard streams that the caller closed are opened on /dev/null for
// reading, so that no file a command opens takes their place (data meant for
// standard output would land in it), and writing to them fails as it would
// have.
void PrepareStandardStreams() {
  // A reader that leaves a pipe or FIFO early (`| head`) would end meshtool
  // by SIGPIPE, without a word; ignored, the write fails with EPIPE and the
  // command reports "Broken pipe" like any failed write.
  ::signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

std::intptr_t StandardOutputHandle() { return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0); }

int StandardOutputError() { return errno; }

bool StandardErrorRedraws() { return ::isatty(STDERR_FILENO) == 1; }

namespace {

std::atomic<bool>* stopFlag = nullptr;
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
  stopSignal = signal;
  if (stopFlag != nullptr) stopFlag->store(true);
}

}  // namespace

void CatchStopRequests(std::atomic<bool>* stop) {
  stopFlag = stop;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int EndStopped() {
  const int signal = stopSignal != 0 ? stopSignal : SIGINT;
  std::fflush(stdout);
  std::fflush(stderr);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  return 128 + signal;
}

bool ConsoleIsOwn() { return false; }

void WaitForKey(const char*) {}
