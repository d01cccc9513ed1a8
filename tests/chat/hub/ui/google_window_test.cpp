// The room's Google sheets in the whole app, in a real window against the
// stand-in server. The Drive picker from the composer's attach sheet: searched and picked by
// pointer, a pasted Drive link picked at once and sent by keyboard, and, while the Google
// account is not linked, the connect hint with Connect and Check again in place of the search.
// The e-mail sheet from a message's sheet: addresses checked as typed, sent by pointer with its
// toast, reached and left by keyboard. The account page reads the link again when the app
// comes back after Connect opened the browser. Screenshots (TARN_SCREENSHOT_DIR, else the output folder):
// tarn-drive-* and tarn-email-*-<light|dark>-<width>.png.
#include "app/platform/screens/app_lifecycle.h"
#include "tests/chat/hub/ui/room_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtGui/QDesktopServices>

namespace {

using tarn::test::waitUntil;

// Takes the links the app opens in the browser.
class LinkCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> links;
  Q_INVOKABLE void open(const QUrl& url) { links.append(url); }
};

class DriveWindow : public tarn::test::RoomSheetWindowTest {
 protected:
  // The cards the app posted to the room, oldest first.
  QList<QJsonObject> cardsSent() {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() != u"POST" || r["path"].toString() != u"/api/v1/chat/rooms/room-ops/messages")
        continue;
      const QJsonObject body = QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object();
      if (body["card"].isObject()) out.append(body["card"].toObject());
    }
    return out;
  }
  int searches() {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      n += v.toObject()["path"].toString() == u"/api/v1/chat/google/drive/files";
    return n;
  }
  QList<QJsonObject> mails() {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() == u"POST" && r["path"].toString().endsWith(u"/email"))
        out.append(QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object());
    }
    return out;
  }
};

TEST_F(DriveWindow, AFileIsSearchedPickedAndSentByPointerAndAPastedLinkByKeyboard) {
  shotPrefix = QStringLiteral("drive");
  ASSERT_NO_FATAL_FAILURE(openPlainRoom());
  server.clearRequests();

  // By pointer: the attach sheet's Drive entry opens the picker with the first search's files.
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-drive"));
  ASSERT_TRUE(shown(QStringLiteral("chat-drive-sheet")));
  ASSERT_TRUE(shown(QStringLiteral("chat-drive-file-f-plan")));
  EXPECT_TRUE(shown(QStringLiteral("chat-drive-file-f-notes")));
  EXPECT_FALSE(item(QStringLiteral("chat-drive-send"))->isEnabled());
  screenshots(QStringLiteral("files"));
  clickAndType(QStringLiteral("chat-drive-search"), QStringLiteral("budget"));
  ASSERT_TRUE(gone(QStringLiteral("chat-drive-file-f-plan")));
  ASSERT_TRUE(shown(QStringLiteral("chat-drive-file-f-budget")));
  // One search for the typed word, after the typing stopped.
  EXPECT_EQ(searches(), 2);
  click(QStringLiteral("chat-drive-file-f-budget"));
  ASSERT_TRUE(waitUntil(
      [&] { return textOf(QStringLiteral("chat-drive-access")) == "Only the people it is shared with can open it."; }));
  screenshots(QStringLiteral("picked"));
  clickAndType(QStringLiteral("chat-drive-search"), QStringLiteral("zzz"));
  ASSERT_TRUE(shown(QStringLiteral("chat-drive-none")));
  EXPECT_FALSE(item(QStringLiteral("chat-drive-send"))->isEnabled());
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("budget"));
  click(QStringLiteral("chat-drive-file-f-budget"));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-drive-send"))->isEnabled(); }));
  click(QStringLiteral("chat-drive-send"));
  ASSERT_TRUE(waitUntil([&] { return cardsSent().size() == 1; }, std::chrono::seconds(10)));
  const QJsonObject budget = cardsSent().at(0);
  EXPECT_EQ(budget["title"].toString(), "Budget 2027");
  EXPECT_EQ(budget["title_url"].toString(), "https://drive.google.com/file/d/f-budget/view");
  EXPECT_EQ(budget["fields"].toArray().at(0).toObject()["value"].toString(), "Spreadsheet");
  EXPECT_EQ(budget["buttons"].toArray().at(0).toObject()["label"].toString(), "Open in Drive");
  ASSERT_TRUE(gone(QStringLiteral("chat-drive-sheet")));

  // By keyboard: to the attach control, its Drive entry, a pasted link that selects its file,
  // Tab to Send, Space.
  click(QStringLiteral("chat-composer-input"));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-attach"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-menu")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-attach-drive"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("chat-drive-sheet")));
  ASSERT_TRUE(focused(QStringLiteral("chat-drive-search")));
  typeKeys(QStringLiteral("https://drive.google.com/file/d/f-deck/view?usp=sharing"));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("chat-drive-access")) == "Anyone with the link can open it."; }));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-drive-send"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return cardsSent().size() == 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(cardsSent().at(1)["title"].toString(), "Quarterly review");
  ASSERT_TRUE(gone(QStringLiteral("chat-drive-sheet")));
}

