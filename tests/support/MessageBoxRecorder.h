// Records the message boxes shown while it lives, instead of showing them,
// and puts the previous presenter back afterwards.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/AfxCore.h"

class MessageBoxRecorder {
 public:
  MessageBoxRecorder()
      : m_previous(AfxSetMessageBoxPresenter([this](const std::string&, const AfxMessage& message) {
          m_texts.push_back(message.text);
          m_messages.push_back(message);
        })) {}
  ~MessageBoxRecorder() { AfxSetMessageBoxPresenter(std::move(m_previous)); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  // The main texts, and the whole messages with their file and reason.
  const std::vector<std::string>& Texts() const { return m_texts; }
  const std::vector<AfxMessage>& Messages() const { return m_messages; }
  void Clear() {
    m_texts.clear();
    m_messages.clear();
  }

 private:
  std::vector<std::string> m_texts;
  std::vector<AfxMessage> m_messages;
  MessageBoxPresenter m_previous;
};
