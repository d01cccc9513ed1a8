#include "app/call/captions/device_captions.h"

#include "app/platform/async/handled_failure.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QVariantMap>

namespace tarn::call::captions {

namespace {

std::optional<CaptionProblem> problemOfWord(const QString& word, bool okIsNone) {
  if (okIsNone && word == u"ok") return std::nullopt;
  if (word == u"permission") return CaptionProblem::permission;
  if (word == u"language") return CaptionProblem::language;
  if (word == u"unavailable") return CaptionProblem::unavailable;
  return CaptionProblem::failed;
}

}  // namespace

platform::ChannelHub& DeviceCaptionsBridge::hub() const { return hub_ ? *hub_ : platform::ChannelHub::instance(); }

QCoro::Task<std::optional<CaptionProblem>> DeviceCaptionsBridge::start(QString language) const {
  if (!available_) co_return CaptionProblem::unavailable;
  QVariant answer;
  try {
    QCoro::Task<QVariant> asking =
        hub().invoke(kDeviceCaptionsChannel, QStringLiteral("start"), QVariantMap{{"language", language}});
    answer = co_await std::move(asking);
  } catch (const std::exception&) {
    platform::noteHandledFailure("call.captions", "the device's recogniser did not start");
    co_return CaptionProblem::failed;
  }
  if (answer.typeId() != QMetaType::QString) co_return CaptionProblem::failed;
  co_return problemOfWord(answer.toString(), true);
}

QCoro::Task<void> DeviceCaptionsBridge::stop() const {
  if (!available_) co_return;
  try {
    QCoro::Task<QVariant> asking = hub().invoke(kDeviceCaptionsChannel, QStringLiteral("stop"));
    co_await std::move(asking);
  } catch (const std::exception&) {
    // The recogniser is gone or refused: nothing is left to stop.
    platform::noteHandledFailure("call.captions", "the device's recogniser did not stop");
  }
}

QCoro::Task<void> DeviceCaptionsBridge::setLocalPaused(bool paused) const {
  if (!available_) co_return;
  try {
    QCoro::Task<QVariant> asking =
        hub().invoke(kDeviceCaptionsChannel, QStringLiteral("setLocalPaused"), QVariantMap{{"paused", paused}});
    co_await std::move(asking);
  } catch (const std::exception&) {
    // The next change asks again.
    platform::noteHandledFailure("call.captions", "the device's recogniser did not take the pause");
  }
}

QCoro::Task<bool> DeviceCaptionsBridge::supports(QString language) const {
  if (!available_) co_return false;
  QVariant answer;
  try {
    QCoro::Task<QVariant> asking =
        hub().invoke(kDeviceCaptionsChannel, QStringLiteral("supports"), QVariantMap{{"language", language}});
    answer = co_await std::move(asking);
  } catch (const std::exception&) {
    platform::noteHandledFailure("call.captions", "the device's recogniser reads as not supporting the language");
    co_return false;
  }
  co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

platform::Subscription DeviceCaptionsBridge::listen(std::function<void(const QVariant&)> onEvent) const {
  if (!available_) return {};
  return hub().listen(kDeviceCaptionEventsChannel, platform::ChannelHub::EventListener{std::move(onEvent)});
}

DeviceCaptionEvent deviceCaptionEvent(const QVariant& event) {
  if (event.typeId() != QMetaType::QVariantMap) return std::monostate{};
  const QVariantMap m = event.toMap();
  const QVariant error = m.value(QStringLiteral("error"));
  if (error.typeId() == QMetaType::QString) return *problemOfWord(error.toString(), false);
  const QVariant side = m.value(QStringLiteral("side"));
  const QVariant seq = m.value(QStringLiteral("seq"));
  const QVariant text = m.value(QStringLiteral("text"));
  const bool integer = seq.typeId() == QMetaType::Int || seq.typeId() == QMetaType::LongLong;
  if (side.typeId() != QMetaType::QString || !integer || text.typeId() != QMetaType::QString) return std::monostate{};
  CaptionLine line;
  line.speaker = side.toString() == u"you" ? CaptionSpeaker::you : CaptionSpeaker::them;
  line.seq = seq.toLongLong();
  line.text = text.toString();
  const QVariant done = m.value(QStringLiteral("final"));
  line.isFinal = done.typeId() == QMetaType::Bool && done.toBool();
  const QVariant language = m.value(QStringLiteral("detectedLanguage"));
  if (language.typeId() == QMetaType::QString) line.language = language.toString();
  return line;
}

}  // namespace tarn::call::captions
