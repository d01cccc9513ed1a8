#include "app/shell/accessibility_host.h"

#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>

#include <optional>

namespace tarn::shell {

AccessibilityHost::AccessibilityHost(Apply apply, platform::ChannelHub& hub, QObject* parent)
    : QObject(parent), apply_(std::move(apply)), hub_(&hub) {}

void AccessibilityHost::start() {
  if (started_) return;
  started_ = true;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { onLifecycle(lifecycleOf(s)); });
  platform::detach(refreshReduceTransparency(), QStringLiteral("[a11y] reduce transparency"));
  platform::detach(refreshNativeGlass(), QStringLiteral("[a11y] native glass"));
}

void AccessibilityHost::onLifecycle(AppLifecycle state) {
  // The native glass cannot come or go while the app runs; the system setting can.
  if (state == AppLifecycle::resumed)
    platform::detach(refreshReduceTransparency(), QStringLiteral("[a11y] reduce transparency"));
}

QCoro::Task<std::optional<bool>> AccessibilityHost::ask(QString method) {
  const platform::MethodChannel channel(QString::fromLatin1(kAccessibilityChannelName), *hub_);
  try {
    QCoro::Task<QVariant> asking = channel.invokeOr(method, QVariant(), QVariant(false));
    const QVariant answer = co_await std::move(asking);
    if (answer.typeId() == QMetaType::Bool) co_return answer.toBool();
    qInfo().noquote() << "[a11y] the host's answer to" << method << "is not a truth value";
  } catch (const std::exception& e) {
    qInfo().noquote() << "[a11y]" << method << "not read:" << e.what();
  }
  co_return std::nullopt;
}

QCoro::Task<void> AccessibilityHost::refreshReduceTransparency() {
  QPointer<AccessibilityHost> self(this);
  QCoro::Task<std::optional<bool>> asking = ask(QStringLiteral("reduceTransparency"));
  const std::optional<bool> answer = co_await std::move(asking);
  if (self && answer) set(reduceTransparency_, *answer);
}

QCoro::Task<void> AccessibilityHost::refreshNativeGlass() {
  QPointer<AccessibilityHost> self(this);
  QCoro::Task<std::optional<bool>> asking = ask(QStringLiteral("nativeGlass"));
  const std::optional<bool> answer = co_await std::move(asking);
  if (self && answer) set(nativeGlass_, *answer);
}

void AccessibilityHost::set(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  if (apply_) apply_(reduceTransparency_, nativeGlass_);
  emit changed();
}

}  // namespace tarn::shell
