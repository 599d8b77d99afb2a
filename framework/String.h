// CString: a dialog member's text, as MFC's CString holds it (here in UTF-8
// bytes). Beside the text it keeps a stamp that every change of the text
// replaces by one never given out before, and that a copy shares with its
// original: two equal stamps mean two equal texts. A data exchange runs after
// every status text of a conversion, thousands of times; with the stamp it
// tells an unchanged member from a changed one without reading the text.
// The text is read through the class and changed only by assignment, so
// that no change passes its stamp by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class CString {
 public:
  CString() = default;
  explicit CString(std::string text) : m_text(std::move(text)), m_stamp(NewStamp()) {}
  explicit CString(const char* text) : CString(std::string(text)) {}
  CString(const CString&) = default;
  CString(CString&& other) noexcept : m_text(std::move(other.m_text)), m_stamp(other.m_stamp) {
    other.Empty();
  }

  CString& operator=(const CString&) = default;
  CString& operator=(CString&& other) noexcept {
    if (this != &other) {
      m_text = std::move(other.m_text);
      m_stamp = other.m_stamp;
      other.Empty();
    }
    return *this;
  }
  // Into the text's own buffer: a status text a few dozen bytes long is
  // copied, not allocated.
  CString& operator=(std::string_view text) {
    m_text.assign(text);
    m_stamp = NewStamp();
    return *this;
  }
  CString& operator=(const std::string& text) { return *this = std::string_view(text); }
  CString& operator=(const char* text) { return *this = std::string_view(text); }

  const std::string& GetString() const { return m_text; }
  operator const std::string&() const { return m_text; }
  bool IsEmpty() const { return m_text.empty(); }

  // Equal for equal texts; different stamps may still hold equal texts.
  std::uint64_t Stamp() const { return m_stamp; }

  friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
  friend bool operator==(const CString& a, std::string_view b) { return a.m_text == b; }

 private:
  // Every empty text shares the first stamp.
  void Empty() {
    m_text.clear();
    m_stamp = EmptyStamp;
  }
  static constexpr std::uint64_t EmptyStamp = 0;
  static std::uint64_t NewStamp();

  std::string m_text;
  std::uint64_t m_stamp = EmptyStamp;
};
