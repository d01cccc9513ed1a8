// Push-to-talk records: the socket's address and frames, the strict channel reader, and the text
// forms that must not show a credential.
#include "app/core/realtime/events_api.h"
#include "app/platform/ws/websocket.h"
#include "app/ptt/ptt_api.h"
#include "app/ptt/ptt_prefs.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ptt;

namespace {

// Pins down the text forms push-to-talk exchanges with the server and the device: socket
// addresses, frames, channel records, stored key choices and favourites. Most checks are tables of
// input and expected result run through one function. Two attitudes to bad input are kept apart:
// channel records throw on a missing or mistyped field, while frames are dropped and stored
// preferences fall back to defaults. Nothing here opens a socket or a store.
TEST(PttRecords, AudioUrlIsSecureOrLoopbackWithTheIdAsOneSegment) {
  struct Case {
    QString server, channel;
    std::optional<QString> ticket, deviceKey;
    std::optional<QString> url;
  };
  // The server's own port and path are kept and its trailing slash is not doubled. In "a/b c" the
  // slash becomes %2F and the space %20, so the id stays one path segment. An id of ".." is
  // refused like an empty one.
  const QList<Case> cases{
      {"https://velk.example", "c1", {}, {}, "wss://velk.example/api/v1/me/ptt/channels/c1/audio"},
      {"https://velk.example:8443/base/",
       "a/b c",
       {},
       {},
       "wss://velk.example:8443/base/api/v1/me/ptt/channels/a%2Fb%20c/audio"},
      {"http://127.0.0.1:9000", "c1", "t k", {}, "ws://127.0.0.1:9000/api/v1/me/ptt/channels/c1/audio?ticket=t%20k"},
      {"http://localhost", "c1", {}, "d", "ws://localhost/api/v1/me/ptt/channels/c1/audio?device_key=d"},
      {"http://velk.example", "c1", "t", {}, std::nullopt},  // the ticket never goes in clear to another host
      {"ftp://velk.example", "c1", {}, {}, std::nullopt},
      {"not a url", "c1", {}, {}, std::nullopt},
      {"https://velk.example", "", {}, {}, std::nullopt},
      {"https://velk.example", "..", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The device key is passed before the ticket, the reverse of their order in Case; both are
    // optional strings, so a swap would still compile.
    const std::optional<QUrl> url = pttAudioUrl(c.server, c.channel, c.deviceKey, c.ticket);
    // The fully encoded form is compared because a prettier one could decode escapes such as %20
    // and hide a difference.
    EXPECT_EQ(url ? std::optional<QString>(url->toString(QUrl::FullyEncoded)) : std::nullopt, c.url)
        << c.server.toStdString();
  }
  EXPECT_EQ(pttChannelRoute(QStringLiteral("a/b c")), QStringLiteral("/ptt/a%2Fb%20c"));
  EXPECT_EQ(pttChannelRoute(QString()), std::nullopt);
}

TEST(PttRecords, ServerFramesAreReadOrDropped) {
  struct Case {
    QString frame;
    bool kept;
  };
  // A frame needs to be an object with a known op. A mistyped field alone does not drop it: the
  // stop with a numeric transmission_id is kept.
  for (const Case& c : QList<Case>{{"not json", false},
                                   {"[1]", false},
                                   {R"({"op":"dance"})", false},
                                   {R"({"x":1})", false},
                                   {R"({"op":"pong"})", true},
                                   {R"({"op":"stop","transmission_id":5})", true}})
    EXPECT_EQ(decodeTextFrame(c.frame).has_value(), c.kept) << c.frame.toStdString();
  // A grant with no other fields is still a grant; its expiry reads as 0 and its transmission id
  // as empty.
  const auto granted = decodeTextFrame(R"({"op":"granted"})");
  ASSERT_TRUE(granted && std::holds_alternative<msg::Granted>(*granted));
  EXPECT_EQ(std::get<msg::Granted>(*granted).expiresAtMs, 0);
  EXPECT_EQ(std::get<msg::Granted>(*granted).transmissionId, QString());
  // A time past qint64 reads as none, like a missing one.
  const auto far = decodeTextFrame(R"({"op":"granted","expires_at_ms":1e300})");
  ASSERT_TRUE(far && std::holds_alternative<msg::Granted>(*far));
  EXPECT_EQ(std::get<msg::Granted>(*far).expiresAtMs, 0);
  const auto held = decodeTextFrame(R"({"op":"held","transmission_id":"tx-7","expires_at_ms":9})");
  ASSERT_TRUE(held && std::holds_alternative<msg::Held>(*held));
  EXPECT_EQ(std::get<msg::Held>(*held).transmissionId, QStringLiteral("tx-7"));
  // An empty user_id reads as no user at all, and the number 1 does not grant the right to talk.
  const auto ready = decodeTextFrame(R"({"op":"ready","user_id":"","can_talk":1,"can_preempt":true})");
  ASSERT_TRUE(ready);
  EXPECT_EQ(std::get<msg::Ready>(*ready).userId, std::nullopt);
  EXPECT_FALSE(std::get<msg::Ready>(*ready).canTalk);  // only JSON true counts
  EXPECT_TRUE(std::get<msg::Ready>(*ready).canPreempt);
  // Binary frames start with four header bytes. Four bytes carry no packet and are dropped; five
  // carry a packet of one byte.
  EXPECT_FALSE(decodeBinaryFrame(QByteArray(4, 'h')));
  const auto audio = decodeBinaryFrame(QByteArray("hhhhA"));
  ASSERT_TRUE(audio);
  EXPECT_EQ(std::get<msg::Audio>(*audio).packet, QByteArray("A"));
  // The quote inside the token must be escaped, or it would end the JSON string early.
  EXPECT_EQ(pttAuthFrame(QStringLiteral("to\"k")), QStringLiteral(R"({"op":"auth","token":"to\"k"})"));
}

TEST(PttRecords, ChannelRecordsAreStrict) {
  // The 2.0 is deliberate: a whole number written as a fraction is accepted as the integer 2. The
  // record also has no on-air talk and no member names, which may be absent.
  QJsonObject record = QJsonDocument::fromJson(R"({"can_preempt":false,"can_talk":true,"description":"","enabled":true,
    "favourite":2.0,"id":"c","is_default":false,"joined_count":1,"kind":"direct","max_talk_secs":60,"member_count":2,
    "name":"C","recorded":false,"role":"member"})")
                           .object();
  const PttChannelInfo info = PttChannelInfo::of(PttChannelRecord::fromJson(record));
  EXPECT_EQ(info.favourite, 2);
  EXPECT_FALSE(info.onAir);
  EXPECT_TRUE(info.memberNames.isEmpty());
  record.remove("max_talk_secs");
  EXPECT_THROW(PttChannelRecord::fromJson(record), core::DecodeError);
  // The string "60" is not converted to a number, so a field of the wrong type fails just like the
  // missing one above.
  record.insert("max_talk_secs", "60");
  EXPECT_THROW(PttChannelRecord::fromJson(record), core::DecodeError);
}

TEST(PttRecords, CredentialsNeverPrintInClear) {
  // The text form has to mark the token as redacted, so that printing the credentials, for
  // instance in a log, does not reveal it.
  const PttCredentials credentials{"https://velk.example", types::SecretText("tk-secret"), std::nullopt};
  EXPECT_FALSE(credentials.toString().contains("tk-secret"));
  EXPECT_TRUE(credentials.toString().contains("<redacted>"));
  const core::EventsTicket ticket{types::SecretText("tk-secret"), 30};
  EXPECT_FALSE(ticket.toString().contains("tk-secret"));
}

TEST(PttRecords, FavouriteTogglesKeepAtMostThree) {
  // A fourth favourite is refused with no result instead of pushing out an older one. Removing one
  // keeps the order of the rest, and adding one puts it at the end.
  EXPECT_EQ(toggleFavouriteIds({"a", "b", "c"}, "d"), std::nullopt);
  EXPECT_EQ(toggleFavouriteIds({"a", "b", "c"}, "b"), (QStringList{"a", "c"}));
  EXPECT_EQ(toggleFavouriteIds({"a"}, "b"), (QStringList{"a", "b"}));
}

TEST(PttRecords, TalkKeyChoicesAreReadFieldByFieldAndWrittenInOrder) {
  using types::PttDesktopKey;
  struct Case {
    const char* stored;
    bool headset, hardware;
    const char* volume;
    PttDesktopKey key;
    QStringList open;
  };
  // Each field falls back by itself: "f10" gives the default key without touching the others. In
  // recent_open the number 3 is skipped while "a" and "b" stay, and a plain string in place of the
  // list gives an empty set.
  const QList<Case> cases{
      {"", true, false, "off", PttDesktopKey::ctrlShiftSpace, {}},
      {"not json", true, false, "off", PttDesktopKey::ctrlShiftSpace, {}},
      {R"(["f9"])", true, false, "off", PttDesktopKey::ctrlShiftSpace, {}},
      {R"({"headset":"no","hardware":1,"volume_key":"left","desktop_key":"f10"})",
       true,
       false,
       "off",
       PttDesktopKey::ctrlShiftSpace,
       {}},
      {R"({"headset":false,"hardware":true,"volume_key":"down","desktop_key":"off","recent_open":["b","a",3]})",
       false,
       true,
       "down",
       PttDesktopKey::off,
       {"a", "b"}},
      {R"({"desktop_key":"f9","recent_open":"a"})", true, false, "off", PttDesktopKey::f9, {}},
  };
  for (const Case& c : cases) {
    const PttKeyPrefs p = readPttKeyPrefs(QString::fromUtf8(c.stored));
    EXPECT_EQ(p.headset, c.headset) << c.stored;
    EXPECT_EQ(p.hardware, c.hardware) << c.stored;
    EXPECT_EQ(p.volumeKey, QLatin1String(c.volume)) << c.stored;
    EXPECT_EQ(p.desktopKey, c.key) << c.stored;
    EXPECT_EQ(p.recentOpen, QSet<QString>(c.open.begin(), c.open.end())) << c.stored;
    // This holds for the damaged inputs too, since what is written is the cleaned-up value and not
    // the stored text.
    EXPECT_EQ(readPttKeyPrefs(pttKeyPrefsText(p)), p) << c.stored;  // what is written reads back
  }
  PttKeyPrefs p;
  p.desktopKey = PttDesktopKey::f9;
  // A set has no fixed order, so the writer sorts the ids; the same choices then give the same
  // text.
  p.recentOpen = {QStringLiteral("b"), QStringLiteral("a")};
  EXPECT_EQ(pttKeyPrefsText(p),
            QStringLiteral(
                R"({"headset":true,"hardware":false,"volume_key":"off","desktop_key":"f9","recent_open":["a","b"]})"));
}

TEST(PttRecords, FavouritesAreOrderedByPositionAndReplacedByANewOrder) {
  QList<PttChannelInfo> channels;
  // The positions are deliberately out of list order, so sorting by position can be told from
  // keeping the list order.
  for (const auto& [id, star] : QList<std::pair<QString, std::optional<int>>>{{"a", 2}, {"b", {}}, {"c", 1}}) {
    PttChannelInfo c;
    c.id = id;
    c.favourite = star;
    channels.append(c);
  }
  // "c" has position 1 and "a" position 2; "b" has none and is left out.
  EXPECT_EQ(pttFavouriteIds(channels), (QStringList{"c", "a"}));
  // Positions count from 1 in the new order: "b" gets 1 and "a" gets 2. "c" is not named, so it
  // loses its old position.
  const QList<PttChannelInfo> next = pttApplyFavouriteOrder(channels, {"b", "a"});
  ASSERT_EQ(next.size(), 3);
  EXPECT_EQ(next[0].id, "a");  // the list's order stays
  EXPECT_EQ(next[0].favourite, 2);
  EXPECT_EQ(next[1].favourite, 1);
  EXPECT_EQ(next[2].favourite, std::nullopt);
}

}  // namespace
