// The console's users: the number suggestion and the add-user checks as tables, the join of
// users and extensions, and the users' calls against the stand-in server (the ten-page cap said,
// a disable that keeps the names, a stale disable, the add-user steps that fail by name, a
// department administrator's reach, a reply missing a required key).
#include "app/admin/people/users/admin_users.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/people/devices/admin_phone_setup.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using namespace tarn::core;
using tarn::test::runTask;
using tarn::test::waitFor;
using tarn::test::waitUntil;

namespace {

// One row of the table: the numbers already in use, in the order they are met, and the suggestion
// they must give. The order matters, because it decides a tie between two lengths.
struct SuggestCase {
  QStringList used;
  QString expected;
};

// Both ends are included. The default skip of -1 matches nothing in the ranges used here, so
// range(100, 999) gives all 900 three-digit numbers, and range(100, 999, 500) gives 899.
QStringList range(int from, int to, int skip = -1) {
  QStringList out;
  for (int i = from; i <= to; ++i)
    if (i != skip) out.append(QString::number(i));
  return out;
}

}  // namespace

// The rows fix the rule in steps. Entries that are not usable numbers are left out, so "1",
// "1234567" and "12a" count as an empty list and give 100. Among the rest the commonest length
// decides, and the answer is one past the largest number of that length. Only when that would need
// another digit is a gap looked for: a full 100 to 999 goes on to 1000, while the same range
// without 500 gives 500.
TEST(SuggestExtensionNumber, Table) {
  const SuggestCase cases[] = {
      {{}, "100"},
      {{"1", "1234567", "12a"}, "100"},
      {{"100", "101", "103"}, "104"},      // after the largest, not the gap
      {range(100, 999), "1000"},           // too long and no gap
      {range(100, 999, 500), "500"},       // the gap
      {{"10", "11", "200", "201"}, "12"},  // a tie: the length met first
      {{"200", "201", "10", "11"}, "202"},
      {{"0100"}, "101"},  // leading zero: length 4, value 100
      {{"100", "100", "101"}, "102"},
  };
  // The list is cut to 40 characters in the message, since a full range would print 900 numbers.
  for (const SuggestCase& c : cases)
    EXPECT_EQ(suggestExtensionNumber(c.used), c.expected) << c.used.join(u',').left(40).toStdString();
}

// An empty expected string means no error. The two fields are judged independently, so the last
// row gets both errors at once. The extension may be left empty but the email may not. Spaces
// around a value are forgiven and spaces inside it are not: " 201 " passes, "12 3" fails. A
// leading zero is accepted, and seventeen digits are too many.
TEST(AddUserChecks, Table) {
  struct Case {
    const char* email;
    const char* extension;
    const char* emailError;
    const char* extensionError;
  };
  const Case cases[] = {
      {"  ann@example.com  ", "", "", ""},
      {"ann@example", "", "add_email_invalid", ""},
      {"ann example@x.com", "", "add_email_invalid", ""},
      {"", "", "add_email_invalid", ""},
      {"a@b.co", "0123", "", ""},
      {"a@b.co", " 201 ", "", ""},
      {"a@b.co", "12345678901234567", "", "add_extension_invalid"},
      {"a@b.co", "12 3", "", "add_extension_invalid"},
      {"bad", "x", "add_email_invalid", "add_extension_invalid"},
  };
  for (const Case& c : cases) {
    const AddUserChecks got = checkAddUser(QString::fromUtf8(c.email), QString::fromUtf8(c.extension));
    EXPECT_EQ(got.emailError, QLatin1String(c.emailError)) << c.email;
    EXPECT_EQ(got.extensionError, QLatin1String(c.extensionError)) << c.extension;
  }
}

TEST(UserRows, JoinNamesAndOrder) {
  auto user = [](const char* id, const char* first, const char* last, const char* email) {
    contacts::AdminUser u;
    u.id = QLatin1String(id);
    u.firstName = QLatin1String(first);
    u.lastName = QLatin1String(last);
    u.email = QLatin1String(email);
    u.status = QStringLiteral("active");
    return u;
  };
  const QList<UserRow> rows = joinUserRows(
      {user("a", "zed", "", "z@x.com"), user("b", "", "", "Bea@x.com"), user("c", " Al", "Ray ", "al@x.com")},
      {{"e1", "201", QStringLiteral("a")}, {"e2", "202", QStringLiteral("a")}, {"e3", "203", std::nullopt}});
  // The lines below index up to rows[2], so a wrong count has to stop the test here.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(userDisplayName(rows[0]), "Al Ray");
  EXPECT_EQ(userDisplayName(rows[1]), "Bea@x.com");           // no name: the address, sorted by it
  EXPECT_EQ(rows[2].extensionNumber, QStringLiteral("202"));  // the later extension wins
  EXPECT_FALSE(rows[0].extensionId);
}

