#include "app/core/accounts/app_update.h"

#include <algorithm>

namespace tarn::core {

std::optional<VersionParts> parseVersion(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString t = text->trimmed();
  if (t.startsWith(u'v') || t.startsWith(u'V')) t.remove(0, 1);
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar c = t.at(i);
    if (c == u'+' || c == u'-' || c.isSpace()) {
      t.truncate(i);
      break;
    }
  }
  if (t.isEmpty()) return std::nullopt;
  VersionParts parts;
  for (const QString& piece : t.split(u'.')) {
    if (piece.isEmpty()) return std::nullopt;
    for (const QChar c : piece)
      if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const int n = piece.toInt(&ok);
    if (!ok) return std::nullopt;
    parts.append(n);
  }
  return parts;
}

int compareVersions(const VersionParts& a, const VersionParts& b) {
  const qsizetype n = std::max(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const int x = a.value(i, 0);
    const int y = b.value(i, 0);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool isNewerVersion(const QString& a, const QString& b) {
  const auto pa = parseVersion(a);
  const auto pb = parseVersion(b);
  return pa && pb && compareVersions(*pa, *pb) > 0;
}

std::optional<AppUpdate> decideUpdate(const QString& installedVersion, const std::optional<QUrl>& storeLink,
                                      const QDateTime& now, const std::optional<InAppUpdateInfo>& inApp,
                                      const ServerVersions& server, const std::optional<UpdateSnooze>& snooze,
                                      InstallSource source, const std::optional<StoreRelease>& storeRelease) {
  const bool fromStore = source == InstallSource::store;
  std::optional<StoreRelease> release;
  if (fromStore && storeRelease && isNewerVersion(storeRelease->version, installedVersion)) release = storeRelease;
  const bool inAppAvailable = fromStore && inApp && inApp->available;

  auto newer = [&](const std::optional<QString>& v) -> std::optional<QString> {
    if (v && isNewerVersion(*v, installedVersion)) return v;
    return std::nullopt;
  };
  const std::optional<QString> recommended = newer(server.recommended);
  const std::optional<QString> minimum = newer(server.minimum);

  std::optional<QString> offered;
  for (const std::optional<QString>& candidate :
       {release ? std::optional<QString>(release->version) : std::nullopt, recommended, minimum}) {
    if (!candidate) continue;
    if (!offered || isNewerVersion(*candidate, *offered)) offered = candidate;
  }

  AppUpdate update;
  update.version = offered;
  if (release && offered == release->version) update.notes = release->notes;
  update.url = release && release->url ? release->url : storeLink;

  if (!minimum) {
    if (!offered && !inAppAvailable) return std::nullopt;
    update.mandatory = false;
    update.inAppFlow = inAppAvailable && !release;
    const QString key = offered.value_or(QStringLiteral("play"));
    if (snooze && snooze->key == key && now < snooze->until) return std::nullopt;
    return update;
  }
  update.mandatory = true;
  update.inAppFlow = inAppAvailable;
  return update;
}

}  // namespace tarn::core
