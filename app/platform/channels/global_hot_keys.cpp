#include "app/platform/channels/global_hot_keys.h"

#include "app/platform/channels/channels.h"

#include <QtCore/QVariantMap>

namespace tarn::platform {

GlobalHotKeys::GlobalHotKeys(ChannelHub& hub) : hub_(hub) {
  hub_.setAppMethodHandler(QString::fromLatin1(kGlobalHotKeysChannel),
                           [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                             if (method != u"onHotKey")
                               throw ChannelNotImplemented(QString::fromLatin1(kGlobalHotKeysChannel), method);
                             const QVariantMap m = args.toMap();
                             onHotKey(m.value(QStringLiteral("id")).toString(),
                                      m.value(QStringLiteral("down")).toBool());
                             co_return QVariant();
                           });
}

GlobalHotKeys::~GlobalHotKeys() { hub_.setAppMethodHandler(QString::fromLatin1(kGlobalHotKeysChannel), {}); }

GlobalHotKeys& GlobalHotKeys::instance() {
  static GlobalHotKeys keys(ChannelHub::instance());
  return keys;
}

QCoro::Task<void> GlobalHotKeys::registerKey(QString id, QString keys, Pressed pressed) {
  const QString channel = QString::fromLatin1(kGlobalHotKeysChannel);
  const QString method = QStringLiteral("register");
  const QVariantMap args{{QStringLiteral("id"), id}, {QStringLiteral("keys"), keys}};
  QCoro::Task<QVariant> registering = hub_.invoke(channel, method, args);
  (void)co_await std::move(registering);
  pressed_.insert(id, std::move(pressed));
}

QCoro::Task<void> GlobalHotKeys::unregisterKey(QString id) {
  pressed_.remove(id);
  const QString channel = QString::fromLatin1(kGlobalHotKeysChannel);
  const QString method = QStringLiteral("unregister");
  const QVariantMap args{{QStringLiteral("id"), id}};
  try {
    QCoro::Task<QVariant> releasing = hub_.invoke(channel, method, args);
    (void)co_await std::move(releasing);
  } catch (const ChannelError&) {
  }
}

void GlobalHotKeys::onHotKey(const QString& id, bool down) {
  const auto it = pressed_.constFind(id);
  if (it == pressed_.constEnd() || !*it) return;
  const Pressed pressed = *it;  // the callback may unregister
  pressed(down);
}

}  // namespace tarn::platform
