// The more button in a real window: it opens the action sheet with its actions (the destructive
// ones last) and runs the chosen one after the sheet has closed; by pointer and by keyboard;
// nothing runs when the sheet is dismissed or the button went while it was open.
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>

#include "tests/auth/ui/sign_in_window_test.h"

#include <memory>

namespace {

constexpr const char* kButton = R"(
import QtQuick
import Tarn
TarnMoreButton {
    id: more
    objectName: "more-button"
    property string ran: ""
    property int runs: 0
    tooltip: "More"
    title: "Ann Example"
    x: 24; y: 96; z: 10
    actions: [
        { label: "Remove Ann", key: "more-remove", destructive: true, run: function () { more.ran = "remove"; more.runs++ } },
        { label: "Call Ann", key: "more-call", run: function () { more.ran = "call"; more.runs++ } },
        { label: "Message Ann", key: "more-chat", run: function () { more.ran = "chat"; more.runs++ } }
    ]
}
)";

class MoreButtonEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  MoreButtonEndToEnd() { shotPrefix = QStringLiteral("more-button"); }
  QQuickItem* addButton(const char* source = kButton) {
    QQmlComponent component(engine.get());
    component.setData(QByteArray(source), QUrl(QStringLiteral("qrc:/tests/MoreButton.qml")));
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    auto* button = qobject_cast<QQuickItem*>(component.create(engine->rootContext()));
    if (!button) return nullptr;
    button->setParentItem(window->contentItem());
    button->setParent(window);
    return button;
  }
  bool placed() {
    return tarn::test::waitUntil([&] {
      QQuickItem* panel = tarn::test::visibleItem(window->contentItem(), QStringLiteral("tarn-action-sheet-panel"));
      QQuickItem* rows = tarn::test::visibleItem(window->contentItem(), QStringLiteral("tarn-action-sheet"));
      return panel && rows && rows->height() > 0 && qAbs(panel->y() + panel->height() - window->height()) < 0.5;
    });
  }
  bool laidOut(const QString& name) {
    return tarn::test::waitUntil([&] {
      QQuickItem* i = item(name);
      return i && i->isVisible() && i->width() > 0;
    });
  }
};

}  // namespace

TEST_F(MoreButtonEndToEnd, ItOpensTheSheetAndRunsTheChosenActionByPointer) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  QQuickItem* button = addButton();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(laidOut("more-button"));
  EXPECT_TRUE(button->isEnabled());
  click("more-button");
  ASSERT_TRUE(placed());
  EXPECT_EQ(textOf("tarn-action-sheet-title"), "Ann Example");
  // The destructive action goes last, the others keep their order.
  ASSERT_TRUE(laidOut("more-remove"));
  EXPECT_LT(item("more-call")->mapToScene({0, 0}).y(), item("more-chat")->mapToScene({0, 0}).y());
  EXPECT_LT(item("more-chat")->mapToScene({0, 0}).y(), item("more-remove")->mapToScene({0, 0}).y());
  EXPECT_TRUE(item("more-remove")->property("destructive").toBool());
  screenshots("open");
  click("more-chat");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return button->property("ran").toString() == "chat"; }));
  EXPECT_TRUE(gone("tarn-action-sheet"));

  // A tap beside the sheet runs nothing.
  click("more-button");
  ASSERT_TRUE(placed());
  ASSERT_TRUE(steady(QStringLiteral("tarn-action-sheet-panel")));
  clickAt(QPointF(window->width() / 2.0, 10));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return gone("tarn-action-sheet"); }));
  EXPECT_EQ(button->property("runs").toInt(), 1);

  // The button went while its sheet was open: the choice runs nothing.
  click("more-button");
  ASSERT_TRUE(placed());
  button->setVisible(false);
  click("more-call");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return gone("tarn-action-sheet"); }));
  EXPECT_EQ(button->property("runs").toInt(), 1);
  EXPECT_EQ(button->property("ran").toString(), "chat");
}

TEST_F(MoreButtonEndToEnd, TheKeyboardOpensTheSheetAndChoosesAnAction) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  QQuickItem* button = addButton();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(laidOut("more-button"));
  button->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("more-button"));
  key(Qt::Key_Space);
  ASSERT_TRUE(placed());
  EXPECT_TRUE(focused("more-call"));
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_TRUE(focused("more-remove"));
  key(Qt::Key_Return);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return button->property("ran").toString() == "remove"; }));

  button->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Return);
  ASSERT_TRUE(placed());
  key(Qt::Key_Escape);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return gone("tarn-action-sheet"); }));
  EXPECT_EQ(button->property("runs").toInt(), 1);
}

TEST_F(MoreButtonEndToEnd, WithoutActionsItIsDisabled) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  QQuickItem* button = addButton("import QtQuick\nimport Tarn\nTarnMoreButton { objectName: \"more-button\" }\n");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(button->activeFocusOnTab());
}
