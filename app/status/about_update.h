#pragma once
// The manual update check under the version on the about page, and the server's version.
// checkNow asks the host's updater first; a host without one (this desktop build) runs the
// update check itself, forced, and says what it found: nothing when an update was found, since
// the status strip then offers it. Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::status {

class AboutUpdateState : public platform::ViewModel {
  Q_OBJECT
  QML_NAMED_ELEMENT(AboutUpdateState)
  Q_PROPERTY(bool checking READ checking NOTIFY changed)
  // The server's version while signed in; "" when unknown.
  Q_PROPERTY(QString serverVersion READ serverVersion NOTIFY changed)

 public:
  explicit AboutUpdateState(QObject* parent = nullptr);
  ~AboutUpdateState() override;
  bool checking() const { return checking_ || running_; }
  QString serverVersion() const { return serverVersion_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void checkNow();

 signals:
  void changed();
  void notice(const QString& textKey);

 private:
  QCoro::Task<void> readServerVersion();
  QCoro::Task<void> check();

  bool started_ = false;
  bool checking_ = false;
  bool running_ = false;
  QString serverVersion_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::status