TEST_F(DriveWindow, AnAccountNotLinkedConnectsFromTheHintInsteadOfTheSearch) {
  shotPrefix = QStringLiteral("drive");
  server.setState(QJsonObject{{"google.status", QJsonObject{{"available", true},
                                                            {"connected", false},
                                                            {"drive", true},
                                                            {"gmail", true},
                                                            {"install_id", "inst-google"},
                                                            {"needs_reconnect", false}}}});
  ASSERT_NO_FATAL_FAILURE(openPlainRoom());
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-drive"));
  ASSERT_TRUE(shown(QStringLiteral("chat-drive-sheet")));
  ASSERT_TRUE(waitUntil([&] {
    return textOf(QStringLiteral("chat-drive-connect-hint")) == "Connect your Google account to use Drive here.";
  }));
  EXPECT_FALSE(item(QStringLiteral("chat-drive-send"))->isEnabled());
  screenshots(QStringLiteral("connect"));

  // Connect opens the provider's sign-in page; a check before the link is made says so, one
  // after it brings the search and its files.
  LinkCatcher browser;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
  click(QStringLiteral("chat-google-connect"));
  ASSERT_TRUE(waitUntil([&] { return browser.links.size() == 1; }));
  EXPECT_EQ(browser.links.at(0).host(), "accounts.google.com");
  ASSERT_TRUE(shown(QStringLiteral("chat-google-opened")));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  click(QStringLiteral("chat-google-check"));
  ASSERT_TRUE(shown(QStringLiteral("chat-google-still-not-connected")));
  server.setState(QJsonObject{{"google.status", QJsonObject{{"available", true},
                                                            {"connected", true},
                                                            {"drive", true},
                                                            {"gmail", true},
                                                            {"install_id", "inst-google"},
                                                            {"needs_reconnect", false}}}});
  click(QStringLiteral("chat-google-check"));
  ASSERT_TRUE(shown(QStringLiteral("chat-drive-file-f-plan")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-drive-connect-hint")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-drive-sheet")));
  EXPECT_TRUE(cardsSent().isEmpty());
}

TEST_F(DriveWindow, AMessageIsEMailedFromItsSheetByPointerAndTheFormByKeyboard) {
  shotPrefix = QStringLiteral("email");
  ASSERT_NO_FATAL_FAILURE(openPlainRoom());
  server.clearRequests();
  const QString bubble = QStringLiteral("chat-bubble-room-ops.m40");
  clickOn(bubble, Qt::RightButton);
  ASSERT_TRUE(shown(QStringLiteral("chat-action-sheet")));
  click(QStringLiteral("chat-action-email"));
  ASSERT_TRUE(shown(QStringLiteral("chat-email-sheet")));
  ASSERT_TRUE(focused(QStringLiteral("chat-email-to")));
  typeKeys(QStringLiteral("ann@example.com; bob@example.com"));
  // No subject yet: Send waits.
  EXPECT_FALSE(item(QStringLiteral("chat-email-send"))->isEnabled());
  clickAndType(QStringLiteral("chat-email-subject"), QStringLiteral(" Pager "));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-email-send"))->isEnabled(); }));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-email-thread")));
  screenshots(QStringLiteral("form"));
  click(QStringLiteral("chat-email-send"));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("tarn-toast-message")) == "Sent by e-mail to 2 recipients."; },
                std::chrono::seconds(10)))
      << textOf(QStringLiteral("tarn-toast-message")).toStdString();
  ASSERT_TRUE(gone(QStringLiteral("chat-email-sheet")));
  ASSERT_EQ(mails().size(), 1);
  EXPECT_EQ(mails().at(0), (QJsonObject{{"to", QJsonArray{"ann@example.com", "bob@example.com"}},
                                        {"cc", QJsonArray{}},
                                        {"subject", "Pager"},
                                        {"note", QJsonValue::Null},
                                        {"thread", false}}));

  // By keyboard: into the list, Return on the last message, Tab to E-mail, Space; an address
  // without a dot in its domain keeps Send off; Escape closes with nothing sent.
  QQuickItem* list = item(QStringLiteral("chat-message-list"));
  ASSERT_NE(list, nullptr);
  list->forceActiveFocus();
  ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus() && list->property("currentIndex").toInt() >= 0; }));
  for (int i = 0; i < 100 && list->property("currentIndex").toInt() > 0; ++i) key(Qt::Key_Down);
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-action-sheet")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-action-email"), 30));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("chat-email-sheet")));
  ASSERT_TRUE(focused(QStringLiteral("chat-email-to")));
  typeKeys(QStringLiteral("ann@example"));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-email-subject"), 6));
  typeKeys(QStringLiteral("Pager"));
  EXPECT_FALSE(item(QStringLiteral("chat-email-send"))->isEnabled());
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-email-sheet")));
  EXPECT_EQ(mails().size(), 1);
}

