// The shared controls by keyboard and through the accessibility interface: each takes the
// focus with Tab, shows the focus ring, activates with Space, Return and Enter, has a role and
// a name; groups move with the arrow keys; swipe actions are buttons of their own.
#include "app/design/qml/theme_objects.h"
#include "app/shell/app_entry.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/window_support.h"

#include <QtGui/QAccessible>
#include <QtGui/QColor>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tarn::design;

namespace {

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    TarnThemeQml::instance().reset();
    TarnThemeQml::instance().setGlassOverride({});
    tarn::shell::prepareEngine(engine);
    window = std::make_unique<QQuickWindow>();
    window->resize(480, 400);
    window->show();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    root.reset();
    window.reset();
    TarnThemeQml::instance().setGlassOverride({});
    TarnThemeQml::instance().reset();
  }

  // Builds `qml` inside a root that counts `hits` and keeps the last `value`, with the
  // focus on the window's content (no control focused yet).
  QQuickItem* make(const QByteArray& qml) {
    root.reset();
    QQmlComponent c(&engine);
    c.setData(
        "import QtQuick\nimport Tarn\nItem {\n id: top; width: 480; height: 400\n property int hits: 0\n"
        " property var value\n property color ring: TarnTokens.focusRing\n" +
            qml + "\n}",
        QUrl("test:/T.qml"));
    EXPECT_TRUE(tarn::test::waitFor("the QML to load", [&] { return !c.isLoading(); }));
    EXPECT_TRUE(c.isReady()) << c.errorString().toStdString();
    root.reset(qobject_cast<QQuickItem*>(c.create()));
    EXPECT_NE(root, nullptr) << c.errorString().toStdString();
    if (!root) return nullptr;
    root->setParentItem(window->contentItem());
    EXPECT_TRUE(tarn::test::waitSettled(window.get()));
    window->contentItem()->forceActiveFocus();
    return root.get();
  }
  // Searches the visual tree: items made by repeaters and loaders are not QObject children.
  // From the window's content: popups are shown over the whole window, outside the tested item.
  QQuickItem* find(const QString& name) const { return find(window->contentItem(), name); }
  static QQuickItem* find(QQuickItem* in, const QString& name) {
    if (in->objectName() == name) return in;
    for (QQuickItem* c : in->childItems())
      if (QQuickItem* f = find(c, name)) return f;
    return nullptr;
  }
  QString focused() const { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); }
  int hits() const { return root->property("hits").toInt(); }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(window.get(), k, m);
    tarn::test::drainEvents();
  }
  // A visible ring in the focus colour anywhere under `item`.
  bool ringShown(QQuickItem* item) const {
    const QColor ring = root->property("ring").value<QColor>();
    for (QQuickItem* i : item->childItems()) {
      if (!i->isVisible()) continue;
      if (const auto* border = i->property("border").value<QObject*>())
        if (border->property("width").toReal() == 2 && border->property("color").value<QColor>() == ring) return true;
      if (ringShown(i)) return true;
    }
    return false;
  }

  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;
  std::unique_ptr<QQuickItem> root;
};

struct ControlCase {
  const char* qml;
  QAccessible::Role role;
  const char* name;
  bool activates;  // Space, Return and Enter each count one hit, and so does the press action
  bool checkable = false;
  bool checked = false;
};

}  // namespace

