// The account screens' state: labels, the section's rows and add row, the selector, the
// settings page's rows, the banner and the incoming line, and the other accounts' calls.
#include "app/core/accounts/ui/accounts_screen_state.h"
#include "app/core/accounts/ui/account_labels.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn::core;

namespace {

// Shows a key with its arguments, so that tests see which text was asked for.
QString fakeText(const QString& key, const QVariantMap& args) {
  // The extension gets readable text because it is built into labels and subtitles, which the
  // tests compare whole.
  if (key == "app.accounts.ext") return "Ext. " + args.value("ext").toString();
  QString out = key;
  // A QVariantMap iterates in key order, so the arguments come out in a fixed order, as in
  // "app.accounts.unread count=3".
  for (auto it = args.begin(); it != args.end(); ++it) out += " " + it.key() + "=" + it.value().toString();
  return out;
}

// Login and extension may be left out, which gives the accounts the label rules need for their
// fallbacks.
SavedAccount account(QString id, QString server, QString login = {}, QString ext = {}) {
  SavedAccount a;
  a.id = std::move(id);
  a.serverUrl = std::move(server);
  a.login = std::move(login);
  a.extension = std::move(ext);
  return a;
}

// Stands in for the call engine: tests set the public fields and the overrides return them.
// Setting a field tells nobody, so rows and counts follow after refresh() or an emitted changed(),
// while busy is seen at the next question.
class FakeCalls : public AccountCalls {
 public:
  bool busy = false;
  PhoneLines phone;
  QList<StandbyCallRecord> standby;
  QHash<QString, int> unread;
  // Each entry is the account id and the number joined by a colon, so one comparison checks both.
  QStringList calledBack;
  bool callInProgress() const override { return busy; }
  PhoneLines lines() const override { return phone; }
  QList<StandbyCallRecord> standbyCalls() const override { return standby; }
  QHash<QString, int> otherAccountsUnread() const override { return unread; }
  void callBack(const QString& id, const QString& number) override { calledBack << id + ":" + number; }
};

// Holds the data behind an AccountsScreenState and records the operations it asks for in ops. The
// state is declared last and so destroyed first, as its callbacks point into the other members.
struct Fixture {
  AccountList list;
  std::optional<QString> active;
  FakeCalls calls;
  QStringList ops;
  std::unique_ptr<AccountsScreenState> state;

  // The callbacks capture this and read list and active at each call, so a test can change them
  // after make(), and the fixture must stay where it is in memory. Deps::unread is left unset, so
  // unread counts come from calls.
  AccountsScreenState& make() {
    AccountsScreenState::Deps d;
    d.accounts = [this] { return list; };
    d.activeId = [this] { return active; };
    d.text = fakeText;
    d.calls = &calls;
    d.startAddAccount = [this] { ops << "add"; };
    d.switchAccount = [this](const QString& id) { ops << "switch " + id; };
    d.removeAccount = [this](const QString& id) { ops << "remove " + id; };
    d.signOutAll = [this] { ops << "signOutAll"; };
    state = std::make_unique<AccountsScreenState>(std::move(d));
    state->start();
    return *state;
  }
  // Replaces the list with accounts a1 to an and makes a1 both active and default. For i = 2 that
  // is id a2, login user2, extension 202 on pbx2.example.com:8443. A state that already exists
  // needs refresh() afterwards.
  void accounts(int n) {
    list.accounts.clear();
    for (int i = 1; i <= n; ++i)
      list.accounts << account(QStringLiteral("a%1").arg(i), QStringLiteral("https://pbx%1.example.com:8443").arg(i),
                               QStringLiteral("user%1").arg(i), QStringLiteral("20%1").arg(i));
    active = QStringLiteral("a1");
    list.active = active;
    list.defaultId = QStringLiteral("a1");
  }
};

// Finds a role by the name a view would use and returns its value as text, so counts compare as
// "3".
QString role(const QAbstractListModel& m, int row, const char* name) {
  const auto roles = m.roleNames();
  for (auto it = roles.begin(); it != roles.end(); ++it)
    if (it.value() == name) return m.data(m.index(row), it.key()).toString();
  // A misspelt role name gives this text instead of an empty string, which could pass for a real
  // empty value.
  return QStringLiteral("<no role>");
}

}  // namespace

