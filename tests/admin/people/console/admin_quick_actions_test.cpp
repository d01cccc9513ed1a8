// The console's quick actions for the system: the allowed ones as "key=label|…", published only
// when the text changes, a bridge that fails is ignored, and the actions are cleared at the end;
// without a bridge (this host) nothing is sent.
#include "app/admin/people/console/admin_quick_actions.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/me_profile.h"
#include "app/core/accounts/secure_store.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;

namespace {

PermissionState grants(const char* list) {
  QJsonObject me{{"user_id", "u"}, {"subject", "s"}, {"scope", "user"}};
  me.insert(QStringLiteral("permissions"), QJsonDocument::fromJson(list).array());
  return types::buildPermissionState(core::MeProfile::fromJson(me));
}

struct Bridge : AdminQuickActionBridge {
  QStringList published;
  int cleared = 0;
  bool failing = false;
  void publish(const QString& actions) override {
    published.append(actions);
    if (failing) throw std::runtime_error("no bridge");
  }
  void clear() override {
    ++cleared;
    if (failing) throw std::runtime_error("no bridge");
  }
};

}  // namespace

TEST(AdminQuickActions, TheAllowedActionsAsOneText) {
  const QuickActionLabel label = [](const QString& key) { return key.section(u'.', -1); };
  EXPECT_EQ(adminQuickActionsText(PermissionState(), label), "");
  EXPECT_EQ(adminQuickActionsText(grants(R"([{"key":"team:status","reach":"company"}])"), label),
            "admin_night_mode=qa_night_mode");
  EXPECT_EQ(adminQuickActionsText(
                grants(R"([{"key":"calls:control","reach":"company"},{"key":"users:read","reach":"company"}])"), label),
            "admin_night_mode=qa_night_mode|admin_on_call=qa_on_call");
}

TEST(AdminQuickActions, PublishedOnChangeAndClearedAtTheEnd) {
  auto bridge = std::make_shared<Bridge>();
  // Signed out: the grants are empty at first.
  core::SecureStore store{std::make_shared<core::MemoryKeyStore>()};
  core::AccountServices services{store};
  auth::AuthController auth{services};
  platform::ProviderContainer c{
      {core::accountServicesProvider.overrideWithValue(&services),
       auth::authControllerProvider.overrideWithValue(&auth),
       adminQuickActionBridgeProvider.overrideWithValue(std::static_pointer_cast<AdminQuickActionBridge>(bridge))}};
  {
    AdminQuickActionPublisher publisher(c, [](const QString& k) { return k; });
    publisher.publish(grants(R"([{"key":"team:status","reach":"company"}])"));
    // The same actions from other grants: nothing new is sent.
    publisher.publish(grants(R"([{"key":"calls:control","reach":"departments"}])"));
    EXPECT_EQ(bridge->published, QStringList({"", "admin_night_mode=app.admin_more.qa_night_mode"}));
    bridge->failing = true;
    publisher.publish(grants(R"([{"key":"users:read","reach":"company"}])"));
    EXPECT_EQ(publisher.lastPublished(), "admin_on_call=app.admin_more.qa_on_call");
  }
  EXPECT_EQ(bridge->cleared, 1);

  // This host: no bridge, nothing to send and nothing fails.
  platform::ProviderContainer plain;
  EXPECT_EQ(plain.read(adminQuickActionBridgeProvider), nullptr);
}
