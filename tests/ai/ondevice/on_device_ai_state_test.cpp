// On-device AI in the app's state: the setting stored as "on"/"off" (default on, a toggle
// before the stored value arrives wins, a write that fails leaves it in memory), and the
// availability from the host's capabilities, the server's caption options and the setting:
// this desktop host without a handler offers nothing, and options that failed to load allow
// nothing. The captions panel's part: offered only while the device summarises, the assistant
// made on first use, the summary's result or failure, and nothing after the panel went.
#include "app/ai/ondevice/call_end_summary_layer.h"
#include "app/ai/ondevice/in_call_assistant_panel.h"
#include "app/ai/ondevice/on_device_ai_providers.h"
#include "app/ai/ondevice/on_device_transcript_panel.h"
#include "app/call/public/captions.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/promise.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ai;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// The handler has to be registered under the name the bridge calls; under another one every case
// would behave like a host without a handler.
const QString kChannel = QStringLiteral("com.quorvane.velk/ondevice_ai");

// A provider container whose setting store, bridge and caption options are replaced, with a
// scripted host behind the bridge. An answer starting with "!" is thrown as a channel error with
// the rest as its code: "!too_long" fails with "too_long".
struct OnDeviceState {
  explicit OnDeviceState(std::optional<call::captions::CaptionsOptions> options, QVariant capabilities = {},
                         QVariant answer = QStringLiteral("- Wants the invoice"))
      : container({onDeviceAiSettingStore.overrideWithValue(&store),
                   onDeviceAiBridgeProvider.overrideWithValue(std::make_shared<ChannelOnDeviceAiBridge>(&hub)),
                   captionsOptionsProvider.overrideWithValue(options)}) {
    // Without capabilities no handler is registered at all, which is different from a handler that
    // reports nothing available.
    if (capabilities.isValid())
      hub.setMethodHandler(
          kChannel, [this, capabilities, answer](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
            // Capability reads return before the bookkeeping, so `asked` and `answered` count only
            // requests to the model.
            if (method == u"capabilities") co_return capabilities;
            // Recorded before the hold, so a test can wait for a request to arrive while its
            // answer is still pending.
            asked << args.toMap();
            if (hold) co_await release;
            // Counted after the hold and before the throw, so an answer that is an error counts
            // too.
            ++answered;
            if (answer.toString().startsWith(u'!'))
              throw platform::ChannelError(answer.toString().mid(1), QStringLiteral("no"));
            co_return answer;
          });
  }
  // Waits until the capabilities and the caption options have both stopped loading, then reads the
  // availability. The subscription is kept until the return, so the provider has a listener during
  // the wait. The stored setting is not waited for: it counts with the value it has at that
  // moment.
  OnDeviceAiAvailability settled() {
    auto sub = container.listen(onDeviceAiAvailabilityProvider("en"), [](const auto&) {});
    EXPECT_TRUE(waitUntil([&] {
      return !container.read(onDeviceCapabilitiesProvider("en")).isLoading() &&
             !container.read(captionsOptionsProvider).isLoading();
    }));
    return container.read(onDeviceAiAvailabilityProvider("en"));
  }
  platform::ChannelHub hub;
  QList<QVariantMap> asked;
  // Read when a request arrives, so it must be set before the call that is meant to hang.
  bool hold = false;
  int answered = 0;
  platform::Promise<void> release;
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  // Declared last because its overrides point at the hub and the store: they are built before it
  // and destroyed after it.
  platform::ProviderContainer container;
};

// Three bools in a row are easy to swap at the call: options(true, false, false) allows the
// device's AI, offers no server AI and is not private.
call::captions::CaptionsOptions options(bool onDeviceAi, bool serverAi, bool privateMode) {
  call::captions::CaptionsOptions o;
  o.onDeviceAi = onDeviceAi;
  o.serverAi = serverAi;
  o.privateMode = privateMode;
  return o;
}

const QVariantMap kReady{{"status", "available"}, {"summaries", true}, {"replies", true}, {"translate", true}};

}  // namespace

