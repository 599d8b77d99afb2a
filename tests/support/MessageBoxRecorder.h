// Records the texts of the message boxes shown while it lives, instead of
// showing them, and puts the previous presenter back afterwards.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/AfxCore.h"

class MessageBoxRecorder {
 public:
  MessageBoxRecorder()
      : m_previous(AfxSetMessageBoxPresenter(
            [this](const std::string&, const std::string& text) { m_texts.push_back(text); })) {}
  ~MessageBoxRecorder() { AfxSetMessageBoxPresenter(std::move(m_previous)); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  const std::vector<std::string>& Texts() const { return m_texts; }
  void Clear() { m_texts.clear(); }

 private:
  std::vector<std::string> m_texts;
  MessageBoxPresenter m_previous;
};
