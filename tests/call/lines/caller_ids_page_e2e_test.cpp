// The caller-ID settings page in the whole app, in a real window against the stand-in server:
// reached from the settings menu, empty at first, then listing a number remembered for a
// dialled number, which its forget button removes again (the other rows staying as they are).
#include "app/call/public/caller_id.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

namespace {

class CallerIdsPageEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  CallerIdsPageEndToEnd() { shotPrefix = QStringLiteral("caller-ids"); }
};

}  // namespace

TEST_F(CallerIdsPageEndToEnd, TheSettingsEntryOpensThePageOfRememberedNumbers) {
  startSignedIn();
  click("shell-settings");
  ASSERT_TRUE(shown("shell-settings-open-caller-ids"));
  EXPECT_EQ(item("shell-settings-open-caller-ids")->property("text").toString(), "Caller ID per number");
  click("shell-settings-open-caller-ids");
  ASSERT_TRUE(at("/settings/caller-ids")) << location().toStdString();
  ASSERT_TRUE(shown("remembered-caller-ids-page"));
  EXPECT_TRUE(shown("clipref-empty"));
  EXPECT_TRUE(gone("clipref-forget-all"));

  // A number remembered while the page is shown appears on it.
  tarn::platform::ProviderContainer* container = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(container, nullptr);
  tarn::call::CallerIdController& cli = container->readNotifier(tarn::call::callerIdControllerProvider);
  cli.rememberFor(QStringLiteral("+49 30 555-1"), QStringLiteral("+4930111"));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return shown("clipref-49305551"); }));
  EXPECT_EQ(item("clipref-49305551")->property("subtitle").toString(), "+4930111");
  EXPECT_TRUE(gone("clipref-empty"));
  screenshots("one");

  // Forgetting one number removes its row only: the other row stays the same item.
  cli.rememberFor(QStringLiteral("+49 30 555-2"), QStringLiteral("+4930111"));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return shown("clipref-49305552"); }));
  const QPointer<QQuickItem> other = item("clipref-forget-49305552");
  ASSERT_TRUE(other);
  click("clipref-forget-49305551");
  ASSERT_TRUE(gone("clipref-49305551"));
  EXPECT_EQ(item("clipref-forget-49305552"), other.data());
  EXPECT_FALSE(cli.lookupByDigits(QStringLiteral("49305551")));
  click("clipref-forget-49305552");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return shown("clipref-empty"); }));
  EXPECT_FALSE(cli.lookupByDigits(QStringLiteral("49305552")));
}
