#pragma once
// Door phones: the user's list (paged, all or nothing), the door phone a call comes from, the
// door opener with its texts, and the camera picture polled while a door call is shown.
//
// Threading: event loop only.

#include "app/call/public/call_feature_records.h"
#include "app/platform/async/clock.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::call {

inline constexpr int kDoorPhonePages = 10;
inline constexpr platform::Millis kDoorPageTimeout{5000};

// Every page up to ten (5 s each); any failure gives the empty list.
QCoro::Task<QList<DoorPhone>> fetchDoorPhones(std::shared_ptr<core::ApiClient> api,
                                              platform::TimerService& timers = platform::systemTimers());
// The first door phone whose extension is the call's trimmed remote number.
std::optional<DoorPhone> doorPhoneForCall(const QList<DoorPhone>& doors, const QString& remoteNumber);

struct DoorOpenText {
  QString key;
  QString fallback;  // shown when the catalogue lacks the key
  bool operator==(const DoorOpenText&) const = default;
};
// Opens the door; never throws.
QCoro::Task<DoorOpenText> openDoor(std::shared_ptr<core::ApiClient> api, QString doorId);

// Polls one door's camera picture. A tick while the last request is still out is skipped, so a
// slow server never has more than one snapshot request from us at a time.
class DoorSnapshotPoller : public QObject {
  Q_OBJECT
  Q_PROPERTY(QByteArray picture READ picture NOTIFY pictureChanged)
 public:
  DoorSnapshotPoller(std::shared_ptr<core::ApiClient> api, QString doorId,
                     platform::TimerService& timers = platform::systemTimers(), QObject* parent = nullptr);
  ~DoorSnapshotPoller() override;

  void start(platform::Millis interval);
  void stop();
  // One tick: a request unless one is out. Answers whether a request went out.
  bool tick();
  const QByteArray& picture() const { return picture_; }
  bool inFlight() const { return inFlight_; }

 Q_SIGNALS:
  void pictureChanged();

 private:
  QCoro::Task<void> fetchOnce();

  std::shared_ptr<core::ApiClient> api_;
  QString doorId_;
  platform::TimerService& timers_;
  platform::Timer timer_;
  QByteArray picture_;
  bool inFlight_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::call
