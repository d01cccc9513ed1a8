// Desktop push: the host's token map, which tokens the push service accepts, the Contact push
// parameters, the registrar against a host without push support and one that sends tokens, the
// providers the start sequence overrides, and text forms that never show a token.
#include "app/notify/push/desktop_push.h"
#include "app/notify/push/push_tokens.h"

#include "app/platform/channels/channels.h"
#include "app/platform/state/provider.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/qt_test_support.h"

using namespace tarn::notify;
using tarn::platform::ChannelHub;
using tarn::platform::EventSink;
using tarn::test::runTask;
using tarn::types::ApnsEnvironment;
using tarn::types::SecretText;

namespace {

// Sixteen digits is the shortest length accept takes, so cutting one off with left(15) gives a
// token that is just too short.
const QString kHex16 = QStringLiteral("0123456789abcdef");
const QString kTopic = QStringLiteral("TEAM1.com.quorvane.velk.mac");

// The already parsed form, for offering to accept directly; hostMap below gives the raw form that
// the host sends over a channel.
DesktopPushToken token(QString t, QString topic = kTopic, bool sandbox = false) {
  return DesktopPushToken{std::move(t), std::move(topic), sandbox};
}

QVariantMap hostMap(const QString& t, bool sandbox = false) {
  return {{"token", t}, {"topic", kTopic}, {"sandbox", sandbox}};
}

// Gives an empty string when the parameter is absent, so comparing it with a non-empty expected
// value fails rather than reading past the list.
QString param(const ContactParams& params, const char* name) {
  for (const auto& [k, v] : params)
    if (k == QLatin1String(name)) return v;
  return {};
}

}  // namespace

// Token and topic must both be present, and a token that is a number is not converted to text. The
// sandbox flag counts only as a real bool: the text "true" and the number 1 would both convert to
// true in a QVariant, yet they read as false here, the same as a missing flag.
TEST(DesktopPushToken, ReadFromTheHostsMap) {
  struct Case {
    const char* what;
    QVariant value;
    bool present;
    bool sandbox;
  };
  const Case cases[] = {
      {"complete", QVariantMap{{"token", kHex16}, {"topic", kTopic}, {"sandbox", true}}, true, true},
      {"no sandbox flag", QVariantMap{{"token", kHex16}, {"topic", kTopic}}, true, false},
      {"sandbox not a bool", QVariantMap{{"token", kHex16}, {"topic", kTopic}, {"sandbox", "true"}}, true, false},
      {"sandbox one", QVariantMap{{"token", kHex16}, {"topic", kTopic}, {"sandbox", 1}}, true, false},
      {"no token", QVariantMap{{"topic", kTopic}}, false, false},
      {"token not a text", QVariantMap{{"token", 12}, {"topic", kTopic}}, false, false},
      {"no topic", QVariantMap{{"token", kHex16}}, false, false},
      {"none", QVariant(), false, false},
      {"not a map", QVariant(kHex16), false, false},
  };
  for (const Case& c : cases) {
    const auto t = desktopPushTokenFromHost(c.value);
    // Has to be an ASSERT: with a mismatch the test ends here, before the fields are looked at.
    ASSERT_EQ(t.has_value(), c.present) << c.what;
    if (t) {
      EXPECT_EQ(t->token, kHex16) << c.what;
      EXPECT_EQ(t->topic, kTopic) << c.what;
      EXPECT_EQ(t->sandbox, c.sandbox) << c.what;
    }
  }
}

TEST(MacosPushWake, AcceptsUsableTokensOnce) {
  struct Case {
    const char* what;
    DesktopPushToken offered;
    bool accepted;
  };
  // Together the cases mark the limits: 16 to 200 hex digits in either case, and a topic that ends
  // in .mac, compared without regard to case and after outer blanks are removed. A blank inside
  // the token is not removed and makes it unusable.
  const Case cases[] = {
      {"15 hex digits", token(kHex16.left(15)), false},
      {"a g", token(kHex16.left(15) + "g"), false},
      {"201 hex digits", token(QString(201, u'a')), false},
      {"empty", token(""), false},
      {"inner blank", token("01234567 89abcdef"), false},
      {"topic of another platform", token(kHex16, "TEAM1.com.quorvane.velk.ios"), false},
      {"topic .mac with more after it", token(kHex16, "a.macx"), false},
      {"200 hex digits", token(QString(200, u'F')), true},
      {"capital .MAC", token(kHex16, "TEAM1.COM.QUORVANE.VELK.MAC"), true},
      {"topic with a trailing line break", token(kHex16, "TEAM1.com.quorvane.velk.mac\n"), true},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, because accept compares with what is already held and a token
    // left from an earlier case would make the check of heldToken meaningless for a refused one.
    MacosPushWake wake;
    EXPECT_EQ(wake.accept(c.offered), c.accepted) << c.what;
    EXPECT_EQ(wake.heldToken().has_value(), c.accepted) << c.what;
  }

  MacosPushWake wake;
  // True from accept means that the held token changed, not just that the offer was valid. False
  // therefore covers both a refused token and a repeat, and the repeat is recognised against the
  // trimmed form stored here.
  EXPECT_TRUE(wake.accept(token("  " + kHex16 + "\n", " " + kTopic)));
  EXPECT_EQ(wake.heldToken()->token, kHex16);  // held without the blanks
  EXPECT_EQ(wake.heldToken()->topic, kTopic);
  EXPECT_FALSE(wake.accept(token(kHex16)));               // the same again
  EXPECT_TRUE(wake.accept(token(kHex16, kTopic, true)));  // only the sandbox flag changed
  EXPECT_FALSE(wake.accept(token("nothex")));             // refused: the held token stays
  EXPECT_EQ(wake.heldToken()->token, kHex16);
  // The refused offer came with sandbox false, so a flag that is still true shows that no part of
  // it was taken over.
  EXPECT_TRUE(wake.heldToken()->sandbox);
}

