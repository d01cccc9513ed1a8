#pragma once
// RoomE2eProblemState: what an open room shows of the device's end-to-end trouble. A state that
// could not be saved (the device's keys would be lost with the app) shows until a save works;
// "Try again" saves at once. An invitation to the room's group that was refused (it came from
// no device of the room) shows until the user dismisses it.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::chat {

class E2eSession;

class RoomE2eProblemState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY roomIdChanged)
  // "" (nothing to show), "save_failed" or "refused".
  Q_PROPERTY(QString problem READ problem NOTIFY changed)
  Q_PROPERTY(bool retrying READ retrying NOTIFY changed)

 public:
  explicit RoomE2eProblemState(QObject* parent = nullptr);
  ~RoomE2eProblemState() override;

  QString roomId() const { return roomId_; }
  void setRoomId(const QString& roomId);
  QString problem() const { return problem_; }
  bool retrying() const { return retrying_; }

  // Saves the device's state now (the save-failed line's action).
  Q_INVOKABLE void retry();
  // The refusals shown so far are not shown again.
  Q_INVOKABLE void dismiss();

 signals:
  void roomIdChanged();
  void changed();

 private:
  QCoro::Task<void> attach();
  QCoro::Task<void> runRetry();
  void recompute();

  QString roomId_;
  QString problem_;
  bool retrying_ = false;
  std::shared_ptr<E2eSession> session_;
  platform::Subscription problems_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat
