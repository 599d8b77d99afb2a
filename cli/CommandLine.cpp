/*
 * Words the problems of a subcommand's options and prints failures to standard error.
 * BeginOptionParse must precede the getopt_long loop, and OptionProblem must follow the failing
 * call directly, because it reads the globals optind and optopt, which the next call changes. The
 * problem functions only return text; BadCommandLine prints it.
 */
#include "CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "framework/FileException.h"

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
  // In a cluster such as -qx only optopt tells which letter failed; glibc leaves it 0 for an
  // unknown long option, so that word is quoted whole.
  if (optopt != 0) return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
  return std::string("unknown option '") + argv[optind - 1] + "'";
}

std::string EmptyValueProblem(int choice, const option* longOptions) {
  // The table must end with an entry whose name is null.
  for (const option* entry = longOptions; entry->name; ++entry) {
    if (entry->val == choice)
      return std::string("option '--") + entry->name + "' needs a file name, not an empty one";
  }
  return std::string("option '-") + static_cast<char>(choice) + "' needs a file name, not an empty one";
}

bool NamesWebFont(const std::string& fileName) {
  constexpr std::string_view Extension = ".woff2";
  // Keeps end() - 6 below from reaching before the start of a shorter name.
  if (fileName.size() < Extension.size()) return false;
  return std::equal(Extension.begin(), Extension.end(), fileName.end() - Extension.size(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

void ReportFailure(const CFileException& failure, unsigned nIDFallback) {
  std::fprintf(stderr, "pellorin-cli: %s\n", failure.GetErrorMessage(nIDFallback).c_str());
  std::fflush(stderr);
}

int Fail(const CFileException& failure, unsigned nIDFallback) {
  ReportFailure(failure, nIDFallback);
  return ExitStatusOf(failure.m_what);
}
