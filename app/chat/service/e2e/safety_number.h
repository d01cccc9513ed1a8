#pragma once
// The safety number two people compare to check that a room's keys are each other's: its digit
// groups and code, and SafetyNumberState, the sheet that shows it for the first keyed device of
// another member and records the user's verdict. A match marks only that device's key as
// verified; a mismatch clears the room's marks.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

namespace tarn::chat {

// Five-digit groups: each full 5-byte chunk read big-endian, modulo 10^10, as two groups; a
// shorter tail plays no part (32 bytes give 12 groups).
QStringList safetyGroups(const QByteArray& number);
// "velk-e2e:1:" and every group, without separators.
QString safetyCode(const QByteArray& number);
QString safetyCodeOf(const QStringList& groups);

class SafetyNumberState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool available READ available NOTIFY changed)
  Q_PROPERTY(QString peerName READ peerName NOTIFY changed)
  Q_PROPERTY(QStringList groups READ groups NOTIFY changed)
  // What a screen reader says for the number: the groups joined by single spaces.
  Q_PROPERTY(QString spoken READ spoken NOTIFY changed)
  // The code the QR picture carries (safetyCode of the number), or "" while none is known.
  Q_PROPERTY(QString code READ code NOTIFY changed)
  // "", "verified" or "mismatch".
  Q_PROPERTY(QString verdict READ verdict NOTIFY changed)

 public:
  explicit SafetyNumberState(QObject* parent = nullptr);
  ~SafetyNumberState() override;

  QString roomId() const { return roomId_; }
  void setRoomId(const QString& roomId);
  bool loading() const { return loading_; }
  bool available() const { return !groups_.isEmpty(); }
  QString peerName() const { return peerName_; }
  QStringList groups() const { return groups_; }
  QString spoken() const { return groups_.join(u' '); }
  QString code() const { return groups_.isEmpty() ? QString() : safetyCodeOf(groups_); }
  QString verdict() const { return verdict_; }

  // Loads the number (once per room).
  Q_INVOKABLE void start();
  // The user compared the numbers.
  Q_INVOKABLE void confirm(bool matches);

 signals:
  void changed();

 private:
  QCoro::Task<void> load(QString roomId);
  QCoro::Task<void> record(QString roomId, QStringList keys);

  QString roomId_;
  QString started_;
  bool loading_ = false;
  QString peerName_;
  QString peerKey_;  // base64, as the session keeps it
  QStringList groups_;
  QString verdict_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat
