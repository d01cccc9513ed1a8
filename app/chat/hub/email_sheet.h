#pragma once
// The sheet that e-mails one message of a room (or its thread) through the user's Gmail, by
// the server: To, Cc, Subject and a note, a thread switch for a message in a thread, and Send,
// enabled while the Google link is known usable and the form is valid. The message's sheet
// offers it only when the server has Gmail and the message may leave the room (not deleted,
// not end-to-end encrypted: its text must not go out by mail).
// Threading: event loop only.

#include "app/chat/model/chat_message.h"
#include "app/chat/public/room_screen_part.h"
#include "app/chat/service/google_chat_service.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat::hub {

// One address: a local part without blanks, "@", angle brackets, commas, semicolons, quotes
// or parentheses; "@"; a domain of at least two dot-separated runs of ASCII letters, digits
// and hyphens.
bool isEmailAddress(const QString& address);
// To holds at least one address, To and Cc at most ten together, every one valid, and the
// trimmed subject is not empty.
bool emailFormValid(const QString& to, const QString& cc, const QString& subject);
// "usable" (linked, Gmail on, no reconnect needed), "unusable", or "undecided" (not read).
QString gmailLinkState(const std::optional<GoogleIntegrationStatus>& status);

class EmailSheetState : public RoomScreenPart {
  Q_OBJECT
  Q_PROPERTY(QString to READ to WRITE setTo NOTIFY changed)
  Q_PROPERTY(QString cc READ cc WRITE setCc NOTIFY changed)
  Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY changed)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
  Q_PROPERTY(bool inThread READ inThread NOTIFY changed)
  Q_PROPERTY(bool thread READ thread WRITE setThread NOTIFY changed)
  Q_PROPERTY(QString linkState READ linkState NOTIFY changed)
  Q_PROPERTY(QString connectHintKey READ connectHintKey NOTIFY changed)
  Q_PROPERTY(QString installId READ installId NOTIFY changed)
  Q_PROPERTY(bool stillNotConnected READ stillNotConnected NOTIFY changed)
  Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(bool canSend READ canSend NOTIFY changed)

 public:
  explicit EmailSheetState(QObject* parent = nullptr);
  QString to() const { return to_; }
  void setTo(const QString& v) { set(to_, v); }
  QString cc() const { return cc_; }
  void setCc(const QString& v) { set(cc_, v); }
  QString subject() const { return subject_; }
  void setSubject(const QString& v) { set(subject_, v); }
  QString note() const { return note_; }
  void setNote(const QString& v) { set(note_, v); }
  bool inThread() const;
  bool thread() const { return thread_; }
  void setThread(bool on);
  QString linkState() const { return gmailLinkState(status_); }
  QString connectHintKey() const;
  QString installId() const { return status_ ? status_->installId.value_or(QString()) : QString(); }
  // A check after Connect found the link still not usable.
  bool stillNotConnected() const { return stillNotConnected_; }
  // Reads the Google link again (after the user linked the account in the browser).
  Q_INVOKABLE void recheck();
  QString problemKey() const { return problemKey_; }
  bool sending() const { return sending_; }
  bool canSend() const {
    return linkState() == u"usable" && message_ && !sending_ && emailFormValid(to_, cc_, subject_);
  }

  // The message's actions with "email" added when it may be e-mailed from here.
  Q_INVOKABLE QStringList withEmail(const QStringList& actions, const QString& messageId) const;
  // A fresh form for this message (false when it may not be e-mailed).
  Q_INVOKABLE bool begin(const QString& messageId);
  Q_INVOKABLE void close();
  Q_INVOKABLE void send();

 signals:
  // The mail went to this many recipients; the sheet closes.
  void sent(int recipients);

 protected:
  void followScreen() override;

 private:
  void set(QString& field, const QString& v);
  QCoro::Task<void> readStatus(int session, bool checking = false);
  QCoro::Task<void> post(int session, ChatMessage message, MessageEmail email);

  std::optional<ChatMessage> message_;
  std::optional<GoogleIntegrationStatus> status_;
  QString to_, cc_, subject_, note_, problemKey_;
  bool thread_ = false;
  bool sending_ = false;
  bool stillNotConnected_ = false;
  int session_ = 0;  // one per opening; 0 while closed
  int sessions_ = 0;
};

}  // namespace tarn::chat::hub
