/*
 * Drives the device's speech recogniser over a platform channel and turns its events into caption
 * lines or problems. Requests go through answerOf, which turns a failed call into an empty
 * QVariant, and each method then judges the answer by its type. While available_ is false, no
 * method touches the channel. listen hands events on raw, and deviceCaptionEvent decodes them.
 */
#include "app/call/captions/device_captions.h"

#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QVariantMap>

namespace tarn::call::captions {

namespace {

// Any word not listed reads as failed. With okIsNone false a problem is always returned, so "ok"
// reads as failed too; deviceCaptionEvent relies on this when it dereferences the result.
std::optional<CaptionProblem> problemOfWord(const QString& word, bool okIsNone) {
  if (okIsNone && word == u"ok") return std::nullopt;
  if (word == u"permission") return CaptionProblem::permission;
  if (word == u"language") return CaptionProblem::language;
  if (word == u"unavailable") return CaptionProblem::unavailable;
  return CaptionProblem::failed;
}

// The recogniser's answer, or an empty one when it is gone or refused, noted once: an empty
// answer reads as a failed start and as no support.
QCoro::Task<QVariant> answerOf(platform::ChannelHub& hub, QString method, QVariant args, const char* outcome) {
  // The lambda captures method and args by reference; both live in this coroutine's frame, which
  // lasts until the awaited task below ends.
  QCoro::Task<QVariant> asking = platform::valueOr([&] { return hub.invoke(kDeviceCaptionsChannel, method, args); },
                                                   QVariant(), "call.captions", outcome);
  co_return co_await std::move(asking);
}

}  // namespace

// Uses the hub it was given, or else the shared instance.
platform::ChannelHub& DeviceCaptionsBridge::hub() const { return hub_ ? *hub_ : platform::ChannelHub::instance(); }

QCoro::Task<std::optional<CaptionProblem>> DeviceCaptionsBridge::start(QString language) const {
  if (!available_) co_return CaptionProblem::unavailable;
  QCoro::Task<QVariant> asking = answerOf(hub(), QStringLiteral("start"), QVariantMap{{"language", language}},
                                          "the device's recogniser did not start");
  const QVariant answer = co_await std::move(asking);
  // An empty answer from answerOf lands here as well, so a refused call and an answer of the wrong
  // type both count as a failed start.
  if (answer.typeId() != QMetaType::QString) co_return CaptionProblem::failed;
  co_return problemOfWord(answer.toString(), true);
}

QCoro::Task<void> DeviceCaptionsBridge::stop() const {
  if (!available_) co_return;
  // The recogniser is gone or refused: nothing is left to stop.
  QCoro::Task<QVariant> asking =
      answerOf(hub(), QStringLiteral("stop"), QVariant(), "the device's recogniser did not stop");
  co_await std::move(asking);
}

QCoro::Task<void> DeviceCaptionsBridge::setLocalPaused(bool paused) const {
  if (!available_) co_return;
  // The next change asks again.
  QCoro::Task<QVariant> asking = answerOf(hub(), QStringLiteral("setLocalPaused"), QVariantMap{{"paused", paused}},
                                          "the device's recogniser did not take the pause");
  co_await std::move(asking);
}

QCoro::Task<bool> DeviceCaptionsBridge::supports(QString language) const {
  if (!available_) co_return false;
  QCoro::Task<QVariant> asking = answerOf(hub(), QStringLiteral("supports"), QVariantMap{{"language", language}},
                                          "the device's recogniser reads as not supporting the language");
  const QVariant answer = co_await std::move(asking);
  // Only a real boolean true counts; text such as "true" or an empty answer reads as no support.
  co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

platform::Subscription DeviceCaptionsBridge::listen(std::function<void(const QVariant&)> onEvent) const {
  if (!available_) return {};
  return hub().listen(kDeviceCaptionEventsChannel, platform::ChannelHub::EventListener{std::move(onEvent)});
}

// Gives a problem, a line or, for an event it can't read, std::monostate.
DeviceCaptionEvent deviceCaptionEvent(const QVariant& event) {
  if (event.typeId() != QMetaType::QVariantMap) return std::monostate{};
  const QVariantMap m = event.toMap();
  const QVariant error = m.value(QStringLiteral("error"));
  // An error is looked at first, so an event that carries both an error and text yields only the
  // problem.
  if (error.typeId() == QMetaType::QString) return *problemOfWord(error.toString(), false);
  const QVariant side = m.value(QStringLiteral("side"));
  const QVariant seq = m.value(QStringLiteral("seq"));
  const QVariant text = m.value(QStringLiteral("text"));
  // Only integer variants pass: a seq sent as the double 3.0 is refused here, though
  // captionLineOfEvent accepts it from the server.
  const bool integer = seq.typeId() == QMetaType::Int || seq.typeId() == QMetaType::LongLong;
  if (side.typeId() != QMetaType::QString || !integer || text.typeId() != QMetaType::QString) return std::monostate{};
  CaptionLine line;
  // Any side other than "you" counts as the other speaker.
  line.speaker = side.toString() == u"you" ? CaptionSpeaker::you : CaptionSpeaker::them;
  line.seq = seq.toLongLong();
  line.text = text.toString();
  const QVariant done = m.value(QStringLiteral("final"));
  // A missing or non-boolean flag leaves the line interim, so a later event can still revise it.
  line.isFinal = done.typeId() == QMetaType::Bool && done.toBool();
  const QVariant language = m.value(QStringLiteral("detectedLanguage"));
  if (language.typeId() == QMetaType::QString) line.language = language.toString();
  return line;
}

}  // namespace tarn::call::captions
