/*
 * Lets a part of a room's view read and steer the chat room screen it is attached to. setScreen
 * attaches or detaches the screen, and the accessors then read through it at call time, keeping no
 * copies. With no screen they answer null, false, empty or nullopt, and the reply actions do
 * nothing. Changes reach listeners through followScreen, which emits changed.
 */
#include "app/chat/public/room_screen_part.h"

#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"

namespace tarn::chat {

const platform::StateProvider<bool> roomAssistsOffProvider(QStringLiteral("chatAiOffProvider"),
                                                           [](platform::Ref&) { return false; });

RoomScreenPart::RoomScreenPart(Follow follow, QObject* parent) : ViewModel(parent), follow_(follow) {}

RoomScreenPart::~RoomScreenPart() {
  lifetime_.end();
  releaseSubscriptions();
}

QObject* RoomScreenPart::screen() const { return screen_.data(); }

void RoomScreenPart::setScreen(QObject* screen) {
  // An object of another type casts to null, so passing one detaches the current screen.
  auto* s = qobject_cast<ChatRoomScreen*>(screen);
  if (s == screen_) return;
  disconnect(screenLink_);
  screen_ = s;
  // Under any other Follow value, followScreen runs here only when the screen is swapped, not on
  // the screen's later changes.
  if (s && follow_ == Follow::everyChange)
    screenLink_ = connect(s, &ChatRoomScreen::changed, this, &RoomScreenPart::followScreen);
  emit screenChanged();
  followScreen();
}

std::shared_ptr<ChatRoomState> RoomScreenPart::screenRoom() const { return screen_ ? screen_->room() : nullptr; }

bool RoomScreenPart::screenLoaded() const { return screen_ && screen_->timeline()->loaded(); }

bool RoomScreenPart::screenEncrypted() const { return screen_ && screen_->standing()->encrypted(); }

QString RoomScreenPart::screenRoomId() const { return screen_ ? screen_->roomId() : QString(); }

bool RoomScreenPart::screenMayPost() const { return screen_ && screen_->standing()->mayPost(); }

QList<ChatMessage> RoomScreenPart::screenMessages() const {
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  return room ? room->messages() : QList<ChatMessage>();
}

QString RoomScreenPart::screenMyUserId() const { return screen_ ? screen_->myUserId() : QString(); }

QHash<QString, QString> RoomScreenPart::screenMemberNames() const {
  // Stays empty until the room has its detail, so callers need a fallback for a missing name.
  QHash<QString, QString> names;
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (room && room->detail())
    for (const ChatMember& m : room->detail()->members) names.insert(m.userId, m.displayName);
  return names;
}

std::optional<qint64> RoomScreenPart::screenReadSeqAtOpen() const {
  return screen_ ? screen_->timeline()->readSeqAtOpen() : std::nullopt;
}

QString RoomScreenPart::screenReplyId() const { return screen_ ? screen_->composer()->replyId() : QString(); }

void RoomScreenPart::cancelReplyOnScreen() {
  if (screen_) screen_->composer()->cancelReply();
}

void RoomScreenPart::replyOnScreen(const QString& messageId) {
  if (screen_) screen_->composer()->reply(messageId);
}

void RoomScreenPart::followScreen() { emit changed(); }

void RoomScreenPart::whenPlaced(std::function<void()> step) {
  // Queued, so the step runs from the event loop after the current call returns, and is dropped if
  // this object is destroyed first.
  QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

}  // namespace tarn::chat
