/*
 * Reads and writes the saved account list as one JSON text, and moves older key layouts under an
 * account's prefix. migrateLegacy builds account "a1" from single-account keys; migrateUserKeys
 * then serves whichever account id it is given. Both write the new key before they remove the old
 * one, so a run that stops early still has its source values.
 */
#include "app/core/accounts/account_storage.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::core {

QCoro::Task<AccountList> loadAccountList(AccountStore deviceStore) {
  // Arguments of a co_await are named first: GCC 12 may destroy a temporary there twice.
  QString key = QLatin1String(kAccountsKey);
  // The optional goes to AccountList::fromJson as it was read, so that function settles what an
  // absent list means.
  const std::optional<QString> text = co_await deviceStore.read(std::move(key));
  co_return AccountList::fromJson(text);
}

QCoro::Task<void> saveAccountList(AccountStore deviceStore, AccountList list) {
  QString key = QLatin1String(kAccountsKey);
  std::optional<QString> text = list.toJson();
  co_await deviceStore.write(std::move(key), std::move(text));
}

QCoro::Task<AccountList> migrateLegacy(AccountStore device) {
  AccountList list = co_await loadAccountList(device);
  // The list is saved only after the copies below, so a run that stopped before that save finds it
  // still empty here and repeats the copies from the untouched old keys.
  if (!list.accounts.isEmpty()) co_return list;
  const std::optional<QString> session = co_await device.read(QStringLiteral("velk.session"));
  const std::optional<QString> sipDevice = co_await device.read(QStringLiteral("velk.sip_device"));
  // A session or a device record is enough to make an account; "velk.sip_instance" alone is not.
  // The empty list returned here is not saved.
  if (!session && !sipDevice) co_return AccountList{};
  const std::optional<QString> sipInstance = co_await device.read(QStringLiteral("velk.sip_instance"));
  const QString prefix = accountKeyPrefix(QStringLiteral("a1"));
  for (const auto& [name, value] :
       {std::pair{QStringLiteral("session"), session}, std::pair{QStringLiteral("sip_device"), sipDevice},
        std::pair{QStringLiteral("sip_instance"), sipInstance}}) {
    // An absent old key gets no new key: with only "velk.session" present, just the prefix plus
    // "session" is written.
    if (!value) continue;
    QString key = prefix + name;
    std::optional<QString> copy = value;
    co_await device.write(std::move(key), std::move(copy));
  }

  // The device record is itself JSON. Text that does not parse gives an empty object, so the
  // server then comes from "velk.server_url" and the extension stays empty.
  const QJsonObject record = sipDevice ? QJsonDocument::fromJson(sipDevice->toUtf8()).object() : QJsonObject();
  QString server;
  if (record.value(QStringLiteral("s")).isString()) {
    server = record.value(QStringLiteral("s")).toString();
  } else {
    const std::optional<QString> stored = co_await device.read(QStringLiteral("velk.server_url"));
    server = stored.value_or(QString());
  }
  const QString extension = record.value(QStringLiteral("e")).toString();
  list = AccountList{
      {SavedAccount{QStringLiteral("a1"), server, {}, extension}}, QStringLiteral("a1"), QStringLiteral("a1")};
  // This must stay between the copies and the removals: saved earlier, a failed copy would not be
  // retried; saved later, the old keys could be gone with no list naming the account.
  co_await saveAccountList(device, list);
  co_await device.remove(QStringLiteral("velk.session"));
  co_await device.remove(QStringLiteral("velk.sip_device"));
  co_await device.remove(QStringLiteral("velk.sip_instance"));
  co_return list;
}

QCoro::Task<void> migrateUserKeys(SecureStore& store, QString id) {
  // The inner lambda returns the entries by value, so the loop below walks a snapshot that its own
  // writes and removals do not change.
  QCoro::Task<platform::Outcome<SecureStore::Entries>> reading = platform::outcomeOf(
      [&store] { return store.afterLoad([](const SecureStore::Entries& loaded) { return loaded; }); });
  const platform::Outcome<SecureStore::Entries> read = co_await std::move(reading);
  if (!read) {
    platform::noteHandledFailure("core.accounts", "the user keys were not migrated", read.failure());
    co_return;
  }
  const SecureStore::Entries& entries = read.value();
  const QString prefix = accountKeyPrefix(id);
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
    const QString& key = it.key();
    if (key != u"velk.favorites" && key != u"velk.favorites.server_synced" && key != u"velk.cli_prefs" &&
        !key.startsWith(QLatin1String("velk.blf.favourites.")))
      continue;
    // Drops the five characters of "velk.", so "velk.favorites" becomes the prefix plus
    // "favorites".
    const QString target = prefix + key.mid(5);
    // When the snapshot already holds the new key, the value stays empty and the step below only
    // removes the old key.
    const std::optional<QString> value = entries.contains(target) ? std::nullopt : std::optional<QString>(it.value());
    // The lambda holds references to this iteration's variables, which is why the task is awaited
    // before the iteration ends.
    QCoro::Task<bool> moving = platform::stepOrNote(
        [&store, &key, &target, &value]() -> QCoro::Task<void> {
          // A failed write skips the removal and keeps the old key. If only the removal fails, the
          // next run finds the new key and just removes.
          if (value) co_await store.write(target, value);
          co_await store.remove(key);
        },
        "core.accounts", "a key was not migrated; it runs again at the next start");
    if (!co_await std::move(moving)) co_return;  // runs again at the next start
  }
}

}  // namespace tarn::core
