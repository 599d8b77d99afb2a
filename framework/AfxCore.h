// The services of the dialog framework that need no window: string resources
// by id, formatting with one argument, the application name and the message
// box. How a message box is shown is pluggable, so the same code can report
// to standard error, to a Qt message box or to a test's recorder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AfxRes.h"

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr unsigned MB_OK = 0x0000;

// The application's string table: the UTF-8 text of string `id`, or nullptr
// when the table has none.
using AfxStringTable = const char* (*)(unsigned id);

// Hands the framework the application's string table. The framework holds no
// strings of its own (as MFC finds them in the resource module that the
// application names): a program hands over its table at start, before it
// loads a string. Without a table every string is empty.
void AfxSetStringTable(AfxStringTable table);

// The text of string resource `id`; empty when the table has no such entry.
std::string AfxLoadString(unsigned id);

// The string resource `id` used as the format, with one argument. The only
// conversions are "%s" (the text) and "%04x" (the number as four lower-case
// hexadecimal digits, zero-filled); "%%" gives a percent sign.
std::string AfxFormatString(unsigned id, std::string_view text);
std::string AfxFormatString(unsigned id, std::uint16_t value);
// The string resource `id` with two texts: "%1" and "%2" stand for them.
std::string AfxFormatString2(unsigned id, std::string_view text1, std::string_view text2);

// String resource `id` as a format, taken apart once, for a caller that makes
// thousands of texts from one resource (a status text per glyph): the lookup
// and the scan of the format happen here, and every text is built anew in one
// buffer that keeps its room. Each text is the one AfxFormatString gives.
class CStringFormat {
 public:
  explicit CStringFormat(unsigned id);

  // The formatted text; it stays valid until the next call.
  const std::string& Format(std::string_view text);
  const std::string& Format(std::uint16_t value);

 private:
  // The literal runs between the conversions, "%%" already one percent sign:
  // one more run than there are conversions.
  std::vector<std::string> m_literals;
  // A number always takes four digits, so the text of a number is this text
  // with the digits written at these places (over the last number's).
  std::string m_numberText;
  std::vector<std::size_t> m_numberPlaces;
  std::string m_text;
};

// The application name titles every message box. It defaults to "pellorin";
// a front end sets it from its executable's name.
const std::string& AfxGetAppName();
void AfxSetAppName(std::string name);

// What a message box says: its main text, unchanged from the string table,
// and for a failure on a file, that file and the system's reason. A front end
// shows the last two where they fit (a box's detail text, a terminal line).
struct AfxMessage {
  AfxMessage(std::string mainText) : text(std::move(mainText)) {}
  AfxMessage(const char* mainText) : text(mainText) {}
  AfxMessage(std::string mainText, std::string file, std::string osReason)
      : text(std::move(mainText)), fileName(std::move(file)), reason(std::move(osReason)) {}

  std::string text;
  std::string fileName;  // as the user named it; empty when no file is concerned
  std::string reason;    // the system's reason; empty when there is none

  // A presenter that shows only the main text takes the message as that text.
  operator const std::string&() const { return text; }
  bool operator==(const AfxMessage&) const = default;
};

// The message as one line: "FILE: TEXT (REASON)", each part only when it is
// there, the file name as AfxDisplayFileName shows it; without a text,
// "FILE: REASON".
std::string AfxMessageLine(const AfxMessage& message);
// What a box shows under the main text: "FILE: REASON", or either alone.
std::string AfxMessageDetail(const AfxMessage& message);

// A file name as a message shows it: bytes that are not UTF-8 and control
// characters as \xNN escapes, never raw into a terminal or a box, and a name
// too long to read shortened in its middle, which keeps where it starts and
// the file's own name at its end.
std::string AfxDisplayFileName(std::string_view fileName);

// The length of the well-formed UTF-8 character at the start of `text`; 0
// when it does not start with one.
std::size_t AfxUtf8CharacterLength(std::string_view text);

// The system's text for an errno value.
std::string AfxOsErrorText(int osError);

// Receives the application name and the message, and returns once the user
// has dismissed the box.
using MessageBoxPresenter = std::function<void(const std::string& appName, const AfxMessage& message)>;

// Installs a presenter and returns the one it replaces. An empty presenter
// restores the default, which writes "NAME: TEXT" to standard error.
MessageBoxPresenter AfxSetMessageBoxPresenter(MessageBoxPresenter presenter);

// Shows string resource `idPrompt` with an OK button and returns IDOK once the
// box has been dismissed.
int AfxMessageBox(unsigned idPrompt, unsigned type = MB_OK, unsigned idHelp = 0);
// Shows a message that is not only a resource: a failure with its file and
// reason (CFileException::ReportError), or a text made from a format.
int AfxMessageBox(const AfxMessage& message, unsigned type = MB_OK);
