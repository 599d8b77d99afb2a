// The services of the dialog framework that need no window: string resources
// by id, formatting with one argument, the application name and the message
// box. How a message box is shown is pluggable, so the same code can report
// to standard error, to a Qt message box or to a test's recorder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr unsigned MB_OK = 0x0000;

// The lookup of the string table, which the application's resources define:
// the UTF-8 text of string `id`, or nullptr when the table has none.
const char* ResFindString(unsigned id);

// The text of string resource `id`; empty when the table has no such entry.
std::string AfxLoadString(unsigned id);

// The string resource `id` used as the format, with one argument. The only
// conversions are "%s" (the text) and "%04x" (the number as four lower-case
// hexadecimal digits, zero-filled); "%%" gives a percent sign.
std::string AfxFormatString(unsigned id, std::string_view text);
std::string AfxFormatString(unsigned id, std::uint16_t value);

// The application name titles every message box. It defaults to "pellorin";
// a front end sets it from its executable's name.
const std::string& AfxGetAppName();
void AfxSetAppName(std::string name);

// Receives the application name and the text, and returns once the user has
// dismissed the box.
using MessageBoxPresenter = std::function<void(const std::string& appName, const std::string& text)>;

// Installs a presenter and returns the one it replaces. An empty presenter
// restores the default, which writes "NAME: TEXT" to standard error.
MessageBoxPresenter AfxSetMessageBoxPresenter(MessageBoxPresenter presenter);

// Shows string resource `idPrompt` with an OK button and returns IDOK once the
// box has been dismissed.
int AfxMessageBox(unsigned idPrompt, unsigned type = MB_OK, unsigned idHelp = 0);
// Shows a text that is not a resource, such as a file error's reason.
int AfxMessageBox(const std::string& text, unsigned type = MB_OK);
