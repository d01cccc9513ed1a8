#pragma once
// The user's own header on the status page: the large avatar with the ring of the status in
// force, the name and a line with the extension and the server's host; a tap on the avatar
// offers a new picture (cropped on the crop screen, sent as a JPEG of at most 1 MiB) or,
// when there is one, its removal. After either the photo cache asks again, ignoring its entity
// tag, so every avatar of the user shows the change.
//   uploadMyAvatar   PUT    /users/{id}/avatar   image/jpeg bytes
//   removeMyAvatar   DELETE /users/{id}/avatar
// Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace tarn::core {
class ApiClient;
}

namespace tarn::contacts {

inline constexpr qsizetype kMaxAvatarBytes = 1'048'576;
inline constexpr int kAvatarSide = 512;

// JPEG at quality 88, 75, 60, 45, 30, the first that fits 1 MiB; when none does the picture is
// halved and tried again; at 32 px wide or less the quality-10 JPEG is taken whatever its size.
QByteArray encodeAvatarJpeg(const QImage& image);
// The centre square of the picture scaled to side x side; null for a null picture.
QImage centreSquare(const QImage& image, int side = kAvatarSide);
// The host of a server address; the address itself when it does not parse as one with a host.
QString serverHostOf(const QString& serverUrl);

QCoro::Task<void> uploadMyAvatar(std::shared_ptr<core::ApiClient> api, QString userId, QByteArray jpeg);
QCoro::Task<void> removeMyAvatar(std::shared_ptr<core::ApiClient> api, QString userId);

class MyProfileHeaderState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString userId READ userId NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(bool nameLoading READ nameLoading NOTIFY changed)
  Q_PROPERTY(QString extension READ extension NOTIFY changed)
  Q_PROPERTY(QString server READ server NOTIFY changed)
  Q_PROPERTY(QString presence READ presence NOTIFY changed)
  Q_PROPERTY(QString photo READ photo NOTIFY changed)
  Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)

 public:
  explicit MyProfileHeaderState(QObject* parent = nullptr);
  ~MyProfileHeaderState() override;

  QString userId() const { return userId_; }
  QString name() const { return name_; }
  bool nameLoading() const { return nameLoading_; }
  QString extension() const { return extension_; }
  QString server() const { return server_; }
  QString presence() const { return presence_; }
  QString photo() const { return photo_; }
  bool hasPhoto() const { return !photo_.isEmpty(); }
  bool busy() const { return busy_; }
  QString noticeKey() const { return noticeKey_; }

  Q_INVOKABLE void start();
  // The crop screen's square (avatar_crop.h), as the JPEG it made: sent.
  Q_INVOKABLE void useJpeg(const QByteArray& jpeg);
  Q_INVOKABLE void removePhoto();

 signals:
  void changed();

 private:
  void update();
  void runAvatarAction(std::function<QCoro::Task<void>(std::shared_ptr<core::ApiClient>, QString)> request,
                       QString successKey);

  QString userId_;
  QString name_;
  bool nameLoading_ = true;
  QString extension_;
  QString server_;
  QString presence_;
  QString photo_;
  bool busy_ = false;
  QString noticeKey_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::contacts
