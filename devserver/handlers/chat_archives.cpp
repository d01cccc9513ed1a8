// The company's chat archive files on the stand-in server:
//   GET  /api/v1/chat/archives?limit&cursor   {items: [{created_at_unix, name, size}], next_cursor}
//                                             in the order added; limit 1–200 (default 200)
//   GET  /api/v1/chat/archives/<name>         the file's bytes (application/zip); 404 for none
//   POST /_control/chat/archives {files: [{name, body?, created_at_unix?}], count?}: adds these
//        files, then `count` generated ones ("export-0001.zip", …, a few bytes each)
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>

#include <algorithm>

#include <memory>

namespace tarn::devserver {
namespace {

// The listing reports the length of the bytes as the size, so no separate size has to be kept in
// step.
struct ArchiveFile {
  QString name;
  QByteArray bytes;
  qint64 createdAtUnix = 0;
};

// List order matters: a cursor is a position in this list, so files are only appended.
struct Archives {
  QList<ArchiveFile> files;
};

const ModuleRegistry::Add kChatArchives([](DevServer& server) {
  // The handlers and the reset hook share this one store, and it lives as long as any of them
  // does.
  auto store = std::make_shared<Archives>();
  // Assigns an empty value into the same object, so the handlers' pointers see the reset too.
  server.addResetHook([store] { *store = Archives(); });
  const QString base = QStringLiteral("/api/v1/chat/archives");
  server.addHandler(QStringLiteral("GET"), base, [store](const Request& r) {
    bool ok = true;
    const QString limitText = r.queryValue(QStringLiteral("limit"));
    // Without a limit the flag stays true and 200 applies; text that is no number clears it and is
    // refused below.
    const int limit = limitText.isEmpty() ? 200 : limitText.toInt(&ok);
    const QString cursorText = r.queryValue(QStringLiteral("cursor"));
    bool cursorOk = true;
    const qsizetype from = cursorText.isEmpty() ? 0 : cursorText.toLongLong(&cursorOk);
    if (!ok || limit < 1 || limit > 200 || !cursorOk || from < 0)
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad limit or cursor"));
    QJsonArray items;
    // A cursor past the end makes this smaller than the start, so the loop is skipped and the page
    // is empty with a null next cursor.
    const qsizetype to = std::min(from + limit, store->files.size());
    for (qsizetype i = from; i < to; ++i) {
      const ArchiveFile& f = store->files[i];
      items.append(QJsonObject{{QStringLiteral("created_at_unix"), f.createdAtUnix},
                               {QStringLiteral("name"), f.name},
                               {QStringLiteral("size"), f.bytes.size()}});
    }
    // With 450 files and a limit of 200, the pages hand out "200", then "400", then null.
    const QJsonValue next = to < store->files.size() ? QJsonValue(QString::number(to)) : QJsonValue();
    return Reply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), next}});
  });
  // The name may hold a slash: it comes as one encoded segment.
  server.addHandler(QStringLiteral("GET"), base + QStringLiteral("/:name"), [store](const Request& r) {
    const QString name = r.params.value(QStringLiteral("name"));
    // When names repeat, the file added first is the one served.
    for (const ArchiveFile& f : store->files) {
      if (f.name != name) continue;
      Reply reply;
      reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/zip")});
      reply.body = f.bytes;
      return reply;
    }
    return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("no such archive"));
  });
  server.addControlHandler(
      QStringLiteral("POST"), QStringLiteral("/_control/chat/archives"), [store](const Request& r) {
        const QJsonObject body = r.json();
        for (const QJsonValue& v : body.value(QStringLiteral("files")).toArray()) {
          const QJsonObject f = v.toObject();
          const QString name = f.value(QStringLiteral("name")).toString();
          // The entries ahead of a nameless one are already stored when this 400 goes out.
          if (name.isEmpty()) return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("no name"));
          // The body is plain text stored as UTF-8, not base64; a missing time takes the fixed
          // default, which keeps listings repeatable.
          store->files.append({name, f.value(QStringLiteral("body")).toString().toUtf8(),
                               f.value(QStringLiteral("created_at_unix")).toInteger(1767225600)});
        }
        const int count = body.value(QStringLiteral("count")).toInt();
        // Numbering starts at 1 in each request, and a missing count adds nothing. For i = 1 the
        // name is "export-0001.zip", the bytes are "PK1" and the time is one second past the
        // default; four digits is a minimum width, so 10000 takes five.
        for (int i = 1; i <= count; ++i)
          store->files.append({QStringLiteral("export-%1.zip").arg(i, 4, 10, QLatin1Char('0')),
                               QByteArrayLiteral("PK") + QByteArray::number(i), 1767225600 + i});
        // Answers with the total now stored, not just the number this request added.
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("files"), store->files.size()}});
      });
});

}  // namespace
}  // namespace tarn::devserver
