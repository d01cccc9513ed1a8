#pragma once
// RoomUploads: what the room sends from files and the microphone (room.uploads in QML): local
// files picked or dropped, voice messages recorded and sent, finished video notes, and the files
// that failed, which stay in the room as failed messages of their own until retried or removed.
// Uploads are not encrypted, so an encrypted room takes none; a refusal is the screen's notice or
// send line.
// Threading: event loop only; work still running when the screen ends changes nothing.

#include "app/chat/model/chat_message.h"
#include "app/chat/public/voice_recorder.h"
#include "app/chat/room/video_note.h"
#include "app/platform/async/alive.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::chat {

class ChatRoomScreen;

class RoomUploads : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
  Q_PROPERTY(bool recordingVoice READ recordingVoice NOTIFY voiceChanged)
  Q_PROPERTY(QString voiceElapsed READ voiceElapsed NOTIFY voiceChanged)
  Q_PROPERTY(QVariantList voiceLevels READ voiceLevels NOTIFY voiceChanged)

 public:
  explicit RoomUploads(ChatRoomScreen& screen);
  ~RoomUploads() override;

  bool uploading() const { return uploads_ > 0; }
  bool recordingVoice() const;
  QString voiceElapsed() const;
  // The last 40 levels as bars 0..255.
  QVariantList voiceLevels() const;
  VoiceRecorder& recorder() { return *recorder_; }

  // Local files picked or dropped: pictures are prepared (upright, bounded JPEG) and sent as
  // images, anything else as files, one after another, each with a client id of its own drawn
  // before the batch. A file that fails stays in the room as a failed message of its own
  // ("local:<client id>") that retry sends again with the same id; files above 16 MiB are not
  // read.
  // The caption goes with the first file; `keepSource` sends pictures as they are.
  Q_INVOKABLE void attachFiles(const QList<QUrl>& urls, const QString& caption = {}, bool keepSource = false);
  // A voice message: recording from the microphone, then sent (or dropped).
  Q_INVOKABLE void startVoice();
  Q_INVOKABLE void sendVoice();
  Q_INVOKABLE void cancelVoice();
  // A finished video note goes to the room (with its poster, kept in the cache for its bubble).
  void sendVideoNote(const VideoNote& note);

  // The screen's own steps: the failed files as the room's messages, and a failed file's row
  // sent again or removed (false: the id is no failed file of this screen).
  QList<ChatMessage> failedMessages() const;
  bool retry(const QString& id);
  bool remove(const QString& id);

 signals:
  void changed();
  void voiceChanged();

 private:
  struct PendingUpload {
    QString clientId;
    QString fileName;
    QByteArray bytes;
    bool image = false;
    QString caption;
    bool keepSource = false;
    QDateTime createdAt;
  };
  QCoro::Task<void> runUploads(QList<QUrl> urls, QString caption, bool keepSource);
  QCoro::Task<void> runUpload(PendingUpload upload);
  QCoro::Task<void> runVoiceUpload(VoiceClip clip);
  QCoro::Task<void> runVideoNoteUpload(VideoNote note);
  // One more upload running, or one fewer.
  void count(int step);

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  std::unique_ptr<VoiceRecorder> recorder_;
  QTimer voiceTick_;
  int uploads_ = 0;
  QList<PendingUpload> failed_;
};

}  // namespace tarn::chat
