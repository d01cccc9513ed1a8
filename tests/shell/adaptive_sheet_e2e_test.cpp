// The action sheet in a real window: the title, the message and a row per entry over the app;
// a row gives its entry's value back, Esc, a tap beside the sheet or a newer sheet give none;
// by pointer and by keyboard, and from QML through Shell.sheets.
#include <QtQml/QJSEngine>
#include <QtQml/QJSValue>

#include "app/platform/async/detach.h"
#include "app/registry/adaptive_sheet.h"
#include "app/shell/app_shell.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <memory>

namespace {

using tarn::shell::AdaptiveSheetItem;
using tarn::shell::AdaptiveSheetRequest;
using Outcome = std::shared_ptr<std::optional<std::optional<QVariant>>>;  // unset while open

// Each test drives the signed-in window and shell that the base class provides. The helpers open a
// sheet, wait until it stands in place and wait for its answer. Test and waiting coroutine share
// one Outcome: its outer optional fills when show() ends, and its inner one is then either a row's
// value or empty for a dismissal.
class AdaptiveSheetEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  AdaptiveSheetEndToEnd() { shotPrefix = QStringLiteral("adaptive-sheet"); }
  static AdaptiveSheetRequest request(QString title = QStringLiteral("Ann Example"),
                                      QString message = QStringLiteral("Choose what to do.")) {
    AdaptiveSheetRequest r;
    r.title = std::move(title);
    r.message = std::move(message);
    r.cancelLabel = QStringLiteral("Cancel");
    // Two values are strings and one is the int 7, so the tests also see that a value comes back
    // with its own type. The last string of each item is the name by which the tests find, click
    // and focus its row.
    r.items = {
        AdaptiveSheetItem{QStringLiteral("call"), QStringLiteral("Call Ann"), 0, false, QStringLiteral("sheet-call")},
        AdaptiveSheetItem{QStringLiteral("chat"), QStringLiteral("Message Ann"), 0, false,
                          QStringLiteral("sheet-chat")},
        AdaptiveSheetItem{7, QStringLiteral("Remove Ann"), 0xE18E, true, QStringLiteral("sheet-remove")}};
    return r;
  }
  // Returns as soon as the sheet has been asked for, not when it ends. The coroutine holds its own
  // copy of the shared pointer, so writing the result stays valid even if the test has dropped its
  // copy.
  Outcome open(AdaptiveSheetRequest r) {
    Outcome out = std::make_shared<std::optional<std::optional<QVariant>>>();
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine's
    // parameters are kept in its frame. Captures would live in the lambda object, which is gone
    // once open() returns, while the sheet is still waiting for an answer.
    auto run = [](tarn::shell::AdaptiveSheets* sheets, AdaptiveSheetRequest r, Outcome out) -> QCoro::Task<void> {
      QCoro::Task<std::optional<QVariant>> shown = sheets->show(std::move(r));
      *out = co_await std::move(shown);
    };
    tarn::platform::detach(run(&shell->sheets(), std::move(r), out));
    return out;
  }
  // Open and slid in, its rows laid out.
  bool placed() {
    // The sheet counts as placed when its panel ends within half a pixel of the window's bottom:
    // in a window 800 high, a panel 300 high has to reach y = 500. Clicking earlier could aim at a
    // row that is still moving.
    return tarn::test::waitUntil([&] {
      QQuickItem* panel = tarn::test::visibleItem(window->contentItem(), QStringLiteral("tarn-action-sheet-panel"));
      QQuickItem* rows = tarn::test::visibleItem(window->contentItem(), QStringLiteral("tarn-action-sheet"));
      return panel && rows && rows->height() > 0 && qAbs(panel->y() + panel->height() - window->height()) < 0.5;
    });
  }
  // Only the outer optional is waited for, so a dismissal settles too. Callers look at the inner
  // one afterwards to tell a choice from a dismissal.
  bool settled(const Outcome& o) {
    return tarn::test::waitUntil([&] { return o->has_value(); });
  }
};

}  // namespace

