// The home screen's frame in the whole app against the stand-in server: the width class the
// window's width gives at the class boundaries, and the toast that tells an agent the server
// paused them for missed calls. Screenshots: tarn-home-frame-*.png.
#include "app/design/qml/theme_objects.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>

using tarn::test::waitUntil;

namespace {

class HomeFrameWindow : public tarn::test::SignInWindowTest {
 protected:
  HomeFrameWindow() { shotPrefix = QStringLiteral("home-frame"); }
  QString toastText() {
    return showsNow(QStringLiteral("tarn-toast-message")) ? textOf(QStringLiteral("tarn-toast-message")) : QString();
  }
  // A pause reaches the app as an event of the queue topic, which the server sends only to a
  // socket already subscribed to it.
  bool listensToQueueEvents() {
    for (const QJsonValue& s : server.control("GET", QStringLiteral("events/sockets")).toArray())
      if (s.toObject().value("topics").toArray().contains(QJsonValue("queue"))) return true;
    return false;
  }
};

}  // namespace

TEST_F(HomeFrameWindow, TheWidthClassFollowsTheWindowAtItsBoundaries) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  const struct {
    int width;
    const char* widthClass;
  } cases[] = {{599, "compact"}, {600, "medium"}, {839, "medium"}, {840, "expanded"}, {599, "compact"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    window->resize(c.width, 860);
    ASSERT_TRUE(waitUntil([&] {
      return tarn::design::TarnThemeQml::instance().widthClass() == QLatin1String(c.widthClass);
    })) << tarn::design::TarnThemeQml::instance().widthClass().toStdString();
    ASSERT_TRUE(settle());
    // The home frame lays out by it: the bottom bar only when compact, else the side rail.
    QQuickItem* scaffold = item(QStringLiteral("tarn-nav-scaffold"));
    ASSERT_NE(scaffold, nullptr);
    EXPECT_EQ(scaffold->property("compact").toBool(), c.width < 600);
    screenshot(QStringLiteral("%1-%2").arg(c.widthClass).arg(c.width));
  }
}

TEST_F(HomeFrameWindow, AMissedCallsPauseShowsItsToastOnTheHomeScreen) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_TRUE(waitUntil([&] { return listensToQueueEvents(); }));
  // The queue's name when the agent state lists it, else the text without a name.
  const struct {
    const char* queue;
    QString shown;
  } cases[] = {{"q-sales", QStringLiteral("You were paused in Sales after missed calls")},
               {"q-gone", QStringLiteral("You were paused in a queue after missed calls")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    server.control("POST", "agent/pause",
                   QJsonObject{{"user_id", "u-demo"}, {"queue_id", c.queue}, {"reason", "missed_calls"}});
    ASSERT_TRUE(waitUntil([&] { return toastText() == c.shown; }, std::chrono::seconds(15)))
        << toastText().toStdString();
    screenshot(QStringLiteral("auto-pause-toast-%1").arg(QLatin1String(c.queue)));
  }
  // Each notice is new: a second pause in the same queue shows the toast again.
  ASSERT_TRUE(waitUntil([&] { return toastText().isEmpty(); }, std::chrono::seconds(15)));
  server.control("POST", "agent/pause",
                 QJsonObject{{"user_id", "u-demo"}, {"queue_id", "q-gone"}, {"reason", "missed_calls"}});
  ASSERT_TRUE(waitUntil([&] { return toastText() == cases[1].shown; }, std::chrono::seconds(15)))
      << toastText().toStdString();
}
