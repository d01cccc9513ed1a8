// A room's summary of unread messages and a message's translation: where each is made (the
// server, this computer, or nowhere) as a table of the server's AI state and what the device
// can do, and the device's runs against a fake host: the chat prompt, what is sent (a long
// message cut at a late line break), the answer cut for display, and each failure's text key.
#include "app/ai/room/room_on_device.h"
#include "app/ai/ondevice/on_device_ai.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ai;
using tarn::test::runTask;

namespace {

// Checks two layers of the room's on-device AI. The route tests are plain tables: an
// OnDeviceAiAvailability built by device() goes in, and one AssistRoute for the summary and one
// for the translation come out. The run tests put a ChannelOnDeviceAiBridge on a FakeHost's hub,
// run the task to its end, then compare the returned DeviceAnswer with the method and arguments
// the host recorded. A DeviceAnswer carries either a text or a failure key, so each run test looks
// at the half it expects.
const QString kChannel = QStringLiteral("com.quorvane.velk/ondevice_ai");

// Starts from a model that is available, with the setting on and the policy allowing it, so a
// row's result depends only on the three flags given. A default-built OnDeviceAiAvailability is
// the opposite case, which the tables use for a computer without a model.
OnDeviceAiAvailability device(bool summaries, bool translate, bool preferServer) {
  OnDeviceAiAvailability a;
  a.capabilities = {OnDeviceAiStatus::available, summaries, false, translate};
  a.settingOn = true;
  a.policyAllows = true;
  a.preferServer = preferServer;
  return a;
}

// Records what the host was asked; answers `answer` or the error `errorCode`.
struct FakeHost {
  platform::ChannelHub hub;
  QList<QPair<QString, QVariantMap>> asked;
  QVariant answer = QStringLiteral("  - Ann asks for the report  ");
  QString errorCode;
  // The handler reads the fields through this on each call, so a test can change answer or
  // errorCode between runs and the next call sees it. For the same reason the object must stay
  // where it was built while its hub is in use.
  FakeHost() {
    hub.setMethodHandler(kChannel, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
      // Recorded before the error can be thrown, so a refused request still counts as asked.
      asked.append({method, args.toMap()});
      if (!errorCode.isEmpty()) throw platform::ChannelError(errorCode, QStringLiteral("no"));
      co_return answer;
    });
  }
};

}  // namespace

