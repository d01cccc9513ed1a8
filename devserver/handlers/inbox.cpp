// The team inbox of the stand-in server: customer conversations on outside channels.
//
//   GET  /api/v1/inbox/conversations ?status (required: open|offered|assigned|archived)
//        &before_at&before_id (both or neither) &limit (1..100) &channel_id&assignee&route_kind&route_target_id
//        -> {items, reconnect_channels}; newest last_message_at first, ties by id descending
//   GET  /api/v1/inbox/conversations/{id}                       -> conversation (404 unknown)
//   GET  /api/v1/inbox/conversations/{id}/messages ?before_at&before_id | ?after_at&after_id, &limit (1..200)
//        -> {items} oldest first: before: the newest `limit` older than the cursor; after: the
//        oldest `limit` newer than it; neither: the oldest `limit`. Times compare to the microsecond.
//   POST .../{id}/messages {body, template}: both keys present, exactly one not null; 65,536 code
//        points on WhatsApp, else 4,096 (422); templates on WhatsApp only (422) -> 201 message
//   POST .../{id}/media ?file_name (required) &caption (<= 4,096) &fallback=link; body the raw
//        bytes as application/octet-stream (415 otherwise), 1..16,777,216 bytes (400); a kind the
//        channel does not take goes only as a link where the channel allows it (400) -> 201 message
//   GET  .../{id}/messages/{mid}/media                     -> the bytes (404 without attachment); an
//        uploaded audio file is also a voice note of that message id (/api/v1/voice-notes/…)
//   GET  .../{id}/media-capabilities                      -> {channel_kind, link_fallback, media_kinds}
//   GET | POST .../{id}/typing                            -> {visitor_typing}
//   POST .../{id}/read | take | archive                   -> conversation (409 when not possible)
//   POST .../{id}/assign {user_id} | transfer {route: {kind, target_id}} -> conversation (422 unknown)
//   POST .../{id}/delivery-call                           -> {masked, pin}; 409 VELK-INT-DELIVERY-NOT-AN-ORDER
//        off delivery channels, VELK-INT-DELIVERY-NO-LINE while "inbox.delivery_no_line"
//   POST .../{id}/messages/{mid}/retry                    -> message; 409 unless failed and outgoing
//   POST .../{id}/messages/{mid}/delivered                -> message; 409 unless an unconfirmed send
//   GET  /api/v1/inbox/templates ?channel_kind&kind        -> {items} saved replies
//   GET  /api/v1/inbox/channels/{channelId}/message-templates ?refresh=true -> {items}
// Every write of a conversation publishes "inbox.conversation_updated" {conversation_id}; every
// new message "inbox.message_created" {conversation_id, message_id}, on the topic "inbox".
// Archived conversations take no writes but reads (409 "VELK-INBOX-ARCHIVED").
//
// Rights: users listed in "inbox.not_agents" get 403 on every route.
// State (GET/POST /_control/state):
//   "inbox.not_agents":        [user ids] without inbox rights
//   "inbox.send_unconfirmed":  true: text sends end failed with "VELK-INBOX-SEND-UNCONFIRMED" and a retry time
//   "inbox.visitor_typing":    true: the typing routes answer visitor_typing true
//   "inbox.delivery_no_line":  true: the delivery call answers 409 VELK-INT-DELIVERY-NO-LINE
//   "inbox.delivery_unmasked": true: the delivery call answers {masked: false} without a pin
//   "inbox.typing_posts":      counter of typing posts (read-only)
// Control: POST /_control/inbox/seed {conversation_id, count, same_millisecond?, status?, body?}
//   adds `count` incoming messages with that body (else "Seeded message <n>"), 1 µs apart from
//   the conversation's newest (so with same_millisecond they share a millisecond when
//   count <= 1000; else 1 ms apart);
//   POST /_control/inbox/conversations {count, status}: adds that many conversations.
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_store.h"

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

constexpr qint64 kMaxMediaBytes = 16777216;
constexpr qint64 kBase = 1798200000000000;  // µs since the epoch: 2026-12-25 (the demo's "now")

QString timeText(qint64 micros) {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
  return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) +
         QStringLiteral("%1").arg(micros % 1000000, 6, 10, QLatin1Char('0')) + u'Z';
}

// An ISO 8601 time to the microsecond; none when it does not parse.
std::optional<qint64> parseMicros(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}:\d{2})$)"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  QDateTime t = QDateTime::fromString(m.captured(1) + m.captured(3), Qt::ISODate);
  if (!t.isValid()) return std::nullopt;
  const QString frac = (m.captured(2) + QStringLiteral("000000")).left(6);
  return t.toMSecsSinceEpoch() * 1000 + frac.toLongLong();
}

