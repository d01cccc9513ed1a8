#include "app/shell/dock_policy.h"

#include "app/platform/async/detach.h"

#include <QtGui/QWindow>

#include <exception>

namespace tarn::shell {
namespace {

QCoro::Task<void> callDock(platform::MethodChannel channel, QString method, QVariant args, QString failure) {
  try {
    QCoro::Task<QVariant> calling = channel.invoke(method, args);
    co_await std::move(calling);
  } catch (const std::exception& e) {
    qInfo().noquote() << failure << e.what();
  }
}

}  // namespace

DockPolicy::DockPolicy(platform::ChannelHub& hub, QObject* parent)
    : QObject(parent), channel_(QString::fromLatin1(kDockChannelName), hub) {}

void DockPolicy::setDockVisible(bool visible) {
  if (sent_ == visible) return;
  sent_ = visible;
  platform::detach(callDock(channel_, QStringLiteral("setVisible"), QVariant(visible),
                            QStringLiteral("[desktop] dock policy not changed:")),
                   QStringLiteral("[desktop] dock"));
}

void DockPolicy::showAboutPanel() {
  platform::detach(
      callDock(channel_, QStringLiteral("about"), QVariant(), QStringLiteral("[desktop] about panel failed:")),
      QStringLiteral("[desktop] about"));
}

void DockPolicy::follow(QWindow* window) {
  if (window_) disconnect(window_, nullptr, this, nullptr);
  window_ = window;
  if (!window) return;
  connect(window, &QWindow::visibleChanged, this, [this](bool visible) { setDockVisible(visible); });
  setDockVisible(window->isVisible());
}

}  // namespace tarn::shell
