// The Google link of the stand-in server's chat users.
//
//   GET  /api/v1/chat/google   {available, connected, drive, gmail, install_id, needs_reconnect}:
//        state "google.status" (an object) when set, else linked with Drive and Gmail
//   POST /api/v1/integrations/installs/:install/oauth/me/start  {authorization_url, expires_in}:
//        state "google.authorization_url" when set, else the provider's sign-in page; an
//        install other than the status's 404 "VELK-INT-GOOGLE-NOT-SET-UP"
//        state "google.sign_in_page" (this server's page below) issues a one-time state with it
//   GET  /fake-google/signin?state=  the provider's sign-in page as a browser meets it: the
//        state the start issued links the account (the status reads connected) and is spent;
//        any other state 400
//   DELETE /api/v1/integrations/installs/:install/oauth/me  ends the user's link: the status
//        reads not connected from then on (state "google.status"); another install 404
//   GET  /api/v1/chat/google/drive/files?q=  {items: [DriveFile]}: state "google.drive_files"
//        (an array) when set, else five sample files; "q" matches a name (ignoring case) or,
//        when it is a link, the file whose link it starts with; not linked 409
//        "VELK-INT-GOOGLE-NOT-CONNECTED"
//   POST /api/v1/chat/rooms/:room/messages/:message/email {to, cc, subject, note, thread}
//        -> {messages: 1, recipients}; no address, or one without "@", 422
//        "VELK-INT-GOOGLE-MAIL-INVALID"; an encrypted message 422 (its text is not here)
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_store.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUuid>

