// The screen base seen from QML: a screen declares its state with ScreenStateHost (started
// before the first frame, changed with the previous configuration, ended when the screen
// leaves), and bottom bars report themselves to the registry after the frame.
#include "app/platform/screens/bottom_bar_registry.h"
#include "app/platform/screens/screen_host.h"
#include "app/platform/screens/screen_state.h"
#include "app/platform/screens/screen_states.h"
#include "app/shell/app_entry.h"
#include "tests/support/qt_test_support.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace tarn::platform;

namespace {

QStringList gLog;

class HostTestState : public ScreenState {
 public:
  HostTestState() : ScreenState(QStringLiteral("HostTestScreen")) {}
  ~HostTestState() override { end(); }

 protected:
  void onStart() override {
    gLog << QStringLiteral("start ") + configuration().value("room").toString();
    own(ScreenResource::observer, QStringLiteral("lifecycle"), [] { gLog << QStringLiteral("observer"); });
    own(ScreenResource::controller, QStringLiteral("composer"), [] { gLog << QStringLiteral("controller"); });
  }
  void onChange(const QVariantMap& previous) override {
    gLog << QStringLiteral("change ") + previous.value("room").toString() + QStringLiteral("->") +
                configuration().value("room").toString();
  }
  void onEnd() override { gLog << QStringLiteral("end"); }
};

const bool registered = [] {
  registerScreenState(QStringLiteral("HostTestScreen"), [] { return new HostTestState(); });
  return true;
}();

class ScreenHost : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    tarn::shell::prepareEngine(engine);
    window = std::make_unique<QQuickWindow>();
    window->resize(400, 800);
  }
  void TearDown() override {
    delete root;
    window.reset();
  }

  QQuickItem* make(const QByteArray& qml) {
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport Tarn\n" + qml, QUrl("test:/T.qml"));
    tarn::test::waitUntil([&] { return !c.isLoading(); });
    EXPECT_TRUE(c.isReady()) << c.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(c.create());
    EXPECT_NE(item, nullptr) << c.errorString().toStdString();
    if (item) item->setParentItem(window->contentItem());
    return item;
  }
  void showAndWaitForFrame() {
    bool swapped = false;
    auto conn = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window->show();
    window->update();
    tarn::test::waitUntil([&] { return swapped; }, std::chrono::seconds(5));
    QObject::disconnect(conn);
  }

  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;
  QQuickItem* root = nullptr;
};

}  // namespace

TEST_F(ScreenHost, DeclaredStateStartsBeforeTheFirstFrameChangesAndEnds) {
  ASSERT_TRUE(registered);
  root = make(R"(
Item {
    id: page
    property string room: "r1"
    ScreenStateHost { id: host; screen: "HostTestScreen"; config: ({ room: page.room }) }
})");
  ASSERT_TRUE(root);
  // No frame has been drawn and no event handled yet.
  EXPECT_EQ(gLog, QStringList{"start r1"});
  auto* host = root->findChild<ScreenStateHostQml*>();
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->state());
  EXPECT_TRUE(host->state()->isShown());

  root->setProperty("room", "r2");
  EXPECT_EQ(gLog.last(), "change r1->r2");
  root->setProperty("room", "r2");  // the same configuration: no change step
  EXPECT_EQ(gLog.size(), 2);

  delete root;
  root = nullptr;
  EXPECT_EQ(gLog, (QStringList{"start r1", "change r1->r2", "observer", "end", "controller"}));
}

TEST_F(ScreenHost, AScreenWithoutAFactoryKeepsItsTable) {
  root = make(R"(
Item {
    readonly property string segment: host.state ? host.state.kept.segment : ""
    ScreenStateHost { id: host; screen: "PeopleScreen" }
})");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->property("segment").toString(), "team");
}

TEST_F(ScreenHost, BottomBarsNotifyOnceAfterTheFrame) {
  auto& registry = BottomBarRegistry::instance();
  showAndWaitForFrame();
  tarn::test::spin();
  const int before = registry.notifications();
  root = make(R"(
Item {
    width: 400; height: 800
    BottomBarReporter { objectName: "composer"; y: 700; width: 400; height: 60 }
    BottomBarReporter { objectName: "rail"; y: 740; width: 400; height: 60 }
    BottomBarReporter { objectName: "folded"; y: 600; width: 400; height: 0 }
})");
  ASSERT_TRUE(root);
  EXPECT_EQ(registry.size(), 3);
  EXPECT_EQ(registry.notifications(), before);  // not within the frame being built
  ASSERT_TRUE(tarn::test::waitUntil([&] { return registry.notifications() > before; }));
  tarn::test::spin(std::chrono::milliseconds(50));
  EXPECT_EQ(registry.notifications(), before + 1);
  EXPECT_EQ(registry.topEdge(), 700);  // the folded bar has no height and does not count

  delete root->findChild<QQuickItem*>("composer");
  EXPECT_EQ(registry.topEdge(), 740);
  delete root;
  root = nullptr;
  EXPECT_EQ(registry.size(), 0);
  EXPECT_EQ(registry.topEdge(), std::nullopt);
}
