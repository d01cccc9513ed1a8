// The room's menu and title in the whole app against the stand-in server: the members sheet
// (a removal asked first, a cancelled one sends nothing), adding members, a rename, a mute by
// keyboard; blocking a direct room's peer and back; deleting a chat, which closes its screen;
// the title of a direct room whose peer the directory does not know opens the room's page,
// and a colleague's page (from the route and from a direct room's title) calls and messages
// them. Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-chatmenu-<step>-<look>-<width>.png.
#include "app/call/phone/call_placer.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/recents/recording_placer.h"

#include "app/chat/room/media_send.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QImage>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

class RoomMenuWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override {
    SignInWindowTest::SetUp();
    shotPrefix = QStringLiteral("chatmenu");
  }
  tarn::platform::ProviderContainer& container() { return *tarn::platform::ViewModel::defaultContainer(); }
  void openRoom(const QString& id, const QString& title) {
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + id));
    ASSERT_NO_FATAL_FAILURE(roomShown(id, title));
  }
  // The room's screen on top, its detail read.
  void roomShown(const QString& id, const QString& title) {
    ASSERT_TRUE(at(QStringLiteral("/chat/") + id));
    if (!title.isEmpty()) {
      ASSERT_TRUE(
          waitUntil([&] { return textOf(QStringLiteral("chat-thread-title")) == title; }, std::chrono::seconds(15)));
    }
    screen = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
          QQuickItem* page = visibleItem(window->contentItem(), QStringLiteral("chat-room-screen"));
          if (!page) return false;
          for (auto* s : page->findChildren<tarn::chat::ChatRoomScreen*>())
            if (s->roomId() == id && s->room() && s->room()->detail()) screen = s;
          return screen != nullptr;
        },
        std::chrono::seconds(15)));
  }
  QList<QJsonObject> bodies(const QString& method, const QString& path) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() == method && r["path"].toString() == path)
        out.append(QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object());
    }
    return out;
  }
  bool asked(const QString& method, const QString& path) {
    return !bodies(method, path).isEmpty() || requested(method, path);
  }
  bool requested(const QString& method, const QString& path) { return times(method, path) > 0; }
  int times(const QString& method, const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject()["method"].toString() == method && v.toObject()["path"].toString() == path) ++n;
    return n;
  }
  bool hasMember(const QString& userId) {
    if (!screen || !screen->room() || !screen->room()->detail()) return false;
    for (const auto& m : screen->room()->detail()->members)
      if (m.userId == userId) return true;
    return false;
  }
  // The menu by pointer, then one of its entries.
  void choose(const QString& entry) {
    click(QStringLiteral("chat-room-menu"));
    ASSERT_TRUE(shown(entry)) << entry.toStdString();
    click(entry);
  }
  // The menu by keyboard: Tab to its button, Space, Down to the entry, Return.
  void chooseByKeyboard(const QString& entry) {
    for (int i = 0; i < 40 && !focusedInside(QStringLiteral("chat-room-menu")); ++i) key(Qt::Key_Tab);
    ASSERT_TRUE(focusedInside(QStringLiteral("chat-room-menu"))) << focusName().toStdString();
    key(Qt::Key_Space);
    ASSERT_TRUE(shown(entry)) << entry.toStdString();
    for (int i = 0; i < 30 && focusName() != entry; ++i) key(Qt::Key_Down);
    ASSERT_EQ(focusName(), entry);
    key(Qt::Key_Return);
  }
  bool focusedInside(const QString& name) {
    QQuickItem* target = item(name);
    for (QQuickItem* i = window->activeFocusItem(); i; i = i->parentItem())
      if (i == target) return true;
    return false;
  }

  tarn::chat::ChatRoomScreen* screen = nullptr;
};

