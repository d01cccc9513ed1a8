#pragma once
// The host's push-to-talk channels on a test's own ChannelHub: it answers the methods as the
// desktop host does (capabilities, capture, play, the accepted no-ops, "joined" not
// implemented), records every call, and lets the test send host events. What happens when the
// capture starts is the test's choice (packets to send, or a refusal).
#include "app/platform/channels/channels.h"
#include "app/ptt/ptt_bridge.h"

#include <QtCore/QStringList>

#include <functional>

namespace tarn::test {

struct PttHostStandIn {
  explicit PttHostStandIn(platform::ChannelHub& hub) : hub(hub) {
    hub.setMethodHandler(QLatin1String(ptt::kPttMethodChannel),
                         [this](const QString& method, const QVariant& args) { return answer(method, args); });
    hub.setEventHandler(QLatin1String(ptt::kPttEventChannel),
                        {[this](const QVariant&, platform::EventSink s) { sink = s; }, [this] { sink = {}; }});
  }
  ~PttHostStandIn() {
    hub.setMethodHandler(QLatin1String(ptt::kPttMethodChannel), {});
    hub.setEventHandler(QLatin1String(ptt::kPttEventChannel), {});
  }

  QCoro::Task<QVariant> answer(QString method, QVariant args) {
    calls.append(method);
    if (method == u"capabilities") co_return QVariantMap{{QStringLiteral("audio"), audio}};
    if (method == u"startCapture") {
      if (onCapture) onCapture();
      capturing = captureOk;
      if (!captureOk)
        send({{QStringLiteral("type"), QStringLiteral("captureFailed")},
              {QStringLiteral("reason"), QStringLiteral("device")}});
      co_return captureOk;
    }
    if (method == u"stopCapture") capturing = false;
    if (method == u"play") played.append(args.toByteArray());
    if (method == u"tone") tones.append(args.toString());
    if (method == u"service") panels.append(args.toMap());
    if (method == u"keys") keySettings.append(args.toMap());
    if (method == u"joined") throw platform::ChannelNotImplemented(QLatin1String(ptt::kPttMethodChannel), method);
    co_return QVariant();
  }
  void send(const QVariantMap& event) {
    if (sink.isActive()) sink.success(event);
  }
  void packet(const QByteArray& bytes) {
    send({{QStringLiteral("type"), QStringLiteral("packet")}, {QStringLiteral("opus"), bytes}});
  }
  int count(const QString& method) const { return int(calls.count(method)); }

  platform::ChannelHub& hub;
  platform::EventSink sink;
  bool audio = true;
  bool captureOk = true;
  bool capturing = false;
  std::function<void()> onCapture;
  QStringList calls;
  QList<QByteArray> played;
  QStringList tones;
  QList<QVariantMap> panels;
  QList<QVariantMap> keySettings;
};

}  // namespace tarn::test
