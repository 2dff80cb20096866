// meshtool's arguments and standard streams on Windows.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "meshtool/console.h"

namespace {

std::string Utf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();  // the terminating zero
  return out;
}

// The console's state before meshtool changed it, put back when it ends: the
// console belongs to the shell that started meshtool.
UINT previousOutputCodePage = 0;
DWORD previousErrorMode = 0;
bool errorModeChanged = false;

void RestoreConsole() {
  if (previousOutputCodePage != 0) SetConsoleOutputCP(previousOutputCodePage);
  if (errorModeChanged) SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), previousErrorMode);
}

bool IsConsole(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

void PrepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (IsConsole(out) || IsConsole(err)) {
    previousOutputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
  }
  // The progress bar's "\033[K" needs the console's virtual-terminal
  // processing (Windows 10 and later); without it there is no bar.
  if (IsConsole(err) && GetConsoleMode(err, &previousErrorMode) &&
      SetConsoleMode(err, previousErrorMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    errorModeChanged = true;
  if (previousOutputCodePage != 0 || errorModeChanged) std::atexit(RestoreConsole);
}

std::intptr_t StandardOutputHandle() {
  HANDLE own = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return -1;
  return reinterpret_cast<std::intptr_t>(own);
}

int StandardOutputError() {
  const int crt = errno;
  const DWORD error = GetLastError();
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ? EPIPE : crt;
}

bool StandardErrorRedraws() { return errorModeChanged; }

namespace {

std::atomic<bool>* stopFlag = nullptr;
// Set once meshtool has said what it did after a stop: the console's close
// waits for it, as Windows ends the process when the handler returns.
HANDLE stopHandled = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (stopFlag == nullptr) return FALSE;
  stopFlag->store(true);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The window is closing: Windows gives the handler a few seconds.
  if (stopHandled != nullptr) WaitForSingleObject(stopHandled, 4000);
  return FALSE;
}

}  // namespace

void CatchStopRequests(std::atomic<bool>* stop) {
  stopFlag = stop;
  stopHandled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int EndStopped() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (stopHandled != nullptr) SetEvent(stopHandled);
  return 130;
}

bool ConsoleIsOwn() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void WaitForKey(const char* prompt) {
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(in);
  INPUT_RECORD record;
  DWORD read = 0;
  while (ReadConsoleInputW(in, &record, 1, &read) && read == 1)
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
}
