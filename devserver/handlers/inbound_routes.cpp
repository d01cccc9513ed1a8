// Inbound numbers, IVRs and their prompts (greetings) on the stand-in server.
//
//   GET   /api/v1/inbound-routes ?limit (1..200) &cursor    {items: [InboundRoute], next_cursor}
//         needs "dial_plans:read" or "dial_plans:write"
//   PATCH /api/v1/inbound-routes/:id   all 13 keys (null = unchanged), "dial_plans:write";
//         If-Match "v<version>" (428 without, 412 for another); "destination_kind" "ivr" needs a
//         published IVR's id in "destination_flow_id" (else 422) -> the route, version + 1
//   GET   /api/v1/ivrs ?limit &cursor     {items: [IvrDefinition], next_cursor}
//         needs "call_flows:read" or "dial_plans:read"
//   GET   /api/v1/prompts ?kind &limit &cursor   {items: [Prompt], next_cursor}; "call_flows:read"
//   GET   /api/v1/prompts/:id/audio      the WAV (audio/wav)
//   POST  /api/v1/prompts ?name &locale  body: a RIFF/WAVE of 16-bit PCM -> 201 the prompt
//   PUT   /api/v1/prompts/:id/audio      If-Match; body as POST -> the prompt, version + 1
//         Prompt writes need "call_flows:write"; a body that is no such WAV: 422
//         "VELK-PROMPT-INVALID"; a missing name or locale: 400.
//
// State (GET/POST /_control/state), read at each request:
//   "routing.inbound_routes" / "routing.ivrs" / "routing.prompts": the records in place of the
//   defaults (taken once)
// GET /_control/prompts -> {prompts: [Prompt], audio: {id: base64}}
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

#include <cmath>
#include <memory>

namespace tarn::devserver {
namespace {

constexpr char kStamp[] = "2026-10-01T09:00:00Z";

QJsonObject route(const char* id, const char* name, const char* did, const char* kind, const char* flow,
                  const char* extension, bool enabled) {
  QJsonObject o{{"id", id},     {"name", name},         {"destination_kind", kind}, {"enabled", enabled},
                {"version", 3}, {"created_at", kStamp}, {"updated_at", kStamp}};
  if (did) o.insert("did", did);
  if (flow) o.insert("destination_flow_id", flow);
  if (extension) o.insert("destination_extension", extension);
  return o;
}

QJsonObject ivr(const char* id, const char* name, std::optional<int> published) {
  QJsonObject o{{"id", id},     {"name", name},         {"description", ""},   {"has_draft", false},
                {"version", 2}, {"created_at", kStamp}, {"updated_at", kStamp}};
  if (published) o.insert("published_version_no", *published);
  return o;
}

QByteArray toneWav(int ms) {
  const int frames = ms * 8;
  QByteArray out(44 + 2 * frames, '\0');
  auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, out.data() + at); };
  auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, out.data() + at); };
  out.replace(0, 4, "RIFF");
  put32(4, quint32(36 + 2 * frames));
  out.replace(8, 8, "WAVEfmt ");
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, 8000);
  put32(28, 16000);
  put16(32, 2);
  put16(34, 16);
  out.replace(36, 4, "data");
  put32(40, quint32(2 * frames));
  for (int i = 0; i < frames; ++i)
    put16(44 + 2 * i, quint16(qint16(std::lround(6000 * std::sin(2 * M_PI * 523.25 * i / 8000)))));
  return out;
}

QJsonObject prompt(const char* id, const char* name, const char* locale, int durationMs) {
  return {{"id", id},
          {"name", name},
          {"locale", locale},
          {"kind", "prompt"},
          {"duration_ms", durationMs},
          {"path", QStringLiteral("prompts/%1.wav").arg(QLatin1String(id))},
          {"sample_rate", 8000},
          {"size_bytes", 44 + durationMs * 16},
          {"source_format", "wav"},
          {"version", 1},
          {"created_at", kStamp},
          {"updated_at", kStamp}};
}

struct Store {
  QJsonArray routes;
  QJsonArray ivrs;
  QJsonArray prompts;
  QHash<QString, QByteArray> audio;
  int next = 1;
  bool seeded = false;
};

