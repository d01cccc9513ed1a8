#pragma once
// One part of the host's tray menu, sent over its own tray channel ("setContextMenu" {items})
// whenever it changes. The host makes its tray once App's window is up: a part sent before that
// is sent again a few times, 2 s apart, and then with its next change.
// Threading: event loop only.

#include "app/platform/async/clock.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::platform {

class ChannelHub;

class TrayMenuPart : public QObject {
 public:
  // `delivered` runs after the first menu the tray took.
  TrayMenuPart(ChannelHub& hub, QString channel, TimerService& timers, std::function<void()> delivered = {});
  // Sends the items unless they are what the tray shows or is being sent.
  void show(const QVariantList& items);
  // The tray took a menu of this part.
  bool up() const { return up_; }
  // What the tray last took (none before the first delivery).
  const std::optional<QVariantList>& shown() const { return shown_; }

 private:
  QCoro::Task<void> send(QVariantList items);

  ChannelHub& hub_;
  QString channel_;
  TimerService& timers_;
  std::function<void()> delivered_;
  bool up_ = false;
  std::optional<QVariantList> shown_;
  std::optional<QVariantList> sending_;
  QVariantList wanted_;
  Timer retry_;
  int retries_ = 0;
};

}  // namespace tarn::platform
