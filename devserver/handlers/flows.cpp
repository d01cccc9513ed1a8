// Flow templates the signed-in user can install as automations.
//
//   GET  /api/v1/flows/templates?locale=           {"items": the templates (names in English)}
//   POST /api/v1/flows/templates/:id/install       {enable: bool, inputs: object, locale: string,
//                                                   name: string|null} -> {enabled, flow_id, name,
//                                                   template_id, version_no}
// The install checks every input the template asks for: a "choose" input must be one of its
// choices' values, a typed one a non-empty string; a "missing" input cannot be given here (409
// "VELK-FLOW-INPUT-MISSING"); an unknown template 404. Every route answers 401 without a token.
//
// State (GET/POST /_control/state):
//   "flows.templates":   the templates as the server sends them (a default set otherwise)
//   "flows.forbidden":   true -> the list answers 403
//   "flows.fail":        the next N lists answer 500
//   "flows.installs":    the install bodies received with their template, oldest first (read-only)
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

Reply unauthorized() { return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in")); }

QJsonObject input(const char* key, const char* label, const char* status, QJsonArray choices = {},
                  QJsonValue hint = QJsonValue()) {
  return QJsonObject{{"choices", choices}, {"hint", hint},     {"key", key},           {"kind", "text"},
                     {"label", label},     {"status", status}, {"value", QJsonValue()}};
}

QJsonObject templ(const char* id, const char* name, const char* about, QJsonArray inputs) {
  return QJsonObject{{"about", about},   {"category", "calls"}, {"category_name", "Calls"},  {"id", id},
                     {"inputs", inputs}, {"name", name},        {"ready", inputs.isEmpty()}, {"trigger_type", "call"}};
}

QJsonArray defaultTemplates() {
  return QJsonArray{
      templ("tpl-missed-sms", "Text back missed callers", "Sends an SMS to every caller you missed.", {}),
      templ("tpl-vip", "Ring me for VIPs", "Lets your VIP callers through do-not-disturb.",
            QJsonArray{input("ring_for", "Ring for", "choose",
                             QJsonArray{QJsonObject{{"label", "Everyone starred"}, {"value", "starred"}},
                                        QJsonObject{{"label", "Only favourites"}, {"value", 2}}}),
                       input("note", "Note to the caller", "ask")}),
      templ("tpl-crm", "Log calls in the CRM", "Writes each call into your CRM.",
            QJsonArray{input("crm_account", "CRM account", "missing", {}, "Connect the CRM in the web portal first")}),
  };
}

QJsonArray templatesOf(DevServer& s) {
  const QVariant v = s.state().value(QStringLiteral("flows.templates"));
  return v.isValid() ? QJsonArray::fromVariantList(v.toList()) : defaultTemplates();
}

const ModuleRegistry::Add kFlows([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/flows/templates"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    QVariantMap& st = s->state();
    if (st.value(QStringLiteral("flows.forbidden")).toBool())
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    const int failures = st.value(QStringLiteral("flows.fail")).toInt();
    if (failures > 0) {
      st.insert(QStringLiteral("flows.fail"), failures - 1);
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Templates failed"));
    }
    return Reply::json(QJsonObject{{"items", templatesOf(*s)}});
  });

  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/flows/templates/:id/install"), [s](const Request& r) {
        if (s->bearerUser(r).isEmpty()) return unauthorized();
        const QJsonObject body = r.json();
        if (auto wrong = wrongFields(body, {{"enable", QJsonValue::Bool, true},
                                            {"inputs", QJsonValue::Object, true},
                                            {"locale", QJsonValue::String, true},
                                            {"name", QJsonValue::String}}))
          return *wrong;
        if (!body.contains(QStringLiteral("name")))
          return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), "name", "required, null for the default");
        const QString id = r.params.value(QStringLiteral("id"));
        QJsonObject found;
        for (const QJsonValue& t : templatesOf(*s))
          if (t.toObject().value(QStringLiteral("id")).toString() == id) found = t.toObject();
        if (found.isEmpty())
          return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such template"));
        const QJsonObject given = body.value(QStringLiteral("inputs")).toObject();
        for (const QJsonValue& v : found.value(QStringLiteral("inputs")).toArray()) {
          const QJsonObject in = v.toObject();
          const QString key = in.value(QStringLiteral("key")).toString();
          const QString status = in.value(QStringLiteral("status")).toString();
          if (status == "ready") continue;
          if (status == "missing")
            return Reply::problem(409, QStringLiteral("VELK-FLOW-INPUT-MISSING"), QStringLiteral("Set up first"));
          const QJsonValue value = given.value(key);
          bool ok = false;
          if (status == "choose") {
            for (const QJsonValue& c : in.value(QStringLiteral("choices")).toArray())
              if (c.toObject().value(QStringLiteral("value")) == value) ok = true;
          } else {
            ok = value.isString() && !value.toString().trimmed().isEmpty() && value.toString().size() <= 500;
          }
          if (!ok) return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), key, "not one of the choices");
        }
        QVariantList installs = s->state().value(QStringLiteral("flows.installs")).toList();
        QJsonObject logged = body;
        logged.insert(QStringLiteral("template_id"), id);
        installs.append(logged.toVariantMap());
        s->state().insert(QStringLiteral("flows.installs"), installs);
        const QString name = body.value(QStringLiteral("name")).isString()
                                 ? body.value(QStringLiteral("name")).toString()
                                 : found.value(QStringLiteral("name")).toString();
        return Reply::json(QJsonObject{{"enabled", body.value(QStringLiteral("enable")).toBool()},
                                       {"flow_id", QStringLiteral("flow-%1").arg(installs.size())},
                                       {"name", name},
                                       {"template_id", id},
                                       {"version_no", 1}});
      });
});

}  // namespace
}  // namespace tarn::devserver
