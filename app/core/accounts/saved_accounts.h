#pragma once
// The saved accounts of the device (at most kMaxAccounts), stored as one JSON text under
// "velk.accounts". Both records are immutable values; every change returns a copy.

#include "app/core/records/record.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::core {

inline constexpr int kMaxAccounts = 8;
inline constexpr const char* kAccountsKey = "velk.accounts";

// The stored format keeps its members in this order and reads loosely (see AccountList), so its
// reader and writer are written out. id: "a1", "a2", ...; serverUrl may be empty; login is empty
// for onboarding and migrated accounts; extension is empty until the device is provisioned.
#define TARN_SAVED_ACCOUNT(F) \
  F(QString, id, "id")        \
  F(QString, serverUrl, "s")  \
  F(QString, login, "l")      \
  F(QString, extension, "e")

struct SavedAccount {
  TARN_RECORD(SavedAccount, TARN_SAVED_ACCOUNT)

  SavedAccount withFields(std::optional<QString> serverUrl, std::optional<QString> login = std::nullopt,
                          std::optional<QString> extension = std::nullopt) const;
  QString toJsonText() const;
};

// accounts: in the order of addition, ids unique.
#define TARN_ACCOUNT_LIST(F)                   \
  F(QList<SavedAccount>, accounts, "accounts") \
  F(std::optional<QString>, active, "active")  \
  F(std::optional<QString>, defaultId, "default")

struct AccountList {
  TARN_RECORD(AccountList, TARN_ACCOUNT_LIST)

  // Never fails: damaged text reads as the empty list.
  static AccountList fromJson(const std::optional<QString>& text);
  // Members in the order "accounts", "active", "default"; "l" and "e" only when not empty.
  QString toJson() const;

  std::optional<SavedAccount> find(const std::optional<QString>& id) const;
  AccountList withActive(const QString& id, bool makeDefault = false) const;
  AccountList upsert(const SavedAccount& account) const;
  AccountList remove(const QString& id) const;
  std::optional<QString> preferredId() const;
  QString nextId() const;
  bool canAdd() const { return accounts.size() < kMaxAccounts; }
};

// "velk.acct." + id + "." for a saved account, "velk." for the device-wide key space.
QString accountKeyPrefix(const std::optional<QString>& accountId);

}  // namespace tarn::core
