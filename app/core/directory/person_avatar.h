#pragma once
// A person's avatar wherever the app knows who they are: by user id, or only by a number or SIP
// address, whose user part the directory index resolves to a colleague's user id. The photo
// comes from the profile photo cache, which the avatar asks for its key (ensure: one load per
// key, a failed one tried again 20 s later when an avatar asks again); a screen's own picture
// of the person (a contact's stored photo) wins. Without a key the avatar shows initials and
// asks the cache for nothing.
// Threading: event loop only.

#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

namespace tarn::contacts {

struct DirectoryIndex;

// The photo key: the user id, else the directory's user id for the address's user part, else "".
QString personPhotoKey(const DirectoryIndex& index, const QString& userId, const QString& address);

class PersonAvatarState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY inputChanged)
  Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY inputChanged)
  Q_PROPERTY(QString picture READ picture WRITE setPicture NOTIFY inputChanged)
  Q_PROPERTY(QString photoKey READ photoKey NOTIFY imageChanged)
  Q_PROPERTY(QString image READ image NOTIFY imageChanged)

 public:
  explicit PersonAvatarState(QObject* parent = nullptr);
  ~PersonAvatarState() override;
  const QString& userId() const { return userId_; }
  const QString& address() const { return address_; }
  const QString& picture() const { return picture_; }
  const QString& photoKey() const { return key_; }
  const QString& image() const { return image_; }
  void setUserId(const QString& id);
  void setAddress(const QString& address);
  void setPicture(const QString& picture);
  // Follows the directory and the photos from now on (once the view has its place).
  Q_INVOKABLE void start();

 signals:
  void inputChanged();
  void imageChanged();

 private:
  // The key again (an input or the directory changed): the cache is asked for it.
  void resolve();
  // The image of the key's entry.
  void show();
  QString userId_;
  QString address_;
  QString picture_;
  QString key_;
  QString image_;
  bool started_ = false;
  platform::Subscription index_;
  platform::Subscription photos_;
};

}  // namespace tarn::contacts
