#pragma once
// HubRowExtras: what the hub's rows show that arrives after the list (hub.extras in QML): group
// rooms' pictures, direct rooms' colleague photos, this device's kept texts of encrypted last
// messages, and the user's own id (for "you" and typing marks). Each is asked for once a row needs
// it; what arrives tells `arrived`, on which the hub builds its rows again.
// Threading: event loop only.

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat::hub {

class MessagesHubState;

class HubRowExtras : public QObject {
  Q_OBJECT

 public:
  explicit HubRowExtras(MessagesHubState& hub);

  // A direct room's row is shown: its colleague's photo is read (from the device, then the server).
  Q_INVOKABLE void ensurePhoto(const QString& userId);

  // A group room's picture by "<room id>:<version>" (a new version fetches again); "" while none.
  QString pictureOf(const QString& roomId, const QString& key);
  // A colleague's photo address, "" for one without (or not asked for).
  QString photoOf(const QString& userId) const { return peerPhotos_.value(userId); }
  std::optional<QString> keptTextOf(const QString& roomId, const QString& messageId);
  // Texts this device had not kept are asked again (the room may have read them meanwhile).
  void forgetMissingTexts();
  // The user's id is read once a row needs it (the profile is not read before).
  void watchMe();
  QString myUserId() const { return myUserId_; }

 signals:
  void arrived();

 private:
  void fetchPicture(const QString& roomId, const QString& key);
  void rebuildForPictures();

  MessagesHubState& hub_;
  QHash<QString, QString> pictures_;
  QHash<QString, QString> peerPhotos_;  // user id -> photo address, only those who have one
  bool watchingPhotos_ = false;
  // This device's texts of encrypted last messages by "<room id>\n<message id>"; none while it
  // has none.
  QHash<QString, std::optional<QString>> keptTexts_;
  bool pictureRebuildQueued_ = false;
  QString myUserId_;
  bool watchingMe_ = false;
};

}  // namespace tarn::chat::hub
