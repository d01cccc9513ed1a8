#pragma once
// The rows of the room's message list, built from the loaded and pending messages: author
// runs, day separators on local calendar days, the unread divider, delivery ticks and reply
// quotes. Encrypted messages show their plaintext only when this device has it; otherwise the
// row carries the encrypted placeholder, never the ciphertext. In an encrypted room a member's
// key change shows as a notice at its place in time between the messages.
// Pure functions: no state, no clock of their own (callers pass "today").

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/model/e2e_store.h"
#include "app/core/records/shared_field.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace tarn::chat {

enum class Delivery { none, pending, sent, delivered, read, failed };
enum class BubbleRun { single, first, middle, last };
QString deliveryName(Delivery d);
QString bubbleRunName(BubbleRun r);

// The local calendar day of a message (DST days are ordinary days here).
QDate localDayOf(const ChatMessage& m);
// Whether `m` starts a new local day after `previous` (none: the first row).
bool isNewDay(const ChatMessage* previous, const ChatMessage& m);
// "today", "yesterday" or the day in the locale's long date form: the key of the first two
// ("app.chat.today", "app.chat.yesterday") or the date text.
struct DayLabel {
  QString key;
  QString text;
  bool operator==(const DayLabel&) const = default;
};
DayLabel dayLabel(QDate day, QDate today);
// Same sender, not a system or member line, and written within 5 minutes of each other.
bool sameAuthorRun(const ChatMessage& a, const ChatMessage& b);
BubbleRun bubbleRunOf(bool sameAsPrevious, bool sameAsNext);

// A notice that a member's device key changed: its key ("chat-e2e-key-changed-" and the change's
// time in whole milliseconds) and the member's name in the room ("" when unknown).
struct KeyChangeNotice {
  QString key;
  QString name;
  bool operator==(const KeyChangeNotice&) const = default;
};
// The changes with after < at <= upTo (a missing bound does not limit), in the list's order.
QList<KeyChangeNotice> keyChangeNotices(const QList<E2eChange>& changes, const std::optional<ChatTime>& after,
                                        const std::optional<ChatTime>& upTo,
                                        const std::optional<ChatRoomDetail>& detail);
// The text a notice shows: a member whose name is not known gets a text of its own.
QString keyChangeNoticeTextKey(const KeyChangeNotice& notice);
// The notices as the list's rows read them: [{key, name, textKey}].
QVariantList keyChangeNoticeViews(const QList<KeyChangeNotice>& notices);

// A photo or video that may stand in an album: a confirmed, plain message of a person (no bot,
// no answer, no system line, not encrypted, not deleted).
bool isAlbumCandidate(const ChatMessage& m);
// Runs of album candidates that one person sent within 60 s of each other, in list order; a
// message joins only without a caption, reactions, answers, card or poll (the first may carry
// a caption). First message id -> the run's ids, runs of two or more only.
QHash<QString, QStringList> groupAlbums(const QList<ChatMessage>& messages);
QHash<QString, QStringList> groupAlbums(const std::vector<const ChatMessage*>& messages);

// One tile of an album drawn `width` wide (at most 260): place and size, and on the fourth
// tile of a longer album how many more the gallery holds.
struct AlbumTile {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  int more = 0;
  bool operator==(const AlbumTile&) const = default;
};
// Two: side by side, 172 high; three: one wide tile over two squares; four or more: two rows of
// two squares. Tiles are 2 px apart.
QList<AlbumTile> albumLayout(int count, double width);

// The parts of a row that most rows lack, held once per row that has them (a long room's rows
// would otherwise carry a dozen empty fields each); read through the row's accessors.
struct RowQuote {
  QString id;  // the message answered
  QString name;
  QString text;
  QString key;  // like RoomRow::textKey, for the quote
  bool operator==(const RowQuote&) const = default;
};
struct RowFile {
  QString id;
  QString kind;  // "image", "voice", "file", ...
  QString name;
  QList<int> waveform;       // voice messages: bars 0..255
  QString duration;          // voice messages: "m:ss"
  QString transcript;        // voice messages: the server's transcript, when it has one
  QString transcriptStatus;  // "pending" while the server makes one
  bool operator==(const RowFile&) const = default;
};
struct RowPlace {  // a shared place: its coordinates and label
  double lat = 0;
  double lon = 0;
  QString label;
  bool operator==(const RowPlace&) const = default;
};

struct RoomRow {
  QString key;  // stable across the pending id's replacement by the server's id
  QString id;
  qint64 seq = 0;
  QString text;     // what the bubble shows; empty when textKey says it
  QString textKey;  // "app.chat.encrypted", "app.chat.sender_mismatch", "app.chat.deleted" or ""
  QString senderId;
  QString senderName;
  bool mine = false;
  QString time;  // local time of day, short form
  QString dayKey;
  QString dayText;   // non-empty (or dayKey set) on the first row of a local day
  QString dayOfKey;  // the label of the row's day, on every row (the sticky day header)
  QString dayOfText;
  bool unreadDivider = false;
  QString delivery;  // deliveryName(); "none" for others' messages
  QString run;
  bool edited = false;
  bool deleted = false;
  bool encrypted = false;
  bool mentionsMe = false;
  bool heard = false;  // voice messages: played on this account
  bool highlighted = false;
  core::records::Shared<RowQuote> quote;
  QStringList reactions;  // "<emoji> <count>"
  QStringList myReactions;
  qint64 replyCount = 0;
  core::records::Shared<RowFile> file;
  QString imageSource;  // pictures: their bytes as a data URL once fetched
  core::records::Shared<RowPlace> place;
  QVariantList keyNotices;       // key changes since the older neighbour, above the bubble
  QVariantList keyNoticesAfter;  // the newest row: key changes since it, below the bubble
  // What the bubble shows beyond the roles above (messageBubbleView); empty for plain text.
  QVariantMap bubble;
  // The first row of an album stands for all of it: [{id, attachmentId, video, name, imageSource}]
  // in list order; the album's other messages have no row of their own.
  QVariantList album;

