// SMS in the whole app against the stand-in server, by pointer and keyboard: the threads in the
// messages hub (beside the list when wide, their own page when narrow), a thread with day
// separators, delivery marks and older pages, the failure details sheet and its retry, sends
// with the segment line, and an attachment at and over the 5 MiB limit. Screenshots:
// tarn-sms-*.png in every look.
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/inbox/sms/sms_conversation_state.h"
#include "app/shell/links.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>

using tarn::inbox::SmsConversationScreenState;
using tarn::test::waitUntil;

namespace {

class SmsWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("sms"); }
  void openThread(const QString& id) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
    ASSERT_TRUE(shell->router().push(QStringLiteral("/sms/") + id));
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->loaded(); }));
    ASSERT_TRUE(settle());
  }
  QQuickItem* page() {
    QList<QQuickItem*> pages;
    tarn::test::allVisible(window->contentItem(), QStringLiteral("sms-conversation-screen"), pages);
    return pages.isEmpty() ? nullptr : pages.last();
  }
  SmsConversationScreenState* screen() {
    QQuickItem* p = page();
    return p ? p->findChild<SmsConversationScreenState*>() : nullptr;
  }
  int requestsTo(const QString& path) {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString() == path) ++n;
    return n;
  }
  void setComposer(const QString& text) { item("sms-composer")->setProperty("text", text); }
  QString composerText() { return item("sms-composer")->property("text").toString(); }
};

}  // namespace

TEST_F(SmsWindow, TheHubListsThreadsAndOpensThemBesideTheListOrAsAPage) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("shell-tab-messages");
  ASSERT_TRUE(shown("row-sms-s-1"));
  EXPECT_TRUE(shown("row-sms-s-2"));
  ASSERT_NO_FATAL_FAILURE(screenshots("hub"));
  click("row-sms-s-1");
  ASSERT_TRUE(waitUntil([&] { return screen() && screen()->loaded(); }));
  EXPECT_EQ(textOf("sms-thread-title"), "+14155550123");
  EXPECT_FALSE(showsNow("sms-back"));
  // Opened with an unread message: marked read, and the list follows.
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/sms/conversations/s-1/read") == 1; }));
  ASSERT_NO_FATAL_FAILURE(screenshots("hub-thread"));
  // s-2 has nothing unread: no mark-read.
  click("row-sms-s-2");
  ASSERT_TRUE(waitUntil([&] { return screen() && screen()->conversationId() == u"s-2" && screen()->loaded(); }));
  // Narrow: its own page.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  click("row-sms-s-1");
  ASSERT_TRUE(waitUntil([&] { return location() == u"/sms/s-1"; }));
  ASSERT_TRUE(waitUntil([&] { return screen() && screen()->loaded() && screen()->conversationId() == u"s-1"; }));
  EXPECT_TRUE(showsNow("sms-back"));
  // A mark-read of s-2 would have gone before the next thread was read.
  EXPECT_EQ(requestsTo("/api/v1/sms/conversations/s-2/read"), 0);
}

TEST_F(SmsWindow, AThreadShowsDaysMarksAndOlderPages) {
  server.control("POST", "sms/messages", QJsonObject{{"conversation_id", "s-1"}, {"count", 60}});
  ASSERT_NO_FATAL_FAILURE(openThread("s-1"));
  EXPECT_EQ(screen()->timeline()->messageCount(), 50);
  EXPECT_TRUE(screen()->timeline()->hasOlder());
  // Delivery marks on outbound messages only: the failed one shows its mark.
  const QString failed = screen()->timeline()->messageList().first().id;
  EXPECT_TRUE(shown("sms-mark-" + failed));
  ASSERT_NO_FATAL_FAILURE(screenshots("thread"));
  // Older pages: scroll to the top and press the button.
  for (int i = 0; i < 40 && !showsNow("sms-older"); ++i) {
    QQuickItem* list = item("sms-messages");
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    EXPECT_TRUE(settle());
  }
  ASSERT_TRUE(shown("sms-older"));
  click("sms-older");
  ASSERT_TRUE(
      waitUntil([&] { return screen()->timeline()->messageCount() == 64 && !screen()->timeline()->hasOlder(); }));
  // The oldest message opens a day.
  QQuickItem* list = item("sms-messages");
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  ASSERT_TRUE(shown("sms-day-" + screen()->timeline()->messageList().last().id));
}

