#pragma once
// RoomAiState: the room screen's AI assists. A draft reply (for the room, or answering a
// message) fills the composer when the user takes it; a summary of the room and a message's
// translation are read in the result sheet. Offered only while the assists are on and the room
// is known not to be encrypted. A refusal is a toast; "VELK-CHAT-AI-OFF" also turns them off.
// The summary of unread messages and a translation are made on this computer instead where the
// device can make them and the server's AI is off (or, for the summary, not preferred); that
// answer comes in `deviceResult` for the on-device result dialog.
// Threading: event loop only; an answer that lands after the screen is gone changes nothing.

#include "app/ai/ondevice/in_call_assistant.h"  // OnDeviceAiAvailability
#include "app/chat/public/room_screen_part.h"
#include "app/platform/async/subscription.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::ai {

struct AiText;

class RoomAiState : public chat::RoomScreenPart {
  Q_OBJECT
  Q_PROPERTY(bool offered READ offered NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // The result sheet: its title key, the text, the action's label key ("" without one).
  Q_PROPERTY(QString titleKey READ titleKey NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString actionKey READ actionKey NOTIFY changed)
  // The device may summarise the unread messages (the room menu offers the summary then too).
  Q_PROPERTY(bool deviceSummarises READ deviceSummarises NOTIFY changed)
  // How the user's own lines are labelled for the device's model ("You").
  Q_PROPERTY(QString youText MEMBER youText_ NOTIFY changed)

 public:
  explicit RoomAiState(QObject* parent = nullptr);
  bool offered() const;
  bool busy() const { return busy_; }
  QString titleKey() const { return titleKey_; }
  QString text() const { return text_; }
  QString actionKey() const { return actionKey_; }
  bool deviceSummarises() const { return device_.canSummarize(); }

  // A draft reply; answering `messageId` when one is given.
  Q_INVOKABLE void draft(const QString& messageId = {});
  Q_INVOKABLE void summarize();
  // A summary of the thread under `rootId`.
  Q_INVOKABLE void summarizeThread(const QString& rootId);
  Q_INVOKABLE void translate(const QString& messageId);
  // The draft is taken: its text for the composer; the message it answers becomes the reply
  // target while the user may post.
  Q_INVOKABLE QString useResult();
  // The attach sheet's AI entries ([{key, label}]) and a message's actions with the AI ones
  // added: a translation and a draft reply for a plain message whose text may leave (one that
  // is not encrypted: the room offers "forward" and "copy" for it).
  Q_INVOKABLE QVariantList attachItems() const;
  Q_INVOKABLE QStringList messageActions(const QStringList& actions) const;

 signals:
  void resultReady();
  void deviceResult(const QString& text, const QString& titleKey);
  void toast(const QString& key);

 protected:
  void followScreen() override;

 private:
  enum class Kind { draft, summary, threadSummary, translation };
  QCoro::Task<void> run(Kind kind, QString messageId);
  QCoro::Task<void> runHere(Kind kind, QString messageId);
  // The unread lines (or the last 30) as the device's model reads them.
  QString unreadTranscript() const;
  QString bodyOf(const QString& messageId) const;
  // True when the assist cannot run now (off, not offered, or one running).
  bool refusedHere();

  platform::Subscription offWatch_;
  bool following_ = false;
  bool off_ = false;
  bool busy_ = false;
  OnDeviceAiAvailability device_;
  QString youText_;
  QString titleKey_;
  QString text_;
  QString actionKey_;
  QString answers_;  // the message a draft was made for
};

}  // namespace tarn::ai
