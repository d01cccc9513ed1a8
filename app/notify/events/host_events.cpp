#include "app/notify/events/host_events.h"

#include "app/platform/channels/host_map.h"

namespace tarn::notify {

using platform::hostInt;
using platform::hostList;
using platform::hostMap;
using platform::hostText;
using types::TextForm;

namespace {
// A notification event with its kind and conversation id read; none when either is missing.
template <class Event>
std::optional<Event> notificationEvent(const QVariantMap& map) {
  const auto kind = hostText(map, u"kind");
  const auto conversationId = hostText(map, u"conversationId");
  if (!kind || !conversationId) return std::nullopt;
  Event e;
  e.kind = *kind;
  e.conversationId = *conversationId;
  return e;
}

template <class Request>
std::optional<Request> numberRequest(const QVariantMap& map) {
  const auto number = hostText(map, u"number");
  if (!number) return std::nullopt;
  return Request{*number};
}
}  // namespace

std::optional<PushTokenRefreshed> PushTokenRefreshed::fromMap(const QVariantMap& map) {
  const auto token = hostText(map, u"token");
  if (!token) return std::nullopt;
  return PushTokenRefreshed{SecretText(*token)};
}

QString PushTokenRefreshed::toString() const { return TextForm(u"PushTokenRefreshed").add(token).str(); }

std::optional<IncomingCallPush> IncomingCallPush::fromMap(const QVariantMap& map) {
  const auto callId = hostText(map, u"callId");
  if (!callId) return std::nullopt;
  IncomingCallPush push;
  push.callId = *callId;
  push.number = hostText(map, u"number");
  push.pushId = hostText(map, u"pushId").value_or(QString());
  if (const auto receipt = hostText(map, u"receipt")) push.receipt = SecretText(*receipt);
  push.deviceId = hostText(map, u"deviceId");
  push.dropped = hostText(map, u"dropped");
  return push;
}

QString IncomingCallPush::toString() const { return TextForm(u"IncomingCallPush").add(callId).str(); }

std::optional<NotificationOpened> NotificationOpened::fromMap(const QVariantMap& map) {
  return notificationEvent<NotificationOpened>(map);
}

QString NotificationOpened::toString() const { return TextForm(u"NotificationOpened").add(kind).str(); }

std::optional<NotificationReplied> NotificationReplied::fromMap(const QVariantMap& map) {
  auto e = notificationEvent<NotificationReplied>(map);
  const auto text = hostText(map, u"text");
  const auto replyId = hostText(map, u"replyId");
  if (!e || !text || !replyId) return std::nullopt;
  e->text = *text;
  e->replyId = *replyId;
  return e;
}

QString NotificationReplied::toString() const { return TextForm(u"NotificationReplied").add(kind).add(replyId).str(); }

std::optional<NotificationMarkRead> NotificationMarkRead::fromMap(const QVariantMap& map) {
  return notificationEvent<NotificationMarkRead>(map);
}

QString NotificationMarkRead::toString() const { return TextForm(u"NotificationMarkRead").add(kind).str(); }

std::optional<SharedFile> SharedFile::fromMap(const QVariantMap& map) {
  const auto path = hostText(map, u"path");
  const auto name = hostText(map, u"name");
  if (!path || !name) return std::nullopt;
  return SharedFile{*path, *name, hostText(map, u"mime").value_or(QString())};
}

QString SharedFile::toString() const { return TextForm(u"SharedFile").add(name).str(); }

std::optional<ShareReceived> ShareReceived::fromMap(const QVariantMap& map) {
  ShareReceived share;
  share.text = hostText(map, u"text");
  for (const QVariant& entry : hostList(map, u"files").value_or(QVariantList())) {
    const auto fileMap = hostMap(entry);
    if (!fileMap) continue;
    if (auto file = SharedFile::fromMap(*fileMap)) share.files.push_back(std::move(*file));
  }
  if ((!share.text || share.text->isEmpty()) && share.files.empty()) return std::nullopt;
  share.room = hostText(map, u"room");
  share.dropped = hostInt(map, u"dropped").value_or(0);
  return share;
}

QString ShareReceived::toString() const {
  return TextForm(u"ShareReceived").add(QString::number(files.size()) + QStringLiteral(" files")).str();
}

std::optional<NativeDialRequest> NativeDialRequest::fromMap(const QVariantMap& map) {
  return numberRequest<NativeDialRequest>(map);
}

QString NativeDialRequest::toString() const { return TextForm(u"NativeDialRequest").str(); }

std::optional<NativeMessageRequest> NativeMessageRequest::fromMap(const QVariantMap& map) {
  return numberRequest<NativeMessageRequest>(map);
}

QString NativeMessageRequest::toString() const { return TextForm(u"NativeMessageRequest").str(); }

std::optional<WatchCallControl> WatchCallControl::fromMap(const QVariantMap& map) {
  const auto action = hostText(map, u"action");
  const auto ref = hostText(map, u"ref");
  if (!action || !ref) return std::nullopt;
  return WatchCallControl{*action, *ref, hostText(map, u"target"), hostText(map, u"digits")};
}

QString WatchCallControl::toString() const { return TextForm(u"WatchCallControl").add(action).str(); }

}  // namespace tarn::notify
