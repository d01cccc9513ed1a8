// What goes from a room to the services around it against the stand-in server, with two
// signed-in sessions of the same user (two devices): Drive files, the AI, Google, preview
// images, sharing and forwarding, sends for later, notification replies, and the saved lists.
#include "app/ai/room/room_ai.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/chat_images.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/forwarding.h"
#include "app/chat/service/google_chat_service.h"
#include "app/chat/service/message_actions.h"
#include "app/chat/service/notification_reply.h"
#include "app/chat/service/room_directory_state.h"
#include "app/chat/service/room_list_actions.h"
#include "app/chat/service/share_delivery.h"
#include "app/chat/service/thread_state.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/chat/service/chat_actions_fixture.h"
#include "tests/chat/service/chat_session_support.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::chat::test::bodyOf;
using tarn::chat::test::ChatActionsOnServer;
using tarn::chat::test::kLast;
using tarn::chat::test::kRoom;
using tarn::chat::test::loggedRequests;
using tarn::chat::test::loggedWrites;
using tarn::chat::test::messageIn;
using tarn::test::runTask;
using tarn::test::waitUntil;

// The user's Drive searched through the server: all files for a blank text, a name matched
// ignoring case, a pasted link finding its one file; an unlinked account fails with the
// connect problem.
TEST_F(ChatActionsOnServer, DriveFilesSearchedByNameOrLink) {
  const std::shared_ptr<GoogleChatService> google = phone->container->read(googleChatServiceProvider);
  const auto ids = [&](const QString& query) {
    QStringList out;
    for (const DriveFile& f : runTask(google->driveFiles(query))) out.append(f.id);
    return out;
  };
  EXPECT_EQ(ids(QString()), (QStringList{"f-plan", "f-budget", "f-deck", "f-scan", "f-notes"}));
  EXPECT_EQ(ids(QStringLiteral("  BUDGET ")), QStringList{"f-budget"});
  EXPECT_EQ(ids(QStringLiteral("https://drive.google.com/file/d/f-deck/view?usp=sharing")), QStringList{"f-deck"});
  const QList<DriveFile> one = runTask(google->driveFiles(QStringLiteral("plan")));
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one[0].domain, QStringLiteral("example.com"));
  EXPECT_EQ(one[0].kind, QStringLiteral("document"));
  // The query goes out trimmed, and not at all when blank.
  server.clearRequests();
  (void)ids(QStringLiteral(" plan "));
  (void)ids(QStringLiteral("   "));
  QStringList queries;
  for (const QJsonValue& r : server.requests())
    if (r.toObject().value("path").toString() == u"/api/v1/chat/google/drive/files")
      queries.append(r.toObject().value("query").toString());
  EXPECT_EQ(queries, (QStringList{"q=plan", ""}));

  // An item without its keys is skipped; the rest of the reply is kept.
  server.setState(QJsonObject{{"google.drive_files", QJsonArray{QJsonObject{{"id", "broken"}},
                                                                QJsonObject{{"access", "anyone"},
                                                                            {"id", "f-ok"},
                                                                            {"kind", "pdf"},
                                                                            {"link", "https://drive.google.com/x"},
                                                                            {"mime_type", "application/pdf"},
                                                                            {"name", "Fine"}}}}});
  EXPECT_EQ(ids(QString()), QStringList{"f-ok"});

  server.setState(QJsonObject{{"google.status", QJsonObject{{"available", true}, {"connected", false}}}});
  try {
    (void)runTask(google->driveFiles(QString()));
    ADD_FAILURE() << "an unlinked account searched its Drive";
  } catch (const core::GoogleIntegrationError& e) {
    EXPECT_EQ(e.problem, core::GoogleProblem::connect);
  }
}

