#pragma once
// The state behind the account screens: the accounts section with its add row, the
// per-account settings page, sign-out of all accounts, the account selector and its picker,
// the scope banner, the incoming-call line and the card of the other accounts' calls. One
// state serves a page and the pieces it shows; it reads the saved accounts and the call
// engine's answers through its Deps and refreshes when they change.
// Threading: event loop only.

#include "app/core/accounts/saved_accounts.h"
#include "app/core/accounts/ui/account_calls.h"
#include "app/core/accounts/ui/account_labels.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/screens/screen_state.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

namespace tarn::core {

struct AccountScreenRow {
  QString accountId;
  QString label;
  QString subtitle;      // the accounts section's subtitle (with the line status)
  QString pickSubtitle;  // the picker's subtitle
  bool active = false;
  bool current = false;  // the selector's account
  int unread = 0;
  bool operator==(const AccountScreenRow&) const = default;
};
using AccountScreenRowModel = platform::KeyedListModel<AccountScreenRow>;

struct OtherCallRow {
  QString key;  // "other-call-<i>"
  int index = 0;
  QString kind;  // incoming, outgoing, missed
  QString title;
  QString subtitle;
  bool operator==(const OtherCallRow&) const = default;
};
using OtherCallRowModel = platform::KeyedListModel<OtherCallRow>;

inline constexpr int kOtherCallsShown = 5;

// The settings page of one saved account (`exists` false, the rest empty, for an id not saved).
struct AccountPage {
  Q_GADGET
  Q_PROPERTY(bool exists MEMBER exists)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(bool active MEMBER active)
  Q_PROPERTY(bool showMakeDefault MEMBER showMakeDefault)
  Q_PROPERTY(bool makeDefaultEnabled MEMBER makeDefaultEnabled)
  Q_PROPERTY(bool removeEnabled MEMBER removeEnabled)
  Q_PROPERTY(bool showVoicemail MEMBER showVoicemail)
  Q_PROPERTY(QString removeTitle MEMBER removeTitle)

 public:
  bool exists = false;
  QString label;
  QString subtitle;
  bool active = false;
  bool showMakeDefault = false;
  bool makeDefaultEnabled = false;
  bool removeEnabled = false;
  bool showVoicemail = false;
  QString removeTitle;
  bool operator==(const AccountPage&) const = default;
};

class AccountsScreenState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(QAbstractListModel* rows READ rowsModel CONSTANT)
  Q_PROPERTY(QAbstractListModel* otherCalls READ otherCallsModel CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool callInProgress READ callInProgress NOTIFY changed)
  Q_PROPERTY(bool addEnabled READ addEnabled NOTIFY changed)
  Q_PROPERTY(QString addSubtitle READ addSubtitle NOTIFY changed)
  Q_PROPERTY(QString currentId READ currentId NOTIFY changed)
  Q_PROPERTY(QString selectorName READ selectorName NOTIFY changed)
  Q_PROPERTY(QString selectorSubtitle READ selectorSubtitle NOTIFY changed)
  Q_PROPERTY(QString selectorAccessibleName READ selectorAccessibleName NOTIFY changed)
  Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY changed)
  // "" while the banner is hidden.
  Q_PROPERTY(QString scopeBanner READ scopeBanner NOTIFY changed)

 public:
  struct Deps {
    std::function<AccountList()> accounts;
    std::function<std::optional<QString>()> activeId;
    TextLookup text;
    AccountCalls* calls = nullptr;  // none: NoAccountCalls
    // The other accounts' unread counters (new voicemails and messages) per account; none:
    // the call engine's answer.
    std::function<QHash<QString, int>()> unread;
    std::function<std::optional<QString>()> displayName;
    std::function<void()> startAddAccount;
    std::function<void(const QString&)> switchAccount;
    std::function<void(const QString&)> removeAccount;
    std::function<void()> signOutAll;
  };
  explicit AccountsScreenState(Deps deps, QObject* parent = nullptr);
  ~AccountsScreenState() override;

  QAbstractListModel* rowsModel() const { return rows_; }
  const AccountScreenRowModel& rows() const { return *rows_; }
  QAbstractListModel* otherCallsModel() const { return otherCalls_; }
  const OtherCallRowModel& otherCalls() const { return *otherCalls_; }
  int count() const { return int(list_.accounts.size()); }
  bool callInProgress() const;
  bool addEnabled() const { return list_.canAdd() && !callInProgress(); }
  QString addSubtitle() const;
  QString currentId() const;
  QString selectorName() const;
  QString selectorSubtitle() const;
  QString selectorAccessibleName() const;
  int unreadTotal() const;
  QString scopeBanner() const;

  // Whether the selector shows (with the flag, also for one account).
  Q_INVOKABLE bool selectorShown(bool showWithOne) const;
  // The incoming call's account line ("" when hidden); an empty id stands for the active account.
  Q_INVOKABLE QString incomingLine(const QString& accountId) const;
  Q_INVOKABLE tarn::core::AccountPage page(const QString& accountId) const;

  Q_INVOKABLE void addAccount();
  // The picker's row or the make-default row: switches unless it is the current account.
  Q_INVOKABLE void pick(const QString& accountId);
  Q_INVOKABLE void makeDefault(const QString& accountId);
  Q_INVOKABLE void remove(const QString& accountId);
  Q_INVOKABLE void signOutAll();
  Q_INVOKABLE void callBack(int index);

  // Reads the accounts and the call engine's answers again.
  void refresh();

 signals:
  void changed();

 protected:
  void onStart() override;

 private:
  QString t(const QString& key, const QVariantMap& args = {}) const;
  QHash<QString, int> unreadCounts() const;
  std::optional<SavedAccount> current() const;

  Deps deps_;
  NoAccountCalls noCalls_;
  AccountCalls* calls_;
  AccountList list_;
  std::optional<QString> active_;
  QList<StandbyCallRecord> standby_;
  AccountScreenRowModel* rows_ = nullptr;    // a child
  OtherCallRowModel* otherCalls_ = nullptr;  // a child
};

}  // namespace tarn::core