TEST_F(RoomMenuWindow, MembersAddRenameAndMuteFromTheMenu) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(openRoom(QStringLiteral("room-ops"), QStringLiteral("Ops")));
  const QString membersPath = QStringLiteral("/api/v1/chat/rooms/room-ops/members");

  // The owner's menu in every look (opened anew at each width, where its button is); the
  // narrow header moves the shared media into it.
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    for (const int width : {420, 1440}) {
      window->resize(width, 860);
      ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-room-menu"))->width() > 0; }));
      click(QStringLiteral("chat-room-menu"));
      ASSERT_TRUE(shown(QStringLiteral("chat-room-menu-members")));
      for (const char* entry : {"chat-room-menu-add-members", "chat-room-menu-rename", "chat-room-menu-mute",
                                "chat-room-menu-leave", "chat-room-menu-voice-call"})
        EXPECT_TRUE(shown(QString::fromLatin1(entry))) << entry;
      EXPECT_EQ(visibleItem(window->contentItem(), "chat-room-menu-shared") != nullptr, width == 420);
      screenshot(QStringLiteral("room-menu-%1-%2").arg(dark ? "dark" : "light").arg(width));
      click(QStringLiteral("chat-room-menu"));
      ASSERT_TRUE(gone(QStringLiteral("chat-room-menu-members")));
    }
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("chat-room-menu-members")));

  // Every member, the owner's remove buttons beside the others only.
  ASSERT_TRUE(shown(QStringLiteral("chat-members-sheet")));
  ASSERT_TRUE(shown(QStringLiteral("chat-member-u-bob")));
  EXPECT_TRUE(shown(QStringLiteral("chat-member-u-demo")));
  EXPECT_TRUE(shown(QStringLiteral("chat-member-remove-u-ann")));
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-member-remove-u-demo"), nullptr);
  screenshots(QStringLiteral("members"));
  window->resize(1440, 900);

  // A cancelled removal keeps the sheet and sends nothing.
  click(QStringLiteral("chat-member-remove-u-bob"));
  ASSERT_TRUE(shown(QStringLiteral("chat-member-remove-dialog")));
  ASSERT_TRUE(focused(QStringLiteral("chat-member-remove-no")));
  screenshots(QStringLiteral("remove-question"));
  window->resize(1440, 900);
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-member-remove-dialog")));
  EXPECT_TRUE(shown(QStringLiteral("chat-members-sheet")));

  // Agreed: the sheet closes, the member goes, the room is read again. Once it is, a removal the
  // cancel had sent would have been asked before this one.
  click(QStringLiteral("chat-member-remove-u-bob"));
  ASSERT_TRUE(shown(QStringLiteral("chat-member-remove-dialog")));
  click(QStringLiteral("chat-member-remove-yes"));
  ASSERT_TRUE(gone(QStringLiteral("chat-members-sheet")));
  ASSERT_TRUE(waitUntil([&] { return requested("DELETE", membersPath + "/u-bob"); }));
  ASSERT_TRUE(waitUntil([&] { return !hasMember(QStringLiteral("u-bob")); }, std::chrono::seconds(10)));
  EXPECT_EQ(times("DELETE", membersPath + "/u-bob"), 1);

  // Add a colleague by pointer.
  ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("chat-room-menu-add-members")));
  ASSERT_TRUE(shown(QStringLiteral("chat-add-members")));
  ASSERT_TRUE(shown(QStringLiteral("chat-add-person-u-ines")));
  click(QStringLiteral("chat-add-person-u-ines"));
  screenshots(QStringLiteral("add-members"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-add-go"));
  ASSERT_TRUE(gone(QStringLiteral("chat-add-members")));
  ASSERT_TRUE(waitUntil([&] { return bodies("POST", membersPath).size() == 1; }));
  EXPECT_EQ(bodies("POST", membersPath).first()["user_ids"].toArray(), QJsonArray{"u-ines"});
  ASSERT_TRUE(waitUntil([&] { return hasMember(QStringLiteral("u-ines")); }, std::chrono::seconds(10)));

  // Rename: the same name with spaces sends nothing, a new one is sent trimmed.
  const QString roomPath = QStringLiteral("/api/v1/chat/rooms/room-ops");
  ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("chat-room-menu-rename")));
  ASSERT_TRUE(shown(QStringLiteral("chat-rename-dialog")));
  ASSERT_TRUE(focused(QStringLiteral("chat-rename-input")));
  EXPECT_EQ(textOf(QStringLiteral("chat-rename-input")), "Ops");
  key(Qt::Key_End);
  typeKeys(QStringLiteral("  "));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-rename-dialog")));
  // A late request would still come before the next name's, whose body the next step reads first.
  EXPECT_TRUE(bodies("PATCH", roomPath).isEmpty());
  ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("chat-room-menu-rename")));
  ASSERT_TRUE(focused(QStringLiteral("chat-rename-input")));
  key(Qt::Key_End);
  typeKeys(QStringLiteral(" night "));
  screenshots(QStringLiteral("rename"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-rename-save"));
  ASSERT_TRUE(waitUntil([&] { return bodies("PATCH", roomPath).size() == 1; }));
  EXPECT_EQ(bodies("PATCH", roomPath).first()["name"].toString(), "Ops night");
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("chat-thread-title")) == "Ops night"; }, std::chrono::seconds(10)));

  // Mute for eight hours, by keyboard.
  ASSERT_NO_FATAL_FAILURE(chooseByKeyboard(QStringLiteral("chat-room-menu-mute")));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-mute-sheet")));
  ASSERT_TRUE(focused(QStringLiteral("chat-room-mute-8h")));
  screenshots(QStringLiteral("mute"));
  window->resize(1440, 900);
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-room-mute-sheet")));
  ASSERT_TRUE(waitUntil([&] { return bodies("PUT", roomPath + "/mute").size() == 1; }));
  EXPECT_EQ(bodies("PUT", roomPath + "/mute").first()["duration"].toString(), "8h");
  // The menu offers to unmute now.
  ASSERT_TRUE(waitUntil(
      [&] {
        click(QStringLiteral("chat-room-menu"));
        const bool offered = visibleItem(window->contentItem(), "chat-room-menu-unmute") != nullptr;
        click(QStringLiteral("chat-room-menu"));
        return offered;
      },
      std::chrono::seconds(10)));
}

