/*
 * Reduces a command's failures to the highest table row among them, so the order of Add calls does
 * not change the exit status.
 */
#include "ExitStatus.h"

#include <iterator>

namespace {

// The row of `what`, counted from 1; 0 for a kind without a row.
constexpr std::size_t RowOf(CFileException::What what) {
  for (std::size_t row = 0; row < std::size(ExitStatusTable); ++row) {
    if (ExitStatusTable[row].what == what) return row + 1;
  }
  return 0;
}

static_assert(RowOf(CFileException::What::input) != 0 && RowOf(CFileException::What::output) != 0 &&
                  RowOf(CFileException::What::request) != 0,
              "every kind of failure has its exit status");

}  // namespace

int ExitStatusOf(CFileException::What what) {
  // Row 0 would index before the table; the static_assert rules it out for its three kinds.
  return ExitStatusTable[RowOf(what) - 1].status;
}

void CExitStatus::Add(CFileException::What what) {
  const std::size_t row = RowOf(what);
  if (row > m_rows) m_rows = row;
}

int CExitStatus::Value() const {
  return m_rows == 0 ? ExitSuccess : ExitStatusTable[m_rows - 1].status;
}
