#pragma once
// The channel screen's talk-notification row: whether a notification tells the user that someone
// talks in the channel. Loaded when the row is shown (a failure leaves the row hidden); a toggle
// is saved with the version read, and a refused save puts the switch back and says so.
// Threading: event loop only; a reply after the row went changes nothing.

#include "app/platform/async/alive.h"
#include "app/platform/state/view_model.h"
#include "app/ptt/ptt_records.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::ptt {

class PttNotifyRowState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString channelId MEMBER channelId_ NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool notifyTalk READ notifyTalk NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  explicit PttNotifyRowState(QObject* parent = nullptr) : ViewModel(parent) {}
  ~PttNotifyRowState() override { lifetime_.end(); }
  bool loaded() const { return settings_.has_value(); }
  bool notifyTalk() const { return settings_ && settings_->notifyTalk; }
  bool busy() const { return busy_; }
  const std::optional<PttNotifySettings>& settings() const { return settings_; }

  Q_INVOKABLE void loadPttNotifySetting();
  Q_INVOKABLE void setNotifyTalk(bool on);

 signals:
  void changed();
  void notice(const QString& key);

 private:
  QCoro::Task<void> loading(QString channelId);
  QCoro::Task<void> saving(QString channelId, bool on, qint64 version);

  QString channelId_;
  std::optional<PttNotifySettings> settings_;
  bool busy_ = false;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::ptt
