// How an account ends on this device: the wipe when the last account goes, a device the server
// revoked, the device-only session left for a sign-in, the extension recorded, and the offline
// folders each of these deletes — against the stand-in server.
#include "app/auth/auth_controller.h"
#include "app/core/accounts/account_storage.h"
#include "app/core/accounts/offline_folder.h"
#include "app/core/accounts/session_store.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn::auth;
using namespace tarn::core;
using tarn::test::runTask;

namespace {

// Makes a sign-in result on the spot, so completeSignIn can add an account with no login request.
// The name marks both tokens: replyFor("2") gives "at-2" and "rt-2". Both expiry times stay unset,
// so these tokens never look due for a refresh.
TokenReply replyFor(const QString& name) {
  TokenReply r;
  r.tokens = AuthTokens{tarn::types::SecretText(QStringLiteral("at-") + name),
                        tarn::types::SecretText(QStringLiteral("rt-") + name), std::nullopt, std::nullopt};
  return r;
}

// Members are built in declaration order and destroyed in reverse, which the references need: the
// controller uses the services and the services use the store. The store is not tied to one
// AccountServices, so a test can replace services and controller and keep the saved data.
class AccountEndTest : public ::testing::Test {
 protected:
  // Sign-outs tell the server in the background; what is still under way ends with the fixture.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  void SetUp() override {
    // The lambda captures the fixture and reads its `now` on each call, so token expiry is judged
    // against this fixed time and not the wall clock.
    services->setNow([this] { return now; });
    // All three roots lie under the temporary folder, so whatever the controller deletes, a whole
    // root included, stays inside it.
    controller->setOfflineRoot(offlineRoot());
    controller->setMediaCacheRoot(cacheRoot());
    controller->setEncryptionStateRoot(e2eRoot());
  }
  QString e2eRoot() const { return temp.path() + QStringLiteral("/e2e"); }
  // The folder name comes from the app's own helper and not from the bare id, so a folder filled
  // here is the one the controller looks for when that account ends.
  QString e2eOf(const QString& id) const { return e2eRoot() + u'/' + encryptionFolderName(id); }
  QString cacheRoot() const { return temp.path() + QStringLiteral("/cache"); }
  QString mediaOf(const QString& id) const { return mediaCacheFolder(cacheRoot()) + u'/' + mediaFolderName(id); }
  QString offlineRoot() const { return temp.path() + QStringLiteral("/offline"); }
  // The result is dereferenced without a check, so the id must be one that has a folder. The root
  // passed is the fixture's and is never empty, even in the test that gives the controller an
  // empty root.
  QString folderOf(const QString& id) const { return *accountOfflineFolder(offlineRoot(), id); }
  // Leaves one small file in each of the account's three folders. A deletion must therefore cope
  // with a folder that has content, and a test for a kept folder can look for the file itself. A
  // failed ASSERT in here returns from this helper and not from the calling test.
  void fillFolder(const QString& id) {
    for (const QString& folder : {folderOf(id), mediaOf(id), e2eOf(id)}) {
      ASSERT_TRUE(QDir().mkpath(folder));
      QFile f(folder + QStringLiteral("/cache.bin"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("cached");
    }
  }
  // Reads through the same store the services write to; nullopt means the key is absent.
  std::optional<QString> value(const QString& key) { return runTask(store.read(key)); }
  // The value is a filler and not a valid record. It suits tests that ask whether a key is still
  // there, not ones that have the app parse it.
  void put(const QString& key) { runTask(store.write(key, QStringLiteral("v"))); }
  // A counter missing from the server's state reads as 0, because toInt() on an undefined value
  // gives 0.
  int counter(const char* name) { return server.state().value(QLatin1String(name)).toInt(); }
  // Ends with two saved accounts and a2 active. a1 holds tokens the server issued, while a2 holds
  // the made-up pair from replyFor. startAddAccount has to come in between: it makes an empty a2
  // the active account, which completeSignIn then fills.
  void signInTwo() {
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(runTask(controller->startAddAccount()));
    runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("user2"), replyFor("2")));
    ASSERT_EQ(services->activeAccountId(), QStringLiteral("a2"));
  }

  tarn::test::DevServerProcess server;
  QTemporaryDir temp;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  std::unique_ptr<AuthController> controller = std::make_unique<AuthController>(*services);
  QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
};

}  // namespace

