#include "app/notify/flow/flow_notifications.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/user_session_end.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"
#include "app/notify/public/flow_badge.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonObject>

#include <algorithm>

namespace tarn::notify {

TARN_RECORD_DEFINE(ApprovalButton)
TARN_RECORD_DEFINE(FlowApproval)
TARN_RECORD_DEFINE(FlowNotification)
TARN_RECORD_DEFINE(NotificationCounts)

namespace {
core::ApiPath flowPath() { return core::ApiPath(QStringLiteral("me/flow-notifications")); }
}  // namespace

QJsonObject ApprovalAnswer::toJson() const {
  return {{QStringLiteral("answer"), answer},
          {QStringLiteral("comment"), comment ? QJsonValue(*comment) : QJsonValue(QJsonValue::Null)},
          {QStringLiteral("via"), via}};
}

ApprovalAnswer approvalAnswer(const QString& buttonId, const QString& comment) {
  ApprovalAnswer a;
  a.answer = buttonId;
  const QString trimmed = comment.trimmed();
  if (!trimmed.isEmpty()) a.comment = trimmed;
  return a;
}

QCoro::Task<QList<FlowNotification>> FlowNotificationsApi::list() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), flowPath(), {{QStringLiteral("limit"), QStringLiteral("50")}}));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<FlowNotification>::fromJson(objectOf(reply)).items;
}

QCoro::Task<void> FlowNotificationsApi::markRead(QString id) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), flowPath().id(id).seg(QStringLiteral("read"))));
  co_await std::move(sending);
}

QCoro::Task<FlowNotification> FlowNotificationsApi::answer(QString id, ApprovalAnswer body) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), flowPath().id(id).seg(QStringLiteral("answer")), {},
                   platform::RequestBody::json(body.toJson())));
  const platform::Response reply = co_await std::move(sending);
  co_return FlowNotification::fromJson(objectOf(reply));
}

QCoro::Task<NotificationCounts> FlowNotificationsApi::counts() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), flowPath().seg(QStringLiteral("counts"))));
  const platform::Response reply = co_await std::move(sending);
  co_return NotificationCounts::fromJson(objectOf(reply));
}

QCoro::Task<QList<FlowNotification>> FlowNotificationsService::list() const {
  QCoro::Task<QList<FlowNotification>> listing = group().list();
  co_return co_await std::move(listing);
}

QCoro::Task<void> FlowNotificationsService::markRead(QString id) const {
  QCoro::Task<void> marking = group().markRead(std::move(id));
  co_await std::move(marking);
}

QCoro::Task<FlowNotification> FlowNotificationsService::answer(QString id, QString buttonId, QString comment) const {
  QCoro::Task<FlowNotification> answering = group().answer(std::move(id), approvalAnswer(buttonId, comment));
  co_return co_await std::move(answering);
}

const platform::FutureProvider<QList<FlowNotification>> flowNotificationsListProvider(
    QStringLiteral("flowNotificationsListProvider"),
    [](platform::Ref& ref) -> QCoro::Task<QList<FlowNotification>> {
      const FlowNotificationsService service(ref.watch(core::apiClientProvider));
      QCoro::Task<QList<FlowNotification>> listing = service.list();
      co_return co_await std::move(listing);
    },
    platform::Retention::autoDispose);

const platform::StateProvider<std::optional<int>> flowNotificationsBadgeProvider(
    QStringLiteral("flowNotificationsBadgeProvider"), [](platform::Ref& ref) -> std::optional<int> {
      // Another account's count never shows: a new account starts without one.
      ref.watch(core::accountEpochProvider);
      platform::ProviderContainer* c = &ref.container();
      auth::onUserSessionStart(ref, [c] {
        platform::detach(badgeCountFromServer(*c), QStringLiteral("[notify] flow notifications count"));
      });
      return std::nullopt;
    });

QCoro::Task<void> badgeCountFromServer(platform::ProviderContainer& container) {
  platform::ProviderContainer* c = &container;
  const int epoch = c->read(core::accountEpochProvider);
  // The container may be gone when the answer comes (the run or a test ended).
  const platform::AliveGuard alive = c->readNotifier(flowNotificationsBadgeProvider).alive();
  const std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<NotificationCounts>> loading =
      platform::outcomeOf([&] { return api->group<FlowNotificationsApi>().counts(); });
  const platform::Outcome<NotificationCounts> counts = co_await std::move(loading);
  if (!counts) {
    platform::noteHandledFailure("notify.flow", "the notification count stays as it was", counts.failure());
    co_return;  // the count stays as it was
  }
  if (!alive || c->read(core::accountEpochProvider) != epoch) co_return;
  // The larger of the two, not their sum: an open approval is usually an unread notice too.
  c->readNotifier(flowNotificationsBadgeProvider)
      .setState(static_cast<int>(std::max(counts->openApprovals, counts->unread)));
}

QString flowTime(const QDateTime& t) {
  const QDateTime local = t.toLocalTime();
  return QString::number(local.date().year()) + local.toString(QStringLiteral("-MM-dd HH:mm"));
}

QString flowMetaLine(const FlowNotification& n, const FlowText& text) {
  QStringList parts;
  if (n.flowName && !n.flowName->isEmpty()) parts.append(*n.flowName);
  parts.append(flowTime(n.createdAt));
  if (n.unread()) parts.append(text(QStringLiteral("app.flownotify.unread"), {}));
  return parts.join(QStringLiteral(" \u00B7 "));
}

QString flowStateLine(const FlowNotification& n, const FlowText& text) {
  if (!n.approval || n.approval->open()) return {};
  const FlowApproval& a = *n.approval;
  if (a.state == u"answered") {
    QString answer = a.answer.value_or(QString());
    for (const ApprovalButton& b : a.buttons)
      if (a.answer && b.id == *a.answer) answer = b.label;
    return text(QStringLiteral("app.flownotify.answered"), {{QStringLiteral("answer"), answer}});
  }
  if (a.state == u"timed_out") return text(QStringLiteral("app.flownotify.timed_out"), {});
  return text(QStringLiteral("app.flownotify.closed"), {});
}

}  // namespace tarn::notify
