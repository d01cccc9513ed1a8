// End-to-end encryption of a room in the whole app, in a real window against the stand-in
// server: when this device cannot save its state the line above the composer says so and "Try
// again" (by pointer while the disk is still full, then by keyboard) saves it away; a room's
// details turn encryption on after a confirmation (refused while no other device has a key
// package, then on for the user's second device; a room turned encrypted while it is open sends
// its very next message only as ciphertext); the safety number with another member's
// device, matched by pointer, refused by keyboard, then confirmed by scanning the other side's
// code with the camera (a still picture of the code through the camera chain).
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-e2eproblem-<step>-<look>-<width>.png and
// tarn-e2esection-<step>-<look>-<width>.png.
#include "app/auth/onboarding/qr_image.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/e2e_store.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/e2e/e2e_inbox.h"
#include "app/chat/service/e2e/e2e_problem_state.h"
#include "app/chat/service/e2e/e2e_relay.h"
#include "app/chat/service/e2e/e2e_room_peers.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/e2e/safety_number.h"
#include "app/chat/service/mls_bridge.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/platform/camera/camera.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/support/shown_camera.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>

namespace {

using tarn::test::waitUntil;

const QString kRoom = QStringLiteral("room-ops");

// Keeps the state in memory; while `full` is set every save of the device state fails.
class FullDisk final : public tarn::chat::E2eStateStore {
 public:
  bool full = true;
  int refused = 0;
  QCoro::Task<std::optional<QJsonObject>> loadState() override { return inner_.loadState(); }
  QCoro::Task<void> saveState(QJsonObject state) override {
    if (full) {
      ++refused;
      throw std::runtime_error("no space left on the device");
    }
    return inner_.saveState(std::move(state));
  }
  QCoro::Task<QMap<QString, QString>> loadPlaintexts(QString roomId) override {
    return inner_.loadPlaintexts(std::move(roomId));
  }
  QCoro::Task<void> savePlaintexts(QString roomId, QMap<QString, QString> texts) override {
    return inner_.savePlaintexts(std::move(roomId), std::move(texts));
  }
  void wipe() override { inner_.wipe(); }

 private:
  tarn::chat::MemoryE2eStateStore inner_;
};

class E2eProblemWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override {
    tarn::test::SignInWindowTest::SetUp();
    testOverrides = [this] {
      return std::vector<tarn::platform::Override>{
          tarn::chat::e2eStateStoreProvider.overrideWithValue(
              std::static_pointer_cast<tarn::chat::E2eStateStore>(disk)),
          tarn::chat::e2eDeviceIdProvider.overrideWithValue(QStringLiteral("dev-window")),
          tarn::platform::camera::cameraBackendProvider.overrideWithValue(
              std::static_pointer_cast<tarn::platform::camera::CameraBackend>(camera))};
    };
  }
  void openRoom() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(waitUntil(
        [&] {
          QQuickItem* screen = item(QStringLiteral("chat-room-screen"));
          auto* state = screen ? screen->findChild<tarn::chat::ChatRoomScreen*>() : nullptr;
          return state && state->timeline()->loaded();
        },
        std::chrono::seconds(20)));
  }
  std::shared_ptr<FullDisk> disk = std::make_shared<FullDisk>();
  std::shared_ptr<tarn::test::ShownCamera> camera = std::make_shared<tarn::test::ShownCamera>();
};

