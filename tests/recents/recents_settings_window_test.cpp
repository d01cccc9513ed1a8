// The starred panel, the call keys page, the blocklist page and the caller ID under the keypad
// in the whole app against the stand-in server, by pointer and by keyboard: the desk keys and
// favourites with presence lamps that follow the events socket, VIP marks written to the server,
// a call from a row, a call key changed and reset, blocks listed, added with an end, changed and
// removed, and the caller ID chosen for a typed number. The call engine's side is a recording
// CallPlacer. Screenshots: tarn-recents-settings-*.png.
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/recents/history_records.h"
#include "tests/recents/recording_placer.h"

#include "app/call/phone/call_placer.h"
#include "app/call/public/caller_id.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/history/call_blocks.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

using tarn::test::waitUntil;

namespace {

class RecentsSettingsWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("recents-settings"); }
  void signIn() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
    tarn::platform::ViewModel::defaultContainer()
        ->readNotifier(tarn::recents::installedCallPlacerProvider)
        .setState(placer);
  }
  void openSetting(const QString& entry, const QString& path) {
    click("shell-settings");
    ASSERT_TRUE(shown("shell-settings-" + entry));
    click("shell-settings-" + entry);
    ASSERT_TRUE(at(path)) << location().toStdString();
  }
  QString lampOf(const QString& number) {
    QQuickItem* lamp = item("starred-lamp-" + number);
    return lamp ? lamp->property("presence").toString() : QString();
  }
  // Scrolls the page so that the item is in the window (the pointer only reaches what is shown).
  void scrollTo(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    for (QQuickItem* p = target->parentItem(); p; p = p->parentItem())
      if (p->property("contentY").isValid() && p->property("contentHeight").isValid()) {
        const qreal y = target->mapToItem(p->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        p->setProperty("contentY", std::max<qreal>(0, y - 100));
        EXPECT_TRUE(settle());
        return;
      }
  }
  // Light and dark at the current width: a sheet would not outlive the narrow layout's rebuild.
  void shotsHere(const QString& step) {
    for (const bool dark : {false, true}) {
      tarn::design::TarnThemeQml::instance().setDark(dark);
      screenshot(QStringLiteral("%1-%2-%3").arg(step, dark ? "dark" : "light").arg(window->width()));
    }
    tarn::design::TarnThemeQml::instance().setDark(false);
  }
  QJsonObject state() { return server.control("GET", QStringLiteral("state")).toObject(); }
  int requestsTo(const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == path) ++n;
    return n;
  }
  void publishPresence(const QString& userId, const QString& status) {
    server.control("POST", QStringLiteral("events/publish"),
                   QJsonObject{{QStringLiteral("type"), QStringLiteral("presence.changed")},
                               {QStringLiteral("data"), QJsonObject{{QStringLiteral("user_id"), userId},
                                                                    {QStringLiteral("status"), status},
                                                                    {QStringLiteral("on_call"), false}}}});
  }

  QList<tarn::recents::CallBlock> storedBlocks() {
    auto* root = tarn::platform::ViewModel::defaultContainer();
    return tarn::test::runTask(root->read(tarn::core::apiClientProvider)->group<tarn::recents::CallBlocksApi>().list());
  }
  std::optional<tarn::recents::CallBlock> storedBlock(const QString& id) {
    for (const tarn::recents::CallBlock& b : storedBlocks())
      if (b.id == id) return b;
    return std::nullopt;
  }
  QString subtitleOf(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("subtitle").toString() : QString();
  }

  std::shared_ptr<tarn::test::RecordingPlacer> placer = std::make_shared<tarn::test::RecordingPlacer>();
};

}  // namespace

