// The office-hours link's page in the whole app against the stand-in server: saved and removed
// with the version last read, by pointer and by keyboard, a link changed elsewhere meanwhile
// refused with its text, and the stand-in's faults keeping the choices.
// Screenshots: tarn-status-schedule-*.png.
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using tarn::test::waitUntil;

namespace {

QJsonObject linkAt(int version) {
  return QJsonObject{{"enabled", true},
                     {"version", version},
                     {"schedule_id", "sch-main"},
                     {"open_status_id", QJsonValue::Null},
                     {"closed_status_id", "st-away"},
                     {"break_status_id", QJsonValue::Null},
                     {"holiday_status_id", QJsonValue::Null}};
}

class StatusScheduleWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("status-schedule"); }
  void openPage() {
    ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/forwarding/office-hours")));
    ASSERT_TRUE(at(QStringLiteral("/settings/forwarding/office-hours")));
    ASSERT_TRUE(shown(QStringLiteral("sched-save")));
  }
  void leavePage() {
    ASSERT_TRUE(shell->router().pop());
    ASSERT_TRUE(gone(QStringLiteral("office-hours-page")));
  }
  QString message() {
    return showsNow(QStringLiteral("sched-message"))
               ? item(QStringLiteral("sched-message"))->property("message").toString()
               : QString();
  }
  bool selected(const QString& name) {
    QQuickItem* i = item(name);
    return i && i->property("selected").toBool();
  }
  // Scrolls the page until the item is in the window, and waits for it to stay there.
  void scrollTo(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    for (QQuickItem* p = target->parentItem(); p; p = p->parentItem())
      if (p->property("contentY").isValid() && p->property("contentHeight").isValid()) {
        const qreal y = target->mapToItem(p->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        p->setProperty("contentY", std::max<qreal>(0, y - 100));
        break;
      }
    ASSERT_TRUE(waitUntil([&] {
      const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
      return at.y() > 0 && at.y() < window->height() && target->width() > 0;
    }));
  }
  // The If-Match values of the calls to the link, in order, for one method.
  QStringList tagsSent(const QString& method) {
    QStringList out;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == method && v["path"].toString() == QStringLiteral("/api/v1/me/status/schedule"))
        out.append(v["headers"]["if-match"].toString());
    return out;
  }
};

}  // namespace

TEST_F(StatusScheduleWindow, TheLinkIsRemovedWithTheVersionReadByPointerAndKeyboard) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  server.setState(QJsonObject{{QStringLiteral("schedule.link"), linkAt(5)}});
  window->resize(1440, 860);
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-remove")));
  EXPECT_TRUE(selected(QStringLiteral("sched-office-sch-main")));
  // Each look with the page scrolled to the buttons (a resize moves them).
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    for (const int width : {420, 1440}) {
      window->resize(width, 860);
      ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-remove")));
      screenshot(QStringLiteral("linked-%1-%2").arg(dark ? "dark" : "light").arg(width));
    }
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  window->resize(1440, 860);

  // By pointer: the removal names version 5; the page then offers no removal and no schedule.
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-remove")));
  server.clearRequests();
  click(QStringLiteral("sched-remove"));
  ASSERT_TRUE(gone(QStringLiteral("sched-remove")));
  ASSERT_TRUE(waitUntil([&] { return message() == u"Saved"; }));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("sched-office-none")); }));
  EXPECT_EQ(tagsSent(QStringLiteral("DELETE")), QStringList{QStringLiteral("\"v5\"")});

  // Linked again: the save after a removal names version 0, the server's new link is 1.
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-office-sch-support")));
  click(QStringLiteral("sched-office-sch-support"));
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-open-st-available")));
  click(QStringLiteral("sched-open-st-available"));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("sched-save"))->isEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-save")));
  click(QStringLiteral("sched-save"));
  ASSERT_TRUE(shown(QStringLiteral("sched-remove")));
  EXPECT_EQ(tagsSent(QStringLiteral("PUT")), QStringList{QStringLiteral("\"v0\"")});

  // By keyboard: Tab from the holiday choices reaches the removal, Space removes version 1.
  ASSERT_TRUE(waitUntil([&] { return message() == u"Saved" && item(QStringLiteral("sched-save"))->isEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-holiday-none")));
  item(QStringLiteral("sched-holiday-none"))->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(QStringLiteral("sched-holiday-none")));
  ASSERT_TRUE(tabTo(QStringLiteral("sched-remove"), 12)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(gone(QStringLiteral("sched-remove")));
  EXPECT_EQ(tagsSent(QStringLiteral("DELETE")), (QStringList{QStringLiteral("\"v5\""), QStringLiteral("\"v1\"")}));
}

TEST_F(StatusScheduleWindow, ALinkChangedElsewhereIsNotOverwritten) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  server.setState(QJsonObject{{QStringLiteral("schedule.link"), linkAt(3)}});
  window->resize(420, 860);
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-remove")));
  // Another device changes the link after the page read it.
  server.setState(QJsonObject{{QStringLiteral("schedule.link"), linkAt(4)}});
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-holiday-st-dnd")));
  click(QStringLiteral("sched-holiday-st-dnd"));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("sched-save"))->isEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-save")));
  click(QStringLiteral("sched-save"));
  ASSERT_TRUE(waitUntil([&] {
    return message() ==
           QStringLiteral("This was changed elsewhere meanwhile. Your changes are kept: save again to replace it.");
  }));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("sched-save"))->isEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("conflict")));
  // The choice stays for another try; the server kept the other device's link.
  EXPECT_TRUE(selected(QStringLiteral("sched-holiday-st-dnd")));
  ASSERT_NO_FATAL_FAILURE(leavePage());
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-holiday-none")));
  EXPECT_TRUE(selected(QStringLiteral("sched-holiday-none")));
}