// Plants device keys, account keys and folders, removes the one saved account and checks each key
// against its `kept` column. The wipe works by key name: device keys go except a few, while names
// under the account prefix stay, even for an id that is not in the list.
TEST_F(AccountEndTest, TheLastAccountsRemovalWipesTheDevicesUserDataButTheKeptKeys) {
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("u"), replyFor("u")));
  // The last two rows test the edges of the name match: "velk.acct." is the account prefix with no
  // id after it, and "velkx" shares the letters but lacks the dot.
  struct Key {
    const char* key;
    bool kept;
  } table[] = {
      {"velk.session", false},
      {"velk.sip_device", false},
      {"velk.sip_instance", false},
      {"velk.favorites", false},
      {"velk.favorites.server_synced", false},
      {"velk.cli_prefs", false},
      {"velk.push.receipt_url", false},
      {"velk.readiness.last_push", false},
      {"velk.theme", false},
      {"velk.server_url", true},
      {"velk.crash_opt_in", true},
      {"velk.signin_method", true},
      {"velk.acct.a7.session", true},
      {"velk.acct.", true},
      {"velkx", true},  // not one of ours
  };
  // Planted after the sign-in, because the sign-in writes some of these keys itself. What is read
  // back later depends on the removal alone.
  for (const auto& k : table) put(QString::fromUtf8(k.key));
  fillFolder(QStringLiteral("a1"));
  // a7 is not a saved account. Its folders still go, since the last removal deletes the whole
  // roots, although its "velk.acct.a7.session" key stays.
  fillFolder(QStringLiteral("a7"));

  // The exception is passed in as the notice for the user and must come back unchanged in the
  // signed-out state checked at the end.
  runTask(controller->removeCurrentAccount(true, AuthException(AuthFailureKind::sessionEnded)));
  for (const auto& k : table) EXPECT_EQ(value(QString::fromUtf8(k.key)).has_value(), k.kept) << k.key;
  EXPECT_TRUE(value(QStringLiteral("velk.accounts")));  // the empty list is saved
  EXPECT_TRUE(services->accountList().accounts.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(offlineRoot()));
  EXPECT_FALSE(QFileInfo::exists(e2eRoot()));
  // Looks at the media folder inside the cache root and makes no claim about the cache root
  // itself.
  EXPECT_FALSE(QFileInfo::exists(mediaCacheFolder(cacheRoot())));
  // No account left: signed out with the notice given.
  const auto out = std::get<AuthSignedOut>(controller->state());
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->kind, AuthFailureKind::sessionEnded);
}

// With no account to move to, a revoked device loses the account's keys and folders but keeps its
// entry in the account list. This differs from removing the last account, which empties the list
// and wipes the device's own keys too.
TEST_F(AccountEndTest, ARevokedDeviceWithNoOtherAccountSignsOutWithTheNotice) {
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  put(QStringLiteral("velk.acct.a1.sip_device"));
  put(QStringLiteral("velk.acct.a1.favorites"));
  put(QStringLiteral("velk.theme"));
  fillFolder(QStringLiteral("a1"));
  // a5 is not a saved account. Its folder shows that a revocation deletes by account id and leaves
  // the roots in place.
  fillFolder(QStringLiteral("a5"));
  // Read after the sign-in, which raises the epoch as well; a value taken earlier would let the
  // later comparison pass without the revocation doing anything.
  const int epoch = services->accountEpoch();

  runTask(controller->handleDeviceRevoked());
  // 1, 2: the account's keys, its session among them.
  EXPECT_FALSE(runTask(SessionStore::load(AccountStore::forAccount(&store, QStringLiteral("a1")))));
  EXPECT_FALSE(value(QStringLiteral("velk.acct.a1.sip_device")));
  EXPECT_FALSE(value(QStringLiteral("velk.acct.a1.favorites")));
  EXPECT_TRUE(value(QStringLiteral("velk.theme")));  // the device's own keys are not the account's
  // 3: its offline folder only.
  EXPECT_FALSE(QFileInfo::exists(folderOf(QStringLiteral("a1"))));
  EXPECT_TRUE(QFileInfo::exists(folderOf(QStringLiteral("a5")) + QStringLiteral("/cache.bin")));
  // 5: the server hears the logout of the tokens there were.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return counter("auth.logout_count") == 1; }));
  // 7: a new epoch and the notice.
  EXPECT_GT(services->accountEpoch(), epoch);
  EXPECT_EQ(controller->state(), AuthState(AuthSignedOut{AuthException(AuthFailureKind::deviceRevoked), false, false}));
  // The entry stays in the list although its tokens and data are gone.
  EXPECT_EQ(services->accountList().accounts.size(), 1);

  // Without tokens nothing is logged out.
  runTask(controller->handleDeviceRevoked());
  tarn::test::drainEvents();  // a logout would have gone out from here
  // Still 1 from the first call: the second revocation found no tokens in the store, so it had
  // nothing to send.
  EXPECT_EQ(counter("auth.logout_count"), 1);
}

