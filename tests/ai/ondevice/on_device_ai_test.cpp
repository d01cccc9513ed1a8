// On-device AI against a fake host on a channel hub of the test's own: the capabilities read,
// the answers and failures of generate and translate, the limits on what goes in and comes out
// (never half a surrogate pair), the prompts' language, the bullet parser, and the in-call
// assistant's pace (4 new final lines and 20 s, on a fake clock).
#include "app/ai/ondevice/on_device_ai.h"
#include "app/ai/ondevice/in_call_assistant.h"
#include "app/call/public/captions.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ai;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

const QString kChannel = QStringLiteral("com.quorvane.velk/ondevice_ai");

// The host side: answers as told and records what generate was given.
struct FakeHost {
  platform::ChannelHub hub;
  // Read at each request, so one host can go through a whole table of replies.
  QVariant capabilities;
  // Read after the hold, not when the request arrives, so a test can still change the answer while
  // a request is pending.
  QVariant answer = QStringLiteral("- one");
  QString errorCode;  // non-empty: generate and translate answer this error
  QList<QVariantMap> generated;
  bool hold = false;
  platform::Promise<void> release;
  int answered = 0;
  FakeHost() {
    // The handler captures this object's address, so a FakeHost has to stay where it was built.
    hub.setMethodHandler(kChannel, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
      if (method == u"capabilities") co_return capabilities;
      // Only generate is recorded. A translate still goes through the hold, the count and the
      // answer below.
      if (method == u"generate") generated << args.toMap();
      if (hold) co_await release;
      // Counted before the error is thrown, so failed requests are included.
      ++answered;
      if (!errorCode.isEmpty()) throw platform::ChannelError(errorCode, QStringLiteral("no"));
      co_return answer;
    });
  }
};

// Gives the code of the failure that `run` throws, or an empty string if it returns normally.
// Another exception type is not caught here and fails the test.
QString failureCode(const std::function<void()>& run) {
  try {
    run();
  } catch (const OnDeviceAiFailure& e) {
    return e.code();
  }
  return {};
}

}  // namespace

TEST(OnDeviceBridge, CapabilitiesAnswersAndFailures) {
  FakeHost host;
  ChannelOnDeviceAiBridge bridge(&host.hub);
  struct Case {
    const char* what;
    QVariant reply;
    OnDeviceAiCapabilities want;
  };
  // A feature counts only when its value is the boolean true: "yes", 1 and a missing key all read
  // as false. While the model is downloading, summaries and replies are off even if the host says
  // true, but translation stays on. An unknown status or a reply that is not a map gives the
  // default capabilities.
  const Case cases[] = {
      {"available, summaries, no replies, translate",
       QVariantMap{{"status", "available"}, {"summaries", true}, {"replies", false}, {"translate", true}},
       {OnDeviceAiStatus::available, true, false, true}},
      {"downloading never summarises",
       QVariantMap{{"status", "downloading"}, {"summaries", true}, {"replies", true}, {"translate", true}},
       {OnDeviceAiStatus::downloading, false, false, true}},
      {"not exactly true",
       QVariantMap{{"status", "available"}, {"summaries", "yes"}, {"translate", 1}},
       {OnDeviceAiStatus::available, false, false, false}},
      {"an unknown status", QVariantMap{{"status", "soon"}}, {}},
      {"not a map", QStringLiteral("available"), {}},
  };
  for (const Case& c : cases) {
    host.capabilities = c.reply;
    EXPECT_EQ(runTask(bridge.capabilities("en", true)), c.want) << c.what;
  }
  platform::ChannelHub bare;  // no host handler at all
  ChannelOnDeviceAiBridge none(&bare);
  // Without a handler, reading the capabilities yields the defaults and does not throw, while
  // asking for text fails with "unavailable".
  EXPECT_EQ(runTask(none.capabilities("en", true)), OnDeviceAiCapabilities{});
  EXPECT_EQ(failureCode([&] { runTask(none.generate("i", "t", "en")); }), "unavailable");

  host.answer = QStringLiteral("  \n  ");
  // An answer of blanks only is treated like no answer at all, the same as the invalid value that
  // translate gets next.
  EXPECT_EQ(failureCode([&] { runTask(bridge.generate("i", "t", "en")); }), "failed");
  host.answer = QVariant();
  EXPECT_EQ(failureCode([&] { runTask(bridge.translate("t", "de")); }), "failed");
  host.answer = QStringLiteral("  Hallo \n");
  EXPECT_EQ(runTask(bridge.translate("t", "de")), "Hallo");
  host.errorCode = QStringLiteral("too_long");
  // The host's error code arrives unchanged in the failure, and the text key is built from it. A
  // code without a text of its own, such as "quota", falls back to "err_failed".
  const QString code = failureCode([&] { runTask(bridge.generate("i", "t", "en")); });
  EXPECT_EQ(onDeviceAiErrorKey(OnDeviceAiFailure(code)), "app.ondevice_ai.err_too_long");
  EXPECT_EQ(onDeviceAiErrorKey(OnDeviceAiFailure("quota")), "app.ondevice_ai.err_failed");

  // A blank text never reaches the host.
  host.errorCode.clear();
  // The calls above were recorded too, so the list is emptied before checking that nothing goes
  // out.
  host.generated.clear();
  EXPECT_EQ(failureCode([&] { runTask(summariseOnDevice(bridge, " \n\t ", "en", OnDeviceTask::voicemail)); }),
            "failed");
  EXPECT_TRUE(host.generated.isEmpty());
  // One character over the limit of 2000: the result is 1999 characters and the ellipsis, 2000 in
  // all.
  host.answer = QString(2001, u'a');
  const QString summary = runTask(summariseOnDevice(bridge, "hello", "pt-BR", OnDeviceTask::call));
  EXPECT_EQ(summary, QString(1999, u'a') + QChar(0x2026));
  ASSERT_EQ(host.generated.size(), 1);
  EXPECT_TRUE(host.generated[0].value("instructions").toString().contains("in Portuguese, each starting"));
  // The tag goes to the host unchanged, while the instructions name only the language: "pt-BR" is
  // written as "Portuguese".
  EXPECT_EQ(host.generated[0].value("language").toString(), "pt-BR");
}