// Whoever may change the company's settings opens the room's retention and legal hold from its
// menu: by keyboard the days are typed and saved, by pointer the hold is switched off again.
TEST_F(RoomMenuWindow, TheRetentionAndLegalHoldFromTheMenuForASettingsWriter) {
  server.setState(
      {{"me.profile.u-demo",
        QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "settings:write"}, {"reach", "company"}}}}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(openRoom(QStringLiteral("room-ops"), QStringLiteral("Ops")));
  const QString path = QStringLiteral("/api/v1/chat/rooms/room-ops/retention");

  ASSERT_NO_FATAL_FAILURE(chooseByKeyboard(QStringLiteral("chat-room-menu-admin-retention")));
  ASSERT_TRUE(shown(QStringLiteral("chat-retention-save")));
  ASSERT_TRUE(waitUntil([&] { return focused(QStringLiteral("chat-retention-days-input")); }))
      << focusName().toStdString();
  screenshots(QStringLiteral("admin-retention"));
  window->resize(1440, 900);
  item(QStringLiteral("chat-retention-days-input"))->forceActiveFocus();
  typeKeys(QStringLiteral("90"));
  // The dialog's switch (the room's banner below takes the same name once the hold is on).
  const auto holdSwitch = [&] {
    return visibleItem(item(QStringLiteral("chat-retention-dialog")), "chat-retention-hold");
  };
  ASSERT_NE(holdSwitch(), nullptr);
  clickAt(holdSwitch()->mapToScene(QPointF(holdSwitch()->width() / 2, holdSwitch()->height() / 2)));
  ASSERT_TRUE(waitUntil([&] { return holdSwitch()->property("value").toBool(); }));
  item(QStringLiteral("chat-retention-days-input"))->forceActiveFocus();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-retention-dialog")));
  const auto stored = [&] {
    return QJsonDocument::fromJson(server.plain("GET", path, {}, server.signIn()).body).object();
  };
  ASSERT_TRUE(waitUntil([&] { return bodies("PUT", path).size() == 1; }));
  EXPECT_EQ(stored(), (QJsonObject{{"legal_hold", true}, {"retention_days", 90}}));

  // Again: it opens with what was saved; the hold goes off by keyboard, saved by pointer.
  ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("chat-room-menu-admin-retention")));
  ASSERT_TRUE(shown(QStringLiteral("chat-retention-save")));
  EXPECT_EQ(textOf(QStringLiteral("chat-retention-days")), "90");
  ASSERT_TRUE(waitUntil([&] { return focused(QStringLiteral("chat-retention-days-input")); }));
  ASSERT_NE(holdSwitch(), nullptr);
  ASSERT_TRUE(holdSwitch()->property("value").toBool());
  holdSwitch()->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return !holdSwitch()->property("value").toBool(); }));
  click(QStringLiteral("chat-retention-save"));
  ASSERT_TRUE(gone(QStringLiteral("chat-retention-dialog")));
  ASSERT_TRUE(waitUntil([&] { return bodies("PUT", path).size() == 2; }));
  EXPECT_EQ(stored(), (QJsonObject{{"legal_hold", false}, {"retention_days", 90}}));

  // Escape leaves it without saving; the keyboard is back in the room.
  ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("chat-room-menu-admin-retention")));
  ASSERT_TRUE(shown(QStringLiteral("chat-retention-save")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-retention-dialog")));
  EXPECT_EQ(bodies("PUT", path).size(), 2);
}

TEST_F(RoomMenuWindow, BlockTheTitleAColleaguesPageAndDeleteTheChat) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  auto placer = std::make_shared<tarn::test::RecordingPlacer>();
  container().readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);

  // Block the peer by pointer, unblock by keyboard: PUT then DELETE, the note follows.
  ASSERT_NO_FATAL_FAILURE(openRoom(QStringLiteral("room-dm-ann"), QStringLiteral("Ann")));
  const QString block = QStringLiteral("/api/v1/chat/blocks/u-ann");
  ASSERT_TRUE(waitUntil([&] { return requested("GET", "/api/v1/chat/blocks"); }));
  ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("chat-room-menu-block")));
  ASSERT_TRUE(waitUntil([&] { return requested("PUT", block); }));
  ASSERT_TRUE(shown(QStringLiteral("chat-blocked-note")));
  screenshots(QStringLiteral("blocked"));
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(chooseByKeyboard(QStringLiteral("chat-room-menu-unblock")));
  ASSERT_TRUE(waitUntil([&] { return requested("DELETE", block); }));
  ASSERT_TRUE(gone(QStringLiteral("chat-blocked-note")));

  // Ann is not in the company directory: her title opens the room's page.
  click(QStringLiteral("chat-title-button"));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-dm-ann/details")));
  shell->router().pop();
  ASSERT_TRUE(at(QStringLiteral("/chat/room-dm-ann")));

  // A colleague's page: the bar names them, their numbers each with a call button.
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/team/u-ines")));
  ASSERT_TRUE(shown(QStringLiteral("team-detail-page-u-ines")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("team-title")) == QStringLiteral("Inès Moreau"); },
                        std::chrono::seconds(10)));
  EXPECT_EQ(textOf(QStringLiteral("team-name")), QStringLiteral("Inès Moreau"));
  EXPECT_EQ(textOf(QStringLiteral("profile-subtitle")), "Support lead · Support");
  ASSERT_TRUE(shown(QStringLiteral("team-number-0")));
  EXPECT_TRUE(shown(QStringLiteral("team-call-1")));
  screenshots(QStringLiteral("team-page"));
  window->resize(1440, 900);
  click(QStringLiteral("team-action-call"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"204"}; }));
  ASSERT_TRUE(tabTo(QStringLiteral("team-action-video"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return placer->videoDialled == QStringList{"204"}; }));
  ASSERT_TRUE(tabTo(QStringLiteral("team-call-1"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 3 && placer->dialled.last() == "+33612345678"; }));

  // Message opens the direct room; its title comes back to the colleague.
  click(QStringLiteral("team-action-message"));
  ASSERT_TRUE(waitUntil([&] { return location().startsWith("/chat/") && location() != "/chat/room-dm-ann"; },
                        std::chrono::seconds(10)));
  const QString dm = location().mid(6);
  ASSERT_NO_FATAL_FAILURE(roomShown(dm, QString()));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-title-button"), 30));
  key(Qt::Key_Return);
  ASSERT_TRUE(at(QStringLiteral("/team/u-ines")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at(QStringLiteral("/chat/") + dm)) << location().toStdString() << " focus " << focusName().toStdString();

  // Deleting the chat asks first, then its screen closes.
  const QString clear = QStringLiteral("/api/v1/chat/rooms/") + dm + QStringLiteral("/clear");
  ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("chat-room-menu-delete-chat")));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-confirm")));
  ASSERT_TRUE(focused(QStringLiteral("chat-room-confirm-no")));
  screenshots(QStringLiteral("delete-question"));
  window->resize(1440, 900);
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-room-confirm")));
  ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("chat-room-menu-delete-chat")));
  click(QStringLiteral("chat-room-confirm-yes"));
  ASSERT_TRUE(waitUntil([&] { return !bodies("POST", clear).isEmpty(); }));
  EXPECT_TRUE(bodies("POST", clear).first()["delete_chat"].toBool());
  ASSERT_TRUE(waitUntil([&] { return location() != QStringLiteral("/chat/") + dm; }, std::chrono::seconds(10)));
  EXPECT_EQ(location(), "/team/u-ines");
  // The screen closed on the answer to the agreed one: one the cancel had sent came before it.
  EXPECT_EQ(bodies("POST", clear).size(), 1);
}