TEST_F(Keyboard, EveryControlTakesTabShowsFocusHasARoleAndANameAndActivates) {
  const ControlCase cases[] = {
      {R"(TarnButton { objectName: "c"; label: "Save"; onClicked: top.hits++ })", QAccessible::Button, "Save", true},
      {R"(TarnIconButton { objectName: "c"; tooltip: "More"; onClicked: top.hits++ })", QAccessible::Button, "More",
       true},
      {R"(TarnChip { objectName: "c"; label: "Work"; selected: true; onTapped: top.hits++ })", QAccessible::Button,
       "Work", true, true, true},
      {R"(TarnFilterChip { objectName: "c"; label: "Missed"; onChanged: top.hits++ })", QAccessible::Button, "Missed",
       true, true, false},
      {R"(TarnTabBarItem { objectName: "c"; label: "Calls"; selected: true; width: 90; height: 64; onTapped: top.hits++ })",
       QAccessible::PageTab, "Calls", true, true, true},
      {R"(TarnTabBarItem { objectName: "c"; label: "Messages"; badgeCount: 3; width: 90; height: 64; onTapped: top.hits++ })",
       QAccessible::PageTab, "Messages, 3", true, true, false},
      {R"(TarnListTile { objectName: "c"; title: "Ann Lee"; subtitle: "Mobile"; tappable: true; onTapped: top.hits++ })",
       QAccessible::Button, "Ann Lee", true},
      {R"(TarnSwitchRow { objectName: "c"; title: "Ring on all devices"; value: true; onChanged: top.hits++ })",
       QAccessible::CheckBox, "Ring on all devices", true, true, true},
      {R"(SelectableTile { objectName: "c"; title: "Ann Lee"; onChanged: top.hits++ })", QAccessible::CheckBox,
       "Ann Lee", true, true, false},
      {R"(CallActionButton { objectName: "c"; label: "Mute"; active: true; onClicked: top.hits++ })",
       QAccessible::Button, "Mute", true, true, true},
      {R"(TarnDialKey { objectName: "c"; label: "5"; letters: "JKL"; onTapped: top.hits++ })", QAccessible::Button, "5",
       true},
      {R"(TarnExpandableCard { headerKey: "c"; title: "Details"; onExpandedChanged: top.hits++ })", QAccessible::Button,
       "Details", true, true, false},
      {R"(TarnStatusStrip { objectName: "c"; message: "No connection"; tappable: true; onTapped: top.hits++ })",
       QAccessible::Button, "No connection", true},
      {R"(AudioScrubber { duration: 60000; onTogglePlay: top.hits++ })", QAccessible::Button, "Play", true},
      {R"(NoticeBannerView { width: 480; title: "Ann"; body: "Hello"; onTapped: top.hits++ })", QAccessible::Button,
       "Ann. Hello", true},
      {R"(TarnFloatingTabBar { width: 400; height: 80; collapsed: true; selectedItem: ({ label: "Calls", icon: 0 });
           onExpand: top.hits++ })",
       QAccessible::Button, "Calls", true, false, true},
      {R"(TarnTextField { inputKey: "c"; label: "Server" })", QAccessible::EditableText, "Server", false},
      {R"(TarnSearchInput { fieldKey: "c"; hint: "Search people" })", QAccessible::EditableText, "Search people",
       false},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.qml);
    ASSERT_TRUE(make(c.qml));
    // No ring before the keyboard moves (once the collapsed bar has faded).
    EXPECT_TRUE(tarn::test::waitUntil([&] { return !ringShown(root.get()); }));
    key(Qt::Key_Tab);
    QQuickItem* target = window->activeFocusItem();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target, window->contentItem());
    if (QQuickItem* named = find("c")) {
      EXPECT_EQ(target, named);
    }
    EXPECT_TRUE(ringShown(root.get()));

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(target);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), c.role);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
    EXPECT_TRUE(a->state().focusable);
    EXPECT_TRUE(a->state().focused);
    EXPECT_EQ(bool(a->state().checkable), c.checkable);
    EXPECT_EQ(bool(a->state().checked), c.checked);
    if (!c.activates) continue;
    int expected = 0;
    for (const Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
      key(k);
      EXPECT_EQ(hits(), ++expected) << k;
    }
    QAccessibleActionInterface* actions = a->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(hits(), ++expected);
  }
}

// A dialog names itself by its title, and its actions are reached with Tab in their row.
TEST_F(Keyboard, DialogIsNamedAndItsActionsTakeTab) {
  ASSERT_TRUE(make(R"(TarnDialog { width: 480; title: "Delete recording?"
      actions: [TarnButton { objectName: "cancel"; label: "Cancel"; variant: "ghost" },
                TarnButton { objectName: "delete"; label: "Delete"; onClicked: top.hits++ }] })"));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(root->childItems().value(0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Dialog);
  EXPECT_EQ(a->text(QAccessible::Name), "Delete recording?");
  key(Qt::Key_Tab);
  EXPECT_EQ(focused(), "cancel");
  key(Qt::Key_Tab);
  EXPECT_EQ(focused(), "delete");
  key(Qt::Key_Return);
  EXPECT_EQ(hits(), 1);
}

