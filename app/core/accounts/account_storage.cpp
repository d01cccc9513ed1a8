#include "app/core/accounts/account_storage.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::core {

QCoro::Task<AccountList> loadAccountList(AccountStore deviceStore) {
  co_return AccountList::fromJson(co_await deviceStore.read(QLatin1String(kAccountsKey)));
}

QCoro::Task<void> saveAccountList(AccountStore deviceStore, AccountList list) {
  co_await deviceStore.write(QLatin1String(kAccountsKey), list.toJson());
}

QCoro::Task<AccountList> migrateLegacy(AccountStore device) {
  AccountList list = co_await loadAccountList(device);
  if (!list.accounts.isEmpty()) co_return list;
  const std::optional<QString> session = co_await device.read(QStringLiteral("velk.session"));
  const std::optional<QString> sipDevice = co_await device.read(QStringLiteral("velk.sip_device"));
  if (!session && !sipDevice) co_return AccountList{};
  const std::optional<QString> sipInstance = co_await device.read(QStringLiteral("velk.sip_instance"));
  const QString prefix = accountKeyPrefix(QStringLiteral("a1"));
  if (session) co_await device.write(prefix + QStringLiteral("session"), session);
  if (sipDevice) co_await device.write(prefix + QStringLiteral("sip_device"), sipDevice);
  if (sipInstance) co_await device.write(prefix + QStringLiteral("sip_instance"), sipInstance);

  const QJsonObject record = sipDevice ? QJsonDocument::fromJson(sipDevice->toUtf8()).object() : QJsonObject();
  QString server;
  if (record.value(QStringLiteral("s")).isString())
    server = record.value(QStringLiteral("s")).toString();
  else
    server = (co_await device.read(QStringLiteral("velk.server_url"))).value_or(QString());
  const QString extension = record.value(QStringLiteral("e")).toString();
  list = AccountList{{SavedAccount{QStringLiteral("a1"), server, {}, extension}}, QStringLiteral("a1"), QStringLiteral("a1")};
  co_await saveAccountList(device, list);
  co_await device.remove(QStringLiteral("velk.session"));
  co_await device.remove(QStringLiteral("velk.sip_device"));
  co_await device.remove(QStringLiteral("velk.sip_instance"));
  co_return list;
}

QCoro::Task<void> migrateUserKeys(SecureStore& store, QString id) {
  SecureStore::Entries entries;
  try {
    entries = co_await store.readAll();
  } catch (...) {
    co_return;
  }
  const QString prefix = accountKeyPrefix(id);
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
    const QString& key = it.key();
    if (key != u"velk.favorites" && key != u"velk.favorites.server_synced" && key != u"velk.cli_prefs" &&
        !key.startsWith(QLatin1String("velk.blf.favourites.")))
      continue;
    const QString target = prefix + key.mid(5);
    try {
      if (!entries.contains(target)) co_await store.write(target, it.value());
      co_await store.remove(key);
    } catch (...) {
      co_return;  // runs again at the next start
    }
  }
}

}  // namespace tarn::core
