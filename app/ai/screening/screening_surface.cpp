#include "app/ai/screening/screening_surface.h"

#include "app/core/history/screening_labels.h"

namespace tarn::ai {

std::optional<QString> surfaceIntentLabel(const SurfaceTexts& texts, const std::optional<QString>& intent) {
  if (!intent || intent->isEmpty() || *intent == u"undetermined") return std::nullopt;
  const QString key = QStringLiteral("app.assistant.intent_") + *intent;
  if (!texts.has(key)) return std::nullopt;
  return texts.text(key, {});
}

QVariantMap screeningSnapshot(const LiveScreeningSession& s, const SurfaceTexts& texts) {
  const auto [statusKey, progress] = screeningStatusText(s);
  const std::optional<QString> who = screeningWho(s);
  const std::optional<ScreeningTurn> line = lastCallerLine(s);
  const std::optional<QString> wants = surfaceIntentLabel(texts, s.intent);
  return QVariantMap{
      {QStringLiteral("session"), s.id},
      {QStringLiteral("who"), who ? QVariant(*who) : QVariant()},
      {QStringLiteral("peer"), s.peer},
      {QStringLiteral("status"), texts.text(QStringLiteral("app.screening.") + statusKey, {})},
      {QStringLiteral("progress"), progress},
      {QStringLiteral("line"), line ? QVariant(line->text) : QVariant()},
      {QStringLiteral("wants"),
       wants ? QVariant(texts.text(QStringLiteral("app.screening.wants"), {{QStringLiteral("intent"), *wants}}))
             : QVariant()},
      {QStringLiteral("summary"), s.summary ? QVariant(*s.summary) : QVariant()},
      {QStringLiteral("urgent"), s.urgent},
      {QStringLiteral("canDecide"), canDecide(s)},
      {QStringLiteral("canSay"), canSay(s)},
      {QStringLiteral("over"), s.ended()},
      {QStringLiteral("outcome"),
       s.ended()
           ? QVariant(texts.text(
                 QStringLiteral("app.screening.") + recents::screeningOutcomeKey(s.action.value_or(QString())), {}))
           : QVariant()},
      {QStringLiteral("startedAtMs"), s.startedAt.toMSecsSinceEpoch()},
  };
}

QVariantMap screeningLabels(const SurfaceTexts& texts) {
  static const char* const kKeys[] = {"surface_title",
                                      "surface_title_from",
                                      "answer",
                                      "voicemail",
                                      "block",
                                      "reply",
                                      "reply_hint",
                                      "call_back",
                                      "mark_wrong",
                                      "status_talking",
                                      "status_listening",
                                      "status_thinking",
                                      "status_speaking",
                                      "status_ringing_you",
                                      "status_connected",
                                      "status_waiting_you",
                                      "status_voicemail",
                                      "status_ended",
                                      "wants",
                                      "channel",
                                      "done_title"};
  QVariantMap labels;
  for (const char* key : kKeys) {
    const QString full = QStringLiteral("app.screening.") + QLatin1String(key);
    if (texts.has(full)) labels.insert(QLatin1String(key), texts.text(full, {}));
  }
  return labels;
}

const platform::Provider<std::shared_ptr<ScreeningSurfaceBridge>> screeningSurfaceBridgeProvider(
    QStringLiteral("screeningSurfaceBridgeProvider"),
    [](platform::Ref&) -> std::shared_ptr<ScreeningSurfaceBridge> { return nullptr; });

}  // namespace tarn::ai