// A disabled control is not a Tab stop: the focus goes past it.
TEST_F(Keyboard, DisabledControlsAreSkipped) {
  ASSERT_TRUE(make(R"(Row {
      TarnButton { objectName: "off"; label: "Off"; enabled: false }
      TarnIconButton { objectName: "off2"; tooltip: "Off"; enabled: false }
      TarnButton { objectName: "on"; label: "On" } })"));
  key(Qt::Key_Tab);
  EXPECT_EQ(focused(), "on");
}

// Tabs: every tab is a Tab stop; the arrows move the focus along the bar (round at the ends)
// without opening anything; Space opens the focused tab. The floating bar of the liquid style
// does the same, and the rail up and down.
TEST_F(Keyboard, TabBarAndRailMoveWithTheArrows) {
  const char* const tabBar =
      R"(TarnTabBar { width: 480; selectedIndex: 0; onSelect: (i) => { top.value = i; selectedIndex = i }
           items: [{ key: "t0", label: "Calls", icon: 0 }, { key: "t1", label: "Messages", icon: 0 },
                   { key: "t2", label: "People", icon: 0 }] })";
  const struct {
    const char* qml;
    Qt::Key next, previous;
    bool liquid = false;
  } bars[] = {
      {tabBar, Qt::Key_Right, Qt::Key_Left},
      {tabBar, Qt::Key_Right, Qt::Key_Left, true},
      {R"(TarnNavScaffold { anchors.fill: parent; widthClass: "medium"; selectedIndex: 0
           onSelect: (i) => { top.value = i; selectedIndex = i }
           items: [{ key: "t0", label: "Calls", icon: 0 }, { key: "t1", label: "Messages", icon: 0 },
                   { key: "t2", label: "People", icon: 0 }] })",
       Qt::Key_Down, Qt::Key_Up},
  };
  for (const auto& bar : bars) {
    SCOPED_TRACE(bar.qml);
    SCOPED_TRACE(bar.liquid);
    TarnThemeQml::instance().setGlassOverride(bar.liquid ? QStringLiteral("liquid") : QString());
    ASSERT_TRUE(make(bar.qml));
    EXPECT_EQ(find("tarn-tab-bar-glass") != nullptr && find("tarn-tab-bar-glass")->isVisible(), bar.liquid);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), "t0");
    key(bar.next);
    EXPECT_EQ(focused(), "t1");
    EXPECT_FALSE(root->property("value").isValid());  // moving opens nothing
    key(bar.next);
    key(bar.next);
    EXPECT_EQ(focused(), "t0");  // round from the last to the first
    key(bar.previous);
    EXPECT_EQ(focused(), "t2");
    key(Qt::Key_Space);
    EXPECT_EQ(root->property("value").toInt(), 2);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(find("t2"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->state().checked);
    EXPECT_TRUE(a->state().selected);
    EXPECT_EQ(a->parent()->role(), QAccessible::PageTabList);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "t1");  // and Tab still walks the tabs
  }
}

// The collapsed floating bar opens from the keyboard and hands the focus to the selected tab;
// a one-line chip bar scrolls the focused chip into view.
TEST_F(Keyboard, CollapsedBarAndScrolledChipsFollowTheFocus) {
  TarnThemeQml::instance().setGlassOverride(QStringLiteral("liquid"));
  ASSERT_TRUE(make(R"(Column {
      TarnTabBar { width: 480; selectedIndex: 1; collapsed: true; onExpand: collapsed = false
        items: [{ key: "t0", label: "Calls", icon: 0 }, { key: "t1", label: "Messages", icon: 0 }] }
      TarnFilterBar { objectName: "bar"; width: 200
        options: [{ key: "f0", value: 0, label: "All calls" }, { key: "f1", value: 1, label: "Missed calls" },
                  { key: "f2", value: 2, label: "Voicemail" }, { key: "f3", value: 3, label: "Recordings" }] } })"));
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "tarn-tab-bar-expand");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "t1");
  QQuickItem* scroller = find("tarn-filter-chips-scroll");
  ASSERT_NE(scroller, nullptr);
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "f0");
  EXPECT_EQ(scroller->property("contentX").toReal(), 0);
  for (int i = 0; i < 3; ++i) key(Qt::Key_Right);
  ASSERT_EQ(focused(), "f3");
  QQuickItem* last = find("f3");
  const QRectF shown = last->mapRectToItem(scroller, QRectF(0, 0, last->width(), last->height()));
  EXPECT_GT(scroller->property("contentX").toReal(), 0);
  EXPECT_GE(shown.left(), 0);
  EXPECT_LE(shown.right(), scroller->width());
  key(Qt::Key_Right);  // round to the first, which scrolls back
  ASSERT_EQ(focused(), "f0");
  EXPECT_EQ(scroller->property("contentX").toReal(), 0);
}