struct Message {
  QString id;
  qint64 at = 0;
  bool outbound = false;
  QString body;
  QString status;
  QString sender;
  QString errorCode;
  std::optional<qint64> retryAt;
  QString kind;  // attachment kind; "" without one
  QString fileName;
  QString contentType;
  QByteArray bytes;

  QJsonObject json(const QString& conversation) const {
    QJsonObject o{{"id", id},
                  {"conversation_id", conversation},
                  {"body", body},
                  {"created_at", timeText(at)},
                  {"direction", outbound ? "outbound" : "inbound"},
                  {"status", status}};
    if (!sender.isEmpty()) o.insert("sender_user_id", sender);
    if (!errorCode.isEmpty()) o.insert("error_code", errorCode);
    if (retryAt) o.insert("retry_at", timeText(*retryAt));
    if (outbound && status != u"failed" && status != u"queued") o.insert("sent_at", timeText(at));
    if (!kind.isEmpty()) {
      QJsonObject a{{"kind", kind}, {"size_bytes", qint64(bytes.size())}};
      if (!fileName.isEmpty()) a.insert("file_name", fileName);
      if (!contentType.isEmpty()) a.insert("content_type", contentType);
      o.insert("attachment", a);
    }
    return o;
  }
};

struct Conversation {
  QString id;
  QString channelId;
  QString channelKind;
  QString contactName;
  QString contactHandle;
  QString departmentId;
  QString status;
  QString assignee;
  QString routeKind = QStringLiteral("queue");
  QString routeTarget = QStringLiteral("q-support");
  qint64 createdAt = 0;
  qint64 unread = 0;
  qint64 version = 1;
  std::optional<qint64> archivedAt;
  QList<Message> messages;  // oldest first

  qint64 lastAt() const { return messages.isEmpty() ? createdAt : messages.last().at; }
  QJsonObject json() const {
    QJsonObject o{{"id", id},
                  {"ai_state", "off"},
                  {"channel_id", channelId},
                  {"channel_kind", channelKind},
                  {"contact_name", contactName},
                  {"created_at", timeText(createdAt)},
                  {"last_message_at", timeText(lastAt())},
                  {"route", QJsonObject{{"kind", routeKind},
                                        {"target_id", routeTarget.isEmpty() ? QJsonValue() : QJsonValue(routeTarget)}}},
                  {"status", status},
                  {"unread_count", unread},
                  {"version", version}};
    if (!contactHandle.isEmpty()) o.insert("contact_handle", contactHandle);
    if (!departmentId.isEmpty()) o.insert("department_id", departmentId);
    if (!assignee.isEmpty()) o.insert("assignee_user_id", assignee), o.insert("assigned_at", timeText(createdAt));
    if (archivedAt) o.insert("archived_at", timeText(*archivedAt));
    if (!messages.isEmpty())
      o.insert("last_message", QJsonObject{{"at", timeText(messages.last().at)},
                                           {"direction", messages.last().outbound ? "outbound" : "inbound"},
                                           {"id", messages.last().id},
                                           {"kind", messages.last().kind.isEmpty() ? "text" : messages.last().kind},
                                           {"preview", messages.last().body.left(120)}});
    return o;
  }
};

struct Store {
  std::map<QString, Conversation> conversations;
  qint64 nextId = 1;
  QString newId(const char* prefix) { return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(nextId++); }
};

Message incoming(Store& s, qint64 at, const QString& body) {
  Message m;
  m.id = s.newId("m");
  m.at = at;
  m.body = body;
  m.status = QStringLiteral("received");
  return m;
}

