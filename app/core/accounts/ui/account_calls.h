#pragma once
// What the account screens need from the call engine: whether a call is in progress, the
// phone lines' registration, the calls that rang on the other saved accounts, the other
// accounts' unread counters, and calling a number back from an account's line. The call
// engine implements it; until it does, NoAccountCalls answers "nothing".
// Threading: event loop only.

#include "app/core/accounts/ui/account_labels.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::core {

struct StandbyCallRecord {
  enum class Kind { incoming, outgoing, missed };
  QString accountId;
  QString name;
  QString number;
  Kind kind = Kind::incoming;
  bool operator==(const StandbyCallRecord&) const = default;
};

class AccountCalls : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The phone state's list of calls is not empty.
  virtual bool callInProgress() const = 0;
  virtual PhoneLines lines() const = 0;
  // Newest first.
  virtual QList<StandbyCallRecord> standbyCalls() const = 0;
  // Per account: the sum of its two unread counters.
  virtual QHash<QString, int> otherAccountsUnread() const = 0;
  virtual void callBack(const QString& accountId, const QString& number) = 0;

 signals:
  void changed();
};

class NoAccountCalls final : public AccountCalls {
 public:
  using AccountCalls::AccountCalls;
  bool callInProgress() const override { return false; }
  PhoneLines lines() const override { return {}; }
  QList<StandbyCallRecord> standbyCalls() const override { return {}; }
  QHash<QString, int> otherAccountsUnread() const override { return {}; }
  void callBack(const QString&, const QString&) override {}
};

// The app's call engine, once it installs itself (null: none yet, the screens use NoAccountCalls).
AccountCalls* accountCallsSource();
void setAccountCallsSource(AccountCalls* source);

}  // namespace tarn::core
