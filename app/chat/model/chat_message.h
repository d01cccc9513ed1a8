#pragma once
// ChatMessage, the one record of a chat message, and every record it carries. Fields are
// declared in the alphabetical order of their JSON keys. Readers are strict (a wrong kind fails
// under any key, one bad list entry fails the list and the message); unknown keys are ignored.
// Writers put every key, absent values as null, so a message round-trips through its JSON form
// without loss: a change to a message is made on that form and read back (withOverlay).

#include "app/chat/model/chat_time.h"
#include "app/core/records/record.h"
#include "app/core/records/shared_field.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

// A message's larger parts, which most messages lack, are held shared between its copies.
using core::records::Shared;

#define TARN_CHAT_USER_REF(F) \
  F(QString, name, "name")    \
  F(QString, userId, "user_id")
struct ChatUserRef {
  TARN_RECORD(ChatUserRef, TARN_CHAT_USER_REF)
  TARN_RECORD_JSON(ChatUserRef)
};

// A line about a change of membership: who did what to whom.
#define TARN_MEMBER_LINE(F)      \
  F(ChatUserRef, actor, "actor") \
  F(QString, event, "event")     \
  F(QList<ChatUserRef>, targets, "targets")
struct MemberLine {
  TARN_RECORD(MemberLine, TARN_MEMBER_LINE)
  TARN_RECORD_JSON(MemberLine)
};

#define TARN_CHAT_ATTACHMENT(F)                                    \
  F(QString, contentType, "content_type")                          \
  F(std::optional<qint64>, durationMs, "duration_ms")              \
  F(QString, fileName, "file_name")                                \
  F(std::optional<bool>, hasThumbnail, "has_thumbnail")            \
  F(std::optional<qint64>, height, "height")                       \
  F(QString, id, "id")                                             \
  F(std::optional<QString>, mediaKind, "media_kind")               \
  F(qint64, sizeBytes, "size_bytes")                               \
  F(std::optional<QString>, transcript, "transcript")              \
  F(std::optional<QString>, transcriptStatus, "transcript_status") \
  F(std::optional<QList<qint64>>, waveform, "waveform")            \
  F(std::optional<qint64>, width, "width")
struct ChatAttachment {
  TARN_RECORD(ChatAttachment, TARN_CHAT_ATTACHMENT)
  TARN_RECORD_JSON(ChatAttachment)
};

#define TARN_PTT_CLIP_INFO(F)             \
  F(QString, channelId, "channel_id")     \
  F(QString, channelName, "channel_name") \
  F(ChatTime, spokenAt, "spoken_at")
struct PttClipInfo {
  TARN_RECORD(PttClipInfo, TARN_PTT_CLIP_INFO)
  TARN_RECORD_JSON(PttClipInfo)
};

#define TARN_CHAT_THREAD_STATE(F)         \
  F(bool, following, "following")         \
  F(qint64, lastReadSeq, "last_read_seq") \
  F(qint64, unread, "unread")             \
  F(qint64, version, "version")
struct ChatThreadState {
  TARN_RECORD(ChatThreadState, TARN_CHAT_THREAD_STATE)
  TARN_RECORD_JSON(ChatThreadState)
};

#define TARN_FORWARDED_FROM(F) \
  F(QString, name, "name")     \
  F(std::optional<QString>, userId, "user_id")
struct ForwardedFrom {
  TARN_RECORD(ForwardedFrom, TARN_FORWARDED_FROM)
  TARN_RECORD_JSON(ForwardedFrom)
};

// A GIF or a sticker.
#define TARN_CHAT_GIF(F)                           \
  F(qint64, height, "height")                      \
  F(QString, id, "id")                             \
  F(QString, provider, "provider")                 \
  F(std::optional<bool>, sticker, "sticker")       \
  F(std::optional<QString>, stillUrl, "still_url") \
  F(std::optional<QString>, title, "title")        \
  F(QString, url, "url")                           \
  F(qint64, width, "width")
