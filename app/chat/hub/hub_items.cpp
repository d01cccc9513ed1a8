/*
 * Merges the three source lists of the hub into one list of rows and derives what the rows show. A
 * list passes from mergeHubItems through filterHubItems to hubSections, and each step keeps the
 * order it was given except where pinned rooms are sorted by pin time. Rows from mergeHubItems
 * carry either a conversation or a room, and the later steps choose their branch by which one is
 * set. Texts come from the caller's lookup, so the functions here deal in keys and arguments.
 * Apart from the mute check, which reads the system clock, results depend on the arguments alone.
 */
#include "app/chat/hub/hub_items.h"

#include <QtCore/QRegularExpression>
#include "app/core/support/search_text.h"
#include "app/platform/async/clock.h"

#include <algorithm>
#include <numeric>

namespace tarn::chat::hub {

// The team case leaves the switch and shares the final return, so a value outside the enum also
// reads as "team".
QString memberName(MessageSource s) {
  switch (s) {
    case MessageSource::sms:
      return QStringLiteral("sms");
    case MessageSource::customer:
      return QStringLiteral("customer");
    case MessageSource::team:
      break;
  }
  return QStringLiteral("team");
}

namespace {
constexpr MessageFilter kFilters[] = {MessageFilter::all,       MessageFilter::unread, MessageFilter::texts,
                                      MessageFilter::customers, MessageFilter::team,   MessageFilter::groups,
                                      MessageFilter::direct};
// Indexed by the enum's integer value in memberName, so the names must stay in the declaration
// order of MessageFilter. A filter added in the middle of the enum needs its name at the same
// position here, and an entry in kFilters for filterNamed to find it.
constexpr const char* kFilterNames[] = {"all", "unread", "texts", "customers", "team", "groups", "direct"};
constexpr qsizetype kDecryptedPreviewChars = 120;

bool mutedNow(const ChatRoom& room) { return room.isMutedAt(platform::systemClock().now().toUTC()); }
}  // namespace

QString memberName(MessageFilter f) { return QString::fromLatin1(kFilterNames[int(f)]); }

QString memberName(SourceStatus s) {
  switch (s) {
    case SourceStatus::ready:
      return QStringLiteral("ready");
    case SourceStatus::loading:
      return QStringLiteral("loading");
    case SourceStatus::hidden:
      return QStringLiteral("hidden");
    case SourceStatus::failed:
      break;
  }
  return QStringLiteral("failed");
}

QString enumText(MessageFilter f) { return QStringLiteral("MessageFilter.") + memberName(f); }

// Inverse of memberName: an exact, case-sensitive match, so "groups" gives MessageFilter::groups
// while "Groups" or an empty name gives none.
std::optional<MessageFilter> filterNamed(const QString& name) {
  for (MessageFilter f : kFilters)
    if (memberName(f) == name) return f;
  return std::nullopt;
}

SourceStatus sourceStatus(const HubSourceList& list) {
  // A failure counts only while the list is empty. With rows still held from an earlier read, the
  // failure is passed over and the loaded flag decides between ready and loading.
  if (!list.failure || !list.empty()) return list.loaded ? SourceStatus::ready : SourceStatus::loading;
  // An empty list refused as forbidden is hidden rather than failed, which is what makes
  // effectiveFilter drop the filters of that source.
  return list.failure->forbidden ? SourceStatus::hidden : SourceStatus::failed;
}

QList<HubItem> mergeHubItems(const HubSourceList& sms, const HubSourceList& inbox, const HubSourceList& rooms) {
  QList<HubItem> items;
  items.reserve(sms.conversations.size() + inbox.conversations.size() + rooms.rooms.size());
  for (const HubConversation& c : sms.conversations)
    items.append({MessageSource::sms, c.id, c.lastMessageAt, c.unreadCount, c, std::nullopt});
  for (const HubConversation& c : inbox.conversations) {
    // Archived inbox conversations are dropped here, so no filter or search can bring them back.
    // Archived rooms are kept, since hubSections gives them a section of their own.
    if (c.status == u"archived") continue;
    items.append({MessageSource::customer, c.id, c.lastMessageAt, c.unreadCount, c, std::nullopt});
  }
  for (const ChatRoom& r : rooms.rooms) {
    // A room without messages is placed by its creation time, so a new room appears near the top
    // instead of lacking a sort key.
    const QDateTime at = r.lastMessageAt ? r.lastMessageAt->dateTime() : r.createdAt.dateTime();
    items.append({MessageSource::team, r.id, at, r.unread, std::nullopt, r});
  }
  // Newest first; equal times keep the append order (compared by position, not by the sort's
  // stability).
  std::vector<qsizetype> order(items.size());
  // Sorting positions instead of rows keeps the rows in place while they are compared. With times
  // 10:00, 12:00 and 10:00, the order 0, 1, 2 becomes 1, 0, 2.
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
    const QDateTime& ta = items[a].lastActivity;
    const QDateTime& tb = items[b].lastActivity;
    // The position decides only between equal times. This gives std::sort a strict order without
    // ties, and at equal times SMS comes before inbox conversations and those before rooms.
    if (ta != tb) return ta > tb;
    return a < b;
  });
  QList<HubItem> out;
  out.reserve(items.size());
  // Each position occurs once in the order, so no row is moved from twice. The moves must wait
  // until sorting is done, because the comparison reads the rows.
  for (qsizetype i : order) out.append(std::move(items[i]));
  return out;
}

