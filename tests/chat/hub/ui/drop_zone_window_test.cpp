// Files dragged from the desktop onto a room in the whole app, in a real window against the
// stand-in server: the room is outlined while files are over it, and only the readable items
// of a drop are sent. Screenshots (TARN_SCREENSHOT_DIR, else the output folder):
// tarn-dropzone-<step>-<light|dark>-<width>.png.
#include "app/chat/room/chat_room_screen.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>

namespace {

using tarn::test::waitUntil;

class DropZoneWindow : public tarn::test::SignInWindowTest {
 protected:
  int uploads() {
    int n = 0;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() == u"POST" && r["path"].toString() == u"/api/v1/chat/rooms/room-ops/attachments") ++n;
    }
    return n;
  }
  QPoint overTheMessages() {
    QQuickItem* list = item(QStringLiteral("chat-message-list"));
    return list ? list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint() : QPoint();
  }
  void dragIn(const QMimeData& mime) {
    QDragEnterEvent enter(overTheMessages(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
  }
  void dropHere(const QMimeData& mime) {
    QDropEvent drop(QPointF(overTheMessages()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
  }
  int handedOver() {
    QObject* state = item(QStringLiteral("chat-drop-zone"))->property("dropState").value<QObject*>();
    return state ? state->property("handedOver").toInt() : -1;
  }
};

TEST_F(DropZoneWindow, FilesDraggedOntoARoomOutlineItAndOnlyReadableOnesAreSent) {
  shotPrefix = QStringLiteral("dropzone");
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/room-ops")));
  ASSERT_TRUE(waitUntil(
      [&] {
        QQuickItem* screen = item(QStringLiteral("chat-room-screen"));
        auto* state = screen ? screen->findChild<tarn::chat::ChatRoomScreen*>() : nullptr;
        return state && state->timeline()->loaded() && state->standing()->mayPost();
      },
      std::chrono::seconds(20)));
  auto* screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-drop-zone"))->isEnabled(); }));
  ASSERT_TRUE(gone(QStringLiteral("chat-drop-zone-outline")));

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile notes(dir.filePath(QStringLiteral("minutes.txt")));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("minutes of the Tuesday meeting");
  notes.close();
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("photos")));
  const QUrl file = QUrl::fromLocalFile(notes.fileName());
  const QUrl folder = QUrl::fromLocalFile(dir.filePath(QStringLiteral("photos")));
  const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.txt")));
  server.clearRequests();

  // Over and out again: outlined while the files are over the room, then not.
  QMimeData mixed;
  mixed.setUrls({folder, file, missing});
  dragIn(mixed);
  ASSERT_TRUE(shown(QStringLiteral("chat-drop-zone-outline")));
  screenshots(QStringLiteral("dragging"));
  ASSERT_TRUE(shown(QStringLiteral("chat-drop-zone-outline")));
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(window, &leave);
  ASSERT_TRUE(gone(QStringLiteral("chat-drop-zone-outline")));
  EXPECT_EQ(handedOver(), 0);

  // Dropped: the folder and the missing file are left out, the one file is sent.
  dragIn(mixed);
  ASSERT_TRUE(shown(QStringLiteral("chat-drop-zone-outline")));
  dropHere(mixed);
  ASSERT_TRUE(gone(QStringLiteral("chat-drop-zone-outline")));
  EXPECT_EQ(handedOver(), 1);
  ASSERT_TRUE(waitUntil([&] { return uploads() == 1 && !screen->uploads()->uploading(); }, std::chrono::seconds(15)));
  screenshots(QStringLiteral("sent"));

  // A drop of nothing readable hands nothing over and sends nothing.
  QMimeData unreadable;
  unreadable.setUrls({folder, missing});
  dragIn(unreadable);
  dropHere(unreadable);
  EXPECT_EQ(handedOver(), 1);
  EXPECT_FALSE(screen->uploads()->uploading());
  EXPECT_EQ(uploads(), 1);

  // The keyboard's road to the same upload is the composer's attach control.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-attach"), 60));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-file")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-attach-menu")));
}

}  // namespace
