/*
 * Holds the trim editor of one picked video and the step that cuts trimmed videos before they are
 * sent. In TrimEditorState, load() opens the player, whose changed signal drives onPlayer() from
 * loading to ready or failed and later keeps playback inside the range. Moved handles go through
 * setRange(), which reports the range to the outside. MediaSendTools reads those ranges back from
 * the picks, cuts the videos one after another in runSend() and emits ready or failed. Ranges are
 * in microseconds while the player and the cutter take milliseconds, hence the factors of 1000.
 */
#include "app/chat/media/trim_editor.h"

#include "app/chat/media/media_types.h"
#include "app/chat/media/video_tools.h"
#include "app/chat/message/message_text.h"
#include "app/chat/model/chat_limits_provider.h"
#include "app/core/l10n/localizer.h"
#include "app/core/support/clock_providers.h"
#include "app/core/support/file_name.h"
#include "app/platform/async/detach.h"
#include "app/platform/media/video_frame_source.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <algorithm>

namespace tarn::chat::media {
namespace {

constexpr qint64 kMillion = 1'000'000;
constexpr platform::Millis kLoadLimit{10'000};

// The buffer must be open for writing before the image is saved into it. A null image or a failed
// PNG encoding gives an empty string.
QString dataUrlOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "PNG")) return {};
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

qint64 fileSize(const QUrl& url) { return url.isLocalFile() ? QFileInfo(url.toLocalFile()).size() : 0; }

}  // namespace

// An exact byte limit wins over the megabyte one, and a megabyte is decimal here: 50 gives
// 50,000,000 bytes.
qint64 videoLimitBytes(platform::ProviderContainer& container) {
  const ChatMediaLimits limits = readChatLimits(container);
  return limits.maxVideoBytes.value_or(limits.maxVideoMb * kMillion);
}

// Rejects a range that does not fit its own total: start 1,000,000 and end 5,000,000 with a total
// of 4,000,000 gives none. Equal start and end still pass.
std::optional<TrimRange> trimRangeOf(const PickedMedia& item) {
  if (item.trimTotal <= 0) return std::nullopt;
  const TrimRange r{item.trimStart, item.trimEnd, item.trimTotal};
  if (r.start < 0 || r.end > r.total || r.start > r.end) return std::nullopt;
  return r;
}

// Items without a valid range are passed over, whatever their file size. A range that covers the
// whole video is checked like a shorter one.
bool anyTrimTooLarge(const QList<PickedMedia>& items, qint64 limitBytes) {
  for (const PickedMedia& item : items) {
    const std::optional<TrimRange> range = trimRangeOf(item);
    if (range && isVideoFileName(item.url.fileName()) && trimSummary(fileSize(item.url), *range, limitBytes).tooLarge)
      return true;
  }
  return false;
}

TrimEditorState::TrimEditorState(QObject* parent) : ViewModel(parent), player_(std::make_unique<ChatVideoPlayer>()) {
  connect(player_.get(), &ChatVideoPlayer::changed, this, &TrimEditorState::onPlayer);
}

TrimEditorState::~TrimEditorState() = default;

QObject* TrimEditorState::video() const { return player_->frames(); }

void TrimEditorState::load(const QUrl& file, double start, double end) {
  // Only an idle editor loads, so neither a second call nor one after a failure opens another
  // video.
  if (state_ != u"idle") return;
  // A negative limit means none was set; a value given through setLimitBytes() before loading is
  // kept.
  if (limitBytes_ < 0) limitBytes_ = videoLimitBytes(container());
  state_ = QStringLiteral("loading");
  emit changed();
  // The asked range is stored before open(), because becomeReady() reads it as soon as the player
  // reports that it is ready.
  askedStart_ = qint64(start);
  askedEnd_ = qint64(end);
  open(file.isLocalFile() ? file.toLocalFile() : QString());
}