TEST_F(E2eProblemWindow, AStateThatCannotBeSavedShowsAboveTheComposerUntilASaveWorks) {
  shotPrefix = QStringLiteral("e2eproblem");
  disk->full = false;
  ASSERT_NO_FATAL_FAILURE(openRoom());
  tarn::platform::ProviderContainer* c = tarn::platform::ViewModel::defaultContainer();
  std::shared_ptr<tarn::chat::E2eSession> session = tarn::test::runTask(c->future(tarn::chat::e2eSessionProvider));
  (void)tarn::test::runTask(session->ensureDevice());
  EXPECT_TRUE(gone(QStringLiteral("chat-e2e-problem")));

  // The disk fills up: the next save of the device's state fails.
  disk->full = true;
  EXPECT_FALSE(tarn::test::runTask(session->save()));
  ASSERT_TRUE(session->problems().saveError());
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-e2e-problem")); }, std::chrono::seconds(10)));
  EXPECT_TRUE(textOf(QStringLiteral("chat-e2e-problem-text")).contains("could not save"));
  EXPECT_EQ(item(QStringLiteral("chat-e2e-problem-action"))->property("label").toString(), "Try again");
  screenshots(QStringLiteral("save-failed"));

  // By pointer while the disk is still full: one more attempt, the line stays.
  const int before = disk->refused;
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-e2e-problem-action"))->isEnabled(); }));
  click(QStringLiteral("chat-e2e-problem-action"));
  ASSERT_TRUE(waitUntil([&] { return disk->refused > before; }, std::chrono::seconds(10)));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-e2e-problem-action"))->isEnabled(); }));
  EXPECT_TRUE(shown(QStringLiteral("chat-e2e-problem")));

  // By keyboard, once space is freed: saved, the line goes.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-e2e-problem-action"), 60));
  disk->full = false;
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-e2e-problem")); }, std::chrono::seconds(10)));
  EXPECT_FALSE(session->problems().saveError());

  // A welcome to a group that holds a device outside the room: refused, shown until dismissed.
  tarn::test::runTask(tarn::chat::ensureBridge());
  std::shared_ptr<tarn::chat::E2eRelayService> relay = c->read(tarn::chat::e2eRelayServiceProvider);
  const tarn::chat::MlsDevice laptop = tarn::chat::MlsDevice::create("dev-laptop");
  const tarn::chat::MlsDevice stranger = tarn::chat::MlsDevice::create("dev-stranger");
  tarn::test::runTask(relay->putKeyPackage(QStringLiteral("dev-laptop"), tarn::test::runTask(laptop.keyPackage())));
  std::optional<QByteArray> mine;
  for (const tarn::chat::KeyPackageEntry& e : tarn::test::runTask(relay->keyPackages(kRoom)))
    if (e.deviceId == u"dev-window" && e.keyPackageBase64)
      mine = tarn::platform::base64Decode(e.keyPackageBase64->toLatin1());
  ASSERT_TRUE(mine);
  const QByteArray group = tarn::test::runTask(laptop.createGroup());
  const tarn::chat::FfiPendingCommit pending =
      tarn::test::runTask(laptop.changeMembers(group, {}, {*mine, tarn::test::runTask(stranger.keyPackage())}));
  ASSERT_TRUE(pending.welcome);
  tarn::test::runTask(
      relay->deliver(kRoom, QStringLiteral("dev-laptop"),
                     {tarn::chat::E2eDelivery{QStringLiteral("dev-window"), QStringLiteral("welcome"),
                                              QString::fromLatin1(tarn::platform::base64Encode(*pending.welcome))}}));
  tarn::test::runTask(session->inbox().drain());
  ASSERT_EQ(session->problems().unseenRefusals(kRoom), 1);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-e2e-problem-text")).contains("was refused"); },
                        std::chrono::seconds(10)));
  EXPECT_EQ(item(QStringLiteral("chat-e2e-problem-action"))->property("label").toString(), "Dismiss");
  screenshots(QStringLiteral("refused"));
  click(QStringLiteral("chat-e2e-problem-action"));
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-e2e-problem")); }, std::chrono::seconds(10)));
  EXPECT_EQ(session->problems().refusals().size(), 1);
  screenshots(QStringLiteral("clear"));
}

