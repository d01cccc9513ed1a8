/*
 * Gives the chat REST calls their typed JSON shapes: replies to read and request bodies to send,
 * for single messages, polls, reminders, searches, forwards and calls. Every struct here is built
 * the same way: a field-list macro names each member's C++ type, its name and its JSON key once,
 * and the two record macros take the struct from that list. Element types stand before the pages
 * and lists that hold them, and that order has to stay. The types hold data only; the calls in the
 * services fill the bodies and unpack the replies, often handing back just the one field inside.
 */
#pragma once
// Replies and bodies of the chat actions on one message (reactions, stars, pins, receipts) and
// on one room of the list (list flags, notifications, clearing). Bodies carry every key; a key
// that is not being set goes as null.

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_time.h"
#include "app/chat/model/collab_records.h"
#include "app/core/records/record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

// F takes three arguments, so a type with a comma outside parentheses, such as QMap<QString,
// bool>, would be split into two and needs an alias first. In the longer lists each line but the
// last ends with a backslash; a // comment put on such a line would swallow the rest of the list,
// so notes belong above the #define.
#define TARN_REACTIONS_REPLY(F) F(QList<ChatReaction>, items, "items")
struct ReactionsReply {
  TARN_RECORD(ReactionsReply, TARN_REACTIONS_REPLY)
  TARN_RECORD_JSON(ReactionsReply)
};

#define TARN_REACTOR(F)                   \
  F(QString, displayName, "display_name") \
  F(QString, userId, "user_id")
struct Reactor {
  TARN_RECORD(Reactor, TARN_REACTOR)
  TARN_RECORD_JSON(Reactor)
};

// The emoji stands once for the whole page, not on each reactor.
#define TARN_REACTORS_PAGE(F)       \
  F(QString, emoji, "emoji")        \
  F(QList<Reactor>, items, "items") \
  F(std::optional<QString>, nextCursor, "next_cursor")
struct ReactorsPage {
  TARN_RECORD(ReactorsPage, TARN_REACTORS_PAGE)
  TARN_RECORD_JSON(ReactorsPage)
};

#define TARN_STAR_STATE(F)    \
  F(bool, starred, "starred") \
  F(qint64, version, "version")
struct StarState {
  TARN_RECORD(StarState, TARN_STAR_STATE)
  TARN_RECORD_JSON(StarState)
};

// What setMemberRole and setRoomType return, where the other room changes give a ChatRoomDetail.
#define TARN_CHAT_ROOM_SUMMARY(F)                                 \
  F(std::optional<QString>, createdBy, "created_by")              \
  F(qint64, memberCount, "member_count")                          \
  F(QString, name, "name")                                        \
  F(std::optional<QString>, pinnedMessageId, "pinned_message_id") \
  F(QString, roomId, "room_id")                                   \
  F(QString, roomType, "room_type")                               \
  F(qint64, version, "version")
struct ChatRoomSummary {
  TARN_RECORD(ChatRoomSummary, TARN_CHAT_ROOM_SUMMARY)
  TARN_RECORD_JSON(ChatRoomSummary)
};

// The optional flags have three states: true, false and not given. Testing one as a condition asks
// only whether it was given: with delivered = false, "if (receipt.delivered)" is still taken, so
// compare with value_or(false) or dereference it.
#define TARN_READ_RECEIPT(F)                              \
  F(std::optional<bool>, delivered, "delivered")          \
  F(std::optional<ChatTime>, deliveredAt, "delivered_at") \
  F(std::optional<qint64>, deliveredSeq, "delivered_seq") \
  F(QString, displayName, "display_name")                 \
  F(std::optional<bool>, hidden, "hidden")                \
  F(qint64, lastReadSeq, "last_read_seq")                 \
  F(bool, read, "read")                                   \
  F(std::optional<ChatTime>, readAt, "read_at")           \
  F(QString, userId, "user_id")
struct ReadReceipt {
  TARN_RECORD(ReadReceipt, TARN_READ_RECEIPT)
  TARN_RECORD_JSON(ReadReceipt)
};

#define TARN_RECEIPT_LIST(F) F(QList<ReadReceipt>, items, "items")
struct ReceiptList {
  TARN_RECORD(ReceiptList, TARN_RECEIPT_LIST)
  TARN_RECORD_JSON(ReceiptList)
};

// Fill this by member name. The list has archived first, while setRoomListFlags takes pinned
// first, and as both have the same type the compiler won't notice a swap. Pinning a room alone
// sends "archived": null and "pinned": true; unpinning sends false, not null.
#define TARN_ROOM_LIST_FLAGS(F)                \
  F(std::optional<bool>, archived, "archived") \
  F(std::optional<bool>, pinned, "pinned")
