#pragma once
// Client versions and the update decision: the server's minimum and recommended versions and,
// for store builds, the store's current release, against the installed version.
// A minimum newer than the installed version makes the offer mandatory (no snooze hides it).

#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace tarn::core {

using VersionParts = QList<int>;

// "v1.2.3-beta" -> 1,2,3; none when a piece is not a non-negative integer ("1..2", "2.x").
std::optional<VersionParts> parseVersion(const std::optional<QString>& text);
// -1, 0 or 1; missing parts count as 0 (1.2 equals 1.2.0).
int compareVersions(const VersionParts& a, const VersionParts& b);
// false when either does not parse.
bool isNewerVersion(const QString& a, const QString& b);

using types::InstallSource;

struct StoreRelease {
  QString version;
  std::optional<QString> notes;
  std::optional<QUrl> url;
  bool operator==(const StoreRelease&) const = default;
};

struct AppUpdate {
  bool mandatory = false;
  std::optional<QString> version;
  std::optional<QString> notes;
  std::optional<QUrl> url;
  bool inAppFlow = false;
  bool operator==(const AppUpdate&) const = default;
};

struct UpdateSnooze {
  QString key;  // the snoozed version, or "play" when none was offered
  QDateTime until;
};

struct ServerVersions {
  std::optional<QString> minimum;
  std::optional<QString> recommended;
};

struct InAppUpdateInfo {
  bool available = false;
};

std::optional<AppUpdate> decideUpdate(const QString& installedVersion, const std::optional<QUrl>& storeLink,
                                      const QDateTime& now, const std::optional<InAppUpdateInfo>& inApp,
                                      const ServerVersions& server, const std::optional<UpdateSnooze>& snooze,
                                      InstallSource source, const std::optional<StoreRelease>& storeRelease);

}  // namespace tarn::core
