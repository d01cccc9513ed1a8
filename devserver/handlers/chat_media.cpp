// What was shared in a stand-in chat room, and transcripts of voice messages.
//
//   GET  /api/v1/chat/rooms/:room/shared?kind=media|files|voice|links&limit=&q=&cursor=
//        newest first -> {items: [{kind, message}], next_cursor}; media: photos and videos,
//        files: other attachments but voice, voice: voice messages, links: messages with an
//        http(s) link or a link preview. q matches the body or the file name (any case).
//   GET  /api/v1/voice-notes/transcripts/available           {available} (state
//        "transcripts.available", default true)
//   POST /api/v1/voice-notes/:id/transcript                  a job for an attachment of the
//        store -> {state: "pending"}; unknown 404 "VELK-TRANSCRIPT-NOT-FOUND"; state
//        "transcripts.budget_used" true: 429 "VELK-AI-BUDGET"
//   GET  /api/v1/voice-notes/:id/transcript                  the record; none 404
//        "VELK-TRANSCRIPT-NOT-FOUND"
// Control: POST /_control/voice-notes/:id/transcript {text, language?} finishes the job
// (or {code} fails it) and sends chat.voice_note_transcript {media_id} on the events socket.
// The attachment's message then carries transcript_status (and the transcript).
// State "transcripts.requests" counts the requests, "transcripts.fetches" the reads.
//   PUT  /api/v1/chat/attachments/:id/thumbnail   image/jpeg, at most 256 KiB, by the member who
//        sent the attachment -> 204; the attachment then has has_thumbnail true. Another type
//        415, empty 422, larger 413 "VELK-CHAT-THUMBNAIL-TOO-LARGE", someone else 403, unknown 404
//   GET  /api/v1/chat/attachments/:id/thumbnail   the JPEG; none 404 "VELK-CHAT-THUMBNAIL-NOT-FOUND"
//   POST /api/v1/chat/attachments/:id/drive       a member's copy into Drive -> {id, link, name};
//        no Drive (state "google.status") 409 "VELK-INT-GOOGLE-NOT-CONNECTED"; counted in
//        state "chat.drive_saves"
//   GET  /api/v1/chat/limits                      the media limits {e2e_enabled, live_location,
//        max_video_bytes, max_video_mb, video_note_max_bytes, video_note_max_mb,
//        video_note_max_seconds}; state "chat.max_video_bytes" sets the largest video
//        (default 100,000,000), "chat.e2e_enabled" false turns encryption off
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_store.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <utility>

#include <memory>

