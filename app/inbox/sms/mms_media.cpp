/*
 * Loads the parts of one message and turns their state into list rows for QML. start runs runList,
 * which fills parts_ and fetches the images; presses on the other tiles start runVideo, runAudio
 * or runFile. All of them load through useBytes, which keeps the bytes and hands them to a
 * callback. States, players and bytes are keyed by part id, and refreshRows derives the rows from
 * them, so a change shows only after a call to it.
 */
#include "app/inbox/sms/mms_media.h"

#include "app/chat/public/video_player.h"
#include "app/chat/public/voice_recorder.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/inbox/team/inbox_files_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/media/video_frame_source.h"
#include "app/platform/portal/file_opener.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtQml/QQmlEngine>

#include <cmath>

namespace tarn::inbox {

namespace {

std::vector<platform::ListRole<MmsPartRow>> partRoles() {
  using platform::listRole;
  return {listRole("partId", &MmsPartRow::id),
          listRole("kind", &MmsPartRow::kind),
          listRole("contentType", &MmsPartRow::contentType),
          listRole("sizeText", &MmsPartRow::sizeText),
          listRole("imageSource", &MmsPartRow::imageSource),
          listRole("loading", &MmsPartRow::loading),
          listRole("failed", &MmsPartRow::failed),
          listRole("playing", &MmsPartRow::playing),
          listRole("ready", &MmsPartRow::ready),
          listRole("clock", &MmsPartRow::clock),
          listRole("progress", &MmsPartRow::progress)};
}

// Takes the text after the last slash, or the whole string if there is none, in lower case. After
// the named cases only one to five letters or digits pass, so "application/pdf" gives "pdf", while
// "audio/ogg; codecs=opus" gives "bin". Whatever the type holds, the result has no slash or dot
// and can go into a file name.
QString extensionOf(const QString& contentType) {
  const QString sub = contentType.mid(contentType.lastIndexOf(u'/') + 1).toLower();
  if (sub == u"jpeg") return QStringLiteral("jpg");
  if (sub == u"mpeg") return QStringLiteral("mp3");
  if (sub == u"basic" || sub == u"x-wav") return QStringLiteral("wav");
  static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,5}$"));
  return plain.match(sub).hasMatch() ? sub : QStringLiteral("bin");
}

// The audio player's id of a part.
QString playerId(const QString& partId) { return QStringLiteral("velk-sms-media-") + partId; }

QString sizeText(qint64 bytes) { return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat); }

}  // namespace

QString mmsFileName(const SmsMediaPart& part) {
  return QStringLiteral("mms-") + QString::number(part.position + 1) + u'.' + extensionOf(part.contentType);
}

QString mmsPartKind(const SmsMediaPart& part) {
  static const QStringList inline_{QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                   QStringLiteral("image/gif"), QStringLiteral("image/webp")};
  const QString type = part.contentType.toLower();
  // The size limit is inclusive: a PNG of 5242880 bytes is shown inline, one byte more falls
  // through to "file", as does an image type outside the list.
  if (part.sizeBytes <= kMmsInlineImageMax && inline_.contains(type)) return QStringLiteral("image");
  if (type.startsWith(u"video/")) return QStringLiteral("video");
  if (type.startsWith(u"audio/")) return QStringLiteral("audio");
  return QStringLiteral("file");
}

QString formatClockDuration(qint64 ms) {
  // Negative input counts as 0, and rounding comes before the split into minutes, so 59600 ms
  // becomes 60 s and reads "1:00", never "0:60".
  const qint64 seconds = qint64(std::llround(double(std::max<qint64>(ms, 0)) / 1000.0));
  return QString::number(seconds / 60) + u':' + QStringLiteral("%1").arg(seconds % 60, 2, 10, QChar(u'0'));
}

MmsPartsState::MmsPartsState(QObject* parent)
    : ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<MmsPartRow, QString>>([](const MmsPartRow& r) { return r.id; },
                                                                            partRoles())) {
  audioTick_.setInterval(200);
  connect(&audioTick_, &QTimer::timeout, this, &MmsPartsState::onAudioTick);
}

MmsPartsState::~MmsPartsState() { end(); }

QAbstractItemModel* MmsPartsState::partsModel() const { return rows_.get(); }

