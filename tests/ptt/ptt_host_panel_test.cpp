// The host's channel panel: what it shows for each state of the joined channel, and that it is
// sent only once a screen handed the texts over and then only when what it shows changed.
#include "app/ptt/ptt_host_panel.h"
#include "tests/ptt/ptt_host_stand_in.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ptt;
using test::waitFor;

namespace {

const PttPanelTexts kTexts{"other", "ready", "own", "{name} talks", "Talk", "Stop", "Leave"};

PttState joined(bool canTalk = true) {
  PttState s;
  PttChannelInfo c;
  c.id = QStringLiteral("c-ops");
  c.name = QStringLiteral("Operations");
  c.canTalk = canTalk;
  s.channels = {c};
  s.channelId = c.id;
  s.ownUserId = QStringLiteral("u-me");
  return s;
}

TEST(PttHostPanel, StatusAndMicrophoneFollowTheJoinedChannel) {
  const PttTransmission kim{QStringLiteral("tx-1"), QStringLiteral("u-kim"), QStringLiteral("Kim"), false};
  const PttTransmission mine{QStringLiteral("tx-2"), QStringLiteral("u-me"), QStringLiteral("Me"), false};
  struct Case {
    const char* name;
    std::function<void(PttState&)> edit;
    bool foreground;
    QString status;
    bool talking, microphone;
  };
  const QList<Case> cases{
      {"nobody on air", [](PttState&) {}, true, "ready", false, true},
      {"asking for the floor", [](PttState& s) { s.talk = PttTalk::requesting; }, true, "ready", true, true},
      {"talking", [](PttState& s) { s.talk = PttTalk::talking; }, true, "own", true, true},
      {"someone on the socket", [&](PttState& s) { s.current = kim; }, true, "Kim talks", false, true},
      {"someone by the realtime grant", [&](PttState& s) { s.channels[0].onAir = kim; }, true, "Kim talks", false,
       true},
      {"the own talk from another device", [&](PttState& s) { s.current = mine; }, true, "other", false, true},
      {"joined from the background", [](PttState&) {}, false, "ready", false, false},
      {"a listener", [](PttState& s) { s.channels[0].canTalk = false; }, true, "ready", false, false},
  };
  for (const Case& c : cases) {
    PttState s = joined();
    c.edit(s);
    const std::optional<QVariantMap> panel = pttHostPanel(s, kTexts, c.foreground);
    ASSERT_TRUE(panel) << c.name;
    EXPECT_EQ(panel->value("channelId").toString(), QStringLiteral("c-ops")) << c.name;
    EXPECT_EQ(panel->value("channelName").toString(), QStringLiteral("Operations")) << c.name;
    EXPECT_EQ(panel->value("status").toString(), c.status) << c.name;
    EXPECT_EQ(panel->value("talking").toBool(), c.talking) << c.name;
    EXPECT_EQ(panel->value("microphone").toBool(), c.microphone) << c.name;
    EXPECT_EQ(panel->value("stopLabel").toString(), QStringLiteral("Stop")) << c.name;
  }
  PttState none = joined();
  none.channelId = QStringLiteral("c-gone");
  EXPECT_EQ(pttHostPanel(none, kTexts, true), std::nullopt);
  EXPECT_EQ(pttHostPanel(PttState{}, kTexts, true), std::nullopt);
}

// Each wait below is for the next panel on the host's ordered channel: a panel that should not
// have gone would have come before it.
TEST(PttHostPanel, GoesOutOnceTheTextsAreThereAndOnlyWhenItChanged) {
  platform::ChannelHub hub;
  test::PttHostStandIn host{hub};
  PttState state = joined();
  PttHostPanel panel(std::make_shared<PttNativeBridge>(hub), state);
  const auto status = [&] { return host.panels.last().value("status").toString(); };

  panel.update();  // no texts yet
  EXPECT_FALSE(panel.canAnnounce());
  panel.setTexts(kTexts);
  ASSERT_TRUE(waitFor("the first panel", [&] { return !host.panels.isEmpty(); }));
  EXPECT_TRUE(panel.canAnnounce());
  panel.setTexts(kTexts);
  panel.update();
  state.talk = PttTalk::talking;
  panel.update();
  ASSERT_TRUE(waitFor("the talking panel", [&] { return host.panels.size() >= 2; }));
  EXPECT_EQ(host.panels.size(), 2);
  EXPECT_EQ(status(), QStringLiteral("own"));

  panel.announce();
  ASSERT_TRUE(waitFor("the panel again", [&] { return host.panels.size() >= 3; }));
  EXPECT_EQ(host.panels[2], host.panels[1]);

  // In the background the microphone is not offered; the return to the front offers it again,
  // told now or left to the announcement.
  state.talk = PttTalk::idle;
  panel.setForeground(false);
  EXPECT_TRUE(panel.inBackground());
  panel.update();
  ASSERT_TRUE(waitFor("the background panel", [&] { return host.panels.size() >= 4; }));
  EXPECT_FALSE(host.panels.last().value("microphone").toBool());
  panel.markForeground(false);
  EXPECT_FALSE(panel.inBackground());
  panel.setForeground(false);
  panel.markForeground();
  ASSERT_TRUE(waitFor("the front panel", [&] { return host.panels.size() >= 5; }));
  EXPECT_EQ(host.panels.size(), 5);
  EXPECT_TRUE(host.panels.last().value("microphone").toBool());
}

}  // namespace