TEST_F(AdaptiveSheetEndToEnd, ARowGivesItsValueBackByPointer) {
  // A fatal assertion in a helper only returns from that helper; the macro makes the test itself
  // stop as well.
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  const Outcome chosen = open(request());
  ASSERT_TRUE(placed());
  EXPECT_EQ(textOf("tarn-action-sheet-title"), "Ann Example");
  EXPECT_EQ(textOf("tarn-action-sheet-message"), "Choose what to do.");
  EXPECT_EQ(item("sheet-call")->property("title").toString(), "Call Ann");
  EXPECT_TRUE(item("sheet-remove")->property("destructive").toBool());
  // The rows in the caller's order, from the top.
  EXPECT_LT(item("sheet-call")->mapToScene({0, 0}).y(), item("sheet-remove")->mapToScene({0, 0}).y());
  // The shared sheet frame: a centred grab handle on a glass surface inset 8, the rows padded
  // 16 at the sides and 24 below inside it.
  QQuickItem* handle = item("tarn-sheet-handle");
  QQuickItem* glass = item("tarn-sheet-glass");
  QQuickItem* panel = item("tarn-action-sheet-panel");
  ASSERT_TRUE(handle && glass && panel);
  EXPECT_EQ(handle->size(), QSizeF(36, 5));
  // The handle is 36 wide, so its local x of 18 is its middle. Both middles are mapped to the
  // scene because the two items have different local coordinates.
  EXPECT_NEAR(handle->mapToScene({18, 0}).x(), panel->mapToScene({panel->width() / 2, 0}).x(), 0.5);
  EXPECT_EQ(glass->property("radius").toReal(), 28);
  const QRectF glassRect = glass->mapRectToScene(QRectF(0, 0, glass->width(), glass->height()));
  const QRectF panelRect = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
  EXPECT_NEAR(glassRect.left() - panelRect.left(), 8, 0.5);
  EXPECT_NEAR(panelRect.bottom() - glassRect.bottom(), 8, 0.5);
  QQuickItem* last = item("sheet-remove");
  const QRectF lastRect = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
  EXPECT_NEAR(lastRect.left() - glassRect.left(), 16, 0.5);
  // Only a lower bound, unlike the side padding: a larger gap below the last row passes, a gap
  // under 23.5 fails.
  EXPECT_GE(glassRect.bottom() - lastRect.bottom(), 24 - 0.5);
  screenshots("open");

  click("sheet-chat");
  ASSERT_TRUE(settled(chosen));
  // The first star goes through the shared pointer and the second through the outer optional,
  // which settled() has shown to be filled. An empty inner optional simply compares unequal to the
  // value.
  EXPECT_EQ(**chosen, QVariant(QStringLiteral("chat")));
  EXPECT_TRUE(gone("tarn-action-sheet"));

  // A tap beside the sheet dismisses it; so does a newer sheet the one open.
  const Outcome beside = open(request(QString(), QString()));
  ASSERT_TRUE(placed());
  // An empty title leaves no visible title item at all, rather than a blank line.
  EXPECT_EQ(tarn::test::visibleItem(window->contentItem(), QStringLiteral("tarn-action-sheet-title")), nullptr);
  ASSERT_TRUE(steady(QStringLiteral("tarn-action-sheet-panel")));
  // The sheet stands at the bottom, so a point 10 below the window's top edge lies beside it.
  clickAt(QPointF(window->width() / 2.0, 10));
  ASSERT_TRUE(settled(beside));
  EXPECT_FALSE(beside->value());
  const Outcome first = open(request());
  // Opened without waiting for the first sheet to slide in: replacing has to end the first
  // caller's wait even then, and with no value.
  const Outcome second = open(request(QStringLiteral("Bob")));
  ASSERT_TRUE(settled(first));
  EXPECT_FALSE(first->value());
  ASSERT_TRUE(placed());
  EXPECT_EQ(textOf("tarn-action-sheet-title"), "Bob");
  click("sheet-remove");
  ASSERT_TRUE(settled(second));
  EXPECT_EQ(**second, QVariant(7));
}

