#include "app/shell/links.h"
#include "app/registry/incoming_share.h"
#include "app/shell/app_entry.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn::shell;

namespace {

QUrl link(const char* text) {
  const auto parsed = parseLink(QString::fromUtf8(text));
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(QUrl());
}

}  // namespace

TEST(Links, ParsingIsStrict) {
  EXPECT_TRUE(parseLink("velk://signin?server=https%3A%2F%2Fpbx.example.com"));
  EXPECT_TRUE(parseLink("tel:+15550100"));
  EXPECT_FALSE(parseLink(""));
  EXPECT_FALSE(parseLink("not a link"));
  EXPECT_FALSE(parseLink("/home"));
  EXPECT_FALSE(parseLink("velk://sign in"));
  EXPECT_FALSE(parseLink(QString(9000, u'a').prepend("velk://home?x=")));
}

TEST(Links, KindsByHostIgnoringCase) {
  struct Case {
    const char* text;
    std::optional<AppLinkKind> kind;
  } cases[] = {
      {"velk://signin?server=pbx.example.com", AppLinkKind::signIn},
      {"VELK://SignIn", AppLinkKind::signIn},
      {"velk://sso?code=1&state=2", AppLinkKind::sso},
      {"velk://duo?duo_code=1&state=2", AppLinkKind::duo},
      {"velk://passkey", AppLinkKind::passkey},
      {"velk://onboard?server=pbx.example.com&token=t", AppLinkKind::onboard},
      {"velk://home?tab=messages", AppLinkKind::navigation},
      {"velk://settings", AppLinkKind::navigation},
      {"velk://nowhere", std::nullopt},
      {"velk://home?tab=garden", std::nullopt},
      {"tel:+15550100", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(appLinkKind(link(c.text)), c.kind) << c.text;
}

TEST(Links, NavigationLocations) {
  struct Case {
    const char* text;
    std::optional<QString> location;
  } cases[] = {
      {"velk://home", QStringLiteral("/home")},
      {"velk://home?tab=calls&filter=missed", QStringLiteral("/home?tab=calls&filter=missed")},
      {"velk://home?filter=voicemail", QStringLiteral("/home?filter=voicemail")},
      {"velk://home?tab=calls&filter=everything", std::nullopt},
      {"velk://hotdesk?device=0123ABCD-0123-4567-89ab-0123456789ab",
       QStringLiteral("/hotdesk?device=0123abcd-0123-4567-89ab-0123456789ab")},
      {"velk://hotdesk?device=0123", std::nullopt},
      {"velk://hotdesk?device=..%2F..%2F..%2Fetc%2Fpasswd%2F0123456789012345678", std::nullopt},
      {"velk://about", QStringLiteral("/about")},
      {"velk://admin-secret", std::nullopt},
      {"https://home", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(navigationLocation(link(c.text)), c.location) << c.text;
}

TEST(Links, InitialArgumentTest) {
  EXPECT_TRUE(qualifiesAsInitialLink("tel:+15550100"));
  EXPECT_TRUE(qualifiesAsInitialLink("sip:alice@example.com"));
  EXPECT_TRUE(qualifiesAsInitialLink("callto:bob"));
  EXPECT_TRUE(qualifiesAsInitialLink("VELK://home"));
  EXPECT_TRUE(qualifiesAsInitialLink("sms:+15550100"));
  EXPECT_FALSE(qualifiesAsInitialLink("sms:"));
  EXPECT_FALSE(qualifiesAsInitialLink("--autostart"));
  EXPECT_FALSE(qualifiesAsInitialLink("https://example.com"));
  EXPECT_FALSE(qualifiesAsInitialLink("file:///etc/passwd"));
}

TEST(LinkHub, AppLinksComeForwardAndGoToTheStreamOtherLinksWaitForTheDialer) {
  LinkHub hub;
  QSignalSpy shown(&hub, &LinkHub::showWindowRequested);
  QSignalSpy stream(&hub, &LinkHub::appLink);
  hub.handleIncoming("VELK://home?tab=calls");
  EXPECT_EQ(shown.size(), 1);
  ASSERT_EQ(stream.size(), 1);
  hub.handleIncoming("tel:+15550100");
  EXPECT_EQ(stream.size(), 1);
  EXPECT_EQ(hub.pendingDials(), QStringList{"tel:+15550100"});
  hub.handleIncoming("mailto:someone@example.com");  // neither: dropped
  hub.handleIncoming("velk://nowhere");              // unknown host: window comes forward only
  EXPECT_EQ(shown.size(), 2);
  EXPECT_EQ(stream.size(), 1);
  EXPECT_EQ(hub.pendingDials().size(), 1);
  EXPECT_EQ(hub.takePendingDial(), QStringLiteral("tel:+15550100"));
  EXPECT_FALSE(hub.takePendingDial());
}

TEST(Links, AnSmsLinkWritesToItsFirstRecipient) {
  const struct {
    const char* link;
    std::optional<QString> number;
  } cases[] = {
      {"sms:+15550100", "+15550100"},
      {"SMS:+1-555-0100?body=Hello", "+1-555-0100"},
      {"sms:%2B1%20(555)%200100", "+1 (555) 0100"},
      {"sms:+15550100,+15550111", "+15550100"},
      {"sms:", std::nullopt},
      {"sms:?body=hi", std::nullopt},
      {"sms:alice", std::nullopt},
      {"sms:+1555%0A0100", std::nullopt},
      {"tel:+15550100", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<QUrl> link = parseLink(QString::fromLatin1(c.link));
    ASSERT_TRUE(link) << c.link;
    EXPECT_EQ(messageLinkNumber(*link), c.number) << c.link;
  }
}

TEST(LinkHub, AnSmsLinkComesForwardAndWaitsForItsTaker) {
  LinkHub hub;
  QSignalSpy shown(&hub, &LinkHub::showWindowRequested);
  QSignalSpy waiting(&hub, &LinkHub::pendingMessagesChanged);
  hub.handleIncoming("sms:+15550100?body=ignored");
  hub.handleIncoming("sms:nobody");  // no number: dropped, the window stays where it is
  EXPECT_EQ(shown.size(), 1);
  EXPECT_EQ(waiting.size(), 1);
  EXPECT_TRUE(hub.pendingDials().isEmpty());
  EXPECT_EQ(hub.takePendingMessage(), QStringLiteral("+15550100"));
  EXPECT_FALSE(hub.takePendingMessage());
}

TEST(LinkHub, AClosedStreamDropsAppLinksAfterBringingTheWindowForward) {
  LinkHub hub;
  QSignalSpy shown(&hub, &LinkHub::showWindowRequested);
  QSignalSpy stream(&hub, &LinkHub::appLink);
  hub.closeStream();
  hub.handleIncoming("velk://signin?server=a.example.com");
  EXPECT_EQ(shown.size(), 1);
  EXPECT_EQ(stream.size(), 0);
}

TEST(Links, LaunchArgumentsNameOneLinkAndWhatToShare) {
  const LaunchRequest r = parseLaunchArguments({"--autostart", "tel:+15550100", "photo.png", "file:///tmp/a%20b.txt",
                                                "https://example.com/x", "velk://home", "-platform", ""});
  EXPECT_TRUE(r.autostart);
  EXPECT_EQ(r.initialLink, QStringLiteral("tel:+15550100"));
  EXPECT_EQ(r.shareItems, (QStringList{"photo.png", "file:///tmp/a%20b.txt", "https://example.com/x"}));

  const IncomingShare s = shareFromLocations(r.shareItems, QStringLiteral("/work/dir"));
  ASSERT_EQ(s.files.size(), 2);
  EXPECT_EQ(s.files.at(0), (IncomingFile{"/work/dir/photo.png", "photo.png", "image/png"}));  // by its name: missing
  EXPECT_EQ(s.files.at(1), (IncomingFile{"/tmp/a b.txt", "a b.txt", "text/plain"}));
  EXPECT_EQ(s.text, QStringLiteral("https://example.com/x"));
  EXPECT_EQ(s.dropped, 0);

  const IncomingShare dropped =
      shareFromUrls({QUrl(QStringLiteral("ftp://host/y")), QUrl::fromLocalFile(QStringLiteral("/tmp/../tmp/z.pdf"))});
  EXPECT_EQ(dropped.dropped, 1);
  ASSERT_EQ(dropped.files.size(), 1);
  EXPECT_EQ(dropped.files.first().path, QStringLiteral("/tmp/z.pdf"));
  EXPECT_FALSE(dropped.text);
  EXPECT_TRUE(shareFromUrls({QUrl(QStringLiteral("ftp://host/y"))}).isEmpty());
}
