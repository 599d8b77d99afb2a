#include "AfxCore.h"

#include <cstdio>
#include <utility>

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
// conversion the resource holds. The dialog formats one status text per
// glyph, so the literal runs are appended whole.
template <typename Insert>
std::string Expand(std::string_view format, Insert insert) {
  std::string out;
  out.reserve(format.size() + 32);
  for (std::size_t i = 0; i < format.size();) {
    std::size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(format, i);
      break;
    }
    out.append(format, i, percent - i);
    std::string_view rest = format.substr(percent + 1);
    if (rest.starts_with("%")) {
      out += '%';
      i = percent + 2;
    } else if (rest.starts_with("s")) {
      insert(out);
      i = percent + 2;
    } else if (rest.starts_with("04x")) {
      insert(out);
      i = percent + 4;
    } else {
      out += '%';
      i = percent + 1;
    }
  }
  return out;
}

std::string_view FindString(unsigned id) {
  const char* text = ResFindString(id);
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace

std::string AfxLoadString(unsigned id) {
  const char* text = ResFindString(id);
  return text ? std::string(text) : std::string();
}

std::string AfxFormatString(unsigned id, std::string_view text) {
  return Expand(FindString(id), [&](std::string& out) { out += text; });
}

std::string AfxFormatString(unsigned id, std::uint16_t value) {
  return Expand(FindString(id), [&](std::string& out) {
    static constexpr char HexDigits[] = "0123456789abcdef";
    for (int shift = 12; shift >= 0; shift -= 4) out += HexDigits[(value >> shift) & 0xF];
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
