// The composer's GIF and sticker tray and the room's AI assists in the whole app, in a real
// window against the stand-in server and its stand-in GIF provider: GIFs searched and sent by
// pointer, a provider sticker sent by keyboard and listed as recent, an own sticker made from
// a photo and sent, each shown in its bubble; a draft reply taken into the composer, a message
// translated, the room summarised, and the assists gone once the server turns them off; with a
// host that has a language model, replies suggested on the device and one taken by keyboard.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-tray-<step>-<look>-<width>.png.
#include "app/ai/room/room_ai.h"
#include "app/chat/composer/gif_grid.h"
#include "app/chat/composer/sticker_cells.h"
#include "app/chat/composer/sticker_library.h"
#include "app/chat/composer/sticker_panel.h"
#include "app/chat/composer/sticker_search.h"
#include "app/chat/message/gif_view.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/platform/channels/channels.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "tests/ai/ondevice/on_device_host.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

const QString kRoom = QStringLiteral("room-ops");

class TrayWindow : public tarn::test::SignInWindowTest {
 protected:
  void openRoom() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    tarn::platform::ViewModel::defaultContainer()
        ->readNotifier(tarn::chat::gifApiBaseProvider)
        .setState(server.baseUrl() + "/_gifs/v1");
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-room-screen")) != nullptr; }));
    page = item(QStringLiteral("chat-room-screen"));
    ASSERT_TRUE(waitUntil(
        [&] {
          screen = page->findChild<tarn::chat::ChatRoomScreen*>();
          return screen && screen->timeline()->loaded();
        },
        std::chrono::seconds(20)));
    panel = page->findChild<tarn::chat::StickerPanelState*>();
    ASSERT_NE(panel, nullptr);
  }
  // The gif of the room's newest message as the server keeps it.
  QJsonObject lastSentGif() {
    QJsonObject gif;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r.value("method").toString() != "POST" ||
          r.value("path").toString() != "/api/v1/chat/rooms/room-ops/messages")
        continue;
      gif = QJsonDocument::fromJson(r.value("body_text").toString().toUtf8()).object().value("gif").toObject();
    }
    return gif;
  }
  QQuickItem* page = nullptr;
  tarn::chat::ChatRoomScreen* screen = nullptr;
  tarn::chat::StickerPanelState* panel = nullptr;
};

