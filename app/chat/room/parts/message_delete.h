#pragma once
// Removing one message from its action sheet: hidden for this user alone, or deleted for
// everyone, each after its question. While the room is under a legal hold (the room's own flag
// or its retention's, read when asked) deleting shows the hold dialog instead and sends nothing.
// The selection bar's delete asks the hold the same way before its own question (`pickedAsked`).
// A question waits for its dialog; a screen or part that goes meanwhile counts as "no".
// Threading: event loop only.

#include "app/chat/public/room_screen_part.h"
#include "app/chat/service/message_actions.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

namespace tarn::chat {

class MessageDeleteState : public RoomScreenPart {
  Q_OBJECT
  // The open question: {kind ("hide", "delete"), titleKey, bodyKey, confirmKey}; empty for none.
  Q_PROPERTY(QVariantMap question READ question NOTIFY changed)
  Q_PROPERTY(bool holdShown READ holdShown NOTIFY changed)

 public:
  explicit MessageDeleteState(QObject* parent = nullptr);
  ~MessageDeleteState() override;

  QVariantMap question() const { return question_; }
  bool holdShown() const { return holdShown_; }

  Q_INVOKABLE void hide(const QString& messageId);
  Q_INVOKABLE void remove(const QString& messageId);
  // The screen's picked messages: the hold dialog, or `pickedAsked` for the bar's question.
  Q_INVOKABLE void removePicked();
  // The question's dialog closed: by its confirm button (true) or in any other way.
  Q_INVOKABLE void answer(bool yes);
  Q_INVOKABLE void closeHold();

 signals:
  void answered(bool yes);
  void toast(const QString& key);
  void pickedAsked();

 private:
  QCoro::Task<bool> ask(ConfirmRequest request, QString kind);
  ConfirmAsk asker();
  QCoro::Task<void> runHide(ChatMessage message);
  QCoro::Task<void> runDelete(ChatMessage message);
  QCoro::Task<void> runRemovePicked();
  QCoro::Task<bool> holdNow(std::shared_ptr<ChatRoomState> room);
  void report(const ActionNotice& notice);
  std::optional<ChatMessage> loaded(const QString& messageId) const;

  QVariantMap question_;
  bool holdShown_ = false;
  bool busy_ = false;
};

}  // namespace tarn::chat
