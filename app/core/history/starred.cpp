/*
 * Loads the sources of the starred list, merges them into rows and applies the user's changes.
 * StarredNotifier::build gathers desk keys, VIP numbers and device numbers into one state, and
 * also sets the members that the other methods use, so those methods check for a state before they
 * rely on them or are called once it is there. Changes go into the state first and are stored
 * afterwards. Starred colleagues are not part of that state; they are reached through the
 * container. The row, filter and list functions are pure and work on copies.
 */
#include "app/core/history/starred.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/directory/favourites.h"
#include "app/core/history/recents_providers.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>

#include <algorithm>

namespace tarn::recents {

// One malformed entry rejects the whole reply. The type checks run before the kind is looked at,
// so a "park" entry without a "target" throws, while a well-formed one is merely skipped.
QList<DeskKey> deskKeysOf(const QJsonObject& reply) {
  const QJsonValue keys = reply.value(QStringLiteral("keys"));
  if (!keys.isArray()) throw core::DecodeError("BlfKeyList: \"keys\" is missing or not a list");
  QList<DeskKey> out;
  for (const QJsonValue& v : keys.toArray()) {
    if (!v.isObject()) throw core::DecodeError("BlfKeyList: an entry is not an object");
    const QJsonObject o = v.toObject();
    const QJsonValue kind = o.value(QStringLiteral("kind"));
    const QJsonValue target = o.value(QStringLiteral("target"));
    const QJsonValue label = o.value(QStringLiteral("label"));
    if (!kind.isString() || !target.isString())
      throw core::DecodeError("BlfKeyEntry: \"kind\" and \"target\" must be text");
    // A missing label and a null one mean the same: the key's label stays empty.
    if (!label.isUndefined() && !label.isNull() && !label.isString())
      throw core::DecodeError("BlfKeyEntry: \"label\" is not text");
    DeskKey key;
    if (kind.toString() == u"extension")
      key.kind = DeskKeyKind::blf;
    else if (kind.toString() == u"speed_dial")
      key.kind = DeskKeyKind::speedDial;
    else
      continue;  // park orbits and kinds this client does not know
    if (label.isString()) key.label = label.toString();
    key.value = target.toString();
    out.append(std::move(key));
  }
  return out;
}

QCoro::Task<QList<DeskKey>> BlfKeysApi::getBlfKeys() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/blf-keys")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return deskKeysOf(objectOf(reply));
}

// The client must not be null. HTTP failures are reduced to two exception types, because build()
// treats a refusal as a normal state and anything else as an error.
QCoro::Task<QList<DeskKey>> fetchDeskKeys(std::shared_ptr<core::ApiClient> api) {
  bool forbidden = false;
  bool failed = false;
  QList<DeskKey> keys;
  try {
    QCoro::Task<QList<DeskKey>> fetching = api->group<BlfKeysApi>().getBlfKeys();
    keys = co_await std::move(fetching);
  } catch (const platform::HttpException& e) {
    // An HttpException may carry no response, for instance when no answer came; that counts as
    // failed, not forbidden.
    forbidden = e.response && e.response->statusCode == 403;
    failed = !forbidden;
  }
  if (forbidden) throw BlfKeysForbidden();
  if (failed) throw BlfKeysFailed();
  co_return keys;
}

QList<std::pair<QString, contacts::DirectoryEntry>> pairWithPeople(const QStringList& ids,
                                                                   const QList<contacts::DirectoryEntry>& people) {
  // The map points into `people`, which outlives it, and entries are copied only for the result.
  // If two people share a user id, the first one is used.
  QHash<QString, const contacts::DirectoryEntry*> byUser;
  for (const contacts::DirectoryEntry& p : people)
    if (!byUser.contains(p.userId)) byUser.insert(p.userId, &p);
  QList<std::pair<QString, contacts::DirectoryEntry>> out;
  for (const QString& id : ids)
    if (const contacts::DirectoryEntry* p = byUser.value(id)) out.append({id, *p});
  return out;
}

