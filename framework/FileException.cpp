/*
 * Turns a stored failure into the text a user sees. The constructors only record what they are
 * given; nothing is loaded or formatted until a message is asked for. GetMessage picks the format,
 * fills in the names and adds the reason, and both the one-line form and the message box are built
 * from its result, so they cannot disagree.
 */
#include "FileException.h"

#include <utility>

namespace {

// `format` with its conversions made: %1 and %2 the two names, %% a percent
// sign; a percent sign before anything else stays. Answers whether %1 was there.
bool FormatNames(std::string_view format, std::string_view file, std::string_view otherFile,
                 std::string* out) {
  bool placesFile = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // The '\0' stands for "no next character", so a percent sign that ends the format, as in
    // "100%", is kept.
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    if (format[i] != '%' || (next != '1' && next != '2' && next != '%')) {
      *out += format[i];
      continue;
    }
    // Steps over the second character too: "%%1" gives "%1", not a percent sign and the file's
    // name.
    ++i;
    if (next == '%') {
      *out += '%';
    } else if (next == '1') {
      *out += file;
      placesFile = true;
    } else {
      *out += otherFile;
    }
  }
  return placesFile;
}

}  // namespace

CFileException::CFileException(int osError, std::string fileName, What what)
    : m_what(what), m_strFileName(std::move(fileName)), m_lOsError(osError) {}

CFileException::CFileException(What what, unsigned nIDPrompt, std::string fileName, int osError)
    : m_what(what), m_strFileName(std::move(fileName)), m_lOsError(osError), m_nIDPrompt(nIDPrompt) {}

CFileException::CFileException(What what, std::string prompt, std::string fileName, int osError)
    : m_what(what), m_strFileName(std::move(fileName)), m_lOsError(osError), m_strPrompt(std::move(prompt)) {}

// m_lOsError stays 0 here, which is what makes GetReason answer m_strReason.
CFileException::CFileException(What what, std::string prompt, std::string fileName, std::string reason)
    : m_what(what),
      m_strFileName(std::move(fileName)),
      m_strReason(std::move(reason)),
      m_strPrompt(std::move(prompt)) {}

std::string CFileException::GetReason() const {
  return m_lOsError != 0 ? AfxOsErrorText(m_lOsError) : m_strReason;
}

AfxMessage CFileException::GetMessage(unsigned nIDFallback) const {
  std::string format = m_nIDPrompt != 0 ? AfxLoadString(m_nIDPrompt) : m_strPrompt;
  // A table string that loads empty also takes the fallback.
  if (format.empty() && nIDFallback != 0) format = AfxLoadString(nIDFallback);
  std::string text;
  const bool placesFile =
      FormatNames(format, AfxDisplayFileName(m_strFileName), AfxDisplayFileName(m_strOtherFileName), &text);
  std::string reason = GetReason();
  // A text with only %2 lands here too, since just %1 counts as placing the file.
  if (!placesFile) return AfxMessage(std::move(text), m_strFileName, std::move(reason));
  if (!reason.empty()) text += ": " + reason;
  return AfxMessage(std::move(text));
}

std::string CFileException::GetErrorMessage(unsigned nIDFallback) const {
  return AfxMessageLine(GetMessage(nIDFallback));
}

int CFileException::ReportError(unsigned nType, unsigned nIDFallback) const {
  return AfxMessageBox(GetMessage(nIDFallback), nType);
}
