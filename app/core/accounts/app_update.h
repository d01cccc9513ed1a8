#pragma once
// Client versions and the update decision: the server's minimum and recommended versions and,
// for store builds, the store's current release, against the installed version.
// A minimum newer than the installed version makes the offer mandatory (no snooze hides it).

#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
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
  bool operator==(const UpdateSnooze&) const = default;
};

// {"version" (empty when missing), "notes", "url"}.
QJsonObject storeReleaseJson(const StoreRelease& release);
StoreRelease storeReleaseFromJson(const QJsonObject& json);

// What the check remembers between runs (device-wide, "velk.update_state"):
// {"last_check", "release", "snooze_key", "snooze_until", "play"}.
struct UpdateState {
  std::optional<QDateTime> lastCheck;
  std::optional<StoreRelease> release;
  std::optional<UpdateSnooze> snooze;
  bool play = false;
  bool operator==(const UpdateState&) const = default;
};
inline constexpr char kUpdateStateKey[] = "velk.update_state";
QString updateStateText(const UpdateState& state);
// A missing or unreadable value reads as the empty state.
UpdateState updateStateFromText(const std::optional<QString>& text);
// How long "later" hides an optional offer.
inline constexpr qint64 kSnoozeDays = 3;

// The store's current release from its lookup reply: the first result of kind "mac-software"
// with a non-empty text version; notes trimmed (blank: none); the link when a text.
std::optional<StoreRelease> storeReleaseFromLookup(const QJsonObject& reply);
// The store's country for a locale: two lower-case letters; retired codes mapped; else "us".
QString storeCountry(const QString& regionCode);
// Where the running program came from, by the store receipt in its package
// (<exe folder>/../_MASReceipt/sandboxReceipt: testFlight; .../receipt: store; else other).
InstallSource installSourceOf(const QString& executablePath);
// The address an offer may open: only an https page (it comes from a server or a store).
std::optional<QUrl> updateLinkToOpen(const AppUpdate& offer);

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