// A segmented control is one Tab stop, its selected segment; the arrows pick the neighbour.
TEST_F(Keyboard, SegmentedIsOneStopAndTheArrowsPick) {
  ASSERT_TRUE(make(R"(Column {
      TarnSegmented { selected: "b"; onChanged: (v) => { top.value = v; selected = v }
        options: [{ key: "sa", value: "a", label: "All" }, { key: "sb", value: "b", label: "Missed" },
                  { key: "sc", value: "c", label: "Voicemail" }] }
      TarnButton { objectName: "after"; label: "After" } })"));
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "sb");
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(find("sb"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::RadioButton);
  EXPECT_EQ(a->text(QAccessible::Name), "Missed");
  EXPECT_TRUE(a->state().checked);
  key(Qt::Key_Right);
  EXPECT_EQ(root->property("value").toString(), "c");
  EXPECT_EQ(focused(), "sc");
  key(Qt::Key_Right);
  EXPECT_EQ(root->property("value").toString(), "a");  // round to the first
  EXPECT_EQ(focused(), "sa");
  key(Qt::Key_Left);
  EXPECT_EQ(root->property("value").toString(), "c");
  key(Qt::Key_Tab);
  EXPECT_EQ(focused(), "after");  // the other segments are no Tab stops
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), "sc");
}

// A count that arrives later (a badge) updates its segment in place: the focused segment keeps
// the focus, and a press begun before the count still ends in a choice.
TEST_F(Keyboard, ASegmentsCountArrivesWithoutTakingTheFocusOrAPress) {
  ASSERT_TRUE(make(R"(Column {
      property var badge
      TarnSegmented { objectName: "seg"; selected: "a"; onChanged: (v) => { top.value = v; selected = v }
        options: [{ key: "sa", value: "a", label: "All" }, { key: "sb", value: "b", label: "Missed" },
                  { key: "sc", value: "c", label: "Voicemail", count: parent.badge }] } })"));
  QQuickItem* column = root->childItems().value(0);
  ASSERT_NE(column, nullptr);
  const auto countShown = [&](const QString& text) {
    QQuickItem* segment = find("sc");
    if (!segment) return false;
    std::function<bool(QQuickItem*)> has = [&](QQuickItem* in) {
      if (in->isVisible() && in->property("text").toString() == text) return true;
      for (QQuickItem* c : in->childItems())
        if (has(c)) return true;
      return false;
    };
    return has(segment);
  };
  EXPECT_FALSE(countShown(QStringLiteral("  3")));
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "sa");
  key(Qt::Key_Right);
  ASSERT_EQ(focused(), "sb");
  QQuickItem* before = window->activeFocusItem();
  column->setProperty("badge", 3);
  EXPECT_TRUE(tarn::test::waitUntil([&] { return countShown(QStringLiteral("  3")); }));
  EXPECT_EQ(window->activeFocusItem(), before);
  EXPECT_EQ(focused(), "sb");
  key(Qt::Key_Right);
  EXPECT_EQ(root->property("value").toString(), "c");

  // Pressed on "All", the count changes, then the release: the choice is made.
  QQuickItem* all = find("sa");
  ASSERT_NE(all, nullptr);
  const QPoint at = all->mapToScene(QPointF(all->width() / 2, all->height() / 2)).toPoint();
  QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
  column->setProperty("badge", 4);
  EXPECT_TRUE(tarn::test::waitUntil([&] { return countShown(QStringLiteral("  4")); }));  // while pressed
  QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(tarn::test::waitUntil([&] { return countShown(QStringLiteral("  4")); }));
  EXPECT_EQ(root->property("value").toString(), "a");
  // No count: the badge goes.
  column->setProperty("badge", QVariant());
  EXPECT_TRUE(tarn::test::waitUntil([&] { return !countShown(QStringLiteral("  4")); }));
}

