// The room's selection mode in a real window: picking messages, the bar's buttons (copy, delete,
// receipts, a sticker's favourite) and forwarding what was picked.
#include "tests/chat/room/room_window_fixture.h"

using namespace tarn::chat::room_window_test;

// A sticker someone sent, made a favourite from the selection bar and taken out again; the
// bar's label follows the collection.
TEST_F(RoomWindow, StickerFavouriteFromTheSelectionBar) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QJsonObject gif{{"id", "wave"}, {"provider", "velk"}, {"url", "https://stickers.invalid/wave.webp"},
                        {"width", 128}, {"height", 128},      {"sticker", true}};
  server.control("POST", QStringLiteral("chat/rooms/room-ops/posted"),
                 QJsonObject{{"sender_user_id", "u-ann"}, {"message", QJsonObject{{"body", ""}, {"gif", gif}}}});
  publish(QStringLiteral("chat.message_created"), QJsonObject{{"room_id", kRoom}});
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-" + mid(301)) != nullptr; },
                        std::chrono::seconds(10)));
  const QString favourites = QStringLiteral("/api/v1/chat/stickers/favourites");
  const auto favLabel = [&] {
    QQuickItem* b = visibleItem(window->contentItem(), QStringLiteral("chat-select-sticker-fav"));
    return b ? b->property("label").toString() : QString();
  };

  ASSERT_NO_FATAL_FAILURE(actionsByPointer(301));
  click(QStringLiteral("chat-action-select"));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-bar")));
  ASSERT_TRUE(waitUntil([&] { return favLabel() == "Favourite"; })) << favLabel().toStdString();
  screenshots(QStringLiteral("sticker-fav"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-select-sticker-fav"));
  ASSERT_TRUE(gone(QStringLiteral("chat-select-bar")));
  ASSERT_TRUE(waitUntil([&] { return bodiesOf(server.requests(), "POST", favourites).size() == 1; }));
  const QJsonObject body = bodiesOf(server.requests(), "POST", favourites).first();
  EXPECT_EQ(body["id"].toString(), "wave");
  EXPECT_EQ(body["provider"].toString(), "velk");
  EXPECT_TRUE(body["sticker"].toBool());
  // Keys without a value are left out, not sent as null.
  EXPECT_FALSE(body.contains("still_url"));
  EXPECT_FALSE(body.contains("title"));

  // Picked again, the bar now takes it out; its button reached by Tab and pressed with Space.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(301));
  click(QStringLiteral("chat-action-select"));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-bar")));
  ASSERT_TRUE(waitUntil([&] { return favLabel() == "Unfavourite"; })) << favLabel().toStdString();
  ASSERT_TRUE(tabTo(QStringLiteral("chat-select-sticker-fav"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(gone(QStringLiteral("chat-select-bar")));
  ASSERT_TRUE(waitUntil([&] {
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() == "DELETE" && r["path"].toString().startsWith(favourites + "/")) return true;
    }
    return false;
  }));
  // Out of the collection: a new selection offers it again.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(301));
  click(QStringLiteral("chat-action-select"));
  ASSERT_TRUE(waitUntil([&] { return favLabel() == "Favourite"; })) << favLabel().toStdString();
}

// Selection mode: started from the message sheet by pointer and with Space by keyboard, more
// messages picked by pointer, the bar's copy (texts in room order), the receipts of an own
// message, and two own messages deleted for everyone after the question.
TEST_F(RoomWindow, SelectionModeCopiesShowsReceiptsAndDeletes) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString text299 = rowText(299);
  const QString text300 = rowText(300);
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-select"));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-bar")));
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-composer"), nullptr);
  EXPECT_TRUE(shown(QStringLiteral("chat-select-reactions")));
  EXPECT_TRUE(shown(QStringLiteral("chat-select-info")));
  click(QStringLiteral("chat-pick-") + mid(299));
  EXPECT_EQ(screen->selection()->selectedIds(), (QStringList{mid(300), mid(299)}));
  EXPECT_EQ(textOf(QStringLiteral("chat-select-count")), "2 selected");
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-select-reactions"), nullptr);
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-select-info"), nullptr);
  // A colleague's message is among them: the bar does not delete.
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-select-delete"), nullptr);
  screenshots(QStringLiteral("select"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-select-copy"));
  ASSERT_TRUE(gone(QStringLiteral("chat-select-bar")));
  ASSERT_TRUE(shown(QStringLiteral("chat-composer")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text299 + "\n\n" + text300);

  // By keyboard: Space on the newest message picks it; its receipts from the bar.
  list->forceActiveFocus();
  ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); }));
  list->setProperty("currentIndex", 0);
  key(Qt::Key_Space);
  EXPECT_EQ(screen->selection()->selectedIds(), (QStringList{mid(300)}));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-info")));
  click(QStringLiteral("chat-select-info"));
  ASSERT_TRUE(shown(QStringLiteral("chat-receipts")));
  EXPECT_TRUE(asked("GET", "/api/v1/chat/rooms/room-ops/receipts", "seq", QStringLiteral("300")));
  EXPECT_FALSE(screen->selection()->selecting());
  ASSERT_TRUE(shown(QStringLiteral("chat-receipt-u-ann")));
  EXPECT_FALSE(textOf(QStringLiteral("chat-receipt-u-ann-line")).isEmpty());
  EXPECT_EQ(
      visibleItem(window->contentItem(), "chat-receipt-" + screen->room()->messages().last().senderUserId.value_or("")),
      nullptr);
  screenshots(QStringLiteral("receipts"));
  window->resize(1440, 900);
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-receipts")));

  // Two own messages deleted for everyone, after the question. First a hold that only the
  // room's retention tells (its record does not show it yet): read at that moment, it stops the
  // delete before the question and sends nothing; the messages stay picked.
  const QString retentionPath = QStringLiteral("/api/v1/chat/rooms/room-ops/message-retention");
  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", retentionPath},
                              {"status", 200},
                              {"body", QJsonObject{{"effective_days", 365},
                                                   {"max_days", 3650},
                                                   {"min_days", 1},
                                                   {"may_change", false},
                                                   {"on_hold", true},
                                                   {"retention_days", QJsonValue::Null},
                                                   {"source", "company"}}}});
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(297));
  click(QStringLiteral("chat-action-select"));
  click(QStringLiteral("chat-pick-") + mid(300));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-delete")));
  ASSERT_TRUE(screen->room()->detail() && !screen->room()->detail()->room.legalHold);
  click(QStringLiteral("chat-select-delete"));
  ASSERT_TRUE(shown(QStringLiteral("chat-legal-hold-dialog")));
  EXPECT_TRUE(asked("GET", retentionPath));
  EXPECT_TRUE(gone(QStringLiteral("chat-delete-picked-dialog")));
  click(QStringLiteral("chat-legal-hold-ok"));
  ASSERT_TRUE(gone(QStringLiteral("chat-legal-hold-dialog")));
  EXPECT_FALSE(asked("DELETE", "/api/v1/chat/rooms/room-ops/messages/" + mid(297)));
  EXPECT_EQ(screen->selection()->selectedIds().size(), 2);
  click(QStringLiteral("chat-select-delete"));
  ASSERT_TRUE(shown(QStringLiteral("chat-delete-picked-dialog")));
  screenshot(QStringLiteral("select-delete"));
  click(QStringLiteral("chat-delete-picked-confirm"));
  ASSERT_TRUE(gone(QStringLiteral("chat-select-bar")));
  EXPECT_TRUE(asked("DELETE", "/api/v1/chat/rooms/room-ops/messages/" + mid(297)));
  EXPECT_TRUE(asked("DELETE", "/api/v1/chat/rooms/room-ops/messages/" + mid(300)));
  EXPECT_TRUE(waitUntil([&] { return loaded(300) && loaded(300)->isDeleted() && loaded(297)->isDeleted(); },
                        std::chrono::seconds(10)));
}

