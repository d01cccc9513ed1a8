/*
 * Translates hub rows and menu actions into route strings, and looks up in the feature registry
 * which page or sheet serves them. Row questions read the hub's current row model, so an index
 * holds only until the next rebuild.
 */
#include "app/chat/hub/hub_routes.h"

#include "app/chat/hub/messages_hub_state.h"
#include "app/registry/feature_registry.h"

#include <QtCore/QUrl>

namespace tarn::chat::hub {

HubRoutes::HubRoutes(MessagesHubState& hub) : QObject(&hub), hub_(hub) {}

QString HubRoutes::menuRoute(const QString& action) {
  if (action == u"blocked") return QStringLiteral("/chat-admin/blocked");
  if (action == u"settings") return QStringLiteral("/settings/chat");
  if (action == u"archives") return QStringLiteral("/chat-admin/archives");
  return {};
}

QString HubRoutes::roomIdAt(int row) const {
  const platform::KeyedListModel<HubRow>& rows = hub_.rows();
  // QML may ask with -1 or an index from before a rebuild; both get an empty answer.
  if (row < 0 || row >= rows.size()) return {};
  const HubRow& r = rows.at(row);
  return r.kind == u"row" && r.source == u"team" ? r.id : QString();
}

QString HubRoutes::conversationRouteAt(int row) const {
  const platform::KeyedListModel<HubRow>& rows = hub_.rows();
  if (row < 0 || row >= rows.size()) return {};
  const HubRow& r = rows.at(row);
  if (r.kind != u"row" || r.id.isEmpty()) return {};
  // Encoding keeps the id a single path segment: "a/b" gives "/sms/a%2Fb".
  const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(r.id));
  if (r.source == u"customer") return QStringLiteral("/inbox/") + encoded;
  if (r.source == u"sms") return QStringLiteral("/sms/") + encoded;
  return {};
}

QString HubRoutes::pageOfRoute(const QString& pattern) const {
  // The pattern is compared as written, so "/chat/:id" matches but a filled-in route does not. The
  // first match wins.
  for (const shell::FeatureRoute& r : shell::FeatureRegistry::instance().routes())
    if (r.path == pattern) return r.page;
  return {};
}

QString HubRoutes::smsSheet() const { return shell::FeatureRegistry::instance().sheet(QStringLiteral("new-sms")); }

QString HubRoutes::roomPage() const { return pageOfRoute(QStringLiteral("/chat/:id")); }

}  // namespace tarn::chat::hub