void seed(QVariantMap& st, Store& s) {
  if (!s.seeded) {
    s.routes = {route("rt-main", "Main line", "+4930555000", "ivr", "ivr-day", nullptr, true),
                route("rt-support", "Support line", "+4930555100", "ring_group", nullptr, "Support", true),
                route("rt-fax", "Old fax", nullptr, "reject", nullptr, nullptr, false)};
    s.ivrs = {ivr("ivr-day", "Daytime menu", 4), ivr("ivr-night", "Night menu", 2),
              ivr("ivr-draft", "Holiday menu", {})};
    s.prompts = {prompt("pr-welcome", "Welcome", "en", 1200), prompt("pr-closed", "We are closed", "de", 65000)};
    s.audio.insert("pr-welcome", toneWav(1200));
    s.audio.insert("pr-closed", toneWav(2000));
    s.seeded = true;
  }
  for (auto [key, list] : {std::pair{"routing.inbound_routes", &s.routes}, std::pair{"routing.ivrs", &s.ivrs},
                           std::pair{"routing.prompts", &s.prompts}}) {
    const auto it = st.find(QLatin1String(key));
    if (it == st.end()) continue;
    *list = QJsonArray::fromVariantList(it->toList());
    st.erase(it);
  }
}

// One page of a list: ?limit 1..200 and the cursor "o<offset>"; none for a bad query.
std::optional<Reply> pageOf(const Request& r, const QJsonArray& all) {
  bool ok = false;
  const int limit = r.queryValue(QStringLiteral("limit")).toInt(&ok);
  const QString cursor = r.queryValue(QStringLiteral("cursor"));
  if (!ok || limit < 1 || limit > 200 || (!cursor.isEmpty() && !cursor.startsWith(u'o')))
    return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("Bad query"));
  const int offset = cursor.isEmpty() ? 0 : cursor.mid(1).toInt();
  QJsonArray page;
  for (qsizetype i = offset; i < all.size() && page.size() < limit; ++i) page.append(all.at(i));
  const qsizetype end = offset + page.size();
  return Reply::json(QJsonObject{
      {"items", page}, {"next_cursor", end < all.size() ? QJsonValue(QStringLiteral("o%1").arg(end)) : QJsonValue()}});
}

// The length of a RIFF/WAVE of 16-bit PCM in milliseconds, or none.
std::optional<qint64> wavMs(const QByteArray& wav) {
  if (wav.size() <= 44 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE" || wav.mid(12, 4) != "fmt ")
    return std::nullopt;
  const quint16 format = qFromLittleEndian<quint16>(wav.constData() + 20);
  const quint32 byteRate = qFromLittleEndian<quint32>(wav.constData() + 28);
  const quint16 bits = qFromLittleEndian<quint16>(wav.constData() + 34);
  if (format != 1 || bits != 16 || byteRate == 0) return std::nullopt;
  return qint64(wav.size() - 44) * 1000 / byteRate;
}

Reply notFound() { return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("Not found")); }

const QStringList& destinationKinds() {
  static const QStringList kinds{"ivr",        "flow",     "extension", "voicemail", "office_hours",
                                 "ring_group", "external", "reject",    "ai_agent"};
  return kinds;
}

