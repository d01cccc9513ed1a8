// The desktop's reactions to the calls: automatic answer, the window brought forward for a
// ringing call, and the caller's outside page opened once a call connects.

#include "app/desktop/calls/desktop_call_reactions.h"

#include "app/call/phone/phone_state.h"
#include "app/desktop/prefs/desktop_prefs.h"

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace tarn::desktop;
using tarn::desktop::DesktopPrefs;

namespace {

// The number's plus sign and spaces, and the space in the name, give the URL test characters that
// need encoding.
CallInfo call(const QString& id, CallState state, CallDirection direction = CallDirection::incoming) {
  CallInfo c;
  c.id = id;
  c.direction = direction;
  c.state = state;
  c.remoteNumber = QStringLiteral("+49 30 1234");
  c.remoteName = QStringLiteral("Ada Lovelace");
  return c;
}

class DesktopReactions : public ::testing::Test {
 protected:
  // The preferences are read through a lambda, so a test can change prefs after construction and
  // the next state sees it. Both prefs and done are declared before reactions, so they exist
  // before it and outlive it. Answers, window raises and opened pages all go into one list, which
  // lets a single comparison check their order and that nothing else happened.
  DesktopReactions()
      : reactions([this] { return prefs; }, [this](const QString& id) { done << "answer " + id; },
                  DesktopCallHost{[this] { done << QStringLiteral("front"); },
                                  [this](const QUrl& url) { done << "open " + url.toString(QUrl::FullyEncoded); }}) {}
  // Each call passes a complete list, not a change: a call left out of it has ended as far as the
  // reactions can tell.
  void show(QList<CallInfo> calls) {
    PhoneState s;
    s.calls = std::move(calls);
    reactions.onPhoneState(s);
  }
  DesktopPrefs prefs;
  QStringList done;
  DesktopCallReactions reactions;
};

TEST_F(DesktopReactions, ARingingCallBringsTheWindowForwardOnceByDefault) {
  show({call("in-1", CallState::incoming)});
  show({call("in-1", CallState::incoming)});
  EXPECT_EQ(done, QStringList{"front"});
  prefs.focusOnIncoming = false;
  // in-2 is new here, so only the preference keeps the window back.
  show({call("in-1", CallState::incoming), call("in-2", CallState::incoming)});
  EXPECT_EQ(done, QStringList{"front"});
  // An outgoing call never counts as ringing here.
  prefs.focusOnIncoming = true;
  show({call("out-1", CallState::ringing, CallDirection::outgoing)});
  EXPECT_EQ(done, QStringList{"front"});
}

TEST_F(DesktopReactions, AutomaticAnswerOnlyWhileNoOtherCallIsUnderWay) {
  prefs.autoAnswer = true;
  show({call("in-1", CallState::incoming)});
  // No "front" although focusOnIncoming is on by default: the automatic answer takes its place.
  EXPECT_EQ(done, QStringList{"answer in-1"});
  show({call("in-1", CallState::active)});
  // The second call rings beside an active one: the window comes forward instead.
  show({call("in-1", CallState::active), call("in-2", CallState::incoming)});
  EXPECT_EQ(done, (QStringList{"answer in-1", "front"}));
}

TEST_F(DesktopReactions, IntercomAnswerOnlyForCallsTheServerMarks) {
  prefs.intercomAutoAnswer = true;
  prefs.focusOnIncoming = false;
  show({call("plain", CallState::incoming)});
  EXPECT_TRUE(done.isEmpty());
  // Clears the plain call, so that the marked one arrives with no other call present.
  show({});
  CallInfo marked = call("intercom", CallState::incoming);
  marked.autoAnswer = true;
  show({marked});
  EXPECT_EQ(done, QStringList{"answer intercom"});
}

TEST_F(DesktopReactions, AConnectedCallOpensItsCallersPageOnceAndOnlyOverHttps) {
  prefs.externalUrl = QStringLiteral(" https://crm.example/find?n={number}&who={name} ");
  prefs.focusOnIncoming = false;
  show({call("in-1", CallState::connecting)});
  show({call("in-1", CallState::active)});
  // The blanks around the template are gone, the number's plus becomes %2B and spaces become +.
  EXPECT_EQ(done, QStringList{"open https://crm.example/find?n=%2B49+30+1234&who=Ada+Lovelace"});

  // Plain http passes only for the loopback address; a refused template opens nothing at all.
  const struct {
    const char* name;
    const char* pattern;
    bool opened;
  } templates[] = {
      {"blank", "  ", false},
      {"plain http elsewhere", "http://crm.example/?n={number}", false},
      {"plain http to this computer", "http://127.0.0.1:8080/?n={number}", true},
      {"another scheme", "file:///tmp/{number}", false},
      {"no host", "https:///{number}", false},
  };
  int n = 0;
  for (const auto& t : templates) {
    done.clear();
    prefs.externalUrl = QString::fromLatin1(t.pattern);
    // A fresh id for each row, t1 to t5, keeps a row from being taken for a call already handled.
    show({call(QStringLiteral("t%1").arg(++n), CallState::active)});
    EXPECT_EQ(done.size(), t.opened ? 1 : 0) << t.name;
  }
}

TEST_F(DesktopReactions, ACallThatLeftTheListIsForgotten) {
  show({call("in-1", CallState::incoming)});
  // Without this empty list the same id would bring the window forward just once, as in the first
  // test.
  show({});
  show({call("in-1", CallState::incoming)});
  EXPECT_EQ(done, (QStringList{"front", "front"}));
}

}  // namespace
