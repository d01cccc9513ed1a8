#include "app/notify/events/native_event.h"

#include <gtest/gtest.h>

#include "tests/types/enums/qstring_printer.h"

using namespace tarn::notify;

namespace {
QVariantMap msg(const char* type, QVariantMap more = {}) {
  more.insert("type", QString::fromUtf8(type));
  return more;
}
}  // namespace

// The call-screen, share, watch and push events decode though nothing acts on them here.
TEST(NativeEvents, DecodedByType) {
  const QVariantMap route{{"id", "r1"}, {"type", "car"}, {"name", "Car"}};
  const struct {
    const char* what;
    QVariant message;
    std::optional<NativeEvent> event;
  } cases[] = {
      {"not a map", QVariant("token"), std::nullopt},
      {"unknown type", msg("teleport", {{"callId", "c"}}), std::nullopt},
      {"no type", QVariantMap{{"callId", "c"}}, std::nullopt},
      {"token", msg("token", {{"token", "abc"}}), PushTokenRefreshed{SecretText("abc")}},
      {"push cancelled", msg("pushCancelled", {{"callId", "c"}}), PushCancelled{"c"}},
      {"push cancelled without id", msg("pushCancelled"), std::nullopt},
      {"push notice", msg("pushNotification", {{"kind", "sms"}, {"pushId", 4}}),
       PushNotice{"sms", std::nullopt, "", {}}},
      {"answer", msg("answer", {{"callId", "c"}}), NativeCallAction{"answer", "c"}},
      {"ended", msg("ended", {{"callId", "c"}}), NativeCallAction{"ended", "c"}},
      {"hold as a string", msg("hold", {{"callId", "c"}, {"held", "true"}}), NativeHold{"c", false}},
      {"hold", msg("hold", {{"callId", "c"}, {"held", true}}), NativeHold{"c", true}},
      {"mute", msg("mute", {{"callId", "c"}, {"muted", true}}), NativeMute{"c", true}},
      {"audio route of an unknown type",
       msg("audioRoute", {{"callId", "c"}, {"current", route}, {"available", QVariantList{route, 3}}}),
       AudioRouteChange{
           "c", AudioRoute{"r1", AudioRouteType::unknown, "Car"}, {AudioRoute{"r1", AudioRouteType::unknown, "Car"}}}},
      {"audio route without a valid current",
       msg("audioRoute", {{"callId", "c"}, {"current", QVariantMap{{"type", "speaker"}}}}),
       AudioRouteChange{"c", std::nullopt, {}}},
      {"call note", msg("micRestricted", {{"callId", "c"}}), NativeCallNote{"micRestricted", "c"}},
      {"call note without id", msg("showCall"), std::nullopt},
      {"dial request", msg("dialRequest", {{"number", "+491"}}), NativeDialRequest{"+491"}},
      {"watch control", msg("watchControl", {{"action", "hangup"}, {"ref", "w"}}),
       WatchCallControl{"hangup", "w", std::nullopt, std::nullopt}},
      {"reply without replyId", msg("notificationReply", {{"kind", "sms"}, {"conversationId", "c"}, {"text", "t"}}),
       std::nullopt},
      {"share with nothing", msg("shareReceived", {{"text", ""}}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeNativeEvent(c.message), c.event) << c.what;
}

TEST(NativeEvents, WhatTheBridgeMakesOfNotificationEvents) {
  const QString uuid = "0b9a6c2e-1f3d-4c5b-8a7e-9d0c1b2a3f4e";
  auto opened = [](const char* kind, const QString& id = "c-1") { return NativeEvent(NotificationOpened{kind, id}); };
  auto notice = [](const char* kind, std::optional<QString> id) {
    return NativeEvent(PushNotice{kind, std::move(id), "p", std::nullopt});
  };
  using O = NotificationOutcome;
  const struct {
    const char* what;
    NativeEvent event;
    NotificationOutcome outcome;
  } cases[] = {
      {"sms opened", opened("sms"), O{SmsThreadOpened{"c-1"}}},
      {"chat opened", opened("chat"), O{ChatRoomOpened{"c-1"}}},
      {"missed call opened", opened("missed_call"), O{CallsOpened{false}}},
      {"voicemail opened", opened("voicemail"), O{CallsOpened{true}}},
      {"alert without id", opened("alert", ""), O{AlertOpened{std::nullopt}}},
      {"flow alert", opened("alert", "flow-notice-7"), O{AlertOpened{"flow-notice-7"}}},
      {"screening summary", opened("screening_summary", uuid), O{ScreeningOpened{uuid, true, false}}},
      {"screening wrong", opened("screening_wrong", uuid), O{ScreeningOpened{uuid, true, true}}},
      {"screening take", opened("screening_take", uuid),
       O{ScreeningActionRequested{uuid, "take", std::nullopt, std::nullopt}}},
      {"another screening kind", opened("screening_zzz", uuid), O{}},
      {"unknown kind", opened("weather"), O{}},
      {"sms reply", NotificationReplied{"sms", "c-1", "on my way", "r-1"},
       O{SmsReplyRequested{"c-1", "on my way", "r-1"}}},
      {"chat reply", NotificationReplied{"chat", "c-1", "ok", "r-2"},
       O{std::nullopt, ChatIntent(ChatReplyRequested{"c-1", "ok", "r-2"})}},
      {"screening reply", NotificationReplied{"screening", uuid, "one moment", "r-3"},
       O{ScreeningActionRequested{uuid, "reply", QString("one moment"), QString("r-3")}}},
      {"reply of another kind", NotificationReplied{"fax", "c-1", "x", "r-4"}, O{std::nullopt, std::nullopt, "r-4"}},
      {"chat mark read", NotificationMarkRead{"chat", "c-1"}, O{std::nullopt, ChatIntent(ChatMarkRead{"c-1"})}},
      {"sms mark read", NotificationMarkRead{"sms", "c-1"}, O{}},
      {"flow approval push", notice("alert", "flow-approval-3"), O{FlowNoticePushArrived{}}},
      {"other alert push", notice("alert", "incident-3"), O{}},
      {"chat push without id", notice("chat", std::nullopt), O{}},
      {"live screening push", notice("screening_live", uuid), O{ScreeningPushArrived{true}}},
      {"message request", NativeMessageRequest{"+49"}, O{MessageNumberRequested{"+49"}}},
      {"a call action", NativeCallAction{"answer", "c"}, O{}},
  };
  for (const auto& c : cases) EXPECT_TRUE(notificationOutcome(c.event) == c.outcome) << c.what;
}
