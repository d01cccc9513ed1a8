// Monitoring a live call from the console rings this client: the console's listen request makes
// the stand-in call the administrator's line through a real Kamailio (rtpengine bridging), with
// SIPp as the far end; the line answers it like any call, and the far end ends it.
#include "app/admin/people/calls/admin_live_calls_state.h"
#include "app/admin/routing/call_console_repository.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/support/clock_providers.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/peers/call_engine/engine_line.h"
#include "tests/peers/desk_phone/desk_phone_peers.h"
#include "tests/peers/sip_calls/call_peers.h"
#include "tests/support/devserver_process.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <iostream>

using namespace tarn;
using namespace std::chrono_literals;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

QJsonObject grant(const char* key) { return {{"key", key}, {"reach", "company"}}; }

class MonitorRingsOnKamailio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rtpengine.isRunning()) << rtpengine.error().toStdString();
    proxy = std::make_unique<tarn::test::RelayProxy>(rtpengine.ngPort());
    ASSERT_TRUE(proxy->isRunning()) << proxy->error().toStdString();
    line = std::make_unique<tarn::test::Line>(*proxy, QStringLiteral("1001"), 440);
    ASSERT_TRUE(line->start()) << proxy->log().right(4000).toStdString();
    server.setState(QJsonObject{
        {"me.profile.u-demo",
         QJsonObject{{"permissions", QJsonArray{grant("calls:control"), grant("queues:monitor")}}}},
        {"supervisor.ring",
         QJsonObject{
             {"proxy", QStringLiteral("127.0.0.1:%1").arg(proxy->udpPort())},
             {"line", "1001"},
             {"scenario", QStringLiteral(TARN_SOURCE_DIR "/tests/admin/people/calls/scenarios/uac_monitor.xml")}}}});
    tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
    api = std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server), server.baseUrl());
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        core::apiClientProvider.overrideWithValue(api), core::eventHubProvider.overrideWithValue(nullptr)});
  }
  void TearDown() override {
    // The log is read from the proxy, so it has to be printed before the proxy is released.
    if (HasFailure()) std::cerr << proxy->log().right(6000).toStdString() << std::endl;
    container.reset();
    // The line was built on a reference to the proxy and must go first.
    line.reset();
    proxy.reset();
  }

  tarn::test::RtpEngineProcess rtpengine;
  std::unique_ptr<tarn::test::RelayProxy> proxy;
  std::unique_ptr<tarn::test::Line> line;
  tarn::test::DevServerProcess server;
  std::shared_ptr<core::ApiClient> api;
  std::unique_ptr<platform::ProviderContainer> container;
};

}  // namespace

TEST_F(MonitorRingsOnKamailio, ListeningRingsTheLineWhichAnswersLikeAnyCall) {
  // The panel's queue call nobody supervises.
  admin::CallConsoleRepository repo(api);
  const QSet<QString> ids = runTask(repo.fetchMonitorableCallIds());
  // Checked before the listen request, so that a missing call shows up here and not as a line that
  // never rings.
  ASSERT_TRUE(ids.contains("qc/10"));
  // The request only starts the ringing. The call reaches the line separately over SIP, hence the
  // wait that follows; an empty id means none came.
  runTask(repo.monitorCall("qc/10", admin::AdminMonitorMode::listen));
  const QString id = line->waitForCall();
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(line->reaches(id, call::CallState::incoming));
  runTask(line->engine.answer(id, false), 15s);
  ASSERT_TRUE(waitUntil([&] { return !server.state().value("supervisor.ring_results").toArray().isEmpty(); }, 40s));
  EXPECT_EQ(server.state().value("supervisor.ring_results").toArray()[0].toInt(), 0)
      << server.state().value("supervisor.ring_log").toString().toStdString();
  // The reason must be the remote one, which shows that the far end closed the call and that it
  // did not break off on this side.
  EXPECT_EQ(line->endOf(id), call::CallEndReason::remoteHangup);
}
