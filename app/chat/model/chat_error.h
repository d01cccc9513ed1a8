#pragma once
// ChatError: what the chat REST guards throw when a chat call fails at the HTTP level: a kind
// that screens map to a text key, the server's error code, the HTTP status, the server's short
// explanation and whether the server is too old for the call.

#include "app/platform/http/http_types.h"
#include "app/types/enums/chat_people_enums.h"

#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <exception>
#include <optional>

namespace tarn::chat {

using ChatErrorKind = types::ChatProblem;

struct ChatError : std::exception {
  ChatErrorKind kind = ChatErrorKind::generic;
  std::optional<QString> code;
  std::optional<int> status;
  std::optional<QString> detail;
  bool outdated = false;

  static ChatError fromHttp(const platform::HttpException& failure);
  // The reduced form: kind and code only.
  static ChatError kindAndCode(const platform::HttpException& failure);
  // 400, 413, 415, 422: fileRefused; 403: forbidden; 429: busy; anything else or none: generic.
  static ChatErrorKind kindForStatus(std::optional<int> status);

  const char* what() const noexcept override { return "ChatError"; }
  QString toString() const;
  bool operator==(const ChatError&) const = default;
};

// The body's "detail" text, trimmed, when it has 1 to 300 characters.
std::optional<QString> problemDetailText(const QJsonValue& body);

}  // namespace tarn::chat
