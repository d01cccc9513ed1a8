#pragma once
// The plaintext envelope of encrypted room messages: a text alone travels as itself; a text
// with a reply reference travels as "\0velk-e2e\n" followed by compact JSON
// {"v":1,"text":...,"reply":{"id":...,"seq":...,"author":...,"quote":...}}.

#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

struct E2eReplyRef {
  QString id;  // never empty
  std::optional<qint64> seq;
  std::optional<QString> author;
  std::optional<QString> quote;
  bool operator==(const E2eReplyRef&) const = default;
};

struct E2eText {
  QString text;
  std::optional<E2eReplyRef> reply;
  bool operator==(const E2eText&) const = default;
};

inline constexpr int kE2eQuoteMaxCodePoints = 120;

QString wrapE2eText(const E2eText& content);
// Never fails on content: anything that is not a well-formed envelope reads as plain text.
E2eText unwrapE2eText(const QString& wire);

}  // namespace tarn::chat