struct ChatGif {
  TARN_RECORD(ChatGif, TARN_CHAT_GIF)
  TARN_RECORD_JSON(ChatGif)
};

#define TARN_CHAT_BOT_SENDER(F)                      \
  F(std::optional<QString>, avatarUrl, "avatar_url") \
  F(QString, name, "name")                           \
  F(std::optional<QString>, webhookId, "webhook_id")
struct ChatBotSender {
  TARN_RECORD(ChatBotSender, TARN_CHAT_BOT_SENDER)
  TARN_RECORD_JSON(ChatBotSender)
};

#define TARN_LINK_PREVIEW(F)             \
  F(QString, description, "description") \
  F(bool, hasImage, "has_image")         \
  F(QString, id, "id")                   \
  F(QString, siteName, "site_name")      \
  F(QString, title, "title")             \
  F(QString, url, "url")
struct LinkPreview {
  TARN_RECORD(LinkPreview, TARN_LINK_PREVIEW)
  TARN_RECORD_JSON(LinkPreview)
};

#define TARN_CHAT_LOCATION(F)                       \
  F(std::optional<double>, accuracyM, "accuracy_m") \
  F(std::optional<QString>, label, "label")         \
  F(double, lat, "lat")                             \
  F(double, lon, "lon")
struct ChatLocation {
  TARN_RECORD(ChatLocation, TARN_CHAT_LOCATION)
  TARN_RECORD_JSON(ChatLocation)
};

#define TARN_LIVE_LOCATION_SHARE(F)                 \
  F(std::optional<double>, accuracyM, "accuracy_m") \
  F(std::optional<ChatTime>, endedAt, "ended_at")   \
  F(ChatTime, expiresAt, "expires_at")              \
  F(std::optional<double>, heading, "heading")      \
  F(std::optional<double>, lat, "lat")              \
  F(std::optional<double>, lon, "lon")              \
  F(QString, messageId, "message_id")               \
  F(std::optional<ChatTime>, pointAt, "point_at")   \
  F(QString, roomId, "room_id")                     \
  F(QString, sessionId, "session_id")               \
  F(std::optional<double>, speed, "speed")          \
  F(ChatTime, startedAt, "started_at")              \
  F(QString, state, "state")                        \
  F(QString, userId, "user_id")
struct LiveLocationShare {
  TARN_RECORD(LiveLocationShare, TARN_LIVE_LOCATION_SHARE)
  TARN_RECORD_JSON(LiveLocationShare)
  bool isActive() const { return state == u"active"; }
};

#define TARN_CHAT_TASK(F)                            \
  F(ChatTime, createdAt, "created_at")               \
  F(std::optional<QString>, createdBy, "created_by") \
  F(QString, externalRef, "external_ref")            \
  F(QString, id, "id")                               \
  F(QString, provider, "provider")                   \
  F(QString, title, "title")                         \
  F(std::optional<QString>, url, "url")
struct ChatTask {
  TARN_RECORD(ChatTask, TARN_CHAT_TASK)
  TARN_RECORD_JSON(ChatTask)
};

#define TARN_OUT_OF_OFFICE_NOTICE(F) \
  F(QString, message, "message")     \
  F(ChatTime, until, "until")        \
  F(QString, userId, "user_id")
struct OutOfOfficeNotice {
  TARN_RECORD(OutOfOfficeNotice, TARN_OUT_OF_OFFICE_NOTICE)
  TARN_RECORD_JSON(OutOfOfficeNotice)
};

#define TARN_CHAT_REACTION(F) \
  F(qint64, count, "count")   \
  F(QString, emoji, "emoji")  \
  F(bool, mine, "mine")
struct ChatReaction {
  TARN_RECORD(ChatReaction, TARN_CHAT_REACTION)
  TARN_RECORD_JSON(ChatReaction)
};

