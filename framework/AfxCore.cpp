#include "AfxCore.h"

#include <cstdio>
#include <utility>

#include "res/Resource.h"

namespace {

std::string& AppName() {
  static std::string name = "pellorin";
  return name;
}

void PresentOnStandardError(const std::string& appName, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", appName.c_str(), text.c_str());
  std::fflush(stderr);
}

MessageBoxPresenter& Presenter() {
  static MessageBoxPresenter presenter = PresentOnStandardError;
  return presenter;
}

// Expands "%s" / "%04x" in `format`: `insert` is called for the one
// conversion the resource holds.
template <typename Insert>
std::string Expand(std::string_view format, Insert insert) {
  std::string out;
  out.reserve(format.size() + 32);
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    std::string_view rest = format.substr(i + 1);
    if (rest.starts_with("%")) {
      out += '%';
      i += 1;
    } else if (rest.starts_with("s")) {
      insert(out, 's');
      i += 1;
    } else if (rest.starts_with("04x")) {
      insert(out, 'x');
      i += 3;
    } else {
      out += '%';
    }
  }
  return out;
}

}  // namespace

std::string AfxLoadString(unsigned id) {
  const char* text = ResFindString(id);
  return text ? std::string(text) : std::string();
}

std::string AfxFormatString(unsigned id, std::string_view text) {
  return Expand(AfxLoadString(id), [&](std::string& out, char) { out += text; });
}

std::string AfxFormatString(unsigned id, std::uint16_t value) {
  return Expand(AfxLoadString(id), [&](std::string& out, char) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04x", static_cast<unsigned>(value));
    out += digits;
  });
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

int AfxMessageBox(const std::string& text, unsigned /*type*/) {
  Presenter()(AfxGetAppName(), text);
  return IDOK;
}
