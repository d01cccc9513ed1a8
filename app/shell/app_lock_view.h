#pragma once
// AppLock: the run's app lock as QML sees it (singleton). It holds the AppLockController, feeds
// it the sign-in state and the application state, keeps the setting in the secure store and
// answers unlock attempts with the account's password. The lock screen and the settings page
// bind to it. `callActivity` follows the phone (a call rings or runs); while locked with a call
// the window shows only the call screen, never the shell.
// On the desktop a window without focus counts as away: Qt reports no hidden state for it.
// Threading: event loop only.

#include "app/shell/app_lock.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace tarn::shell {

class AppShell;

class AppLockView : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AppLock)
  QML_SINGLETON
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(bool required READ required NOTIFY changed)
  Q_PROPERTY(QString timeout READ timeout NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  Q_PROPERTY(bool shellShown READ shellShown NOTIFY changed)
  Q_PROPERTY(bool lockScreenShown READ lockScreenShown NOTIFY changed)
  Q_PROPERTY(bool callScreenShown READ callScreenShown NOTIFY changed)
  Q_PROPERTY(QString failureKey READ failureKey NOTIFY changed)
  Q_PROPERTY(bool codeNeeded READ codeNeeded NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString loginName READ loginName NOTIFY changed)
  Q_PROPERTY(bool callActivity READ callActivity WRITE setCallActivity NOTIFY changed)
  // [{value: member name, labelKey}] in order.
  Q_PROPERTY(QVariantList timeoutOptions READ timeoutOptions CONSTANT)

 public:
  explicit AppLockView(AppShell& shell, QObject* parent = nullptr);
  ~AppLockView() override;
  static AppLockView* create(QQmlEngine* engine, QJSEngine*);
  // The run's instance, once QML made it.
  static AppLockView* instance();

  AppLockController& controller() { return *controller_; }

  bool enabled() const { return controller_->state().enabled; }
  bool required() const { return controller_->state().required; }
  QString timeout() const;
  bool locked() const { return controller_->state().locked; }
  bool shellShown() const { return cover().shellShown; }
  bool lockScreenShown() const { return cover().lockScreenShown; }
  bool callScreenShown() const { return cover().callScreenShown; }
  QString failureKey() const { return appLockFailureKey(controller_->state().lastFailure); }
  bool codeNeeded() const { return controller_->state().codeNeeded; }
  bool busy() const { return controller_->busy(); }
  QString loginName() const;
  bool callActivity() const { return callActivity_; }
  void setCallActivity(bool active);
  QVariantList timeoutOptions() const;

  // The text fields are the caller's to clear; nothing here keeps the password.
  Q_INVOKABLE void unlock(const QString& password, const QString& code = {});
  Q_INVOKABLE void setEnabled(bool enabled);
  Q_INVOKABLE void setTimeout(const QString& member);

 signals:
  void changed();
  void busyChanged();

 private:
  AppLockCover cover() const;

  std::shared_ptr<void> keep_;
  AppShell* shell_;
  std::unique_ptr<AppLockController> controller_;
  bool callActivity_ = false;
};

}  // namespace tarn::shell
