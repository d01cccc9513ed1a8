#include "app/status/review_prompt.h"

#include "app/types/enums/date_time.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::status {

namespace {

std::optional<QDateTime> timeOf(const QJsonValue& v) {
  if (!v.isString()) return std::nullopt;
  return types::parseDateTimeOrNull(v.toString());
}

QJsonValue timeText(const std::optional<QDateTime>& t) {
  return t ? QJsonValue(t->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

bool isHangUp(const call::CallInfo& c) {
  return c.endReason == types::CallEndReason::localHangup || c.endReason == types::CallEndReason::remoteHangup;
}

}  // namespace

ReviewState ReviewState::fromJsonText(const QByteArray& text) {
  const QJsonDocument doc = QJsonDocument::fromJson(text);
  if (!doc.isObject()) return {};
  const QJsonObject o = doc.object();
  ReviewState s;
  s.firstSeen = timeOf(o.value(QStringLiteral("first_seen")));
  const QJsonValue good = o.value(QStringLiteral("good_calls"));
  if (good.isDouble() && good.toDouble() == double(good.toInt())) s.goodCalls = good.toInt();
  s.lastAsked = timeOf(o.value(QStringLiteral("last_asked")));
  return s;
}

QByteArray ReviewState::toJsonText() const {
  const QJsonObject o{{QStringLiteral("first_seen"), timeText(firstSeen)},
                      {QStringLiteral("good_calls"), goodCalls},
                      {QStringLiteral("last_asked"), timeText(lastAsked)}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool isGoodCall(const call::CallInfo& ended, const QDateTime& now) {
  return isHangUp(ended) && ended.connectedAt && ended.connectedAt->secsTo(now) >= 20;
}

bool isReviewDue(const ReviewState& s, const QDateTime& now) {
  return s.firstSeen && s.firstSeen->secsTo(now) >= 7 * 86400 && s.goodCalls >= 5 &&
         (!s.lastAsked || s.lastAsked->secsTo(now) >= 90 * 86400);
}

ReviewStep reviewAfterCall(ReviewState state, const call::CallInfo& ended, const QDateTime& now) {
  if (isGoodCall(ended, now)) {
    ++state.goodCalls;
    const bool due = isReviewDue(state, now);
    return {std::move(state), true, due};
  }
  if (!isHangUp(ended)) {
    state.goodCalls = 0;
    return {std::move(state), true, false};
  }
  return {std::move(state), false, false};
}

ReviewState askedAt(ReviewState state, const QDateTime& now) {
  state.goodCalls = 0;
  state.lastAsked = now;
  return state;
}

}  // namespace tarn::status
