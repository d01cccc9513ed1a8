// The calls list's row titles and the menu of a long press, in the whole app's window against
// the stand-in: a number stays on one line scaled to fit, a name wraps to at most six lines and
// is cut, and a long press opens the row's menu where the pointer went down. Screenshots
// (the test's output folder): tarn-history-row-<step>-<light|dark>-<width>.png.
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/phonebook.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtGui/QAccessible>

#include <functional>

namespace {

using tarn::test::waitUntil;

class HistoryRowWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("history-row"); }
  QQuickItem* title(const QString& recordId) { return item(QStringLiteral("call-title-") + recordId); }
};

TEST_F(HistoryRowWindow, ANumberFitsOneLineANameWrapsToSixLinesAndALongPressOpensTheMenuWherePressed) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  click(QStringLiteral("shell-tab-calls"));
  ASSERT_TRUE(shown(QStringLiteral("call-cdr-1003")));
  window->resize(420, 900);
  ASSERT_TRUE(shown(QStringLiteral("call-title-cdr-1003")));

  // A number: one line, scaled down to the width it has.
  QQuickItem* number = title(QStringLiteral("cdr-1003"));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->property("text").toString(), QStringLiteral("+1 555 555 0100"));
  EXPECT_EQ(number->property("fontSizeMode").toInt(), 1);  // Text.HorizontalFit
  EXPECT_EQ(number->property("lineCount").toInt(), 1);
  EXPECT_LE(number->property("contentWidth").toReal(), number->width() + 0.5);

  // The same call named after a contact with a long name: six lines at most, then cut.
  auto* root = tarn::platform::ViewModel::defaultContainer();
  tarn::contacts::ContactFormValues long_;
  long_.phone = QStringLiteral("+1 (555) 555-0100");
  long_.firstName = QStringLiteral("Alexandra Josephine Montgomery-Fitzgerald");
  long_.lastName = QStringLiteral(
      "of the Northern Supplies and Logistics Cooperative Society Limited, Western Depot and Harbour Office, Customer "
      "Accounts and Returns Department");
  tarn::test::runTask(tarn::contacts::createContact(root->read(tarn::core::apiClientProvider), long_,
                                                    tarn::contacts::ContactBook::personal));
  root->readNotifier(tarn::contacts::personalContactsProvider).bump();
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* t = title(QStringLiteral("cdr-1003"));
    return t && t->property("text").toString().startsWith("Alex");
  }));
  ASSERT_TRUE(settle());  // the new text's lines are counted in the next polish
  QQuickItem* name = title(QStringLiteral("cdr-1003"));
  EXPECT_EQ(name->property("fontSizeMode").toInt(), 0);  // Text.FixedSize
  EXPECT_EQ(name->property("lineCount").toInt(), 6);
  EXPECT_TRUE(name->property("truncated").toBool());
  // The row grows to hold the six lines.
  QQuickItem* nameRow = item(QStringLiteral("call-cdr-1003"));
  ASSERT_TRUE(waitUntil([&] { return name->mapToItem(nameRow, QPointF(0, name->height())).y() <= nameRow->height(); }))
      << name->mapToItem(nameRow, QPointF(0, name->height())).y() << " " << nameRow->height();
  screenshots(QStringLiteral("titles"));

  // A long press: the menu opens with its corner where the pointer went down.
  window->resize(1440, 900);
  ASSERT_TRUE(shown(QStringLiteral("call-cdr-1004")));
  QQuickItem* row = item(QStringLiteral("call-cdr-1004"));
  const QPoint at = row->mapToScene(QPointF(90, row->height() - 24)).toPoint();
  ASSERT_NO_FATAL_FAILURE(pressAndHold(at, QStringLiteral("call-row-menu")));
  const QPointF corner = item(QStringLiteral("call-row-menu"))->mapToScene(QPointF(0, 0));
  EXPECT_NEAR(corner.x(), at.x(), 2);
  EXPECT_NEAR(corner.y(), at.y(), 2);
  // The row's own entries.
  EXPECT_TRUE(shown(QStringLiteral("call-menu-call")));
  screenshot(QStringLiteral("long-press-menu-light-1440"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("call-row-menu")));
}

// A caller without a name has the plain avatar, hidden from a screen reader (the row names the
// caller); the meta line wraps to six lines at most and the row grows to hold them.
TEST_F(HistoryRowWindow, ANamelessCallerHasThePlainAvatarAndTheMetaLineWrapsToSixLines) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(420, 900);
  click(QStringLiteral("shell-tab-calls"));
  ASSERT_TRUE(shown(QStringLiteral("call-nameless-cdr-1003")));
  QQuickItem* plain = item(QStringLiteral("call-nameless-cdr-1003"));
  EXPECT_EQ(plain->width(), 44);
  std::function<bool(QAccessibleInterface*, QObject*)> reaches = [&](QAccessibleInterface* in, QObject* target) {
    if (!in) return false;
    if (in->object() == target) return true;
    for (int i = 0; i < in->childCount(); ++i)
      if (reaches(in->child(i), target)) return true;
    return false;
  };
  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(window);
  EXPECT_FALSE(reaches(tree, plain));
  // The row's own controls beside it are read out.
  EXPECT_TRUE(reaches(tree, item(QStringLiteral("call-info-cdr-1003"))));
  // A named caller has no plain avatar.
  ASSERT_TRUE(shown(QStringLiteral("call-cdr-1004")));
  EXPECT_FALSE(showsNow(QStringLiteral("call-nameless-cdr-1004")));

  QQuickItem* row = item(QStringLiteral("call-cdr-1003"));
  QStringList parts;
  for (int i = 0; i < 40; ++i) parts << QStringLiteral("Forwarded from the sales queue");
  row->setProperty("directionLabel", parts.join(QStringLiteral(" · ")));
  ASSERT_TRUE(settle());
  QQuickItem* meta = item(QStringLiteral("call-meta-cdr-1003"));
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->property("lineCount").toInt(), 6);
  EXPECT_TRUE(meta->property("truncated").toBool());
  EXPECT_LE(meta->mapToItem(row, QPointF(0, meta->height())).y(), row->height());
  screenshots(QStringLiteral("meta-six-lines"));
}

}  // namespace