// Gathers each number once, in the order desk keys, favourite colleagues, favourite numbers, VIPs,
// and notes in sets which sources named it. A number found in several sources thus becomes one row
// with several marks: a desk key for 201 that is also a VIP gives a single row with deskKey and
// vip set.
QList<StarredRow> buildStarredRows(const QStringList& favouriteColleagues, const QList<DeskKey>& deskKeys,
                                   const QStringList& favouriteNumbers,
                                   const QList<contacts::DirectoryEntry>& colleagues, const QStringList& vip) {
  QHash<QString, const contacts::DirectoryEntry*> byExtension;
  // Insert replaces, so if two colleagues share an extension the later one names the row, unlike
  // the first-wins rule in pairWithPeople.
  for (const contacts::DirectoryEntry& c : colleagues) byExtension.insert(c.extension, &c);
  QStringList numbers;
  QSet<QString> blf, speed, favourite, vipSet;
  QHash<QString, QString> labels;
  const auto add = [&numbers](const QString& n) {
    if (!numbers.contains(n)) numbers.append(n);
  };
  for (const DeskKey& k : deskKeys) {
    add(k.value);
    (k.kind == DeskKeyKind::speedDial ? speed : blf).insert(k.value);
    // A blank label counts as none, and the first usable label is kept when a number has several
    // keys.
    const QString label = k.label.value_or(QString()).trimmed();
    if (!label.isEmpty() && !labels.contains(k.value)) labels.insert(k.value, label);
  }
  for (const auto& [id, c] : pairWithPeople(favouriteColleagues, colleagues)) {
    // Without an extension there is no number to build a row on, so the colleague is left out of
    // the list.
    if (c.extension.isEmpty()) continue;
    add(c.extension);
    favourite.insert(c.extension);
  }
  for (const QString& n : favouriteNumbers) {
    add(n);
    favourite.insert(n);
  }
  for (const QString& n : vip) {
    add(n);
    vipSet.insert(n);
  }
  QList<StarredRow> rows;
  for (const QString& n : numbers) {
    const contacts::DirectoryEntry* c = byExtension.value(n);
    StarredRow row;
    row.number = n;
    // The desk key's label comes first, then the colleague's name, then the bare number, so a name
    // is found even for unknown numbers.
    row.name = labels.contains(n) ? labels.value(n) : c ? c->name : n;
    row.favourite = favourite.contains(n);
    row.vip = vipSet.contains(n);
    row.deskKey = blf.contains(n);
    // A number provisioned both ways is shown as a desk key only, so the two flags are never both
    // set.
    row.speedDial = speed.contains(n) && !row.deskKey;
    if (c && !row.speedDial) row.userId = c->userId;
    rows.append(std::move(row));
  }
  // Favourites come first, then VIPs, then the rest; a row that is both ranks as a favourite. The
  // sort must be stable to keep the gathered order within a rank: desk key 201, favourite 305 and
  // VIP 410 end up as 305, 410, 201.
  const auto rank = [](const StarredRow& r) { return r.favourite ? 0 : r.vip ? 1 : 2; };
  std::stable_sort(rows.begin(), rows.end(),
                   [&rank](const StarredRow& a, const StarredRow& b) { return rank(a) < rank(b); });
  return rows;
}

// Keeps the order of the rows. The filters overlap, so a favourite VIP passes both of those
// filters.
QList<StarredRow> filterStarredRows(const QList<StarredRow>& rows, StarredFilter filter) {
  QList<StarredRow> out;
  for (const StarredRow& r : rows) {
    const bool keep = filter == StarredFilter::all || (filter == StarredFilter::favourites && r.favourite) ||
                      (filter == StarredFilter::vip && r.vip) ||
                      (filter == StarredFilter::keys && (r.deskKey || r.speedDial));
    if (keep) out.append(r);
  }
  return out;
}

