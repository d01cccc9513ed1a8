#pragma once
// RoomRepliesState: reply suggestions of the device's own language model in a chat room. Offered
// while the room has loaded messages and the device may suggest replies in the app's language
// (the text never leaves the computer, so an encrypted room may use it). The last 20 messages
// with words or a file go to the model; the replies come back for the room's sheet, and the one
// the user picks goes into the composer. A model failure is a toast of its text key.
// Threading: event loop only; an answer that lands after the screen went changes nothing.

#include "app/chat/public/room_screen_part.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

namespace tarn::ai {

class RoomRepliesState : public chat::RoomScreenPart {
  Q_OBJECT
  Q_PROPERTY(bool offered READ offered NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QStringList replies READ replies NOTIFY changed)
  // How the user's own lines are labelled for the model ("You").
  Q_PROPERTY(QString youText MEMBER youText_ NOTIFY changed)

 public:
  explicit RoomRepliesState(QObject* parent = nullptr);
  bool offered() const;
  bool busy() const { return busy_; }
  QStringList replies() const { return replies_; }

  // The attach sheet's entry ([{key: "ai-replies", label}]) while offered.
  Q_INVOKABLE QVariantList attachItems() const;
  Q_INVOKABLE void suggest();
  // The reply the user picked, for the composer ("" for none or a stale index).
  Q_INVOKABLE QString choose(int index) const;

 signals:
  void repliesReady();
  void toast(const QString& key);

 protected:
  void followScreen() override;

 private:
  QCoro::Task<void> run();

  bool following_ = false;
  bool mayRun_ = false;  // the device can suggest replies in the app's language
  bool busy_ = false;
  QStringList replies_;
  QString youText_;
};

}  // namespace tarn::ai
