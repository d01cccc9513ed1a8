#pragma once
// InboxApi: the team inbox's REST group of the account's ApiClient, one call per endpoint under
// /api/v1/inbox (ids go into paths as single encoded segments; query entries without a value are
// left out; replies read strictly). InboxRepository: the operations the inbox views call, with
// the page sizes, the cursors and their sentinels, and the failure forms:
//   actions (take, archive, assign, transfer, markRead, sendText, sendTemplate, uploadMedia;
//     sendTextAgain fails as its read or as sendText):
//     InboxException: 400 file, 403 forbidden, 409 conflict, 429 busy, else generic
//   retryMessage, markDelivered: the same with 409 notRetryable
//   deliveryCall: the codes VELK-INT-DELIVERY-NO-LINE / -NOT-AN-ORDER / -ORDER-NOT-FOUND noLine
//   reads: ApiFailure with only `forbidden` (403) set
//   postTyping, visitorTyping, mediaCapabilities, loadRouteTargets: never fail
// A reply that does not decode passes as its DecodeError.
// Threading: event loop only; the repository keeps no state between calls.

#include "app/inbox/team/inbox_records.h"

#include "app/core/http/api_client.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::inbox {

inline constexpr int kConversationPage = 100;
inline constexpr int kMessagePage = 200;
inline constexpr int kAfterCap = 2000;
inline const QString kBeforeAtSentinel = QStringLiteral("9999-12-31T23:59:59Z");
inline const QString kBeforeIdSentinel = QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff");

class InboxApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // GET conversations ?status &before_at &before_id &limit (channel_id, assignee, route_kind,
  // route_target_id exist and stay none).
  QCoro::Task<InboxConversationPage> listConversations(QString status, std::optional<QString> beforeAt,
                                                       std::optional<QString> beforeId, int limit) const;
  QCoro::Task<InboxConversation> getConversation(QString id) const;
  // before_* or after_* (the other pair none).
  QCoro::Task<InboxMessagePage> listMessages(QString id, core::OptionalPairs cursor, int limit) const;
  // POST conversations/{id}/{action} without a body (read, take, archive), or with one.
  QCoro::Task<InboxConversation> conversationAction(QString id, QString action,
                                                    std::optional<QJsonObject> body = std::nullopt) const;
  QCoro::Task<InboxMessage> sendMessage(QString id, InboxSendRequest request) const;
  QCoro::Task<InboxMessage> uploadMedia(QString id, core::OptionalPairs query, QByteArray bytes,
                                        platform::ProgressCallback progress) const;
  QCoro::Task<QByteArray> downloadMedia(QString id, QString messageId) const;
  QCoro::Task<InboxMessage> messageAction(QString id, QString messageId, QString action) const;
  QCoro::Task<InboxTyping> typing(QString id, bool post) const;
  // None for an empty reply.
  QCoro::Task<std::optional<InboxMediaCapabilities>> mediaCapabilities(QString id) const;
  QCoro::Task<QuickReplyList> quickReplies(std::optional<QString> channelKind) const;
  QCoro::Task<MessageTemplateList> messageTemplates(QString channelId, bool refresh) const;
  QCoro::Task<QJsonObject> deliveryCall(QString id) const;
};

struct RouteTarget {
  QString id;
  QString label;
  bool operator==(const RouteTarget&) const = default;
};

// By label in lower case, code unit by code unit; equal labels keep their order.
bool compareRouteTargets(const RouteTarget& a, const RouteTarget& b);
QList<RouteTarget> sortRouteTargets(QList<RouteTarget> targets);

struct RouteTargets {
  QList<RouteTarget> users;
  QList<RouteTarget> queues;
  QList<RouteTarget> ringGroups;
  QList<RouteTarget> extensions;
  // "user", "queue", "ring_group", "extension"; any other kind: empty.
  QList<RouteTarget> ofKind(const QString& kind) const;
  bool operator==(const RouteTargets&) const = default;
};

class InboxRepository {
 public:
  explicit InboxRepository(std::shared_ptr<core::ApiClient> api);

  QCoro::Task<QList<InboxConversation>> listConversations(QString status,
                                                          std::optional<InboxConversation> before = std::nullopt) const;
  QCoro::Task<InboxConversation> getConversation(QString id) const;
  QCoro::Task<QList<InboxMessage>> listMessagesBefore(QString id, std::optional<InboxMessage> before) const;
  QCoro::Task<QList<InboxMessage>> listMessagesAfter(QString id, std::optional<InboxMessage> after) const;
  QCoro::Task<InboxConversation> markRead(QString id) const;
  QCoro::Task<InboxMessage> sendText(QString id, QString text) const;
  // The press after a failed sendText of the same text: the server may have stored it and lost
  // only the answer (the API takes no key to tell a repeat), so the messages after `after`, the
  // newest one known when that send went, are read first; the outgoing copies of the text found
  // there stand for the send, and only without one is it posted again.
  QCoro::Task<QList<InboxMessage>> sendTextAgain(QString id, QString text, std::optional<InboxMessage> after) const;
  QCoro::Task<InboxMessage> sendTemplate(QString id, TemplateSendRequest request) const;
  QCoro::Task<InboxMessage> uploadMedia(QString id, QString fileName, QByteArray bytes, std::optional<QString> caption,
                                        bool asLink, platform::ProgressCallback progress) const;
  QCoro::Task<QByteArray> downloadMedia(QString id, QString messageId) const;
  QCoro::Task<InboxMessage> retryMessage(QString id, QString messageId) const;
  QCoro::Task<InboxMessage> markDelivered(QString id, QString messageId) const;
  QCoro::Task<bool> postTyping(QString id) const;
  QCoro::Task<bool> visitorTyping(QString id) const;
  QCoro::Task<std::optional<InboxMediaCapabilities>> mediaCapabilities(QString id) const;
  QCoro::Task<QList<QuickReply>> quickReplies(QString channelKind) const;
  QCoro::Task<QList<MessageTemplate>> messageTemplates(QString channelId, bool refresh) const;
  QCoro::Task<InboxConversation> take(QString id) const;
  QCoro::Task<InboxConversation> archive(QString id) const;
  QCoro::Task<InboxConversation> assign(QString id, QString userId) const;
  QCoro::Task<InboxConversation> transfer(QString id, InboxRoute route) const;
  QCoro::Task<DeliveryCallResult> deliveryCall(QString id) const;
  QCoro::Task<RouteTargets> loadRouteTargets() const;

  const std::shared_ptr<core::ApiClient>& api() const { return api_; }

 private:
  InboxApi& group() const { return api_->group<InboxApi>(); }
  std::shared_ptr<core::ApiClient> api_;
};

// The status mapping of the action guard (retry: 409 is notRetryable).
InboxProblem problemOfStatus(std::optional<int> status, bool retry);

}  // namespace tarn::inbox