void TrimEditorState::open(const QString& path) {
  path_ = path;
  sizeBytes_ = path.isEmpty() ? 0 : QFileInfo(path).size();
  // A file that is not local arrives as an empty path and fails here without reaching the player.
  if (path.isEmpty() || !player_->open(path)) {
    state_ = QStringLiteral("failed");
    emit changed();
    return;
  }
  // The player is ready once it has prerolled and knows its length; 10 s at most.
  loadLimit_ = container().read(core::timersProvider)->singleShot(kLoadLimit, [this] {
    // The timer is not stopped when the video gets ready, so a late firing must find the state
    // changed and do nothing.
    if (state_ != u"loading") return;
    player_->close();
    state_ = QStringLiteral("failed");
    emit changed();
  });
}

// Runs once, on the way out of loading. The state is set before setRange() emits, so listeners
// that read tooLarge() then get a real answer.
void TrimEditorState::becomeReady() {
  state_ = QStringLiteral("ready");
  const TrimRange whole = TrimRange::whole(player_->durationMs() * 1000);
  const TrimRange asked{askedStart_, askedEnd_, whole.total};
  // The default of 0 and 0 fails the first test and gives the whole video. So does an earlier
  // range that no longer fits: an end of 9,000,000 in a video of 8,000 ms (8,000,000 µs).
  const bool keep = asked.end > asked.start && asked.end <= whole.total && asked.start >= 0;
  setRange(keep ? asked : whole);
  platform::detach(loadFrames(path_), QStringLiteral("chat trim pictures"));
}

// Runs beside the ready editor, so the strip fills in later and trimming does not wait for it.
// Without a usable first picture the aspect stays at 16:9.
QCoro::Task<void> TrimEditorState::loadFrames(QString path) {
  platform::AliveGuard alive = lifetime_.guard();
  QList<QImage> pictures = co_await videoFrames(path, 8, 160);
  if (!alive) co_return;
  for (const QImage& picture : pictures) frames_.append(dataUrlOf(picture));
  if (!pictures.isEmpty() && pictures.first().height() > 0)
    aspect_ = double(pictures.first().width()) / double(pictures.first().height());
  emit changed();
}

// Called on each change of the player. Loading ends only when the player is ready and has a length
// above zero, since the range is built from that length.
void TrimEditorState::onPlayer() {
  if (state_ == u"loading") {
    if (player_->failed()) {
      state_ = QStringLiteral("failed");
    } else if (player_->ready() && player_->durationMs() > 0) {
      becomeReady();
    }
  } else if (state_ == u"ready") {
    if (player_->failed()) {
      state_ = QStringLiteral("failed");
    } else if (player_->playing() && (player_->positionMs() * 1000 >= range_.end || player_->completed())) {
      // Playback stays inside the range: at its end it stops and waits at the start.
      player_->pause();
      // The division drops the part below a millisecond: a start of 1,234,567 µs seeks to 1234 ms.
      player_->seek(range_.start / 1000);
    }
  }
  emit changed();
}

void TrimEditorState::togglePlay() {
  if (state_ != u"ready") return;
  if (player_->playing()) {
    player_->pause();
    return;
  }
  const qint64 at = player_->positionMs() * 1000;
  // Playback starts again from the range's start when the position lies outside it. The end counts
  // as outside: at 5,000 ms with an end of 5,000,000 µs it goes back, as after moveEnd().
  if (player_->completed() || at < range_.start || at >= range_.end) player_->seek(range_.start / 1000);
  player_->play();
}

void TrimEditorState::setRange(const TrimRange& r) {
  range_ = r;
  emit changed();
  emit rangeChosen(double(r.start), double(r.end), double(r.total));
}

void TrimEditorState::moveStart(double to) {
  if (state_ != u"ready") return;
  setRange(range_.withStart(qint64(to)));
  player_->seek(range_.start / 1000);
}

void TrimEditorState::moveEnd(double to) {
  if (state_ != u"ready") return;
  setRange(range_.withEnd(qint64(to)));
  player_->seek(range_.end / 1000);
}

