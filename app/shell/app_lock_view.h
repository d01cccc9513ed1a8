#pragma once
// AppLock: the run's app lock as QML sees it (singleton). It holds the AppLockController, feeds
// it the sign-in state and the application state, keeps the setting in the secure store and
// unlocks with the computer's own unlock where the computer offers one (`deviceUnlock`: its PAM
// service, whose questions the lock screen shows and answers), else with the account's password. The lock screen and
// the settings page bind to it. `callActivity` follows the phone (a call rings or runs); while locked with a call the
// window shows only the call screen, never the shell. On the desktop a window without focus counts as away: Qt reports
// no hidden state for it. Threading: event loop only.

#include "app/shell/app_lock.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace tarn::platform {
class DeviceOwnerConversation;
}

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
  Q_PROPERTY(bool deviceUnlock READ deviceUnlock NOTIFY changed)
  // A device-owner authentication runs; `asking`: it waits for `question`'s answer.
  Q_PROPERTY(bool authenticating READ authenticating NOTIFY deviceChanged)
  Q_PROPERTY(bool asking READ asking NOTIFY deviceChanged)
  Q_PROPERTY(QString question READ question NOTIFY deviceChanged)
  Q_PROPERTY(bool questionSecret READ questionSecret NOTIFY deviceChanged)
  // The computer's last line for the person (a fingerprint's "place your finger", an error).
  Q_PROPERTY(QString deviceMessage READ deviceMessage NOTIFY deviceChanged)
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
  bool deviceUnlock() const;
  bool authenticating() const { return authenticating_; }
  bool asking() const;
  QString question() const { return question_; }
  bool questionSecret() const { return questionSecret_; }
  QString deviceMessage() const { return deviceMessage_; }

  // The text fields are the caller's to clear; nothing here keeps the password.
  Q_INVOKABLE void unlock(const QString& password, const QString& code = {});
  // Asks the computer to unlock once the window has drawn its next frame (the lock screen's
  // first prompt).
  Q_INVOKABLE void promptAfterFrame(const QString& reason);
  Q_INVOKABLE void prompt(const QString& reason);
  // Answers the computer's open question; the field is the caller's to clear.
  Q_INVOKABLE void answer(const QString& text);
  Q_INVOKABLE void cancelPrompt();
  Q_INVOKABLE void setEnabled(bool enabled);
  Q_INVOKABLE void setTimeout(const QString& member);

 signals:
  void changed();
  void busyChanged();
  void deviceChanged();

 private:
  AppLockCover cover() const;
  QCoro::Task<void> runPrompt(QString reason);

  std::shared_ptr<void> keep_;
  AppShell* shell_;
  std::unique_ptr<AppLockController> controller_;
  bool callActivity_ = false;
  std::unique_ptr<platform::DeviceOwnerConversation> conversation_;
  bool authenticating_ = false;
  QString question_;
  bool questionSecret_ = true;
  QString deviceMessage_;
};

}  // namespace tarn::shell
