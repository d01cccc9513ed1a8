// A page opened "in the shell", in a real window against the stand-in server: on the home
// shell it takes the current section's place (the route stays /home) until the section's tab
// is picked again; anywhere else its location is pushed on the router.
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