// The Google account page from the settings menu: connected, Disconnect asks first; a cancel
// keeps the link, a yes by keyboard ends it at the server and the page shows the connect panel;
// a link made in the browser after Connect shows on the return to the app.
TEST_F(DriveWindow, TheAccountPageDisconnectsGoogleOnlyAfterTheQuestion) {
  shotPrefix = QStringLiteral("google");
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  click(QStringLiteral("shell-settings"));
  click(QStringLiteral("shell-settings-open-google-account"));
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/settings/google"; }));
  ASSERT_TRUE(shown(QStringLiteral("google-account-connected")));
  screenshots(QStringLiteral("connected"));
  const auto disconnects = [&] {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      n += v.toObject()["method"].toString() == u"DELETE" &&
           v.toObject()["path"].toString() == u"/api/v1/integrations/installs/inst-google/oauth/me";
    return n;
  };
  click(QStringLiteral("google-disconnect"));
  ASSERT_TRUE(shown(QStringLiteral("google-disconnect-confirm")));
  screenshots(QStringLiteral("question"));
  click(QStringLiteral("google-disconnect-cancel"));
  ASSERT_TRUE(gone(QStringLiteral("google-disconnect-confirm")));
  EXPECT_EQ(disconnects(), 0);
  click(QStringLiteral("google-disconnect"));
  ASSERT_TRUE(focused(QStringLiteral("google-disconnect-cancel")));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused(QStringLiteral("google-disconnect-confirm")));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return disconnects() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("google-connect-hint")) != QString(); }))
      << textOf(QStringLiteral("google-connect-hint")).toStdString();
  EXPECT_FALSE(showsNow(QStringLiteral("google-account-connected")));
  ASSERT_TRUE(shown(QStringLiteral("chat-google-connect")));
  screenshots(QStringLiteral("disconnected"));

  // The link made again in the browser: a return to the app before Connect opened the page
  // reads nothing; after Connect (by keyboard) the page reads the link on the return and shows
  // it without a check.
  server.setState(QJsonObject{{"google.status", QJsonObject{{"available", true},
                                                            {"connected", true},
                                                            {"drive", true},
                                                            {"gmail", true},
                                                            {"install_id", "inst-google"},
                                                            {"needs_reconnect", false}}}});
  auto& lifecycle = tarn::platform::AppLifecycleHub::instance();
  lifecycle.post(tarn::platform::AppLifecycle::hidden);
  lifecycle.post(tarn::platform::AppLifecycle::resumed);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(showsNow(QStringLiteral("google-account-connected")));
  LinkCatcher browser;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
  ASSERT_TRUE(tabTo(QStringLiteral("chat-google-connect"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return browser.links.size() == 1; }));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_TRUE(shown(QStringLiteral("chat-google-opened")));
  lifecycle.post(tarn::platform::AppLifecycle::hidden);
  EXPECT_FALSE(showsNow(QStringLiteral("google-account-connected")));
  lifecycle.post(tarn::platform::AppLifecycle::resumed);
  ASSERT_TRUE(shown(QStringLiteral("google-account-connected")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-google-still-not-connected")));
}

}  // namespace

#include "google_window_test.moc"