// The server's AI: a draft about one message or the room, a translation, and the refusal of an
// AI that is off, read as its code.
TEST_F(ChatActionsOnServer, AiDraftAndTranslationAndTheAiOff) {
  const std::shared_ptr<core::ApiClient> api = phone->container->read(core::apiClientProvider);
  server.clearRequests();
  const ai::AiText draft = runTask(ai::aiDraft(api, QStringLiteral("room-ops"), QStringLiteral("de-AT"), kLast));
  EXPECT_TRUE(draft.aiGenerated);
  EXPECT_FALSE(draft.text.isEmpty());
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()),
            (QJsonObject{{"instruction", QJsonValue::Null}, {"language", "de-AT"}, {"message_id", kLast}}));
  (void)runTask(ai::aiDraft(api, QStringLiteral("room-ops"), QStringLiteral("en"), std::nullopt));
  EXPECT_TRUE(bodyOf(loggedWrites(server, QStringLiteral("POST")).last())["message_id"].isNull());

  const ai::AiText translated = runTask(ai::aiTranslate(api, QStringLiteral("room-ops"), kLast, QStringLiteral("fr")));
  EXPECT_FALSE(translated.text.isEmpty());
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()), (QJsonObject{{"to", "fr"}}));

  server.setState(QJsonObject{{"chat.ai_off", true}});
  try {
    (void)runTask(ai::aiTranslate(api, QStringLiteral("room-ops"), kLast, QStringLiteral("fr")));
    ADD_FAILURE() << "an AI that is off translated";
  } catch (const ChatError& e) {
    EXPECT_EQ(e.code, QStringLiteral("VELK-CHAT-AI-OFF"));
    EXPECT_EQ(chatActionErrorKey(e), QStringLiteral("app.chat_collab.err_ai_off"));
  }
}

TEST_F(ChatActionsOnServer, GoogleSignInAddressAndMessageEmail) {
  const std::shared_ptr<GoogleChatService> google = phone->container->read(googleChatServiceProvider);
  const GoogleIntegrationStatus status = runTask(google->status());
  ASSERT_TRUE(status.installId);
  EXPECT_EQ(runTask(google->authorizationUrl(*status.installId)).host(), QStringLiteral("accounts.google.com"));

  // A country form of the sign-in host is the provider's own.
  server.setState(QJsonObject{{"google.authorization_url", "https://accounts.google.co.uk/o/oauth2"}});
  EXPECT_EQ(runTask(google->authorizationUrl(*status.installId)).host(), QStringLiteral("accounts.google.co.uk"));
  // Anything but the provider's own sign-in host over https is refused and never opened.
  for (const char* url : {"http://accounts.google.com/o/oauth2", "https://accounts.google.com.evil.example/",
                          "https://accounts.google.co.evil/", "https://user@accounts.google.com/",
                          "https://accounts.google.com:8443/", "https://evil.example/"}) {
    server.setState(QJsonObject{{"google.authorization_url", url}});
    try {
      (void)runTask(google->authorizationUrl(*status.installId));
      ADD_FAILURE() << url;
    } catch (const core::GoogleIntegrationError& e) {
      EXPECT_EQ(e.problem, core::GoogleProblem::generic) << url;
    }
  }

  // E-mailing a message: the fields split, the note trimmed or null.
  auto room = open(*phone, kRoom);
  server.clearRequests();
  const qint64 sent = runTask(google->emailMessage(
      *messageIn(*room, kLast),
      MessageEmail{"ann@example.com, bob@example.com;cat@example.com", " ,, ", " Pager ", "  ", true}));
  EXPECT_EQ(sent, 3);
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()),
            (QJsonObject{{"to", QJsonArray{"ann@example.com", "bob@example.com", "cat@example.com"}},
                         {"cc", QJsonArray{}},
                         {"subject", "Pager"},
                         {"note", QJsonValue::Null},
                         {"thread", false}}));

  // An encrypted message's text never goes out by mail: refused before any request.
  ChatMessage sealed = *messageIn(*room, kLast);
  sealed.encrypted = true;
  const qsizetype writes = loggedWrites(server).size();
  EXPECT_THROW(runTask(google->emailMessage(sealed, MessageEmail{"ann@example.com", {}, "x", {}, false})),
               core::GoogleIntegrationError);
  EXPECT_EQ(loggedWrites(server).size(), writes);
}

