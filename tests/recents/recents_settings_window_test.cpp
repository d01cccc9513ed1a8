// The starred panel, the call keys page and the caller ID under the keypad in the whole app
// against the stand-in server, by pointer and by keyboard: the desk keys and favourites with
// presence lamps that follow the events socket, VIP marks written to the server, a call from a
// row, a call key changed and reset, and the caller ID chosen for a typed number. The call
// engine's side is a recording CallPlacer. Screenshots: tarn-recents-settings-*.png.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/call/lines/caller_id.h"
#include "app/platform/state/view_model.h"
#include "app/recents/call_placer.h"
#include "app/recents/recents_providers.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

using tarn::test::waitUntil;

namespace {

class RecordingPlacer : public tarn::recents::CallPlacer {
 public:
  QStringList dialled;
  bool ready() const override { return true; }
  QStringList callIds() const override { return {}; }
  bool hasActionError() const override { return false; }
  QStringList videoDialled;
  QCoro::Task<void> dial(QString number, bool video) override {
    dialled.append(number);
    if (video) videoDialled.append(number);
    co_return;
  }
  QCoro::Task<void> hangUp(QString) override { co_return; }
};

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
        tarn::test::spin(std::chrono::milliseconds(100));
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
  void publishPresence(const QString& userId, const QString& status) {
    server.control("POST", QStringLiteral("events/publish"),
                   QJsonObject{{QStringLiteral("type"), QStringLiteral("presence.changed")},
                               {QStringLiteral("data"), QJsonObject{{QStringLiteral("user_id"), userId},
                                                                    {QStringLiteral("status"), status},
                                                                    {QStringLiteral("on_call"), false}}}});
  }

  std::shared_ptr<RecordingPlacer> placer = std::make_shared<RecordingPlacer>();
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
  ASSERT_NO_FATAL_FAILURE(signIn());
  click("shell-tab-calls");
  ASSERT_TRUE(shown("calls-list"));
  const auto historyReads = [&] {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == u"/api/v1/me/calls") ++n;
    return n;
  };
  tarn::test::spin(std::chrono::milliseconds(300));
  const int before = historyReads();
  ASSERT_GE(before, 1);
  auto& counter =
      tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::recents::recentsRefreshCounterProvider);
  counter.setState(counter.state() + 1);
  ASSERT_TRUE(waitUntil([&] { return historyReads() == before + 1; })) << historyReads();
  // Switching back to the tab shows a list that reads it afresh.
  click("shell-tab-keypad");
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return historyReads() >= before + 2; })) << historyReads();
}