const ModuleRegistry::Add kInboundRoutes([](DevServer& server) {
  DevServer* s = &server;
  auto store = std::make_shared<Store>();
  server.addResetHook([store] { *store = Store{}; });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/inbound-routes"), [s, store](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"dial_plans:read", "dial_plans:write"})) return adminForbidden();
    seed(s->state(), *store);
    return *pageOf(r, store->routes);
  });

  server.addHandler(
      QStringLiteral("PATCH"), QStringLiteral("/api/v1/inbound-routes/:id"), [s, store](const Request& r) {
        if (!adminHoldsAny(*s, r.user, {"dial_plans:write"})) return adminForbidden();
        seed(s->state(), *store);
        for (qsizetype i = 0; i < store->routes.size(); ++i) {
          QJsonObject stored = store->routes.at(i).toObject();
          if (stored.value("id").toString() != r.params.value(QStringLiteral("id"))) continue;
          const qint64 version = stored.value("version").toInteger();
          if (std::optional<Reply> stale = staleWrite(r, version)) return *stale;
          const QJsonObject b = r.json();
          static const char* const keys[] = {"any_trunk",
                                             "destination_ai_agent_id",
                                             "destination_extension_id",
                                             "destination_external_number",
                                             "destination_flow_id",
                                             "destination_kind",
                                             "destination_ring_group_id",
                                             "destination_schedule_id",
                                             "did",
                                             "enabled",
                                             "external_principal_id",
                                             "name",
                                             "trunk_id"};
          for (const char* k : keys)
            if (!b.contains(QLatin1String(k)))
              return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QLatin1String(k),
                                         QStringLiteral("required"));
          if (std::optional<Reply> bad = wrongFields(b, {{"destination_kind", QJsonValue::String},
                                                         {"destination_flow_id", QJsonValue::String},
                                                         {"enabled", QJsonValue::Bool},
                                                         {"any_trunk", QJsonValue::Bool},
                                                         {"name", QJsonValue::String},
                                                         {"did", QJsonValue::String}}))
            return *bad;
          const QJsonValue kind = b.value("destination_kind");
          if (kind.isString() && !destinationKinds().contains(kind.toString()))
            return Reply::problem(422, QStringLiteral("VELK-ROUTE-INVALID"), QStringLiteral("Unknown destination"));
          if (kind.toString() == u"ivr") {
            bool published = false;
            for (const QJsonValue& v : store->ivrs)
              if (v["id"] == b.value("destination_flow_id")) published = v.toObject().contains("published_version_no");
            if (!published)
              return Reply::problem(422, QStringLiteral("VELK-ROUTE-INVALID"), QStringLiteral("No published IVR"));
          }
          for (const char* k : keys) {
            const QJsonValue v = b.value(QLatin1String(k));
            if (!v.isNull() && QLatin1String(k) != QLatin1String("any_trunk")) stored.insert(QLatin1String(k), v);
          }
          stored.insert("version", version + 1);
          stored.insert("updated_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
          store->routes.replace(i, stored);
          return Reply::json(stored);
        }
        return notFound();
      });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/ivrs"), [s, store](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"call_flows:read", "call_flows:write", "dial_plans:read"})) return adminForbidden();
    seed(s->state(), *store);
    return *pageOf(r, store->ivrs);
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/prompts"), [s, store](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"call_flows:read", "call_flows:write"})) return adminForbidden();
    seed(s->state(), *store);
    const QString kind = r.queryValue(QStringLiteral("kind"));
    QJsonArray matching;
    for (const QJsonValue& v : store->prompts)
      if (kind.isEmpty() || v["kind"].toString() == kind) matching.append(v);
    return *pageOf(r, matching);
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/prompts/:id/audio"), [s, store](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"call_flows:read", "call_flows:write"})) return adminForbidden();
    seed(s->state(), *store);
    const auto it = store->audio.find(r.params.value(QStringLiteral("id")));
    if (it == store->audio.end()) return notFound();
    Reply reply;
    reply.body = *it;
    reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("audio/wav")});
    return reply;
  });

  server.takesRawBody(QStringLiteral("POST"), QStringLiteral("/api/v1/prompts"));
  server.takesRawBody(QStringLiteral("PUT"), QStringLiteral("/api/v1/prompts/:id/audio"));
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/prompts"), [s, store](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"call_flows:write"})) return adminForbidden();
    seed(s->state(), *store);
    const QString name = r.queryValue(QStringLiteral("name")).trimmed();
    const QString locale = r.queryValue(QStringLiteral("locale"));
    if (name.isEmpty() || locale.isEmpty())
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("name and locale needed"));
    const std::optional<qint64> ms = wavMs(r.body);
    if (!ms) return Reply::problem(422, QStringLiteral("VELK-PROMPT-INVALID"), QStringLiteral("Not a WAV"));
    const QString id = QStringLiteral("pr-new-%1").arg(store->next++);
    QJsonObject p = prompt("", "", "", int(*ms));
    p.insert("id", id);
    p.insert("name", name);
    p.insert("locale", locale);
    p.insert("size_bytes", r.body.size());
    p.insert("sample_rate", int(qFromLittleEndian<quint32>(r.body.constData() + 24)));
    p.insert("path", QStringLiteral("prompts/%1.wav").arg(id));
    store->prompts.append(p);
    store->audio.insert(id, r.body);
    return Reply::json(p, 201);
  });

  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/prompts/:id/audio"), [s, store](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"call_flows:write"})) return adminForbidden();
    seed(s->state(), *store);
    for (qsizetype i = 0; i < store->prompts.size(); ++i) {
      QJsonObject p = store->prompts.at(i).toObject();
      if (p.value("id").toString() != r.params.value(QStringLiteral("id"))) continue;
      const qint64 version = p.value("version").toInteger();
      if (std::optional<Reply> stale = staleWrite(r, version)) return *stale;
      const std::optional<qint64> ms = wavMs(r.body);
      if (!ms) return Reply::problem(422, QStringLiteral("VELK-PROMPT-INVALID"), QStringLiteral("Not a WAV"));
      p.insert("duration_ms", *ms);
      p.insert("size_bytes", r.body.size());
      p.insert("version", version + 1);
      store->prompts.replace(i, p);
      store->audio.insert(p.value("id").toString(), r.body);
      return Reply::json(p);
    }
    return notFound();
  });

  server.addControlHandler(QStringLiteral("GET"), QStringLiteral("/_control/prompts"), [s, store](const Request&) {
    seed(s->state(), *store);
    QJsonObject audio;
    for (auto it = store->audio.begin(); it != store->audio.end(); ++it)
      audio.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    return Reply::json(QJsonObject{{"prompts", store->prompts}, {"audio", audio}, {"routes", store->routes}});
  });
});

}  // namespace
}  // namespace tarn::devserver