#define TARN_CHAT_CALL(F)                            \
  F(bool, conference, "conference")                  \
  F(QString, dial, "dial")                           \
  F(std::optional<ChatTime>, endedAt, "ended_at")    \
  F(QString, id, "id")                               \
  F(std::optional<QString>, messageId, "message_id") \
  F(QList<QString>, participants, "participants")    \
  F(QString, roomId, "room_id")                      \
  F(ChatTime, startedAt, "started_at")               \
  F(std::optional<QString>, startedBy, "started_by") \
  F(bool, video, "video")
struct ChatCall {
  TARN_RECORD(ChatCall, TARN_CHAT_CALL)
  TARN_RECORD_JSON(ChatCall)
};

#define TARN_CHAT_CARD_BUTTON(F) \
  F(QString, label, "label")     \
  F(QString, style, "style")     \
  F(QString, url, "url")
struct ChatCardButton {
  TARN_RECORD(ChatCardButton, TARN_CHAT_CARD_BUTTON)
  TARN_RECORD_JSON(ChatCardButton)
};

#define TARN_CHAT_CARD_FIELD(F) \
  F(bool, isInline, "inline")   \
  F(QString, label, "label")    \
  F(QString, value, "value")
struct ChatCardField {
  TARN_RECORD(ChatCardField, TARN_CHAT_CARD_FIELD)
  TARN_RECORD_JSON(ChatCardField)
};

#define TARN_CHAT_CARD_FILE(F)              \
  F(QString, attachmentId, "attachment_id") \
  F(QString, contentType, "content_type")   \
  F(QString, fileName, "file_name")         \
  F(qint64, sizeBytes, "size_bytes")
struct ChatCardFile {
  TARN_RECORD(ChatCardFile, TARN_CHAT_CARD_FILE)
  TARN_RECORD_JSON(ChatCardFile)
};

#define TARN_CHAT_CARD_IMAGE(F)             \
  F(QString, alt, "alt")                    \
  F(QString, attachmentId, "attachment_id") \
  F(QString, contentType, "content_type")   \
  F(qint64, sizeBytes, "size_bytes")
struct ChatCardImage {
  TARN_RECORD(ChatCardImage, TARN_CHAT_CARD_IMAGE)
  TARN_RECORD_JSON(ChatCardImage)
};

#define TARN_CHAT_CARD_FOOTER(F)          \
  F(std::optional<QString>, text, "text") \
  F(std::optional<ChatTime>, timestamp, "timestamp")
struct ChatCardFooter {
  TARN_RECORD(ChatCardFooter, TARN_CHAT_CARD_FOOTER)
  TARN_RECORD_JSON(ChatCardFooter)
};

#define TARN_CHAT_CARD_CONTACT(F)                   \
  F(std::optional<QString>, email, "email")         \
  F(std::optional<QString>, extension, "extension") \
  F(QString, name, "name")                          \
  F(std::optional<QString>, phone, "phone")         \
  F(std::optional<QString>, userId, "user_id")
struct ChatCardContact {
  TARN_RECORD(ChatCardContact, TARN_CHAT_CARD_CONTACT)
  TARN_RECORD_JSON(ChatCardContact)
};

#define TARN_CHAT_CARD(F)                               \
  F(QList<ChatCardButton>, buttons, "buttons")          \
  F(std::optional<QString>, color, "color")             \
  F(std::optional<ChatCardContact>, contact, "contact") \
  F(QList<ChatCardField>, fields, "fields")             \
  F(QList<ChatCardFile>, files, "files")                \
  F(std::optional<ChatCardFooter>, footer, "footer")    \
  F(QList<ChatCardImage>, images, "images")             \
  F(std::optional<QString>, text, "text")               \
  F(std::optional<QString>, title, "title")             \
  F(std::optional<QString>, titleUrl, "title_url")      \
  F(qint64, version, "version")
struct ChatCard {
  TARN_RECORD(ChatCard, TARN_CHAT_CARD)
  TARN_RECORD_JSON(ChatCard)
};

#define TARN_CHAT_POLL_OPTION(F)      \
  F(qint64, index, "index")           \
  F(QString, text, "text")            \
  F(QList<QString>, voters, "voters") \
  F(qint64, votes, "votes")
