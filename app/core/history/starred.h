#pragma once
// The starred panel's data: the desk keys the server provisions (GET /api/v1/me/blf-keys: busy
// lamps of colleagues' extensions and speed dials), the favourite colleagues, the favourite
// numbers kept on this device (per account) and the VIP callers, merged into one list of rows.
//
// StarredNotifier holds {desk keys, VIP numbers, favourite numbers}; a 403 on the desk keys reads
// as "none offered" (the panel says so and lists the rest), any other failure is the state's
// error. Favourite colleagues stay in contacts::favouritesProvider; rows are derived with
// buildStarredRows whenever one of the sources changes.
// Threading: event loop only.

#include "app/core/directory/directory_records.h"
#include "app/core/history/device_call_log.h"
#include "app/core/history/vip_callers.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace tarn::recents {

enum class DeskKeyKind { blf, speedDial };

struct DeskKey {
  DeskKeyKind kind = DeskKeyKind::blf;
  std::optional<QString> label;
  QString value;
  bool operator==(const DeskKey&) const = default;
};

// {"keys": [{"kind", "label"?, "target"}]}: "extension" entries become BLF keys, "speed_dial"
// entries speed dials; "park" and unknown kinds are dropped. A missing "keys", an entry without
// text "kind"/"target" or a non-text label throws DecodeError.
QList<DeskKey> deskKeysOf(const QJsonObject& reply);

struct BlfKeysForbidden : std::exception {
  const char* what() const noexcept override { return "BlfKeysForbidden"; }
};
struct BlfKeysFailed : std::exception {
  const char* what() const noexcept override { return "BlfKeysFailed"; }
};

class BlfKeysApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QList<DeskKey>> getBlfKeys() const;
};

// A 403 throws BlfKeysForbidden, any other HTTP failure BlfKeysFailed; others pass unchanged.
QCoro::Task<QList<DeskKey>> fetchDeskKeys(std::shared_ptr<core::ApiClient> api);

struct StarredState {
  std::optional<QList<DeskKey>> deskKeys;  // none: the server refused them
  QStringList vip;
  QStringList favourites;  // numbers kept on this device
  bool operator==(const StarredState&) const = default;
};

struct StarredRow {
  QString number;
  QString name;
  bool favourite = false;
  bool vip = false;
  std::optional<QString> userId;
  bool deskKey = false;
  bool speedDial = false;
  bool operator==(const StarredRow&) const = default;
};

enum class StarredFilter { all, favourites, vip, keys };
enum class StarredAdd { ok, invalid };

// In the order of the ids, each id with the person of that user id; ids nobody has are skipped
// (a starred colleague who has left the company).
QList<std::pair<QString, contacts::DirectoryEntry>> pairWithPeople(const QStringList& ids,
                                                                   const QList<contacts::DirectoryEntry>& people);

QList<StarredRow> buildStarredRows(const QStringList& favouriteColleagues, const QList<DeskKey>& deskKeys,
                                   const QStringList& favouriteNumbers,
                                   const QList<contacts::DirectoryEntry>& colleagues, const QStringList& vip);
QList<StarredRow> filterStarredRows(const QList<StarredRow>& rows, StarredFilter filter);
std::optional<StarredFilter> starredFilterNamed(const QString& name);

// The list with the normalised number appended; unchanged when it fails the check or is in it.
QStringList addFavouriteNumber(const QStringList& list, const QString& text);
QStringList removeNumber(const QStringList& list, const QString& number);

// Stored as a JSON array of texts; anything unreadable is the empty list.
QStringList decodeFavouriteNumbers(const std::optional<QString>& text);

class StarredNotifier final : public platform::AsyncNotifier<StarredState> {
 public:
  QCoro::Task<StarredState> build(platform::Ref& ref) override;

  // Flips the row's VIP mark at once and saves; false (and the previous list back) when the
  // save fails, or when an addition would pass 200 numbers, or while there is no state.
  QCoro::Task<bool> toggleVip(StarredRow row);
  // A colleague's row stars or unstars the colleague; any other row its number on this device.
  QCoro::Task<void> toggleFavourite(StarredRow row);
  // A typed number: a colleague's extension stars the colleague, else the number is kept.
  QCoro::Task<StarredAdd> addNumber(QString text, QList<contacts::DirectoryEntry> colleagues);
  // Adds a picked colleague to the favourite colleagues (when not there yet).
  void addColleague(const QString& userId);

 private:
  QCoro::Task<void> saveFavourites(QStringList numbers);

  platform::ProviderContainer* container_ = nullptr;
  std::shared_ptr<VipCallersStore> vipStore_;
  TextStore store_;
  QString favouritesKey_;
};

// A new store per account client (so a changed account starts again with the tag "*").
extern const platform::Provider<std::shared_ptr<VipCallersStore>> vipCallersStoreProvider;
extern const platform::AsyncNotifierProvider<StarredNotifier> starredProvider;

}  // namespace tarn::recents
