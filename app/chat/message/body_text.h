#pragma once
// The body of a message as the bubble draws it: "@" + a mentioned member's name (any case,
// longest names first, not followed by a letter or digit) as a mention, then web addresses
// (a web scheme or "www."), e-mail addresses and "+" phone numbers as links, the rest plain.
// And the one form of a mail link the app hands to the desktop's mail program.
// Pure functions.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace tarn::chat {

struct BodySpan {
  enum class Kind { plain, mention, link };
  Kind kind = Kind::plain;
  QString text;
  QString target;  // links: "https://…", "mailto:…" or "tel:+…"
  bool operator==(const BodySpan&) const = default;
};

QList<BodySpan> messageBodySpans(const QString& body, const QList<QString>& mentionNames);

// The spans as rich text, every piece escaped (mentions in a "mention" span, links as anchors);
// empty when the body has neither a mention nor a link.
QString bodyRichText(const QList<BodySpan>& spans);

// A mail link the desktop may open: "mailto:" with one or more plain addresses and at most the
// subject, body, cc and bcc fields (anything else, an attachment request among them, refuses it).
std::optional<QUrl> mailLinkTarget(const QString& text);

}  // namespace tarn::chat
