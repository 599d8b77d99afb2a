#include "CommandLine.h"

#include <getopt.h>

#include <cstdio>

ParseResult BadCommandLine(const char* command, const char* usage, const std::string& problem) {
  std::fprintf(stderr, "pellorin-cli %s: %s\n", command, problem.c_str());
  std::fputs(usage, stderr);
  return ParseResult::Bad;
}

void BeginOptionParse() {
  optind = 0;  // glibc: start afresh, whatever an earlier parse left behind
  opterr = 0;  // the problems are worded by the caller, with the usage after them
}

std::string OptionProblem(int choice, char** argv, const char* valueName) {
  if (choice == ':') return std::string("option '") + argv[optind - 1] + "' needs " + valueName;
  if (optopt != 0) return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
  return std::string("unknown option '") + argv[optind - 1] + "'";
}

int Fail(const std::string& message, int exitStatus) {
  std::fprintf(stderr, "pellorin-cli: %s\n", message.c_str());
  std::fflush(stderr);
  return exitStatus;
}