TEST_F(AdaptiveSheetEndToEnd, TheKeyboardChoosesARowAndEscDismisses) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  const Outcome chosen = open(request());
  ASSERT_TRUE(placed());
  EXPECT_TRUE(focused("sheet-call"));  // the sheet takes the keyboard
  key(Qt::Key_Down);
  EXPECT_TRUE(focused("sheet-chat"));
  key(Qt::Key_Down);
  EXPECT_TRUE(focused("sheet-remove"));
  // Focus starts on the first row, so two presses of Down reach the third, whose value is 7.
  key(Qt::Key_Return);
  ASSERT_TRUE(settled(chosen));
  EXPECT_EQ(**chosen, QVariant(7));

  const Outcome escaped = open(request());
  ASSERT_TRUE(placed());
  key(Qt::Key_Escape);
  ASSERT_TRUE(settled(escaped));
  EXPECT_FALSE(escaped->value());
  EXPECT_TRUE(gone("tarn-action-sheet"));
  EXPECT_TRUE(at("/home"));  // Esc closed the sheet only
}

TEST_F(AdaptiveSheetEndToEnd, QmlCallersGetTheValueOrUndefined) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  QJSValue box = engine->newObject();
  // The outer function binds the box and returns the callback proper. Undefined is stored as
  // 'none', so a dismissal can be told from a callback that has not run, when the property would
  // read as "undefined".
  QJSValue done = engine
                      ->evaluate(QStringLiteral(
                          "(function (box) { return function (v) { box.value = v === undefined ? 'none' : v } })"))
                      .call({box});
  ASSERT_TRUE(done.isCallable());
  const QVariantMap sheet{{"title", "Pick"},
                          {"items", QVariantList{QVariantMap{{"value", "a"}, {"label", "First"}, {"key", "sheet-a"}},
                                                 QVariantMap{{"value", 2}, {"label", "Second"}, {"key", "sheet-b"}}}}};
  const auto result = [&] { return box.property(QStringLiteral("value")).toString(); };
  shell->sheets().showAdaptiveSheet(sheet, done);
  ASSERT_TRUE(placed());
  click("sheet-b");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return result() == "2"; }));
  // The box still holds 2 from the first round, so only this sheet's own callback can turn it into
  // 'none'.
  shell->sheets().showAdaptiveSheet(sheet, done);
  ASSERT_TRUE(placed());
  key(Qt::Key_Escape);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return result() == "none"; }));
}

// A toast shown while the sheet is open floats above the sheet's rows, and the row it would
// cover still takes its tap.
TEST_F(AdaptiveSheetEndToEnd, AToastOverTheOpenSheetFloatsAboveItsRows) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  const Outcome chosen = open(request());
  ASSERT_TRUE(placed());
  QQuickItem* layer = item(QStringLiteral("tarn-overlay-layer"));
  ASSERT_TRUE(layer && layer->parentItem());
  QVariant shown;
  const QVariantMap options{{QStringLiteral("duration"), 60000}};
  ASSERT_TRUE(QMetaObject::invokeMethod(layer->parentItem(), "showToast", Q_RETURN_ARG(QVariant, shown),
                                        Q_ARG(QVariant, QStringLiteral("Contact saved")), Q_ARG(QVariant, options)));
  ASSERT_TRUE(toastSays(QStringLiteral("Contact saved")));
  QQuickItem* panel = item(QStringLiteral("tarn-action-sheet-panel"));
  ASSERT_TRUE(panel);
  // Gives -1 while no toast is visible; the check for a positive bottom below then keeps waiting
  // instead of taking a missing toast for one above the sheet.
  const auto toastBottom = [&] {
    QQuickItem* toast = tarn::test::visibleItem(window->contentItem(), QStringLiteral("tarn-toast"));
    return toast ? toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height())).bottom() : -1.0;
  };
  // Both edges are read anew on each try. A toast ending at 480 over a panel starting at 500
  // passes; one ending at 510 overlaps and does not.
  EXPECT_TRUE(tarn::test::waitUntil([&] {
    return toastBottom() > 0 && toastBottom() <= panel->mapToScene({0, 0}).y();
  })) << "the toast ends at "
      << toastBottom() << ", the sheet starts at " << panel->mapToScene({0, 0}).y();
  screenshots(QStringLiteral("toast-over-sheet"));
  click(QStringLiteral("sheet-remove"));
  ASSERT_TRUE(settled(chosen));
  EXPECT_EQ(**chosen, QVariant(7));
}