TEST_F(ChatActionsOnServer, PreviewImagesComeFromTheServerOncePerRoom) {
  const auto service = phone->container->read(chatImagesServiceProvider);
  LinkPreviewImages images(service);
  QByteArray first;
  QByteArray second;
  // Two previews with the same id: one request, both get the image.
  auto a = [&]() -> QCoro::Task<void> {
    QCoro::Task<QByteArray> t = images.image(QStringLiteral("lp-1"));
    first = co_await std::move(t);
  };
  auto b = [&]() -> QCoro::Task<void> {
    QCoro::Task<QByteArray> t = images.image(QStringLiteral("lp-1"));
    second = co_await std::move(t);
  };
  QCoro::Task<void> ta = a();
  QCoro::Task<void> tb = b();
  runTask(std::move(ta));
  runTask(std::move(tb));
  EXPECT_FALSE(first.isEmpty());
  EXPECT_EQ(first, second);
  EXPECT_EQ(images.requested(), 1);
  EXPECT_EQ(server.state()["chat.preview_image_requests"].toInt(), 1);
  // A missing image is no error, just no bytes.
  EXPECT_TRUE(runTask(images.image(QStringLiteral("gone/../x"))).isEmpty());
  EXPECT_EQ(loggedRequests(server, QStringLiteral("GET")).last()["path"].toString(),
            QStringLiteral("/api/v1/chat/link-previews/gone%2F..%2Fx/image"));

  EXPECT_TRUE(runTask(service->stickerImage(QStringLiteral("st-1"))).has_value());
  EXPECT_FALSE(runTask(service->stickerImage(QStringLiteral("st-empty"))).has_value());
}

TEST_F(ChatActionsOnServer, SharingIntoRoomsAndPeopleSendsOnlyWhatFailedAgain) {
  ShareDelivery delivery = ShareDelivery::from(*phone->container);
  const SharedPayload payload{QStringLiteral("look at these"),
                              {{"a.txt", "one"}, {"b.txt", "two"}, {"c.txt", "three"}}};
  QList<QString> created;
  server.clearRequests();

  // File 0 fails the first time (the short text rides on file 1 as its caption); the second
  // attempt sends only file 0, without the text.
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/chat/rooms/room-ops/attachments"},
                              {"mode", "fail"},
                              {"status", 500},
                              {"count", 1}});
  const ShareTarget ops{QStringLiteral("room:room-ops"), 0, kRoom, std::nullopt};
  // The first upload (file 0) would meet the fault: send the text and files in order.
  ShareOutcome first = runTask(delivery.deliverToTarget(ops, std::nullopt, payload, &created));
  ASSERT_TRUE(first.selection);
  EXPECT_FALSE(first.selection->textFailed);
  EXPECT_EQ(first.selection->failed, QSet<int>{0});
  EXPECT_EQ(first.selection->sent, (QSet<int>{1, 2}));
  ShareOutcome second = runTask(delivery.deliverToTarget(ops, first, payload, &created));
  EXPECT_TRUE(second.selection->complete());
  EXPECT_EQ(second.selection->sent, (QSet<int>{0, 1, 2}));
  int texts = 0;
  QList<bool> captioned;
  for (const QJsonObject& r : loggedWrites(server, QStringLiteral("POST"))) {
    texts += r["path"].toString() == u"/api/v1/chat/rooms/room-ops/messages";
    if (r["path"].toString() == u"/api/v1/chat/rooms/room-ops/attachments")
      captioned.append(QUrlQuery(r["query"].toString()).queryItemValue("caption", QUrl::FullyDecoded) ==
                       u"look at these");
  }
  EXPECT_EQ(texts, 0);
  EXPECT_EQ(captioned, (QList<bool>{true, true, false, false}));  // kept past the failed upload only
  EXPECT_EQ(created.size(), 3);

  // A long text is a message of its own; a caption that no file took counts as a failed text,
  // so the next attempt sends everything (nothing had arrived).
  server.clearRequests();
  const SharedPayload longText{QString(1001, u'w'), {{"d.txt", "four"}}};
  const ShareOutcome own = runTask(delivery.deliverToTarget(ops, std::nullopt, longText, &created));
  EXPECT_TRUE(own.selection->complete());
  EXPECT_EQ(loggedWrites(server, QStringLiteral("POST")).size(), 2);
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/chat/rooms/room-ops/attachments"},
                              {"mode", "fail"},
                              {"status", 500},
                              {"count", 1}});
  const SharedPayload oneFile{QStringLiteral("caption"), {{"e.txt", "five"}}};
  const ShareOutcome lost = runTask(delivery.deliverToTarget(ops, std::nullopt, oneFile, &created));
  EXPECT_TRUE(lost.selection->textFailed);
  EXPECT_TRUE(lost.selection->sent.isEmpty());

  // A person without a room: their direct room is made first.
  const ShareTarget bob{QStringLiteral("person:u-bob"), 1, std::nullopt, QStringLiteral("u-bob")};
  const ShareOutcome toBob = runTask(delivery.deliverToTarget(bob, std::nullopt, {QStringLiteral("hi"), {}}, &created));
  ASSERT_TRUE(toBob.roomId);
  EXPECT_TRUE(toBob.selection->complete());
  EXPECT_EQ(
      runTask(phone->container->read(roomServiceProvider)->messages().fetchMessages(*toBob.roomId)).items.last().body,
      QStringLiteral("hi"));
  // One whose room cannot be opened fails, and nothing is sent.
  const qsizetype writes = loggedWrites(server).size();
  const ShareTarget self{QStringLiteral("person:u-demo"), 2, std::nullopt, QStringLiteral("u-demo")};
  const ShareOutcome none = runTask(delivery.deliverToTarget(self, std::nullopt, payload, &created));
  EXPECT_TRUE(none.failed);
  EXPECT_FALSE(none.selection);
  EXPECT_EQ(loggedWrites(server).size(), writes + 1);  // only the refused room creation
}

