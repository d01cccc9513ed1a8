#pragma once
// The host's do-not-disturb channel kept in memory on the process's hub, for the mirrors' tests:
// the stored maps by name ("config", "memo", "assistantConfig", "assistantMemo"), the mode, and
// turn() sending a change to every listener. Removed again when it goes.
#include "app/platform/channels/channels.h"
#include "app/platform/channels/device_dnd_bridge.h"

#include <QtCore/QVariantMap>

#include <vector>

namespace tarn::test {

struct MemoryDndHost {
  QVariantMap stored;
  bool on = false;
  std::vector<platform::EventSink> sinks;

  MemoryDndHost() {
    platform::ChannelHub& hub = platform::ChannelHub::instance();
    hub.setMethodHandler(QString::fromLatin1(platform::kDeviceDndChannel),
                         [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                           if (method == u"state") co_return on;
                           if (method.startsWith(u"save")) {
                             QString key = method.mid(4);
                             key[0] = key[0].toLower();
                             stored.insert(key, args);
                             co_return QVariant();
                           }
                           co_return stored.value(method);
                         });
    hub.setEventHandler(QString::fromLatin1(platform::kDeviceDndEventsChannel),
                        {[this](const QVariant&, platform::EventSink sink) { sinks.push_back(sink); }});
  }
  ~MemoryDndHost() {
    platform::ChannelHub::instance().setMethodHandler(QString::fromLatin1(platform::kDeviceDndChannel), {});
    platform::ChannelHub::instance().setEventHandler(QString::fromLatin1(platform::kDeviceDndEventsChannel), {});
  }
  MemoryDndHost(const MemoryDndHost&) = delete;
  MemoryDndHost& operator=(const MemoryDndHost&) = delete;
  void turn(bool value) {
    on = value;
    for (const auto& sink : sinks) sink.success(value);
  }
};

}  // namespace tarn::test