// Without a held token there are no parameters at all, not a partial set. The full list is
// compared by position, so a change of order fails as well as a change of value.
TEST(MacosPushWake, ContactPushParametersInTheirOrder) {
  MacosPushWake wake;
  EXPECT_TRUE(desktopPushContactParams(wake).isEmpty());
  ASSERT_TRUE(wake.accept(token(kHex16)));
  const ContactParams expected{
      {"pn-provider", "apns"}, {"pn-param", kTopic}, {"pn-prid", kHex16}, {"velk-apns-env", "production"}};
  EXPECT_EQ(desktopPushContactParams(wake), expected);
  ASSERT_TRUE(wake.accept(token(kHex16, kTopic, true)));
  EXPECT_EQ(param(desktopPushContactParams(wake), "velk-apns-env"), "sandbox");
}

TEST(PushTextForms, NeverShowATokenOrTheTopic) {
  // The sample texts contain the words "secret" and "topic", which is what the search in the loop
  // looks for; other samples would let a leaked value pass unnoticed.
  const SecretText voip(QStringLiteral("voip-secret-1"));
  const SecretText alert(QStringLiteral("alert-secret-2"));
  struct Case {
    PushTokens tokens;
    const char* text;
  };
  const Case cases[] = {
      {{voip, alert, ApnsEnvironment::sandbox, QStringLiteral("topic.voip")},
       "PushTokens(<redacted>, alert <redacted>, sandbox)"},
      {{voip, std::nullopt, ApnsEnvironment::production, QStringLiteral("topic.voip")},
       "PushTokens(<redacted>, no alert, production)"},
      {{std::nullopt, std::nullopt, ApnsEnvironment::production, std::nullopt},
       "PushTokens(none, no alert, production)"},
  };
  for (const Case& c : cases) {
    const QString text = c.tokens.toString();
    EXPECT_EQ(text, c.text);
    EXPECT_FALSE(text.contains("secret") || text.contains("topic")) << text.toStdString();
  }
  // Equal by value: tokens built anew from the same texts.
  const PushTokens same{SecretText(QStringLiteral("voip-secret-1")), SecretText(QStringLiteral("alert-secret-2")),
                        ApnsEnvironment::sandbox, QStringLiteral("topic.voip")};
  EXPECT_EQ(same, cases[0].tokens);
  // These two share the same voip text and topic but differ in the alert token and the
  // environment.
  EXPECT_FALSE(cases[0].tokens == cases[1].tokens);

  MacosPushWake wake;
  EXPECT_EQ(wake.toString(), "MacosPushWake(none)");
  ASSERT_TRUE(wake.accept(token(kHex16)));
  EXPECT_EQ(wake.toString(), "MacosPushWake(<redacted>)");
}

namespace {

// A host side of the two channels: "token" answers `answer`; events go to whoever listens.
struct Host {
  // Both handlers capture this, so a Host has to stay in place for as long as the hub may call
  // them. The answer is copied into the handler and stays the same for every call.
  explicit Host(ChannelHub& hub, QVariant answer = {}) {
    hub.setMethodHandler(kDesktopPushChannel,
                         [answer, this](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
                           // Counted before the method name is checked, so a call to an unknown
                           // method would show up in tokenCalls too.
                           ++tokenCalls;
                           if (method != u"token")
                             throw tarn::platform::ChannelNotImplemented(kDesktopPushChannel, method);
                           co_return answer;
                         });
    hub.setEventHandler(kDesktopPushTokensChannel, {[this](const QVariant&, EventSink s) { sink = s; }});
  }
  // Filled in when a listener subscribes, so a test can send events only after bootstrap has run.
  EventSink sink;
  int tokenCalls = 0;
};

// The tests hold the same MacosPushWake that the registrar fills, which lets them read the
// resulting token and Contact parameters directly. The registrar is created in the test body and
// so goes before the hub it refers to.
struct Registrar : ::testing::Test {
  std::unique_ptr<DesktopPushRegistrar> make() {
    return std::make_unique<DesktopPushRegistrar>(
        wake,
        [this]() -> QCoro::Task<void> {
          // Raised before the failure is thrown, so a failed attempt is counted as well; the test
          // of a failing registration waits on exactly that.
          ++reregistrations;
          if (failRegistration) throw std::runtime_error("registrar refused");
          co_return;
        },
        hub);
  }
  ChannelHub hub;
  std::shared_ptr<MacosPushWake> wake = std::make_shared<MacosPushWake>();
  int reregistrations = 0;
  bool failRegistration = false;
};

}  // namespace