TEST_F(RecentsSettingsWindow, StarredPanelDeskKeysPresenceVipAndCall) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(openSetting(QStringLiteral("open-starred"), QStringLiteral("/settings/starred")));
  ASSERT_TRUE(shown("starred-row-204"));
  EXPECT_EQ(item("starred-row-204")->property("title").toString(), QStringLiteral("Support desk"));
  EXPECT_EQ(item("starred-row-212")->property("title").toString(), QStringLiteral("Bram"));
  // The speed dial to a colleague's extension has no lamp; park and unknown keys are not listed.
  EXPECT_TRUE(item("starred-row-230")->property("subtitle").toString().startsWith(QStringLiteral("Speed dial")))
      << item("starred-row-230")->property("subtitle").toString().toStdString();
  EXPECT_TRUE(gone("starred-lamp-230"));
  EXPECT_TRUE(gone("starred-row-701"));
  EXPECT_TRUE(gone("starred-row-900"));

  // The lamp follows the presence the events socket pushes.
  ASSERT_TRUE(gone("starred-live-off"));
  publishPresence(QStringLiteral("u-ines"), QStringLiteral("do_not_disturb"));
  ASSERT_TRUE(waitUntil([&] { return lampOf(QStringLiteral("204")) == QStringLiteral("dnd"); }))
      << lampOf(QStringLiteral("204")).toStdString();
  EXPECT_TRUE(item("starred-row-204")->property("subtitle").toString().startsWith(QStringLiteral("Do not disturb")))
      << item("starred-row-204")->property("subtitle").toString().toStdString();
  publishPresence(QStringLiteral("u-ines"), QStringLiteral("available"));
  ASSERT_TRUE(waitUntil([&] { return lampOf(QStringLiteral("204")) == QStringLiteral("available"); }));
  screenshots(QStringLiteral("starred"));

  // VIP: the mark reaches the server's list; the VIP filter then shows that row alone.
  click("starred-vip-+4930555000");
  ASSERT_TRUE(waitUntil([&] {
    return state().value(QStringLiteral("vip.callers")).toArray() == QJsonArray{QStringLiteral("+4930555000")};
  }));
  click("starred-filter-vip");
  ASSERT_TRUE(gone("starred-row-204"));
  EXPECT_TRUE(shown("starred-row-+4930555000"));
  click("starred-filter-all");
  ASSERT_TRUE(shown("starred-row-204"));

  // A typed number by keyboard: a wrong one says so, a good one becomes a favourite row.
  click("starred-add-field");
  typeKeys(QStringLiteral("call me"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shown("tarn-text-field-error"); }));
  EXPECT_EQ(textOf("tarn-text-field-error"), QStringLiteral("This is not a phone number."));
  click("starred-add-field");
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("+49 30 777"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("starred-row-+4930777"));
  EXPECT_TRUE(item("starred-fav-+4930777")->property("selected").toBool());

  // A colleague picked from the team list is starred as a colleague.
  click("starred-pick");
  ASSERT_TRUE(shown("starred-team-u-anna"));
  click("starred-team-u-anna");
  ASSERT_TRUE(waitUntil([&] { return item("starred-fav-230")->property("selected").toBool(); }));
  // Its row is a speed dial to her extension: the star there unstars the colleague again.
  click("starred-fav-230");
  ASSERT_TRUE(waitUntil([&] { return !item("starred-fav-230")->property("selected").toBool(); }));
  click("starred-fav-230");
  ASSERT_TRUE(waitUntil([&] { return item("starred-fav-230")->property("selected").toBool(); }));

  // The row's call button dials the desk key's target.
  click("starred-call-204");
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"204"}; }));
  screenshots(QStringLiteral("starred-edited"));
}

