#pragma once
// RoomComposerState: the room screen's composer (room.composer in QML): the message answered or
// edited, the urgent mark, the kept draft, and the sends that go from it (now, urgent, later, a
// poll), with the mentions the screen's RoomMentions holds.
// What it sends goes to the screen's room; its toasts go out through the screen's.
// Threading: event loop only; work still running when the screen ends changes nothing.

#include "app/chat/model/chat_message.h"
#include "app/platform/async/alive.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

class ChatRoomScreen;
class ClientIdSource;
class MessageActions;

class RoomComposerState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString replyId READ replyId NOTIFY changed)
  Q_PROPERTY(QString replyName READ replyName NOTIFY changed)
  Q_PROPERTY(QString replyText READ replyText NOTIFY changed)
  Q_PROPERTY(QString editId READ editId NOTIFY changed)
  Q_PROPERTY(bool urgentNext READ urgentNext NOTIFY changed)

 public:
  explicit RoomComposerState(ChatRoomScreen& screen);
  ~RoomComposerState() override;

  QString replyId() const { return replyId_; }
  QString replyName() const;
  QString replyText() const;
  QString editId() const { return editId_; }
  bool urgentNext() const { return urgentNext_; }

  // The composer's send (a save while editing); false when nothing was sent.
  Q_INVOKABLE bool send(const QString& text);
  // Whether the composer's text may go as one message.
  Q_INVOKABLE bool sendable(const QString& text) const;
  // KiB a long text already takes of the 64 a message may carry; 0 while it is not near that.
  Q_INVOKABLE int sizeNearLimit(const QString& text) const;
  // Marks the next message urgent, or takes the mark back.
  Q_INVOKABLE void toggleUrgent();
  Q_INVOKABLE void reply(const QString& id);
  Q_INVOKABLE void cancelReply();
  // Starts editing an own message: its text for the composer ("" when it cannot be edited).
  Q_INVOKABLE QString beginEdit(const QString& id);
  Q_INVOKABLE void cancelEdit();
  // The composer's text changed: tells the room this user is typing (at most every 3 s).
  Q_INVOKABLE void edited(const QString& text);
  // The attach sheet's entries beyond photos and files, as {key, label}: "poll" in a group,
  // "later" while the composer's text could be sent and the room is known not to be encrypted
  // (the server would post the scheduled text as typed).
  Q_INVOKABLE QVariantList attachExtras(const QString& composerText) const;
  // The send-later sheet's presets from now: [{key, rowKey, subtitle, at (ms since epoch)}].
  Q_INVOKABLE QVariantList laterPresets() const;
  // Whether a time in ms is still ahead.
  Q_INVOKABLE bool isAhead(double at) const;
  // Schedules the composer's text (with the reply target and the mentions picked) at `at`;
  // on success the composer is emptied (cleared) and a toast tells the time.
  Q_INVOKABLE void sendLater(const QString& text, double at);
  // A poll from the form: "" when it went out, else the form's problem (a text key).
  Q_INVOKABLE QString createPoll(const QString& question, const QStringList& options, bool multiple, bool anonymous,
                                 double closesAt);
  // The composer's text with `insert` at the selection (a negative start: at the end):
  // {text, caret}.
  Q_INVOKABLE QVariantMap insertText(const QString& text, int start, int end, const QString& insert) const;
  // The composer's text changed: kept as the room's draft, with the reply target and the
  // mentions picked (not while a sent message is edited; blank text removes it).
  Q_INVOKABLE void saveDraft(const QString& text);
  // The room's draft as kept now (the composer shows it again after an edit).
  Q_INVOKABLE QString draftText() const;

  // A sent message's answer that another member is out of office, as a toast.
  void tellOutOfOffice(const ChatMessage& sent);

  // The screen's own steps: a new room (nothing typed yet), its kept draft once the room
  // opened, a thread opened (no target), the end.
  void begin();
  void restore(const QString& roomId);
  void dropTargets();
  void end();
  void redraw() { emit changed(); }

 signals:
  void changed();
  // The composer's text went out another way (scheduled): the composer empties.
  void cleared();
  // The room's kept draft, for a composer that is still empty.
  void draftRestored(const QString& text);

 private:
  QCoro::Task<void> runSendUrgent(QString text, std::optional<QString> parentId, QList<QString> mentionIds);
  QCoro::Task<void> runSendLater(QString text, QDateTime at, std::optional<QString> parentId, QList<QString> mentions);
  QCoro::Task<void> runCreatePoll(QString question, QStringList options, bool multiple, bool anonymous,
                                  std::optional<QDateTime> closesAt);
  QCoro::Task<void> restoreDraft(QString roomId);
  void saveDraftContext(const QString& text);
  // The message answered: loaded, else the one a restored draft named.
  std::optional<ChatMessage> replyTarget() const;
  void toast(const QString& key, const QVariantMap& args = {});

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  QString replyId_;
  QString editId_;
  bool urgentNext_ = false;
  std::unique_ptr<ClientIdSource> urgentIds_;
  // The reply target a restored draft named, while its message is not loaded.
  std::optional<ChatMessage> draftReply_;
  QString text_;
  qint64 lastTypingPing_ = 0;
  // Polls keep one client id per question until one is created.
  std::shared_ptr<MessageActions> pollActions_;
};

}  // namespace tarn::chat
