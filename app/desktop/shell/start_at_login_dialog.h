#pragma once
// The first sign-in's question of an app-store build: open TarnPhone when the user logs in?
// Shown over the root view's item (StartAtLoginDialog.qml, key "autostart-consent-dialog") with
// the tray's texts; the answer is true ("Open at login"), false ("Not now") or none when the
// dialog went unanswered (its window or view gone). Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::desktop {

// What the dialog's buttons answer through.
class StartAtLoginQuestion : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  Q_INVOKABLE void answer(bool on) { emit answered(on); }

 signals:
  void answered(bool on);
};

// `context` is the item the dialog opens over; `texts` holds title, body, notNow and open.
QCoro::Task<std::optional<bool>> showStartAtLoginDialog(QObject* context, QVariantMap texts);

}  // namespace tarn::desktop