// Forwarding what this device cannot read: its sheet does not offer it; picked, the forward
// sheet counts it and, alone, leaves nothing to send. Beside a plain message only the plain one
// goes, its target picked and sent by keyboard, and the toast counts the chat it reached.
TEST_F(RoomWindow, ForwardingCountsWhatCannotGoAndSendsTheRest) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  // Sent encrypted from another device of the user's: this one holds no text of it.
  const QJsonObject sealed{{"body", "c2VhbGVkIGVsc2V3aGVyZQ=="}, {"client_id", "other-device-1"}, {"encrypted", true}};
  ASSERT_EQ(
      server.plain("POST", "/api/v1/chat/rooms/room-ops/messages", QJsonDocument(sealed).toJson(), server.signIn())
          .status,
      201);
  publish(QStringLiteral("chat.message_created"), QJsonObject{{"room_id", kRoom}});
  ASSERT_TRUE(waitUntil([&] { return loaded(301) != nullptr; }, std::chrono::seconds(10)));
  ASSERT_TRUE(shown(QStringLiteral("chat-bubble-") + mid(301)));

  ASSERT_NO_FATAL_FAILURE(actionsByPointer(301));
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-action-forward"), nullptr);
  click(QStringLiteral("chat-action-select"));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-bar")));
  click(QStringLiteral("chat-select-forward"));
  ASSERT_TRUE(shown(QStringLiteral("chat-forward-sheet")));
  EXPECT_EQ(textOf(QStringLiteral("chat-forward-skipped")), "None of these messages can be forwarded.");
  ASSERT_TRUE(shown(QStringLiteral("chat-forward-to-room-dm-ann")));
  click(QStringLiteral("chat-forward-to-room-dm-ann"));
  EXPECT_FALSE(item(QStringLiteral("chat-forward-send"))->isEnabled());
  screenshots(QStringLiteral("forward-nothing"));
  window->resize(1440, 900);
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-forward-sheet")));
  EXPECT_TRUE(screen->selection()->selecting());

  server.clearRequests();
  click(QStringLiteral("chat-pick-") + mid(300));
  EXPECT_EQ(screen->selection()->selectedIds().size(), 2);
  click(QStringLiteral("chat-select-forward"));
  ASSERT_TRUE(shown(QStringLiteral("chat-forward-sheet")));
  EXPECT_EQ(textOf(QStringLiteral("chat-forward-skipped")), "1 of the messages cannot be forwarded.");
  ASSERT_TRUE(shown(QStringLiteral("chat-forward-to-room-dm-ann")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-forward-to-room-dm-ann"), 30));
  key(Qt::Key_Space);
  ASSERT_TRUE(tabTo(QStringLiteral("chat-forward-send"), 30));
  key(Qt::Key_Space);
  ASSERT_TRUE(gone(QStringLiteral("chat-forward-sheet")));
  EXPECT_TRUE(toastSays(QStringLiteral("Forwarded to 1 chat")));
  EXPECT_FALSE(screen->selection()->selecting());
  QJsonArray forwarded;
  for (const QJsonValue& v : server.requests())
    if (v["method"] == "POST" && v["path"] == "/api/v1/chat/forward")
      forwarded = QJsonDocument::fromJson(v["body_text"].toString().toUtf8()).object().value("message_ids").toArray();
  EXPECT_EQ(forwarded, QJsonArray{mid(300)});
}
