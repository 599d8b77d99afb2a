#include "AfxCore.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constinit AfxStringTable TheStringTable = nullptr;

const char* FindString(unsigned id) {
  return TheStringTable ? TheStringTable(id) : nullptr;
}

std::string& AppName() {
  static std::string name = "pellorin";
  return name;
}

void PresentOnStandardError(const std::string& appName, const AfxMessage& message) {
  std::fprintf(stderr, "%s: %s\n", appName.c_str(), AfxMessageLine(message).c_str());
  std::fflush(stderr);
}

MessageBoxPresenter& Presenter() {
  static MessageBoxPresenter presenter = PresentOnStandardError;
  return presenter;
}

// Splits `format` at its conversions ("%s", "%04x"); "%%" gives a percent
// sign, and a percent sign before anything else stays as it is.
std::vector<std::string> LiteralRuns(std::string_view format) {
  std::vector<std::string> runs(1);
  for (std::size_t i = 0; i < format.size();) {
    std::size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      runs.back().append(format, i);
      break;
    }
    runs.back().append(format, i, percent - i);
    std::string_view rest = format.substr(percent + 1);
    if (rest.starts_with("%")) {
      runs.back() += '%';
      i = percent + 2;
    } else if (rest.starts_with("s")) {
      runs.emplace_back();
      i = percent + 2;
    } else if (rest.starts_with("04x")) {
      runs.emplace_back();
      i = percent + 4;
    } else {
      runs.back() += '%';
      i = percent + 1;
    }
  }
  return runs;
}

// Four lower-case hexadecimal digits, zero-filled.
constexpr std::size_t Hex4Length = 4;
void WriteHex4(char* out, std::uint16_t value) {
  static constexpr char HexDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < Hex4Length; ++i) out[i] = HexDigits[(value >> (12 - 4 * i)) & 0xF];
}

std::string_view FindFormat(unsigned id) {
  const char* text = FindString(id);
  return text ? std::string_view(text) : std::string_view();
}

// A name longer than this many characters is shown as its first
// ShownHeadLength and last ShownTailLength characters: a path stays
// recognisable, and a message box or terminal line stays readable.
constexpr std::size_t ShownNameLimit = 120;
constexpr std::size_t ShownHeadLength = 40;
constexpr std::size_t ShownTailLength = 79;
constexpr char ShownNameGap[] = "…";

void AppendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char HexDigits[] = "0123456789abcdef";
  for (unsigned char byte : bytes) {
    out += "\\x";
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 0xF];
  }
}

}  // namespace

std::size_t AfxUtf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // No overlong forms, no surrogates, nothing above U+10FFFF.
  if (lead == 0xE0 && byte(1) < 0xA0) return 0;
  if (lead == 0xED && byte(1) >= 0xA0) return 0;
  if (lead == 0xF0 && byte(1) < 0x90) return 0;
  if (lead == 0xF4 && byte(1) >= 0x90) return 0;
  return length;
}

std::string AfxDisplayFileName(std::string_view fileName) {
  // One entry per character as shown: a UTF-8 character, or the escapes of
  // a byte or of a control character.
  std::vector<std::string> shown;
  for (std::size_t at = 0; at < fileName.size();) {
    std::size_t length = AfxUtf8CharacterLength(fileName.substr(at));
    std::string_view character = fileName.substr(at, length == 0 ? 1 : length);
    std::string piece;
    auto first = static_cast<unsigned char>(character[0]);
    // C0 controls, DEL and the C1 controls (U+0080 to U+009F, C2 80 to C2 9F)
    // would move a terminal's cursor or start an escape sequence.
    bool control = first < 0x20 || first == 0x7F ||
                   (length == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0);
    if (length == 0 || control) {
      AppendEscaped(piece, character);
    } else {
      piece = character;
    }
    shown.push_back(std::move(piece));
    at += character.size();
  }
  std::string out;
  if (shown.size() <= ShownNameLimit) {
    for (const std::string& piece : shown) out += piece;
    return out;
  }
  for (std::size_t i = 0; i < ShownHeadLength; ++i) out += shown[i];
  out += ShownNameGap;
  for (std::size_t i = shown.size() - ShownTailLength; i < shown.size(); ++i) out += shown[i];
  return out;
}

std::string AfxOsErrorText(int osError) {
  char text[256];
  // GNU strerror_r returns the text, which may or may not live in `text`.
  const char* reason = strerror_r(osError, text, sizeof text);
  return reason ? std::string(reason) : std::string("error ") + std::to_string(osError);
}

std::string AfxMessageLine(const AfxMessage& message) {
  if (message.text.empty()) return AfxMessageDetail(message);
  std::string line;
  if (!message.fileName.empty()) line = AfxDisplayFileName(message.fileName) + ": ";
  line += message.text;
  if (!message.reason.empty()) line += " (" + message.reason + ")";
  return line;
}

std::string AfxMessageDetail(const AfxMessage& message) {
  std::string detail;
  if (!message.fileName.empty()) detail = AfxDisplayFileName(message.fileName);
  if (!message.reason.empty()) detail += (detail.empty() ? "" : ": ") + message.reason;
  return detail;
}

void AfxSetStringTable(AfxStringTable table) {
  TheStringTable = table;
}

std::string AfxLoadString(unsigned id) {
  const char* text = FindString(id);
  return text ? std::string(text) : std::string();
}

std::string AfxFormatString(unsigned id, std::string_view text) {
  return CStringFormat(id).Format(text);
}

std::string AfxFormatString(unsigned id, std::uint16_t value) {
  return CStringFormat(id).Format(value);
}

CStringFormat::CStringFormat(unsigned id) : m_literals(LiteralRuns(FindFormat(id))) {
  m_numberText = m_literals.front();
  for (std::size_t i = 1; i < m_literals.size(); ++i) {
    m_numberPlaces.push_back(m_numberText.size());
    m_numberText.append(Hex4Length, '0');
    m_numberText += m_literals[i];
  }
}

const std::string& CStringFormat::Format(std::string_view text) {
  m_text.clear();
  m_text += m_literals.front();
  for (std::size_t i = 1; i < m_literals.size(); ++i) {
    m_text += text;
    m_text += m_literals[i];
  }
  return m_text;
}

// The digits are written over the last number's: every call writes all of
// them, so the text is never copied.
const std::string& CStringFormat::Format(std::uint16_t value) {
  for (std::size_t place : m_numberPlaces) WriteHex4(m_numberText.data() + place, value);
  return m_numberText;
}

std::string AfxFormatString2(unsigned id, std::string_view text1, std::string_view text2) {
  const std::string_view format = FindFormat(id);
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == '1' || format[i + 1] == '2')) {
      out += format[++i] == '1' ? text1 : text2;
    } else {
      out += format[i];
    }
  }
  return out;
}

const std::string& AfxGetAppName() {
  return AppName();
}

void AfxSetAppName(std::string name) {
  AppName() = std::move(name);
}

MessageBoxPresenter AfxSetMessageBoxPresenter(MessageBoxPresenter presenter) {
  MessageBoxPresenter previous = std::move(Presenter());
  Presenter() = presenter ? std::move(presenter) : MessageBoxPresenter(PresentOnStandardError);
  return previous;
}

int AfxMessageBox(unsigned idPrompt, unsigned type, unsigned /*idHelp*/) {
  return AfxMessageBox(AfxLoadString(idPrompt), type);
}

int AfxMessageBox(const AfxMessage& message, unsigned /*type*/) {
  Presenter()(AfxGetAppName(), message);
  return IDOK;
}
