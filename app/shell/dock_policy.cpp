#include "app/shell/dock_policy.h"

#include "app/platform/async/detach.h"

#include <QtGui/QWindow>

#include <exception>

namespace tarn::shell {
namespace {

// A host without a dock says so once; nothing is asked of it after that.
QCoro::Task<void> callDock(platform::MethodChannel channel, QString method, QVariant args, QString failure,
                           std::shared_ptr<bool> absent) {
  if (*absent) co_return;
  try {
    QCoro::Task<QVariant> calling = channel.invoke(method, args);
    co_await std::move(calling);
  } catch (const platform::ChannelError& e) {
    // A host may answer for a dock it has not got with the code alone.
    if (e.code() != u"not_implemented") {
      qInfo().noquote() << failure << e.what();
      co_return;
    }
    if (!*absent) qInfo().noquote() << "[desktop] this desktop has no dock: its icon and panel stay as they are";
    *absent = true;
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
                            QStringLiteral("[desktop] dock policy not changed:"), absent_),
                   QStringLiteral("[desktop] dock"));
}

void DockPolicy::showAboutPanel() {
  platform::detach(
      callDock(channel_, QStringLiteral("about"), QVariant(), QStringLiteral("[desktop] about panel failed:"), absent_),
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
