// The conversation composer kit on its own, set as a screen sets it: which control takes the
// trailing slot, when the send takes a press, what a busy or disabled bar shows, and which
// buttons the field offers.
#include "app/design/qml/theme_objects.h"
#include "app/shell/app_entry.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/window_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets its own engine, window and root. A test may call make() more than once: the new
// root replaces the old one, so the counters start again at 0 and find() sees the new bar alone.
class ComposerKit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The theme object is reached through a static instance and so outlives a single test;
    // resetting it keeps one test's theme from reaching the next.
    tarn::design::TarnThemeQml::instance().reset();
    tarn::shell::prepareEngine(engine);
    window = std::make_unique<QQuickWindow>();
    window->resize(480, 300);
    window->show();
    // Mouse events go through the window, so it must be on screen first. A fatal failure here
    // makes gtest skip the test body.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    // The root hangs in the window's content item but belongs to this fixture, so it goes while
    // the window still stands. The engine is a member and outlives both.
    root.reset();
    window.reset();
  }
  // A bar with `props`, counting sends and long presses, with a microphone and a recording row
  // of the screen's own to hand it.
  void make(const QByteArray& props) {
    // The text of `props` lands inside the ComposerBar braces, so it can refer to the ids `mic`
    // and `recorder`.
    QQmlComponent c(&engine);
    // The microphone and the recorder start inside an invisible Item, and isVisible() counts the
    // ancestors. They can therefore show only once the bar has moved them into its own visible
    // tree.
    c.setData(
        "import QtQuick\nimport Tarn\nItem {\n id: top; width: 480; height: 300\n"
        " property int sends: 0\n property int longPresses: 0\n"
        " Item { visible: false; Rectangle { id: mic; objectName: \"mic\"; width: 48; height: 48 }\n"
        "   Rectangle { id: recorder; objectName: \"recorder\" } }\n"
        " ComposerBar { id: bar; objectName: \"bar\"; width: 480; y: 100; sendKey: \"send\";\n"
        "   fieldKey: \"field\"; attachKey: \"attach\"; onSend: top.sends++;\n"
        "   onSendLongPress: top.longPresses++\n" +
            props + "\n }\n}",
        QUrl("test:/Kit.qml"));
    ASSERT_TRUE(tarn::test::waitFor("the QML to load", [&] { return !c.isLoading(); }));
    ASSERT_TRUE(c.isReady()) << c.errorString().toStdString();
    // The cast gives null both when creation fails and when the result is no QQuickItem; the next
    // check catches either.
    root.reset(qobject_cast<QQuickItem*>(c.create()));
    ASSERT_NE(root, nullptr);
    // This sets the visual parent only, which puts the bar in the scene; `root` still owns the
    // item.
    root->setParentItem(window->contentItem());
    ASSERT_TRUE(tarn::test::waitSettled(window.get()));
  }
  QQuickItem* find(const QString& name) const { return find(window->contentItem(), name); }
  // Depth first, the first match wins. It follows childItems(), the visual tree, so an item that
  // was moved to another parent is found where it now stands, and hidden items are found too.
  static QQuickItem* find(QQuickItem* in, const QString& name) {
    if (in->objectName() == name) return in;
    for (QQuickItem* c : in->childItems())
      if (QQuickItem* f = find(c, name)) return f;
    return nullptr;
  }
  // False for a missing item as well as for a hidden one, so an EXPECT_FALSE on it does not tell
  // the two apart.
  bool shows(const QString& name) const {
    QQuickItem* i = find(name);
    return i && i->isVisible();
  }
  QQuickItem* bar() const { return find(QStringLiteral("bar")); }
  void setText(const QString& text) {
    bar()->setProperty("text", text);
    EXPECT_TRUE(tarn::test::waitSettled(window.get()));
  }
  // Clicks the centre of the send whether or not it is active, so a test can show that a press was
  // refused. The ASSERT leaves this helper only, not the calling test.
  void tapSend() {
    QQuickItem* send = find(QStringLiteral("send"));
    ASSERT_NE(send, nullptr);
    const QPointF at = send->mapToScene(QPointF(send->width() / 2, send->height() / 2));
    // Delivered at once: the button has answered when this returns.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
  }
  // A property the root does not have also reads as 0, so the name must match one declared in
  // make().
  int count(const char* name) const { return root->property(name).toInt(); }

  // Declared first and so destroyed last: the items made by the engine must not outlive it.
  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;
  std::unique_ptr<QQuickItem> root;
};

}  // namespace

