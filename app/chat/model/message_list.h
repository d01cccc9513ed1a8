#pragma once
// Message ids, sequence numbers and the merge of a fetched page into a loaded message list.
//
// Ids: "local:<client id>" is the composer's optimistic message, "pending:<client id>" the
// placeholder of a send waiting in the offline outbox; any other id is the server's. A local
// message sorts after every server message (its seq is the room's last seq + kLocalSeqOffset).
// The tests are exact, case-sensitive prefix tests.

#include "app/chat/model/chat_message.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

inline constexpr qint64 kLocalSeqOffset = qint64(1) << 41;

QString localId(const QString& clientId);    // "local:<client id>"
QString pendingId(const QString& clientId);  // "pending:<client id>"
// The seq of a local message: after every server message of a room whose last seq is `lastSeq`.
inline qint64 localSeq(qint64 roomLastSeq) { return roomLastSeq + kLocalSeqOffset; }
bool isLocalId(const QString& id);
bool isPendingId(const QString& id);
// The key of a room in the open-rooms counter and the draft store: "chat:<room id>".
QString chatRoomKey(const QString& roomId);
// Whether the message stands in the room's own conversation: not an answer in a thread, or one
// the server marks as posted to the room too ("also_in_chat"). The composer's own sends on this
// device ("local:", "pending:") are the room's.
bool inRoomTimeline(const ChatMessage& m);

// The largest seq among messages that are not placeholders; 0 when there is none or it is
// not above 0. Local messages count, so callers keep them out of the list they pass.
qint64 highestConfirmedSeq(const QList<ChatMessage>& messages);
// The smallest seq of all messages; 0 for an empty list.
qint64 lowestSeq(const QList<ChatMessage>& messages);

// The voice message to play after `current`: the one with the smallest seq above it that is
// not deleted and whose attachment is a voice note; none after the last.
std::optional<ChatMessage> nextVoiceMessage(const QList<ChatMessage>& messages, const ChatMessage& current);

// Placeholder ids whose outbox send went through (process-wide; it only grows while the
// process runs). The outbox adds to it when it delivers an entry; merging drops these ids.
QSet<QString>& sentPlaceholderIds();

// The loaded list with the fetched messages merged in, ordered by seq (equal seqs in no set
// order). A fetched copy replaces the loaded one only when it is not older: it does not revive
// a deleted message, its version is not lower, and its edit time is not earlier. Messages whose
// id is in `sent` are dropped.
QList<ChatMessage> mergeMessages(const QList<ChatMessage>& loaded, const QList<ChatMessage>& fetched,
                                 const QSet<QString>& sent);
inline QList<ChatMessage> mergeMessages(const QList<ChatMessage>& loaded, const QList<ChatMessage>& fetched) {
  return mergeMessages(loaded, fetched, sentPlaceholderIds());
}

}  // namespace tarn::chat
