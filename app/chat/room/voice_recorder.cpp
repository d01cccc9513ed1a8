/*
 * Records a voice message through a GStreamer pipeline into a temporary file, and plays one back
 * through another pipeline. What the pipelines report is posted through a relay, and the fields
 * are changed by that posted work and by the owner's calls, not in the bus callbacks themselves. A
 * recording runs from start() to finish(), which only asks for the end of the stream; the clip
 * comes later, when onEos() reads the file. In the player a seek is held as a target until the
 * pipeline has settled, and a change of speed is a seek too.
 */
#include "app/chat/public/voice_recorder.h"

#include "app/platform/async/clock.h"
#include "app/platform/media/gst_bus.h"
#include "app/platform/media/gst_level.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <gst/gst.h>

#include <algorithm>
#include <cmath>

namespace tarn::chat {

namespace {

// Measured from the first sound to finish(): 699 ms ends as too short, 700 ms becomes a clip.
constexpr qint64 kShortestMs = 700;

using platform::media::gstErrorText;
using platform::media::initGst;
using platform::media::peakDbOf;

// What the first buffer's probe needs: the recorder, reached only through the relay's posts.
struct FirstSound {
  // Shared ownership keeps the relay there for as long as the probe may still fire.
  std::shared_ptr<platform::media::Relay> relay;
  VoiceRecorder* self;
};

}  // namespace

// Maps -50 dB and below to 0 and 0 dB and above to 1, linearly between: -25 dB gives 0.5.
double levelOfDb(double db) { return std::clamp((db + 50.0) / 50.0, 0.0, 1.0); }

// Cuts the levels into at most 64 bars and keeps the loudest level of each. With 100 levels, bar 1
// covers the levels 1 and 2 (100/64 = 1 up to 200/64 = 3, exclusive). Fewer than 64 levels give
// one bar each, none gives an empty list.
QList<qint64> voiceWaveform(const QList<double>& levels) {
  if (levels.isEmpty()) return {};
  const qsizetype count = levels.size();
  const qsizetype n = std::min<qsizetype>(count, 64);
  // The floor avoids a division by zero when every level is 0; the bars are then all 0.
  const double peak = std::max(*std::max_element(levels.begin(), levels.end()), 0.000001);
  QList<qint64> bars;
  bars.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    const qsizetype s = (i * count) / n;
    const qsizetype e = std::max(((i + 1) * count) / n, s + 1);
    double m = 0;
    for (qsizetype k = s; k < e; ++k) m = std::max(m, levels[k]);
    // Bars are relative to the loudest one, so a quiet recording still reaches 255: with a peak of
    // 0.5, a level of 0.25 gives 127.5, rounded to 128.
    bars.append(std::clamp<qint64>(std::llround(m / peak * 255.0), 0, 255));
  }
  return bars;
}

// --- recording -----------------------------------------------------------------------------

VoiceRecorder::VoiceRecorder(QObject* parent)
    : QObject(parent), relay_(std::make_shared<platform::media::Relay>(this)) {}

VoiceRecorder::~VoiceRecorder() {
  // The relay is shut before the pipeline stops, because the streaming threads can still report
  // something until the stop is done.
  relay_->shut();
  platform::media::stopPipeline(pipeline_);
}