void seed(Store& s) {
  s = Store{};
  const qint64 minute = 60LL * 1000000;
  auto add = [&](const QString& id, const QString& kind, const QString& channel, const QString& name,
                 const QString& handle, const QString& status, qint64 at) -> Conversation& {
    Conversation c;
    c.id = id;
    c.channelKind = kind;
    c.channelId = channel;
    c.contactName = name;
    c.contactHandle = handle;
    c.status = status;
    c.createdAt = at;
    c.departmentId = QStringLiteral("d-sup");
    return s.conversations[id] = c;
  };
  Conversation& wa = add("c-wa-1", "whatsapp", "ch-wa", "Maria Lopez", "+34600111222", "open", kBase);
  wa.messages.append(incoming(s, kBase + minute, "Hello, my order has not arrived yet."));
  wa.messages.append(incoming(s, kBase + 2 * minute, "It is order 5531."));
  wa.unread = 2;
  Conversation& tg = add("c-tg-1", "telegram", "ch-tg", "Tom Berger", "@tomb", "assigned", kBase - 90 * minute);
  tg.assignee = QStringLiteral("u-demo");
  tg.routeKind = QStringLiteral("user");
  tg.routeTarget = QStringLiteral("u-demo");
  tg.messages.append(incoming(s, kBase - 80 * minute, "Can I change my delivery address?"));
  Message reply;
  reply.id = s.newId("m");
  reply.at = kBase - 70 * minute;
  reply.outbound = true;
  reply.body = QStringLiteral("Yes, send me the new address.");
  reply.status = QStringLiteral("delivered");
  reply.sender = QStringLiteral("u-demo");
  tg.messages.append(reply);
  Conversation& lc = add("c-lc-1", "live_chat", "ch-web", "Visitor 4821", "", "offered", kBase - 30 * minute);
  lc.messages.append(incoming(s, kBase - 29 * minute, "Is anyone there?"));
  lc.unread = 1;
  Conversation& del = add("c-del-1", "delivery", "ch-del", "Order 5531", "order-5531", "open", kBase - 200 * minute);
  del.messages.append(incoming(s, kBase - 199 * minute, "Courier: I am at the door."));
}

Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("No inbox rights")); }
Reply notFound() {
  return Reply::problem(404, QStringLiteral("VELK-INBOX-NOT-FOUND"), QStringLiteral("No such conversation"));
}
Reply badRequest(const QString& why) { return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), why); }
Reply archived() {
  return Reply::problem(409, QStringLiteral("VELK-INBOX-ARCHIVED"), QStringLiteral("Conversation archived"));
}