TEST(OnDeviceAiSetting, StartsOnSettlesOnTheStoredValueAndAToggleWins) {
  {
    OnDeviceState s(std::nullopt);
    auto sub = s.container.listen(onDeviceAiSettingProvider, [](bool) {});
    EXPECT_TRUE(s.container.read(onDeviceAiSettingProvider));  // nothing stored: on
  }
  {
    OnDeviceState s(std::nullopt);
    runTask(s.store.write(QString::fromLatin1(kOnDeviceAiKey), QStringLiteral("off")));
    auto sub = s.container.listen(onDeviceAiSettingProvider, [](bool) {});
    // Still on although "off" is stored: the default is served at once and the stored value
    // replaces it only when the read comes back, which the next line waits for.
    EXPECT_TRUE(s.container.read(onDeviceAiSettingProvider));
    EXPECT_TRUE(waitUntil([&] { return !s.container.read(onDeviceAiSettingProvider); }));
  }
  {
    OnDeviceState s(std::nullopt);
    runTask(s.store.write(QString::fromLatin1(kOnDeviceAiKey), QStringLiteral("off")));
    auto sub = s.container.listen(onDeviceAiSettingProvider, [](bool) {});
    // The stored "off" is still on its way here. It must neither switch the setting back nor stop
    // "on" from being written.
    s.container.readNotifier(onDeviceAiSettingProvider).setEnabled(true);  // before the read
    // The write is asynchronous, so the store is polled; reading the setting afterwards shows that
    // the older value did not win.
    EXPECT_TRUE(waitUntil([&] { return runTask(s.store.read(QString::fromLatin1(kOnDeviceAiKey))) == "on"; }));
    EXPECT_TRUE(s.container.read(onDeviceAiSettingProvider));
    s.container.readNotifier(onDeviceAiSettingProvider).setEnabled(false);
    EXPECT_TRUE(waitUntil([&] { return runTask(s.store.read(QString::fromLatin1(kOnDeviceAiKey))) == "off"; }));
  }
}

TEST(OnDeviceAiAvailabilityState, FollowsTheHostTheServerAndTheSetting) {
  struct Case {
    const char* what;
    std::optional<call::captions::CaptionsOptions> options;
    QVariant capabilities;  // invalid: the host has no handler (this desktop build)
    // preferServer follows the options alone: it is true without a handler and also where
    // on-device AI is forbidden, and false in private mode although server AI is offered.
    bool shows, summarise, preferServer;
  };
  const Case cases[] = {
      {"no handler on this host", options(true, true, false), {}, false, false, true},
      {"options failed to load", std::nullopt, kReady, false, false, false},
      {"ready and allowed", options(true, true, false), kReady, true, true, true},
      {"the server forbids it", options(false, true, false), kReady, false, false, true},
      {"private mode never prefers the server", options(true, true, true), kReady, true, true, false},
  };
  for (const Case& c : cases) {
    // A new container and hub for each case, so no capabilities or setting carry over from the one
    // before.
    OnDeviceState s(c.options, c.capabilities);
    const OnDeviceAiAvailability a = s.settled();
    EXPECT_EQ(a.showsSetting(), c.shows) << c.what;
    EXPECT_EQ(a.canSummarize(), c.summarise) << c.what;
    EXPECT_EQ(a.preferServer, c.preferServer) << c.what;
  }
  // Switched off: nothing runs; the host is asked again with download off.
  OnDeviceState s(options(true, false, false), kReady);
  // Asserted first, so that the false after the switch can only come from the setting.
  ASSERT_TRUE(s.settled().canSummarize());
  s.container.readNotifier(onDeviceAiSettingProvider).setEnabled(false);
  EXPECT_FALSE(s.settled().canSummarize());
  // The setting stays visible while it is off, otherwise the user could not turn it on again. That
  // differs from the case where the server forbids it, which hides it.
  EXPECT_TRUE(s.settled().showsSetting());
}