namespace tarn::devserver {
namespace {

QJsonObject statusOf(DevServer& s) {
  const QVariant set = s.state().value(QStringLiteral("google.status"));
  if (set.isValid()) return QJsonObject::fromVariantMap(set.toMap());
  return QJsonObject{{QStringLiteral("available"), true},
                     {QStringLiteral("connected"), true},
                     {QStringLiteral("drive"), true},
                     {QStringLiteral("gmail"), true},
                     {QStringLiteral("install_id"), "inst-google"},
                     {QStringLiteral("needs_reconnect"), false}};
}

QJsonObject driveFile(const char* id, const char* name, const char* kind, const char* access) {
  return QJsonObject{{QStringLiteral("id"), QLatin1String(id)},
                     {QStringLiteral("name"), QLatin1String(name)},
                     {QStringLiteral("kind"), QLatin1String(kind)},
                     {QStringLiteral("access"), QLatin1String(access)},
                     {QStringLiteral("domain"), QStringLiteral("example.com")},
                     {QStringLiteral("link"), QStringLiteral("https://drive.google.com/file/d/%1/view").arg(id)},
                     {QStringLiteral("mime_type"), QStringLiteral("application/octet-stream")},
                     {QStringLiteral("modified_at"), QStringLiteral("2026-11-02T09:30:00Z")},
                     {QStringLiteral("owner"), QStringLiteral("demo@example.com")}};
}

QJsonArray driveFilesOf(DevServer& s) {
  const QVariant set = s.state().value(QStringLiteral("google.drive_files"));
  if (set.isValid()) return QJsonArray::fromVariantList(set.toList());
  return QJsonArray{driveFile("f-plan", "Rollout plan", "document", "domain"),
                    driveFile("f-budget", "Budget 2027", "spreadsheet", "people"),
                    driveFile("f-deck", "Quarterly review", "presentation", "anyone"),
                    driveFile("f-scan", "Signed contract", "pdf", "private"),
                    driveFile("f-notes", "Meeting notes archive", "zip", "secret")};
}

Reply mailInvalid() {
  return Reply::problem(422, QStringLiteral("VELK-INT-GOOGLE-MAIL-INVALID"), QStringLiteral("bad address"));
}

const ModuleRegistry::Add kChatGoogle([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/google"),
                    [s](const Request&) { return Reply::json(statusOf(*s)); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/google/drive/files"), [s](const Request& r) {
    const QJsonObject status = statusOf(*s);
    if (!status.value(QStringLiteral("connected")).toBool())
      return Reply::problem(409, QStringLiteral("VELK-INT-GOOGLE-NOT-CONNECTED"), QStringLiteral("Not linked"));
    const QString q = r.queryValue(QStringLiteral("q")).trimmed();
    const bool link = q.startsWith(QLatin1String("https://"));
    QJsonArray items;
    for (const QJsonValue& v : driveFilesOf(*s)) {
      const QJsonObject f = v.toObject();
      const bool hit =
          q.isEmpty() || (link ? q.startsWith(f.value(QStringLiteral("link")).toString())
                               : f.value(QStringLiteral("name")).toString().contains(q, Qt::CaseInsensitive));
      if (hit) items.append(f);
    }
    return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
  });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/integrations/installs/:install/oauth/me/start"),
      [s](const Request& r) {
        if (r.params.value(QStringLiteral("install")) != statusOf(*s).value(QStringLiteral("install_id")).toString())
          return Reply::problem(404, QStringLiteral("VELK-INT-GOOGLE-NOT-SET-UP"), QStringLiteral("No such install"));
        QString url = s->state()
                          .value(QStringLiteral("google.authorization_url"),
                                 QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth?client_id=demo"))
                          .toString();
        const QString page = s->state().value(QStringLiteral("google.sign_in_page")).toString();
        if (!page.isEmpty()) {
          const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces);
          s->state().insert(QStringLiteral("google.oauth_state"), state);
          url = page + QStringLiteral("?state=") + state;
        }
        return Reply::json(
            QJsonObject{{QStringLiteral("authorization_url"), url}, {QStringLiteral("expires_in"), 600}});
      });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/fake-google/signin"), [s](const Request& r) {
    const QString issued = s->state().value(QStringLiteral("google.oauth_state")).toString();
    Reply page;
    page.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    if (issued.isEmpty() || r.queryValue(QStringLiteral("state")) != issued) {
      page.status = 400;
      page.body = "<html><body>This sign-in link is not valid.</body></html>";
      return page;
    }
    s->state().remove(QStringLiteral("google.oauth_state"));
    QJsonObject status = statusOf(*s);
    status.insert(QStringLiteral("connected"), true);
    status.insert(QStringLiteral("needs_reconnect"), false);
    s->state().insert(QStringLiteral("google.status"), status.toVariantMap());
    page.body = "<html><body>Signed in. You may close this page.</body></html>";
    return page;
  });
  server.addHandler(
      QStringLiteral("DELETE"), QStringLiteral("/api/v1/integrations/installs/:install/oauth/me"),
      [s](const Request& r) {
        QJsonObject status = statusOf(*s);
        if (r.params.value(QStringLiteral("install")) != status.value(QStringLiteral("install_id")).toString())
          return Reply::problem(404, QStringLiteral("VELK-INT-GOOGLE-NOT-SET-UP"), QStringLiteral("No such install"));
        status.insert(QStringLiteral("connected"), false);
        status.insert(QStringLiteral("needs_reconnect"), false);
        s->state().insert(QStringLiteral("google.status"), status.toVariantMap());
        return Reply::json(QJsonObject{});
      });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/chat/rooms/:room/messages/:message/email"),
      [s](const Request& r) {
        const QString user = r.user;
        ChatData& data = chatStore(*s);
        RoomData* room = data.find(r.params.value(QStringLiteral("room")));
        if (!room)
          return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
        if (!isRoomMember(*room, user)) return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"));
        const QString id = r.params.value(QStringLiteral("message"));
        const QJsonObject* message = nullptr;
        for (const QJsonObject& m : room->messages)
          if (m.value(QStringLiteral("id")).toString() == id) message = &m;
        if (!message)
          return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such message"));
        if (message->value(QStringLiteral("encrypted")).toBool()) return mailInvalid();
        const QJsonObject body = r.json();
        qint64 recipients = 0;
        for (const char* key : {"to", "cc"}) {
          for (const QJsonValue& v : body.value(QLatin1String(key)).toArray()) {
            if (!v.toString().contains(u'@')) return mailInvalid();
            ++recipients;
          }
        }
        if (body.value(QStringLiteral("to")).toArray().isEmpty()) return mailInvalid();
        return Reply::json(QJsonObject{{QStringLiteral("messages"), 1}, {QStringLiteral("recipients"), recipients}});
      });
});

}  // namespace
}  // namespace tarn::devserver