TEST_F(RecentsSettingsWindow, TheStarredPanelIsPulledDownOrRefreshedByKeyToReadItsSourcesAgain) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(openSetting(QStringLiteral("open-starred"), QStringLiteral("/settings/starred")));
  ASSERT_TRUE(shown("starred-row-204"));
  const QString keys = QStringLiteral("/api/v1/me/blf-keys");
  for (const int width : {420, 1440}) {
    window->resize(width, 860);
    ASSERT_TRUE(settle());
    server.clearRequests();
    ASSERT_NO_FATAL_FAILURE(dragDown(QStringLiteral("starred-page"), 90, 16));
    ASSERT_TRUE(shown("tarn-refresh-indicator"));
    ASSERT_TRUE(waitUntil([&] { return requestsTo(keys) > 0; }));
    // The indicator goes once the panel's sources are read; the rows stay.
    ASSERT_TRUE(waitUntil([&] { return !item("starred-refresh")->property("refreshing").toBool(); }));
    EXPECT_TRUE(gone("tarn-refresh-indicator"));
    EXPECT_TRUE(shown("starred-row-204"));
  }
  // A short pull does nothing: the F5 after it reads the keys no more often than the Ctrl+R after
  // that (a read of the pull's would come before the F5's refresh ends).
  server.clearRequests();
  ASSERT_NO_FATAL_FAILURE(dragDown(QStringLiteral("starred-page"), 90, 3, 10));
  EXPECT_FALSE(item("starred-refresh")->property("refreshing").toBool());
  // By keyboard: F5, then Ctrl+R.
  QList<int> reads;
  for (const auto& [k, modifiers] : {std::pair{Qt::Key_F5, Qt::KeyboardModifiers{}},
                                     std::pair{Qt::Key_R, Qt::KeyboardModifiers{Qt::ControlModifier}}}) {
    if (k != Qt::Key_F5) server.clearRequests();
    key(k, modifiers);
    ASSERT_TRUE(waitUntil([&] { return requestsTo(keys) > 0; }));
    ASSERT_TRUE(waitUntil([&] { return !item("starred-refresh")->property("refreshing").toBool(); }));
    reads << requestsTo(keys);
  }
  EXPECT_EQ(reads.value(0), reads.value(1)) << "the short pull read the keys";
  shotsHere(QStringLiteral("starred-refreshed"));
}

TEST_F(RecentsSettingsWindow, StarredPanelSaysWhenDeskKeysAreRefused) {
  server.setState(QJsonObject{{QStringLiteral("blf.forbidden"), true}});
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(openSetting(QStringLiteral("open-starred"), QStringLiteral("/settings/starred")));
  ASSERT_TRUE(shown("starred-forbidden"));
  EXPECT_TRUE(shown("starred-empty"));
}

TEST_F(RecentsSettingsWindow, CallKeysChangedByKeyboardAndReset) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  server.setState(QJsonObject{{QStringLiteral("shortcuts.bindings"), QJsonObject{{"chat.search", "f"}}}});
  ASSERT_NO_FATAL_FAILURE(openSetting(QStringLiteral("open-call-keys"), QStringLiteral("/settings/call-keys")));
  ASSERT_TRUE(shown("call-key-answer"));
  EXPECT_EQ(textOf("call-key-char-answer"), QStringLiteral("a"));
  EXPECT_EQ(textOf("call-key-char-dtmf:#"), QStringLiteral("#"));
  screenshots(QStringLiteral("call-keys"));

  // A key another action holds is refused and the dialog stays; a free one is saved.
  click("call-key-answer");
  ASSERT_TRUE(shown("call-key-field"));
  ASSERT_TRUE(waitUntil([&] { return focused("call-key-field"); }));
  // A screen reader names the field by its label, which shows once above it (and once as the
  // dialog's title).
  const QString keyTitle = item("call-key-answer")->property("title").toString();
  ASSERT_FALSE(keyTitle.isEmpty());
  EXPECT_EQ(tarn::test::accessibleName(item("call-key-field")), keyTitle);
  EXPECT_EQ(tarn::test::visibleTexts(item("call-key-dialog"), keyTitle), 2);
  key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("X"));
  click("call-key-save");
  ASSERT_TRUE(waitUntil([&] { return shown("tarn-text-field-error"); }));
  EXPECT_EQ(textOf("tarn-text-field-error"), QStringLiteral("Another action already uses this key."));
  screenshots(QStringLiteral("call-key-dialog"));
  click("call-key-field");
  key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("Q"));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("call-key-dialog"));
  ASSERT_TRUE(waitUntil([&] { return textOf("call-key-char-answer") == QStringLiteral("q"); }));
  EXPECT_EQ(state().value(QStringLiteral("shortcuts.bindings")).toObject(),
            (QJsonObject{{"answer", "q"}, {"chat.search", "f"}}));

  // Reset drops the call keys and keeps the other shortcut.
  scrollTo("call-keys-reset");
  click("call-keys-reset");
  ASSERT_TRUE(waitUntil([&] { return textOf("call-key-char-answer") == QStringLiteral("a"); }));
  EXPECT_EQ(state().value(QStringLiteral("shortcuts.bindings")).toObject(), (QJsonObject{{"chat.search", "f"}}));
}

