// What the calls tab does with a call's party (CallRowActions) in the whole app against the
// stand-in server: the row's menu by pointer and by keyboard, messaging a colleague, texting,
// saving and opening a contact, stars, blocking, Jira issues and a queue call's wrap-up.
#include "tests/recents/recents_window.h"

using tarn::recents::test::historyCall;
using tarn::recents::test::jiraProfile;
using tarn::recents::test::RecentsWindow;
using tarn::test::waitUntil;

TEST_F(RecentsWindow, CallDetailOfAColleagueMessagesAndStars) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // An external party has neither; the colleague at extension 204 has both.
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  EXPECT_TRUE(gone("call-detail-message"));
  click("call-info-cdr-1004");
  ASSERT_TRUE(shown("call-detail-cdr-1004"));
  ASSERT_TRUE(shown("call-detail-fav"));
  EXPECT_FALSE(item("call-detail-fav")->property("selected").toBool());
  click("call-detail-fav");
  ASSERT_TRUE(waitUntil([&] { return item("call-detail-fav")->property("selected").toBool(); }));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-detail-colleague-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("call-detail-message");
  ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/chat/")); }, std::chrono::seconds(10)))
      << location().toStdString();
}

TEST_F(RecentsWindow, TheDetailOfAnOutsideCallerSavesAndOpensItsContact) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  // No book holds the number: the detail offers to save it.
  ASSERT_TRUE(shown("call-detail-save"));
  EXPECT_TRUE(gone("call-detail-open-contact"));
  // The form of a new personal contact opens with the number (no name came with the outgoing
  // call); saved, it goes back to the calls, and the contact names the call.
  click("call-detail-save");
  ASSERT_TRUE(shown("contact-editor"));
  EXPECT_TRUE(location().startsWith(QStringLiteral("/contacts/personal/new"))) << location().toStdString();
  EXPECT_EQ(textOf("contact-first-input"), QString());
  ASSERT_NO_FATAL_FAILURE(saveNewContact(QStringLiteral("Ana"), QStringLiteral("+15555550100")));
  EXPECT_TRUE(toastSays(QStringLiteral("Contact saved")));
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-open-contact"));
  EXPECT_TRUE(gone("call-detail-save"));
  ASSERT_TRUE(waitUntil([&] { return textOf("call-detail-title") == QStringLiteral("Ana"); }))
      << textOf("call-detail-title").toStdString();
  screenshots(QStringLiteral("call-detail-contact"));
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-open-contact"));
  click("call-detail-open-contact");
  ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/contacts/personal/")); }))
      << location().toStdString();
  ASSERT_TRUE(shown("contact-page"));
}

