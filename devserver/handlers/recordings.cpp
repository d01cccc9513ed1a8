// Call recordings and the transcript search on the stand-in server (scope "recordings:read").
//
//   GET  /api/v1/recordings ?sort=-started_at &limit (1..200) &cursor &filter=started_at:gte:<iso>
//        (repeatable) -> {items: [CallRecording], next_cursor}; newest first; 400 for another
//        sort, a bad limit or another filter
//   POST /api/v1/recordings/:id/download-url ?ttl_seconds -> {expires_at, kind, url}; the url is
//        the server's own path ".../audio" unless the state names another; 404 for no such
//        recording, 409 VELK-REC-NOT-STORED while it is not stored
//   GET  /api/v1/recordings/:id/audio     the recording's WAV (a short 440 Hz tone)
//   GET  /api/v1/transcripts ?q (2 characters at least) &limit (1..100) -> {items: [TranscriptHit]}:
//        the hits whose snippet holds q, any case
// State: "recordings.items" (list) and "recordings.hits" (list) in place of the defaults;
// "recordings.url.<id>": the link handed out for that recording (a path or an absolute URL);
// "recordings.audio.<id>": base64 bytes served in place of the tone.
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>

namespace tarn::devserver {
namespace {

// Shared 400 reply for bad query values. The text is read as Latin-1, so callers should pass plain
// ASCII literals.
Reply badRequest(const char* what) {
  return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QString::fromLatin1(what));
}

// Each handler below asks this first and answers 403 on false, before it looks at the query or the
// id, so a caller without the scope can't learn which recordings exist.
bool mayRead(DevServer& s, const QString& user) { return adminHolds(s, user, u"recordings:read"); }

// The QByteArray makes == compare the text of the role; two char pointers would compare addresses.
// Any role but "agent" lands on the right channel. A null name leaves the key out, while a blank
// one such as "  " is kept, so clients meet both cases.
QJsonObject party(const char* role, const char* name, const char* number) {
  QJsonObject p{{"channel", role == QByteArray("agent") ? "left" : "right"}, {"number", number}, {"role", role}};
  if (name) p.insert(QStringLiteral("name"), QLatin1String(name));
  return p;
}

// Times are counted back from now, so a default recording keeps its age however long the server
// runs, and its started_at differs from one request to the next. Without a duration the key is
// left out, not sent as null or 0.
QJsonObject recording(const char* id, qint64 minutesAgo, const char* status, bool hold, QJsonArray parties,
                      std::optional<qint64> durationMs) {
  const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
  QJsonObject r{{"call_id", QStringLiteral("call-") + QLatin1String(id)},
                {"channels", 2},
                {"direction", "inbound"},
                {"encrypted", true},
                {"expires_at", started.addDays(90).toString(Qt::ISODateWithMs)},
                {"id", id},
                {"legal_hold", hold},
                {"parties", parties},
                {"paused_ms", 0},
                {"started_at", started.toString(Qt::ISODateWithMs)},
                {"status", status},
                {"trigger", "policy"}};
  if (durationMs) r.insert(QStringLiteral("duration_ms"), double(*durationMs));
  return r;
}

// Each entry covers another case: rec-1 has a caller without a name, rec-2 is on legal hold and
// has an agent with a blank name, and rec-3 is still running, so it has no duration and its
// download-url answers 409. By age the newest-first order is rec-3, rec-1, rec-2, which differs
// from the order here.
QJsonArray defaultRecordings() {
  return {recording("rec-1", 5, "stored", false,
                    {party("agent", "Ada Lovelace", "221"), party("caller", nullptr, "+4930123456")}, 245'000),
          recording("rec-2", 50, "stored", true, {party("agent", "  ", "202"), party("caller", "Grace", "+4930987")},
                    59'500),
          recording("rec-3", 1, "recording", false, {party("agent", "Alan Turing", "203")}, std::nullopt)};
}

// One hit per source, with different id keys: the recording hit carries recording_id and call_id,
// the voicemail hit mailbox_id and voicemail_message_id and no summary. A search for "contract"
// finds both, "cancel" only the first.
QJsonArray defaultHits() {
  return {QJsonObject{{"at", "2026-01-05T10:00:00.000Z"},
                      {"recording_id", "rec-1"},
                      {"call_id", "call-rec-1"},
                      {"snippet", "I would like to cancel my contract"},
                      {"source", "recording"},
                      {"summary", "The caller wants to cancel."},
                      {"transcript_id", "tr-1"}},
          QJsonObject{{"at", "2026-01-04T09:00:00.000Z"},
                      {"mailbox_id", "mb-1"},
                      {"voicemail_message_id", "vm-1"},
                      {"snippet", "Please call me back about the contract"},
                      {"source", "voicemail"},
                      {"transcript_id", "tr-2"}}};
}

// The defaults are used only while the key is unset. An empty list in the state is a valid value
// and gives an empty reply, which is how a test gets "no recordings". The defaults come as a
// function so that they are built only when needed.
QJsonArray listOf(DevServer& s, const char* key, QJsonArray (*defaults)()) {
  const QVariant v = s.state().value(QLatin1String(key));
  return v.isValid() ? QJsonArray::fromVariantList(v.toList()) : defaults();
}

// One second of a 440 Hz tone, 8 kHz mono 16-bit PCM.
QByteArray toneWav() {
  const int rate = 8000;
  // 8000 samples of two bytes each, so 16000 bytes for the second of sound.
  QByteArray pcm(rate * 2, '\0');
  // The peak of 8000 is about a quarter of the 16-bit range. 440 whole periods fit into the
  // second, so the tone ends close to zero, where it began.
  for (int i = 0; i < rate; ++i)
    qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + 2 * i);
  // The canonical 44-byte WAV header. Its numbers are little-endian whatever the host, hence the
  // explicit conversions.
  QByteArray h(44, '\0');
  char* p = h.data();
  memcpy(p, "RIFF", 4);
  // The RIFF size counts all that follows this field: 36 header bytes and the 16000 of samples,
  // 16036 in all.
  qToLittleEndian<quint32>(36 + pcm.size(), p + 4);
  memcpy(p + 8, "WAVEfmt ", 8);
  qToLittleEndian<quint32>(16, p + 16);
  qToLittleEndian<quint16>(1, p + 20);
  qToLittleEndian<quint16>(1, p + 22);
  qToLittleEndian<quint32>(rate, p + 24);
  // Bytes per second: 8000 frames of 2 bytes. This, the block size of 2 and the 16 bits per sample
  // below must change together if the sample format does.
  qToLittleEndian<quint32>(rate * 2, p + 28);
  qToLittleEndian<quint16>(2, p + 32);
  qToLittleEndian<quint16>(16, p + 34);
  memcpy(p + 36, "data", 4);
  qToLittleEndian<quint32>(pcm.size(), p + 40);
  return h + pcm;
}

// Returns a copy of the first entry with this id, so later duplicates are never reached. Ids are
// compared exactly, with case.
std::optional<QJsonObject> find(const QJsonArray& list, const QString& id) {
  for (const QJsonValue& v : list)
    if (v.toObject().value(QStringLiteral("id")).toString() == id) return v.toObject();
  return std::nullopt;
}

// The handlers keep a plain pointer to the server, so they must not run after it is destroyed.
// They read the state anew on each request, so a change made through the control route shows in
// the next reply.
const ModuleRegistry::Add kRecordings([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/recordings"), [s](const Request& r) {
    if (!mayRead(*s, r.user))
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    const QString sort = r.queryValue(QStringLiteral("sort"));
    if (!sort.isEmpty() && sort != u"-started_at") return badRequest("bad sort");
    bool ok = true;
    const QString limitText = r.queryValue(QStringLiteral("limit"));
    // An empty or absent limit gives 50 and leaves ok true. Text that is no number clears ok, so
    // "abc" is refused like 0 or 201.
    const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
    if (!ok || limit < 1 || limit > 200) return badRequest("bad limit");
    std::optional<QDateTime> since;
    // The query is walked by hand because filter may occur more than once. It is split before
    // decoding, so an encoded "&" inside a value doesn't cut it in two.
    for (const QString& part : r.query.split(u'&', Qt::SkipEmptyParts)) {
      if (!part.startsWith(QLatin1String("filter="))) continue;
      const QString f = QUrl::fromPercentEncoding(part.mid(7).toUtf8());
      // 15 is the length of "started_at:gte:". Parsing before the prefix is checked does no harm,
      // as the test below refuses the filter if either fails. The final Z is asked for separately,
      // since the parser also takes times without a zone.
      const QDateTime t = QDateTime::fromString(f.mid(15), Qt::ISODateWithMs);
      if (!f.startsWith(QLatin1String("started_at:gte:")) || !t.isValid() || !f.endsWith(u'Z'))
        return badRequest("bad filter");
      since = t;
    }
    QList<QJsonObject> all;
    for (const QJsonValue& v : listOf(*s, "recordings.items", defaultRecordings)) {
      const QJsonObject o = v.toObject();
      // Keeps a recording that started exactly at the bound, as "gte" asks.
      if (since && QDateTime::fromString(o.value(QStringLiteral("started_at")).toString(), Qt::ISODateWithMs) < *since)
        continue;
      all.append(o);
    }
    // Text order equals time order as long as the values share one UTC format of fixed width, as
    // the defaults do. The stable sort keeps equal times in list order, so pages don't shuffle
    // between requests.
    std::stable_sort(all.begin(), all.end(), [](const QJsonObject& a, const QJsonObject& b) {
      return a.value(QStringLiteral("started_at")).toString() > b.value(QStringLiteral("started_at")).toString();
    });
    // The cursor is an index into the filtered and sorted list; an absent one reads as 0. A client
    // must therefore repeat the same filter with it.
    const int from = r.queryValue(QStringLiteral("cursor")).toInt();
    QJsonArray page;
    for (int i = from; i < all.size() && page.size() < limit; ++i) page.append(all[i]);
    // With three recordings and limit 2, the first page holds indexes 0 and 1 and next_cursor is
    // "2"; the second page holds index 2, next becomes 3, and the cursor is null, which ends the
    // paging.
    const int next = from + int(page.size());
    return Reply::json(QJsonObject{
        {"items", page}, {"next_cursor", next < all.size() ? QJsonValue(QString::number(next)) : QJsonValue()}});
  });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/recordings/:id/download-url"), [s](const Request& r) {
        if (!mayRead(*s, r.user))
          return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
        const QString id = r.params.value(QStringLiteral("id"));
        const std::optional<QJsonObject> rec = find(listOf(*s, "recordings.items", defaultRecordings), id);
        if (!rec) return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such recording"));
        if (rec->value(QStringLiteral("status")).toString() != u"stored")
          return Reply::problem(409, QStringLiteral("VELK-REC-NOT-STORED"), QStringLiteral("Not stored"));
        const QVariant url = s->state().value(QStringLiteral("recordings.url.") + id);
        // The id is percent-encoded so that one with a slash stays a single path segment: "a/b"
        // becomes "a%2Fb". A link from the state is handed out as it stands.
        return Reply::json(QJsonObject{
            {"expires_at", QDateTime::currentDateTimeUtc().addSecs(300).toString(Qt::ISODateWithMs)},
            {"kind", "audio"},
            {"url", url.isValid() ? url.toString()
                                  : QStringLiteral("/api/v1/recordings/") +
                                        QString::fromUtf8(QUrl::toPercentEncoding(id)) + QStringLiteral("/audio")}});
      });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/recordings/:id/audio"), [s](const Request& r) {
    if (!mayRead(*s, r.user))
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    const QString id = r.params.value(QStringLiteral("id"));
    if (!find(listOf(*s, "recordings.items", defaultRecordings), id))
      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such recording"));
    const QVariant custom = s->state().value(QStringLiteral("recordings.audio.") + id);
    Reply reply;
    // The state's bytes are sent as audio/wav whatever they hold, so a test can also serve a
    // broken file.
    reply.body = custom.isValid() ? QByteArray::fromBase64(custom.toString().toLatin1()) : toneWav();
    reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("audio/wav")});
    return reply;
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/transcripts"), [s](const Request& r) {
    if (!mayRead(*s, r.user))
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    // Trimmed before it is measured, so " a " counts as one character and is refused.
    const QString q = r.queryValue(QStringLiteral("q")).trimmed();
    if (q.size() < 2) return badRequest("q needs two characters");
    bool ok = true;
    const QString limitText = r.queryValue(QStringLiteral("limit"));
    const int limit = limitText.isEmpty() ? 30 : limitText.toInt(&ok);
    if (!ok || limit < 1 || limit > 100) return badRequest("bad limit");
    QJsonArray items;
    // Hits come in list order, and the first ones up to the limit win. One without a snippet can't
    // match, since q has at least two characters.
    for (const QJsonValue& v : listOf(*s, "recordings.hits", defaultHits))
      if (items.size() < limit &&
          v.toObject().value(QStringLiteral("snippet")).toString().contains(q, Qt::CaseInsensitive))
        items.append(v);
    return Reply::json(QJsonObject{{"items", items}});
  });
});

}  // namespace
}  // namespace tarn::devserver