// The label falls back from login to extension to host, and to the stored text when that is no
// URL. The subtitle puts the extension before the host only when the label is the login, so "Ext.
// 204" is not shown twice. Ports are left out.
TEST(AccountLabels, ByLoginExtensionOrHost) {
  struct Case {
    SavedAccount a;
    const char* label;
    const char* subtitle;
  };
  const Case cases[] = {
      {account("a1", "https://pbx.example.com:8443", "ann", "201"), "ann", "Ext. 201 · pbx.example.com"},
      {account("a2", "https://pbx.example.com", "ann"), "ann", "pbx.example.com"},
      {account("a3", "https://pbx.example.com", "", "204"), "Ext. 204", "pbx.example.com"},
      {account("a4", "https://pbx.example.com"), "pbx.example.com", "pbx.example.com"},
      {account("a5", "not a url"), "not a url", "not a url"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accountLabel(c.a, fakeText), c.label) << c.a.id.toStdString();
    EXPECT_EQ(accountSubtitle(c.a, fakeText), c.subtitle) << c.a.id.toStdString();
  }
}

// The active account is judged by phoneReady and activeLine, the others by their entry in
// otherLines. No entry means standby, while a failed line reads as unregistered.
TEST(AccountLabels, LineStatus) {
  const auto a1 = account("a1", "https://x"), a2 = account("a2", "https://y"), a3 = account("a3", "https://z");
  PhoneLines lines;
  EXPECT_EQ(phoneLineStatusKey(a1, QString("a1"), lines), "app.phone.status.provisioning");
  lines.phoneReady = true;
  lines.activeLine = LineRegistration::registering;
  EXPECT_EQ(phoneLineStatusKey(a1, QString("a1"), lines), "app.phone.status.registering");
  lines.otherLines.insert("a2", LineRegistration::failed);
  EXPECT_EQ(phoneLineStatusKey(a2, QString("a1"), lines), "app.phone.status.unregistered");
  lines.otherLines.insert("a2", LineRegistration::registered);
  EXPECT_EQ(phoneLineStatusKey(a2, QString("a1"), lines), "app.phone.status.registered");
  EXPECT_EQ(phoneLineStatusKey(a3, QString("a1"), lines), "app.accounts.standby");
}

TEST(AccountsSection, RowsDefaultMarkAndTheAddRowLimit) {
  Fixture f;
  // Seven accounts is the last count that still leaves room under the limit of eight.
  f.accounts(7);
  auto& s = f.make();
  ASSERT_EQ(s.rows().rowCount(), 7);
  EXPECT_EQ(role(s.rows(), 0, "rowSubtitle"),
            "Ext. 201 · pbx1.example.com · app.phone.status.provisioning · app.accounts.default");
  EXPECT_EQ(role(s.rows(), 1, "rowSubtitle"), "Ext. 202 · pbx2.example.com · app.accounts.standby");
  EXPECT_TRUE(s.addEnabled());
  EXPECT_EQ(s.addSubtitle(), "app.accounts.add_hint");
  // No refresh() follows: addEnabled must ask about a running call each time.
  f.calls.busy = true;
  EXPECT_FALSE(s.addEnabled());
  f.calls.busy = false;

  f.accounts(8);
  s.refresh();
  EXPECT_FALSE(s.addEnabled());
  EXPECT_EQ(s.addSubtitle(), "app.accounts.limit max=8");
  // The method itself refuses at the limit, so it does not depend on the row being disabled.
  s.addAccount();
  EXPECT_TRUE(f.ops.isEmpty());

  f.accounts(1);  // one account: no default mark
  s.refresh();
  EXPECT_EQ(role(s.rows(), 0, "rowSubtitle"), "Ext. 201 · pbx1.example.com · app.phone.status.provisioning");
  s.addAccount();
  EXPECT_EQ(f.ops, QStringList{"add"});
}