TEST(InCallAssistantPanel, OffersNothingWithoutTheDeviceAndRunsWithIt) {
  // Declared before the states and panels because the panels keep a pointer to it; it is destroyed
  // after them.
  call::captions::LiveCaptions captions(QStringLiteral("sip-1"), call::CallDirection::incoming, {});
  captions.addLine(
      {call::captions::CaptionSpeaker::them, 0, QStringLiteral("Send me the invoice"), true, std::nullopt});
  // Everything the panel reads is set before start(). The two labels become the speaker names in
  // the text sent to the model, as in "Them: Send me the invoice".
  auto panelFor = [&](OnDeviceState& s) {
    auto p = std::make_unique<InCallAssistantPanelState>();
    p->setContainer(&s.container);
    p->setCaptions(&captions);
    p->setProperty("youLabel", QStringLiteral("You"));
    p->setProperty("themLabel", QStringLiteral("Them"));
    p->start();
    return p;
  };
  {  // this desktop host: no handler, nothing offered, nothing asked
    OnDeviceState s(options(true, false, false));
    auto panel = panelFor(s);
    // Only the waiting matters here: offered() must be false because the host has nothing, not
    // because the capabilities are still loading.
    s.settled();
    EXPECT_FALSE(panel->offered());
    panel->toggle();
    panel->summarise();
    EXPECT_FALSE(panel->on());
    EXPECT_FALSE(panel->summarising());
  }
  OnDeviceState s(options(true, false, false), kReady);
  auto panel = panelFor(s);
  ASSERT_TRUE(waitUntil([&] { return panel->offered(); }));
  panel->toggle();
  // Turning the assistant on sends a first request although there is only one line. The answer "-
  // Wants the invoice" becomes a note without its bullet.
  ASSERT_TRUE(waitUntil([&] { return panel->notes() == QStringList{"Wants the invoice"}; }));
  EXPECT_EQ(s.asked.value(0).value("text").toString(), "Them: Send me the invoice");
  QStringList toasts;
  QString shown;
  // Connected after the assistant's own request, so the lists hold only what summarise() emits.
  QObject::connect(panel.get(), &InCallAssistantPanelState::toast, [&](const QString& k) { toasts << k; });
  QObject::connect(panel.get(), &InCallAssistantPanelState::result,
                   [&](const QString& text, const QString& title) { shown = title + ": " + text; });
  panel->summarise();
  ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
  // The same answer that became a bare note above keeps its "- " here: a summary is shown as text
  // and not split into bullets.
  EXPECT_EQ(shown, "app.ondevice_ai.call_summary_title: - Wants the invoice");
  EXPECT_EQ(toasts, QStringList{"app.ondevice_ai.working"});
  // Another call: the assistant starts over.
  panel->setCallId(QStringLiteral("sip-2"));
  EXPECT_FALSE(panel->on());
  // The panel goes while the model works: no dialog, no toast.
  s.hold = true;
  // The third request on this host, after the assistant's first one and the first summary; the
  // handler now stops at the hold.
  panel->summarise();
  ASSERT_TRUE(waitUntil([&] { return s.asked.size() == 3; }));
  // Cleared only after the request has arrived, since summarise() has announced "working" by then
  // and that toast is not what is tested.
  shown.clear();
  toasts.clear();
  // Destroys the panel while its request is pending. The lists the slots write to live on, so a
  // late signal would show up in them.
  panel.reset();
  s.release.resolve();
  ASSERT_TRUE(waitUntil([&] { return s.answered == 3; }));
  // `answered` rises before the answer has travelled back through the bridge. Spinning the event
  // loop gives a late toast or result the chance to appear before the lists are checked.
  tarn::test::spin();
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_TRUE(toasts.isEmpty());
}

