#include "app/notify/events/native_event.h"

#include "app/platform/channels/host_map.h"

namespace tarn::notify {

using platform::hostFlag;
using platform::hostList;
using platform::hostMap;
using platform::hostText;

namespace {

std::optional<AudioRoute> routeOf(const QVariant& v) {
  const auto map = hostMap(v);
  if (!map) return std::nullopt;
  const auto id = hostText(*map, u"id");
  if (!id) return std::nullopt;
  static const std::pair<const char16_t*, AudioRouteType> kTypes[] = {
      {u"earpiece", AudioRouteType::earpiece},   {u"speaker", AudioRouteType::speaker},
      {u"bluetooth", AudioRouteType::bluetooth}, {u"wiredHeadset", AudioRouteType::wiredHeadset},
      {u"streaming", AudioRouteType::streaming}, {u"unknown", AudioRouteType::unknown}};
  AudioRoute route{*id, AudioRouteType::unknown, hostText(*map, u"name").value_or(QString())};
  const QString type = hostText(*map, u"type").value_or(QString());
  for (const auto& [name, t] : kTypes)
    if (type == QStringView(name)) route.type = t;
  return route;
}

template <class E>
std::optional<NativeEvent> wrap(std::optional<E> e) {
  if (!e) return std::nullopt;
  return NativeEvent(std::move(*e));
}

}  // namespace

std::optional<NativeEvent> decodeNativeEvent(const QVariant& message) {
  const auto mapped = hostMap(message);
  if (!mapped) return std::nullopt;
  const QVariantMap& m = *mapped;
  const QString type = hostText(m, u"type").value_or(QString());
  const std::optional<QString> callId = hostText(m, u"callId");
  if (type == u"token") return wrap(PushTokenRefreshed::fromMap(m));
  if (type == u"pushIncoming") return wrap(IncomingCallPush::fromMap(m));
  if (type == u"pushCancelled") return callId ? std::optional<NativeEvent>(PushCancelled{*callId}) : std::nullopt;
  if (type == u"pushNotification") {
    const auto kind = hostText(m, u"kind");
    if (!kind) return std::nullopt;
    PushNotice notice{*kind, callId, hostText(m, u"pushId").value_or(QString()), std::nullopt};
    if (const auto receipt = hostText(m, u"receipt")) notice.receipt = SecretText(*receipt);
    return notice;
  }
  if (type == u"notificationOpened") return wrap(NotificationOpened::fromMap(m));
  if (type == u"notificationReply") return wrap(NotificationReplied::fromMap(m));
  if (type == u"notificationMarkRead") return wrap(NotificationMarkRead::fromMap(m));
  if (type == u"shareReceived") return wrap(ShareReceived::fromMap(m));
  if (type == u"dialRequest") return wrap(NativeDialRequest::fromMap(m));
  if (type == u"messageRequest") return wrap(NativeMessageRequest::fromMap(m));
  if (type == u"watchControl") return wrap(WatchCallControl::fromMap(m));
  // The rest are call-screen events: each needs its call id.
  if (!callId) return std::nullopt;
  if (type == u"answer" || type == u"reject" || type == u"hangup" || type == u"ended")
    return NativeCallAction{type, *callId};
  if (type == u"hold") return NativeHold{*callId, hostFlag(m, u"held")};
  if (type == u"mute") return NativeMute{*callId, hostFlag(m, u"muted")};
  if (type == u"audioRoute") {
    AudioRouteChange change{*callId, routeOf(m.value(QStringLiteral("current"))), {}};
    for (const QVariant& v : hostList(m, u"available").value_or(QVariantList()))
      if (auto r = routeOf(v)) change.available.append(*r);
    return change;
  }
  if (type == u"telecomUnavailable" || type == u"micRestricted" || type == u"serviceRefused" || type == u"showCall")
    return NativeCallNote{type, *callId};
  return std::nullopt;
}

bool isFlowNoticeId(const QString& id) { return id.startsWith(u"flow-notice-") || id.startsWith(u"flow-approval-"); }

namespace {

NotificationOutcome intent(NotificationIntent i) { return {std::move(i), std::nullopt, std::nullopt}; }
NotificationOutcome chat(ChatIntent i) { return {std::nullopt, std::move(i), std::nullopt}; }

NotificationOutcome opened(const NotificationOpened& e) {
  const QString& k = e.kind;
  const QString& id = e.conversationId;
  if (k.startsWith(u"screening_")) {
    if (k == u"screening_live") return intent(ScreeningOpened{id, false, false});
    if (k == u"screening_summary") return intent(ScreeningOpened{id, true, false});
    if (k == u"screening_wrong") return intent(ScreeningOpened{id, true, true});
    if (k == u"screening_take" || k == u"screening_voicemail" || k == u"screening_block")
      return intent(ScreeningActionRequested{id, k.mid(10), std::nullopt, std::nullopt});
    return {};
  }
  if (k == u"sms") return intent(SmsThreadOpened{id});
  if (k == u"chat") return intent(ChatRoomOpened{id});
  if (k == u"agent_message") return intent(AgentMessagesOpened{});
  if (k == u"follow_up_due") return intent(FollowUpsOpened{});
  if (k == u"esim_install") return intent(EsimInstallOpened{});
  if (k == u"missed_call") return intent(CallsOpened{false});
  if (k == u"voicemail") return intent(CallsOpened{true});
  if (k == u"alert") return intent(AlertOpened{id.isEmpty() ? std::nullopt : std::optional<QString>(id)});
  return {};
}

NotificationOutcome pushed(const PushNotice& p) {
  const bool hasId = p.callId.has_value();
  if (p.kind == u"sms") return intent(SmsPushArrived{});
  if (p.kind == u"chat" && hasId) return chat(ChatPush{*p.callId});
  if (p.kind == u"agent_message") return intent(AgentMessagePushArrived{});
  if (p.kind == u"alert" && hasId && isFlowNoticeId(*p.callId)) return intent(FlowNoticePushArrived{});
  if ((p.kind == u"screening_live" || p.kind == u"screening_summary") && hasId)
    return intent(ScreeningPushArrived{p.kind == u"screening_live"});
  return {};
}

}  // namespace

NotificationOutcome notificationOutcome(const NativeEvent& event) {
  if (const auto* e = std::get_if<NotificationOpened>(&event)) return opened(*e);
  if (const auto* e = std::get_if<PushNotice>(&event)) return pushed(*e);
  if (const auto* e = std::get_if<NotificationReplied>(&event)) {
    if (e->kind == u"sms") return intent(SmsReplyRequested{e->conversationId, e->text, e->replyId});
    if (e->kind == u"chat") return chat(ChatReplyRequested{e->conversationId, e->text, e->replyId});
    if (e->kind == u"screening")
      return intent(ScreeningActionRequested{e->conversationId, QStringLiteral("reply"), e->text, e->replyId});
    return {std::nullopt, std::nullopt, e->replyId};
  }
  if (const auto* e = std::get_if<NotificationMarkRead>(&event)) {
    if (e->kind == u"chat") return chat(ChatMarkRead{e->conversationId});
    return {};
  }
  if (const auto* e = std::get_if<ShareReceived>(&event)) return chat(ChatShareArrived{*e});
  if (const auto* e = std::get_if<NativeMessageRequest>(&event)) return intent(MessageNumberRequested{e->number});
  return {};
}

}  // namespace tarn::notify
