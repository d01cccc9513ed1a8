// The channel screen's rules: the status line, the talk hint and whether the talk button works,
// from the state alone.
#include "app/ptt/ptt_views.h"
#include "app/ptt/ptt_quick.h"

#include <gtest/gtest.h>

using namespace tarn::ptt;

namespace {

// Checks the functions that turn a PttState into what the channel screen, the switcher and the
// dial pad's strip show, with no service, server or window. One helper builds a joined, ready
// channel "c" and another a talk by a given user; the cases change a few fields from there, so
// each expected result follows from those changes. Texts are compared by key and arguments, and
// the time is passed in as a number.
PttState joined(bool canTalk = true, bool canPreempt = false) {
  PttState s;
  PttChannelInfo c;
  c.id = QStringLiteral("c");
  c.name = QStringLiteral("C");
  c.canTalk = canTalk;
  c.canPreempt = canPreempt;
  c.enabled = true;
  s.channels = {c};
  s.channelId = QStringLiteral("c");
  s.link = PttLinkStatus::ready;
  s.audioAvailable = true;
  s.ownUserId = QStringLiteral("me");
  return s;
}

// The user id decides whose talk it is: "me" matches the own id set by joined(). The shown name
// stays "Ana" in either case.
PttTransmission by(const char* user, bool priority = false) {
  return {QStringLiteral("t"), QString::fromLatin1(user), QStringLiteral("Ana"), priority};
}

// Status, hint and button are three separate answers, so one case can mix them: a failed link
// changes the status and turns the button off, while the hint still says hold to talk.
TEST(PttViews, StatusHintAndButtonFollowTheFirstRuleThatApplies) {
  struct Case {
    const char* what;
    PttState state;
    const char* status;
    const char* hint;
    bool enabled;
  };
  QList<Case> cases;
  cases.append({"ready", joined(), "app.ptt.status_ready", "app.ptt.hold_to_talk", true});
  {
    // Each append copies the state, so s can be changed on for the next case. Changes carry over:
    // "connecting" has no link error only because the reset before "failed" removed it.
    PttState s = joined();
    s.link = PttLinkStatus::failed;
    s.linkError = PttLinkError::refused;
    cases.append({"refused", s, "app.ptt.status_refused", "app.ptt.hold_to_talk", false});
    s.linkError = PttLinkError::notMember;
    cases.append({"not a member", s, "app.ptt.status_not_member", "app.ptt.hold_to_talk", false});
    s.linkError.reset();
    cases.append({"failed", s, "app.ptt.status_failed", "app.ptt.hold_to_talk", false});
    s.link = PttLinkStatus::connecting;
    cases.append({"connecting", s, "app.ptt.status_connecting", "app.ptt.hold_to_talk", false});
  }
  {
    // This user may preempt, yet that only helps against someone else's ordinary talk. A priority
    // talk turns the button off, and so does a talk under the own id while this device is idle,
    // which counts as the user's other device.
    PttState s = joined(true, true);
    s.current = by("ana");
    cases.append({"someone else, take over", s, "app.ptt.talking_now", "app.pttradio.take_over", true});
    s.current = by("ana", true);
    cases.append({"priority talk", s, "app.ptt.talking_priority", "app.ptt.talking_now", false});
    s.current = by("me");
    cases.append({"own other device", s, "app.pttself.status_other_device", "app.pttself.status_other_device", false});
  }
  {
    PttState s = joined();
    s.current = by("ana");
    cases.append({"someone else, no preempt", s, "app.ptt.talking_now", "app.ptt.talking_now", false});
    s.current.reset();
    s.talk = PttTalk::requesting;
    cases.append({"requesting", s, "app.ptt.status_requesting", "app.ptt.hold_to_talk", true});
    // No expiry is set here, so the status is the plain one; with an expiry it carries the seconds
    // left, as the next test shows.
    s.talk = PttTalk::talking;
    cases.append({"talking", s, "app.ptt.status_you", "app.ptt.release_to_stop", true});
  }
  {
    PttState s = joined(false);
    cases.append({"listen only", s, "app.ptt.status_ready", "app.ptt.listen_only", false});
    // canTalk is still false here, so this also proves that missing audio wins over listen only in
    // the hint.
    s.audioAvailable = false;
    cases.append({"no audio", s, "app.ptt.status_ready", "app.ptt.no_audio", false});
    // Audio stays unavailable from the case before, which is why the hint is still about audio
    // although no channel is joined.
    s.channelId.reset();
    s.link = PttLinkStatus::off;
    cases.append({"not joined", s, "app.ptt.status_off", "app.ptt.no_audio", false});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(pttStatusText(c.state, QStringLiteral("c"), 0).value("key").toString(), QLatin1String(c.status))
        << c.what;
    EXPECT_EQ(pttTalkHint(c.state, QStringLiteral("c")).value("key").toString(), QLatin1String(c.hint)) << c.what;
    EXPECT_EQ(pttTalkEnabled(c.state, QStringLiteral("c")), c.enabled) << c.what;
  }
}

TEST(PttViews, FloorSecondsRoundUpAndStayInRange) {
  PttState s = joined();
  s.talk = PttTalk::talking;
  // 1200 ms left shows 2 seconds, and exactly 1000 ms shows 1, not 2. A floor that ended 5 seconds
  // ago shows 0 rather than a negative number, and 10,000 seconds are cut to 3600.
  for (const auto& [leftMs, seconds] :
       QList<std::pair<qint64, int>>{{1200, 2}, {-5000, 0}, {10'000'000, 3600}, {1000, 1}}) {
    // The expiry is absolute and 50'000 is the current time handed in below, so 1200 left means an
    // expiry of 51'200.
    s.floorExpiresAtMs = 50'000 + leftMs;
    const QVariantMap text = pttStatusText(s, QStringLiteral("c"), 50'000);
    EXPECT_EQ(text.value("key").toString(), QStringLiteral("app.ptt.status_you_left"));
    EXPECT_EQ(text.value("args").toMap().value("seconds").toInt(), seconds) << leftMs;
  }
}

TEST(PttViews, DirectChannelsAreTitledByTheirMembers) {
  PttChannelInfo c;
  c.name = QStringLiteral("Direct");
  c.kind = QStringLiteral("direct");
  EXPECT_EQ(pttChannelTitle(c), QStringLiteral("Direct"));
  c.memberNames = {QStringLiteral("Ana"), QStringLiteral("Ben")};
  EXPECT_EQ(pttChannelTitle(c), QStringLiteral("Ana, Ben"));
  // The member names are still set, so this shows that the kind decides: a channel that isn't
  // direct keeps its own name.
  c.kind = QStringLiteral("group");
  EXPECT_EQ(pttChannelTitle(c), QStringLiteral("Direct"));
}

// The name is the id in capitals, so "x" is titled "X". The star is the position among the
// favourites; without one the channel isn't a favourite.
PttChannelInfo channel(const char* id, bool enabled = true, bool isDefault = false, std::optional<int> star = {}) {
  PttChannelInfo c;
  c.id = QString::fromLatin1(id);
  c.name = c.id.toUpper();
  c.enabled = enabled;
  c.isDefault = isDefault;
  c.favourite = star;
  return c;
}

TEST(PttViews, TheSwitcherListsFavouritesByPositionThenTheRestByTitle) {
  PttChannelInfo direct = channel("d");
  direct.kind = QStringLiteral("direct");
  direct.memberNames = {QStringLiteral("ana")};
  // Stars 1 and 2 put "a" before "b" although they are passed the other way round. The rest sort
  // by the titles "ana", "C" and "X". Sorting "d" by its name "D" would put it after "C", and a
  // case-sensitive sort would put "ana" last.
  const QList<PttChannelInfo> order = pttSwitcherOrder(
      {channel("x"), channel("b", true, false, 2), direct, channel("a", true, false, 1), channel("C")});
  QStringList ids;
  for (const PttChannelInfo& c : order) ids.append(c.id);
  EXPECT_EQ(ids, (QStringList{"a", "b", "d", "C", "x"}));  // "ana" sorts before "c", case aside
}

TEST(PttViews, TheStripOffersTheLastUsedTheDefaultOrTheOnlyEnabledChannel) {
  struct Case {
    const char* what;
    QList<PttChannelInfo> channels;
    std::optional<QString> lastUsed;
    const char* offered;  // "" for none
  };
  // The last used channel wins if it is enabled, then an enabled default, then a channel that is
  // the only enabled one. With "a" a disabled default and both "b" and "c" enabled, nothing is
  // offered, since neither stands out.
  const QList<Case> cases{
      {"two enabled, no default", {channel("a"), channel("b")}, {}, ""},
      {"the last used", {channel("a", true, true), channel("b")}, QStringLiteral("b"), "b"},
      {"the last used is off", {channel("a", false), channel("b", true, true)}, QStringLiteral("a"), "b"},
      {"the only enabled", {channel("a", false), channel("b")}, {}, "b"},
      {"a disabled default", {channel("a", false, true), channel("b"), channel("c")}, {}, ""},
      {"nothing enabled", {channel("a", false)}, {}, ""},
  };
  for (const Case& c : cases) {
    PttState s;
    s.channels = c.channels;
    const PttChannelInfo* offered = pttPreferredChannel(s, c.lastUsed);
    // A null result means no offer and becomes an empty id, which matches the rows that expect
    // none.
    EXPECT_EQ(offered ? offered->id : QString(), QLatin1String(c.offered)) << c.what;
  }
}

TEST(PttViews, MembersTextsHaveALongAndAShortForm) {
  // No shell here: the texts are their keys.
  EXPECT_EQ(pttMembersText(true, 5, 2), QStringLiteral("app.ptt.online_short"));
  EXPECT_EQ(pttMembersText(false, 5, 2), QStringLiteral("app.ptt.members (app.ptt.online_short)"));
  // Without an online count the short form has nothing of its own to show, so both forms fall back
  // to the member count.
  EXPECT_EQ(pttMembersText(true, 5, std::nullopt), QStringLiteral("app.ptt.members"));
  EXPECT_EQ(pttMembersText(false, 5, std::nullopt), QStringLiteral("app.ptt.members"));
}

}  // namespace