TEST_F(TrayWindow, GifsAndStickersAreSearchedSentAndShownInTheirBubbles) {
  shotPrefix = QStringLiteral("tray");
  ASSERT_NO_FATAL_FAILURE(openRoom());

  // By pointer: the tray opens on the provider's trending GIFs.
  click(QStringLiteral("convo-stickers"));
  ASSERT_TRUE(shown(QStringLiteral("sticker-panel")));
  ASSERT_TRUE(shown(QStringLiteral("gif-item-g-1")));
  EXPECT_TRUE(shown(QStringLiteral("gif-powered")));
  EXPECT_FALSE(showsNow(QStringLiteral("sticker-sections")));
  screenshots(QStringLiteral("gifs"));

  click(QStringLiteral("sticker-search"));
  ASSERT_TRUE(focused(QStringLiteral("gif-search")));
  typeKeys(QStringLiteral("cat"));
  ASSERT_TRUE(waitUntil([&] { return panel->search()->query() == "cat" && showsNow(QStringLiteral("gif-item-g-6")); }));
  ASSERT_TRUE(gone(QStringLiteral("gif-item-g-1")));
  screenshots(QStringLiteral("search"));
  click(QStringLiteral("gif-item-g-6"));
  ASSERT_TRUE(shown(QStringLiteral("chat-gif-g-6")));
  EXPECT_EQ(lastSentGif().value("provider").toString(), "giphy");
  EXPECT_EQ(lastSentGif().value("url").toString(), server.baseUrl() + "/_gifs/media/g-6.gif");
  // The provider is told of the send.
  EXPECT_TRUE(waitUntil([&] { return server.state().value("gifs.onsent").toArray() == QJsonArray{"g-6"}; }));
  QQuickItem* bubble = item(QStringLiteral("chat-gif-g-6"));
  ASSERT_NE(bubble, nullptr);
  EXPECT_DOUBLE_EQ(bubble->width(), 240);
  EXPECT_DOUBLE_EQ(bubble->height(), 180);
  screenshots(QStringLiteral("gif-sent"));

  // Writing again closes the tray.
  click(QStringLiteral("chat-composer-input"));
  ASSERT_TRUE(gone(QStringLiteral("sticker-panel")));

  // By keyboard: the toggle, the stickers tab, the provider's stickers, Return sends the first.
  ASSERT_TRUE(tabTo(QStringLiteral("convo-stickers"), 3));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("sticker-panel")));
  ASSERT_TRUE(focused(QStringLiteral("sticker-search")));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused(QStringLiteral("sticker-tab-gifs")));
  key(Qt::Key_Right);
  ASSERT_TRUE(waitUntil([&] { return panel->tab() == "stickers" && panel->section() == "giphy"; }));
  ASSERT_TRUE(shown(QStringLiteral("gif-item-s-1")));
  EXPECT_TRUE(shown(QStringLiteral("sticker-section-giphy")));
  screenshots(QStringLiteral("stickers"));
  // Past the section chips into the grid: its current cell holds the keyboard.
  QStringList walked;
  for (int i = 0; i < 8 && !focusName().startsWith("gif-item-"); ++i) {
    key(Qt::Key_Tab);
    walked.append(focusName());
  }
  ASSERT_EQ(focusName(), "gif-item-s-1") << walked.join(", ").toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-gif-s-1")));
  EXPECT_TRUE(lastSentGif().value("sticker").toBool());
  // Sent, it is the first of the recent stickers.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("sticker-panel")));
  click(QStringLiteral("convo-stickers"));
  ASSERT_TRUE(shown(QStringLiteral("sticker-panel")));
  ASSERT_TRUE(waitUntil([&] { return panel->tab() == "stickers"; }));
  click(QStringLiteral("sticker-section-recent"));
  ASSERT_TRUE(shown(QStringLiteral("sticker-item-giphy-s-1")));

  // An own sticker made from a photo (the create tile's picker hands the file over), then sent.
  click(QStringLiteral("sticker-section-mine"));
  ASSERT_TRUE(shown(QStringLiteral("sticker-create")));
  QTemporaryDir dir;
  QImage photo(1200, 800, QImage::Format_RGB32);
  photo.fill(QColor(30, 120, 200));
  const QString file = dir.filePath("photo.jpg");
  ASSERT_TRUE(photo.save(file, "JPG"));
  panel->library()->createSticker({QUrl::fromLocalFile(file)});
  ASSERT_TRUE(waitUntil([&] { return panel->cells()->stickers().size() == 2; }, std::chrono::seconds(15)));
  const QString own = panel->cells()->stickers().at(1).key;
  ASSERT_TRUE(own.startsWith("sticker-item-velk-st-mine-")) << own.toStdString();
  ASSERT_TRUE(waitUntil([&] { return panel->cells()->stickers().at(1).source.startsWith("data:image/png"); }));
  screenshots(QStringLiteral("mine"));
  click(own);
  const QString ownId = own.mid(QStringLiteral("sticker-item-velk-").size());
  ASSERT_TRUE(shown(QStringLiteral("chat-gif-") + ownId));
  EXPECT_EQ(lastSentGif().value("provider").toString(), "velk");
  ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("chat-gif-") + ownId + "-unavailable"); }));
  QQuickItem* sticker = item(QStringLiteral("chat-gif-") + ownId);
  ASSERT_NE(sticker, nullptr);
  EXPECT_DOUBLE_EQ(sticker->width(), 160);
  screenshots(QStringLiteral("sticker-sent"));
}