QString MmsPartsState::folder() const { return dir_ ? dir_->path() : QString(); }

const SmsMediaPart* MmsPartsState::part(const QString& id) const {
  for (const SmsMediaPart& p : parts_)
    if (p.id == id) return &p;
  return nullptr;
}

void MmsPartsState::start(const QString& messageId) {
  // started_ is not cleared again, so one object serves one message, even after end.
  if (started_) return;
  started_ = true;
  messageId_ = messageId;
  if (!repo_) repo_ = container().read(smsRepositoryProvider);
  platform::detach(runList(), QStringLiteral("[sms] media list"));
}

// Runs its body once, though the destructor calls it again. The lifetime ends first, so a
// coroutine that resumes later finds its guard dead and leaves the members alone; the players are
// closed before the folder with their files is removed.
void MmsPartsState::end() {
  if (!started_ || !shown_.isAlive()) return;
  shown_.end();
  audioTick_.stop();
  for (const std::shared_ptr<chat::media::ChatVideoPlayer>& v : std::as_const(videos_)) v->close();
  videos_.clear();
  audio_.reset();
  dir_.reset();  // the written files go with their folder
  releaseSubscriptions();
}

// Builds the whole list anew from parts_, in their order. value() gives a part without an entry a
// default state and adds nothing to states_, so references into that hash stay valid across this
// call.
void MmsPartsState::refreshRows() {
  QList<MmsPartRow> rows;
  for (const SmsMediaPart& p : parts_) {
    const PartState s = states_.value(p.id);
    MmsPartRow r;
    r.id = p.id;
    r.kind = mmsPartKind(p);
    r.contentType = p.contentType;
    r.sizeText = sizeText(p.sizeBytes);
    r.imageSource = s.imageSource;
    r.loading = s.loading;
    r.failed = s.failed;
    if (r.kind == u"video") {
      if (const auto v = videos_.value(p.id)) {
        r.ready = true;
        r.playing = v->playing();
        // A length of zero would divide by zero, so it counts as no progress; 5000 of 20000 ms
        // gives 0.25.
        r.progress = v->durationMs() > 0 ? std::clamp(double(v->positionMs()) / double(v->durationMs()), 0.0, 1.0) : 0;
      }
    } else if (r.kind == u"audio") {
      r.ready = s.durationMs.has_value();
      r.playing = audio_ && audioId_ == p.id && audio_->playing() == playerId(p.id) && !audio_->paused();
      r.clock = s.durationMs ? formatClockDuration(s.positionMs) : r.sizeText;
    }
    rows.append(r);
  }
  rows_->setItems(rows);
}

QCoro::Task<void> MmsPartsState::runList() {
  const platform::AliveGuard alive = shown_.guard();
  QCoro::Task<bool> step = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<SmsRepository> repo = repo_;
        auto listing = repo->listMedia(messageId_);
        QList<SmsMediaPart> parts = co_await std::move(listing);
        if (!alive) co_return;
        parts_ = std::move(parts);
        refreshRows();
        emit changed();
        for (const SmsMediaPart& p : parts_)
          if (mmsPartKind(p) == u"image") platform::detach(runImage(p.id), QStringLiteral("[sms] media image"));
      },
      "inbox.sms", "no media listed; the message's text stays");
  co_await std::move(step);
}

// Asks contains instead of testing for empty bytes, so a part of zero bytes counts as held too.
// The result is not stored here: useBytes does that, once it knows the view is still shown.
QCoro::Task<QByteArray> MmsPartsState::bytesOf(QString partId) {
  if (bytes_.contains(partId)) co_return bytes_.value(partId);
  std::shared_ptr<SmsRepository> repo = repo_;
  auto fetching = repo->fetchMedia(partId);
  QByteArray bytes = co_await std::move(fetching);
  co_return bytes;
}

// The shared path of all loads. A failed fetch ends the step before `use` runs, so callers set
// their success flag inside the callback. A view that went is an early return and not a failure,
// so callers that go on afterwards check their own guard as well.
QCoro::Task<bool> MmsPartsState::useBytes(QString partId, std::function<void(const QByteArray&)> use,
                                          const char* outcome) {
  const platform::AliveGuard alive = shown_.guard();
  QCoro::Task<bool> step = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        auto fetching = bytesOf(partId);
        const QByteArray bytes = co_await std::move(fetching);
        if (!alive) co_return;  // nothing is kept or written for a view that went
        bytes_.insert(partId, bytes);
        use(bytes);
      },
      "inbox.sms", outcome);
  co_return co_await std::move(step);
}