std::optional<StarredFilter> starredFilterNamed(const QString& name) {
  if (name == u"all") return StarredFilter::all;
  if (name == u"favourites") return StarredFilter::favourites;
  if (name == u"vip") return StarredFilter::vip;
  if (name == u"keys") return StarredFilter::keys;
  return std::nullopt;
}

// The duplicate check uses the normalised form, so two spellings that normalise alike are kept
// once.
QStringList addFavouriteNumber(const QStringList& list, const QString& text) {
  const std::optional<QString> n = normaliseVipNumber(text);
  if (!n || list.contains(*n)) return list;
  QStringList out = list;
  out.append(*n);
  return out;
}

// Compares the exact text, so `number` has to be in the normalised form in which the list holds
// it.
QStringList removeNumber(const QStringList& list, const QString& number) {
  QStringList out = list;
  out.removeAll(number);
  return out;
}

QStringList decodeFavouriteNumbers(const std::optional<QString>& text) {
  if (!text) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  QStringList out;
  // Text that is not JSON, or not an array, gives an empty array here and the loop does nothing.
  // An entry is kept only if normalising leaves it unchanged, which upholds the rule that the list
  // holds normalised, distinct numbers: a bare 7 is dropped because it is not text, and a repeated
  // entry because it is already there.
  for (const QJsonValue& v : doc.array())
    if (v.isString() && normaliseVipNumber(v.toString()) == v.toString() && !out.contains(v.toString()))
      out.append(v.toString());
  return out;
}

QCoro::Task<StarredState> StarredNotifier::build(platform::Ref& ref) {
  container_ = &ref.container();
  const std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
  vipStore_ = ref.watch(vipCallersStoreProvider);
  store_ = ref.read(recentsTextStoreProvider);
  favouritesKey_ = ref.watch(core::accountStoreProvider).key(QStringLiteral("starred_numbers"));
  StarredState state;
  // Local copies are taken before the first suspension, so this run finishes with the store and
  // key it started with even if the members are set again meanwhile.
  std::shared_ptr<VipCallersStore> vip = vipStore_;
  TextStore store = store_;
  const QString key = favouritesKey_;
  // Only the refusal is caught. BlfKeysFailed leaves build() here, before the VIP list and the
  // device numbers are read.
  try {
    QCoro::Task<QList<DeskKey>> fetching = fetchDeskKeys(api);
    state.deskKeys = co_await std::move(fetching);
  } catch (const BlfKeysForbidden&) {
    // None is distinct from an empty list, which means that the server answered and offered no
    // usable keys.
    state.deskKeys = std::nullopt;
  }
  QCoro::Task<QStringList> loading = vip->load();
  state.vip = co_await std::move(loading);
  QCoro::Task<std::optional<QString>> reading = store.read(key);
  state.favourites = decodeFavouriteNumbers(co_await std::move(reading));
  co_return state;
}

QCoro::Task<bool> StarredNotifier::toggleVip(StarredRow row) {
  if (!state().hasValue()) co_return false;
  const StarredState before = state().value();
  const std::optional<QStringList> next = toggledVipList(before.vip, row.number, row.vip);
  if (!next) co_return false;  // the list is full
  StarredState changed = before;
  changed.vip = *next;
  // The new mark is shown before the server has answered; `before` is kept to undo it.
  setData(changed);
  const auto guard = alive();
  std::shared_ptr<VipCallersStore> vip = vipStore_;
  // outcomeOf turns a thrown failure into a value, so the code below runs in both cases and can
  // restore the list. The lambda refers to locals of this coroutine, which stay alive across the
  // await.
  QCoro::Task<platform::Outcome<QStringList>> saving = platform::outcomeOf([&vip, &next] { return vip->save(*next); });
  const platform::Outcome<QStringList> savedList = co_await std::move(saving);
  const bool saved = savedList.ok();
  if (!saved) platform::noteHandledFailure("core.history", "the VIP change was not saved", savedList.failure());
  const QStringList stored = saved ? savedList.value() : QStringList();
  // The notifier may have gone or lost its state during the save. Nothing is written then, but the
  // caller still learns whether the save worked.
  if (!guard || !state().hasValue()) co_return saved;
  // The state is read afresh and only its VIP list replaced, so a favourite changed during the
  // save is not lost. On success the list that save() returned is taken instead of the one sent.
  StarredState now = state().value();
  now.vip = saved ? stored : before.vip;
  setData(now);
  co_return saved;
}