qint64 codePoints(const QString& s) {
  qint64 n = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

QString mediaKindOf(const QString& fileName) {
  const QString ext = fileName.contains(u'.') ? fileName.section(u'.', -1).toLower() : QString();
  if (QStringList{"jpg", "jpeg", "png", "gif", "webp"}.contains(ext)) return QStringLiteral("photo");
  if (QStringList{"mp4", "mov", "m4v", "webm"}.contains(ext)) return QStringLiteral("video");
  if (QStringList{"mp3", "m4a", "aac", "ogg", "oga", "opus", "wav"}.contains(ext)) return QStringLiteral("audio");
  return QStringLiteral("document");
}

QString contentTypeOf(const QString& fileName) {
  static const QHash<QString, QString> types{
      {"png", "image/png"},   {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"webp", "image/webp"}, {"mp4", "video/mp4"},  {"webm", "video/webm"}, {"mov", "video/quicktime"},
      {"ogg", "audio/ogg"},   {"mp3", "audio/mpeg"}, {"wav", "audio/wav"},   {"pdf", "application/pdf"},
      {"txt", "text/plain"}};
  return types.value(fileName.section(u'.', -1).toLower(), QStringLiteral("application/octet-stream"));
}

struct Caps {
  QStringList kinds;
  bool linkFallback = false;
};
Caps capsOf(const QString& channelKind) {
  if (channelKind == u"whatsapp" || channelKind == u"telegram") return {{"photo", "video", "audio", "document"}, false};
  if (channelKind == u"messenger") return {{"photo", "video"}, true};
  if (channelKind == u"live_chat") return {{"photo"}, true};
  return {{}, false};
}

QJsonArray quickReplies() {
  auto reply = [](const char* id, const char* kind, const char* title, const char* body, const QJsonValue& shortcut,
                  const QJsonValue& channel) {
    QJsonObject o{{"id", id},
                  {"kind", kind},
                  {"title", title},
                  {"body", body},
                  {"created_at", timeText(kBase)},
                  {"updated_at", timeText(kBase)},
                  {"version", 1}};
    if (!shortcut.isNull()) o.insert("shortcut", shortcut);
    if (!channel.isNull()) o.insert("channel_kind", channel);
    return o;
  };
  return QJsonArray{
      reply("qr-thanks", "quick_reply", "Thanks", "Thank you, {{contact}}!", "thanks", QJsonValue()),
      reply("qr-thanksall", "quick_reply", "Thanks (long)", "Thank you for waiting, {{ contact }}. {{agent}} here.",
            "thanksall", QJsonValue()),
      reply("qr-hello", "quick_reply", "Hello", "Hello {{contact}}, how can I help?", "hello", QJsonValue()),
      reply("qr-bye", "quick_reply", "Goodbye", "Goodbye from {{agent}}", "bye", QJsonValue()),
      reply("qr-noshort", "quick_reply", "Hold", "One moment please.", QJsonValue(), QJsonValue()),
      reply("tpl-hours", "template", "Opening hours", "We are open 8-18, {{Contact}}.", QJsonValue(), QJsonValue()),
      reply("tpl-wa", "template", "WhatsApp only", "Reply here on WhatsApp.", QJsonValue(), "whatsapp"),
  };
}

QJsonArray messageTemplates() {
  return QJsonArray{
      QJsonObject{{"name", "order_update"},
                  {"language", "en"},
                  {"category", "UTILITY"},
                  {"status", "APPROVED"},
                  {"sendable", true},
                  {"body", "Hi {{1}}, your order {{ 2 }} is on its way."},
                  {"parameter_count", 2},
                  {"header_format", "IMAGE"},
                  {"header_parameter", true},
                  {"button_parameter_indexes", QJsonArray{1}}},
      QJsonObject{{"name", "welcome"},
                  {"language", "en"},
                  {"category", "MARKETING"},
                  {"status", "APPROVED"},
                  {"sendable", true},
                  {"body", "Welcome {{1}}!"},
                  {"parameter_count", 1},
                  {"header_format", "TEXT"},
                  {"header_text", "Hello"},
                  {"header_parameter", false},
                  {"button_parameter_indexes", QJsonArray{}}},
      QJsonObject{{"name", "paused"},
                  {"language", "en"},
                  {"category", "UTILITY"},
                  {"status", "PAUSED"},
                  {"sendable", false},
                  {"parameter_count", 0},
                  {"header_parameter", false},
                  {"button_parameter_indexes", QJsonArray{}}},
  };
}

// The users an assignment or a user route may name: the fixture accounts and the directory.
bool knownUser(const DevServer& s, const QString& id) {
  for (const QJsonValue& a :
       s.fixtureData().value(QStringLiteral("auth")).toObject().value(QStringLiteral("accounts")).toArray())
    if (a.toObject().value(QStringLiteral("id")).toString() == id) return true;
  for (const QJsonValue& p :
       s.fixtureData().value(QStringLiteral("directory")).toObject().value(QStringLiteral("people")).toArray())
    if (p.toObject().value(QStringLiteral("user_id")).toString() == id) return true;
  return false;
}

std::optional<int> limitOf(const Request& r, int max) {
  const QString text = r.queryValue(QStringLiteral("limit"));
  if (text.isEmpty()) return max;
  bool ok = false;
  const int limit = text.toInt(&ok);
  if (!ok || limit < 1 || limit > max) return std::nullopt;
  return limit;
}

// A cursor pair of the query: none when neither key is there; an error when only one is, or
// the time does not parse.
struct Cursor {
  qint64 at = 0;
  QString id;
};
std::optional<Reply> cursorOf(const Request& r, const QString& prefix, std::optional<Cursor>* out) {
  const QString at = r.queryValue(prefix + QStringLiteral("_at"));
  const QString id = r.queryValue(prefix + QStringLiteral("_id"));
  if (at.isEmpty() && id.isEmpty()) return std::nullopt;
  const std::optional<qint64> micros = parseMicros(at);
  if (!micros || id.isEmpty())
    return badRequest(prefix + QStringLiteral("_at and ") + prefix + QStringLiteral("_id go together"));
  *out = Cursor{*micros, id};
  return std::nullopt;
}

bool before(qint64 at, const QString& id, const Cursor& c) { return at < c.at || (at == c.at && id < c.id); }

const ModuleRegistry::Add kInbox([](DevServer& server) {
  DevServer* s = &server;
  auto store = std::make_shared<Store>();
  seed(*store);
  server.addResetHook([store] { seed(*store); });

  auto agent = [s](const Request& r) {
    return !s->state().value(QStringLiteral("inbox.not_agents")).toStringList().contains(r.user);
  };
  auto updated = [s](Conversation& c) {
    ++c.version;
    s->publishEvent(QStringLiteral("inbox.conversation_updated"), QJsonObject{{"conversation_id", c.id}});
  };
  auto created = [s](const Conversation& c, const Message& m) {
    s->publishEvent(QStringLiteral("inbox.message_created"),
                    QJsonObject{{"conversation_id", c.id}, {"message_id", m.id}});
  };
  // A handler of one conversation: rights, then the conversation.
  using ConvHandler = std::function<Reply(const Request&, Conversation&)>;
  auto on = [s, store, agent](const QString& method, const QString& tail, ConvHandler h) {
    s->addHandler(method, QStringLiteral("/api/v1/inbox/conversations/:id") + tail,
                  [store, agent, h](const Request& r) {
                    if (!agent(r)) return forbidden();
                    auto it = store->conversations.find(r.params.value(QStringLiteral("id")));
                    if (it == store->conversations.end()) return notFound();
                    return h(r, it->second);
                  });
  };
  auto findMessage = [](Conversation& c, const QString& id) -> Message* {
    for (Message& m : c.messages)
      if (m.id == id) return &m;
    return nullptr;
  };
  auto now = [](const Conversation& c) { return std::max(c.lastAt() + 1000, kBase + 3600LL * 1000000); };

  server.addHandler("GET", "/api/v1/inbox/conversations", [store, agent](const Request& r) {
    if (!agent(r)) return forbidden();
    const QString status = r.queryValue(QStringLiteral("status"));
    if (!QStringList{"open", "offered", "assigned", "archived"}.contains(status))
      return badRequest(QStringLiteral("status must be open, offered, assigned or archived"));
    const std::optional<int> limit = limitOf(r, 100);
    if (!limit) return badRequest(QStringLiteral("limit must be 1 to 100"));
    std::optional<Cursor> cursor;
    if (std::optional<Reply> bad = cursorOf(r, QStringLiteral("before"), &cursor)) return *bad;
    QList<const Conversation*> list;
    for (const auto& [id, c] : store->conversations)
      if (c.status == status && (!cursor || before(c.lastAt(), c.id, *cursor))) list.append(&c);
    std::sort(list.begin(), list.end(), [](const Conversation* a, const Conversation* b) {
      return a->lastAt() != b->lastAt() ? a->lastAt() > b->lastAt() : a->id > b->id;
    });
    QJsonArray items;
    for (qsizetype i = 0; i < list.size() && i < *limit; ++i) items.append(list.at(i)->json());
    return Reply::json(QJsonObject{{"items", items}, {"reconnect_channels", QJsonArray()}});
  });

  on("GET", "", [](const Request&, Conversation& c) { return Reply::json(c.json()); });

  on("GET", "/messages", [](const Request& r, Conversation& c) {
    const std::optional<int> limit = limitOf(r, 200);
    if (!limit) return badRequest(QStringLiteral("limit must be 1 to 200"));
    std::optional<Cursor> below, above;
    if (std::optional<Reply> bad = cursorOf(r, QStringLiteral("before"), &below)) return *bad;
    if (std::optional<Reply> bad = cursorOf(r, QStringLiteral("after"), &above)) return *bad;
    if (below && above) return badRequest(QStringLiteral("before and after exclude each other"));
    QList<const Message*> sorted;
    for (const Message& m : c.messages) sorted.append(&m);
    std::sort(sorted.begin(), sorted.end(),
              [](const Message* a, const Message* b) { return a->at != b->at ? a->at < b->at : a->id < b->id; });
    QList<const Message*> page;
    if (above || !below) {
      // After the cursor, or from the first message without one: oldest first.
      for (const Message* m : sorted)
        if ((!above || before(above->at, above->id, Cursor{m->at, m->id})) && page.size() < *limit) page.append(m);
    } else {
      for (qsizetype i = sorted.size() - 1; i >= 0 && page.size() < *limit; --i)
        if (!below || before(sorted.at(i)->at, sorted.at(i)->id, *below)) page.prepend(sorted.at(i));
    }
    QJsonArray items;
    for (const Message* m : page) items.append(m->json(c.id));
    return Reply::json(QJsonObject{{"items", items}});
  });

  on("POST", "/messages", [s, updated, created, now](const Request& r, Conversation& c) {
    const QJsonObject b = r.json();
    if (!b.contains(QStringLiteral("body")) || !b.contains(QStringLiteral("template")))
      return badRequest(QStringLiteral("body and template are both required (one of them null)"));
    if (std::optional<Reply> bad = wrongFields(b, {{"body", QJsonValue::String}, {"template", QJsonValue::Object}}))
      return *bad;
    const bool text = !b.value(QStringLiteral("body")).isNull();
    if (text == !b.value(QStringLiteral("template")).isNull())
      return badRequest(QStringLiteral("exactly one of body and template"));
    if (c.status == u"archived") return archived();
    Message m;
    m.id = QStringLiteral("m-%1").arg(c.messages.size() + 1000) + u'-' + c.id;
    m.at = now(c);
    m.outbound = true;
    m.sender = r.user;
    m.status = QStringLiteral("sent");
    if (text) {
      m.body = b.value(QStringLiteral("body")).toString();
      if (m.body.trimmed().isEmpty()) return Reply::fieldProblem(422, "VELK-VALIDATION", "body", "empty");
      if (codePoints(m.body) > (c.channelKind == u"whatsapp" ? 65536 : 4096))
        return Reply::fieldProblem(422, "VELK-INBOX-TOO-LONG", "body", "too long for the channel");
      if (s->state().value(QStringLiteral("inbox.send_unconfirmed")).toBool()) {
        m.status = QStringLiteral("failed");
        m.errorCode = QStringLiteral("VELK-INBOX-SEND-UNCONFIRMED");
        m.retryAt = m.at + 600LL * 1000000;
      }
    } else {
      const QJsonObject t = b.value(QStringLiteral("template")).toObject();
      if (std::optional<Reply> bad = wrongFields(t, {{"name", QJsonValue::String, true},
                                                     {"language", QJsonValue::String, true},
                                                     {"parameters", QJsonValue::Array, true},
                                                     {"button_parameters", QJsonValue::Array, true},
                                                     {"header_text", QJsonValue::String},
                                                     {"header_image", QJsonValue::String},
                                                     {"header_video", QJsonValue::String},
                                                     {"header_document", QJsonValue::String},
                                                     {"header_file", QJsonValue::Object}}))
        return *bad;
      if (c.channelKind != u"whatsapp")
        return Reply::fieldProblem(422, "VELK-VALIDATION", "template", "templates are for WhatsApp");
      for (const QJsonValue& p : t.value(QStringLiteral("parameters")).toArray())
        if (!p.isString()) return Reply::fieldProblem(400, "VELK-BAD-REQUEST", "parameters", "texts only");
      for (const QJsonValue& p : t.value(QStringLiteral("button_parameters")).toArray())
        if (!p.isObject() || !p.toObject().value("index").isDouble() || !p.toObject().value("value").isString())
          return Reply::fieldProblem(400, "VELK-BAD-REQUEST", "button_parameters", "{index, value}");
      if (t.value(QStringLiteral("header_file")).isObject()) {
        const QJsonObject f = t.value(QStringLiteral("header_file")).toObject();
        if (!f.value("file_name").isString() || !f.value("data_base64").isString() ||
            QByteArray::fromBase64Encoding(f.value("data_base64").toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors)
                    .decodingStatus != QByteArray::Base64DecodingStatus::Ok)
          return Reply::fieldProblem(400, "VELK-BAD-REQUEST", "header_file", "file_name and data_base64");
      }
      m.body = QStringLiteral("[template %1]").arg(t.value(QStringLiteral("name")).toString());
    }
    c.messages.append(m);
    updated(c);
    created(c, m);
    return Reply::json(m.json(c.id), 201);
  });

  s->takesRawBody("POST", "/api/v1/inbox/conversations/:id/media");
  on("POST", "/media", [s, updated, created, now](const Request& r, Conversation& c) {
    const QString fileName = r.queryValue(QStringLiteral("file_name"));
    if (fileName.isEmpty()) return badRequest(QStringLiteral("file_name is required"));
    if (!r.header("content-type").startsWith("application/octet-stream"))
      return Reply::problem(415, QStringLiteral("VELK-UNSUPPORTED-MEDIA-TYPE"), QStringLiteral("octet-stream only"));
    if (r.body.isEmpty() || r.body.size() > kMaxMediaBytes) return badRequest(QStringLiteral("file size"));
    const QString caption = r.queryValue(QStringLiteral("caption"));
    if (codePoints(caption) > 4096) return badRequest(QStringLiteral("caption too long"));
    const QString fallback = r.queryValue(QStringLiteral("fallback"));
    if (!fallback.isEmpty() && fallback != u"link") return badRequest(QStringLiteral("fallback must be link"));
    if (c.status == u"archived") return archived();
    const Caps caps = capsOf(c.channelKind);
    const QString kind = mediaKindOf(fileName);
    const bool asLink = !caps.kinds.contains(kind);
    if (asLink && (!caps.linkFallback || fallback != u"link"))
      return Reply::problem(400, QStringLiteral("VELK-INBOX-MEDIA-KIND"),
                            QStringLiteral("The channel refuses this file"));
    Message m;
    m.id = QStringLiteral("m-%1").arg(c.messages.size() + 1000) + u'-' + c.id;
    m.at = now(c);
    m.outbound = true;
    m.sender = r.user;
    m.status = QStringLiteral("sent");
    m.body = asLink ? caption + (caption.isEmpty() ? QString() : QStringLiteral("\n")) +
                          QStringLiteral("https://files.example.com/") + fileName
                    : caption;
    if (!asLink) {
      m.kind = kind;
      m.fileName = fileName;
      m.contentType = contentTypeOf(fileName);
      m.bytes = r.body;
      // A voice clip is a voice note too: the voice-notes routes transcribe it by its message id.
      if (kind == u"audio")
        if (ChatData* chat = chatStoreOf(*s)) chat->attachments.insert(m.id, r.body);
    }
    c.messages.append(m);
    updated(c);
    created(c, m);
    return Reply::json(m.json(c.id), 201);
  });

  s->addHandler("GET", "/api/v1/inbox/conversations/:id/messages/:mid/media",
                [store, agent, findMessage](const Request& r) {
                  if (!agent(r)) return forbidden();
                  auto it = store->conversations.find(r.params.value(QStringLiteral("id")));
                  if (it == store->conversations.end()) return notFound();
                  Message* m = findMessage(it->second, r.params.value(QStringLiteral("mid")));
                  if (!m || m->kind.isEmpty())
                    return Reply::problem(404, QStringLiteral("VELK-INBOX-NO-MEDIA"), QStringLiteral("No media"));
                  Reply reply;
                  reply.headers.append({"Content-Type", m->contentType.toUtf8()});
                  reply.body = m->bytes;
                  return reply;
                });

  on("GET", "/media-capabilities", [](const Request&, Conversation& c) {
    const Caps caps = capsOf(c.channelKind);
    return Reply::json(QJsonObject{{"channel_kind", c.channelKind},
                                   {"link_fallback", caps.linkFallback},
                                   {"media_kinds", QJsonArray::fromStringList(caps.kinds)}});
  });

  auto typing = [s](const Request& r, Conversation&) {
    if (r.method == u"POST")
      s->state().insert(QStringLiteral("inbox.typing_posts"),
                        s->state().value(QStringLiteral("inbox.typing_posts")).toInt() + 1);
    return Reply::json(
        QJsonObject{{"visitor_typing", s->state().value(QStringLiteral("inbox.visitor_typing")).toBool()}});
  };
  on("GET", "/typing", typing);
  on("POST", "/typing", typing);

  on("POST", "/read", [updated](const Request&, Conversation& c) {
    c.unread = 0;
    updated(c);
    return Reply::json(c.json());
  });
  on("POST", "/take", [updated](const Request& r, Conversation& c) {
    if (c.status == u"archived") return archived();
    if (c.status == u"assigned")
      return Reply::problem(409, QStringLiteral("VELK-INBOX-TAKEN"), QStringLiteral("Already assigned"));
    c.status = QStringLiteral("assigned");
    c.assignee = r.user;
    c.routeKind = QStringLiteral("user");
    c.routeTarget = r.user;
    updated(c);
    return Reply::json(c.json());
  });
  on("POST", "/archive", [updated, now](const Request&, Conversation& c) {
    if (c.status == u"archived") return archived();
    c.status = QStringLiteral("archived");
    c.archivedAt = now(c);
    updated(c);
    return Reply::json(c.json());
  });
  on("POST", "/assign", [s, updated](const Request& r, Conversation& c) {
    const QJsonObject b = r.json();
    if (std::optional<Reply> bad = wrongFields(b, {{"user_id", QJsonValue::String, true}})) return *bad;
    if (c.status == u"archived") return archived();
    const QString user = b.value(QStringLiteral("user_id")).toString();
    if (!knownUser(*s, user)) return Reply::fieldProblem(422, "VELK-VALIDATION", "user_id", "unknown user");
    c.status = QStringLiteral("assigned");
    c.assignee = user;
    c.routeKind = QStringLiteral("user");
    c.routeTarget = user;
    updated(c);
    return Reply::json(c.json());
  });
  on("POST", "/transfer", [s, updated](const Request& r, Conversation& c) {
    const QJsonObject b = r.json();
    if (std::optional<Reply> bad = wrongFields(b, {{"route", QJsonValue::Object, true}})) return *bad;
    const QJsonObject route = b.value(QStringLiteral("route")).toObject();
    if (std::optional<Reply> bad =
            wrongFields(route, {{"kind", QJsonValue::String, true}, {"target_id", QJsonValue::String, true}}))
      return *bad;
    const QString kind = route.value(QStringLiteral("kind")).toString();
    const QString target = route.value(QStringLiteral("target_id")).toString();
    if (!QStringList{"user", "queue", "ring_group", "extension"}.contains(kind))
      return Reply::fieldProblem(422, "VELK-VALIDATION", "route.kind", "unknown kind");
    if (kind == u"user" && !knownUser(*s, target))
      return Reply::fieldProblem(422, "VELK-VALIDATION", "route.target_id", "unknown user");
    if (c.status == u"archived") return archived();
    c.routeKind = kind;
    c.routeTarget = target;
    c.assignee = kind == u"user" ? target : QString();
    c.status = kind == u"user" ? QStringLiteral("assigned") : QStringLiteral("offered");
    updated(c);
    return Reply::json(c.json());
  });
  on("POST", "/delivery-call", [s](const Request&, Conversation& c) {
    if (c.channelKind != u"delivery")
      return Reply::problem(409, QStringLiteral("VELK-INT-DELIVERY-NOT-AN-ORDER"), QStringLiteral("Not an order"));
    if (s->state().value(QStringLiteral("inbox.delivery_no_line")).toBool())
      return Reply::problem(409, QStringLiteral("VELK-INT-DELIVERY-NO-LINE"), QStringLiteral("No line"));
    if (s->state().value(QStringLiteral("inbox.delivery_unmasked")).toBool())
      return Reply::json(QJsonObject{{"masked", false}});
    return Reply::json(QJsonObject{{"masked", true}, {"pin", "4821"}});
  });

  auto messageAction = [s, store, agent, findMessage, updated](const QString& action) {
    s->addHandler("POST", QStringLiteral("/api/v1/inbox/conversations/:id/messages/:mid/") + action,
                  [store, agent, findMessage, updated, action](const Request& r) {
                    if (!agent(r)) return forbidden();
                    auto it = store->conversations.find(r.params.value(QStringLiteral("id")));
                    if (it == store->conversations.end()) return notFound();
                    Message* m = findMessage(it->second, r.params.value(QStringLiteral("mid")));
                    if (!m)
                      return Reply::problem(404, QStringLiteral("VELK-INBOX-NOT-FOUND"), QStringLiteral("No message"));
                    const bool failed = m->outbound && m->status == u"failed";
                    const bool unconfirmed = failed && m->errorCode == u"VELK-INBOX-SEND-UNCONFIRMED";
                    if (action == u"retry" ? !failed : !unconfirmed)
                      return Reply::problem(409, QStringLiteral("VELK-INBOX-NOT-RETRYABLE"),
                                            QStringLiteral("The message cannot be changed"));
                    m->status = action == u"retry" ? QStringLiteral("sent") : QStringLiteral("delivered");
                    m->errorCode.clear();
                    m->retryAt.reset();
                    updated(it->second);
                    return Reply::json(m->json(it->first));
                  });
  };
  messageAction(QStringLiteral("retry"));
  messageAction(QStringLiteral("delivered"));

  server.addHandler("GET", "/api/v1/inbox/templates", [agent](const Request& r) {
    if (!agent(r)) return forbidden();
    const QString channel = r.queryValue(QStringLiteral("channel_kind"));
    const QString kind = r.queryValue(QStringLiteral("kind"));
    if (!kind.isEmpty() && kind != u"quick_reply" && kind != u"template") return badRequest(QStringLiteral("kind"));
    QJsonArray items;
    for (const QJsonValue& v : quickReplies()) {
      const QJsonObject o = v.toObject();
      if (!channel.isEmpty() && o.contains("channel_kind") && o.value("channel_kind").toString() != channel) continue;
      if (!kind.isEmpty() && o.value("kind").toString() != kind) continue;
      items.append(o);
    }
    return Reply::json(QJsonObject{{"items", items}});
  });
  server.addHandler("GET", "/api/v1/inbox/channels/:channel/message-templates", [store, agent](const Request& r) {
    if (!agent(r)) return forbidden();
    const QString refresh = r.queryValue(QStringLiteral("refresh"));
    if (!refresh.isEmpty() && refresh != u"true" && refresh != u"false") return badRequest(QStringLiteral("refresh"));
    const QString channel = r.params.value(QStringLiteral("channel"));
    bool whatsapp = false, known = false;
    for (const auto& [id, c] : store->conversations)
      if (c.channelId == channel) known = true, whatsapp = c.channelKind == u"whatsapp";
    if (!known) return Reply::problem(404, QStringLiteral("VELK-INBOX-NOT-FOUND"), QStringLiteral("No such channel"));
    return Reply::json(QJsonObject{{"items", whatsapp ? messageTemplates() : QJsonArray()}});
  });

  server.addControlHandler("POST", "/_control/inbox/seed", [store](const Request& r) {
    const QJsonObject b = r.json();
    auto it = store->conversations.find(b.value(QStringLiteral("conversation_id")).toString());
    if (it == store->conversations.end()) return notFound();
    const int count = b.value(QStringLiteral("count")).toInt();
    const bool sameMs = b.value(QStringLiteral("same_millisecond")).toBool();
    const QString body = b.value(QStringLiteral("body")).toString();
    Conversation& c = it->second;
    const qint64 start = (c.lastAt() / 1000 + 1) * 1000;
    for (int i = 0; i < count; ++i)
      c.messages.append(incoming(*store, sameMs ? start + i : start + qint64(i) * 1000,
                                 body.isEmpty() ? QStringLiteral("Seeded message %1").arg(i + 1) : body));
    return Reply::json(QJsonObject{{"count", c.messages.size()}});
  });
  server.addControlHandler("POST", "/_control/inbox/conversations", [store](const Request& r) {
    const QJsonObject b = r.json();
    const int count = b.value(QStringLiteral("count")).toInt();
    const QString status = b.value(QStringLiteral("status")).toString(QStringLiteral("open"));
    for (int i = 0; i < count; ++i) {
      Conversation c;
      c.id = QStringLiteral("c-gen-%1-%2").arg(status).arg(i + 1, 4, 10, QLatin1Char('0'));
      c.channelKind = QStringLiteral("telegram");
      c.channelId = QStringLiteral("ch-tg");
      c.contactName = QStringLiteral("Customer %1").arg(i + 1);
      c.status = status;
      c.createdAt = kBase - qint64(i + 1) * 1000000000;
      store->conversations[c.id] = c;
    }
    return Reply::json(QJsonObject{{"count", qint64(store->conversations.size())}});
  });
});

}  // namespace
}  // namespace tarn::devserver