TEST_F(RecentsSettingsWindow, CallerIdUnderTheKeypad) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  click("shell-tab-keypad");
  ASSERT_TRUE(shown("cli-selector"));
  for (const char* k : {"0", "3", "0", "5"}) click(QStringLiteral("dialer-key-%1").arg(QLatin1String(k)));
  const QString before = item("cli-selector")->property("label").toString();
  EXPECT_TRUE(before.startsWith(QStringLiteral("Calling as"))) << before.toStdString();
  click("cli-selector");
  ASSERT_TRUE(shown("cli-sheet"));
  shotsHere(QStringLiteral("caller-id-sheet"));
  tarn::call::CallerIdController& cli =
      tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::call::callerIdControllerProvider);
  // Remember for this number, then pick the other offered number: it is kept for the number.
  click("cli-remember");
  ASSERT_TRUE(waitUntil([&] { return cli.lookupByDigits(QStringLiteral("0305")).has_value(); }));
  EXPECT_TRUE(before.contains(QStringLiteral("+4930111000"))) << before.toStdString();
  click("cli-+4930222000");
  ASSERT_TRUE(gone("cli-sheet"));
  EXPECT_EQ(cli.lookupByDigits(QStringLiteral("0305")), QStringLiteral("+4930222000"));
  ASSERT_TRUE(waitUntil(
      [&] { return item("cli-selector")->property("label").toString().contains(QStringLiteral("+4930222000")); }));
  // Hiding the number shows so on the button.
  click("cli-selector");
  click("cli-hide");
  ASSERT_TRUE(
      waitUntil([&] { return item("cli-selector")->property("label").toString() == QStringLiteral("Number hidden"); }));
  key(Qt::Key_Escape);
  screenshots(QStringLiteral("dialer-caller-id"));
  click("dialer-call");
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"0305"}; }));
  // The video button shows with a typed number only.
  EXPECT_TRUE(gone("dialer-video-call"));
  click("dialer-key-7");
  click("dialer-video-call");
  ASSERT_TRUE(waitUntil([&] { return placer->videoDialled == QStringList{"7"}; }));
}

TEST_F(RecentsSettingsWindow, TheCallsListReadsTheHistoryAgainWhenTheRecentsAreRefreshed) {
  using tarn::recents::test::historyCall;
  const auto records = [&](const QStringList& ids) {
    QJsonArray a;
    for (const QString& id : ids) a.append(historyCall(id));
    server.setState(QJsonObject{{QStringLiteral("calls.records"), a}});
  };
  records({"cdr-r1"});
  ASSERT_NO_FATAL_FAILURE(signIn());
  click("shell-tab-calls");
  ASSERT_TRUE(shown("call-info-cdr-r1"));
  // A call the server has only since the list was read shows once the list reads it again.
  records({"cdr-r2", "cdr-r1"});
  auto& counter =
      tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::recents::recentsRefreshCounterProvider);
  counter.setState(counter.state() + 1);
  ASSERT_TRUE(shown("call-info-cdr-r2"));
  // Switching back to the tab shows a list that reads it afresh.
  records({"cdr-r3", "cdr-r2", "cdr-r1"});
  click("shell-tab-keypad");
  click("shell-tab-calls");
  ASSERT_TRUE(shown("call-info-cdr-r3"));
}

