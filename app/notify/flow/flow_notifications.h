#pragma once
// Flow notifications and approvals (/api/v1/me/flow-notifications): the records, the REST group
// with its counts call, the service the screen calls, the list and the badge count, and what a
// card shows. Failures of the HTTP client reach the caller unchanged.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::notify {

#define TARN_APPROVAL_BUTTON(F) \
  F(QString, id, "id")          \
  F(QString, label, "label")
struct ApprovalButton {
  TARN_RECORD(ApprovalButton, TARN_APPROVAL_BUTTON)
  TARN_RECORD_JSON(ApprovalButton)
};
using ApprovalButtons = QList<ApprovalButton>;

#define TARN_FLOW_APPROVAL(F)                          \
  F(bool, allowComment, "allow_comment")               \
  F(std::optional<QString>, answer, "answer")          \
  F(std::optional<QString>, answeredBy, "answered_by") \
  F(ApprovalButtons, buttons, "buttons")               \
  F(QDateTime, expiresAt, "expires_at")                \
  F(QString, state, "state")
struct FlowApproval {
  TARN_RECORD(FlowApproval, TARN_FLOW_APPROVAL)
  TARN_RECORD_JSON(FlowApproval)
  bool open() const { return state == u"open"; }
};

#define TARN_FLOW_NOTIFICATION(F)                      \
  F(std::optional<FlowApproval>, approval, "approval") \
  F(QDateTime, createdAt, "created_at")                \
  F(QString, flowId, "flow_id")                        \
  F(std::optional<QString>, flowName, "flow_name")     \
  F(QString, id, "id")                                 \
  F(QString, kind, "kind")                             \
  F(QString, message, "message")                       \
  F(std::optional<QDateTime>, readAt, "read_at")       \
  F(std::optional<QString>, runId, "run_id")           \
  F(QString, title, "title")
struct FlowNotification {
  TARN_RECORD(FlowNotification, TARN_FLOW_NOTIFICATION)
  TARN_RECORD_JSON(FlowNotification)
  bool unread() const { return !readAt; }
};

#define TARN_NOTIFICATION_COUNTS(F)          \
  F(qint64, openApprovals, "open_approvals") \
  F(qint64, unread, "unread")
struct NotificationCounts {
  TARN_RECORD(NotificationCounts, TARN_NOTIFICATION_COUNTS)
  TARN_RECORD_JSON(NotificationCounts)
};

// The body of an answer: all three keys are written, the comment as null when there is none.
struct ApprovalAnswer {
  QString answer;
  std::optional<QString> comment;
  QString via = QStringLiteral("app");
  QJsonObject toJson() const;
};

class FlowNotificationsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // The first page (limit 50); the cursor is not followed.
  QCoro::Task<QList<FlowNotification>> list() const;
  QCoro::Task<void> markRead(QString id) const;
  QCoro::Task<FlowNotification> answer(QString id, ApprovalAnswer body) const;
  QCoro::Task<NotificationCounts> counts() const;
};

// What the screen calls, over the active account's client.
class FlowNotificationsService {
 public:
  explicit FlowNotificationsService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<QList<FlowNotification>> list() const;
  QCoro::Task<void> markRead(QString id) const;
  // The comment is trimmed; an empty one is sent as null.
  QCoro::Task<FlowNotification> answer(QString id, QString buttonId, QString comment) const;

 private:
  FlowNotificationsApi& group() const { return api_->group<FlowNotificationsApi>(); }
  std::shared_ptr<core::ApiClient> api_;
};

ApprovalAnswer approvalAnswer(const QString& buttonId, const QString& comment);

// The screen's list (invalidated to reload).
extern const platform::FutureProvider<QList<FlowNotification>> flowNotificationsListProvider;

// What a card shows besides its title and message.
using FlowText = std::function<QString(const QString& key, const QVariantMap& args)>;
// Flow name, creation time and, while unread, the unread word, joined with " · ".
QString flowMetaLine(const FlowNotification& n, const FlowText& text);
// The line of an approval that is no longer open ("" while open or without an approval).
QString flowStateLine(const FlowNotification& n, const FlowText& text);
// Local time as "2025-03-09 07:05".
QString flowTime(const QDateTime& t);

}  // namespace tarn::notify
