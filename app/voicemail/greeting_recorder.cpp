#include "app/voicemail/public/greeting_recorder.h"

#include "app/chat/public/voice_recorder.h"
#include "app/platform/media/gst_bus.h"
#include "app/platform/media/gst_level.h"
#include "app/platform/media/gst_relay.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gst/gst.h>

#include <stdexcept>

namespace tarn::voicemail {

namespace {

using platform::media::peakDbOf;

void putU32(QByteArray& out, quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}
void putU16(QByteArray& out, quint16 v) {
  char b[2];
  qToLittleEndian(v, b);
  out.append(b, 2);
}
quint32 u32At(const QByteArray& in, int at) { return qFromLittleEndian<quint32>(in.constData() + at); }
quint16 u16At(const QByteArray& in, int at) { return qFromLittleEndian<quint16>(in.constData() + at); }

}  // namespace

QByteArray wavFromPcm(const QByteArray& pcm, int rate, int channels) {
  const quint32 blockAlign = quint32(channels) * 2;
  QByteArray out;
  out.reserve(44 + pcm.size());
  out.append("RIFF", 4);
  putU32(out, quint32(36 + pcm.size()));
  out.append("WAVEfmt ", 8);
  putU32(out, 16);  // the PCM format chunk
  putU16(out, 1);
  putU16(out, quint16(channels));
  putU32(out, quint32(rate));
  putU32(out, quint32(rate) * blockAlign);
  putU16(out, quint16(blockAlign));
  putU16(out, 16);
  out.append("data", 4);
  putU32(out, quint32(pcm.size()));
  out.append(pcm);
  return out;
}

std::optional<qint64> wavDurationMs(const QByteArray& wav) {
  if (wav.size() < 44 || !wav.startsWith("RIFF") || wav.mid(8, 8) != "WAVEfmt " || wav.mid(36, 4) != "data")
    return std::nullopt;
  if (u32At(wav, 4) != quint32(wav.size() - 8) || u32At(wav, 40) != quint32(wav.size() - 44)) return std::nullopt;
  const quint32 byteRate = u32At(wav, 28);
  if (u16At(wav, 20) != 1 || byteRate == 0) return std::nullopt;
  return qint64(u32At(wav, 40)) * 1000 / byteRate;
}

GreetingRecorder::GreetingRecorder(QObject* parent)
    : QObject(parent), relay_(std::make_shared<platform::media::Relay>(this)) {}

GreetingRecorder::~GreetingRecorder() {
  relay_->shut();
  platform::media::stopPipeline(pipeline_);
}

QString GreetingRecorder::folder() const { return dir_ ? dir_->path() : QString(); }

GreetingRecordStart GreetingRecorder::start(const QString& source) {
  if (pipeline_) throw std::runtime_error("a greeting is being recorded");
  platform::media::initGst();
  // QTemporaryDir makes the folder with mkdtemp: a random name, created exclusively, 0700.
  dir_ = std::make_unique<QTemporaryDir>();
  if (!dir_->isValid()) {
    dir_.reset();
    throw std::runtime_error("no private folder for the recording");
  }
  path_ = dir_->filePath(QStringLiteral("greeting-%1.pcm").arg(QDateTime::currentMSecsSinceEpoch() * 1000));
  // The raw samples as the microphone gives them: no gain, echo or noise processing.
  const QString description = QStringLiteral(
                                  "%1 ! audioconvert ! audioresample ! "
                                  "audio/x-raw,format=S16LE,layout=interleaved,channels=1,rate=%2 ! "
                                  "level interval=100000000 post-messages=true ! filesink name=sink")
                                  .arg(source)
                                  .arg(kGreetingRate);
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
  if (error) {
    const std::string text = error->message;
    g_error_free(error);
    if (pipeline) gst_object_unref(pipeline);
    dir_.reset();
    throw std::runtime_error("greeting recorder not made: " + text);
  }
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  g_object_set(sink, "location", path_.toUtf8().constData(), nullptr);
  gst_object_unref(sink);
  platform::media::watchBus(pipeline, relay_, [self = this](GstMessage* message, platform::media::Relay& relay) {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ELEMENT:
        if (const GstStructure* s = gst_message_get_structure(message); s && gst_structure_has_name(s, "level")) {
          const double db = peakDbOf(s);
          const double value = chat::levelOfDb(db);
          relay.post([self, value, db] {
            emit self->level(value);
            emit self->levelDb(db);
          });
        }
        break;
      case GST_MESSAGE_EOS:
        relay.post([self] { self->end(true); });
        break;
      case GST_MESSAGE_ERROR: {
        const QString text = platform::media::gstErrorText(message);
        relay.post([self, text] {
          qWarning().noquote() << "[voicemail] greeting recording failed:" << text;
          self->end(false);
        });
        break;
      }
      default:
        break;
    }
  });
  pipeline_ = pipeline;
  stopping_ = false;
  tooShort_ = false;
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    platform::media::stopPipeline(pipeline_);
    dir_.reset();
    throw std::runtime_error("greeting recorder did not start");
  }
  return GreetingRecordStart::started;
}

void GreetingRecorder::stop() {
  if (!pipeline_ || stopping_) return;
  stopping_ = true;
  gst_element_send_event(pipeline_, gst_event_new_eos());
}

void GreetingRecorder::cancel() {
  platform::media::stopPipeline(pipeline_);
  stopping_ = false;
  dir_.reset();
}

void GreetingRecorder::end(bool keep) {
  if (!pipeline_) return;
  platform::media::stopPipeline(pipeline_);
  stopping_ = false;
  QByteArray pcm;
  if (keep) {
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) pcm = file.read(qint64(kGreetingRate) * 2 * (kGreetingLongestMs / 1000 + 1));
  }
  dir_.reset();  // the samples go with the folder
  pcm.truncate(pcm.size() & ~1);
  const qint64 ms = qint64(pcm.size()) * 1000 / (kGreetingRate * 2);
  tooShort_ = keep && ms < kGreetingShortestMs;
  if (!keep || pcm.isEmpty() || tooShort_) {
    emit finished(std::nullopt);
    return;
  }
  emit finished(wavFromPcm(pcm, kGreetingRate, 1));
}

}  // namespace tarn::voicemail
