// The meetings page of the whole app in a real window against the stand-in server, opened from
// the settings menu: the cards, Copy link by pointer, Join by keyboard, Meet now, and the notice
// of a server too old for meetings.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-meetings-<step>-<light|dark>-<width>.png.
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

// Drives the meetings page by clicks and key presses, and checks what is drawn as well as what
// leaves the app. Server replies and faults are set before openMeetings, because the page loads
// its data as it opens. Links the app opens land in a recorder that the fixture installs as the
// https handler, so Join and Meet now are judged by the URLs in its list, in order.
class OpenedLinks : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> links;
  Q_INVOKABLE void open(const QUrl& url) { links.append(url); }
};

QJsonObject meeting(const QString& id, const QString& title, QJsonArray dialIn, QJsonValue passcode) {
  return {{"attendees", QJsonArray{}},
          {"dial_in", dialIn},
          {"id", id},
          {"join_url", "https://meet.example.test/" + id},
          {"meeting_id", "m-" + id},
          {"minutes", 30},
          {"passcode", passcode},
          {"provider", "google_meet"},
          {"starts_at", "2026-12-28T09:00:00Z"},
          {"title", title}};
}

class MeetingsWindow : public tarn::test::SignInWindowTest {
 protected:
  // Qt calls the handler by its name, "open", through the meta-object system, which is why that
  // method is Q_INVOKABLE. The recorder member is already built when this body runs.
  MeetingsWindow() { QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open"); }
  // This body runs before the members are destroyed, so Qt drops its pointer to the recorder
  // first.
  ~MeetingsWindow() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
  void openMeetings() {
    // A failed ASSERT only leaves the function it is in; the wrapper makes a failed start end this
    // helper before the window is used.
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    click(QStringLiteral("shell-settings"));
    click(QStringLiteral("shell-settings-open-meetings"));
    ASSERT_TRUE(at(QStringLiteral("/settings/meetings")));
  }
  OpenedLinks desktop;
};

TEST_F(MeetingsWindow, CardsCopyJoinAndMeetNow) {
  shotPrefix = QStringLiteral("meetings");
  server.control(
      "POST", "meetings",
      QJsonObject{
          {"providers", QJsonArray{QJsonObject{{"install_id", "i1"}, {"label", "Meet"}, {"provider", "google_meet"}}}},
          {"meetings",
           QJsonArray{meeting("a", "Sprint review",
                              QJsonArray{QJsonObject{{"country", "GB"}, {"number", "+44 20 7946 0000"}}}, "123456"),
                      meeting("b", "Design sync", QJsonArray{}, QJsonValue())}}});
  openMeetings();
  ASSERT_TRUE(shown(QStringLiteral("meeting-a")));
  ASSERT_TRUE(shown(QStringLiteral("meeting-b")));
  // The line joins the number and the passcode; meeting "b" has neither and must show no such
  // line.
  EXPECT_EQ(textOf(QStringLiteral("meeting-dial-a")), "Dial in: +44 20 7946 0000, then 123456");
  EXPECT_FALSE(visibleItem(window->contentItem(), QStringLiteral("meeting-dial-b")));
  ASSERT_TRUE(shown(QStringLiteral("meetings-now")));
  screenshots(QStringLiteral("list"));

  click(QStringLiteral("meeting-copy-b"));
  EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == "https://meet.example.test/b"; }));

  // Join by keyboard.
  ASSERT_TRUE(tabTo(QStringLiteral("meeting-join-a"), 40)) << focusName().toStdString();
  key(Qt::Key_Space);
  // A count of exactly one also shows that Copy link opened nothing.
  ASSERT_TRUE(waitUntil([&] { return desktop.links.size() == 1; }));
  EXPECT_EQ(desktop.links.first(), QUrl("https://meet.example.test/a"));

  // Meet now: the new meeting is listed and opened.
  click(QStringLiteral("meetings-now"));
  ASSERT_TRUE(waitUntil([&] { return desktop.links.size() == 2; }, std::chrono::seconds(15)));
  EXPECT_EQ(desktop.links.last(), QUrl("https://meet.example.test/made-1"));
  ASSERT_TRUE(shown(QStringLiteral("meeting-made-1")));
}

TEST_F(MeetingsWindow, AServerTooOldShowsTheUpdateNotice) {
  shotPrefix = QStringLiteral("meetings");
  server.control("POST", "faults",
                 QJsonObject{{"method", "GET"}, {"path", "/api/v1/meetings/providers"}, {"status", 405}});
  openMeetings();
  ASSERT_TRUE(shown(QStringLiteral("meetings-old-server")));
  EXPECT_FALSE(visibleItem(window->contentItem(), QStringLiteral("meetings-now")));
  screenshots(QStringLiteral("old-server"));
}

TEST_F(MeetingsWindow, AFailedLoadShowsTheErrorViewOfItsFailureAndRetries) {
  shotPrefix = QStringLiteral("meetings");
  // The count of 1 limits this fault to the first load, so the retry meets the next one instead.
  server.control("POST", "faults",
                 QJsonObject{{"method", "GET"}, {"path", "/api/v1/meetings/providers"}, {"status", 403}, {"count", 1}});
  ASSERT_NO_FATAL_FAILURE(openMeetings());
  ASSERT_TRUE(shown(QStringLiteral("api-error-forbidden")));
  // The search starts at the error view, so the label belongs to that view's own button.
  EXPECT_EQ(
      item("api-error-forbidden")->findChild<QQuickItem*>(QStringLiteral("hub-retry"))->property("label").toString(),
      QStringLiteral("Retry"));
  screenshots(QStringLiteral("forbidden"));
  // The next load fails on the server's side: the plain failure; then the retry loads.
  server.control("POST", "faults",
                 QJsonObject{{"method", "GET"}, {"path", "/api/v1/meetings/providers"}, {"status", 503}, {"count", 1}});
  click(QStringLiteral("hub-retry"));
  ASSERT_TRUE(shown(QStringLiteral("api-error-failed")));
  // The 503 was also set for one request, so this second retry reaches the normal answer.
  click(QStringLiteral("hub-retry"));
  ASSERT_TRUE(gone(QStringLiteral("api-error-failed")));
  EXPECT_FALSE(visibleItem(window->contentItem(), QStringLiteral("api-error-forbidden")));
}

}  // namespace

#include "meetings_window_test.moc"
