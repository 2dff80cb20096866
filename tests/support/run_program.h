// Runs a program with arguments (no shell) and collects its exit status,
// standard output and standard error.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// stdinText, when given, is written to the program's standard input.
ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& stdinText = "");
