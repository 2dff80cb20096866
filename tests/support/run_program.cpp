/*
 * Runs programs for the tests by fork and execv, joined to them by pipes or by /dev/null.
 * RunProgram feeds standard input and collects both outputs in one poll loop, then reaps the
 * program through WaitProgram; StartProgram returns at once and leaves that wait to its caller. A
 * program that cannot be executed shows up as status 127, while pipes that cannot be made leave
 * the default status of -1.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>

namespace {

// argv for execv, built before fork: the child may only make async-signal-safe calls.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  // The pointers lead into args, which must stay alive and unchanged until the exec.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// In the child, between fork and exec.
void ApplyLimits(const ProgramLimits& limits) {
  if (limits.fileSizeLimit < 0) return;
  // The hard limit is set along with the soft one, so an unprivileged program cannot raise it
  // again. The zero core limit matters because SIGXFSZ dumps core by default.
  const rlimit size{static_cast<rlim_t>(limits.fileSizeLimit), static_cast<rlim_t>(limits.fileSizeLimit)};
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_FSIZE, &size);
  setrlimit(RLIMIT_CORE, &noCore);
  // An ignored signal stays ignored across exec; a default one stays default.
  signal(SIGXFSZ, limits.killAtFileSizeLimit ? SIG_DFL : SIG_IGN);
}

}  // namespace

ProgramResult WaitProgram(pid_t pid) {
  ProgramResult result;
  int status = 0;
  rusage usage{};
  // A signal caught by the test process may interrupt the wait, which then starts again.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // A program ended by SIGKILL (9) gives 137, as in a shell.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peakMemoryKb = usage.ru_maxrss;
  return result;
}

ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& stdinText,
                         const ProgramLimits& limits) {
  int in[2], out[2], err[2];
  // Close-on-exec drops the child's spare pipe ends; with its own copy of in[1] the program would
  // never see the end of its input. The copies dup2 makes do not carry the flag.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  std::vector<char*> argv = Argv(args);
  // Closed before the fork, so that neither process holds a read end when the program first
  // writes.
  if (limits.outputReaderGone) close(out[0]);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    ApplyLimits(limits);
    if (limits.outputReaderGone) signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    // _exit, unlike exit, does not flush the stdio buffers copied from the test process or run its
    // exit handlers.
    _exit(127);
  }
  // While the parent kept a write end of out or err open, reading that pipe would never reach its
  // end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  std::size_t written = 0;
  if (stdinText.empty()) close(in[1]);
  std::string collected[2];
  bool outOpen = !limits.outputReaderGone, errOpen = true, inOpen = !stdinText.empty();
  while (outOpen || errOpen) {
    pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0}, {err[0], POLLIN, 0}, {inOpen ? in[1] : -1, POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      // A pipe whose writers are gone may report POLLHUP alone; the read then returns 0, which
      // marks the stream as ended.
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) collected[i].append(buffer, static_cast<std::size_t>(n));
      else (i == 0 ? outOpen : errOpen) = false;
    }
    if (inOpen && (fds[2].revents & (POLLOUT | POLLERR))) {
      // A write may take only part of the text, so written says where the next one goes on.
      // Closing the pipe after the last byte gives the program its end of input.
      ssize_t n = write(in[1], stdinText.data() + written, stdinText.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == stdinText.size()) {
        close(in[1]);
        inOpen = false;
      }
    }
  }
  if (inOpen) close(in[1]);
  if (!limits.outputReaderGone) close(out[0]);
  close(err[0]);
  // Waited for only after the outputs are drained: a program blocked on a full pipe would never
  // exit.
  ProgramResult result = WaitProgram(pid);
  result.out = std::move(collected[0]);
  result.err = std::move(collected[1]);
  return result;
}

pid_t StartProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv = Argv(args);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(null);
  return pid;
}

std::int64_t BytesWrittenBy(pid_t pid) {
  // A process that has ended but is not reaped yet still has these files.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The program name stands in parentheses and may itself hold blanks or a ')', so the last one is
  // sought. In "12 (a) b) S 1" the state letter S lies two places after it; Z marks a process that
  // has ended but is not reaped.
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z') return -1;
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return -1;
}