// The active account a2 is the one revoked. As a1 is there to take over, a2 leaves the list
// altogether, in contrast to the case with no other account, where the entry stays.
TEST_F(AccountEndTest, ARevokedDeviceWithAnotherAccountMovesToIt) {
  signInTwo();
  put(QStringLiteral("velk.acct.a1.favorites"));
  fillFolder(QStringLiteral("a1"));
  fillFolder(QStringLiteral("a2"));

  runTask(controller->handleDeviceRevoked());
  EXPECT_EQ(services->activeAccountId(), QStringLiteral("a1"));
  ASSERT_EQ(services->accountList().accounts.size(), 1);
  EXPECT_EQ(services->accountList().accounts[0].id, QStringLiteral("a1"));
  // Reads the list back from the store and compares it with the one in memory, so a change that
  // was made but not saved would show.
  EXPECT_EQ(runTask(loadAccountList(services->deviceStore())), services->accountList());
  EXPECT_FALSE(QFileInfo::exists(folderOf(QStringLiteral("a2"))));
  EXPECT_TRUE(QFileInfo::exists(folderOf(QStringLiteral("a1")) + QStringLiteral("/cache.bin")));
  EXPECT_TRUE(value(QStringLiteral("velk.acct.a1.favorites")));
  EXPECT_FALSE(runTask(SessionStore::load(AccountStore::forAccount(&store, QStringLiteral("a2")))));
  // The other account's stored session is restored.
  EXPECT_EQ(controller->state(), AuthState(AuthSignedIn{QString(), false, false}));
}

// Reaches the same end as a direct handleDeviceRevoked, but from an ordinary request: the request
// needs a refresh, the server refuses it because the device is revoked, and that failure ends the
// account.
TEST_F(AccountEndTest, ARefreshRefusedForARevokedDeviceEndsTheAccount) {
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  put(QStringLiteral("velk.acct.a1.sip_device"));
  fillFolder(QStringLiteral("a1"));
  // The stored pair is rewritten with 5 seconds left on the fixed clock, near enough to expiry
  // that the next request refreshes first.
  AuthTokens t = *runTask(SessionStore::load(services->accountStore()));
  t.accessExpiresAt = now.addSecs(5);
  runTask(SessionStore::save(services->accountStore(), t));
  // Set after the sign-in, so the login works as normal and the refresh is what gets refused.
  server.setState({{"auth.refresh_mode", "revoked"}});
  // The caller gets an exception at once, while the account is ended separately. That is why the
  // state and the folder are waited for below and not checked directly.
  EXPECT_ANY_THROW(
      runTask(services->mainClients().main->request(QStringLiteral("GET"), server.baseUrl() + "/api/v1/me")));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !isSignedIn(controller->state()); }));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !QFileInfo::exists(folderOf(QStringLiteral("a1"))); }));
  EXPECT_EQ(controller->state(), AuthState(AuthSignedOut{AuthException(AuthFailureKind::deviceRevoked), false, false}));
  // Needs no wait of its own: the account's keys are deleted before its folder, and the folder is
  // already gone here.
  EXPECT_FALSE(value(QStringLiteral("velk.acct.a1.sip_device")));
}

// Whichever of two accounts is removed, its offline, media and encryption-state folders go and
// the other's stay; removing the current one first runs the cleanup hooks (the purge steps of
// the account's caches), past one that fails, while it is still the active account.
TEST_F(AccountEndTest, RemovingAnAccountDeletesItsFoldersOnlyAndTheOthersStay) {
  struct Case {
    const char* what;
    bool current;
  } cases[] = {{"the account not in use", false}, {"the current account", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The controller goes first because it holds a reference to the services being replaced. It
    // also drops the previous pass's hooks, which captured a `hooks` list that no longer exists.
    controller.reset();
    services = std::make_unique<AccountServices>(store);
    controller = std::make_unique<AuthController>(*services);
    // Called by hand because the new services have no clock yet and the new controller has no
    // roots. Without it the removal would have no folders to delete.
    SetUp();
    QStringList hooks;
    controller->addCleanupHook([&]() -> QCoro::Task<void> {
      // Records which account is active at the moment the hook runs; "a2" in the result proves
      // that the switch to a1 had not happened yet.
      hooks << services->activeAccountId().value_or(QString());
      throw std::runtime_error("a purge step failed");
      // Never reached, but it makes the lambda a coroutine. The exception is then stored in the
      // returned task and not thrown by the call itself.
      co_return;
    });
    controller->addCleanupHook([&]() -> QCoro::Task<void> {
      hooks << QStringLiteral("next");
      co_return;
    });
    signInTwo();
    // signInTwo leaves a2 active, so removing a2 is the case of the current account and removing
    // a1 the case of the one not in use.
    const QString gone = c.current ? QStringLiteral("a2") : QStringLiteral("a1");
    const QString kept = c.current ? QStringLiteral("a1") : QStringLiteral("a2");
    fillFolder(gone);
    fillFolder(kept);
    runTask(controller->removeAccount(gone));
    for (const QString& folder : {folderOf(gone), mediaOf(gone), e2eOf(gone)})
      EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    for (const QString& folder : {folderOf(kept), mediaOf(kept), e2eOf(kept)})
      EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/cache.bin"))) << folder.toStdString();
    EXPECT_EQ(services->activeAccountId(), kept);
    // For the current account both hooks have run, the second in spite of the first one's
    // exception. For the other account neither has.
    EXPECT_EQ(hooks, c.current ? (QStringList{QStringLiteral("a2"), QStringLiteral("next")}) : QStringList{});
    // Clears what this pass kept, so files found in the next pass are ones it made itself. The
    // empty folder is created again because the fixture still works under that path.
    ASSERT_TRUE(QDir(temp.path()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(temp.path()));
  }
}

// The controller has no roots here, yet fillFolder still writes under the fixture's own paths. The
// files exist on disk, and the controller has simply not been told where.
TEST_F(AccountEndTest, WithoutAnOfflineFolderNoFileIsTouched) {
  controller->setOfflineRoot(QString());
  controller->setMediaCacheRoot(QString());
  controller->setEncryptionStateRoot(QString());
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("u"), replyFor("u")));
  fillFolder(QStringLiteral("a1"));
  // Both ways of ending run in turn: the revocation, which deletes one account's folders, and then
  // the removal of the last account, which deletes whole roots.
  runTask(controller->handleDeviceRevoked());
  runTask(controller->removeCurrentAccount());
  EXPECT_TRUE(QFileInfo::exists(folderOf(QStringLiteral("a1")) + QStringLiteral("/cache.bin")));
  EXPECT_TRUE(QFileInfo::exists(mediaOf(QStringLiteral("a1")) + QStringLiteral("/cache.bin")));
  EXPECT_TRUE(QFileInfo::exists(e2eOf(QStringLiteral("a1")) + QStringLiteral("/cache.bin")));
}

