#pragma once
// The voice notes of an SMS thread (its screen's `voice`): recorded from the microphone with the
// chat's VoiceRecorder (its elapsed time while it records), or a finished clip, sent as MMS audio.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <memory>

class QTimer;

namespace tarn::chat {
class VoiceRecorder;
}

namespace tarn::inbox {

class SmsConversationScreenState;

class SmsVoiceState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a part of SmsConversationScreenState")
  Q_PROPERTY(bool recording READ recording NOTIFY changed)
  Q_PROPERTY(QString elapsed READ elapsed NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)

 public:
  explicit SmsVoiceState(SmsConversationScreenState& screen);
  ~SmsVoiceState() override;

  // A voice note from the microphone: recorded, then sent as MMS audio (or dropped).
  Q_INVOKABLE void start();
  Q_INVOKABLE void finish();
  Q_INVOKABLE void cancel();
  // A finished voice clip (its file), sent as MMS audio.
  Q_INVOKABLE void sendNote(const QUrl& clip);

  void sendBytes(const QByteArray& bytes);
  // The recording ends with the screen.
  void stop();
  bool recording() const;
  QString elapsed() const;
  QString errorKey() const { return error_; }
  // The microphone's GStreamer source (tests give another).
  void setSource(const QString& source) { source_ = source; }

 signals:
  void changed();

 private:
  QCoro::Task<void> runSend(QByteArray bytes);

  SmsConversationScreenState& screen_;
  std::unique_ptr<chat::VoiceRecorder> recorder_;
  QTimer* tick_ = nullptr;
  QString source_ = QStringLiteral("pulsesrc");
  QString error_;
};

}  // namespace tarn::inbox
