// The exit statuses of pellorin-cli: one table for every subcommand and for
// the program itself.
#pragma once

#include <cstddef>

#include "framework/FileException.h"

constexpr int ExitSuccess = 0;
constexpr int ExitInputFailed = 1;   // an input could not be used
constexpr int ExitOutputFailed = 2;  // an output could not be written
constexpr int ExitUsage = 64;        // a bad command line

// Each kind of failure and its status, in rising rank: of several failures
// that one command met, the last row wins. A bad command line (or an output
// that is one of the inputs) wins over an output that could not be written,
// which wins over an input that could not be used.
struct ExitStatusRow {
  CFileException::What what;
  int status;
};
inline constexpr ExitStatusRow ExitStatusTable[] = {
    {CFileException::What::input, ExitInputFailed},
    {CFileException::What::output, ExitOutputFailed},
    {CFileException::What::request, ExitUsage},
};

// The status of one kind of failure.
int ExitStatusOf(CFileException::What what);

// The exit status of a command from the failures it met on its way: 0 while
// it has met none.
class CExitStatus {
 public:
  void Add(CFileException::What what);
  void Add(const CFileException& failure) { Add(failure.m_what); }
  int Value() const;

 private:
  std::size_t m_rows = 0;  // the rows up to the highest-ranked failure met, 0 for none
};
