#pragma once
// The media of one MMS inside its bubble (qml/MmsPartsView.qml): the parts in the server's
// order, each an inline image (up to 5 MiB of PNG, JPEG, GIF or WebP), a video tile, an audio
// tile or a file row. Every part's bytes are downloaded at most once while the view lives
// (images at once, the others on the first press). Videos play through GStreamer from a file with
// a random name in the view's private 0700 folder, audio through the chat's VoicePlayer; files
// open in the system's program, but one that can run is only kept in the downloads folder.
// Media failures never reach the thread: a failed list shows
// nothing, a failed image an empty preview, a failed video or audio load marks its tile (a new
// press tries again), a failed file download is ignored. Everything goes with end().
// Threading: event loop only.

#include "app/inbox/sms/sms_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QTemporaryDir;

namespace tarn::chat {
class VoicePlayer;
}
namespace tarn::chat::media {
class ChatVideoPlayer;
}

namespace tarn::inbox {

class SmsRepository;

inline constexpr qint64 kMmsInlineImageMax = 5242880;

// "mms-" + position + 1 + "." + the extension of the content type's subtype.
QString mmsFileName(const SmsMediaPart& part);
// "image", "video", "audio" or "file": how the part is shown.
QString mmsPartKind(const SmsMediaPart& part);
// Whole minutes, ":", seconds as two digits (rounded to whole seconds): 65 s reads "1:05".
QString formatClockDuration(qint64 ms);

struct MmsPartRow {
  QString id;
  QString kind;
  QString contentType;
  QString sizeText;
  QString imageSource;  // a data URL once an image's bytes arrived
  bool loading = false;
  bool failed = false;
  bool playing = false;
  bool ready = false;   // a video's player exists, an audio part was loaded once
  QString clock;        // an audio tile's label
  double progress = 0;  // a video's position as a share of its length
  bool operator==(const MmsPartRow&) const = default;
};

class MmsPartsState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(QAbstractItemModel* parts READ partsModel CONSTANT)

 public:
  explicit MmsPartsState(QObject* parent = nullptr);
  ~MmsPartsState() override;

  Q_INVOKABLE void start(const QString& messageId);
  Q_INVOKABLE void end();
  // Video: the first press loads and plays; later presses pause and play.
  Q_INVOKABLE void toggleVideo(const QString& partId);
  Q_INVOKABLE void seekVideo(const QString& partId, double fraction);
  // The frames of a loaded video (for a VideoRenderer), none before.
  Q_INVOKABLE QObject* videoFrames(const QString& partId) const;
  // Audio: the first press loads and plays; later presses pause and resume.
  Q_INVOKABLE void toggleAudio(const QString& partId);
  // Downloads the part and opens it (a random name in the private folder, the part's extension).
  Q_INVOKABLE void openFile(const QString& partId);
  // Hands a file of fileReady to the desktop's opener.
  Q_INVOKABLE void openReady(const QUrl& file) const;

  int count() const { return int(parts_.size()); }
  QAbstractItemModel* partsModel() const;
  const QList<SmsMediaPart>& partList() const { return parts_; }
  // The files written for videos and opened files (tests check that they go).
  QString folder() const;
  void setRepository(std::shared_ptr<SmsRepository> repo) { repo_ = std::move(repo); }

 signals:
  void changed();
  // A file is ready to be opened by the system.
  void fileReady(const QUrl& file);
  // A file that can run was kept instead (a toast's key and arguments say what and where).
  void fileKept(const QString& key, const QVariantMap& args);

 private:
  struct PartState {
    bool loading = false;
    bool failed = false;
    std::optional<qint64> durationMs;  // audio: set by the first successful load
    qint64 positionMs = 0;
    QString imageSource;
  };
  QCoro::Task<QByteArray> bytesOf(QString partId);
  // The part's bytes, kept and handed to `use` while the view is shown; whether that ran
  // through (a failure is noted once as `outcome`).
  QCoro::Task<bool> useBytes(QString partId, std::function<void(const QByteArray&)> use, const char* outcome);
  QCoro::Task<void> runList();
  QCoro::Task<void> runImage(QString partId);
  QCoro::Task<void> runVideo(QString partId);
  QCoro::Task<void> runAudio(QString partId);
  QCoro::Task<void> runFile(QString partId);
  std::optional<QString> writePrivate(const QByteArray& bytes, const QString& extension);
  const SmsMediaPart* part(const QString& id) const;
  void onAudioTick();
  void refreshRows();

  platform::Lifetime shown_;
  bool started_ = false;
  QString messageId_;
  std::shared_ptr<SmsRepository> repo_;
  QList<SmsMediaPart> parts_;
  QHash<QString, PartState> states_;
  QHash<QString, QByteArray> bytes_;  // each part downloaded at most once
  QHash<QString, std::shared_ptr<chat::media::ChatVideoPlayer>> videos_;
  std::unique_ptr<chat::VoicePlayer> audio_;
  QString audioId_;  // the part the audio player holds
  QTimer audioTick_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<platform::KeyedListModel<MmsPartRow, QString>> rows_;
};

}  // namespace tarn::inbox