// Chips move left and right within their bar, rows up and down within their list; the arrows
// never leave the group for the controls around it.
TEST_F(Keyboard, ChipsAndRowsMoveWithinTheirGroup) {
  ASSERT_TRUE(make(R"(Column {
      TarnButton { objectName: "before"; label: "Before" }
      TarnFilterBar { selected: "a"; onChanged: (v) => top.value = v
        options: [{ key: "fa", value: "a", label: "All" }, { key: "fb", value: "b", label: "Missed" }] }
      TarnSection {
        TarnListTile { objectName: "r0"; title: "Ann"; tappable: true }
        TarnListTile { objectName: "inert"; title: "Header" }
        TarnSwitchRow { objectName: "r1"; title: "Ring" }
      }
      TarnButton { objectName: "after"; label: "After" } })"));
  key(Qt::Key_Tab);
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "fa");
  key(Qt::Key_Right);
  EXPECT_EQ(focused(), "fb");
  key(Qt::Key_Right);
  EXPECT_EQ(focused(), "fa");
  key(Qt::Key_Return);
  EXPECT_EQ(root->property("value").toString(), "a");
  key(Qt::Key_Tab);
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "r0");
  key(Qt::Key_Down);
  EXPECT_EQ(focused(), "r1");  // past the row without an action
  key(Qt::Key_Down);
  EXPECT_EQ(focused(), "r0");
  key(Qt::Key_Up);
  EXPECT_EQ(focused(), "r1");
  key(Qt::Key_Tab);
  EXPECT_EQ(focused(), "after");
}

// A button in a tappable row's trailing view is its own: a click on it presses the button, not
// the row, while a click beside it still opens the row; Tab reaches it right after the row.
TEST_F(Keyboard, TrailingButtonOfARowTakesItsOwnClicksAndTheNextTab) {
  // The button reaches the root through the row: inside the part, `top` is the item's own anchor.
  ASSERT_TRUE(make(R"(Column {
      TarnListTile { id: row; objectName: "row"; width: 400; title: "Ann"; tappable: true
        signal removed()
        onTapped: { top.value = "row"; top.hits++ }
        onRemoved: { top.value = "delete"; top.hits++ }
        trailing: Component { TarnIconButton { objectName: "row-delete"; tooltip: "Delete"; onClicked: row.removed() } } }
      TarnButton { objectName: "after"; label: "After" } })"));
  ASSERT_TRUE(tarn::test::waitUntil([&] {
    QQuickItem* b = find("row-delete");
    return b && b->isVisible() && b->width() > 0 && find("row")->height() > 0;
  }));
  QQuickItem* row = find("row");
  QQuickItem* button = find("row-delete");
  const auto clickAt = [&](QQuickItem* on, QPointF at) {
    EXPECT_TRUE(tarn::test::waitSettled(window.get()));  // positioners place items in the next polish
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, on->mapToScene(at).toPoint());
  };
  clickAt(button, QPointF(button->width() / 2, button->height() / 2));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return hits() == 1; }));
  EXPECT_EQ(root->property("value").toString(), "delete");
  clickAt(row, QPointF(40, row->height() / 2));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return hits() == 2; }));
  EXPECT_EQ(root->property("value").toString(), "row");

  window->contentItem()->forceActiveFocus();
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "row");
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "row-delete");
  EXPECT_TRUE(ringShown(button));
  key(Qt::Key_Return);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return hits() == 3; }));
  EXPECT_EQ(root->property("value").toString(), "delete");
  key(Qt::Key_Tab);
  EXPECT_EQ(focused(), "after");
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), "row-delete");
}

