#pragma once
// Pieces of neighbouring features that live with the chat model: the greetings and members of
// voicemail mailboxes, the shared-mailbox event kinds, and the call-pull dial string.

#include "app/chat/model/chat_time.h"
#include "app/core/records/record.h"
#include "app/types/enums/chat_people_enums.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

#define TARN_GREETING(F)               \
  F(qint64, durationMs, "duration_ms") \
  F(QString, kind, "kind")             \
  F(qint64, sizeBytes, "size_bytes")   \
  F(ChatTime, updatedAt, "updated_at")
struct Greeting {
  TARN_RECORD(Greeting, TARN_GREETING)
  TARN_RECORD_JSON(Greeting)
};

#define TARN_GREETING_LIST(F) F(QList<Greeting>, items, "items")
struct GreetingList {
  TARN_RECORD(GreetingList, TARN_GREETING_LIST)
  TARN_RECORD_JSON(GreetingList)
};

// Greeting kind to greeting; of two of one kind the later one wins.
QMap<QString, Greeting> greetingsByKind(const QList<Greeting>& greetings);

#define TARN_MAILBOX_MEMBER(F)            \
  F(ChatTime, addedAt, "added_at")        \
  F(QString, displayName, "display_name") \
  F(QString, email, "email")              \
  F(bool, notify, "notify")               \
  F(QString, role, "role")                \
  F(QString, userId, "user_id")
struct MailboxMember {
  TARN_RECORD(MailboxMember, TARN_MAILBOX_MEMBER)
  TARN_RECORD_JSON(MailboxMember)
};

using SharedVoicemailEventKind = types::SharedChangeKind;
// The kind whose name is exactly `text` (case-sensitive), or none.
std::optional<SharedVoicemailEventKind> sharedEventKindOf(const QString& text);

// The dial string that pulls an active call to this device: prefix and pull code joined when
// both are set after trimming, else "*85" (also when the dial codes could not be read).
QString callPullCode(const std::optional<QString>& prefix, const std::optional<QString>& pull);

}  // namespace tarn::chat