TEST_F(ComposerKit, BlanksLeaveTheMicrophoneAndCameraAndOnlyAnAttachmentLetsAnEmptyTextGo) {
  // An ASSERT inside make() returns from make() alone; this wrapper is what stops the test when
  // the bar could not be built.
  ASSERT_NO_FATAL_FAILURE(make("micButton: mic; hasCamera: true; hasAttach: true"));
  setText(QStringLiteral("   "));
  EXPECT_TRUE(shows(QStringLiteral("convo-slot-mic")));
  EXPECT_TRUE(shows(QStringLiteral("mic")));
  EXPECT_TRUE(shows(QStringLiteral("convo-camera")));
  setText(QStringLiteral("hi"));
  EXPECT_TRUE(shows(QStringLiteral("convo-slot-send")));
  EXPECT_FALSE(shows(QStringLiteral("mic")));
  EXPECT_FALSE(shows(QStringLiteral("convo-camera")));
  tapSend();
  EXPECT_EQ(count("sends"), 1);

  // Without a microphone the send shows for blanks too, and takes a press only with an
  // attachment ready.
  ASSERT_NO_FATAL_FAILURE(make(""));
  setText(QStringLiteral("   "));
  ASSERT_TRUE(shows(QStringLiteral("convo-slot-send")));
  EXPECT_FALSE(find(QStringLiteral("send"))->property("active").toBool());
  tapSend();
  // The counter belongs to the new root, so the send made on the first bar is not in it.
  EXPECT_EQ(count("sends"), 0);
  bar()->setProperty("hasAttachment", true);
  EXPECT_TRUE(find(QStringLiteral("send"))->property("active").toBool());
  tapSend();
  EXPECT_EQ(count("sends"), 1);
  // The screen may forbid it.
  bar()->setProperty("canSend", false);
  // The attachment is still set, so `canSend` alone holds this press back and the count stays at
  // 1.
  tapSend();
  EXPECT_EQ(count("sends"), 1);
}

TEST_F(ComposerKit, ABusySendIsHighlightedShowsItsSpinnerAndTakesNoPress) {
  ASSERT_NO_FATAL_FAILURE(make("busy: true; hasSendLongPress: true"));
  setText(QStringLiteral("hello"));
  QQuickItem* send = find(QStringLiteral("send"));
  ASSERT_NE(send, nullptr);
  EXPECT_TRUE(send->property("highlighted").toBool());
  EXPECT_FALSE(send->property("active").toBool());
  EXPECT_TRUE(shows(QStringLiteral("convo-send-busy")));
  tapSend();
  // The button's press area says when a press became a long one.
  QQuickItem* area = nullptr;
  // The press area has no name to look for, so it is recognised by its signal among the send's
  // direct children.
  for (QQuickItem* c : send->childItems())
    if (c->metaObject()->indexOfSignal("pressAndHold(QQuickMouseEvent*)") >= 0) area = c;
  ASSERT_NE(area, nullptr);
  QSignalSpy held(area, SIGNAL(pressAndHold(QQuickMouseEvent*)));
  const QPointF at = send->mapToScene(QPointF(24, 24));
  QTest::mousePress(window.get(), Qt::LeftButton, {}, at.toPoint());
  // Waiting for the signal proves that the press really was a long one; without it, the zero long
  // presses below could simply mean a release that came too soon.
  ASSERT_TRUE(tarn::test::waitFor("the press to be held", [&] { return held.size() == 1; }));
  QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at.toPoint());
  EXPECT_EQ(count("sends"), 0);
  EXPECT_EQ(count("longPresses"), 0);
  // Done: the same press sends, a long one asks for the long press.
  bar()->setProperty("busy", false);
  QTest::mousePress(window.get(), Qt::LeftButton, {}, at.toPoint());
  EXPECT_TRUE(tarn::test::waitFor("the long press", [&] { return count("longPresses") == 1; }));
  QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at.toPoint());
  EXPECT_EQ(held.size(), 2);
  EXPECT_EQ(count("longPresses"), 1);
  // No send was counted before this tap, so a total of 1 also shows that releasing the long press
  // did not send.
  tapSend();
  EXPECT_EQ(count("sends"), 1);
}

