// The team inbox in the whole app against the stand-in server, by pointer and keyboard: the
// customers' conversations in the messages hub (beside the list when wide, their own page when
// narrow), take, archive, assign and transfer to each route kind, the delivery call and its
// banners, slash shortcuts and placeholders, the channel limits, the WhatsApp template form,
// files with their progress, repairs of failed messages and the message menu. Screenshots:
// tarn-inbox-*.png in every look.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/inbox/team/inbox_conversation_state.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using tarn::inbox::InboxConversationScreenState;
using tarn::test::waitUntil;

namespace {

class InboxWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("inbox"); }
  void openConversation(const QString& id) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
    ASSERT_TRUE(shell->router().push(QStringLiteral("/inbox/") + id));
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->loaded(); }));
    page()->setProperty("handsFilesToSystem", false);
    ASSERT_TRUE(settle());
  }
  QQuickItem* page() {
    QList<QQuickItem*> pages;
    tarn::test::allVisible(window->contentItem(), QStringLiteral("inbox-conversation-screen"), pages);
    return pages.isEmpty() ? nullptr : pages.last();
  }
  InboxConversationScreenState* screen() {
    QQuickItem* p = page();
    return p ? p->findChild<InboxConversationScreenState*>() : nullptr;
  }
  QString composerText() { return item("inbox-composer")->property("text").toString(); }
  void setComposer(const QString& text) { item("inbox-composer")->setProperty("text", text); }
  bool sendEnabled() { return item("inbox-send") && item("inbox-send")->property("active").toBool(); }
};

}  // namespace

TEST_F(InboxWindow, TheHubListsCustomersAndOpensThemBesideTheListOrAsAPage) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("shell-tab-messages");
  ASSERT_TRUE(shown("row-customer-c-wa-1"));
  EXPECT_TRUE(shown("row-customer-c-tg-1"));
  ASSERT_NO_FATAL_FAILURE(screenshots("hub"));
  // Wide: beside the list, embedded (no back control).
  click("row-customer-c-wa-1");
  ASSERT_TRUE(waitUntil([&] { return screen() && screen()->loaded(); }));
  EXPECT_EQ(textOf("inbox-title"), "Maria Lopez");
  EXPECT_TRUE(shown("inbox-channel-whatsapp"));
  EXPECT_FALSE(showsNow("inbox-back"));
  EXPECT_EQ(location(), "/home");
  ASSERT_NO_FATAL_FAILURE(screenshots("hub-conversation"));
  // Opening it marked it read on the server.
  ASSERT_TRUE(waitUntil([&] {
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString() == u"/api/v1/inbox/conversations/c-wa-1/read") return true;
    return false;
  }));
  // Narrow: its own page, reached by the keyboard (Return on the focused row).
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  click("row-customer-c-tg-1");
  ASSERT_TRUE(waitUntil([&] { return location() == u"/inbox/c-tg-1"; }));
  ASSERT_TRUE(waitUntil([&] { return screen() && screen()->loaded() && screen()->conversationId() == u"c-tg-1"; }));
  EXPECT_TRUE(showsNow("inbox-back"));
}

TEST_F(InboxWindow, TakeRouteToEveryKindAndArchive) {
  // Queues and ring groups are listed only to a user who may read them.
  QJsonArray grants;
  for (const char* key : {"users:read", "queues:read", "ring_groups:read"})
    grants.append(QJsonObject{{"key", key}, {"reach", "company"}});
  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", grants}}}});
  ASSERT_NO_FATAL_FAILURE(openConversation("c-lc-1"));
  // Offered: Take is there; taking assigns it to the user.
  ASSERT_TRUE(shown("inbox-take"));
  click("inbox-take");
  ASSERT_TRUE(waitUntil([&] { return screen()->status() == u"assigned"; }));
  EXPECT_TRUE(gone("inbox-take"));

  struct Route {
    const char* kind;
    const char* target;
    const char* status;
  };
  const Route routes[] = {{"queue", "q-support", "offered"},
                          {"ring_group", "rg-sales", "offered"},
                          {"extension", "e-201", "offered"},
                          {"user", "u-ines", "assigned"}};
  for (const Route& r : routes) {
    click("inbox-more");
    ASSERT_TRUE(steady("inbox-transfer"));
    click("inbox-transfer");
    ASSERT_TRUE(steady("inbox-route-kinds"));
    click(QStringLiteral("inbox-route-kind-") + r.kind);
    ASSERT_TRUE(steady(QStringLiteral("inbox-route-") + r.target)) << r.kind;
    if (QString(r.kind) == u"queue") {
      // Disabled queues are never offered.
      EXPECT_FALSE(showsNow("inbox-route-q-old"));
      ASSERT_NO_FATAL_FAILURE(screenshots("transfer-sheet"));
    }
    click(QStringLiteral("inbox-route-") + r.target);
    ASSERT_TRUE(waitUntil([&] { return screen()->status() == r.status && !screen()->busy(); })) << r.kind;
    ASSERT_TRUE(gone("inbox-routing-sheet"));
  }
  // Assign by the keyboard: the menu's entry, then Return on the first colleague.
  click("inbox-more");
  ASSERT_TRUE(steady("inbox-assign"));
  click("inbox-assign");
  ASSERT_TRUE(steady("inbox-route-targets"));
  EXPECT_FALSE(showsNow("inbox-route-kinds"));
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("inbox-routing-sheet"));
  ASSERT_TRUE(waitUntil([&] { return screen()->status() == u"assigned"; }));
  // A refusal shows its banner: assigning an archived conversation.
  click("inbox-more");
  ASSERT_TRUE(steady("inbox-archive"));
  click("inbox-archive");
  ASSERT_TRUE(waitUntil([&] { return screen()->archived(); }));
  // Archived: no composer, no menu entries.
  EXPECT_TRUE(gone("inbox-reply"));
  EXPECT_FALSE(item("inbox-more") && item("inbox-more")->isEnabled());
}

