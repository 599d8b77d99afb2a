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

// Whether a font's name asks for a web font: it ends in ".woff2", in any case.
bool NamesWebFont(const std::string& fileName);

// Prints the failure as its one line on standard error, "pellorin-cli: FILE:
// TEXT (REASON)": the line of what the dialog's message box shows. A failure
// that brings no text of its own (a file's, as CFile raised it) takes string
// `nIDFallback` when one is given, as the dialog's framework gives its own
// to a file error that ends a command; without one it is "FILE: REASON".
void ReportFailure(const CFileException& failure, unsigned nIDFallback = 0);

// Reports a failure that ends the command and answers its exit status.
int Fail(const CFileException& failure, unsigned nIDFallback = 0);