TEST_F(RecentsWindow, ACallRowsMenuByPointerAndKeyboard) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // A colleague's call: call back, message, favourite and delete; nothing to save.
  rightClick("call-cdr-1004");
  ASSERT_TRUE(shown("call-row-menu"));
  ASSERT_TRUE(shown("call-menu-call"));
  EXPECT_TRUE(shown("call-menu-message"));
  EXPECT_TRUE(shown("calls-call-delete-cdr-1004"));
  EXPECT_TRUE(gone("call-menu-save"));
  EXPECT_TRUE(gone("call-menu-sms"));  // a colleague is messaged, not texted
  EXPECT_EQ(titleOf("call-menu-fav"), QStringLiteral("Add to favourites"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-menu-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("call-menu-fav");
  ASSERT_TRUE(gone("call-row-menu"));
  rightClick("call-cdr-1004");
  ASSERT_TRUE(waitUntil([&] { return titleOf("call-menu-fav") == QStringLiteral("Remove from favourites"); }))
      << titleOf("call-menu-fav").toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("call-row-menu"));

  // By keyboard, on an outside caller's row: the menu key opens it on its first entry; the
  // arrows move; Return opens the form of a new contact with the number; once it is saved the
  // menu offers the contact instead.
  ASSERT_NO_FATAL_FAILURE(menuByKeyboard(2));  // cdr-1003
  ASSERT_TRUE(shown("call-menu-save"));
  EXPECT_TRUE(focused("call-menu-call"));
  EXPECT_TRUE(gone("call-menu-message"));
  key(Qt::Key_Down);
  ASSERT_TRUE(focused("call-menu-sms"));
  key(Qt::Key_Down);
  ASSERT_TRUE(focused("call-menu-save"));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("call-row-menu"));
  ASSERT_NO_FATAL_FAILURE(saveNewContact(QStringLiteral("Ana"), QStringLiteral("+15555550100")));
  QQuickItem* list = item("calls-list");
  ASSERT_NE(list, nullptr);
  list->setProperty("currentIndex", 2);
  list->forceActiveFocus();
  // The saved contact reaches the row a moment later: open the menu, and again until it offers it.
  ASSERT_TRUE(waitUntil(
      [&] {
        key(Qt::Key_F10, Qt::ShiftModifier);
        if (!waitUntil([&] { return tarn::test::visibleItem(window->contentItem(), "call-menu-call") != nullptr; }))
          return false;
        const bool offered = tarn::test::visibleItem(window->contentItem(), "call-menu-open_contact") != nullptr;
        if (!offered) {
          key(Qt::Key_Escape);
          if (!waitUntil([&] { return tarn::test::visibleItem(window->contentItem(), "call-row-menu") == nullptr; }))
            ADD_FAILURE() << "the row menu stayed open after Escape";
        }
        return offered;
      },
      std::chrono::seconds(60)));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("call-row-menu"));

  // Narrow, by pointer.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  rightClick("call-cdr-1005");
  ASSERT_TRUE(shown("call-menu-save"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-menu-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  // The menu's delete asks first, as the bin does.
  click("calls-call-delete-cdr-1005");
  ASSERT_TRUE(shown("call-delete-confirm"));
  click("calls-call-delete-cdr-1005");
  EXPECT_TRUE(waitUntil([&] { return rowCount() == 8; })) << rowCount();
}

// An outside caller's menu texts the number in the SMS sheet, by pointer and by keyboard.
TEST_F(RecentsWindow, AnOutsideCallersMenuTextsTheNumber) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  rightClick("call-cdr-1003");
  ASSERT_TRUE(shown("call-menu-sms"));
  EXPECT_EQ(titleOf("call-menu-sms"), QStringLiteral("Send a text"));
  click("call-menu-sms");
  ASSERT_TRUE(gone("call-row-menu"));
  ASSERT_NO_FATAL_FAILURE(textSheetFor(QStringLiteral("+15555550100")));

  ASSERT_NO_FATAL_FAILURE(menuByKeyboard(2));  // cdr-1003
  ASSERT_TRUE(focused("call-menu-call"));
  key(Qt::Key_Down);
  ASSERT_TRUE(focused("call-menu-sms"));
  key(Qt::Key_Return);
  ASSERT_NO_FATAL_FAILURE(textSheetFor(QStringLiteral("+15555550100")));
  EXPECT_EQ(shell->router().location(), "/home");
}

