/*
 * Parses and compares dotted versions, decides whether to offer an update, and keeps the state of
 * the check as JSON text. A lookup reply becomes a StoreRelease, which UpdateState can carry
 * between runs and decideUpdate weighs against the server's versions. decideUpdate gets the time,
 * the snooze and the install source as arguments and stores nothing, so the caller loads and saves
 * the state around it. The link of the resulting offer is to pass through updateLinkToOpen before
 * it is opened.
 */
#include "app/core/accounts/app_update.h"

#include "app/types/enums/date_time.h"

#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>

namespace tarn::core {

std::optional<VersionParts> parseVersion(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString t = text->trimmed();
  // One leading letter is dropped; "vv1" keeps a "v" and fails the digit check below.
  if (t.startsWith(u'v') || t.startsWith(u'V')) t.remove(0, 1);
  // Cuts at the first "+", "-" or space, so "1.2.3-beta+5" leaves "1.2.3", while "-1" leaves
  // nothing and gives none.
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
    // A piece of digits too large for an int, such as 2147483648, makes the whole version
    // unreadable instead of wrapping.
    if (!ok) return std::nullopt;
    parts.append(n);
  }
  return parts;
}

int compareVersions(const VersionParts& a, const VersionParts& b) {
  const qsizetype n = std::max(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    // Parts compare as numbers and a missing one reads as 0: 1.10 is above 1.9, and 1.2 against
    // 1.2.1 compares 0 with 1 and gives -1.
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

// Picks the highest version newer than the installed one, then lets the minimum decide between a
// mandatory and an optional offer. When the installed version does not parse, no candidate counts
// as newer, and only an available in-app update can still produce an offer.
std::optional<AppUpdate> decideUpdate(const QString& installedVersion, const std::optional<QUrl>& storeLink,
                                      const QDateTime& now, const std::optional<InAppUpdateInfo>& inApp,
                                      const ServerVersions& server, const std::optional<UpdateSnooze>& snooze,
                                      InstallSource source, const std::optional<StoreRelease>& storeRelease) {
  const bool fromStore = source == InstallSource::store;
  std::optional<StoreRelease> release;
  // From here on a set release means a store build with a newer store version; an older or equal
  // one is dropped together with its notes and link.
  if (fromStore && storeRelease && isNewerVersion(storeRelease->version, installedVersion)) release = storeRelease;
  const bool inAppAvailable = fromStore && inApp && inApp->available;

  auto newer = [&](const std::optional<QString>& v) -> std::optional<QString> {
    if (v && isNewerVersion(*v, installedVersion)) return v;
    return std::nullopt;
  };
  const std::optional<QString> recommended = newer(server.recommended);
  const std::optional<QString> minimum = newer(server.minimum);

  std::optional<QString> offered;
  // With 1.0 installed, a release 1.2, recommended 1.3 and minimum 1.1 offer 1.3. Only a strictly
  // newer candidate replaces the current one, so on a tie the release, being first, keeps its own
  // text and its notes.
  for (const std::optional<QString>& candidate :
       {release ? std::optional<QString>(release->version) : std::nullopt, recommended, minimum}) {
    if (!candidate) continue;
    if (!offered || isNewerVersion(*candidate, *offered)) offered = candidate;
  }

  AppUpdate update;
  update.version = offered;
  // Compares the texts: notes for release 1.2 are not shown under an offer of 1.3.
  if (release && offered == release->version) update.notes = release->notes;
  // The release's link is used even when a higher server version is offered; without one the
  // general store link stands in.
  update.url = release && release->url ? release->url : storeLink;

  if (!minimum) {
    // An in-app update is enough for an offer, which then carries no version.
    if (!offered && !inAppAvailable) return std::nullopt;
    update.mandatory = false;
    // A newer store release takes precedence over the in-app flow here, whereas a mandatory offer
    // uses that flow whenever it is available.
    update.inAppFlow = inAppAvailable && !release;
    const QString key = offered.value_or(QStringLiteral("play"));
    // The snooze is tied to one version text, so snoozing 1.2 does not hide 1.3. At the exact end
    // time the offer shows again.
    if (snooze && snooze->key == key && now < snooze->until) return std::nullopt;
    return update;
  }
  update.mandatory = true;
  update.inAppFlow = inAppAvailable;
  return update;
}

QJsonObject storeReleaseJson(const StoreRelease& release) {
  QJsonObject json{{QStringLiteral("version"), release.version}};
  // Absent notes and links are left out, so reading the object back gives none and not an empty
  // text.
  if (release.notes) json.insert(QStringLiteral("notes"), *release.notes);
  if (release.url) json.insert(QStringLiteral("url"), release.url->toString());
  return json;
}

StoreRelease storeReleaseFromJson(const QJsonObject& json) {
  StoreRelease release;
  release.version = json.value(QStringLiteral("version")).toString();
  if (json.value(QStringLiteral("notes")).isString()) release.notes = json.value(QStringLiteral("notes")).toString();
  if (json.value(QStringLiteral("url")).isString()) {
    const QUrl url(json.value(QStringLiteral("url")).toString());
    // An invalid link is dropped while the version and notes are kept.
    if (url.isValid()) release.url = url;
  }
  return release;
}

QString updateStateText(const UpdateState& state) {
  QJsonObject json{{QStringLiteral("play"), state.play}};
  // Times are written in UTC, so the text does not depend on the computer's time zone.
  if (state.lastCheck) json.insert(QStringLiteral("last_check"), state.lastCheck->toUTC().toString(Qt::ISODateWithMs));
  if (state.release) json.insert(QStringLiteral("release"), storeReleaseJson(*state.release));
  if (state.snooze) {
    json.insert(QStringLiteral("snooze_key"), state.snooze->key);
    json.insert(QStringLiteral("snooze_until"), state.snooze->until.toUTC().toString(Qt::ISODateWithMs));
  }
  return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

UpdateState updateStateFromText(const std::optional<QString>& text) {
  UpdateState state;
  if (!text) return state;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return state;
  const QJsonObject json = doc.object();
  const auto timeOf = [&json](const QString& key) -> std::optional<QDateTime> {
    if (!json.value(key).isString()) return std::nullopt;
    return types::parseDateTimeOrNull(json.value(key).toString());
  };
  state.lastCheck = timeOf(QStringLiteral("last_check"));
  if (json.value(QStringLiteral("release")).isObject())
    state.release = storeReleaseFromJson(json.value(QStringLiteral("release")).toObject());
  const std::optional<QDateTime> until = timeOf(QStringLiteral("snooze_until"));
  // A snooze needs both its key and a readable end time; with one of them missing it is dropped
  // and the offer is not hidden.
  if (json.value(QStringLiteral("snooze_key")).isString() && until)
    state.snooze = UpdateSnooze{json.value(QStringLiteral("snooze_key")).toString(), *until};
  state.play = json.value(QStringLiteral("play")).toBool(false);
  return state;
}

std::optional<StoreRelease> storeReleaseFromLookup(const QJsonObject& reply) {
  for (const QJsonValue& item : reply.value(QStringLiteral("results")).toArray()) {
    const QJsonObject result = item.toObject();
    if (result.value(QStringLiteral("kind")).toString() != u"mac-software") continue;
    const QJsonValue version = result.value(QStringLiteral("version"));
    // The first "mac-software" result settles the lookup: if its version is missing or empty,
    // later results are not tried.
    if (!version.isString() || version.toString().isEmpty()) return std::nullopt;
    StoreRelease release;
    release.version = version.toString();
    const QJsonValue notes = result.value(QStringLiteral("releaseNotes"));
    if (notes.isString() && !notes.toString().trimmed().isEmpty()) release.notes = notes.toString().trimmed();
    const QJsonValue link = result.value(QStringLiteral("trackViewUrl"));
    if (link.isString()) {
      const QUrl url(link.toString());
      if (url.isValid()) release.url = url;
    }
    return release;
  }
  return std::nullopt;
}

QString storeCountry(const QString& regionCode) {
  static const QHash<QString, QString> retired{
      {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
      {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
      {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")}};
  // The lookup ignores case and falls back to the code itself: "zr" gives "CD" and then "cd",
  // while "419" has three characters and gives "us".
  const QString code = retired.value(regionCode.toUpper(), regionCode);
  if (code.size() != 2) return QStringLiteral("us");
  return code.toLower();
}

InstallSource installSourceOf(const QString& executablePath) {
  const QFileInfo exe(executablePath);
  // A bare file name would be resolved against the working directory and could find an unrelated
  // folder, so it counts as other.
  if (executablePath.isEmpty() || !executablePath.contains(u'/')) return InstallSource::other;
  // Goes up two levels: for X.app/Contents/MacOS/x the folder is X.app/Contents/MacOS, and its
  // parent X.app/Contents holds the receipts.
  const QString contents = QFileInfo(exe.absolutePath()).absolutePath();
  const QString receipts = contents + QStringLiteral("/_MASReceipt");
  // Tested first, so the sandbox receipt decides when both files exist.
  if (QFileInfo::exists(receipts + QStringLiteral("/sandboxReceipt"))) return InstallSource::testFlight;
  if (QFileInfo::exists(receipts + QStringLiteral("/receipt"))) return InstallSource::store;
  return InstallSource::other;
}

std::optional<QUrl> updateLinkToOpen(const AppUpdate& offer) {
  if (!offer.url || !offer.url->isValid() || offer.url->scheme() != u"https" || offer.url->host().isEmpty())
    return std::nullopt;
  return offer.url;
}

}  // namespace tarn::core