bool hubFilterMatches(MessageFilter filter, const HubItem& item) {
  switch (filter) {
    case MessageFilter::all:
      return true;
    case MessageFilter::unread:
      return item.unread > 0;
    case MessageFilter::texts:
      return item.source == MessageSource::sms;
    case MessageFilter::customers:
      return item.source == MessageSource::customer;
    case MessageFilter::team:
      return item.source == MessageSource::team;
    case MessageFilter::groups:
      // Groups and direct split the team rows between them. The room is checked before it is read,
      // so a team row without one matches neither filter.
      return item.source == MessageSource::team && item.room && !item.room->isDirect();
    case MessageFilter::direct:
      return item.source == MessageSource::team && item.room && item.room->isDirect();
  }
  return false;
}

// Falls back to all when the chosen filter belongs to a hidden source, where it could match
// nothing. A source that is loading or failed keeps the choice, since its rows may still arrive.
// The choice itself is left untouched, so it applies again once the source is no longer hidden.
MessageFilter effectiveFilter(MessageFilter chosen, SourceStatus inbox, SourceStatus team) {
  if (chosen == MessageFilter::customers && inbox == SourceStatus::hidden) return MessageFilter::all;
  const bool teamFilter =
      chosen == MessageFilter::team || chosen == MessageFilter::groups || chosen == MessageFilter::direct;
  if (teamFilter && team == SourceStatus::hidden) return MessageFilter::all;
  return chosen;
}

QList<HubItem> filterHubItems(const QList<HubItem>& items, MessageFilter filter, const QString& query,
                              const std::function<QString(const ChatRoom&)>& roomTitle) {
  // A query of nothing but spaces counts as no search, so the rows pass on the filter alone.
  const bool searching = !query.trimmed().isEmpty();
  QList<HubItem> out;
  for (const HubItem& item : items) {
    if (!hubFilterMatches(filter, item)) continue;
    if (searching) {
      // A row without a room must have a conversation, as it is dereferenced unchecked. Rooms are
      // searched by the title the caller computes for display.
      const QString text = item.room ? roomTitle(*item.room) : item.conversation->searchText;
      if (!core::searchContains(text, query)) continue;
    }
    out.append(item);
  }
  return out;
}

HubSections hubSections(const QList<HubItem>& filtered) {
  HubSections s;
  for (const HubItem& item : filtered) {
    // Archived is tested before pinned, so a room that is both goes to the archived section and
    // each row lands in exactly one section.
    if (item.room && item.room->myArchivedAt)
      s.archived.append(item);
    else if (item.room && item.room->myPinnedAt)
      s.pinned.append(item);
    else
      s.rest.append(item);
  }
  // Latest pin first. The sort is stable, so rooms pinned at the same time keep the activity order
  // they came in. The pin time can be read unchecked because the branch above let in only rooms
  // that have one.
  std::stable_sort(s.pinned.begin(), s.pinned.end(), [](const HubItem& a, const HubItem& b) {
    return a.room->myPinnedAt->dateTime() > b.room->myPinnedAt->dateTime();
  });
  return s;
}

TeamUnavailable teamUnavailable(const core::ApiFailure& failure) {
  // The order ranks the reasons when a failure carries several flags: one that is both
  // unauthorized and forbidden reads as signedOut, not disabled.
  if (failure.unauthorized) return TeamUnavailable::signedOut;
  if (failure.unreachable) return TeamUnavailable::offline;
  if (failure.outdated || failure.routeMissing) return TeamUnavailable::needsUpdate;
  if (failure.forbidden) return TeamUnavailable::disabled;
  return TeamUnavailable::failed;
}

