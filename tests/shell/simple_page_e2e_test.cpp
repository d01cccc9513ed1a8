// The page scaffold's title bar in a real window, narrow and wide: the title is centred while it
// fits, and a long one keeps to the room between the back button and the page's actions,
// elided, never under either.
#include <QtQml/QQmlComponent>

#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

namespace {

// Both buttons bind `visible` to `withActions`, so one property hides or shows the pair while
// `findChild` still finds them by object name. The raised `z` draws the page over siblings in the
// window that keep the default of 0.
constexpr const char* kPage = R"(
import QtQuick
import Tarn
SimplePage {
    objectName: "scaffold-page"
    property bool withActions: true
    z: 10
    actions: [
        TarnIconButton { objectName: "scaffold-action-1"; icon: TarnIcons.search; tooltip: "Search"; visible: withActions },
        TarnIconButton { objectName: "scaffold-action-2"; icon: TarnIcons.plus; tooltip: "Add"; visible: withActions }
    ]
}
)";

// Its length matters to the `cut` column of the cases: it must be too wide for a bar of 420 and
// still fit, centred, in one of 1440.
const QString kLong = QStringLiteral("Customise what the assistant says when it answers your calls for you");

class SimplePageEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  SimplePageEndToEnd() { shotPrefix = QStringLiteral("simple-page"); }
  // A page that fails to load records a failure and gives null, so the caller must check before
  // using it.
  QQuickItem* addPage() {
    QQmlComponent component(engine.get());
    component.setData(QByteArray(kPage), QUrl(QStringLiteral("qrc:/tests/ScaffoldPage.qml")));
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    auto* page = qobject_cast<QQuickItem*>(component.create(engine->rootContext()));
    if (!page) return nullptr;
    // The two parents do different jobs: the parent item puts the page in the window's scene, and
    // the QObject parent makes the window delete it.
    page->setParentItem(window->contentItem());
    page->setParent(window);
    page->setSize(window->contentItem()->size());
    // An item does not follow its parent's size by itself; without this the page would keep its
    // first width and the wait after each resize would time out. With `page` as context, the
    // connection ends when the page is destroyed.
    QObject::connect(window->contentItem(), &QQuickItem::widthChanged, page,
                     [this, page] { page->setSize(window->contentItem()->size()); });
    return page;
  }
  // Scene coordinates make items with different parents comparable.
  static QRectF sceneRect(QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); }
  static QString rectText(const QRectF& r) { return QStringLiteral("[%1, %2]").arg(r.left()).arg(r.right()); }
};

}  // namespace

TEST_F(SimplePageEndToEnd, ALongTitleKeepsBetweenTheBackButtonAndTheActionsAndAShortOneIsCentred) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  // A page under this one: the back button shows.
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/about")));
  ASSERT_TRUE(at(QStringLiteral("/about")));
  QQuickItem* page = addPage();
  ASSERT_NE(page, nullptr);
  QQuickItem* title = page->findChild<QQuickItem*>(QStringLiteral("page-title"));
  QQuickItem* back = page->findChild<QQuickItem*>(QStringLiteral("page-back"));
  QQuickItem* first = page->findChild<QQuickItem*>(QStringLiteral("scaffold-action-1"));
  QQuickItem* second = page->findChild<QQuickItem*>(QStringLiteral("scaffold-action-2"));
  ASSERT_TRUE(title && back && first && second);

  const struct {
    int width;
    bool longTitle;
    bool actions;
    bool cut;  // elided
  } cases[] = {{420, true, true, true},    {420, true, false, true},   {420, false, true, false},
               {420, false, false, false}, {1440, true, true, false},  {1440, true, false, false},
               {1440, false, true, false}, {1440, false, false, false}};
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.width) + (c.longTitle ? " long" : " short") +
                             (c.actions ? " with actions" : " without actions");
    window->resize(c.width, 860);
    page->setProperty("title", c.longTitle ? kLong : QStringLiteral("About"));
    page->setProperty("withActions", c.actions);
    ASSERT_TRUE(settle()) << what;
    // Measuring waits for the new width and for the buttons' visibility, so no case reads the
    // geometry of the one before.
    ASSERT_TRUE(tarn::test::waitFor(QString::fromStdString("the bar laid out at " + what), [&] {
      return qAbs(page->width() - c.width) < 0.5 && back->isVisible() && first->isVisible() == c.actions;
    }));
    const QRectF t = sceneRect(title);
    const QRectF b = sceneRect(back);
    EXPECT_GE(t.left(), b.right()) << what << " title " << rectText(t).toStdString();
    // Holds without actions too: at 420 the title must end by 404.5, the half pixel allowing for
    // rounding.
    EXPECT_LE(t.right(), c.width - 16.0 + 0.5) << what;
    if (c.actions) {
      for (QQuickItem* action : {first, second})
        EXPECT_LE(t.right(), sceneRect(action).left()) << what << " title " << rectText(t).toStdString() << " action "
                                                       << rectText(sceneRect(action)).toStdString();
    }
    EXPECT_EQ(title->property("truncated").toBool(), c.cut) << what;
    // An elided title fills the room between unequal sides, so only a whole one must be centred:
    // at 1440, between 719.5 and 720.5.
    if (!c.cut) {
      EXPECT_NEAR(t.center().x(), c.width / 2.0, 0.5) << what;
    }
  }

  // The loop ended on the short title without actions, so both are set again for the pictures.
  page->setProperty("title", kLong);
  page->setProperty("withActions", true);
  screenshots(QStringLiteral("long-title"));
}