TEST_F(TrayWindow, AiDraftTranslationAndSummaryUntilTheServerTurnsThemOff) {
  shotPrefix = QStringLiteral("ai");
  ASSERT_NO_FATAL_FAILURE(openRoom());

  // A draft for the room, by pointer, taken into the composer.
  click(QStringLiteral("chat-attach"));
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-ai-draft")));
  // This host has no language model: no replies of its own.
  EXPECT_FALSE(showsNow(QStringLiteral("chat-attach-ai-replies")));
  click(QStringLiteral("chat-attach-ai-draft"));
  ASSERT_TRUE(shown(QStringLiteral("chat-ai-result")));
  EXPECT_EQ(textOf(QStringLiteral("chat-ai-text")), "Thanks everyone, I will follow up today.");
  screenshots(QStringLiteral("draft"));
  click(QStringLiteral("chat-ai-use"));
  ASSERT_TRUE(gone(QStringLiteral("chat-ai-result")));
  ASSERT_TRUE(waitUntil(
      [&] { return textOf(QStringLiteral("chat-composer-input")) == "Thanks everyone, I will follow up today."; }));

  // A message translated, by keyboard from its action sheet.
  QString messageId;
  for (const tarn::chat::ChatMessage& m : screen->room()->messages())
    if (!m.body.isEmpty() && !m.encrypted.value_or(false) && !m.isDeleted() && !m.systemKind) messageId = m.id;
  ASSERT_FALSE(messageId.isEmpty());
  QMetaObject::invokeMethod(page, "openActions", Q_ARG(QVariant, messageId));
  ASSERT_TRUE(shown(QStringLiteral("chat-action-translate")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-action-translate"), 30));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-ai-result")));
  EXPECT_TRUE(textOf(QStringLiteral("chat-ai-text")).startsWith("[en] ")) << textOf("chat-ai-text").toStdString();
  EXPECT_FALSE(showsNow(QStringLiteral("chat-ai-use")));
  ASSERT_TRUE(focused(QStringLiteral("chat-ai-close")));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-ai-result")));

  // The room's summary from its menu's choice.
  QMetaObject::invokeMethod(page, "runMenu", Q_ARG(QVariant, QStringLiteral("summary")));
  ASSERT_TRUE(shown(QStringLiteral("chat-ai-result")));
  EXPECT_TRUE(textOf(QStringLiteral("chat-ai-text")).endsWith("mostly about the next release."));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-ai-result")));

  // A thread's summary, from its panel once it has a reply: by pointer, then by keyboard.
  server.control("POST", QStringLiteral("chat/rooms/room-ops/messages"),
                 QJsonObject{{"sender_user_id", "u-ann"}, {"body", "Friday works"}, {"parent_id", messageId}});
  server.control("POST", QStringLiteral("events/publish"),
                 QJsonObject{{"type", "chat.message_created"}, {"data", QJsonObject{{"room_id", kRoom}}}});
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const tarn::chat::ChatMessage& m : screen->room()->messages())
          if (m.parentId == messageId) return true;
        return false;
      },
      std::chrono::seconds(15)));
  screen->shownThread()->open(messageId);
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-summarise")));
  click(QStringLiteral("chat-thread-summarise"));
  ASSERT_TRUE(shown(QStringLiteral("chat-ai-result")));
  EXPECT_EQ(textOf(QStringLiteral("chat-ai-title")), "Thread summary");
  EXPECT_EQ(textOf(QStringLiteral("chat-ai-text")), "A thread of 1 reply, agreeing on Friday.");
  EXPECT_TRUE(waitUntil([&] {
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["path"].toString() == "/api/v1/chat/rooms/room-ops/ai/summary" &&
          QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object().value("thread_id").toString() ==
              messageId)
        return true;
    }
    return false;
  }));
  screenshots(QStringLiteral("thread-summary"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-ai-result")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-thread-summarise"), 40)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-ai-result")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-ai-result")));

  // Not an assist, but in the same panel: following the thread, by pointer and by keyboard.
  auto asked = [&](const QString& method) {
    return waitUntil([&] {
      for (const QJsonValue& v : server.requests())
        if (v.toObject()["method"].toString() == method &&
            v.toObject()["path"].toString() == "/api/v1/chat/rooms/room-ops/threads/" + messageId + "/follow")
          return true;
      return false;
    });
  };
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-follow")));
  click(QStringLiteral("chat-thread-follow"));
  EXPECT_TRUE(asked("PUT"));
  EXPECT_TRUE(waitUntil([&] { return screen->shownThread()->following(); }));
  EXPECT_EQ(item(QStringLiteral("chat-thread-follow"))->property("label").toString(), "Unfollow");
  ASSERT_TRUE(tabTo(QStringLiteral("chat-thread-follow"), 40)) << focusName().toStdString();
  key(Qt::Key_Return);
  EXPECT_TRUE(asked("DELETE"));
  EXPECT_TRUE(waitUntil([&] { return !screen->shownThread()->following(); }));

  // A reply sent to the room's conversation too, with the switch under the thread.
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-also")));
  click(QStringLiteral("chat-thread-also"));
  EXPECT_TRUE(waitUntil([&] { return screen->shownThread()->alsoInRoom(); }));
  click(QStringLiteral("chat-thread-body"));
  typeKeys(QStringLiteral("For everyone"));
  key(Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] {
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      const QJsonObject body = QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object();
      if (r["method"].toString() == "POST" && r["path"].toString() == "/api/v1/chat/rooms/room-ops/messages" &&
          body.value("body").toString() == "For everyone" && body.value("parent_id").toString() == messageId &&
          body.value("also_send_to_chat").toBool())
        return true;
    }
    return false;
  }));
  EXPECT_TRUE(waitUntil([&] {
    for (const tarn::chat::ChatMessage& m : screen->room()->messages())
      if (m.body == u"For everyone") return true;
    return false;
  }));
  screen->shownThread()->close();

  // The server turns the assists off: the refused draft turns them off here too.
  server.setState(QJsonObject{{"chat.ai_off", true}});
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-ai-draft"));
  ASSERT_TRUE(
      waitUntil([&] { return tarn::platform::ViewModel::defaultContainer()->read(tarn::ai::chatAiOffProvider); }));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-ai-result")));
  click(QStringLiteral("chat-attach"));
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-file")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-attach-ai-draft")));
  screenshots(QStringLiteral("off"));
}