// A 60 s video steps by 1,500,000 µs; a 2 s video would give 50,000, so the minimum of 100,000
// applies.
qint64 TrimEditorState::step() const { return std::max<qint64>(100'000, range_.total / 40); }

bool TrimEditorState::tooLarge() const {
  // Before ready the range does not yet describe the video, so the answer is false.
  return state_ == u"ready" && trimSummary(sizeBytes_, range_, limitBytes_).tooLarge;
}

QString TrimEditorState::summaryLength() const {
  return formatClipDuration(trimSummary(sizeBytes_, range_, limitBytes_).lengthMs);
}

QString TrimEditorState::summarySize() const {
  return formatFileSize(trimSummary(sizeBytes_, range_, limitBytes_).estimatedBytes,
                        core::currentLocaleTag().value_or(QStringLiteral("en")));
}

MediaSendTools::MediaSendTools(QObject* parent) : ViewModel(parent) {}

MediaSendTools::~MediaSendTools() = default;

void MediaSendTools::loadPoster(const QUrl& file) {
  const QString key = file.toString();
  if (posters_.contains(key) || !file.isLocalFile() || !isVideoFileName(file.fileName())) return;
  // The empty entry marks the poster as asked for, so repeated calls while it loads do not start a
  // second read. It stays empty if no picture comes.
  posters_.insert(key, QString());
  platform::detach(runPoster(file), QStringLiteral("chat video poster"));
}

QCoro::Task<void> MediaSendTools::runPoster(QUrl file) {
  platform::AliveGuard alive = lifetime_.guard();
  QList<QImage> first = co_await videoFrames(file.toLocalFile(), 1, 256);
  if (!alive || first.isEmpty()) co_return;
  posters_.insert(file.toString(), dataUrlOf(first.first()));
  emit changed();
}

void MediaSendTools::setMedia(MediaSendState* media) {
  if (media == media_) return;
  // The old pick must be disconnected first, or its changes would go on emitting mediaChanged for
  // the new one.
  disconnect(mediaWatch_);
  media_ = media;
  if (media_) mediaWatch_ = connect(media_, &MediaSendState::changed, this, &MediaSendTools::mediaChanged);
  emit mediaChanged();
}

bool MediaSendTools::tooLarge() {
  return media_ && media_->count() > 0 && anyTrimTooLarge(media_->picks(), videoLimitBytes(container()));
}

void MediaSendTools::sendPicked() {
  if (media_) send(media_->picks());
}

void MediaSendTools::send(const QList<PickedMedia>& items) {
  if (busy_) return;
  platform::detach(runSend(items), QStringLiteral("chat media send"));
}

// Takes the items by value, so later changes to the pick do not reach a running send. Order is
// kept, and the first failed cut ends the loop.
QCoro::Task<void> MediaSendTools::runSend(QList<PickedMedia> items) {
  platform::AliveGuard alive = lifetime_.guard();
  busy_ = true;
  emit changed();
  // Drops the cut files of the previous send, so the room must have read those by now.
  release();
  QList<QUrl> files;
  bool cutFailed = false;
  for (int i = 0; i < items.size() && !cutFailed; ++i) {
    const QUrl url = items.at(i).url;
    const std::optional<TrimRange> range = trimRangeOf(items.at(i));
    // Other files, videos without a valid range and videos kept whole are sent as they are,
    // without a cut.
    if (!url.isLocalFile() || !isVideoFileName(url.fileName()) || !range || range->isWhole()) {
      files.append(url);
      continue;
    }
    if (!cutDir_) cutDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velk-cut-XXXXXX"));
    // One folder per item: two videos of one name keep their names.
    const QString folder = cutDir_->isValid() ? cutDir_->filePath(QString::number(i)) : QString();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
      cutFailed = true;
      break;
    }
    const QString target = folder + u'/' + core::sanitizeFileName(trimmedVideoName(url.fileName()));
    std::optional<QString> cut = co_await trimVideo(url.toLocalFile(), target, range->start / 1000, range->end / 1000);
    if (!alive) co_return;
    if (cut)
      files.append(QUrl::fromLocalFile(*cut));
    else
      cutFailed = true;
  }
  // Cleared before ready or failed is emitted, so a handler of either can start another send.
  busy_ = false;
  emit changed();
  if (cutFailed) {
    release();
    emit failed();
  } else {
    emit ready(files);
  }
}

// Destroying the temporary folder deletes the cut files in it, so the paths given by ready that
// point there stop working.
void MediaSendTools::release() { cutDir_.reset(); }

}  // namespace tarn::chat::media
