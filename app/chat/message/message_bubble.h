#pragma once
// What a message's bubble shows beyond its text: the bot header and avatar, the bare sticker
// form, the notice style, the attachment line, the card or shared contact that replaces the
// body, and the decorations under it (tags, link preview, poll, call, tasks, thread line,
// retry), each as a map the bubble's QML reads. System lines (members, retention) get their
// own kinds. Texts are keys with their arguments ({key, args}); the QML looks them up.
// Every link a card, a preview or a task offers has passed safeLinkUrl here; the shell's link
// check runs again when one is opened.
// Pure functions.

#include "app/chat/model/chat_message.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

namespace tarn::chat {

inline constexpr qint64 kCardImagePreviewMax = 8388608;

struct BubbleContext {
  QString myUserId;
  QHash<QString, QString> memberNames;  // user id -> display name
  bool showAvatar = false;              // a group room
  bool runStarts = true;                // single or first of a run
  bool inThread = false;
  bool hideLinkPreviews = false;
  bool sendFailed = false;  // a composer send of this message failed
  bool mayManage = false;   // owner or admin of a group room, or may manage it
  std::optional<QString> decrypted;
  std::optional<qint64> replyCount;  // replies known here beyond the server's count
  // Attachment or preview id -> a data URL of its picture, "" while it loads, "failed".
  QHash<QString, QString> images;
  // Hosts the outside GIF provider's pictures may come from.
  QSet<QString> gifHosts;
  QDateTime now;
  QString locale = QStringLiteral("en");
};

// The bubble's map: kind ("bubble", "member" or "retention") and what that kind shows. An
// ordinary text message from a person gives an empty map (nothing beyond the row's roles).
QVariantMap messageBubbleView(const ChatMessage& message, const BubbleContext& context);

// The parts of it, for screens that show one alone.
QVariantMap cardView(const ChatCard& card, const BubbleContext& context);
QVariantMap pollView(const ChatPoll& poll, const BubbleContext& context);
QVariantMap memberLineView(const ChatMessage& message, const QString& myUserId);
// The images of a card that are previewed (at most 8 MiB each), by attachment id.
QList<QString> cardPreviewIds(const ChatCard& card);

}  // namespace tarn::chat