// Writes the whole list each time, as the compact array that decodeFavouriteNumbers reads back,
// such as ["201","305"].
QCoro::Task<void> StarredNotifier::saveFavourites(QStringList numbers) {
  TextStore store = store_;
  const QString key = favouritesKey_;
  QCoro::Task<void> writing = store.write(
      key, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(numbers)).toJson(QJsonDocument::Compact)));
  co_await std::move(writing);
}

// build() sets container_ before there can be a state, so the check on the state must come before
// container_ is used.
QCoro::Task<void> StarredNotifier::toggleFavourite(StarredRow row) {
  if (!state().hasValue()) co_return;
  contacts::FavouritesNotifier& colleagues = container_->readNotifier(contacts::favouritesProvider);
  StarredState next = state().value();
  const bool starredColleague = row.userId && colleagues.state().isColleague(*row.userId);
  // A row can be a favourite through its colleague, its number, or both. Removing the star clears
  // both, otherwise the row would stay starred through the other one.
  if (row.favourite) {
    if (starredColleague) colleagues.toggleColleague(*row.userId);
    // The number was not kept on this device, so there is nothing to change or write.
    if (!next.favourites.contains(row.number)) co_return;
    next.favourites = removeNumber(next.favourites, row.number);
  } else if (row.userId) {
    // The star belongs to the colleague and is held by the favourites notifier; the state here
    // stays as it is.
    colleagues.toggleColleague(*row.userId);
    co_return;
  } else {
    next.favourites = addFavouriteNumber(next.favourites, row.number);
  }
  setData(next);
  QCoro::Task<void> saving = saveFavourites(next.favourites);
  co_await std::move(saving);
}

void StarredNotifier::addColleague(const QString& userId) {
  contacts::FavouritesNotifier& colleagues = container_->readNotifier(contacts::favouritesProvider);
  // The notifier offers a toggle, so without this check adding a colleague twice would take the
  // star away again.
  if (!colleagues.state().isColleague(userId)) colleagues.toggleColleague(userId);
}

QCoro::Task<StarredAdd> StarredNotifier::addNumber(QString text, QList<contacts::DirectoryEntry> colleagues) {
  const std::optional<QString> number = normaliseVipNumber(text);
  if (!number || !state().hasValue()) co_return StarredAdd::invalid;
  // Colleagues are tried before the number is kept, so typing an extension stars the person and
  // stores no number. The comparison uses the normalised number, and the first match wins.
  for (const contacts::DirectoryEntry& c : colleagues)
    if (c.extension == *number) {
      addColleague(c.userId);
      co_return StarredAdd::ok;
    }
  StarredState next = state().value();
  next.favourites = addFavouriteNumber(next.favourites, *number);
  // A number that is already in the list leaves the state equal; that counts as success and saves
  // a write.
  if (next == state().value()) co_return StarredAdd::ok;
  setData(next);
  QCoro::Task<void> saving = saveFavourites(next.favourites);
  co_await std::move(saving);
  co_return StarredAdd::ok;
}

// The shared pointer lets a save in progress keep the old store alive after the provider has made
// a new one.
const platform::Provider<std::shared_ptr<VipCallersStore>> vipCallersStoreProvider(
    QStringLiteral("vipCallersStoreProvider"),
    [](platform::Ref& ref) { return std::make_shared<VipCallersStore>(ref.watch(core::apiClientProvider)); });

const platform::AsyncNotifierProvider<StarredNotifier> starredProvider(QStringLiteral("starredProvider"));

}  // namespace tarn::recents
