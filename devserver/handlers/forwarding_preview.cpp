// Where a call to the user would go now, on the stand-in server.
//
//   GET /api/v1/me/forwarding/preview?caller=&status_id=&registered=&in_call=
//       caller "external" or "internal" and the two flags "true"/"false" are required (else 400);
//       the explanation follows the flags: offline -> voicemail, on a call -> the mobile,
//       otherwise the desk phone (with the mobile for outside callers), then voicemail after 20 s.
//
// State (GET/POST /_control/state):
//   "fwdpreview.reply":    a stored reply, answered instead of the made-up one
//   "fwdpreview.fail":     n: the next n requests answer 500
//   "fwdpreview.queries":  the raw query of every request, in order
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

const QString kExtension = QStringLiteral("101");
const QString kMobile = QStringLiteral("+15550100");

QJsonObject target(const QString& kind, const QString& number = {}) {
  QJsonObject t{{QStringLiteral("kind"), kind}};
  if (!number.isEmpty()) t.insert(QStringLiteral("number"), number);
  return t;
}

QJsonObject step(const QJsonObject& to, const QString& when) {
  return QJsonObject{
      {QStringLiteral("extension"), kExtension}, {QStringLiteral("target"), to}, {QStringLiteral("when"), when}};
}

QJsonObject voicemail() {
  return QJsonObject{{QStringLiteral("kind"), QStringLiteral("voicemail")}, {QStringLiteral("extension"), kExtension}};
}

QJsonObject madeUp(bool external, bool registered, bool inCall) {
  QJsonArray steps;
  QJsonObject result;
  QJsonArray ringing;
  if (!registered) {
    steps.append(step(target(QStringLiteral("voicemail")), QStringLiteral("not_registered")));
    result = voicemail();
  } else if (inCall) {
    steps.append(step(target(QStringLiteral("mobile"), kMobile), QStringLiteral("busy")));
    result = QJsonObject{{QStringLiteral("kind"), QStringLiteral("call_out")}, {QStringLiteral("number"), kMobile}};
  } else {
    result = QJsonObject{{QStringLiteral("kind"), QStringLiteral("ring")},
                         {QStringLiteral("extension"), kExtension},
                         {QStringLiteral("ring_timeout_secs"), 20}};
    QJsonObject mobile{{QStringLiteral("confirm"), false},
                       {QStringLiteral("delay_secs"), external ? 5 : 0},
                       {QStringLiteral("rings"), external},
                       {QStringLiteral("number"), kMobile}};
    if (!external) mobile.insert(QStringLiteral("reason"), QStringLiteral("internal caller"));
    result.insert(QStringLiteral("mobile"), mobile);
    ringing.append(QJsonObject{{QStringLiteral("after_secs"), 20},
                               {QStringLiteral("outcome"), QJsonObject{{QStringLiteral("result"), voicemail()},
                                                                       {QStringLiteral("steps"), QJsonArray{}}}},
                               {QStringLiteral("target"), target(QStringLiteral("voicemail"))},
                               {QStringLiteral("trigger"), QStringLiteral("no_answer")}});
  }
  return QJsonObject{
      {QStringLiteral("assumptions"), QJsonObject{{QStringLiteral("in_call"), inCall},
                                                  {QStringLiteral("other_extensions"), QString()},
                                                  {QStringLiteral("registered"), registered}}},
      {QStringLiteral("caller"), external ? QStringLiteral("external") : QStringLiteral("internal")},
      {QStringLiteral("extension"), kExtension},
      {QStringLiteral("on_arrival"), QJsonObject{{QStringLiteral("result"), result}, {QStringLiteral("steps"), steps}}},
      {QStringLiteral("status"), QJsonObject{{QStringLiteral("id"), QStringLiteral("available")},
                                             {QStringLiteral("kind"), QStringLiteral("available")},
                                             {QStringLiteral("name"), QStringLiteral("Available")},
                                             {QStringLiteral("voicemail_greeting"), QStringLiteral("unavailable")}}},
      {QStringLiteral("while_ringing"), ringing}};
}

bool isFlag(const QString& v) { return v == u"true" || v == u"false"; }

const ModuleRegistry::Add kForwardingPreview([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/forwarding/preview"), [s](const Request& r) {
    QVariantMap& st = s->state();
    QVariantList queries = st.value(QStringLiteral("fwdpreview.queries")).toList();
    queries.append(r.query);
    st.insert(QStringLiteral("fwdpreview.queries"), queries);
    const int failing = st.value(QStringLiteral("fwdpreview.fail")).toInt();
    if (failing > 0) {
      st.insert(QStringLiteral("fwdpreview.fail"), failing - 1);
      return Reply::problem(500, QStringLiteral("internal"), QStringLiteral("Preview failed"));
    }
    const QString caller = r.queryValue(QStringLiteral("caller"));
    const QString registered = r.queryValue(QStringLiteral("registered"));
    const QString inCall = r.queryValue(QStringLiteral("in_call"));
    if ((caller != u"external" && caller != u"internal") || !isFlag(registered) || !isFlag(inCall))
      return Reply::problem(400, QStringLiteral("invalid_query"), QStringLiteral("Invalid preview query"));
    if (st.contains(QStringLiteral("fwdpreview.reply")))
      return Reply::json(QJsonObject::fromVariantMap(st.value(QStringLiteral("fwdpreview.reply")).toMap()));
    return Reply::json(madeUp(caller == u"external", registered == u"true", inCall == u"true"));
  });
});

}  // namespace
}  // namespace tarn::devserver