namespace {

QJsonObject grant(const char* key, const char* reach = "company") { return {{"key", key}, {"reach", reach}}; }
QJsonObject departmentGrant(const char* key, const char* department) {
  return {{"key", key}, {"reach", "departments"}, {"department_ids", QJsonArray{department}}};
}

// Every test gets its own server, in-memory key store and signed-in controller. The container is
// given plain pointers to the services, the controller and the clock, so it has to be declared
// after them: members are destroyed in reverse order, and the container must go first.
class AdminUsersServer : public ::testing::Test {
 protected:
  // The grants are set before the sign-in, so the session has its permissions from the start. A
  // test that needs other rights calls grants() again with the full list it wants.
  void SetUp() override {
    grants({grant("users:read"), grant("users:write"), grant("extensions:write"), grant("roles:read"),
            grant("roles:assign")});
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(auth::hasUserSession(controller->state()));
  }
  // Changes the server's side only. Permissions the container has already read stay as they were
  // until permissionsProvider is invalidated.
  void grants(const QJsonArray& permissions) {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
  }
  std::shared_ptr<ApiClient> api() { return container.read(apiClientProvider); }
  // Looks at what the server holds rather than at what a call returned, so a test can tell a
  // stored change from a merely reported one. An unknown id gives an empty object.
  QJsonObject storedUser(const QString& id) {
    for (const QJsonValue& v : server.state().value("people.users").toArray())
      if (v["id"].toString() == id) return v.toObject();
    return {};
  }
  // Loads the whole list again on each call, so the row carries the server's current version. An
  // id that is not in the list gives a default row, not a failure.
  UserRow rowOf(const QString& id) {
    for (const UserRow& r : runTask(loadUserRows(api())).rows)
      if (r.id == id) return r;
    return {};
  }
  // The phone set-up screen of extension e-202, its toasts' keys collected.
  std::unique_ptr<AdminPhoneSetupState> setUpScreen(QStringList& toasts) {
    auto setup = std::make_unique<AdminPhoneSetupState>();
    setup->setContainer(&container);
    setup->setDeviceName(QStringLiteral("Phone app"));
    setup->setExtensionId(QStringLiteral("e-202"));
    // The handler keeps a reference to the caller's list, so the list must outlive the screen. The
    // tests declare it first for that reason.
    QObject::connect(setup.get(), &AdminPhoneSetupState::toast,
                     [&toasts](const QString& key, const QVariantMap&) { toasts.append(key); });
    return setup;
  }
  // Runs a call that is expected to fail and hands back its error. A call that succeeds is
  // recorded as a test failure and gives an empty ApiError; an exception of another type is not
  // caught here.
  template <typename T>
  ApiError failureOf(QCoro::Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (const ApiError& e) {
      return e;
    }
    ADD_FAILURE() << "the call succeeded";
    return {};
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  // Time stands still for the container's timers until a test calls advance(), so a minute's wait
  // costs nothing and can be checked to the millisecond.
  platform::FakeClock clock;
  platform::ProviderContainer container{{accountServicesProvider.overrideWithValue(services.get()),
                                         auth::authControllerProvider.overrideWithValue(controller.get()),
                                         core::timersProvider.overrideWithValue(&clock)}};
};

}  // namespace

TEST_F(AdminUsersServer, ACompanyAtTheCapSaysItIsIncomplete) {
  const UserRows small = runTask(loadUserRows(api()));
  EXPECT_FALSE(small.incomplete);
  ASSERT_EQ(small.rows.size(), 4);
  EXPECT_EQ(userDisplayName(small.rows[0]), "Anna Berg");
  EXPECT_EQ(small.rows[0].extensionNumber, QStringLiteral("230"));

  // 10,000 users are far more than the load will fetch. It stops at the page cap times the page
  // size, 2,000 rows, and sets the incomplete flag instead of failing.
  server.control("POST", QStringLiteral("people/company"), QJsonObject{{"users", 10000}});
  const UserRows big = runTask(loadUserRows(api()));
  EXPECT_TRUE(big.incomplete);
  EXPECT_EQ(big.rows.size(), kAdminPageCap * kAdminPageSize);
  int linked = 0;
  for (const UserRow& r : big.rows) linked += r.extensionNumber.has_value();
  EXPECT_EQ(linked, kAdminPageCap * kAdminPageSize);  // the first 2,000 extensions are theirs
}

// The two halves of the load are not equal: without the extensions the rows are still useful and
// are shown without numbers, but a bad user reply leaves nothing to show and is thrown.
TEST_F(AdminUsersServer, ExtensionsFailingLeavesRowsWithoutThem) {
  server.setState(QJsonObject{{"routing.fail", QJsonArray{"extensions"}}});
  const UserRows rows = runTask(loadUserRows(api()));
  ASSERT_EQ(rows.rows.size(), 4);
  for (const UserRow& r : rows.rows) EXPECT_FALSE(r.extensionNumber);
  // A user reply missing a required key fails the whole load.
  server.setState(QJsonObject{{"people.broken_users", true}});
  // The extensions are still set to fail, but the load above got through with that, so this error
  // comes from the user reply.
  EXPECT_EQ(adminErrorKey(failureOf(loadUserRows(api()))), "app.admin.err_generic");
}

TEST_F(AdminUsersServer, ADisableKeepsTheNamesAndAStaleOneKeepsTheVersion) {
  // Kept unchanged on purpose: after the disable it still says version 1 while the server is at 2,
  // which makes it the stale row further down.
  const UserRow anna = rowOf(QStringLiteral("u-anna"));
  ASSERT_EQ(anna.version, 1);
  const UserRow off = runTask(setUserActive(api(), anna, false));
  EXPECT_FALSE(off.active);
  EXPECT_EQ(off.version, 2);
  EXPECT_EQ(off.extensionNumber, QStringLiteral("230"));
  const QJsonObject stored = storedUser(QStringLiteral("u-anna"));
  EXPECT_EQ(stored["first_name"].toString(), "Anna");
  EXPECT_EQ(stored["last_name"].toString(), "Berg");
  EXPECT_EQ(stored["email"].toString(), "anna@example.com");
  EXPECT_EQ(stored["status"].toString(), "disabled");
  // The old row again: 412, nothing changes on the server.
  const ApiError stale = failureOf(setUserActive(api(), anna, true));
  EXPECT_EQ(stale.status, 412);
  EXPECT_EQ(stale.code, "VELK-PRECONDITION-FAILED");
  // Still 2, not 3: the refused call did not count as a change.
  EXPECT_EQ(storedUser(QStringLiteral("u-anna"))["version"].toInt(), 2);
  // The body carried every key, null where unset.
  for (const QJsonValue& r : server.requests())
    if (r["method"].toString() == u"PATCH") {
      const QJsonObject body = QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object();
      // Counts the keys of each PATCH body, so a field added to the update has to be added here
      // too. The email goes out as null, yet the stored address above is unchanged: null leaves a
      // field alone rather than clearing it.
      EXPECT_EQ(body.size(), 11);
      EXPECT_TRUE(body["email"].isNull());
    }
}

// Creating the user is the one step that must succeed. The later steps each report under their own
// name in failures and do not stop one another: here the role and the mail fail, and the extension
// 777 is still made.
TEST_F(AdminUsersServer, AnAddUserNamesEachFailedStep) {
  server.setState(QJsonObject{{"people.fail", QJsonArray{"role", "mail"}}});
  AddUserRequest request{QStringLiteral(" new@example.com "),
                         QStringLiteral(" Nia "),
                         QStringLiteral("Ode"),
                         QStringLiteral("r-manager"),
                         QStringLiteral("777"),
                         std::nullopt,
                         true};
  const AddUserResult result = runTask(createUserFlow(api(), request));
  // The keys are compared in sorted order, not in the order the steps ran.
  EXPECT_EQ(result.failures.keys(), QStringList({"mail", "role"}));
  EXPECT_EQ(result.failures.value("role"), "VELK-RBAC-ESCALATION");
  EXPECT_EQ(result.failures.value("mail"), "VELK-EMAIL-NOT-CONFIGURED");
  EXPECT_EQ(result.row.extensionNumber, QStringLiteral("777"));
  EXPECT_EQ(userDisplayName(result.row), "Nia Ode");  // names sent trimmed
  EXPECT_EQ(result.row.email, "new@example.com");

  // A taken number: the extension step fails by name, the user stays.
  server.setState(QJsonObject{{"people.fail", QJsonArray{}}});
  // The extension stays at 777, which the first user now holds, and the role is taken out so that
  // the extension is the only step left to fail.
  request.email = QStringLiteral("two@example.com");
  request.roleId.reset();
  const AddUserResult second = runTask(createUserFlow(api(), request));
  EXPECT_EQ(second.failures.value("extension"), "VELK-EXTENSION-NUMBER-TAKEN");
  EXPECT_EQ(second.failures.size(), 1);
  EXPECT_FALSE(second.row.extensionNumber);
  EXPECT_FALSE(storedUser(second.row.id).isEmpty());
  // The address taken: the flow fails and tries nothing else.
  server.clearRequests();
  EXPECT_EQ(failureOf(createUserFlow(api(), request)).code, "VELK-USER-EMAIL-TAKEN");
  EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(AdminUsersServer, ADepartmentAdministratorReachesOnlyThatDepartment) {
  grants({departmentGrant("users:read", "d-sales"), departmentGrant("users:write", "d-sales")});
  // grants() reached only the server, so the permissions cached in the container are dropped to be
  // read again.
  container.invalidate(types::permissionsProvider);
  const UserRows rows = runTask(loadUserRows(api()));
  QStringList ids;
  for (const UserRow& r : rows.rows) ids.append(r.id);
  EXPECT_EQ(ids, QStringList({"u-anna", "u-cara"}));
  // Another department's user, and a new user outside the department, are refused.
  UserRow ben;
  // The row is made by hand because this administrator's list does not contain u-ben, so rowOf()
  // could not find him.
  ben.id = QStringLiteral("u-ben");
  ben.version = 1;
  EXPECT_EQ(failureOf(setUserActive(api(), ben, true)).status, 403);
  AddUserRequest outside{QStringLiteral("x@example.com"), {},   {}, std::nullopt, std::nullopt,
                         QStringLiteral("d-support"),     false};
  EXPECT_EQ(failureOf(createUserFlow(api(), outside)).status, 403);
  outside.departmentId = QStringLiteral("d-sales");
  EXPECT_EQ(runTask(createUserFlow(api(), outside)).row.departmentId, QStringLiteral("d-sales"));
  // An id is one encoded segment: a slash in it reaches no other route.
  UserRow odd;
  // Put into the path as it stands, this id would address something below u-anna. Encoded, it is
  // simply an id nobody has, hence 404.
  odd.id = QStringLiteral("u-anna/unlock");
  EXPECT_EQ(failureOf(setUserActive(api(), odd, true)).status, 404);
}

// A scope without a value means the whole company, so there are no departments to choose from. A
// set of departments comes back sorted, because a QSet has no order of its own: d-b and d-a give
// d-a, d-b.
TEST(UsersWriteDepartments, CompanyWideHasNone) {
  types::PermissionState p;
  p.scopes[QStringLiteral("users:write")] = std::nullopt;
  EXPECT_FALSE(usersWriteDepartments(p));
  p.scopes[QStringLiteral("users:write")] = QSet<QString>{QStringLiteral("d-b"), QStringLiteral("d-a")};
  EXPECT_EQ(usersWriteDepartments(p), QStringList({"d-a", "d-b"}));
}

TEST_F(AdminUsersServer, TheSetUpDeviceIsReusedOrMadeAndTheCodeIsASecret) {
  grants({grant("devices:read"), grant("devices:write")});
  // Demo's extension has a revoked device and a fresh app device: the fresh one is reused.
  EXPECT_EQ(runTask(findOrCreateSetupDevice(api(), QStringLiteral("e-201"), QStringLiteral("Phone app"))), "dv-fresh");
  // Anna's only device is a desk phone: a new one is made.
  const QString made = runTask(findOrCreateSetupDevice(api(), QStringLiteral("e-202"), QStringLiteral("Phone app")));
  EXPECT_TRUE(made.startsWith(u"dv-new-"));
  const WatchEnrolment code = runTask(api()->group<DevicesApi>().issueOnboardingToken(made));
  EXPECT_TRUE(code.onboardingUri.reveal().startsWith(u"velk://onboard?token="));
  EXPECT_FALSE(code.toString().contains(code.onboardingUri.reveal()));  // the text form hides it
  EXPECT_TRUE(code.toString().contains(u"<redacted>"));
  const OnboardingMailReceipt receipt = runTask(api()->group<DevicesApi>().sendOnboardingMail(made));
  EXPECT_EQ(receipt.sentTo, "anna@example.com");
  // The filter value is one query value, "+" encoded, ":" kept.
  server.clearRequests();
  // A bare "+" in a query can be read as a space, so it has to travel as %2B. The colons between
  // field, operator and value, and the one inside the value, all go out as %3A.
  runTask(api()->group<DevicesApi>().listDevices({listFilter("extension_id", "eq", "e+1:x")}, 200));
  EXPECT_TRUE(server.requests().at(0)["query"].toString().contains(u"filter=extension_id%3Aeq%3Ae%2B1%3Ax"))
      << server.requests().at(0)["query"].toString().toStdString();
}

// Once the mail is sent the screen drops the code it was showing and gives the address instead.
// Each task is run to its end before the next starts, since the screen ignores an action while
// another is busy. The single toast shows that making a code, even twice, raises none.
TEST_F(AdminUsersServer, ASetUpMailAfterACodeTakesTheCodeAway) {
  grants({grant("devices:read"), grant("devices:write")});
  QStringList toasts;
  const std::unique_ptr<AdminPhoneSetupState> screen = setUpScreen(toasts);
  AdminPhoneSetupState& setup = *screen;
  runTask(setup.createCodeTask());
  ASSERT_TRUE(setup.hasCode()) << toasts.join(u',').toStdString();
  runTask(setup.createCodeTask());  // a new code on the same device
  runTask(setup.sendMailTask());
  EXPECT_EQ(toasts, QStringList({"app.admin.setup_mail_sent"}));
  EXPECT_FALSE(setup.hasCode());
  EXPECT_EQ(setup.mailSentTo(), "anna@example.com");
}

// The copied code leaves the clipboard a minute on, unless something else was copied since.
TEST_F(AdminUsersServer, ACopiedSetUpCodeLeavesTheClipboardAMinuteOn) {
  grants({grant("devices:read"), grant("devices:write")});
  QClipboard* clipboard = QGuiApplication::clipboard();
  ASSERT_NE(clipboard, nullptr);
  const struct {
    const char* what;
    QString copiedSince;  // none: the clipboard still holds the code
  } cases[] = {{"still the code", {}}, {"something else copied", QStringLiteral("a note")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList toasts;
    const std::unique_ptr<AdminPhoneSetupState> setup = setUpScreen(toasts);
    runTask(setup->createCodeTask());
    ASSERT_TRUE(setup->hasCode()) << toasts.join(u',').toStdString();
    setup->copyCode();
    // The note must not be set until the code has really reached the clipboard, or the second case
    // would not test a later copy.
    ASSERT_TRUE(waitUntil([&] { return clipboard->text() == setup->codeText(); }));
    if (!c.copiedSince.isEmpty()) clipboard->setText(c.copiedSince);
    // One millisecond short of the minute nothing may have changed; the next step makes it exactly
    // 60,000 ms.
    clock.advance(platform::Millis(59999));
    EXPECT_EQ(clipboard->text(), c.copiedSince.isEmpty() ? setup->codeText() : c.copiedSince);
    clock.advance(platform::Millis(1));
    // In the first case the expected text is empty, so the code must be gone. In the second the
    // note must have survived the timer.
    EXPECT_TRUE(waitUntil([&] { return clipboard->text() == c.copiedSince; }));
  }
}

TEST_F(AdminUsersServer, TheSetUpScreenRunsOneActionAtATime) {
  grants({grant("devices:read"), grant("devices:write")});
  QStringList toasts;
  const std::unique_ptr<AdminPhoneSetupState> screen = setUpScreen(toasts);
  AdminPhoneSetupState& setup = *screen;
  // Counts the requests whose path ends in the given action. The slash in front makes it match a
  // whole last segment.
  const auto asked = [&](const char* action) {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      n += r["path"].toString().endsWith(QLatin1String("/") + QLatin1String(action));
    return n;
  };
  // The mail is held on the server; a new code asked meanwhile does nothing.
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/devices/:id/onboarding-mail"}, {"mode", "delay"}, {"delay_ms", 1500}});
  // sendMail() starts the action and returns, unlike running sendMailTask() to its end, so the
  // test can act while the server holds the reply. That delay is real time on the server, and the
  // fake clock has no part in it.
  setup.sendMail();
  ASSERT_TRUE(waitFor("the mail on its way", [&] { return asked("onboarding-mail") == 1; }));
  EXPECT_EQ(setup.busyAction(), QStringLiteral("mail"));
  setup.createCode();
  EXPECT_EQ(setup.busyAction(), QStringLiteral("mail"));
  ASSERT_TRUE(waitFor("the mail sent", [&] { return setup.busyAction().isEmpty(); }));
  // Checked only after the mail is done: the code asked for meanwhile was dropped, not queued to
  // run afterwards.
  EXPECT_EQ(asked("onboarding-token"), 0);
  EXPECT_FALSE(setup.hasCode());
  EXPECT_EQ(toasts, QStringList({"app.admin.setup_mail_sent"}));
  // Once it is done the next action runs.
  runTask(setup.createCodeTask());
  EXPECT_EQ(asked("onboarding-token"), 1);
  EXPECT_TRUE(setup.hasCode());
}
