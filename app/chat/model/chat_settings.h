#pragma once
// The server's chat rules and the user's own chat preferences: the company policy, a room's
// message retention (the member's and the administrator's view), the chat archives, the
// personal settings with quiet hours, the writing-style profile and the block list.

#include "app/chat/model/chat_time.h"
#include "app/core/records/record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

using TextList = QList<QString>;

#define TARN_CHAT_POLICY(F)                                                \
  F(std::optional<TextList>, channelCreatorRoles, "channel_creator_roles") \
  F(QString, channelCreators, "channel_creators")                          \
  F(qint64, deleteWindowHours, "delete_window_hours")
struct ChatPolicy {
  TARN_RECORD(ChatPolicy, TARN_CHAT_POLICY)
  TARN_RECORD_JSON(ChatPolicy)
};

#define TARN_MESSAGE_RETENTION(F)                           \
  F(qint64, effectiveDays, "effective_days")                \
  F(qint64, maxDays, "max_days")                            \
  F(bool, mayChange, "may_change")                          \
  F(qint64, minDays, "min_days")                            \
  F(bool, onHold, "on_hold")                                \
  F(std::optional<qint64>, retentionDays, "retention_days") \
  F(QString, source, "source")
struct MessageRetention {
  TARN_RECORD(MessageRetention, TARN_MESSAGE_RETENTION)
  TARN_RECORD_JSON(MessageRetention)
};

#define TARN_ROOM_RETENTION(F)     \
  F(bool, legalHold, "legal_hold") \
  F(std::optional<qint64>, retentionDays, "retention_days")
struct RoomRetention {
  TARN_RECORD(RoomRetention, TARN_ROOM_RETENTION)
  TARN_RECORD_JSON(RoomRetention)
};

#define TARN_CHAT_ARCHIVE(F)                  \
  F(qint64, createdAtUnix, "created_at_unix") \
  F(QString, name, "name")                    \
  F(qint64, size, "size")
struct ChatArchive {
  TARN_RECORD(ChatArchive, TARN_CHAT_ARCHIVE)
  TARN_RECORD_JSON(ChatArchive)
};

#define TARN_QUIET_HOURS(F)      \
  F(QList<qint64>, days, "days") \
  F(bool, enabled, "enabled")    \
  F(QString, end, "end")         \
  F(QString, start, "start")     \
  F(QString, timeZone, "time_zone")
struct QuietHours {
  TARN_RECORD(QuietHours, TARN_QUIET_HOURS)
  TARN_RECORD_JSON(QuietHours)
};

#define TARN_MY_CHAT_SETTINGS(F)                                      \
  F(bool, hideLinkPreviews, "hide_link_previews")                     \
  F(QString, outOfOfficeMessage, "out_of_office_message")             \
  F(std::optional<ChatTime>, outOfOfficeUntil, "out_of_office_until") \
  F(QuietHours, quietHours, "quiet_hours")                            \
  F(bool, quietNow, "quiet_now")                                      \
  F(bool, sendReadReceipts, "send_read_receipts")                     \
  F(qint64, version, "version")
struct MyChatSettings {
  TARN_RECORD(MyChatSettings, TARN_MY_CHAT_SETTINGS)
  TARN_RECORD_JSON(MyChatSettings)
};

#define TARN_STYLE_PROFILE(F)                             \
  F(std::optional<ChatTime>, builtAt, "built_at")         \
  F(std::optional<qint64>, messageCount, "message_count") \
  F(std::optional<QString>, model, "model")               \
  F(bool, optedIn, "opted_in")                            \
  F(QString, profileText, "profile_text")                 \
  F(qint64, version, "version")
struct StyleProfile {
  TARN_RECORD(StyleProfile, TARN_STYLE_PROFILE)
  TARN_RECORD_JSON(StyleProfile)
};

#define TARN_CHAT_BLOCK_LIST(F) F(TextList, userIds, "user_ids")
struct ChatBlockList {
  TARN_RECORD(ChatBlockList, TARN_CHAT_BLOCK_LIST)
  TARN_RECORD_JSON(ChatBlockList)
};

}  // namespace tarn::chat
