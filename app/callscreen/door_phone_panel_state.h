#pragma once
// DoorPhonePanelState: the door-phone panel of the call screen as a QML object (set the call's
// remote number). When the number is a door phone of the user it shows the door's camera
// picture, fetched at once and then every second (one request out at a time), and the door
// opener with its outcome line. The user's door phones are read once per sign-in.
// Threading: event loop only.

#include "app/call/public/call_feature_records.h"
#include "app/platform/state/async_value.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tarn::call {
class DoorSnapshotPoller;
}

namespace tarn::call::ui {

// The user's door phones (empty while signed out or after a failed read).
extern const platform::FutureProvider<QList<DoorPhone>> doorPhonesProvider;

class DoorPhonePanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString remoteNumber READ remoteNumber WRITE setRemoteNumber NOTIFY inputChanged)
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString doorName READ doorName NOTIFY changed)
  Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
  Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
  Q_PROPERTY(bool pictureReady READ pictureReady NOTIFY pictureChanged)
  Q_PROPERTY(QUrl picture READ picture NOTIFY pictureChanged)
  Q_PROPERTY(int snapshots READ snapshots NOTIFY pictureChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)

 public:
  explicit DoorPhonePanelState(QObject* parent = nullptr);
  ~DoorPhonePanelState() override;

  QString remoteNumber() const { return number_; }
  void setRemoteNumber(const QString& number);
  bool shown() const { return door_.has_value(); }
  QString doorName() const { return door_ ? door_->name : QString(); }
  bool hasSnapshot() const { return door_ && door_->hasSnapshot; }
  bool canOpen() const { return door_ && door_->canOpen; }
  bool pictureReady() const { return !picture_.isEmpty(); }
  QUrl picture() const { return picture_; }
  int snapshots() const { return snapshots_; }
  bool busy() const { return busy_; }
  QString message() const { return message_; }

  Q_INVOKABLE void openDoor();
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& args = {}) const;

 signals:
  void inputChanged();
  void changed();
  void pictureChanged();

 private:
  void follow(const platform::AsyncValue<QList<DoorPhone>>& doors);
  void showDoor(std::optional<DoorPhone> door);

  QString number_;
  bool watching_ = false;
  std::optional<DoorPhone> door_;
  std::unique_ptr<DoorSnapshotPoller> poller_;
  QUrl picture_;
  int snapshots_ = 0;
  bool busy_ = false;
  QString message_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::call::ui
