// A page opened "in the shell", in a real window against the stand-in server: in a wide split
// layout it opens in the detail pane (the settings hub's rows); on the home shell it takes the
// current section's place (the route stays /home) until the section's tab is picked again;
// anywhere else its location is pushed on the router. Each section's page sits in the shell's
// section frame, which a pushed page does not. A page pushed from the wide hub's detail pane stays
// in that pane, and going back there returns to the pane's first page.
#include <QtQml/QJSValue>

#include "app/shell/app_shell.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_texts.h"
#include "tests/auth/ui/sign_in_window_test.h"

namespace {

using tarn::test::visibleItem;

class OpenInShellEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  OpenInShellEndToEnd() { shotPrefix = QStringLiteral("open-in-shell"); }
  QString currentTab() {
    return item("home-screen")->property("home").value<QObject*>()->property("currentTab").toString();
  }
  QQuickItem* openedPage() { return visibleItem(window->contentItem(), QStringLiteral("shell-section-empty")); }
  // Either way round, as the row may sit above or below the one with the keyboard.
  bool keyboardTo(const QString& name) {
    for (int i = 0; i < 40 && focusName() != name; ++i) key(Qt::Key_Tab, Qt::ShiftModifier);
    return tabTo(name, 60);
  }
  // The settings hub in a wide window: the list beside the detail pane, which opens on forwarding.
  void openWideHub() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
    click("open-settings");
    ASSERT_TRUE(at("/settings")) << location().toStdString();
    ASSERT_TRUE(shown("forwarding-page"));
  }
  QString selectedInSplit() { return item("settings-split")->property("selectedId").toString(); }
  QQuickItem* sectionPage(const QString& tab) {
    QQuickItem* section = item("shell-section-" + tab);
    if (!section || section->childItems().isEmpty()) return nullptr;
    return section->childItems().first()->property("item").value<QQuickItem*>();
  }
};

}  // namespace

TEST_F(OpenInShellEndToEnd, OnTheHomeShellThePageTakesTheSectionsPlaceUntilItsTabIsPicked) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  const QString tab = currentTab();
  ASSERT_FALSE(tab.isEmpty());
  ASSERT_EQ(openedPage(), nullptr);
  QQuickItem* section = item("shell-section-" + tab);
  ASSERT_NE(section, nullptr);

  EXPECT_TRUE(shell->navigation()->openInShell(QStringLiteral("/demo/opened"),
                                               QStringLiteral("qrc:/Tarn/Shell/HomeSectionUnavailable.qml"),
                                               {{QStringLiteral("what"), QStringLiteral("demo")}}));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return openedPage() != nullptr; }));
  EXPECT_TRUE(at("/home"));
  // Inside the section's area, below the header and the status strip; the tab stays selected.
  QQuickItem* page = openedPage();
  const QPointF inSection = section->mapFromItem(page, QPointF(0, 0));
  EXPECT_GE(inSection.y(), 0);
  EXPECT_EQ(currentTab(), tab);
  // The page's `tab` is the entry, with the location and the page's values.
  ASSERT_FALSE(section->childItems().isEmpty());
  auto* loaded = section->childItems().first()->property("item").value<QObject*>();
  ASSERT_NE(loaded, nullptr);
  QVariant entry = loaded->property("tab");
  if (entry.canConvert<QJSValue>()) entry = entry.value<QJSValue>().toVariant();
  EXPECT_EQ(entry.toMap().value("location").toString().toStdString(), "/demo/opened");
  EXPECT_EQ(entry.toMap().value("props").toMap().value("what").toString().toStdString(), "demo");
  screenshots("opened");

  // Picking the same tab again brings the section's own page back.
  click("shell-tab-" + tab);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return openedPage() == nullptr; }));
  EXPECT_EQ(currentTab(), tab);
}

TEST_F(OpenInShellEndToEnd, AwayFromTheHomeShellTheLocationIsPushed) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/settings/help")));
  ASSERT_TRUE(at("/settings/help"));
  EXPECT_TRUE(shell->navigation()->openInShell(QStringLiteral("/readiness"),
                                               QStringLiteral("qrc:/Tarn/Shell/HomeSectionUnavailable.qml")));
  ASSERT_TRUE(at("/readiness"));
  EXPECT_TRUE(shown("readiness-page"));
  EXPECT_EQ(openedPage(), nullptr);
}

TEST_F(OpenInShellEndToEnd, ATabAskedForFromAPageOverTheHomeScreenOrOnItIsTheOneShown) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  click("shell-tab-keypad");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return currentTab() == "keypad"; }));
  struct Case {
    const char* over;  // the page pushed over the home screen first ("" for none)
    const char* tab;
    const char* filter;
  };
  for (const Case& c : {Case{"/about", "people", ""}, Case{"/settings/help", "calls", "missed"}, Case{"", "people", ""},
                        Case{"", "keypad", ""}}) {
    if (*c.over) {
      ASSERT_TRUE(shell->navigation()->push(QString::fromLatin1(c.over)));
      ASSERT_TRUE(at(QString::fromLatin1(c.over)));
    }
    shell->navigation()->requestTab(QString::fromLatin1(c.tab), QString::fromLatin1(c.filter));
    ASSERT_TRUE(at("/home")) << c.over;
    ASSERT_TRUE(tarn::test::waitUntil([&] { return item("home-screen") && currentTab() == c.tab; }))
        << c.over << " -> " << c.tab << ": " << currentTab().toStdString();
    // It stays: nothing that comes later takes the home screen elsewhere.
    ASSERT_TRUE(settle());
    tarn::test::drainEvents();
    EXPECT_EQ(currentTab(), c.tab) << c.over;
  }
}