// With the server's chat AI off from the start, nothing asks it unbidden: opening the room and
// a message arriving send no AI request; the first assist the user asks for is refused and says
// so, and after it no assist reaches the server again, whichever the user tries.
TEST_F(TrayWindow, WithTheServersAiOffOnlyTheFirstAskedAssistReachesIt) {
  server.setState(QJsonObject{{"chat.ai_off", true}});
  ASSERT_NO_FATAL_FAILURE(openRoom());
  static const QRegularExpression aiRoute(QStringLiteral("^/api/v1/chat/rooms/[^/]+/(messages/[^/]+/)?ai/"));
  const auto aiRequests = [&] {
    QStringList paths;
    for (const QJsonValue& v : server.requests())
      if (aiRoute.match(v.toObject()["path"].toString()).hasMatch()) paths << v.toObject()["path"].toString();
    return paths;
  };
  server.control("POST", QStringLiteral("chat/rooms/room-ops/messages"),
                 QJsonObject{{"sender_user_id", "u-ann"}, {"body", "Anyone free at three?"}});
  server.control("POST", QStringLiteral("events/publish"),
                 QJsonObject{{"type", "chat.message_created"}, {"data", QJsonObject{{"room_id", kRoom}}}});
  QString messageId;
  ASSERT_TRUE(waitUntil([&] {
    for (const tarn::chat::ChatMessage& m : screen->room()->messages())
      if (m.body == u"Anyone free at three?") messageId = m.id;
    return !messageId.isEmpty();
  }));
  EXPECT_EQ(aiRequests(), QStringList()) << "asked unbidden";

  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-ai-draft"));
  ASSERT_TRUE(toastSays(QStringLiteral("AI features are turned off for this server.")));
  EXPECT_EQ(aiRequests().size(), 1) << aiRequests().join(',').toStdString();

  // The draft and the translation are no longer offered (this host has no model of its own);
  // the summary says AI is off without asking.
  click(QStringLiteral("chat-attach"));
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-file")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-attach-ai-draft")));
  key(Qt::Key_Escape);
  QMetaObject::invokeMethod(page, "openActions", Q_ARG(QVariant, messageId));
  ASSERT_TRUE(shown(QStringLiteral("chat-action-copy")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-action-translate")));
  key(Qt::Key_Escape);
  QMetaObject::invokeMethod(page, "runMenu", Q_ARG(QVariant, QStringLiteral("summary")));
  ASSERT_TRUE(toastSays(QStringLiteral("AI features are turned off for this server.")));
  EXPECT_EQ(aiRequests().size(), 1) << aiRequests().join(',').toStdString();
}

// A host with a model that suggests replies, and a server that allows on-device AI: the attach
// sheet offers them; the model reads the room's last lines; a failure is the toast of its code.
TEST_F(TrayWindow, RepliesSuggestedOnTheDeviceGoIntoTheComposer) {
  shotPrefix = QStringLiteral("ai-replies");
  const QString channel = QStringLiteral("com.quorvane.velk/ondevice_ai");
  QStringList asked;  // the text of each generate call
  bool refuse = false;
  tarn::platform::ChannelHub::instance().setMethodHandler(
      channel, [&](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
        if (method == u"capabilities")
          co_return QVariantMap{{"status", "available"}, {"summaries", true}, {"replies", true}, {"translate", false}};
        if (method != u"generate" || refuse) throw tarn::platform::ChannelError(QStringLiteral("guardrail"), {});
        asked << args.toMap().value(QStringLiteral("text")).toString();
        co_return QStringLiteral(
            "1) Sounds good\n- \u201cI'll join at ten\u201d\nOptions:\n(3) SOUNDS GOOD\n* Can we move it?");
      });
  struct Reset {
    QString channel;
    ~Reset() { tarn::platform::ChannelHub::instance().setMethodHandler(channel, {}); }
  } reset{channel};
  server.setState({{"captions.options", tarn::test::onDeviceCaptionOptions(true)}});
  ASSERT_NO_FATAL_FAILURE(openRoom());

  click(QStringLiteral("chat-attach"));
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-ai-replies")));
  click(QStringLiteral("chat-attach-ai-replies"));
  ASSERT_TRUE(shown(QStringLiteral("chat-ai-replies")));
  ASSERT_EQ(asked.size(), 1);
  const QStringList lines = asked.first().split('\n');
  EXPECT_LE(lines.size(), 20);
  EXPECT_FALSE(lines.last().isEmpty());
  EXPECT_EQ(item(QStringLiteral("chat-ai-reply-0"))->property("label").toString(), "Sounds good");
  EXPECT_EQ(item(QStringLiteral("chat-ai-reply-1"))->property("label").toString(), "I'll join at ten");
  EXPECT_EQ(item(QStringLiteral("chat-ai-reply-2"))->property("label").toString(), "Can we move it?");
  EXPECT_FALSE(showsNow(QStringLiteral("chat-ai-reply-3")));
  ASSERT_TRUE(focused(QStringLiteral("chat-ai-reply-0")));
  screenshots(QStringLiteral("sheet"));
  // By keyboard: Tab to the second, Return takes it.
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused(QStringLiteral("chat-ai-reply-1")));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-ai-replies")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-composer-input")) == "I'll join at ten"; }));
  EXPECT_TRUE(focused(QStringLiteral("chat-composer-input")));

  // The model refuses: its text as a toast, no sheet, the composer kept.
  refuse = true;
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-ai-replies"));
  ASSERT_TRUE(waitUntil([&] { return textOf("tarn-toast-message") == "The on-device model declined this text."; }));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-ai-replies")));
  EXPECT_EQ(textOf(QStringLiteral("chat-composer-input")), "I'll join at ten");
}