TEST_F(RecentsWindow, ACallersNumberIsBlockedFromTheRowMenuAndTheDetail) {
  signIn();
  auto* root = tarn::platform::ViewModel::defaultContainer();
  const auto stored = [root] {
    return tarn::test::runTask(root->read(tarn::core::apiClientProvider)->group<tarn::recents::CallBlocksApi>().list());
  };
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // By pointer, from the row's menu: the sheet is filled in for the caller; nothing is sent yet.
  rightClick("call-cdr-1003");
  ASSERT_TRUE(shown("call-menu-block"));
  click("call-menu-block");
  ASSERT_TRUE(shown("block-editor"));
  EXPECT_TRUE(textOf("block-number").contains(QStringLiteral("555"))) << textOf("block-number").toStdString();
  ASSERT_TRUE(shown("block-response-rejected"));
  EXPECT_TRUE(stored().isEmpty());
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-block-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  // Silence hides what a blocked caller hears; block shows it again.
  click("block-action-silence");
  ASSERT_TRUE(gone("block-response-busy"));
  click("block-action-block");
  ASSERT_TRUE(shown("block-response-busy"));
  // A number of two digits is refused under the form, and nothing goes out.
  click("block-number-input");
  ASSERT_TRUE(focused("block-number-input"));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("12"));
  click("block-save");
  ASSERT_TRUE(waitUntil([&] {
    return textOf("block-error") == QStringLiteral("Enter a number with at least three digits.");
  })) << textOf("block-error").toStdString();
  EXPECT_TRUE(stored().isEmpty());
  // From then on the check follows the typing: a third digit clears it.
  click("block-number-input");
  ASSERT_TRUE(focused("block-number-input"));
  key(Qt::Key_End);
  typeKeys(QStringLiteral("3"));
  ASSERT_TRUE(gone("block-error"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("block-editor"));
  EXPECT_TRUE(stored().isEmpty());

  // By keyboard, from the detail: Return on the block row, Tab to Save, Return.
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  pressOnFocused("call-detail-block");
  ASSERT_TRUE(shown("block-editor"));
  ASSERT_TRUE(focused("block-cancel"));
  // The sheet starts afresh: the number of the call, not the one typed before.
  EXPECT_TRUE(textOf("block-number").contains(QStringLiteral("555")));
  ASSERT_TRUE(tabTo(QStringLiteral("block-save"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("block-editor"));
  EXPECT_TRUE(toastSays(QStringLiteral("Number blocked")));
  const QList<tarn::recents::CallBlock> blocks = stored();
  ASSERT_EQ(blocks.size(), 1);
  EXPECT_EQ(blocks[0].kind, tarn::types::BlockKind::number);
  EXPECT_TRUE(blocks[0].pattern.value_or(QString()).contains(QStringLiteral("555")));
  EXPECT_TRUE(blocks[0].sms);
  EXPECT_EQ(blocks[0].response, tarn::types::BlockResponse::rejected);

  // A refusal keeps the sheet open with its reason; narrow, light and dark.
  window->resize(420, 860);
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  server.setState(QJsonObject{{QStringLiteral("call_blocks.fail"), 1}});
  rightClick("call-cdr-1005");
  ASSERT_TRUE(shown("call-menu-block"));
  click("call-menu-block");
  ASSERT_TRUE(shown("block-save"));
  click("block-save");
  ASSERT_TRUE(waitUntil([&] { return textOf("block-error") == QStringLiteral("The block could not be saved."); }))
      << textOf("block-error").toStdString();
  EXPECT_TRUE(shown("block-editor"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-block-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("block-save");
  ASSERT_TRUE(gone("block-editor"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 2; }));
}

TEST_F(RecentsWindow, AContactsCallIsStarredFromItsDetailAndItsMenu) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-save"));
  // No contact yet: nothing to star.
  EXPECT_TRUE(gone("call-detail-fav"));
  click("call-detail-save");
  ASSERT_NO_FATAL_FAILURE(saveNewContact(QStringLiteral("Ana"), QStringLiteral("+15555550100")));
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-open-contact"));
  ASSERT_TRUE(shown("call-detail-fav"));
  EXPECT_FALSE(item("call-detail-fav")->property("selected").toBool());
  click("call-detail-fav");
  ASSERT_TRUE(waitUntil([&] { return item("call-detail-fav")->property("selected").toBool(); }));
  const auto starredContacts = [&] {
    int n = 0;
    const QJsonArray items = server.control("GET", QStringLiteral("state"))
                                 .toObject()
                                 .value(QStringLiteral("favourites.items.u-demo"))
                                 .toArray();
    for (const QJsonValue& v : items) n += v.toObject().value(QStringLiteral("kind")).toString() == u"contact";
    return n;
  };
  ASSERT_TRUE(waitUntil([&] { return starredContacts() == 1; }));
  screenshots(QStringLiteral("call-detail-contact-starred"));
  // The row's menu offers to take the star off, and does.
  window->resize(1440, 860);
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  rightClick("call-cdr-1003");
  ASSERT_TRUE(waitUntil([&] { return titleOf("call-menu-fav") == QStringLiteral("Remove from favourites"); }))
      << titleOf("call-menu-fav").toStdString();
  click("call-menu-fav");
  ASSERT_TRUE(waitUntil([&] { return starredContacts() == 0; }));
}

TEST_F(RecentsWindow, ACallGetsAJiraIssueAndAQueueCallItsDisposition) {
  server.setState(QJsonObject{{QStringLiteral("me.profile.u-demo"), jiraProfile()},
                              {QStringLiteral("calls.records"), QJsonArray{historyCall(QStringLiteral("cdr-q1"), 12000),
                                                                           historyCall(QStringLiteral("cdr-d1"), 0)}}});
  signIn();
  click("shell-tab-calls");
  // The two calls and the mailbox's three messages.
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 5; })) << rowCount();
  // A call that did not come through a queue has no disposition.
  click("call-info-cdr-d1");
  ASSERT_TRUE(shown("call-detail-cdr-d1"));
  ASSERT_TRUE(shown("call-detail-jira"));
  EXPECT_TRUE(gone("call-detail-disposition"));

  // Jira by pointer: a new issue, the same one again, then a company without Jira.
  click("call-detail-jira");
  ASSERT_TRUE(toastSays(QStringLiteral("Jira issue SUP-101 created")));
  click("call-detail-jira");
  ASSERT_TRUE(toastSays(QStringLiteral("Already in Jira as SUP-101")));
  server.setState(QJsonObject{{QStringLiteral("jira.issues.refuse"), QStringLiteral("not_connected")}});
  click("call-detail-jira");
  ASSERT_TRUE(toastSays(QStringLiteral("Jira is not connected for your company.")));
  const QJsonArray made =
      server.control("GET", QStringLiteral("state")).toObject().value(QStringLiteral("jira.issues.made")).toArray();
  ASSERT_EQ(made.size(), 1);
  EXPECT_EQ(made[0].toObject().value(QStringLiteral("source")).toString(), QStringLiteral("call"));
  EXPECT_EQ(made[0].toObject().value(QStringLiteral("id")).toString(), QStringLiteral("cdr-d1"));

  // The queue call's disposition: the codes as chips; a second tap clears the choice.
  click("call-info-cdr-q1");
  ASSERT_TRUE(shown("call-detail-cdr-q1"));
  click("call-detail-disposition");
  ASSERT_TRUE(shown("disposition-code-sale"));
  EXPECT_EQ(item("disposition-code-callback")->property("label").toString(), QStringLiteral("callback"));
  EXPECT_TRUE(shown("disposition-code-no_interest"));  // inactive codes are offered too
  EXPECT_FALSE(item("disposition-save")->isEnabled());
  const QPointer<QQuickItem> saleChip = item("disposition-code-sale");
  click("disposition-code-sale");
  ASSERT_TRUE(waitUntil([&] { return item("disposition-save")->isEnabled(); }));
  EXPECT_EQ(item("disposition-code-sale"), saleChip.data());  // the chosen chip is the same one
  click("disposition-code-sale");
  ASSERT_TRUE(waitUntil([&] { return !item("disposition-save")->isEnabled(); }));
  click("disposition-code-sale");
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("disposition-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  // By keyboard: a note of blanks, Save; the server is not ready yet, so the sheet stays.
  server.setState(QJsonObject{{QStringLiteral("agent.dispositions.pending"), 1}});
  click("disposition-note-input");
  ASSERT_TRUE(focused("disposition-note-input"));
  typeKeys(QStringLiteral("   "));
  ASSERT_TRUE(tabTo(QStringLiteral("disposition-save"), 12)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    return textOf("disposition-message") ==
           QStringLiteral("The call is not wrapped up on the server yet. Try again in a moment.");
  })) << textOf("disposition-message").toStdString();
  EXPECT_TRUE(shown("disposition-picker"));
  ASSERT_TRUE(tabTo(QStringLiteral("disposition-save"), 12)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("disposition-picker"));
  ASSERT_TRUE(toastSays(QStringLiteral("Disposition saved")));
  const QJsonObject set = server.control("GET", QStringLiteral("state"))
                              .toObject()
                              .value(QStringLiteral("agent.dispositions.set"))
                              .toObject()
                              .value(QStringLiteral("cdr-q1"))
                              .toObject();
  EXPECT_EQ(set, (QJsonObject{{QStringLiteral("code"), QStringLiteral("sale")},
                              {QStringLiteral("note"), QJsonValue()},
                              {QStringLiteral("queue_id"), QJsonValue()}}));

  // Narrow: the sheet again, with a failed read of the codes; closing it says nothing.
  window->resize(420, 860);
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 5; }));
  server.setState(QJsonObject{{QStringLiteral("agent.dispositions.fail"), 1}});
  click("call-info-cdr-q1");
  ASSERT_TRUE(shown("call-detail-disposition"));
  click("call-detail-disposition");
  ASSERT_TRUE(shown("disposition-none"));
  EXPECT_EQ(textOf("disposition-message"), QStringLiteral("The disposition could not be saved."));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("disposition-failed-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("disposition-picker"));
}