TEST_F(AccountEndTest, LeavingADeviceOnlySession) {
  // Written straight to the store before start(), as an earlier run would have left it: one saved
  // account with no login name and no session tokens.
  runTask(store.write(
      QStringLiteral("velk.accounts"),
      AccountList{{SavedAccount{"a1", server.baseUrl(), {}, {}}}, QStringLiteral("a1"), QStringLiteral("a1")}
          .toJson()));
  runTask(store.write(QStringLiteral("velk.acct.a1.sip_device"),
                      QStringLiteral(R"({"o":true,"s":"%1"})").arg(server.baseUrl())));
  // Finding no stored session but a device record for the account, start() arrives at a signed-in
  // state with the device-only flag set.
  runTask(controller->start());
  ASSERT_EQ(controller->state(), AuthState(AuthSignedIn{QString(), true, false}));
  EXPECT_TRUE(isProvisionedOnly(controller->state()));
  // Not a task: the state has changed by the time the call returns.
  controller->leaveDeviceOnly();
  EXPECT_EQ(controller->state(), AuthState(AuthSignedOut{}));
  EXPECT_FALSE(isProvisionedOnly(controller->state()));
  EXPECT_TRUE(value(QStringLiteral("velk.acct.a1.sip_device")));  // the device stays provisioned

  // Any other state is left as it is.
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("u"), replyFor("u")));
  const AuthState user = controller->state();
  controller->leaveDeviceOnly();
  EXPECT_EQ(controller->state(), user);
  EXPECT_FALSE(isProvisionedOnly(user));
}

// Recording an extension saves the account list and signals it when the value differs from the
// saved one. Setting the same value again must stay silent.
TEST_F(AccountEndTest, TheExtensionIsRecordedWhenItChanges) {
  QSignalSpy changes(services.get(), &AccountServices::accountListChanged);
  runTask(controller->setAccountExtension(QStringLiteral("201")));  // no account: nothing
  EXPECT_EQ(changes.count(), 0);
  runTask(controller->completeSignIn(server.baseUrl(), QStringLiteral("u"), replyFor("u")));
  // Completing a sign-in changes the list too, so those signals are dropped before the steps
  // begin.
  changes.clear();
  struct Step {
    const char* extension;
    bool saved;
  } steps[] = {{"201", true}, {"201", false}, {"305", true}, {"", true}};
  // The steps run in order on one account: "201" is new, the second "201" changes nothing, "305"
  // replaces it and "" clears it, which counts as a change as well.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.extension);
    const int before = changes.count();
    runTask(controller->setAccountExtension(QString::fromUtf8(s.extension)));
    // Asks whether there was a signal at all and not how many, so a save may signal more than
    // once.
    EXPECT_EQ(changes.count() > before, s.saved);
    EXPECT_EQ(services->accountList().accounts[0].extension, QString::fromUtf8(s.extension));
    EXPECT_EQ(runTask(loadAccountList(services->deviceStore())).accounts[0].extension, QString::fromUtf8(s.extension));
  }
}
