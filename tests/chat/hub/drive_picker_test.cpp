// The Drive picker's rules: the text keys of a file's kind and access, which pasted text is a
// Drive link, the Google link's state, and the card posted for a file.
#include "app/chat/hub/drive_picker.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::hub;

// Plain values go into free functions and the resulting keys, yes-or-no answers and card are
// compared, with no server, clock or container involved. The functions follow a file through the
// picker: its kind and access become text keys, pasted text is tested for being a link, the
// account's status decides whether Drive can be used and which hint applies, and a chosen file
// becomes a card. Most tests are tables, so a new rule usually means a new row.
TEST(DrivePicker, KindAndAccessKeysKnowTheirListsAndFallBack) {
  for (const char* kind :
       {"document", "spreadsheet", "presentation", "form", "folder", "pdf", "image", "video", "audio"})
    EXPECT_EQ(driveKindKey(QString::fromLatin1(kind)), QStringLiteral("app.chat_google.kind_") + QLatin1String(kind));
  // The match is exact and case-sensitive, so "Document" falls back just as "zip" does. The
  // fallback keeps unlisted input out of the key: "zip" gives kind_file and never kind_zip.
  for (const char* kind : {"zip", "", "Document", "kind_file"})
    EXPECT_EQ(driveKindKey(QString::fromLatin1(kind)), "app.chat_google.kind_file") << kind;
  for (const char* access : {"anyone", "domain", "people", "private"})
    EXPECT_EQ(driveAccessKey(QString::fromLatin1(access)),
              QStringLiteral("app.chat_google.access_") + QLatin1String(access));
  // An unlisted access value is reported as unknown and is not taken for one of the four levels,
  // not even "Anyone" with a capital letter.
  for (const char* access : {"secret", "", "Anyone"})
    EXPECT_EQ(driveAccessKey(QString::fromLatin1(access)), "app.chat_google.access_unknown") << access;
}

