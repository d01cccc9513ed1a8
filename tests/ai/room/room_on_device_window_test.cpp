// A chat room's summary of unread messages and a message's translation made on this computer, in
// the whole app in a real window against the stand-in server, with a test host that has a
// language model: while the server's AI is off (its refusal hands the summary to the device, and
// later ones go there at once) and while the device is preferred (the server is never asked for
// the summary; a translation still goes to the server). The room menu's entry by pointer and by
// keyboard, the action sheet's translation by keyboard, the result dialog closed by Escape, a
// refusal of the model as its toast. Screenshots: tarn-room-ondevice-*.png.
#include "app/ai/room/room_ai.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/platform/channels/channels.h"
#include "app/platform/state/view_model.h"
#include "tests/ai/ondevice/on_device_host.h"
#include "tests/chat/hub/ui/room_window_test.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QVariantMap>
#include <QtGui/QAccessible>

namespace {

using tarn::test::waitUntil;

const QString kSummaryPath = QStringLiteral("/api/v1/chat/rooms/room-ops/ai/summary");

class RoomOnDeviceWindow : public tarn::test::RoomSheetWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("room-ondevice"); }
  // A model that summarises and translates; what it was asked is kept.
  void installModel() {
    tarn::platform::ChannelHub::instance().setMethodHandler(
        tarn::test::kOnDeviceChannel, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
          if (method == u"capabilities")
            co_return QVariantMap{
                {"status", "available"}, {"summaries", true}, {"replies", false}, {"translate", true}};
          asked.append({method, args.toMap()});
          if (!refuse.isEmpty()) throw tarn::platform::ChannelError(refuse, {});
          if (method == u"translate") co_return QStringLiteral("Nachricht 9");
          co_return QStringLiteral("- Three new messages, nothing to do");
        });
  }
  // The server's caption options: on-device AI allowed, the server's own AI as given.
  void options(bool serverAi) {
    QJsonObject o = tarn::test::onDeviceCaptionOptions(true);
    o.insert("server_ai", serverAi);
    server.setState({{"captions.options", o}});
  }
  // Ten messages, all but the last three read.
  void openRoom() {
    server.control("POST", QStringLiteral("chat/rooms/room-ops/history"), QJsonObject{{"count", 10}});
    ASSERT_NO_FATAL_FAILURE(openPlainRoom());
    page = item(QStringLiteral("chat-room-screen"));
    ASSERT_NE(page, nullptr);
    screen = page->findChild<tarn::chat::ChatRoomScreen*>();
    ASSERT_TRUE(waitUntil([&] { return screen->room()->detail().has_value(); }));
  }
  int requestsTo(const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject()["path"].toString() == path) ++n;
    return n;
  }
  QString messageId(const QString& body) {
    for (const tarn::chat::ChatMessage& m : screen->room()->messages())
      if (m.body == body) return m.id;
    return {};
  }
  void summaryByPointer() {
    click(QStringLiteral("chat-room-menu"));
    ASSERT_TRUE(shown(QStringLiteral("chat-room-menu-summary")));
    click(QStringLiteral("chat-room-menu-summary"));
  }
  void summaryByKeyboard() {
    for (int i = 0; i < 60 && !focusedInside(QStringLiteral("chat-room-menu")); ++i) key(Qt::Key_Tab);
    ASSERT_TRUE(focusedInside(QStringLiteral("chat-room-menu"))) << focusName().toStdString();
    key(Qt::Key_Space);
    ASSERT_TRUE(shown(QStringLiteral("chat-room-menu-summary")));
    for (int i = 0; i < 30 && focusName() != u"chat-room-menu-summary"; ++i) key(Qt::Key_Down);
    ASSERT_EQ(focusName(), "chat-room-menu-summary");
    key(Qt::Key_Return);
  }
  QString accessibleName(const QString& name) {
    QQuickItem* i = item(name);
    QAccessibleInterface* a = i ? QAccessible::queryAccessibleInterface(i) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
  }
  bool focusedInside(const QString& name) {
    QQuickItem* target = item(name);
    for (QQuickItem* i = window->activeFocusItem(); i; i = i->parentItem())
      if (i == target) return true;
    return false;
  }
  // The result dialog with `text` under `title`, named for a screen reader; Escape closes it.
  void resultShownAndClosed(const QString& text, const QString& title, const QString& shot = {}) {
    ASSERT_TRUE(shown(QStringLiteral("ondevice-ai-text")));
    EXPECT_EQ(textOf(QStringLiteral("ondevice-ai-text")), text);
    EXPECT_EQ(accessibleName(QStringLiteral("tarn-dialog")), title);
    EXPECT_EQ(accessibleName(QStringLiteral("ondevice-ai-close")), "Close");
    EXPECT_EQ(accessibleName(QStringLiteral("ondevice-ai-text")), text);
    ASSERT_TRUE(focused(QStringLiteral("ondevice-ai-close")));
    if (!shot.isEmpty()) {
      ASSERT_NO_FATAL_FAILURE(screenshots(shot));
    }
    key(Qt::Key_Escape);
    ASSERT_TRUE(gone(QStringLiteral("ondevice-ai-text")));
    EXPECT_TRUE(waitUntil([&] { return focused(QStringLiteral("chat-composer-input")); }));
  }
  void TearDown() override {
    tarn::platform::ChannelHub::instance().setMethodHandler(tarn::test::kOnDeviceChannel, {});
  }

  QList<QPair<QString, QVariantMap>> asked;
  QString refuse;  // the model's error code, when set
  QQuickItem* page = nullptr;
  tarn::chat::ChatRoomScreen* screen = nullptr;
};

}  // namespace