QCoro::Task<void> MmsPartsState::runImage(QString partId) {
  QCoro::Task<bool> showing = useBytes(
      partId,
      [this, partId](const QByteArray& bytes) {
        const SmsMediaPart* p = part(partId);
        if (!p) return;
        states_[partId].imageSource =
            QString::fromLatin1("data:" + p->contentType.toLower().toLatin1() + ";base64," + bytes.toBase64());
        refreshRows();
      },
      "the preview stays empty");
  co_await std::move(showing);
}

std::optional<QString> MmsPartsState::writePrivate(const QByteArray& bytes, const QString& extension) {
  // A random name in the view's own 0700 folder: never built from a server id or name.
  if (!dir_) dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velk-mms-XXXXXX"));
  if (!dir_->isValid()) return std::nullopt;
  QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString path = dir_->filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + u'.' + extension);
  QFile out(path);
  // NewOnly refuses a name that exists, so nothing is overwritten; the flush brings out write
  // errors still held in the buffer and lets a reader of the path see all bytes.
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() || !out.flush())
    return std::nullopt;
  return path;
}

// With a player present a press just switches between pause and play. Without one it loads, and
// loading is set before the task starts, so a second press meanwhile returns at the first check.
void MmsPartsState::toggleVideo(const QString& partId) {
  if (!shown_.isAlive() || !part(partId) || states_.value(partId).loading) return;
  if (const auto v = videos_.value(partId)) {
    if (v->playing())
      v->pause();
    else
      v->play();
    refreshRows();
    return;
  }
  states_[partId].loading = true;
  refreshRows();
  platform::detach(runVideo(partId), QStringLiteral("[sms] media video"));
}

// `ok` becomes true only after the player has opened the file, so a failed download, an unwritten
// file and a refused file all end as `failed`. The callback may refer to locals here because this
// coroutine waits for the step to end.
QCoro::Task<void> MmsPartsState::runVideo(QString partId) {
  const platform::AliveGuard alive = shown_.guard();
  bool ok = false;
  QCoro::Task<bool> step = useBytes(
      partId,
      [&](const QByteArray& bytes) {
        const SmsMediaPart* p = part(partId);
        const std::optional<QString> path = p ? writePrivate(bytes, extensionOf(p->contentType)) : std::nullopt;
        if (path) {
          auto player = std::make_shared<chat::media::ChatVideoPlayer>();
          if (player->open(*path)) {
            // Also covers a failure after playback began: dropping the player makes the next press
            // load again, from the kept bytes. The copied pointer `v` keeps the player alive while
            // it is removed inside its own signal.
            connect(player.get(), &chat::media::ChatVideoPlayer::changed, this, [this, partId] {
              const auto v = videos_.value(partId);
              if (v && v->failed()) {
                videos_.remove(partId);
                states_[partId].failed = true;
              }
              refreshRows();
            });
            // Stored before play, so that the handler above finds the player if play emits changed
            // at once.
            videos_.insert(partId, player);
            player->play();
            ok = true;
          } else {
            QFile::remove(*path);
          }
        }
      },
      "the video was not read");
  co_await std::move(step);
  if (!alive) co_return;
  states_[partId].loading = false;
  states_[partId].failed = !ok;
  refreshRows();
}

void MmsPartsState::seekVideo(const QString& partId, double fraction) {
  const auto v = videos_.value(partId);
  if (!v || v->durationMs() <= 0) return;
  // Clamped first, so a drag beyond the bar ends at its edge; 0.25 of 20000 ms seeks to 5000.
  v->seek(qint64(std::clamp(fraction, 0.0, 1.0) * double(v->durationMs())));
  refreshRows();
}

QObject* MmsPartsState::videoFrames(const QString& partId) const {
  const auto v = videos_.value(partId);
  if (!v) return nullptr;
  // Returned from a method, QML would otherwise own it and delete it under the player.
  QQmlEngine::setObjectOwnership(v->frames(), QQmlEngine::CppOwnership);
  return v->frames();
}