QString teamUnavailableKey(TeamUnavailable reason) {
  switch (reason) {
    case TeamUnavailable::signedOut:
      return QStringLiteral("app.messages_head.team_signed_out");
    case TeamUnavailable::offline:
      return QStringLiteral("app.messages_head.team_offline");
    case TeamUnavailable::needsUpdate:
      return QStringLiteral("app.messages_head.team_needs_update");
    case TeamUnavailable::disabled:
      return QStringLiteral("app.messages_head.team_disabled");
    case TeamUnavailable::failed:
      break;
  }
  return QStringLiteral("app.messages_head.team_failed");
}

QString roomDisplayTitle(const ChatRoom& room, const std::function<QString(const QString&)>& colleagueName,
                         const TextLookup& text) {
  if (!room.isDirect()) {
    const QString channel = room.systemChannel.value_or(QString());
    // The translated title applies only while the name is still the default and the channel is one
    // of the three listed. A renamed system room, or one with another channel, shows its own name.
    if (room.nameIsDefault.value_or(false) &&
        (channel == u"whats_new" || channel == u"general" || channel == u"announcements"))
      return text(QStringLiteral("app.chat_x.system_") + channel, {});
    if (!room.name.isEmpty()) return room.name;
    return text(QStringLiteral("app.chat.group"), {});
  }
  // A direct room tries the directory name first, then the sender of an inbound last message, then
  // the room's name, then a generic label. An empty colleagueName function is allowed and skips
  // the first step.
  const QString peer = colleagueName ? colleagueName(room.peerUserId.value_or(QString())).trimmed() : QString();
  if (!peer.isEmpty()) return peer;
  if (room.lastMessage) {
    const QString direction = room.lastMessage->direction;
    const QString sender = room.lastMessage->senderName.value_or(QString()).trimmed();
    // The sender name stands for the peer only on an inbound message; on an outbound one it would
    // title the room with the user's own name.
    if ((direction == u"inbound" || direction == u"in") && !sender.isEmpty()) return sender;
  }
  if (!room.name.trimmed().isEmpty()) return room.name;
  return text(QStringLiteral("app.chat.direct"), {});
}

QString memberLineText(const MemberLine& line, const QString& myUserId, const TextLookup& text) {
  const QString someone = text(QStringLiteral("app.chat_members.someone"), {});
  // Without a known user id nobody is "you". The check keeps an empty id from matching a person
  // whose own id is empty.
  const bool known = !myUserId.isEmpty();
  const QString actorName = line.actor.name.trimmed();
  const QString actor = actorName.isEmpty() ? someone : actorName;
  QStringList names;
  for (const ChatUserRef& t : line.targets) {
    const QString name = t.name.trimmed();
    names.append(known && t.userId == myUserId ? text(QStringLiteral("app.chat.you"), {})
                 : name.isEmpty()              ? someone
                                               : name);
  }
  const QString separator = text(QStringLiteral("app.chat_members.separator"), {});
  // At most three names are spelled out and the rest are counted: five targets give the first
  // three names and a count of 2.
  const QString namesText = names.size() <= 3 ? names.join(separator)
                                              : text(QStringLiteral("app.chat_members.more"),
                                                     {{QStringLiteral("names"), names.mid(0, 3).join(separator)},
                                                      {QStringLiteral("count"), QString::number(names.size() - 3)}});
  const bool meActor = known && line.actor.userId == myUserId;
  // The "you" wording for the target needs the user to be the sole target. Among several, the user
  // appears as "you" inside the list of names instead.
  const bool meTarget = known && line.targets.size() == 1 && line.targets.first().userId == myUserId;
  const QString& event = line.event;
  const QString base = QStringLiteral("app.chat_members.") + event;
  const QMap<QString, QString> args{{QStringLiteral("actor"), actor}, {QStringLiteral("names"), namesText}};
  if (event == u"added" || event == u"removed") {
    // The actor is tested first, so a user who adds themselves gets
    // "app.chat_members.added_by_you" rather than "app.chat_members.added_you".
    if (meActor) return text(base + QStringLiteral("_by_you"), args);
    if (meTarget) return text(base + QStringLiteral("_you"), args);
    return text(base, args);
  }
  if (event == u"joined" || event == u"left") return text(meActor ? base + QStringLiteral("_you") : base, args);
  // An event with no wording here yields just the actor's name, so no text is looked up under an
  // unknown key.
  return actor;
}