struct ChatPollOption {
  TARN_RECORD(ChatPollOption, TARN_CHAT_POLL_OPTION)
  TARN_RECORD_JSON(ChatPollOption)
};

#define TARN_CHAT_POLL(F)                            \
  F(bool, anonymous, "anonymous")                    \
  F(bool, closed, "closed")                          \
  F(std::optional<ChatTime>, closesAt, "closes_at")  \
  F(std::optional<QString>, createdBy, "created_by") \
  F(QString, id, "id")                               \
  F(bool, multiple, "multiple")                      \
  F(QList<qint64>, myVotes, "my_votes")              \
  F(qint64, myVotesVersion, "my_votes_version")      \
  F(QList<ChatPollOption>, options, "options")       \
  F(QString, question, "question")                   \
  F(qint64, voters, "voters")
struct ChatPoll {
  TARN_RECORD(ChatPoll, TARN_CHAT_POLL)
  TARN_RECORD_JSON(ChatPoll)
};

#define TARN_CHAT_MESSAGE(F)                                               \
  F(std::optional<bool>, alsoInChat, "also_in_chat")                       \
  F(Shared<ChatAttachment>, attachment, "attachment")                      \
  F(QString, body, "body")                                                 \
  F(Shared<ChatBotSender>, bot, "bot")                                     \
  F(Shared<ChatCall>, call, "call")                                        \
  F(Shared<ChatCard>, card, "card")                                        \
  F(ChatTime, createdAt, "created_at")                                     \
  F(std::optional<ChatTime>, deletedAt, "deleted_at")                      \
  F(std::optional<bool>, deletedByModerator, "deleted_by_moderator")       \
  F(std::optional<ChatTime>, editedAt, "edited_at")                        \
  F(std::optional<bool>, encrypted, "encrypted")                           \
  F(std::optional<bool>, forwarded, "forwarded")                           \
  F(Shared<ForwardedFrom>, forwardedFrom, "forwarded_from")                \
  F(Shared<ChatGif>, gif, "gif")                                           \
  F(QString, id, "id")                                                     \
  F(Shared<LinkPreview>, linkPreview, "link_preview")                      \
  F(Shared<LiveLocationShare>, liveLocation, "live_location")              \
  F(Shared<ChatLocation>, location, "location")                            \
  F(Shared<MemberLine>, memberLine, "member_line")                         \
  F(std::optional<QString>, mentionScope, "mention_scope")                 \
  F(QList<QString>, mentions, "mentions")                                  \
  F(std::optional<QList<OutOfOfficeNotice>>, outOfOffice, "out_of_office") \
  F(std::optional<QString>, parentId, "parent_id")                         \
  F(Shared<ChatPoll>, poll, "poll")                                        \
  F(Shared<PttClipInfo>, ptt, "ptt")                                       \
  F(QList<ChatReaction>, reactions, "reactions")                           \
  F(qint64, replyCount, "reply_count")                                     \
  F(QString, roomId, "room_id")                                            \
  F(std::optional<QString>, senderUserId, "sender_user_id")                \
  F(qint64, seq, "seq")                                                    \
  F(std::optional<bool>, starred, "starred")                               \
  F(std::optional<QString>, systemKind, "system_kind")                     \
  F(std::optional<QList<ChatTask>>, tasks, "tasks")                        \
  F(std::optional<ChatThreadState>, thread, "thread")                      \
  F(std::optional<bool>, urgent, "urgent")                                 \
  F(qint64, version, "version")                                            \
  F(std::optional<ChatTime>, writtenAt, "written_at")

struct ChatMessage {
  TARN_RECORD(ChatMessage, TARN_CHAT_MESSAGE)
  TARN_RECORD_JSON(ChatMessage)

  bool isDeleted() const { return deletedAt.has_value(); }
  // The message with `overlay`'s keys put over its JSON form, read back strictly.
  ChatMessage withOverlay(const QJsonObject& overlay) const;
};

}  // namespace tarn::chat
