// A page opened "in the shell", in a real window against the stand-in server: in a wide split
// layout it opens in the detail pane (the settings hub's rows); on the home shell it takes the
// current section's place (the route stays /home) until the section's tab is picked again;
// anywhere else its location is pushed on the router. Each section's page sits in the shell's
// section frame, which a pushed page does not.
#include <QtQml/QJSValue>

#include "app/shell/app_shell.h"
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

  EXPECT_TRUE(shell->openInShell(QStringLiteral("/demo/opened"),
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
  ASSERT_TRUE(shell->push(QStringLiteral("/settings/help")));
  ASSERT_TRUE(at("/settings/help"));
  EXPECT_TRUE(
      shell->openInShell(QStringLiteral("/readiness"), QStringLiteral("qrc:/Tarn/Shell/HomeSectionUnavailable.qml")));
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
      ASSERT_TRUE(shell->push(QString::fromLatin1(c.over)));
      ASSERT_TRUE(at(QString::fromLatin1(c.over)));
    }
    shell->requestTab(QString::fromLatin1(c.tab), QString::fromLatin1(c.filter));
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
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("open-settings");
  ASSERT_TRUE(at("/settings")) << location().toStdString();
  ASSERT_TRUE(shown("forwarding-page"));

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

TEST_F(OpenInShellEndToEnd, EachSectionsPageSitsInTheShellsSectionFrameAndAPushedPageDoesNot) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  for (const char* tab : {"keypad", "calls", "people"}) {
    click(QStringLiteral("shell-tab-") + tab);
    ASSERT_TRUE(tarn::test::waitUntil([&] { return currentTab() == tab && sectionPage(tab) != nullptr; })) << tab;
    EXPECT_TRUE(shell->insideShellSection(sectionPage(tab))) << tab;
  }
  // A page opened in the shell takes the section's place inside the same frame.
  ASSERT_TRUE(
      shell->openInShell(QStringLiteral("/demo/opened"), QStringLiteral("qrc:/Tarn/Shell/HomeSectionUnavailable.qml")));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return openedPage() != nullptr; }));
  EXPECT_TRUE(shell->insideShellSection(openedPage()));

  click("open-settings");
  ASSERT_TRUE(at("/settings")) << location().toStdString();
  EXPECT_FALSE(shell->insideShellSection(item("settings-hub")));
  EXPECT_FALSE(shell->insideShellSection(nullptr));
}