// The source is the first part of a pipeline description, so it must be valid gst-launch syntax.
// False means nothing was started: either a recording is already held, which leaves error_ as it
// was, or the setup failed and error_ has the key to show.
bool VoiceRecorder::start(const QString& source) {
  if (pipeline_) return false;
  initGst();
  dir_ = std::make_unique<QTemporaryDir>();
  if (!dir_->isValid()) {
    error_ = QStringLiteral("app.chat_x.voice_unavailable");
    return false;
  }
  path_ = dir_->filePath(QStringLiteral("voice-%1.m4a").arg(platform::systemClock().now().toMSecsSinceEpoch()));
  const QString description = QStringLiteral(
                                  "%1 ! audioconvert ! audioresample ! audio/x-raw,channels=1,rate=24000 ! "
                                  "level name=level interval=100000000 post-messages=true ! opusenc bitrate=32000 ! "
                                  "mp4mux ! "
                                  "filesink name=sink")
                                  .arg(source);
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
  // GStreamer can set an error and still return a partly built pipeline, so both are released
  // here.
  if (error) {
    qWarning().noquote() << "[voice] recorder not made:" << error->message;
    g_error_free(error);
    if (pipeline) gst_object_unref(pipeline);
    error_ = QStringLiteral("app.chat_x.voice_unavailable");
    return false;
  }
  // The path is set as a property and not written into the description, where the parser would
  // need it quoted.
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  g_object_set(sink, "location", path_.toUtf8().constData(), nullptr);
  gst_object_unref(sink);
  // The clock starts with the first sound, not with the press.
  GstElement* level = gst_bin_get_by_name(GST_BIN(pipeline), "level");
  GstPad* heard = gst_element_get_static_pad(level, "src");
  gst_pad_add_probe(
      heard, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer data) {
        auto* first = static_cast<FirstSound*>(data);
        // The probe runs on a streaming thread, so it touches no field of the recorder and only
        // posts. It removes itself after the first buffer.
        first->relay->post([self = first->self] { self->onFirstSound(); });
        return GST_PAD_PROBE_REMOVE;
      },
      new FirstSound{relay_, this}, [](gpointer data) { delete static_cast<FirstSound*>(data); });
  gst_object_unref(heard);
  gst_object_unref(level);
  // The recorder is reached only through the relay's posts, which Qt drops once it is gone.
  platform::media::watchBus(pipeline, relay_, [self = this](GstMessage* message, platform::media::Relay& relay) {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ELEMENT:
        if (const GstStructure* s = gst_message_get_structure(message); s && gst_structure_has_name(s, "level")) {
          // One such message comes for every 100 ms of sound, so ten seconds leave about 100
          // levels for the waveform.
          const double level = levelOfDb(peakDbOf(s));
          relay.post([self, level] {
            self->levels_.append(level);
            emit self->levelsChanged();
          });
        }
        break;
      case GST_MESSAGE_EOS:
        relay.post([self] { self->onEos(); });
        break;
      case GST_MESSAGE_ERROR: {
        const QString text = gstErrorText(message);
        relay.post([self, text] { self->onError(text); });
        break;
      }
      default:
        break;
    }
  });
  levels_.clear();
  error_.clear();
  finishing_ = false;
  pipeline_ = pipeline;
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    platform::media::stopPipeline(pipeline_);
    error_ = QStringLiteral("app.chat_x.voice_unavailable");
    return false;
  }
  // An invalid clock means that no sound has come yet; finish() relies on this.
  clock_.invalidate();
  return true;
}

void VoiceRecorder::onFirstSound() {
  if (pipeline_ && !clock_.isValid()) clock_.start();
}

// Does not deliver the clip itself: finished() is emitted once the end of stream has passed
// through the pipeline. A second call in the meantime does nothing.
void VoiceRecorder::finish() {
  if (!pipeline_ || finishing_) return;
  // Ended before the microphone gave anything, the muxer would write a file with no sound in it,
  // one that no player opens.
  if (!clock_.isValid()) {
    endEmpty(QStringLiteral("app.chat_x.voice_too_short"));
    return;
  }
  finishing_ = true;
  // Taken before the end of stream is sent, so the time the muxer needs is not counted.
  durationMs_ = clock_.elapsed();
  // The muxer writes its index on end of stream; the file is complete at EOS.
  gst_element_send_event(pipeline_, gst_event_new_eos());
}

// Drops the recording and its temporary folder without emitting failed() or finished().
void VoiceRecorder::cancel() {
  platform::media::stopPipeline(pipeline_);
  finishing_ = false;
  dir_.reset();
}

