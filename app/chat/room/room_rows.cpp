/*
 * Turns a room's messages, with what is known of its members, read marks and pictures, into the
 * rows its list shows. buildRoomRows leaves out thread answers, folds albums and places the unread
 * divider, then settles for each message what its neighbours decide before it builds the costlier
 * bubble. Two caches passed in by the caller save work: RowStamps keeps days and formatted times,
 * and RowMemo lets an unchanged row be copied from the shown list. buildOlderPageRows builds just
 * a newly loaded page and the row it touches, or returns nothing when that shortcut would not
 * hold.
 */
#include "app/chat/room/room_rows.h"

#include "app/chat/message/message_bubble.h"
#include "app/chat/message/voice_player.h"
#include "app/chat/model/message_list.h"
#include "app/chat/service/chat_images.h"
#include "app/chat/service/message_actions.h"
#include "app/platform/async/clock.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <algorithm>

namespace tarn::chat {

namespace {

// The longest gap between two neighbours of one run; a gap of exactly this length still joins
// them.
constexpr qint64 kRunWindowMs = 5 * 60 * 1000;

// A message without a sender gives an empty id, so callers that compare it with the user's own id
// must allow for an empty one.
QString senderOf(const ChatMessage& m) { return m.senderUserId.value_or(QString()); }

bool isLineMessage(const ChatMessage& m) { return m.systemKind.has_value() || m.memberLine.has_value(); }

QString nameOf(const QString& userId, const std::optional<ChatRoomDetail>& detail) {
  if (detail) {
    for (const ChatMember& member : detail->members)
      if (member.userId == userId) return member.displayName;
  }
  // Without the room's detail, or for someone no longer among its members, the raw id stands in
  // for the name.
  return userId;
}

QString attachmentKindOf(const ChatAttachment& a) {
  // The declared kind wins; the content type is consulted only when that is missing or empty.
  if (a.mediaKind && !a.mediaKind->isEmpty()) return *a.mediaKind;
  if (a.contentType.startsWith(u"image/")) return QStringLiteral("image");
  if (a.contentType.startsWith(u"audio/")) return QStringLiteral("voice");
  if (a.contentType.startsWith(u"video/")) return QStringLiteral("video");
  return QStringLiteral("file");
}

// The text a row shows and the key that stands in for it.
std::pair<QString, QString> shownText(const ChatMessage& m, const RoomRowInputs& in) {
  // The order matters: a deleted message says so even if it was encrypted.
  if (m.isDeleted()) return {QString(), QStringLiteral("app.chat.deleted")};
  if (m.encrypted.value_or(false)) {
    // The mismatch is tested before the plaintext, so text that was decrypted for such a message
    // is not shown.
    if (in.senderMismatch && in.senderMismatch(m.id)) return {QString(), QStringLiteral("app.chat.sender_mismatch")};
    const std::optional<QString> plain = in.plaintext ? in.plaintext(m.id) : std::nullopt;
    if (plain) return {*plain, QString()};
    return {QString(), QStringLiteral("app.chat.encrypted")};
  }
  return {m.body, QString()};
}

}  // namespace

// Picks the changes later than `after` and no later than `upTo`; a missing bound leaves that side
// open. With messages at 10:00 and 10:05, a change at exactly 10:05 belongs above the second and
// one at exactly 10:00 above the first, so neighbouring rows do not both show it.
QList<KeyChangeNotice> keyChangeNotices(const QList<E2eChange>& changes, const std::optional<ChatTime>& after,
                                        const std::optional<ChatTime>& upTo,
                                        const std::optional<ChatRoomDetail>& detail) {
  QList<KeyChangeNotice> out;
  for (const E2eChange& c : changes) {
    if ((after && !(*after < c.at)) || (upTo && *upTo < c.at)) continue;
    const qint64 micros = c.at.micros();
    // Rounds down for times before the epoch too, where C++ division rounds towards zero: -1500
    // micros gives -1, less 1 for the negative remainder, so -2.
    const qint64 millis = micros / 1000 - (micros % 1000 < 0 ? 1 : 0);
    // Stays empty when the member is unknown, which selects the unnamed text in
    // keyChangeNoticeTextKey.
    QString name;
    if (detail) {
      for (const ChatMember& member : detail->members)
        if (member.userId == c.user) name = member.displayName;
    }
    out.append({QStringLiteral("chat-e2e-key-changed-%1").arg(millis), name});
  }
  return out;
}

QString keyChangeNoticeTextKey(const KeyChangeNotice& notice) {
  return notice.name.isEmpty() ? QStringLiteral("app.chat_x.e2e_key_changed_unnamed")
                               : QStringLiteral("app.chat_x.e2e_key_changed");
}

QVariantList keyChangeNoticeViews(const QList<KeyChangeNotice>& notices) {
  QVariantList out;
  for (const KeyChangeNotice& n : notices)
    out.append(QVariantMap{{QStringLiteral("key"), n.key},
                           {QStringLiteral("name"), n.name},
                           {QStringLiteral("textKey"), keyChangeNoticeTextKey(n)}});
  return out;
}

QString deliveryName(Delivery d) {
  switch (d) {
    case Delivery::none:
      return QStringLiteral("none");
    case Delivery::pending:
      return QStringLiteral("pending");
    case Delivery::sent:
      return QStringLiteral("sent");
    case Delivery::delivered:
      return QStringLiteral("delivered");
    case Delivery::read:
      return QStringLiteral("read");
    case Delivery::failed:
      return QStringLiteral("failed");
  }
  // Reached only by a value outside the enumerators; each named case has returned above.
  return QStringLiteral("none");
}

QString bubbleRunName(BubbleRun r) {
  switch (r) {
    case BubbleRun::single:
      return QStringLiteral("single");
    case BubbleRun::first:
      return QStringLiteral("first");
    case BubbleRun::middle:
      return QStringLiteral("middle");
    case BubbleRun::last:
      return QStringLiteral("last");
  }
  return QStringLiteral("single");
}

// The day in the device's time zone: a message from 23:30 UTC belongs to the next day at UTC+2.
QDate localDayOf(const ChatMessage& m) { return m.createdAt.dateTime().toLocalTime().date(); }

bool isNewDay(const ChatMessage* previous, const ChatMessage& m) {
  return !previous || localDayOf(*previous) != localDayOf(m);
}

// Fills either the key, for today and yesterday, or the formatted date, and leaves the other part
// empty.
DayLabel dayLabel(QDate day, QDate today) {
  if (day == today) return {QStringLiteral("app.chat.today"), QString()};
  if (day == today.addDays(-1)) return {QStringLiteral("app.chat.yesterday"), QString()};
  return {QString(), QLocale().toString(day, QLocale::LongFormat)};
}

bool sameAuthorRun(const ChatMessage& a, const ChatMessage& b) {
  if (isLineMessage(a) || isLineMessage(b)) return false;
  // A bot's post and a person's do not join, even under the same sender id.
  if (senderOf(a) != senderOf(b) || a.bot.has_value() != b.bot.has_value()) return false;
  const qint64 gap = a.createdAt.dateTime().msecsTo(b.createdAt.dateTime());
  // The absolute value makes the order of the two messages irrelevant: 300000 ms either way joins
  // them, 300001 does not.
  return std::abs(gap) <= kRunWindowMs;
}

BubbleRun bubbleRunOf(bool sameAsPrevious, bool sameAsNext) {
  if (sameAsPrevious && sameAsNext) return BubbleRun::middle;
  if (sameAsPrevious) return BubbleRun::last;
  if (sameAsNext) return BubbleRun::first;
  return BubbleRun::single;
}

// The first match wins. A failed send is reported before the id is looked at, since it may still
// have a local id that would read as pending. One other member is enough for read or delivered,
// and read outranks delivered: for seq 7, a member who has received 7 but read 5 gives delivered.
Delivery deliveryOf(const ChatMessage& m, bool failed, const QList<ChatMember>& members, const QString& myUserId) {
  if (senderOf(m) != myUserId) return Delivery::none;
  if (failed) return Delivery::failed;
  if (isLocalId(m.id) || isPendingId(m.id)) return Delivery::pending;
  bool delivered = false;
  bool read = false;
  for (const ChatMember& member : members) {
    if (member.userId == myUserId) continue;
    if (member.lastReadSeq >= m.seq) read = true;
    if (member.deliveredSeq.value_or(0) >= m.seq) delivered = true;
  }
  if (read) return Delivery::read;
  if (delivered) return Delivery::delivered;
  return Delivery::sent;
}

// Accepts a sent, readable photo or video from a person outside a thread. groupAlbums adds
// conditions of its own, while buildOlderPageRows uses this wider test alone to rule out its
// shortcut.
bool isAlbumCandidate(const ChatMessage& m) {
  if (!m.attachment || m.isDeleted() || !m.senderUserId || m.bot || m.parentId || m.systemKind) return false;
  if (m.encrypted.value_or(false) || isLocalId(m.id) || isPendingId(m.id)) return false;
  // The kind may be missing; an empty optional equals neither literal, so the result is then
  // false.
  const std::optional<QString> kind = playableKind(*m.attachment);
  return kind == u"image" || kind == u"video";
}

QHash<QString, QStringList> groupAlbums(const QList<ChatMessage>& messages) {
  std::vector<const ChatMessage*> list;
  list.reserve(size_t(messages.size()));
  for (const ChatMessage& m : messages) list.push_back(&m);
  return groupAlbums(list);
}

// Walks the messages once with at most one album open. The result maps the first message's id to
// the ids of the whole album, the first included; a photo on its own gets no entry.
QHash<QString, QStringList> groupAlbums(const std::vector<const ChatMessage*>& messages) {
  QHash<QString, QStringList> albums;
  QStringList open;
  const ChatMessage* last = nullptr;
  // A group of one is thrown away here. Clearing `last` makes the next message unable to join
  // until a new album is opened.
  auto close = [&] {
    if (open.size() >= 2) albums.insert(open.first(), open);
    open.clear();
    last = nullptr;
  };
  // Reactions, answers, a card or a poll belong to one message, so a photo that has any of them is
  // kept out of albums.
  auto plain = [](const ChatMessage& m) {
    return isAlbumCandidate(m) && m.reactions.isEmpty() && m.replyCount < 1 && !m.card && !m.poll;
  };
  for (const ChatMessage* shown : messages) {
    const ChatMessage& m = *shown;
    const qint64 apart = last ? m.createdAt.micros() - last->createdAt.micros() : -1;
    // The gap is measured from the previous member, not the first: photos at 0, 50 and 100 seconds
    // form one album. A later member must have no caption, while the first may have one. A
    // negative gap, from messages out of time order, does not join.
    if (last && plain(m) && m.body.trimmed().isEmpty() && m.senderUserId == last->senderUserId && apart >= 0 &&
        apart <= 60'000'000) {
      open.append(m.id);
      last = &m;
      continue;
    }
    close();
    // The message that ended the last album may open the next, as a captioned photo does.
    if (plain(m)) {
      open.append(m.id);
      last = &m;
    }
  }
  close();
  return albums;
}

// Each tile is its left, top, width and height, then the number of items not shown. A width of 300
// is capped at 260, so h is 129 and the second column runs from 131 to 260, a gap of 2. Six items
// give four tiles, the last carrying 2. Fewer than two give no tiles.
QList<AlbumTile> albumLayout(int count, double width) {
  const double w = std::min(width, 260.0);
  const double h = (w - 2) / 2;
  if (count < 2) return {};
  if (count == 2) return {{0, 0, h, 172, 0}, {h + 2, 0, h, 172, 0}};
  if (count == 3) return {{0, 0, w, 150, 0}, {0, 152, h, h, 0}, {h + 2, 152, h, h, 0}};
  return {{0, 0, h, h, 0}, {h + 2, 0, h, h, 0}, {0, h + 2, h, h, 0}, {h + 2, h + 2, h, h, count - 4}};
}

namespace {

// Whether the message's bubble reads more than the message and its row: the clock (polls and
// calls) or other pictures than its own (cards, GIFs, link previews).
bool bubbleReadsBeyondItsRow(const ChatMessage& m) { return m.poll || m.call || m.card || m.gif || m.linkPreview; }

// The parts of a row that its neighbours and the room decide, against the shown row.
bool sameBearing(const RoomRow& a, const RoomRow& b) {
  // buildRoomRows must set each field compared here before it calls this. A new field that depends
  // on neighbours or on the room has to be added as well, or a taken-over row would keep its old
  // value. seq, senderId and mine are left out: they follow from the message and the user's id,
  // which the revision and the memo's context cover.
  return a.id == b.id && a.key == b.key && a.text == b.text && a.textKey == b.textKey && a.dayKey == b.dayKey &&
         a.dayText == b.dayText && a.dayOfKey == b.dayOfKey && a.dayOfText == b.dayOfText &&
         a.unreadDivider == b.unreadDivider && a.delivery == b.delivery && a.run == b.run && a.quote == b.quote &&
         a.replyCount == b.replyCount && a.heard == b.heard && a.imageSource == b.imageSource &&
         a.highlighted == b.highlighted && a.keyNotices == b.keyNotices && a.keyNoticesAfter == b.keyNoticesAfter;
}

}  // namespace

// Rows come out in the order of in.messages, which is read as oldest first and is not sorted here.
// The pointers below point into that list, so it must stay unchanged during the call.
QList<RoomRow> buildRoomRows(const RoomRowInputs& in) {
  // The room's conversation leaves out the answers kept in their thread; an album shows as the
  // row of its first message and its other messages have no row. The rows are read through
  // pointers: a copy of a long room's messages costs more than its rows.
  std::vector<const ChatMessage*> timeline;
  timeline.reserve(size_t(in.messages.size()));
  for (const ChatMessage& m : in.messages)
    if (!in.roomTimeline || inRoomTimeline(m)) timeline.push_back(&m);
  const QHash<QString, QStringList> albums = groupAlbums(timeline);
  QHash<QString, qint64> albumLastSeq;  // first id -> the album's newest seq
  std::vector<const ChatMessage*> shown;
  if (albums.isEmpty()) {
    shown = std::move(timeline);
  } else {
    QHash<QString, QString> firstOf;
    // Turns the map round, from each member's id to the id of its album's first message.
    for (auto it = albums.constBegin(); it != albums.constEnd(); ++it)
      for (const QString& id : it.value()) firstOf.insert(id, it.key());
    shown.reserve(timeline.size());
    for (const ChatMessage* m : timeline) {
      const QString first = firstOf.value(m->id);
      // An empty `first` means no album; otherwise only the album's first message keeps a row.
      if (first.isEmpty() || first == m->id) shown.push_back(m);
      // An album with seqs 11, 12 and 13 records 13, so with a read mark of 12 the unread divider
      // still goes above it.
      if (!first.isEmpty()) albumLastSeq[first] = std::max(albumLastSeq.value(first), m->seq);
    }
  }
  const qsizetype count = qsizetype(shown.size());
  // Quotes and answer counts read every message, an album's and a thread's included.
  QHash<QString, const ChatMessage*> byId;
  byId.reserve(in.messages.size());
  for (const ChatMessage& m : in.messages) byId.insert(m.id, &m);
  const QList<ChatMember> members = in.detail ? in.detail->members : QList<ChatMember>();
  // Answers loaded here count before the server's next copy of their parent says so.
  QHash<QString, qint64> answers;
  for (const ChatMessage& m : in.messages)
    if (m.parentId) ++answers[*m.parentId];

  // The unread divider goes above the first message of another author after the read mark.
  qsizetype divider = -1;
  // Without a read mark there is no divider, and -1 matches no row index below.
  if (in.lastReadSeqAtOpen) {
    for (qsizetype i = 0; i < count && divider < 0; ++i) {
      const ChatMessage& m = *shown[size_t(i)];
      // An album counts as unread when any of its messages is.
      const qint64 seq = std::max(m.seq, albumLastSeq.value(m.id));
      if (senderOf(m) != in.myUserId && !isLocalId(m.id) && !isPendingId(m.id) && seq > *in.lastReadSeqAtOpen)
        divider = i;
    }
  }
  // Hours and minutes in the locale's order (some short forms carry seconds).
  QString shortTime = QLocale().timeFormat(QLocale::ShortFormat);
  // Turns a form such as h:mm:ss AP into h:mm AP.
  shortTime.remove(QStringLiteral(":ss"));
  BubbleContext bubbleContext;
  bubbleContext.myUserId = in.myUserId;
  bubbleContext.images = in.previews;
  bubbleContext.gifHosts = in.gifHosts;
  bubbleContext.inThread = in.inThread;
  bubbleContext.now = in.now.isValid() ? in.now : platform::systemClock().now().toUTC();
  for (const ChatMember& member : members) bubbleContext.memberNames.insert(member.userId, member.displayName);
  if (in.detail) {
    // Without the room's detail both settings keep the context's defaults.
    bubbleContext.showAvatar = in.detail->room.roomType == u"group";
    bubbleContext.mayManage = isRoomAdmin(in.detail->room);
  }
  // Rows are taken over from the shown list only while the room reads as it did then.
  RowMemo* memo = in.memo;
  bool takeOver = false;
  QHash<QString, quint64> revisions;
  if (memo) {
    RowMemo::Context context{in.myUserId, in.detail,   in.failedIds,
                             in.today,    in.e2e,      in.keyChanges,
                             in.hasOlder, in.inThread, QLocale().name() + u'|' + shortTime};
    // Compared before the new context replaces the old one. A difference in any of its parts, such
    // as the day, the locale or the failed sends, makes every row be built anew.
    takeOver = memo->shown && in.revision && memo->context == context;
    memo->context = std::move(context);
    memo->built = 0;
    revisions.reserve(count);
  }
  QList<RoomRow> rows;
  rows.reserve(count);
  RowStamps local;
  // With the caller's stamps, formatted times survive from one build to the next; the local set
  // lasts for this call alone.
  RowStamps& stamps = in.stamps ? *in.stamps : local;
  const QLocale locale;
  std::vector<const RowStamps::Stamp*> stampOf(static_cast<size_t>(count));
  for (const ChatMessage* m : shown) {
    RowStamps::Stamp& stamp = stamps.byId[m->id];
    // Formats again for a new message, or when the time of a known id has changed.
    if (stamp.time.isEmpty() || stamp.micros != m->createdAt.micros()) {
      const QDateTime at = m->createdAt.dateTime().toLocalTime();
      stamp = {m->createdAt.micros(), at.date(), locale.toString(at.time(), shortTime)};
    }
  }
  // Taken after every insertion: a growing hash moves its values.
  for (qsizetype i = 0; i < count; ++i) stampOf[size_t(i)] = &*stamps.byId.constFind(shown[size_t(i)]->id);
  // Carried from row to row, so a row that does not start a day still knows which day it belongs
  // to.
  DayLabel currentDay;
  for (qsizetype i = 0; i < count; ++i) {
    const ChatMessage& m = *shown[size_t(i)];
    const ChatMessage* previous = i > 0 ? shown[size_t(i - 1)] : nullptr;
    const ChatMessage* next = i + 1 < count ? shown[size_t(i + 1)] : nullptr;
    const QDate day = stampOf[size_t(i)]->day;
    const bool startsDay = !previous || stampOf[size_t(i - 1)]->day != day;
    const bool dayGoesOn = next && stampOf[size_t(i + 1)]->day == day;
    // Zero means that no revision is known; such a row is not recorded and not taken over.
    const quint64 revision = memo && in.revision ? in.revision(m.id) : 0;
    if (memo && revision != 0) revisions.insert(m.id, revision);
    // First what the neighbours and the room decide; the rest follows from the message alone.
    RoomRow row;
    row.id = m.id;
    row.key = in.keys.value(m.id, m.id);
    row.seq = m.seq;
    std::tie(row.text, row.textKey) = shownText(m, in);
    row.senderId = senderOf(m);
    // The empty check keeps a message without a sender from counting as the user's own when
    // myUserId is empty too.
    row.mine = !row.senderId.isEmpty() && row.senderId == in.myUserId;
    if (startsDay) {
      currentDay = dayLabel(day, in.today);
      row.dayKey = currentDay.key;
      row.dayText = currentDay.text;
    }
    row.dayOfKey = currentDay.key;
    row.dayOfText = currentDay.text;
    row.unreadDivider = i == divider;
    row.delivery = deliveryName(deliveryOf(m, in.failedIds.contains(m.id), members, in.myUserId));
    // A run ends at a new day and at the unread divider. The next line tests the same from the
    // other side, so the row above the divider closes its run where the row below opens one.
    const bool withPrevious = previous && !startsDay && sameAuthorRun(*previous, m) && !row.unreadDivider;
    const bool withNext = dayGoesOn && sameAuthorRun(m, *next) && i + 1 != divider;
    row.run = bubbleRunName(bubbleRunOf(withPrevious, withNext));
    if (m.parentId && !m.parentId->isEmpty()) {
      RowQuote quote{*m.parentId, {}, {}, {}};
      // Looked up among all loaded messages, so a parent that is a later photo of an album or sits
      // in a thread is still quoted.
      if (const ChatMessage* parent = byId.value(*m.parentId)) {
        quote.name = parent->bot ? parent->bot->name : nameOf(senderOf(*parent), in.detail);
        std::tie(quote.text, quote.key) = shownText(*parent, in);
      } else {
        quote.key = QStringLiteral("app.chat.quote_unloaded");
      }
      row.quote = std::move(quote);
    }
    // The larger count and not the sum, because the server's number may already include the
    // answers loaded here: 5 and 2 give 5, while 0 and 2 give 2.
    row.replyCount = std::max(m.replyCount, answers.value(m.id));
    if (m.attachment) {
      row.heard = row.mine || in.heard.contains(m.id);
      const QString picture = in.previews.value(m.attachment->id);
      // An entry that is empty or marks a failure is not a data URL and leaves the source empty.
      if (picture.startsWith(u"data:")) row.imageSource = picture;
    }
    row.highlighted = !in.highlightId.isEmpty() && m.id == in.highlightId;
    if (in.e2e && !in.keyChanges.isEmpty()) {
      // Above the oldest loaded row only when nothing older is left to load, so that a change
      // is neither lost nor shown twice once older pages arrive.
      if (previous || !in.hasOlder)
        row.keyNotices = keyChangeNoticeViews(
            keyChangeNotices(in.keyChanges, previous ? std::optional<ChatTime>(previous->createdAt) : std::nullopt,
                             m.createdAt, in.detail));
      if (!next)
        row.keyNoticesAfter =
            keyChangeNoticeViews(keyChangeNotices(in.keyChanges, m.createdAt, std::nullopt, in.detail));
    }
    // A row is copied when the message's revision is the one last recorded and nothing outside it
    // can alter the bubble. An album's row is always built, because it also shows the pictures of
    // its other messages.
    if (takeOver && revision != 0 && memo->revisions.value(m.id) == revision && !bubbleReadsBeyondItsRow(m) &&
        !albums.contains(m.id)) {
      if (const RoomRow* kept = memo->shown(row.key); kept && sameBearing(*kept, row)) {
        rows.append(*kept);
        continue;
      }
    }
    // Counts the rows built in full; those taken over have left the loop by now.
    if (memo) ++memo->built;
    row.senderName = m.bot ? m.bot->name : nameOf(row.senderId, in.detail);
    row.time = stampOf[size_t(i)]->time;
    row.edited = m.editedAt.has_value() && !m.isDeleted();
    row.deleted = m.isDeleted();
    row.encrypted = m.encrypted.value_or(false);
    for (const ChatReaction& r : m.reactions) {
      // A reaction whose count has dropped to zero is not shown, nor listed as the user's own.
      if (r.count <= 0) continue;
      row.reactions.append(QStringLiteral("%1 %2").arg(r.emoji).arg(r.count));
      if (r.mine) row.myReactions.append(r.emoji);
    }
    row.mentionsMe = !in.myUserId.isEmpty() && m.mentions.contains(in.myUserId);
    if (m.location && !m.isDeleted())
      row.place = RowPlace{m.location->lat, m.location->lon, m.location->label.value_or(QString()).trimmed()};
    if (m.attachment) {
      RowFile file;
      file.id = m.attachment->id;
      file.kind = attachmentKindOf(*m.attachment);
      file.name = m.attachment->fileName;
      for (const qint64 bar : m.attachment->waveform.value_or(QList<qint64>()))
        file.waveform.append(int(std::clamp<qint64>(bar, 0, 255)));
      file.transcript = m.attachment->transcript.value_or(QString());
      file.transcriptStatus = m.attachment->transcriptStatus.value_or(QString());
      if (m.attachment->durationMs) file.duration = formatPlayerTime(*m.attachment->durationMs);
      row.file = std::move(file);
    }
    // One context serves the whole loop, so these four fields must be set anew for each row before
    // messageBubbleView is called.
    bubbleContext.runStarts = !withPrevious;
    bubbleContext.sendFailed = in.failedIds.contains(m.id);
    bubbleContext.replyCount = row.replyCount;
    // An empty textKey on an encrypted message means that shownText found its plaintext; otherwise
    // the bubble gets none.
    bubbleContext.decrypted = row.encrypted && row.textKey.isEmpty() ? std::optional<QString>(row.text) : std::nullopt;
    row.bubble = messageBubbleView(m, bubbleContext);
    if (const auto album = albums.constFind(m.id); album != albums.constEnd()) {
      for (const QString& id : *album) {
        const ChatMessage* member = byId.value(id);
        if (!member || !member->attachment) continue;
        const QString picture = in.previews.value(member->attachment->id);
        row.album.append(
            QVariantMap{{QStringLiteral("id"), id},
                        {QStringLiteral("attachmentId"), member->attachment->id},
                        {QStringLiteral("video"), playableKind(*member->attachment) == u"video"},
                        {QStringLiteral("name"), member->attachment->fileName},
                        {QStringLiteral("imageSource"), picture.startsWith(u"data:") ? picture : QString()}});
      }
    }
    rows.append(std::move(row));
  }
  // Stored after the loop, which still compares with the old revisions. Messages that are no
  // longer shown drop out here.
  if (memo) memo->revisions = std::move(revisions);
  return rows;
}

// The first pageSize entries of in.messages must be the newly loaded page, and the rest what is
// already shown. The result is the page's rows and a new row for the edge, the oldest shown
// message; nullopt tells the caller that the whole list must be built.
std::optional<OlderPageRows> buildOlderPageRows(const RoomRowInputs& in, qsizetype pageSize) {
  if (pageSize <= 0 || pageSize >= in.messages.size()) return std::nullopt;
  // Notices above the oldest row wait for the last page: every row reads the room's changes.
  if (in.e2e && !in.keyChanges.isEmpty()) return std::nullopt;
  QSet<QString> pageIds;
  pageIds.reserve(pageSize);
  for (qsizetype i = 0; i < pageSize; ++i) pageIds.insert(in.messages[i].id);
  // The oldest shown row's message, and the one after it whose run the edge's row reads. Shown
  // messages are only looked at, not built: an answer among them quotes and counts its parent.
  const ChatMessage* edge = nullptr;
  const ChatMessage* after = nullptr;
  for (qsizetype i = pageSize; i < in.messages.size(); ++i) {
    const ChatMessage& m = in.messages[i];
    // An answer to a message of the page, or to the edge, changes rows that this shortcut would
    // leave as they are or build with too low a count.
    if (m.parentId && (pageIds.contains(*m.parentId) || (edge && *m.parentId == edge->id))) return std::nullopt;
    if (after || (in.roomTimeline && !inRoomTimeline(m))) continue;
    (edge ? after : edge) = &m;
  }
  // The page's last photo may join an album the edge starts, which regroups both sides.
  if (!edge || isAlbumCandidate(*edge)) return std::nullopt;
  RoomRowInputs page = in;
  page.messages = in.messages.first(pageSize);
  // The edge is built again because its day heading, its run and the divider depend on the message
  // that now stands above it.
  page.messages.append(*edge);
  if (after) page.messages.append(*after);
  // With the memo attached, this small build would replace the recorded revisions with its own few
  // and spoil the next full build.
  page.memo = nullptr;
  QList<RoomRow> rows = buildRoomRows(page);
  if (after && !rows.isEmpty()) rows.removeLast();  // its next row is not here: built as shown
  if (rows.isEmpty() || rows.last().id != edge->id) return std::nullopt;
  OlderPageRows out;
  // Taken out of the page's rows, since it replaces a row already shown while the others are new.
  out.edge = rows.takeLast();
  // The divider moving up leaves the shown row that had it.
  if (std::any_of(rows.cbegin(), rows.cend(), [](const RoomRow& r) { return r.unreadDivider; })) return std::nullopt;
  out.rows = std::move(rows);
  if (RowMemo* memo = in.memo; memo && memo->context) {
    // Without this the next full build would find a different context and take over no rows.
    memo->context->hasOlder = in.hasOlder;  // read by the notices alone, ruled out above
    // The page's rows and the edge, which was built as well.
    memo->built = int(out.rows.size()) + 1;
    if (in.revision)
      for (qsizetype i = 0; i < pageSize; ++i)
        if (const quint64 r = in.revision(in.messages[i].id); r != 0) memo->revisions.insert(in.messages[i].id, r);
  }
  return out;
}

}  // namespace tarn::chat
