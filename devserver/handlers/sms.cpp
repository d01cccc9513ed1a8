// The company SMS/MMS lines of the stand-in server.
//
//   GET  /api/v1/sms/conversations ?cursor&sort&filter&limit (1..100, default 50)
//        filter: "status:eq:open" | "status:eq:closed" (400 otherwise); sort: "-last_message_at"
//        or none -> {items, next_cursor}; newest last_message_at first
//   GET  /api/v1/sms/conversations/{id}                     -> thread (404 unknown)
//   GET  /api/v1/sms/conversations/{id}/messages ?cursor&limit -> {items, next_cursor} newest first
//   POST /api/v1/sms/conversations/{id}/read                -> thread with unread_count 0
//   GET  /api/v1/sms/numbers ?cursor&limit (1..200)         -> {items, next_cursor}
//   GET  /api/v1/sms/messages/{id}/media                    -> {items} (404 unknown message)
//   GET  /api/v1/sms/media/{id}                             -> the bytes, with their Content-Type
//   GET  /api/v1/sms/media/send-mode ?from (a line of the company, 422 otherwise)
//        -> {mode: "direct"} | {mode: "link", link_days} (state "sms.link_lines")
//   POST /api/v1/sms/media  application/octet-stream (415), 1..5,242,880 bytes (413/400) -> 201 {url}
//        (the part's content type is read from its first bytes)
//   POST /api/v1/sms/messages {body, from, media_urls, to} every key present, Idempotency-Key
//        required (400): the same user and key answer the message made the first time (200),
//        a different body under a used key is 422 "VELK-IDEMPOTENCY-MISMATCH". Codes (422):
//        VELK-SMS-NUMBER-INVALID (to not E.164), VELK-SMS-FROM-NOT-OWNED, VELK-SMS-NUMBER-DISABLED,
//        VELK-SMS-BODY-INVALID (blank without media, over 1,600 code points),
//        VELK-SMS-MEDIA-INVALID (a URL this server did not hand out) -> 201 message
//   GET  /api/v1/sms/caps (no query; "integrations:read" company-wide) -> {items: [SmsCap]}
//        (state "sms.caps": the items instead of the defaults)
//   GET  /api/v1/sms/usage/report ?from&to (ISO dates, both optional; "integrations:read" and
//        "messaging:read" company-wide) -> {by_number, by_user, currency, from, to, total} over the
//        stored messages (state "sms.usage": the whole reply instead)
// Every change publishes "sms.message_created" {conversation_id, message_id} or
// "sms.conversation_updated" {conversation_id} on the topic "sms".
//
// Rights: users in "sms.not_users" get 403 on every route; users in "sms.not_senders" get 403
// "VELK-SMS-BODY-INVALID" on sends (a 403 whatever its code), so clients are seen to test the
// status first. State (GET/POST /_control/state):
//   "sms.not_users", "sms.not_senders": [user ids]
//   "sms.link_lines":  {number: link_days or null}: lines that send media as links
//   "sms.extra_numbers": that many more (generated) numbers in the list
//   "sms.fail_sends":  true: sends are stored with status "failed" and error_code "30007"
//   "sms.sends":       counter of messages made by sends (read-only)
//   "sms.uploads":     counter of media uploads (read-only)
// Control: POST /_control/sms/inbound {conversation_id, body, media?: [{content_type, base64}]}
//   adds an inbound message; POST /_control/sms/conversations {count}: that many extra open
//   threads; POST /_control/sms/close {conversation_id}; POST /_control/sms/messages
//   {conversation_id, count}: that many older inbound messages.
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"
#include "devserver/handlers/offset_paging.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace tarn::devserver {
namespace {

// 5 MiB, that is 5 * 1024 * 1024 bytes. The upload route compares with ">", so a file of exactly
// this size is still taken.
constexpr qint64 kMaxMedia = 5242880;
// Noon UTC of that day. Seeded data lies before it, while sends and inbound messages made at run
// time are dated from one hour after it, so the times in replies do not depend on the wall clock.
constexpr qint64 kBase = 1798200000000;  // ms since the epoch: 2026-12-25 (the demo's "now")
constexpr qint64 kMinute = 60000;
// Prefix of the URLs handed out for uploads. The URL serves as a lookup key in Store::uploads; the
// bytes themselves are read back through the media/:id route once a message carries them.
const char kMediaHost[] = "https://media.sms.velk.test/u/";

// Writes UTC with three digits of milliseconds, so kBase becomes "2026-12-25T12:00:00.000Z". The
// literal Z holds only because the date is built with Qt::UTC.
QString timeText(qint64 ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// A 1x1 PNG, so that MMS image rows have something Qt can decode.
const char kPixelPng[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

// Used for an upload waiting to be sent as well as for a part of a message. Sending copies the
// upload and gives the copy an id of its own.
struct Media {
  QString id;
  QString contentType;
  QByteArray bytes;
};

// One text in a thread. Kind, segments, media_count and the sent, delivered and failed times are
// not stored: json() derives them on each call, so changing status, body or media is enough to
// change the reply.
struct Message {
  QString id;
  QString conversation;
  bool outbound = false;
  QString from;
  QString to;
  QString body;
  QString status;
  // Empty means no error, and json() then leaves the key out instead of writing an empty text.
  QString errorCode;
  // Milliseconds since the epoch. The later stages are fixed offsets from it: sent after 1 s,
  // failed after 2 s, delivered after 3 s.
  qint64 at = 0;
  qint64 version = 1;
  QList<Media> media;

  QJsonObject json() const {
    // "segments" is the length divided by 153, rounded up, and at least 1: 153 units give 305 /
    // 153 = 1, 154 give 306 / 153 = 2, and an empty picture message still counts 1. The length is
    // in UTF-16 units, unlike the code point limit that sends are checked against.
    QJsonObject o{{"id", id},
                  {"conversation_id", conversation},
                  {"direction", outbound ? "outbound" : "inbound"},
                  {"from", from},
                  {"to", to},
                  {"body", body},
                  {"kind", media.isEmpty() ? "sms" : "mms"},
                  {"status", status},
                  {"provider_id", QStringLiteral("prov-") + id},
                  {"segments", qint64(std::max<qsizetype>(1, (body.size() + 152) / 153))},
                  {"media_count", qint64(media.size())},
                  {"created_at", timeText(at)},
                  {"version", version}};
    if (!errorCode.isEmpty()) o.insert("error_code", errorCode);
    // Inbound messages get no sent_at. A message with status "read" has both sent_at and
    // delivered_at, a failed one has failed_at only.
    if (outbound && status != u"failed" && status != u"queued") o.insert("sent_at", timeText(at + 1000));
    if (status == u"delivered" || status == u"read") o.insert("delivered_at", timeText(at + 3000));
    if (status == u"failed") o.insert("failed_at", timeText(at + 2000));
    return o;
  }
};

// A line of the company. Threads refer to it by id, while senders name it by its number, hence the
// two lookups in Store.
struct Number {
  QString id;
  QString number;
  QString label;
  // A disabled line is still listed and still answers send-mode; only sending from it is refused.
  bool enabled = true;
  // The times are fixed: created 400 hours and updated 40 hours before kBase. An empty label is
  // left out of the object.
  QJsonObject json() const {
    QJsonObject o{{"id", id},
                  {"number", number},
                  {"enabled", enabled},
                  {"provider_id", "prov-tel"},
                  {"route", QJsonObject{{"kind", "queue"}, {"target_id", "q-support"}}},
                  {"created_at", timeText(kBase - 400 * kMinute * 60)},
                  {"updated_at", timeText(kBase - 40 * kMinute * 60)},
                  {"version", 1}};
    if (!label.isEmpty()) o.insert("label", label);
    return o;
  }
};

// A thread between one outside number and one line. A peer can have several threads on the same
// line, since a send reuses an open thread and leaves closed ones alone.
struct Conversation {
  QString id;
  QString peer;
  QString numberId;
  QString status = QStringLiteral("open");
  qint64 createdAt = 0;
  // Kept by hand, not counted from the messages: the inbound control adds one, the read route sets
  // it to 0, and the seed sets its own value.
  qint64 unread = 0;
  qint64 version = 1;
  // The order is a rule that lastAt(), last_message and the newest-first message list rely on. New
  // messages are appended with a later time, generated older ones are prepended with an earlier
  // one.
  QList<Message> messages;  // oldest first

  // Sort key of the thread list. A thread without messages falls back to its creation time, so it
  // still has a place in the order.
  qint64 lastAt() const { return messages.isEmpty() ? createdAt : messages.last().at; }
  QJsonObject json() const {
    QJsonObject o{{"id", id},
                  {"peer", peer},
                  {"number_id", numberId},
                  {"department_id", "d-sup"},
                  {"route", QJsonObject{{"kind", "queue"}, {"target_id", "q-support"}}},
                  {"status", status},
                  {"unread_count", unread},
                  {"last_message_at", timeText(lastAt())},
                  {"created_at", timeText(createdAt)},
                  {"version", version}};
    // An empty thread has no last_message key at all. The preview is cut to 120 UTF-16 units and
    // is empty for a picture without text.
    if (!messages.isEmpty()) {
      const Message& m = messages.last();
      o.insert("last_message", QJsonObject{{"at", timeText(m.at)},
                                           {"direction", m.outbound ? "outbound" : "inbound"},
                                           {"id", m.id},
                                           {"kind", m.media.isEmpty() ? "text" : "file"},
                                           {"preview", m.body.left(120)}});
    }
    return o;
  }
};

struct Sent {
  QString body;  // the request body as sent, to tell a reused key from a new message
  QString messageId;
};

// Everything the SMS routes share, replaced as a whole by seed(). The conversations sit in a
// std::map, so a reference to one stays valid while others are added; pointers to messages inside
// a QList do not survive changes to that list.
struct Store {
  std::map<QString, Conversation> conversations;
  QList<Number> numbers;
  // An entry stays after it was sent, so one URL can be used in several messages.
  std::map<QString, Media> uploads;   // by URL
  std::map<QString, Sent> sentByKey;  // user + NUL + key
  // One counter serves every prefix, so two ids made here never share a number. Seeding uses 1 to
  // 9 (sm-1 to md-9), which leaves 10 for the first id made by a request and keeps new threads
  // clear of the fixed ids "s-1" and "s-2".
  qint64 nextId = 1;
  QString newId(const char* prefix) { return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(nextId++); }

  // Null for an unknown id. Callers that look up the numberId of a thread use the result without a
  // test, so each thread must point at an entry of `numbers`.
  const Number* numberById(const QString& id) const {
    for (const Number& n : numbers)
      if (n.id == id) return &n;
    return nullptr;
  }
  // Exact text comparison, disabled lines included. Null means the number is not a line of the
  // company.
  const Number* numberOf(const QString& number) const {
    for (const Number& n : numbers)
      if (n.number == number) return &n;
    return nullptr;
  }
  // Searches every thread in turn, since messages have no index of their own. The pointer leads
  // into the thread's list, so use it before that list changes.
  Message* message(const QString& id) {
    for (auto& [cid, c] : conversations)
      for (Message& m : c.messages)
        if (m.id == id) return &m;
    return nullptr;
  }
  // Looks only at parts of stored messages. An upload's own "up-" id is not found here; its bytes
  // can be fetched after a send, under the new "md-" id.
  const Media* media(const QString& id) {
    for (auto& [cid, c] : conversations)
      for (const Message& m : c.messages)
        for (const Media& p : m.media)
          if (p.id == id) return &p;
    return nullptr;
  }
};

// Start state, used at start-up and by the reset hook. Ids come out the same each time because the
// counter restarts at 1 with the new Store; adding a message in the middle shifts the ids of those
// after it.
void seed(Store& s) {
  s = Store{};
  // The lines must exist before the first msg() call, which reads the number of the thread's line.
  // The disabled one gives clients a line that refuses sends.
  s.numbers = {{"n-main", "+14155550100", "Main line", true},
               {"n-support", "+14155550101", "Support", true},
               {"n-old", "+14155550199", "Old line", false}};
  // Returns the element inside the map, not the local copy, so that msg() and the unread count
  // below change the stored thread.
  auto add = [&](const QString& id, const QString& peer, const QString& numberId, qint64 at) -> Conversation& {
    Conversation c;
    c.id = id;
    c.peer = peer;
    c.numberId = numberId;
    c.createdAt = at;
    return s.conversations[id] = c;
  };
  // Appends, so calls for one thread must go from oldest to newest. The returned reference is good
  // until the next message is added to the same thread; attachments and error codes are therefore
  // set right after the call.
  auto msg = [&](Conversation& c, bool outbound, qint64 at, const QString& body, const QString& status) -> Message& {
    Message m;
    m.id = s.newId("sm");
    m.conversation = c.id;
    m.outbound = outbound;
    const QString line = s.numberById(c.numberId)->number;
    m.from = outbound ? line : c.peer;
    m.to = outbound ? c.peer : line;
    m.body = body;
    m.status = status;
    m.at = at;
    c.messages.append(m);
    return c.messages.last();
  };
  const qint64 day = 24 * 60 * kMinute;
  Conversation& a = add("s-1", "+14155550123", "n-main", kBase - 2 * day);
  msg(a, true, kBase - 2 * day + kMinute, "Your table for four is booked for Friday.", "delivered");
  msg(a, false, kBase - day, "Thanks! Can we make it five?", "received");
  // An empty body with a picture: the case where the preview is empty and the kind is "mms".
  Message& pic = msg(a, false, kBase - 30 * kMinute, "", "received");
  pic.media.append({s.newId("md"), "image/png", QByteArray::fromBase64(kPixelPng)});
  // A failed send with its error code, there from the start without switching on "sms.fail_sends".
  msg(a, true, kBase - 20 * kMinute, "Five is fine.", "failed").errorCode = QStringLiteral("30007");
  a.unread = 1;
  Conversation& b = add("s-2", "+447700900123", "n-support", kBase - 3 * day);
  msg(b, false, kBase - 3 * day, "Is my repair ready?", "received");
  msg(b, true, kBase - 3 * day + 5 * kMinute, "Yes, pick it up after 2 pm.", "read");
  // A type clients do not know, with bytes that are no real file, to show how they treat an
  // attachment they cannot display.
  Message& odd = msg(b, false, kBase - 2 * day, "Odd attachment", "received");
  odd.media.append({s.newId("md"), "application/x-velk-unknown", QByteArray("??")});
}

// The type of uploaded bytes from their first bytes, as the real server tells it.
QString sniffedType(const QByteArray& b) {
  // The checks run from the top and the first match wins. startsWith and mid cope with short
  // input, so a file of one or two bytes simply reaches the fallback.
  if (b.startsWith("\x89PNG")) return QStringLiteral("image/png");
  if (b.startsWith("\xff\xd8\xff")) return QStringLiteral("image/jpeg");
  if (b.startsWith("GIF8")) return QStringLiteral("image/gif");
  // RIFF is a container for several formats; bytes 8 to 11 name the content. Any RIFF file other
  // than WAVE goes on to the later checks and normally ends as octet-stream.
  if (b.startsWith("RIFF") && b.mid(8, 4) == "WAVE") return QStringLiteral("audio/wav");
  if (b.startsWith("#!AMR")) return QStringLiteral("audio/amr");
  if (b.startsWith("OggS")) return QStringLiteral("audio/ogg");
  if (b.startsWith("%PDF")) return QStringLiteral("application/pdf");
  // An MP4 with a video track has a video media header ("vmhd").
  if (b.mid(4, 4) == "ftyp") return b.contains("vmhd") ? QStringLiteral("video/mp4") : QStringLiteral("audio/mp4");
  // Unknown content is accepted under this general type; the upload is not refused for it.
  return QStringLiteral("application/octet-stream");
}

// The user's grants: state "me.profile.<id>"'s "permissions" when set, else the account's.
bool holds(DevServer& s, const QString& userId, const char* key) {
  // The grant must be held at company scope.
  return adminHolds(s, userId, QString::fromLatin1(key), {"company"});
}

QJsonArray defaultCaps() {
  auto cap = [](const char* id, const char* scope, const char* period, const char* direction, qint64 used, qint64 max) {
    return QJsonObject{{"id", id},
                       {"scope", scope},
                       {"period", period},
                       {"direction", direction},
                       {"used", used},
                       {"max_messages", max},
                       {"period_start", "2026-12-01T00:00:00Z"},
                       {"version", 1}};
  };
  return {cap("cap-company", "company", "month", "outbound", 9200, 10000),
          cap("cap-inbound", "number", "day", "inbound", 190, 200),
          cap("cap-user", "user", "rolling_hour", "outbound", 3, 50)};
}

// Inbound messages count as one segment each and add nothing to the cost. Three outbound segments
// and one outbound MMS give 3 * 7,500 + 20,000 = 42,500 micro-units; an outbound MMS is charged
// for its segments as well.
QJsonObject usageRow(const QString& key, qint64 outSegments, qint64 outMessages, qint64 inMessages, qint64 mmsOut,
                     qint64 mmsIn) {
  // 7,500 micro-units a segment, 20,000 an MMS.
  return {{"key", key},
          {"sms_out_segments", outSegments},
          {"sms_out_messages", outMessages},
          {"sms_in_messages", inMessages},
          {"sms_in_segments", inMessages},
          {"mms_out", mmsOut},
          {"mms_in", mmsIn},
          {"estimated_cost_micros", outSegments * 7500 + mmsOut * 20000}};
}

// The default code fits missing rights; the send route passes another code with the same 403
// status.
Reply forbidden(const QString& code = QStringLiteral("VELK-FORBIDDEN")) {
  return Reply::problem(403, code, QStringLiteral("No SMS rights"));
}
Reply notFound(const QString& what) { return Reply::problem(404, QStringLiteral("VELK-SMS-NOT-FOUND"), what); }
Reply badRequest(const QString& why) { return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), why); }
// A 422 tied to one field of the request, so that a client can mark the input it belongs to.
Reply invalid(const char* code, const char* field, const char* why) {
  return Reply::fieldProblem(422, QString::fromLatin1(code), QString::fromLatin1(field), QString::fromLatin1(why));
}

// Counts a surrogate pair as one, so a letter and an emoji, three UTF-16 units, give 2. A lone
// surrogate counts as one too, and the bound on i + 1 keeps a high surrogate at the very end from
// reading past the text.
qint64 codePoints(const QString& s) {
  qint64 n = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

// Limit for threads and messages. The numbers route passes a default rule instead, which is why
// its limit differs.
constexpr PagingRule kSmsPaging{.most = 100};

// The page of `all` the request asks, each entry written by `json`; a bad limit or cursor 400.
template <typename T, typename F>
Reply page(const Request& r, const QList<T>& all, PagingRule rule, F json) {
  // offsetPaging fills both values or returns the reply to send instead. All entries are written
  // as JSON before offsetPage receives the wanted range, so the work grows with the whole list,
  // not with the page.
  int offset = 0, limit = 0;
  if (auto bad = offsetPaging(r, offset, limit, rule)) return *bad;
  QJsonArray items;
  for (const T& entry : all) items.append(json(entry));
  return offsetPage(items, offset, limit);
}

// The report over the stored messages: per line and in total (per user: the one demo sender).
QJsonObject usageReport(const Store& store, const QString& from, const QString& to) {
  // Sums for one line or for the total. Inbound needs no segment count because usageRow derives it
  // from the number of messages.
  struct Counts {
    qint64 outSegments = 0, outMessages = 0, in = 0, mmsOut = 0, mmsIn = 0;
  };
  // Keyed by number, so threads on the same line share a row and the rows come out sorted by
  // number. The entry is made before the messages are read: a line whose threads are all empty
  // still gets a row of zeros.
  std::map<QString, Counts> byLine;
  Counts all;
  for (const auto& [id, c] : store.conversations) {
    const Number* line = store.numberById(c.numberId);
    Counts& n = byLine[line ? line->number : c.numberId];
    for (const Message& m : c.messages) {
      // Each message is added to its line and to the total in one pass, so the total equals the
      // sum of the rows. Failed sends count like any other. The seed gives 3 outbound segments, 4
      // inbound messages and 2 inbound MMS, at 22,500 micro-units.
      for (Counts* k : {&n, &all}) {
        if (m.outbound) {
          // Taken from the message's own JSON, so the report cannot disagree with the "segments"
          // clients see on the message.
          k->outSegments += m.json().value("segments").toInteger();
          ++k->outMessages;
          if (!m.media.isEmpty()) ++k->mmsOut;
        } else {
          ++k->in;
          if (!m.media.isEmpty()) ++k->mmsIn;
        }
      }
    }
  }
  QJsonArray lines;
  for (const auto& [key, k] : byLine)
    lines.append(usageRow(key, k.outSegments, k.outMessages, k.in, k.mmsOut, k.mmsIn));
  const QJsonObject total =
      usageRow(QStringLiteral("total"), all.outSegments, all.outMessages, all.in, all.mmsOut, all.mmsIn);
  // from and to are echoed into the report and do not select messages.
  return {
      {"from", from},
      {"to", to},
      {"currency", "usd"},
      {"by_number", lines},
      {"by_user", QJsonArray{usageRow(QStringLiteral("u-demo"), all.outSegments, all.outMessages, 0, all.mmsOut, 0)}},
      {"total", total}};
}

// Runs for a server and gives it its own Store. The helper lambdas below are locals, so handlers
// capture them by value; the Store lives on through the shared_ptr copies, and `s` must outlive
// the handlers, which it holds itself.
const ModuleRegistry::Add kSms([](DevServer& server) {
  DevServer* s = &server;
  auto store = std::make_shared<Store>();
  seed(*store);
  // Refills the same object in place, so handlers already registered see the fresh state.
  server.addResetHook([store] { seed(*store); });

  // Reads the state at every request, so a test can take the rights away and give them back while
  // the server runs.
  auto user = [s](const Request& r) {
    return !s->state().value(QStringLiteral("sms.not_users")).toStringList().contains(r.user);
  };
  // A missing key reads as 0, so the first call stores 1.
  auto bump = [s](const char* key) { s->state().insert(key, s->state().value(key).toInt() + 1); };
  // Call it after the change is made: the version goes up first, then the event goes out, and a
  // client that fetches the thread on the event finds the new content.
  auto updated = [s](Conversation& c) {
    ++c.version;
    s->publishEvent(QStringLiteral("sms.conversation_updated"), QJsonObject{{"conversation_id", c.id}});
  };
  auto created = [s](const Conversation& c, const Message& m) {
    s->publishEvent(QStringLiteral("sms.message_created"),
                    QJsonObject{{"conversation_id", c.id}, {"message_id", m.id}});
  };
  // Adds the path prefix and checks the user before the handler runs, so no handler here repeats
  // the 403 test. The control handlers at the end are added without it and are open to any user.
  auto route = [s, user](const QString& method, const QString& path, Handler h) {
    s->addHandler(method, QStringLiteral("/api/v1/sms/") + path, [user, h](const Request& r) {
      if (!user(r)) return forbidden();
      return h(r);
    });
  };
  using ConvHandler = std::function<Reply(const Request&, Conversation&)>;
  // Route for one thread: answers 404 itself and gives the handler a reference to the stored
  // thread, so changes made there last.
  auto onThread = [store, route](const QString& method, const QString& tail, ConvHandler h) {
    route(method, QStringLiteral("conversations/:id") + tail, [store, h](const Request& r) {
      auto it = store->conversations.find(r.params.value(QStringLiteral("id")));
      if (it == store->conversations.end()) return notFound(QStringLiteral("No such thread"));
      return h(r, it->second);
    });
  };

  route("GET", "conversations", [store](const Request& r) {
    const QString filter = r.queryValue(QStringLiteral("filter"));
    if (!filter.isEmpty() && filter != u"status:eq:open" && filter != u"status:eq:closed")
      return badRequest(QStringLiteral("filter must be status:eq:open or status:eq:closed"));
    const QString sort = r.queryValue(QStringLiteral("sort"));
    if (!sort.isEmpty() && sort != u"-last_message_at") return badRequest(QStringLiteral("sort"));
    QList<const Conversation*> list;
    // section(':', 2) takes the text from the third field on: "status:eq:closed" gives "closed".
    // The check above has already limited the filter to two values.
    for (const auto& [id, c] : store->conversations)
      if (filter.isEmpty() || filter.section(u':', 2) == c.status) list.append(&c);
    // Equal times are ordered by id, because paging by offset needs the same order on every
    // request. Ids compare as text, so "s-2" comes before "s-10" in this descending order.
    std::sort(list.begin(), list.end(), [](const Conversation* a, const Conversation* b) {
      return a->lastAt() != b->lastAt() ? a->lastAt() > b->lastAt() : a->id > b->id;
    });
    return page(r, list, kSmsPaging, [](const Conversation* c) { return c->json(); });
  });

  onThread("GET", "", [](const Request&, Conversation& c) { return Reply::json(c.json()); });

  onThread("GET", "/messages", [](const Request& r, Conversation& c) {
    if (!r.queryValue(QStringLiteral("sort")).isEmpty() || !r.queryValue(QStringLiteral("filter")).isEmpty())
      return badRequest(QStringLiteral("messages take neither sort nor filter"));
    // Reverses the stored order. The pointers into the thread are used only while this request is
    // answered.
    QList<const Message*> newest;
    for (const Message& m : c.messages) newest.prepend(&m);
    return page(r, newest, kSmsPaging, [](const Message* m) { return m->json(); });
  });

  onThread("POST", "/read", [updated](const Request& r, Conversation& c) {
    if (!r.body.isEmpty()) return badRequest(QStringLiteral("read takes no body"));
    // The version goes up and the event is published even if the count was already 0.
    c.unread = 0;
    updated(c);
    return Reply::json(c.json());
  });

  route("GET", "numbers", [s, store](const Request& r) {
    // Works on a copy: the generated numbers appear in this list only, and numberOf() does not
    // know them, so sending from one is refused. With "sms.extra_numbers" = 2 they are n-gen-1
    // with +14155560000 and n-gen-2 with +14155560001.
    QList<Number> all = store->numbers;
    const int extra = s->state().value(QStringLiteral("sms.extra_numbers")).toInt();
    for (int i = 0; i < extra; ++i)
      all.append({QStringLiteral("n-gen-%1").arg(i + 1), QStringLiteral("+1415556%1").arg(i, 4, 10, QLatin1Char('0')),
                  QString(), true});
    return page(r, all, {}, [](const Number& n) { return n.json(); });
  });

  route("GET", "messages/:id/media", [store](const Request& r) {
    Message* m = store->message(r.params.value(QStringLiteral("id")));
    if (!m) return notFound(QStringLiteral("No such message"));
    QJsonArray items;
    // "position" is the index in the message, which keeps the order of media_urls from the send.
    for (qsizetype i = 0; i < m->media.size(); ++i)
      items.append(QJsonObject{{"id", m->media.at(i).id},
                               {"message_id", m->id},
                               {"content_type", m->media.at(i).contentType},
                               {"position", qint64(i)},
                               {"size_bytes", qint64(m->media.at(i).bytes.size())}});
    return Reply::json(QJsonObject{{"items", items}});
  });

  // Registered ahead of media/:id, whose :id could also take the word "send-mode".
  route("GET", "media/send-mode", [s, store](const Request& r) {
    const QString from = r.queryValue(QStringLiteral("from"));
    if (from.isEmpty()) return badRequest(QStringLiteral("from is required"));
    if (!store->numberOf(from)) return invalid("VELK-SMS-FROM-NOT-OWNED", "from", "not a line of the company");
    const QVariantMap links = s->state().value(QStringLiteral("sms.link_lines")).toMap();
    // The presence of the key decides, not its value. {"+14155550100": 7} answers link mode with
    // link_days 7; with null in place of 7 the mode is still "link" and link_days is left out.
    if (!links.contains(from)) return Reply::json(QJsonObject{{"mode", "direct"}});
    QJsonObject o{{"mode", "link"}};
    if (!links.value(from).isNull()) o.insert("link_days", links.value(from).toInt());
    return Reply::json(o);
  });

  route("GET", "media/:id", [store](const Request& r) {
    const Media* m = store->media(r.params.value(QStringLiteral("id")));
    if (!m) return notFound(QStringLiteral("No such media"));
    Reply reply;
    // The type is the one stored with the part: sniffed for an upload, taken as given for media
    // from the inbound control.
    reply.headers.append({"Content-Type", m->contentType.toUtf8()});
    reply.body = m->bytes;
    return reply;
  });

  // Names the whole path because this call does not go through the route helper that adds the
  // prefix. It has to match the route registered next.
  s->takesRawBody("POST", "/api/v1/sms/media");
  route("POST", "media", [store, bump](const Request& r) {
    // A prefix test, so parameters after the type are allowed.
    if (!r.header("content-type").startsWith("application/octet-stream"))
      return Reply::problem(415, QStringLiteral("VELK-UNSUPPORTED-MEDIA-TYPE"), QStringLiteral("octet-stream only"));
    if (r.body.isEmpty()) return badRequest(QStringLiteral("empty file"));
    if (r.body.size() > kMaxMedia)
      return Reply::problem(413, QStringLiteral("VELK-SMS-MEDIA-TOO-LARGE"), QStringLiteral("Over 5 MiB"));
    // The upload is kept under its URL and belongs to no message yet. Right after seeding the
    // first one gets the id "up-10".
    Media m;
    m.id = store->newId("up");
    m.contentType = sniffedType(r.body);
    m.bytes = r.body;
    const QString url = QString::fromLatin1(kMediaHost) + m.id;
    store->uploads[url] = m;
    bump("sms.uploads");
    return Reply::json(QJsonObject{{"url", url}}, 201);
  });

  // The checks go from form to content: 400 for a malformed request, 403 for a user who may not
  // send, then the idempotency key, then the 422 rules. Nothing is stored until all have passed,
  // and a refused send does not use up its key, so the client may correct the body and repeat it.
  route("POST", "messages", [s, store, bump, updated, created](const Request& r) {
    const QByteArray key = r.header("idempotency-key");
    if (key.isEmpty()) return badRequest(QStringLiteral("Idempotency-Key is required"));
    const QJsonObject b = r.json();
    // Tests presence only, so that a missing key gets a message naming it; the types are checked
    // next.
    for (const char* k : {"body", "from", "media_urls", "to"})
      if (!b.contains(QLatin1String(k))) return badRequest(QStringLiteral("%1 is required").arg(QLatin1String(k)));
    if (std::optional<Reply> bad = wrongFields(b, {{"body", QJsonValue::String, true},
                                                   {"from", QJsonValue::String, true},
                                                   {"to", QJsonValue::String, true},
                                                   {"media_urls", QJsonValue::Array}}))
      return *bad;
    QStringList urls;
    for (const QJsonValue& v : b.value(QStringLiteral("media_urls")).toArray()) {
      if (!v.isString()) return badRequest(QStringLiteral("media_urls holds texts"));
      urls.append(v.toString());
    }
    if (s->state().value(QStringLiteral("sms.not_senders")).toStringList().contains(r.user))
      return forbidden(QStringLiteral("VELK-SMS-BODY-INVALID"));
    // The NUL keeps user and key apart: user "ab" with key "c" and user "a" with key "bc" get
    // different slots.
    const QString slot = r.user + QChar(u'\0') + QString::fromLatin1(key);
    // The raw text is compared, not the parsed JSON, so the same fields in another order count as
    // a different message.
    const QString requestText = QString::fromUtf8(r.body);
    if (auto it = store->sentByKey.find(slot); it != store->sentByKey.end()) {
      if (it->second.body != requestText)
        return Reply::problem(422, QStringLiteral("VELK-IDEMPOTENCY-MISMATCH"),
                              QStringLiteral("The key was used for another message"));
      // A repeat returns the stored message as it is now, without a new message, counter step or
      // event. It comes before the content checks, which therefore do not run again for a repeat.
      if (const Message* m = store->message(it->second.messageId)) return Reply::json(m->json(), 200);
    }
    const QString to = b.value(QStringLiteral("to")).toString();
    const QString from = b.value(QStringLiteral("from")).toString();
    const QString body = b.value(QStringLiteral("body")).toString();
    // A plus sign and 7 to 15 digits, the first not 0. Spaces and dashes are refused, not removed.
    static const QRegularExpression e164(QStringLiteral("^\\+[1-9]\\d{6,14}$"));
    if (!e164.match(to).hasMatch()) return invalid("VELK-SMS-NUMBER-INVALID", "to", "not an E.164 number");
    const Number* line = store->numberOf(from);
    if (!line) return invalid("VELK-SMS-FROM-NOT-OWNED", "from", "not a line of the company");
    if (!line->enabled) return invalid("VELK-SMS-NUMBER-DISABLED", "from", "the line is disabled");
    // Attachments excuse a blank body but not a long one. 1,600 emoji pass, although they take
    // 3,200 UTF-16 units and are reported as 21 segments.
    if ((body.trimmed().isEmpty() && urls.isEmpty()) || codePoints(body) > 1600)
      return invalid("VELK-SMS-BODY-INVALID", "body", "blank or over 1600 characters");
    // Every URL is resolved before a thread is looked for or made, so an unknown one leaves no
    // empty thread behind. A URL given twice yields two parts with different ids.
    QList<Media> media;
    for (const QString& u : urls) {
      auto up = store->uploads.find(u);
      if (up == store->uploads.end()) return invalid("VELK-SMS-MEDIA-INVALID", "media_urls", "unknown media URL");
      media.append(up->second);
      media.last().id = store->newId("md");
    }
    // Only an open thread on the same line is reused. The loop does not stop at the first match,
    // so with several open ones the last in id order is taken.
    Conversation* thread = nullptr;
    for (auto& [id, c] : store->conversations)
      if (c.peer == to && c.numberId == line->id && c.status == u"open") thread = &c;
    if (!thread) {
      Conversation c;
      c.id = store->newId("s");
      c.peer = to;
      c.numberId = line->id;
      c.createdAt = kBase + 60 * kMinute + store->nextId * 1000;
      // Points at the element in the map, not at the local c, which ends with this block.
      thread = &(store->conversations[c.id] = c);
    }
    Message m;
    m.id = store->newId("sm");
    m.conversation = thread->id;
    m.outbound = true;
    m.from = from;
    m.to = to;
    m.body = body;
    m.media = media;
    // At least one second after the thread's last message, which keeps the list oldest first.
    // Right after seeding, a text to a new peer makes thread s-10, created at 13:00:11, and
    // message sm-11 at 13:00:12.
    m.at = std::max(thread->lastAt() + 1000, kBase + 60 * kMinute + store->nextId * 1000);
    // A failed send is still stored and answered with 201; the client learns of the failure from
    // the status and error code in the message.
    const bool fail = s->state().value(QStringLiteral("sms.fail_sends")).toBool();
    m.status = fail ? QStringLiteral("failed") : QStringLiteral("sent");
    if (fail) m.errorCode = QStringLiteral("30007");
    thread->messages.append(m);
    // Written only now that the message exists. The events follow after the message is in the
    // thread, so a client reacting to them can fetch it.
    store->sentByKey[slot] = {requestText, m.id};
    bump("sms.sends");
    updated(*thread);
    created(*thread, m);
    return Reply::json(m.json(), 201);
  });

  // The right is checked before the query, so a user without it gets 403 even for a malformed
  // request.
  route("GET", "caps", [s](const Request& r) {
    if (!holds(*s, r.user, "integrations:read")) return forbidden();
    if (!r.query.isEmpty()) return badRequest(QStringLiteral("caps take no query"));
    // Tests whether the state is set, not whether it holds entries: an empty list there gives an
    // empty "items", not the defaults.
    const QVariant set = s->state().value(QStringLiteral("sms.caps"));
    return Reply::json(
        QJsonObject{{"items", set.isValid() ? QJsonArray::fromVariantList(set.toList()) : defaultCaps()}});
  });

  route("GET", "usage/report", [s, store](const Request& r) {
    if (!holds(*s, r.user, "integrations:read") || !holds(*s, r.user, "messaging:read")) return forbidden();
    const QString from = r.queryValue(QStringLiteral("from"));
    const QString to = r.queryValue(QStringLiteral("to"));
    // Each date is checked by itself; their order is not compared.
    for (const QString& d : {from, to})
      if (!d.isEmpty() && !QDate::fromString(d, Qt::ISODate).isValid())
        return badRequest(QStringLiteral("from and to are ISO dates"));
    // A set report is returned unchanged, whatever from and to say, but only after the rights and
    // the dates were checked.
    const QVariant set = s->state().value(QStringLiteral("sms.usage"));
    if (set.isValid()) return Reply::json(QJsonObject::fromVariantMap(set.toMap()));
    return Reply::json(usageReport(*store, from.isEmpty() ? QStringLiteral("2026-12-01") : from,
                                   to.isEmpty() ? QStringLiteral("2026-12-31") : to));
  });

  // Plays the outside number writing to the line. The thread is chosen by id, so a closed one
  // takes the message too and stays closed.
  server.addControlHandler("POST", "/_control/sms/inbound", [store, updated, created](const Request& r) {
    const QJsonObject b = r.json();
    auto it = store->conversations.find(b.value(QStringLiteral("conversation_id")).toString());
    if (it == store->conversations.end()) return notFound(QStringLiteral("No such thread"));
    Conversation& c = it->second;
    Message m;
    m.id = store->newId("sm");
    m.conversation = c.id;
    m.from = c.peer;
    // Needs the line of the thread to exist in `numbers`; there is no test for null.
    m.to = store->numberById(c.numberId)->number;
    m.body = b.value(QStringLiteral("body")).toString();
    m.status = QStringLiteral("received");
    m.at = std::max(c.lastAt() + 1000, kBase + 60 * kMinute + store->nextId * 1000);
    // Type and bytes are taken from the request without sniffing, so a test can attach a type that
    // does not fit the content.
    for (const QJsonValue& v : b.value(QStringLiteral("media")).toArray())
      m.media.append({store->newId("md"), v.toObject().value("content_type").toString(),
                      QByteArray::fromBase64(v.toObject().value("base64").toString().toLatin1())});
    c.messages.append(m);
    // Counted before updated() publishes, so a client that reloads the thread on the event sees
    // the new number.
    ++c.unread;
    updated(c);
    created(c, m);
    return Reply::json(m.json());
  });
  // Fills a thread with history for paging tests. It publishes no event and leaves the unread
  // count and the version as they are.
  server.addControlHandler("POST", "/_control/sms/messages", [store](const Request& r) {
    const QJsonObject b = r.json();
    auto it = store->conversations.find(b.value(QStringLiteral("conversation_id")).toString());
    if (it == store->conversations.end()) return notFound(QStringLiteral("No such thread"));
    Conversation& c = it->second;
    const int count = b.value(QStringLiteral("count")).toInt();
    // Read once before the loop, since prepending changes first(). A second call starts from the
    // oldest message of the first call and goes further back.
    const qint64 first = c.messages.isEmpty() ? c.createdAt : c.messages.first().at;
    for (int i = 0; i < count; ++i) {
      Message m;
      m.id = store->newId("sm");
      m.conversation = c.id;
      m.from = c.peer;
      m.to = store->numberById(c.numberId)->number;
      m.body = QStringLiteral("Older message %1").arg(i + 1);
      m.status = QStringLiteral("received");
      // Steps of 7 minutes back, so prepending keeps the list oldest first. For s-1, whose first
      // message is at 12:01, a count of 2 adds messages at 11:54 and 11:47; the reply then says 6,
      // the whole thread and not the number added.
      m.at = first - qint64(i + 1) * 7 * kMinute;
      c.messages.prepend(m);
    }
    return Reply::json(QJsonObject{{"count", qint64(c.messages.size())}});
  });
  server.addControlHandler("POST", "/_control/sms/conversations", [store](const Request& r) {
    const int count = r.json().value(QStringLiteral("count")).toInt();
    for (int i = 0; i < count; ++i) {
      Conversation c;
      // The ids start at s-gen-0001 on every call, so a repeat replaces those threads, with any
      // messages they had, instead of adding more. Count 3 and then 5 leaves 5 generated threads.
      c.id = QStringLiteral("s-gen-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
      c.peer = QStringLiteral("+1415555%1").arg(2000 + i, 4, 10, QLatin1Char('0'));
      c.numberId = QStringLiteral("n-main");
      // Ten days apart going back from kBase, the first on 15 December. Having no messages, the
      // threads sort by this time and come after the seeded ones.
      c.createdAt = kBase - qint64(i + 1) * 10 * 24 * 60 * kMinute;
      store->conversations[c.id] = c;
    }
    // The total with the seeded threads: 5 after asking for 3 on a fresh store.
    return Reply::json(QJsonObject{{"count", qint64(store->conversations.size())}});
  });
  server.addControlHandler("POST", "/_control/sms/close", [store, updated](const Request& r) {
    auto it = store->conversations.find(r.json().value(QStringLiteral("conversation_id")).toString());
    if (it == store->conversations.end()) return notFound(QStringLiteral("No such thread"));
    // From now on a send to this peer opens a new thread, because only open ones are reused.
    it->second.status = QStringLiteral("closed");
    updated(it->second);
    return Reply::json(it->second.json());
  });
});

}  // namespace
}  // namespace tarn::devserver
