#include "app/core/accounts/ui/accounts_screen_state.h"

#include <QtCore/QStringList>

namespace tarn::core {

namespace {
QPointer<AccountCalls> gCalls;

QString kindName(StandbyCallRecord::Kind k) {
  switch (k) {
    case StandbyCallRecord::Kind::incoming:
      return QStringLiteral("incoming");
    case StandbyCallRecord::Kind::outgoing:
      return QStringLiteral("outgoing");
    case StandbyCallRecord::Kind::missed:
      return QStringLiteral("missed");
  }
  return QString();
}
}  // namespace

AccountCalls* accountCallsSource() { return gCalls; }
void setAccountCallsSource(AccountCalls* source) { gCalls = source; }

AccountsScreenState::AccountsScreenState(Deps deps, QObject* parent)
    : platform::ScreenState(QStringLiteral("AccountsSection"), parent),
      deps_(std::move(deps)),
      calls_(deps_.calls ? deps_.calls : &noCalls_),
      rows_(new AccountScreenRowModel([](const AccountScreenRow& r) { return r.accountId; },
                                      {platform::listRole("accountId", &AccountScreenRow::accountId),
                                       platform::listRole("accountName", &AccountScreenRow::label),
                                       platform::listRole("rowSubtitle", &AccountScreenRow::subtitle),
                                       platform::listRole("pickSubtitle", &AccountScreenRow::pickSubtitle),
                                       platform::listRole("isActive", &AccountScreenRow::active),
                                       platform::listRole("isCurrent", &AccountScreenRow::current),
                                       platform::listRole("unreadCount", &AccountScreenRow::unread)},
                                      this)),
      otherCalls_(new OtherCallRowModel(
          [](const OtherCallRow& r) { return r.key; },
          {platform::listRole("rowKey", &OtherCallRow::key), platform::listRole("callIndex", &OtherCallRow::index),
           platform::listRole("callKind", &OtherCallRow::kind), platform::listRole("callTitle", &OtherCallRow::title),
           platform::listRole("callSubtitle", &OtherCallRow::subtitle)},
          this)) {
  refresh();
}

AccountsScreenState::~AccountsScreenState() { end(); }

void AccountsScreenState::onStart() {
  auto conn = connect(calls_, &AccountCalls::changed, this, &AccountsScreenState::refresh);
  own(platform::ScreenResource::subscription, QStringLiteral("calls"), [conn] { QObject::disconnect(conn); });
  refresh();
}

QString AccountsScreenState::t(const QString& key, const QVariantMap& args) const {
  return deps_.text ? deps_.text(key, args) : key;
}

void AccountsScreenState::refresh() {
  if (phase() == platform::ScreenPhase::ended) return;
  list_ = deps_.accounts ? deps_.accounts() : AccountList();
  active_ = deps_.activeId ? deps_.activeId() : std::nullopt;
  standby_ = calls_->standbyCalls();
  const PhoneLines lines = calls_->lines();
  const auto unread = unreadCounts();
  const auto cur = current();
  const bool several = list_.accounts.size() >= 2;
  auto lookup = [this](const QString& k, const QVariantMap& a) { return t(k, a); };

  QList<AccountScreenRow> rows;
  for (const SavedAccount& a : list_.accounts) {
    AccountScreenRow r;
    r.accountId = a.id;
    r.label = accountLabel(a, lookup);
    r.pickSubtitle = accountSubtitle(a, lookup);
    QStringList parts{r.pickSubtitle, t(phoneLineStatusKey(a, active_, lines))};
    if (several && list_.defaultId && *list_.defaultId == a.id) parts << t(QStringLiteral("app.accounts.default"));
    r.subtitle = parts.join(QStringLiteral(" · "));
    r.active = active_ && *active_ == a.id;
    r.current = cur && cur->id == a.id;
    r.unread = unread.value(a.id);
    if (std::any_of(rows.cbegin(), rows.cend(), [&](const AccountScreenRow& x) { return x.accountId == a.id; }))
      continue;
    rows << r;
  }
  rows_->setItems(std::move(rows));

  QList<OtherCallRow> calls;
  for (int i = 0; i < standby_.size() && i < kOtherCallsShown; ++i) {
    const StandbyCallRecord& c = standby_[i];
    const auto account = list_.find(c.accountId);
    const QString via = account ? accountLabel(*account, lookup) : c.accountId;
    calls << OtherCallRow{QStringLiteral("other-call-%1").arg(i), i, kindName(c.kind),
                          c.name.isEmpty() ? c.number : c.name,
                          t(QStringLiteral("app.accounts.via"), {{QStringLiteral("name"), via}})};
  }
  otherCalls_->setItems(std::move(calls));
  emit changed();
}

bool AccountsScreenState::callInProgress() const { return calls_->callInProgress(); }

QString AccountsScreenState::addSubtitle() const {
  if (list_.canAdd()) return t(QStringLiteral("app.accounts.add_hint"));
  return t(QStringLiteral("app.accounts.limit"), {{QStringLiteral("max"), QString::number(kMaxAccounts)}});
}

std::optional<SavedAccount> AccountsScreenState::current() const {
  if (auto a = list_.find(active_)) return a;
  if (!list_.accounts.isEmpty()) return list_.accounts.first();
  return std::nullopt;
}

QString AccountsScreenState::currentId() const {
  const auto c = current();
  return c ? c->id : QString();
}

QString AccountsScreenState::selectorName() const {
  const auto c = current();
  if (!c) return QString();
  if (deps_.displayName) {
    if (auto name = deps_.displayName(); name && !name->trimmed().isEmpty()) return name->trimmed();
  }
  return accountLabel(*c, [this](const QString& k, const QVariantMap& a) { return t(k, a); });
}

QString AccountsScreenState::selectorSubtitle() const {
  const auto c = current();
  if (!c) return QString();
  QStringList parts;
  if (!c->extension.isEmpty()) {
    const QString ext = t(QStringLiteral("app.accounts.ext"), {{QStringLiteral("ext"), c->extension}});
    if (ext != selectorName()) parts << ext;
  }
  parts << accountHost(*c);
  return parts.join(QStringLiteral(" · "));
}

QString AccountsScreenState::selectorAccessibleName() const {
  const QString name = selectorName();
  const QString sub = selectorSubtitle();
  QString label = t(QStringLiteral("app.accounts.calling_from"),
                    {{QStringLiteral("name"), sub.isEmpty() ? name : name + QStringLiteral(", ") + sub}});
  if (const int n = unreadTotal(); n > 0)
    label += QStringLiteral(". ") + t(QStringLiteral("app.accounts.unread"), {{QStringLiteral("count"), n}});
  return label;
}

QHash<QString, int> AccountsScreenState::unreadCounts() const {
  return deps_.unread ? deps_.unread() : calls_->otherAccountsUnread();
}

int AccountsScreenState::unreadTotal() const {
  int total = 0;
  for (int n : unreadCounts()) total += n;
  return total;
}

QString AccountsScreenState::scopeBanner() const {
  const auto a = list_.find(active_);
  if (list_.accounts.size() < 2 || !a) return QString();
  return t(
      QStringLiteral("app.accounts.showing"),
      {{QStringLiteral("name"), accountLabel(*a, [this](const QString& k, const QVariantMap& v) { return t(k, v); })}});
}

bool AccountsScreenState::selectorShown(bool showWithOne) const {
  if (list_.accounts.isEmpty()) return false;
  return showWithOne || list_.accounts.size() >= 2;
}

QString AccountsScreenState::incomingLine(const QString& accountId) const {
  if (list_.accounts.size() < 2) return QString();
  const auto a = accountId.isEmpty() ? list_.find(active_) : list_.find(accountId);
  if (!a) return QString();
  return t(
      QStringLiteral("app.accounts.incoming_for"),
      {{QStringLiteral("name"), accountLabel(*a, [this](const QString& k, const QVariantMap& v) { return t(k, v); })}});
}

AccountPage AccountsScreenState::page(const QString& accountId) const {
  const auto a = list_.find(accountId);
  if (!a) return {};
  auto lookup = [this](const QString& k, const QVariantMap& v) { return t(k, v); };
  const bool active = active_ && *active_ == a->id;
  const bool isDefault = list_.defaultId && *list_.defaultId == a->id;
  const bool busy = callInProgress();
  AccountPage p;
  p.exists = true;
  p.label = accountLabel(*a, lookup);
  p.subtitle = accountSubtitle(*a, lookup);
  p.active = active;
  p.showMakeDefault = list_.accounts.size() >= 2 && !(active && isDefault);
  p.makeDefaultEnabled = !busy;
  p.removeEnabled = !busy;
  p.showVoicemail = active;
  p.removeTitle = t(QStringLiteral("app.accounts.remove_title"), {{QStringLiteral("name"), p.label}});
  return p;
}

void AccountsScreenState::addAccount() {
  if (!isShown() || !addEnabled() || !deps_.startAddAccount) return;
  deps_.startAddAccount();
}

void AccountsScreenState::pick(const QString& accountId) {
  if (!isShown() || accountId == currentId() || !list_.find(accountId) || !deps_.switchAccount) return;
  if (callInProgress()) return;
  deps_.switchAccount(accountId);
}

void AccountsScreenState::makeDefault(const QString& accountId) {
  if (!isShown() || callInProgress() || !list_.find(accountId) || !deps_.switchAccount) return;
  deps_.switchAccount(accountId);
}

void AccountsScreenState::remove(const QString& accountId) {
  if (!isShown() || callInProgress() || !list_.find(accountId) || !deps_.removeAccount) return;
  deps_.removeAccount(accountId);
}

void AccountsScreenState::signOutAll() {
  if (!isShown() || !deps_.signOutAll) return;
  deps_.signOutAll();
}

void AccountsScreenState::callBack(int index) {
  if (!isShown() || index < 0 || index >= standby_.size() || index >= kOtherCallsShown) return;
  calls_->callBack(standby_[index].accountId, standby_[index].number);
}

}  // namespace tarn::core
