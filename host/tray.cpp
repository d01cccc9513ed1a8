#include "host/tray.h"

#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"
#include "host/app_icon.h"
#include "host/plugins.h"

#include <QtCore/QEvent>
#include <QtCore/QVariantMap>
#include <QtGui/QIcon>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

namespace tarn::host {

namespace {

QString trayChannel() { return QString::fromLatin1(kPluginChannelPrefix) + QStringLiteral("tray"); }
QString statusChannel() { return QString::fromLatin1(kPluginChannelPrefix) + QStringLiteral("tray_status"); }

QCoro::Task<void> sendClick(platform::ChannelHub* hub, QString channel, QString key) {
  // After the menu's own handling: what App does may give the menu new items.
  QCoro::Task<void> waiting = platform::nextTurn();
  co_await std::move(waiting);
  try {
    QCoro::Task<QVariant> sending =
        hub->invokeApp(channel, QStringLiteral("onTrayMenuItemClick"), QVariantMap{{QStringLiteral("key"), key}});
    (void)co_await std::move(sending);
  } catch (const platform::ChannelError&) {
    // App has no tray actions (yet): the click does nothing.
  }
}

}  // namespace

Tray::Tray(QQuickWindow* window) : Tray(window, platform::ChannelHub::instance()) {}

Tray::Tray(QQuickWindow* window, platform::ChannelHub& hub) : window_(window), hub_(hub), image_(productIcon()) {
  // A menu is a widget: none without a widget application (a tray cannot show then either).
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) menu_ = std::make_unique<QMenu>();
  rebuild();
  serve(trayChannel(), &Tray::appItems_);
  serve(statusChannel(), &Tray::statusItems_);
  if (!menu_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  icon_ = new QSystemTrayIcon(image_, this);
  icon_->setToolTip(QStringLiteral("TarnPhone"));
  icon_->setContextMenu(menu_.get());
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) showWindow();
  });
  icon_->show();
  window_->installEventFilter(this);
}

Tray::~Tray() {
  // The channel goes with the tray (App's calls then take their defaults); the tray goes before
  // the window on quit.
  hub_.setMethodHandler(trayChannel(), {});
  hub_.setMethodHandler(statusChannel(), {});
  delete icon_;
  icon_ = nullptr;
}

void Tray::showWindow() {
  window_->show();
  window_->raise();
  window_->requestActivate();
}

void Tray::serve(const QString& channel, QVariantList Tray::*items) {
  hub_.setMethodHandler(channel,
                        [this, channel, items](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                          if (method == u"isAvailable") co_return isAvailable();
                          if (method != u"setContextMenu") throw platform::ChannelNotImplemented(channel, method);
                          const QVariantList given = args.toMap().value(QStringLiteral("items")).toList();
                          if (given != this->*items) {
                            this->*items = given;
                            rebuild();
                          }
                          co_return isAvailable();
                        });
}

void Tray::setAppItems(const QVariantList& items) {
  if (items == appItems_) return;
  appItems_ = items;
  rebuild();
}

void Tray::setStatusItems(const QVariantList& items) {
  if (items == statusItems_) return;
  statusItems_ = items;
  rebuild();
}

void Tray::rebuild() {
  if (!menu_) return;
  menu_->clear();
  submenus_.clear();
  addItems(menu_.get(), statusItems_, statusChannel());
  if (!menu_->isEmpty() && !appItems_.isEmpty()) menu_->addSeparator();
  addItems(menu_.get(), appItems_, trayChannel());
  if (!menu_->isEmpty()) menu_->addSeparator();
  menu_->addAction(QObject::tr("Show TarnPhone"), this, [this] { showWindow(); });
  menu_->addSeparator();
  menu_->addAction(QObject::tr("Quit"), qApp, &QCoreApplication::quit);
}

void Tray::addItems(QMenu* into, const QVariantList& items, const QString& channel) {
  for (const QVariant& value : items) {
    const QVariantMap item = value.toMap();
    const QString type = item.value(QStringLiteral("type")).toString();
    const QString label = item.value(QStringLiteral("label")).toString();
    if (type == u"separator") {
      into->addSeparator();
    } else if (type == u"submenu" && !label.isEmpty()) {
      submenus_.push_back(std::make_unique<QMenu>(label));
      QMenu* sub = submenus_.back().get();
      addItems(sub, item.value(QStringLiteral("items")).toList(), channel);
      sub->setEnabled(!item.value(QStringLiteral("disabled")).toBool());
      into->addMenu(sub);
    } else if (type == u"normal" && !label.isEmpty()) {
      const QString key = item.value(QStringLiteral("key")).toString();
      QAction* action = into->addAction(label);
      action->setEnabled(!item.value(QStringLiteral("disabled")).toBool());
      if (item.contains(QStringLiteral("checked")) && !item.value(QStringLiteral("checked")).isNull()) {
        action->setCheckable(true);
        action->setChecked(item.value(QStringLiteral("checked")).toBool());
      }
      platform::ChannelHub* hub = &hub_;
      const bool given = action->isChecked();
      connect(action, &QAction::triggered, this, [action, given, hub, channel, key] {
        // The mark stays as App gave it: App's next items say what the choice changed.
        action->setChecked(given);
        platform::detach(sendClick(hub, channel, key), QStringLiteral("[desktop] tray action"));
      });
    }
  }
}

bool Tray::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && icon_) {
    window_->hide();
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tarn::host
