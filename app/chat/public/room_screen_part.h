#pragma once
// RoomScreenPart: the base of a state object that works on one open room, the ChatRoomScreen
// set as its `screen` from QML (a sheet, a banner, a panel). It keeps the screen while the
// screen lives and tells the part when it is set, and, for a part that follows the screen, after
// each change of the screen. Work still running when the part goes changes nothing: await with
// `lifetime_.guard()`.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::chat {

class ChatRoomScreen;
struct ChatMessage;
class ChatRoomState;

class RoomScreenPart : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY screenChanged)

 public:
  ~RoomScreenPart() override;

  QObject* screen() const;
  void setScreen(QObject* screen);

 signals:
  void screenChanged();
  void changed();

 protected:
  enum class Follow { whenSet, everyChange };
  explicit RoomScreenPart(Follow follow, QObject* parent = nullptr);

  // The screen's room; none without a screen or before its room is known.
  std::shared_ptr<ChatRoomState> screenRoom() const;
  // What a part reads of the screen and asks of it (false, "" and nothing without a screen).
  bool screenLoaded() const;
  bool screenEncrypted() const;
  QString screenRoomId() const;
  bool screenMayPost() const;
  // The room's loaded messages, oldest first, with who wrote them: the signed-in user's id and
  // the members' display names by id.
  QList<ChatMessage> screenMessages() const;
  QString screenMyUserId() const;
  QHash<QString, QString> screenMemberNames() const;
  // The user's read mark when the room was opened (what was unread then lies above it).
  std::optional<qint64> screenReadSeqAtOpen() const;
  void replyOnScreen(const QString& messageId);
  // The message the screen's composer answers ("" for none), and that answer dropped.
  QString screenReplyId() const;
  void cancelReplyOnScreen();
  // After the screen was set (and with everyChange after each change of it). By default the
  // part says it changed.
  virtual void followScreen();
  // Runs the step once the part is in place in its scope (its container is found through its
  // parents), not while QML is still setting it up.
  void whenPlaced(std::function<void()> step);

  QPointer<ChatRoomScreen> screen_;
  platform::Lifetime lifetime_;

 private:
  Follow follow_;
  QMetaObject::Connection screenLink_;
};

// What a part tells the room beyond its own sheet: the server turned its assists off for the
// run (the assists' part sets it), and the room menu then offers no summary.
extern const platform::StateProvider<bool> roomAssistsOffProvider;

}  // namespace tarn::chat