TEST_F(RoomOnDeviceWindow, WithTheServersAiOffTheUnreadAndATranslationAreMadeHere) {
  installModel();
  options(true);  // the server's AI preferred: asked first
  server.setState(QJsonObject{{"chat.ai_off", true}});
  ASSERT_NO_FATAL_FAILURE(openRoom());

  // By pointer: the server refuses, the device summarises the three unread lines.
  ASSERT_NO_FATAL_FAILURE(summaryByPointer());
  EXPECT_TRUE(toastSays(QStringLiteral("Working on this computer…")));
  ASSERT_TRUE(shown(QStringLiteral("ondevice-ai-text")));
  EXPECT_EQ(requestsTo(kSummaryPath), 1);
  EXPECT_TRUE(tarn::platform::ViewModel::defaultContainer()->read(tarn::ai::chatAiOffProvider));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].first, "generate");
  EXPECT_TRUE(asked[0].second.value("instructions").toString().startsWith("You summarise unread work chat messages"));
  const QStringList lines = asked[0].second.value("text").toString().split(u'\n');
  ASSERT_EQ(lines.size(), 3) << lines.join(" | ").toStdString();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(lines[i].endsWith(QStringLiteral(": Message %1").arg(8 + i))) << lines[i].toStdString();
    EXPECT_FALSE(lines[i].startsWith(u':')) << lines[i].toStdString();
  }
  ASSERT_NO_FATAL_FAILURE(resultShownAndClosed(QStringLiteral("- Three new messages, nothing to do"),
                                               QStringLiteral("Summary of unread messages"),
                                               QStringLiteral("summary")));

  // By keyboard: the menu keeps the entry, and the server is not asked again.
  ASSERT_NO_FATAL_FAILURE(summaryByKeyboard());
  ASSERT_NO_FATAL_FAILURE(resultShownAndClosed(QStringLiteral("- Three new messages, nothing to do"),
                                               QStringLiteral("Summary of unread messages")));
  EXPECT_EQ(requestsTo(kSummaryPath), 1);
  EXPECT_EQ(asked.size(), 2);

  // A message translated from its action sheet by keyboard, on the device only.
  const QString id = messageId(QStringLiteral("Message 9"));
  ASSERT_FALSE(id.isEmpty());
  QMetaObject::invokeMethod(page, "openActions", Q_ARG(QVariant, id));
  ASSERT_TRUE(shown(QStringLiteral("chat-action-translate")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-action-ai-draft")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-action-translate"), 30)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_NO_FATAL_FAILURE(resultShownAndClosed(QStringLiteral("Nachricht 9"), QStringLiteral("Translation"),
                                               QStringLiteral("translation")));
  ASSERT_EQ(asked.size(), 3);
  EXPECT_EQ(asked[2].first, "translate");
  EXPECT_EQ(asked[2].second.value("text").toString(), "Message 9");
  EXPECT_EQ(asked[2].second.value("to").toString(), "en");
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/chat/rooms/room-ops/messages/") + id + "/ai/translate"), 0);

  // The model refuses: its text as a toast, no dialog.
  refuse = QStringLiteral("language");
  QMetaObject::invokeMethod(page, "openActions", Q_ARG(QVariant, id));
  ASSERT_TRUE(shown(QStringLiteral("chat-action-translate")));
  click(QStringLiteral("chat-action-translate"));
  EXPECT_TRUE(toastSays(QStringLiteral("On-device AI does not support this language.")));
  EXPECT_FALSE(showsNow(QStringLiteral("ondevice-ai-text")));
}

TEST_F(RoomOnDeviceWindow, WhereTheDeviceIsPreferredTheSummaryNeverAsksTheServer) {
  installModel();
  options(false);  // the server's AI not offered: the device summarises
  ASSERT_NO_FATAL_FAILURE(openRoom());
  ASSERT_NO_FATAL_FAILURE(summaryByKeyboard());
  ASSERT_NO_FATAL_FAILURE(resultShownAndClosed(QStringLiteral("- Three new messages, nothing to do"),
                                               QStringLiteral("Summary of unread messages")));
  EXPECT_EQ(requestsTo(kSummaryPath), 0);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].second.value("text").toString().split(u'\n').size(), 3);

  // A translation still goes to the server while its AI is on.
  const QString id = messageId(QStringLiteral("Message 9"));
  ASSERT_FALSE(id.isEmpty());
  QMetaObject::invokeMethod(page, "openActions", Q_ARG(QVariant, id));
  ASSERT_TRUE(shown(QStringLiteral("chat-action-translate")));
  click(QStringLiteral("chat-action-translate"));
  ASSERT_TRUE(shown(QStringLiteral("chat-ai-result")));
  EXPECT_TRUE(textOf(QStringLiteral("chat-ai-text")).startsWith("[en] ")) << textOf("chat-ai-text").toStdString();
  EXPECT_EQ(asked.size(), 1);
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-ai-result")));
}