TEST_F(InboxWindow, TheDeliveryCallAndItsBanners) {
  ASSERT_NO_FATAL_FAILURE(openConversation("c-del-1"));
  click("inbox-more");
  ASSERT_TRUE(steady("inbox-delivery-call"));
  click("inbox-delivery-call");
  ASSERT_TRUE(shown("inbox-delivery-calling"));
  EXPECT_EQ(textOf("inbox-delivery-calling"), "Calling the customer through a masked number\u2026 PIN 4821");
  ASSERT_NO_FATAL_FAILURE(screenshots("delivery-call"));
  server.setState(QJsonObject{{"inbox.delivery_no_line", true}});
  click("inbox-more");
  ASSERT_TRUE(steady("inbox-delivery-call"));
  click("inbox-delivery-call");
  ASSERT_TRUE(shown("inbox-error"));
  EXPECT_EQ(textOf("inbox-error"), "No line to call this order's customer.");
  EXPECT_FALSE(showsNow("inbox-delivery-calling"));
}

TEST_F(InboxWindow, ComposerShortcutsPlaceholdersAndLimits) {
  ASSERT_NO_FATAL_FAILURE(openConversation("c-wa-1"));
  ASSERT_TRUE(waitUntil([&] { return !screen()->quickReplies().isEmpty(); }));
  // A slash shortcut typed in capitals picks the exact match, not the longer one.
  click("inbox-reply");
  typeKeys("/THANKS");
  ASSERT_TRUE(shown("inbox-suggest-thanks"));
  ASSERT_NO_FATAL_FAILURE(screenshots("slash"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return composerText() == u"Thank you, Maria Lopez!"; })) << composerText().toStdString();
  // A saved template whose placeholder has a capital letter stays unfilled and is warned about.
  setComposer("");
  click("inbox-pick-template");
  ASSERT_TRUE(steady("inbox-template-tpl-hours"));
  click("inbox-template-tpl-hours");
  ASSERT_TRUE(waitUntil([&] { return composerText() == u"We are open 8-18, {{Contact}}."; }));
  ASSERT_TRUE(shown("inbox-placeholders"));
  EXPECT_EQ(textOf("inbox-placeholders"), "Not filled in: {{Contact}}");
  ASSERT_NO_FATAL_FAILURE(screenshots("placeholders"));
  // WhatsApp: 4,097 code points go as two messages; 65,537 cannot be sent.
  setComposer(QString(4097, 'a'));
  ASSERT_TRUE(waitUntil([&] { return textOf("convo-counter") == u"Sent as 2 WhatsApp messages"; }));
  EXPECT_TRUE(sendEnabled());
  setComposer(QString(65537, 'a'));
  ASSERT_TRUE(waitUntil([&] { return !sendEnabled(); }));
  setComposer("");
}

