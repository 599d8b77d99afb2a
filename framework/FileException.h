// CFileException: the one kind of failure. The framework's files raise it,
// the glyph reader and the font writer fill it in, and it is carried up to
// the two front ends, which alone tell the user: the dialog as a message box,
// pellorin-cli as one line on standard error and its exit status.
//
// A failure says what it kept from being done, which file (as the user named
// it, never a temporary beside it), why (the system's errno, or a reason of
// its own) and its text: a string of the application's table, or a text of
// its own. The text is a format, as the framework's string resources are: %1
// stands for the file's name, %2 for a second file's, %% for a percent sign.
// A text that places the file is a sentence of its own; any other is shown
// after the file's name.
#pragma once

#include <string>

#include "AfxCore.h"

class CFileException {
 public:
  // What could not be done. The layer that fails says which; what that means
  // to the user (pellorin-cli's exit status) is the front end's choice.
  enum class What {
    input,    // a file that the work reads could not be used
    output,   // a file that the work writes could not be written
    request,  // the work cannot be done as asked: a bad command line, an output that is an input
  };

  CFileException() = default;
  // The system refused a call on `fileName` with errno `osError`.
  CFileException(int osError, std::string fileName, What what = What::input);
  // String `nIDPrompt` of the application's table is its text.
  CFileException(What what, unsigned nIDPrompt, std::string fileName, int osError = 0);
  // A text of its own, with the system's reason (errno `osError`, or none)...
  CFileException(What what, std::string prompt, std::string fileName = {}, int osError = 0);
  // ... or with a reason that is not the system's.
  CFileException(What what, std::string prompt, std::string fileName, std::string reason);

  What m_what = What::input;
  std::string m_strFileName;       // as the user named it; empty when no file is concerned
  std::string m_strOtherFileName;  // the second file the text names (%2): the input an output would replace
  int m_lOsError = 0;              // errno of the failed call; 0 when the system gave no reason
  std::string m_strReason;         // the reason when it is not the system's
  unsigned m_nIDPrompt = 0;        // the string of the application's table that is its text; 0 for none
  std::string m_strPrompt;         // its own text when no string is (pellorin-cli's, in English)

  // Why: the system's text for m_lOsError, or else m_strReason.
  std::string GetReason() const;
  // What a message box shows of it: the text, or string `nIDFallback` when it
  // brings none (a file's failure as CFile raises it); the file and the
  // reason go beside it. A text that places the file is the whole main text,
  // followed by ": REASON".
  AfxMessage GetMessage(unsigned nIDFallback = 0) const;
  // The same as one line: "FILE: TEXT (REASON)", each part only when it is
  // there ("FILE: REASON" without a text), or the sentence.
  std::string GetErrorMessage(unsigned nIDFallback = 0) const;
  // Shows it in a message box and returns once the user has closed the box.
  int ReportError(unsigned nType = MB_OK, unsigned nIDFallback = 0) const;
};
