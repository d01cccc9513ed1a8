#pragma once
// The composer of an SMS thread (its screen's `composer`): the segment line of the text, one
// attachment up to 5 MiB uploaded once per message with the line's link notice, and sends whose
// Idempotency-Key stays while the same text (and file) is pressed again.
// Threading: event loop only.

#include "app/inbox/sms/sms_repository.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::inbox {

class SmsConversationScreenState;

inline constexpr qint64 kSmsAttachmentMax = 5242880;

class SmsComposerState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a part of SmsConversationScreenState")
  Q_PROPERTY(QString attachmentName READ attachmentName NOTIFY changed)
  Q_PROPERTY(int linkDays READ linkDays NOTIFY changed)
  Q_PROPERTY(bool fileTooLarge READ fileTooLarge NOTIFY changed)

 public:
  explicit SmsComposerState(SmsConversationScreenState& screen);

  // {canSend, parts: [{key, count, max}]} for the composer's text.
  Q_INVOKABLE QVariantMap composerInfo(const QString& text) const;
  Q_INVOKABLE void send(const QString& text);
  Q_INVOKABLE void attachUrl(const QUrl& file);
  Q_INVOKABLE void removeAttachment();

  // The attach step after the picker.
  void attach(const QString& name, const QByteArray& bytes);
  QString attachmentName() const { return attachment_ ? attachment_->name : QString(); }
  int linkDays() const { return linkDays_.value_or(-1); }
  bool fileTooLarge() const { return fileTooLarge_; }

 signals:
  void changed();
  void composerCleared();

 private:
  struct Attachment {
    QString name;
    QByteArray bytes;
    std::optional<QString> uploadedUrl;  // kept until the send succeeds or the file goes
  };
  QCoro::Task<void> runSend(QString body);
  QCoro::Task<void> runSendMode(QString from, quint64 pick);

  SmsConversationScreenState& screen_;
  std::optional<Attachment> attachment_;
  std::optional<int> linkDays_;
  bool fileTooLarge_ = false;
  quint64 picks_ = 0;
  SmsSendKeySource keys_;
};

}  // namespace tarn::inbox
