#pragma once
// The rows of the messages hub: SMS threads, team-inbox conversations and chat rooms merged
// into one list, newest activity first, with the filters, the text filter and the sections the
// hub shows, and the texts a room row shows (title, preview, meta). Pure functions over values.
// Threading: any.

#include "app/chat/model/chat_room.h"
#include "app/chat/public/hub_sources.h"
#include "app/core/http/api_failure.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarn::chat::hub {

enum class MessageSource { sms, customer, team };
enum class MessageFilter { all, unread, texts, customers, team, groups, direct };
enum class SourceStatus { ready, loading, hidden, failed };
enum class TeamUnavailable { signedOut, offline, needsUpdate, disabled, failed };

QString memberName(MessageSource s);
QString memberName(MessageFilter f);
QString memberName(SourceStatus s);
// "MessageFilter.groups" and so on.
QString enumText(MessageFilter f);
std::optional<MessageFilter> filterNamed(const QString& name);

struct HubItem {
  MessageSource source = MessageSource::team;
  QString id;
  QDateTime lastActivity;
  qint64 unread = 0;
  std::optional<HubConversation> conversation;  // sms and customer
  std::optional<ChatRoom> room;                 // team
  bool operator==(const HubItem&) const = default;
};

SourceStatus sourceStatus(const HubSourceList& list);
QList<HubItem> mergeHubItems(const HubSourceList& sms, const HubSourceList& inbox, const HubSourceList& rooms);
bool hubFilterMatches(MessageFilter filter, const HubItem& item);
MessageFilter effectiveFilter(MessageFilter chosen, SourceStatus inbox, SourceStatus team);
// roomTitle is asked only for a non-empty query.
QList<HubItem> filterHubItems(const QList<HubItem>& items, MessageFilter filter, const QString& query,
                              const std::function<QString(const ChatRoom&)>& roomTitle);

struct HubSections {
  QList<HubItem> pinned;
  QList<HubItem> archived;
  QList<HubItem> rest;
};
HubSections hubSections(const QList<HubItem>& filtered);

TeamUnavailable teamUnavailable(const core::ApiFailure& failure);
QString teamUnavailableKey(TeamUnavailable reason);

// Texts of a room row. `text(key, args)` looks up a localised text.
using TextLookup = std::function<QString(const QString& key, const QMap<QString, QString>& args)>;
// colleagueName(userId): the directory's name, "" when unknown.
QString roomDisplayTitle(const ChatRoom& room, const std::function<QString(const QString&)>& colleagueName,
                         const TextLookup& text);
// None when the room shows no preview line. `myUserId` names the user in a membership line;
// `decrypted` is this device's text of an encrypted last message, when it has one (the server
// has only ciphertext).
std::optional<QString> hubPreviewText(const std::optional<RoomLastMessage>& last, bool showSender,
                                      const TextLookup& text, const QString& myUserId = {},
                                      const std::optional<QString>& decrypted = std::nullopt);
// A membership change in words: who added, removed, joined or left, the user as "you".
QString memberLineText(const MemberLine& line, const QString& myUserId, const TextLookup& text);
// Who types in a room (names other than the user's, in order): none when nobody does; a direct
// room names nobody.
std::optional<QString> typingLine(bool direct, const QStringList& names, const TextLookup& text);
// The room parts of the meta line (before the day label).
QString roomMetaText(const ChatRoom& room, const TextLookup& text);
// Muted now: muted without an end, or until a time still ahead.
bool roomMutedNow(const ChatRoom& room);

}  // namespace tarn::chat::hub
