// What the subcommands share of parsing a command line and reporting.
#pragma once

#include <string>

struct option;

#include "Commands.h"

enum class ParseResult { Run, Help, Bad };

// Prints "pellorin-cli COMMAND: PROBLEM" and the command's usage to standard
// error, as every subcommand answers a bad command line.
ParseResult BadCommandLine(const char* command, const char* usage, const std::string& problem);

// Starts a getopt_long parse afresh and lets the caller word the problems.
void BeginOptionParse();

// The problem that getopt_long signalled by returning ':' (an option without
// its value, `valueName` saying what it needs) or anything else unknown.
std::string OptionProblem(int choice, char** argv, const char* valueName);

// The problem of an option given an empty value: no file has an empty name,
// and an empty name is most often a shell variable that was not set.
std::string EmptyValueProblem(int choice, const option* longOptions);

// Prints "pellorin-cli: FILE: WHAT (REASON)", the form of every failure on a
// file, and returns `exitStatus`.
// `reason` is the system's (AfxOsErrorText) or what is wrong with the file.
int FailOnFile(const std::string& fileName, const std::string& what, const std::string& reason,
               int exitStatus);

// Prints "pellorin-cli: MESSAGE" and returns `exitStatus`.
int Fail(const std::string& message, int exitStatus = ExitInputFailed);