// Blanks around the text are ignored and the host may be in any case, but it must match as a
// whole: "drive.google.com.evil.example" merely begins with the right name. Plain http and a user
// name before the host are refused too.
TEST(DrivePicker, ADriveLinkIsHttpsOnTheDriveOrDocsHost) {
  const struct {
    const char* text;
    bool link;
  } cases[] = {
      {"https://drive.google.com/file/d/f-plan/view", true},
      {"  https://docs.google.com/document/d/abc/edit  ", true},
      {"https://DRIVE.google.com/x", true},
      {"http://drive.google.com/file/d/f-plan/view", false},
      {"https://drive.google.com.evil.example/x", false},
      {"https://evil.example/drive.google.com", false},
      {"https://user@drive.google.com/x", false},
      {"Budget", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDriveLink(QString::fromLatin1(c.text)), c.link) << c.text;
}

// After "accounts.google." the accepted endings are "com", a two-letter country, or "co." or
// "com." followed by one. So "co.uk" passes, while "co.u1" has a digit, "comm" is too long and "c"
// too short. The comparison is case-sensitive and allows no trailing dot.
TEST(DrivePicker, SignInPagesOnlyOnGooglesSignInHostAndItsCountryForms) {
  const struct {
    const char* host;
    bool signIn;
  } hosts[] = {{"accounts.google.com", true},
               {"accounts.google.de", true},
               {"accounts.google.co.uk", true},
               {"accounts.google.com.br", true},
               {"Accounts.google.com", false},
               {"accounts.google.com.evil.test", false},
               {"accounts.google.comm", false},
               {"accounts.google.c", false},
               {"accounts.google.co.u1", false},
               {"evilaccounts.google.com", false},
               {"accounts.google.com.", false},
               {"accounts-google.com", false},
               {"", false}};
  for (const auto& c : hosts) EXPECT_EQ(isGoogleSignInHost(QString::fromLatin1(c.host)), c.signIn) << c.host;
  // A whole address must pass more than the host rule: it needs https, and a user name or the port
  // 8443 rules it out even on the right host.
  const struct {
    const char* url;
    bool opened;
  } urls[] = {{"https://accounts.google.com/o/oauth2/v2/auth?x=1", true},
              {"https://accounts.google.co.uk/signin", true},
              {"http://accounts.google.com/o/oauth2", false},
              {"https://user@accounts.google.com/", false},
              {"https://accounts.google.com:8443/", false},
              {"https://accounts.google.com.evil.test/", false}};
  for (const auto& c : urls) EXPECT_EQ(isGoogleSignInUrl(QUrl(QString::fromLatin1(c.url))), c.opened) << c.url;
}

TEST(DrivePicker, TheLinkIsUsableOnlyWhenConnectedWithDriveAndNoReconnect) {
  // No status at all is a state of its own, so a caller can tell "not known yet" from "cannot be
  // used".
  EXPECT_EQ(driveLinkState(std::nullopt), "undecided");
  GoogleIntegrationStatus s;
  s.available = s.connected = s.drive = s.gmail = true;
  EXPECT_EQ(driveLinkState(s), "usable");
  // Each variant copies the usable status and changes one flag, which ties the result to that
  // flag.
  GoogleIntegrationStatus reconnect = s;
  reconnect.needsReconnect = true;
  EXPECT_EQ(driveLinkState(reconnect), "unusable");
  EXPECT_EQ(googleConnectHintKey(reconnect), "app.google_connect.reconnect");
  GoogleIntegrationStatus unlinked = s;
  unlinked.connected = false;
  EXPECT_EQ(driveLinkState(unlinked), "unusable");
  EXPECT_EQ(googleConnectHintKey(unlinked), "app.google_connect.not_connected");
  GoogleIntegrationStatus noDrive = s;
  noDrive.drive = false;
  EXPECT_EQ(driveLinkState(noDrive), "unusable");
  // The account is still connected here, so the hint says unavailable and does not ask the user to
  // connect.
  EXPECT_EQ(googleConnectHintKey(noDrive), "app.google_connect.unavailable");
  EXPECT_EQ(googleProblemKey(types::GoogleProblem::connect), "app.google_connect.not_connected");
  EXPECT_EQ(googleProblemKey(types::GoogleProblem::off), "app.chat_google.off");
  EXPECT_EQ(googleProblemKey(types::GoogleProblem::invalid), "app.chat_google.email_invalid");
  EXPECT_EQ(googleProblemKey(types::GoogleProblem::generic), "app.chat_google.failed");
}

TEST(DrivePicker, TheCardNamesTheFileLinksItAndLeavesTheOtherKeysOut) {
  DriveFile f;
  f.id = QStringLiteral("f-plan");
  f.name = QStringLiteral("Rollout plan");
  f.kind = QStringLiteral("document");
  f.access = QStringLiteral("domain");
  f.domain = QStringLiteral("example.com");
  f.link = QStringLiteral("https://drive.google.com/file/d/f-plan/view");
  f.mimeType = QStringLiteral("application/vnd.google-apps.document");
  // The caller hands in finished texts, and the card shows those: the field reads "Document", not
  // the raw kind "document". The file's link is used twice, for the title and for the button.
  const QJsonObject card =
      driveFileCard(f, DriveCardTexts{"Open in Drive", "Document", "Anyone at example.com with the link can open it."})
          .toJson();
  EXPECT_EQ(card.value("title").toString(), "Rollout plan");
  EXPECT_EQ(card.value("title_url").toString(), f.link);
  EXPECT_EQ(card.value("text").toString(), "Anyone at example.com with the link can open it.");
  EXPECT_EQ(card.value("fields").toArray(),
            (QJsonArray{QJsonObject{{"inline", true}, {"label", ""}, {"value", "Document"}}}));
  EXPECT_EQ(card.value("buttons").toArray(),
            (QJsonArray{QJsonObject{{"label", "Open in Drive"}, {"style", "primary"}, {"url", f.link}}}));
  EXPECT_EQ(card.value("footer").toObject().value("text").toString(), "Google Drive");
  EXPECT_EQ(card.value("version").toInteger(), 1);
  // A key counts as left out when it is missing or when it is present with a null value.
  for (const char* unset : {"color", "contact"})
    EXPECT_TRUE(!card.contains(unset) || card.value(unset).isNull()) << unset;
}