struct RoomListFlags {
  TARN_RECORD(RoomListFlags, TARN_ROOM_LIST_FLAGS)
  TARN_RECORD_JSON(RoomListFlags)
};

// muted is the one field that can't be left out, so a call that only means to change
// mentionsNotify states the mute as well, and must pass the value the room should keep.
#define TARN_ROOM_NOTIFY_PREFS(F)                           \
  F(std::optional<QString>, duration, "duration")           \
  F(std::optional<bool>, mentionsNotify, "mentions_notify") \
  F(bool, muted, "muted")                                   \
  F(std::optional<ChatTime>, until, "until")
struct RoomNotifyPrefs {
  TARN_RECORD(RoomNotifyPrefs, TARN_ROOM_NOTIFY_PREFS)
  TARN_RECORD_JSON(RoomNotifyPrefs)
};

#define TARN_CLEAR_CHAT_REQUEST(F) F(bool, deleteChat, "delete_chat")
struct ClearChatRequest {
  TARN_RECORD(ClearChatRequest, TARN_CLEAR_CHAT_REQUEST)
  TARN_RECORD_JSON(ClearChatRequest)
};

#define TARN_CLEAR_MARK(F) F(qint64, clearedSeq, "cleared_seq")
struct ClearMark {
  TARN_RECORD(ClearMark, TARN_CLEAR_MARK)
  TARN_RECORD_JSON(ClearMark)
};

#define TARN_POLL_CREATE_REQUEST(F)                 \
  F(bool, anonymous, "anonymous")                   \
  F(QString, clientId, "client_id")                 \
  F(std::optional<ChatTime>, closesAt, "closes_at") \
  F(bool, multiple, "multiple")                     \
  F(QList<QString>, options, "options")             \
  F(QString, question, "question")
struct PollCreateRequest {
  TARN_RECORD(PollCreateRequest, TARN_POLL_CREATE_REQUEST)
  TARN_RECORD_JSON(PollCreateRequest)
};

// A vote names its options by whole numbers, while PollCreateRequest gives them as texts, so the
// two lists can't be exchanged.
#define TARN_POLL_VOTE_REQUEST(F) F(QList<qint64>, options, "options")
struct PollVoteRequest {
  TARN_RECORD(PollVoteRequest, TARN_POLL_VOTE_REQUEST)
  TARN_RECORD_JSON(PollVoteRequest)
};

#define TARN_TASK_CREATE_REQUEST(F)                          \
  F(std::optional<QString>, contactNumber, "contact_number") \
  F(QString, provider, "provider")                           \
  F(std::optional<QString>, title, "title")
struct TaskCreateRequest {
  TARN_RECORD(TaskCreateRequest, TARN_TASK_CREATE_REQUEST)
  TARN_RECORD_JSON(TaskCreateRequest)
};

// The time is either a moment (at) or a distance from now (inMinutes); the one not used goes as
// null. Half an hour ahead is "at": null with "in_minutes": 30.
#define TARN_REMINDER_REQUEST(F)       \
  F(std::optional<ChatTime>, at, "at") \
  F(std::optional<qint64>, inMinutes, "in_minutes")
struct ReminderRequest {
  TARN_RECORD(ReminderRequest, TARN_REMINDER_REQUEST)
  TARN_RECORD_JSON(ReminderRequest)
};

#define TARN_SEARCH_HIGHLIGHT(F) \
  F(qint64, start, "start")      \
  F(qint64, end, "end")
struct SearchHighlight {
  TARN_RECORD(SearchHighlight, TARN_SEARCH_HIGHLIGHT)
  TARN_RECORD_JSON(SearchHighlight)
};

// Holds the whole message by value, so chat_message.h has to be included here; a forward
// declaration would not do.
#define TARN_CHAT_SEARCH_HIT(F)                       \
  F(QList<SearchHighlight>, highlights, "highlights") \
  F(ChatMessage, message, "message")                  \
  F(QString, roomKind, "room_kind")                   \
  F(QString, roomName, "room_name")
struct ChatSearchHit {
  TARN_RECORD(ChatSearchHit, TARN_CHAT_SEARCH_HIT)
  TARN_RECORD_JSON(ChatSearchHit)
};

#define TARN_CHAT_SEARCH_PAGE(F)          \
  F(QList<ChatSearchHit>, items, "items") \
  F(std::optional<QString>, nextCursor, "next_cursor")