TEST_F(SmsWindow, AFailedMessageShowsItsDetailsAndIsSentAgain) {
  ASSERT_NO_FATAL_FAILURE(openThread("s-1"));
  const QString failed = screen()->timeline()->messageList().first().id;
  ASSERT_EQ(screen()->timeline()->messageList().first().status, "failed");
  // A press on a failed message sends it again.
  clickOn("sms-msg-" + failed, Qt::LeftButton, {});
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/sms/messages") == 1; }));
  ASSERT_TRUE(waitUntil([&] { return screen()->timeline()->messageList().first().status == u"sent"; }));
  // The next failure by the server, opened by the keyboard (the menu key on the row).
  server.setState(QJsonObject{{"sms.fail_sends", true}});
  click("sms-reply");
  setComposer("Running late");
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil(
      [&] { return screen()->timeline()->messageList().first().status == u"failed" && composerText().isEmpty(); }));
  const QString second = screen()->timeline()->messageList().first().id;
  QMetaObject::invokeMethod(page(), "openDetails", Q_ARG(QVariant, second));
  ASSERT_TRUE(shown("sms-failed-sheet"));
  EXPECT_EQ(textOf("sms-failed-details"), "Error code: 30007");
  ASSERT_NO_FATAL_FAILURE(screenshots("failed-details"));
  server.setState(QJsonObject{{"sms.fail_sends", false}});
  click("sms-failed-retry");
  ASSERT_TRUE(gone("sms-failed-sheet"));
  ASSERT_TRUE(waitUntil([&] { return screen()->timeline()->messageList().first().status == u"sent"; }));
  EXPECT_EQ(screen()->timeline()->messageList().first().body, "Running late");
  // The focus went back to the field.
  EXPECT_TRUE(waitUntil([&] { return focused("sms-reply"); }));
}