  // The rare parts as the list's roles read them ("" or 0 when the row has none).
  const QString& quoteId() const { return quote ? quote->id : none(); }
  const QString& quoteName() const { return quote ? quote->name : none(); }
  const QString& quoteText() const { return quote ? quote->text : none(); }
  const QString& quoteKey() const { return quote ? quote->key : none(); }
  const QString& attachmentId() const { return file ? file->id : none(); }
  const QString& attachmentKind() const { return file ? file->kind : none(); }
  const QString& attachmentName() const { return file ? file->name : none(); }
  QList<int> waveform() const { return file ? file->waveform : QList<int>(); }
  const QString& duration() const { return file ? file->duration : none(); }
  const QString& transcript() const { return file ? file->transcript : none(); }
  const QString& transcriptStatus() const { return file ? file->transcriptStatus : none(); }
  bool hasLocation() const { return place.has_value(); }
  double lat() const { return place ? place->lat : 0; }
  double lon() const { return place ? place->lon : 0; }
  const QString& locationLabel() const { return place ? place->label : none(); }
  bool operator==(const RoomRow&) const = default;

 private:
  static const QString& none() {
    static const QString empty;
    return empty;
  }
};

// What a row's time costs to work out (the local day and time of day), kept between builds by
// message id; a message whose time changed is worked out again.
struct RowStamps {
  struct Stamp {
    qint64 micros = 0;
    QDate day;
    QString time;
  };
  QHash<QString, Stamp> byId;
};

// Rows of the build before, taken over by the next build: a message whose revision is the one
// its shown row was built from, and whose row comes out the same in what its neighbours and the
// room decide (day, run, divider, quote, ticks), keeps the shown row instead of being built again.
// So a page of history costs its own rows and the row at its edge. Messages whose bubble reads
// the clock or other messages' pictures (polls, calls, cards, GIFs, link previews, albums) and
// those without a revision are always built.
struct RowMemo {
  // What every row reads from the room; when it differs, every row is built.
  struct Context {
    QString myUserId;
    std::optional<ChatRoomDetail> detail;
    QSet<QString> failedIds;
    QDate today;
    bool e2e = false;
    QList<E2eChange> keyChanges;
    bool hasOlder = false;
    bool inThread = false;
    QString locale;
    bool operator==(const Context&) const = default;
  };
  std::optional<Context> context;
  QHash<QString, quint64> revisions;  // message id -> the revision its shown row was built from
  // The row the list shows under a key, null when none.
  std::function<const RoomRow*(const QString& key)> shown;
  int built = 0;  // rows the last build made afresh (the others were taken over)
  void clear() {
    context.reset();
    revisions.clear();
  }
};

struct RoomRowInputs {
  QList<ChatMessage> messages;  // by seq, oldest first (loaded, then pending)
  QSet<QString> failedIds;      // pending messages whose delivery failed
  std::optional<ChatRoomDetail> detail;
  QString myUserId;
  std::optional<qint64> lastReadSeqAtOpen;
  std::function<std::optional<QString>(const QString& id)> plaintext;  // may be empty
  std::function<bool(const QString& id)> senderMismatch;               // may be empty
  QHash<QString, QString> keys;                                        // message id -> row key
  QString highlightId;
  QSet<QString> heard;               // voice messages played
  QHash<QString, QString> previews;  // attachment id -> data URL of its picture
  QSet<QString> gifHosts;            // where the outside GIF provider's pictures may come from
  QDate today;
  QDateTime now;  // polls and calls are judged at this time (invalid: the current time)
  bool inThread = false;
  // The room's own conversation: answers that stand only in their thread get no row (they still
  // count under their root).
  bool roomTimeline = false;
  bool e2e = false;             // the room is end-to-end encrypted
  QList<E2eChange> keyChanges;  // the room's key changes, newest first
  bool hasOlder = false;        // older pages are not loaded: no notices above the oldest row
  RowStamps* stamps = nullptr;  // may be null
  // A message's revision, bumped whenever its loaded copy changes; 0 when it has none.
  std::function<quint64(const QString& id)> revision;  // may be empty
  RowMemo* memo = nullptr;                             // may be null: every row is built
};

// The rows, oldest first.
QList<RoomRow> buildRoomRows(const RoomRowInputs& in);
// The rows a page of history adds: `in` as for buildRoomRows, its first `pageSize` messages the
// page put in front of those the shown rows were built from. When the page changes no shown row
// but the oldest (its day header, run and divider follow from its new neighbour), the page's rows
// and that row as it reads now, in O(page); otherwise none and every row is to be built (a shown
// message answering into the page or the edge, an album across the edge, the unread divider
// moving into the page, key-change notices). With a memo, the page's rows count as shown.
struct OlderPageRows {
  QList<RoomRow> rows;  // oldest first
  RoomRow edge;         // the row that was the oldest shown
};
std::optional<OlderPageRows> buildOlderPageRows(const RoomRowInputs& in, qsizetype pageSize);
// The delivery of an own message with `seq` given the other members' marks.
Delivery deliveryOf(const ChatMessage& m, bool failed, const QList<ChatMember>& members, const QString& myUserId);

}  // namespace tarn::chat
