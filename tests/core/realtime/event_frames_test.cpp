// The events socket's address and frames: what the client sends and what it takes from the
// server's frames.
#include "app/core/realtime/event_frames.h"
#include "app/core/realtime/events_api.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::core;

TEST(EventsSocketUrl, FollowsTheBaseUrl) {
  struct Case {
    const char* base;
    const char* url;  // "" for none
  } cases[] = {
      {"https://velk.example.com/", "wss://velk.example.com/api/v1/events"},
      {"https://velk.example.com/tenant/", "wss://velk.example.com/tenant/api/v1/events"},
      {"https://velk.example.com/tenant", "wss://velk.example.com/tenant/api/v1/events"},
      {"http://127.0.0.1:8080", "ws://127.0.0.1:8080/api/v1/events"},
      {"https://velk.example.com:443", "wss://velk.example.com:443/api/v1/events"},
      {"https://velk.example.com/x?q=1#f", "wss://velk.example.com/x/api/v1/events"},
      {"HTTPS://Velk.Example.com", "wss://velk.example.com/api/v1/events"},
      {"ftp://velk.example.com", ""},
      {"https://", ""},
      {"not a url", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const auto url = eventsSocketUrl(QString::fromUtf8(c.base));
    // An empty expected text means that the result holds no URL at all, not a URL that happens to
    // be empty.
    if (*c.url == 0) {
      EXPECT_FALSE(url) << c.base;
    } else {
      ASSERT_TRUE(url) << c.base;
      EXPECT_EQ(url->toString(), QString::fromUtf8(c.url)) << c.base;
    }
  }
}

// The host is judged as a whole, so "localhost.example.com" does not pass for this computer, and
// neither does an address in a private network such as 10.0.0.5. An http address fails even on
// loopback because its scheme is not a socket's, and wss fails without a host.
TEST(EventsSocketUrl, ConnectsOnlyOverTlsOrToThisComputer) {
  struct Case {
    const char* url;
    bool permitted;
  } cases[] = {
      {"wss://velk.example.com/api/v1/events", true}, {"ws://127.0.0.1:8080/api/v1/events", true},
      {"ws://[::1]:8080/api/v1/events", true},        {"ws://velk.example.com/api/v1/events", false},
      {"ws://10.0.0.5/api/v1/events", false},         {"ws://localhost.example.com/api/v1/events", false},
      {"http://127.0.0.1/api/v1/events", false},      {"wss:///api/v1/events", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPermittedEventsUrl(QUrl(QString::fromUtf8(c.url))), c.permitted) << c.url;
}

TEST(EventFrames, ClientFramesKeepTheirKeyOrder) {
  // The comparison is on the text, which pins both the key order and the escaping: the quote and
  // the backslash in t"ok\en must be escaped, or the quote would end the JSON string early.
  EXPECT_EQ(authFrame(QStringLiteral("t\"ok\\en")), QStringLiteral(R"({"op":"auth","token":"t\"ok\\en"})"));
  EXPECT_EQ(subscribeFrame({QStringLiteral("presence"), QStringLiteral("config")}),
            QStringLiteral(R"({"op":"subscribe","topics":["presence","config"]})"));
  // The frames are valid JSON whatever the token holds.
  const QString weird = QStringLiteral("a\nb\u0001c\u00e9");
  // Parsing the frame back checks the value and leaves open how the newline, the control character
  // and the accented letter are escaped.
  const QJsonObject o = QJsonDocument::fromJson(authFrame(weird).toUtf8()).object();
  EXPECT_EQ(o.value(QStringLiteral("token")).toString(), weird);
}

// The second argument is a plain prefix of the type, not a whole topic name: "chat" lets
// "chatroom.x" through. A caller that wants one family of events has to pass the dot too. Data
// that is absent or not an object, such as [1,2], becomes an empty object and the event still
// counts, whereas a wrong op, a type that is not a string or broken JSON yields no event.
TEST(EventFrames, TopicEventsAndConfirmations) {
  struct Case {
    const char* frame;
    const char* type;  // "" for no event
    const char* data;
  } cases[] = {
      {R"({"op":"event","event":{"type":"chat.message_created","data":{"id":"m1"}}})", "chat.message_created",
       R"({"id":"m1"})"},
      {R"({"op":"event","event":{"type":"chat.typing"}})", "chat.typing", "{}"},
      {R"({"op":"event","event":{"type":"chat.typing","data":[1,2]}})", "chat.typing", "{}"},
      {R"({"op":"event","event":{"type":"presence.changed","data":{}}})", "", ""},
      {R"({"op":"event","event":{"type":"chatroom.x","data":{}}})", "chatroom.x", "{}"},
      {R"({"op":"event","event":{"type":7}})", "", ""},
      {R"({"op":"event","event":"chat.x"})", "", ""},
      {R"({"op":"subscribed","event":{"type":"chat.x"}})", "", ""},
      {R"({"op":"event","event":{"type":"chat.x")", "", ""},
      {R"(["op","event"])", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const auto e = parseTopicEvent(QString::fromUtf8(c.frame), QStringLiteral("chat"));
    if (*c.type == 0) {
      EXPECT_FALSE(e) << c.frame;
      continue;
    }
    ASSERT_TRUE(e) << c.frame;
    EXPECT_EQ(e->type, QString::fromUtf8(c.type));
    EXPECT_EQ(e->data, QJsonDocument::fromJson(c.data).object()) << c.frame;
  }
  // The op alone makes a confirmation, so the topic list may be absent. The frame must still be a
  // complete JSON object.
  EXPECT_TRUE(isSubscribedFrame(QStringLiteral(R"({"op":"subscribed","topics":["chat"]})")));
  EXPECT_TRUE(isSubscribedFrame(QStringLiteral(R"({"op":"subscribed"})")));
  EXPECT_FALSE(isSubscribedFrame(QStringLiteral(R"({"op":"subscribe"})")));
  EXPECT_FALSE(isSubscribedFrame(QStringLiteral(R"({"op":"subscribed")")));
  EXPECT_FALSE(isSubscribedFrame(QStringLiteral(R"("subscribed")")));
}

TEST(EventsTicket, ReadsTheReplyAndNeverPrintsTheTicket) {
  const auto t =
      EventsTicket::fromJson(QJsonDocument::fromJson(R"({"ticket":"tk_secret_1","expires_in":30})").object());
  EXPECT_EQ(t.ticket.reveal(), QStringLiteral("tk_secret_1"));
  EXPECT_EQ(t.expiresIn, 30);
  EXPECT_FALSE(t.toString().contains(QStringLiteral("tk_secret_1")));
  EXPECT_TRUE(t.toString().contains(QStringLiteral("<redacted>")));
  // A reply without a ticket throws instead of yielding an empty one.
  EXPECT_THROW(EventsTicket::fromJson(QJsonDocument::fromJson(R"({"expires_in":30})").object()), DecodeError);
}
