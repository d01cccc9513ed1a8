#pragma once
// Push-to-talk records: the server's JSON records of /api/v1/me/ptt/ (strict readers), the
// application's values in PttState, the audio socket's address and messages, and the route of
// a channel.
//
// Channel ids come from the server, routes, links and events: they go into REST and socket paths
// only as one percent-encoded segment (ApiPath::id, encodePathSegment), and an empty id is no
// channel at all. The socket carries the ticket or the access token, so its address is wss, or
// ws only to this computer; anything else gives no address.

#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>
#include <variant>

namespace tarn::ptt {

#define TARN_PTT_FLOOR(F)                       \
  F(QString, displayName, "display_name")       \
  F(QString, expiresAt, "expires_at")           \
  F(QString, grantedAt, "granted_at")           \
  F(bool, priority, "priority")                 \
  F(QString, transmissionId, "transmission_id") \
  F(QString, userId, "user_id")

struct PttFloor {
  TARN_RECORD(PttFloor, TARN_PTT_FLOOR)
  TARN_RECORD_JSON(PttFloor)
};

#define TARN_PTT_CHANNEL_RECORD(F)                              \
  F(bool, canPreempt, "can_preempt")                            \
  F(bool, canTalk, "can_talk")                                  \
  F(QString, description, "description")                        \
  F(bool, enabled, "enabled")                                   \
  F(std::optional<qint64>, favourite, "favourite")              \
  F(std::optional<PttFloor>, floor, "floor")                    \
  F(QString, id, "id")                                          \
  F(bool, isDefault, "is_default")                              \
  F(qint64, joinedCount, "joined_count")                        \
  F(QString, kind, "kind")                                      \
  F(qint64, maxTalkSecs, "max_talk_secs")                       \
  F(qint64, memberCount, "member_count")                        \
  F(std::optional<QList<QString>>, memberNames, "member_names") \
  F(QString, name, "name")                                      \
  F(bool, recorded, "recorded")                                 \
  F(QString, role, "role")

struct PttChannelRecord {
  TARN_RECORD(PttChannelRecord, TARN_PTT_CHANNEL_RECORD)
  TARN_RECORD_JSON(PttChannelRecord)
};

#define TARN_PTT_HISTORY_RECORD(F)                            \
  F(QString, channelId, "channel_id")                         \
  F(QString, displayName, "display_name")                     \
  F(qint64, durationMs, "duration_ms")                        \
  F(QString, endReason, "end_reason")                         \
  F(QString, endedAt, "ended_at")                             \
  F(qint64, frames, "frames")                                 \
  F(bool, hasRecording, "has_recording")                      \
  F(QString, id, "id")                                        \
  F(bool, priority, "priority")                               \
  F(std::optional<qint64>, recordingBytes, "recording_bytes") \
  F(QString, startedAt, "started_at")                         \
  F(std::optional<QString>, userId, "user_id")

struct PttHistoryRecord {
  TARN_RECORD(PttHistoryRecord, TARN_PTT_HISTORY_RECORD)
  TARN_RECORD_JSON(PttHistoryRecord)
};

#define TARN_PTT_MEMBER_RECORD(F)          \
  F(QString, displayName, "display_name")  \
  F(bool, explicitMember, "explicit")      \
  F(bool, fromSource, "from_source")       \
  F(std::optional<bool>, online, "online") \
  F(QString, role, "role")                 \
  F(QString, userId, "user_id")

struct PttMemberRecord {
  TARN_RECORD(PttMemberRecord, TARN_PTT_MEMBER_RECORD)
  TARN_RECORD_JSON(PttMemberRecord)
};

#define TARN_PTT_CHANNEL_SETTINGS(F)                \
  F(bool, customized, "customized")                 \
  F(bool, notifyTalk, "notify_talk")                \
  F(bool, notifyTalkDefault, "notify_talk_default") \
  F(qint64, version, "version")

struct PttChannelSettings {
  TARN_RECORD(PttChannelSettings, TARN_PTT_CHANNEL_SETTINGS)
  TARN_RECORD_JSON(PttChannelSettings)
};

#define TARN_PTT_FAVOURITES(F)                 \
  F(QList<QString>, channelIds, "channel_ids") \
  F(QString, etag, "etag")

struct PttFavourites {
  TARN_RECORD(PttFavourites, TARN_PTT_FAVOURITES)
  TARN_RECORD_JSON(PttFavourites)
};

// ---- the application's values ----

struct PttTransmission {
  QString transmissionId;
  std::optional<QString> userId;
  QString displayName;
  bool priority = false;
  bool operator==(const PttTransmission&) const = default;
};

struct PttChannelInfo {
  QString id;
  QString name;
  QString description;
  QString role;
  bool canTalk = false;
  bool canPreempt = false;
  int memberCount = 0;
  int joinedCount = 0;
  int maxTalkSecs = 0;
  bool enabled = false;
  bool recorded = false;
  bool isDefault = false;
  std::optional<PttTransmission> onAir;
  QString kind;
  std::optional<int> favourite;
  QStringList memberNames;
  bool operator==(const PttChannelInfo&) const = default;

