#pragma once
// The saved accounts of the device (at most kMaxAccounts), stored as one JSON text under
// "velk.accounts". Both records are immutable values; every change returns a copy.

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::core {

inline constexpr int kMaxAccounts = 8;
inline constexpr const char* kAccountsKey = "velk.accounts";

struct SavedAccount {
  QString id;         // "a1", "a2", ...
  QString serverUrl;  // "s"; may be empty
  QString login;      // "l"; empty for onboarding and migrated accounts
  QString extension;  // "e"; empty until the device is provisioned

  SavedAccount withFields(std::optional<QString> serverUrl, std::optional<QString> login = std::nullopt,
                          std::optional<QString> extension = std::nullopt) const;
  QString toJsonText() const;
  bool operator==(const SavedAccount&) const = default;
};

struct AccountList {
  QList<SavedAccount> accounts;  // order of addition, ids unique
  std::optional<QString> active;
  std::optional<QString> defaultId;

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

  bool operator==(const AccountList&) const = default;
};

// "velk.acct." + id + "." for a saved account, "velk." for the device-wide key space.
QString accountKeyPrefix(const std::optional<QString>& accountId);

}  // namespace tarn::core