void MmsPartsState::toggleAudio(const QString& partId) {
  if (!shown_.isAlive() || !part(partId)) return;
  PartState& s = states_[partId];
  if (s.loading) return;
  // All three must hold for a mere pause or resume. If another part took the player over, or it no
  // longer reports this id, the press loads the part again, from the kept bytes if it was fetched
  // before.
  const bool held = audio_ && audioId_ == partId && audio_->playing() == playerId(partId);
  if (held && !audio_->paused()) {
    audio_->pause();
    audioTick_.stop();
    refreshRows();
    return;
  }
  if (held && audio_->paused()) {
    audio_->resume();
    audioTick_.start();
    refreshRows();
    return;
  }
  s.loading = true;
  refreshRows();
  platform::detach(runAudio(partId), QStringLiteral("[sms] media audio"));
}

QCoro::Task<void> MmsPartsState::runAudio(QString partId) {
  const platform::AliveGuard alive = shown_.guard();
  bool ok = false;
  QCoro::Task<bool> step = useBytes(
      partId,
      [&](const QByteArray& bytes) {
        if (!audio_) {
          audio_ = std::make_unique<chat::VoicePlayer>();
          connect(audio_.get(), &chat::VoicePlayer::ended, this, [this](const QString& id) {
            // playerId of an empty id is the bare prefix; cutting off its length gives the part id
            // back.
            const QString held = id.mid(playerId(QString()).size());
            if (states_.contains(held)) states_[held].positionMs = 0;
            audioTick_.stop();
            refreshRows();
          });
          connect(audio_.get(), &chat::VoicePlayer::playingChanged, this, &MmsPartsState::refreshRows);
        }
        if (!audioId_.isEmpty() && audioId_ != partId) states_[audioId_].positionMs = 0;
        const SmsMediaPart* p = part(partId);
        audioId_ = partId;
        ok = p && audio_->play(playerId(partId), bytes, extensionOf(p->contentType));
      },
      "the audio was not read");
  co_await std::move(step);
  if (!alive) co_return;
  // Taken only after the wait: entries added to the hash meanwhile could have moved an earlier
  // reference.
  PartState& s = states_[partId];
  s.loading = false;
  s.failed = !ok;
  if (ok) {
    // An unknown length is stored as 0, which still marks the part as ready; onAudioTick fills in
    // the real one when the player knows it.
    s.durationMs = audio_->durationMs().value_or(0);
    s.positionMs = 0;
    audioTick_.start();
  }
  refreshRows();
}

void MmsPartsState::onAudioTick() {
  if (!audio_ || audioId_.isEmpty() || !states_.contains(audioId_)) return;
  PartState& s = states_[audioId_];
  s.positionMs = audio_->positionMs();
  if (const std::optional<qint64> d = audio_->durationMs()) s.durationMs = *d;
  refreshRows();
}

void MmsPartsState::openReady(const QUrl& file) const {
  if (!platform::portal::openWithDesktop(file.toLocalFile())) qInfo().noquote() << "[sms] a file was not opened";
}

void MmsPartsState::openFile(const QString& partId) {
  if (!shown_.isAlive() || !part(partId)) return;
  platform::detach(runFile(partId), QStringLiteral("[sms] media file"));
}

QCoro::Task<void> MmsPartsState::runFile(QString partId) {
  QCoro::Task<bool> step = useBytes(
      partId,
      [this, partId](const QByteArray& bytes) {
        const SmsMediaPart* p = part(partId);
        if (!p) return;
        const QString name = mmsFileName(*p);
        // Checked before anything is written, so a file kept this way is neither put into the
        // private folder nor announced through fileReady.
        if (const std::optional<KeptFileNotice> kept = keepIfRunnable(name, bytes)) {
          emit fileKept(kept->key, kept->args);
          return;
        }
        if (const std::optional<QString> path = writePrivate(bytes, name.mid(name.lastIndexOf(u'.') + 1)))
          emit fileReady(QUrl::fromLocalFile(*path));
      },
      "nothing to open");
  co_await std::move(step);
}

}  // namespace tarn::inbox
