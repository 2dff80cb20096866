// RunProgram on Windows: CreateProcessW with pipes for the standard streams.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cassert>
#include <thread>

#include "tests/support/run_program.h"

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// One argument as CommandLineToArgvW reads it back: in quotes when it is
// empty or holds blanks or quotes, a quote preceded by a backslash, and the
// backslashes before a quote (or the closing quote) doubled.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

std::wstring CommandLine(const std::vector<std::string>& args) {
  std::wstring line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += L' ';
    AppendQuoted(line, Wide(arg));
  }
  return line;
}

// Starts args with the given standard handles (inherited); the process
// handle, or nullptr.
HANDLE Start(const std::vector<std::string>& args, HANDLE in, HANDLE out, HANDLE err) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  std::wstring line = CommandLine(args);
  if (!CreateProcessW(Wide(args[0]).c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process))
    return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

// A pipe whose `childEnd` (0 the read end, 1 the write end) alone is inherited.
bool Pipe(HANDLE ends[2], int childEnd) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &inherit, 0)) return false;
  SetHandleInformation(ends[1 - childEnd], HANDLE_FLAG_INHERIT, 0);
  return true;
}

std::string Drain(HANDLE h) {
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

}  // namespace

ProgramResult WaitProgram(std::intptr_t process) {
  HANDLE h = reinterpret_cast<HANDLE>(process);
  ProgramResult result;
  WaitForSingleObject(h, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(h, &code)) result.status = static_cast<int>(code);
  CloseHandle(h);
  return result;
}

ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& stdinText,
                         const ProgramLimits& limits) {
  assert(limits.fileSizeLimit < 0 && "Windows has no file-size limit for a process");
  HANDLE in[2], out[2], err[2];
  if (!Pipe(in, 0)) return {};
  if (!Pipe(out, 1) || !Pipe(err, 1)) return {};
  if (limits.outputReaderGone) CloseHandle(out[0]);
  HANDLE process = Start(args, in[0], out[1], err[1]);
  CloseHandle(in[0]);
  CloseHandle(out[1]);
  CloseHandle(err[1]);
  // Each stream has its own thread, so a program that fills one pipe while
  // the test writes another cannot stall.
  std::string collected[2];
  std::thread readOut([&] {
    if (!limits.outputReaderGone) collected[0] = Drain(out[0]);
  });
  std::thread readErr([&] { collected[1] = Drain(err[0]); });
  std::thread writeIn([&] {
    std::size_t written = 0;
    DWORD put = 0;
    while (written < stdinText.size() &&
           WriteFile(in[1], stdinText.data() + written, static_cast<DWORD>(stdinText.size() - written), &put, nullptr))
      written += put;
    CloseHandle(in[1]);
  });
  writeIn.join();
  readOut.join();
  readErr.join();
  if (!limits.outputReaderGone) CloseHandle(out[0]);
  CloseHandle(err[0]);
  ProgramResult result;
  if (process != nullptr) result = WaitProgram(reinterpret_cast<std::intptr_t>(process));
  result.out = std::move(collected[0]);
  result.err = std::move(collected[1]);
  return result;
}

std::intptr_t StartProgram(const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  HANDLE process = Start(args, null, null, null);
  CloseHandle(null);
  return reinterpret_cast<std::intptr_t>(process);
}

void KillProgram(std::intptr_t process) { TerminateProcess(reinterpret_cast<HANDLE>(process), 1); }
