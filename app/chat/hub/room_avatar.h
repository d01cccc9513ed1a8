#pragma once
// RoomAvatar: the room's picture on its details page (state.avatar in QML): a
// new one from a file or the crop screen, or none. Actions run through the
// page's one busy action; a picture that cannot be read is told by the page's
// toast.
//   uploadAvatar      PUT    chat/rooms/{room}/avatar  the raw image bytes
//   deleteRoomAvatar  DELETE chat/rooms/{room}/avatar
// Threading: event loop only.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QUrl>

namespace tarn::chat::hub {

class RoomDetailsState;

class RoomAvatar : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool present READ present NOTIFY changed)

 public:
  explicit RoomAvatar(RoomDetailsState& page);

  bool present() const;

  // The picture from a local file (the picker's choice).
  Q_INVOKABLE void upload(const QUrl& file);
  // The cropped picture as it goes up (the crop screen's JPEG).
  Q_INVOKABLE void uploadBytes(const QByteArray& bytes);
  Q_INVOKABLE void remove();

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  RoomDetailsState& page_;
};

}  // namespace tarn::chat::hub