void VoiceRecorder::onEos() {
  // An end of stream posted before a cancel() can arrive after it; there is nothing left to read
  // then.
  if (!pipeline_) return;
  platform::media::stopPipeline(pipeline_);
  finishing_ = false;
  QFile file(path_);
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  file.close();
  // The folder goes only after the file has been read into memory, since removing it deletes the
  // file.
  dir_.reset();
  if (durationMs_ < kShortestMs) {
    endEmpty(QStringLiteral("app.chat_x.voice_too_short"));
    return;
  }
  if (bytes.isEmpty()) {
    endEmpty(QStringLiteral("app.chat_x.voice_unavailable"));
    return;
  }
  // The stated length is capped at ten minutes; the bytes are not cut.
  emit finished(VoiceClip{bytes, std::min<qint64>(durationMs_, 600000), voiceWaveform(levels_)});
}

void VoiceRecorder::onError(const QString& text) {
  qWarning().noquote() << "[voice] recording failed:" << text;
  endEmpty(QStringLiteral("app.chat_x.voice_unavailable"));
}

// The common end of a recording that gave no clip. failed() carries the reason, then finished()
// with no value tells listeners waiting for a result that none will come.
void VoiceRecorder::endEmpty(const QString& errorKey) {
  platform::media::stopPipeline(pipeline_);
  finishing_ = false;
  dir_.reset();
  error_ = errorKey;
  emit failed(error_);
  emit finished(std::nullopt);
}

// --- playing -------------------------------------------------------------------------------

double nextVoiceSpeed(double speed) {
  // Exact comparison works because 1, 1.5 and 2 have exact binary forms. Any other speed goes back
  // to 1.
  if (speed == 1.0) return 1.5;
  if (speed == 1.5) return 2.0;
  return 1.0;
}

// A share of 0.25 in 20000 ms gives 5000; shares outside 0 to 1 land on the nearer end. NaN is
// refused first, since clamp would let it through to the rounding.
std::optional<qint64> voiceSeekMs(std::optional<qint64> durationMs, double fraction) {
  if (!durationMs || *durationMs <= 0 || std::isnan(fraction)) return std::nullopt;
  return qint64(std::llround(double(*durationMs) * std::clamp(fraction, 0.0, 1.0)));
}

VoicePlayer::VoicePlayer(QObject* parent) : QObject(parent), relay_(std::make_shared<platform::media::Relay>(this)) {}

VoicePlayer::~VoicePlayer() {
  relay_->shut();
  platform::media::stopPipeline(pipeline_);
}

// The bytes go to a temporary file because playbin reads from a URI. The message held before is
// stopped first, so it has ended even when this returns false.
bool VoicePlayer::play(const QString& id, const QByteArray& bytes, const QString& extension) {
  stop();
  initGst();
  dir_ = std::make_unique<QTemporaryDir>();
  if (!dir_->isValid() || bytes.isEmpty()) return false;
  const QString path = dir_->filePath(QStringLiteral("play.") + extension);
  QFile file(path);
  // Created here and nowhere else: never a file someone put in the way.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()) return false;
  file.close();
  GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
  if (!pipeline) return false;
  const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
  g_object_set(pipeline, "uri", uri.constData(), nullptr);
  platform::media::watchBus(pipeline, relay_, [self = this](GstMessage* message, platform::media::Relay& relay) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
      if (error) qWarning().noquote() << "[voice] playback failed:" << gstErrorText(message);
      relay.post([self, error] { self->onBusEnd(error); });
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE) {
      relay.post([self] { self->onAsyncDone(); });
    }
  });
  pipeline_ = pipeline;
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    platform::media::stopPipeline(pipeline_);
    return false;
  }
  playing_ = id;
  paused_ = false;
  // A speed other than 1 is set by a seek from the start, once the pipeline has prerolled.
  if (rate_ != 1.0) seek(0);
  emit playingChanged();
  return true;
}

// The rate outlasts the message: with nothing held it is only stored, and the next play() applies
// it. Otherwise a seek to the current position carries it to the pipeline.
void VoicePlayer::setRate(double rate) {
  if (rate <= 0 || rate == rate_) return;
  rate_ = rate;
  if (pipeline_) seek(positionMs());
}