TEST(InCallAssistantPanel, AFailedSummaryToastsItsText) {
  call::captions::LiveCaptions captions(QStringLiteral("sip-1"), call::CallDirection::incoming, {});
  captions.addLine({call::captions::CaptionSpeaker::you, 0, QStringLiteral("Hello"), true, std::nullopt});
  OnDeviceState s(options(true, false, false), kReady, QStringLiteral("!too_long"));
  InCallAssistantPanelState panel;
  panel.setContainer(&s.container);
  panel.setCaptions(&captions);
  panel.start();
  ASSERT_TRUE(waitUntil([&] { return panel.offered(); }));
  QStringList toasts;
  QObject::connect(&panel, &InCallAssistantPanelState::toast, [&](const QString& k) { toasts << k; });
  panel.summarise();
  // Two toasts are due, "working" at the start and then the failure's text, so waiting for one
  // would stop too early.
  ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
  EXPECT_EQ(toasts.last(), "app.ondevice_ai.err_too_long");
  EXPECT_FALSE(panel.summarising());
}

// The summary a call-ended notice hands over: offered only while the device can summarise;
// each hand-over after the layer started runs once, into the dialog or the model's failure.
TEST(CallEndSummaryLayer, EachHandOverRunsOnceIntoTheDialogOrTheFailure) {
  {
    // The host is ready and only the server's option is off, so the refusal comes from the
    // options.
    OnDeviceState refused(options(false, false, false), kReady);
    auto sub = refused.container.listen(callSummaryOfferedProvider, [](bool) {});
    refused.settled();
    EXPECT_FALSE(refused.container.read(callSummaryOfferedProvider));
  }
  for (const QString& answer : {QStringLiteral("- Sends the invoice"), QStringLiteral("!guardrail")}) {
    SCOPED_TRACE(answer.toStdString());
    OnDeviceState s(options(true, false, false), kReady, answer);
    auto sub = s.container.listen(callSummaryOfferedProvider, [](bool) {});
    s.settled();
    EXPECT_TRUE(s.container.read(callSummaryOfferedProvider));
    // Handed over before the layer starts, so it must not run. The check for exactly one request
    // further down would fail if it did.
    requestCallEndSummary(s.container, QStringLiteral("before the layer"));
    CallEndSummaryLayerState layer;
    layer.setContainer(&s.container);
    QStringList toasts;
    QStringList results;
    // Connected before start(), so a toast or result from the earlier hand-over would be caught as
    // well.
    QObject::connect(&layer, &CallEndSummaryLayerState::toast, [&](const QString& k) { toasts << k; });
    QObject::connect(&layer, &CallEndSummaryLayerState::result,
                     [&](const QString& text, const QString& title) { results << title + ": " + text; });
    layer.start();
    requestCallEndSummary(s.container, QStringLiteral("Them: Send it\nYou: Today"));
    ASSERT_TRUE(waitUntil([&] { return s.answered == 1; }));
    // Both outcomes add up to two signals: "working" and a result, or "working" and an error
    // toast.
    ASSERT_TRUE(waitUntil([&] { return results.size() + toasts.size() == 2; }));
    ASSERT_EQ(s.asked.size(), 1);
    // The transcript reaches the host as it was handed over, line break and speaker names
    // included.
    EXPECT_EQ(s.asked[0].value("text").toString(), "Them: Send it\nYou: Today");
    EXPECT_EQ(toasts.first(), "app.ondevice_ai.working");
    if (answer.startsWith(u'!'))
      EXPECT_EQ(toasts.last(), "app.ondevice_ai.err_guardrail");
    else
      EXPECT_EQ(results, QStringList{"app.ondevice_ai.call_summary_title: - Sends the invoice"});
  }
}