namespace tarn::devserver {
namespace {

// Answers requests about a chat room's attachments by working directly on the messages in the chat
// store. Most attachment routes go through carrierOf, which turns an attachment id into the
// message that holds it and its room, and then check the caller against that pair. Thumbnail bytes
// go into the store's attachment map, while transcript records live in a hash shared by the
// handlers. A transcript request only files a pending record; the control route finishes or fails
// it, copies the outcome onto the message and then announces it. Shared listings are computed
// afresh from the room's messages on each request.
constexpr int kDefaultLimit = 50;

// Gives a message one kind at most, with the attachment deciding first: a photo whose text holds a
// link is "media" and does not show up under "links". An empty result means the message belongs in
// no listing.
QString sharedKindOf(const QJsonObject& m) {
  const QJsonObject a = m.value(QStringLiteral("attachment")).toObject();
  if (!a.isEmpty()) {
    const QString kind = a.value(QStringLiteral("media_kind")).toString();
    const QString type = a.value(QStringLiteral("content_type")).toString();
    // Voice is recognised by media_kind alone, so an audio content type without that field ends up
    // under "files".
    if (kind == u"voice") return QStringLiteral("voice");
    // The content type counts only when media_kind is empty. An attachment with no media_kind and
    // type "image/png" is media, but one with some other non-empty media_kind is a file even if
    // its type is "image/png".
    if (kind == u"image" || kind == u"video" ||
        (kind.isEmpty() && (type.startsWith(u"image/") || type.startsWith(u"video/"))))
      return QStringLiteral("media");
    return QStringLiteral("files");
  }
  static const QRegularExpression link(QStringLiteral("https?://"));
  if (m.value(QStringLiteral("link_preview")).isObject() ||
      link.match(m.value(QStringLiteral("body")).toString()).hasMatch())
    return QStringLiteral("links");
  return QString();
}

// Filters the whole room first and cuts the page out afterwards, so the cursor is a position in
// the filtered list and not in the room. A caller must therefore send the same kind and q with
// each cursor it follows.
Reply shared(const ChatData& data, const RoomData& room, const Request& r, const QString& user) {
  const QString kind = r.queryValue(QStringLiteral("kind"));
  // Refusing an unknown kind here also keeps out the empty one, which would otherwise equal
  // sharedKindOf's empty result and list the messages that have nothing shared.
  if (kind != u"media" && kind != u"files" && kind != u"voice" && kind != u"links")
    return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad kind"));
  // Both flags start true because toInt, which sets them, is skipped when the parameter is absent.
  // Text that is no number gives 0 and a false flag; for the cursor that flag is what tells "abc"
  // from a real 0.
  bool ok = true;
  const QString limitText = r.queryValue(QStringLiteral("limit"));
  const int limit = limitText.isEmpty() ? kDefaultLimit : limitText.toInt(&ok);
  const QString cursorText = r.queryValue(QStringLiteral("cursor"));
  bool cursorOk = true;
  const int from = cursorText.isEmpty() ? 0 : cursorText.toInt(&cursorOk);
  if (!ok || !cursorOk || limit < 1 || limit > 200 || from < 0)
    return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad limit or cursor"));
  const QString q = r.queryValue(QStringLiteral("q")).trimmed().toLower();
  QList<QJsonObject> matching;
  // Walking backwards puts the last filed message first. Messages are skipped before they are
  // counted, so deleted ones and those of another kind leave no gaps in a page.
  for (auto it = room.messages.crbegin(); it != room.messages.crend(); ++it) {
    const QJsonObject& m = *it;
    // The presence of the key is what marks a deletion; its value is not looked at.
    if (m.contains(QStringLiteral("deleted_at")) || sharedKindOf(m) != kind) continue;
    const QString name = m.value(QStringLiteral("attachment")).toObject().value(QStringLiteral("file_name")).toString();
    if (!q.isEmpty() && !m.value(QStringLiteral("body")).toString().toLower().contains(q) &&
        !name.toLower().contains(q))
      continue;
    matching.append(m);
  }
  QJsonArray items;
  for (int i = from; i < matching.size() && i < from + limit; ++i)
    items.append(
        QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("message"), messageFor(data, matching[i], user)}});
  // A cursor is handed out only if something is left. With 120 matches and a limit of 50 the pages
  // start at 0, 50 and 100; the third has 20 items and a null cursor, as 150 is not below 120. A
  // cursor beyond the end gives an empty page and null.
  const QJsonValue next = from + limit < matching.size() ? QJsonValue(QString::number(from + limit)) : QJsonValue();
  return Reply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), next}});
}

// The attachment's own transcript fields, as later reads of its message show them.
void markAttachment(ChatData* data, const QString& id, const QJsonObject& fields) {
  // The control route passes on whatever chatStoreOf returns, so a null store must be accepted
  // here and leaves nothing to mark.
  if (!data) return;
  for (RoomData& room : data->rooms) {
    for (QJsonObject& m : room.messages) {
      // This is a copy of the nested object, so the merged fields reach the message only through
      // the insert that puts it back. Fields not named in the argument keep their values. The
      // loops run on after a hit, so each message carrying this attachment id is updated.
      QJsonObject a = m.value(QStringLiteral("attachment")).toObject();
      if (a.value(QStringLiteral("id")).toString() != id) continue;
      for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) a.insert(it.key(), it.value());
      m.insert(QStringLiteral("attachment"), a);
    }
  }
}

// A key that is not set yet reads as 0, so the first call stores 1.
void count(DevServer& s, const QString& key) { s.state().insert(key, s.state().value(key).toInt() + 1); }