TEST_F(ChatActionsOnServer, SharingIntoAnEncryptedRoomNeverSendsPlaintext) {
  // The room turns encrypted; this device has no session for it.
  server.control("POST", "chat/rooms/room-dm-ann/e2e", QJsonObject{{"enabled", true}});
  ShareDelivery delivery = ShareDelivery::from(*phone->container);
  server.clearRequests();
  const ShareTarget ann{QStringLiteral("room:room-dm-ann"), 0, QStringLiteral("room-dm-ann"), std::nullopt};
  const ShareOutcome out =
      runTask(delivery.deliverToTarget(ann, std::nullopt, {QStringLiteral("secret"), {{"a.txt", "x"}}}, nullptr));
  ASSERT_TRUE(out.selection);
  EXPECT_TRUE(out.selection->textFailed);
  EXPECT_TRUE(loggedWrites(server).isEmpty());
}

TEST_F(ChatActionsOnServer, ForwardingPlainByIdAndDecryptedTextOnlyWhenAgreed) {
  auto source = open(*phone, kRoom);
  auto dm = open(*laptop, QStringLiteral("room-dm-ann"));
  bothListening();
  QList<ConfirmRequest> asked;
  bool agree = false;
  Forwarding forwarding = Forwarding::from(*phone->container, [&](ConfirmRequest q) -> QCoro::Task<bool> {
    asked.append(q);
    co_return agree;
  });
  server.clearRequests();

  // Plain messages go by id, in seq order; the server copies them into each target.
  const QList<ChatMessage> picked{*messageIn(*source, kLast), *messageIn(*source, QStringLiteral("room-ops.m39"))};
  ForwardReport report =
      runTask(forwarding.forward(kRoom, picked, {}, {QStringLiteral("room-dm-ann")}, {QStringLiteral("u-bob")}));
  EXPECT_EQ(report.reached, 2);
  EXPECT_EQ(report.failed, 0);
  const QList<QJsonObject> forwards = loggedWrites(server, QStringLiteral("POST"));
  ASSERT_EQ(forwards.size(), 1);
  EXPECT_EQ(bodyOf(forwards[0]), (QJsonObject{{"message_ids", QJsonArray{"room-ops.m39", "room-ops.m40"}},
                                              {"room_id", "room-ops"},
                                              {"to_room_ids", QJsonArray{"room-dm-ann"}},
                                              {"to_user_ids", QJsonArray{"u-bob"}}}));
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_TRUE(waitUntil([&] { return dm->messages().last().body == u"Pager is quiet"; }));
  EXPECT_EQ(dm->messages().last().forwarded, true);

  // Decrypted text into a plain room: asked first; refused, nothing goes.
  ChatMessage sealed = *messageIn(*source, QStringLiteral("room-ops.m38"));
  sealed.encrypted = true;
  ChatMessage unreadable = *messageIn(*source, QStringLiteral("room-ops.m37"));
  unreadable.encrypted = true;
  const QHash<QString, QString> plaintexts{{sealed.id, QStringLiteral("the decrypted words")}};
  server.clearRequests();
  report = runTask(forwarding.forward(kRoom, {sealed, unreadable}, plaintexts, {QStringLiteral("room-dm-ann")}, {}));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].confirmKey, QStringLiteral("app.chat_collab.forward_plain_confirm"));
  EXPECT_EQ(report.reached, 0);
  EXPECT_EQ(report.failed, 1);
  EXPECT_EQ(report.skipped, 1);
  EXPECT_TRUE(loggedWrites(server, QStringLiteral("POST")).isEmpty());

  // Agreed: the text goes as a new message, and no forward request.
  agree = true;
  report = runTask(forwarding.forward(kRoom, {sealed}, plaintexts, {QStringLiteral("room-dm-ann")}, {}));
  EXPECT_EQ(report.reached, 1);
  const QList<QJsonObject> sends = loggedWrites(server, QStringLiteral("POST"));
  ASSERT_EQ(sends.size(), 1);
  EXPECT_EQ(sends[0]["path"].toString(), QStringLiteral("/api/v1/chat/rooms/room-dm-ann/messages"));
  EXPECT_EQ(bodyOf(sends[0])["body"].toString(), QStringLiteral("the decrypted words"));
}