TEST_F(StatusScheduleWindow, StandInFaultsKeepTheChoicesAndSayWhatWentWrong) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  server.setState(QJsonObject{{QStringLiteral("schedule.link"), linkAt(2)}});
  window->resize(420, 860);
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-holiday-st-dnd")));
  click(QStringLiteral("sched-holiday-st-dnd"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("sched-holiday-st-dnd")); }));
  const struct {
    const char* mode;
    int status;
    QString shown;
  } cases[] = {
      {"fail", 403, QStringLiteral("You are not allowed to change this.")},
      {"fail", 422, QStringLiteral("The server refused this choice.")},
      {"fail", 503, QStringLiteral("This could not be loaded.")},
      // Qt sends a request again once when its connection closes before any answer.
      {"drop", 0, QStringLiteral("This could not be loaded.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.status));
    QJsonObject fault{
        {"method", "PUT"}, {"path", "/api/v1/me/status/schedule"}, {"mode", c.mode}, {"count", c.status ? 1 : 2}};
    if (c.status) fault.insert("status", c.status);
    server.addFault(fault);
    ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-save")));
    click(QStringLiteral("sched-save"));
    ASSERT_TRUE(waitUntil([&] { return message() == c.shown; })) << message().toStdString();
    EXPECT_TRUE(item(QStringLiteral("sched-save"))->isEnabled());
    EXPECT_TRUE(selected(QStringLiteral("sched-holiday-st-dnd")));
  }
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("save-failed")));
  // A server that does not answer keeps the page busy; leaving it then is safe.
  server.addFault(
      QJsonObject{{"method", "PUT"}, {"path", "/api/v1/me/status/schedule"}, {"mode", "hang"}, {"count", 1}});
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-save")));
  click(QStringLiteral("sched-save"));
  ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("sched-save"))->isEnabled(); }));
  EXPECT_FALSE(item(QStringLiteral("sched-holiday-st-dnd"))->isEnabled());
  ASSERT_NO_FATAL_FAILURE(leavePage());
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-holiday-st-dnd")));
  click(QStringLiteral("sched-holiday-st-dnd"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("sched-holiday-st-dnd")); }));
  // Once the server answers again, the same choices are saved against the version read.
  ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("sched-save")));
  click(QStringLiteral("sched-save"));
  ASSERT_TRUE(waitUntil([&] { return message() == u"Saved"; }));
  QJsonObject lastPut;
  for (const QJsonValue& v : server.requests())
    if (v["method"].toString() == u"PUT" && v["path"].toString() == u"/api/v1/me/status/schedule")
      lastPut = v.toObject();
  EXPECT_EQ(QJsonDocument::fromJson(lastPut.value("body_text").toString().toUtf8()).object().value("holiday_status_id"),
            QStringLiteral("st-dnd"));
  EXPECT_EQ(tagsSent(QStringLiteral("PUT")).last(), QStringLiteral("\"v2\""));
}