TEST_F(OpenInShellEndToEnd, WideTheSettingsHubsRowsOpenBesideTheListByPointerAndKeyboardNarrowTheyArePushed) {
  ASSERT_NO_FATAL_FAILURE(openWideHub());

  tarn::test::scrollIntoView(window, item("settings-hub-open-blocklist"));
  click("settings-hub-open-blocklist");
  ASSERT_TRUE(shown("blocklist-page"));
  EXPECT_TRUE(gone("forwarding-page"));
  EXPECT_TRUE(at("/settings")) << location().toStdString();
  EXPECT_EQ(selectedInSplit(), "/settings/blocklist");
  screenshots("settings-detail");

  // By keyboard: the pane takes the next row's page, keyed by its location.
  ASSERT_TRUE(keyboardTo(QStringLiteral("settings-hub-open-forwarding"))) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("forwarding-page"));
  EXPECT_TRUE(gone("blocklist-page"));
  EXPECT_TRUE(at("/settings")) << location().toStdString();
  EXPECT_EQ(selectedInSplit(), "/settings/forwarding");

  // Narrow there is no pane: the same row is pushed.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(gone("forwarding-page"));
  tarn::test::scrollIntoView(window, item("settings-hub-open-blocklist"));
  ASSERT_TRUE(keyboardTo(QStringLiteral("settings-hub-open-blocklist"))) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(at("/settings/blocklist")) << location().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/settings"));
}

TEST_F(OpenInShellEndToEnd, APagePushedFromTheWideHubsDetailPaneStaysThereAndEachWayBackReturnsToTheFirst) {
  ASSERT_NO_FATAL_FAILURE(openWideHub());
  const auto routerDepth = shell->router().stack().size();
  const auto nameOf = [&](const QString& objectName) {
    return tarn::test::accessibleName(item(objectName)).toStdString();
  };
  const std::string forwardingTitle = shell->texts()->text("app.panels.forwarding").toStdString();
  const std::string hoursTitle = shell->texts()->text("app.fwdsched.title").toStdString();

  struct Way {
    const char* name;
    Qt::Key key;  // Key_unknown: the pushed page's back control, by keyboard
    Qt::KeyboardModifiers modifiers;
  };
  for (const Way& way : {Way{"Esc", Qt::Key_Escape, Qt::NoModifier}, Way{"Alt+Left", Qt::Key_Left, Qt::AltModifier},
                         Way{"back control", Qt::Key_unknown, Qt::NoModifier}}) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(keyboardTo(QStringLiteral("fwd-open-schedule"))) << focusName().toStdString();
    key(Qt::Key_Space);
    // One page deeper, inside the pane: the hub's list stays beside it, the router does not move.
    ASSERT_TRUE(shown("office-hours-page"));
    EXPECT_TRUE(gone("forwarding-page"));
    EXPECT_TRUE(showsNow("settings-hub-open-blocklist"));
    EXPECT_EQ(location().toStdString(), "/settings");
    EXPECT_EQ(shell->router().stack().size(), routerDepth);
    EXPECT_EQ(item("settings-detail-navigator")->property("depth").toInt(), 2);
    EXPECT_EQ(nameOf("settings-detail-navigator"), hoursTitle);
    if (way.key == Qt::Key_unknown) {
      ASSERT_TRUE(keyboardTo(QStringLiteral("page-back"))) << focusName().toStdString();
      EXPECT_EQ(tarn::test::accessibleName(window->activeFocusItem()).toStdString(),
                shell->texts()->text("app.shell.back").toStdString());
      key(Qt::Key_Space);
    } else {
      key(way.key, way.modifiers);
    }
    ASSERT_TRUE(shown("forwarding-page"));
    EXPECT_TRUE(gone("office-hours-page"));
    EXPECT_EQ(location().toStdString(), "/settings");
    EXPECT_EQ(shell->router().stack().size(), routerDepth);
    EXPECT_EQ(nameOf("settings-detail-navigator"), forwardingTitle);
    // The keyboard is back on the control that went deeper.
    EXPECT_TRUE(focused(QStringLiteral("fwd-open-schedule"))) << focusName().toStdString();
  }
  // On the pane's first page the way back leaves the hub, as before.
  key(Qt::Key_Escape);
  ASSERT_TRUE(at("/home")) << location().toStdString();
}

TEST_F(OpenInShellEndToEnd, EachSectionsPageSitsInTheShellsSectionFrameAndAPushedPageDoesNot) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  for (const char* tab : {"keypad", "calls", "people"}) {
    click(QStringLiteral("shell-tab-") + tab);
    ASSERT_TRUE(tarn::test::waitUntil([&] { return currentTab() == tab && sectionPage(tab) != nullptr; })) << tab;
    EXPECT_TRUE(shell->navigation()->insideShellSection(sectionPage(tab))) << tab;
  }
  // A page opened in the shell takes the section's place inside the same frame.
  ASSERT_TRUE(shell->navigation()->openInShell(QStringLiteral("/demo/opened"),
                                               QStringLiteral("qrc:/Tarn/Shell/HomeSectionUnavailable.qml")));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return openedPage() != nullptr; }));
  EXPECT_TRUE(shell->navigation()->insideShellSection(openedPage()));

  click("open-settings");
  ASSERT_TRUE(at("/settings")) << location().toStdString();
  EXPECT_FALSE(shell->navigation()->insideShellSection(item("settings-hub")));
  EXPECT_FALSE(shell->navigation()->insideShellSection(nullptr));
}