namespace {

// Makes the stand-in server report the room as end-to-end encrypted.
void markEncrypted(tarn::test::DevServerProcess& server, const QString& roomId) {
  server.control("POST", "chat/rooms/" + roomId + "/e2e", QJsonObject{{"enabled", true}});
}

}  // namespace

TEST_F(ChatActionsOnServer, SendLaterAndNotificationRepliesKeepEncryptedRoomsEncrypted) {
  auto plain = open(*phone, kRoom);
  MessageActions actions = MessageActions::forRoom(*phone->container, plain);
  server.clearRequests();
  const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
  ActionNotice n = runTask(actions.sendLater(QStringLiteral("  tomorrow  "), later, std::nullopt, {}));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.later_set"));
  const QJsonObject scheduled = bodyOf(loggedWrites(server, QStringLiteral("POST")).last());
  EXPECT_EQ(scheduled["body"].toString(), QStringLiteral("  tomorrow  "));
  EXPECT_EQ(scheduled["room_id"].toString(), kRoom);
  EXPECT_TRUE(scheduled["send_at"].toString().endsWith(u'Z'));
  EXPECT_EQ(runTask(actions.sendLater(QStringLiteral("   "), later, std::nullopt, {})).toastKey,
            QStringLiteral("app.chat_collab.later_empty"));

  const std::shared_ptr<ChatRoomsService> rooms = phone->container->read(roomServiceProvider);
  // A notification reply: its client id from the reply id, the same twice, posted once.
  EXPECT_TRUE(runTask(sendNotificationReply(rooms, {}, kRoom, QStringLiteral(" on my way "), QStringLiteral("r1"))));
  EXPECT_TRUE(runTask(sendNotificationReply(rooms, {}, kRoom, QStringLiteral(" on my way "), QStringLiteral("r1"))));
  QStringList ids;
  for (const QJsonObject& r : loggedWrites(server, QStringLiteral("POST")))
    if (r["path"].toString().endsWith("/messages")) ids.append(bodyOf(r)["client_id"].toString());
  EXPECT_EQ(ids, (QStringList{"notif-r1", "notif-r1"}));
  EXPECT_EQ(server.state()["chat.repeats"].toInt(), 1);
  EXPECT_FALSE(runTask(sendNotificationReply(rooms, {}, kRoom, QStringLiteral("   "), QStringLiteral("r2"))));

  // An encrypted room: neither goes out in plaintext.
  markEncrypted(server, QStringLiteral("room-dm-ann"));
  auto sealed = open(*phone, QStringLiteral("room-dm-ann"));
  ASSERT_EQ(sealed->e2eEnabled(), true);
  MessageActions sealedActions = MessageActions::forRoom(*phone->container, sealed);
  server.clearRequests();
  n = runTask(sealedActions.sendLater(QStringLiteral("secret"), later, std::nullopt, {}));
  EXPECT_EQ(n.toastKey, QStringLiteral("app.chat_collab.later_encrypted"));
  EXPECT_FALSE(runTask(
      sendNotificationReply(rooms, {}, QStringLiteral("room-dm-ann"), QStringLiteral("secret"), QStringLiteral("r3"))));
  // With the device's encryptor, the reply goes as ciphertext.
  RoomEncryptor encryptor = [](QString, QString plaintext) -> QCoro::Task<std::optional<QString>> {
    co_return QString::fromLatin1(plaintext.toUtf8().toBase64());
  };
  EXPECT_TRUE(runTask(sendNotificationReply(rooms, encryptor, QStringLiteral("room-dm-ann"), QStringLiteral("secret"),
                                            QStringLiteral("r4"))));
  const QList<QJsonObject> posts = loggedWrites(server, QStringLiteral("POST"));
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(bodyOf(posts[0])["encrypted"], QJsonValue(true));
  EXPECT_FALSE(bodyOf(posts[0])["body"].toString().contains("secret"));
}