TEST(AccountsSection, SelectorBannerAndIncomingLineWithOneAndTwoAccounts) {
  Fixture f;
  f.accounts(1);
  auto& s = f.make();
  EXPECT_FALSE(s.selectorShown(false));
  // With true, the selector is shown even for a single account.
  EXPECT_TRUE(s.selectorShown(true));
  EXPECT_EQ(s.scopeBanner(), "");
  EXPECT_EQ(s.incomingLine({}), "");

  f.accounts(2);
  f.calls.unread = {{"a2", 3}};
  s.refresh();
  EXPECT_TRUE(s.selectorShown(false));
  EXPECT_EQ(s.selectorName(), "user1");
  EXPECT_EQ(s.selectorSubtitle(), "Ext. 201 · pbx1.example.com");
  EXPECT_EQ(s.selectorAccessibleName(),
            "app.accounts.calling_from name=user1, Ext. 201 · pbx1.example.com. app.accounts.unread count=3");
  EXPECT_EQ(s.scopeBanner(), "app.accounts.showing name=user1");
  // An empty id stands for the active account, so the line names user1. With one account the same
  // call gave an empty line, as there was nothing to tell apart.
  EXPECT_EQ(s.incomingLine({}), "app.accounts.incoming_for name=user1");
  EXPECT_EQ(s.incomingLine("a2"), "app.accounts.incoming_for name=user2");
  // An id that is not in the list gives no line instead of a bare id.
  EXPECT_EQ(s.incomingLine("gone"), "");
  EXPECT_EQ(role(s.rows(), 1, "unreadCount"), "3");

  f.active.reset();  // none active: the first account is the current one, no banner
  s.refresh();
  EXPECT_EQ(s.currentId(), "a1");
  EXPECT_EQ(s.scopeBanner(), "");
}

TEST(AccountsSection, TheOtherAccountsActivityCountsAsTheirUnread) {
  Fixture f;
  f.accounts(3);
  f.calls.unread = {{"a2", 9}};  // the call engine's answer is not used once activity is given
  QHash<QString, int> activity;
  // Built by hand because Fixture::make() leaves unread unset, and this test is about what happens
  // once it is given.
  AccountsScreenState::Deps d;
  d.accounts = [&] { return f.list; };
  d.activeId = [&] { return f.active; };
  d.text = fakeText;
  d.calls = &f.calls;
  d.unread = [&] { return activity; };
  AccountsScreenState s(std::move(d));
  s.start();
  // The 9 set on the call engine must not show through, even while the activity is empty.
  EXPECT_EQ(s.unreadTotal(), 0);
  EXPECT_EQ(role(s.rows(), 1, "unreadCount"), "0");
  activity = {{"a2", 2}, {"a3", 5}};
  s.refresh();
  // The total is the sum over the other accounts: 2 for a2 and 5 for a3.
  EXPECT_EQ(s.unreadTotal(), 7);
  EXPECT_EQ(role(s.rows(), 1, "unreadCount"), "2");
  EXPECT_EQ(role(s.rows(), 2, "unreadCount"), "5");
  EXPECT_TRUE(s.selectorAccessibleName().endsWith("app.accounts.unread count=7"));
}

TEST(AccountsSection, PickerSwitchesOnlyToAnotherAccountAndNotDuringACall) {
  Fixture f;
  f.accounts(3);
  auto& s = f.make();
  s.pick("a1");  // the current account: the sheet only closes
  // An id that is not saved is ignored and must not reach switchAccount.
  s.pick("zz");
  EXPECT_TRUE(f.ops.isEmpty());
  s.pick("a2");
  EXPECT_EQ(f.ops, QStringList{"switch a2"});
  // During a call, switching, removing and changing the default are all refused, so ops keeps its
  // single entry.
  f.calls.busy = true;
  s.pick("a3");
  s.remove("a3");
  s.makeDefault("a3");
  EXPECT_EQ(f.ops.size(), 1);
}

