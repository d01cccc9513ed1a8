// The user's video meetings on the stand-in server, per user:
//   GET  /api/v1/meetings/providers  {providers: [{install_id, label, provider}]}
//   GET  /api/v1/me/meetings         {items: [Meeting]} in the order added
//   POST /api/v1/me/meetings         {attendees, description, minutes, provider, start, topic}
//                                    (every key present) -> the meeting, added to the list; 422
//                                    without a meeting service
//   POST /_control/meetings {providers?, meetings?, join_base?}: replaces the providers and the
//        caller-independent meetings; join_base (default "https://meet.example.test/") starts the
//        join address of a made meeting
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>

#include <memory>

namespace tarn::devserver {
namespace {

struct Meetings {
  QJsonArray providers;
  QJsonArray meetings;
  QString joinBase = QStringLiteral("https://meet.example.test/");
  int made = 0;
};

const ModuleRegistry::Add kMeetings([](DevServer& server) {
  auto store = std::make_shared<Meetings>();
  server.addResetHook([store] { *store = Meetings(); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/meetings/providers"), [store](const Request&) {
    return Reply::json(QJsonObject{{QStringLiteral("providers"), store->providers}});
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/meetings"), [store](const Request&) {
    return Reply::json(QJsonObject{{QStringLiteral("items"), store->meetings}});
  });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/me/meetings"), [store](const Request& r) {
    const QJsonObject body = r.json();
    for (const char* key : {"attendees", "description", "minutes", "provider", "start", "topic"})
      if (!body.contains(QLatin1String(key)))
        return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("missing ") + QLatin1String(key));
    if (store->providers.isEmpty())
      return Reply::problem(422, QStringLiteral("VELK-MEETINGS-NO-PROVIDER"), QStringLiteral("No meeting service"));
    const QString id = QStringLiteral("made-%1").arg(++store->made);
    const QJsonObject meeting{
        {QStringLiteral("attendees"), body.value(QStringLiteral("attendees")).toArray()},
        {QStringLiteral("dial_in"), QJsonArray()},
        {QStringLiteral("id"), id},
        {QStringLiteral("join_url"), store->joinBase + id},
        {QStringLiteral("meeting_id"), id},
        {QStringLiteral("minutes"), body.value(QStringLiteral("minutes")).toInt(30)},
        {QStringLiteral("passcode"), QJsonValue()},
        {QStringLiteral("provider"), store->providers.first().toObject().value(QStringLiteral("provider")).toString()},
        {QStringLiteral("starts_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("title"), body.value(QStringLiteral("topic")).toString()}};
    store->meetings.append(meeting);
    return Reply::json(meeting, 201);
  });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/meetings"), [store](const Request& r) {
    const QJsonObject body = r.json();
    if (body.contains(QStringLiteral("providers")))
      store->providers = body.value(QStringLiteral("providers")).toArray();
    if (body.contains(QStringLiteral("meetings"))) store->meetings = body.value(QStringLiteral("meetings")).toArray();
    if (body.contains(QStringLiteral("join_base")))
      store->joinBase = body.value(QStringLiteral("join_base")).toString();
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  });
});

}  // namespace
}  // namespace tarn::devserver