  static PttChannelInfo of(const PttChannelRecord& r);
};

struct PttMember {
  QString userId;
  QString displayName;
  QString role;
  bool online = false;
  bool operator==(const PttMember&) const = default;
  static PttMember of(const PttMemberRecord& r);
};

struct PttHistoryItem {
  QString id;
  QString displayName;
  bool priority = false;
  QDateTime startedAt;  // local time; the start of the epoch when the server's text is unreadable
  qint64 durationMs = 0;
  QString endReason;
  bool operator==(const PttHistoryItem&) const = default;
  static PttHistoryItem of(const PttHistoryRecord& r);
};

struct PttNotifySettings {
  bool notifyTalk = false;
  bool notifyTalkDefault = false;
  qint64 version = 0;
  bool operator==(const PttNotifySettings&) const = default;
};

// The socket's credentials: at most one of ticket and access token. Prints "<redacted>" for both.
struct PttCredentials {
  QString serverUrl;
  std::optional<types::SecretText> ticket;
  std::optional<types::SecretText> accessToken;
  QString toString() const;
};

// The audio socket of a channel: wss for https, ws for http only when the host is loopback (the
// query or first frame carries a credential); none for an empty id or any other server URL.
std::optional<QUrl> pttAudioUrl(const QString& serverUrl, const QString& channelId,
                                const std::optional<QString>& deviceKey = std::nullopt,
                                const std::optional<QString>& ticket = std::nullopt);

// "/ptt/" followed by the id as one encoded segment; none for an empty id.
std::optional<QString> pttChannelRoute(const QString& channelId);

// The favourite channels, by their position (1 first).
QList<PttChannelInfo> pttFavouritesByPosition(const QList<PttChannelInfo>& channels);
// The ordered ids of the favourites shown.
QStringList pttFavouriteIds(const QList<PttChannelInfo>& channels);
// A copy where the channels of `order` are favourites 1, 2, ... and the others none; the list
// order is kept.
QList<PttChannelInfo> pttApplyFavouriteOrder(QList<PttChannelInfo> channels, const QStringList& order);

// ---- audio socket messages from the server ----

namespace msg {
struct Ready {
  std::optional<QString> userId;
  bool canTalk = false;
  bool canPreempt = false;
  bool recorded = false;
};
struct Granted {
  qint64 expiresAtMs = 0;
  QString transmissionId;
};
struct Held {
  qint64 expiresAtMs = 0;
  QString transmissionId;
};
struct Busy {
  std::optional<QString> userId;
  bool ownDevice = false;
};
struct Start {
  QString transmissionId;
  std::optional<QString> userId;
  QString displayName;
  bool priority = false;
  bool ownDevice = false;
};
struct Stop {
  QString transmissionId;
};
struct Ended {
  QString reason;
};
struct Pong {};
struct Error {
  QString code;
};
struct Audio {
  QByteArray packet;
};
}  // namespace msg

using PttAudioMessage = std::variant<msg::Ready, msg::Granted, msg::Held, msg::Busy, msg::Start, msg::Stop, msg::Ended,
                                     msg::Pong, msg::Error, msg::Audio>;

// One frame as a message; none for what is dropped (binary of 4 bytes or fewer, text that is not
// a JSON object, an unknown or missing "op"). `why` names the reason for the log.
std::optional<PttAudioMessage> decodeTextFrame(const QString& text, QString* why = nullptr);
std::optional<PttAudioMessage> decodeBinaryFrame(const QByteArray& frame, QString* why = nullptr);

// Client frames, keys in their fixed order.
QString pttAuthFrame(const QString& token);
QString pttOpFrame(const char* op);  // {"op":"ping"}, {"op":"talk"}, {"op":"release"}

}  // namespace tarn::ptt