// Asks the pipeline for the rate it really runs at, which can differ from rate_ while a seek is
// waiting.
std::optional<double> VoicePlayer::segmentRate() const {
  if (!pipeline_) return std::nullopt;
  GstQuery* query = gst_query_new_segment(GST_FORMAT_TIME);
  std::optional<double> out;
  if (gst_element_query(pipeline_, query)) {
    gdouble rate = 0;
    gst_query_parse_segment(query, &rate, nullptr, nullptr, nullptr);
    out = rate;
  }
  gst_query_unref(query);
  return out;
}

void VoicePlayer::onBusEnd(bool error) {
  // Copied first, because stop() clears playing_. An empty id means the message was already
  // stopped, and nobody is told of an end.
  const QString id = playing_;
  stop();
  if (id.isEmpty()) return;
  if (error)
    emit failed(id);
  else
    emit ended(id);
}

bool VoicePlayer::pause() {
  if (!pipeline_ || paused_) return false;
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) return false;
  paused_ = true;
  emit playingChanged();
  return true;
}

bool VoicePlayer::resume() {
  if (!pipeline_ || !paused_) return false;
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
  paused_ = false;
  emit playingChanged();
  return true;
}

// True means the seek was sent or is waiting, not that it has arrived; seeked() tells that. A
// newer seek replaces the target of a waiting one.
bool VoicePlayer::seek(qint64 ms) {
  if (!pipeline_) return false;
  seekTarget_ = std::max<qint64>(0, ms);
  // While a pause or the first preroll is still under way the seek waits for it to end.
  if (stateChanging()) {
    seekWaiting_ = true;
    return true;
  }
  seekWaiting_ = false;
  if (sendSeek()) return true;
  seekTarget_.reset();
  return false;
}

bool VoicePlayer::stateChanging() const {
  GstState state = GST_STATE_VOID_PENDING;
  GstState pending = GST_STATE_VOID_PENDING;
  // The timeout of 0 makes this a mere look at the state, so the event loop is not blocked.
  return gst_element_get_state(pipeline_, &state, &pending, 0) == GST_STATE_CHANGE_ASYNC;
}

bool VoicePlayer::sendSeek() {
  // Needs seekTarget_ to be set. GStreamer counts in nanoseconds: a target of 1500 ms is sent as
  // 1500000000.
  return gst_element_seek(pipeline_, rate_, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                          GST_SEEK_TYPE_SET, *seekTarget_ * GST_MSECOND, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

void VoicePlayer::onAsyncDone() {
  // The first preroll also ends in ASYNC_DONE; without a target there is no seek to report.
  if (!pipeline_ || !seekTarget_) return;
  if (seekWaiting_) {
    seekWaiting_ = false;
    if (sendSeek()) return;  // its own preroll ends in another ASYNC_DONE
  }
  seekTarget_.reset();
  emit seeked();
}

qint64 VoicePlayer::positionMs() const {
  // Until the seek has landed the target is reported, so a slider does not jump back to the old
  // place.
  if (seekTarget_ && (seekWaiting_ || stateChanging())) return *seekTarget_;
  gint64 at = 0;
  if (!pipeline_ || !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &at) || at < 0) return 0;
  return at / GST_MSECOND;
}

std::optional<qint64> VoicePlayer::durationMs() const {
  gint64 length = 0;
  if (!pipeline_ || !gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &length) || length <= 0)
    return std::nullopt;
  return length / GST_MSECOND;
}

// Also called with nothing held, where it emits nothing. rate_ is kept for the next message.
void VoicePlayer::stop() {
  platform::media::stopPipeline(pipeline_);
  dir_.reset();
  paused_ = false;
  seekTarget_.reset();
  seekWaiting_ = false;
  if (!playing_.isEmpty()) {
    playing_.clear();
    emit playingChanged();
  }
}

}  // namespace tarn::chat