TEST(RoomOnDevice, WhereTheSummaryAndTheTranslationAreMade) {
  const OnDeviceAiAvailability none;  // no model, or the setting off
  // The model here could do both jobs. Only the setting differs from device(true, true, false), so
  // a route of none in its row comes from the setting alone.
  OnDeviceAiAvailability settingOff = device(true, true, false);
  settingOff.settingOn = false;
  struct Case {
    const char* what;
    bool aiOff;
    OnDeviceAiAvailability device;
    AssistRoute summary;
    AssistRoute translation;
  };
  // The server's preference moves only the summary: with the AI on, device(true, true, false)
  // takes the summary while the translation stays with the server. With the AI off the preference
  // no longer counts: device(true, true, true) prefers the server, yet both jobs go to the device,
  // each only if the model has that ability.
  const Case cases[] = {
      {"no device: the server", false, none, AssistRoute::server, AssistRoute::server},
      {"the server preferred: the server", false, device(true, true, true), AssistRoute::server, AssistRoute::server},
      {"the device not preferred against: the device summarises, the server translates", false,
       device(true, true, false), AssistRoute::device, AssistRoute::server},
      {"the device cannot summarise: the server", false, device(false, true, false), AssistRoute::server,
       AssistRoute::server},
      {"AI off, the device can: the device", true, device(true, true, true), AssistRoute::device, AssistRoute::device},
      {"AI off, the device translates only", true, device(false, true, true), AssistRoute::none, AssistRoute::device},
      {"AI off, the setting off: nowhere", true, settingOff, AssistRoute::none, AssistRoute::none},
      {"AI off, no device: nowhere", true, none, AssistRoute::none, AssistRoute::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(summaryRoute(c.aiOff, c.device), c.summary) << c.what;
    EXPECT_EQ(translationRoute(c.aiOff, c.device), c.translation) << c.what;
  }
}

TEST(RoomOnDevice, OnlyTheServersAiOffGoesOnToTheDevice) {
  struct Case {
    std::optional<QString> code;
    OnDeviceAiAvailability device;
    AssistRoute summary;
    AssistRoute translation;
  };
  // After a refusal the job is not sent back to the server, so the choice is the device or none.
  // The rate-limit row and the row without a code use a model that could do both jobs and is
  // preferred for summaries, which shows that the refusal's code decides there and not the device.
  const Case cases[] = {
      {QStringLiteral("VELK-CHAT-AI-OFF"), device(true, true, true), AssistRoute::device, AssistRoute::device},
      {QStringLiteral("VELK-CHAT-AI-OFF"), device(false, true, true), AssistRoute::none, AssistRoute::device},
      {QStringLiteral("VELK-CHAT-AI-OFF"), OnDeviceAiAvailability{}, AssistRoute::none, AssistRoute::none},
      {QStringLiteral("VELK-CHAT-RATE-LIMIT"), device(true, true, false), AssistRoute::none, AssistRoute::none},
      {std::nullopt, device(true, true, false), AssistRoute::none, AssistRoute::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(summaryAfterRefusal(c.code, c.device), c.summary) << c.code.value_or("no code").toStdString();
    EXPECT_EQ(translationAfterRefusal(c.code, c.device), c.translation) << c.code.value_or("no code").toStdString();
  }
}

TEST(RoomOnDevice, TheUnreadLinesAreSummarisedWithTheChatPrompt) {
  FakeHost host;
  ChannelOnDeviceAiBridge bridge(&host.hub);
  // The host's default answer has two spaces at each end. The expected text has none, so the
  // answer is trimmed before it is returned.
  const DeviceAnswer got = runTask(summariseChatHere(bridge, QStringLiteral("Ann: the report?\nYou: today"), "de-DE"));
  EXPECT_EQ(got.text, QStringLiteral("- Ann asks for the report"));
  ASSERT_EQ(host.asked.size(), 1);
  EXPECT_EQ(host.asked[0].first, "generate");
  EXPECT_EQ(host.asked[0].second.value("text").toString(), "Ann: the report?\nYou: today");
  EXPECT_EQ(host.asked[0].second.value("language").toString(), "de-DE");
  // The language goes out in two forms: the tag de-DE as an argument of its own, and its English
  // name, German, inside the prompt.
  const QString prompt = host.asked[0].second.value("instructions").toString();
  EXPECT_TRUE(prompt.startsWith("You summarise unread work chat messages for the reader.")) << prompt.toStdString();
  EXPECT_TRUE(prompt.contains("bullet points in German")) << prompt.toStdString();

  // The newest lines are kept: a long transcript loses its oldest, from a whole line on.
  host.asked.clear();
  // The recent line has 5 + 5,900 = 5,905 characters. With the line of 3,000 and the line feed the
  // transcript is 8,906 long, so the cut falls inside the older line. What is left of that line is
  // dropped too, and the host gets the 5,905 characters alone.
  const QString recent = QStringLiteral("Ann: ") + QString(5900, u'n');
  runTask(summariseChatHere(bridge, QString(3000, u'o') + u'\n' + recent, "en"));
  ASSERT_EQ(host.asked.size(), 1);
  EXPECT_EQ(host.asked[0].second.value("text").toString(), recent);
}

TEST(RoomOnDevice, AMessageIsTranslatedFromItsFirstPartAndTheAnswerCutForDisplay) {
  FakeHost host;
  ChannelOnDeviceAiBridge bridge(&host.hub);
  // 10,000 characters, the last line feed of the first 6,000 at 5,800.
  const QString body = QString(5800, u'a') + u'\n' + QString(4199, u'b');
  // One long run without a break and over the display limit, so the answer has to be shortened.
  host.answer = QString(2001, u't');
  const DeviceAnswer got = runTask(translateHere(bridge, body, "fr"));
  ASSERT_EQ(host.asked.size(), 1);
  EXPECT_EQ(host.asked[0].first, "translate");
  // The first 6,000 characters would also hold the line feed and 199 of the b's. The cut goes back
  // to the line feed and leaves it out, so 5,800 characters are sent.
  EXPECT_EQ(host.asked[0].second.value("text").toString(), QString(5800, u'a'));
  EXPECT_EQ(host.asked[0].second.value("to").toString(), "fr");
  ASSERT_TRUE(got.text);
  // The ellipsis counts towards the limit: the shortened text with its mark is exactly
  // kAiOutputLimit long.
  EXPECT_EQ(got.text->size(), kAiOutputLimit);
  EXPECT_TRUE(got.text->endsWith(u'…'));
}

TEST(RoomOnDevice, FailuresAreTheirTextKeysAndBlankTextNeverReachesTheHost) {
  FakeHost host;
  ChannelOnDeviceAiBridge bridge(&host.hub);
  struct Case {
    QString errorCode;
    QVariant answer;
    const char* key;
  };
  // Known codes have a key of their own, and a code the app does not know falls back to
  // err_failed. The last row has no error code, so the host does answer, but an answer that is
  // blank after trimming is a failure and not an empty text.
  const Case cases[] = {
      {QStringLiteral("guardrail"), {}, "app.ondevice_ai.err_guardrail"},
      {QStringLiteral("language"), {}, "app.ondevice_ai.err_language"},
      {QStringLiteral("something_new"), {}, "app.ondevice_ai.err_failed"},
      {{}, QStringLiteral(" \n "), "app.ondevice_ai.err_failed"},
  };
  for (const Case& c : cases) {
    host.errorCode = c.errorCode;
    host.answer = c.answer;
    const DeviceAnswer summary = runTask(summariseChatHere(bridge, QStringLiteral("Ann: hi"), "en"));
    const DeviceAnswer translation = runTask(translateHere(bridge, QStringLiteral("hi"), "en"));
    EXPECT_FALSE(summary.text) << c.key;
    EXPECT_EQ(summary.failureKey, c.key);
    EXPECT_FALSE(translation.text) << c.key;
    EXPECT_EQ(translation.failureKey, c.key);
  }
  // The loop's own requests are cleared first. The host still answers with blank text from the
  // last row, which gives the same err_failed key, so only the empty list proves that blank input
  // stopped before the host.
  host.asked.clear();
  EXPECT_EQ(runTask(summariseChatHere(bridge, QStringLiteral("  \n\t "), "en")).failureKey,
            "app.ondevice_ai.err_failed");
  EXPECT_EQ(runTask(translateHere(bridge, QStringLiteral("   "), "en")).failureKey, "app.ondevice_ai.err_failed");
  EXPECT_TRUE(host.asked.isEmpty());
}
