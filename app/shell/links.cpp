#include "app/shell/links.h"

#include "app/registry/feature_registry.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrlQuery>

namespace tarn::shell {

namespace {

QString queryValue(const QUrl& link, const QString& name) {
  return QUrlQuery(link).queryItemValue(name, QUrl::FullyDecoded);
}

// Links are logged by scheme and host only: their queries may hold codes and tokens.
QString describe(const QUrl& link) { return link.scheme().toLower() + QStringLiteral("://") + link.host(); }

}  // namespace

std::optional<QUrl> parseLink(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.size() > 8192) return std::nullopt;
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty() || url.isRelative()) return std::nullopt;
  return url;
}

bool isAppLink(const QUrl& link) { return link.scheme().toLower() == u"velk"; }

std::optional<AppLinkKind> appLinkKind(const QUrl& link) {
  if (!isAppLink(link)) return std::nullopt;
  const QString host = link.host().toLower();
  if (host == u"signin") return AppLinkKind::signIn;
  if (host == u"sso") return AppLinkKind::sso;
  if (host == u"duo") return AppLinkKind::duo;
  if (host == u"passkey") return AppLinkKind::passkey;
  if (host == u"onboard") return AppLinkKind::onboard;
  if (navigationLocation(link)) return AppLinkKind::navigation;
  return std::nullopt;
}

std::optional<QString> navigationLocation(const QUrl& link) {
  if (!isAppLink(link)) return std::nullopt;
  const QString host = link.host().toLower();
  if (host == u"home") {
    QUrlQuery out;
    const QString tab = queryValue(link, QStringLiteral("tab"));
    const QString filter = queryValue(link, QStringLiteral("filter"));
    const FeatureRegistry& registry = FeatureRegistry::instance();
    const HomeTab* named = nullptr;
    if (!tab.isEmpty()) {
      named = registry.findTab(tab);
      if (!named) return std::nullopt;
      out.addQueryItem(QStringLiteral("tab"), tab);
    }
    if (!filter.isEmpty()) {
      // The named tab must take the filter; without a tab, some tab must.
      bool accepted = false;
      for (const HomeTab& t : registry.tabs())
        if ((!named || t.id == named->id) && t.filters.contains(filter)) accepted = true;
      if (!accepted) return std::nullopt;
      out.addQueryItem(QStringLiteral("filter"), filter);
    }
    return out.isEmpty() ? QStringLiteral("/home") : QStringLiteral("/home?") + out.toString(QUrl::FullyEncoded);
  }
  if (host == u"hotdesk") {
    static const QRegularExpression deviceId(QStringLiteral("^[0-9a-fA-F-]{36}$"));
    const QString device = queryValue(link, QStringLiteral("device")).trimmed();
    if (!deviceId.match(device).hasMatch()) return std::nullopt;
    return QStringLiteral("/hotdesk?device=") + device.toLower();
  }
  if (host == u"settings") return QStringLiteral("/settings");
  if (host == u"readiness") return QStringLiteral("/readiness");
  if (host == u"about") return QStringLiteral("/about");
  return FeatureRegistry::instance().linkLocation(link);
}

std::optional<QString> messageLinkNumber(const QUrl& link) {
  if (link.scheme().toLower() != u"sms") return std::nullopt;
  // RFC 5724: the recipients are the path, separated by commas; the query may carry a body.
  const QString recipients = link.path(QUrl::FullyDecoded);
  const QString first = recipients.section(QLatin1Char(','), 0, 0).trimmed();
  // The taker cleans the number; here only what cannot be one goes.
  static const QRegularExpression plausible(QStringLiteral("^[+0-9*#(). -]{1,64}$"));
  if (!plausible.match(first).hasMatch()) return std::nullopt;
  return first;
}

bool qualifiesAsInitialLink(const QString& argument) {
  const auto link = parseLink(argument);
  if (!link) return false;
  return isAppLink(*link) || messageLinkNumber(*link) || FeatureRegistry::instance().dialsLink(argument);
}

std::optional<QUrl> externalLinkTarget(const QString& text, QString* refusal) {
  const auto refuse = [refusal](QString why) {
    if (refusal) *refusal = std::move(why);
    return std::nullopt;
  };
  const auto link = parseLink(text);
  if (!link) return refuse(QStringLiteral("not a valid address"));
  const QString scheme = link->scheme().toLower();
  if (scheme == u"http" || scheme == u"https") {
    if (link->host().isEmpty()) return refuse(QStringLiteral("a web address without a host"));
    return link;
  }
  static const QStringList own = {QStringLiteral("velk"), QStringLiteral("tel"), QStringLiteral("sip"),
                                  QStringLiteral("sips"), QStringLiteral("callto")};
  if (own.contains(scheme)) return link;
  // The scheme is ours to print: parseLink only lets letters, digits, "+", "-" and "." through.
  return refuse(QStringLiteral("links of the scheme \"%1\" are not opened").arg(scheme));
}

LinkHub::LinkHub(QObject* parent) : QObject(parent) {}

void LinkHub::handleIncoming(const QString& text) {
  const auto link = parseLink(text);
  if (!link) {
    qInfo().noquote() << "[link] ignored: not a link";
    return;
  }
  if (isAppLink(*link)) {
    emit showWindowRequested();
    if (closed_) return;
    if (!appLinkKind(*link)) {
      qInfo().noquote() << "[link] ignored: unknown app link" << describe(*link);
      return;
    }
    emit appLink(*link);
    return;
  }
  if (link->scheme().toLower() == u"sms") {
    const std::optional<QString> number = messageLinkNumber(*link);
    if (!number) {
      qInfo().noquote() << "[link] ignored: an sms link without a number";
      return;
    }
    emit showWindowRequested();
    pendingMessages_.append(*number);
    qInfo().noquote() << "[link] a text to a number waits for the sign-in";
    emit pendingMessagesChanged();
    return;
  }
  if (!FeatureRegistry::instance().dialsLink(text.trimmed())) {
    qInfo().noquote() << "[link] ignored: unknown link scheme" << link->scheme().toLower();
    return;
  }
  pendingDials_.append(text.trimmed());
  qInfo().noquote() << "[link] a dial link waits for the phone";
  emit pendingDialsChanged();
}

std::optional<QString> LinkHub::takePendingDial() {
  if (pendingDials_.isEmpty()) return std::nullopt;
  QString first = pendingDials_.takeFirst();
  emit pendingDialsChanged();
  return first;
}

std::optional<QString> LinkHub::takePendingMessage() {
  if (pendingMessages_.isEmpty()) return std::nullopt;
  QString first = pendingMessages_.takeFirst();
  emit pendingMessagesChanged();
  return first;
}

}  // namespace tarn::shell