TEST_F(ComposerKit, ARecordingRowTakesTheFieldsPlaceAndLeavesTheSlotEmpty) {
  ASSERT_NO_FATAL_FAILURE(make("recorderView: recorder"));
  EXPECT_TRUE(shows(QStringLiteral("convo-slot-none")));
  EXPECT_FALSE(shows(QStringLiteral("send")));
  EXPECT_FALSE(shows(QStringLiteral("field")));
  ASSERT_TRUE(shows(QStringLiteral("recorder")));
  // The recorder is declared without a height and would be 0 high, so the 48 comes from the bar.
  EXPECT_DOUBLE_EQ(find(QStringLiteral("recorder"))->height(), 48);
  // With the microphone given and nothing written, the microphone stays.
  bar()->setProperty("micButton", QVariant::fromValue(static_cast<QObject*>(find(QStringLiteral("mic")))));
  EXPECT_TRUE(tarn::test::waitUntil([&] { return shows(QStringLiteral("convo-slot-mic")); }));
}

TEST_F(ComposerKit, TheFieldOffersTheButtonsItIsGivenAndADisabledBarDisablesThem) {
  ASSERT_NO_FATAL_FAILURE(make("hasEmoji: true; hasStickers: true; hasAttach: true"));
  EXPECT_TRUE(shows(QStringLiteral("convo-emoji")));
  EXPECT_TRUE(shows(QStringLiteral("convo-stickers")));
  EXPECT_TRUE(shows(QStringLiteral("attach")));
  EXPECT_FALSE(shows(QStringLiteral("convo-camera")));
  bar()->setProperty("stickersOpen", true);
  bar()->setProperty("attachBusy", true);
  EXPECT_TRUE(tarn::test::waitUntil([&] { return shows(QStringLiteral("convo-keyboard")); }));
  EXPECT_TRUE(tarn::test::waitUntil([&] { return !shows(QStringLiteral("convo-stickers")); }));
  EXPECT_FALSE(shows(QStringLiteral("attach")));
  EXPECT_TRUE(shows(QStringLiteral("convo-attach-busy")));
  bar()->setProperty("enabled", false);
  setText(QStringLiteral("hello"));
  EXPECT_FALSE(find(QStringLiteral("convo-emoji"))->isEnabled());
  EXPECT_FALSE(find(QStringLiteral("field"))->isEnabled());
  // The text "hello" would let an enabled bar send, so it is the disabled state that keeps the
  // button inactive.
  EXPECT_FALSE(find(QStringLiteral("send"))->property("active").toBool());
  tapSend();
  EXPECT_EQ(count("sends"), 0);

  // None given: the field alone.
  ASSERT_NO_FATAL_FAILURE(make(""));
  EXPECT_FALSE(shows(QStringLiteral("convo-emoji")));
  EXPECT_FALSE(shows(QStringLiteral("attach")));
  EXPECT_FALSE(shows(QStringLiteral("convo-stickers")));
  EXPECT_TRUE(shows(QStringLiteral("field")));
  // A counter line under the field when the screen gives one.
  EXPECT_FALSE(shows(QStringLiteral("convo-counter")));
  bar()->setProperty("counter", QStringLiteral("2 of 3"));
  EXPECT_TRUE(tarn::test::waitUntil([&] { return shows(QStringLiteral("convo-counter")); }));
}
