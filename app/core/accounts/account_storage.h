#pragma once
// The saved account list in the secure store and the migrations that run at every start.

#include "app/core/accounts/saved_accounts.h"
#include "app/core/accounts/secure_store.h"

#include <QCoro/QCoroTask>

namespace tarn::core {

// "velk.accounts" through the device-wide store.
QCoro::Task<AccountList> loadAccountList(AccountStore deviceStore);
QCoro::Task<void> saveAccountList(AccountStore deviceStore, AccountList list);

// The single-account layout of older versions becomes account "a1" (once; a list that holds an
// account is returned unchanged).
QCoro::Task<AccountList> migrateLegacy(AccountStore deviceStore);

// Per-user keys of older versions move under the account prefix; a present new key is never
// overwritten; failures end the migration silently.
QCoro::Task<void> migrateUserKeys(SecureStore& store, QString accountId);

}  // namespace tarn::core