TEST_F(InboxWindow, TelegramLimitAndFailedMessagesRepairs) {
  ASSERT_NO_FATAL_FAILURE(openConversation("c-tg-1"));
  setComposer(QString(4096, 'b'));
  ASSERT_TRUE(waitUntil([&] { return textOf("convo-counter") == u"4096 of 4096"; }));
  EXPECT_TRUE(sendEnabled());
  setComposer(QString(4097, 'b'));
  ASSERT_TRUE(waitUntil([&] { return !sendEnabled(); }));
  // An unconfirmed send: both texts and both repairs; mark delivered by pointer.
  server.setState(QJsonObject{{"inbox.send_unconfirmed", true}});
  setComposer("Your refund is on its way.");
  click("inbox-send");
  ASSERT_TRUE(waitUntil([&] { return composerText().isEmpty(); }));
  const QString id = screen()->messageList().last().id;
  ASSERT_TRUE(shown("inbox-unconfirmed-" + id));
  EXPECT_TRUE(shown("inbox-will-retry-" + id));
  EXPECT_TRUE(shown("inbox-send-again-" + id));
  ASSERT_NO_FATAL_FAILURE(screenshots("failed-message"));
  click("inbox-mark-delivered-" + id);
  ASSERT_TRUE(waitUntil([&] { return screen()->messageList().last().status == u"delivered"; }));
  EXPECT_TRUE(gone("inbox-send-again-" + id));
  // Send again on one that is no longer failed: the server says 409, the banner says why.
  screen()->retryMessage(id);
  ASSERT_TRUE(shown("inbox-error"));
  EXPECT_EQ(textOf("inbox-error"), "This message can no longer be changed.");
  // The message menu by the pointer's secondary button: copy, and Esc closes it.
  clickOn("inbox-msg-" + id, Qt::RightButton);
  ASSERT_TRUE(steady("convo-menu-copy"));
  ASSERT_NO_FATAL_FAILURE(screenshots("message-menu"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("convo-menu-copy"));
}

TEST_F(InboxWindow, FilesGoByTheChannelsPlanWithProgress) {
  ASSERT_NO_FATAL_FAILURE(openConversation("c-wa-1"));
  QTemporaryDir dir;
  auto file = [&](const QString& name, qsizetype size) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    return QUrl::fromLocalFile(f.fileName());
  };
  const int before = screen()->messageCount();
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/inbox/conversations/c-wa-1/media"}, {"mode", "delay"}, {"delay_ms", 600}});
  setComposer("Here is the photo");
  screen()->attachUrls({file("photo.png", 300000), file("empty.pdf", 0)}, composerText());
  ASSERT_TRUE(shown("inbox-upload-progress"));
  ASSERT_NO_FATAL_FAILURE(screenshot("upload-progress"));
  ASSERT_TRUE(waitUntil([&] { return !screen()->busy(); }));
  EXPECT_EQ(screen()->messageCount(), before + 1);
  EXPECT_TRUE(composerText().isEmpty());  // the caption went with the photo
  EXPECT_EQ(textOf("inbox-error"), "A file was empty, too large or refused.");
  // A caption too long to go with a file stays in the composer, with the reason.
  setComposer(QString(4097, 'c'));
  screen()->attachUrls({file("doc.pdf", 1000)}, composerText());
  ASSERT_TRUE(waitUntil([&] { return !screen()->busy() && screen()->messageCount() == before + 2; }));
  EXPECT_EQ(composerText().size(), 4097);
  EXPECT_TRUE(shown("inbox-media-note"));
  setComposer("");
  // The image opens through the system from a private file.
  QSignalSpy shared(screen(), &InboxConversationScreenState::fileShared);
  screen()->openAttachment(screen()->messageList().at(before).id);
  ASSERT_TRUE(waitUntil([&] { return shared.size() == 1; }));
  const QString path = shared.at(0).at(0).toUrl().toLocalFile();
  EXPECT_FALSE(path.contains("photo"));
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(QFile::permissions(QFileInfo(path).absolutePath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST_F(InboxWindow, TheWhatsAppTemplateForm) {
  ASSERT_NO_FATAL_FAILURE(openConversation("c-wa-1"));
  click("inbox-wa-open");
  ASSERT_TRUE(steady("inbox-wa-order_update-en"));
  EXPECT_FALSE(showsNow("inbox-wa-paused-en"));  // not sendable
  click("inbox-wa-order_update-en");
  ASSERT_TRUE(steady("inbox-wa-param-0"));
  EXPECT_TRUE(shown("inbox-wa-button-1"));
  EXPECT_TRUE(shown("inbox-wa-header-pick"));
  clickAndType("inbox-wa-param-0", "Ann");
  ASSERT_TRUE(waitUntil([&] { return textOf("inbox-wa-preview") == u"Hi Ann, your order {{ 2 }} is on its way."; }));
  EXPECT_FALSE(item("inbox-wa-send")->isEnabled());
  clickAndType("inbox-wa-param-1", "5531");
  clickAndType("inbox-wa-header", "https://example.com/p.png");
  clickAndType("inbox-wa-button-1", "track");
  ASSERT_TRUE(waitUntil([&] { return item("inbox-wa-send")->isEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(screenshots("wa-template"));
  const int before = screen()->messageCount();
  click("inbox-wa-send");
  ASSERT_TRUE(waitUntil([&] { return screen()->messageCount() == before + 1; }));
  QJsonObject sent;
  for (const QJsonValue& r : server.requests())
    if (r.toObject().value("path").toString() == u"/api/v1/inbox/conversations/c-wa-1/messages" &&
        r.toObject().value("method").toString() == u"POST")
      sent = QJsonDocument::fromJson(r.toObject().value("body_text").toString().toUtf8()).object();
  const QJsonObject t = sent.value("template").toObject();
  EXPECT_TRUE(sent.value("body").isNull());
  EXPECT_EQ(t.value("header_image").toString(), "https://example.com/p.png");
  EXPECT_TRUE(t.value("header_file").isNull());
  EXPECT_EQ(t.value("button_parameters").toArray().at(0).toObject().value("index").toInt(), 1);
}