TEST(OnDeviceReplies, UpToThreeLinesElseFailed) {
  struct Case {
    const char* what;
    QString conversation;
    QString answer;
    QStringList replies;  // empty: fails with "failed"
    int asked;
  };
  // In the first case the bullet, both list numbers and the quotes are removed and the fourth
  // line, "No", is dropped. The heading case does ask the host, but nothing usable is left of the
  // answer, so it fails just like the blank conversation that never asks.
  const Case cases[] = {
      {"three of four", "them: lunch?", "- Sure\n2) Yes\n(3) \u201cLater\u201d\nNo", {"Sure", "Yes", "Later"}, 1},
      {"blank conversation never asks", "  \n ", "- Sure", {}, 0},
      {"only a heading", "them: lunch?", "Replies:", {}, 1},
  };
  for (const Case& c : cases) {
    OnDeviceState s(std::nullopt, kReady, QVariant(c.answer));
    // The function takes the bridge directly, so the container and its missing caption options
    // play no part here.
    ChannelOnDeviceAiBridge bridge(&s.hub);
    QString code;
    QStringList got;
    // A failure leaves `got` empty and a success leaves `code` empty, so the two checks below fit
    // either outcome.
    try {
      got = runTask(onDeviceReplySuggestions(bridge, c.conversation, QStringLiteral("de")));
    } catch (const OnDeviceAiFailure& f) {
      code = f.code();
    }
    EXPECT_EQ(got, c.replies) << c.what;
    EXPECT_EQ(code, c.replies.isEmpty() ? "failed" : "") << c.what;
    // Asserted, because the next check reads the first request.
    ASSERT_EQ(s.asked.size(), c.asked) << c.what;
    if (c.asked) {
      EXPECT_TRUE(s.asked[0].value("instructions").toString().contains("in German")) << c.what;
    }
  }
}

TEST(OnDeviceTranscriptPanel, SummarisesAndTranslatesOnceEachAndShowsFailures) {
  {  // this host: nothing offered
    OnDeviceState s(options(true, false, false));
    OnDeviceTranscriptPanelState panel;
    panel.setContainer(&s.container);
    panel.setProperty("transcript", QStringLiteral("Call me back"));
    // Offering the summary is not enough: the device must be able to make it.
    panel.setProperty("offerSummary", true);
    panel.start();
    s.settled();
    EXPECT_FALSE(panel.canSummarise() || panel.canTranslate());
    panel.summarise();
    EXPECT_FALSE(panel.busy());
  }
  OnDeviceState s(options(true, false, false), kReady, QStringLiteral("  Ruf mich an  "));
  OnDeviceTranscriptPanelState panel;
  panel.setContainer(&s.container);
  panel.setProperty("transcript", QStringLiteral("Call me back"));
  panel.start();
  ASSERT_TRUE(waitUntil([&] { return panel.canTranslate(); }));
  EXPECT_FALSE(panel.canSummarise());  // the server holds a summary: not offered
  // Takes effect on a panel that has already started; canSummarise() is true at once, without
  // another capability wait.
  panel.setProperty("offerSummary", true);
  EXPECT_TRUE(panel.canSummarise());
  panel.translate();
  ASSERT_TRUE(waitUntil([&] { return !panel.translation().isEmpty(); }));
  // The host's answer has two spaces on each side, which are trimmed before it is shown.
  EXPECT_EQ(panel.translation(), "Ruf mich an");
  EXPECT_EQ(s.asked.last().value("to").toString(), onDeviceLanguageTag());
  // A translation is already there, so this sends nothing. The count of two below is one
  // translation and one summary.
  panel.translate();  // once only
  panel.summarise();
  ASSERT_TRUE(waitUntil([&] { return !panel.summary().isEmpty(); }));
  EXPECT_EQ(s.asked.size(), 2);
  EXPECT_TRUE(s.asked.last().value("instructions").toString().startsWith("You summarise a voicemail"));
  // Blank transcript: "failed" without asking.
  OnDeviceTranscriptPanelState blank;
  blank.setContainer(&s.container);
  blank.setProperty("transcript", QStringLiteral("  "));
  blank.start();
  blank.translate();
  ASSERT_TRUE(waitUntil([&] { return !blank.errorKey().isEmpty(); }));
  EXPECT_EQ(blank.errorKey(), "app.ondevice_ai.err_failed");
  // Still the two requests of the other panel: the blank transcript failed before reaching the
  // host.
  EXPECT_EQ(s.asked.size(), 2);
}
