// Content shared into the app from outside, in the whole app in a real window against the
// stand-in server: two files (and one that is gone) handed over as a second start hands them,
// sent into a room by pointer; a web address shared as text, sent to a colleague's chat by
// keyboard; files dropped on the window open the same screen. Screenshots (TARN_SCREENSHOT_DIR,
// else the output folder): tarn-share-<step>-<light|dark>-<width>.png.
#include "app/registry/incoming_share.h"
#include "app/shell/app_shell.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace {

using tarn::test::waitUntil;

class ShareSheetWindow : public tarn::test::SignInWindowTest {
 protected:
  int posts(const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      n += r["method"].toString() == u"POST" && r["path"].toString() == path;
    }
    return n;
  }
  QString lastBody(const QString& path) {
    QString body;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() == u"POST" && r["path"].toString() == path)
        body = QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object()["body"].toString();
    }
    return body;
  }
  QTemporaryDir dir;
};

TEST_F(ShareSheetWindow, FilesFromASecondStartGoIntoARoomAndATextToAColleagueByKeyboard) {
  shotPrefix = QStringLiteral("share");
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 200));
  const QString png = dir.filePath(QStringLiteral("harbour.png"));
  ASSERT_TRUE(picture.save(png));
  QFile notes(dir.filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write(QByteArray(3000, 'n'));
  notes.close();
  server.clearRequests();

  // What the single-instance channel hands over from `TarnPhone harbour.png notes.txt gone.txt`.
  shell->navigation()->shareIntoApp(tarn::shell::shareFromLocations(
      {QStringLiteral("harbour.png"), QStringLiteral("notes.txt"), QStringLiteral("gone.txt")}, dir.path()));
  ASSERT_TRUE(shown(QStringLiteral("share-sheet")));
  ASSERT_TRUE(shown(QStringLiteral("share-tile-0")));
  ASSERT_TRUE(shown(QStringLiteral("share-tile-1")));
  EXPECT_TRUE(textOf(QStringLiteral("share-unreadable")).contains(QStringLiteral("gone.txt")));
  ASSERT_TRUE(shown(QStringLiteral("share-room-room-ops")));
  screenshots(QStringLiteral("files"));
  click(QStringLiteral("share-room-room-ops"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("share-to")) == QStringLiteral("To Ops"); }));
  screenshots(QStringLiteral("picked"));
  click(QStringLiteral("share-send"));
  ASSERT_TRUE(waitUntil([&] { return posts(QStringLiteral("/api/v1/chat/rooms/room-ops/attachments")) == 2; },
                        std::chrono::seconds(20)));
  // One chat: the room opens.
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));
  EXPECT_TRUE(gone(QStringLiteral("share-sheet")));
  screenshots(QStringLiteral("sent"));

  // A web address shared as text, by keyboard: search, the colleague's chat, send.
  shell->navigation()->shareIntoApp(
      tarn::shell::shareFromLocations({QStringLiteral("https://example.com/report")}, dir.path()));
  ASSERT_TRUE(shown(QStringLiteral("share-sheet")));
  EXPECT_TRUE(gone(QStringLiteral("share-preview")));
  ASSERT_TRUE(tabTo(QStringLiteral("share-search"), 20));
  typeKeys(QStringLiteral("ann"));
  ASSERT_TRUE(gone(QStringLiteral("share-room-room-ops")));
  ASSERT_TRUE(tabTo(QStringLiteral("share-room-room-dm-ann"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("share-to")) == QStringLiteral("To Ann"); }));
  window->resize(420, 860);
  screenshots(QStringLiteral("text"));
  ASSERT_TRUE(tabTo(QStringLiteral("share-send"), 20));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil(
      [&] {
        return lastBody(QStringLiteral("/api/v1/chat/rooms/room-dm-ann/messages")) == u"https://example.com/report";
      },
      std::chrono::seconds(20)));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));

  // Files dropped on the window outside a room open the screen too; closing it sends nothing.
  ASSERT_TRUE(shell->navigation()->go(QStringLiteral("/home")));
  shell->navigation()->shareDroppedUrls({QUrl::fromLocalFile(png)});
  ASSERT_TRUE(shown(QStringLiteral("share-tile-0")));
  const int before = posts(QStringLiteral("/api/v1/chat/rooms/room-ops/attachments"));
  click(QStringLiteral("share-cancel"));
  ASSERT_TRUE(gone(QStringLiteral("share-sheet")));
  EXPECT_EQ(posts(QStringLiteral("/api/v1/chat/rooms/room-ops/attachments")), before);
}

}  // namespace