TEST(OnDeviceLimits, InputAndOutputCutsKeepWholeCharacters) {
  EXPECT_EQ(clampAiInput("  short \n"), "short");
  // Keeping the tail: from after a line break found in its first 400 characters.
  QString chat = QString(6001, u'x');
  // The last 6000 of these 6001 characters begin at index 1, so the break is at offset 150 of the
  // tail, within its first 400. The text then starts after the break, at index 152, which leaves
  // 5849 characters.
  chat[1 + 150] = u'\n';
  EXPECT_EQ(clampAiInput(chat, true), QString(6001 - 152, u'x'));
  // With no break to start from, the tail is simply the last 6000 characters.
  EXPECT_EQ(clampAiInput(QString(6001, u'x'), true).size(), 6000);
  // Keeping the head: cut at a last line break past 5600.
  QString voicemail = QString(9000, u'y');
  // A break at 5700 is past 5600, so the text ends just before it, at 5700 characters.
  voicemail[5700] = u'\n';
  EXPECT_EQ(clampAiInput(voicemail, false), QString(5700, u'y'));
  voicemail[5700] = u'y';
  // A break at 5000 is too early: cutting there would lose 1000 characters that fit, so the plain
  // cut at 6000 applies.
  voicemail[5000] = u'\n';
  EXPECT_EQ(clampAiInput(voicemail, false).size(), 6000);

  // A surrogate pair across the cut goes whole or not at all.
  const QString pair = QString::fromUtf8("\U0001F600");
  ASSERT_EQ(pair.size(), 2);
  // The pair takes indexes 5999 and 6000, so a cut at 6000 would keep only its first half. That
  // half is dropped as well, leaving 5999 characters.
  const QString headCut = QString(5999, u'a') + pair + QString(10, u'b');
  EXPECT_EQ(clampAiInput(headCut, false), QString(5999, u'a'));
  // Of 6011 characters the last 6000 begin at index 11, the second half of the pair, so the tail
  // starts one later.
  const QString tailCut = QString(10, u'b') + pair + QString(5999, u'a');
  EXPECT_EQ(clampAiInput(tailCut, true), QString(5999, u'a'));
  EXPECT_EQ(clampAiOutput(QString(2000, u'c')), QString(2000, u'c'));
  // These are 2001 characters, so 1999 would be kept before the ellipsis, but the last of them is
  // the first half of the pair. It goes too, and the result is 1999 long with the ellipsis.
  const QString shown = clampAiOutput(QString(1998, u'c') + pair + "d");
  EXPECT_EQ(shown, QString(1998, u'c') + QChar(0x2026));
  EXPECT_FALSE(shown.at(shown.size() - 2).isHighSurrogate());
}

