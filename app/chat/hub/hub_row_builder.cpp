/*
 * Builds the rows of the hub's list. hubBodyRows sets the order of archived, pinned and remaining
 * conversations and calls rowOf for each one shown. HubRowBuilder::rowOf fills a row from the
 * item, the stored names and typists, the view's text function and HubRowExtras. Extras that are
 * not there yet leave a gap in the row and are filled in by a later rebuild, so building a row
 * never waits.
 */
#include "app/chat/hub/hub_row_builder.h"

#include "app/chat/hub/hub_row_extras.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QLocale>
#include <QtQml/QJSEngine>

namespace tarn::chat::hub {

namespace {

// "14:05" today, the day and month this year, else with the year.
QString dayLabel(const QDateTime& at) {
  const QDateTime local = at.toLocalTime();
  const QDate today = platform::systemClock().now().date();
  if (local.date() == today) return local.toString(QStringLiteral("HH:mm"));
  // The C locale gives English month names whatever the system language. The calendar year
  // decides, not the distance: a message from 31 December seen on 1 January already shows its
  // year.
  if (local.date().year() == today.year()) return QLocale::c().toString(local.date(), QStringLiteral("d MMM"));
  return QLocale::c().toString(local.date(), QStringLiteral("d MMM yyyy"));
}

// An entry is fixed by its action, so a row's uncovered actions are one of a few sets: each set's
// form for the view is made once (a list of thousands of rooms is rebuilt on every page).
QVariantList swipeEntries(const QList<RoomMenuEntry>& list) {
  static QHash<quint64, QVariantList> made;
  // The signature is a number in base 64 that starts with the list's length, followed by each
  // action plus one. Actions 0 and 2 give 2, then 2*64+1 = 129, then 129*64+3 = 8259. Order counts
  // too. Signatures stay distinct while action values are at most 62 and a list has at most ten
  // entries; beyond that two sets could share one cached form.
  quint64 signature = quint64(list.size());
  for (const RoomMenuEntry& e : list) signature = signature * 64 + quint64(e.action) + 1;
  auto it = made.constFind(signature);
  if (it != made.cend()) return *it;
  QVariantList out;
  for (const RoomMenuEntry& e : list)
    out.append(QVariantMap{{QStringLiteral("action"), memberName(e.action)},
                           {QStringLiteral("labelKey"), e.labelKey},
                           {QStringLiteral("key"), e.key},
                           {QStringLiteral("destructive"), e.destructive}});
  return *made.insert(signature, out);
}

HubRow plain(const QString& key, const QString& kind, const QString& title = {}) {
  HubRow r;
  r.key = key;
  r.kind = kind;
  r.title = title;
  return r;
}

}  // namespace

// An empty section adds neither heading nor gap. The toggle, headings and gaps have fixed keys, so
// they keep their identity from one rebuild to the next.
QList<HubRow> hubBodyRows(const HubSections& sections, bool archivedOpen, bool searching, bool hitsShown,
                          const std::function<HubRow(const HubItem&)>& rowOf,
                          const std::function<QString(const QString&, const QMap<QString, QString>&)>& text) {
  QList<HubRow> rows;
  if (!sections.archived.isEmpty()) {
    HubRow toggle = plain(QStringLiteral("chat-archived-toggle"), QStringLiteral("toggle"),
                          text(QStringLiteral("app.chat_x.section_archived"),
                               {{QStringLiteral("count"), QString::number(sections.archived.size())}}));
    // On a toggle row this field holds the number of archived conversations, not of unread
    // messages.
    toggle.unread = sections.archived.size();
    toggle.pinned = archivedOpen;  // the chevron's direction
    rows.append(toggle);
    // A search lists archived matches even while the section is closed; the chevron still follows
    // archivedOpen.
    if (archivedOpen || searching)
      for (const HubItem& item : sections.archived) rows.append(rowOf(item));
    rows.append(plain(QStringLiteral("gap-archived"), QStringLiteral("gap")));
  }
  if (!sections.pinned.isEmpty()) {
    rows.append(plain(QStringLiteral("chat-section-pinned"), QStringLiteral("heading"),
                      text(QStringLiteral("app.chat_x.section_pinned"), {})));
    for (const HubItem& item : sections.pinned) rows.append(rowOf(item));
    rows.append(plain(QStringLiteral("gap-pinned"), QStringLiteral("gap")));
  }
  if (!sections.rest.isEmpty()) {
    // The chats need a heading only when message hits are shown as well.
    if (hitsShown)
      rows.append(plain(QStringLiteral("messages-section-chats"), QStringLiteral("heading"),
                        text(QStringLiteral("app.chat_find.section_chats"), {})));
    for (const HubItem& item : sections.rest) rows.append(rowOf(item));
  }
  return rows;
}

HubRowBuilder::HubRowBuilder(platform::ViewModel& owner, HubRowExtras& extras) : owner_(owner), extras_(extras) {}

void HubRowBuilder::setTextSource(const QJSValue& lookup) {
  lookup_ = lookup;
  // Kept texts came from the previous function, for example in another language, and would
  // otherwise stay on screen.
  textCache_.clear();
}

bool HubRowBuilder::setColleagueNames(QHash<QString, QString> names) {
  if (names == colleagueNames_) return false;
  colleagueNames_ = std::move(names);
  return true;
}

bool HubRowBuilder::setTyping(QHash<QString, QStringList> typing) {
  if (typing == typing_) return false;
  typing_ = std::move(typing);
  return true;
}

// Texts with arguments go to the view each time, because the cache knows only the key. If the
// function is missing or returns something other than a string, the key itself is the text, and
// without arguments that is cached too until setTextSource is called again.
QString HubRowBuilder::text(const QString& key, const QMap<QString, QString>& args) {
  if (args.isEmpty()) {
    const auto it = textCache_.constFind(key);
    if (it != textCache_.constEnd()) return *it;
  }
  QString out = key;
  if (lookup_.isCallable()) {
    QJSEngine* engine = qjsEngine(&owner_);
    QJSValue jsArgs = engine ? engine->newObject() : QJSValue();
    for (auto it = args.begin(); it != args.end(); ++it) jsArgs.setProperty(it.key(), it.value());
    const QJSValue result = lookup_.call({QJSValue(key), jsArgs});
    if (result.isString()) out = result.toString();
  }
  if (args.isEmpty()) textCache_.insert(key, out);
  return out;
}

QString HubRowBuilder::titleOf(const ChatRoom& room) {
  return roomDisplayTitle(
      room, [this](const QString& id) { return colleagueNames_.value(id); },
      [this](const QString& key, const QMap<QString, QString>& args) { return text(key, args); });
}

// An item without a room must carry a conversation, because the second branch reads it unchecked.
HubRow HubRowBuilder::rowOf(const HubItem& item) {
  HubRow r;
  r.source = memberName(item.source);
  r.id = item.id;
  // The source is part of the key, so an SMS thread and a room with the same id stay two rows.
  r.key = QStringLiteral("row-") + r.source + u'-' + item.id;
  r.kind = QStringLiteral("row");
  r.unread = item.unread;
  const TextLookup lookup = [this](const QString& key, const QMap<QString, QString>& args) { return text(key, args); };
  if (item.room) {
    const ChatRoom& room = *item.room;
    r.title = titleOf(room);
    r.meta = roomMetaText(room, lookup) + QStringLiteral(" · ") + dayLabel(item.lastActivity);
    std::optional<QString> decrypted;
    // The first request usually finds nothing and starts a lookup; the row is built again once the
    // text is there.
    if (room.lastMessage && room.lastMessage->kind == u"encrypted")
      decrypted = extras_.keptTextOf(room.id, room.lastMessage->id);
    r.preview =
        hubPreviewText(room.lastMessage, !room.isDirect(), lookup, extras_.myUserId(), decrypted).value_or(QString());
    QStringList ids = typing_.value(room.id);
    // Sorting keeps the names in a steady order whoever started typing first. The user's own id is
    // left out, and a colleague without a known name appears by id.
    ids.sort();
    QStringList typers;
    for (const QString& id : ids)
      if (id != extras_.myUserId()) typers.append(colleagueNames_.value(id, id));
    if (const std::optional<QString> line = typingLine(room.isDirect(), typers, lookup)) {
      r.preview = *line;
      r.typing = true;
    }
    // During a build all rows share one clock reading, so they agree on what is muted; outside a
    // build the clock is read here.
    const RoomSwipeActions swipe = roomSwipeActions(room, now_.isValid() ? now_ : core::nowFor(owner_).toUTC());
    r.swipeStart = swipeEntries(swipe.start);
    r.swipeEnd = swipeEntries(swipe.end);
    r.mention = room.myMentionUnread.value_or(0) > 0;
    r.muted = roomMutedNow(room);
    r.pinned = room.myPinnedAt.has_value();
    r.direct = room.isDirect();
    if (room.isDirect() && room.peerUserId && !room.peerUserId->isEmpty()) {
      r.peer = *room.peerUserId;
      r.picture = extras_.photoOf(r.peer);
    } else if (!room.isDirect() && room.hasAvatar.value_or(false)) {
      // The version in the key makes a changed room ask again: room "r7" at version 3 uses "r7:3",
      // at version 4 "r7:4". Until the new picture arrives the row shows initials.
      r.picture = extras_.pictureOf(room.id, room.id + u':' + QString::number(room.version));
    }
    r.channel = room.isDirect()                    ? QStringLiteral("team_chat")
                : room.roomType == u"announcement" ? QStringLiteral("announcement")
                                                   : QStringLiteral("group");
  } else {
    const HubConversation& c = *item.conversation;
    r.channel = item.source == MessageSource::sms ? QStringLiteral("sms") : c.channelKind;
    r.title = c.title;
    r.meta = dayLabel(item.lastActivity);
    r.preview = c.preview;
  }
  QStringList spoken{r.title};
  if (r.unread > 0) spoken << text(QStringLiteral("app.messages.unread_count"), {{"count", QString::number(r.unread)}});
  // The separator dot is dropped so that a screen reader gets plain parts. Title "Design", count
  // text "2 unread", meta "Group · 14:05" and preview "Hello" become "Design, 2 unread, Group,
  // 14:05, Hello".
  spoken << r.meta.split(QStringLiteral(" · "), Qt::SkipEmptyParts);
  if (!r.preview.isEmpty()) spoken << r.preview;
  r.spokenName = spoken.join(QStringLiteral(", "));
  return r;
}

}  // namespace tarn::chat::hub
