#pragma once
// Chat's part of the offline layer. While the server is away, plain text sends, uploads,
// reactions, stars and the read and delivered markers wait in the outbox with an optimistic
// reply; the rooms' message lists are kept and show the queued messages after the real ones.
//
// registerChatOffline() adds chat's outbox routes, cache paths, reaction facts and message
// lists to core's tables (once; later calls do nothing). It runs when the chat feature starts,
// before the first request is matched.
// Threading: registration before the event loop starts; the rest on the event loop.

#include "app/core/offline/outbox_routes.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::core {
struct OutboxEntry;
}  // namespace tarn::core

namespace tarn::chat {

void registerChatOffline();

QString mimeTypeForFileName(const QString& fileName, const QString& mediaKind);
QJsonObject madeUpMediaMessage(const QString& placeholder, const QString& roomId,
                               const platform::QueryParameters& query, qint64 byteCount, const QDateTime& now,
                               qint64 seq, const std::optional<QString>& userId);
QJsonArray madeUpReactions(core::ReactionCache& cache, const QString& messageId, const QString& emoji, bool adding);
// The body with "written_at" added, or none when it must be sent as it is.
std::optional<QJsonObject> addWrittenAt(const std::optional<QJsonValue>& body, const QDateTime& at);

// Notes the reactions of the messages of a chat reply (a page of them or one message).
void ingestReactions(core::ReactionCache& cache, const QJsonValue& body);
// The queued chat messages of a room as list items, after every real message in seq order;
// each carries "outbox_state" ("pending" or "failed") so that lists show failed sends as such.
QJsonArray pendingChatMessages(const QList<core::OutboxEntry>& entries, const QString& roomId,
                               const std::optional<QString>& currentUserId);

// The parts registerChatOffline() adds.
void registerChatOutboxRoutes();
void registerChatOfflineLists();

}  // namespace tarn::chat
