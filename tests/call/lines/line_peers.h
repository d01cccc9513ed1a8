#pragma once
// Lines and far ends of the peer tests on Kamailio: an account of the proxy's, the calls a
// stream reported, and a far end with its own engine and test tone.
#include "app/call/engine/webrtc_sip_engine.h"
#include "tests/call/media/session_pair.h"
#include "tests/peers/call_engine/wss_proxy.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QHash>

namespace tarn::call::test {

using namespace std::chrono_literals;
using tarn::test::runTask;
using tarn::test::waitUntil;
using tarn::test::WssProxy;

constexpr double kToneLines = 440;
constexpr double kToneFar = 1000;

inline SipAccountConfig accountOf(const WssProxy& proxy, const QString& user) {
  SipAccountConfig account;
  account.wsUri = proxy.wssUrl();
  account.trustedCertificate = proxy.certificate();
  account.domain = QStringLiteral("example.test");
  account.user = user;
  account.authUser = user;
  account.password = tarn::types::SecretText(proxy.password());
  account.instanceId = QStringLiteral("6b1c2a52-7d3e-4f1a-9b0c-00000000") + user;
  account.userAgentText = sipUserAgentText(QStringLiteral("peer-test"));
  return account;
}

// The latest snapshot of every call a stream reported, in order of first sight.
struct Seen {
  void add(const CallInfo& info) {
    if (!latest.contains(info.id)) order << info.id;
    latest[info.id] = info;
  }
  bool reaches(const QString& id, CallState state, std::chrono::milliseconds limit = 10s) const {
    return waitUntil([&] { return latest.contains(id) && latest[id].state == state; }, limit);
  }
  QString waitForCall(qsizetype n = 1) const {
    if (!waitUntil([&] { return order.size() >= n; }, 10s)) return {};
    return order[n - 1];
  }
  QHash<QString, CallInfo> latest;
  QList<QString> order;
};

struct FarEnd {
  FarEnd(const WssProxy& proxy, const QString& user, double tone = kToneFar)
      : media(nullptr, tarn::test::toneSource(tone)), engine(media), account(accountOf(proxy, user)) {
    QObject::connect(&engine, &WebRtcSipEngine::callUpdated, [this](const CallInfo& info) { seen.add(info); });
  }
  ~FarEnd() { runTask(engine.dispose(), 10s); }
  bool start() {
    runTask(engine.start(account), 15s);
    return waitUntil([&] { return engine.registration().status().state == RegistrationState::registered; }, 10s);
  }
  MediaSessionFactory media;
  WebRtcSipEngine engine;
  SipAccountConfig account;
  Seen seen;
};

}  // namespace tarn::call::test