// The make-default row is hidden only when the account is both active and default; being one of
// the two still shows it. The voicemail row depends on being active alone.
TEST(AccountSettingsPage, RowsByActiveAndDefault) {
  struct Case {
    const char* id;
    const char* active;
    const char* defaultId;
    int accounts;
    bool showMakeDefault;
    bool showVoicemail;
  };
  const Case cases[] = {
      {"a1", "a1", "a1", 2, false, true},                                      // active and default
      {"a1", "a1", "a2", 2, true, true},                                       // active, not default
      {"a2", "a1", "a2", 2, true, false},                                      // default, not active
      {"a2", "a1", "a1", 2, true, false}, {"a1", "a1", "a1", 1, false, true},  // one account
  };
  for (const Case& c : cases) {
    Fixture f;
    f.accounts(c.accounts);
    // Overrides the a1 that accounts() set as active and default, before make() reads them.
    f.active = QString(c.active);
    f.list.defaultId = QString(c.defaultId);
    auto& s = f.make();
    const AccountPage page = s.page(c.id);
    EXPECT_TRUE(page.exists);
    EXPECT_EQ(page.showMakeDefault, c.showMakeDefault) << c.id << c.active << c.defaultId;
    EXPECT_EQ(page.showVoicemail, c.showVoicemail) << c.id << c.active;
    EXPECT_TRUE(page.removeEnabled);
  }
  Fixture f;
  f.accounts(2);
  auto& s = f.make();
  // An unknown id gives a default-constructed page, whose exists is false, so the caller gets a
  // value it can compare.
  EXPECT_EQ(s.page("nope"), AccountPage{});
  EXPECT_EQ(s.page("a2").removeTitle, "app.accounts.remove_title name=user2");
  f.calls.busy = true;
  EXPECT_FALSE(s.page("a2").removeEnabled);
  EXPECT_FALSE(s.page("a2").makeDefaultEnabled);
  f.calls.busy = false;
  s.remove("a2");
  s.makeDefault("a2");
  s.signOutAll();
  // makeDefault has no operation of its own: it goes through switchAccount, which is why the
  // second entry reads "switch a2".
  EXPECT_EQ(f.ops, (QStringList{"remove a2", "switch a2", "signOutAll"}));
}

TEST(OtherAccountsCalls, AtMostFiveRowsNamedByTheirAccount) {
  Fixture f;
  f.accounts(2);
  // Of the 20 records three are special: 0 has no caller name, 1 belongs to an account that is not
  // saved, and 2 was missed. All three lie within the five rows shown.
  for (int i = 0; i < 20; ++i)
    f.calls.standby << StandbyCallRecord{i == 1 ? "a9" : "a2", i == 0 ? "" : QStringLiteral("Caller %1").arg(i),
                                         QStringLiteral("+1555000%1").arg(i),
                                         i == 2 ? StandbyCallRecord::Kind::missed : StandbyCallRecord::Kind::incoming};
  auto& s = f.make();
  ASSERT_EQ(s.otherCalls().rowCount(), 5);
  EXPECT_EQ(role(s.otherCalls(), 0, "callTitle"), "+15550000");  // no name: the number
  EXPECT_EQ(role(s.otherCalls(), 0, "callSubtitle"), "app.accounts.via name=user2");
  EXPECT_EQ(role(s.otherCalls(), 1, "callSubtitle"), "app.accounts.via name=a9");  // no longer saved
  EXPECT_EQ(role(s.otherCalls(), 2, "callKind"), "missed");
  EXPECT_EQ(role(s.otherCalls(), 4, "rowKey"), "other-call-4");
  // Row 3 is record 3, so the call goes to account a2 and number +15550003. Record 7 exists too,
  // but a row beyond the five shown must do nothing.
  s.callBack(3);
  s.callBack(7);  // not shown
  EXPECT_EQ(f.calls.calledBack, QStringList{"a2:+15550003"});

  // The spy starts after make(), so signals from starting up are not counted.
  QSignalSpy changed(f.state.get(), &AccountsScreenState::changed);
  f.calls.standby.clear();
  emit f.calls.changed();  // the call engine tells; the card empties
  EXPECT_EQ(s.otherCalls().rowCount(), 0);
  EXPECT_EQ(changed.count(), 1);
  // After end() the state no longer reacts to the call engine, so the count stays at 1 although
  // changed() is emitted again.
  s.end();
  emit f.calls.changed();
  EXPECT_EQ(changed.count(), 1);
}
