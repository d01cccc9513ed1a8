// The call back of a screened call's detail, through a real Kamailio: the detail
// read from the stand-in server dials the caller's number on the user's own line (1001), and
// the caller's line (1002), registered on the same proxy, rings with that call from 1001; once
// answered, each line hears the other's tone.
#include "app/ai/assistant/screened_calls_state.h"
#include "app/call/phone/deferred_dialer.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/state/view_model.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/peers/call_engine/engine_line.h"
#include "tests/peers/call_engine/wss_proxy.h"
#include "tests/support/devserver_process.h"
#include "tests/support/signed_in_client.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>

#include <iostream>

using namespace tarn;
using namespace std::chrono_literals;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

const QString kId = QStringLiteral("5a4e1f3c-2b6d-4c8e-9f01-23456789abcd");

class CallBackOnKamailio : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both lines are WebRTC ends, so their media meet directly (a media relay would turn the
    // offer into plain RTP, which neither takes).
    proxy = std::make_unique<tarn::test::WssProxy>(QStringLiteral("SHA-256"));
    ASSERT_TRUE(proxy->isRunning()) << proxy->error().toStdString();
    own = std::make_unique<tarn::test::Line>(*proxy, QStringLiteral("1001"), 440);
    caller = std::make_unique<tarn::test::Line>(*proxy, QStringLiteral("1002"), 880);
    ASSERT_TRUE(own->start()) << proxy->log().right(4000).toStdString();
    ASSERT_TRUE(caller->start()) << proxy->log().right(4000).toStdString();
    tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
    api = std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server), server.baseUrl());
    // The user's phone: the own line places the call as soon as it is asked.
    auto dialer = std::make_shared<call::DeferredDialer>([] { return true; },
                                                         [this](QString number, bool video) -> QCoro::Task<void> {
                                                           dialled << number;
                                                           QCoro::Task<QString> calling = own->engine.call(
                                                               number, std::nullopt, video, false, std::nullopt);
                                                           co_await std::move(calling);
                                                         },
                                                         platform::systemTimers());
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        core::apiClientProvider.overrideWithValue(api), core::eventHubProvider.overrideWithValue(nullptr),
        call::deferredDialerProvider.overrideWithValue(dialer)});
    platform::ViewModel::setDefaultContainer(container.get());
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << proxy->log().right(6000).toStdString() << std::endl;
    platform::ViewModel::setDefaultContainer(nullptr);
    container.reset();
    caller.reset();
    own.reset();
    proxy.reset();
  }
  void seed(const QString& peer) {
    server.setState({{"assistant.sessions",
                      QJsonArray{QJsonObject{{"id", kId},
                                             {"call_id", "c1"},
                                             {"peer", peer},
                                             {"peer_name", "Ann Parcel"},
                                             {"matched_contact", ""},
                                             {"intent", "delivery"},
                                             {"summary", "About the parcel."},
                                             {"action_taken", "take_message"},
                                             {"connected", false},
                                             {"duration_secs", 40},
                                             {"started_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                                             {"is_read", false},
                                             {"feedback", QJsonValue()}}}}});
  }

  std::unique_ptr<tarn::test::WssProxy> proxy;
  std::unique_ptr<tarn::test::Line> own;
  std::unique_ptr<tarn::test::Line> caller;
  tarn::test::DevServerProcess server;
  std::shared_ptr<core::ApiClient> api;
  std::unique_ptr<platform::ProviderContainer> container;
  QStringList dialled;
};

}  // namespace

TEST_F(CallBackOnKamailio, TheDetailsCallBackRingsTheCallersLine) {
  seed(QStringLiteral("1002"));
  ai::ScreenedCallState detail;
  detail.start(kId, QString());
  ASSERT_TRUE(waitUntil([&] { return detail.canCall(); }, 15s));
  detail.callBack();
  const QString id = caller->waitForCall();
  ASSERT_FALSE(id.isEmpty()) << dialled.join(",").toStdString();
  EXPECT_EQ(dialled, QStringList{"1002"});
  ASSERT_TRUE(caller->reaches(id, call::CallState::incoming));
  EXPECT_EQ(caller->info(id)->remoteNumber, QStringLiteral("1001"));
  // The caller answers: both lines key the call by its Call-ID and each hears the other's tone.
  const QString placed = own->waitForCall();
  ASSERT_EQ(placed, id);
  runTask(caller->engine.answer(id), 15s);
  ASSERT_TRUE(caller->reaches(id, call::CallState::active, 15s));
  ASSERT_TRUE(own->reaches(id, call::CallState::active, 15s));
  EXPECT_TRUE(caller->hears(id, 440));
  EXPECT_TRUE(own->hears(id, 880));
  // The caller hangs up: the user's own call ends too.
  runTask(caller->engine.hangUp(id), 10s);
  EXPECT_TRUE(caller->reaches(id, call::CallState::ended));
  EXPECT_TRUE(own->reaches(id, call::CallState::ended, 15s));
}
