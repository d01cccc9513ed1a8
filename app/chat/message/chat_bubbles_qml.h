#pragma once
// ChatBubbles: the message views' rules reachable from QML, and the bubble of a message given
// as JSON (fixtures of the gallery and of tests go through the room's own row builder).

#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarn::chat {

class ChatBubblesQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ChatBubbles)
  QML_SINGLETON

 public:
  static ChatBubblesQml* create(QQmlEngine*, QJSEngine*);

  // The row roles (and "bubble") of one message. Context: myUserId, roomType ("group" shows
  // avatars), members [{user_id, display_name, role, last_read_seq}], images {id: data URL}, failed (bool), now
  // (ISO time). A message that does not read gives {error}.
  Q_INVOKABLE QVariantMap fixture(const QVariantMap& message, const QVariantMap& context) const;
  Q_INVOKABLE double swipeSettle(double offset, double velocity, double leading, double trailing) const;
};

}  // namespace tarn::chat