TEST_F(RecentsSettingsWindow, BlocklistRulesAreListedChangedAddedWithAnEndAndRemoved) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  const QString later = QDateTime::currentDateTimeUtc().addDays(30).toString(Qt::ISODate);
  server.setState(QJsonObject{{QStringLiteral("call_blocks.seed"),
                               QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")},
                                                      {QStringLiteral("kind"), QStringLiteral("number")},
                                                      {QStringLiteral("pattern"), QStringLiteral("+15550100")},
                                                      {QStringLiteral("action"), QStringLiteral("block")},
                                                      {QStringLiteral("calls"), true},
                                                      {QStringLiteral("sms"), true},
                                                      {QStringLiteral("response"), QStringLiteral("busy")},
                                                      {QStringLiteral("note"), QStringLiteral("sales")},
                                                      {QStringLiteral("expires_at"), later},
                                                      {QStringLiteral("active"), true},
                                                      {QStringLiteral("version"), 2}},
                                          QJsonObject{{QStringLiteral("id"), QStringLiteral("s2")},
                                                      {QStringLiteral("kind"), QStringLiteral("prefix")},
                                                      {QStringLiteral("pattern"), QStringLiteral("+44")},
                                                      {QStringLiteral("calls"), true},
                                                      {QStringLiteral("active"), false},
                                                      {QStringLiteral("version"), 1}},
                                          // From an old server: no version, so it cannot be changed here.
                                          QJsonObject{{QStringLiteral("id"), QStringLiteral("s3")},
                                                      {QStringLiteral("kind"), QStringLiteral("anonymous")},
                                                      {QStringLiteral("action"), QStringLiteral("silence")},
                                                      {QStringLiteral("calls"), true}}}}});
  ASSERT_NO_FATAL_FAILURE(openSetting(QStringLiteral("open-blocklist"), QStringLiteral("/settings/blocklist")));
  ASSERT_TRUE(shown("blocklist-s1"));
  EXPECT_EQ(item("blocklist-s1")->property("title").toString(), QStringLiteral("+15550100"));
  EXPECT_TRUE(subtitleOf("blocklist-s1").startsWith(QStringLiteral("Block · Calls and text messages · Until ")))
      << subtitleOf("blocklist-s1").toStdString();
  EXPECT_TRUE(subtitleOf("blocklist-s1").endsWith(QStringLiteral(" · sales")));
  EXPECT_EQ(item("blocklist-s2")->property("title").toString(), QStringLiteral("Numbers starting with +44"));
  EXPECT_EQ(subtitleOf("blocklist-s2"), QStringLiteral("Block · Calls · Ended"));
  EXPECT_EQ(item("blocklist-s3")->property("title").toString(), QStringLiteral("Callers who hide their number"));
  ASSERT_TRUE(shown("blocklist-outdated"));
  EXPECT_EQ(noticeText("blocklist-outdated"), QStringLiteral("This needs a newer server."));
  screenshots(QStringLiteral("blocklist"));

  // A rule of the old server opens nothing.
  click("blocklist-s3");
  // An editor it opened would still be over the list when the next rule is clicked, and take the
  // click (which the click names).
  EXPECT_TRUE(gone("block-editor"));

  // By pointer: a rule is changed (silenced, its end dropped); the number is shown, not edited.
  click("blocklist-s1");
  ASSERT_TRUE(shown("block-editor"));
  EXPECT_EQ(textOf("block-number-shown"), QStringLiteral("+15550100"));
  EXPECT_TRUE(gone("block-number"));
  ASSERT_TRUE(shown("block-until-clear"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("blocklist-edit-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("block-action-silence");
  ASSERT_TRUE(gone("block-response-busy"));
  click("block-until-clear");
  ASSERT_TRUE(gone("block-until-clear"));
  EXPECT_EQ(subtitleOf("block-until"), QStringLiteral("Until I remove it"));
  click("block-save");
  ASSERT_TRUE(gone("block-editor"));
  ASSERT_TRUE(toastSays(QStringLiteral("Block saved")));
  ASSERT_TRUE(waitUntil([&] {
    const std::optional<tarn::recents::CallBlock> b = storedBlock(QStringLiteral("s1"));
    return b && b->action == tarn::types::BlockAction::silence && b->version == 3 && !b->expiresAt &&
           b->response == tarn::types::BlockResponse::busy;  // hidden, but still the rule's
  }));
  ASSERT_TRUE(waitUntil([&] {
    return subtitleOf("blocklist-s1") == QStringLiteral("Silence · Calls and text messages · sales");
  })) << subtitleOf("blocklist-s1").toStdString();

  // By keyboard: a new number rule that ends in three days at the time the picker starts with.
  pressOnFocused("blocklist-add");
  ASSERT_TRUE(shown("block-editor"));
  EXPECT_EQ(item("block-editor")->property("title").toString(), QStringLiteral("Block a caller"));
  ASSERT_TRUE(tabTo(QStringLiteral("block-number-input"), 20)) << focusName().toStdString();
  typeKeys(QStringLiteral("+1 555 0199"));
  ASSERT_TRUE(tabTo(QStringLiteral("block-until"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("block-until-picker-grid"));
  ASSERT_TRUE(focused("block-until-picker-grid"));
  EXPECT_TRUE(gone("block-note"));  // the picker takes the form's place
  // Today is the first day offered, tomorrow where it starts; a step back before today stays.
  key(Qt::Key_Left);
  key(Qt::Key_Left);
  key(Qt::Key_Right);  // tomorrow again
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  screenshots(QStringLiteral("blocklist-until-day"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("block-until-picker-time-hour"));
  ASSERT_TRUE(focused("block-until-picker-time-hour"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("block-until-clear"));
  EXPECT_NE(subtitleOf("block-until"), QStringLiteral("Until I remove it"));
  ASSERT_TRUE(tabTo(QStringLiteral("block-save"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("block-editor"));
  ASSERT_TRUE(toastSays(QStringLiteral("Number blocked")));
  ASSERT_TRUE(waitUntil([&] { return storedBlocks().size() == 4; }));
  const tarn::recents::CallBlock added = storedBlocks().last();
  EXPECT_EQ(added.pattern, QStringLiteral("+1 555 0199"));
  ASSERT_TRUE(added.expiresAt.has_value());
  EXPECT_EQ(QDate::currentDate().daysTo(added.expiresAt->toLocalTime().date()), 3);
  ASSERT_TRUE(shown("blocklist-" + added.id));

  // A removal that fails keeps the row and says so; the next one removes it.
  // Removing asks first; kept, nothing is sent.
  click("blocklist-remove-s2");
  ASSERT_TRUE(shown("blocklist-remove-question"));
  click("blocklist-remove-cancel");
  ASSERT_TRUE(gone("blocklist-remove-question"));
  EXPECT_TRUE(storedBlock(QStringLiteral("s2")).has_value());
  server.setState(QJsonObject{{QStringLiteral("call_blocks.fail"), 1}});
  click("blocklist-remove-s2");
  ASSERT_TRUE(shown("blocklist-remove-confirm"));
  click("blocklist-remove-confirm");
  ASSERT_TRUE(toastSays(QStringLiteral("The block could not be saved.")));
  EXPECT_TRUE(shown("blocklist-s2"));
  server.clearRequests();
  click("blocklist-remove-s2");
  ASSERT_TRUE(shown("blocklist-remove-confirm"));
  click("blocklist-remove-confirm");
  ASSERT_TRUE(toastSays(QStringLiteral("Block removed")));
  // The rule is removed as it was read: its version goes with the request.
  for (const QJsonValue& v : server.requests())
    if (v.toObject().value("method").toString() == u"DELETE") {
      EXPECT_EQ(v.toObject().value("headers").toObject().value("if-match").toString().left(2), QStringLiteral("\"v"));
    }
  ASSERT_TRUE(gone("blocklist-s2"));
  EXPECT_FALSE(storedBlock(QStringLiteral("s2")).has_value());
  // By keyboard: Tab from the row reaches its delete button.
  QQuickItem* addedRow = item("blocklist-" + added.id);
  ASSERT_NE(addedRow, nullptr);
  addedRow->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("blocklist-" + added.id));
  ASSERT_TRUE(tabTo(QStringLiteral("blocklist-remove-") + added.id, 3)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return focused("blocklist-remove-confirm"); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("blocklist-" + added.id));
  EXPECT_FALSE(storedBlock(added.id).has_value());
}

TEST_F(RecentsSettingsWindow, BlocklistPageSaysWhenItCannotBeRead) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  window->resize(420, 860);
  server.setState(QJsonObject{{QStringLiteral("call_blocks.fail"), 1}});
  ASSERT_NO_FATAL_FAILURE(openSetting(QStringLiteral("open-blocklist"), QStringLiteral("/settings/blocklist")));
  ASSERT_TRUE(shown("blocklist-failed"));
  EXPECT_EQ(item("blocklist-failed")->property("title").toString(),
            QStringLiteral("The blocked numbers could not be loaded."));
  shotsHere(QStringLiteral("blocklist-failed"));
  // Retry by keyboard: the empty list then shows, without the old-server notice.
  QQuickItem* retry = item("blocklist-retry");
  ASSERT_NE(retry, nullptr);
  retry->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("blocklist-retry"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("blocklist-empty"));
  EXPECT_TRUE(gone("blocklist-outdated"));
  shotsHere(QStringLiteral("blocklist-empty"));

  // A server without the list: the update notice, nothing to retry.
  server.setState(QJsonObject{{QStringLiteral("call_blocks.gone"), true}});
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return location() != QStringLiteral("/settings/blocklist"); }));
  ASSERT_NO_FATAL_FAILURE(openSetting(QStringLiteral("open-blocklist"), QStringLiteral("/settings/blocklist")));
  ASSERT_TRUE(shown("blocklist-failed"));
  EXPECT_EQ(item("blocklist-failed")->property("title").toString(), QStringLiteral("This needs a newer server."));
  EXPECT_TRUE(gone("blocklist-retry"));
}

TEST_F(RecentsSettingsWindow, TheBlocklistAndForwardingOfAnotherSavedAccountGoOverThatAccountsConnection) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // The topmost blocklist page's account scope.
  const auto scopeOfPage = [&]() -> QObject* {
    QList<QQuickItem*> pages;
    tarn::test::allVisible(window->contentItem(), QStringLiteral("blocklist-page"), pages);
    return pages.isEmpty() ? nullptr : pages.last()->findChild<QObject*>(QStringLiteral("blocklist-scope"));
  };
  const QString firstHost = QUrl(server.baseUrl()).host();
  const QString first = shell->accountServices().activeAccountId().value_or(QString());
  ASSERT_FALSE(first.isEmpty());
  // A second account of the same user, through the server's other name; it becomes the active one.
  const QString otherName = firstHost == u"localhost" ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost");
  click("shell-add-account");
  ASSERT_TRUE(at("/login")) << location().toStdString();
  tarn::auth::SignInScreenState& form = shell->signInState();
  form.serverField()->setText(QStringLiteral("http://%1:%2").arg(otherName).arg(server.port()));
  form.setEmail(QStringLiteral("demo@example.com"));
  form.setPassword(QStringLiteral("demo"));
  ASSERT_TRUE(tarn::test::runTask(form.signIn()));
  ASSERT_TRUE(at("/home")) << location().toStdString();
  ASSERT_NE(shell->accountServices().activeAccountId().value_or(QString()), first);
  ASSERT_TRUE(settle());

  server.setState(QJsonObject{{QStringLiteral("call_blocks.seed"),
                               QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")},
                                                      {QStringLiteral("kind"), QStringLiteral("number")},
                                                      {QStringLiteral("pattern"), QStringLiteral("+15550100")},
                                                      {QStringLiteral("calls"), true},
                                                      {QStringLiteral("active"), true},
                                                      {QStringLiteral("version"), 1}},
                                          QJsonObject{{QStringLiteral("id"), QStringLiteral("s2")},
                                                      {QStringLiteral("kind"), QStringLiteral("prefix")},
                                                      {QStringLiteral("pattern"), QStringLiteral("+44")},
                                                      {QStringLiteral("calls"), true},
                                                      {QStringLiteral("active"), true},
                                                      {QStringLiteral("version"), 1}}}}});
  // From the first account's own settings page, by pointer.
  server.clearRequests();
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/accounts/") + first));
  click("account-blocklist-" + first);
  ASSERT_TRUE(at(QStringLiteral("/settings/blocklist?account=") + first)) << location().toStdString();
  ASSERT_TRUE(shown("blocklist-s1"));
  EXPECT_TRUE(scopeOfPage()->property("scoped").toBool());
  const auto blockReadsBy = [&](const QString& method) {
    QStringList hosts;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r.value(QStringLiteral("path")).toString().startsWith(QStringLiteral("/api/v1/me/call-blocks")) &&
          r.value(QStringLiteral("method")).toString() == method)
        hosts << QUrl(QStringLiteral("http://") +
                      r.value(QStringLiteral("headers")).toObject().value("host").toString())
                     .host();
    }
    return hosts;
  };
  ASSERT_TRUE(waitUntil([&] { return !blockReadsBy(QStringLiteral("GET")).isEmpty(); }));
  for (const QString& host : blockReadsBy(QStringLiteral("GET"))) EXPECT_EQ(host, firstHost);
  window->resize(420, 860);
  shotsHere(QStringLiteral("blocklist-other-account"));
  window->resize(1440, 860);
  shotsHere(QStringLiteral("blocklist-other-account"));

  // A removal by keyboard goes over the same account's connection, and the list is read again.
  QQuickItem* row = item("blocklist-s2");
  ASSERT_NE(row, nullptr);
  row->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(tabTo(QStringLiteral("blocklist-remove-s2"), 3)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return focused("blocklist-remove-confirm"); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("blocklist-s2"));
  ASSERT_TRUE(waitUntil([&] { return !blockReadsBy(QStringLiteral("DELETE")).isEmpty(); }));
  EXPECT_EQ(blockReadsBy(QStringLiteral("DELETE")), QStringList{firstHost});
  key(Qt::Key_Escape);
  ASSERT_TRUE(at(QStringLiteral("/settings/accounts/") + first)) << location().toStdString();

  // The forwarding page of the same account: its statuses and its call flow, by keyboard.
  server.clearRequests();
  QQuickItem* forwarding = item("account-forwarding-" + first);
  ASSERT_NE(forwarding, nullptr);
  forwarding->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Return);
  ASSERT_TRUE(at(QStringLiteral("/settings/forwarding?account=") + first)) << location().toStdString();
  ASSERT_TRUE(shown("fwd-statuses"));
  ASSERT_TRUE(shown("fwd-preview"));
  const auto hostsOf = [&](const QString& path) {
    QStringList hosts;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r.value(QStringLiteral("path")).toString() == path)
        hosts << QUrl(QStringLiteral("http://") +
                      r.value(QStringLiteral("headers")).toObject().value("host").toString())
                     .host();
    }
    hosts.removeDuplicates();
    return hosts;
  };
  ASSERT_TRUE(waitUntil([&] { return !hostsOf(QStringLiteral("/api/v1/me/forwarding/preview")).isEmpty(); }));
  EXPECT_EQ(hostsOf(QStringLiteral("/api/v1/me/status")), QStringList{firstHost});
  EXPECT_EQ(hostsOf(QStringLiteral("/api/v1/me/forwarding/preview")), QStringList{firstHost});
  shotsHere(QStringLiteral("forwarding-other-account"));
  key(Qt::Key_Escape);

  // The active account's page runs without a scope.
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/blocklist")));
  ASSERT_TRUE(shown("blocklist-rules"));
  ASSERT_TRUE(waitUntil([&] { return scopeOfPage() != nullptr && !scopeOfPage()->property("scoped").toBool(); }));
}

TEST_F(RecentsSettingsWindow, TheBlocklistOfAnIdThatNamesNoSavedAccountReadsNothing) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  server.clearRequests();
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/blocklist?account=a-other")));
  ASSERT_TRUE(shown("blocklist-page"));
  // Whether the page reads is settled as it is made: a read it started would show its loading
  // rows at once.
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the page of an unknown account"), [&] {
    QObject* scope = item("blocklist-page")->findChild<QObject*>(QStringLiteral("blocklist-scope"));
    return scope && scope->property("unknownAccount").toBool();
  }));
  EXPECT_TRUE(gone("blocklist-add"));
  EXPECT_TRUE(gone("blocklist"));
  EXPECT_TRUE(gone("blocklist-loading"));
  for (const QJsonValue& v : server.requests())
    EXPECT_NE(v.toObject().value(QStringLiteral("path")).toString(), QStringLiteral("/api/v1/me/call-blocks"));
}
