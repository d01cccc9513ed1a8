#include "app/notify/events/host_events.h"
#include "app/notify/events/intents.h"

#include <gtest/gtest.h>

#include "tests/support/record_checks.h"
#include "tests/types/enums/qstring_printer.h"

using namespace tarn::notify;
using tarn::test::expectHidden;
using tarn::test::expectValueRecord;

namespace {
const QString kNumber = QStringLiteral("+4915112345678");
const QString kText = QStringLiteral("see you at nine");
const QString kToken = QStringLiteral("a1b2c3d4e5f60718");
const QString kPath = QStringLiteral("/home/ann/Private/contract.pdf");
const QString kFile = QStringLiteral("contract.pdf");

SharedFile file(const QString& name = kFile) { return {kPath, name, QStringLiteral("application/pdf")}; }

ShareReceived share() { return {kText, {file()}, QStringLiteral("room-7"), 1}; }

IncomingCallPush push() {
  return {QStringLiteral("host-call-1"), kNumber,     QStringLiteral("p-9"), SecretText(kToken),
          QStringLiteral("dev-3"),       std::nullopt};
}
}  // namespace

// Every text form, and the private texts each one must never show.
TEST(NotifyEvents, TextFormsHidePersonalData) {
  const struct {
    QString actual;
    const char* expected;
    QStringList hidden;
  } cases[] = {
      {PushTokenRefreshed{SecretText(kToken)}.toString(), "PushTokenRefreshed(<redacted>)", {kToken}},
      {push().toString(), "IncomingCallPush(host-call-1)", {kNumber, kToken, "p-9", "dev-3"}},
      {NotificationOpened{"sms", "conv-1"}.toString(), "NotificationOpened(sms)", {}},
      {NotificationReplied{"chat", "conv-1", kText, "r-5"}.toString(), "NotificationReplied(chat, r-5)", {kText}},
      {NotificationMarkRead{"chat", "conv-1"}.toString(), "NotificationMarkRead(chat)", {}},
      {file().toString(), "SharedFile(contract.pdf)", {kPath}},
      {share().toString(), "ShareReceived(1 files)", {kText, kFile, kPath, "room-7"}},
      {ShareReceived{std::nullopt, {file(), file("b.png")}, std::nullopt, 0}.toString(), "ShareReceived(2 files)", {}},
      {NativeDialRequest{kNumber}.toString(), "NativeDialRequest()", {kNumber}},
      {NativeMessageRequest{kNumber}.toString(), "NativeMessageRequest()", {kNumber}},
      {WatchCallControl{"hangup", "ref-1", "2001", "12"}.toString(), "WatchCallControl(hangup)", {"ref-1", "2001"}},
      {MessageNumberRequested{kNumber}.toString(), "MessageNumberRequested(<number>)", {kNumber}},
      {SmsReplyRequested{"conv-2", kText, "r-1"}.toString(), "SmsReplyRequested(conv-2, <text>)", {kText}},
      {ScreeningActionRequested{"s-1", "reply", kText, "r-2"}.toString(),
       "ScreeningActionRequested(reply)",
       {kText, "s-1"}},
      {ChatReplyRequested{"room-3", kText, "r-3"}.toString(), "ChatReplyRequested(room-3, <text>)", {kText}},
      {ChatShareArrived{share()}.toString(), "ChatShareArrived(ShareReceived(1 files))", {kText, kFile, kPath}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    expectHidden(c.actual, c.hidden);
  }
}

TEST(NotifyEvents, EqualityAndHashTakeEveryField) {
  expectValueRecord(PushTokenRefreshed{SecretText(kToken)}, {PushTokenRefreshed{SecretText("ffff")}});
  auto p = [](auto change) {
    IncomingCallPush v = push();
    change(v);
    return v;
  };
  expectValueRecord(push(), {p([](auto& v) { v.callId = "x"; }), p([](auto& v) { v.number.reset(); }),
                             p([](auto& v) { v.pushId = ""; }), p([](auto& v) { v.receipt = SecretText("r"); }),
                             p([](auto& v) { v.deviceId = "d"; }), p([](auto& v) { v.dropped = "busy"; })});
  expectValueRecord(NotificationOpened{"sms", "c"}, {{"chat", "c"}, {"sms", "d"}});
  expectValueRecord(NotificationMarkRead{"sms", "c"}, {{"chat", "c"}, {"sms", "d"}});
  expectValueRecord(NotificationReplied{"sms", "c", "t", "r"},
                    {{"chat", "c", "t", "r"}, {"sms", "d", "t", "r"}, {"sms", "c", "u", "r"}, {"sms", "c", "t", "s"}});
  expectValueRecord(file(),
                    {{"/other", kFile, "application/pdf"}, {kPath, "b", "application/pdf"}, {kPath, kFile, ""}});
  // Files take part element by element, in order.
  const ShareReceived two{kText, {file("a"), file("b")}, "room", 0};
  expectValueRecord(two, {{std::nullopt, {file("a"), file("b")}, "room", 0},
                          {kText, {file("b"), file("a")}, "room", 0},
                          {kText, {file("a")}, "room", 0},
                          {kText, {file("a"), file("b")}, std::nullopt, 0},
                          {kText, {file("a"), file("b")}, "room", 2}});
  expectValueRecord(NativeDialRequest{"1"}, {{"2"}});
  expectValueRecord(NativeMessageRequest{"1"}, {{"2"}});
  expectValueRecord(
      WatchCallControl{"a", "r", "t", "d"},
      {{"b", "r", "t", "d"}, {"a", "s", "t", "d"}, {"a", "r", std::nullopt, "d"}, {"a", "r", "t", std::nullopt}});
  expectValueRecord(MessageNumberRequested{"1"}, {{"2"}});
  expectValueRecord(SmsReplyRequested{"c", "t", "r"}, {{"d", "t", "r"}, {"c", "u", "r"}, {"c", "t", "s"}});
  expectValueRecord(ChatReplyRequested{"c", "t", "r"}, {{"d", "t", "r"}, {"c", "u", "r"}, {"c", "t", "s"}});
  expectValueRecord(ScreeningActionRequested{"s", "take", std::nullopt, std::nullopt},
                    {{"t", "take", std::nullopt, std::nullopt},
                     {"s", "block", std::nullopt, std::nullopt},
                     {"s", "take", "x", std::nullopt},
                     {"s", "take", std::nullopt, "r"}});
  expectValueRecord(ChatShareArrived{two}, {ChatShareArrived{share()}});
}

TEST(NotifyEvents, RequiredKeysAndWrongTypes) {
  const QVariantMap reply{{"kind", "sms"}, {"conversationId", "c1"}, {"text", "hi"}, {"replyId", "r1"}};
  EXPECT_EQ(NotificationReplied::fromMap(reply), (NotificationReplied{"sms", "c1", "hi", "r1"}));
  // Each required key missing, or not a text, gives no event.
  for (const char* key : {"kind", "conversationId", "text", "replyId"}) {
    QVariantMap without = reply;
    without.remove(key);
    EXPECT_FALSE(NotificationReplied::fromMap(without).has_value()) << key;
    QVariantMap wrong = reply;
    wrong[key] = 5;
    EXPECT_FALSE(NotificationReplied::fromMap(wrong).has_value()) << key;
  }
  EXPECT_FALSE(NotificationOpened::fromMap({{"kind", "sms"}}).has_value());
  EXPECT_EQ(NotificationMarkRead::fromMap({{"kind", "chat"}, {"conversationId", "c"}}),
            (NotificationMarkRead{"chat", "c"}));
  EXPECT_FALSE(PushTokenRefreshed::fromMap({{"token", QVariantList{}}}).has_value());
  EXPECT_EQ(PushTokenRefreshed::fromMap({{"token", kToken}})->token.reveal(), kToken);
  EXPECT_FALSE(NativeDialRequest::fromMap({}).has_value());
  EXPECT_EQ(NativeMessageRequest::fromMap({{"number", kNumber}}), NativeMessageRequest{kNumber});
  EXPECT_FALSE(WatchCallControl::fromMap({{"action", "answer"}}).has_value());
  EXPECT_EQ(WatchCallControl::fromMap({{"action", "dtmf"}, {"ref", "r"}, {"digits", "5"}, {"target", 7}}),
            (WatchCallControl{"dtmf", "r", std::nullopt, "5"}));
}

TEST(NotifyEvents, IncomingCallPushDefaults) {
  const auto minimal = IncomingCallPush::fromMap({{"callId", "c"}, {"dropped", true}});
  ASSERT_TRUE(minimal.has_value());
  EXPECT_EQ(minimal->pushId, QString(""));
  EXPECT_FALSE(minimal->number || minimal->receipt || minimal->deviceId || minimal->dropped);
  const auto full = IncomingCallPush::fromMap(
      {{"callId", "host-call-1"}, {"number", kNumber}, {"pushId", "p-9"}, {"receipt", kToken}, {"deviceId", "dev-3"}});
  EXPECT_EQ(full, push());
  EXPECT_FALSE(IncomingCallPush::fromMap({{"number", kNumber}}).has_value());
}

TEST(NotifyEvents, ShareReceivedFromHostMap) {
  const QVariantMap good{{"path", kPath}, {"name", kFile}};
  const QVariantMap noPath{{"name", "x.png"}, {"mime", "image/png"}};
  const struct {
    const char* name;
    QVariantMap map;
    std::optional<ShareReceived> expected;
  } cases[] = {
      {"empty text, no files", {{"text", ""}}, std::nullopt},
      {"nothing", {}, std::nullopt},
      {"only invalid files", {{"files", QVariantList{noPath, "x", 3}}}, std::nullopt},
      {"one valid file among invalid ones",
       {{"text", ""}, {"files", QVariantList{good, noPath, "x"}}},
       ShareReceived{"", {{kPath, kFile, ""}}, std::nullopt, 0}},
      {"text only, files not a list",
       {{"text", "hello"}, {"files", good}, {"room", "r"}, {"dropped", 2}},
       ShareReceived{"hello", {}, "r", 2}},
      {"dropped of the wrong type", {{"text", "t"}, {"dropped", "2"}}, ShareReceived{"t", {}, std::nullopt, 0}},
      {"dropped sent as a whole double", {{"text", "t"}, {"dropped", 3.0}}, ShareReceived{"t", {}, std::nullopt, 3}},
      {"dropped as a fraction", {{"text", "t"}, {"dropped", 2.5}}, ShareReceived{"t", {}, std::nullopt, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ShareReceived::fromMap(c.map), c.expected) << c.name;
  EXPECT_EQ(SharedFile::fromMap({{"path", kPath}, {"name", kFile}, {"mime", 4}}), (SharedFile{kPath, kFile, ""}));
}
