#pragma once
// The notices shown over the window while the app is in front: a new chat message in a room
// that is not on screen, a missed incoming call. Events of one key within 30 s merge into one
// notice that counts them. These are the rules; InAppNoticeHostState runs them.

#include "app/call/media/call_info.h"
#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"

#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

namespace tarn::notify {

// A text of a notice: a literal, or a text key with its values (a value may itself be a
// NoticeText's map, looked up in turn).
struct NoticeText {
  QString text;
  QString key;
  QVariantMap args;
  static NoticeText literal(QString t) { return {std::move(t), {}, {}}; }
  static NoticeText ofKey(QString k, QVariantMap a = {}) { return {{}, std::move(k), std::move(a)}; }
  QVariantMap toVariant() const;
  bool operator==(const NoticeText&) const = default;
};

struct InAppNotice {
  QString key;  // "chat:<room id>" or "calls:missed"
  NoticeText title;
  NoticeText body;
  NoticeText avatar;  // the name the avatar's initials and colour come from
  QString roomId;     // chat notices only
  QVariantMap toVariant() const;
};

inline constexpr qint64 kBurstWindowMs = 30'000;

struct NoticeBurst {
  QDateTime last;
  int count = 0;
};

// Counts one more event of `key` at `now`; a burst whose last event is 30 s old or more starts
// again. Returns the new count.
int countChatBurst(QMap<QString, NoticeBurst>& bursts, const QString& key, const QDateTime& now);
// The missed-call count starts again after more than 30 s without one.
int countMissedCall(NoticeBurst& burst, const QDateTime& now);

// The preview line of a message, or none when it gives no notice (deleted, system).
std::optional<NoticeText> inAppMessagePreview(const chat::ChatMessage& message);

// The notice of the `count`th message of a burst in the room.
InAppNotice chatNotice(const chat::ChatRoomDetail& detail, const chat::ChatMessage& message, const QString& eventSender,
                       const NoticeText& preview, int count);

bool isMissedIncoming(const call::CallInfo& call);
InAppNotice missedCallNotice(const call::CallInfo& call, int count);

// Whether the room gives no notices now: archived for the user, or muted (without an end or
// until later than now).
bool roomIsQuiet(const chat::ChatRoom& room, const QDateTime& now);

}  // namespace tarn::notify