TEST_F(E2eProblemWindow, TheRoomsDetailsTurnEncryptionOnAfterAConfirmation) {
  shotPrefix = QStringLiteral("e2esection");
  disk->full = false;
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  // Tall enough for the encryption section below the room's settings and its choice lists.
  window->resize(1440, 1640);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom + QStringLiteral("/details")));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-e2e-section")); }, std::chrono::seconds(20)));
  EXPECT_TRUE(textOf(QStringLiteral("chat-e2e-state")).contains("not end-to-end encrypted"));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-e2e-enable"))->isEnabled(); }));
  screenshots(QStringLiteral("off"));

  // By pointer, then Escape: nothing is asked of the server.
  click(QStringLiteral("chat-e2e-enable"));
  ASSERT_TRUE(shown(QStringLiteral("chat-e2e-confirm")));
  screenshots(QStringLiteral("confirm"));
  ASSERT_TRUE(focused(QStringLiteral("chat-e2e-confirm-no")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-e2e-confirm")));
  const auto enables = [&] {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString().endsWith("/e2e/enable")) ++n;
    return n;
  };
  EXPECT_EQ(enables(), 0);

  // Confirmed while no other device can receive a Welcome: refused, the room stays as it was.
  click(QStringLiteral("chat-e2e-enable"));
  click(QStringLiteral("chat-e2e-confirm-yes"));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("tarn-toast-message")).contains("No other device in this room"); },
                std::chrono::seconds(20)));
  ASSERT_TRUE(
      waitUntil([&] { return item(QStringLiteral("chat-e2e-enable"))->isEnabled(); }, std::chrono::seconds(20)));
  EXPECT_EQ(enables(), 0);
  EXPECT_TRUE(textOf(QStringLiteral("chat-e2e-state")).contains("not end-to-end encrypted"));

  // The user's second device publishes its key package; by keyboard this time: on.
  tarn::platform::ProviderContainer* c = tarn::platform::ViewModel::defaultContainer();
  tarn::test::runTask(tarn::chat::ensureBridge());
  const tarn::chat::MlsDevice other = tarn::chat::MlsDevice::create("dev-laptop");
  const QByteArray package = tarn::test::runTask(other.keyPackage());
  tarn::test::runTask(
      c->read(tarn::chat::e2eRelayServiceProvider)->putKeyPackage(QStringLiteral("dev-laptop"), package));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-e2e-enable"), 80));
  key(Qt::Key_Space);
  ASSERT_TRUE(focused(QStringLiteral("chat-e2e-confirm-no")));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused(QStringLiteral("chat-e2e-confirm-yes")));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-e2e-state")).contains("are end-to-end encrypted"); },
                        std::chrono::seconds(20)));
  EXPECT_EQ(enables(), 1);
  EXPECT_TRUE(gone(QStringLiteral("chat-e2e-enable")));
  // The room list knows it too, so the room's next send is encrypted (a reload of the list that
  // runs meanwhile shows it once it lands).
  const tarn::platform::Subscription keepRooms =
      c->listen(tarn::chat::chatRoomsProvider, [](const tarn::chat::ChatRoomsState&) {});
  EXPECT_TRUE(waitUntil(
      [&] {
        const auto rooms = c->read(tarn::chat::chatRoomsProvider).rooms;
        const auto it =
            std::find_if(rooms.begin(), rooms.end(), [](const tarn::chat::ChatRoom& r) { return r.id == kRoom; });
        return it != rooms.end() && it->e2eEnabled == true;
      },
      std::chrono::seconds(20)));
  screenshots(QStringLiteral("on"));

  // Ann's device has keys for the room: the safety number with it, a match by pointer.
  const tarn::chat::MlsDevice ann = tarn::chat::MlsDevice::create("dev-ann");
  const QByteArray annPackage = tarn::test::runTask(ann.keyPackage());
  server.control("POST", QStringLiteral("chat/e2e/device"),
                 QJsonObject{{"device", "dev-ann"},
                             {"user", "u-ann"},
                             {"key_package_base64", QString::fromLatin1(tarn::platform::base64Encode(annPackage))}});
  std::shared_ptr<tarn::chat::E2eSession> session = tarn::test::runTask(c->future(tarn::chat::e2eSessionProvider));
  const QStringList expected = tarn::chat::safetyGroups(
      tarn::chat::safetyNumber(tarn::test::runTask(session->ensureDevice()).publicKey(), ann.publicKey()));
  ASSERT_EQ(expected.size(), 12);
  click(QStringLiteral("chat-e2e-verify"));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-e2e-safety-match")); }, std::chrono::seconds(20)));
  QQuickItem* groups = item(QStringLiteral("chat-e2e-safety-groups"));
  ASSERT_NE(groups, nullptr);
  QStringList shownGroups;
  for (QQuickItem* child : groups->childItems())
    if (!child->property("text").toString().isEmpty()) shownGroups.append(child->property("text").toString());
  EXPECT_EQ(shownGroups, expected);
  // The QR picture on screen carries the same code.
  QQuickItem* qr = item(QStringLiteral("chat-e2e-safety-qr"));
  ASSERT_NE(qr, nullptr);
  ASSERT_TRUE(steady(QStringLiteral("chat-e2e-safety-qr")));
  const QRectF qrRect = qr->mapRectToScene(QRectF(0, 0, qr->width(), qr->height()));
  const qreal ratio = window->devicePixelRatio();
  const QImage qrShot = window->grabWindow().copy(QRect(int(qrRect.x() * ratio), int(qrRect.y() * ratio),
                                                        int(qrRect.width() * ratio), int(qrRect.height() * ratio)));
  const tarn::auth::QrImageResult qrRead = tarn::auth::readQrImage(qrShot);
  ASSERT_TRUE(qrRead.text.has_value());
  EXPECT_EQ(*qrRead.text, tarn::chat::safetyCodeOf(expected));
  screenshots(QStringLiteral("safety"));
  click(QStringLiteral("chat-e2e-safety-match"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-e2e-safety-verdict")) == "Verified"; }));
  ASSERT_TRUE(waitUntil([&] { return session->peers().roomStatus(kRoom).verified; }, std::chrono::seconds(10)));
  EXPECT_EQ(session->peers().keysOf(kRoom).value(QStringLiteral("dev-ann")),
            QString::fromLatin1(tarn::platform::base64Encode(ann.publicKey())));

  // A mismatch by keyboard clears the marks; closing reads the room again.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-e2e-safety-mismatch"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-e2e-safety-verdict")).contains("differ"); }));
  ASSERT_TRUE(waitUntil([&] { return !session->peers().roomStatus(kRoom).verified; }, std::chrono::seconds(10)));
  screenshots(QStringLiteral("safety-mismatch"));

  // The camera sees no code: the scanner shows its picture until closed, and nothing changes.
  click(QStringLiteral("chat-e2e-safety-scan"));
  ASSERT_TRUE(waitUntil([&] { return showsNow(QStringLiteral("qr-camera-preview")); }, std::chrono::seconds(15)));
  screenshots(QStringLiteral("safety-scanning"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-e2e-safety-scanner")));
  EXPECT_TRUE(textOf(QStringLiteral("chat-e2e-safety-verdict")).contains("differ"));
  // The other side's screen shows the same number's code; the camera reads it: verified.
  QTemporaryDir pictures;
  const QString theirs = pictures.filePath(QStringLiteral("their-code.png"));
  QImage framed(qrShot.width() + 160, qrShot.height() + 120, QImage::Format_RGB32);
  framed.fill(Qt::white);
  {
    QPainter paint(&framed);
    paint.drawImage(80, 60, qrShot);
  }
  ASSERT_TRUE(framed.save(theirs));
  camera->shown = tarn::platform::camera::stillPictureCamera(theirs);
  click(QStringLiteral("chat-e2e-safety-scan"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-e2e-safety-verdict")) == "Verified"; },
                        std::chrono::seconds(20)));
  ASSERT_TRUE(gone(QStringLiteral("chat-e2e-safety-scanner")));
  ASSERT_TRUE(waitUntil([&] { return session->peers().roomStatus(kRoom).verified; }, std::chrono::seconds(10)));
  screenshots(QStringLiteral("safety-scanned"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-e2e-safety")));
  EXPECT_TRUE(textOf(QStringLiteral("chat-e2e-state")).contains("are end-to-end encrypted"));
}

TEST_F(E2eProblemWindow, ARoomTurnedEncryptedWhileOpenSendsItsNextMessageOnlyAsCiphertext) {
  shotPrefix = QStringLiteral("e2esection");
  disk->full = false;
  ASSERT_NO_FATAL_FAILURE(openRoom());
  auto* screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  ASSERT_TRUE(waitUntil([&] { return screen->room()->detail().has_value(); }, std::chrono::seconds(20)));
  ASSERT_EQ(screen->room()->e2eEnabled(), false);
  ASSERT_TRUE(shown(QStringLiteral("chat-attach")));
  // The user's second device can receive the room's Welcome.
  tarn::platform::ProviderContainer* c = tarn::platform::ViewModel::defaultContainer();
  tarn::test::runTask(tarn::chat::ensureBridge());
  const tarn::chat::MlsDevice laptop = tarn::chat::MlsDevice::create("dev-laptop");
  tarn::test::runTask(c->read(tarn::chat::e2eRelayServiceProvider)
                          ->putKeyPackage(QStringLiteral("dev-laptop"), tarn::test::runTask(laptop.keyPackage())));

  // On from the room's details, over the open room.
  window->resize(1440, 1640);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom + QStringLiteral("/details")));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-e2e-section")); }, std::chrono::seconds(20)));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-e2e-enable"))->isEnabled(); }));
  click(QStringLiteral("chat-e2e-enable"));
  click(QStringLiteral("chat-e2e-confirm-yes"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-e2e-state")).contains("are end-to-end encrypted"); },
                        std::chrono::seconds(20)));
  shell->router().pop();
  window->resize(1440, 900);
  ASSERT_TRUE(at(QStringLiteral("/chat/") + kRoom));
  EXPECT_TRUE(shown(QStringLiteral("chat-thread-e2e-badge")));
  // Uploads are not encrypted: the composer offers none from now on.
  EXPECT_TRUE(gone(QStringLiteral("chat-attach")));

  // The very next message: only ciphertext reaches the server, and it reads here as written.
  click(QStringLiteral("chat-composer-input"));
  typeKeys(QStringLiteral("Secret hello"));
  key(Qt::Key_Return);
  const QString messages = QStringLiteral("/api/v1/chat/rooms/") + kRoom + QStringLiteral("/messages");
  QList<QJsonObject> sent;
  ASSERT_TRUE(waitUntil(
      [&] {
        sent.clear();
        for (const QJsonValue& v : server.requests()) {
          const QJsonObject r = v.toObject();
          if (r["method"].toString() == u"POST" && r["path"].toString() == messages)
            sent.append(QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object());
        }
        return !sent.isEmpty();
      },
      std::chrono::seconds(20)));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0]["encrypted"].toBool());
  EXPECT_FALSE(sent[0]["body"].toString().isEmpty());
  for (const QJsonValue& v : server.requests())
    EXPECT_FALSE(v.toObject()["body_text"].toString().contains("Secret hello"))
        << v.toObject()["path"].toString().toStdString();
  EXPECT_TRUE(waitUntil([&] {
    const auto& ms = screen->room()->messages();
    return !ms.isEmpty() && ms.last().encrypted == true &&
           screen->room()->encryptedTexts().plaintextOf(ms.last().id) == "Secret hello";
  }));
  screenshots(QStringLiteral("sent-encrypted"));

  // The room list shows the text this device wrote, never the ciphertext, to screen readers too.
  shell->router().pop();
  click(QStringLiteral("shell-tab-messages"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("hub-preview-room-ops")) == "You: Secret hello"; },
                        std::chrono::seconds(20)))
      << textOf(QStringLiteral("hub-preview-room-ops")).toStdString();
  QAccessibleInterface* row = QAccessible::queryAccessibleInterface(item(QStringLiteral("row-team-room-ops")));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->text(QAccessible::Name).contains("You: Secret hello")) << row->text(QAccessible::Name).toStdString();
  EXPECT_FALSE(row->text(QAccessible::Name).contains(sent[0]["body"].toString().left(16)));
  screenshots(QStringLiteral("list-preview"));
}

}  // namespace
