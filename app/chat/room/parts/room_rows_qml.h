#pragma once
// RoomRows: the room's row rules as QML asks them: the tiles of an album, and the row and bubble
// of a message given as JSON (for fixtures of the gallery and of tests, through the room's own
// row builder).

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

class QQmlEngine;
class QJSEngine;

namespace tarn::chat {

class RoomRowsQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomRows)
  QML_SINGLETON

 public:
  static RoomRowsQml* create(QQmlEngine*, QJSEngine*);

  // The row roles (and "bubble") of one message. Context: myUserId, roomType ("group" shows
  // avatars), members [{user_id, display_name, role, last_read_seq}], images {id: data URL}, failed (bool), now
  // (ISO time). A message that does not read gives {error}.
  Q_INVOKABLE QVariantMap fixture(const QVariantMap& message, const QVariantMap& context) const;

  // The tiles of an album of `count` messages drawn `width` wide: [{x, y, w, h, more}].
  Q_INVOKABLE QVariantList albumTiles(int count, double width) const;
};

}  // namespace tarn::chat