// Pictures picked for a room are shown before they go: the strip shows each, a tap shows one
// large, its badge or Delete removes it, the caption goes with the first, Esc drops the pick.
TEST_F(RoomMenuWindow, PicturesArePreviewedBeforeTheyGo) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(openRoom(QStringLiteral("room-ops"), QStringLiteral("Ops")));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QList<QUrl> files;
  const QList<QColor> colours{Qt::red, Qt::darkGreen, Qt::blue};
  for (int i = 0; i < colours.size(); ++i) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(colours.at(i));
    const QString path = dir.filePath(QStringLiteral("board-%1.png").arg(i));
    ASSERT_TRUE(image.save(path));
    files.append(QUrl::fromLocalFile(path));
  }
  QQuickItem* page = item(QStringLiteral("chat-room-screen"));
  ASSERT_NE(page, nullptr);
  auto* media = page->findChild<tarn::chat::MediaSendState*>();
  QObject* sheet = page->findChild<QObject*>(QStringLiteral("chat-media-sheet"));
  ASSERT_NE(media, nullptr);
  ASSERT_NE(sheet, nullptr);
  // As the gallery's pick hands them over.
  const auto pick = [&] {
    media->begin(files);
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(shown(QStringLiteral("chat-media-strip")));
  };
  ASSERT_NO_FATAL_FAILURE(pick());
  ASSERT_TRUE(shown(QStringLiteral("chat-media-item-2")));
  EXPECT_EQ(textOf(QStringLiteral("chat-media-counter")), "1 / 3");
  EXPECT_TRUE(shown(QStringLiteral("chat-media-large")));
  EXPECT_TRUE(shown(QStringLiteral("chat-media-original")));
  screenshots(QStringLiteral("media-send"));
  window->resize(1440, 900);

  // By pointer: show the third, remove it.
  click(QStringLiteral("chat-media-item-2"));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-media-counter")) == "3 / 3"; }));
  click(QStringLiteral("chat-media-remove-2"));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-media-counter")) == "2 / 2"; }));
  EXPECT_TRUE(gone(QStringLiteral("chat-media-item-2")));
  // By keyboard: the first tile, Delete.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-media-item-0"), 20));
  key(Qt::Key_Delete);
  ASSERT_TRUE(gone(QStringLiteral("chat-media-item-1")));
  EXPECT_TRUE(gone(QStringLiteral("chat-media-counter")));
  EXPECT_EQ(media->files(), QList<QUrl>{files.at(1)});

  // A caption, then Send: the one picture goes with it.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-media-caption"), 20));
  typeKeys(QStringLiteral("Whiteboard"));
  click(QStringLiteral("chat-media-send"));
  ASSERT_TRUE(gone(QStringLiteral("chat-media-strip")));
  const QString attachments = QStringLiteral("/api/v1/chat/rooms/room-ops/attachments");
  QStringList sent;
  ASSERT_TRUE(waitUntil(
      [&] {
        sent.clear();
        for (const QJsonValue& v : server.requests()) {
          const QJsonObject r = v.toObject();
          if (r["method"].toString() == "POST" && r["path"].toString() == attachments) {
            const QUrlQuery q(r["query"].toString());
            sent.append(q.queryItemValue("file_name") + "|" + q.queryItemValue("caption"));
          }
        }
        return !sent.isEmpty();
      },
      std::chrono::seconds(15)));
  ASSERT_EQ(sent.size(), 1) << sent.join(',').toStdString();
  EXPECT_TRUE(sent.first().endsWith("|Whiteboard")) << sent.first().toStdString();
  EXPECT_TRUE(sent.first().startsWith("board-1")) << sent.first().toStdString();

  // Esc drops a pick: nothing more goes.
  ASSERT_NO_FATAL_FAILURE(pick());
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-media-strip")));
  EXPECT_EQ(media->count(), 0);
  EXPECT_TRUE(at(QStringLiteral("/chat/room-ops")));
  // A message sent next goes after anything the dropped pick would have sent.
  click(QStringLiteral("chat-composer-input"));
  ASSERT_TRUE(focused(QStringLiteral("chat-composer-input")));
  typeKeys(QStringLiteral("After the pick"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    for (const QJsonObject& b : bodies("POST", QStringLiteral("/api/v1/chat/rooms/room-ops/messages")))
      if (b["body"].toString() == "After the pick") return true;
    return false;
  }));
  int posts = 0;
  for (const QJsonValue& v : server.requests())
    if (v.toObject()["method"].toString() == "POST" && v.toObject()["path"].toString() == attachments) ++posts;
  EXPECT_EQ(posts, 1);
}

}  // namespace