TEST_F(Registrar, AHostWithoutPushLeavesNoParameters) {
  {
    // No channels at all.
    DesktopPushRegistrar registrar(wake, {}, hub);
    // Nothing answers on the hub, and bootstrap still has to finish normally. The registration
    // callback is empty here, as no token arrives that would call for it.
    runTask(registrar.bootstrap());
    EXPECT_FALSE(wake->heldToken());
  }
  // The Linux host: "token" answers none.
  Host host(hub);
  auto registrar = make();
  runTask(registrar->bootstrap());
  EXPECT_EQ(host.tokenCalls, 1);
  // A host that has no token at the start is still listened to, since one may come later on the
  // stream.
  EXPECT_TRUE(registrar->subscribed());
  EXPECT_EQ(hub.listenerCount(kDesktopPushTokensChannel), 1);
  EXPECT_FALSE(wake->heldToken());
  EXPECT_TRUE(desktopPushContactParams(*wake).isEmpty());
  EXPECT_EQ(reregistrations, 0);
  // A second bootstrap asks again but keeps the one subscription.
  runTask(registrar->bootstrap());
  EXPECT_EQ(hub.listenerCount(kDesktopPushTokensChannel), 1);
}

// Answer and stream lead to the same place: a usable token is offered to the wake, and only a
// change there triggers a registration. The counter therefore follows changes of the held token,
// not the number of events.
TEST_F(Registrar, TokensFromTheAnswerAndTheStreamReachTheRegistration) {
  Host host(hub, hostMap(kHex16));
  auto registrar = make();
  runTask(registrar->bootstrap());
  EXPECT_EQ(reregistrations, 1);
  EXPECT_EQ(param(desktopPushContactParams(*wake), "pn-prid"), kHex16);
  EXPECT_EQ(param(desktopPushContactParams(*wake), "velk-apns-env"), "production");

  // The same token on the stream: no second registration.
  ASSERT_TRUE(host.sink.isActive());
  host.sink.success(hostMap(kHex16));
  // Lets pending events run first. Without it the unchanged counter would prove nothing, as the
  // event might not have been handled yet.
  tarn::test::spin();
  EXPECT_EQ(reregistrations, 1);

  // Unusable events are dropped; the held token stays.
  host.sink.success(QVariantMap{{"token", 5}});
  // The event before this one has a number as its token and no topic, so no token can be read from
  // it; this one is text, but neither hex nor long enough.
  host.sink.success(hostMap("xyz"));
  tarn::test::spin();
  EXPECT_EQ(reregistrations, 1);
  EXPECT_EQ(wake->heldToken()->token, kHex16);

  // Only the sandbox flag changes: registered again, now with the sandbox environment.
  host.sink.success(hostMap(kHex16, true));
  EXPECT_TRUE(tarn::test::waitUntil([&] { return reregistrations == 2; }));
  EXPECT_EQ(param(desktopPushContactParams(*wake), "velk-apns-env"), "sandbox");

  // A failing registration is ignored and the new token is held.
  failRegistration = true;
  // Valid hex and different from the held token, so it is accepted and the registration is really
  // attempted.
  const QString other = QString(32, u'b');
  host.sink.success(hostMap(other, true));
  EXPECT_TRUE(tarn::test::waitUntil([&] { return reregistrations == 3; }));
  // The token is kept although registering failed, so the Contact parameters built from now on
  // carry the new one.
  EXPECT_EQ(wake->heldToken()->token, other);

  // Once the registrar is gone, late events touch nothing.
  registrar.reset();
  EXPECT_EQ(hub.listenerCount(kDesktopPushTokensChannel), 0);
}

TEST(PushProviders, TheStartSequenceInstallsTheDesktopPushService) {
  tarn::platform::ProviderContainer plain;
  // Without the overrides both providers still work and simply yield no parameters.
  EXPECT_TRUE(plain.read(pushServiceProvider)->contactParams().isEmpty());
  EXPECT_TRUE(runTask(plain.read(pushParameterSourceProvider)()).isEmpty());

  auto wake = std::make_shared<MacosPushWake>();
  tarn::platform::ProviderContainer desktop(desktopPushOverrides(wake));
  // Compares addresses: the container has to hand out this very object, because a token accepted
  // by a copy would never reach the parameters.
  EXPECT_EQ(desktop.read(pushServiceProvider).get(), wake.get());
  // Read once, before any token exists, and called twice. It goes from none to four parameters
  // because it looks at the wake on each call instead of keeping the first result.
  const PushParameterSource source = desktop.read(pushParameterSourceProvider);
  EXPECT_TRUE(runTask(source()).isEmpty());  // no token yet: no push parameters
  ASSERT_TRUE(wake->accept(token(kHex16)));
  EXPECT_EQ(runTask(source()).size(), 4);  // asked afresh each time
}