TEST(OnDevicePrompts, LanguageNames) {
  struct Case {
    const char* tag;
    const char* name;
  };
  // The part before "-" or "_" decides, in either case, so "ZH-TW" also gives Simplified Chinese.
  // Languages without a name of their own, here "nl", and an empty tag give English.
  for (const Case& c :
       {Case{"zh-Hans", "Simplified Chinese"}, Case{"zh", "Simplified Chinese"}, Case{"ZH-TW", "Simplified Chinese"},
        Case{"pt-BR", "Portuguese"}, Case{"de_DE", "German"}, Case{"nl", "English"}, Case{"", "English"}})
    EXPECT_EQ(promptLanguageName(c.tag), c.name) << c.tag;
  EXPECT_TRUE(inCallAssistantPrompt("ja").contains("lines in Japanese, one per line"));
  // This prompt takes the language's name, while the in-call prompt above takes the tag.
  EXPECT_TRUE(replySuggestionPrompt("German").contains(", in German, each at most 12 words"));
}

TEST(OnDeviceBullets, ParsesAsATable) {
  struct Case {
    const char* what;
    QString answer;
    QStringList want;
  };
  // A line ending in a colon is a heading and is dropped. Repeats are compared without case and
  // the first spelling stays, so "BUDGET 5K" disappears after "Budget 5k". Quotes are stripped
  // even when the opening and closing marks do not match. A bullet of 161 characters becomes 159
  // and an ellipsis, exactly 160.
  const Case cases[] = {
      {"markers and quotes",
       QString::fromUtf8("- Wants a refund\n2) Order 4471\n(3) \u201cCall back Friday\u201d"),
       {"Wants a refund", "Order 4471", "Call back Friday"}},
      {"at most three", "a\nb\nc\nd", {"a", "b", "c"}},
      {"headings and repeats", "Notes:\n- Budget 5k\n- BUDGET 5K\n\r\n* Next week", {"Budget 5k", "Next week"}},
      {"bullets of other kinds",
       QString::fromUtf8("\u2022 dot\n\u00b7\u00b7 middle\n'quoted'"),
       {"dot", "middle", "quoted"}},
      {"only ASCII digits are list numbers",
       QString::fromUtf8("\u0661. Arabic-Indic\n\u0967) Devanagari"),
       {QString::fromUtf8("\u0661. Arabic-Indic"), QString::fromUtf8("\u0967) Devanagari")}},
      {"nested quotes of any kind", QString::fromUtf8("\u00ab\"x\"\u300d"), {"x"}},
      {"nothing usable", " \n-\n\"\"\nTitle:", {}},
      {"160 stays", QString(160, u'z'), {QString(160, u'z')}},
      {"161 is cut", QString(161, u'z'), {QString(159, u'z') + QChar(0x2026)}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseAiBullets(c.answer), c.want) << c.what;
}

TEST(InCallAssistant, RunsAfterFourNewLinesAndTwentySeconds) {
  FakeHost host;
  auto bridge = std::make_shared<ChannelOnDeviceAiBridge>(&host.hub);
  // Time moves only through advance(), so the 20 s limit is tested without waiting.
  platform::FakeClock clock;
  // Outlives the assistant, which is given its address.
  call::captions::LiveCaptions captions(QStringLiteral("sip-1"), call::CallDirection::outgoing, {});
  InCallAssistant assistant(&captions, bridge, QStringLiteral("en"), QStringLiteral("You"), QStringLiteral("Them"),
                            clock);
  qint64 seq = 0;
  auto say = [&](const char* text, bool isFinal = true) {
    captions.addLine({call::captions::CaptionSpeaker::them, seq++, QString::fromUtf8(text), isFinal, std::nullopt});
  };
  // On with no final line yet: nothing goes out.
  say("partial", false);
  // Turning on asks for a first request, but a line that is still partial gives it nothing to
  // send.
  assistant.toggle();
  EXPECT_TRUE(assistant.state().on);
  EXPECT_TRUE(host.generated.isEmpty());
  say("I need the invoice");
  // The first final line after turning on has fewer than 4 new lines: it waits.
  EXPECT_TRUE(host.generated.isEmpty());
  assistant.toggle();
  // Switching on forces a request: one final line is enough here, and no time has passed.
  assistant.toggle();  // on again: a forced first request
  ASSERT_TRUE(waitUntil([&] { return !assistant.state().busy; }));
  ASSERT_EQ(host.generated.size(), 1);
  EXPECT_EQ(host.generated[0].value("text").toString(), "Them: I need the invoice");
  EXPECT_EQ(assistant.state().suggestions, QStringList{"one"});

  // Three new final lines and a blank one: nothing; the fourth before 20 s: nothing.
  say("two");
  say("three");
  say("   ");
  // The third line that counts since the request: "two", "three" and "four" do, the blank one does
  // not, and "not yet" is not final.
  say("four");
  say("not yet", false);
  EXPECT_EQ(host.generated.size(), 1);
  clock.advance(platform::Millis(19'000));
  // The fourth new line, but only 19 s after the first request.
  say("five");
  EXPECT_EQ(host.generated.size(), 1);
  clock.advance(platform::Millis(1'000));
  // Now 20 s have passed and five new final lines are waiting, so both conditions are met.
  say("six");
  // Waiting for `busy` to clear as well makes sure the answer has been taken in before the test
  // goes on.
  ASSERT_TRUE(waitUntil([&] { return host.generated.size() == 2 && !assistant.state().busy; }));
  EXPECT_FALSE(host.generated[1].value("text").toString().contains("not yet"));

  // A failure keeps the notes and tells its text; an answer while off changes nothing.
  host.errorCode = QStringLiteral("guardrail");
  // The 20 s count again from the second request, and the four lines after this fill the other
  // condition.
  clock.advance(platform::Millis(20'000));
  for (const char* t : {"a", "b", "c", "d"}) say(t);
  ASSERT_TRUE(waitUntil([&] { return host.generated.size() == 3 && !assistant.state().busy; }));
  EXPECT_EQ(assistant.state().errorKey, "app.ondevice_ai.err_guardrail");
  EXPECT_EQ(assistant.state().suggestions, QStringList{"one"});
  host.errorCode.clear();
  host.hold = true;
  // Off and on again forces the fourth request without new lines or time.
  assistant.toggle();
  assistant.toggle();
  ASSERT_TRUE(waitUntil([&] { return host.generated.size() == 4; }));
  assistant.toggle();  // off while the model works
  host.answer = QStringLiteral("- late");
  // Three at this point: the held request has not been counted yet.
  const int before = host.answered;
  host.release.resolve();
  ASSERT_TRUE(waitUntil([&] { return host.answered == before + 1; }));
  // Equal to a newly made state: switching off drops the earlier note "one" too.
  EXPECT_EQ(assistant.state(), InCallAssistantState{});
  assistant.dispose();
  // After dispose() a toggle must not turn the assistant on again.
  assistant.toggle();
  EXPECT_FALSE(assistant.state().on);
}

TEST(OnDeviceAvailability, NotAllowedUntilTheOptionsAreKnownAndNeverServerInPrivateMode) {
  // A host that can do everything, so the differences between the cases come from the options and
  // the setting alone.
  const OnDeviceAiCapabilities ready{OnDeviceAiStatus::available, true, true, true};
  call::captions::CaptionsOptions open;
  open.onDeviceAi = true;
  open.serverAi = true;
  // Both variants are copies of `open` with a single flag changed, so each case shows the effect
  // of that flag.
  call::captions::CaptionsOptions privateMode = open;
  privateMode.privateMode = true;
  call::captions::CaptionsOptions forbidden = open;
  forbidden.onDeviceAi = false;
  struct Case {
    const char* what;
    std::optional<call::captions::CaptionsOptions> options;
    bool setting;
    bool summarize, preferServer;
  };
  // The user's setting stops the device's summaries but not the preference for the server. Options
  // that are not known yet give neither.
  const Case cases[] = {
      {"options not loaded (or failed)", std::nullopt, true, false, false},
      {"allowed, server AI offered", open, true, true, true},
      {"private mode: never the server", privateMode, true, true, false},
      {"the server forbids it", forbidden, true, false, true},
      {"the user's setting off", open, false, false, true},
  };
  for (const Case& c : cases) {
    // Called directly with its three inputs, without the providers or a channel.
    const OnDeviceAiAvailability a = onDeviceAiAvailability(ready, c.options, c.setting);
    EXPECT_EQ(a.canSummarize(), c.summarize) << c.what;
    EXPECT_EQ(a.preferServer, c.preferServer) << c.what;
  }
  EXPECT_FALSE(onDeviceAiAvailability({}, open, true).showsSetting());
  // Translation alone is enough to show the setting, even when the model's status is unavailable.
  EXPECT_TRUE(onDeviceAiAvailability({OnDeviceAiStatus::unavailable, false, false, true}, open, true).showsSetting());
}