// The menu opened from the keyboard puts the focus on its first choice; the arrows walk the
// choices, Return chooses and Esc closes, both handing the focus back to the button.
TEST_F(Keyboard, MenuByKeyboard) {
  ASSERT_TRUE(make(R"(MenuButton { tooltip: "Sort"; onChosen: (v) => top.value = v
      items: [{ key: "m-name", value: "name", label: "Name", selected: true }, { divider: true },
              { key: "m-date", value: "date", label: "Date", selected: false }] })"));
  key(Qt::Key_Tab);
  QQuickItem* button = window->activeFocusItem();
  ASSERT_NE(button, nullptr);
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return focused() == "m-name"; }, std::chrono::seconds(2)))
      << focused().toStdString();
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(find("m-name"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::MenuItem);
  EXPECT_EQ(a->text(QAccessible::Name), "Name");
  EXPECT_TRUE(a->state().checked);
  key(Qt::Key_Down);
  EXPECT_EQ(focused(), "m-date");
  key(Qt::Key_Down);
  EXPECT_EQ(focused(), "m-name");
  key(Qt::Key_Up);
  key(Qt::Key_Return);
  EXPECT_EQ(root->property("value").toString(), "date");
  EXPECT_FALSE(find("tarn-menu")->property("visible").toBool());
  EXPECT_EQ(window->activeFocusItem(), button);
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return focused() == "m-name"; }, std::chrono::seconds(2)));
  key(Qt::Key_Escape);
  EXPECT_FALSE(find("tarn-menu")->property("visible").toBool());
  EXPECT_EQ(window->activeFocusItem(), button);
  EXPECT_EQ(root->property("value").toString(), "date");
}

// Swipe actions are buttons at the row's edges: Tab reaches each (the row slides over to show
// it), Space triggers it, and assistive technology finds them by name and presses them.
TEST_F(Keyboard, SwipeActionsAreButtonsOfTheirOwn) {
  ASSERT_TRUE(make(R"(TarnSwipeActions {
      width: 360
      startAction: ({ icon: 0, label: "Call back", colour: "#12B76A" })
      endAction: ({ icon: 0, label: "Delete", colour: "#D92D20" })
      onStartTriggered: top.value = "start"
      onEndTriggered: { top.value = "end"; top.hits++ }
      TarnListTile { objectName: "row"; title: "Ann"; tappable: true; onTapped: top.value = "row" } })"));
  QQuickItem* row = find("row");
  ASSERT_NE(row, nullptr);
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "tarn-swipe-start-action");
  EXPECT_TRUE(tarn::test::waitUntil([&] { return row->parentItem()->x() > 0; }, std::chrono::seconds(2)));
  EXPECT_TRUE(ringShown(root.get()));
  key(Qt::Key_Space);
  EXPECT_EQ(root->property("value").toString(), "start");
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "row");
  EXPECT_TRUE(tarn::test::waitUntil([&] { return row->parentItem()->x() == 0; }, std::chrono::seconds(2)));
  key(Qt::Key_Return);
  EXPECT_EQ(root->property("value").toString(), "row");
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "tarn-swipe-end-action");
  EXPECT_TRUE(tarn::test::waitUntil([&] { return row->parentItem()->x() < 0; }, std::chrono::seconds(2)));

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(root->childItems().value(0));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::ListItem);
  QStringList buttons;
  for (int i = 0; i < list->childCount(); ++i)
    if (list->child(i)->role() == QAccessible::Button) buttons << list->child(i)->text(QAccessible::Name);
  EXPECT_TRUE(buttons.contains("Call back")) << buttons.join(", ").toStdString();
  EXPECT_TRUE(buttons.contains("Delete")) << buttons.join(", ").toStdString();
  QAccessibleInterface* del = QAccessible::queryAccessibleInterface(find("tarn-swipe-end-action"));
  ASSERT_NE(del, nullptr);
  del->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(root->property("value").toString(), "end");
  EXPECT_EQ(hits(), 1);
}

// The playback slider steps five seconds with the arrows and through the slider actions.
TEST_F(Keyboard, ScrubberSeeksByStepsFromTheKeyboard) {
  ASSERT_TRUE(
      make(R"(AudioScrubber { duration: 60000; position: 58000; onSeek: (ms) => { top.value = ms; position = ms } })"));
  key(Qt::Key_Tab);
  key(Qt::Key_Tab);
  ASSERT_EQ(focused(), "tarn-audio-slider");
  key(Qt::Key_Right);
  EXPECT_EQ(root->property("value").toDouble(), 60000);  // never past the end
  key(Qt::Key_Left);
  EXPECT_EQ(root->property("value").toDouble(), 55000);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(find("tarn-audio-slider"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Slider);
  a->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_EQ(root->property("value").toDouble(), 50000);
}