std::optional<QString> typingLine(bool direct, const QStringList& names, const TextLookup& text) {
  if (names.isEmpty()) return std::nullopt;
  if (direct) return text(QStringLiteral("app.chat_wa.typing"), {});
  if (names.size() == 1)
    return text(QStringLiteral("app.chat_ctl.typing_one"), {{QStringLiteral("name"), names.first()}});
  return text(QStringLiteral("app.chat_ctl.typing_many"), {});
}

std::optional<QString> hubPreviewText(const std::optional<RoomLastMessage>& last, bool showSender,
                                      const TextLookup& text, const QString& myUserId,
                                      const std::optional<QString>& decrypted) {
  if (!last) return std::nullopt;
  const QString& kind = last->kind;
  // Deleted messages and membership lines return at once, so they get no sender prefix.
  if (kind == u"deleted") return text(QStringLiteral("app.messages_preview.deleted"), {});
  if (kind == u"member") {
    if (!last->memberLine) return std::nullopt;
    return memberLineText(*last->memberLine, myUserId, text);
  }
  const QString p = last->preview.trimmed();
  QString body;
  if (kind == u"gif") {
    body = text(QStringLiteral("app.msg3g.preview_gif"), {});
  } else if (kind == u"contact") {
    body = text(QStringLiteral("app.messages_preview.kind.contact"), {});
    if (!p.isEmpty()) body += QStringLiteral(": ") + p;
  } else if (kind == u"encrypted" && decrypted && !decrypted->trimmed().isEmpty()) {
    // One line, as long as the server's own previews.
    body = decrypted->simplified().left(kDecryptedPreviewChars);
  } else if (kind == u"sticker" || kind == u"location" || kind == u"live_location" || kind == u"encrypted") {
    // These kinds show their label even when the server sent a preview, so the branch has to come
    // before the one that uses the preview.
    body = text(QStringLiteral("app.messages_preview.kind.") + kind, {});
  } else if (!p.isEmpty()) {
    body = p;
  } else if (kind == u"text") {
    // A text message with nothing to show gives no preview line at all, rather than a bare sender
    // prefix.
    return std::nullopt;
  } else if (kind == u"file" && !last->fileName.value_or(QString()).trimmed().isEmpty()) {
    body = text(QStringLiteral("app.messages_preview.kind.file"), {}) + QStringLiteral(": ") + *last->fileName;
  } else {
    // Limits the composed keys to known kinds; any other kind gets the general attachment text.
    static const QStringList kinds{QStringLiteral("photo"), QStringLiteral("document"), QStringLiteral("audio"),
                                   QStringLiteral("voice"), QStringLiteral("video"),    QStringLiteral("file"),
                                   QStringLiteral("mms")};
    body = kinds.contains(kind) ? text(QStringLiteral("app.messages_preview.kind.") + kind, {})
                                : text(QStringLiteral("app.messages_preview.attachment"), {});
  }
  QString prefix;
  // The user's own messages are marked as such even when showSender is off. A blank sender name
  // leaves the body without a prefix or colon.
  if (last->direction == u"outbound" || last->direction == u"out")
    prefix = text(QStringLiteral("app.messages_preview.you"), {});
  else if (showSender)
    prefix = last->senderName.value_or(QString()).trimmed();
  return prefix.isEmpty() ? body : prefix + QStringLiteral(": ") + body;
}

QString roomMetaText(const ChatRoom& room, const TextLookup& text) {
  if (room.isDirect()) return text(QStringLiteral("app.inbox.channel.team_chat"), {});
  QStringList parts;
  // The parts can combine: a system announcement room shows both the system and the admins-only
  // text, a system room of another type just the first, and a plain group the group label.
  const bool system = room.systemChannel.has_value();
  const bool announcement = room.roomType == u"announcement";
  if (system) parts.append(text(QStringLiteral("app.chat_x.system"), {}));
  if (announcement)
    parts.append(text(QStringLiteral("app.chat_groups.only_admins_post"), {}));
  else if (!system)
    parts.append(text(QStringLiteral("app.messages.kind.group"), {}));
  return parts.join(QStringLiteral(" · "));
}

bool roomMutedNow(const ChatRoom& room) { return mutedNow(room); }

}  // namespace tarn::chat::hub
