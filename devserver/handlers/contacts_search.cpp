// The integrations' contact search on the stand-in server.
//
//   POST /api/v1/integrations/crm/search  {limit, query}
//        -> the reply stored for the query, else one integration ("Northwind CRM") with the
//           demo contacts whose name holds the query (case ignored), at most `limit`
//
// State (GET/POST /_control/state):
//   "contacts.crm_search":          {query: reply}
//   "contacts.crm_search.requests": counter
// Time-outs and failures come through /_control/faults.
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

QJsonObject demoContact(const QString& id, const QString& name, const QString& company, const QString& phone) {
  return QJsonObject{{QStringLiteral("company"), company}, {QStringLiteral("dial_numbers"), QJsonArray{phone}},
                     {QStringLiteral("email"), QString()}, {QStringLiteral("id"), id},
                     {QStringLiteral("name"), name},       {QStringLiteral("phones"), QJsonArray{phone}},
                     {QStringLiteral("url"), QString()}};
}

const QList<QJsonObject>& demoContacts() {
  static const QList<QJsonObject> kContacts{
      demoContact(QStringLiteral("crm-1"), QStringLiteral("Dana Whitfield"), QStringLiteral("Northwind"),
                  QStringLiteral("+15550123")),
      demoContact(QStringLiteral("crm-2"), QStringLiteral("Marco Alvarez"), QStringLiteral("Contoso"),
                  QStringLiteral("+15550188")),
  };
  return kContacts;
}

const ModuleRegistry::Add kContactsSearch([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/integrations/crm/search"), [s](const Request& r) {
    QVariantMap& st = s->state();
    st.insert(QStringLiteral("contacts.crm_search.requests"),
              st.value(QStringLiteral("contacts.crm_search.requests")).toInt() + 1);
    const QJsonObject body = r.json();
    const QString query = body.value(QStringLiteral("query")).toString();
    const int limit = body.value(QStringLiteral("limit")).toInt(10);
    const QVariantMap stored = st.value(QStringLiteral("contacts.crm_search")).toMap();
    if (stored.contains(query)) return Reply::json(QJsonObject::fromVariantMap(stored.value(query).toMap()));
    QJsonArray found;
    for (const QJsonObject& c : demoContacts())
      if (found.size() < limit && c.value(QStringLiteral("name")).toString().contains(query, Qt::CaseInsensitive))
        found.append(c);
    return Reply::json(
        QJsonObject{{QStringLiteral("results"),
                     QJsonArray{QJsonObject{{QStringLiteral("contacts"), found},
                                            {QStringLiteral("integration_id"), QStringLiteral("crm")},
                                            {QStringLiteral("integration_name"), QStringLiteral("Northwind CRM")}}}}});
  });
});

}  // namespace
}  // namespace tarn::devserver