// The message carrying the attachment, and its room.
std::pair<RoomData*, QJsonObject*> carrierOf(ChatData& data, const QString& attachmentId) {
  // The loops go by reference because the result points into the store itself: callers change the
  // message through it, and must not keep it once the rooms or their messages are added to or
  // removed.
  for (RoomData& room : data.rooms)
    for (QJsonObject& m : room.messages)
      if (m.value(QStringLiteral("attachment")).toObject().value(QStringLiteral("id")).toString() == attachmentId)
        return {&room, &m};
  // Both pointers are null together, which is why callers test the room alone before using the
  // message.
  return {nullptr, nullptr};
}

// Thumbnails share the attachments map with entries stored under the plain attachment id. The
// prefix keeps the two apart: "a1" is the attachment, "thumbnail:a1" its thumbnail.
QString thumbKey(const QString& attachmentId) { return QStringLiteral("thumbnail:") + attachmentId; }

// Checks run from the attachment to the sender to the content, so a caller who is not the sender
// gets 403 whatever the body holds. Nothing is stored until all of them pass, and a later upload
// replaces the earlier one.
Reply putThumbnail(ChatData& data, const Request& r, const QString& user) {
  const QString id = r.params.value(QStringLiteral("id"));
  auto [room, message] = carrierOf(data, id);
  if (!room)
    return Reply::problem(404, QStringLiteral("VELK-CHAT-ATTACHMENT-NOT-FOUND"), QStringLiteral("No such file"));
  if (message->value(QStringLiteral("sender_user_id")).toString() != user)
    return Reply::problem(403, QStringLiteral("VELK-CHAT-FORBIDDEN"), QStringLiteral("Not the sender"));
  // A prefix test, so a type with parameters after "image/jpeg" is accepted too. The bytes
  // themselves are not examined.
  if (!r.header("content-type").startsWith("image/jpeg"))
    return Reply::problem(415, QStringLiteral("VELK-CHAT-MEDIA-INVALID"), QStringLiteral("not a JPEG"));
  if (r.body.isEmpty()) return Reply::problem(422, QStringLiteral("VELK-CHAT-MEDIA-INVALID"), QStringLiteral("empty"));
  // 262,144 is 256 x 1024, and a body of exactly that size is still accepted.
  if (r.body.size() > 262'144)
    return Reply::problem(413, QStringLiteral("VELK-CHAT-THUMBNAIL-TOO-LARGE"), QStringLiteral("too large"));
  data.attachments.insert(thumbKey(id), r.body);
  // The attachment is a copy as well, so has_thumbnail shows in later reads only because the
  // object is put back into the message.
  QJsonObject attachment = message->value(QStringLiteral("attachment")).toObject();
  attachment.insert(QStringLiteral("has_thumbnail"), true);
  message->insert(QStringLiteral("attachment"), attachment);
  Reply reply;
  reply.status = 204;
  return reply;
}

Reply getThumbnail(ChatData& data, const Request& r, const QString& user) {
  const QString id = r.params.value(QStringLiteral("id"));
  auto [room, message] = carrierOf(data, id);
  // Membership is checked before the thumbnail is looked at, so an outsider gets 403 whether or
  // not one exists. Any member may read it, while only the sender may set it.
  if (room && !isRoomMember(*room, user)) return Reply::problem(403, QStringLiteral("VELK-CHAT-FORBIDDEN"), QString());
  const auto it = data.attachments.constFind(thumbKey(id));
  if (!room || it == data.attachments.constEnd())
    return Reply::problem(404, QStringLiteral("VELK-CHAT-THUMBNAIL-NOT-FOUND"), QStringLiteral("No thumbnail"));
  Reply reply;
  reply.headers.emplaceBack(QByteArray("Content-Type"), "image/jpeg");
  reply.body = *it;
  return reply;
}

// A copy into the caller's Google Drive: a Google link without Drive (state "google.status",
// linked with Drive when unset) is 409 "VELK-INT-GOOGLE-NOT-CONNECTED".
Reply saveToDrive(DevServer& s, ChatData& data, const Request& r, const QString& user) {
  const QString id = r.params.value(QStringLiteral("id"));
  auto [room, message] = carrierOf(data, id);
  if (!room)
    return Reply::problem(404, QStringLiteral("VELK-CHAT-ATTACHMENT-NOT-FOUND"), QStringLiteral("No such file"));
  if (!isRoomMember(*room, user)) return Reply::problem(403, QStringLiteral("VELK-CHAT-FORBIDDEN"), QString());
  const QVariant set = s.state().value(QStringLiteral("google.status"));
  // Once the status is set, a missing "connected" or "drive" reads as false and leads to the 409;
  // the defaults apply only when there is no status at all.
  const QVariantMap google =
      set.isValid() ? set.toMap() : QVariantMap{{QStringLiteral("connected"), true}, {QStringLiteral("drive"), true}};
  if (!google.value(QStringLiteral("connected")).toBool() || !google.value(QStringLiteral("drive")).toBool() ||
      google.value(QStringLiteral("needs_reconnect")).toBool())
    return Reply::problem(409, QStringLiteral("VELK-INT-GOOGLE-NOT-CONNECTED"), QStringLiteral("Google not linked"));
  // Counted after the checks, so refused saves do not show in the number. No file is copied: the
  // id is derived from the attachment's, so saving "a1" twice returns "drive-a1" both times and
  // adds 2 to the count.
  count(s, QStringLiteral("chat.drive_saves"));
  const QString copy = QStringLiteral("drive-") + id;
  return Reply::json(QJsonObject{
      {QStringLiteral("id"), copy},
      {QStringLiteral("link"), QStringLiteral("https://drive.google.com/file/d/") + copy + QStringLiteral("/view")},
      {QStringLiteral("name"),
       message->value(QStringLiteral("attachment")).toObject().value(QStringLiteral("file_name"))}});
}

const ModuleRegistry::Add kChatMedia([](DevServer& server) {
  DevServer* s = &server;
  // Shared ownership keeps the hash alive after this setup function returns, since the handlers
  // and the reset hook each hold a copy of the pointer. It lies outside the server's state map,
  // hence a reset hook of its own.
  auto transcripts = std::make_shared<QHash<QString, QJsonObject>>();
  server.addResetHook([transcripts] { transcripts->clear(); });
  auto userOf = [](const Request& r) { return r.user; };
  // Must name the same method and path as the handler below, because putThumbnail measures and
  // stores r.body as the picture itself.
  server.takesRawBody(QStringLiteral("PUT"), QStringLiteral("/api/v1/chat/attachments/:id/thumbnail"));
  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/chat/attachments/:id/thumbnail"),
                    [s, userOf](const Request& r) { return putThumbnail(chatStore(*s), r, userOf(r)); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/attachments/:id/thumbnail"),
                    [s, userOf](const Request& r) { return getThumbnail(chatStore(*s), r, userOf(r)); });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/attachments/:id/drive"),
                    [s, userOf](const Request& r) { return saveToDrive(*s, chatStore(*s), r, userOf(r)); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/rooms/:room/shared"),
                    [s, userOf](const Request& r) {
                      Reply refusal;
                      // On a null room the refusal has been filled in and is returned as it
                      // stands.
                      RoomData* room = memberRoom(*s, r, refusal);
                      if (!room) return refusal;
                      return shared(chatStore(*s), *room, r, userOf(r));
                    });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/limits"), [s](const Request&) {
    // The megabyte figure is a whole-number division by 1,000,000, rounding down: the default
    // gives 100, and 1,500,000 bytes would give 1.
    const qint64 video = s->state().value(QStringLiteral("chat.max_video_bytes"), 100'000'000).toLongLong();
    return Reply::json(QJsonObject{
        {QStringLiteral("e2e_enabled"), s->state().value(QStringLiteral("chat.e2e_enabled"), true).toBool()},
        {QStringLiteral("live_location"), s->state().value(QStringLiteral("chat.live_location"), true).toBool()},
        {QStringLiteral("max_video_bytes"), video},
        {QStringLiteral("max_video_mb"), video / 1'000'000},
        {QStringLiteral("video_note_max_bytes"), 20'000'000},
        {QStringLiteral("video_note_max_mb"), 20},
        {QStringLiteral("video_note_max_seconds"), 60}});
  });
  // Only reports the setting. The request route below does not consult it, so a job is still taken
  // when this says false.
  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/voice-notes/transcripts/available"), [s](const Request&) {
        return Reply::json(QJsonObject{
            {QStringLiteral("available"), s->state().value(QStringLiteral("transcripts.available"), true).toBool()}});
      });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/voice-notes/:id/transcript"), [s, transcripts](const Request& r) {
        // Counted before any check, so requests answered with 404 or 429 are included.
        count(*s, QStringLiteral("transcripts.requests"));
        const QString id = r.params.value(QStringLiteral("id"));
        ChatData* data = chatStoreOf(*s);
        // Looks in the attachment map and not through the messages, so an attachment that no
        // message carries yet still gets a record; markAttachment then simply finds nothing to
        // update.
        if (!data || !data->attachments.contains(id))
          return Reply::problem(404, QStringLiteral("VELK-TRANSCRIPT-NOT-FOUND"), QStringLiteral("No such note"));
        if (s->state().value(QStringLiteral("transcripts.budget_used")).toBool())
          return Reply::problem(429, QStringLiteral("VELK-AI-BUDGET"), QStringLiteral("Budget used up"));
        const QJsonObject record{{QStringLiteral("state"), QStringLiteral("pending")}};
        // A repeated request overwrites the record, so a finished transcript goes back to pending
        // until the control route is called again.
        transcripts->insert(id, record);
        markAttachment(data, id, QJsonObject{{QStringLiteral("transcript_status"), QStringLiteral("pending")}});
        return Reply::json(record, 202);
      });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/voice-notes/:id/transcript"),
                    [s, transcripts](const Request& r) {
                      count(*s, QStringLiteral("transcripts.fetches"));
                      // Reading does not move the job on; a pending record stays pending however
                      // often it is fetched.
                      const auto it = transcripts->constFind(r.params.value(QStringLiteral("id")));
                      if (it == transcripts->constEnd())
                        return Reply::problem(404, QStringLiteral("VELK-TRANSCRIPT-NOT-FOUND"), QStringLiteral("None"));
                      return Reply::json(*it);
                    });
  server.addControlHandler(
      QStringLiteral("POST"), QStringLiteral("/_control/voice-notes/:id/transcript"),
      [s, transcripts](const Request& r) {
        const QString id = r.params.value(QStringLiteral("id"));
        const QJsonObject body = r.json();
        QJsonObject record;
        // The presence of "code" alone decides, so a body with both "code" and "text" is a failure
        // and its text is dropped.
        if (body.contains(QStringLiteral("code"))) {
          record = {{QStringLiteral("state"), QStringLiteral("failed")},
                    {QStringLiteral("code"), body.value(QStringLiteral("code"))}};
        } else {
          record = {
              {QStringLiteral("state"), QStringLiteral("done")},
              {QStringLiteral("text"), body.value(QStringLiteral("text"))},
              {QStringLiteral("language"), body.value(QStringLiteral("language")).toString(QStringLiteral("en"))}};
        }
        // No earlier request is needed: the record is created if the id has none.
        transcripts->insert(id, record);
        // A failed record has no text, and an undefined value given to a QJsonObject leaves the
        // key out. Only the status is then merged into the attachment.
        markAttachment(chatStoreOf(*s), id,
                       QJsonObject{{QStringLiteral("transcript_status"), record.value(QStringLiteral("state"))},
                                   {QStringLiteral("transcript"), record.value(QStringLiteral("text"))}});
        // Sent last, so that a client fetching the transcript on this event finds the outcome
        // already in the record and on the message. The event carries just the id, not the text.
        s->publishEvent(QStringLiteral("chat.voice_note_transcript"), QJsonObject{{QStringLiteral("media_id"), id}});
        return Reply::json(record);
      });
});

}  // namespace
}  // namespace tarn::devserver
