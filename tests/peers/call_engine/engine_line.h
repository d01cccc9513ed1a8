#pragma once
// One call engine registered as `user` with a proxy over secure WebSocket, its microphone a test
// tone: the calls it sees (by Call-ID, in order) and what it hears in each.
#include "app/call/engine/webrtc_sip_engine.h"
#include "tests/call/media/session_pair.h"
#include "tests/peers/call_engine/wss_proxy.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QHash>

#include <chrono>
#include <optional>

namespace tarn::test {

using namespace std::chrono_literals;

struct Line {
  Line(const WssProxy& proxy, const QString& user, double hz) : media(nullptr, toneSource(hz)), engine(media) {
    account.wsUri = proxy.wssUrl();
    account.trustedCertificate = proxy.certificate();
    account.domain = QStringLiteral("example.test");
    account.user = user;
    account.authUser = user;
    account.password = tarn::types::SecretText(proxy.password());
    account.instanceId = QStringLiteral("6b1c2a52-7d3e-4f1a-9b0c-00000000") + user;
    account.userAgentText = call::sipUserAgentText(QStringLiteral("peer-test"));
    QObject::connect(&engine, &call::WebRtcSipEngine::callUpdated, [this](const call::CallInfo& info) {
      if (!latest.contains(info.id)) order << info.id;
      latest[info.id] = info;
    });
  }
  ~Line() { runTask(engine.dispose(), 10s); }

  bool start() {
    runTask(engine.start(account), 15s);
    return waitUntil([&] { return engine.registration().status().state == call::RegistrationState::registered; }, 10s);
  }
  std::optional<call::CallInfo> info(const QString& id) const {
    if (!latest.contains(id)) return std::nullopt;
    return latest[id];
  }
  bool reaches(const QString& id, call::CallState state, std::chrono::milliseconds limit = 10s) const {
    return waitUntil([&] { return latest.contains(id) && latest[id].state == state; }, limit);
  }
  std::optional<call::CallEndReason> endOf(const QString& id) const {
    if (!reaches(id, call::CallState::ended)) return std::nullopt;
    return latest[id].endReason;
  }
  // The Call-ID of the n-th call this line saw.
  QString waitForCall(qsizetype n = 1) const {
    if (!waitUntil([&] { return order.size() >= n; }, 10s)) return {};
    return order[n - 1];
  }
  bool hears(const QString& id, double hz) {
    auto* session = engine.mediaSession(id);
    return session && test::hears(*session, hz);
  }
  // Silence of that tone over a few windows in a row (after the change had time to settle).
  bool hearsNo(const QString& id, double hz) {
    auto* session = engine.mediaSession(id);
    if (!session) return false;
    // Silence comes once the change has taken (later on a busy machine), then holds over a few
    // windows in a row.
    const auto deadline = std::chrono::steady_clock::now() + tarn::test::scaled(std::chrono::seconds(8));
    while (toneShare(listen(*session), hz) > 0.2)
      if (std::chrono::steady_clock::now() > deadline) return false;
    for (int i = 0; i < 3; ++i) {
      const double share = toneShare(listen(*session), hz);
      qInfo("silence expected, share of %.0f Hz %.3f", hz, share);
      if (share > 0.2) return false;
    }
    return true;
  }

  // Packets the call's sender puts on the wire over the next stretch: what the engine sends,
  // where the far end's ears tell nothing (a desk phone after a hold).
  qint64 packetsSentOver(const QString& id, std::chrono::milliseconds stretch) {
    const qint64 before = runTask(engine.stats(id)).packetsSent;
    spin(stretch);
    const qint64 sent = runTask(engine.stats(id)).packetsSent - before;
    qInfo("the engine sent %lld packets in %lld ms", qlonglong(sent), qlonglong(stretch.count()));
    return sent;
  }

  // The sender is back at its rate (more than 25 packets in a second) within 8 s of a change:
  // a resume reaches the media a moment after its answer went, later on a busy machine.
  bool sendsAgain(const QString& id) {
    const auto deadline = std::chrono::steady_clock::now() + tarn::test::scaled(std::chrono::seconds(8));
    while (packetsSentOver(id, std::chrono::seconds(1)) <= 25)
      if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
  }

  call::SipAccountConfig account;
  call::MediaSessionFactory media;
  call::WebRtcSipEngine engine;
  QHash<QString, call::CallInfo> latest;
  QList<QString> order;
};

}  // namespace tarn::test