TEST_F(ChatActionsOnServer, SavedItemsListsAndTheirEdits) {
  auto room = open(*phone, kRoom);
  MessageActions actions = MessageActions::forRoom(*phone->container, room);
  const std::shared_ptr<ChatCollabService> collab = phone->container->read(collabServiceProvider);
  EXPECT_TRUE(runTask(collab->listStarred()).isEmpty());

  // Saved messages, gathered over pages of 50.
  for (int seq = 1; seq <= 40; ++seq)
    (void)runTask(collab->setStar(kRoom, QStringLiteral("room-ops.m%1").arg(seq), true));
  const QList<MessageRefItem> saved = runTask(collab->listStarred());
  EXPECT_EQ(saved.size(), 40);
  EXPECT_EQ(saved[0].roomName, QStringLiteral("Ops"));
  (void)runTask(collab->setStar(kRoom, kLast, false));
  EXPECT_EQ(runTask(collab->listStarred()).size(), 39);

  // Reminders and scheduled messages, changed against their versions.
  (void)runTask(actions.remindMessage(*messageIn(*room, kLast), ReminderTime{std::nullopt, 20}));
  const QList<Reminder> reminders = runTask(collab->listReminders());
  ASSERT_EQ(reminders.size(), 1);
  runTask(collab->deleteReminder(reminders[0].id));
  EXPECT_TRUE(runTask(collab->listReminders()).isEmpty());

  (void)runTask(
      actions.sendLater(QStringLiteral("later"), QDateTime::currentDateTime().addSecs(600), std::nullopt, {}));
  QList<ScheduledMessage> scheduled = runTask(collab->listScheduled());
  ASSERT_EQ(scheduled.size(), 1);
  server.clearRequests();
  const ScheduledMessage moved = runTask(collab->updateScheduled(
      scheduled[0].id, std::nullopt, QDateTime::currentDateTime().addSecs(1200), scheduled[0].version));
  EXPECT_EQ(moved.body, QStringLiteral("later"));
  const QJsonObject patch = loggedWrites(server, QStringLiteral("PATCH")).last();
  EXPECT_EQ(patch["headers"].toObject()["if-match"].toString(), QStringLiteral("\"v%1\"").arg(scheduled[0].version));
  EXPECT_EQ(bodyOf(patch)["body"], QJsonValue(QJsonValue::Null));
  // The old version is stale now.
  try {
    runTask(collab->deleteScheduled(scheduled[0].id, scheduled[0].version));
    ADD_FAILURE() << "a stale version deleted the message";
  } catch (const ChatError& e) {
    EXPECT_EQ(e.code, QStringLiteral("VELK-PRECONDITION-FAILED"));
  }
  runTask(collab->deleteScheduled(moved.id, moved.version));
  EXPECT_TRUE(runTask(collab->listScheduled()).isEmpty());

  // Followed threads.
  auto thread = ThreadState::create(*phone->container, kRoom, kLast);
  EXPECT_TRUE(runTask(thread->sendReply(QStringLiteral("a reply"))));
  const QList<ThreadListItem> threads = runTask(collab->listThreads());
  ASSERT_EQ(threads.size(), 1);
  EXPECT_EQ(threads[0].root.id, kLast);
}
