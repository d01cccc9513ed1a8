#pragma once
// A video note in its bubble: a round poster with its length; a tap fetches the note (through
// the media cache, "chat-file-" + id), writes it into the view's private temporary folder
// (0700, a random name) as "velk-note-<id>.mp4" and plays it with a progress ring; a tap while
// it plays pauses, another goes on; at the end the player goes and the poster is back. A second
// play reuses the file while the view lives. A failed fetch or player start shows the retry
// glyph; the next tap tries again. The folder goes with the view.
// Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

class QTemporaryDir;

namespace tarn::chat::media {

class ChatVideoPlayer;

// The file name a note is played from: "velk-note-" + the id (characters other than letters,
// digits, "-" and "_" as "_") + ".mp4".
QString videoNoteFileName(const QString& attachmentId);
// The ring: the played part with a player, else 0.
double videoNoteProgress(qint64 positionMs, qint64 durationMs);

class VideoNotePlayerState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString attachmentId READ attachmentId WRITE setAttachmentId NOTIFY changed)
  // A player exists (the circle grows and shows the video).
  Q_PROPERTY(bool active READ active NOTIFY changed)
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  // The time left while a player exists.
  Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
  Q_PROPERTY(QObject* frames READ frames NOTIFY changed)

 public:
  explicit VideoNotePlayerState(QObject* parent = nullptr);
  ~VideoNotePlayerState() override;

  QString attachmentId() const { return attachmentId_; }
  void setAttachmentId(const QString& id);
  bool active() const { return player_ != nullptr; }
  bool playing() const;
  bool downloading() const { return downloading_; }
  bool failed() const { return failed_; }
  double progress() const;
  QString remainingText() const;
  QObject* frames() const;
  // How many times the note was fetched (a replay from the kept file does not fetch).
  int fetches() const { return fetches_; }

  Q_INVOKABLE void tap();

 signals:
  void changed();

 private:
  QCoro::Task<void> fetchAndPlay();
  void startFrom(const QString& path);
  void onPlayer();
  void dropPlayer();

  QString attachmentId_;
  std::unique_ptr<ChatVideoPlayer> player_;
  std::unique_ptr<QTemporaryDir> dir_;
  QString file_;
  bool downloading_ = false;
  bool failed_ = false;
  int fetches_ = 0;
};

}  // namespace tarn::chat::media