struct ChatSearchPage {
  TARN_RECORD(ChatSearchPage, TARN_CHAT_SEARCH_PAGE)
  TARN_RECORD_JSON(ChatSearchPage)
};

// A change of a room's name and settings; a null key leaves that field as it is.
#define TARN_ROOM_PATCH(F)                              \
  F(std::optional<QString>, category, "category")       \
  F(std::optional<QString>, description, "description") \
  F(std::optional<bool>, joinRequests, "join_requests") \
  F(std::optional<QString>, name, "name")               \
  F(std::optional<QString>, visibility, "visibility")
// As null means unchanged, a field can't be emptied by sending null. A rename to "Ops" sends
// "name": "Ops" and null for the four other keys.
struct RoomPatch {
  TARN_RECORD(RoomPatch, TARN_ROOM_PATCH)
  TARN_RECORD_JSON(RoomPatch)
};

// Here null is a value of its own, the company's default, unlike in RoomPatch, where it leaves the
// field alone.
#define TARN_MENTION_POLICY(F) F(std::optional<QString>, policy, "policy")
struct MentionPolicy {
  TARN_RECORD(MentionPolicy, TARN_MENTION_POLICY)
  TARN_RECORD_JSON(MentionPolicy)
};

// One request can carry several messages to several rooms and people at once; a kind of target
// that isn't used is an empty list, not null.
#define TARN_FORWARD_REQUEST(F)                \
  F(QList<QString>, messageIds, "message_ids") \
  F(QString, roomId, "room_id")                \
  F(QList<QString>, toRoomIds, "to_room_ids")  \
  F(QList<QString>, toUserIds, "to_user_ids")
struct ForwardRequest {
  TARN_RECORD(ForwardRequest, TARN_FORWARD_REQUEST)
  TARN_RECORD_JSON(ForwardRequest)
};

// Both ids are optional, so check which one is there before matching a result to its target.
#define TARN_FORWARD_RESULT(F)                 \
  F(std::optional<QString>, code, "code")      \
  F(QList<ChatMessage>, messages, "messages")  \
  F(std::optional<QString>, roomId, "room_id") \
  F(std::optional<QString>, userId, "user_id")
struct ForwardResult {
  TARN_RECORD(ForwardResult, TARN_FORWARD_RESULT)
  TARN_RECORD_JSON(ForwardResult)
};

#define TARN_FORWARD_REPLY(F) F(QList<ForwardResult>, items, "items")
struct ForwardReply {
  TARN_RECORD(ForwardReply, TARN_FORWARD_REPLY)
  TARN_RECORD_JSON(ForwardReply)
};

#define TARN_MENTION_CANDIDATE(F)                                     \
  F(QString, displayName, "display_name")                             \
  F(std::optional<ChatTime>, outOfOfficeUntil, "out_of_office_until") \
  F(QString, userId, "user_id")
struct MentionCandidate {
  TARN_RECORD(MentionCandidate, TARN_MENTION_CANDIDATE)
  TARN_RECORD_JSON(MentionCandidate)
};

#define TARN_MENTION_CANDIDATES(F)   \
  F(bool, allAllowed, "all_allowed") \
  F(QList<MentionCandidate>, members, "members")
struct MentionCandidates {
  TARN_RECORD(MentionCandidates, TARN_MENTION_CANDIDATES)
  TARN_RECORD_JSON(MentionCandidates)
};

// A member may be listed without an extension, so check it before dialling; a ConferenceTarget has
// one as a plain string.
#define TARN_CALL_TARGET(F)                         \
  F(QString, displayName, "display_name")           \
  F(std::optional<QString>, extension, "extension") \
  F(QString, userId, "user_id")
struct CallTarget {
  TARN_RECORD(CallTarget, TARN_CALL_TARGET)
  TARN_RECORD_JSON(CallTarget)
};

#define TARN_CONFERENCE_TARGET(F)    \
  F(QString, extension, "extension") \
  F(QString, name, "name")
struct ConferenceTarget {
  TARN_RECORD(ConferenceTarget, TARN_CONFERENCE_TARGET)
  TARN_RECORD_JSON(ConferenceTarget)
};

// conference is optional as a whole, and std::optional needs the complete type, so
// ConferenceTarget must be defined above.
#define TARN_CALL_TARGETS(F)                                   \
  F(std::optional<ConferenceTarget>, conference, "conference") \
  F(QList<CallTarget>, members, "members")
struct CallTargets {
  TARN_RECORD(CallTargets, TARN_CALL_TARGETS)
  TARN_RECORD_JSON(CallTargets)
};

}  // namespace tarn::chat
