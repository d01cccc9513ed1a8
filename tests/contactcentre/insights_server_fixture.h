#pragma once
// What the supervisor's insight panel tests against the stand-in server share: a time zone for
// one test, the grants of a profile, and the fixture signed in through the account's client
// chain with the recordings panel on its own container (the other panels' fixtures derive from it).
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/contactcentre/supervisor/recordings_panel.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

namespace tarn::contactcentre::test {

// TZ for one test, put back afterwards.
class InZone {
 public:
  explicit InZone(const char* zone) {
    if (const char* was = std::getenv("TZ")) before_ = was;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~InZone() {
    if (before_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", before_.c_str(), 1);
    tzset();
  }

 private:
  std::string before_;
};

inline QJsonArray scopes(std::initializer_list<const char*> keys) {
  QJsonArray out;
  for (const char* k : keys) out.append(QJsonObject{{"key", k}, {"reach", "company"}});
  return out;
}

class RecordingsServer : public ::testing::Test {
 protected:
  // The panels' reads still under way (a server held on purpose) end while the panels are whole.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  void SetUp() override {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes({"recordings:read"})}}}});
    services.setServerBaseUrl(server.baseUrl());
    services.setActiveAccountId(QStringLiteral("a1"));
    services.setAccountList(
        tarn::core::AccountList{{tarn::core::SavedAccount{QStringLiteral("a1"), server.baseUrl(), {}, {}}},
                                QStringLiteral("a1"),
                                QStringLiteral("a1")});
    auto reply =
        tarn::test::runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    tarn::test::runTask(tarn::auth::SessionStore::save(services.accountStore(), reply.tokens));
    server.clearRequests();
    panel.setContainer(&container);
  }
  QJsonArray requestsTo(const QString& method, const QString& prefix) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject o = v.toObject();
      if (o.value("method").toString() == method && o.value("path").toString().startsWith(prefix)) out.append(o);
    }
    return out;
  }
  QStringList rowKeys() {
    QStringList keys;
    auto* model = static_cast<QAbstractItemModel*>(panel.rowsObject());
    for (int i = 0; i < model->rowCount(); ++i) keys.append(model->index(i, 0).data(Qt::UserRole + 1).toString());
    return keys;
  }
  QVariant rowValue(int row, const char* role) {
    auto* model = static_cast<QAbstractItemModel*>(panel.rowsObject());
    return model->index(row, 0).data(model->roleNames().key(role));
  }
  void startLoaded() {
    panel.start();
    ASSERT_TRUE(tarn::test::waitFor("the recordings", [&] { return panel.hasData(); }));
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<tarn::core::MemoryKeyStore> keys_ = std::make_shared<tarn::core::MemoryKeyStore>();
  tarn::core::SecureStore store{keys_};
  tarn::core::AccountServices services{store};
  tarn::auth::AuthController auth{services};
  tarn::platform::ProviderContainer container{{tarn::core::accountServicesProvider.overrideWithValue(&services),
                                               tarn::auth::authControllerProvider.overrideWithValue(&auth)}};
  RecordingsPanelState panel;
};

}  // namespace tarn::contactcentre::test