// Not a tray part, but met in the same room: scrolled up, the room offers the way back to the
// newest message and counts what others posted meanwhile.
TEST_F(TrayWindow, ScrolledUpTheRoomCountsNewMessagesBelowAndGoesBackToTheLatest) {
  shotPrefix = QStringLiteral("latest");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  EXPECT_FALSE(showsNow(QStringLiteral("convo-scroll-down")));
  QQuickItem* list = item(QStringLiteral("chat-message-list"));
  ASSERT_NE(list, nullptr);
  // To the oldest loaded message; again until the rows have come (a loaded machine lays them out
  // late, and positioning before then moves nothing).
  const auto scrollUp = [&] {
    ::testing::AssertionResult up = tarn::test::waitFor("the way back to the latest offered", [&] {
      QMetaObject::invokeMethod(list, "positionViewAtEnd");
      return showsNow(QStringLiteral("convo-scroll-down"));
    });
    if (!up)
      up << " (list at " << list->property("contentY").toDouble() << " from " << list->property("originY").toDouble()
         << ", " << list->property("contentHeight").toDouble() << " high, " << list->property("fromLatest").toDouble()
         << " from the latest; " << list->property("count").toInt() << " rows; the room "
         << (screen->scroll()->property("awayFromLatest").toBool() ? "away" : "at the latest") << ")";
    return up;
  };
  ASSERT_TRUE(scrollUp());
  EXPECT_FALSE(showsNow(QStringLiteral("convo-scroll-down-count")));

  // Ann writes meanwhile: counted below.
  server.control("POST", QStringLiteral("chat/rooms/room-ops/messages"),
                 QJsonObject{{"sender_user_id", "u-ann"}, {"body", "Anyone there?"}});
  // The chat topic tells the room, once the app follows it (a busy machine subscribes late, and an
  // event published before then reaches nobody).
  ASSERT_TRUE(tarn::test::waitFor("the chat topic followed", [&] { return server.followsTopic("chat"); }));
  ASSERT_EQ(server.publish("chat.message_created", QJsonObject{{"room_id", kRoom}}), 1);
  ASSERT_TRUE(waitUntil([&] { return screen->scroll()->newBelow() == 1; }, std::chrono::seconds(15)));
  ASSERT_TRUE(shown(QStringLiteral("convo-scroll-down-count")));
  EXPECT_EQ(textOf(QStringLiteral("convo-scroll-down-count-text")), "1");
  screenshots(QStringLiteral("away"));

  // By pointer: back at the newest message, the button and its count go.
  click(QStringLiteral("convo-scroll-down"));
  ASSERT_TRUE(gone(QStringLiteral("convo-scroll-down")));
  EXPECT_EQ(screen->scroll()->newBelow(), 0);
  // By keyboard: up again, then the button by Tab and Return.
  ASSERT_TRUE(scrollUp());
  ASSERT_TRUE(tabTo(QStringLiteral("convo-scroll-down"), 40));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("convo-scroll-down")));
}

}  // namespace
