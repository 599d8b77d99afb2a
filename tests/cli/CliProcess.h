// The built pellorin-cli as a process of its own, the way a shell runs it,
// and its subcommands run inside the test program, where the fault seam of
// CFile reaches them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/AsNobody.h"
#include "tests/support/ProgramRun.h"

#ifndef PELLORIN_CLI
#error "PELLORIN_CLI must name the pellorin-cli executable"
#endif

namespace cli_test {

using CliResult = child_test::ProgramEnd;
using child_test::ErrorStream;
using child_test::ProgramSetting;

// The command line with the program in front: a copy that nobody can start
// too, for the cases that drop to nobody.
inline std::vector<std::string> CliCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {child_test::ProgramNobodyCanRun(PELLORIN_CLI)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

inline CliResult RunCli(const std::vector<std::string>& arguments, const ProgramSetting& setting) {
  return child_test::RunProgram(CliCommand(arguments), setting);
}

inline CliResult RunCli(const std::vector<std::string>& arguments, const std::string& workingFolder,
                        ErrorStream errorStream = ErrorStream::Pipe) {
  return RunCli(arguments, ProgramSetting{.folder = workingFolder, .errorStream = errorStream});
}

// Runs a subcommand's function in this process with both output streams
// captured; answers its exit status and what it wrote to standard error.
inline int RunCommandHere(int (*command)(int, char**), std::vector<std::string> words, std::string* err) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const int exitStatus = command(static_cast<int>(words.size()), argv.data());
  *err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  return exitStatus;
}

}  // namespace cli_test