TEST_F(SmsWindow, TheComposerCountsSegmentsAndTakesOneFileUpTo5MiB) {
  ASSERT_NO_FATAL_FAILURE(openThread("s-2"));
  setComposer(QString(200, u'a'));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(item("sms-composer")->property("counter").toString().contains("2 SMS"));
  setComposer(QString(1500, u'a'));
  ASSERT_TRUE(settle());
  EXPECT_EQ(item("sms-composer")->property("counter").toString(), "10 SMS · 1500 / 1600");
  ASSERT_NO_FATAL_FAILURE(screenshots("counter"));
  setComposer(QString(1601, u'a'));
  EXPECT_FALSE(screen()->composer()->composerInfo(composerText()).value("canSend").toBool());

  QTemporaryDir dir;
  QFile big(dir.filePath("big.pdf"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(QByteArray(5242881, 'x'));
  big.close();
  screen()->composer()->attachUrl(QUrl::fromLocalFile(big.fileName()));
  ASSERT_TRUE(shown("sms-file-too-large"));
  EXPECT_EQ(textOf("sms-file-too-large"), "The file is larger than 5 MB.");
  QFile fits(dir.filePath("menu.pdf"));
  ASSERT_TRUE(fits.open(QIODevice::WriteOnly));
  fits.write(QByteArray(5242880, 'x'));
  fits.close();
  server.setState(QJsonObject{{"sms.link_lines", QJsonObject{{"+14155550101", 3}}}});
  screen()->composer()->attachUrl(QUrl::fromLocalFile(fits.fileName()));
  ASSERT_TRUE(shown("sms-attachment"));
  EXPECT_TRUE(gone("sms-file-too-large"));
  ASSERT_TRUE(shown("sms-link-notice"));
  setComposer("");
  ASSERT_NO_FATAL_FAILURE(screenshots("attachment"));
  // Media alone goes: one upload, one message.
  click("sms-reply-send");
  ASSERT_TRUE(waitUntil([&] {
    return screen()->timeline()->messageList().first().outbound() &&
           screen()->timeline()->messageList().first().mediaCount == 1;
  }));
  EXPECT_EQ(server.state().value("sms.uploads").toInt(), 1);
  EXPECT_TRUE(gone("sms-attachment"));
}

TEST_F(SmsWindow, ANewTextFromTheHubOpensItsThread) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(420, 860);
  click("shell-tab-messages");
  ASSERT_TRUE(shown("row-sms-s-1"));
  click("messages-new");
  ASSERT_TRUE(shown("messages-new-text"));
  click("messages-new-text");
  ASSERT_TRUE(shown("sms-new-sheet"));
  // Two enabled lines: a choice, the first chosen; the disabled one is not offered.
  ASSERT_TRUE(shown("sms-new-from-menu"));
  const QPointer<QQuickItem> firstLine = item("sms-new-from-+14155550101");
  ASSERT_TRUE(firstLine);
  EXPECT_FALSE(showsNow("sms-new-from-+14155550199"));
  EXPECT_FALSE(item("sms-new-send")->isEnabled());
  // By the keyboard: the recipient has the focus.
  ASSERT_TRUE(waitUntil([&] { return focused("sms-new-to-input"); }));
  typeKeys("5550123");
  click("sms-new-body-input");
  typeKeys("Your order is ready");
  ASSERT_TRUE(waitUntil([&] { return item("sms-new-send")->isEnabled(); }));
  // Typing left the lines' chips as they were.
  EXPECT_EQ(item("sms-new-from-+14155550101"), firstLine.data());
  ASSERT_NO_FATAL_FAILURE(screenshots("new-sheet"));
  // Not an E.164 number: the server's code, and the sheet stays.
  click("sms-new-send");
  ASSERT_TRUE(shown("sms-new-error"));
  EXPECT_EQ(textOf("sms-new-error"), "That phone number is not valid.");
  click("sms-new-to-input");
  key(Qt::Key_Home);
  typeKeys("+1415");
  click("sms-new-send");
  ASSERT_TRUE(gone("sms-new-sheet"));
  ASSERT_TRUE(waitUntil([&] { return location().startsWith("/sms/s-"); })) << location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return screen() && screen()->loaded(); }));
  EXPECT_EQ(screen()->timeline()->messageList().first().body, "Your order is ready");
  EXPECT_EQ(textOf("sms-thread-title"), "+14155550123");
}

// An sms: link from the desktop (or a second start) opens the new-text sheet with its number over
// the page shown; nothing goes before the user writes and sends, and then the thread opens.
TEST_F(SmsWindow, AnSmsLinkFromTheDesktopOpensTheNewTextSheetWithItsNumber) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  const auto sent = [&] {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("method").toString() == "POST" &&
          r.toObject().value("path").toString() == "/api/v1/sms/messages")
        ++n;
    return n;
  };
  shell->navigation()->links().handleIncoming(QStringLiteral("sms:+1-415-555-0123?body=Not%20taken"));
  ASSERT_TRUE(shown("sms-new-sheet"));
  EXPECT_EQ(item("sms-new-to")->property("text").toString(), "+14155550123");
  EXPECT_EQ(item("sms-new-body")->property("text").toString(), "");
  EXPECT_EQ(sent(), 0);
  ASSERT_TRUE(waitUntil([&] { return focused("sms-new-to-input"); }));
  click("sms-new-body-input");
  typeKeys("On my way");
  ASSERT_NO_FATAL_FAILURE(screenshots("link-sheet"));
  pressOnFocused("sms-new-send");
  ASSERT_TRUE(gone("sms-new-sheet"));
  ASSERT_TRUE(waitUntil([&] { return location().startsWith("/sms/s-"); })) << location().toStdString();
  EXPECT_EQ(sent(), 1);
}

TEST_F(SmsWindow, TheCallDetailTextsTheNumber) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("shell-tab-calls");
  ASSERT_TRUE(shown("call-info-cdr-1003"));
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  ASSERT_TRUE(shown("call-detail-text"));
  click("call-detail-text");
  ASSERT_TRUE(shown("sms-new-sheet"));
  EXPECT_EQ(item("sms-new-to")->property("text").toString(), "+15555550100");
  click("sms-new-cancel");
  ASSERT_TRUE(gone("sms-new-sheet"));
  EXPECT_EQ(location(), "/home");
}
